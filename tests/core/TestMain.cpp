#include "ScratchFolder.h"
#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor needs JUCE's message manager (timers, parameter listeners) to exist, and it writes
// preset files under the user's Documents folder: every test run gets a scratch folder instead.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const ScopedScratchHome home ("vesmer-core-tests");
    platform::ScopedFolderOverride folders (home.folder.getChildFile ("Documents"), home.folder.getChildFile ("CommonData"));
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
