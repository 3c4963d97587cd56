#include "ScratchFolder.h"
#include "X11Atoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The plug-in writes preset files under the user's Documents folder; point its home at a
    // scratch folder so a test run never touches the real one.
    const auto scratch = uniqueScratchFolder ("vesmer-host-tests");
    scratch.createDirectory();
    setenv ("HOME", scratch.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");
    internWindowManagerAtoms();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }
    scratch.deleteRecursively();
    return result;
}
