#include "Denormals.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

// Moving an active FX slot to another place fades it out over 12 ms, holds 60 ms while its recent
// history is cleared, and fades it in over 30 ms; an inactive slot moves at once.
TEST (FxPlacement, ActiveSlotFadesOutHoldsAndFadesIn)
{
    auto engine = preparedEngine (48000.0, 48000.0);
    engine->fxTarget[0] = 1;

    int fadingOut = 0, holding = 0, fadingIn = 0;
    for (int i = 0; i < 10000; ++i)
    {
        EXPECT_NO_ALLOCATION (engine->updateFxPlacement (0, true));
        switch (engine->placementState[0])
        {
            case 1: ++fadingOut; break;
            case 2: ++holding; break;
            case 3: ++fadingIn; break;
            default: break;
        }
        if (engine->placementState[0] == 0)
            break;
        if (engine->placementState[0] == 1)
            EXPECT_EQ (engine->activeFxTarget[0], 0);
        else
            EXPECT_EQ (engine->activeFxTarget[0], 1);
    }
    EXPECT_NEAR (fadingOut, 576, 1);
    EXPECT_NEAR (holding, 2880, 1);
    EXPECT_NEAR (fadingIn, 1440, 1);
    EXPECT_EQ (engine->placementGain[0], 1.0f);
    EXPECT_EQ (engine->activeFxTarget[0], 1);

    engine->fxTarget[1] = 2;
    engine->updateFxPlacement (1, false);
    EXPECT_EQ (engine->activeFxTarget[1], 2);
    EXPECT_EQ (engine->placementState[1], 0);
    EXPECT_EQ (engine->placementGain[1], 1.0f);
}

TEST (FxPlacement, TargetChangedDuringTheSwitchIsTakenAfterwards)
{
    auto engine = preparedEngine (48000.0, 48000.0);
    engine->fxTarget[0] = 1;
    for (int i = 0; i < 1000; ++i)
        engine->updateFxPlacement (0, true);
    ASSERT_EQ (engine->placementState[0], 2);
    engine->fxTarget[0] = 2;
    for (int i = 0; i < 5000 && engine->placementState[0] != 0; ++i)
        engine->updateFxPlacement (0, true);
    EXPECT_EQ (engine->activeFxTarget[0], 1);
    engine->updateFxPlacement (0, true);
    EXPECT_EQ (engine->placementState[0], 1);
}

// A slot whose depth is at most 0.0005 takes no part: the output equals the output without it.
TEST (FxPlacement, NegligibleDepthKeepsSlotsOutOfTheSignal)
{
    testsupport::ScopedFlushDenormals ftz;
    for (int target : { 0, 1, 2 })
    {
        SCOPED_TRACE (target);
        auto withSlot = preparedEngine (48000.0, 48000.0);
        auto without = preparedEngine (48000.0, 48000.0);
        withSlot->fxTarget[0] = target;
        without->fxTarget[0] = target;
        withSlot->reset();
        without->reset();
        EngineProcessArgs a;
        a.fxEnabled = true;
        a.fxType = 7;
        a.fxDepth = 0.0005f;
        EngineProcessArgs b = a;
        b.fxEnabled = false;
        Block x (2048), y (2048);
        for (int i = 0; i < 2048; ++i)
        {
            x.left[static_cast<std::size_t> (i)] = y.left[static_cast<std::size_t> (i)] = 0.3f * std::sin (0.05f * i);
            x.right[static_cast<std::size_t> (i)] = y.right[static_cast<std::size_t> (i)] = 0.2f * std::cos (0.03f * i);
        }
        run (*withSlot, x, a);
        run (*without, y, b);
        EXPECT_EQ (x.left, y.left);
        EXPECT_EQ (x.right, y.right);
    }
}

// An active slot placed on the dry path changes the dry output; with the slot at depth 0 it
// does not.
TEST (FxPlacement, DrySlotShapesTheDryPath)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = preparedEngine (48000.0, 48000.0);
    engine->fxTarget[0] = 1;
    engine->reset();
    auto args = dryPathArgs();
    args.fxEnabled = true;
    args.fxType = 3; // pump
    args.fxDepth = 1.0f;
    Block b (4800, 0.25f);
    run (*engine, b, args);
    EXPECT_TRUE (allFiniteWithin (b, 8.0f));
    double difference = 0.0;
    for (float v : b.left)
        difference += std::abs (v - 0.25f);
    EXPECT_GT (difference, 1.0);
}

// The dry panner engages and disengages with a 10 ms ramp; its first decision is immediate.
TEST (PannerRouting, EngageFadesFollowTheRouting)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = preparedEngine (48000.0, 48000.0);
    EngineProcessArgs args;
    args.panReverbOnly = true;
    runSamples (*engine, 1, 0.1f, args);
    EXPECT_EQ (engine->dryPannerEngage, 0.0f);
    EXPECT_EQ (engine->wetPannerEngage, 1.0f);

    args.panDryOnly = true;
    runSamples (*engine, 240, 0.1f, args);
    EXPECT_NEAR (engine->dryPannerEngage, 0.5f, 1.0e-3f);
    EXPECT_NEAR (engine->wetPannerEngage, 0.5f, 1.0e-3f);
    runSamples (*engine, 240, 0.1f, args);
    EXPECT_EQ (engine->dryPannerEngage, 1.0f);
    EXPECT_EQ (engine->wetPannerEngage, 0.0f);

    // An orbiting FX slot on the reverb keeps the wet panner engaged even with dry-only panning.
    args.fxEnabled = true;
    args.fxType = 10;
    args.fxDepth = 1.0f;
    runSamples (*engine, 480, 0.1f, args);
    EXPECT_EQ (engine->wetPannerEngage, 1.0f);
}

// A gate slot engages over 10 ms, reports its opening in the meter, and lets go when switched off.
TEST (GatePlacement, GateEngagesAndReportsItsOpening)
{
    testsupport::ScopedFlushDenormals ftz;
    auto engine = preparedEngine (48000.0, 48000.0);
    engine->fxTarget[0] = 1;
    engine->reset();
    auto args = dryPathArgs();
    args.fxEnabled = true;
    args.fxType = 11;
    args.fxDepth = 1.0f;
    args.fxFeedback = 0.5f; // -30 dB threshold
    runSamples (*engine, 240, 0.5f, args);
    EXPECT_NEAR (engine->gateMix[0], 0.5f, 1.0e-3f);
    EXPECT_GT (engine->gateOpenMeter[0], 0.5f);
    EXPECT_EQ (engine->gateOpenMeter[1], 0.0f);

    engine->gateOpenMeter[0] = 0.0f;
    args.fxEnabled = false;
    runSamples (*engine, 480, 0.5f, args);
    EXPECT_EQ (engine->gateMix[0], 0.0f);
    EXPECT_EQ (engine->gateOpenMeter[0], 0.0f);

    // Once disengaged the dry path is untouched again.
    Block b (64, 0.5f);
    run (*engine, b, args);
    EXPECT_FLOAT_EQ (b.left[63], 0.5f);
}
