#include "AllocationGuard.h"
#include "Denormals.h"
#include "secondbank/NovaPrimitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
constexpr float twoPi = 6.2831853f;
}

TEST (PowerOfTwoDelayLine, SizesToAPowerOfTwoWithMaskAndReadLimit)
{
    struct Case { int request; int size; };
    const Case cases[] { { 0, 16 }, { 16, 16 }, { 17, 32 }, { 1000, 1024 }, { 1024, 1024 }, { 60008, 65536 } };
    for (const auto& c : cases)
    {
        PowerOfTwoDelayLine line;
        line.setSize (c.request);
        EXPECT_EQ (line.size(), c.size) << c.request;
        EXPECT_EQ (static_cast<int> (line.buffer.size()), c.size);
        EXPECT_EQ (line.mask, c.size - 1);
        EXPECT_EQ (line.writePos, 0);
        EXPECT_FLOAT_EQ (line.maxDelay, static_cast<float> (c.size - 6));
    }

    const PowerOfTwoDelayLine fresh;
    EXPECT_EQ (fresh.size(), 16);
    EXPECT_FLOAT_EQ (fresh.maxDelay, 10.0f);
    for (float d : { 0.0f, 1.0f, 5.5f, 10.0f, 1000.0f })
        EXPECT_EQ (fresh.readCubic (d), 0.0f);
}

// A delay d read before the write of the same sample returns the input of d + 1 samples ago;
// out-of-range delays are clamped into the line, never wrapped past it.
TEST (PowerOfTwoDelayLine, ReadsDelayPlusOneSamplesAgoAndClampsTheDelay)
{
    struct Case { float delay; int impulseAge; };
    const Case cases[] {
        { 1.0f, 2 }, { 2.0f, 3 }, { 7.0f, 8 }, { 50.0f, 51 },
        { 0.3f, 2 },                                     // below 1 reads as 1
        { -4.0f, 2 },                                    // negative reads as 1
        { std::numeric_limits<float>::quiet_NaN(), 2 },  // NaN reads as 1 (index stays in range)
        { 58.0f, 59 }, { 500.0f, 59 },                   // line of 64: maxDelay 58
        { std::numeric_limits<float>::infinity(), 59 },
    };
    for (const auto& c : cases)
    {
        PowerOfTwoDelayLine line;
        line.setSize (64);
        for (int age = 1; age <= 62; ++age)
        {
            // The impulse is written `age` samples before the read.
            PowerOfTwoDelayLine probe = line;
            probe.write (1.0f);
            for (int k = 1; k < age; ++k)
                probe.write (0.0f);
            const float y = probe.readCubic (c.delay);
            if (age == c.impulseAge)
                EXPECT_FLOAT_EQ (y, 1.0f) << "delay " << c.delay;
            else
                EXPECT_NEAR (y, 0.0f, 1e-6f) << "delay " << c.delay << " age " << age;
        }
    }
}

TEST (PowerOfTwoDelayLine, FractionalReadInterpolatesAndTapReadsAfterTheWrite)
{
    PowerOfTwoDelayLine line;
    line.setSize (32);
    // A ramp is reproduced exactly by the cubic: value = age in samples.
    for (int k = 20; k >= 1; --k)
        line.write (static_cast<float> (k));
    EXPECT_NEAR (line.readCubic (3.25f), 4.25f, 1e-5f);
    EXPECT_NEAR (line.readCubic (7.5f), 8.5f, 1e-5f);

    line.write (42.0f);
    EXPECT_EQ (line.tap (0), 42.0f); // the sample just written
    EXPECT_EQ (line.tap (1), 1.0f);
    EXPECT_EQ (line.tap (5), 5.0f);
    EXPECT_EQ (line.tap (32), 42.0f); // the mask wraps any tap back into the line
    EXPECT_TRUE (std::isfinite (line.tap (std::numeric_limits<int>::max())));
    EXPECT_TRUE (std::isfinite (line.tap (-7)));
}

// The allpass is lossless: an impulse's energy comes out whole, for either sign of gain.
TEST (PowerOfTwoDelayLine, AllpassPreservesEnergy)
{
    for (float g : { 0.5f, -0.7f, 0.3f })
    {
        PowerOfTwoDelayLine line;
        line.setSize (64);
        double energy = 0.0;
        for (int n = 0; n < 4000; ++n)
        {
            const float y = line.processAllpass (n == 0 ? 1.0f : 0.0f, 10.0f, g);
            energy += static_cast<double> (y) * y;
            if (n == 0)
            {
                EXPECT_FLOAT_EQ (y, -g);
            }
            if (n == 11)
            {
                EXPECT_FLOAT_EQ (y, 1.0f - g * g); // delay 10 returns the write of 11 samples ago
            }
        }
        EXPECT_NEAR (energy, 1.0, 1e-4) << g;
    }
}

// Runs of reads (at one delay, or moving up from it sample by sample), writes, taps after the
// writes and allpass steps give bit for bit what the same samples give one at a time, wherever the run stands in the ring:
// clear of the ends, with its points or its writes wrapping round, at the longest run the delay
// allows, and at clamped delays.
TEST (PowerOfTwoDelayLine, RunsGiveWhatSingleSamplesGive)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int writePos; // where the line stands when the run starts (line of 64)
        float delay;
        int n; // 0: the longest run the delay allows
    };
    const Case cases[] {
        { 40, 9.25f, 8 },  // clear of both ends
        { 40, 9.25f, 0 },  // longest run: its last read's newest point is the sample before the run
        { 5, 9.25f, 0 },   // the first points wrap below the start of the buffer
        { 60, 20.5f, 12 }, // the writes wrap past the end
        { 62, 3.0f, 3 },   // a whole delay, its writes wrapping after two samples
        { 30, 0.25f, 1 },  // below 1: read at 1
        { 30, nan, 1 },    // NaN: read at 1
        { 10, 500.0f, 0 }, // above maxDelay: read at 58
    };
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const auto& c : cases)
    {
        PowerOfTwoDelayLine single;
        single.setSize (64);
        for (float& v : single.buffer)
            v = noise (random);
        single.writePos = c.writePos;
        PowerOfTwoDelayLine reads = single;
        PowerOfTwoDelayLine allpass = single;
        PowerOfTwoDelayLine singleAllpass = single;
        PowerOfTwoDelayLine singleMoving = single;

        const int n = c.n > 0 ? c.n : single.runLimit (c.delay);
        ASSERT_LE (n, single.runLimit (c.delay));
        ASSERT_LE (n, PowerOfTwoDelayLine::maxRun);
        float x[PowerOfTwoDelayLine::maxRun];
        for (int i = 0; i < n; ++i)
            x[i] = noise (random);

        float moving[PowerOfTwoDelayLine::maxRun];
        for (int i = 0; i < n; ++i)
            moving[i] = c.delay + 0.37f * static_cast<float> (i % 5);

        // Taps after each write: the sample just written, one from within the run, and the furthest
        // back the ring still holds after the whole run.
        const int tapDelays[3] = { 0, std::min (n - 1, single.size() - n), single.size() - n };
        float expectedRead[PowerOfTwoDelayLine::maxRun];
        float expectedAllpass[PowerOfTwoDelayLine::maxRun];
        float expectedMoving[PowerOfTwoDelayLine::maxRun];
        float expectedTaps[PowerOfTwoDelayLine::maxRun];
        for (int i = 0; i < n; ++i)
        {
            expectedRead[i] = single.readCubic (c.delay);
            single.write (x[i]);
            expectedTaps[i] = 0.0f;
            for (int d : tapDelays)
                expectedTaps[i] += 0.7f * single.tap (d);
            expectedAllpass[i] = singleAllpass.processAllpass (x[i], c.delay, 0.6f);
            expectedMoving[i] = singleMoving.readCubic (moving[i]);
            singleMoving.write (x[i]);
        }

        float gotRead[PowerOfTwoDelayLine::maxRun];
        float gotAllpass[PowerOfTwoDelayLine::maxRun];
        float gotMoving[PowerOfTwoDelayLine::maxRun];
        reads.readCubicRun (c.delay, n, gotRead);
        reads.readCubicRun (moving, n, gotMoving);
        reads.writeRun (x, n);
        float gotTaps[PowerOfTwoDelayLine::maxRun] {};
        for (int d : tapDelays)
            reads.addTapRun (d, 0.7f, n, gotTaps);
        allpass.processAllpassRun (x, c.delay, 0.6f, n, gotAllpass);

        const auto where = ::testing::Message() << "start " << c.writePos << ", delay " << c.delay << ", run " << n;
        EXPECT_EQ (std::memcmp (expectedRead, gotRead, sizeof (float) * static_cast<std::size_t> (n)), 0) << where;
        EXPECT_EQ (std::memcmp (expectedAllpass, gotAllpass, sizeof (float) * static_cast<std::size_t> (n)), 0) << where;
        EXPECT_EQ (std::memcmp (expectedMoving, gotMoving, sizeof (float) * static_cast<std::size_t> (n)), 0) << where;
        EXPECT_EQ (std::memcmp (expectedTaps, gotTaps, sizeof (float) * static_cast<std::size_t> (n)), 0) << where;
        EXPECT_EQ (reads.writePos, single.writePos) << where;
        EXPECT_EQ (reads.buffer, single.buffer) << where;
        EXPECT_EQ (allpass.writePos, singleAllpass.writePos) << where;
        EXPECT_EQ (allpass.buffer, singleAllpass.buffer) << where;
    }
}

TEST (NovaMatrices, HadamardAndHouseholderPreserveEnergy)
{
    float impulse[8] { 1, 0, 0, 0, 0, 0, 0, 0 };
    fastHadamard8 (impulse);
    for (float v : impulse)
        EXPECT_FLOAT_EQ (v, 0.35355338f);

    float alternating[8] { 1, -1, 1, -1, 1, -1, 1, -1 };
    fastHadamard8 (alternating);
    EXPECT_NEAR (alternating[1], 8.0f * 0.35355338f, 1e-6f);
    for (int i : { 0, 2, 3, 4, 5, 6, 7 })
        EXPECT_NEAR (alternating[i], 0.0f, 1e-6f);

    float equal[8] { 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f };
    householderReflect (equal, 8);
    for (float v : equal)
        EXPECT_FLOAT_EQ (v, -0.7f);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial)
    {
        float v[16], h[8], original[16];
        for (int i = 0; i < 16; ++i)
            v[i] = original[i] = dist (rng);
        double before8 = 0.0, after8 = 0.0;
        for (int i = 0; i < 8; ++i)
        {
            h[i] = v[i];
            before8 += static_cast<double> (v[i]) * v[i];
        }
        fastHadamard8 (h);
        for (float x : h)
            after8 += static_cast<double> (x) * x;
        EXPECT_NEAR (after8, before8, 1e-5 * before8);
        fastHadamard8 (h); // its own inverse
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (h[i], original[i], 1e-5f);

        for (int count : { 8, 12, 16 })
        {
            float w[16];
            double before = 0.0, after = 0.0;
            for (int i = 0; i < count; ++i)
            {
                w[i] = original[i];
                before += static_cast<double> (w[i]) * w[i];
            }
            householderReflect (w, count);
            for (int i = 0; i < count; ++i)
                after += static_cast<double> (w[i]) * w[i];
            EXPECT_NEAR (after, before, 1e-5 * before) << count;
        }
    }
}

TEST (NovaSoftKneeClip, KneeCases)
{
    struct Case { float x, t, expected; };
    const Case cases[] {
        { 3.0f, 2.4f, 2.4f + 1.44f * std::tanh (0.6f / 1.44f) },
        { -3.0f, 2.4f, -(2.4f + 1.44f * std::tanh (0.6f / 1.44f)) },
        { 2.4f, 2.4f, 2.4f }, { -2.4f, 2.4f, -2.4f }, { 1.1f, 2.4f, 1.1f }, { 0.0f, 2.0f, 0.0f },
        { 2.5f, 2.0f, 2.0f + 1.2f * std::tanh (0.5f / 1.2f) },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (softKneeClip (c.x, c.t), c.expected) << c.x << " " << c.t;
    EXPECT_NEAR (softKneeClip (3.0f, 2.4f), 2.9675f, 1e-4f);

    // Never beyond 1.6 t, monotonic through the knee.
    float previous = 0.0f;
    for (float x = 0.0f; x < 40.0f; x += 0.01f)
    {
        const float y = softKneeClip (x, 2.0f);
        EXPECT_LE (y, 3.2f);
        EXPECT_GE (y, previous);
        previous = y;
    }
}

TEST (NovaFilters, OnePoleCutoffClampsAndReturnsThePole)
{
    struct Case { float frequency, rate, used; };
    const Case cases[] {
        { 30000.0f, 48000.0f, 21600.0f }, { 2.0f, 48000.0f, 5.0f }, { 1000.0f, 48000.0f, 1000.0f },
        { std::numeric_limits<float>::quiet_NaN(), 48000.0f, 5.0f }, { 1.0e9f, 96000.0f, 43200.0f },
    };
    for (const auto& c : cases)
    {
        OnePoleCoefficients f;
        f.state = 0.25f;
        const float p = f.setCutoff (c.frequency, c.rate);
        const float expectedPole = std::exp (-twoPi * c.used / c.rate);
        EXPECT_NEAR (p, expectedPole, 1e-6f) << c.frequency;
        EXPECT_NEAR (f.coefficient, 1.0f - expectedPole, 1e-6f);
        EXPECT_EQ (f.state, 0.25f); // the state is untouched
    }

    // Low-pass settles to DC; the low cut removes it.
    OnePoleCoefficients lp, lc;
    lp.setCutoff (200.0f, 48000.0f);
    lc.setCutoff (200.0f, 48000.0f);
    float low = 0.0f, cut = 1.0f;
    for (int i = 0; i < 48000; ++i)
    {
        low = lp.lowPass (1.0f);
        cut = lc.lowCut (1.0f);
    }
    EXPECT_NEAR (low, 1.0f, 1e-5f);
    EXPECT_NEAR (cut, 0.0f, 1e-5f);
}

TEST (NovaFilters, StateVariableSetupAndTick)
{
    struct Case { float frequency, q, rate, used, k; };
    const Case cases[] {
        { 1000.0f, 2.0f, 48000.0f, 1000.0f, 0.5f }, { 3.0f, 0.1f, 48000.0f, 10.0f, 1.0f / 0.3f },
        { 30000.0f, 1.0f, 48000.0f, 20160.0f, 1.0f }, { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 48000.0f, 10.0f, 1.0f / 0.3f },
    };
    for (const auto& c : cases)
    {
        SvfCoefficients s;
        const float g = s.setCutoff (c.frequency, c.q, c.rate);
        EXPECT_NEAR (g, std::tan (3.14159265f * c.used / c.rate), 1e-5f * std::max (1.0f, g));
        EXPECT_NEAR (s.k, c.k, 1e-5f);
        EXPECT_NEAR (s.a1, 1.0f / (1.0f + g * (g + s.k)), 1e-6f);
        EXPECT_NEAR (s.a2, g * s.a1, 1e-6f);
        EXPECT_NEAR (s.a3, g * g * s.a1, 1e-6f);
        EXPECT_EQ (s.s1, 0.0f);
        EXPECT_EQ (s.s2, 0.0f);
    }

    // The normalised band-pass has unity gain at its centre.
    SvfCoefficients s;
    const float rate = 48000.0f, centre = 1000.0f;
    s.setCutoff (centre, 4.0f, rate);
    float peak = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        const float x = std::sin (twoPi * centre * static_cast<float> (n) / rate);
        const float d = x - s.s2;
        const float band = s.a1 * s.s1 + s.a2 * d;
        const float low = s.s2 + s.a2 * s.s1 + s.a3 * d;
        s.s1 = 2.0f * band - s.s1;
        s.s2 = 2.0f * low - s.s2;
        if (n > 24000)
            peak = std::max (peak, std::fabs (s.k * band));
    }
    EXPECT_NEAR (peak, 1.0f, 0.01f);
}

// The 1 kHz magnitude matches a measured sine through the same one-pole.
TEST (NovaFilters, OnePoleGainAt1kHzMatchesMeasurement)
{
    testsupport::ScopedFlushDenormals ftz;
    for (float rate : { 48000.0f, 96000.0f })
        for (float cutoff : { 300.0f, 1000.0f, 5000.0f })
        {
            OnePoleCoefficients f;
            f.setCutoff (cutoff, rate);
            float peak = 0.0f;
            for (int n = 0; n < static_cast<int> (rate); ++n)
            {
                const float y = f.lowPass (std::sin (twoPi * 1000.0f * static_cast<float> (n) / rate));
                if (n > static_cast<int> (rate) / 2)
                    peak = std::max (peak, std::fabs (y));
            }
            EXPECT_NEAR (onePoleGainAt1kHz (f.coefficient, rate), peak, 0.002f) << rate << " " << cutoff;
        }
    EXPECT_FLOAT_EQ (onePoleGainAt1kHz (1.0f, 48000.0f), 1.0f);
}

// Applied once per pass of the loop, the gain reaches -60 dB after the decay time.
TEST (NovaDecay, GainForDelayReachesMinus60dBAfterTheDecayTime)
{
    struct Case { float delay, rt60, rate, effectiveRt60; };
    const Case cases[] {
        { 1000.0f, 2.0f, 48000.0f, 2.0f }, { 2400.0f, 0.5f, 48000.0f, 0.5f }, { 37.0f, 10.0f, 96000.0f, 10.0f },
        { 480.0f, 0.01f, 48000.0f, 0.05f }, // floored at 50 ms
    };
    for (const auto& c : cases)
    {
        const float g = decayGainForDelay (c.delay, c.rt60, c.rate);
        const double passes = static_cast<double> (c.effectiveRt60) * c.rate / c.delay;
        EXPECT_NEAR (20.0 * passes * std::log10 (static_cast<double> (g)), -60.0, 0.01) << c.delay;
        EXPECT_LT (g, 1.0f);
    }
}
