/*
 * Drives a spectral cloud on its own, then inside the nova bank running algorithm 7, checking
 * audio output as well as exposed state. The cloud tests keep one order of calls: init allocates
 * and seeds, setFrameSize picks a frame within that allocation, the settings are filled, and
 * processSample then advances one sample at a time while each frame's work is spread over the hop
 * that follows. The bank tests reach the clouds through prepare and setParameters instead.
 * Allocation guards enclose the calls under test, so the vectors they write to are sized or
 * reserved beforehand.
 */
#include "AllocationGuard.h"
#include "Denormals.h"
#include "secondbank/NovaBankEngine.h"
#include "secondbank/CloudEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace
{
// A cloud that re-emits each frame's energy at once, over the audible bands.
void setPassThroughSettings (SpectralCloudEngine& cloud)
{
    // Zero decay with unit fast input means the fast store holds the current frame's energy alone,
    // and unit release lets it all out. The slow store and the octave transfer stay at zero, so
    // tests can expect exact silence once the input has left the frames.
    auto& s = cloud.settings;
    s.fastDecay.fill (0.0f);
    s.slowDecay.fill (0.0f);
    s.fastInput.fill (1.0f);
    s.slowInput.fill (0.0f);
    s.release.fill (1.0f);
    s.outputGain.fill (1.0f);
    s.octaveTransfer.fill (0.0f);
}

// Sums squares over the half-open range [from, to), cut off at the vector's end, so a window past
// the end adds nothing. The sum is exactly 0.0 for all-zero samples, which lets tests compare it
// with EXPECT_EQ.
double energyOf (const std::vector<float>& v, std::size_t from, std::size_t to)
{
    double e = 0.0;
    for (std::size_t i = from; i < to && i < v.size(); ++i)
        e += static_cast<double> (v[i]) * v[i];
    return e;
}
} // namespace

// Two separate clamps are covered: init limits the allocation to orders 9 to 18, and setFrameSize
// limits the frame to between order 8 and the allocated order.
TEST (SpectralCloudEngine, OrdersAreClampedToTheAllocation)
{
    struct Case { int initOrder, allocOrder, frameOrder, frameSizeArg, expectedFrameOrder; };
    // In the first row init order 20 is cut to 18, then a frame order of 10 is taken as given. In
    // the second, 5 is raised to 9 and 7 to 8. The third asks for 14 but gets the 12 that was
    // allocated.
    const Case cases[] {
        { 20, 18, 18, 10, 10 }, { 5, 9, 9, 7, 8 }, { 12, 12, 12, 14, 12 }, { 12, 12, 12, 3, 8 }, { 15, 15, 15, 13, 13 },
    };
    for (const auto& c : cases)
    {
        SpectralCloudEngine cloud;
        cloud.init (c.initOrder, 1234u);
        EXPECT_EQ (cloud.allocOrder, c.allocOrder);
        EXPECT_EQ (cloud.order, c.frameOrder);
        EXPECT_EQ (static_cast<int> (cloud.frameRe.size()), 1 << c.allocOrder);
        // The overlap buffer holds two frames of the largest size, for example 1024 floats for
        // allocation order 9.
        EXPECT_EQ (static_cast<int> (cloud.overlapLeft.size()), 2 << c.allocOrder);

        cloud.setFrameSize (c.frameSizeArg, 48000.0f);
        const int n = 1 << c.expectedFrameOrder;
        EXPECT_EQ (cloud.order, c.expectedFrameOrder);
        EXPECT_EQ (cloud.frameSize, n);
        // Multiplying back by the hop tests the budget without rounding, because the hop of n / 4
        // divides every term. With n = 1024 and order 10 the budget per sample is 8 sample units,
        // 40 butterfly units and 2 bin units.
        EXPECT_EQ (cloud.hop, n / 4);
        // One frame's work units per hop: 2N windowed samples, N/2 x order butterflies each way, N/2 bins.
        EXPECT_EQ (cloud.workPerSample * cloud.hop,
                   2 * n * SpectralCloudEngine::sampleWorkUnits
                       + n * c.expectedFrameOrder * SpectralCloudEngine::butterflyWorkUnits
                       + n / 2 * SpectralCloudEngine::binWorkUnits);
        EXPECT_FLOAT_EQ (cloud.framePeriod, static_cast<float> (n / 4) / 48000.0f);
        // Changing the frame size must leave the random generator at its seed, or the cloud's
        // output would depend on earlier resizes.
        EXPECT_EQ (cloud.randomState, 1234u);
    }
}

// The per-sample budget must carry a whole frame within its hop at every order: a frame still open
// at the next hop is finished in one go, which puts a spike into that host block.
TEST (SpectralCloudEngine, EachFrameFinishesWithinItsHop)
{
    // A single allocation of order 16 serves every frame order here, so the smaller frames also
    // run with buffers larger than they need.
    for (int frameOrder = 8; frameOrder <= 16; ++frameOrder)
    {
        SpectralCloudEngine cloud;
        cloud.init (16, 7u);
        cloud.setFrameSize (frameOrder, 48000.0f);
        setPassThroughSettings (cloud);
        float l = 0.0f, r = 0.0f;
        // The hop's last sample opens the first frame, so a non-zero stage right after this loop
        // shows that there is work left to spread.
        for (int i = 0; i < cloud.hop; ++i)
            cloud.processSample (0.5f, -0.25f, &l, &r);
        EXPECT_NE (cloud.frameStage, 0) << "order " << frameOrder;
        // Starting at 1 stops one sample short of the next hop. At order 8 the hop is 64, so the
        // frame must be finished after 63 more samples.
        for (int i = 1; i < cloud.hop; ++i)
            cloud.processSample (0.5f, -0.25f, &l, &r);
        EXPECT_EQ (cloud.frameStage, 0) << "order " << frameOrder;
    }
}

// Forward transform against a direct DFT (spectrum in bit-reversed order), then back to N x input,
// including frames smaller than the allocation (twiddles read with a stride).
TEST (SpectralCloudEngine, TransformsMatchTheDftAndRoundTrip)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    struct Case { int allocOrder, frameOrder; };
    for (const auto& c : { Case { 9, 9 }, Case { 12, 10 }, Case { 12, 12 }, Case { 15, 13 } })
    {
        SpectralCloudEngine cloud;
        cloud.init (c.allocOrder, 1u);
        cloud.setFrameSize (c.frameOrder, 48000.0f);
        const int n = cloud.frameSize;
        // The input is kept in double precision because the transform overwrites frameRe and
        // frameIm in place, and both the direct DFT and the round trip need the original values.
        std::vector<std::complex<double>> input (static_cast<std::size_t> (n));
        for (int i = 0; i < n; ++i)
        {
            input[static_cast<std::size_t> (i)] = { dist (rng), dist (rng) };
            cloud.frameRe[static_cast<std::size_t> (i)] = static_cast<float> (input[static_cast<std::size_t> (i)].real());
            cloud.frameIm[static_cast<std::size_t> (i)] = static_cast<float> (input[static_cast<std::size_t> (i)].imag());
        }

        {
            // The guard's scope ends before the checks, so that only the transform itself is held
            // to making no allocation.
            testsupport::ScopedAllocationGuard guard;
            cloud.forwardTransform();
        }

        double worst = 0.0;
        // A direct DFT costs n steps per bin, so a few telling bins stand for the rest: the lowest
        // ones, a quarter, the half-way bin and two from the upper, negative-frequency half.
        for (int k : { 0, 1, 2, 3, 17, n / 4, n / 2, n / 2 + 1, n - 1 })
        {
            std::complex<double> sum = 0.0;
            // The double constant leads the product, so k * i / n is worked out in double and
            // keeps its fraction instead of being cut by integer division.
            for (int i = 0; i < n; ++i)
                sum += input[static_cast<std::size_t> (i)] * std::polar (1.0, -6.283185307179586 * k * i / n);
            // Bins are looked up through bitReversed since the forward transform leaves them
            // unsorted. In a 512-point frame, bin 1 lies at index 256.
            const auto at = static_cast<std::size_t> (cloud.bitReversed (k));
            worst = std::max (worst, std::abs (std::complex<double> (cloud.frameRe[at], cloud.frameIm[at]) - sum));
        }
        // The limit grows with n because each bin sums n terms: about 0.05 for 512 points and 0.82
        // for 8192.
        EXPECT_LT (worst, 1e-4 * n) << c.frameOrder;

        {
            testsupport::ScopedAllocationGuard guard;
            cloud.inverseTransform();
        }
        // The inverse takes the bit-reversed spectrum as it stands and returns samples in natural
        // order, unscaled, hence the division by n below.
        double maxError = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const std::complex<double> got (cloud.frameRe[static_cast<std::size_t> (i)] / n, cloud.frameIm[static_cast<std::size_t> (i)] / n);
            maxError = std::max (maxError, std::abs (got - input[static_cast<std::size_t> (i)]));
        }
        EXPECT_LT (maxError, 2e-5) << c.frameOrder;
    }
}

// The edges are spaced evenly in pitch: edge b is 20 * 1000^(b / 31) Hz, so neighbours differ by a
// factor of about 1.25. Indices outside 0 to 31 are held at the end values, as -4 and 99 show.
TEST (SpectralCloudEngine, BandEdgesSpanTheAudibleRange)
{
    EXPECT_NEAR (spectralBandEdge (0), 20.0f, 1e-3f);
    EXPECT_NEAR (spectralBandEdge (31), 20000.0f, 0.5f);
    EXPECT_NEAR (spectralBandEdge (-4), 20.0f, 1e-3f);
    EXPECT_NEAR (spectralBandEdge (99), 20000.0f, 0.5f);
    for (int b = 1; b < 32; ++b)
        EXPECT_NEAR (spectralBandEdge (b) / spectralBandEdge (b - 1), std::pow (1000.0f, 1.0f / 31.0f), 1e-4f);
}

// After a clear nothing comes out before the first frame's output lands two hops in; an impulse
// then yields a finite cloud; a clear restarts the random generator so the cloud repeats exactly.
TEST (SpectralCloudEngine, ImpulseMakesARepeatableCloudAfterTheFirstFrame)
{
    testsupport::ScopedFlushDenormals ftz;
    SpectralCloudEngine cloud;
    cloud.init (10, 42u);
    cloud.setFrameSize (10, 48000.0f);
    setPassThroughSettings (cloud);
    const int n = cloud.frameSize, hop = cloud.hop;

    // Feeds opposite impulses to the two sides at sample 0 and writes in place by index, so
    // nothing in the guarded loop can make a vector grow.
    const auto run = [&] (std::vector<float>& left, std::vector<float>& right)
    {
        testsupport::ScopedAllocationGuard guard;
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            const float x = i == 0 ? 1.0f : 0.0f;
            cloud.processSample (x, -x, &left[i], &right[i]);
        }
    };

    std::vector<float> left (static_cast<std::size_t> (6 * n)), right (left.size());
    run (left, right);
    // With a hop of 256 this covers samples 0 to 512 inclusive, as the end of the range is
    // exclusive.
    EXPECT_EQ (energyOf (left, 0, static_cast<std::size_t> (2 * hop + 1)), 0.0);
    EXPECT_EQ (energyOf (right, 0, static_cast<std::size_t> (2 * hop + 1)), 0.0);
    EXPECT_GT (energyOf (left, 0, left.size()), 1e-8);
    EXPECT_GT (energyOf (right, 0, right.size()), 1e-8);
    // Frames no longer holding the impulse re-emit nothing (no memory in these settings).
    EXPECT_EQ (energyOf (left, static_cast<std::size_t> (3 * n), left.size()), 0.0);
    for (float v : left)
        ASSERT_TRUE (std::isfinite (v));

    // Exact equality of the two runs needs more than a reseeded generator: the hop position and
    // the overlap buffers must restart too, otherwise the frames would fall elsewhere or carry old
    // output.
    cloud.clear();
    EXPECT_TRUE (cloud.isClear);
    std::vector<float> left2 (left.size()), right2 (left.size());
    run (left2, right2);
    EXPECT_EQ (left, left2);
    EXPECT_EQ (right, right2);
}

// The per-sample work budget always finishes a frame before the next hop begins.
TEST (SpectralCloudEngine, EveryFrameFinishesWithinItsHop)
{
    testsupport::ScopedFlushDenormals ftz;
    for (int order : { 8, 9, 12, 14, 15 })
    {
        SpectralCloudEngine cloud;
        // The smallest allocation is order 9, so the order 8 frame runs inside a larger one.
        cloud.init (std::max (order, 9), 3u);
        cloud.setFrameSize (order, 48000.0f);
        setPassThroughSettings (cloud);
        int framesChecked = 0;
        for (int i = 0; i < 4 * cloud.frameSize; ++i)
        {
            // This looks at the state just before the sample that completes a hop. The first hop
            // is skipped because no frame has been opened by then.
            if (cloud.hopCounter == cloud.hop - 1 && i > cloud.hop)
            {
                EXPECT_EQ (cloud.frameStage, 0) << order;
                ++framesChecked;
            }
            float l, r;
            cloud.processSample (0.25f, -0.25f, &l, &r);
        }
        // Four frames hold 16 hops, so asking for 10 checks leaves slack while still failing if
        // the condition above hardly ever matches.
        EXPECT_GE (framesChecked, 10) << order;
    }
}

// Budgeted clearing zeroes every buffer, charges the budget and restarts the cloud like clear().
TEST (SpectralCloudEngine, ClearStepSpendsTheBudget)
{
    SpectralCloudEngine cloud;
    cloud.init (10, 5u);
    setPassThroughSettings (cloud);
    for (int i = 0; i < 3000; ++i)
    {
        float l, r;
        cloud.processSample (0.3f, 0.1f, &l, &r);
    }
    // The cloud must hold something first, since clearing an already clear one returns at once and
    // would prove nothing.
    ASSERT_FALSE (cloud.isClear);
    const int n = cloud.frameSize;
    // One unit is charged per float cleared. For a frame of 1024 the total is 4096 + 4096 + 6 *
    // 514 = 11276, which at 1000 per call takes 12 calls, the last one using 276.
    const int total = 4 * n + 2 * 2 * n + 6 * (n / 2 + 2);

    int steps = 0;
    bool done = false;
    // The cap on steps turns a clear that makes no progress into a failed check instead of an
    // endless loop.
    while (! done && steps < 1000)
    {
        int budget = 1000;
        testsupport::ScopedAllocationGuard guard;
        done = cloud.clearStep (budget);
        if (! done)
        {
            // An unfinished step must have used its whole budget, as leftover units would stretch
            // the clear over more calls than needed.
            EXPECT_EQ (budget, 0);
        }
        ++steps;
    }
    EXPECT_TRUE (done);
    EXPECT_EQ (steps, (total + 999) / 1000);
    EXPECT_TRUE (cloud.isClear);
    EXPECT_EQ (cloud.randomState, 5u);
    for (float v : cloud.overlapLeft)
        ASSERT_EQ (v, 0.0f);
    for (float v : cloud.fastEnergy[1])
        ASSERT_EQ (v, 0.0f);
    // On a clear cloud the call reports done and leaves the caller's budget untouched, so it can
    // be spent on other work.
    int budget = 7;
    EXPECT_TRUE (cloud.clearStep (budget));
    EXPECT_EQ (budget, 7);
}

// Without init there are no buffers, yet each call must be harmless. The outputs start at 1 to
// show that processSample writes zeros itself, and setFrameSize alone must not bring the cloud to
// life.
TEST (SpectralCloudEngine, UninitialisedCloudIsSilent)
{
    SpectralCloudEngine cloud;
    float l = 1.0f, r = 1.0f;
    cloud.processSample (1.0f, 1.0f, &l, &r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);
    cloud.clear();
    int budget = 100;
    EXPECT_TRUE (cloud.clearStep (budget));
    cloud.setFrameSize (12, 48000.0f);
    cloud.processSample (1.0f, 1.0f, &l, &r);
    EXPECT_EQ (l, 0.0f);
}

//==============================================================================
namespace
{
struct KilonovaRun
{
    std::vector<float> early, late; // |left| + |right| per sample
};

// Plays a noise burst through the bank block by block, passing the parameters before each block as
// a host would. The noise seed restarts with every call, so all positions hear the same burst. The
// caller resets the bank if it wants a start from rest.
KilonovaRun runKilonova (NovaBankEngine& bank, int position, float decaySeconds, int seconds)
{
    const float rate = 48000.0f;
    const int block = 256;
    NovaParams p;
    p.algorithm = 7;
    p.position = position;
    p.sampleRate = rate;
    p.decaySeconds = decaySeconds;
    p.numSamples = block;
    p.startImmediately = true;

    KilonovaRun run;
    // The length is rounded up to whole blocks: one second becomes 188 blocks, or 48128 samples.
    // Reserving that much up front keeps push_back from allocating under the guard.
    const int total = (seconds * static_cast<int> (rate) + block - 1) / block * block;
    run.early.reserve (static_cast<std::size_t> (total));
    run.late.reserve (static_cast<std::size_t> (total));
    uint32_t noise = 1;
    for (int start = 0; start < total; start += block)
    {
        testsupport::ScopedAllocationGuard guard;
        bank.setParameters (p);
        for (int i = start; i < start + block; ++i)
        {
            // 20 ms noise burst, then silence.
            noise = noise * 1664525u + 1013904223u;
            // Read as signed, the wrapped 32-bit state spans about +-2^31, and the factor near
            // 2^-31 with the 0.5 brings the burst within +-0.5.
            const float x = i < 960 ? static_cast<float> (static_cast<int32_t> (noise)) * 4.6566e-10f * 0.5f : 0.0f;
            float eL, eR, lL, lR;
            bank.processSample (x, -0.5f * x, &eL, &eR, &lL, &lR);
            run.early.push_back (std::fabs (eL) + std::fabs (eR));
            run.late.push_back (std::fabs (lL) + std::fabs (lR));
        }
    }
    return run;
}

// The times are converted at 48 kHz, the rate runKilonova uses, so both must change together.
double windowEnergy (const std::vector<float>& v, double fromSeconds, double toSeconds)
{
    return energyOf (v, static_cast<std::size_t> (fromSeconds * 48000.0), static_cast<std::size_t> (toSeconds * 48000.0));
}
} // namespace

// Every character position rings out finite, bounded and decaying, and is silent at rest.
TEST (KilonovaAfterglow, ImpulseResponseIsFiniteBoundedAndDecaying)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (48000.0);
    for (int position = 0; position < 3; ++position)
    {
        // Without the reset, the previous position's tail would leak into this run's energies.
        bank->reset();
        const auto run = runKilonova (*bank, position, 1.0f, 8);
        float peak = 0.0f;
        for (std::size_t i = 0; i < run.late.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (run.late[i]) && std::isfinite (run.early[i]));
            peak = std::max ({ peak, run.late[i], run.early[i] });
        }
        // The peak is taken over |left| + |right|, so the bound of 4 applies to the two channels
        // together.
        EXPECT_LT (peak, 4.0f) << position;
        const double ringing = windowEnergy (run.late, 0.0, 2.0);
        EXPECT_GT (ringing, 1e-6) << position;
        EXPECT_GT (windowEnergy (run.early, 0.0, 2.0), 1e-8) << position;
        const double later = windowEnergy (run.late, 4.0, 6.0);
        const double tail = windowEnergy (run.late, 6.0, 8.0);
        EXPECT_LT (later, 0.01 * ringing) << position;
        // Equality is allowed because both windows may already have decayed to exact zero.
        EXPECT_LE (tail, later) << position;
    }
}

// A new position within the same algorithm must take effect inside setParameters while the tail
// rings on. The bank is run for a second first, so that there is sound in the clouds for a
// wrongful clear to remove.
TEST (KilonovaAfterglow, PositionChangeRecomputesBandsWithoutFadeOrClear)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (48000.0);
    runKilonova (*bank, 0, 2.0f, 1);
    ASSERT_EQ (bank->switchState, 0);
    ASSERT_FALSE (bank->clouds[0].isClear);
    EXPECT_FLOAT_EQ (bank->clouds[1].settings.crossFeed, 0.35f);
    const float octaveBefore = bank->clouds[1].settings.octaveTransfer[10];
    EXPECT_EQ (octaveBefore, 0.0f);

    NovaParams p;
    p.algorithm = 7;
    p.position = 2;
    p.decaySeconds = 2.0f;
    p.numSamples = 256;
    {
        testsupport::ScopedAllocationGuard guard;
        bank->setParameters (p);
    }
    // The position is current straight after the call, with no switch under way and the fade gain
    // still full.
    EXPECT_EQ (bank->switchState, 0);
    EXPECT_EQ (bank->currentPosition, 2);
    EXPECT_EQ (bank->params.position, 2);
    EXPECT_EQ (bank->fadeOutGain, 1.0f);
    EXPECT_FALSE (bank->clouds[0].isClear);
    // Positions 0 and 2 share this cross feed, so the octave transfer below is what proves that
    // the bands were recomputed.
    EXPECT_FLOAT_EQ (bank->clouds[1].settings.crossFeed, 0.35f);
    EXPECT_GT (bank->clouds[1].settings.octaveTransfer[10], 0.0f); // position III moves energy up
    EXPECT_EQ (bank->clouds[1].settings.scatter, 0.0f);

    // Position 1 differs from both others in cross feed and is the one with scatter, so this
    // second change tests those two settings.
    p.position = 1;
    bank->setParameters (p);
    EXPECT_FLOAT_EQ (bank->clouds[1].settings.crossFeed, 0.5f);
    EXPECT_GT (bank->clouds[1].settings.scatter, 0.0f);
}

// Frame sizes follow the working rate, up to what the preparation allowed.
TEST (KilonovaAfterglow, FrameSizesFollowTheWorkingRate)
{
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (192000.0);
    EXPECT_EQ (bank->cloudOrderBoost, 2);
    struct Case { float rate; int order0; };
    // Each doubling of the rate adds one order, which keeps a frame's duration: 4096 samples at 48
    // kHz and 16384 at 192 kHz both last about 85 ms. At 384 kHz the order stays at 14, the limit
    // set by preparing for 192 kHz.
    for (const auto& c : { Case { 48000.0f, 12 }, Case { 96000.0f, 13 }, Case { 192000.0f, 14 }, Case { 44100.0f, 12 }, Case { 384000.0f, 14 } })
    {
        NovaParams p;
        p.algorithm = 7;
        p.sampleRate = c.rate;
        p.startImmediately = true;
        bank->setParameters (p);
        EXPECT_EQ (bank->clouds[0].order, c.order0) << c.rate;
        EXPECT_EQ (bank->clouds[1].order, c.order0 + 2) << c.rate;
        EXPECT_EQ (bank->clouds[2].order, c.order0 + 3) << c.rate;
        EXPECT_FLOAT_EQ (bank->clouds[0].framePeriod, static_cast<float> (bank->clouds[0].hop) / c.rate);
    }
}

// Position 1 is used because its scatter and stronger cross feed are at work. Neither may create
// sound from nothing, so all four outputs must be exactly zero, not merely small.
TEST (KilonovaAfterglow, SilentInputStaysSilent)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (48000.0);
    NovaParams p;
    p.algorithm = 7;
    p.position = 1;
    p.startImmediately = true;
    bank->setParameters (p);
    for (int i = 0; i < 48000; ++i)
    {
        float o[4];
        bank->processSample (0.0f, 0.0f, &o[0], &o[1], &o[2], &o[3]);
        for (float v : o)
            ASSERT_EQ (v, 0.0f);
    }
}
