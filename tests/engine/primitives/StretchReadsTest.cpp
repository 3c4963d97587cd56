#include "AllocationGuard.h"
#include "primitives/StretchReads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// A stretch's reads taken run by run without checks must give at each sample what readCubic gives
// then, bit for bit: with reads before and after the sample's write, with the delays moving inside
// a run (so the four reads of a run lie one place apart or not), and over stretches whose writes
// wrap round the buffer. begin() must refuse a stretch whose reads could reach a buffer edge, the
// stretch's own writes, a delay beyond the direct reads, or an unsized line.
TEST (StretchReads, RunsEqualReadsAtTheirSamples)
{
    constexpr int length = 300;
    DelayLine a, b;
    a.setSize (length);
    b.setSize (length);
    int written = 0;
    const auto writeBoth = [&a, &b, &written]
    {
        const float x = std::sin (0.61f * static_cast<float> (written)) + 0.001f * static_cast<float> (written % 13);
        a.write (x);
        b.write (-0.5f * x + 0.125f);
        ++written;
    };
    for (int i = 0; i < 290; ++i)
        writeBoth();

    // Delays between 6 and 40 samples, each moving at its own rate (some a whole sample per sample).
    const float starts[8] { 6.2f, 17.3f, 39.0f, 12.0f, 8.5f, 33.25f, 25.9f, 20.0f };
    const float slopes[8] { 0.01f, 0.37f, -0.13f, 1.0f, -0.02f, 0.11f, -0.6f, 0.0f };
    constexpr int n = 32;
    int taken = 0;
    for (int32_t writesBefore : { 0, 1 })
        for (int stretch = 0; stretch < 30; ++stretch) // the lines' writes wrap every few stretches
        {
            StretchReads<8> reads;
            float lowest[8], highest[8];
            alignas (16) float delays[8][n];
            for (std::size_t k = 0; k < 8; ++k)
            {
                reads.setLine (k, k < 4 ? a : b);
                lowest[k] = highest[k] = starts[k];
                for (int i = 0; i < n; ++i)
                {
                    const float phase = static_cast<float> ((i + stretch) % 24);
                    delays[k][i] = starts[k] + slopes[k] * (phase < 12.0f ? phase : 24.0f - phase);
                    lowest[k] = std::min (lowest[k], delays[k][i]);
                    highest[k] = std::max (highest[k], delays[k][i]);
                }
            }
            // A line's newest samples lie near its buffer's start right after a wrap; then the
            // stretch is refused and taken the checked way.
            if (! reads.begin (n, writesBefore, lowest, highest))
            {
                for (int i = 0; i < n; ++i)
                    writeBoth();
                continue;
            }
            ++taken;
            for (int from = 0; from < n; from += 4)
            {
                alignas (16) float runDelays[8][4], runs[8][4];
                for (std::size_t k = 0; k < 8; ++k)
                    for (int m = 0; m < 4; ++m)
                        runDelays[k][m] = delays[k][from + m];
                EXPECT_NO_ALLOCATION (reads.take (from, runDelays, runs));
                for (int m = 0; m < 4; ++m)
                {
                    if (writesBefore == 1)
                        writeBoth();
                    for (std::size_t k = 0; k < 8; ++k)
                    {
                        const float single = (k < 4 ? a : b).readCubic (runDelays[k][m]);
                        ASSERT_EQ (std::memcmp (&runs[k][m], &single, sizeof (float)), 0)
                            << "read " << k << ", sample " << from + m << ", stretch " << stretch << ", writes before "
                            << writesBefore << ": " << runs[k][m] << " vs " << single;
                    }
                    if (writesBefore == 0)
                        writeBoth();
                }
            }
        }

    EXPECT_GT (taken, 40); // most stretches lie clear of the buffer's start

    // Stretches that must be refused: delays of 5 or less, beyond the direct reads, NaN, reads
    // reaching the buffer's start, an unsized line.
    DelayLine unsized;
    const auto refused = [] (const DelayLine& line, float low, float high, int stretchLength)
    {
        StretchReads<4> reads;
        for (std::size_t k = 0; k < 4; ++k)
            reads.setLine (k, line);
        const float lows[4] { 20.0f, 20.0f, low, 20.0f }, highs[4] { 30.0f, 30.0f, high, 30.0f };
        return ! reads.begin (stretchLength, 0, lows, highs);
    };
    EXPECT_FALSE (refused (a, 20.0f, 30.0f, 16)); // the line was last refilled well past its start
    EXPECT_TRUE (refused (a, 5.0f, 30.0f, 16));
    EXPECT_TRUE (refused (a, 20.0f, static_cast<float> (length - 3), 16));
    EXPECT_TRUE (refused (a, std::numeric_limits<float>::quiet_NaN(), 30.0f, 16));
    EXPECT_TRUE (refused (unsized, 20.0f, 30.0f, 16));
    DelayLine fresh;
    fresh.setSize (length);
    for (int i = 0; i < 10; ++i)
        fresh.write (0.5f);
    EXPECT_TRUE (refused (fresh, 20.0f, 30.0f, 16)); // its newest samples lie 10 from the start

    // A swing's two ends given in either order: beginBetween judges the span between them.
    const auto between = [&a] (float end1, float end2)
    {
        StretchReads<4> reads;
        for (std::size_t k = 0; k < 4; ++k)
            reads.setLine (k, a);
        const float ends1[4] { 20.0f, 30.0f, end1, 20.0f }, ends2[4] { 30.0f, 20.0f, end2, 30.0f };
        return reads.beginBetween (16, 0, ends1, ends2);
    };
    for (const bool swapped : { false, true })
    {
        const auto judged = [&between, swapped] (float low, float high) { return swapped ? between (high, low) : between (low, high); };
        EXPECT_TRUE (judged (20.0f, 30.0f)) << swapped;
        EXPECT_FALSE (judged (5.0f, 30.0f)) << swapped;
        EXPECT_FALSE (judged (20.0f, static_cast<float> (length - 3))) << swapped;
    }
}
