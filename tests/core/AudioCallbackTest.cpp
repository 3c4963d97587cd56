/*
 * Runs the whole processor the way a host would: set parameters, call prepareToPlay, then push
 * blocks through processBlock and inspect the buffer that was overwritten in place. The
 * AudioCallback tests cover sound, metering, tempo and the absence of allocations; the
 * ProcessorShell tests cover preparation, latency, program numbers and cases where the output must
 * be silent. Reverb state lives on between blocks, so block order matters, and fillHot takes a
 * running offset to keep its signal continuous. Parameters are mostly set before prepareToPlay;
 * tests that change them afterwards do so to exercise the switch while running.
 */
#include "AllocationGuard.h"
#include "CoreTestHelpers.h"
#include "PluginProcessor.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <thread>

#if JUCE_LINUX
 #include <sys/resource.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

using coretest::setPlain;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Loud, busy input: a detuned pair of sines with a click train on top.
void fillHot (juce::AudioBuffer<float>& buffer, int offset, float amplitude)
{
    // The offset carries the phase across calls: passing block * 512 turns successive buffers into
    // one unbroken signal. Both channels run at 0.031 rad per sample, with channel 1 ahead by 0.7
    // rad, so left and right differ.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float t = static_cast<float> (offset + i);
            float v = amplitude * std::sin (0.031f * t + 0.7f * static_cast<float> (ch));
            // The click replaces the sine value, which makes the peak exactly twice the amplitude:
            // amplitude 6 gives 12.0 at running indices 0, 1777, 3554 and so on. A block filled at
            // offset 0 therefore opens with a click.
            if ((offset + i) % 1777 == 0)
                v = amplitude * 2.0f;
            buffer.setSample (ch, i, v);
        }
}

// ASSERT_* returns from this helper only, so a bad sample stops the scan after one message while
// the calling test carries on with its next block. Checking for finite values first makes a NaN
// show up as such and not as a failed comparison.
void expectBoundedAndFinite (const juce::AudioBuffer<float>& buffer, float bound = 1.0f)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float v = buffer.getSample (ch, i);
            ASSERT_TRUE (std::isfinite (v)) << "channel " << ch << " sample " << i;
            ASSERT_LE (std::abs (v), bound) << "channel " << ch << " sample " << i;
        }
}

// Describes one input and one output bus. The processor may refuse the layout, so callers assert
// the result, and they call this before prepareToPlay because preparation sizes things for the
// layout in force.
bool setLayout (VesmerReverbAudioProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return p.setBusesLayout (layout);
}

// Separates two ways a host can lack a tempo: no position at all (an empty Optional), or a
// position whose bpm field was never set. The processor has to handle both.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    explicit FixedPlayHead (std::optional<double> bpmToReport, bool hasPosition = true)
        : bpm (bpmToReport), positionAvailable (hasPosition) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! positionAvailable)
            return {};
        PositionInfo info;
        if (bpm.has_value())
            info.setBpm (*bpm);
        return info;
    }

private:
    std::optional<double> bpm;
    bool positionAvailable;
};

// The tempo is read after a processed block because the callback is what asks the play head. The
// 64 silent samples match the block size that the tempo test prepares with.
float processAndReadBpm (VesmerReverbAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    return p.hostBpm.load();
}
} // namespace

TEST (AudioCallback, HotInputWithFullGainStaysWithinUnity)
{
    for (int oversampling = 0; oversampling < 3; ++oversampling)
    {
        SCOPED_TRACE (oversampling);
        VesmerReverbAudioProcessor p;
        // Peaks of 12.0 from fillHot, raised by another 12 dB (about four times), are far beyond
        // full scale, so the bound of 1.0 holds only if the output is limited.
        setPlain (p, "gain", 12.0f);
        setPlain (p, "oversampling", (float) oversampling);
        p.prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 40; ++block)
        {
            fillHot (buffer, block * 512, 6.0f);
            // The bad samples arrive once, in block 7. Blocks 8 to 39 then show that no NaN or
            // infinity stays behind in feedback paths, where it would otherwise circulate for
            // good.
            if (block == 7)
            {
                buffer.setSample (0, 3, kNaN);
                buffer.setSample (1, 100, kInf);
                buffer.setSample (0, 200, -kInf);
            }
            p.processBlock (buffer, midi);
            expectBoundedAndFinite (buffer);
        }
    }
}

TEST (AudioCallback, LongHostBlockIsProcessedInChunksWithoutSeams)
{
    // 512-sample preparation gives 4096-sample chunks; the long block must sound exactly like the
    // same audio handed over chunk by chunk, limiter state included.
    constexpr int chunk = 4096;
    // 12293 samples: three full chunks and a remainder of 5, so the short last chunk is covered
    // too.
    constexpr int total = 3 * chunk + 5;

    VesmerReverbAudioProcessor whole, pieces;
    for (auto* p : { &whole, &pieces })
    {
        setPlain (*p, "gain", 12.0f);
        p->prepareToPlay (48000.0, 512);
    }

    juce::AudioBuffer<float> input (2, total);
    fillHot (input, 0, 3.0f);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> longBlock (input);
    whole.processBlock (longBlock, midi);
    expectBoundedAndFinite (longBlock);

    juce::AudioBuffer<float> assembled (2, total);
    for (int start = 0; start < total; start += chunk)
    {
        // Starts are 0, 4096, 8192 and 12288, and the last piece has min (4096, 5) = 5 samples.
        // The pieces must go in this order, since each one continues from the state the previous
        // one left.
        const int len = std::min (chunk, total - start);
        juce::AudioBuffer<float> part (2, len);
        for (int ch = 0; ch < 2; ++ch)
            part.copyFrom (ch, 0, input, ch, start, len);
        pieces.processBlock (part, midi);
        for (int ch = 0; ch < 2; ++ch)
            assembled.copyFrom (ch, start, part, ch, 0, len);
    }

    // Exact equality is intended: with the same chunk borders, both instances do the same
    // arithmetic in the same order, so even a last-bit difference means the split changed
    // something.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            ASSERT_EQ (longBlock.getSample (ch, i), assembled.getSample (ch, i)) << ch << ":" << i;
}

TEST (AudioCallback, MonoBusesMatchTheStereoPath)
{
    constexpr int n = 1024;
    juce::MidiBuffer midi;

    VesmerReverbAudioProcessor stereo, monoToStereo, monoToMono;
    // The layouts are chosen before the shared prepareToPlay loop. The third instance keeps its
    // default buses and serves as the reference.
    ASSERT_TRUE (setLayout (monoToStereo, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    ASSERT_TRUE (setLayout (monoToMono, juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    for (auto* p : { &stereo, &monoToStereo, &monoToMono })
        p->prepareToPlay (48000.0, n);

    for (int block = 0; block < 6; ++block)
    {
        juce::AudioBuffer<float> mono (1, n);
        fillHot (mono, block * n, 0.5f);

        juce::AudioBuffer<float> reference (2, n);
        reference.copyFrom (0, 0, mono, 0, 0, n);
        reference.copyFrom (1, 0, mono, 0, 0, n);
        stereo.processBlock (reference, midi);

        // Mono in, stereo out: whatever the host left in the right channel is replaced by the left.
        juce::AudioBuffer<float> wide (2, n);
        wide.copyFrom (0, 0, mono, 0, 0, n);
        // 0.9 is a loud constant, unlike the 0.5 sine in the left channel, so any use of the
        // leftover right channel would make the comparison with the reference fail.
        for (int i = 0; i < n; ++i)
            wide.setSample (1, i, 0.9f);
        monoToStereo.processBlock (wide, midi);

        juce::AudioBuffer<float> single (mono);
        monoToMono.processBlock (single, midi);

        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (wide.getSample (0, i), reference.getSample (0, i));
            ASSERT_EQ (wide.getSample (1, i), reference.getSample (1, i));
            // Mono output is the average of the stereo result, not its left channel. The average
            // is computed here separately, so a few units in the last place are tolerated, whereas
            // the wide buffer must match exactly.
            ASSERT_FLOAT_EQ (single.getSample (0, i), (reference.getSample (0, i) + reference.getSample (1, i)) * 0.5f);
        }
    }
}

TEST (AudioCallback, TempoFallsBackTo120AndIsClamped)
{
    VesmerReverbAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    EXPECT_FLOAT_EQ (processAndReadBpm (p), 120.0f); // no play head

    // One processor runs through the cases in order, so the NaN case follows a stored 400. Getting
    // 120 there proves that a bad tempo returns to the default and does not keep the last value;
    // finite tempos are clamped to 20..400.
    struct Case { std::optional<double> bpm; bool hasPosition; float expected; };
    const Case cases[] = {
        { std::nullopt, true, 120.0f }, // position without tempo
        { 98.0, false, 120.0f },        // no position
        { 98.0, true, 98.0f },
        { 10.0, true, 20.0f },
        { 999.0, true, 400.0f },
        { std::numeric_limits<double>::quiet_NaN(), true, 120.0f },
    };
    for (const auto& c : cases)
    {
        FixedPlayHead head (c.bpm, c.hasPosition);
        p.setPlayHead (&head);
        EXPECT_FLOAT_EQ (processAndReadBpm (p), c.expected);
        // The processor holds only a pointer to the play head, and head dies at the end of this
        // iteration, so it must be detached first.
        p.setPlayHead (nullptr);
    }
}

TEST (AudioCallback, OutputLoudnessIsMeasuredBeforeTheOutputGain)
{
    auto measure = [] (float gainDb)
    {
        VesmerReverbAudioProcessor p;
        setPlain (p, "gain", gainDb);
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 30; ++block)
        {
            fillHot (buffer, block * 512, 0.1f);
            p.processBlock (buffer, midi);
        }
        // Both meters are taken after 30 blocks (15360 samples, 0.32 s), read from the same run so
        // that they describe the same signal.
        return std::pair { p.smoothedInputRms.load(), p.smoothedOutputRms.load() };
    };

    const auto unity = measure (0.0f);
    const auto quiet = measure (-24.0f);
    // These lower bounds come first for a reason: if the meters never moved, both runs would read
    // zero and the relative comparisons below would pass without proving anything.
    EXPECT_GT (unity.first, 0.0005f);
    EXPECT_GT (unity.second, 0.0002f);
    EXPECT_NEAR (quiet.first, unity.first, unity.first * 1.0e-4f);
    // -24 dB scales by about 0.063, so a meter placed after the gain would read roughly a
    // sixteenth of the unity run, far outside the 1 % allowed here.
    EXPECT_NEAR (quiet.second, unity.second, unity.second * 0.01f);
}

TEST (AudioCallback, SilenceLeavesTheLoudnessMetersAlone)
{
    VesmerReverbAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 10; ++block)
    {
        buffer.clear();
        // One sample of 0.001 in 256 gives an RMS of 0.001 / 16 = 0.0000625 in that channel, an
        // eighth of the gate.
        buffer.setSample (0, 0, 0.001f); // far below the 0.0005 RMS gate over the block
        p.processBlock (buffer, midi);
    }
    EXPECT_EQ (p.smoothedInputRms.load(), 0.0f);
    EXPECT_EQ (p.smoothedOutputRms.load(), 0.0f);
    // A block time that is no longer zero shows the callback did run, so the untouched meters are
    // the work of the gate and not of an early return.
    EXPECT_NE (p.lastBlockTimeMs.load(), 0u);
}

// A plug-in fed silence stays silent: every factory program, right after preparation (and again
// after a second preparation once it has played), puts out nothing audible from the first sample.
TEST (AudioCallback, EveryProgramIsSilentForSilenceFromTheFirstSample)
{
    VesmerReverbAudioProcessor p;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int program = 0; program < VesmerReverbAudioProcessor::numFactoryPrograms; ++program)
    {
        p.setCurrentProgram (program);
        for (int preparation = 0; preparation < 2; ++preparation)
        {
            p.prepareToPlay (48000.0, 512);
            float peak = 0.0f;
            int loudest = -1;
            for (int block = 0; block < 24; ++block) // a quarter of a second
            {
                // processBlock leaves its output in the buffer, so without clearing it here the
                // next block would be fed the previous result instead of silence.
                buffer.clear();
                p.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        if (std::abs (buffer.getSample (ch, i)) > peak)
                        {
                            peak = std::abs (buffer.getSample (ch, i));
                            loudest = block * 512 + i;
                        }
            }
            // 1.0e-6 is -120 dB relative to full scale. The index of the loudest sample, counted
            // from the first block, tells a click at the start from a slow build-up; it stays -1
            // if every sample was exactly zero.
            EXPECT_LT (peak, 1.0e-6f) << "program " << program << " \"" << p.getProgramName (program) << "\", preparation "
                                      << preparation + 1 << ": peak at sample " << loudest;
            // Some sound before the next preparation.
            for (int block = 0; block < 8; ++block)
            {
                // This leaves a tail in the delay lines. The next prepareToPlay, for the second
                // round or for the next program, has to wipe it, or it would be heard as a peak in
                // the silent blocks.
                fillHot (buffer, block * 512, 0.5f);
                p.processBlock (buffer, midi);
            }
        }
    }
}

TEST (AudioCallback, BadBlocksNeverCrashOrLeakNonFiniteSamples)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "gain", 12.0f);
    setPlain (p, "fxEnabled", 1.0f);
    setPlain (p, "fx2Enabled", 1.0f);
    p.prepareToPlay (44100.0, 256);
    juce::MidiBuffer midi;

    // A block with no samples and a block with no channels are both legal calls here; they only
    // have to return.
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);
    juce::AudioBuffer<float> noChannels (0, 64);
    p.processBlock (noChannels, midi);

    for (int n : { 1, 7, 100000 })
    {
        juce::AudioBuffer<float> buffer (2, n);
        fillHot (buffer, 0, 100.0f);
        buffer.setSample (0, 0, kNaN);
        // With n = 1 this is also sample 0, so that block holds nothing but NaN on the left and
        // -infinity on the right. With n = 100000 the block is far longer than the 256 samples
        // prepared for. The same instance is reused, so damage from one size would show in the
        // next.
        buffer.setSample (1, n - 1, -kInf);
        p.processBlock (buffer, midi);
        expectBoundedAndFinite (buffer);
    }

    // The host switches to 192 kHz without preparing again.
    p.setRateAndBufferSizeDetails (192000.0, 8192);
    setPlain (p, "oversampling", 2.0f);
    juce::AudioBuffer<float> buffer (2, 8192);
    for (int block = 0; block < 4; ++block)
    {
        fillHot (buffer, block * 8192, 2.0f);
        p.processBlock (buffer, midi);
        expectBoundedAndFinite (buffer);
    }
}

TEST (AudioCallback, NonFiniteChoiceValuesAreReadSafely)
{
    // Corrupt raw parameter values must reach the engine as valid indices and finite numbers.
    VesmerReverbAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    // Writing to the raw atomics bypasses the parameter's own range handling, which setPlain would
    // go through. Each id must exist, as the pointer is used unchecked.
    for (const char* id : hostParameterIds)
        p.apvts.getRawParameterValue (id)->store (kNaN);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        fillHot (buffer, block * 256, 0.5f);
        p.processBlock (buffer, midi);
        expectBoundedAndFinite (buffer);
    }

    // 1.0e9 is finite, so a test for NaN alone lets it pass; only clamping to the valid range
    // keeps it from becoming a wild index or delay time.
    for (const char* id : hostParameterIds)
        p.apvts.getRawParameterValue (id)->store (1.0e9f);
    for (int block = 0; block < 4; ++block)
    {
        fillHot (buffer, block * 256, 0.5f);
        p.processBlock (buffer, midi);
        expectBoundedAndFinite (buffer);
    }
}

TEST (AudioCallback, ProcessBlockNeverAllocates)
{
    for (int oversampling = 0; oversampling < 3; ++oversampling)
    {
        SCOPED_TRACE (oversampling);
        VesmerReverbAudioProcessor p;
        setPlain (p, "fxEnabled", 1.0f);
        setPlain (p, "fx2Enabled", 1.0f);
        setPlain (p, "syncDecay", 1.0f);
        setPlain (p, "syncPreDelay", 1.0f);
        p.prepareToPlay (48000.0, 512);

        // Buffers are built and filled before the guarded calls, because constructing an
        // AudioBuffer allocates. The long one forces the chunked path, and the NaN further down
        // forces the handling of bad input.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::AudioBuffer<float> longBlock (2, 3 * 4096 + 5);
        juce::MidiBuffer midi;
        fillHot (buffer, 0, 0.5f);
        fillHot (longBlock, 0, 0.5f);

        // The switch to this factor happens inside the guarded call.
        setPlain (p, "oversampling", (float) oversampling);
        setPlain (p, "fxRingGlide", 3.0f);
        for (int block = 0; block < 4; ++block)
            EXPECT_NO_ALLOCATION (p.processBlock (buffer, midi));
        EXPECT_NO_ALLOCATION (p.processBlock (longBlock, midi));

        buffer.setSample (0, 10, kNaN);
        EXPECT_NO_ALLOCATION (p.processBlock (buffer, midi));
    }

    VesmerReverbAudioProcessor mono;
    ASSERT_TRUE (setLayout (mono, juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    mono.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> single (1, 512);
    juce::MidiBuffer midi;
    fillHot (single, 0, 0.5f);
    EXPECT_NO_ALLOCATION (mono.processBlock (single, midi));
}

TEST (ProcessorShell, PreparationClampsRateAndSizesChunks)
{
    VesmerReverbAudioProcessor p;
    juce::MidiBuffer midi;

    // 4000 Hz is treated as 8000 Hz; blocks of 4096 still go through in one piece.
    p.prepareToPlay (4000.0, 64);
    juce::AudioBuffer<float> buffer (2, 4096);
    fillHot (buffer, 0, 0.5f);
    EXPECT_NO_ALLOCATION (p.processBlock (buffer, midi));

    // 2048-sample host blocks give room for 8192-sample chunks.
    p.prepareToPlay (48000.0, 2048);
    juce::AudioBuffer<float> big (2, 8192);
    fillHot (big, 0, 0.5f);
    EXPECT_NO_ALLOCATION (p.processBlock (big, midi));
    expectBoundedAndFinite (big);
}

TEST (ProcessorShell, LatencyFollowsTheOversamplingChoice)
{
    VesmerReverbAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 0);

    // The new choice is followed by prepareToPlay before the latency is read. The two oversampled
    // settings must differ from each other, and going back to 0 must also remove the latency
    // again.
    setPlain (p, "oversampling", 1.0f);
    p.prepareToPlay (48000.0, 512);
    const int twice = p.getLatencySamples();
    EXPECT_GT (twice, 0);

    setPlain (p, "oversampling", 2.0f);
    p.prepareToPlay (48000.0, 512);
    EXPECT_GT (p.getLatencySamples(), 0);
    EXPECT_NE (p.getLatencySamples(), twice);

    setPlain (p, "oversampling", 0.0f);
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (ProcessorShell, HostFacingFacts)
{
    VesmerReverbAudioProcessor p;
    EXPECT_EQ (p.getName(), "Vesmer Reverb");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 25.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.currentPresetName, "Vesmer Hall");
    EXPECT_GE (p.getNumPrograms(), VesmerReverbAudioProcessor::numFactoryPrograms);

    // Valid program numbers run from 0 to getNumPrograms() - 1, so -1 and getNumPrograms() are the
    // nearest invalid ones. They leave the selection alone, and their name is an empty string.
    p.setCurrentProgram (-1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (p.getNumPrograms());
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (-1), juce::String());
    EXPECT_EQ (p.getProgramName (p.getNumPrograms()), juce::String());

    for (const auto& padlock : p.padlocks)
        EXPECT_FALSE (padlock.load());
}

namespace
{
// Compares with exact zero and no threshold, so the faintest leftover counts as sound. A buffer
// without samples counts as silent.
bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! vesmer::exactlyEqual (buffer.getSample (ch, i), 0.0f))
                return false;
    return true;
}
} // namespace

TEST (ProcessorShell, ProcessingBeforePreparationIsSilent)
{
    // Some hosts call process before activating the plug-in; nothing is sized yet then.
    for (float oversampling : { 0.0f, 1.0f, 2.0f })
    {
        SCOPED_TRACE (oversampling);
        VesmerReverbAudioProcessor p;
        setPlain (p, "oversampling", oversampling);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // The buffer goes in loud, so finding it silent afterwards proves that processBlock
        // cleared it; returning early with the input untouched would fail.
        fillHot (buffer, 0, 0.5f);
        EXPECT_NO_ALLOCATION (p.processBlock (buffer, midi));
        EXPECT_TRUE (isSilent (buffer));
    }
}

TEST (ProcessorShell, RatesAboveTheHighestServedAreSilentAndRecover)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "oversampling", 2.0f);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);

    // 500 kHz would be served by oversizing every line; absurd rates must not even be tried.
    for (double rate : { 500000.0, 20.0e6, 1.0e12, std::numeric_limits<double>::max() })
    {
        SCOPED_TRACE (rate);
        p.prepareToPlay (rate, 512);
        fillHot (buffer, 0, 0.5f);
        EXPECT_NO_ALLOCATION (p.processBlock (buffer, midi));
        EXPECT_TRUE (isSilent (buffer));
    }

    // Prepared again at a served rate, it plays.
    p.prepareToPlay (48000.0, 512);
    bool heard = false;
    for (int b = 0; b < 8 && ! heard; ++b)
    {
        fillHot (buffer, b * 512, 0.5f);
        p.processBlock (buffer, midi);
        heard = ! isSilent (buffer);
    }
    EXPECT_TRUE (heard);
    expectBoundedAndFinite (buffer);
}

#if JUCE_LINUX
TEST (ProcessorShell, MemoryTheSystemCannotGiveLeavesItSilent)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "oversampling", 2.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // A child process whose address space ends a little above what it has mapped already, far
    // below what 192 kHz needs: preparing must neither throw nor abort, and the output is silence.
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        long pages = 0;
        if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose (statm);
        }
        // The first number in statm is the mapped size in pages. For example, 50000 pages of 4096
        // bytes are 204.8 MB, and 64 MiB on top puts the limit near 272 MB. That margin still has
        // to hold the stack of the thread started below.
        const auto limit = static_cast<rlim_t> (pages) * static_cast<rlim_t> (sysconf (_SC_PAGESIZE)) + (rlim_t (64) << 20);
        const rlimit addressSpace { limit, limit };
        // Exit codes tell the outcomes apart: 0 for silence, 1 for sound, 2 when the limit could
        // not be set up. _exit skips exit handlers and stream flushing, which belong to the
        // parent.
        if (pages == 0 || setrlimit (RLIMIT_AS, &addressSpace) != 0)
            _exit (2);
        // On a thread of its own, so that anything thrown ends the child instead of reaching the
        // test runner's handler in the copy of this process.
        std::thread ([&]
        {
            p.prepareToPlay (192000.0, 512);
            fillHot (buffer, 0, 0.5f);
            p.processBlock (buffer, midi);
            // Ends the whole child from inside the thread, so the join never returns into the
            // test. An exception escaping the thread would call std::terminate instead, and the
            // parent would see a signal.
            _exit (isSilent (buffer) ? 0 : 1);
        }).join();
    }
    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status)) << "child ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    // The exit code has a meaning only if the child exited normally; -1 makes the check fail
    // otherwise.
    EXPECT_EQ (WIFEXITED (status) ? WEXITSTATUS (status) : -1, 0);
}
#endif
