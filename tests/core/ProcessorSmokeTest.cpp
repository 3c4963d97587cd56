#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, DeclaresStereoBusesAndAcceptsMonoLayouts)
{
    VesmerReverbAudioProcessor p;
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");

    using CS = juce::AudioChannelSet;
    struct Case { CS in, out; bool ok; };
    const Case cases[] = {
        { CS::stereo(), CS::stereo(), true },
        { CS::mono(), CS::stereo(), true },
        { CS::mono(), CS::mono(), true },
        { CS::stereo(), CS::mono(), false },
        { CS::create5point1(), CS::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}
