#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor needs JUCE's message manager (timers, parameter listeners) to exist.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
