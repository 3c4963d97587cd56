/*
 * Drives the whole ReverbEngine and checks its output and its public state. The usual path is that
 * preparedEngine sizes the lines for a maximum rate and sets the working rate, args are filled in,
 * blocks run in place under the allocation guard, and then samples or members are compared. The
 * maximum rate fixes how much memory there is to clear and the working rate how long fades last,
 * so the re-initialisation tests depend on both. In switchState, 4 is clearing after
 * needsReinitialise was set, 3 is the fade-in and 0 is normal running.
 */
#include "Denormals.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace enginetest;

// An engine that was never prepared has lines with no storage; processing must stay in bounds.
TEST (ReverbEngine, ProcessBeforePrepareStaysInBoundsAndFinite)
{
    testsupport::ScopedFlushDenormals ftz;
    for (int algorithm : { 1, 9, 11, 18, 21 })
    {
        SCOPED_TRACE (algorithm);
        auto engine = std::make_unique<ReverbEngine>();
        EngineProcessArgs args;
        args.algorithm = algorithm;
        args.fxEnabled = true;
        args.fx2Enabled = true;
        args.preDelay = 200.0f;
        Block b (256, 0.5f);
        run (*engine, b, args);
        EXPECT_TRUE (allFiniteWithin (b, 8.0f));
        // The second block takes the re-initialising path, which has to cope with lines that have
        // no storage to clear.
        engine->needsReinitialise = true;
        run (*engine, b, args);
        EXPECT_TRUE (allFiniteWithin (b, 8.0f));
    }
}

TEST (ReverbEngine, ZeroSampleBlockAndNullBuffersAreHarmless)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = preparedEngine (48000.0, 48000.0);
    EngineProcessArgs args;
    // An empty block, missing buffers with a positive count, and a negative count with real
    // buffers: each has to return with no sample processed.
    EXPECT_NO_ALLOCATION (processEngine (*engine, nullptr, nullptr, 0, args));
    EXPECT_NO_ALLOCATION (processEngine (*engine, nullptr, nullptr, 64, args));
    float l = 0.25f, r = 0.25f;
    EXPECT_NO_ALLOCATION (processEngine (*engine, &l, &r, -5, args));
    // The block's bookkeeping ran (the requested algorithm became current) but no sample did.
    EXPECT_EQ (engine->currentAlgorithm, args.algorithm);
    EXPECT_EQ (engine->predelayLeft.writePos, 0);
    EXPECT_FALSE (engine->predelayLeft.hasContent());
    EXPECT_EQ (l, 0.25f);
}

// The stretch steps (preamp curves two samples at a time, output filters on lanes, pre-delay reads
// four at a time) must give the samples whatever the host's block lengths: odd ones, single
// samples and ones longer than a stretch, through bad input too, bit for bit.
TEST (ReverbEngine, OutputDoesNotDependOnHowBlocksAreCut)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case { const char* what; int algorithm, position, preampModel; float preDelay; };
    // The conch shell, whose own steps keep no per-block state (the random hall's modulation does).
    const Case cases[] = {
        { "console bus, default pre-delay", 6, 1, 1, 11.0f },
        { "stage preamp, no pre-delay", 6, 1, 3, 0.0f },
        { "long pre-delay", 6, 1, 1, 180.0f },
    };
    // One round is 795 samples, so 6000 samples take seven rounds and part of an eighth. The
    // lengths cover single samples, odd counts and a block past 512, and they shift where each
    // stretch begins.
    const int cuts[] = { 1, 3, 64, 65, 17, 130, 2, 513 };
    const int total = 6000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineProcessArgs args;
        args.algorithm = c.algorithm;
        args.position = c.position;
        args.preampModel = c.preampModel;
        args.preDelay = c.preDelay;
        args.lpHz = 3000.0f;
        args.hpHz = 240.0f;
        Block input (total);
        for (int i = 0; i < total; ++i)
        {
            input.left[static_cast<std::size_t> (i)] = 0.6f * std::sin (0.031f * static_cast<float> (i));
            input.right[static_cast<std::size_t> (i)] = i % 97 == 0 ? 0.9f : 0.0f;
        }
        input.left[2500] = std::numeric_limits<float>::quiet_NaN();
        input.right[3100] = 1.0e30f;

        Block whole = input, cut = input;
        // Two engines prepared alike, one for each way of cutting, since filters and delay lines
        // carry state from block to block.
        auto a = preparedEngine (48000.0, 48000.0);
        auto b = preparedEngine (48000.0, 48000.0);
        for (int start = 0; start < total; start += 512)
        {
            const int n = std::min (512, total - start);
            processEngine (*a, whole.left.data() + start, whole.right.data() + start, n, args);
        }
        for (int start = 0, k = 0; start < total; ++k)
        {
            const int n = std::min (cuts[k % 8], total - start);
            processEngine (*b, cut.left.data() + start, cut.right.data() + start, n, args);
            start += n;
        }
        for (int i = 0; i < total; ++i)
        {
            const auto at = static_cast<std::size_t> (i);
            // Compares bits, not values: == would take 0.0 and -0.0 as equal and would call two
            // identical NaNs different.
            ASSERT_EQ (std::memcmp (&whole.left[at], &cut.left[at], sizeof (float)), 0) << "sample " << i;
            ASSERT_EQ (std::memcmp (&whole.right[at], &cut.right[at], sizeof (float)), 0) << "sample " << i;
        }
    }
}

TEST (ReverbEngine, LineSizesFollowThePreparedRateWithA48kFloor)
{
    struct Case { double rate; int predelay, early, diffuser, tank; };
    // The figures fit 2.5, 0.55, 0.35 and 1.1 seconds at the rate, plus 16 samples: 48000 x 1.1 +
    // 16 = 52816. Rates under 48000 are sized as 48000, which is why 20000 gives the same row.
    const Case cases[] = {
        { 176400.0, 441016, 97036, 61755, 194056 }, // 176400 x 0.35 lands just below 61740 in double
        { 20000.0, 120016, 26416, 16816, 52816 },
        { 48000.0, 120016, 26416, 16816, 52816 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto engine = std::make_unique<ReverbEngine>();
        engine->prepare (c.rate);
        EXPECT_EQ (engine->predelayLeft.length, c.predelay);
        EXPECT_EQ (engine->predelayRight.length, c.predelay);
        EXPECT_GE (engine->predelayLeft.buffer.size(), static_cast<std::size_t> (c.predelay));
        for (const auto& line : engine->earlyLines)
            EXPECT_EQ (line.length, c.early);
        for (const auto& line : engine->diffuserLines)
            EXPECT_EQ (line.length, c.diffuser);
        for (const auto& line : engine->tankLines)
        {
            EXPECT_EQ (line.length, c.tank);
            EXPECT_GE (line.buffer.size(), static_cast<std::size_t> (c.tank));
        }
        EXPECT_EQ (engine->sampleRate, std::max (c.rate, 48000.0));
        // -1 stands for no algorithm yet; the first block then takes the requested one without a
        // fade.
        EXPECT_EQ (engine->currentAlgorithm, -1);
    }
}

TEST (ReverbEngine, ConstructionAndResetDefaults)
{
    auto engine = std::make_unique<ReverbEngine>();
    EXPECT_EQ (engine->sampleRate, 48000.0);
    EXPECT_EQ (engine->earlyLines[0].length, 1024);
    EXPECT_TRUE (engine->earlyLines[0].buffer.empty());
    EXPECT_EQ (engine->wetPannerEngage, -1.0f);
    EXPECT_EQ (engine->placementGain[1], 1.0f);
    EXPECT_EQ (engine->duckReference, 0.025f);
    EXPECT_EQ (engine->lfoPhases[1], 0.381966f);
    EXPECT_EQ (engine->metric[7], 1.0f);
    EXPECT_EQ (engine->coefficients.sampleRate, 0.0f);

    // The working rate has a floor of 8000, lower than the 48000 that prepare uses.
    engine->setSampleRate (4000.0);
    EXPECT_EQ (engine->sampleRate, 8000.0);

    // reset keeps the engine LFO phases and the ducker's reference.
    engine->prepare (48000.0);
    engine->lfoPhases[0] = 0.3f;
    engine->duckReference = 0.2f;
    engine->duckFastEnvelope = 0.7f;
    engine->preamp.levelEnvelope[0] = 0.5f;
    engine->fxTarget[1] = 2;
    // The fast envelope goes to 0 and the level envelope back to 0.02, not 0. The requested FX
    // target becomes the active one at once.
    engine->reset();
    EXPECT_EQ (engine->lfoPhases[0], 0.3f);
    EXPECT_EQ (engine->duckReference, 0.2f);
    EXPECT_EQ (engine->duckFastEnvelope, 0.0f);
    EXPECT_EQ (engine->preamp.levelEnvelope[0], 0.02f);
    EXPECT_EQ (engine->activeFxTarget[1], 2);
}

// Pre-delay onset, observed through the reverb feed the FX key sees (0.5 (inL + inR)).
TEST (ReverbEngine, PreDelayOnset)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case { float preDelayMs; bool dualMono; int channel; float expectedDelay; };
    // At 48 kHz 1 ms is 48 samples. The right channel is read 1.00618 times as late, about 48.30
    // samples, unless dual mono is on. A setting of 0.001 ms, 0.048 of a sample, counts as no
    // delay.
    const Case cases[] = {
        { 0.0f, false, 0, 0.0f },
        { 0.001f, false, 1, 0.0f },
        { 1.0f, false, 0, 48.0f },
        { 1.0f, false, 1, 48.0f * 1.00618f },
        { 1.0f, true, 1, 48.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.preDelayMs << " ms, dual mono " << c.dualMono << ", channel " << c.channel);
        auto engine = preparedEngine (48000.0, 48000.0);
        auto args = dryPathArgs();
        args.preDelay = c.preDelayMs;
        args.dualMono = c.dualMono;

        // A separate line gets the same impulse and is read at the expected delay, so the spread
        // of the cubic interpolation at a fractional delay is in the expected values too.
        DelayLine reference;
        reference.setSize (1024);
        for (int n = 0; n < 64; ++n)
        {
            const float x = n == 0 ? 1.0f : 0.0f;
            Block b (1);
            (c.channel == 0 ? b.left : b.right)[0] = x;
            run (*engine, b, args);
            reference.write (x);
            // Half, because the key is the mean of both channels and one of them is silent.
            const float expected = 0.5f * reference.readCubic (c.expectedDelay);
            EXPECT_NEAR (engine->fxSlots[0].keyInput, expected, 1.0e-3f) << "sample " << n;
        }
    }
}

TEST (ReverbEngine, DryAndReverbLevelsAreClampedAndSmoothedFromTheFirstTarget)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = preparedEngine (48000.0, 48000.0);
    auto args = dryPathArgs();

    // The first block after prepare starts every smoother at its target.
    args.dryLevel = 0.5f;
    args.reverbLevel = 7.0f;
    Block first (64, 1.0f);
    auto silentReverb = args;
    silentReverb.reverbLevel = 0.0f;
    run (*engine, first, args);
    // The input is 1, so the output is the level itself. It is 0.5 from the first sample, with no
    // glide, and the reverb must not have arrived within these 64 samples.
    EXPECT_FLOAT_EQ (first.left[0], 0.5f);
    EXPECT_FLOAT_EQ (first.right[63], 0.5f);
    EXPECT_EQ (engine->smoothers[1].value, 1.5f);

    // Prepare again and check the clamps on both ends and the 30 ms glide towards 1.5.
    engine->prepare (48000.0);
    silentReverb.dryLevel = 0.5f;
    Block settle (64, 1.0f);
    run (*engine, settle, silentReverb);
    silentReverb.dryLevel = 3.0f;
    silentReverb.reverbLevel = -2.0f;
    Block glide (1440 * 20, 1.0f);
    run (*engine, glide, silentReverb);
    EXPECT_EQ (engine->smoothers[1].value, 0.0f);
    // 30 ms is 1440 samples, one time constant, so the glide has covered 1 - 1/e of the way from
    // 0.5 to 1.5: about 1.132.
    const float after30ms = glide.left[1439];
    EXPECT_NEAR (after30ms, 0.5f + 1.0f * (1.0f - std::exp (-1.0f)), 2.0e-3f);
    EXPECT_LT (glide.left[0], 0.5f + 1.0e-3f + 1.0f / 1440.0f);
    // The glide lands on its target (a float glide on its own would stall about 1e-4 short), so
    // the smoothers can count as settled.
    EXPECT_EQ (glide.left.back(), 1.5f);
    EXPECT_EQ (engine->smoothers[0].value, 1.5f);
}

TEST (ReverbEngine, NonFiniteAndHugeInputGiveFiniteOutput)
{
    testsupport::ScopedFlushDenormals ftz;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 1.0e-40f };
    struct Setup { int algorithm; int preampModel; bool fx; float ducking; };
    const Setup setups[] = { { 1, 1, false, 0.0f }, { 6, 3, true, 1.0f }, { 9, 5, true, 0.5f }, { 14, 2, false, 1.0f } };
    for (const auto& s : setups)
    {
        SCOPED_TRACE (s.algorithm);
        auto engine = preparedEngine (192000.0, 48000.0);
        EngineProcessArgs args;
        args.algorithm = s.algorithm;
        args.preampModel = s.preampModel;
        args.preampDrive = 1.0f;
        args.fxEnabled = s.fx;
        args.fx2Enabled = s.fx;
        args.ducking = s.ducking;
        args.panX = 0.4f;
        Block b (512);
        for (int i = 0; i < b.size(); ++i)
        {
            // The right channel runs three places ahead in the list: NaN on the left meets 1e30 on
            // the right, so the two channels never get the same bad value at once.
            b.left[static_cast<std::size_t> (i)] = bad[i % 6];
            b.right[static_cast<std::size_t> (i)] = bad[(i + 3) % 6];
        }
        run (*engine, b, args);
        EXPECT_TRUE (allFiniteWithin (b, 8.0f));

        // The same engine must recover: a NaN left in a filter or a feedback line would show in
        // these ordinary samples.
        Block clean (2048, 0.1f);
        run (*engine, clean, args);
        EXPECT_TRUE (allFiniteWithin (clean, 8.0f));
    }
}

TEST (ReverbEngine, ClearingBudgetFigures)
{
    // The budget fits the block's duration times 200 million samples per second, rounded down: 512
    // / 48000 x 200,000,000 = 2133333. It is held between 16384 and 4194304, so even an empty
    // block makes progress.
    EXPECT_EQ (ReverbEngine::clearingBudget (512, 48000.0), 2133333);
    EXPECT_EQ (ReverbEngine::clearingBudget (16, 48000.0), 66666);
    EXPECT_EQ (ReverbEngine::clearingBudget (1, 48000.0), 16384);
    EXPECT_EQ (ReverbEngine::clearingBudget (0, 48000.0), 16384);
    EXPECT_EQ (ReverbEngine::clearingBudget (8192, 8000.0), 4194304);
    // Rates below 8000 count as 8000, giving 400000 here; 1000 taken as it is would give 3200000,
    // still under the upper limit.
    EXPECT_EQ (ReverbEngine::clearingBudget (16, 1000.0), ReverbEngine::clearingBudget (16, 8000.0));
}

// While re-initialising the output is the dry level times the gain times the input; once every
// line is clear the reverb fades back in over 15 ms.
TEST (ReverbEngine, ReinitialisationIsDryOnlyWhileClearingThenFadesIn)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = preparedEngine (192000.0, 48000.0);
    EngineProcessArgs args;
    args.algorithm = 11; // second bank: the first-bank lines hold nothing, only the pre-delay does
    args.panReverbOnly = true;
    args.dryLevel = 0.8f;
    args.gain = 0.5f;
    args.reverbLevel = 1.0f;
    runSamples (*engine, 4096, 0.3f, args);
    ASSERT_TRUE (engine->predelayLeft.hasContent());

    // The two pre-delay lines have 480016 samples each, 960032 together, and a 16-sample block
    // clears up to 66666, so 15 blocks are needed. The last of these also starts the fade-in,
    // which leaves 14 that are dry alone.
    const int budget = ReverbEngine::clearingBudget (16, 48000.0);
    const int contentSamples = engine->predelayLeft.length + engine->predelayRight.length;
    const int dryBlocks = (contentSamples + budget - 1) / budget - 1;
    ASSERT_GT (dryBlocks, 3);

    engine->needsReinitialise = true;
    for (int blockIndex = 0; blockIndex < dryBlocks; ++blockIndex)
    {
        Block b (16);
        for (int i = 0; i < 16; ++i)
        {
            b.left[static_cast<std::size_t> (i)] = 0.01f * static_cast<float> (i) - 0.05f;
            b.right[static_cast<std::size_t> (i)] = std::numeric_limits<float>::quiet_NaN();
        }
        auto expected = b.left;
        run (*engine, b, args);
        EXPECT_EQ (engine->switchState, 4);
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_FLOAT_EQ (b.left[static_cast<std::size_t> (i)], expected[static_cast<std::size_t> (i)] * 0.8f * 0.5f);
            EXPECT_EQ (b.right[static_cast<std::size_t> (i)], 0.0f);
        }
    }

    // This block finishes the clearing and starts the fade-in at once: 16 of 720 samples, 15 ms at
    // 48 kHz.
    runSamples (*engine, 16, 0.3f, args);
    EXPECT_EQ (engine->switchState, 3);
    EXPECT_NEAR (engine->fadeInGain, 16.0f / 720.0f, 1.0e-4f);
    EXPECT_FALSE (engine->needsReinitialise);

    // 16 + 703 = 719 samples, one short of the fade's end; the two after that pass it.
    runSamples (*engine, 720 - 17, 0.3f, args);
    EXPECT_EQ (engine->switchState, 3);
    runSamples (*engine, 2, 0.3f, args);
    EXPECT_EQ (engine->switchState, 0);
    EXPECT_EQ (engine->fadeInGain, 1.0f);
}

TEST (ReverbEngine, ReinitialisationWithLargeBlocksUsuallyFinishesInOneBlock)
{
    testsupport::ScopedFlushDenormals ftz;
    // Lines sized for 48 kHz: with a running algorithm's content in lines sized for four times
    // the rate, the clearing rightly takes a second block.
    auto engine = preparedEngine (48000.0, 48000.0);
    EngineProcessArgs args;
    runSamples (*engine, 4096, 0.3f, args);
    engine->needsReinitialise = true;
    // A 512-sample block may clear 2133333 samples; the pre-delay, early, diffuser and tank lines
    // at this size come to 1354272, so clearing ends and the fade-in begins inside the block. 512
    // is under 720, so the fade is still running afterwards.
    runSamples (*engine, 512, 0.3f, args);
    EXPECT_EQ (engine->switchState, 3);
    EXPECT_EQ (engine->currentAlgorithm, args.algorithm);
}

TEST (ReverbEngine, DryPannerRoutingWhileReinitialising)
{
    testsupport::ScopedFlushDenormals ftz;
    // With the default routing the dry path goes through the 3D panner even while re-initialising.
    auto engine = preparedEngine (192000.0, 48000.0);
    EngineProcessArgs args;
    args.panX = 1.0f;
    runSamples (*engine, 4096, 0.3f, args);
    engine->needsReinitialise = true;
    Block b (16, 0.5f);
    run (*engine, b, args);
    ASSERT_EQ (engine->switchState, 4);
    // The input is equal in both channels and state 4 means that just the dry path is heard, so
    // the difference comes from the panner.
    EXPECT_NE (b.left[15], b.right[15]);
}
