/*
 * Checks the names of the processor's main buses and leaves the layout rules to a shared helper.
 */
#include "LayoutChecks.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, DeclaresStereoBusesAndAcceptsMonoLayouts)
{
    VesmerReverbAudioProcessor p;
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    testsupport::expectStereoAndMonoLayoutsOnly (p);
}
