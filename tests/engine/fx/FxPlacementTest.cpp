#include "Denormals.h"
#include "EngineTestSupport.h"
#include "fingerprint/FxProgramScenes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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

// Slots and gates at the reverb's input run ahead of the reverb over a stretch, and the reverb
// over the stretch after them. Every output sample must be what the sample-by-sample path gives,
// bit for bit: each FX program with its slot there, a second slot or a gate beside it (there,
// behind the reverb or on the dry path, in series and in parallel), the ducker, the panners, bad
// input, host blocks of 1, 63, 65 and 513 samples, and along the way new knobs, a slot switched
// off, a placement switch away and back, and an algorithm switch with its fades.
TEST (FxPlacement, StretchesBeforeTheReverbGiveTheSampleBySampleOutput)
{
    testsupport::ScopedFlushDenormals ftz;
    using fingerprint::fxProgramScenes;
    struct SecondSlot { int type, style, target; bool parallel; };
    struct Case
    {
        const char* what;
        std::size_t scene;       // index into the FX programs, whose slot moves to the reverb's input
        int firstType = -1;      // the slot's type instead of the program's
        SecondSlot second { -1, 0, 0, false };  // type -1: off
        float ducking = 0.0f;
        bool panBoth = false;    // both panners engaged, off centre
    };
    constexpr std::size_t ensembleStrings = 6;
    std::vector<Case> cases;
    for (std::size_t k = 0; k < fxProgramScenes.size(); ++k)
        cases.push_back ({ fxProgramScenes[k].name, k });
    const Case more[] = {
        { "binaural at the input", ensembleStrings, 1 },
        { "halo at the input", ensembleStrings, 2 },
        { "gate at the input too", ensembleStrings, -1, { 11, 0, 2, false } },
        { "self-keyed gate at the input too", ensembleStrings, -1, { 11, 3, 2, false } },
        { "gate at the input, another on the dry path", ensembleStrings, 11, { 11, 1, 1, false } },
        { "gate on the dry path", ensembleStrings, -1, { 11, 1, 1, false } },
        { "gate on the reverb", ensembleStrings, -1, { 11, 2, 0, false } },
        { "ring mod on the reverb", ensembleStrings, -1, { 5, 0, 0, false } },
        { "ring mod on the reverb, parallel", ensembleStrings, -1, { 5, 0, 0, true } },
        { "phaser at the input too", ensembleStrings, -1, { 9, 0, 2, false } },
        { "phaser at the input too, parallel", ensembleStrings, -1, { 9, 0, 2, true } },
        { "pump on the dry path", ensembleStrings, -1, { 3, 0, 1, false } },
        { "orbit on the reverb", ensembleStrings, -1, { 10, 0, 0, false } },
        { "halo on the reverb", ensembleStrings, -1, { 2, 0, 0, false } },
        { "ducker and both panners", ensembleStrings, -1, { -1, 0, 0, false }, 0.6f, true },
        { "ducker and both panners, chorus on the reverb", ensembleStrings, -1, { 8, 2, 0, false }, 0.6f, true },
    };
    cases.insert (cases.end(), std::begin (more), std::end (more));

    const int cuts[] = { 1, 63, 65, 513 };
    const int total = 36000;
    Block input (total);
    for (int i = 0; i < total; ++i)
    {
        const auto at = static_cast<std::size_t> (i);
        const float swell = i % 4800 < 2400 ? 1.0f : 0.01f; // loud, then below the gates' threshold
        input.left[at] = 0.5f * swell * std::sin (0.021f * static_cast<float> (i));
        input.right[at] = swell * (i % 331 == 0 ? 0.8f : 0.3f * std::sin (0.0073f * static_cast<float> (i)));
    }
    input.left[7001] = std::numeric_limits<float>::quiet_NaN();
    input.right[9002] = 3.0e30f;

    // One engine takes each path; every case starts them from a reset.
    std::unique_ptr<ReverbEngine> engines[2] { preparedEngine (48000.0, 48000.0), preparedEngine (48000.0, 48000.0) };
    engines[0]->sampleBySampleOnly = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto& program = fxProgramScenes[c.scene];
        fingerprint::FxSlotScene first = program.fx;
        first.target = 2;
        if (c.firstType >= 0)
            first.type = c.firstType;
        const fingerprint::FxSlotScene second { c.second.type, c.second.style, 12, 17, 80.0f, 50.0f, 50.0f, 50.0f, 50.0f,
                                                0, 0, c.second.target, 0 };
        EngineProcessArgs args;
        fingerprint::setProgramArgs (args, program);
        fingerprint::setSlotArgs (args, 0, first);
        if (c.second.type >= 0)
            fingerprint::setSlotArgs (args, 1, second);
        args.fxParallel = c.second.parallel;
        args.ducking = c.ducking;
        if (c.panBoth)
        {
            args.panReverbOnly = false;
            args.panX = 0.4f;
            args.panZ = -0.3f;
        }

        Block out[2] { input, input };
        for (int e = 0; e < 2; ++e)
        {
            ReverbEngine& engine = *engines[e];
            engine.fxTarget[1] = 0;
            fingerprint::setSlotMembers (engine, 0, first);
            if (c.second.type >= 0)
                fingerprint::setSlotMembers (engine, 1, second);
            engine.reset();

            EngineProcessArgs a = args;
            for (int start = 0, k = 0; start < total; ++k)
            {
                if (start >= 6000)
                {
                    a.fxDepth = 0.7f;
                    a.fxMod = 0.8f;
                    a.fx2Tone = 0.2f;
                }
                a.fx2Enabled = args.fx2Enabled && start < 12000;
                engine.fxTarget[0] = start >= 15000 && start < 24000 ? 0 : 2;
                if (start >= 30000)
                    a.algorithm = args.algorithm == 4 ? 5 : 4;
                const int n = std::min (cuts[k % 4], total - start);
                const auto at = static_cast<std::size_t> (start);
                EXPECT_NO_ALLOCATION (processEngine (engine, out[e].left.data() + at, out[e].right.data() + at, n, a));
                start += n;
            }
        }
        for (std::size_t i = 0; i < static_cast<std::size_t> (total); ++i)
        {
            ASSERT_EQ (std::memcmp (&out[0].left[i], &out[1].left[i], sizeof (float)), 0) << "sample " << i;
            ASSERT_EQ (std::memcmp (&out[0].right[i], &out[1].right[i], sizeof (float)), 0) << "sample " << i;
        }
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ (engines[0]->gateOpenMeter[k], engines[1]->gateOpenMeter[k]);
    }
}
