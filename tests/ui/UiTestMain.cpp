#include "ScratchFolder.h"
#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Widgets and the editor are built and painted without a display. The editor reads skins and
// writes presets under the user's Documents folder, and some controls copy to the clipboard or
// open web pages: every run gets a scratch folder, and clipboard and browser calls go nowhere
// (a test that wants to see them installs its own override on top).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const ScopedScratchHome home ("vesmer-ui-tests");
    platform::ScopedFolderOverride folders (home.folder.getChildFile ("Documents"), home.folder.getChildFile ("CommonData"));
    platform::ScopedDesktopOverride desktop ([] (const juce::String&) {}, [] (const juce::String&) {});
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
