#include "AllocationGuard.h"
#include "Bundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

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
// A state as the wrapper stores it: the plug-in's own part, a zero, the trailer, the trailer's
// size and the tag.
juce::MemoryBlock withTrailer (const juce::MemoryBlock& own, const juce::MemoryBlock& trailer)
{
    juce::MemoryOutputStream out;
    out.write (own.getData(), own.getSize());
    out.writeInt64 (0);
    out.write (trailer.getData(), trailer.getSize());
    out.writeInt64 ((juce::int64) trailer.getSize());
    out.write (trailerTag, std::strlen (trailerTag));
    return out.getMemoryBlock();
}

// The plug-in's own part of a stream: everything before the zero that precedes the trailer.
juce::MemoryBlock ownPartOf (const juce::MemoryBlock& stream)
{
    std::uint64_t size = 0;
    stream.copyTo (&size, (int) trailerSizeOffset (stream), sizeof (size));
    return { stream.getData(), trailerSizeOffset (stream) - (std::size_t) size - sizeof (std::uint64_t) };
}

juce::MemoryBlock bytesOf (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryOutputStream out;
    write (out);
    return out.getMemoryBlock();
}

juce::MemoryBlock bypassTrailer (bool on)
{
    juce::ValueTree tree (trailerTag);
    tree.setProperty ("Bypass", on, nullptr);
    return bytesOf ([&] (auto& out) { tree.writeToStream (out); });
}

// The plug-in's own part with its XML text changed (the envelope's length follows).
juce::MemoryBlock ownPartWithText (const juce::MemoryBlock& own, const std::function<juce::String (juce::String)>& change)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    if (xml == nullptr)
        return {};
    const auto text = change (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Sessions crafted against the state path, through the bundle: the wrapper's trailer (deep,
// huge counts, bombs), a refused state with Bypass on in its trailer, attributes named twice,
// program numbers that name no program. After each: the host lives, the plug-in keeps its sound
// or takes the new one whole, every value is finite and in range, and a save loads back the same.
TEST (Vst3Wrapper, CraftedSessionsLoadWholeOrNotAtAll)
{
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    auto* dryLevel = findByTitle (*instance, "Dry Level");
    auto* bypass = instance->getBypassParameter();
    ASSERT_TRUE (dryLevel != nullptr && bypass != nullptr);

    dryLevel->setValueNotifyingHost (0.25f);
    settle();
    const auto own = ownPartOf (componentStateOf (*instance));
    ASSERT_GT (own.getSize(), 8u);

    const auto nested = [] (int levels)
    {
        return bytesOf ([levels] (auto& out) {
            out.writeString (trailerTag);
            out.writeCompressedInt (0);
            for (int i = 0; i < levels; ++i)
            {
                out.writeCompressedInt (1);
                out.writeString ("t");
                out.writeCompressedInt (0);
            }
            out.writeCompressedInt (0);
        });
    };
    const auto arrays = [] (int levels)
    {
        return bytesOf ([levels] (auto& out) {
            out.writeString (trailerTag);
            out.writeCompressedInt (1);
            out.writeString ("Bypass");
            for (int i = 0; i < levels; ++i)
            {
                out.writeCompressedInt (0x7fffffff);
                out.writeByte (7);
                out.writeCompressedInt (1);
            }
        });
    };
    const auto declared = [] (bool properties)
    {
        return bytesOf ([properties] (auto& out) {
            out.writeString (trailerTag);
            if (properties)
            {
                out.writeCompressedInt (0x7fffffff);
                return;
            }
            out.writeCompressedInt (1);
            out.writeString ("Bypass");
            out.writeCompressedInt (6);
            out.writeByte (7);
            out.writeCompressedInt (0x7fffffff);
            out.writeCompressedInt (0);
        });
    };
    const auto retexted = [&] (const char* from, const char* to)
    { return ownPartWithText (own, [=] (juce::String text) { return text.replaceFirstOccurrenceOf (from, to); }); };
    auto flipped = own;
    static_cast<char*> (flipped.getData())[own.getSize() / 2] ^= 0x40;

    // taken: the state loads with its own program (0); takenKeepingProgram: a program number that
    // names no program is ignored; refused: nothing changes.
    enum class Expect { taken, takenKeepingProgram, refused };
    struct Case
    {
        const char* what;
        juce::MemoryBlock stream;
        Expect expect;
    };
    const Case cases[] {
        { "60,000 nested trees in the trailer", withTrailer (own, nested (60000)), Expect::taken },
        { "200,000 nested arrays as Bypass", withTrailer (own, arrays (200000)), Expect::taken },
        { "an array of 0x7fffffff values declared", withTrailer (own, declared (false)), Expect::taken },
        { "0x7fffffff properties declared", withTrailer (own, declared (true)), Expect::taken },
        { "a refused root tag, Bypass on", withTrailer (retexted ("<VESMER_REVERB_PARAMETERS", "<OTHER"), bypassTrailer (true)), Expect::refused },
        { "a flipped bit, Bypass on", withTrailer (flipped, bypassTrailer (true)), Expect::refused },
        { "gain's value named twice", withTrailer (retexted (R"(id="gain" value=")", R"(id="gain" value="24" value=")"), bypassTrailer (false)), Expect::refused },
        { "an id named twice", withTrailer (retexted (R"(id="mix")", R"(id="mix" id="width")"), bypassTrailer (false)), Expect::refused },
        { "the program named twice", withTrailer (retexted (R"( program=")", R"( program="3" program=")"), bypassTrailer (false)), Expect::refused },
        { "program -1", withTrailer (retexted (R"( program=")", R"( program="-1" x=")"), bypassTrailer (false)), Expect::takenKeepingProgram },
        { "program 100000", withTrailer (retexted (R"( program=")", R"( program="100000" x=")"), bypassTrailer (false)), Expect::takenKeepingProgram },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_GT (c.stream.getSize(), own.getSize());
        instance->setCurrentProgram (7);
        dryLevel->setValueNotifyingHost (0.9f);
        settle();
        const auto before = componentStateOf (*instance);
        const int programBefore = instance->getCurrentProgram();

        const auto started = juce::Time::getMillisecondCounterHiRes();
        setPluginState (*instance, c.stream);
        settle();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2000.0);

        EXPECT_EQ (bypass->getValue(), 0.0f) << "nothing here may switch Bypass on";
        if (c.expect == Expect::refused)
        {
            EXPECT_TRUE (componentStateOf (*instance) == before);
            EXPECT_NEAR (dryLevel->getValue(), 0.9f, 1.0e-6f);
        }
        else
        {
            EXPECT_NEAR (dryLevel->getValue(), 0.25f, 1.0e-6f);
            EXPECT_EQ (instance->getCurrentProgram(), c.expect == Expect::taken ? 0 : programBefore);
        }
        for (auto* p : instance->getParameters())
            EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getName (100);

        const auto saved = componentStateOf (*instance);
        setPluginState (*instance, saved);
        settle();
        EXPECT_TRUE (componentStateOf (*instance) == saved);
    }

    // A trailer with Bypass on goes with a state the plug-in takes.
    setPluginState (*instance, withTrailer (own, bypassTrailer (true)));
    settle();
    EXPECT_EQ (bypass->getValue(), 1.0f);
}
} // namespace
