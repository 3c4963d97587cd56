#include "Denormals.h"
#include "EngineTestSupport.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
struct FadeCounts
{
    int fadeOut = 0;
    int fadeIn = 0;
    int silentBlocks = 0; // blocks that end with lines still being cleared
};

// Switches from `from` to `to` with one-sample blocks and counts the samples spent fading out and
// fading in, and the blocks that stay silent in between while lines are cleared.
FadeCounts measureSwitch (ReverbEngine& engine, EngineProcessArgs from, EngineProcessArgs to)
{
    for (int i = 0; i < 200; ++i)
        runSamples (engine, 1, 0.2f, from);
    EXPECT_EQ (engine.switchState, 0);
    // Make sure the tank has something to clear, whatever the old algorithm wrote.
    for (auto& line : engine.tankLines)
        line.write (0.1f);

    FadeCounts counts;
    for (int i = 0; i < 200000; ++i)
    {
        const float outBefore = engine.fadeOutGain;
        const float inBefore = engine.fadeInGain;
        runSamples (engine, 1, 0.2f, to);
        if (engine.switchState == 1 && engine.fadeOutGain < outBefore)
            ++counts.fadeOut;
        if (engine.fadeInGain < 1.0f || (inBefore < 1.0f && vesmer::exactlyEqual (engine.fadeInGain, 1.0f)))
            ++counts.fadeIn;
        if (engine.switchState == 2)
            ++counts.silentBlocks;
        if (engine.switchState == 0 && i > 0)
            break;
    }
    return counts;
}
} // namespace

TEST (AlgorithmSwitch, SwitchKeys)
{
    struct Case { int algorithm, position, key; };
    const Case cases[] = {
        { 0, 0, 9 },   { 0, 2, 9 },   { 1, 1, 10 },  { 3, 0, 5 },   { 3, 2, 5 },
        { 9, 0, 36 },  { 9, 1, 37 },  { 9, 2, 38 },  { 11, 0, 100 }, { 11, 2, 102 },
        { 18, 0, 128 }, { 18, 1, 128 }, { 18, 2, 128 }, { 21, 2, 142 }, { 30, -1, 140 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReverbEngine::algorithmSwitchKey (c.algorithm, c.position), c.key)
            << c.algorithm << "/" << c.position;
}

// A first-bank change fades out over 15 ms, stays silent while the lines clear, and fades the new
// algorithm in over 15 ms.
TEST (AlgorithmSwitch, FadeTimesFollowTheWorkingRate)
{
    testsupport::ScopedFlushDenormals ftz;
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    for (double rate : rates)
    {
        SCOPED_TRACE (rate);
        auto engine = preparedEngine (192000.0, rate);
        EngineProcessArgs from, to;
        from.algorithm = 0; // Berry Holonomy
        to.algorithm = 1;   // Notre Taj of Chartres
        const auto counts = measureSwitch (*engine, from, to);
        const int expected = static_cast<int> (std::lround (0.015 * rate));
        if (vesmer::exactlyEqual (rate, 48000.0))
        {
            EXPECT_EQ (counts.fadeOut, 720);
            EXPECT_EQ (counts.fadeIn, 720);
        }
        EXPECT_NEAR (counts.fadeOut, expected, 1);
        EXPECT_NEAR (counts.fadeIn, expected, 1);
        // At least the 8 tank lines of 211216 samples, at most all 40 lines, under a
        // 16384-sample budget per block.
        int allLines = 0;
        for (const auto* group : { &engine->earlyLines[0], &engine->diffuserLines[0] })
            for (int k = 0; k < 16; ++k)
                allLines += group[k].length;
        allLines += 8 * 211216;
        EXPECT_GE (counts.silentBlocks, (8 * 211216 + 16383) / 16384 - 1);
        EXPECT_LE (counts.silentBlocks, (allLines + 16383) / 16384);
        EXPECT_EQ (engine->currentAlgorithm, 1);
        EXPECT_EQ (engine->fadeInGain, 1.0f);
        EXPECT_EQ (engine->fadeOutGain, 1.0f);
    }
}

TEST (AlgorithmSwitch, WhichChangesFade)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case { const char* what; int fromAlgorithm, fromPosition, toAlgorithm, toPosition; bool fades; };
    const Case cases[] = {
        { "Mobius Cascade I to III: same structure", 3, 0, 3, 2, false },
        { "Kilonova Afterglow I to II: same structure", 18, 0, 18, 1, false },
        { "Studio Classics I to II: new structure", 9, 0, 9, 1, true },
        { "first bank to first bank", 0, 0, 5, 0, true },
        { "second bank position change", 11, 0, 11, 1, true },
        { "second bank to first bank", 12, 1, 2, 1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto engine = preparedEngine (48000.0, 48000.0);
        EngineProcessArgs from, to;
        from.algorithm = c.fromAlgorithm;
        from.position = c.fromPosition;
        to.algorithm = c.toAlgorithm;
        to.position = c.toPosition;
        runSamples (*engine, 256, 0.2f, from);
        runSamples (*engine, 256, 0.2f, to);
        EXPECT_EQ (engine->switchState == 0, ! c.fades);
        if (! c.fades)
        {
            EXPECT_EQ (engine->fadeOutGain, 1.0f);
            EXPECT_EQ (engine->currentAlgorithm, c.toAlgorithm);
            EXPECT_EQ (engine->currentPosition, c.toPosition);
        }
        else
        {
            EXPECT_LT (engine->fadeOutGain, 1.0f);
            EXPECT_EQ (engine->currentAlgorithm, c.fromAlgorithm);
        }
    }
}

// Leaving a second-bank algorithm for another fades the engine out, then hands the new algorithm
// to the second bank at once at full engine gain (the bank runs its own switch).
TEST (AlgorithmSwitch, SecondBankTargetCompletesWithoutEngineFadeIn)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = preparedEngine (48000.0, 48000.0);
    EngineProcessArgs from, to;
    from.algorithm = 12;
    to.algorithm = 15;
    runSamples (*engine, 256, 0.2f, from);
    runSamples (*engine, 720, 0.2f, to); // the whole fade-out
    EXPECT_EQ (engine->switchState, 1);
    EXPECT_EQ (engine->fadeOutGain, 0.0f);
    runSamples (*engine, 16, 0.2f, to);
    EXPECT_EQ (engine->switchState, 0);
    EXPECT_EQ (engine->currentAlgorithm, 15);
    EXPECT_EQ (engine->fadeInGain, 1.0f);
    EXPECT_EQ (engine->fadeOutGain, 1.0f);
}

TEST (AlgorithmSwitch, FirstBlockAfterPrepareTakesTheRequestWithoutFade)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = preparedEngine (48000.0, 48000.0);
    EngineProcessArgs args;
    args.algorithm = 7;
    args.position = 2;
    runSamples (*engine, 64, 0.2f, args);
    EXPECT_EQ (engine->switchState, 0);
    EXPECT_EQ (engine->currentAlgorithm, 7);
    EXPECT_EQ (engine->currentPosition, 2);
    EXPECT_EQ (engine->fadeInGain, 1.0f);
}

// A request that changes again while fading out is followed without restarting the fade.
TEST (AlgorithmSwitch, RequestChangedDuringFadeOutIsTakenWhenClearingCompletes)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = preparedEngine (48000.0, 48000.0);
    EngineProcessArgs a, b, c;
    a.algorithm = 0;
    b.algorithm = 1;
    c.algorithm = 2;
    runSamples (*engine, 256, 0.2f, a);
    runSamples (*engine, 300, 0.2f, b);
    const float midFade = engine->fadeOutGain;
    runSamples (*engine, 100, 0.2f, c);
    EXPECT_LT (engine->fadeOutGain, midFade);
    for (int i = 0; i < 50 && engine->switchState != 0; ++i)
        runSamples (*engine, 256, 0.2f, c);
    EXPECT_EQ (engine->currentAlgorithm, 2);
}
