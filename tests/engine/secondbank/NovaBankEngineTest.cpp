/*
 * Steps a NovaBankEngine sample by sample and block by block and reads its internal state
 * directly, so the switch between algorithms can be checked at each stage. A request enters
 * through setParameters, which starts the fades and advances the clearing of the delay lines and
 * clouds; processSample then moves the fade gains. The helpers below run the engine until it
 * leaves a given state and return how long that took. Tests that depend on line sizes call prepare
 * first, then setParameters once per block ahead of its samples. Allocation guards surround many
 * of the calls that belong on the audio thread.
 */
#include "AllocationGuard.h"
#include "Denormals.h"
#include "secondbank/NovaBankEngine.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
// startImmediately keeps its default here, so a test that wants to skip the first fade must set it
// itself. The default of 64 samples also feeds the clearing budget: at 48 kHz it allows 266666
// units per block.
NovaParams blockFor (int algorithm, int position, float rate = 48000.0f, int numSamples = 64)
{
    NovaParams p;
    p.algorithm = algorithm;
    p.position = position;
    p.sampleRate = rate;
    p.numSamples = numSamples;
    return p;
}

// The array starts at zero, and allZero compares exactly, so even a tiny residue in one of the
// four outputs counts as sound.
struct Outputs
{
    float v[4] {};
    bool allZero() const { return vesmer::exactlyEqual (v[0], 0.0f) && vesmer::exactlyEqual (v[1], 0.0f) && vesmer::exactlyEqual (v[2], 0.0f) && vesmer::exactlyEqual (v[3], 0.0f); }
};

// The default input is deliberately not silent: when the outputs are exactly zero during the
// clearing, it is the engine that mutes them and not a lack of input.
Outputs step (NovaBankEngine& bank, float inL = 0.1f, float inR = -0.1f)
{
    Outputs o;
    bank.processSample (inL, inR, &o.v[0], &o.v[1], &o.v[2], &o.v[3]);
    return o;
}

// Samples until the switch leaves `state` (processing one block per setParameters).
int samplesInState (NovaBankEngine& bank, const NovaParams& p, int state, int limit = 100000)
{
    // The inner loop stops on the very sample that changes the state, so the count is exact even
    // when a fade ends in the middle of a block. The limit is tested only between blocks and can
    // be overshot by part of a block. p.numSamples must be positive, because with zero samples the
    // count would never grow and the limit could not end the loop.
    int count = 0;
    while (bank.switchState == state && count < limit)
    {
        testsupport::ScopedAllocationGuard guard;
        bank.setParameters (p);
        for (int i = 0; i < p.numSamples && bank.switchState == state; ++i)
        {
            step (bank);
            ++count;
        }
    }
    return count;
}

// Leaves the state-2 clearing behind, counting the blocks it took.
int blocksToClear (NovaBankEngine& bank, const NovaParams& p, int limit = 100000)
{
    // A block is counted before its samples run, so the one whose setParameters call ends the
    // clearing is included. In that case none of its samples are processed, and the caller finds
    // the next state untouched at its first sample.
    int blocks = 0;
    while (bank.switchState == NovaBankEngine::stateSilent && blocks < limit)
    {
        testsupport::ScopedAllocationGuard guard;
        bank.setParameters (p);
        ++blocks;
        for (int i = 0; i < p.numSamples && bank.switchState == NovaBankEngine::stateSilent; ++i)
            EXPECT_TRUE (step (bank).allZero());
    }
    return blocks;
}

// Gives the clearing something to remove: each line is filled with 0.5 and gets a write position
// other than zero, while the clouds are fed 5000 samples of constant input through their own
// processing.
void dirtyEverything (NovaBankEngine& bank)
{
    for (int i = 0; i < NovaBankEngine::numLines; ++i)
    {
        auto& line = bank.lineAt (i);
        std::fill (line.buffer.begin(), line.buffer.end(), 0.5f);
        line.writePos = 3;
    }
    for (auto& cloud : bank.clouds)
        for (int i = 0; i < 5000; ++i)
        {
            float l, r;
            cloud.processSample (0.2f, 0.1f, &l, &r);
        }
}

// Lines are checked sample by sample, but clouds only through their isClear flag, so this relies
// on the flag matching what the cloud's buffers hold.
bool everythingClear (NovaBankEngine& bank)
{
    for (int i = 0; i < NovaBankEngine::numLines; ++i)
        for (float v : bank.lineAt (i).buffer)
            if (! vesmer::exactlyEqual (v, 0.0f))
                return false;
    for (auto& cloud : bank.clouds)
        if (! cloud.isClear)
            return false;
    return true;
}
} // namespace

// An engine that was never prepared must still be safe to drive: silent, finite, no allocation.
TEST (NovaBankEngine, UnpreparedEngineIsSilentAndSafe)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bank = std::make_unique<NovaBankEngine>();
    for (int algorithm = 0; algorithm <= 10; ++algorithm)
    {
        testsupport::ScopedAllocationGuard guard;
        bank->setParameters (blockFor (algorithm, 1));
        for (int i = 0; i < 256; ++i)
        {
            const auto o = step (*bank, 0.5f, -0.5f);
            for (float v : o.v)
                EXPECT_TRUE (std::isfinite (v));
        }
        // Going idle inside the guard puts the leaving path under test as well, and makes each
        // later algorithm start from an idle engine rather than a running one.
        bank->goIdle();
    }
}

TEST (NovaBankEngine, PrepareSizesLinesForTheHighestRate)
{
    struct Case { double rate; int longSize, shortSize, historySize, boost; };
    // Sizes are powers of two and never drop below the 48 kHz ones, which is why 8 kHz expects the
    // same row. The boost counts the doublings: 176.4 kHz needs more than twice the 48 kHz size,
    // so it rounds up to four times, 65536 to 262144, a boost of 2. The clouds' order grows by the
    // same amount, from 15 to 17.
    const Case cases[] {
        { 48000.0, 65536, 8192, 131072, 0 }, { 8000.0, 65536, 8192, 131072, 0 },
        { 96000.0, 131072, 16384, 262144, 1 }, { 176400.0, 262144, 32768, 524288, 2 }, { 192000.0, 262144, 32768, 524288, 2 },
    };
    for (const auto& c : cases)
    {
        auto bank = std::make_unique<NovaBankEngine>();
        bank->prepare (c.rate);
        EXPECT_EQ (bank->longLines[15].size(), c.longSize) << c.rate;
        EXPECT_EQ (bank->shortLines[0].size(), c.shortSize) << c.rate;
        EXPECT_EQ (bank->historyLines[1].size(), c.historySize) << c.rate;
        EXPECT_FLOAT_EQ (bank->longLines[0].maxDelay, static_cast<float> (c.longSize - 6));
        EXPECT_EQ (bank->cloudOrderBoost, c.boost);
        EXPECT_EQ (bank->clouds[2].allocOrder, 15 + c.boost);
        // Both are -1 after prepare: no algorithm has been chosen yet and no clearing is under
        // way.
        EXPECT_EQ (bank->currentAlgorithm, -1);
        EXPECT_EQ (bank->clearIndex, -1);
    }
}

// Fades take 15 ms of the working rate each way; clearing sits between them, silent.
TEST (NovaBankEngine, SwitchMachineFadesTakeFifteenMilliseconds)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (192000.0);
    struct Case { float rate; int fadeSamples; };
    // The engine is prepared once at 192 kHz while the blocks carry other rates, so the fade has
    // to follow the block's rate: 0.015 x 48000 = 720 samples. At 44.1 kHz the product is 661.5,
    // and the tolerance of one sample absorbs this and the rounding that builds up when the step
    // is added repeatedly.
    for (const auto& c : { Case { 48000.0f, 720 }, Case { 96000.0f, 1440 }, Case { 192000.0f, 2880 }, Case { 44100.0f, 662 } })
    {
        // Without the reset, the second rate would begin with algorithm 5 still running, and its
        // first request would fade out instead of starting cold.
        bank->reset();
        auto p = blockFor (3, 0, c.rate, 128);

        // Cold start without startImmediately fades the input in from 0.
        bank->setParameters (p);
        EXPECT_EQ (bank->switchState, NovaBankEngine::stateFadingIn);
        EXPECT_EQ (bank->fadeInGain, 0.0f);
        EXPECT_NEAR (bank->fadeStep, 1.0f / (0.015f * c.rate), 1e-9f);
        EXPECT_NEAR (samplesInState (*bank, p, NovaBankEngine::stateFadingIn), c.fadeSamples, 1) << c.rate;
        EXPECT_EQ (bank->switchState, NovaBankEngine::stateRunning);
        EXPECT_EQ (bank->fadeInGain, 1.0f);

        // Another algorithm: fade out, silent clearing, fade in with the new one.
        p.algorithm = 5;
        bank->setParameters (p);
        EXPECT_EQ (bank->switchState, NovaBankEngine::stateFadingOut);
        EXPECT_EQ (bank->params.algorithm, 3); // the old one keeps running while it fades
        // The helper repeats the same request at each block start, about six times in a 720-sample
        // fade with blocks of 128. A repeated request must not restart the fade, or the count
        // would come out too long.
        EXPECT_NEAR (samplesInState (*bank, p, NovaBankEngine::stateFadingOut), c.fadeSamples, 1) << c.rate;
        EXPECT_EQ (bank->switchState, NovaBankEngine::stateSilent);
        EXPECT_EQ (bank->fadeOutGain, 0.0f);
        EXPECT_EQ (bank->clearIndex, 0);
        EXPECT_GE (blocksToClear (*bank, p), 1);
        EXPECT_EQ (bank->currentAlgorithm, 5);
        EXPECT_EQ (bank->switchState, NovaBankEngine::stateFadingIn);
        // blocksToClear returned before any sample of the fade-in had run, so this count covers
        // the whole fade.
        EXPECT_NEAR (samplesInState (*bank, p, NovaBankEngine::stateFadingIn), c.fadeSamples, 1) << c.rate;
        EXPECT_EQ (bank->switchState, NovaBankEngine::stateRunning);
    }
}

TEST (NovaBankEngine, StartImmediatelyRunsAtFullGainFromTheFirstSample)
{
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (48000.0);
    auto p = blockFor (7, 2);
    p.startImmediately = true;
    // The gains are read straight after this call, before any sample runs, so they show the
    // starting values and not the end of a very short fade.
    bank->setParameters (p);
    EXPECT_EQ (bank->switchState, NovaBankEngine::stateRunning);
    EXPECT_EQ (bank->fadeInGain, 1.0f);
    EXPECT_EQ (bank->fadeOutGain, 1.0f);
    EXPECT_EQ (bank->currentAlgorithm, 7);
    EXPECT_EQ (bank->currentPosition, 2);
}

// Changes during a fade-out, and a change during a fade-in, all end in the last request.
TEST (NovaBankEngine, LastRequestWinsAfterSeveralChanges)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (48000.0);
    auto p = blockFor (0, 0);
    p.startImmediately = true;
    bank->setParameters (p);
    p.startImmediately = false;

    // Three changes, 64 samples apart, use 192 of the 720 fade samples, so all of them arrive
    // while the first fade-out is still running.
    for (const auto& [algorithm, position] : { std::pair { 1, 0 }, std::pair { 2, 1 }, std::pair { 0, 2 } })
    {
        p.algorithm = algorithm;
        p.position = position;
        bank->setParameters (p);
        EXPECT_EQ (bank->switchState, NovaBankEngine::stateFadingOut);
        for (int i = 0; i < 64; ++i)
            step (*bank);
    }
    EXPECT_EQ (bank->currentAlgorithm, 0);
    samplesInState (*bank, p, NovaBankEngine::stateFadingOut);
    blocksToClear (*bank, p);
    EXPECT_EQ (bank->currentAlgorithm, 0);
    // The algorithm cannot tell the old setting from the last request, since both are 0. Only the
    // position, which went from 0 to 2, proves that the last request was taken up.
    EXPECT_EQ (bank->currentPosition, 2);

    // Halfway into the fade-in another change fades out with the input held at its partial gain.
    for (int i = 0; i < 360; ++i)
        step (*bank);
    const float partial = bank->fadeInGain;
    EXPECT_NEAR (partial, 0.5f, 0.01f);
    p.algorithm = 9;
    bank->setParameters (p);
    EXPECT_EQ (bank->switchState, NovaBankEngine::stateFadingOut);
    // The fade-out starts from 1 although the input is only half faded in. The two gains are
    // separate, and raising the input gain further while fading out would let in more sound for an
    // algorithm that is about to be cleared.
    EXPECT_EQ (bank->fadeOutGain, 1.0f);
    step (*bank);
    EXPECT_EQ (bank->fadeInGain, partial);
    samplesInState (*bank, p, NovaBankEngine::stateFadingOut);
    blocksToClear (*bank, p);
    EXPECT_EQ (bank->currentAlgorithm, 9);
}

// Leaving for the first bank and coming back to the same algorithm clears every line and cloud.
TEST (NovaBankEngine, GoIdleThenReturnClearsEverythingUnderTheBudget)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bank = std::make_unique<NovaBankEngine>();
    // Preparing at 192 kHz but running blocks at 48 kHz gives the largest lines used here with a
    // small budget per block, so the clearing has to spread over several blocks.
    bank->prepare (192000.0);
    auto p = blockFor (4, 1, 48000.0f, 64);
    p.startImmediately = true;
    bank->setParameters (p);
    dirtyEverything (*bank);

    {
        testsupport::ScopedAllocationGuard guard;
        bank->goIdle();
    }
    EXPECT_EQ (bank->switchState, NovaBankEngine::stateSilent);
    EXPECT_EQ (bank->fadeOutGain, 0.0f);
    EXPECT_EQ (bank->clearIndex, 0);
    EXPECT_TRUE (step (*bank).allZero());
    bank->goIdle(); // idempotent while silent
    EXPECT_EQ (bank->clearIndex, 0);

    // Adds up the cost of a full clearing in the budget's own units: each line counts its size,
    // and each cloud counts 8 x frameSize + 6 x (halfSize + 2). A change to the cloud's buffers
    // must be carried over here.
    long total = 0;
    for (int i = 0; i < NovaBankEngine::numLines; ++i)
        total += bank->lineAt (i).size();
    for (auto& cloud : bank->clouds)
        total += 8L * cloud.frameSize + 6L * (cloud.halfSize + 2);
    const long budget = NovaBankEngine::clearBudget (64, 48000.0f);

    p.startImmediately = false;
    const int blocks = blocksToClear (*bank, p);
    // Rounds up, and expects budget left over from one line or cloud to be spent on the next
    // within the same block. As an example, a total of 600000 at 266666 per block would take 3
    // blocks.
    EXPECT_EQ (blocks, (total + budget - 1) / budget);
    EXPECT_TRUE (everythingClear (*bank));
    EXPECT_EQ (bank->switchState, NovaBankEngine::stateFadingIn);
    EXPECT_EQ (bank->currentAlgorithm, 4);
    EXPECT_EQ (bank->clearIndex, -1);
    EXPECT_EQ (bank->clearOffset, 0);
}

// The afterglow has no lines: clearing after it costs only its clouds.
TEST (NovaBankEngine, ClearingAfterTheAfterglowSkipsTheLines)
{
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (48000.0);
    auto p = blockFor (7, 0);
    p.startImmediately = true;
    bank->setParameters (p);
    dirtyEverything (*bank);
    bank->goIdle();
    blocksToClear (*bank, p);
    for (auto& cloud : bank->clouds)
        EXPECT_TRUE (cloud.isClear);
    // The 0.5 written by hand is still there, which shows that the lines were skipped and not
    // merely cleared quickly.
    EXPECT_EQ (bank->longLines[0].buffer[0], 0.5f);
}

TEST (NovaBankEngine, ClearingBudgetFollowsTheBlockDuration)
{
    struct Case { int numSamples; float rate; int budget; };
    // The budget is 200 million units per second of block time, cut to a whole number and kept
    // between 16384 and 4194304. So 64 samples at 48 kHz give 266666, one sample gives 4166 and is
    // raised to the floor, and 1007 samples give 4195833 and are capped. A rate of 4000 or NaN
    // counts as 8000, giving 1600000. A negative or huge sample count must land on a limit without
    // overflowing.
    const Case cases[] {
        { 64, 48000.0f, 266666 }, { 1, 48000.0f, 16384 }, { 3, 48000.0f, 16384 }, { 1007, 48000.0f, 4194304 },
        { 1006, 48000.0f, 4191666 }, { 256, 192000.0f, 266666 }, { 64, 4000.0f, 1600000 }, { -5, 48000.0f, 16384 },
        { 64, std::numeric_limits<float>::quiet_NaN(), 1600000 }, { 1 << 30, 48000.0f, 4194304 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (NovaBankEngine::clearBudget (c.numSamples, c.rate), c.budget) << c.numSamples << " " << c.rate;
}

// A line longer than the budget is cleared in slices that resume where the last one stopped.
TEST (NovaBankEngine, ClearLinesStepResumesInsideALine)
{
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (192000.0);
    dirtyEverything (*bank);
    // Clouds that are already clear cost nothing, so the step count below depends on the lines
    // alone.
    for (auto& cloud : bank->clouds)
        cloud.clear();
    // Sets up by hand the state in which a clearing begins. The algorithm must be one that uses
    // the lines, because after algorithm 7 they would be skipped.
    bank->currentAlgorithm = 0;
    bank->clearIndex = 0;
    bank->clearOffset = 0;

    long total = 0;
    for (int i = 0; i < NovaBankEngine::numLines; ++i)
        total += bank->lineAt (i).size();

    int steps = 0;
    bool done = false;
    while (! done && steps < 10000)
    {
        testsupport::ScopedAllocationGuard guard;
        done = bank->clearLinesStep (1, 48000.0f); // floor budget 16384
        ++steps;
        if (steps == 1)
        {
            EXPECT_EQ (bank->clearIndex, 0);
            EXPECT_EQ (bank->clearOffset, 16384);
            EXPECT_EQ (bank->longLines[0].buffer[16383], 0.0f);
            EXPECT_EQ (bank->longLines[0].buffer[16384], 0.5f);
        }
    }
    EXPECT_TRUE (done);
    EXPECT_EQ (steps, (total + 16383) / 16384);
    EXPECT_TRUE (everythingClear (*bank));
    // With no clearing under way the call reports done at once, so a caller that waits for true
    // does not get stuck.
    EXPECT_TRUE (bank->clearLinesStep (64, 48000.0f)); // nothing under way
}

TEST (NovaBankEngine, CompensateDampingDividesByTheOneKilohertzGainAndCaps)
{
    auto bank = std::make_unique<NovaBankEngine>();
    // The engine is not prepared here; the block is only needed to give it the 96 kHz working rate
    // that the compensation uses.
    auto p = blockFor (3, 0, 96000.0f);
    p.startImmediately = true;
    bank->setParameters (p);
    struct Case { float coefficient, gain; };
    const Case cases[] { { 0.9f, 0.5f }, { 0.2f, 0.6f }, { 0.05f, 0.9f }, { 1.0f, 0.999f } };
    for (int i = 0; i < 4; ++i)
    {
        bank->dampingFilters[static_cast<std::size_t> (i)].coefficient = cases[i].coefficient;
        bank->feedbackGain[static_cast<std::size_t> (i)] = cases[i].gain;
    }
    // Entry 4 lies just past the range handed over, and its unchanged value below shows that the
    // loop stops in time.
    bank->feedbackGain[4] = 0.25f;
    bank->compensateDamping (0, 4);
    for (int i = 0; i < 4; ++i)
    {
        const float expected = std::min (cases[i].gain / onePoleGainAt1kHz (cases[i].coefficient, 96000.0f), 0.9995f);
        EXPECT_NEAR (bank->feedbackGain[static_cast<std::size_t> (i)], expected, 1e-6f) << i;
    }
    EXPECT_EQ (bank->feedbackGain[4], 0.25f);

    // Ranges reaching past the sixteen network lines stop at the last one.
    bank->feedbackGain.fill (0.5f);
    // One range runs beyond the last line and the other starts below the first. Entry 11 belongs
    // to neither, so it must keep its 0.5.
    bank->compensateDamping (12, 20);
    bank->compensateDamping (-3, 2);
    EXPECT_EQ (bank->feedbackGain[11], 0.5f);
    EXPECT_LE (bank->feedbackGain[15], 0.9995f);
}

// Whatever comes in, the four outputs leave finite and within +-8.
TEST (NovaBankEngine, OutputsAreSanitisedWhateverTheInput)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (48000.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int algorithm : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 42, -3 })
    {
        bank->reset();
        auto p = blockFor (algorithm, 1, 48000.0f, 256);
        p.startImmediately = true;
        for (int block = 0; block < 60; ++block)
        {
            testsupport::ScopedAllocationGuard guard;
            bank->setParameters (p);
            for (int i = 0; i < 256; ++i)
            {
                // The two patterns repeat every 3 and every 2 samples, so over six samples each
                // bad left value meets both a huge number and a NaN on the right.
                const int n = block * 256 + i;
                const float x = n % 3 == 0 ? nan : (n % 3 == 1 ? 1.0e30f : -inf);
                const auto o = step (*bank, x, n % 2 == 0 ? 3.0e20f : nan);
                for (float v : o.v)
                {
                    ASSERT_TRUE (std::isfinite (v)) << algorithm;
                    ASSERT_LE (std::fabs (v), 8.0f) << algorithm;
                }
            }
        }
        // Numbers outside 0 to 10 become 10 from either side: -3 does not turn into 0.
        EXPECT_EQ (bank->params.algorithm, algorithm >= 0 && algorithm <= 10 ? algorithm : 10);
    }
}

// A stretch gives bit for bit what the same samples give one by one: while the algorithm runs
// steadily, through a position change (a fade out, the clearing and a fade in, or none for the
// afterglow) and a switch to the next algorithm, with hostile samples now and then. At 8 kHz the
// shortest delays are shorter than a stretch, so run forms split it.
TEST (NovaBankEngine, StretchGivesWhatItGivesSampleBySample)
{
    testsupport::ScopedFlushDenormals ftz;
    constexpr int blockSize = 64;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const float rate : { 48000.0f, 8000.0f })
    {
        for (int algorithm = 0; algorithm <= 10; ++algorithm)
        {
            auto bySample = std::make_unique<NovaBankEngine>();
            auto byStretch = std::make_unique<NovaBankEngine>();
            bySample->prepare (48000.0);
            byStretch->prepare (48000.0);

            const NovaParams requests[] = { blockFor (algorithm, 0, rate, blockSize), blockFor (algorithm, 2, rate, blockSize),
                                            blockFor ((algorithm + 1) % 11, 1, rate, blockSize) };
            uint32_t seed = 7u;
            int n = 0;
            // Each request lasts 24 blocks, or 1536 samples. At 48 kHz a 720-sample fade-out ends
            // in the twelfth block, which leaves the other half for the clearing and the new
            // algorithm; at 8 kHz a fade takes only 120 samples.
            for (const NovaParams& request : requests)
                for (int block = 0; block < 24; ++block)
                {
                    float in[2][blockSize];
                    for (int i = 0; i < blockSize; ++i, ++n)
                        for (auto& channel : in)
                        {
                            // A fixed seed and unsigned wrap-around make the noise the same on
                            // each run. The upper 24 bits fit a float exactly, and dividing by 2
                            // to the 24th and subtracting 0.5 gives values from -0.5 up to just
                            // below 0.5.
                            seed = seed * 1664525u + 1013904223u;
                            channel[i] = static_cast<float> (seed >> 8) / 16777216.0f - 0.5f;
                            // Hits at n = 500, 1497, 2494 and so on. Since 997 is odd, NaN and the
                            // huge value take turns, and the hit falls at a different place in the
                            // block each time: 52, then 25.
                            if (n % 997 == 500)
                                channel[i] = n % 2 == 0 ? nan : 3.0e20f;
                        }

                    float expected[4][blockSize];
                    float got[4][blockSize];
                    testsupport::ScopedAllocationGuard guard;
                    bySample->setParameters (request);
                    byStretch->setParameters (request);
                    for (int i = 0; i < blockSize; ++i)
                        bySample->processSample (in[0][i], in[1][i], &expected[0][i], &expected[1][i], &expected[2][i], &expected[3][i]);
                    byStretch->processStretch (in[0], in[1], got[0], got[1], got[2], got[3], blockSize);
                    // Comparing bytes is stricter than comparing floats: it tells 0.0 from -0.0,
                    // and any rounding difference between the two paths fails.
                    ASSERT_EQ (std::memcmp (expected, got, sizeof (got)), 0)
                        << rate << " Hz, algorithm " << algorithm << " request " << request.algorithm << "/" << request.position
                        << " block " << block;
                }
            // Equal output could still hide a switch machine that is out of step, so the final
            // state is compared as well.
            EXPECT_EQ (byStretch->switchState, bySample->switchState);
            EXPECT_EQ (byStretch->currentAlgorithm, (algorithm + 1) % 11) << "the last request must have been reached";
        }
    }
}

// A block from outside the bank's ranges is pulled into them before anything indexes with it.
TEST (NovaBankEngine, OutOfRangeBlocksAreNormalised)
{
    testsupport::ScopedFlushDenormals ftz;
    auto bank = std::make_unique<NovaBankEngine>();
    bank->prepare (48000.0);
    NovaParams p;
    p.algorithm = 7;
    p.position = 9;
    p.sampleRate = std::numeric_limits<float>::quiet_NaN();
    p.decaySeconds = std::numeric_limits<float>::infinity();
    p.macro = { -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN() };
    p.macroScale = { 9.0f, 0.0f, std::numeric_limits<float>::quiet_NaN() };
    p.startImmediately = true;
    {
        testsupport::ScopedAllocationGuard guard;
        bank->setParameters (p);
    }
    EXPECT_EQ (bank->currentPosition, 2);
    // A NaN rate falls back to 48 kHz here, unlike in clearBudget, where it counts as 8 kHz.
    EXPECT_EQ (bank->sampleRate, 48000.0f);
    EXPECT_TRUE (std::isfinite (bank->fadeStep));
    // Macros are held to 0 to 1, with NaN becoming the middle value 0.5, and the scales to 0.25 to
    // 1.75, which is what macro x 1.5 + 0.25 gives at the two ends.
    EXPECT_EQ (bank->params.macro[0], 0.0f);
    EXPECT_EQ (bank->params.macro[1], 1.0f);
    EXPECT_EQ (bank->params.macro[2], 0.5f);
    EXPECT_EQ (bank->params.macroScale[0], 1.75f);
    EXPECT_EQ (bank->params.macroScale[1], 0.25f);
    // Algorithm 7 runs on the clouds, so their output gains are checked for any non-finite value
    // carried over from the block.
    for (const auto& cloud : bank->clouds)
        for (float g : cloud.settings.outputGain)
            EXPECT_TRUE (std::isfinite (g));

    p.sampleRate = 100.0f; // raised to the engine's floor
    bank->setParameters (p);
    EXPECT_EQ (bank->sampleRate, 8000.0f);
}
