#include "AllocationGuard.h"
#include "Bundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// What the bundle's VST3 wrapper does around the plug-in: its process call and the state
// envelope it wraps around the plug-in's own state.

namespace
{
using namespace hosttest;

// This binary exports its operator new and delete (ENABLE_EXPORTS), so the bundle's allocations
// bind to them and the guard sees them, as a strict validator would.
TEST (Vst3Wrapper, ProcessCallsAllocateNothingAtAnyOversamplingInMonoAndStereo)
{
    struct Layout
    {
        int ins, outs;
    };
    for (const auto layout : { Layout { 2, 2 }, Layout { 1, 2 }, Layout { 1, 1 } })
        for (int oversampling : { 0, 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << layout.ins << " in, " << layout.outs << " out, oversampling " << oversampling);
            auto instance = createInstance (48000.0, 512);
            ASSERT_NE (instance, nullptr);

            juce::AudioProcessor::BusesLayout buses;
            buses.inputBuses.add (layout.ins == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
            buses.outputBuses.add (layout.outs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
            ASSERT_TRUE (instance->setBusesLayout (buses));

            findByTitle (*instance, "Oversampling")->setValueNotifyingHost (static_cast<float> (oversampling) / 2.0f);
            instance->prepareToPlay (48000.0, 512);

            juce::AudioBuffer<float> buffer (std::max (layout.ins, layout.outs), 512);
            juce::MidiBuffer midi;
            juce::Random noise (3);
            auto fill = [&]
            {
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (ch, i, noise.nextFloat() - 0.5f);
            };

            // Warm-up: the parameter change arrives and the engine switches over.
            for (int b = 0; b < 4; ++b)
            {
                fill();
                instance->processBlock (buffer, midi);
            }

            for (int b = 0; b < 8; ++b)
            {
                fill();
                testsupport::ScopedAllocationGuard guard;
                instance->processBlock (buffer, midi);
                EXPECT_EQ (guard.allocations(), 0u) << "block " << b;
            }
            instance->releaseResources();
        }
}

constexpr const char* trailerTag = "JUCEPrivateData";

// The wrapper's stream ends with the private data, its 64-bit size and the tag.
std::size_t trailerSizeOffset (const juce::MemoryBlock& stream)
{
    return stream.getSize() - std::strlen (trailerTag) - sizeof (std::uint64_t);
}

TEST (Vst3Wrapper, StateWithACorruptTrailerSizeLoadsAsIfTheTrailerWereAbsent)
{
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    auto* dryLevel = findByTitle (*instance, "Dry Level");
    ASSERT_NE (dryLevel, nullptr);

    dryLevel->setValueNotifyingHost (0.25f);
    settle();
    const auto stream = componentStateOf (*instance);
    ASSERT_GT (stream.getSize(), 32u);
    ASSERT_EQ (std::memcmp (static_cast<const char*> (stream.getData()) + stream.getSize() - std::strlen (trailerTag),
                            trailerTag, std::strlen (trailerTag)), 0);

    std::uint64_t trueSize = 0;
    stream.copyTo (&trueSize, (int) trailerSizeOffset (stream), sizeof (trueSize));
    const auto fits = (std::uint64_t) stream.getSize() - std::strlen (trailerTag) - 2 * sizeof (std::uint64_t);

    struct Case
    {
        std::uint64_t size;
        bool outside; // reaches past the start of the state, or wraps the subtraction
    };
    for (const auto c : { Case { trueSize + 1, false }, Case { trueSize + 64, false }, Case { fits + 1, true },
                          Case { (std::uint64_t) stream.getSize(), true }, Case { (std::uint64_t) 1 << 31, true },
                          Case { (std::uint64_t) 1 << 40, true }, Case { ~(std::uint64_t) 0, true } })
    {
        SCOPED_TRACE (testing::Message() << "trailer size " << c.size);
        auto corrupt = stream;
        corrupt.copyFrom (&c.size, (int) trailerSizeOffset (corrupt), sizeof (c.size));

        dryLevel->setValueNotifyingHost (0.9f);
        settle();
        setPluginState (*instance, corrupt);
        settle();
        // A size outside the state: read as if there were no trailer, so the plug-in's own state
        // loads. A wrong size inside it hands the plug-in a cut state, which it refuses.
        if (c.outside)
            EXPECT_NEAR (dryLevel->getValue(), 0.25f, 1.0e-6f);
        else
            EXPECT_TRUE (std::abs (dryLevel->getValue() - 0.25f) < 1.0e-6f || std::abs (dryLevel->getValue() - 0.9f) < 1.0e-6f)
                << dryLevel->getValue();
    }

    // A stream that is nothing but a trailer tag and a size: nothing to load, nothing read outside.
    juce::MemoryBlock bare;
    bare.append (trailerTag, 0);
    const std::uint64_t size = 1000;
    bare.append (&size, sizeof (size));
    bare.append (trailerTag, std::strlen (trailerTag));
    dryLevel->setValueNotifyingHost (0.5f);
    settle();
    setPluginState (*instance, bare);
    settle();
    EXPECT_NEAR (dryLevel->getValue(), 0.5f, 1.0e-6f);
}
} // namespace
