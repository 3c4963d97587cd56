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
    const ScopedScratchHome home ("vesmer-host-tests");
    unsetenv ("XDG_DOCUMENTS_DIR");
    internWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
