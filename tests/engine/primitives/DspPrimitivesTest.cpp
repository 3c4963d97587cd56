#include "AllocationGuard.h"
#include "Denormals.h"
#include "primitives/DspPrimitives.h"
#include "primitives/FloatLanes.h"
#include "primitives/MovingReads.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A line whose sample k back from the newest is known: value(k) for k = 0..written-1.
struct FilledLine
{
    DelayLine line;
    std::vector<float> written;

    FilledLine (int length, int count)
    {
        line.setSize (length);
        for (int n = 0; n < count; ++n)
        {
            written.push_back (std::sin (0.37f * static_cast<float> (n)) * 2.0f + 0.01f * static_cast<float> (n));
            line.write (written.back());
        }
    }

    float back (int k) const { return written[written.size() - 1 - static_cast<std::size_t> (k)]; }
};
} // namespace

TEST (DspPrimitives, SanitizeSampleCases)
{
    struct Case { float in; float out; };
    const Case cases[] = {
        { qnan, 0.0f }, { inf, 0.0f }, { -inf, 0.0f }, { 20.0f, 8.0f }, { -20.0f, -8.0f },
        { 8.0f, 8.0f }, { -7.5f, -7.5f }, { 0.25f, 0.25f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (sanitizeSample (c.in), c.out) << c.in;

        // Every delay-line write goes through the same rule.
        DelayLine line;
        line.setSize (16);
        EXPECT_NO_ALLOCATION (line.write (c.in));
        EXPECT_EQ (line.readCubic (0.0f), c.out) << c.in;
        EXPECT_TRUE (line.hasContent());
    }

    // The four-lane form gives every lane the same value, whatever its neighbours hold, and spots
    // a lane beyond a limit (never a NaN one).
    for (std::size_t first = 0; first + 4 <= std::size (cases); ++first)
    {
        float in[4], out[4];
        for (std::size_t k = 0; k < 4; ++k)
            in[k] = cases[first + k].in;
        sanitizeLanes (FloatLanes::load (in)).store (out);
        bool beyond = false;
        for (std::size_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ (out[k], cases[first + k].out) << in[k];
            beyond = beyond || std::fabs (in[k]) > 7.9f;
        }
        EXPECT_EQ (anyAbove (FloatLanes::load (in), 7.9f), beyond) << first;
    }
}

// A line knows whether anything was written since it was cleared, also when the writes brought its
// write position round to 0 again; an unsized line takes no write at all.
TEST (DspPrimitives, ContentIsKnownAfterAnyWrites)
{
    struct Case { int32_t size; int writes; bool asBlock; bool content; int32_t writePos; };
    const Case cases[] = {
        { 16, 0, false, false, 0 },  { 16, 1, false, true, 1 },   { 16, 15, false, true, 15 },
        { 16, 16, false, true, 0 },  { 16, 32, false, true, 0 },  { 16, 17, false, true, 1 },
        { 1, 1, false, true, 0 },    { 1, 5, false, true, 0 },    { 16, 16, true, true, 0 },
        { 16, 0, true, false, 0 },   { 16, 40, true, true, 8 },   { 0, 5, false, false, 0 },
        { 0, 5, true, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "size " << c.size << ", " << c.writes << (c.asBlock ? " as a block" : " writes"));
        DelayLine line;
        if (c.size > 0)
            line.setSize (c.size);
        std::vector<float> values (static_cast<std::size_t> (c.writes), 0.5f);
        if (c.asBlock)
            EXPECT_NO_ALLOCATION (line.writeBlock (values.data(), c.writes));
        else
            for (float x : values)
                EXPECT_NO_ALLOCATION (line.write (x));
        EXPECT_EQ (line.hasContent(), c.content);
        EXPECT_EQ (line.writePos, c.writePos);
        if (c.size == 0)
        {
            EXPECT_TRUE (line.buffer.empty());
            EXPECT_EQ (line.readCubic (1.0f), 0.0f);
        }
        int budget = 100;
        EXPECT_TRUE (line.clearStep (budget));
        EXPECT_FALSE (line.hasContent());
    }
}

TEST (DspPrimitives, ReadCubicCases)
{
    testsupport::ScopedFlushDenormals ftz;
    FilledLine f (64, 150); // wrapped around the circle twice
    const float newest = f.back (0);

    struct Case { const char* what; float delay; float expected; };
    const Case cases[] = {
        { "delay 0 is the newest sample", 0.0f, newest },
        { "delay 0.001 is the newest sample", 0.001f, newest },
        { "NaN delay is the newest sample", qnan, newest },
        { "infinite delay is the newest sample", inf, newest },
        { "negative delay is the newest sample", -5.0f, newest },
        { "integer delay 1", 1.0f, f.back (1) },
        { "integer delay 7", 7.0f, f.back (7) },
        { "integer delay at the limit", 60.0f, f.back (60) },
        { "delay beyond length - 4 reads at length - 4", 61.5f, f.back (60) },
        { "huge delay reads at length - 4", 1.0e9f, f.back (60) },
    };
    for (const auto& c : cases)
    {
        float y = 0.0f;
        EXPECT_NO_ALLOCATION (y = f.line.readCubic (c.delay));
        EXPECT_FLOAT_EQ (y, c.expected) << c.what;
    }
}

TEST (DspPrimitives, FractionalReadIsCatmullRom)
{
    FilledLine f (64, 100);
    for (const double delay : { 2.25, 5.5, 17.8, 59.9 })
    {
        // Position between delay floor+1 (older, t = 0 side) and floor (newer); the read position
        // p = newest - delay has integer part i and fraction t, so y1 = back(ceil(delay)).
        const int older = static_cast<int> (std::ceil (delay));
        const double t = static_cast<double> (older) - delay;
        const double y0 = f.back (older + 1), y1 = f.back (older), y2 = f.back (older - 1), y3 = f.back (older - 2);
        const double expected = y1 + 0.5 * t * (y2 - y0)
                                + t * t * (y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3)
                                + t * t * t * (1.5 * (y1 - y2) + 0.5 * (y3 - y0));
        EXPECT_NEAR (f.line.readCubic (static_cast<float> (delay)), expected, 2.0e-5) << delay;
    }
}

TEST (DspPrimitives, BatchedCubicReadsEqualSingleReads)
{
    // Every position case of the single read, in one batch over lines in different states: the
    // batch must give the single read's value bit for bit, slow path included. The lane reads set
    // up for a block must too, in every group of four (edges, wraps and unsized lines included).
    FilledLine wrapped (64, 150);
    FilledLine fresh (64, 3);
    FilledLine tiny (5, 40);
    DelayLine unsized;
    const float delays[] = { 0.0f, 0.001f, 0.0011f, 1.0f, 2.25f, 17.8f, 59.9f, 60.0f, 60.5f, 1.0e9f,
                             -3.0f, qnan, inf, -inf, 0.5f, 3.75f };
    constexpr std::size_t n = sizeof (delays) / sizeof (delays[0]);
    for (DelayLine* line : { &wrapped.line, &fresh.line, &tiny.line, &unsized })
    {
        // Walk the write position round the circle so reads fall on both sides of the wrap.
        for (int step = 0; step < 70; ++step)
        {
            // The same reads batched over the lines, and as the taps of one line in two runs.
            CubicReads<n> reads, taps;
            std::array<const DelayLine*, n> lines;
            lines.fill (line);
            EXPECT_NO_ALLOCATION (reads.gather (lines, delays));
            EXPECT_NO_ALLOCATION (taps.gatherTaps (0, 5, *line, delays));
            EXPECT_NO_ALLOCATION (taps.gatherTaps (5, n - 5, *line, delays));
            reads.evaluate();
            taps.evaluate();
            // Lane reads of this line alone, and alternating with the wrapped line (lanes of one
            // group on different lines at different write positions).
            MovingReads<n> moving, mixed;
            for (std::size_t k = 0; k < n; ++k)
            {
                moving.setLine (k, *line);
                mixed.setLine (k, (k & 1) != 0 ? wrapped.line : *line);
            }
            alignas (16) float movingValues[n], mixedValues[n];
            EXPECT_NO_ALLOCATION (moving.read (delays, movingValues));
            EXPECT_NO_ALLOCATION (mixed.read (delays, mixedValues));
            for (std::size_t k = 0; k < n; ++k)
            {
                const float single = line->readCubic (delays[k]);
                EXPECT_EQ (std::memcmp (&movingValues[k], &single, sizeof (float)), 0)
                    << "lane delay " << delays[k] << " step " << step << ": " << movingValues[k] << " vs " << single;
                const float own = mixed.lines[k]->readCubic (delays[k]);
                EXPECT_EQ (std::memcmp (&mixedValues[k], &own, sizeof (float)), 0)
                    << "mixed lane delay " << delays[k] << " step " << step << ": " << mixedValues[k] << " vs " << own;
                EXPECT_EQ (std::memcmp (&reads.value[k], &single, sizeof (float)), 0)
                    << "delay " << delays[k] << " step " << step << ": " << reads.value[k] << " vs " << single;
                EXPECT_EQ (std::memcmp (&taps.value[k], &single, sizeof (float)), 0)
                    << "tap delay " << delays[k] << " step " << step << ": " << taps.value[k] << " vs " << single;
            }
            if (line->isReady())
                line->write (0.1f * static_cast<float> (step % 7) - 0.3f);
        }
    }
}

TEST (DspPrimitives, ReadRunsTakenAheadEqualReadsAtTheirSamples)
{
    // A run of reads taken ahead must give at each of its four samples what readCubic gives then,
    // bit for bit, with reads before and after the sample's write. The lines are walked round so
    // runs cross the end of the buffer in the write position and in the reads' four points, and
    // the delays move within the run from just above 5 samples up to the direct-read limit.
    FilledLine a (64, 150);
    FilledLine b (97, 300);
    const float slopes[8] { 0.25f, 0.37f, -0.31f, -0.25f, 0.0f, 0.11f, -0.6f, -0.2f };
    const float starts[8] { 5.01f, 17.3f, 41.7f, 60.0f, 5.5f, 33.25f, 77.9f, 93.0f };
    alignas (16) float delays[8][4];
    for (std::size_t k = 0; k < 8; ++k)
        for (std::size_t m = 0; m < 4; ++m)
            delays[k][m] = starts[k] + slopes[k] * static_cast<float> (m);

    for (int32_t writesBefore : { 0, 1 })
    {
        for (int step = 0; step < 130; ++step)
        {
            ReadRuns<8> runs;
            for (std::size_t k = 0; k < 8; ++k)
                runs.setLine (k, k < 4 ? a.line : b.line);
            bool taken = false, takenByRead = false;
            alignas (16) float byRead[8][4];
            EXPECT_NO_ALLOCATION (taken = runs.take (delays, writesBefore));
            EXPECT_NO_ALLOCATION (takenByRead = runs.takeByRead (delays, writesBefore, byRead));
            ASSERT_TRUE (taken) << "step " << step;
            ASSERT_TRUE (takenByRead) << "step " << step;
            for (std::size_t m = 0; m < 4; ++m)
            {
                const auto writeBoth = [&a, &b, step, m]
                {
                    const float x = std::sin (0.61f * static_cast<float> (step * 4 + static_cast<int> (m)));
                    a.line.write (x);
                    b.line.write (-0.5f * x + 0.125f);
                };
                if (writesBefore == 1)
                    writeBoth();
                for (std::size_t k = 0; k < 8; ++k)
                {
                    const float single = (k < 4 ? a.line : b.line).readCubic (delays[k][m]);
                    EXPECT_EQ (std::memcmp (&runs.value[m][k], &single, sizeof (float)), 0)
                        << "read " << k << " sample " << m << " step " << step << " writes before " << writesBefore
                        << ": " << runs.value[m][k] << " vs " << single;
                    EXPECT_EQ (std::memcmp (&byRead[k][m], &single, sizeof (float)), 0)
                        << "read by read " << k << " sample " << m << " step " << step << ": " << byRead[k][m] << " vs " << single;
                }
                if (writesBefore == 0)
                    writeBoth();
            }
        }
    }

    // Delays the run cannot take ahead: 5 samples or less, beyond the limit, non-finite, or an
    // unsized line.
    DelayLine unsized;
    for (const float bad : { 5.0f, 0.5f, 60.01f, qnan, inf })
    {
        ReadRuns<4> runs;
        for (std::size_t k = 0; k < 4; ++k)
            runs.setLine (k, a.line);
        alignas (16) float some[4][4] {};
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t m = 0; m < 4; ++m)
                some[k][m] = 20.0f;
        some[2][3] = bad;
        alignas (16) float byRead[4][4];
        EXPECT_FALSE (runs.take (some, 0)) << bad;
        EXPECT_FALSE (runs.takeByRead (some, 0, byRead)) << bad;
        runs.setLine (2, unsized);
        some[2][3] = 20.0f;
        EXPECT_FALSE (runs.take (some, 0));
        EXPECT_FALSE (runs.takeByRead (some, 0, byRead));
    }
}

// Four writes as one run must leave a line exactly as four single writes do: the same buffer,
// write position and content flag, for runs that end just before, at and past the buffer's end,
// on lines shorter than a run, and on an unsized line (which takes no write).
TEST (DspPrimitives, WriteFourSanitizedEqualsFourSingleWrites)
{
    struct Case
    {
        int length;
        int alreadyWritten;
    };
    const Case cases[] = { { 64, 0 }, { 64, 59 }, { 64, 60 }, { 64, 61 }, { 64, 63 }, { 64, 150 },
                           { 5, 0 }, { 5, 3 }, { 4, 0 }, { 3, 2 }, { 0, 0 } };
    for (const auto& c : cases)
    {
        DelayLine single, run;
        if (c.length > 0)
        {
            single.setSize (c.length);
            run.setSize (c.length);
        }
        for (int n = 0; n < c.alreadyWritten; ++n)
        {
            single.write (0.01f * static_cast<float> (n));
            run.write (0.01f * static_cast<float> (n));
        }
        for (int pass = 0; pass < 3; ++pass)
        {
            alignas (16) float values[4];
            for (int m = 0; m < 4; ++m)
                values[m] = 0.5f * std::sin (0.7f * static_cast<float> (4 * pass + m)) - 0.25f;
            for (const float v : values)
                single.writeSanitized (v);
            EXPECT_NO_ALLOCATION (writeFourSanitized (run, values));
            EXPECT_EQ (run.writePos, single.writePos) << c.length << " " << c.alreadyWritten << " pass " << pass;
            EXPECT_EQ (run.hasContent(), single.hasContent());
            EXPECT_EQ (run.buffer, single.buffer) << c.length << " " << c.alreadyWritten << " pass " << pass;
        }
    }
}

// A pre-delay takes a whole run of writes and reads at one delay: the run must give what a write
// and a readCubic per sample give, bit for bit, for delays on and off the direct read (tiny,
// below 2, fractional, at and beyond the direct limit, non-finite) and for runs that cross the
// buffer's end, in lines fresh, wrapped and unsized.
TEST (DspPrimitives, WriteBlockReadCubicEqualsWriteThenReadPerSample)
{
    const float delays[] = { 0.0005f, 0.6f, 1.999f, 2.0f, 2.37f, 17.5f, 40.0001f, 59.9f, 60.0f, 61.0f, 1.0e9f, qnan, inf };
    for (const float d : delays)
        for (const int runLength : { 1, 3, 16, 64 })
            for (const int alreadyWritten : { 0, 5, 63, 150 })
            {
                FilledLine single (64, alreadyWritten), run (64, alreadyWritten);
                DelayLine unsizedSingle, unsizedRun;
                for (int pass = 0; pass < 5; ++pass) // several runs, so some cross the end
                {
                    float values[64];
                    for (int i = 0; i < runLength; ++i)
                        values[i] = 0.5f * std::sin (0.61f * static_cast<float> (pass * runLength + i)) - 0.1f;
                    float expected[64], expectedUnsized[64], unsizedValues[64];
                    for (int i = 0; i < runLength; ++i)
                    {
                        single.line.write (values[i]);
                        expected[i] = single.line.readCubic (d);
                        unsizedSingle.write (values[i]);
                        expectedUnsized[i] = unsizedSingle.readCubic (d);
                        unsizedValues[i] = values[i];
                    }
                    EXPECT_NO_ALLOCATION (run.line.writeBlockReadCubic (values, runLength, d));
                    unsizedRun.writeBlockReadCubic (unsizedValues, runLength, d);
                    EXPECT_EQ (std::memcmp (values, expected, sizeof (float) * static_cast<std::size_t> (runLength)), 0)
                        << "delay " << d << ", run " << runLength << ", written " << alreadyWritten << ", pass " << pass;
                    EXPECT_EQ (std::memcmp (unsizedValues, expectedUnsized, sizeof (float) * static_cast<std::size_t> (runLength)), 0);
                    EXPECT_EQ (run.line.writePos, single.line.writePos);
                }
            }
}

// Deep in a long line a read position rounds to the float grid, whose spacing doubles at each power
// of two: there four neighbouring reads of a run can fall other than one sample apart, and the run
// must still give the per-sample reads bit for bit.
TEST (DspPrimitives, WriteBlockReadCubicAcrossAPowerOfTwoPosition)
{
    constexpr int32_t edge = 1 << 18;
    struct Case { float delay; int32_t writtenBefore; };
    const Case cases[] = { { 3.015f, edge - 6 }, { 3.015f, edge - 1 }, { 2.5f, edge - 9 }, { 7.49f, edge - 13 }, { 2.0f, edge - 4 } };
    for (const auto& c : cases)
    {
        DelayLine single, run;
        single.setSize (edge + 1000);
        run.setSize (edge + 1000);
        for (int32_t i = 0; i < c.writtenBefore; ++i)
        {
            const float x = 0.3f * std::sin (0.05f * static_cast<float> (i));
            single.write (x);
            run.write (x);
        }
        float values[32], expected[32];
        for (int i = 0; i < 32; ++i)
        {
            values[i] = 0.7f * std::cos (0.9f * static_cast<float> (i));
            single.write (values[i]);
            expected[i] = single.readCubic (c.delay);
        }
        EXPECT_NO_ALLOCATION (run.writeBlockReadCubic (values, 32, c.delay));
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (std::memcmp (&values[i], &expected[i], sizeof (float)), 0)
                << "delay " << c.delay << " from " << c.writtenBefore << " sample " << i << ": " << values[i] << " vs " << expected[i];
    }
}

TEST (DspPrimitives, ProcessAllpassIsASchroederAllpassAroundTheLine)
{
    testsupport::ScopedFlushDenormals ftz;
    DelayLine line;
    line.setSize (64);
    const float g = 0.5f;
    std::vector<float> out (400, 0.0f);
    {
        testsupport::ScopedAllocationGuard guard;
        for (std::size_t n = 0; n < out.size(); ++n)
            out[n] = line.processAllpass (n == 0 ? 1.0f : 0.0f, 4.0f, g);
    }
    // Delay 4 back from the newest is 5 samples back from the input: loop length 5.
    EXPECT_FLOAT_EQ (out[0], g);
    for (int n = 1; n < 5; ++n)
        EXPECT_EQ (out[static_cast<std::size_t> (n)], 0.0f) << n;
    EXPECT_FLOAT_EQ (out[5], 1.0f - g * g);
    EXPECT_FLOAT_EQ (out[10], -g * (1.0f - g * g));

    double energy = 0.0;
    for (float y : out)
        energy += static_cast<double> (y) * y;
    EXPECT_NEAR (energy, 1.0, 1.0e-5); // an allpass keeps the impulse's energy

    // Non-finite input enters as silence.
    DelayLine other;
    other.setSize (64);
    EXPECT_EQ (other.processAllpass (qnan, 4.0f, g), 0.0f);
    EXPECT_EQ (other.processAllpass (inf, 4.0f, g), 0.0f);
}

TEST (DspPrimitives, ClearStepUnderABudget)
{
    DelayLine fresh;
    fresh.setSize (1000);
    int budget = 400;
    EXPECT_TRUE (fresh.clearStep (budget));
    EXPECT_EQ (budget, 400); // nothing to do costs nothing

    FilledLine f (1000, 1000 + 37);
    struct Step { bool clear; int budgetLeft; };
    // The third slice needs only the last 200 samples, so half its budget is left over.
    const Step steps[] = { { false, 0 }, { false, 0 }, { true, 200 } };
    for (const auto& s : steps)
    {
        int b = 400;
        bool result = false;
        EXPECT_NO_ALLOCATION (result = f.line.clearStep (b));
        EXPECT_EQ (result, s.clear);
        EXPECT_EQ (b, s.budgetLeft);
    }
    EXPECT_FALSE (f.line.hasContent());
    EXPECT_EQ (f.line.writePos, 0);
    EXPECT_EQ (f.line.clearPos, 0);
    for (int i = 0; i < f.line.length; ++i)
        ASSERT_EQ (f.line.buffer[static_cast<std::size_t> (i)], 0.0f) << i;

    int b = 400;
    EXPECT_TRUE (f.line.clearStep (b));
    EXPECT_EQ (b, 400);
}

TEST (DspPrimitives, ClearRecentCases)
{
    struct Case { int n; int zeroedFromNewest; };
    const Case cases[] = { { 0, 0 }, { -3, 0 }, { 5, 5 }, { 32, 32 }, { 32 + 5, 32 } };
    for (const auto& c : cases)
    {
        FilledLine f (32, 32 + 3); // writePos sits at 3, so recent slots wrap over the end
        EXPECT_NO_ALLOCATION (f.line.clearRecent (c.n));
        for (int k = 0; k < 32; ++k)
        {
            const float expected = k < c.zeroedFromNewest ? 0.0f : f.back (k);
            const int slot = (f.line.writePos - 1 - k + 64) % 32;
            EXPECT_EQ (f.line.buffer[static_cast<std::size_t> (slot)], expected) << "n " << c.n << " k " << k;
        }
    }
}

TEST (DspPrimitives, OnePoleCoefficientClamps)
{
    struct Case { const char* what; float frequency; float rate; float coefficient; };
    const Case cases[] = {
        { "above 0.99 rate / 2 pi uses w = 0.99", 20000.0f, 48000.0f, 0.99f / 1.99f },
        { "just above the ceiling", 0.995f * 48000.0f / 6.2831853f, 48000.0f, 0.99f / 1.99f },
        { "below the floor uses w = 0.0005", 1.0f, 48000.0f, 0.0005f / 1.0005f },
        { "inside the range", 1000.0f, 48000.0f, 0.1309f / 1.1309f },
    };
    for (const auto& c : cases)
    {
        OnePoleFilter f;
        EXPECT_NO_ALLOCATION (f.processLowPass (1.0f, c.frequency, c.rate));
        EXPECT_NEAR (f.coefficient, c.coefficient, 1.0e-4f) << c.what;
        EXPECT_NEAR (f.state, c.coefficient, 1.0e-4f) << c.what; // first step from rest
    }
}

TEST (DspPrimitives, OnePoleStaysFiniteOnBadInput)
{
    testsupport::ScopedFlushDenormals ftz;
    OnePoleFilter low, high;
    const float inputs[] = { qnan, inf, -inf, 1.0e30f, 0.5f };
    for (const float x : inputs)
    {
        EXPECT_TRUE (std::isfinite (low.processLowPass (x, 800.0f, 48000.0f))) << x;
        EXPECT_TRUE (std::isfinite (high.processHighPass (x, 800.0f, 48000.0f))) << x;
        EXPECT_TRUE (std::isfinite (low.processLowPass (x, qnan, 48000.0f))) << x;
    }
    // A steady signal settles in the low-pass and vanishes from the high-pass.
    OnePoleFilter settle;
    float y = 0.0f;
    for (int n = 0; n < 48000; ++n)
        y = settle.processHighPass (0.5f, 800.0f, 48000.0f);
    EXPECT_NEAR (y, 0.0f, 1.0e-5f);
}

namespace
{
std::vector<float> bandPassRun (float frequency, float q, float rate)
{
    StateVariableFilter f;
    std::vector<float> out;
    for (int n = 0; n < 256; ++n)
        out.push_back (f.processBandPass (std::sin (0.05f * static_cast<float> (n * n % 97)), frequency, q, rate));
    return out;
}

std::vector<float> saturatingRun (float frequency, float q, float rate)
{
    SaturatingStateVariableFilter f;
    std::vector<float> out;
    for (int n = 0; n < 256; ++n)
    {
        float lo = 0.0f, bp = 0.0f, hi = 0.0f;
        f.process (std::sin (0.05f * static_cast<float> (n * n % 97)), frequency, q, rate, &lo, &bp, &hi);
        out.insert (out.end(), { lo, bp, hi });
    }
    return out;
}
} // namespace

TEST (DspPrimitives, StateVariableFilterClampsFrequencyAndQ)
{
    struct Case
    {
        const char* what;
        float frequency, q, rate;
        float sameAsFrequency, sameAsQ;
    };
    const Case cases[] = {
        { "q 0.1 acts as 0.5", 1000.0f, 0.1f, 48000.0f, 1000.0f, 0.5f },
        { "5 Hz acts as 20 Hz", 5.0f, 2.0f, 48000.0f, 20.0f, 2.0f },
        { "negative frequency acts as 20 Hz", -300.0f, 2.0f, 48000.0f, 20.0f, 2.0f },
        { "30 kHz at 48 kHz acts as 20160 Hz", 30000.0f, 1.0f, 48000.0f, 20160.0f, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bandPassRun (c.frequency, c.q, c.rate), bandPassRun (c.sameAsFrequency, c.sameAsQ, c.rate)) << c.what;

    // The saturating filter's floor is 30 Hz; its Q and ceiling clamp the same way.
    EXPECT_EQ (saturatingRun (10.0f, 1.0f, 48000.0f), saturatingRun (30.0f, 1.0f, 48000.0f));
    EXPECT_EQ (saturatingRun (800.0f, 0.2f, 48000.0f), saturatingRun (800.0f, 0.5f, 48000.0f));
    EXPECT_EQ (saturatingRun (30000.0f, 1.0f, 48000.0f), saturatingRun (20160.0f, 1.0f, 48000.0f));
}

// A filter stepped with gains held by its caller must run exactly as one that works them out
// itself at the same setting, clamps included.
TEST (DspPrimitives, HeldSvfGainsStepLikeTheFilterAtThatSetting)
{
    struct Case
    {
        float frequency, q, rate;
    };
    const Case cases[] = { { 264.0f, 2.3f, 48000.0f }, { 5.0f, 0.1f, 44100.0f }, { 30000.0f, 40.0f, 48000.0f } };
    for (const auto& c : cases)
    {
        StateVariableFilter own, held;
        const SvfGains gains = SvfGains::at (c.frequency, c.q, c.rate, 20.0f);
        for (int n = 0; n < 256; ++n)
        {
            const float x = n == 100 ? qnan : std::sin (0.05f * static_cast<float> (n * n % 97));
            ASSERT_EQ (own.processBandPass (x, c.frequency, c.q, c.rate), held.stepBandPass (x, gains)) << c.frequency << " Hz, n " << n;
        }
    }
}

TEST (DspPrimitives, StateVariableFiltersStayFiniteAndBounded)
{
    testsupport::ScopedFlushDenormals ftz;
    StateVariableFilter bp;
    SaturatingStateVariableFilter sat;
    testsupport::ScopedAllocationGuard guard;
    for (int n = 0; n < 2000; ++n)
    {
        const float x = (n % 7 == 0) ? qnan : (n % 11 == 0 ? inf : 1.0e6f * ((n & 1) ? 1.0f : -1.0f));
        const float y = bp.processBandPass (x, 3000.0f, 40.0f, 48000.0f);
        ASSERT_TRUE (std::isfinite (y));
        ASSERT_LE (std::abs (y), 8.0f);
        float lo = 0.0f, band = 0.0f, hi = 0.0f;
        sat.process (x, 3000.0f, n % 13 == 0 ? qnan : 40.0f, 48000.0f, &lo, &band, &hi);
        ASSERT_TRUE (std::isfinite (lo) && std::isfinite (band) && std::isfinite (hi));
        ASSERT_LE (std::abs (sat.state1), 1.05f);
        ASSERT_LE (std::abs (sat.state2), 1.05f);
    }
}

TEST (DspPrimitives, ParamSmootherCases)
{
    ParamSmoother fresh;
    EXPECT_EQ (fresh.process (0.7f, 0.01f), 0.7f); // first call jumps to the target
    EXPECT_TRUE (fresh.initialised);

    ParamSmoother oneStep;
    oneStep.process (0.0f, 0.5f);
    EXPECT_EQ (oneStep.process (3.25f, 1.0f), 3.25f);

    ParamSmoother gliding;
    gliding.process (0.0f, 0.5f);
    EXPECT_FLOAT_EQ (gliding.process (1.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ (gliding.process (1.0f, 0.5f), 0.75f);
    float v = 0.0f;
    for (int n = 0; n < 40; ++n)
        v = gliding.process (1.0f, 0.5f);
    EXPECT_EQ (v, 1.0f); // lands exactly once within 1e-6

    ParamSmoother poisoned;
    poisoned.process (0.0f, 0.5f);
    poisoned.value = qnan;
    EXPECT_EQ (poisoned.process (0.4f, 0.01f), 0.4f); // a non-finite value restarts at the target
}

// A float glide left to itself stops short of its target (a step below half a unit in the last
// place of the value, or a step flushed to zero near 0), so "arrived" would never come and the
// work it guards would go on for ever. The glides must land on the target exactly, in about the
// time the exact exponential takes to come within 1e-6, never overshooting on the way: the
// settling glide (the level smoothers) everywhere, the plain one (the panners) on 0.
TEST (DspPrimitives, GlideLandsExactlyOnItsTarget)
{
    testsupport::ScopedFlushDenormals ftz;
    const float level30ms = 1.0f - std::exp (-1.0f / (0.03f * 48000.0f));
    const float pan12Hz = 1.0f - std::exp (-6.2831853f * 12.0f / 48000.0f);
    struct Case { const char* what; float start, target, c; bool settling; };
    const Case cases[] = {
        { "level up to 1.5 (stalls 9e-5 short)", 0.0f, 1.5f, level30ms, true },
        { "level down to 0", 1.5f, 0.0f, level30ms, true },
        { "gain across 1", 0.25f, 2.0f, level30ms, true },
        { "large value", 100.0f, 0.25f, 0.001f, true },
        { "one step", 0.3f, -0.7f, 1.0f, true },
        { "pan back to the centre (step flushes near 1e-35)", 0.8f, 0.0f, pan12Hz, false },
        { "pan from the far side to the centre", -1.0f, 0.0f, pan12Hz, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const double exactSteps = std::log (std::abs (c.start - c.target) / 1.0e-6) / -std::log1p (-c.c);
        const int bound = static_cast<int> (std::ceil (exactSteps)) + 2;
        float v = c.start;
        int steps = 0;
        while (! vesmer::exactlyEqual (v, c.target) && steps <= bound)
        {
            const float next = c.settling ? settlingGlideStep (v, c.target, c.c) : glideStep (v, c.target, c.c);
            ASSERT_LE (std::abs (next - c.target), std::abs (v - c.target)) << "after " << steps << " steps";
            ASSERT_GE ((next - c.target) * (c.start - c.target), 0.0f) << "overshoot after " << steps << " steps";
            v = next;
            ++steps;
        }
        EXPECT_EQ (v, c.target) << "still " << v - c.target << " away after " << steps << " steps";
        EXPECT_LE (steps, bound);
        EXPECT_TRUE (glideArrived (v, c.target));

        // The level smoother takes the settling glide's steps.
        if (! c.settling)
            continue;
        ParamSmoother s;
        s.process (c.start, 1.0f);
        for (int n = 0; n < steps; ++n)
            s.process (c.target, c.c);
        EXPECT_EQ (s.value, c.target);
    }
}

TEST (DspPrimitives, EngineCoefficientsForTheFixedTimeConstants)
{
    EngineCoefficients c;
    EXPECT_EQ (c.sampleRate, 0.0f);
    c.setSampleRate (48000.0f);
    EXPECT_EQ (c.sampleRate, 48000.0f);
    const auto expected = [] (double seconds) { return static_cast<float> (1.0 - std::exp (-1.0 / (48000.0 * seconds))); };
    const std::pair<float, double> values[] = {
        { c.coeff5ms, 0.005 }, { c.coeff6ms, 0.006 }, { c.coeff12ms, 0.012 }, { c.coeff18ms, 0.018 },
        { c.coeff22ms, 0.022 }, { c.coeff35ms, 0.035 }, { c.coeff45ms, 0.045 }, { c.coeff120ms, 0.12 },
        { c.coeff180ms, 0.18 }, { c.coeff220ms, 0.22 },
    };
    for (const auto& [value, seconds] : values)
        EXPECT_FLOAT_EQ (value, expected (seconds)) << seconds;
    EXPECT_NEAR (c.coeff5ms, 0.0041580f, 1.0e-6f);

    c.setSampleRate (96000.0f);
    EXPECT_FLOAT_EQ (c.coeff5ms, static_cast<float> (1.0 - std::exp (-1.0 / 480.0)));
}

TEST (DspPrimitives, ResonatorBankStartsWithUnsetCoefficients)
{
    ResonatorBank bank;
    for (const auto& f : bank.filters)
    {
        EXPECT_EQ (f.lastFrequency, -1.0f);
        EXPECT_EQ (f.lastQ, -1.0f);
        EXPECT_EQ (f.state1, 0.0f);
        EXPECT_EQ (f.a1, 0.0f);
    }
}

// fastTanh stands in for std::tanh in every saturator: it must round like it, within two ulp,
// across all three of its forms and their seams, and keep NaN and the infinities sensible.
TEST (FastTanh, MatchesTheLibraryWithinTwoUlp)
{
    const auto ulpDistance = [] (float a, float b)
    {
        int32_t ia = 0, ib = 0;
        std::memcpy (&ia, &a, sizeof ia);
        std::memcpy (&ib, &b, sizeof ib);
        return std::abs (static_cast<int64_t> (ia) - static_cast<int64_t> (ib));
    };
    int64_t worst = 0;
    float worstAt = 0.0f;
    for (float x = 1.0e-6f; x < 12.0f; x *= 1.0001f)
        for (float v : { x, -x })
        {
            const int64_t d = ulpDistance (fastTanh (v), std::tanh (v));
            if (d > worst)
            {
                worst = d;
                worstAt = v;
            }
        }
    EXPECT_LE (worst, 2) << "at " << worstAt;
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_EQ (fastTanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (fastTanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
}

// The lane form must give fastTanh's value bit for bit: groups all near zero (the register path),
// groups with one value at or past the 0.75 seam, far out, infinite or NaN (value by value).
TEST (FastTanh, LanesEqualSingleValues)
{
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    const float groups[][4] { { 0.0f, -0.0f, 1.0e-30f, -0.3f },        { 0.7499999f, -0.7499999f, 0.5f, 0.25f },
                              { 0.75f, 0.1f, -0.2f, 0.3f },           { 0.1f, -0.75f, 2.0f, -9.6f },
                              { 0.2f, 0.3f, qnan, 0.1f },             { inf, -inf, 0.5f, -0.5f },
                              { 1.0e-3f, -4.0e-2f, 0.61f, -0.7f } };
    for (const auto& group : groups)
    {
        alignas (16) float lanes[4];
        fastTanhLanes (FloatLanes::load (group)).store (lanes);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE (same (lanes[k], fastTanh (group[k]))) << group[k] << ": " << lanes[k] << " vs " << fastTanh (group[k]);
    }
    // A sweep through the near form, where the register path runs.
    for (float x = 1.0e-4f; x < 0.75f; x *= 1.01f)
    {
        alignas (16) float lanes[4];
        const float group[4] { x, -x, 0.5f * x, 0.99f * x };
        fastTanhLanes (FloatLanes::load (group)).store (lanes);
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE (same (lanes[k], fastTanh (group[k]))) << group[k];
    }
}

// The pair of saturating filters must step exactly as two filters stepped one at a time: quiet and
// loud input (both saturation forms), a NaN and an overload, a cutoff change midway, and the left
// and right sides at different levels.
TEST (DspPrimitives, SaturatingPairEqualsTwoSingleFilters)
{
    const auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    SaturatingStateVariableFilter pair[2], left, right;
    for (int n = 0; n < 2000; ++n)
    {
        const float loud = n < 600 ? 0.2f : (n < 1200 ? 3.0f : 0.6f);
        float x[2] { loud * std::sin (0.031f * static_cast<float> (n)), 0.5f * loud * std::sin (0.047f * static_cast<float> (n) + 1.0f) };
        if (n == 700)
            x[0] = qnan;
        if (n == 900)
            x[1] = 1.0e9f;
        const float frequency = n < 1000 ? 5800.0f : 2300.0f;
        float low[2], band[2];
        processSaturatingPair (pair, x, frequency, 0.92f, 48000.0f, low, band);
        float singleLow[2], singleBand[2], high = 0.0f;
        left.process (x[0], frequency, 0.92f, 48000.0f, &singleLow[0], &singleBand[0], &high);
        right.process (x[1], frequency, 0.92f, 48000.0f, &singleLow[1], &singleBand[1], &high);
        const SaturatingStateVariableFilter* singles[2] { &left, &right };
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_TRUE (same (low[ch], singleLow[ch])) << "sample " << n << " side " << ch;
            ASSERT_TRUE (same (band[ch], singleBand[ch])) << "sample " << n << " side " << ch;
            ASSERT_TRUE (same (pair[ch].state1, singles[ch]->state1)) << "sample " << n << " side " << ch;
            ASSERT_TRUE (same (pair[ch].state2, singles[ch]->state2)) << "sample " << n << " side " << ch;
        }
    }
}

// prewarpedGain replaces the library tan in the filters' coefficient set-up: across the whole range
// the filters use, at the rates the engine runs at, it must stay within float rounding of the
// double tan (relative error far below 2^-24) and round to the same float, or one ulp off.
TEST (PrewarpedGain, MatchesTheLibraryTanToFloatRounding)
{
    constexpr double pi = 3.1415926535897932384626433832795;
    for (const float rate : { 22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f })
    {
        double worstRelative = 0.0;
        int64_t worstUlp = 0;
        float worstAt = 0.0f;
        for (float f = 0.01f; f <= 0.42f * rate; f *= 1.0003f)
        {
            const double exact = std::tan (pi * static_cast<double> (f) / static_cast<double> (rate));
            const float g = prewarpedGain (f, rate);
            const double relative = std::abs (static_cast<double> (g) - exact) / exact;
            const auto rounded = static_cast<float> (exact);
            int32_t ia = 0, ib = 0;
            std::memcpy (&ia, &g, sizeof ia);
            std::memcpy (&ib, &rounded, sizeof ib);
            const int64_t ulps = std::abs (static_cast<int64_t> (ia) - static_cast<int64_t> (ib));
            if (relative > worstRelative)
                worstRelative = relative;
            if (ulps > worstUlp)
            {
                worstUlp = ulps;
                worstAt = f;
            }
        }
        EXPECT_LT (worstRelative, 6.0e-8) << "rate " << rate;
        EXPECT_LE (worstUlp, 1) << "rate " << rate << " at " << worstAt << " Hz";
    }
    // The top of the range, where tan grows fastest, and zero.
    EXPECT_NEAR (prewarpedGain (0.42f * 48000.0f, 48000.0f), std::tan (0.42 * pi), 1.0e-6);
    EXPECT_EQ (prewarpedGain (0.0f, 48000.0f), 0.0f);
}

// The lane form serves filters that set four gains at once; each lane must be prewarpedGain's
// value bit for bit, or the filters moved onto it would change their sound.
TEST (PrewarpedGain, LanesEqualTheSingleGain)
{
    for (const float rate : { 44100.0f, 48000.0f, 192000.0f })
        for (float f = 0.01f; f <= 0.42f * rate; f *= 1.01f)
        {
            const float group[4] { f, 0.42f * rate - f, 0.5f * f, std::min (3.7f * f, 0.42f * rate) };
            alignas (16) float lanes[4];
            prewarpedGainLanes (FloatLanes::load (group), rate).store (lanes);
            for (int k = 0; k < 4; ++k)
            {
                const float single = prewarpedGain (group[k], rate);
                ASSERT_EQ (std::memcmp (&lanes[k], &single, sizeof single), 0) << group[k] << " Hz at " << rate;
            }
        }
}
