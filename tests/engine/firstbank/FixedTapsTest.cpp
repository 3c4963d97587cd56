#include "AllocationGuard.h"
#include "firstbank/FixedTaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// A block's fixed taps on two lines, weighed into a left and a right sum (point by point, or tap by
// tap), must give what reading each tap with readCubic and weighing it by its gains gives (to float
// rounding): walked round the
// lines so taps fall on both sides of the buffer's end, with delays off the direct range mixed in.
TEST (FixedTaps, WeighedMixEqualsTheTapsReadOneByOne)
{
    DelayLine a, b;
    a.setSize (64);
    b.setSize (41);
    struct TapCase
    {
        bool second;
        float delay, gainLeft, gainRight;
    };
    const TapCase cases[] {
        { false, 1.0f, 0.5f, -0.2f },  { false, 2.25f, -0.7f, 0.3f }, { false, 17.0f, 0.25f, 0.25f },
        { false, 59.9f, 0.1f, -0.9f }, { false, 0.5f, 0.3f, 0.6f },   // below one sample: the line's own read
        { true, 3.75f, 0.4f, 0.8f },   { true, 36.5f, -0.35f, 0.15f }, { true, 40.0f, 0.6f, 0.2f }, // beyond the limit
        { true, std::numeric_limits<float>::quiet_NaN(), 0.2f, 0.2f },
    };
    constexpr int32_t count = sizeof (cases) / sizeof (cases[0]);
    constexpr int32_t secondFrom = 5;

    FixedTapMix<16> mix;
    for (int32_t n = 0; n < count; ++n)
        setFixedTap (mix.taps[n], cases[n].second ? b : a, cases[n].delay, cases[n].gainLeft, cases[n].gainRight);
    mix.finish (count, secondFrom);
    EXPECT_FALSE (mix.allDirect);
    FixedTapMix<16> directOnly;
    for (int32_t n = 0; n < 4; ++n)
        setFixedTap (directOnly.taps[n], a, cases[n].delay, cases[n].gainLeft, cases[n].gainRight);
    directOnly.finish (4, 4);
    EXPECT_TRUE (directOnly.allDirect);

    for (int step = 0; step < 200; ++step)
    {
        a.write (std::sin (0.37f * static_cast<float> (step)) + 0.01f * static_cast<float> (step % 13));
        b.write (std::cos (0.23f * static_cast<float> (step)) - 0.5f);
        for (const auto* m : { &mix, &directOnly })
        {
            float left = 0.0f, right = 0.0f, leftByTap = 0.0f, rightByTap = 0.0f;
            EXPECT_NO_ALLOCATION (weighFixedTaps (*m, a, b, left, right));
            EXPECT_NO_ALLOCATION (mixFixedTaps (*m, a, b, leftByTap, rightByTap));
            double expectLeft = 0.0, expectRight = 0.0, scale = 0.0;
            for (int32_t n = 0; n < m->count; ++n)
            {
                const DelayLine& line = n < m->firstOfSecondLine ? a : b;
                const double read = line.readCubic (m->taps[n].delay);
                expectLeft += m->taps[n].gainLeft * read;
                expectRight += m->taps[n].gainRight * read;
                scale += std::fabs (read);
            }
            for (const float got : { left, leftByTap })
                EXPECT_NEAR (got, expectLeft, 1.0e-6 * (1.0 + scale)) << "step " << step;
            for (const float got : { right, rightByTap })
                EXPECT_NEAR (got, expectRight, 1.0e-6 * (1.0 + scale)) << "step " << step;
        }
    }
}

// A tap's run of four reads taken ahead must give at each sample what readFixedTap gives there, bit
// for bit, walked round the line so the run's points lie on both sides of the buffer's end; taps
// reaching fewer than 5 samples back or off the direct range are left to the caller.
TEST (FixedTaps, RunOfFourEqualsTheTapReadAtEachSample)
{
    DelayLine line;
    line.setSize (64);
    for (const float delay : { 4.25f, 5.0f, 7.5f, 17.0f, 33.3f, 59.9f })
    {
        FixedTap tap;
        setFixedTap (tap, line, delay, 1.0f, 1.0f);
        for (int step = 0; step < 40; ++step)
        {
            FloatLanes run;
            bool taken = false;
            EXPECT_NO_ALLOCATION (taken = readFixedTapRun (line, tap, run));
            ASSERT_TRUE (taken) << "delay " << delay;
            for (int m = 0; m < 4; ++m)
            {
                const float single = readFixedTap (line, tap);
                const float ahead = run[m];
                EXPECT_EQ (std::memcmp (&ahead, &single, sizeof (float)), 0) << "delay " << delay << " step " << step << " sample " << m;
                line.write (std::sin (0.53f * static_cast<float> (step * 4 + m)) + 0.1f * static_cast<float> (m));
            }
        }
    }
    for (const float delay : { 4.0f, 2.5f, 0.5f, 61.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        FixedTap tap;
        setFixedTap (tap, line, delay, 1.0f, 1.0f);
        FloatLanes run;
        EXPECT_FALSE (readFixedTapRun (line, tap, run)) << delay;
    }
}

// A run of four samples mixes the block's taps after the lines have taken the run's four writes:
// each lane must be what mixFixedTaps gives after that sample's own write, bit for bit, walked
// round short lines so the run's points lie on both sides of the buffer's end, with the farthest
// tap as far back as a run allows. Mixes with a tap off the direct range, one a single sample back
// or one whose oldest point a later write of the run would overwrite, and runs whose writes would
// reach the end of a buffer, are left to sample-by-sample mixing.
TEST (FixedTaps, RunOfFourMixesAsEachSampleDoes)
{
    DelayLine a, b, singleA, singleB;
    for (DelayLine* line : { &a, &singleA })
        line->setSize (64);
    for (DelayLine* line : { &b, &singleB })
        line->setSize (41);
    const float delaysA[] { 2.0f, 2.25f, 17.0f, 58.9f, 31.5f };
    const float delaysB[] { 3.75f, 35.5f, 12.0f };
    FixedTapMix<8> mix;
    int32_t n = 0;
    for (const float d : delaysA)
        setFixedTap (mix.taps[n++], a, d, 0.1f * d, -0.03f * d);
    for (const float d : delaysB)
        setFixedTap (mix.taps[n++], b, d, -0.2f, 0.05f * d);
    mix.finish (n, 5);
    ASSERT_TRUE (mix.allDirect);

    int runs = 0;
    for (int step = 0; step < 400; ++step)
    {
        alignas (16) float xA[4], xB[4];
        for (int m = 0; m < 4; ++m)
        {
            xA[m] = std::sin (0.37f * static_cast<float> (4 * step + m)) + 0.01f * static_cast<float> (step % 13);
            xB[m] = std::cos (0.23f * static_cast<float> (4 * step + m)) - 0.5f;
        }
        const bool ready = fixedTapRunReady (mix, a, b);
        EXPECT_EQ (ready, a.writePos + 4 < a.length && b.writePos + 4 < b.length) << "step " << step;
        FloatLanes left, right;
        if (ready)
        {
            writeFourSanitized (a, xA);
            writeFourSanitized (b, xB);
            EXPECT_NO_ALLOCATION (mixFixedTapsRun (mix, a, b, left, right));
            ++runs;
        }
        for (int m = 0; m < 4; ++m)
        {
            singleA.write (xA[m]);
            singleB.write (xB[m]);
            if (! ready)
            {
                a.write (xA[m]);
                b.write (xB[m]);
                continue;
            }
            float expectLeft = 0.0f, expectRight = 0.0f;
            mixFixedTaps (mix, singleA, singleB, expectLeft, expectRight);
            const float got[2] { left[m], right[m] };
            const float expected[2] { expectLeft, expectRight };
            EXPECT_EQ (std::memcmp (got, expected, sizeof (got)), 0)
                << "step " << step << " sample " << m << ": " << got[0] << " vs " << expected[0];
        }
    }
    EXPECT_GT (runs, 300);

    for (const float shortOrOff : { 1.0f, 0.5f, 59.5f, 63.0f })
    {
        FixedTapMix<8> unready = mix;
        setFixedTap (unready.taps[1], a, shortOrOff, 1.0f, 1.0f);
        unready.finish (n, 5);
        EXPECT_FALSE (fixedTapRunReady (unready, a, b)) << shortOrOff;
    }
}
