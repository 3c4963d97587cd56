#include "AllocationGuard.h"
#include "Denormals.h"
#include "fx/FxSlotEngine.h"

#include <gtest/gtest.h>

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
