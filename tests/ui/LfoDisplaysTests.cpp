/*
 * Feeds made-up LFO and gate states into the scope and orb components and checks what they show.
 * Each setter call is judged in one of three ways: by the stored fields, by the number of repaints
 * it triggers, or by rendering the component and probing single pixels. Many checks build on the
 * state left by the call before, so the order of calls inside a test matters and the repaint
 * counts are running totals. Two renders that match pixel for pixel show that a changed input has
 * no visible effect. The transfer curve, brightness, halving and layer size functions are also
 * checked directly with worked numbers.
 */
#include "LfoDisplays.h"

#include "Palette.h"
#include "UiTestSupport.h"
#include "fx/GateExpander.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Baseline gate state that the tests vary field by field. Styles 0 and 1 are drawn by hold and
// release, 2 and 3 by a transfer curve. The hold text is set by hand and not derived from
// holdSeconds, so a test can change either one without the other.
GateDisplayState gate (int style, bool on = true, float level = 0.6f)
{
    GateDisplayState s;
    s.isGate = true;
    s.isFxOn = on;
    s.style = style;
    s.holdSeconds = (float) gateHoldSeconds (0.5f, true, 120.0);
    s.releaseSeconds = 0.2f;
    s.thresholdDb = -30.0f;
    s.floorDb = -40.0f;
    s.openLevel = level;
    s.holdText = "1/8";
    return s;
}

// The click callback captures this, so a rig has to stay where it was built: a copy or a moved rig
// would go on counting clicks in the old object. The pixel positions in the tests assume the 300 x
// 120 size set here.
struct ScopeRig
{
    LfoScopeComponent scope;
    int clicks = 0;

    ScopeRig()
    {
        scope.setBounds (0, 0, 300, 120);
        scope.onClick = [this] { ++clicks; };
    }

    // Renders at twice the logical size, so positions given to pixelAt need the same factor of 2.
    // Without a name no snapshot is written, which suits renders that serve just for comparison.
    juce::Image render (const char* snapshot = nullptr)
    {
        auto image = uitest::renderComponent (scope, 2.0f);
        if (snapshot != nullptr)
            uitest::writeSnapshot (image, juce::String ("widgets/") + snapshot);
        return image;
    }
};
} // namespace

//==================================================================================================
// LFO scope

TEST (LfoScope, PhaseIsDrawnAtItsFractionalPartAndSmallMovesDoNotRepaint)
{
    ScopeRig rig;
    // Phase 2.25 is two whole cycles and a quarter, so it has to be stored and drawn exactly like
    // 0.25.
    rig.scope.setLfoState (0, 2.25f, 0.0f, true, true, 0);
    EXPECT_FLOAT_EQ (rig.scope.phase, 0.25f);
    const auto wrapped = rig.render ("lfo_scope_sine_on");
    rig.scope.setLfoState (0, 0.25f, 0.0f, true, true, 0);
    EXPECT_TRUE (uitest::imagesMatch (wrapped, rig.render()));

    // The marker at phase 0.25 of a sine sits at the top of the wave: plot 10.5 + 279 / 4, mid - 0.46 ph.
    const float ph = 119.0f - 34.0f, mid = 24.5f + ph / 2.0f;
    // With the 120 high scope ph is 85 and mid is 67, so the probe lies at x = 10.5 + 69.75 =
    // 80.25 and y = 67 - 39.1 = 27.9. The tolerance of 30 leaves room for antialiasing.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (wrapped, 10.5f + 279.0f * 0.25f, mid - 0.46f * ph, 2.0f), juce::Colour (0xffffea00u), 30));
    // The wave itself is stroked in the accent: its trough at phase 0.75.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (wrapped, 10.5f + 279.0f * 0.75f, mid + 0.46f * ph, 2.0f), fx1AccentColour, 40));

    // Recording starts after the renders and with phase 0.25 in place, so the counts below cover
    // state changes alone.
    auto& repaints = uitest::recordRepaints (rig.scope);
    // A step of 0.00009 is too small to repaint, while the next call, 0.0003 away from the phase
    // first drawn, is large enough. The limit lies between the two.
    rig.scope.setLfoState (0, 0.25009f, 0.0f, true, true, 0);
    EXPECT_EQ (repaints.count(), 0);
    rig.scope.setLfoState (0, 0.2503f, 0.0f, true, true, 0);
    EXPECT_EQ (repaints.count(), 1);
    // Here the phase stays put and the on flag alone changes, which has to repaint because an
    // effect that is off is drawn differently.
    rig.scope.setLfoState (0, 0.2503f, 0.0f, false, true, 0);
    EXPECT_EQ (repaints.count(), 2);
    rig.scope.setLfoState (0, 0.7f, 0.0f, false, true, 0);
    EXPECT_EQ (repaints.count(), 2) << "the phase of an effect that is off is not shown";
    // The last argument alone differs from the call before, and that is enough to repaint even
    // while the effect is off.
    rig.scope.setLfoState (0, 0.7f, 0.0f, false, true, 1);
    EXPECT_EQ (repaints.count(), 3);
}

TEST (LfoScope, ClicksOpenTheMenuOnlyInLfoModeWithoutDragInsideAndWhenClickable)
{
    ScopeRig rig;
    rig.scope.setLfoState (3, 0.1f, 0.0f, true, true, 0);
    uitest::click (rig.scope, { 100.0f, 60.0f });
    EXPECT_EQ (rig.clicks, 1);

    // Two releases are tried: one inside the scope after a 40 px drag, and one at x = 350, beyond
    // the 300 px width. Neither may add to the count.
    uitest::drag (rig.scope, { 100.0f, 60.0f }, { 140.0f, 60.0f });
    rig.scope.mouseUp (uitest::makeMouseEvent (rig.scope, { 350.0f, 60.0f }));
    EXPECT_EQ (rig.clicks, 1) << "a dragged or outside release opens nothing";

    rig.scope.setLfoState (3, 0.1f, 0.0f, true, false, 0);
    uitest::click (rig.scope, { 100.0f, 60.0f });
    EXPECT_EQ (rig.clicks, 1);

    rig.scope.setLfoState (3, 0.1f, 0.0f, true, true, 0);
    // The LFO state just above is clickable, so it must be gate mode that swallows this click.
    rig.scope.setGateState (gate (0));
    uitest::click (rig.scope, { 100.0f, 60.0f });
    EXPECT_EQ (rig.clicks, 1) << "gate mode ignores clicks even while clickable";
    EXPECT_TRUE (rig.scope.getTooltip().startsWith ("The gate: how it opens"));

    // Clearing isGate hands the scope back to the LFO. No setLfoState call follows, so the click
    // further down also shows that the clickable flag survived the time in gate mode.
    auto off = gate (0);
    off.isGate = false;
    rig.scope.setGateState (off);
    EXPECT_TRUE (rig.scope.getTooltip().startsWith ("The LFO of this FX over one cycle"));
    uitest::click (rig.scope, { 100.0f, 60.0f });
    EXPECT_EQ (rig.clicks, 2);
}

TEST (GateDisplay, TransferCurveMeetsTheDiagonalThreeDecibelsAboveTheThresholdAndRespectsTheFloor)
{
    // Threshold 0: at 0 dB input the curve lies 0.75 k below the diagonal.
    EXPECT_FLOAT_EQ (gateTransferOutputDb (0.0f, 0.0f, -60.0f, 2), -1.125f);
    // k is the ratio minus one: 1.5 for style 2 (2.5 : 1) and 3 for style 3 (4 : 1). At the
    // threshold the output is therefore 0.75 x 1.5 = 1.125 dB or 0.75 x 3 = 2.25 dB under the
    // input.
    EXPECT_FLOAT_EQ (gateTransferOutputDb (0.0f, 0.0f, -60.0f, 3), -2.25f);
    // Steps of 0.5 are exact in binary, so the loop really ends on 0 dB. The first check keeps the
    // whole range under the diagonal, as the curve meets it at +3 dB here; the second limits the
    // reduction to the 12 dB floor.
    for (float in = -60.0f; in <= 0.0f; in += 0.5f)
    {
        EXPECT_LT (gateTransferOutputDb (in, 0.0f, -60.0f, 2), in) << in;
        EXPECT_GE (gateTransferOutputDb (in, 0.0f, -12.0f, 3), in - 12.0f) << in;
    }
    // Threshold -60: on the diagonal from -57 dB input upward, below it just under.
    EXPECT_FLOAT_EQ (gateTransferOutputDb (-57.0f, -60.0f, -60.0f, 2), -57.0f);
    EXPECT_FLOAT_EQ (gateTransferOutputDb (-20.0f, -60.0f, -60.0f, 3), -20.0f);
    EXPECT_LT (gateTransferOutputDb (-57.5f, -60.0f, -60.0f, 2), -57.5f);
    // Below the knee: the full ratio slope k, down to the floor.
    EXPECT_FLOAT_EQ (gateTransferOutputDb (-40.0f, -30.0f, -60.0f, 2), -55.0f);
    // The slope alone would take off 3 x 10 = 30 dB, but the floor of -20 stops it at 20 dB,
    // giving -60. The floor is relative to the input and is not an absolute output level.
    EXPECT_FLOAT_EQ (gateTransferOutputDb (-40.0f, -30.0f, -20.0f, 3), -60.0f);
}

TEST (GateDisplay, RightTextShowsTheRatioOrTheHold)
{
    // All four states carry the hold text "1/8", so the last two cases also show that the expander
    // styles ignore it.
    const std::pair<int, const char*> cases[] = { { 0, "1/8" }, { 1, "1/8" }, { 2, "2.5 : 1" }, { 3, "4 : 1" } };
    for (const auto& [style, text] : cases)
        EXPECT_EQ (LfoScopeComponent::gateNoteText (gate (style)), text) << style;
}

TEST (GateDisplay, RendersEachStyleAndItsLevelBar)
{
    ScopeRig rig;
    const char* names[] = { "gate_classic", "gate_reverse", "gate_expander", "gate_tail_tightener" };
    for (int style = 0; style < 4; ++style)
    {
        rig.scope.setGateState (gate (style));
        const auto image = rig.render (names[style]);
        // The level bar (x = w + 0.5 - 18, 8 wide) is lit in the accent at its bottom, dark at its top.
        const float barX = 299.5f - 18.0f + 4.0f, bottom = 24.5f + 85.0f;
        // The bar spans y = 24.5 to 109.5. The probes at 104.5 and 30 lie near its two ends, on
        // either side of an open level of 0.6.
        EXPECT_GT (uitest::pixelAt (image, barX, bottom - 5.0f, 2.0f).getBlue(), 0xa0) << style;
        EXPECT_LT (uitest::pixelAt (image, barX, 30.0f, 2.0f).getBlue(), 0x40) << style;
        // Expander styles follow the diagonal above the threshold (-30 dB): at -10 dB in, -10 dB out.
        if (style >= 2)
        {
            // The plot runs from -60 to 0 dB, so -10 dB is 50/60 of the way along both axes: x =
            // 231.3, y = 38.7. It is 265 px wide here, against 279 in LFO mode.
            EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 10.5f + 265.0f * 50.0f / 60.0f, bottom - 85.0f * 50.0f / 60.0f, 2.0f),
                                         fx1AccentColour, 40)) << style;
        }
    }

    // Nearly closed or switched off: an empty bar; a hold of 0 is drawn as 1 ms.
    auto s = gate (0, true, 0.0f);
    rig.scope.setGateState (s);
    const auto empty = rig.render();
    // A level of 0.002 must give the same picture as 0, so the bar has a small dead zone at its
    // bottom.
    s.openLevel = 0.002f;
    rig.scope.setGateState (s);
    EXPECT_TRUE (uitest::imagesMatch (empty, rig.render()));

    // The level of 0.9 would be plain to see if the gate were on. Matching the render at level 0
    // shows that the off state hides it.
    auto off = gate (1, false, 0.9f);
    rig.scope.setGateState (off);
    const auto offImage = rig.render ("gate_reverse_off");
    off.openLevel = 0.0f;
    rig.scope.setGateState (off);
    EXPECT_TRUE (uitest::imagesMatch (offImage, rig.render()));

    s.holdSeconds = 0.0f;
    s.releaseSeconds = 0.0f;
    rig.scope.setGateState (s);
    const auto zero = rig.render ("gate_classic_zero_hold");
    // Hold and release are raised together, so this comparison covers the lower limit of both
    // times.
    s.holdSeconds = 0.001f;
    s.releaseSeconds = 0.001f;
    rig.scope.setGateState (s);
    EXPECT_TRUE (uitest::imagesMatch (zero, rig.render()));
}

TEST (GateDisplay, RepaintsOnShapeChangesAndLevelMovesAboveTheThreshold)
{
    ScopeRig rig;
    rig.scope.setGateState (gate (0, true, 0.5f));
    auto& repaints = uitest::recordRepaints (rig.scope);

    // 0.50390625 is 0.5 + 1/256, which a float holds exactly, so the step of 0.00390625 stays
    // under the 0.004 limit without rounding noise.
    auto s = gate (0, true, 0.50390625f); // within 0.004, exactly
    rig.scope.setGateState (s);
    EXPECT_EQ (repaints.count(), 0);
    s.openLevel = 0.51f;
    rig.scope.setGateState (s);
    EXPECT_EQ (repaints.count(), 1);
    // Both changes are below their own tolerance, and together they must not add up to a repaint.
    s.holdSeconds += 0.00005f;
    s.thresholdDb += 0.005f;
    rig.scope.setGateState (s);
    EXPECT_EQ (repaints.count(), 1);
    // This brings the threshold to 0.015 dB above the value last painted, which is enough to count
    // as a new shape.
    s.thresholdDb += 0.01f;
    rig.scope.setGateState (s);
    EXPECT_EQ (repaints.count(), 2);
    s.holdText = "1/4";
    rig.scope.setGateState (s);
    EXPECT_EQ (repaints.count(), 3);

    // Outside gate mode a level move alone repaints nothing.
    s.isGate = false;
    rig.scope.setGateState (s);
    EXPECT_EQ (repaints.count(), 4);
    s.openLevel = 0.9f;
    rig.scope.setGateState (s);
    EXPECT_EQ (repaints.count(), 4);
}

//==================================================================================================
// LED orb

TEST (LedOrb, BrightnessFollowsTheLfoByPowerOnePointThreeFive)
{
    EXPECT_FLOAT_EQ (LfoLedOrbitalComponent::lfoBrightness (-1.0f), 0.0f);
    EXPECT_FLOAT_EQ (LfoLedOrbitalComponent::lfoBrightness (1.0f), 1.0f);
    // The LFO range -1 to 1 is mapped to 0 to 1 before the power is taken, so the middle gives 0.5
    // ^ 1.35, about 0.39, and not 0.5. The input of 7 shows the clamp.
    EXPECT_FLOAT_EQ (LfoLedOrbitalComponent::lfoBrightness (0.0f), std::pow (0.5f, 1.35f));
    EXPECT_FLOAT_EQ (LfoLedOrbitalComponent::lfoBrightness (7.0f), 1.0f);
}

TEST (LedOrb, RepaintsOnVisibleBrightnessChangesAndOnceWhenLeavingGateMode)
{
    LfoLedOrbitalComponent orb;
    orb.setBounds (0, 0, 22, 22);
    auto& repaints = uitest::recordRepaints (orb);

    orb.setLfoState (true, 3, 1.5f, 2.25f, 0.0f, 0.0f);
    EXPECT_EQ (repaints.count(), 1);
    EXPECT_FLOAT_EQ (orb.phase, 0.5f);
    EXPECT_FLOAT_EQ (orb.beatPhase, 0.25f);
    // The phases jump back to 0 here too, yet nothing is repainted: with the orb on, the
    // brightness decides. It moves by about 0.0005 here, and by about 0.05 when the value goes to
    // 0.1.
    orb.setLfoState (true, 3, 0.0f, 0.0f, 0.001f, 0.0f);
    EXPECT_EQ (repaints.count(), 1) << "a move of less than 0.004 in brightness";
    orb.setLfoState (true, 3, 0.0f, 0.0f, 0.1f, 0.0f);
    EXPECT_EQ (repaints.count(), 2);
    orb.setLfoState (false, 3, 0.0f, 0.0f, 0.9f, 0.0f);
    EXPECT_EQ (repaints.count(), 3);
    orb.setLfoState (false, 3, 0.0f, 0.0f, -0.9f, 0.0f);
    EXPECT_EQ (repaints.count(), 3) << "an orb that is off shows no brightness";

    orb.setGateLevel (false, 0.5f);
    EXPECT_EQ (repaints.count(), 4) << "entering gate mode repaints";
    EXPECT_TRUE (orb.isGateMode);
    // The gate is off, so a new level changes nothing that can be seen.
    orb.setGateLevel (false, 0.7f);
    EXPECT_EQ (repaints.count(), 4);
    orb.setLfoState (false, 3, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (repaints.count(), 5) << "leaving gate mode repaints even with the same (off) brightness";
    EXPECT_FALSE (orb.isGateMode);
}

TEST (LedOrb, HalvingAveragesTwoByTwoBoxesAndDropsTheOddEdge)
{
    juce::Image source (juce::Image::ARGB, 5, 3, true);
    // Red encodes column and row, green the row alone, so a wrong box or swapped axes would change
    // the averages. The odd size leaves column 4 and row 2 without a partner.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 40 + y), (juce::uint8) (y * 50), 7, (juce::uint8) 255));
    const auto half = halveImage (source);
    ASSERT_EQ (half.getWidth(), 2);
    ASSERT_EQ (half.getHeight(), 1);
    // Pixel (1, 0) averages source columns 2, 3 and rows 0, 1: red (80 + 120 + 81 + 121 + 2) / 4 = 101.
    EXPECT_EQ (half.getPixelAt (1, 0).getRed(), 101);
    EXPECT_EQ (half.getPixelAt (1, 0).getGreen(), 25); // (0 + 0 + 50 + 50 + 2) / 4
    EXPECT_EQ (half.getPixelAt (0, 0).getBlue(), 7);
    EXPECT_EQ (half.getPixelAt (0, 0).getAlpha(), 255);

    // Halving 1 x 1 would give an empty image, so the size stays at one pixel.
    EXPECT_EQ (halveImage (juce::Image (juce::Image::ARGB, 1, 1, true)).getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
}

TEST (LedOrb, SkinLayerSizesAreClampedToEightAndTwoThousandFortyEight)
{
    EXPECT_EQ (LfoLedOrbitalComponent::skinLayerTargetSize (10.0f, 1.0f), 10);
    EXPECT_EQ (LfoLedOrbitalComponent::skinLayerTargetSize (4.0f, 1.0f), 8);
    EXPECT_EQ (LfoLedOrbitalComponent::skinLayerTargetSize (300.0f, 8.0f), 2048);
    EXPECT_EQ (LfoLedOrbitalComponent::skinLayerTargetSize (10.0f, 100.0f), 160); // scale clamped to 16
    EXPECT_EQ (LfoLedOrbitalComponent::skinLayerTargetSize (100.0f, 0.01f), 25);  // and to 0.25

    LfoLedOrbitalComponent orb;
    // The bounds are not square on purpose: the layer size of 10 follows the shorter side.
    orb.setBounds (0, 0, 10, 14);
    juce::Image base (juce::Image::ARGB, 64, 64, true);
    base.clear (base.getBounds(), juce::Colours::red);
    orb.skins[0].off = base;
    uitest::renderComponent (orb, 1.0f);
    EXPECT_EQ (orb.layerCache[0].size, 10);
    EXPECT_EQ (orb.layerCache[0].image.getWidth(), 10);
    // Rendering at twice the scale must replace the cached 10 px layer by one of 20 px; keeping
    // the old one would blur the orb.
    uitest::renderComponent (orb, 2.0f);
    EXPECT_EQ (orb.layerCache[0].size, 20);
}

TEST (LedOrb, GlowOnlySkinFallsBackToTheVectorOrbAndAnOffOnlySkinDrawsTheBase)
{
    LfoLedOrbitalComponent orb;
    orb.setBounds (0, 0, 44, 44);
    orb.isSecondSlot = true;
    orb.setLfoState (true, 0, 0.0f, 0.0f, 0.6f, 0.0f);
    const auto vector = uitest::renderComponent (orb, 2.0f);
    uitest::writeSnapshot (vector, "widgets/led_orb_fx2_on");

    juce::Image red (juce::Image::ARGB, 32, 32, true), green (juce::Image::ARGB, 32, 32, true);
    red.clear (red.getBounds(), juce::Colours::red);
    green.clear (green.getBounds(), juce::Colours::lime);
    // The second slot reads skins[1]. A glow without a base cannot stand alone, so the picture has
    // to equal the vector render made before any skin was set.
    orb.skins[1].glow = green;
    EXPECT_TRUE (uitest::imagesMatch (vector, uitest::renderComponent (orb, 2.0f)));

    orb.skins[1].off = red;
    const auto based = uitest::renderComponent (orb, 2.0f);
    // Glow at opacity e x e over the red base, e = 0.3 + 0.7 b.
    const float e = 0.3f + 0.7f * LfoLedOrbitalComponent::lfoBrightness (0.6f);
    const auto centre = uitest::pixelAt (based, 22.0f, 22.0f, 2.0f);
    EXPECT_NEAR (centre.getGreen(), e * e * 255.0f, 4.0f);
    EXPECT_NEAR (centre.getRed(), (1.0f - e * e) * 255.0f, 4.0f);

    orb.skins[1].glow = {};
    orb.layerCache[5] = {};
    const auto baseOnly = uitest::renderComponent (orb, 2.0f);
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (baseOnly, 22.0f, 22.0f, 2.0f), juce::Colours::red, 2));

    orb.setLfoState (false, 0, 0.0f, 0.0f, 0.6f, 0.0f);
    // Without its skin the second slot goes back to the vector orb. From here on pictures are
    // written for viewing and nothing is compared.
    orb.skins[1] = {};
    uitest::writeSnapshot (uitest::renderComponent (orb, 2.0f), "widgets/led_orb_fx2_off");
    orb.isSecondSlot = false;
    orb.setGateLevel (true, 1.0f);
    uitest::writeSnapshot (uitest::renderComponent (orb, 2.0f), "widgets/led_orb_fx1_gate_open");
}
