#include "AllocationGuard.h"
#include "Denormals.h"
#include "channel/Panner3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586476925286766559;

struct Position
{
    float x, y, z;
};

struct StereoRms
{
    double left = 0.0, right = 0.0;
};

// A prepared panner whose smoothed position has settled on p.
Panner3D settledPanner (Position p)
{
    Panner3D panner;
    panner.prepare (rate);
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < 24000; ++i)
    {
        l = r = 0.0f;
        panner.processSample (l, r, p.x, p.y, p.z);
    }
    return panner;
}

// RMS of each output for a sine of the given frequency and amplitude on the chosen inputs.
StereoRms sineRms (Position p, double frequency, float amplitude = 0.05f, bool feedLeft = true, bool feedRight = true)
{
    auto panner = settledPanner (p);
    StereoRms rms;
    const int settle = 4800, count = 19200;
    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < settle + count; ++i)
    {
        const float x = amplitude * static_cast<float> (std::sin (twoPi * frequency * i / rate));
        float l = feedLeft ? x : 0.0f;
        float r = feedRight ? x : 0.0f;
        panner.processSample (l, r, p.x, p.y, p.z);
        if (i >= settle)
        {
            rms.left += static_cast<double> (l) * l;
            rms.right += static_cast<double> (r) * r;
        }
    }
    rms.left = std::sqrt (rms.left / count);
    rms.right = std::sqrt (rms.right / count);
    return rms;
}

double sineInputRms (float amplitude = 0.05f) { return amplitude / std::sqrt (2.0); }
} // namespace

TEST (Panner3D, CentreGivesEqualChannelsDelayedByTwoSamples)
{
    testsupport::ScopedFlushDenormals ftz;
    Panner3D panner;
    panner.prepare (rate);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.9f, 0.9f);
    std::vector<float> input (2000);
    for (auto& v : input)
        v = noise (rng);

    testsupport::ScopedAllocationGuard guard;
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        float l = input[i], r = input[i];
        panner.processSample (l, r, 0.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ (l, r);
        const float expected = i >= 2 ? 1.052f * std::tanh (0.95f * input[i - 2]) : 0.0f;
        EXPECT_NEAR (l, expected, 1e-5f) << "sample " << i;
    }
}

// The rest step over a run of samples (lines written and read as a run, the output curve four
// samples at a time) must give what the per-sample rest step gives, for runs of every length
// against the four-sample groups and across the lines' wrap, including huge and non-finite input,
// and must keep the same input for catching up: after leaving the centre both still agree.
TEST (Panner3D, RestOverARunMatchesTheRestSampleBySample)
{
    testsupport::ScopedFlushDenormals ftz;
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-0.9f, 0.9f);
    const float odd[] = { 1.0e30f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 7.9f, -9.0f };
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };

    Panner3D byRun, bySample;
    byRun.prepare (rate);
    bySample.prepare (rate);
    std::vector<float> l (64), r (64);
    int mismatches = 0;
    for (int total = 0, run = 0; total < 3 * byRun.delayLeft.length; ++run)
    {
        const int n = 1 + run % 64; // every run length, wrapping the lines several times
        for (int i = 0; i < n; ++i)
        {
            l[static_cast<std::size_t> (i)] = (total + i) % 97 == 0 ? odd[(total + i) % 5] : noise (rng);
            r[static_cast<std::size_t> (i)] = noise (rng);
        }
        std::vector<float> expectedL (l.begin(), l.begin() + n), expectedR (r.begin(), r.begin() + n);
        for (int i = 0; i < n; ++i)
            bySample.processAtRest (expectedL[static_cast<std::size_t> (i)], expectedR[static_cast<std::size_t> (i)]);
        ASSERT_TRUE (byRun.restsAt (0.0f, 0.0f, 0.0f));
        {
            testsupport::ScopedAllocationGuard guard;
            byRun.processAtRestBlock (l.data(), r.data(), n);
        }
        for (std::size_t i = 0; i < static_cast<std::size_t> (n); ++i)
            if (! sameBits (l[i], expectedL[i]) || ! sameBits (r[i], expectedR[i]))
                ++mismatches;
        total += n;
    }
    EXPECT_EQ (mismatches, 0);

    // Leaving the centre: both catch up from what they kept and go on alike.
    float largest = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = noise (rng);
        float l1 = x, r1 = -x, l2 = x, r2 = -x;
        byRun.processSample (l1, r1, 0.6f, -0.4f, 0.2f);
        bySample.processSample (l2, r2, 0.6f, -0.4f, 0.2f);
        largest = std::max ({ largest, std::abs (l1 - l2), std::abs (r1 - r2) });
    }
    EXPECT_EQ (largest, 0.0f);
}

// A panner paused at rest in the centre must leave it sounding like one that kept every stage
// running: a position a hair off the centre never rests and serves as the reference.
TEST (Panner3D, LeavingTheCentreAfterARestMatchesAPannerThatNeverRested)
{
    testsupport::ScopedFlushDenormals ftz;
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (const int restSamples : { 40, 300, 4800 })
        for (const Position away : { Position { 0.5f, -0.6f, 0.3f }, Position { -0.8f, 0.7f, -0.4f } })
        {
            Panner3D rested, reference;
            rested.prepare (rate);
            reference.prepare (rate);
            float largest = 0.0f;
            for (int i = 0; i < restSamples + 2000; ++i)
            {
                const bool moved = i >= restSamples;
                const float inL = noise (rng), inR = noise (rng);
                float l1 = inL, r1 = inR, l2 = inL, r2 = inR;
                rested.processSample (l1, r1, moved ? away.x : 0.0f, moved ? away.y : 0.0f, moved ? away.z : 0.0f);
                reference.processSample (l2, r2, moved ? away.x : 1.0e-30f, moved ? away.y : 0.0f, moved ? away.z : 0.0f);
                if (moved)
                    largest = std::max ({ largest, std::abs (l1 - l2), std::abs (r1 - r2) });
            }
            EXPECT_LT (largest, 2.0e-5f) << "rest " << restSamples << " samples, away to x " << away.x;
        }
}

// Far ear delayed by the Woodworth time difference and strongly attenuated; near ear louder.
TEST (Panner3D, HardSideGivesInterauralDelayAndLevelDifference)
{
    testsupport::ScopedFlushDenormals ftz;
    const double theta = std::atan2 (1.0, 0.15 * (1.0 - 0.85));
    const double itdSamples = (std::sin (theta) + theta) * 0.255102 * 0.001 * rate;
    EXPECT_NEAR (itdSamples / rate * 1000.0, 0.65, 0.01);

    for (const float side : { 1.0f, -1.0f })
    {
        SCOPED_TRACE (side);
        const bool right = side > 0.0f;

        // Impulse: the far ear's peak arrives itd later than the near ear's (2 samples).
        auto panner = settledPanner ({ side, 0.0f, 0.0f });
        std::vector<float> left (200), rightOut (200);
        {
            testsupport::ScopedAllocationGuard guard;
            for (int i = 0; i < 200; ++i)
            {
                float l = i == 0 ? 0.5f : 0.0f, r = l;
                panner.processSample (l, r, side, 0.0f, 0.0f);
                left[static_cast<std::size_t> (i)] = std::fabs (l);
                rightOut[static_cast<std::size_t> (i)] = std::fabs (r);
            }
        }
        const auto peakOf = [] (const std::vector<float>& v)
        { return static_cast<double> (std::max_element (v.begin(), v.end()) - v.begin()); };
        const double near = peakOf (right ? rightOut : left);
        const double far = peakOf (right ? left : rightOut);
        EXPECT_EQ (near, 2.0);
        EXPECT_NEAR (far, 2.0 + itdSamples, 1.0);

        // Level, each ear fed alone so the cross-feed stays out: the near ear gains about sqrt(2),
        // the far ear is more than 30 dB below it.
        const auto nearOnly = sineRms ({ side, 0.0f, 0.0f }, 500.0, 0.05f, ! right, right);
        const auto farOnly = sineRms ({ side, 0.0f, 0.0f }, 500.0, 0.05f, right, ! right);
        const double nearRms = right ? nearOnly.right : nearOnly.left;
        const double farRms = right ? farOnly.left : farOnly.right;
        EXPECT_NEAR (nearRms / sineInputRms(), 1.052 * 0.95 * std::sqrt (2.0), 0.02);
        EXPECT_GT (20.0 * std::log10 (nearRms / farRms), 30.0);
    }
}

// Behind: highs shaded and the level 10 % lower; in front 8 % more; height moves a resonance.
TEST (Panner3D, FrontBackAndElevationCues)
{
    testsupport::ScopedFlushDenormals ftz;
    const double centreLow = sineRms ({ 0, 0, 0 }, 100.0).left;
    const double centreHigh = sineRms ({ 0, 0, 0 }, 9000.0).left;
    EXPECT_NEAR (sineRms ({ 0, -1, 0 }, 100.0).left / centreLow, 0.9, 0.02);
    EXPECT_NEAR (sineRms ({ 0, 1, 0 }, 100.0).left / centreLow, 1.08, 0.02);
    EXPECT_LT (sineRms ({ 0, -1, 0 }, 9000.0).left / centreHigh, 0.7);

    const double centrePeak = sineRms ({ 0, 0, 0 }, 4987.5).left;
    EXPECT_GT (sineRms ({ 0, 0, 1 }, 4987.5).left / centrePeak, 1.15);
    const double centreLowPeak = sineRms ({ 0, 0, 0 }, 1628.6).left;
    EXPECT_LT (sineRms ({ 0, 0, -1 }, 1628.6).left / centreLowPeak, 0.88);
}

// After one time constant a step of the target has covered 1 - 1/e of the way, at any rate.
TEST (Panner3D, PositionGlidesAtTwelveHertz)
{
    for (const double r : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (r);
        Panner3D panner;
        panner.prepare (192000.0);
        panner.setSampleRate (r);
        const int tau = static_cast<int> (std::lround (r / (twoPi * 12.0)));
        float l = 0.0f, rr = 0.0f;
        for (int i = 0; i < tau; ++i)
            panner.processSample (l, rr, 1.0f, -1.0f, 0.5f);
        EXPECT_NEAR (panner.smoothX, 1.0 - std::exp (-1.0), 0.01);
        EXPECT_NEAR (panner.smoothY, -(1.0 - std::exp (-1.0)), 0.01);
        EXPECT_NEAR (panner.smoothZ, 0.5 * (1.0 - std::exp (-1.0)), 0.005);
    }
}

// While the position moves, the ear shape is worked out every few samples and glided between; it
// must stay close to the shape worked out on every sample. The reference panner is held each
// sample on the moving one's smoothed position, so it works its shape out exactly for it. While
// the position holds still, the moving panner must use the exact shape too: the two then come
// together exactly. Settled off the centre, then orbiting through every side of the head (the
// orbit starts with a jump of the target, as when a knob moves), then settled again; slow and
// fast orbits, at several rates.
TEST (Panner3D, MovingShapeFollowsTheExactShapeAndSettlesOnIt)
{
    testsupport::ScopedFlushDenormals ftz;
    std::mt19937 rng (17);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    struct Orbit
    {
        double rate, hz, direction;
    };
    for (const Orbit orbit : { Orbit { 48000.0, 0.5, 1.0 }, Orbit { 48000.0, 4.0, -1.0 }, Orbit { 96000.0, 2.0, 1.0 },
                               Orbit { 44100.0, 8.0, -1.0 } })
    {
        SCOPED_TRACE (testing::Message() << orbit.rate << " Hz, orbit " << orbit.hz << " Hz");
        Panner3D moving, reference;
        moving.prepare (orbit.rate);
        reference.prepare (orbit.rate);
        const int hold = static_cast<int> (orbit.rate / 2), orbitEnd = hold + static_cast<int> (orbit.rate);
        float target[3] { 0.5f, 0.4f, 0.2f };
        double signal = 0.0, error = 0.0;
        float largestSettled = 0.0f;
        {
            testsupport::ScopedAllocationGuard guard;
            for (int i = 0; i < orbitEnd + hold; ++i)
            {
                if (i >= hold && i < orbitEnd)
                {
                    const double phase = orbit.direction * twoPi * orbit.hz * (i - hold) / orbit.rate;
                    target[0] = static_cast<float> (0.2 + 0.7 * std::sin (phase));
                    target[1] = static_cast<float> (0.4 - std::sin (0.6 * phase));
                    target[2] = static_cast<float> (0.2 + 0.7 * std::sin (0.35 * phase));
                }
                const float inL = noise (rng), inR = noise (rng);
                float l1 = inL, r1 = inR, l2 = inL, r2 = inR;
                moving.processSample (l1, r1, target[0], target[1], target[2]);
                reference.smoothX = moving.smoothX;
                reference.smoothY = moving.smoothY;
                reference.smoothZ = moving.smoothZ;
                reference.processSample (l2, r2, moving.smoothX, moving.smoothY, moving.smoothZ);
                if (i >= hold && i < orbitEnd)
                {
                    signal += static_cast<double> (l2) * l2 + static_cast<double> (r2) * r2;
                    error += static_cast<double> (l1 - l2) * (l1 - l2) + static_cast<double> (r1 - r2) * (r1 - r2);
                }
                else if (i % hold >= hold / 2)
                {
                    largestSettled = std::max ({ largestSettled, std::abs (l1 - l2), std::abs (r1 - r2) });
                }
            }
        }
        // The difference's level against the output's: about -67 dB for the fastest orbit here; a
        // shape that lags the position by a run is at -13 to -35 dB, one that takes the jump for
        // the target's pace at about -47 dB.
        EXPECT_LT (10.0 * std::log10 (error / signal), -50.0);
        EXPECT_EQ (largestSettled, 0.0f);
    }
}

// A panner sent back to the centre must come to rest there (and stop its per-sample shape work)
// under flush-to-zero too, where the glide's last steps would otherwise vanish near 1e-35.
TEST (Panner3D, GlideBackToTheCentreComesToRest)
{
    testsupport::ScopedFlushDenormals ftz;
    for (const Position from : { Position { 0.8f, 0.3f, -0.4f }, Position { -1.0f, -1.0f, 1.0f }, Position { 0.0f, 0.0f, 0.02f } })
    {
        SCOPED_TRACE (testing::Message() << from.x << ", " << from.y << ", " << from.z);
        auto panner = settledPanner (from);
        ASSERT_FALSE (panner.restsAt (0.0f, 0.0f, 0.0f));
        // 12 Hz glide: within 1e-6 of the centre after ln (1e6) / (2 pi 12) = 0.18 s.
        int samples = 0;
        float l = 0.0f, r = 0.0f;
        while (! panner.restsAt (0.0f, 0.0f, 0.0f) && samples < 12000)
        {
            l = r = 0.1f;
            panner.processSample (l, r, 0.0f, 0.0f, 0.0f);
            ++samples;
        }
        EXPECT_TRUE (panner.restsAt (0.0f, 0.0f, 0.0f)) << "smoothed x " << panner.smoothX << ", y " << panner.smoothY
                                                        << ", z " << panner.smoothZ;
        EXPECT_LT (samples, 12000);
    }
}

TEST (Panner3D, NonFiniteOrHugeInputAndPositionStayFinite)
{
    testsupport::ScopedFlushDenormals ftz;
    Panner3D panner;
    panner.prepare (rate);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float inputs[] = { nan, inf, -inf, 1.0e30f, -1.0e30f, 1.0e-40f, 0.3f };
    const float positions[] = { nan, inf, -inf, 5.0f, -0.7f, 0.0f };

    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < 4000; ++i)
    {
        float l = inputs[i % 7], r = inputs[(i + 3) % 7];
        panner.processSample (l, r, positions[i % 6], positions[(i / 6) % 6], positions[(i / 36) % 6]);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << "sample " << i;
        ASSERT_LE (std::fabs (l), 1.06f);
        ASSERT_LE (std::fabs (r), 1.06f);
    }
    EXPECT_TRUE (std::isfinite (panner.smoothX) && std::isfinite (panner.smoothY) && std::isfinite (panner.smoothZ));
}

//==============================================================================
namespace
{
BinauralOrbitVoice preparedVoice()
{
    BinauralOrbitVoice voice;
    voice.prepare (rate);
    return voice;
}

// Output peak over the last half of a 100 Hz sine on both inputs.
std::pair<float, float> voicePeaks (float azimuth, float distance, float amplitude)
{
    auto voice = preparedVoice();
    float peakL = 0.0f, peakR = 0.0f;
    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < 9600; ++i)
    {
        const float x = amplitude * static_cast<float> (std::sin (twoPi * 100.0 * i / rate));
        float l = 0.0f, r = 0.0f;
        voice.process (x, x, azimuth, 0.3f, distance, &l, &r);
        if (i >= 4800)
        {
            peakL = std::max (peakL, std::fabs (l));
            peakR = std::max (peakR, std::fabs (r));
        }
    }
    return { peakL, peakR };
}
} // namespace

// Centred and close, each side carries 0.7071 of its own ear plus 0.16 of the other; far divides by 1.28.
// The pinna resonances of the two ears sit 3.8 % apart, so the sides match closely but not exactly.
TEST (BinauralOrbitVoice, CentredVoiceWeightsAndDistance)
{
    testsupport::ScopedFlushDenormals ftz;
    const float amplitude = 0.1f;
    const auto [l, r] = voicePeaks (0.0f, 0.0f, amplitude);
    EXPECT_NEAR (l, r, 1e-3f * amplitude);
    EXPECT_NEAR (l, std::tanh (1.08f * (0.70710678f + 0.16f) * amplitude), 0.01f * amplitude);

    const auto [farL, farR] = voicePeaks (0.0f, 1.0f, amplitude);
    EXPECT_NEAR (farL * 1.28f, l, 0.01f * amplitude);
    EXPECT_NEAR (farR * 1.28f, r, 0.01f * amplitude);
}

TEST (BinauralOrbitVoice, HardSideFavoursTheNearEar)
{
    testsupport::ScopedFlushDenormals ftz;
    const auto [l, r] = voicePeaks (1.0f, 0.0f, 0.1f);
    // Fully right: the left output only hears the cross-feed of the right ear.
    EXPECT_LT (l, 0.2f * r);
    EXPECT_GT (r, 0.09f);
}

TEST (BinauralOrbitVoice, PositionGlidesAtThirtyFiveHertzWithoutClicks)
{
    testsupport::ScopedFlushDenormals ftz;
    for (const double r : { 48000.0, 96000.0 })
    {
        BinauralOrbitVoice voice;
        voice.prepare (96000.0);
        voice.setSampleRate (r);
        float l = 0.0f, rr = 0.0f;
        // Settle at the far left with a steady low tone, then jump to the far right.
        const auto tone = [&] (int i) { return 0.3f * static_cast<float> (std::sin (twoPi * 60.0 * i / r)); };
        for (int i = 0; i < static_cast<int> (r / 4); ++i)
            voice.process (tone (i), tone (i), -1.0f, 0.5f, 0.0f, &l, &rr);
        ASSERT_NEAR (voice.smoothAzimuth, -1.0f, 1e-4f);

        const int tau = static_cast<int> (std::lround (r / (twoPi * 35.0)));
        float previousL = l, previousR = rr, largestStep = 0.0f;
        testsupport::ScopedAllocationGuard guard;
        for (int i = 0; i < tau; ++i)
        {
            const int n = static_cast<int> (r / 4) + i;
            voice.process (tone (n), tone (n), 1.0f, 0.5f, 0.0f, &l, &rr);
            largestStep = std::max ({ largestStep, std::fabs (l - previousL), std::fabs (rr - previousR) });
            previousL = l;
            previousR = rr;
        }
        EXPECT_NEAR (voice.smoothAzimuth, -1.0 + 2.0 * (1.0 - std::exp (-1.0)), 0.01);
        // A 60 Hz tone of 0.3 moves at most about 0.0024 per sample at 48 kHz; a click would be far larger.
        EXPECT_LT (largestStep, 0.01f) << "rate " << r;
    }
}

TEST (BinauralOrbitVoice, NonFiniteInputAndPositionStayFinite)
{
    testsupport::ScopedFlushDenormals ftz;
    auto voice = preparedVoice();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { nan, inf, -inf, 1.0e30f, -3.0f, 0.5f, 1.0e-40f };

    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < 3000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        voice.process (values[i % 7], values[(i + 2) % 7], values[(i / 7) % 7], values[(i / 49) % 7],
                       values[(i + 5) % 7], &l, &r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << "sample " << i;
        ASSERT_LE (std::fabs (l), 1.0f);
        ASSERT_LE (std::fabs (r), 1.0f);
    }
}

// Four voices in lanes, and the first two of them as a pair with both ears in one vector, give
// what four single voices give, sample for sample and bit for bit: as they orbit at different
// speeds (every read position through the lines' wrap), with hard sides, distance, non-finite and
// huge values among the inputs and positions, after a clear and at another rate.
TEST (BinauralVoiceLanes, EachLaneMatchesASingleVoiceExactly)
{
    testsupport::ScopedFlushDenormals ftz;
    constexpr int lanes = BinauralVoiceLanes::lanes;
    BinauralVoiceLanes group;
    group.prepare (96000.0);
    BinauralVoicePair pair;
    pair.prepare (96000.0);
    std::vector<BinauralOrbitVoice> single (lanes);
    for (auto& voice : single)
        voice.prepare (96000.0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = { nan, std::numeric_limits<float>::infinity(), 1.0e30f, -3.0f };
    std::minstd_rand random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (const double r : { 48000.0, 96000.0 })
    {
        group.setSampleRate (r);
        pair.setSampleRate (r);
        for (auto& voice : single)
            voice.setSampleRate (r);
        for (int phase = 0; phase < 2; ++phase)
        {
            testsupport::ScopedAllocationGuard guard;
            for (int i = 0; i < 6000; ++i)
            {
                alignas (16) float inL[lanes], inR[lanes], azimuth[lanes], elevation[lanes], distance[lanes], outL[lanes], outR[lanes];
                for (int k = 0; k < lanes; ++k)
                {
                    const double turn = twoPi * (0.7 + 1.9 * k) * i / r;
                    inL[k] = noise (random);
                    inR[k] = noise (random);
                    azimuth[k] = static_cast<float> ((k == 3 ? 1.4 : 1.0) * std::sin (turn));
                    elevation[k] = static_cast<float> (0.5 + 0.5 * std::cos (turn));
                    distance[k] = 0.25f * static_cast<float> (k);
                }
                if (i % 997 == 0)
                {
                    const int k = (i / 997) % lanes;
                    inL[k] = odd[(i / 997) % 4];
                    azimuth[(k + 1) % lanes] = odd[(i / 997 + 1) % 4];
                    elevation[(k + 2) % lanes] = odd[(i / 997 + 2) % 4];
                    distance[(k + 3) % lanes] = odd[(i / 997 + 3) % 4];
                }
                group.process (inL, inR, azimuth, elevation, distance, outL, outR);
                float pairL[BinauralVoicePair::voices], pairR[BinauralVoicePair::voices];
                pair.process (inL, inR, azimuth, elevation, distance, pairL, pairR);
                for (int k = 0; k < lanes; ++k)
                {
                    float l = 0.0f, rr = 0.0f;
                    single[static_cast<std::size_t> (k)].process (inL[k], inR[k], azimuth[k], elevation[k], distance[k], &l, &rr);
                    ASSERT_EQ (std::memcmp (&l, &outL[k], sizeof l), 0) << "lane " << k << " sample " << i << " rate " << r;
                    ASSERT_EQ (std::memcmp (&rr, &outR[k], sizeof rr), 0) << "lane " << k << " sample " << i << " rate " << r;
                    if (k < BinauralVoicePair::voices)
                    {
                        ASSERT_EQ (std::memcmp (&l, &pairL[k], sizeof l), 0) << "pair voice " << k << " sample " << i << " rate " << r;
                        ASSERT_EQ (std::memcmp (&rr, &pairR[k], sizeof rr), 0) << "pair voice " << k << " sample " << i << " rate " << r;
                    }
                }
            }
            group.clear();
            pair.clear();
            for (auto& voice : single)
                voice.clear();
        }
    }
}

// Voices that stay close, run through the close path with lanes past the voices left silent, give
// what single voices at distance 0 give in their lanes, bit for bit: through the lines' wrap, with
// hard sides and non-finite and huge values among the inputs and positions, after a clear and at
// another rate.
TEST (BinauralVoiceLanes, CloseVoicesMatchSingleVoicesAtDistanceZero)
{
    testsupport::ScopedFlushDenormals ftz;
    constexpr int lanes = BinauralVoiceLanes::lanes;
    constexpr int voices = 3;
    BinauralVoiceLanes group;
    group.prepare (96000.0);
    std::vector<BinauralOrbitVoice> single (voices);
    for (auto& voice : single)
        voice.prepare (96000.0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = { nan, std::numeric_limits<float>::infinity(), 1.0e30f, -3.0f };
    std::minstd_rand random (11);
    std::uniform_real_distribution<float> noise (-1.5f, 1.5f);

    for (const double r : { 48000.0, 96000.0 })
    {
        group.setSampleRate (r);
        for (auto& voice : single)
            voice.setSampleRate (r);
        for (int phase = 0; phase < 2; ++phase)
        {
            testsupport::ScopedAllocationGuard guard;
            for (int i = 0; i < 6000; ++i)
            {
                alignas (16) float inL[lanes] {}, inR[lanes] {}, azimuth[lanes] {}, elevation[lanes] {}, outL[lanes], outR[lanes];
                for (int k = 0; k < voices; ++k)
                {
                    const double turn = twoPi * (0.7 + 1.9 * k) * i / r;
                    inL[k] = noise (random);
                    inR[k] = noise (random);
                    azimuth[k] = static_cast<float> ((k == 2 ? 1.4 : 1.0) * std::sin (turn));
                    elevation[k] = static_cast<float> (0.5 + 0.5 * std::cos (turn));
                }
                if (i % 997 == 0)
                {
                    const int k = (i / 997) % voices;
                    inR[k] = odd[(i / 997) % 4];
                    azimuth[(k + 1) % voices] = odd[(i / 997 + 1) % 4];
                    elevation[(k + 2) % voices] = odd[(i / 997 + 2) % 4];
                }
                FloatLanes closeL, closeR;
                group.processClose (FloatLanes::load (inL), FloatLanes::load (inR), FloatLanes::load (azimuth),
                                    FloatLanes::load (elevation), voices, closeL, closeR);
                closeL.store (outL);
                closeR.store (outR);
                for (int k = 0; k < voices; ++k)
                {
                    float l = 0.0f, rr = 0.0f;
                    single[static_cast<std::size_t> (k)].process (inL[k], inR[k], azimuth[k], elevation[k], 0.0f, &l, &rr);
                    ASSERT_EQ (std::memcmp (&l, &outL[k], sizeof l), 0) << "lane " << k << " sample " << i << " rate " << r;
                    ASSERT_EQ (std::memcmp (&rr, &outR[k], sizeof rr), 0) << "lane " << k << " sample " << i << " rate " << r;
                }
            }
            group.clear();
            for (auto& voice : single)
                voice.clear();
        }
    }
}
