#include "AllocationGuard.h"
#include "Denormals.h"
#include "fx/FxSlotEngine.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
// FxSlotEngine is large; keep it off the stack.
std::unique_ptr<FxSlotEngine> makeSlot (double rate)
{
    auto slot = std::make_unique<FxSlotEngine>();
    slot->prepare (rate);
    return slot;
}

void run (FxSlotEngine& slot, int samples, bool sync, int division, int wave, double bpm)
{
    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < samples; ++i)
        slot.advanceLfo (sync, division, wave, bpm);
}
} // namespace

TEST (LfoClock, FreeModeRunsTheFixedRateWithItsOwnShape)
{
    testsupport::ScopedFlushDenormals ftz;
    auto slot = makeSlot (48000.0);

    run (*slot, 48000, false, 3, 5, 133.0); // division and wave are ignored without sync
    EXPECT_NEAR (slot->lfoRate, 0.3090169943749474f, 1e-7f);
    EXPECT_NEAR (slot->lfoPhase, 0.3090169943749474f, 2e-4f);
    EXPECT_NEAR (slot->lfoBeatPhase, 0.618034f, 2e-4f);
    EXPECT_FALSE (slot->lfoSync);
    EXPECT_EQ (slot->bpm, 133.0);

    // The whole cycle of shape 17 stays inside its narrow range; wave 5 would reach +-1.
    float largest = 0.0f;
    for (int i = 0; i < 4 * 48000; ++i)
    {
        slot->advanceLfo (false, 3, 5, 133.0);
        largest = std::max (largest, std::abs (slot->lfoOutputs[0]));
    }
    EXPECT_LE (largest, 0.381966f);
    EXPECT_GT (largest, 0.3f);
    EXPECT_NEAR (slot->lfoCycleSeed, 0.6180339f, 1e-6f); // one cycle per 3.236 s
}

TEST (LfoClock, SyncedRateFollowsTempoAndDivision)
{
    struct Case
    {
        double bpm;
        int division;
        float rate;
    };
    const Case cases[] = {
        { 120.0, 11, 0.5f },         // one bar at 120
        { 120.0, 6, 2.0f },          // quarter note
        { 90.0, 0, 9.0f },           // 1/16 triplet
        { 400.0, 0, 18.0f },         // 40 Hz, clamped
        { 5.0, 6, 20.0f / 60.0f },   // tempo below 20 counts as 20
        { 20.0, 16, 0.02f },         // 8 bars at 20 BPM is below the floor
        { 120.0, 99, 2.0f / 32.0f }, // division clamped to 8 bars
        { 120.0, -4, 12.0f },        // and to the 1/16 triplet
    };
    for (const auto& c : cases)
    {
        auto slot = makeSlot (48000.0);
        run (*slot, 1, true, c.division, 0, c.bpm);
        EXPECT_NEAR (slot->lfoRate, c.rate, c.rate * 1e-6f) << c.bpm << " BPM, division " << c.division;
    }
}

// With sync the beat phase advances one cycle per beat; at a quarter-note division the LFO
// shares its increment and so stays locked to it.
TEST (LfoClock, BeatPhaseLocksToTempo)
{
    testsupport::ScopedFlushDenormals ftz;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto slot = makeSlot (rate);
        const auto samplesPerBeat = static_cast<int> (rate * 60.0 / 120.0);
        run (*slot, samplesPerBeat * 5 / 2, true, 6, 0, 120.0); // 2.5 beats
        EXPECT_NEAR (slot->lfoBeatPhase, 0.5f, 3e-3f) << rate; // single-precision accumulation
        EXPECT_EQ (slot->lfoPhase, slot->lfoBeatPhase) << rate;
        EXPECT_NEAR (slot->lfoCycleSeed, 2.0f * 0.6180339f, 1e-5f) << rate;

        run (*slot, samplesPerBeat / 2, true, 6, 0, 120.0); // three beats in all
        EXPECT_TRUE (slot->lfoBeatPhase < 3e-3f || slot->lfoBeatPhase > 0.997f) << rate;
    }
}

TEST (LfoClock, OutputsFollowTheWaveAtTheirPhaseOffsets)
{
    testsupport::ScopedFlushDenormals ftz;
    auto slot = makeSlot (48000.0);
    // A slow sine: the 24 Hz smoothing lags by well under a degree.
    run (*slot, 30000, true, 16, 0, 60.0);
    const float p = slot->lfoPhase;
    const float twoPi = 6.2831855f;
    EXPECT_NEAR (slot->lfoOutputs[0], std::sin (twoPi * p), 5e-3f);
    EXPECT_NEAR (slot->lfoOutputs[1], std::sin (twoPi * (p + 0.381966f)), 5e-3f);
    EXPECT_NEAR (slot->lfoOutputs[2], std::sin (twoPi * (p + 0.618034f)), 5e-3f);
}

TEST (LfoClock, SeedWrapsAfterAThousandCycles)
{
    auto slot = makeSlot (8000.0);
    int cycles = 0;
    float previousPhase = 0.0f;
    testsupport::ScopedAllocationGuard guard;
    while (cycles < 1000)
    {
        slot->advanceLfo (true, 0, 14, 400.0); // 18 Hz
        if (slot->lfoPhase < previousPhase)
            ++cycles;
        previousPhase = slot->lfoPhase;
    }
    EXPECT_LT (slot->lfoCycleSeed, 0.01f);
}

TEST (LfoClock, AnyTempoKeepsThePhasesInRange)
{
    const double tempos[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 1.0e300, -5.0, 0.0, 1.0e-300 };
    for (double bpm : tempos)
        for (bool sync : { true, false })
        {
            auto slot = makeSlot (8000.0);
            testsupport::ScopedAllocationGuard guard;
            for (int i = 0; i < 20000; ++i)
            {
                slot->advanceLfo (sync, i % 17, i % 20, bpm);
                ASSERT_GE (slot->lfoPhase, 0.0f);
                ASSERT_LT (slot->lfoPhase, 1.0f);
                ASSERT_GE (slot->lfoBeatPhase, 0.0f);
                ASSERT_LT (slot->lfoBeatPhase, 1.0f);
                ASSERT_TRUE (std::isfinite (slot->lfoOutputs[0]) && std::isfinite (slot->lfoOutputs[1])
                             && std::isfinite (slot->lfoOutputs[2]));
            }
            EXPECT_TRUE (std::isfinite (slot->bpm));
        }
}

TEST (LfoClock, ClearingTheSlotRestartsTheClock)
{
    auto slot = makeSlot (48000.0);
    run (*slot, 100000, true, 3, 15, 128.0);
    EXPECT_NE (slot->lfoCycleSeed, 0.0f);
    slot->lfoSlowOutput = 0.3f;

    EXPECT_NO_ALLOCATION (slot->clearState());
    EXPECT_EQ (slot->lfoPhase, 0.0f);
    EXPECT_EQ (slot->lfoBeatPhase, 0.0f);
    EXPECT_EQ (slot->lfoCycleSeed, 0.0f);
    EXPECT_EQ (slot->lfoSlowOutput, 0.0f);
    for (float o : slot->lfoOutputs)
        EXPECT_EQ (o, 0.0f);

    run (*slot, 1000, true, 3, 15, 128.0);
    EXPECT_NO_ALLOCATION (slot->reset());
    EXPECT_EQ (slot->lfoPhase, 0.0f);
}

// While a slot is off its clock moves a block at a time: the clock must land exactly where sample
// by sample would put it (the editor and a later switch-on read it), and the outputs close by
// (a steep wave reached once per block lags its per-sample glide by a few hundredths).
TEST (LfoClock, BlockAdvanceLandsWhereSampleBySampleDoes)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        bool sync;
        int division, wave;
        double bpm;
        int block;
    };
    for (const auto& c : { Case { true, 11, 17, 120.0, 512 }, Case { true, 0, 14, 400.0, 64 }, Case { false, 3, 5, 133.0, 1024 },
                           Case { true, 6, 2, 97.0, 1 } })
    {
        auto bySample = makeSlot (96000.0), byBlock = makeSlot (96000.0);
        for (int b = 0; b < 300; ++b)
        {
            run (*bySample, c.block, c.sync, c.division, c.wave, c.bpm);
            testsupport::ScopedAllocationGuard guard;
            byBlock->advanceLfoBlock (c.sync, c.division, c.wave, c.bpm, c.block);
        }
        EXPECT_EQ (byBlock->lfoPhase, bySample->lfoPhase) << c.wave;
        EXPECT_EQ (byBlock->lfoBeatPhase, bySample->lfoBeatPhase) << c.wave;
        EXPECT_EQ (byBlock->lfoCycleSeed, bySample->lfoCycleSeed) << c.wave;
        EXPECT_EQ (byBlock->lfoRate, bySample->lfoRate) << c.wave;
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR (byBlock->lfoOutputs[k], bySample->lfoOutputs[k], 0.1f) << c.wave << " output " << k;
    }
}

// A steady style that reads less than the LFO's outputs lets the engine skip them: one that takes
// only the rate advances its LFO a block at a time, one that reads the clock on its control ticks
// advances the clock alone. Scrambling what the style claims not to read, sample by sample,
// must leave every output sample as it was (the Overtone filter shows the scrambling is heard
// where the outputs are read). Any style change under way reads the outputs.
TEST (LfoClock, StylesReadOnlyWhatTheyClaimOfTheLfo)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        int type, style;
        LfoUse use;
    };
    for (const auto& c : { Case { 7, 1, LfoUse::rate }, Case { 7, 2, LfoUse::rate }, Case { 8, 1, LfoUse::rate },
                           Case { 8, 2, LfoUse::rate }, Case { 9, 1, LfoUse::rate }, Case { 9, 2, LfoUse::rate },
                           Case { 8, 0, LfoUse::clock }, Case { 9, 3, LfoUse::clock }, Case { 4, 1, LfoUse::outputs },
                           Case { 4, 2, LfoUse::outputs }, Case { 7, 0, LfoUse::outputs }, Case { 8, 3, LfoUse::outputs },
                           Case { 9, 0, LfoUse::outputs }, Case { 5, 0, LfoUse::outputs } })
    {
        auto plain = makeSlot (48000.0), scrambled = makeSlot (48000.0);
        for (auto* slot : { plain.get(), scrambled.get() })
        {
            slot->flangerStyle = c.type == 7 ? c.style : 0;
            slot->chorusStyle = c.type == 8 ? c.style : 0;
            slot->phaserStyle = c.type == 9 ? c.style : 0;
            slot->filterStyle = c.type == 4 ? c.style : 0;
        }
        bool same = true;
        for (int i = 0; i < 24000; ++i)
        {
            const auto x = static_cast<float> (0.4 * std::sin (0.031 * i) + 0.1 * std::sin (0.0071 * i * i / 24000.0));
            float l1, r1, l2, r2;
            plain->keyInput = scrambled->keyInput = x;
            plain->processSample (x, -x, c.type, true, 17, 0.8f, 0.6f, 0.4f, 0.7f, 0.5f, &l1, &r1);
            plain->advanceLfo (true, 9, 17, 120.0);

            const float phase = scrambled->lfoPhase, seed = scrambled->lfoCycleSeed;
            scrambled->lfoOutputs = { std::sin (0.37f * i), std::cos (0.11f * i), std::sin (0.05f * i) };
            if (c.use == LfoUse::rate)
            {
                scrambled->lfoPhase = 0.5f + 0.5f * std::sin (0.23f * i);
                scrambled->lfoCycleSeed = 0.618034f * static_cast<float> (i % 7);
            }
            scrambled->processSample (x, -x, c.type, true, 17, 0.8f, 0.6f, 0.4f, 0.7f, 0.5f, &l2, &r2);
            scrambled->lfoPhase = phase;
            scrambled->lfoCycleSeed = seed;
            scrambled->advanceLfo (true, 9, 17, 120.0);
            same = same && vesmer::exactlyEqual (l1, l2) && vesmer::exactlyEqual (r1, r2);
        }
        EXPECT_EQ (plain->lfoUse (c.type), c.use) << c.type << "/" << c.style;
        if (c.use != LfoUse::outputs)
        {
            EXPECT_TRUE (same) << c.type << "/" << c.style;
        }
        if (c.type == 4 && c.style == 1)
        {
            EXPECT_FALSE (same);
        }

        // Another style asked for: the switch reads the outputs until it is over.
        plain->chorusStyle = plain->chorusStyle == 1 ? 2 : 1;
        plain->flangerStyle = plain->flangerStyle == 1 ? 2 : 1;
        plain->phaserStyle = plain->phaserStyle == 1 ? 2 : 1;
        if (c.type != 5)
        {
            EXPECT_EQ (plain->lfoUse (c.type), LfoUse::outputs) << c.type << "/" << c.style;
        }
    }
}

// The clock alone, sample by sample, then the outputs settled once: the clock lands exactly where
// advanceLfo puts it and the outputs close by, as a block advance's do.
TEST (LfoClock, ClockAloneThenSettledLandsWhereSampleBySampleDoes)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bySample = makeSlot (48000.0), clockOnly = makeSlot (48000.0);
    for (int b = 0; b < 200; ++b)
    {
        run (*bySample, 256, true, 9, 17, 133.0);
        testsupport::ScopedAllocationGuard guard;
        for (int i = 0; i < 256; ++i)
            clockOnly->advanceLfoClock (true, 9, 17, 133.0);
        clockOnly->settleLfoOutputs (true, 9, 17, 133.0, 256);
    }
    EXPECT_EQ (clockOnly->lfoPhase, bySample->lfoPhase);
    EXPECT_EQ (clockOnly->lfoCycleSeed, bySample->lfoCycleSeed);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR (clockOnly->lfoOutputs[k], bySample->lfoOutputs[k], 0.02f) << k;
}

// The outputs are the wave's values at the clock's phase and at its two offsets (the sine and
// the Vesmer Ratio wave come from angle sums there: a few units in the last place off at most).
TEST (LfoClock, OutputsAreTheWaveAtTheClocksPhases)
{
    for (int wave = 0; wave < numLfoWaveShapes; ++wave)
    {
        auto slot = makeSlot (48000.0);
        slot->lfoSmoothing = 1.0f; // the outputs are then the wave values themselves
        float worst = 0.0f;
        for (int i = 0; i < 20000; ++i)
        {
            slot->advanceLfo (true, 1, wave, 173.0);
            const float p = slot->lfoPhase, seed = slot->lfoCycleSeed;
            const float shifted[2] { p + 0.381966f >= 1.0f ? p + 0.381966f - 1.0f : p + 0.381966f,
                                     p + 0.618034f >= 1.0f ? p + 0.618034f - 1.0f : p + 0.618034f };
            const float expected[3] { lfoWaveValue (wave, p, seed), lfoWaveValue (wave, shifted[0], seed + 0.6180339f),
                                      lfoWaveValue (wave, shifted[1], seed + 1.2360679f) };
            for (std::size_t k = 0; k < 3; ++k)
                worst = std::max (worst, std::abs (slot->lfoOutputs[k] - expected[k]));
        }
        EXPECT_LT (worst, 2.0e-6f) << "wave " << wave;
    }
}

// A slot running the ring modulator or the ping-pong glides its LFO's wave values at control
// rate. The clock must stay exactly where sample by sample puts it, the outputs close by (a step
// of a stepped wave is reached over 16 samples, well inside the 24 Hz smoothing), and another
// type, faded in, takes the per-sample values up again.
TEST (LfoClock, GentleReadersGlideTheirWaveValuesCloseToSampleBySample)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        int division, wave;
        double bpm;
        float tolerance;
    };
    for (const int gentle : { static_cast<int> (FxType::ringMod), static_cast<int> (FxType::pingPong) })
    for (const auto& c : { Case { 12, 17, 120.0, 1.0e-5f }, Case { 0, 0, 400.0, 3.0e-4f }, Case { 2, 14, 120.0, 0.06f },
                           Case { 5, 9, 97.0, 0.05f } })
    {
        auto perSample = makeSlot (48000.0), ring = makeSlot (48000.0);
        const int filter = static_cast<int> (FxType::filter);
        float largest = 0.0f;
        for (int i = 0; i < 96000; ++i)
        {
            const float x = 0.3f * std::sin (0.05f * static_cast<float> (i));
            float l, r;
            perSample->advanceLfo (true, c.division, c.wave, c.bpm);
            perSample->processSample (x, x, filter, true, c.wave, 0.5f, 0.4f, 0.5f, 0.5f, 0.5f, &l, &r);
            ring->advanceLfo (true, c.division, c.wave, c.bpm);
            // Half way the ring slot turns to the filter too; after its crossfade both must agree.
            ring->processSample (x, x, i < 48000 ? gentle : filter, true, c.wave, 0.5f, 0.4f, 0.5f, 0.5f, 0.5f, &l, &r);
            for (std::size_t k = 0; k < 3; ++k)
                largest = std::max (largest, std::abs (ring->lfoOutputs[k] - perSample->lfoOutputs[k]));
        }
        EXPECT_EQ (ring->lfoPhase, perSample->lfoPhase) << gentle << " " << c.wave;
        EXPECT_EQ (ring->lfoCycleSeed, perSample->lfoCycleSeed) << gentle << " " << c.wave;
        EXPECT_LE (largest, c.tolerance) << gentle << " " << c.wave;
        EXPECT_FALSE (ring->lfoAtControlRate);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR (ring->lfoOutputs[k], perSample->lfoOutputs[k], 1.0e-5f) << c.wave << " output " << k;
    }
}
