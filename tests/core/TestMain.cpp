#include "ScratchFolder.h"
#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The processor needs JUCE's message manager (timers, parameter listeners) to exist, and it writes
// preset files under the user's Documents folder: every test run gets a scratch folder instead.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const auto scratch = uniqueScratchFolder ("vesmer-core-tests");
    scratch.createDirectory();
    setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    int result = 0;
    {
        platform::ScopedFolderOverride folders (scratch.getChildFile ("Documents"), scratch.getChildFile ("CommonData"));
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }
    scratch.deleteRecursively();
    return result;
}
