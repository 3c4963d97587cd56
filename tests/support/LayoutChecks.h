#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
// Stereo or mono into stereo, or mono into mono, is taken; stereo into mono and surround are
// refused. The answers must be the same in process and through the loaded bundle.
inline void expectStereoAndMonoLayoutsOnly (juce::AudioProcessor& processor)
{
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
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.ok)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}
} // namespace testsupport
