/*
 * Drives an open editor with clicks, parameter writes and direct calls to its callbacks, then
 * checks which controls show and what reached the parameters. State set from outside, such as
 * e.fxViewOpen or a parameter, is followed by tick() before visibility, alpha or button text is
 * read. Where no tick() stands between an action and its check, the action itself must have done
 * the work. The spy counts value changes and gestures, so it is reset right before the action
 * whose writes matter.
 */
#include "EditorTestSupport.h"

#include "ParameterMappings.h"

using editortest::EditorFixture;

namespace
{
// A left click in the middle of a control, delivered as JUCE delivers it.
void clickOn (juce::Component& c) { uitest::click (c, c.getLocalBounds().getCentre().toFloat()); }
} // namespace

using EditorViews = EditorFixture;

// Walks through one session: ducker panel, macro panel, FX view, back, and then a round trip from
// an open panel. Each stage starts from the state the one before left behind, so the order of the
// clicks is part of the test.
TEST_F (EditorViews, FxViewAndThePanelsExcludeEachOther)
{
    auto& e = open();
    tick();
    // Three knobs stand for the whole standard row; the lambda reads them afresh at each call.
    auto standardRowShown = [&e] { return e.preDelayKnob.isVisible() && e.earlyKnob.isVisible() && e.lateKnob.isVisible(); };
    EXPECT_TRUE (standardRowShown());
    EXPECT_FALSE (e.duckThreshKnob.isVisible());

    clickOn (e.duckerGearButton);
    tick();
    EXPECT_TRUE (e.duckerPanelOpen);
    EXPECT_TRUE (e.duckThreshKnob.isVisible() && e.duckRangeKnob.isVisible() && e.duckReleaseKnob.isVisible());
    EXPECT_FALSE (e.preDelayKnob.isVisible());

    // The ducker panel is still open here, so this click has to close one panel and open the
    // other. The standard row must not flash back in between, which is why the pre-delay knob and
    // its padlock are checked as well.
    clickOn (e.algoGearButton);
    tick();
    EXPECT_TRUE (e.macroPanelOpen);
    EXPECT_FALSE (e.duckerPanelOpen);
    EXPECT_FALSE (e.duckerGearButton.getToggleState()) << "the other gear is switched off";
    EXPECT_TRUE (e.algoMod1Knob.isVisible());
    EXPECT_FALSE (e.duckThreshKnob.isVisible());
    EXPECT_FALSE (e.preDelayKnob.isVisible()) << "the pre-delay row stays hidden";
    EXPECT_FALSE (e.padlocks[padlockIndex (PadlockGroup::preDelay)]->isVisible());

    // Unlike the gear clicks, this one is checked without a tick() in between: the click itself
    // must close the panel and swap the visible controls.
    clickOn (e.fxControlButton);
    EXPECT_TRUE (e.fxViewOpen);
    EXPECT_FALSE (e.macroPanelOpen || e.duckerPanelOpen) << "opening the FX view closes the panels";
    EXPECT_TRUE (e.fxControlButton.fxViewOpen);
    EXPECT_FALSE (e.algoKnob.isVisible() || e.algoMod1Knob.isVisible() || e.pannerWidget.isVisible());
    EXPECT_TRUE (e.signalPathView.isVisible() && e.lfoScope.isVisible() && e.fxTuneKnob.isVisible());
    EXPECT_FALSE (e.fx2TuneKnob.isVisible());
    EXPECT_TRUE (e.fxToggleBoxes[0].isVisible()) << "the FX column stays";

    clickOn (e.backToReverbButton);
    tick();
    EXPECT_FALSE (e.fxViewOpen);
    EXPECT_TRUE (standardRowShown()) << "leaving the FX view shows the standard row, not a panel";
    EXPECT_FALSE (e.signalPathView.isVisible());

    // The same button opens and closes the FX view. Going in from an open ducker panel and out
    // again must land on the standard row, so the panel is not remembered across the visit.
    clickOn (e.duckerGearButton);
    tick();
    clickOn (e.fxControlButton);
    clickOn (e.fxControlButton);
    tick();
    EXPECT_TRUE (standardRowShown());
}

// Choosing a slot is a matter of the editor alone: it swaps the controls of FX 1 for those of FX 2
// but must not touch a parameter, or merely looking at a slot would count as an edit in the host.
TEST_F (EditorViews, SelectedSlotDrivesTheFxColumnAndWritesNothing)
{
    auto& e = open();
    tick();
    spy.reset();
    clickOn (e.fxSlotTabs[1]);
    EXPECT_EQ (e.selectedFxSlot, 1);
    tick();
    // Counted after the tick(), so a write made while the controls are being swapped would show up
    // too.
    EXPECT_EQ (spy.valueChanges, 0);
    EXPECT_TRUE (e.fxToggleBoxes[1].isVisible() && e.fxTypeSelectors[1].isVisible() && e.fx2DepthKnob.isVisible());
    EXPECT_FALSE (e.fxToggleBoxes[0].isVisible() || e.fxTypeSelectors[0].isVisible() || e.fxDepthKnob.isVisible());

    e.fxViewOpen = true;
    tick();
    EXPECT_TRUE (e.fx2DepthViewKnob.isVisible() && e.lfoSyncViewButtons[1].isVisible() && e.fx2ToneKnob.isVisible());
    EXPECT_FALSE (e.fxDepthViewKnob.isVisible() || e.fxToneKnob.isVisible());
    EXPECT_TRUE (e.fxViewPadlocks[1]->isVisible());
    EXPECT_FALSE (e.fxViewPadlocks[0]->isVisible());
}

// The array holds four boxes per slot: 0 to 3 for FX 1 and 4 to 7 for FX 2. Visibility follows the
// FX type and filter style, while the alpha of box 5 follows the pitch mode and the slot's switch.
TEST_F (EditorViews, RingModeBoxesFollowTypeStyleAndPitchMode)
{
    auto& e = open();
    e.selectedFxSlot = 1;
    e.fxViewOpen = true;
    set ("fx2Enabled", 1.0f);
    set ("fx2Type", 5.0f); // ring modulator
    // Box 5 is dimmed in pitch modes 0 and 3 only; box 4 stays at full alpha in all five.
    const struct { int mode; bool keyDimmed; } modes[] { { 0, true }, { 1, false }, { 2, false }, { 3, true }, { 4, false } };
    for (const auto& m : modes)
    {
        set ("fx2RingPitch", (float) m.mode);
        tick();
        for (int i = 4; i < 8; ++i)
            EXPECT_TRUE (e.ringModeBoxes[i].isVisible()) << i;
        EXPECT_FALSE (e.ringModeBoxes[0].isVisible()) << "FX 1's boxes stay hidden";
        // JUCE keeps a component's alpha in 8 bits, so 0.38 comes back as 97 / 255 = 0.3804. The
        // tolerance of 0.003 covers that rounding, which is at most half a step, about 0.002.
        EXPECT_NEAR (e.ringModeBoxes[5].getAlpha(), m.keyDimmed ? 0.38f : 1.0f, 0.003f) << "pitch mode " << m.mode;
        EXPECT_NEAR (e.ringModeBoxes[4].getAlpha(), 1.0f, 0.003f);
    }
    // The loop ended in pitch mode 4, which does not dim the box, so only the factor for the
    // switched-off slot is seen here. With mode 0 below, both factors multiply: 0.45 x 0.38 =
    // 0.171.
    set ("fx2Enabled", 0.0f);
    tick();
    EXPECT_NEAR (e.ringModeBoxes[5].getAlpha(), 0.45f, 0.003f) << "key mode on, slot off";
    set ("fx2RingPitch", 0.0f);
    tick();
    EXPECT_NEAR (e.ringModeBoxes[5].getAlpha(), 0.45f * 0.38f, 0.003f);

    set ("fx2Type", 4.0f); // filter
    // Boxes 4 and 6 belong to filter style 1 alone, whereas box 7 must survive each change of
    // style.
    for (int style = 0; style < 3; ++style)
    {
        set ("fx2FilterStyle", (float) style);
        tick();
        EXPECT_EQ (e.ringModeBoxes[4].isVisible(), style == 1) << "style " << style;
        EXPECT_EQ (e.ringModeBoxes[6].isVisible(), style == 1);
        EXPECT_TRUE (e.ringModeBoxes[7].isVisible()) << "bloom with every filter style";
        EXPECT_TRUE (e.fxStyleSelectors[1].isVisible());
    }
    set ("fx2Type", 0.0f);
    tick();
    EXPECT_FALSE (e.ringModeBoxes[7].isVisible() || e.fxStyleSelectors[1].isVisible());
}

// The parameter counts from zero, so the eleventh algorithm of the first bank is value 10.
TEST_F (EditorViews, EleventhAlgorithmEggAreaShowsOnlyThereAndInTheMainView)
{
    auto& e = open();
    set ("algoBank", 0.0f);
    set ("algo", 10.0f);
    tick();
    EXPECT_TRUE (e.algo11EggButton.isVisible());
    set ("algo", 9.0f);
    tick();
    EXPECT_FALSE (e.algo11EggButton.isVisible());
    // Back to the algorithm that shows the button, so that the FX view is the only thing left that
    // can hide it.
    set ("algo", 10.0f);
    e.fxViewOpen = true;
    tick();
    EXPECT_FALSE (e.algo11EggButton.isVisible());
}

// One choice out of three is stored in two switches: button 0 sets reverb only, button 1 dry only,
// and button 2 clears both.
TEST_F (EditorViews, PanTargetsWriteEachSwitchInItsOwnGesture)
{
    auto& e = open();
    tick();
    const struct { int target; float reverbOnly, dryOnly; } cases[] { { 1, 0, 1 }, { 0, 1, 0 }, { 2, 0, 0 } };
    for (const auto& c : cases)
    {
        spy.reset();
        clickOn (e.panTargetButtons[c.target]);
        // Both switches are written on each click, even if one already has its value. Going from
        // target 0 to target 2 changes panReverbOnly from 1 to 0 and leaves panDryOnly at 0, yet
        // two gestures are expected.
        EXPECT_EQ (spy.gestureBegins, 2) << "target " << c.target;
        EXPECT_EQ (spy.gestureEnds, 2);
        EXPECT_EQ (get ("panReverbOnly"), c.reverbOnly);
        EXPECT_EQ (get ("panDryOnly"), c.dryOnly);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (e.panTargetButtons[i].getToggleState(), i == c.target) << "target " << c.target << ", button " << i;
    }
}

// The three place buttons serve both slots: they show, colour and write the place of whichever
// slot is selected. Dropping a chip selects its slot first, so the buttons then speak for FX 2.
TEST_F (EditorViews, FxPlaceIsWrittenWithAGestureAndTheButtonsFollow)
{
    auto& e = open();
    e.fxViewOpen = true;
    tick();
    spy.reset();
    e.signalPathView.onPlaceChanged (1, 1); // FX 2's chip dropped on DRY
    EXPECT_EQ (e.selectedFxSlot, 1);
    EXPECT_EQ (get ("fx2Target"), 1.0f);
    EXPECT_EQ (spy.gestureBegins, 1);
    tick();
    EXPECT_TRUE (e.fxPlaceButtons[1].getToggleState());
    EXPECT_FALSE (e.fxPlaceButtons[0].getToggleState() || e.fxPlaceButtons[2].getToggleState());
    EXPECT_EQ (e.fxPlaceButtons[0].accentColour, fx2AccentColour);

    // With FX 2 selected the click must land in fx2Target; fxTarget staying at 0 shows that FX 1
    // was left alone.
    clickOn (e.fxPlaceButtons[2]);
    EXPECT_EQ (get ("fx2Target"), 2.0f);
    EXPECT_EQ (get ("fxTarget"), 0.0f);
}

//==================================================================================================

using EditorCallbacks = EditorFixture;

// The parsed value of the plain number is the reference, and each spelling with a unit, in either
// case and with stray spaces, must give exactly the same knob position.
TEST_F (EditorCallbacks, DecayTextReadsSecondsWithOrWithoutTheUnit)
{
    auto& e = open();
    const double bare = e.decayKnob.valueFromTextFunction ("3.5");
    EXPECT_DOUBLE_EQ (e.decayKnob.valueFromTextFunction ("3.5s"), bare);
    EXPECT_DOUBLE_EQ (e.decayKnob.valueFromTextFunction ("3.5 S"), bare);
    EXPECT_DOUBLE_EQ (e.decayKnob.valueFromTextFunction ("3.5 s  "), bare);
    const int algorithm = algorithmIndex (processor->apvts);
    // charMode counts its positions from 1 while the conversion wants 0 to 2, so a parameter value
    // of 2 becomes position 1. The same seconds map to a knob value through both the algorithm and
    // the position.
    const int position = juce::jlimit (0, 2, (int) get ("charMode") - 1);
    EXPECT_NEAR (bare, decaySecondsToKnob (3.5f, algorithm, position), 1e-6);
    // Text and parsing agree: the shown seconds read back to about the same knob.
    const auto text = e.decayKnob.textFromValueFunction (bare);
    EXPECT_TRUE (text.endsWith (" s")) << text;
    EXPECT_NEAR (text.getDoubleValue(), 3.5, 0.01) << text;
}

// Nine steps over 0 to 100 lie 100 / 8 = 12.5 apart, and a drag lands on the nearest. For 31.0, 31
// / 12.5 = 2.48 rounds to step 2, which is 25.0; 6.0 gives 0.48 and falls to 0.
TEST_F (EditorCallbacks, SteppedFxKnobsSnapToTheirSteps)
{
    auto& e = open();
    set ("fxType", 5.0f); // ring modulator: the Tune knob steps through nine ratios, 12.5 apart
    const struct { double dragged, landed; } cases[] { { 31.0, 25.0 }, { 37.3, 37.5 }, { 99.0, 100.0 }, { 6.0, 0.0 } };
    for (const auto& c : cases)
    {
        e.fxTuneKnob.setValue (c.dragged, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (e.fxTuneKnob.getValue(), c.landed) << c.dragged;
        // The parameter must receive the snapped value as well, not the position the drag asked
        // for.
        EXPECT_NEAR (get ("fxTune"), c.landed, 1e-4) << c.dragged;
    }
    set ("fxType", 0.0f); // continuous
    e.fxTuneKnob.setValue (31.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (e.fxTuneKnob.getValue(), 31.0);
}

// Freeing the LFO by a click also writes division 12 and wave 17. The starting values 3 and 2
// differ from those, so any write is visible.
TEST_F (EditorCallbacks, FreeLfoTakesTheGoldenDivisionAndWaveUnlessTheSlotIsLocked)
{
    auto& e = open();
    set ("fxLfoSync", 1.0f);
    set ("fxLfoDiv", 3.0f);
    set ("fxLfoWave", 2.0f);
    tick();
    processor->padlocks[padlockIndex (PadlockGroup::fxSlot1)] = true;
    clickOn (e.lfoSyncButtons[0]);
    EXPECT_EQ (get ("fxLfoSync"), 0.0f);
    EXPECT_EQ (get ("fxLfoDiv"), 3.0f) << "a closed padlock keeps them";
    EXPECT_EQ (get ("fxLfoWave"), 2.0f);

    // The extra click only puts the sync back on, since the values are written on the way from 1
    // to 0.
    clickOn (e.lfoSyncButtons[0]);
    EXPECT_EQ (get ("fxLfoSync"), 1.0f);
    processor->padlocks[padlockIndex (PadlockGroup::fxSlot1)] = false;
    spy.reset();
    clickOn (e.lfoSyncButtons[0]);
    EXPECT_EQ (get ("fxLfoSync"), 0.0f);
    EXPECT_EQ (get ("fxLfoDiv"), 12.0f);
    EXPECT_EQ (get ("fxLfoWave"), 17.0f);
    // Division and wave change along with the switch but open no gestures of their own, so the
    // host sees one user action.
    EXPECT_EQ (spy.gestureBegins, 1) << "only the switch's own gesture";

    tick();
    EXPECT_EQ (e.lfoSyncButtons[0].getButtonText(), "BPM LFO: QEL");
    EXPECT_FALSE (e.lfoDivBoxes[0].isEnabled());
    EXPECT_FALSE (e.waveShapeButtons[0].isEnabled());
}

TEST_F (EditorCallbacks, SwitchesMovedByTheHostWriteNothingElse)
{
    // A button attachment moves its switch with a notification; the click callbacks must tell that
    // apart from a click.
    auto& e = open();
    tick();
    set ("fxLfoSync", 1.0f);
    set ("fxLfoDiv", 3.0f);
    set ("fxLfoWave", 2.0f);
    set ("preDelayDiv", 4.0f);
    set ("fx2Enabled", 0.0f);
    tick();
    // Cleared after the tick(), so whatever lights the highlight later comes from the changes
    // below.
    e.fxHighlight = 0.0f;

    set ("fxLfoSync", 0.0f);      // automation frees the LFO
    set ("syncPreDelay", 1.0f);   // and locks the pre-delay to the tempo
    set ("fx2Enabled", 1.0f);
    // These checks come before the tick(): at this point a click would already have replaced 3, 2
    // and 4 with 12, 17 and 0.
    EXPECT_EQ (get ("fxLfoDiv"), 3.0f);
    EXPECT_EQ (get ("fxLfoWave"), 2.0f);
    EXPECT_EQ (get ("preDelayDiv"), 4.0f);
    EXPECT_EQ (e.fxHighlight, 0.0f) << "lit by the next tick, not by the box";
    tick();
    EXPECT_NEAR (e.fxHighlight, 0.985f, 1e-5f);

    // A press from the keyboard or an accessibility client is the user's, too.
    e.lfoSyncButtons[0].handleCommandMessage (0x2f3f4f99); // JUCE's click command, as Button::triggerClick posts it
    EXPECT_EQ (get ("fxLfoSync"), 1.0f);
    // The first command turned the sync on, which writes no division. Only this second one frees
    // the LFO and has to bring 12, just as a mouse click would.
    e.lfoSyncButtons[0].handleCommandMessage (0x2f3f4f99);
    EXPECT_EQ (get ("fxLfoSync"), 0.0f);
    EXPECT_EQ (get ("fxLfoDiv"), 12.0f);
}

// Turning the sync on sets the division to 0 unless its padlock is closed. The middle click merely
// turns the sync off again, so the third can repeat the switch-on with the padlock open.
TEST_F (EditorCallbacks, PreDelaySyncResetsTheDivisionUnlessLocked)
{
    auto& e = open();
    tick();
    set ("preDelayDiv", 4.0f);
    processor->padlocks[padlockIndex (PadlockGroup::preDelaySync)] = true;
    clickOn (e.syncPreDelayToggle);
    EXPECT_EQ (get ("syncPreDelay"), 1.0f);
    EXPECT_EQ (get ("preDelayDiv"), 4.0f);
    clickOn (e.syncPreDelayToggle);
    processor->padlocks[padlockIndex (PadlockGroup::preDelaySync)] = false;
    clickOn (e.syncPreDelayToggle);
    EXPECT_EQ (get ("preDelayDiv"), 0.0f);
}

// Three ways to switch a slot differ in their side effects: a right click on the tab also selects
// the slot and lights the highlight, the toggle box lights the highlight, and the light in the
// signal path does neither.
TEST_F (EditorCallbacks, FxSwitchesFromTabBoxAndLight)
{
    auto& e = open();
    tick();
    set ("fx2Enabled", 0.0f);
    spy.reset();
    uitest::rightClick (e.fxSlotTabs[1], { 10.0f, 10.0f });
    EXPECT_EQ (get ("fx2Enabled"), 1.0f);
    EXPECT_EQ (spy.gestureBegins, 1);
    EXPECT_EQ (e.selectedFxSlot, 1);
    EXPECT_EQ (e.fxHighlight, 1.0f);
    uitest::rightClick (e.fxSlotTabs[1], { 10.0f, 10.0f });
    EXPECT_EQ (get ("fx2Enabled"), 0.0f);
    EXPECT_EQ (e.selectedFxSlot, 1) << "switching off keeps FX 2 selected";

    e.fxHighlight = 0.0f;
    e.selectedFxSlot = 0;
    // FX 2 was selected until now, so the tick() is needed to bring FX 1's toggle box back before
    // it is clicked.
    tick();
    clickOn (e.fxToggleBoxes[0]);
    EXPECT_EQ (get ("fxEnabled"), 1.0f);
    EXPECT_EQ (e.fxHighlight, 1.0f);

    e.fxHighlight = 0.0f;
    spy.reset();
    e.signalPathView.onLightClicked (1);
    EXPECT_EQ (get ("fx2Enabled"), 1.0f);
    EXPECT_EQ (spy.gestureBegins, 1);
    EXPECT_EQ (e.selectedFxSlot, 0) << "the light touches neither the selection";
    EXPECT_EQ (e.fxHighlight, 0.0f) << "nor the highlight";

    // The starting value is read rather than assumed, because the test only cares that the toggle
    // changes it.
    const float parallel = get ("fxParallel");
    e.signalPathView.onSerialParallelToggled();
    EXPECT_NE (get ("fxParallel"), parallel);
}
