/*
 * Drives an FxSlotEngine directly, one sample at a time, and checks both what it outputs and the
 * state it exposes. The crossfade tests first run one type so that it becomes the running one,
 * then ask for another type or style and follow the fade through fading out, holding, fading in
 * and steady. The rest cover pass-through, knob smoothing, hostile values, line sizes and
 * clearing. Slots are built before an allocation guard starts, because preparing one needs memory
 * while processing, resetting and clearing must not.
 */
#include "AllocationGuard.h"
#include "Denormals.h"
#include "fx/FxSlotEngine.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Plain integers, because processSample takes the type as an int and is also tested with values
// outside the enum.
constexpr int orbit = static_cast<int> (FxType::orbit3D);
constexpr int gateType = static_cast<int> (FxType::gate);
constexpr int chorusType = static_cast<int> (FxType::chorus);
constexpr int phaserType = static_cast<int> (FxType::phaser);

std::unique_ptr<FxSlotEngine> makeSlot (double rate)
{
    auto slot = std::make_unique<FxSlotEngine>();
    slot->prepare (rate);
    return slot;
}

struct Out
{
    float left = 0.0f, right = 0.0f;
};

// Feeds the same value to both channels after one LFO step. Synced wave 0 has a depth scale of 1,
// so the depth argument acts unscaled.
Out process (FxSlotEngine& slot, int type, float depth = 1.0f, float in = 1.0f)
{
    Out o;
    slot.advanceLfo (true, 6, 0, 120.0);
    slot.processSample (in, in, type, true, 0, depth, 0.5f, 0.5f, 0.16f, 0.5f, &o.left, &o.right);
    return o;
}

// Writes straight into the lines without processing a sample, so the crossfade state and the
// running type stay as they were.
void fillMainLines (FxSlotEngine& slot, int samples, float value)
{
    for (int i = 0; i < samples; ++i)
        for (auto& line : slot.mainLines)
            line.write (value);
}

// Scans the full length rather than the recent part, so one leftover sample anywhere makes it
// fail.
bool lineIsSilent (const DelayLine& line)
{
    for (int i = 0; i < line.length; ++i)
        if (! vesmer::exactlyEqual (line.buffer[static_cast<std::size_t> (i)], 0.0f))
            return false;
    return true;
}
} // namespace

// Types 10 and 11 make no sound of their own in the slot, so a switch between them shows the bare
// crossfade envelope: the input times 0.65 + 0.35 s, with s the smoothstep of the fade gain.
TEST (FxSlotCrossfade, FadesOutHoldsAndFadesInOnTime)
{
    testsupport::ScopedFlushDenormals ftz;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto slot = makeSlot (rate);
        // The 200 ms outlast the 122 ms switch (12 + 80 + 30), leaving a steady tail to check. At
        // 48 kHz that is 9600 samples against 5856.
        std::vector<float> out (static_cast<std::size_t> (0.2 * rate));
        {
            testsupport::ScopedAllocationGuard guard;
            // The first type a fresh slot sees starts at full gain, so orbit has to be running
            // before the gate can cause a fade.
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ (process (*slot, orbit).left, 1.0f);

            // More than the longest cleared span, 9600 samples at 96 kHz, so that older samples
            // remain to show where the clearing stops.
            fillMainLines (*slot, 20000, 1.0f);

            for (auto& sample : out)
                sample = process (*slot, gateType).left;
        }

        std::size_t i = 0;
        int fadeOut = 0, hold = 0, fadeIn = 0;
        // One index walks through all the phases, each loop starting where the last one stopped.
        // The fade must begin with the very sample that asks for the new type, so even the first
        // output is below 1.
        for (; i < out.size() && out[i] > 0.65f; ++i)
        {
            ASSERT_LT (out[i], 1.0f);
            if (i > 0)
            {
                ASSERT_LT (out[i], out[i - 1]);
            }
            ++fadeOut;
        }
        // At gain 0 the smoothstep is exactly 0, which leaves the bare 0.65 and allows an exact
        // comparison.
        for (; i < out.size() && vesmer::exactlyEqual (out[i], 0.65f); ++i)
            ++hold;
        const std::size_t fadeInStart = i;
        for (; i < out.size() && out[i] < 1.0f; ++i)
        {
            ASSERT_GT (out[i], 0.65f);
            ++fadeIn;
        }
        for (; i < out.size(); ++i)
            ASSERT_EQ (out[i], 1.0f);

        // At 48 kHz the three phases last 576, 3840 and 1440 samples. Other rates give fractions,
        // such as 529.2 at 44.1 kHz, hence the tolerance of one.
        EXPECT_NEAR (fadeOut, 0.012 * rate, 1.0);
        // The last fade-out step can round to the hold level itself.
        EXPECT_NEAR (hold, static_cast<int> (0.08 * rate), 1.0);
        EXPECT_NEAR (fadeIn, 0.03 * rate, 1.0);

        // Smoothstep in: a third of the way through, g = 1/3.
        const auto third = fadeInStart + static_cast<std::size_t> (fadeIn / 3) - 1;
        // The first fade-in sample already carries one step, so the sample at index 479 of 1440
        // has had 480 steps and g = 1/3. The smoothstep is then 7/27, or about 0.259, and the
        // output about 0.741.
        const float g = static_cast<float> (fadeIn / 3) / static_cast<float> (0.03 * rate);
        EXPECT_NEAR (out[third], 0.65f + 0.35f * g * g * (3.0f - 2.0f * g), 1e-4f);

        // The hold zeroed the last 100 ms of the delay lines and nothing older.
        const auto clearSamples = static_cast<float> (static_cast<int> (0.1 * rate));
        for (const auto& line : slot->mainLines)
        {
            // A cubic read blends neighbouring samples, so the checks stay three samples clear of
            // the boundary: 4797 and 4803 around 4800 at 48 kHz.
            EXPECT_EQ (line.readCubic (1.0f), 0.0f);
            EXPECT_EQ (line.readCubic (clearSamples - 3.0f), 0.0f);
            EXPECT_EQ (line.readCubic (clearSamples + 3.0f), 1.0f);
        }
        EXPECT_EQ (slot->crossfadeState, static_cast<int> (FadeSwitchState::steady));
        EXPECT_EQ (slot->runningType, gateType);
    }
}

TEST (FxSlotCrossfade, StyleChangeOfTheRunningTypeCrossfades)
{
    auto slot = makeSlot (48000.0);
    testsupport::ScopedAllocationGuard guard;
    process (*slot, chorusType);
    // The code packs type and style as type * 4 + style, so a new style of the running type counts
    // as a change just as a new type does.
    ASSERT_EQ (slot->runningCode, chorusType * 4);

    slot->chorusStyle = static_cast<int> (ChorusStyle::dimension);
    process (*slot, chorusType);
    EXPECT_EQ (slot->crossfadeState, static_cast<int> (FadeSwitchState::fadingOut));
    EXPECT_EQ (slot->activeStyles[2], 0); // the old style plays while it fades

    // The new style is taken over only when the fade-out ends, so its code and active style appear
    // together with the hold.
    while (slot->crossfadeState == static_cast<int> (FadeSwitchState::fadingOut))
        process (*slot, chorusType);
    EXPECT_EQ (slot->crossfadeState, static_cast<int> (FadeSwitchState::holding));
    EXPECT_EQ (slot->activeStyles[2], static_cast<int> (ChorusStyle::dimension));
    EXPECT_EQ (slot->runningCode, chorusType * 4 + 2);
}

TEST (FxSlotCrossfade, StyleOfAnIdleTypeChangesSilently)
{
    auto slot = makeSlot (48000.0);
    testsupport::ScopedAllocationGuard guard;
    process (*slot, orbit);
    // Nothing of the phaser is heard while orbit runs, so the next sample can adopt its style
    // without a fade.
    slot->phaserStyle = static_cast<int> (PhaserStyle::vibe);
    process (*slot, orbit);
    EXPECT_EQ (slot->crossfadeState, static_cast<int> (FadeSwitchState::steady));
    EXPECT_EQ (slot->activeStyles[3], static_cast<int> (PhaserStyle::vibe));
}

TEST (FxSlotCrossfade, InaudibleSlotSwitchesAtOnce)
{
    auto slot = makeSlot (48000.0);
    testsupport::ScopedAllocationGuard guard;
    // Makes orbit the running type, so that the chorus below is a real change and not a first
    // start.
    process (*slot, orbit, 0.0f);
    fillMainLines (*slot, 10000, 1.0f);

    // A depth of exactly 0.0005 still counts as inaudible. The switch then skips all fade phases
    // and takes effect within this one call.
    const auto o = process (*slot, chorusType, 0.0005f, 0.3f);
    EXPECT_EQ (o.left, 0.3f); // an inaudible slot passes its input
    EXPECT_EQ (slot->crossfadeState, static_cast<int> (FadeSwitchState::steady));
    EXPECT_EQ (slot->runningType, chorusType);
    // Ten samples back lies inside the stretch filled with ones, so a zero shows that the
    // immediate switch cleared the old history too.
    EXPECT_EQ (slot->mainLines[0].readCubic (10.0f), 0.0f);
}

TEST (FxSlotCrossfade, ChangeDuringTheFadeInTurnsItAround)
{
    auto slot = makeSlot (48000.0);
    testsupport::ScopedAllocationGuard guard;
    process (*slot, orbit);
    process (*slot, gateType);
    while (slot->crossfadeState != static_cast<int> (FadeSwitchState::fadingIn))
        process (*slot, gateType);
    // The full fade-in takes 1440 samples here. The loop above may already have taken a step,
    // hence the loose tolerance on the gain.
    for (int i = 0; i < 720; ++i) // half of the fade-in
        process (*slot, gateType);
    const float gain = slot->crossfadeGain;
    ASSERT_NEAR (gain, 0.5f, 0.01f);

    process (*slot, orbit);
    EXPECT_EQ (slot->crossfadeState, static_cast<int> (FadeSwitchState::fadingOut));
    // The fade turns round from the gain it had reached, without a jump: one fade-out step, about
    // 1/576, takes 0.5 to roughly 0.498.
    EXPECT_NEAR (slot->crossfadeGain, gain - slot->fadeOutStep, 1e-6f);
    EXPECT_EQ (slot->runningType, gateType); // the fading type keeps playing
}

TEST (FxSlotCrossfade, ChangeDuringTheHoldRestartsIt)
{
    auto slot = makeSlot (48000.0);
    testsupport::ScopedAllocationGuard guard;
    process (*slot, orbit);
    while (slot->crossfadeState != static_cast<int> (FadeSwitchState::holding))
        process (*slot, gateType);
    // Well inside the 3840-sample hold, so the next change still meets a holding slot.
    for (int i = 0; i < 1000; ++i)
        process (*slot, gateType);

    // The gain is already 0, so the newer type replaces the waiting one at once, with no second
    // fade-out. The full hold starts over and this sample uses up its first count.
    process (*slot, chorusType);
    EXPECT_EQ (slot->runningType, chorusType);
    EXPECT_EQ (slot->holdCounter, slot->holdSamples - 1);
}

TEST (FxSlotCrossfade, FirstSampleAfterResetRunsAtFullGain)
{
    auto slot = makeSlot (48000.0);
    process (*slot, orbit);
    process (*slot, gateType); // mid-fade
    EXPECT_NO_ALLOCATION (slot->reset());

    // Without the reset this sample would continue the fade and come out below its input. After
    // it, the gate enters as a first type, at full gain.
    const auto o = process (*slot, gateType, 1.0f, 0.5f);
    EXPECT_EQ (o.left, 0.5f);
    EXPECT_EQ (slot->crossfadeState, static_cast<int> (FadeSwitchState::steady));
    EXPECT_EQ (slot->crossfadeGain, 1.0f);
    EXPECT_EQ (slot->runningType, gateType);
}

TEST (FxSlotCrossfade, KnobsFreezeWhileTheOldTypeFadesOut)
{
    auto slot = makeSlot (48000.0);
    testsupport::ScopedAllocationGuard guard;
    Out o;
    // Calls the slot directly because the helper fixes the knobs. The second call asks for a new
    // type with other knobs, and the held values must remain those of the first.
    slot->processSample (1.0f, 1.0f, orbit, true, 0, 1.0f, 0.2f, 0.3f, 0.4f, 0.6f, &o.left, &o.right);
    slot->processSample (1.0f, 1.0f, gateType, true, 0, 1.0f, 0.9f, 0.9f, 0.9f, 0.9f, &o.left, &o.right);
    EXPECT_EQ (slot->heldKnobs[0], 0.2f);
    EXPECT_EQ (slot->heldKnobs[3], 0.6f);
}

TEST (FxSlot, TypesWithoutSoundOfTheirOwnPassTheInput)
{
    testsupport::ScopedFlushDenormals ftz;
    // The type stays the same from the first sample, so no fade colours the output and it can be
    // compared exactly, although the depth of 0.7 makes the slot audible.
    for (int type : { orbit, gateType })
    {
        auto slot = makeSlot (48000.0);
        testsupport::ScopedAllocationGuard guard;
        for (int i = 0; i < 2000; ++i)
        {
            const float l = std::sin (0.01f * static_cast<float> (i)), r = std::cos (0.013f * static_cast<float> (i));
            Out o;
            slot->advanceLfo (false, 0, 0, 120.0);
            slot->processSample (l, r, type, i % 2 == 0, i % 20, 0.7f, 0.9f, 0.1f, 1.0f, 0.0f, &o.left, &o.right);
            ASSERT_EQ (o.left, l);
            ASSERT_EQ (o.right, r);
        }
    }
}

TEST (FxSlot, DepthScaleFollowsTheWaveInUse)
{
    struct Case
    {
        bool sync;
        int wave;
        float scale;
    };
    // Synced waves outside the range act like the nearest end: -2 scales as 0 does, and 99 as 19
    // does. Without sync the wave has no influence and the scale stays at 2.618034.
    const Case cases[] = { { true, 0, 1.0f },       { true, 16, 2.5f },  { true, 17, 2.618034f },
                           { true, 19, 1.295f },    { true, 99, 1.295f }, { true, -2, 1.0f },
                           { false, 0, 2.618034f }, { false, 16, 2.618034f } };
    auto slot = makeSlot (48000.0);
    for (const auto& c : cases)
    {
        Out o;
        slot->processSample (0.1f, 0.1f, 0, c.sync, c.wave, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, &o.left, &o.right);
        EXPECT_EQ (slot->depthScale, c.scale) << c.sync << " " << c.wave;
    }
}

TEST (FxSlot, StyledKnobsJumpOnEntryThenGlide)
{
    auto slot = makeSlot (48000.0);
    slot->chorusStyle = static_cast<int> (ChorusStyle::tape);
    // Kept to show that the jump on entry leaves the smoothing coefficient itself unchanged.
    const float smoothing = slot->knobSmoothing;
    Out o;
    testsupport::ScopedAllocationGuard guard;
    slot->processSample (0.1f, 0.1f, chorusType, true, 0, 1.0f, 0.9f, 0.2f, 0.3f, 0.4f, &o.left, &o.right);
    EXPECT_EQ (slot->smoothedKnobs[0], 0.9f);
    EXPECT_EQ (slot->smoothedKnobs[3], 0.4f);
    EXPECT_FALSE (slot->styleKnobsReset);
    EXPECT_EQ (slot->knobSmoothing, smoothing);

    slot->processSample (0.1f, 0.1f, chorusType, true, 0, 1.0f, 0.1f, 0.2f, 0.3f, 0.4f, &o.left, &o.right);
    // From the second sample on, a knob covers a fixed fraction of the remaining distance: here
    // the smoothing coefficient times -0.8, starting from 0.9.
    EXPECT_NEAR (slot->smoothedKnobs[0], 0.9f + smoothing * (0.1f - 0.9f), 1e-6f);
}

// Whatever arrives, every type gives finite output and nothing allocates.
TEST (FxSlot, BrokenInputNeverGivesNonFiniteOutput)
{
    testsupport::ScopedFlushDenormals ftz;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float samples[] = { 0.5f, nan, inf, -inf, 1.0e30f, -3.0f, 1.0e-40f };
    const float knobs[] = { 0.5f, nan, inf, -inf, 1.0e30f, -2.0f, 0.0f, 1.0f };
    // The range reaches past the known types at both ends, and the styles derived from it also
    // leave their valid range.
    for (int type = -3; type <= 14; ++type)
    {
        // One slot serves all 4000 samples of a type, so a bad value that lodged in a filter or
        // delay line would show in later output.
        auto slot = makeSlot (48000.0);
        slot->filterStyle = type;
        slot->flangerStyle = -type;
        slot->chorusStyle = 2 * type;
        slot->phaserStyle = 99;
        testsupport::ScopedAllocationGuard guard;
        for (int i = 0; i < 4000; ++i)
        {
            // Seven samples against eight knob values share no common factor, so every pairing
            // comes up within 56 samples.
            const float x = samples[i % 7];
            const float k = knobs[i % 8];
            // Two groups of eight samples in three run at full depth, so the effect is really
            // heard and not bypassed by a broken depth.
            const float depth = (i / 8) % 3 == 0 ? knobs[(i / 3) % 8] : 1.0f;
            Out o;
            slot->keyInput = x;
            slot->advanceLfo (i % 3 != 0, i % 21 - 2, i % 25 - 3, 120.0);
            slot->processSample (x, -x, type, i % 3 != 0, i % 25 - 3, depth, k, knobs[(i + 1) % 8],
                                 knobs[(i + 2) % 8], knobs[(i + 3) % 8], &o.left, &o.right);
            ASSERT_TRUE (std::isfinite (o.left) && std::isfinite (o.right)) << "type " << type << " sample " << i;
        }
    }
}

TEST (FxSlot, PrepareSizesTheLinesForTheHighestRate)
{
    auto slot = makeSlot (192000.0);
    // At 192 kHz this gives 691472 samples for a main line and 4880 for a phaser line.
    EXPECT_EQ (slot->mainLines[0].length, 272 + static_cast<int> (3.6 * 192000.0));
    EXPECT_EQ (slot->phaserLines[1][9].length, 80 + static_cast<int> (0.025 * 192000.0));

    auto small = makeSlot (8000.0);
    // At 8 kHz the phaser formula gives only 80 + 200 = 280, so the minimum length of 512 applies.
    EXPECT_EQ (small->phaserLines[0][0].length, 512);

    // Running slower than prepared needs no new memory.
    EXPECT_NO_ALLOCATION (slot->setSampleRate (44100.0));
    EXPECT_EQ (slot->holdSamples, static_cast<int> (0.08 * 44100.0));
    // Rates below 8 kHz are raised to 8 kHz, which the stored rate shows.
    EXPECT_NO_ALLOCATION (slot->setSampleRate (100.0));
    EXPECT_EQ (slot->sampleRate, 8000.0);
}

TEST (FxSlot, ClearStepClearsEveryLineUnderItsBudget)
{
    auto slot = makeSlot (8000.0);
    fillMainLines (*slot, 100, 0.5f);
    for (auto& channel : slot->phaserLines)
        for (auto& line : channel)
            line.write (0.25f);

    testsupport::ScopedAllocationGuard guard;
    int steps = 0;
    bool done = false;
    // Each call clears no more than its budget allows and resumes where the last one stopped. The
    // cap on steps ends the test if clearing never finishes.
    while (! done)
    {
        int budget = 4096;
        done = slot->clearStep (budget);
        ++steps;
        ASSERT_LT (steps, 100);
    }
    // Two main lines of 29072 and twenty phaser lines of 512 make 68384 samples, so finishing in
    // fewer than 16 steps would mean exceeding the budget.
    const int total = 2 * slot->mainLines[0].length + 20 * slot->phaserLines[0][0].length;
    EXPECT_GE (steps, total / 4096);
    for (const auto& line : slot->mainLines)
        EXPECT_TRUE (lineIsSilent (line));
    for (const auto& channel : slot->phaserLines)
        for (const auto& line : channel)
            EXPECT_TRUE (lineIsSilent (line));

    // With everything cleared, a further call reports completion at once and uses none of the
    // budget.
    int budget = 10;
    EXPECT_TRUE (slot->clearStep (budget));
    EXPECT_EQ (budget, 10);
}

TEST (FxSlot, EnteringTheClassicPhaserClearsItsAllpasses)
{
    // Style 0 is the classic phaser, which must start from empty lines; style 3 leaves them as
    // they are.
    for (int style : { 0, 3 })
    {
        auto slot = makeSlot (48000.0);
        slot->phaserStyle = style;
        process (*slot, orbit);
        for (auto& channel : slot->phaserLines)
            for (auto& line : channel)
                line.write (0.25f);

        process (*slot, phaserType, 0.0f); // inaudible: immediate switch
        EXPECT_EQ (lineIsSilent (slot->phaserLines[0][0]), style == 0) << style;
        EXPECT_EQ (lineIsSilent (slot->phaserLines[1][9]), style == 0) << style;
    }
}
