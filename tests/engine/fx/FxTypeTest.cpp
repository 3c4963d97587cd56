#include "AllocationGuard.h"
#include "Denormals.h"
#include "fx/FxSlotEngine.h"
#include "fx/FxSlotTestSupport.h"
#include "fx/FxTypeTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace fxtest;

namespace
{

// How the LFO runs during a test: free-running at its own pace, fast and synced, or frozen at
// whatever the test wrote into the slot (no clock advance, and the given wave shape in use).
enum class Lfo
{
    free,
    fastSynced,
    frozen
};

std::unique_ptr<FxSlotEngine> preparedSlot()
{
    auto slot = std::make_unique<FxSlotEngine>();
    slot->prepare (rate);
    return slot;
}

// Runs the slot at full depth the way the engine does: key input, one sample, one LFO step.
Stereo runSlot (FxSlotEngine& slot, int type, Knobs k, const Stereo& input, Lfo lfo = Lfo::free, int wave = 17)
{
    Stereo out (input.size());
    const bool sync = lfo != Lfo::free;
    testsupport::ScopedAllocationGuard guard;
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        slot.keyInput = 0.5f * (input.left[i] + input.right[i]);
        slot.processSample (input.left[i], input.right[i], type, sync, wave, 1.0f, k.feedback, k.tune, k.mod, k.tone,
                            &out.left[i], &out.right[i]);
        if (lfo != Lfo::frozen)
            slot.advanceLfo (sync, 0, wave, 400.0);
    }
    return out;
}

const char* typeName (int type)
{
    static const char* names[] = { "ping-pong", "binaural", "halo", "pump", "filter", "ring mod", "choir", "flanger", "chorus", "phaser" };
    return names[type];
}
} // namespace

//==============================================================================================
// Every type at extreme knobs, for loud noise, an impulse train and broken input: the output stays
// finite and bounded, nothing allocates, and a reset leaves no tail behind.
TEST (FxTypes, ExtremeKnobsAndBadInputStayFiniteAndBounded)
{
    testsupport::ScopedFlushDenormals ftz;
    const Knobs knobSets[] = { { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, { 1, 0, 1, 0 }, { 0, 1, 0, 1 } };

    Stereo loudNoise = noise (12000, 4.0f, 3);
    Stereo impulses (12000);
    for (std::size_t i = 0; i < impulses.size(); i += 2400)
        impulses.left[i] = impulses.right[i] = 1.0f;
    Stereo broken = noise (12000, 1.0f, 5);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < broken.size(); i += 7)
    {
        const float bad[] = { nan, inf, -inf, 1.0e30f, 1.0e-42f };
        broken.left[i] = bad[(i / 7) % 5];
        broken.right[(i + 3) % broken.size()] = bad[(i / 7 + 2) % 5];
    }
    const Stereo* signals[] = { &loudNoise, &impulses, &broken };
    const Lfo lfos[] = { Lfo::free, Lfo::fastSynced, Lfo::fastSynced };
    const int waves[] = { 17, 4, 14 };

    auto slot = preparedSlot();
    for (int type = 0; type < 10; ++type)
    {
        for (const auto& k : knobSets)
        {
            for (int s = 0; s < 3; ++s)
            {
                SCOPED_TRACE (testing::Message() << typeName (type) << " knobs " << k.feedback << "/" << k.tune << "/"
                                                 << k.mod << "/" << k.tone << " signal " << s);
                slot->reset();
                const auto out = runSlot (*slot, type, k, *signals[s], lfos[s], waves[s]);
                float peak = 0.0f;
                bool finite = true;
                for (std::size_t i = 0; i < out.size(); ++i)
                {
                    finite = finite && std::isfinite (out.left[i]) && std::isfinite (out.right[i]);
                    peak = std::max ({ peak, std::fabs (out.left[i]), std::fabs (out.right[i]) });
                }
                ASSERT_TRUE (finite);
                // tanh stages bound every type; Binaural and Halo lift the voice's tanh by 1.22, and
                // Ring Mod's DC blocker after its tanh can overshoot up to twice the tanh's range.
                EXPECT_LE (peak, type == 1 || type == 2 ? 1.23f : type == 5 ? 2.0f : 1.0f);

                slot->reset();
                const auto tail = runSlot (*slot, type, k, Stereo (256), Lfo::frozen, waves[s]);
                EXPECT_EQ (rms (tail.left, 0, 256) + rms (tail.right, 0, 256), 0.0);
            }
        }
    }
}

//==============================================================================================
namespace
{
// First index at or after `from` where the signal is audible.
std::size_t onsetIndex (const std::vector<float>& v, std::size_t from)
{
    for (std::size_t i = from; i < v.size(); ++i)
        if (std::fabs (v[i]) > 1.0e-6f)
            return i;
    return v.size();
}
} // namespace

// At tune 0.5 and mod 0 the six taps sit at exactly their table times on the left and 1.2 % later
// on the right (each voice adds its fixed 2-sample ear delay).
TEST (FxTypes, PingPongTapsSitAtTheirTableTimes)
{
    testsupport::ScopedFlushDenormals ftz;
    const Knobs k { 0.0f, 0.5f, 0.0f, 0.5f };
    for (const bool leftInput : { true, false })
    {
        auto slot = preparedSlot();
        Stereo in (14000);
        (leftInput ? in.left : in.right)[0] = 1.0f;
        const auto out = runSlot (*slot, 0, k, in);
        const auto& heard = leftInput ? out.left : out.right;
        for (std::size_t i = 0; i < 6; ++i)
        {
            const double delay = fxtables::pingPongTapMs[i] * 0.001 * rate * (leftInput ? 1.0 : 1.012);
            // The cubic read of a fractional delay hears the impulse up to two samples early.
            const auto searchFrom = static_cast<std::size_t> (delay) - 6;
            const double onset = static_cast<double> (onsetIndex (heard, searchFrom));
            EXPECT_LE (onset, delay + 2.0);
            EXPECT_GE (onset, delay)
                << "tap " << i << (leftInput ? " left" : " right");
        }
    }
}

// With the mod knob up, each tap is thrown to the side given by its LFO value and its alternating
// sign, so consecutive echoes bounce between the ears.
TEST (FxTypes, PingPongTapsAlternateSides)
{
    testsupport::ScopedFlushDenormals ftz;
    const int wave = 0; // sine
    const float phase = 0.25f;
    const float md = 1.85f;
    auto slot = preparedSlot();
    slot->lfoPhase = phase;
    slot->lfoCycleSeed = 0.0f;
    slot->lfoOutputs = { 0.0f, 0.0f, 0.0f };
    slot->lfoSlowOutput = 0.0f;

    const Knobs k { 0.0f, 0.5f, 1.0f, 0.5f };
    runSlot (*slot, 0, k, Stereo (9600), Lfo::frozen, wave); // let the voices glide to their places
    Stereo in (14000);
    in.left[0] = in.right[0] = 1.0f;
    const auto out = runSlot (*slot, 0, k, in, Lfo::frozen, wave);

    int checked = 0, previousSide = 0, alternations = 0;
    for (std::size_t i = 0; i < 6; ++i)
    {
        const float u = lfoWaveValue (wave, phase - fxtables::pingPongPhaseOffsets[i], 0.0f);
        const float v = lfoWaveValue (wave, phase - fxtables::pingPongPhaseOffsets[i] - 0.25f, 0.6180339f);
        const float m = std::clamp (0.5f * v * md + 0.5f, 0.0f, 1.0f);
        const float s = std::sqrt (std::max (0.0f, 1.0f - (2 * m - 1) * (2 * m - 1)));
        const float azimuth = std::clamp (((u >= 0 ? 0.35f : -0.35f) * s + 0.65f * u) * md * fxtables::pingPongTapGains[i]
                                              * fxtables::pingPongTapSigns[i],
                                          -1.0f, 1.0f);
        if (std::fabs (azimuth) < 0.2f)
            continue;
        const auto at = [] (double ms) { return static_cast<std::size_t> (ms * 0.001 * rate); };
        const double left = rms (out.left, at (fxtables::pingPongTapMs[i]), at (fxtables::pingPongTapMs[i]) + 60);
        const double right = rms (out.right, at (1.012 * fxtables::pingPongTapMs[i]), at (1.012 * fxtables::pingPongTapMs[i]) + 60);
        const int side = azimuth > 0 ? 1 : -1;
        EXPECT_GT (side > 0 ? right / left : left / right, 1.5) << "tap " << i << " azimuth " << azimuth;
        if (previousSide != 0 && side != previousSide)
            ++alternations;
        previousSide = side;
        ++checked;
    }
    EXPECT_GE (checked, 4);
    EXPECT_GE (alternations, 2);
}

//==============================================================================================
namespace
{
// Carrier frequency from the rate of upward zero crossings over the last second of 1.3 s.
double measuredFrequency (const std::vector<float>& v)
{
    const std::size_t from = v.size() - static_cast<std::size_t> (rate);
    int crossings = 0;
    for (std::size_t i = from; i < v.size(); ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f)
            ++crossings;
    return static_cast<double> (crossings);
}
} // namespace

// A steady input is turned into the carrier: the tune knob picks the ratio of the note.
TEST (FxTypes, RingModRunsItsCarrierAtTheTunedRatio)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        float tune;
        float ratio;
    };
    for (const auto c : { Case { 1.0f, 1.618034f }, Case { 0.5f, 1.5f }, Case { 0.0f, 0.25f }, Case { 0.875f, 4.0f } })
    {
        SCOPED_TRACE (c.tune);
        auto slot = preparedSlot();
        slot->ringPitchMode = 4; // fixed note
        slot->ringKey = 9;
        Stereo in (static_cast<std::size_t> (1.3 * rate));
        std::fill (in.left.begin(), in.left.end(), 0.5f);
        std::fill (in.right.begin(), in.right.end(), 0.5f);
        const auto out = runSlot (*slot, 5, { 0.5f, c.tune, 0.0f, 0.5f }, in);
        const double expected = c.ratio * slot->trackedFrequency;
        EXPECT_NEAR (measuredFrequency (out.left), expected, 0.01 * expected + 1.0);
        EXPECT_NEAR (measuredFrequency (out.right), expected, 0.01 * expected + 1.0);
    }
}

//==============================================================================================
// The Classic filter at mod 0 sits at 180 x 2^2.68 Hz (about 1.15 kHz) and cuts what lies above;
// with the mod knob up the LFO sweeps the cutoff from 180 Hz to about 7.4 kHz.
TEST (FxTypes, ClassicFilterCutsAboveItsCutoffAndFollowsTheLfo)
{
    testsupport::ScopedFlushDenormals ftz;
    const auto gainAt = [] (double frequency, Knobs k, float lfo0)
    {
        auto slot = preparedSlot();
        slot->lfoOutputs = { lfo0, lfo0, 0.0f };
        const auto out = runSlot (*slot, 4, k, sine (19200, frequency, 0.1f), Lfo::frozen, 0);
        return rms (out.left, 9600, 19200) / (0.1 / std::sqrt (2.0));
    };
    const Knobs still { 0.25f, 0.5f, 0.0f, 0.0f };
    EXPECT_LT (gainAt (8000.0, still, 0.0f) / gainAt (200.0, still, 0.0f), 0.3);

    const Knobs swept { 0.25f, 0.5f, 0.5f, 0.0f };
    const double openAt3k = gainAt (3000.0, swept, 1.0f);
    const double closedAt3k = gainAt (3000.0, swept, -1.0f);
    EXPECT_GT (openAt3k, 0.6);
    EXPECT_LT (closedAt3k / openAt3k, 0.1);
}

// The pump envelope follows the first LFO output: at -1 the signal is ducked to almost nothing,
// at +1 it passes.
TEST (FxTypes, PumpDucksWithTheLfo)
{
    testsupport::ScopedFlushDenormals ftz;
    const auto level = [] (float lfo0)
    {
        auto slot = preparedSlot();
        slot->lfoOutputs = { lfo0, 0.0f, 0.0f };
        const auto out = runSlot (*slot, 3, { 0.5f, 0.5f, 0.5f, 0.5f }, noise (9600, 0.2f, 11), Lfo::frozen, 0);
        return rms (out.left, 4800, 9600) + rms (out.right, 4800, 9600);
    };
    const double open = level (1.0f), ducked = level (-1.0f);
    EXPECT_GT (open, 0.2);
    EXPECT_LT (ducked / open, 0.03);
}

// Binaural follows the first LFO output around the head, Halo the second.
TEST (FxTypes, OrbitTypesPanWithTheirLfoOutput)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        int type;
        float lfo0, lfo1;
        bool right;
    };
    const Case cases[] = { { 1, 1.0f, 0.0f, true }, { 1, -1.0f, 0.0f, false }, { 2, 0.0f, 1.0f, true }, { 2, 0.0f, -1.0f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << typeName (c.type) << " " << c.lfo0 << "/" << c.lfo1);
        auto slot = preparedSlot();
        slot->lfoOutputs = { c.lfo0, c.lfo1, 0.0f };
        const auto out = runSlot (*slot, c.type, { 0.5f, 0.5f, 0.5f, 0.5f }, noise (9600, 0.3f, 2), Lfo::frozen, 0);
        const double l = rms (out.left, 4800, 9600), r = rms (out.right, 4800, 9600);
        EXPECT_GT (c.right ? r / l : l / r, 2.0);
    }
}

// Classic flanger: feedback 0.15 is the zero point (no recirculation, the tail dies with the
// longest tap); full feedback keeps the comb ringing.
TEST (FxTypes, ClassicFlangerFeedbackRecirculates)
{
    testsupport::ScopedFlushDenormals ftz;
    const auto lateTail = [] (float feedback)
    {
        auto slot = preparedSlot();
        Stereo in (9600);
        in.left[0] = in.right[0] = 1.0f;
        const auto out = runSlot (*slot, 7, { feedback, 0.5f, 0.0f, 0.5f }, in, Lfo::frozen, 0);
        return rms (out.left, 4800, 9600) + rms (out.right, 4800, 9600);
    };
    EXPECT_LT (lateTail (0.15f), 1e-6);
    EXPECT_GT (lateTail (1.0f), 1e-4);
}

// A broken note from the tracker must not poison the oscillator phases for good.
TEST (FxTypes, RingModSurvivesANonFiniteNote)
{
    testsupport::ScopedFlushDenormals ftz;
    auto slot = preparedSlot();
    slot->trackedFrequency = std::numeric_limits<float>::quiet_NaN();
    const auto out = runSlot (*slot, 5, { 0.5f, 1.0f, 0.5f, 0.5f }, noise (4800, 0.5f, 9));
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << "sample " << i;
    EXPECT_TRUE (std::isfinite (slot->carrierPhase) && std::isfinite (slot->ringSecondPhase));
}

// The tone knob picks the vowel: at 0.5 the first formant sits at 730 Hz, below 0.125 at 320 Hz.
TEST (FxTypes, ChoirToneChoosesTheVowel)
{
    testsupport::ScopedFlushDenormals ftz;
    const auto gainAt = [] (double frequency, float tone)
    {
        auto slot = preparedSlot();
        const auto out = runSlot (*slot, 6, { 0.5f, 0.5f, 0.0f, tone }, sine (19200, frequency, 0.1f), Lfo::frozen, 0);
        return rms (out.left, 9600, 19200) + rms (out.right, 9600, 19200);
    };
    EXPECT_GT (gainAt (730.0, 0.5f) / gainAt (730.0, 0.0f), 1.3);
    EXPECT_LT (gainAt (320.0, 0.5f) / gainAt (320.0, 0.0f), 0.8);
    EXPECT_EQ (gainAt (730.0, 0.124f), gainAt (730.0, 0.0f));
}

// The classic chorus over runs (its reads taken ahead of the run's writes) gives what it gives
// sample by sample, bit for bit: where every read lies behind the run, where the shortest delays
// reach into it or the writes wrap round the lines (the run then goes sample by sample), with the
// LFO stepped in full, by its clock alone or not at all, and for blocks of any length.
TEST (FxTypes, ClassicChorusRunsMatchItsSamplesBitForBit)
{
    testsupport::ScopedFlushDenormals ftz;
    using LfoStep = FxSlotEngine::LfoStep;
    struct Case
    {
        double rate;
        float tune;
        LfoStep lfo;
        int wave;
        std::size_t samples;
    };
    const Case cases[] {
        { 48000.0, 0.5f, LfoStep::full, 17, 24000 },
        { 44100.0, 0.0f, LfoStep::clock, 0, 24000 },
        { 22050.0, 0.0f, LfoStep::full, 5, 90000 }, // past the lines' length (3.6 s)
        { 8000.0, 0.3f, LfoStep::none, 17, 32000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto bySample = std::make_unique<FxSlotEngine>(), byRun = std::make_unique<FxSlotEngine>();
        for (auto* slot : { bySample.get(), byRun.get() })
            slot->prepare (c.rate);
        const auto input = noise (c.samples, 0.9f, 11);
        Stereo expected (c.samples), actual (c.samples);
        std::mt19937 rng (5);
        std::uniform_int_distribution<std::size_t> blockLength (1, 64);
        const auto stepLfo = [&c] (FxSlotEngine& slot)
        {
            if (c.lfo == LfoStep::full)
                slot.advancePreparedLfo();
            else if (c.lfo == LfoStep::clock)
                slot.advancePreparedLfoClock();
        };
        bool ranInRuns = false;
        {
            testsupport::ScopedAllocationGuard guard;
            for (std::size_t start = 0; start < c.samples;)
            {
                const std::size_t n = std::min (blockLength (rng), c.samples - start);
                for (auto* slot : { bySample.get(), byRun.get() })
                {
                    slot->prepareControls (8, true, c.wave, 1.0f, 0.7f, c.tune, 0.5f, 0.5f);
                    slot->prepareLfoClock (true, 0, c.wave, 400.0);
                }
                const bool runs = byRun->playsPreparedRuns();
                ranInRuns = ranInRuns || runs;
                for (std::size_t i = start; i < start + n; ++i)
                {
                    stepLfo (*bySample);
                    bySample->processPreparedSample (input.left[i], input.right[i], &expected.left[i], &expected.right[i]);
                    if (! runs)
                    {
                        stepLfo (*byRun);
                        byRun->processPreparedSample (input.left[i], input.right[i], &actual.left[i], &actual.right[i]);
                    }
                }
                if (runs)
                    byRun->processPreparedRun (input.left.data() + start, input.right.data() + start, actual.left.data() + start,
                                               actual.right.data() + start, static_cast<int> (n), c.lfo);
                start += n;
            }
        }
        EXPECT_TRUE (ranInRuns);
        for (std::size_t i = 0; i < c.samples; ++i)
        {
            ASSERT_EQ (std::memcmp (&expected.left[i], &actual.left[i], sizeof (float)), 0) << "left at " << i;
            ASSERT_EQ (std::memcmp (&expected.right[i], &actual.right[i], sizeof (float)), 0) << "right at " << i;
        }
    }
}
