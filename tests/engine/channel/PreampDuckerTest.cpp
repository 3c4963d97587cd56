/*
 * Checks the stereo preamp and the ducker by feeding them generated samples and comparing outputs,
 * gains and internal state with expected values. The preamp is driven directly through
 * StereoPreamp and, with the level match around it, through ReverbEngine; the ducker is reached
 * through the engine. A ducker block holds constants made up front, the detector turns input
 * samples into a low and a high gain, and the apply step uses those gains on the wet pair. Both
 * parts carry state from sample to sample, so tests start from fresh objects wherever earlier
 * input could colour a result, and measure levels after a settling time.
 */
#include "AllocationGuard.h"
#include "Denormals.h"
#include "EngineTestSupport.h"
#include "channel/StereoPreamp.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using namespace enginetest;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Rate and calibration are set before resetState, so the rest state is taken up with both already
// in place. Model and drive are not given here; they arrive with the first process call.
StereoPreamp preparedPreamp (bool dualMono = false)
{
    StereoPreamp p;
    p.sampleRate = 48000.0;
    p.setDualMono (dualMono);
    p.resetState();
    return p;
}

// One sample of x on both sides; the output of side `side`.
float processSide (StereoPreamp& p, int side, float x, int model, float drive)
{
    // process works in place on a pair and advances both sides. Asking for side 0 and then side 1
    // therefore yields two successive samples, not two views of the same one.
    float l = x, r = x;
    p.process (l, r, model, drive);
    return side == 0 ? l : r;
}

// The phase is worked out from the index in double precision rather than accumulated, so long runs
// do not drift. For example, n = 12 at 1000 Hz and 48000 Hz gives a phase of pi / 2 and returns
// the full amplitude.
float sine (int n, double hz, float amplitude, double rate = 48000.0)
{
    return amplitude * static_cast<float> (std::sin (2.0 * pi * hz * n / rate));
}
} // namespace

// The two sides carry trims of opposite direction, side 0 above nominal and side 1 below. Dual
// mono gives both the same values, with a bias that is still 0.018 rather than 0, and the change
// must show at once, without another reset.
TEST (Preamp, CalibrationTrims)
{
    auto p = preparedPreamp();
    EXPECT_EQ (p.frequencyTrim[0], 0.962f);
    EXPECT_EQ (p.biasTrim[0], 0.026f);
    EXPECT_EQ (p.gainTrim[0], 1.024f);
    EXPECT_EQ (p.frequencyTrim[1], 1.038f);
    EXPECT_EQ (p.biasTrim[1], -0.031f);
    EXPECT_EQ (p.gainTrim[1], 0.976f);
    p.setDualMono (true);
    for (int side = 0; side < 2; ++side)
    {
        EXPECT_EQ (p.frequencyTrim[side], 1.0f);
        EXPECT_EQ (p.biasTrim[side], 0.018f);
        EXPECT_EQ (p.gainTrim[side], 1.0f);
    }
}

TEST (Preamp, CleanModelAndTinyDriveAreExactBypass)
{
    struct Case { int model; float drive; };
    // Models at or below 0 are off whatever the drive, and a drive of 0.001 still counts as off
    // while other tests use 0.002 as on. A NaN drive must also fall on the bypass side.
    const Case cases[] = { { 0, 1.0f }, { -3, 1.0f }, { 3, 0.0f }, { 5, 0.001f },
                           { 2, std::numeric_limits<float>::quiet_NaN() } };
    for (const auto& c : cases)
    {
        auto p = preparedPreamp();
        // The 5.0 shows that the bypass does not clamp: an active model would bring it within 1.
        for (float x : { 0.3f, -0.7f, 5.0f })
            for (int side = 0; side < 2; ++side)
                EXPECT_EQ (processSide (p, side, x, c.model, c.drive), x);
        // Envelopes still at their starting 0.02 show that the bypass leaves the state untouched,
        // not merely the samples.
        EXPECT_EQ (p.levelEnvelope[0], 0.02f);
        EXPECT_EQ (p.levelEnvelope[1], 0.02f);
    }

    auto engine = preparedEngine (48000.0, 48000.0);
    // Marker values for the level match: a bypassed pair must not move either level, or the match
    // would start from a wrong ratio when a model is switched on.
    engine->preampInputRms = 0.4f;
    engine->preampOutputRms = 0.3f;
    float l = 0.5f, r = -0.25f;
    engine->processPreamp (l, r, 0, 1.0f);
    engine->processPreamp (l, r, 4, 0.001f);
    EXPECT_EQ (l, 0.5f);
    EXPECT_EQ (r, -0.25f);
    EXPECT_EQ (engine->preampInputRms, 0.4f);
    EXPECT_EQ (engine->preampOutputRms, 0.3f);
}

// Every model, at every drive, keeps a full-scale sine finite, inside +-1 and audible.
TEST (Preamp, ModelsStayWithinUnitRangeAndPassSignal)
{
    testsupport::ScopedFlushDenormals ftz;
    for (int model = 1; model <= 5; ++model)
        for (float drive : { 0.002f, 0.33f, 1.0f })
            for (double hz : { 55.0, 440.0, 5000.0 })
            {
                SCOPED_TRACE (testing::Message() << "model " << model << " drive " << drive << " at " << hz << " Hz");
                // A fresh preamp for each combination keeps the state of one model, drive or tone
                // out of the next.
                auto p = preparedPreamp();
                double sumSquares = 0.0;
                bool inRange = true;
                const int n = 24000;
                for (int i = 0; i < n; ++i)
                {
                    float l = sine (i, hz, 1.0f), r = l;
                    p.process (l, r, model, drive);
                    inRange = inRange && std::isfinite (l) && std::abs (l) <= 1.0f && std::isfinite (r) && std::abs (r) <= 1.0f;
                    // Even models are measured on the left and odd ones on the right, so both
                    // sides get covered without doubling the run time. The range check above looks
                    // at both.
                    const float y = model % 2 == 0 ? l : r;
                    // The level is taken over the last 12000 samples, once the start has passed. A
                    // full-scale sine has an RMS of about 0.707, so the limit of 0.01 fails a
                    // model that loses roughly 37 dB or more.
                    if (i >= n / 2)
                        sumSquares += static_cast<double> (y) * y;
                }
                EXPECT_TRUE (inRange);
                EXPECT_GT (std::sqrt (sumSquares / (n / 2)), 0.01);
            }
}

// The two sides run side by side, but each side's output depends on its own input alone: the
// left side gives the same samples whatever the right side is fed, and the other way round.
TEST (Preamp, SidesAreIndependent)
{
    for (int model = 1; model <= 5; ++model)
    {
        SCOPED_TRACE (model);
        // Both preamps get the same left input, while the right is silent in one and a loud 97 Hz
        // tone in the other. State shared between the sides would show up as a left sample that is
        // not exactly equal.
        auto reference = preparedPreamp(), other = preparedPreamp();
        bool leftSame = true, rightSame = true;
        for (int i = 0; i < 4800; ++i)
        {
            const float x = sine (i, 330.0, 0.8f);
            float l1 = x, r1 = 0.0f, l2 = x, r2 = sine (i, 97.0, 1.5f);
            reference.process (l1, r1, model, 0.7f);
            other.process (l2, r2, model, 0.7f);
            leftSame = leftSame && vesmer::exactlyEqual (l1, l2);
        }
        // New preamps for the mirrored case, so that what the first loop left behind cannot affect
        // the comparison.
        auto silentLeft = preparedPreamp(), noisyLeft = preparedPreamp();
        for (int i = 0; i < 4800; ++i)
        {
            const float x = sine (i, 180.0, 0.6f);
            float l1 = 0.0f, r1 = x, l2 = sine (i, 2500.0, 2.0f), r2 = x;
            silentLeft.process (l1, r1, model, 0.7f);
            noisyLeft.process (l2, r2, model, 0.7f);
            rightSame = rightSame && vesmer::exactlyEqual (r1, r2);
        }
        EXPECT_TRUE (leftSame);
        EXPECT_TRUE (rightSame);
    }
}

TEST (Preamp, DcIsBlocked)
{
    testsupport::ScopedFlushDenormals ftz;
    for (int model = 1; model <= 5; ++model)
    {
        SCOPED_TRACE (model);
        auto p = preparedPreamp();
        double mean = 0.0;
        const int n = 96000;
        for (int i = 0; i < n; ++i)
        {
            // The input swings between 0.2 and 0.6 and never crosses zero, so the model is driven
            // on one side of its curve, where it can create an offset of its own besides the one
            // fed in.
            const float y = processSide (p, 0, 0.4f + sine (i, 300.0, 0.2f), model, 0.6f);
            // Averaging over whole periods cancels the tone and its harmonics, so what remains in
            // the mean is the offset alone.
            if (i >= n - 4800) // the last 100 ms, 30 periods of the tone
                mean += y / 4800.0;
        }
        EXPECT_NEAR (mean, 0.0, 0.01);
    }
}

TEST (Preamp, HugeAndNonFiniteInputIsClampedToUnitRange)
{
    const float bad[] = { 1.0e30f, -1.0e30f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(), 8.0f, -8.0f };
    for (int model = 1; model <= 5; ++model)
    {
        auto p = preparedPreamp();
        for (int i = 0; i < 2000; ++i)
        {
            // The right side takes the entry after the left one, so the sides meet different kinds
            // of bad value at the same step: at i = 3 the left gets NaN and the right 8. The state
            // carries on for 2000 samples, so a NaN that lodged in a filter would surface in a
            // later output.
            float l = bad[i % 6], r = bad[(i + 1) % 6];
            p.process (l, r, model, 1.0f);
            ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << model;
            ASSERT_LE (std::abs (l), 1.0f) << model;
            ASSERT_LE (std::abs (r), 1.0f) << model;
        }
    }
}

TEST (Preamp, DualMonoGivesIdenticalSidesAndLevelMatchRestoresInputLevel)
{
    testsupport::ScopedFlushDenormals ftz;
    for (bool dualMono : { true, false })
    {
        SCOPED_TRACE (dualMono);
        auto engine = preparedEngine (48000.0, 48000.0);
        engine->coefficients.setSampleRate (48000.0f);
        engine->preamp.setDualMono (dualMono);
        bool identical = true;
        double inSquares = 0.0, outSquares = 0.0;
        const int n = 48000;
        for (int i = 0; i < n; ++i)
        {
            const float x = sine (i, 220.0, 0.9f);
            float l = x, r = x;
            engine->processPreamp (l, r, 3, 1.0f);
            identical = identical && vesmer::exactlyEqual (l, r);
            // The first half second is left out to give the level match time to settle.
            if (i >= n / 2)
            {
                inSquares += static_cast<double> (x) * x;
                // The mean of both sides' power is compared with the input, because the calibrated
                // sides have different gains and need not match the input level one by one.
                outSquares += 0.5 * (static_cast<double> (l) * l + static_cast<double> (r) * r);
            }
        }
        // This works in both directions: dual mono must never let the sides differ, and the
        // calibrated setting must make them differ at least once.
        EXPECT_EQ (identical, dualMono);
        // The tolerance allows the output to sit about 1.4 dB below to 1.2 dB above the input
        // level.
        EXPECT_NEAR (std::sqrt (outSquares / inSquares), 1.0, 0.15);
    }
}

// The model is on here, so the level match runs with both levels close to zero. The output must
// stay finite through a whole second of that, and the input level must end up near zero.
TEST (Preamp, SilenceLeavesTheLevelMatchAlone)
{
    auto engine = preparedEngine (48000.0, 48000.0);
    engine->coefficients.setSampleRate (48000.0f);
    for (int i = 0; i < 48000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        engine->processPreamp (l, r, 1, 0.5f);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
    }
    EXPECT_LT (engine->preampInputRms, 0.0002f);
}

// Silence in gives silence out from the first sample after preparation or a reset: every model's
// stages, envelopes and DC blocker start where silent input leaves them (the bias terms' steady
// state), at any drive, calibration and rate, and after loud input followed by a reset.
TEST (Preamp, SilenceStaysSilentFromTheFirstSample)
{
    testsupport::ScopedFlushDenormals ftz;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const bool dualMono : { false, true })
            for (int model = 1; model <= 5; ++model)
                for (const float drive : { 0.002f, 0.35f, 1.0f })
                {
                    SCOPED_TRACE (testing::Message() << "rate " << rate << ", dual mono " << dualMono << ", model " << model
                                                     << ", drive " << drive);
                    // Prepared by hand because preparedPreamp fixes the rate at 48000.
                    StereoPreamp p;
                    p.sampleRate = rate;
                    p.setDualMono (dualMono);
                    p.resetState();
                    // Pass 0 hears silence straight after preparation, then loud input and a
                    // reset; pass 1 hears silence after that reset. The loud run has to follow the
                    // measurement, or the first pass would not test a fresh start.
                    for (int pass = 0; pass < 2; ++pass)
                    {
                        float peak = 0.0f;
                        for (int n = 0; n < 4800; ++n)
                        {
                            float l = 0.0f, r = 0.0f;
                            p.process (l, r, model, drive);
                            peak = std::max ({ peak, std::abs (l), std::abs (r) });
                        }
                        EXPECT_LT (peak, 1.0e-6f) << (pass == 0 ? "after preparation" : "after loud input and a reset");
                        for (int n = 0; n < 4800; ++n)
                        {
                            // Different tones of opposite sign load the two sides with different
                            // states, so a reset that restored just one side would be noticed.
                            float l = sine (n, 220.0, 0.9f, rate), r = sine (n, 330.0, -0.9f, rate);
                            p.process (l, r, model, drive);
                        }
                        p.resetState();
                    }
                }
}

// The rest the preamp starts from is the state it used to reach only through a start-up transient:
// one started from zeroed stages (the old start) and run through two seconds of silence then plays
// a signal as the settled one does.
TEST (Preamp, RestIsWhereSilenceUsedToLeadAfterTheTransient)
{
    testsupport::ScopedFlushDenormals ftz;
    for (int model = 1; model <= 5; ++model)
        for (const float drive : { 0.35f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "model " << model << ", drive " << drive);
            auto settled = preparedPreamp();
            auto fromZero = preparedPreamp();
            float l = 0.0f, r = 0.0f;
            // The call has to come before the zeroing: if the settling were left to the next
            // process call, it would overwrite the zeros and both preamps would start alike.
            fromZero.process (l, r, model, drive); // settles once; then the old start by hand
            for (auto& side : fromZero.modelStages)
                for (auto& stage : side)
                    stage.state1 = stage.state2 = 0.0f;
            for (int lane = 0; lane < 4; ++lane)
            {
                fromZero.shelfState1[lane] = fromZero.shelfState2[lane] = 0.0f;
                fromZero.dcInput[lane] = fromZero.dcOutput[lane] = 0.0f;
                // The envelope goes back to 0.02 rather than 0, the same value a prepared preamp
                // holds.
                fromZero.levelEnvelope[lane] = 0.02f;
            }
            float transient = 0.0f;
            // Both preamps hear the same 96000 silent samples, so the one difference between them
            // is where they started. The peak collected here is used just for the failure message.
            for (int n = 0; n < 96000; ++n)
            {
                float zl = 0.0f, zr = 0.0f, sl = 0.0f, sr = 0.0f;
                fromZero.process (zl, zr, model, drive);
                settled.process (sl, sr, model, drive);
                transient = std::max ({ transient, std::abs (zl), std::abs (zr) });
            }
            float largest = 0.0f;
            for (int n = 0; n < 9600; ++n)
            {
                float zl = sine (n, 440.0, 0.5f), zr = sine (n, 150.0, 0.4f);
                float sl = zl, sr = zr;
                fromZero.process (zl, zr, model, drive);
                settled.process (sl, sr, model, drive);
                // The sides play different tones, and the largest difference over 200 ms must stay
                // under 1.0e-5, about 100 dB below full scale.
                largest = std::max ({ largest, std::abs (zl - sl), std::abs (zr - sr) });
            }
            EXPECT_LT (largest, 1.0e-5f) << "the zeroed start's transient peaked at " << transient;
        }
}

// Runs of any length, odd ones and ones longer than a piece included, give the samples the
// preamp and its level match give one pair at a time, bit for bit, also through bad input.
TEST (Preamp, RunsGiveTheSamplesOfSingleSteps)
{
    testsupport::ScopedFlushDenormals ftz;
    const int runLengths[] = { 1, 2, 3, 7, 64, 65, 130 };
    for (int model = 1; model <= 5; ++model)
    {
        auto single = preparedEngine (48000.0, 48000.0);
        auto runs = preparedEngine (48000.0, 48000.0);
        for (auto* e : { single.get(), runs.get() })
        {
            e->coefficients.setSampleRate (48000.0f);
            // processPreparedPreamp takes no drive, so the drive reaches it through this call and
            // through the scale below. Both have to be given the same value, here 0.7.
            e->preamp.prepare (model, 0.7f);
        }
        const float scale = ReverbEngine::preampScale (0.7f);
        std::vector<float> l1, r1, l2, r2;
        int start = 0;
        // One round of the seven lengths covers 272 samples, and 40 runs cover 1437, so both bad
        // samples are reached. Sample 700 falls inside the 130-sample run that starts at 686, and
        // sample 900 inside the 65-sample run that starts at 893, so neither sits at a run's edge.
        for (int k = 0; k < 40; ++k)
        {
            const int n = runLengths[k % 7];
            l2.resize (static_cast<std::size_t> (n));
            r2.resize (static_cast<std::size_t> (n));
            for (int i = 0; i < n; ++i)
            {
                // The index counts on across runs, so the tones continue without a jump at run
                // boundaries.
                const int at = start + i;
                l2[static_cast<std::size_t> (i)] = at == 700 ? std::numeric_limits<float>::quiet_NaN() : sine (at, 310.0, 1.2f);
                r2[static_cast<std::size_t> (i)] = at == 900 ? 1.0e30f : sine (at, 75.0, 0.5f);
            }
            // Processing overwrites its input, so the copies must be taken before either engine
            // runs.
            l1 = l2;
            r1 = r2;
            for (int i = 0; i < n; ++i)
                single->processPreparedPreamp (&l1[static_cast<std::size_t> (i)], &r1[static_cast<std::size_t> (i)], 1, model, scale);
            // The buffers were resized beforehand, outside the guarded call, so an allocation
            // counted here belongs to the processing.
            EXPECT_NO_ALLOCATION (runs->processPreparedPreamp (l2.data(), r2.data(), n, model, scale));
            // Comparing bytes also tells 0 from -0 and would accept equal NaNs, which a float
            // comparison would not do.
            ASSERT_EQ (std::memcmp (l1.data(), l2.data(), sizeof (float) * l1.size()), 0) << "model " << model << " run at " << start;
            ASSERT_EQ (std::memcmp (r1.data(), r2.data(), sizeof (float) * r1.size()), 0) << "model " << model << " run at " << start;
            start += n;
        }
        EXPECT_EQ (single->preampInputRms, runs->preampInputRms);
        EXPECT_EQ (single->preampOutputRms, runs->preampOutputRms);
    }
}

//==============================================================================
TEST (Ducker, GainComputerTable)
{
    struct Case { float over, gr; };
    // The slope is 0.8461538, or 1 - 1/6.5, a ratio of 6.5 to 1. Between -3 and 3 dB a soft knee
    // applies slope * (over + 3)^2 / 12: at 0 dB that is 0.8461538 * 9 / 12 = 0.6346154. At 3 dB
    // it gives 36 / 12 = 3 times the slope, where it meets the straight line; 3.0001 checks that
    // there is no step.
    const Case cases[] = {
        { -40.0f, 0.0f },       { -3.0f, 0.0f },         { -1.0f, -0.8461538f * 4.0f / 12.0f },
        { 0.0f, -0.6346154f },  { 3.0f, -2.5384614f },   { 3.0001f, -2.5385461f },
        { 10.0f, -8.461538f },  { 30.0f, -25.384614f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (ReverbEngine::duckGainReductionDb (c.over), c.gr, 1.0e-5f) << c.over;
}

TEST (Ducker, BlockConstantsClampTheirInputs)
{
    // Each out-of-range block is paired with one at the limits. The release is compared between
    // blocks because the stored value is derived from the milliseconds given: 5 must act as 20,
    // and 9000 as 2000.
    const auto a = ReverbEngine::makeDuckerBlock (48000.0f, 2.0f, -50.0f, 40.0f, 5.0f);
    const auto b = ReverbEngine::makeDuckerBlock (48000.0f, 1.0f, -36.0f, 36.0f, 20.0f);
    EXPECT_EQ (a.amount, 1.0f);
    EXPECT_EQ (a.threshold, -36.0f);
    EXPECT_EQ (a.range, 36.0f);
    EXPECT_EQ (a.release, b.release);
    const auto c = ReverbEngine::makeDuckerBlock (48000.0f, -1.0f, 3.0f, -5.0f, 9000.0f);
    const auto d = ReverbEngine::makeDuckerBlock (48000.0f, 0.0f, -0.5f, 0.0f, 2000.0f);
    EXPECT_EQ (c.amount, 0.0f);
    EXPECT_EQ (c.threshold, -0.5f);
    EXPECT_EQ (c.range, 0.0f);
    EXPECT_EQ (c.release, d.release);
}

// A steady tone keeps being ducked: the reference only follows the level upward 5 % per sample
// while the detector is itself at the level, so the reduction settles at a value set by the
// threshold rather than returning to 0.
TEST (Ducker, SteadyToneReductionAfterSixSeconds)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case { float threshold, expectedDb, tolerance; };
    // With the threshold at -36 the reduction is held by the 24 dB range; the other rows settle
    // short of it.
    const Case cases[] = { { -36.0f, -24.0f, 0.01f }, { -20.0f, -15.84f, 0.05f },
                           { -6.0f, -4.0f, 0.05f },   { -0.5f, -0.35f, 0.02f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.threshold);
        auto engine = preparedEngine (48000.0, 48000.0);
        const auto duck = ReverbEngine::makeDuckerBlock (48000.0f, 1.0f, c.threshold, 24.0f, 200.0f);
        float gr = 0.0f, gLow = 1.0f, gHigh = 1.0f;
        for (int i = 0; i < 6 * 48000; ++i)
        {
            // The amplitude is 10^(-6/20), a peak of -6 dBFS.
            const float x = sine (i, 220.0, 0.5011872f);
            gr = engine->duckerDetect (duck, x, x, gLow, gHigh);
        }
        EXPECT_NEAR (gr, c.expectedDb, c.tolerance);
        // The highs get 0.618034 of the reduction in decibels: -24 dB becomes about -14.8 dB, a
        // gain near 0.181.
        EXPECT_NEAR (gHigh, std::pow (10.0f, 0.05f * 0.618034f * gr), 1.0e-5f);
        const float g = std::pow (10.0f, 0.05f * gr);
        // The low gain bends the plain gain g through 3g^2 - 2g^3, which keeps 0 and 1 in place
        // and deepens the cut below 0.5. At -24 dB g is about 0.063 and the low gain about 0.0114.
        EXPECT_NEAR (gLow, g * g * (3.0f - 2.0f * g), 1.0e-5f);
    }
}

TEST (Ducker, RangeLimitsTheReductionAndZeroRangeDisablesIt)
{
    for (float range : { 0.0f, 6.0f, 30.0f })
    {
        SCOPED_TRACE (range);
        auto engine = preparedEngine (48000.0, 48000.0);
        const auto duck = ReverbEngine::makeDuckerBlock (48000.0f, 1.0f, -36.0f, range, 100.0f);
        float lowest = 0.0f, gLow = 1.0f, gHigh = 1.0f;
        for (int i = 0; i < 48000; ++i)
        {
            // Bursts: onsets are what the ducker answers.
            const float x = (i / 4800) % 2 == 0 ? sine (i, 1000.0, 0.9f) : 0.0f;
            lowest = std::min (lowest, engine->duckerDetect (duck, x, x, gLow, gHigh));
        }
        // The reduction must never pass the range, yet must use more than half of it: for 6 dB the
        // lowest value lies from -6 up to, but not including, -3.
        EXPECT_GE (lowest, -range);
        if (vesmer::exactlyEqual (range, 0.0f))
            EXPECT_EQ (lowest, 0.0f);
        else
            EXPECT_LT (lowest, -0.5f * range);
    }
}

TEST (Ducker, SilenceLetsTheReferenceDecayToItsFloorAndOffRelaxes)
{
    auto engine = preparedEngine (48000.0, 48000.0);
    engine->duckReference = 0.5f;
    const auto on = ReverbEngine::makeDuckerBlock (48000.0f, 1.0f, -20.0f, 18.0f, 100.0f);
    // Starting from 0 shows that the detector writes the gains itself; values of 1 would pass even
    // if it left them alone.
    float gLow = 0.0f, gHigh = 0.0f;
    for (int i = 0; i < 48000 * 12; ++i)
        ASSERT_EQ (engine->duckerDetect (on, 0.0f, 0.0f, gLow, gHigh), 0.0f);
    EXPECT_EQ (engine->duckReference, 0.018f);
    EXPECT_EQ (gLow, 1.0f);

    // Off: the envelopes relax and the gains are 1.
    const auto off = ReverbEngine::makeDuckerBlock (48000.0f, 0.0f, -20.0f, 18.0f, 100.0f);
    engine->duckFastEnvelope = 1.0f;
    engine->duckSlowEnvelope = 1.0f;
    engine->duckHoldSamples = 40;
    // The input is loud on purpose: a ducker that is off must ignore it and let its envelopes
    // fall, by factors of 0.995 and 0.998 per sample, and drop the hold at once.
    engine->duckerDetect (off, 0.9f, 0.9f, gLow, gHigh);
    EXPECT_FLOAT_EQ (engine->duckFastEnvelope, 0.995f);
    EXPECT_FLOAT_EQ (engine->duckSlowEnvelope, 0.998f);
    EXPECT_EQ (engine->duckHoldSamples, 0);
    EXPECT_EQ (gLow, 1.0f);
    EXPECT_EQ (gHigh, 1.0f);
    float l = 0.3f, r = -0.2f;
    // Gains of 0.1 are passed in to show that the apply step disregards them while the ducker is
    // off.
    engine->duckerApply (off, 0.1f, 0.1f, l, r);
    EXPECT_EQ (l, 0.3f);
    EXPECT_EQ (r, -0.2f);
}

// A ducker switched off relaxes for a whole block at once exactly as sample by sample, whether its
// envelopes are still decaying, resting at zero or on the reference's floor, stuck at the smallest
// denormal, or NaN.
TEST (Ducker, IdleBlockRelaxesAsSampleBySample)
{
    struct Case { float fast, slow, reference; };
    // No denormal flushing is set up in this test, because the smallest denormal times 0.995
    // rounds back to itself. The block version has to reproduce that standstill instead of
    // reaching 0.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { 0.0f, 0.0f, 0.018f }, { 0.7f, 0.3f, 0.5f }, { 0.0f, 0.0f, 0.0185f }, { 1.0e-30f, 0.0f, 0.018f },
        { tiny, tiny, 0.018f }, { 0.0f, 0.2f, 0.018f }, { nan, 0.0f, 0.018f },
    };
    const auto off = ReverbEngine::makeDuckerBlock (48000.0f, 0.0f, -20.0f, 18.0f, 100.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.fast << " " << c.slow << " " << c.reference);
        auto block = preparedEngine (48000.0, 48000.0), single = preparedEngine (48000.0, 48000.0);
        for (auto* e : { block.get(), single.get() })
        {
            e->duckFastEnvelope = c.fast;
            e->duckSlowEnvelope = c.slow;
            e->duckReference = c.reference;
            e->duckHoldSamples = 7;
        }
        // The lengths follow one another without resetting the engines, so the later comparisons
        // also cover states left by an earlier block, up to 3513 samples in all.
        for (int n : { 1, 512, 3000 })
        {
            EXPECT_NO_ALLOCATION (block->relaxIdleDucker (n));
            float gLow = 0.0f, gHigh = 0.0f;
            for (int i = 0; i < n; ++i)
                single->duckerDetect (off, 0.0f, 0.0f, gLow, gHigh);
            // The bytes are compared because NaN is never equal to itself, and one of the cases
            // carries it through.
            for (auto pair : { std::pair { block->duckFastEnvelope, single->duckFastEnvelope },
                               std::pair { block->duckSlowEnvelope, single->duckSlowEnvelope },
                               std::pair { block->duckReference, single->duckReference } })
                EXPECT_EQ (std::memcmp (&pair.first, &pair.second, sizeof (float)), 0) << pair.first << " vs " << pair.second;
            EXPECT_EQ (block->duckHoldSamples, 0);
        }
    }
}

TEST (Ducker, ApplicationDucksLowsMoreThanHighs)
{
    auto engine = preparedEngine (48000.0, 48000.0);
    const auto duck = ReverbEngine::makeDuckerBlock (48000.0f, 1.0f, -20.0f, 18.0f, 100.0f);
    const float gLow = 0.25f, gHigh = 0.6f;
    double lowIn = 0, lowOut = 0, highIn = 0, highOut = 0;
    for (int i = 0; i < 48000; ++i)
    {
        float l = sine (i, 100.0, 0.5f), r = l;
        const float x = l;
        engine->duckerApply (duck, gLow, gHigh, l, r);
        // The first half second is skipped so that the filters' start does not enter the ratio.
        if (i > 24000) { lowIn += x * x; lowOut += l * l; }
    }
    // A new engine, so that the filter state left by the 100 Hz tone does not leak into the 15 kHz
    // measurement.
    auto fresh = preparedEngine (48000.0, 48000.0);
    for (int i = 0; i < 48000; ++i)
    {
        float l = sine (i, 15000.0, 0.5f), r = l;
        const float x = l;
        fresh->duckerApply (duck, gLow, gHigh, l, r);
        if (i > 24000) { highIn += x * x; highOut += l * l; }
    }
    EXPECT_NEAR (std::sqrt (lowOut / lowIn), gLow, 0.06);
    // A one-pole split leaks some low band into the highs.
    EXPECT_GT (std::sqrt (highOut / highIn), 0.5 * (gLow + gHigh));

    // Side content is scaled by the blend of both gains.
    auto sideOnly = preparedEngine (48000.0, 48000.0);
    // Opposite samples have no mid part, so nothing but side content is left. The blend is 0.382 *
    // 0.25 + 0.618 * 0.6 = 0.4663, which takes 0.5 to about 0.233.
    float l = 0.5f, r = -0.5f;
    sideOnly->duckerApply (duck, gLow, gHigh, l, r);
    EXPECT_NEAR (l, 0.5f * (0.382f * gLow + 0.618f * gHigh), 1.0e-6f);
}

// Within the engine, ducking 0 leaves the reverb as it is and the detector idle.
TEST (Ducker, EngineRunsTheDuckerOnlyWhenAsked)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = preparedEngine (48000.0, 48000.0);
    EngineProcessArgs args;
    args.ducking = 0.0f;
    // Placed above its floor so that the fall can be seen: with ducking at 0 the reference still
    // relaxes, while the output filter's state stays at exactly 0. Turning ducking on in the same
    // engine then has to move that state.
    engine->duckReference = 0.3f;
    runSamples (*engine, 4800, 0.5f, args);
    EXPECT_LT (engine->duckReference, 0.3f);
    EXPECT_EQ (engine->outputFilters[0].state, 0.0f);
    args.ducking = 1.0f;
    runSamples (*engine, 4800, 0.5f, args);
    EXPECT_NE (engine->outputFilters[0].state, 0.0f);
}
