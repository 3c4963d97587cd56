#include "ScratchFolder.h"
#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if defined(__SANITIZE_ADDRESS__)
    #define VESMER_LEAK_CHECKED 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer)
        #define VESMER_LEAK_CHECKED 1
    #endif
#endif

#if VESMER_LEAK_CHECKED
    #include <dlfcn.h>
#endif

// Widgets and the editor are built and painted without a display. The editor reads skins and
// writes presets under the user's Documents folder, and some controls copy to the clipboard or
// open web pages: every run gets a scratch folder, and clipboard and browser calls go nowhere
// (a test that wants to see them installs its own override on top).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
#if VESMER_LEAK_CHECKED
    // JUCE opens libXcursor for its own mouse cursors and closes it at shutdown, taking along the
    // library's pointers to what it allocated: kept loaded, that memory stays reachable instead of
    // being reported as leaked from an unknown module.
    dlopen ("libXcursor.so.1", RTLD_LAZY | RTLD_NODELETE);
#endif
    const ScopedScratchHome home ("vesmer-ui-tests");
    platform::ScopedFolderOverride folders (home.folder.getChildFile ("Documents"), home.folder.getChildFile ("CommonData"));
    platform::ScopedDesktopOverride desktop ([] (const juce::String&) {}, [] (const juce::String&) {});
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
