#include "ScratchFolder.h"
#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Widgets and the editor are built and painted without a display. The editor reads skins and
// writes presets under the user's Documents folder, and some controls copy to the clipboard or
// open web pages: every run gets a scratch folder, and clipboard and browser calls go nowhere
// (a test that wants to see them installs its own override on top).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const auto scratch = uniqueScratchFolder ("vesmer-ui-tests");
    scratch.createDirectory();
    setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    int result = 0;
    {
        platform::ScopedFolderOverride folders (scratch.getChildFile ("Documents"), scratch.getChildFile ("CommonData"));
        platform::ScopedDesktopOverride desktop ([] (const juce::String&) {}, [] (const juce::String&) {});
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }
    scratch.deleteRecursively();
    return result;
}
