#include "AllocationGuard.h"
#include "Denormals.h"
#include "firstbank/FirstBankTestRig.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace firstbanktest;

namespace
{
// A filter that never ran: it took no setting of its own and, for one stepped with gains its
// caller holds, its states never left zero.
bool untouched (const StateVariableFilter& f)
{
    return vesmer::exactlyEqual (f.lastFrequency, -1.0f) && vesmer::exactlyEqual (f.state1, 0.0f)
           && vesmer::exactlyEqual (f.state2, 0.0f);
}

// Runs an impulse and then silence, keeping every output.
std::vector<Outputs> impulseRun (Rig& rig, int numSamples)
{
    std::vector<Outputs> out (static_cast<std::size_t> (numSamples));
    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = i == 0 ? 1.0f : 0.0f;
        out[static_cast<std::size_t> (i)] = rig.step (x, x);
    }
    return out;
}

void runNoise (Rig& rig, int numSamples, float gainL, float gainR, unsigned seed = 3)
{
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = noise (random);
        rig.step (gainL * x, gainR * x);
    }
}
} // namespace

TEST (BerryHolonomy, SilenceLeavesOnlyTheConstantRampSteps)
{
    testsupport::ScopedFlushDenormals ftz;
    Rig rig (berryHolonomy, 0); // M1 = 1
    for (int i = 0; i < 48000; ++i)
        rig.step (0.0f, 0.0f);
    // One second: 0.21, 0.34 and 0.13 of a turn-unit per second, so the rotation still turns.
    EXPECT_NEAR (rig.engine->berryRamps[0].value, 0.21f, 1e-3f);
    EXPECT_NEAR (rig.engine->berryRamps[1].value, 0.34f, 1e-3f);
    EXPECT_NEAR (rig.engine->berryRamps[2].value, 0.13f, 1e-3f);
}

TEST (BerryHolonomy, OnlyTheRicherPositionsInjectModes)
{
    testsupport::ScopedFlushDenormals ftz;
    for (int position = 0; position < 3; ++position)
    {
        Rig rig (berryHolonomy, position);
        impulseRun (rig, 2000);
        const auto& left = rig.engine->resonatorsLeft.filters;
        const auto& right = rig.engine->resonatorsRight.filters;
        const bool modesUsed = ! untouched (left[5]) && ! untouched (left[6]) && ! untouched (right[5]) && ! untouched (right[6]);
        const bool modesIdle = untouched (left[5]) && untouched (left[6]) && untouched (right[5]) && untouched (right[6]);
        EXPECT_EQ (modesUsed, position > 0) << position;
        EXPECT_EQ (modesIdle, position == 0) << position;
    }
}

TEST (NotreTaj, FormantsFromPositionIIAndTheSanctuaryOnlyInPositionIII)
{
    testsupport::ScopedFlushDenormals ftz;
    for (int position = 0; position < 3; ++position)
    {
        Rig rig (notreTaj, position);
        impulseRun (rig, 2000);
        const auto& e = *rig.engine;
        int resonatorsUsed = 0;
        for (int k = 0; k < 8; ++k)
            resonatorsUsed += (untouched (e.resonatorsLeft.filters[static_cast<std::size_t> (k)]) ? 0 : 1) + (untouched (e.resonatorsRight.filters[static_cast<std::size_t> (k)]) ? 0 : 1);
        const bool sanctuary = e.diffuserLines[10].hasContent() && e.diffuserLines[11].hasContent()
                               && ! untouched (e.resonatorsLeft.filters[5]) && ! untouched (e.resonatorsRight.filters[5]);
        EXPECT_EQ (resonatorsUsed, position == 0 ? 0 : (position == 1 ? 4 : 6)) << position;
        EXPECT_EQ (sanctuary, position == 2) << position;
        EXPECT_EQ (e.diffuserLines[10].hasContent(), position == 2) << position;
    }
}

TEST (IndigoPineCone, SilenceKeepsTheMetricFlatAndLoudInputKeepsItInRange)
{
    testsupport::ScopedFlushDenormals ftz;
    Rig rig (indigoPineCone, 2);
    for (int i = 0; i < 24000; ++i)
        rig.step (0.0f, 0.0f);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (rig.engine->metric[i], 1.0f);
        EXPECT_EQ (rig.engine->targetMetric[i], 1.0f);
    }

    runNoise (rig, 96000, 3.0f, -2.0f);
    float sum = 0.0f;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_GE (rig.engine->metric[i], 0.4f);
        EXPECT_LE (rig.engine->metric[i], 1.9f);
        EXPECT_GE (rig.engine->targetMetric[i], 0.4f);
        EXPECT_LE (rig.engine->targetMetric[i], 1.9f);
        sum += rig.engine->targetMetric[i];
    }
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (MobiusCascade, HardPannedInputDrivesTheChiralityToItsSide)
{
    testsupport::ScopedFlushDenormals ftz;
    for (const float side : { 1.0f, -1.0f })
    {
        Rig rig (mobiusCascade, 0);
        runNoise (rig, 3 * 48000, side > 0.0f ? 0.8f : 0.0f, side > 0.0f ? 0.0f : 0.8f);
        EXPECT_GT (side * rig.engine->sharedBlend, 0.5f) << side;
        EXPECT_LE (std::fabs (rig.engine->sharedBlend), 1.0f);
    }
}

TEST (BrutalistModulor, PositionIPlacesSixGoldenTapsWithAlternatingSigns)
{
    testsupport::ScopedFlushDenormals ftz;
    Rig rig (brutalistModulor, 0); // M1 = M2 = 1: 3.294 ms spacing
    const auto out = impulseRun (rig, 2000);
    for (int k = 0; k < 6; ++k)
    {
        const double left = 48.0 * 3.294 * std::pow (1.618034, k);
        const double right = left * 0.6180339 * 1.047;
        const auto windowSum = [&out] (double centre, bool useRight)
        {
            float sum = 0.0f;
            for (int i = static_cast<int> (centre) - 3; i <= static_cast<int> (centre) + 4; ++i)
                sum += useRight ? out[static_cast<std::size_t> (i)].earlyR : out[static_cast<std::size_t> (i)].earlyL;
            return sum;
        };
        const float expected = (k & 1) == 0 ? 0.25f : -0.2f;
        EXPECT_NEAR (windowSum (left, false), expected, 1e-3f) << k;
        EXPECT_NEAR (windowSum (right, true), expected, 1e-3f) << k;
    }
}

TEST (SunflowerGalaxy, TapCountFollowsTheFirstMacroWithinSixToThirtyFour)
{
    testsupport::ScopedFlushDenormals ftz;
    struct TapCase
    {
        int position;
        float macro1;
        int taps;
    };
    // (6 v + 10) M1 rounded: 2.5 -> 3 -> raised to 6; 10; 22; 59.5 -> 60 -> limited to 34.
    for (const TapCase c : { TapCase { 0, 0.0f, 6 }, TapCase { 0, 0.5f, 10 }, TapCase { 1, 0.5f, 22 }, TapCase { 2, 1.0f, 34 } })
    {
        Rig rig (sunflowerGalaxy, c.position, Settings { 0.1f, c.macro1 }); // decay 0.1: G = 1 / 1.618034
        const float v = static_cast<float> (rig.engine->firstBankBlock.v);
        const double spread = (0.4 / 1.618034 + 0.6) * 48.0 * (1.0 + 0.25 * v) * 4.5;
        const auto out = impulseRun (rig, 3000);
        int last = -1;
        for (int i = 0; i < static_cast<int> (out.size()); ++i)
            if (! vesmer::exactlyEqual (out[static_cast<std::size_t> (i)].earlyL, 0.0f) || ! vesmer::exactlyEqual (out[static_cast<std::size_t> (i)].earlyR, 0.0f))
                last = i;
        EXPECT_NEAR (last, spread * std::sqrt (static_cast<double> (c.taps)), 3.0) << c.taps;
    }
}

// The early taps are a plain FIR of the input: the first tap (radius 1) arrives when its cubic's
// newest point reaches the impulse, and an impulse written at the end of the line (the taps then
// read across the wrap) gives exactly the response of one written at the start.
TEST (SunflowerGalaxy, EarlyTapsArriveOnTimeAndMatchAcrossTheLineEnd)
{
    testsupport::ScopedFlushDenormals ftz;
    const Settings settings { 0.1f, 0.5f }; // G = 1 / 1.618034; position 1: v = 2, 22 taps
    Rig reference (sunflowerGalaxy, 1, settings);
    const double spread = (0.4 / 1.618034 + 0.6) * 48.0 * 1.5 * 4.5; // 274.497...
    const int span = static_cast<int> (spread * std::sqrt (22.0)) + 8;
    const auto expected = impulseRun (reference, span);
    int first = -1;
    for (int i = 0; i < span && first < 0; ++i)
        if (! vesmer::exactlyEqual (expected[static_cast<std::size_t> (i)].earlyL, 0.0f))
            first = i;
    // The cubic's points sit ceil(d) + 1 down to ceil(d) - 2 samples behind the newest.
    EXPECT_EQ (first, static_cast<int> (std::ceil (spread)) - 2);

    const int length = reference.engine->earlyLines[2].length;
    for (int start : { length - 3, length - 2, length - 1, length, length + 1 })
    {
        Rig rig (sunflowerGalaxy, 1, settings);
        for (int i = 0; i < start; ++i)
            rig.step (0.0f, 0.0f);
        const auto out = impulseRun (rig, span);
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_TRUE (vesmer::exactlyEqual (out[i].earlyL, expected[i].earlyL)) << "start " << start << ", sample " << i;
            ASSERT_TRUE (vesmer::exactlyEqual (out[i].earlyR, expected[i].earlyR)) << "start " << start << ", sample " << i;
        }
    }
}

TEST (SpiralSpring, DrivenDarkCoilStaysBelowUnityLoopGainAtFullDrive)
{
    testsupport::ScopedFlushDenormals ftz;
    Rig rig (spiralSpring, 2, Settings { 25.0f, 0.5f, 0.5f, 1.0f }); // M3 = 1.75, longest decay
    const auto out = impulseRun (rig, 4 * 48000);
    double energy[4] {};
    for (int i = 0; i < 4 * 48000; ++i)
        energy[i / 48000] += out[static_cast<std::size_t> (i)].energy();
    EXPECT_GT (energy[1], 0.0);
    EXPECT_LT (energy[2], energy[1]);
    EXPECT_LT (energy[3], energy[2]);
}

TEST (StudioClassicsGate, ClickRisesHoldsThenReleasesAtTheMacroRate)
{
    testsupport::ScopedFlushDenormals ftz;
    // Shortest decay and second macro at 0: hold 0.02 s is raised to 0.04 s (1920 samples).
    Rig rig (studioClassics, 0, Settings { 0.1f, 0.5f, 0.0f, 0.5f });
    std::vector<float> env;
    for (int i = 0; i < 8000; ++i)
    {
        rig.step (i == 0 ? 1.0f : 0.0f, 0.0f);
        env.push_back (rig.engine->classicGateEnvelope);
    }
    EXPECT_NEAR (env[0], 0.08f, 1e-6f);
    EXPECT_GT (env[1915], 0.99f);     // holding, still rising by 2 % a sample toward 1
    EXPECT_LT (env[1940], env[1930]); // released after the hold
    // Release at 14 / M1 = 14 per second: 0.1 s later the envelope has fallen by exp(-1.4).
    EXPECT_NEAR (env[1930 + 4800] / env[1930], std::exp (-1.4f), 1e-3f);
}

// A non-finite block value must not settle in a scalar state and stay there.
TEST (FirstBankBlockValues, NonFiniteValuesFallBackToFiniteOnes)
{
    testsupport::ScopedFlushDenormals ftz;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int algorithm = 0; algorithm <= sunflowerGalaxy; ++algorithm)
    {
        for (int position = 0; position < 3; ++position)
        {
            Rig rig (algorithm, position);
            FirstBankBlockValues values = rig.engine->firstBankBlock;
            values.M1 = values.M2 = values.M3 = nan;
            values.G = values.fb = values.dn = values.decay = nan;
            values.r = std::numeric_limits<float>::infinity();
            EXPECT_NO_ALLOCATION (rig.engine->prepareFirstBankBlock (rig.engineCase, values));
            bool finite = true;
            std::minstd_rand random (5);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            EXPECT_NO_ALLOCATION (
                for (int i = 0; i < 4000; ++i) {
                    const Outputs o = rig.step (noise (random), noise (random));
                    finite = finite && o.finiteWithin (std::numeric_limits<float>::max());
                });
            const auto& e = *rig.engine;
            for (float x : { e.sharedBlend, e.sharedEnvelope, e.penrosePhase, e.penroseFastLevel, static_cast<float> (e.hallSpin),
                             e.classicGateEnvelope, e.classicGateHold, e.berryRamps[0].value })
                finite = finite && std::isfinite (x);
            for (int k = 0; k < 8; ++k)
                finite = finite && std::isfinite (e.tankFeedback[k]) && std::isfinite (e.metric[k]);
            EXPECT_TRUE (finite) << algorithm << " " << position;
        }
    }
}

// Through the whole engine: each first-bank algorithm is dispatched and leaves a wet tail.
TEST (FirstBankDispatch, EveryAlgorithmRunsInsideTheEngine)
{
    testsupport::ScopedFlushDenormals ftz;
    for (int algorithm = 0; algorithm <= sunflowerGalaxy; ++algorithm)
    {
        auto engine = std::make_unique<ReverbEngine>();
        engine->prepare (48000.0);
        EngineProcessArgs args;
        args.algorithm = algorithm;
        args.position = 1;
        args.dryLevel = 0.0f;
        args.reverbLevel = 1.0f;
        args.decay = 3.0f;
        std::vector<float> left (512, 0.0f), right (512, 0.0f);
        double tail = 0.0;
        bool finite = true;
        for (int block = 0; block < 60; ++block)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            if (block == 0)
                left[0] = right[0] = 1.0f;
            EXPECT_NO_ALLOCATION (processEngine (*engine, left.data(), right.data(), 512, args));
            for (std::size_t i = 0; i < left.size(); ++i)
            {
                finite = finite && std::isfinite (left[i]) && std::isfinite (right[i]);
                if (block >= 30)
                    tail += left[i] * left[i] + right[i] * right[i];
            }
        }
        EXPECT_TRUE (finite) << algorithm;
        EXPECT_GT (tail, 1e-6) << algorithm;
    }
}

TEST (IndigoPineCone, LoudBurstsCollapseARegionAndTriggerANeckPinch)
{
    testsupport::ScopedFlushDenormals ftz;
    Rig rig (indigoPineCone, 2, Settings { 8.0f, 1.0f, 1.0f, 1.0f });
    std::minstd_rand random (1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    int pinches = 0;
    float previous = 0.0f, blendPeak = 0.0f;
    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < 2 * 48000; ++i)
    {
        const float g = (i / 4800) % 3 == 0 ? 2.0f : 0.0f; // 0.1 s bursts, 0.2 s gaps
        rig.step (g * noise (random), g * noise (random));
        if (rig.engine->sharedEnvelope > previous + 0.5f)
            ++pinches;
        previous = rig.engine->sharedEnvelope;
        blendPeak = std::max (blendPeak, rig.engine->sharedBlend);
    }
    EXPECT_GT (pinches, 0);
    EXPECT_GT (blendPeak, 0.3f); // the late reads crossfade while the pinch gate is open
}

// Over a stretch the algorithm takes runs of four samples at once, reads taken ahead and writes
// put back together: each output must be what the samples one by one give, bit for bit, with the
// pinch crossfade opening and closing, stretches of every length (so runs start at every phase of
// the curvature flow), and at a rate low enough that no run can be taken ahead.
TEST (IndigoPineCone, StretchesGiveWhatSingleSamplesGive)
{
    testsupport::ScopedFlushDenormals ftz;
    const int lengths[] { 64, 37, 5, 3, 64, 12, 1, 64, 7 };
    for (const double rate : { 48000.0, 8000.0 })
    {
        for (int position = 0; position < 3; ++position)
        {
            const Settings loud { 8.0f, 1.0f, 1.0f, 1.0f };
            Rig single (indigoPineCone, position, loud, rate), stretched (indigoPineCone, position, loud, rate);
            std::minstd_rand random (7);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            float inL[64], inR[64];
            Outputs out[64];
            float blendPeak = 0.0f;
            int done = 0;
            const int burst = static_cast<int> (rate / 10.0);
            for (std::size_t stretch = 0; done < 2 * static_cast<int> (rate); ++stretch)
            {
                const int n = lengths[stretch % std::size (lengths)];
                for (int i = 0; i < n; ++i)
                {
                    const float g = ((done + i) / burst) % 3 == 0 ? 2.0f : 0.0f; // 0.1 s bursts, 0.2 s gaps
                    inL[i] = g * noise (random);
                    inR[i] = i == 5 ? std::numeric_limits<float>::quiet_NaN() : g * noise (random);
                }
                {
                    testsupport::ScopedAllocationGuard guard;
                    stretched.stepStretch (inL, inR, out, n);
                }
                for (int i = 0; i < n; ++i)
                {
                    const Outputs o = single.step (inL[i], inR[i]);
                    const float expected[4] { o.earlyL, o.earlyR, o.lateL, o.lateR };
                    const float got[4] { out[i].earlyL, out[i].earlyR, out[i].lateL, out[i].lateR };
                    for (std::size_t c = 0; c < 4; ++c)
                    {
                        ASSERT_EQ (std::memcmp (&got[c], &expected[c], sizeof (float)), 0)
                            << "rate " << rate << " position " << position << " sample " << done + i << " output " << c
                            << ": " << got[c] << " vs " << expected[c];
                    }
                }
                blendPeak = std::max (blendPeak, single.engine->sharedBlend);
                done += n;
            }
            if (rate > 40000.0 && position > 0) // where these bursts pinch, so the runs cross the crossfade
            {
                EXPECT_GT (blendPeak, 0.1f) << "position " << position;
            }
        }
    }
}

TEST (FirstBankDispatch, NonFiniteAndHugeFeedSamplesNeverSettleInTheState)
{
    testsupport::ScopedFlushDenormals ftz;
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 1.0e30f };
    for (int algorithm = 0; algorithm <= sunflowerGalaxy; ++algorithm)
    {
        for (int position = 0; position < 3; ++position)
        {
            Rig rig (algorithm, position);
            bool finite = true;
            EXPECT_NO_ALLOCATION (
                for (int i = 0; i < 4000; ++i) {
                    const float x = i % 97 == 0 ? bad[(i / 97) % 4] : 0.1f * std::sin (0.01f * static_cast<float> (i));
                    const Outputs o = rig.step (x, -x);
                    finite = finite && o.finiteWithin (std::numeric_limits<float>::max());
                });
            const auto& e = *rig.engine;
            for (float x : { e.sharedBlend, e.sharedEnvelope, e.penroseFastLevel, e.penroseSlowLevel, e.penrosePhase,
                             e.classicGateEnvelope })
                finite = finite && std::isfinite (x);
            for (int k = 0; k < 8; ++k)
                finite = finite && std::isfinite (e.tankFeedback[k]) && std::isfinite (e.metric[k]);
            EXPECT_TRUE (finite) << algorithm << " " << position;
        }
    }
}

// The random hall's modulation phase must keep moving for as long as the sound runs: its cycle
// only closes at 618, long after a single-precision phase would have stopped advancing.
TEST (StudioClassicsHall, ModulationKeepsMovingLateInItsCycle)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case { double start, expected; };
    const Case cases[] = { { 300.0, 300.42 }, { 500.0, 500.42 }, { 617.9, 0.32 } };
    for (const auto& c : cases)
    {
        Rig rig (studioClassics, 2); // third macro in the middle: 0.42 per second
        rig.engine->hallSpin = c.start;
        for (int i = 0; i < 48000; ++i)
            rig.step (0.0f, 0.0f);
        EXPECT_NEAR (rig.engine->hallSpin, c.expected, 1.0e-3) << c.start;
    }
}

// The studio plate, the random hall, Penrose hyperbolic, Mobius cascade, Berry holonomy, Notre
// Taj, the studio gate, conch shell, spiral spring, Edfu sanctum and sunflower galaxy run a stretch
// as runs of four samples, reads taken ahead and writes made per run; each must
// give what it gives sample by sample, bit for bit: for stretches whose length is not a multiple of
// four, across the hall's spin wrap (where its waves go sample by sample), at the extremes of rate
// and settings (at 8 kHz the plate's shortest dispersion allpass and, with loud feed, some of
// Penrose's early taps are shorter than a run, so those runs go sample by sample; the cascade's
// delays come closest to a run's length there, at the extremes of its sweep depths; Notre Taj's
// nave swings widest at the third macro's top), where a read cannot be taken ahead
// (a line whose direct reads end below its farthest reads), at every position, and with non-finite
// and huge samples in the feed.
TEST (FirstBankStretch, StretchGivesWhatItGivesSampleBySample)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        std::string what;
        int algorithm, position;
        double rate;
        Settings settings;
        double spin;
        float readLimit; // 0: as prepared; else where the direct reads end on the plate's longest left
                         // dispersion line (Notre Taj's second right labyrinth allpass) or the hall's
                         // left early line
        float feedGain;
    };
    std::vector<Case> cases = {
        { "plate, default", studioClassics, 1, 48000.0, {}, 0.0, 0.0f, 0.4f },
        { "plate, small, low rate", studioClassics, 1, 8000.0, { 0.3f, 1.0f, 0.0f, 1.0f }, 0.0, 0.0f, 0.4f },
        { "plate, large, high rate, loud", studioClassics, 1, 192000.0, { 20.0f, 0.0f, 1.0f, 0.0f }, 0.0, 0.0f, 1.5f },
        { "plate, dispersion beyond the direct reads", studioClassics, 1, 48000.0, {}, 0.0, 100.0f, 0.4f },
        { "hall, default", studioClassics, 2, 48000.0, {}, 0.0, 0.0f, 0.4f },
        { "hall, across the wrap", studioClassics, 2, 48000.0, { 2.5f, 0.5f, 0.5f, 1.0f }, 617.9995, 0.0f, 0.4f },
        { "hall, small, low rate", studioClassics, 2, 8000.0, { 0.3f, 1.0f, 0.0f, 1.0f }, 3.0, 0.0f, 0.4f },
        { "hall, large, high rate", studioClassics, 2, 192000.0, { 20.0f, 0.0f, 1.0f, 0.0f }, 100.0, 0.0f, 0.4f },
        { "hall, taps beyond the direct reads", studioClassics, 2, 48000.0, {}, 0.0, 900.0f, 0.4f },
        { "Penrose I", penroseHyperbolic, 0, 48000.0, {}, 0.0, 0.0f, 0.4f },
        { "Penrose II, loud", penroseHyperbolic, 1, 48000.0, { 2.5f, 1.0f, 0.5f, 0.5f }, 0.0, 0.0f, 1.5f },
        { "Penrose III, phason", penroseHyperbolic, 2, 48000.0, { 8.0f, 0.5f, 1.0f, 1.0f }, 0.0, 0.0f, 0.4f },
        { "Penrose III, loud, low rate", penroseHyperbolic, 2, 8000.0, { 2.5f, 1.0f, 1.0f, 0.0f }, 0.0, 0.0f, 1.5f },
        { "Penrose I, high rate", penroseHyperbolic, 0, 192000.0, { 20.0f, 0.0f, 0.0f, 1.0f }, 0.0, 0.0f, 0.4f },
        { "Notre Taj II, labyrinth beyond the direct reads", notreTaj, 1, 48000.0, {}, 0.0, 100.0f, 1.0f },
    };
    const Settings mobiusExtremes[] { {}, { 8.0f, 0.0f, 1.0f, 1.0f }, { 0.5f, 1.0f, 0.0f, 0.0f } };
    for (const double rate : { 8000.0, 48000.0, 192000.0 })
        for (int position = 0; position < 3; ++position)
        {
            for (const Settings& settings : mobiusExtremes)
                cases.push_back ({ "Mobius " + std::to_string (position) + " at " + std::to_string (rate) + ", decay "
                                       + std::to_string (settings.decay),
                                   mobiusCascade, position, rate, settings, 0.0, 0.0f, 1.0f });
            if (rate < 100000.0)
                cases.push_back ({ "Berry " + std::to_string (position) + " at " + std::to_string (rate), berryHolonomy,
                                   position, rate, {}, 0.0, 0.0f, 0.6f });
            for (const Settings& settings : mobiusExtremes)
                cases.push_back ({ "Notre Taj " + std::to_string (position) + " at " + std::to_string (rate) + ", decay "
                                       + std::to_string (settings.decay),
                                   notreTaj, position, rate, settings, 0.0, 0.0f, 1.0f });
        }
    // The classics tank's users (the gate, conch shell, Edfu sanctum, sunflower galaxy) and the
    // spiral spring, at both rates and every position; the smallest size (decay and macros low)
    // brings the tank's shortest line, and the spring's and Edfu's shortest allpasses, nearest a
    // run's length; loud feed drives the tank's soft limit.
    const Settings tankExtremes[] { {}, { 0.3f, 0.0f, 0.0f, 0.0f }, { 20.0f, 1.0f, 1.0f, 1.0f } };
    for (const double rate : { 48000.0, 8000.0 })
        for (int position = 0; position < 3; ++position)
            for (const Settings& settings : tankExtremes)
                for (const int algorithm : { sunflowerGalaxy, studioClassics, conchShell, edfuSanctum, spiralSpring })
                {
                    if (algorithm == studioClassics && position > 0)
                        continue; // the gate only: the plate and the hall have rows of their own
                    cases.push_back ({ "algorithm " + std::to_string (algorithm) + ", position " + std::to_string (position)
                                           + " at " + std::to_string (rate) + ", decay " + std::to_string (settings.decay),
                                       algorithm, position, rate, settings, 0.0, 0.0f, settings.decay > 10.0f ? 2.0f : 0.6f });
                }
    const int stretches[] = { 64, 37, 3, 1, 64, 6, 5, 64 };
    for (const auto& c : cases)
    {
        Rig bySample (c.algorithm, c.position, c.settings, c.rate);
        Rig byStretch (c.algorithm, c.position, c.settings, c.rate);
        for (Rig* rig : { &bySample, &byStretch })
        {
            ReverbEngine& e = *rig->engine;
            e.hallSpin = c.spin;
            if (c.readLimit > 0.0f && c.position == 1)
            {
                e.diffuserLines[5].directReadLimit = c.readLimit;
                e.prepareStudioPlateBlock();
                e.prepareNotreTajBlock();
            }
            if (c.readLimit > 0.0f && c.position == 2)
            {
                e.earlyLines[0].directReadLimit = c.readLimit;
                e.prepareStudioHallBlock();
            }
        }
        int sample = 0;
        for (int pass = 0; pass < 40; ++pass)
        {
            for (const int n : stretches)
            {
                alignas (16) float inL[64], inR[64];
                Outputs stretch[64];
                for (int i = 0; i < n; ++i)
                {
                    const int at = sample + i;
                    const float x = c.feedGain * std::sin (0.013f * static_cast<float> (at)) + (at % 211 == 0 ? 0.9f : 0.0f);
                    inL[i] = at % 1009 == 5 ? std::numeric_limits<float>::quiet_NaN() : x;
                    inR[i] = at % 1013 == 7 ? 1.0e30f : -0.7f * x;
                }
                EXPECT_NO_ALLOCATION (byStretch.stepStretch (inL, inR, stretch, n));
                for (int i = 0; i < n; ++i)
                {
                    const Outputs o = bySample.step (inL[i], inR[i]);
                    const float expected[4] { o.earlyL, o.earlyR, o.lateL, o.lateR };
                    const float got[4] { stretch[i].earlyL, stretch[i].earlyR, stretch[i].lateL, stretch[i].lateR };
                    ASSERT_EQ (std::memcmp (expected, got, sizeof (got)), 0)
                        << c.what << ", sample " << sample + i << ": " << got[0] << " " << got[2] << " vs "
                        << expected[0] << " " << expected[2];
                }
                sample += n;
            }
        }
        EXPECT_EQ (byStretch.engine->hallSpin, bySample.engine->hallSpin) << c.what;
        EXPECT_EQ (byStretch.engine->lfoPhases[0], bySample.engine->lfoPhases[0]) << c.what;
    }
}
