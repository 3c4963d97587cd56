#include "primitives/MovingReads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace
{
DelayLine filledLine (int length, int count)
{
    DelayLine line;
    line.setSize (length);
    for (int n = 0; n < count; ++n)
        line.write (std::sin (0.37f * static_cast<float> (n)) * 2.0f + 0.01f * static_cast<float> (n));
    return line;
}
} // namespace

// Reads taken four at a time must give readCubic's value bit for bit: groups whose reads all lie
// on the direct path, and groups with one read at a line's edge, off its range, NaN or infinite,
// or on an unsized line, with the write position walked round the circle.
TEST (MovingReads, ReadsFromNewestGivenEqualSingleCubicReads)
{
    constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    DelayLine wrapped = filledLine (64, 150);
    DelayLine fresh = filledLine (64, 3);
    DelayLine tiny = filledLine (5, 40);
    DelayLine unsized;

    struct Read
    {
        DelayLine* line;
        float delay;
    };
    // Four groups of four: all direct on two lines, direct next to far-off delays, a short line
    // and an unsized one, and NaN / infinite / negative delays.
    const Read table[16] { { &wrapped, 1.0f }, { &fresh, 2.25f }, { &wrapped, 17.8f }, { &fresh, 59.9f },
                           { &wrapped, 60.0f }, { &wrapped, 60.5f }, { &fresh, 0.001f }, { &wrapped, 1.0e9f },
                           { &tiny, 0.5f }, { &tiny, 1.5f }, { &unsized, 3.75f }, { &wrapped, 0.0011f },
                           { &wrapped, qnan }, { &fresh, inf }, { &wrapped, -inf }, { &fresh, -3.0f } };
    MovingReads<16> reads;
    for (std::size_t k = 0; k < 16; ++k)
        reads.setLine (k, *table[k].line);
    // Each group again as the four reads of its own set, taken with delays and values on lanes.
    MovingReads<4> groups[4];
    for (std::size_t k = 0; k < 16; ++k)
        groups[k / 4].setLine (k % 4, *table[k].line);

    for (int step = 0; step < 70; ++step)
    {
        alignas (16) float newest[16], delays[16], value[16];
        for (std::size_t k = 0; k < 16; ++k)
        {
            newest[k] = static_cast<float> (table[k].line->writePos - 1);
            delays[k] = table[k].delay;
        }
        reads.read (newest, delays, value);
        for (std::size_t k = 0; k < 16; ++k)
        {
            const float single = table[k].line->readCubic (delays[k]);
            EXPECT_EQ (std::memcmp (&value[k], &single, sizeof (float)), 0)
                << "read " << k << " at " << delays[k] << ", step " << step << ": " << value[k] << " vs " << single;
        }

        for (std::size_t g = 0; g < 4; ++g)
        {
            alignas (16) float lanes[4];
            groups[g].readLanes (FloatLanes::load (delays + 4 * g)).store (lanes);
            EXPECT_EQ (std::memcmp (lanes, value + 4 * g, sizeof lanes), 0) << "group " << g << ", step " << step;
        }

        // Only the first `count` reads are taken.
        value[4] = 123.0f;
        reads.read (newest, delays, value, 4);
        EXPECT_EQ (value[4], 123.0f);

        for (DelayLine* line : { &wrapped, &fresh, &tiny })
            line->write (0.1f * static_cast<float> (step % 7) - 0.3f);
    }
}
