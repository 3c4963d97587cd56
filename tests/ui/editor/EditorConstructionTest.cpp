/*
 * Takes the editor through opening and single timer ticks, and compares what it shows and what it
 * writes to the parameters with expected numbers. A test changes the processor's state directly or
 * through set, calls tick so that the editor takes the change over, then reads the editor's
 * components and the spy's counts of value changes and gestures. An expectation placed before the
 * tick checks that nothing has happened yet. The spy is reset just before a step under test, which
 * keeps the set-up writes out of its counts.
 */
#include "EditorTestSupport.h"

#include "ParameterMappings.h"

#include <thread>

using editortest::EditorFixture;

namespace
{
// Normalised values in the processor's own parameter order, so two results from the same processor
// can be compared element by element.
std::vector<float> allValues (VesmerReverbAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}
} // namespace

using EditorConstruction = EditorFixture;

TEST_F (EditorConstruction, OpeningWritesNoParameterAndSendsNoGesture)
{
    // Comparing the values before and after would miss a parameter that was changed and put back,
    // so the spy's counts are checked as well.
    const auto before = allValues (*processor);
    open();
    EXPECT_EQ (spy.valueChanges, 0) << spy.changedIds.joinIntoString (", ");
    EXPECT_EQ (spy.gestureBegins, 0);
    EXPECT_EQ (spy.gestureEnds, 0);
    EXPECT_EQ (allValues (*processor), before);
    // This is the design size of the canvas, the same that GUI scale choice 1 gives in the resize
    // test.
    EXPECT_EQ (editor->getWidth(), 1160);
    EXPECT_EQ (editor->getHeight(), 652);
    EXPECT_EQ (editor->canvas.getBounds(), juce::Rectangle<int> (0, 0, 1160, 652));
}

TEST_F (EditorConstruction, ShowsClosedPadlocksAndAutomaticGainMatchFromTheStart)
{
    // The flags are set before the editor opens and read without a tick in this test, so opening
    // has to copy them; leaving it to the timer would fail here.
    processor->padlocks[padlockIndex (PadlockGroup::decay)] = true;
    processor->padlocks[padlockIndex (PadlockGroup::fxSlot2)] = true;
    processor->autoGainMatch = true;
    open();
    EXPECT_TRUE (editor->padlocks[padlockIndex (PadlockGroup::decay)]->getToggleState());
    EXPECT_TRUE (editor->padlocks[padlockIndex (PadlockGroup::fxSlot2)]->getToggleState());
    // The FX view has padlock buttons of its own: index 1 shows the fxSlot2 flag closed above,
    // index 0 the fxSlot1 flag, which is still open.
    EXPECT_TRUE (editor->fxViewPadlocks[1]->getToggleState());
    EXPECT_FALSE (editor->fxViewPadlocks[0]->getToggleState());
    EXPECT_FALSE (editor->padlocks[padlockIndex (PadlockGroup::lowPass)]->getToggleState());
    EXPECT_TRUE (editor->gainMatchButton.getToggleState());
}

TEST_F (EditorConstruction, ControlsTakeTheirPlacesOnTheCanvas)
{
    auto& e = open();
    tick();
    using G = PadlockGroup;
    // The return type has to be spelled out: a lambda without it would return by value, and a
    // component cannot be copied. It also turns the padlock button into the base type that the
    // table holds.
    auto lock = [&e] (G g) -> juce::Component& { return *e.padlocks[padlockIndex (g)]; };
    // Bounds are in canvas coordinates at the design size, so the GUI scale does not enter into
    // them. Some rows share one rectangle, such as the type selectors of the two FX slots, or
    // preDelayKnob and duckThreshKnob at 676, 330. The table checks the place of a control whether
    // or not it is showing at the moment.
    const struct
    {
        juce::Component& component;
        juce::Rectangle<int> bounds;
    } table[] {
        { e.websiteButton, { 42, 41, 232, 50 } },        { e.prevPresetButton, { 282, 53, 24, 26 } },
        { e.presetNameButton, { 310, 53, 212, 26 } },    { e.nextPresetButton, { 526, 53, 24, 26 } },
        { e.loadPresetButton, { 556, 53, 54, 26 } },     { e.savePresetButton, { 614, 53, 54, 26 } },
        { e.oversamplingBox, { 748, 53, 88, 26 } },      { e.guiScaleBox, { 900, 53, 68, 26 } },
        { e.skinReloadButton, { 1122, 53, 34, 26 } },    { e.preampModelBox, { 44, 122, 214, 25 } },
        { lock (G::preampModel), { 264, 124, 20, 20 } }, { e.glyphEggButton, { 118, 147, 18, 22 } },
        { e.preampDriveSlider, { 44, 168, 224, 34 } },   { lock (G::preampDrive), { 272, 175, 20, 20 } },
        { e.dualMonoToggle, { 44, 208, 110, 22 } },      { lock (G::dualMono), { 158, 209, 20, 20 } },
        { e.hideLocksBadge, { 186, 210, 74, 19 } },      { e.diceFxTipOverlay, { 262, 233, 636, 186 } },
        { *e.subtleDieButton, { 42, 235, 68, 66 } },     { *e.mediumDieButton, { 114, 235, 68, 66 } },
        { *e.extremeDieButton, { 186, 235, 68, 66 } },   { *e.memorySlotButtons[0], { 258, 237, 36, 19 } },
        { *e.memorySlotButtons[1], { 258, 258, 36, 19 } }, { *e.memorySlotButtons[2], { 258, 279, 36, 19 } },
        { e.hpHzKnob, { 42, 332, 74, 80 } },             { lock (G::highPass), { 100, 306, 16, 16 } },
        { e.lpHzKnob, { 126, 332, 74, 80 } },            { lock (G::lowPass), { 184, 306, 16, 16 } },
        { e.widthKnob, { 210, 332, 74, 80 } },           { lock (G::stereoWidth), { 268, 306, 16, 16 } },
        { e.fxSlotTabs[0], { 44, 432, 60, 22 } },        { e.fxSlotTabs[1], { 108, 432, 60, 22 } },
        { e.fxToggleBoxes[0], { 172, 432, 96, 22 } },    { e.fxToggleBoxes[1], { 172, 432, 96, 22 } },
        { lock (G::fxSlot1), { 273, 433, 19, 20 } },     { lock (G::fxSlot2), { 273, 433, 19, 20 } },
        { e.fxTypeSelectors[0], { 44, 462, 248, 26 } },  { e.fxTypeSelectors[1], { 44, 462, 248, 26 } },
        { e.waveShapeButtons[0], { 44, 496, 166, 30 } }, { e.waveShapeButtons[1], { 44, 496, 166, 30 } },
        { e.fxDepthKnob, { 221, 489, 70, 58 } },         { e.fx2DepthKnob, { 221, 489, 70, 58 } },
        { e.lfoSyncButtons[0], { 44, 532, 80, 22 } },    { e.lfoDivBoxes[1], { 128, 532, 82, 22 } },
        { e.fxControlButton, { 44, 569, 96, 24 } },      { e.lfoLed, { 260, 562, 38, 38 } },
        { e.algoKnob, { 381, 130, 222, 222 } },          { e.novaBankToggle, { 446, 318, 92, 18 } },
        { e.algoGearButton, { 624, 98, 20, 20 } },       { lock (G::algorithm), { 624, 122, 20, 20 } },
        { e.algo11EggButton, { 342, 352, 300, 88 } },    { e.charModeSlider, { 348, 480, 284, 54 } },
        { lock (G::characterPosition), { 614, 452, 20, 20 } }, { e.dryLevelKnob, { 676, 112, 90, 90 } },
        { e.reverbLevelKnob, { 802, 112, 90, 90 } },     { lock (G::mixLevels), { 898, 97, 16, 16 } },
        { e.duckingKnob, { 752, 228, 66, 66 } },         { e.duckerGearButton, { 822, 213, 16, 16 } },
        { e.decayKnob, { 962, 122, 132, 132 } },         { lock (G::decay), { 1096, 122, 16, 16 } },
        { e.syncDecayToggle, { 934, 266, 84, 18 } },     { e.decayDivBox, { 1018, 266, 82, 18 } },
        { lock (G::decaySync), { 1102, 267, 16, 16 } },  { e.preDelayKnob, { 676, 330, 112, 112 } },
        { lock (G::preDelay), { 788, 330, 16, 16 } },    { e.syncPreDelayToggle, { 656, 446, 86, 18 } },
        { e.preDelayDivBox, { 744, 446, 62, 18 } },      { lock (G::preDelaySync), { 810, 447, 16, 16 } },
        { e.earlyKnob, { 834, 330, 112, 112 } },         { lock (G::earlyReflections), { 946, 330, 16, 16 } },
        { e.lateKnob, { 988, 330, 112, 112 } },          { lock (G::lateReflections), { 1100, 330, 16, 16 } },
        { e.fxViewSlotTabs[0], { 486, 100, 60, 24 } },   { e.fxViewSlotTabs[1], { 550, 100, 60, 24 } },
        { e.prevFxPresetButton, { 676, 100, 24, 24 } },  { e.fxPresetMenuButton, { 704, 100, 196, 24 } },
        { e.nextFxPresetButton, { 904, 100, 24, 24 } },  { e.saveFxPresetButton, { 932, 100, 48, 24 } },
        { e.backToReverbButton, { 986, 100, 130, 24 } }, { e.signalPathView, { 340, 150, 776, 104 } },
        { *e.fxViewPadlocks[0], { 397, 264, 18, 20 } },  { *e.fxViewPadlocks[1], { 397, 264, 18, 20 } },
        { e.fxStyleSelectors[0], { 628, 262, 168, 24 } }, { e.fxPlaceButtons[1], { 876, 262, 76, 24 } },
        { e.fxPlaceButtons[0], { 954, 262, 80, 24 } },   { e.fxPlaceButtons[2], { 1036, 262, 80, 24 } },
        { e.fxFeedbackKnob, { 381, 322, 112, 112 } },    { e.fxTuneKnob, { 575, 322, 112, 112 } },
        { e.fx2ModKnob, { 769, 322, 112, 112 } },        { e.fx2ToneKnob, { 963, 322, 112, 112 } },
        { e.lfoSyncViewButtons[0], { 388, 448, 90, 22 } }, { e.lfoDivViewBoxes[1], { 482, 448, 118, 22 } },
        { e.lfoScope, { 348, 476, 300, 114 } },          { e.ringModeBoxes[0], { 674, 536, 140, 22 } },
        { e.ringModeBoxes[1], { 820, 536, 140, 22 } },   { e.ringModeBoxes[6], { 820, 564, 140, 22 } },
        { e.ringModeBoxes[7], { 674, 564, 140, 22 } },   { e.fxDepthViewKnob, { 986, 470, 120, 124 } },
        { e.duckThreshKnob, { 676, 330, 112, 112 } },    { e.duckReleaseKnob, { 988, 330, 112, 112 } },
        { e.algoMod2Knob, { 834, 330, 112, 112 } },      { e.pannerWidget, { 662, 476, 304, 128 } },
        { e.panTargetButtons[0], { 720, 479, 68, 16 } }, { e.panTargetButtons[1], { 791, 479, 90, 16 } },
        { e.panTargetButtons[2], { 884, 479, 50, 16 } }, { lock (G::pan3D), { 942, 479, 16, 16 } },
        { e.gainKnob, { 982, 504, 74, 82 } },            { e.gainMatchButton, { 1062, 516, 54, 54 } },
    };
    for (const auto& row : table)
    {
        EXPECT_EQ (row.component.getBounds(), row.bounds) << row.component.getName() << " " << row.component.getBounds().toString();
        // getBounds is relative to the parent, so the numbers mean canvas positions only if the
        // canvas is the direct parent.
        EXPECT_EQ (row.component.getParentComponent(), &e.canvas);
    }
    // The output-gain padlock has no row in the table because it stays hidden, although its flag
    // still blocks the automatic gain match.
    EXPECT_FALSE (lock (G::outputGain).isVisible());

    // The editor holds the canvas (and its tooltip window); every control lives on the canvas.
    EXPECT_EQ (e.canvas.getParentComponent(), &e);
    EXPECT_EQ (e.tooltipWindow.getParentComponent(), &e);
}

TEST_F (EditorConstruction, PanTargetPadlockLiesInFrontOfThePanner)
{
    auto& e = open();
    e.padlocksVisible = true;
    tick();
    auto& padlock = *e.padlocks[padlockIndex (PadlockGroup::pan3D)];
    ASSERT_TRUE (padlock.isVisible());
    // 950, 487 is the centre of the padlock (942 + 8, 479 + 8) and also lies inside the panner,
    // which spans 662 to 966 and 476 to 604. The one in front gets the click, and in JUCE a child
    // nearer the front has the higher index.
    EXPECT_EQ (e.canvas.getComponentAt (950, 487), &padlock);
    EXPECT_GT (e.canvas.getIndexOfChildComponent (&padlock), e.canvas.getIndexOfChildComponent (&e.pannerWidget));
}

TEST_F (EditorConstruction, GuiScaleResizesTheWindowOnceTheChoiceHolds)
{
    auto& e = open();
    // A position away from the origin, so that a resize that also moved the window would show in
    // getPosition.
    e.setTopLeftPosition (30, 40);
    // The sizes are the design size times 0.75, 1.25, 1.5, 2 and 1, for example 1160 x 0.75 = 870
    // and 652 x 0.75 = 489. Choice 1 comes last because the part on outside changes starts from a
    // width of 1160.
    const struct { int choice; int width, height; } cases[] { { 0, 870, 489 }, { 2, 1450, 815 }, { 3, 1740, 978 }, { 4, 2320, 1304 }, { 1, 1160, 652 } };
    for (const auto& c : cases)
    {
        // Chosen in the editor's own box: at the next tick.
        e.guiScaleBox.setSelectedItemIndex (c.choice, juce::sendNotificationSync);
        tick();
        EXPECT_EQ (e.guiScaleIndex, c.choice);
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_EQ (e.getPosition(), juce::Point<int> (30, 40));
        EXPECT_EQ (e.canvas.getBounds(), juce::Rectangle<int> (0, 0, 1160, 652)) << "the canvas is scaled, not resized";
    }

    // Set from elsewhere (host automation, a state): once it has held for a few ticks, so a host
    // that moves it on and on gets no resize until it stops.
    for (int choice : { 4, 0, 3, 2 })
    {
        // Each of these choices is held for a single tick, too short to settle, so the window
        // keeps the width of choice 1.
        set ("guiScale", (float) choice);
        tick();
        EXPECT_EQ (e.getWidth(), 1160) << "choice " << choice;
    }
    // The loop's last tick already counted once for choice 2. With these ticks the wait stands at
    // scaleSettleTicks - 1, one short of the resize.
    tick (VesmerReverbAudioProcessorEditor::scaleSettleTicks - 2);
    EXPECT_EQ (e.getWidth(), 1160);
    // A move away and back between two ticks (a host automating it faster than the timer)
    // restarts the wait although every tick sees the same value.
    set ("guiScale", 4.0f);
    set ("guiScale", 2.0f);
    // The wait starts again with this tick as its first. Adding scaleSettleTicks - 2 still leaves
    // it one short, and the single tick after that brings choice 2 with its width of 1450.
    tick();
    EXPECT_EQ (e.getWidth(), 1160);
    tick (VesmerReverbAudioProcessorEditor::scaleSettleTicks - 2);
    EXPECT_EQ (e.getWidth(), 1160);
    tick();
    EXPECT_EQ (e.getWidth(), 1450);
    EXPECT_EQ (e.getPosition(), juce::Point<int> (30, 40));

    // The raw value is read as it is and clamped.
    auto* raw = processor->apvts.getRawParameterValue ("guiScale");
    // Storing into the atomic goes round the parameter's range and its listeners, so the editor
    // meets a value that no choice has. It reads 7 as choice 4, width 2320, and -1 as choice 0,
    // width 870.
    raw->store (7.0f);
    tick (VesmerReverbAudioProcessorEditor::scaleSettleTicks);
    EXPECT_EQ (e.getWidth(), 2320);
    raw->store (-1.0f);
    tick (VesmerReverbAudioProcessorEditor::scaleSettleTicks);
    EXPECT_EQ (e.getWidth(), 870);
}

TEST_F (EditorConstruction, RendersAtOneHundredAndTwoHundredPercent)
{
    open();
    tick();
    const auto at100 = render();
    uitest::writeSnapshot (at100, "editor/main_100");
    EXPECT_EQ (at100.getWidth(), 1160);
    EXPECT_EQ (at100.getHeight(), 652);

    set ("guiScale", 4.0f);
    // The scale was set through the parameter and not through the box, so the whole settle wait
    // has to pass before the picture is taken.
    tick (VesmerReverbAudioProcessorEditor::scaleSettleTicks);
    const auto at200 = render();
    uitest::writeSnapshot (at200, "editor/main_200");
    // The pixel reads below assume an image of exactly twice the size, so a wrong size stops the
    // test here.
    ASSERT_EQ (at200.getWidth(), 2320);
    ASSERT_EQ (at200.getHeight(), 1304);

    // The same design point shows the same colour at both scales: the header band and the
    // background just below it.
    for (auto [x, y] : { std::pair { 700, 60 }, std::pair { 5, 20 }, std::pair { 5, 640 } })
    {
        // The points are design coordinates and the last argument is the scale of the image, so
        // 700, 60 is looked up at twice that position in the larger picture.
        const auto a = uitest::pixelAt (at100, (float) x, (float) y, 1.0f), b = uitest::pixelAt (at200, (float) x, (float) y, 2.0f);
        EXPECT_NEAR (a.getRed(), b.getRed(), 3) << x << "," << y;
        EXPECT_NEAR (a.getBlue(), b.getBlue(), 3) << x << "," << y;
    }
}

TEST_F (EditorConstruction, LfoDivisionBoxesShowShortAndFullNames)
{
    auto& e = open();
    const struct { int division; const char* shortName; const char* fullName; } cases[] {
        { 6, "1/4", "1/4 Note" }, { 12, "1.618 Bars", "1.618 Bars (Qel)" }, { 0, "1/16T", "1/16T Triplet" }, { 11, "1 Bar", "1 Bar (Default)" }
    };
    for (const auto& c : cases)
    {
        set ("fxLfoDiv", (float) c.division);
        // Both boxes are read without a tick in between, so their text has to follow the parameter
        // itself and not the timer.
        EXPECT_EQ (e.lfoDivBoxes[0].getText(), c.shortName);
        EXPECT_EQ (e.lfoDivViewBoxes[0].getText(), c.fullName);
    }
    // Default FX types: FX 1 type 0, FX 2 chorus.
    EXPECT_DOUBLE_EQ (e.fxModKnob.getDoubleClickReturnValue(), 50.0);
    EXPECT_DOUBLE_EQ (e.fx2ModKnob.getDoubleClickReturnValue(), 16.0);
}

//==================================================================================================
// The timer.

using EditorTimer = EditorFixture;

TEST_F (EditorTimer, TempoSyncedPreDelayFollowsTheHostTempoWithoutGestures)
{
    open();
    // A beat lasts 60000 / BPM milliseconds. At 20 BPM that is 3000 ms, and a 1/64 note is a
    // sixteenth of it, 187.5 ms. At 140 BPM a beat is 428.57 ms and a quarter of it 107.14 ms,
    // which the grid turns into 107.1.
    const struct { float bpm; int division; float expectedMs; } cases[] {
        { 120.0f, 5, 250.0f },  // a quarter note is 500 ms, limited to 250
        { 20.0f, 0, 187.5f },   // 1/64 at 20 BPM
        { 5.0f, 0, 187.5f },    // tempos below 20 BPM count as 20
        { 140.0f, 2, 107.1f },  // 1/16 at 140 BPM, on the parameter's 0.1 ms grid
    };
    set ("syncPreDelay", 1.0f);
    for (const auto& c : cases)
    {
        processor->hostBpm = c.bpm;
        set ("preDelayDiv", (float) c.division);
        spy.reset();
        tick();
        // The tolerance is half a step of the 0.1 ms grid, with a little added for float rounding.
        EXPECT_NEAR (get ("preDelay"), c.expectedMs, 0.051f) << c.bpm << " BPM, division " << c.division;
        // The editor's own tempo writes must not look to the host like a user holding the knob.
        EXPECT_EQ (spy.gestureBegins, 0);
        spy.reset();
        tick();
        EXPECT_EQ (spy.valueChanges, 0) << "an unchanged tempo writes nothing";
    }

    // Sync goes off before the knob is set. With it on, the division left from the last case,
    // 1/16, would make the tick write 125 ms at 120 BPM over the 40.
    set ("syncPreDelay", 0.0f);
    set ("preDelay", 40.0f);
    processor->hostBpm = 120.0f;
    tick();
    EXPECT_FLOAT_EQ (get ("preDelay"), 40.0f) << "without sync the knob is left alone";
}

TEST_F (EditorTimer, TempoSyncedDecayWritesTheKnobForTheTempoAndAlgorithm)
{
    auto& e = open();
    set ("syncDecay", 1.0f);
    set ("decayDiv", 2.0f); // one bar: four beats, 2 s at 120 BPM
    processor->hostBpm = 120.0f;
    spy.reset();
    tick();
    const int algorithm = algorithmIndex (processor->apvts);
    // charMode counts from 1 and the decay mapping from 0, so modes 1, 2 and 3 become positions 0,
    // 1 and 2, with anything outside clamped.
    const int position = juce::jlimit (0, 2, (int) get ("charMode") - 1);
    // The same time gives different knob values for different algorithms and positions, so the
    // expected value is worked out from the state the processor is in.
    EXPECT_NEAR (get ("decay"), decaySecondsToKnob (2.0f, algorithm, position), 0.011f);
    EXPECT_EQ (spy.gestureBegins, 0);
    EXPECT_FALSE (e.decayKnob.isEnabled());
    // The synced decay has its knob disabled and dimmed, while the unsynced pre-delay has its
    // division box dimmed instead. JUCE keeps a component's alpha in 8 bits, so the value read
    // back can be off by about 0.002.
    EXPECT_NEAR (e.decayKnob.getAlpha(), 0.45f, 0.003f);
    EXPECT_TRUE (e.decayDivBox.isEnabled());
    EXPECT_TRUE (e.preDelayKnob.isEnabled());
    EXPECT_NEAR (e.preDelayDivBox.getAlpha(), 0.38f, 0.003f);
}

TEST_F (EditorTimer, IdleEditorRepaintsOnlyEveryThirtiethTick)
{
    auto& e = open();
    tick();
    // The first tick may still repaint for the newly opened state, so counting starts after it.
    const auto afterFirst = e.canvasRefreshCount;
    tick (29);
    EXPECT_EQ (e.canvasRefreshCount, afterFirst) << "29 unchanged ticks";
    tick();
    EXPECT_EQ (e.canvasRefreshCount, afterFirst + 1) << "the 30th unchanged tick";
    tick (30);
    EXPECT_EQ (e.canvasRefreshCount, afterFirst + 2);

    set ("dryLevel", 12.0f);
    tick();
    EXPECT_EQ (e.canvasRefreshCount, afterFirst + 3) << "a changed parameter repaints at once";
    processor->padlocks[padlockIndex (PadlockGroup::outputGain)] = true;
    tick();
    EXPECT_EQ (e.canvasRefreshCount, afterFirst + 4) << "the output-gain padlock still counts in the hash";
    // Five unchanged ticks are far from thirty, so the closed padlock has to count as one change
    // and not again at every tick.
    tick (5);
    EXPECT_EQ (e.canvasRefreshCount, afterFirst + 4);
}

TEST_F (EditorTimer, SwitchOnHighlightFollowsTheFxStates)
{
    auto& e = open();
    tick();
    EXPECT_EQ (e.fxHighlight, 0.0f);
    set ("fxEnabled", 1.0f); // from outside the editor
    tick();
    // The highlight starts at 1 and loses 0.015 a tick, the lighting tick included: 1 - 0.015 =
    // 0.985 here, and after ten more ticks 1 - 11 x 0.015 = 0.835.
    EXPECT_NEAR (e.fxHighlight, 0.985f, 1e-5f);
    tick (10);
    EXPECT_NEAR (e.fxHighlight, 0.835f, 1e-4f);
    set ("fx2Enabled", 1.0f);
    tick();
    EXPECT_NEAR (e.fxHighlight, 0.985f, 1e-5f) << "a second FX lights it again";
    set ("fxEnabled", 0.0f);
    tick();
    EXPECT_GT (e.fxHighlight, 0.9f) << "one FX still on";
    set ("fx2Enabled", 0.0f);
    tick();
    EXPECT_EQ (e.fxHighlight, 0.0f) << "the last FX off clears it at once";

    // Both effects are off at this point, so switching FX 1 on would light the highlight if the
    // main view were showing.
    e.fxViewOpen = true;
    set ("fxEnabled", 1.0f);
    tick();
    EXPECT_EQ (e.fxHighlight, 0.0f) << "never while the FX view is open";
}

TEST_F (EditorTimer, BadgeShowsWhileAPadlockOtherThanOutputGainIsClosed)
{
    auto& e = open();
    tick();
    EXPECT_FALSE (e.hideLocksBadge.isVisible());
    processor->padlocks[padlockIndex (PadlockGroup::outputGain)] = true;
    tick();
    EXPECT_FALSE (e.hideLocksBadge.isVisible()) << "the output-gain padlock is never counted";
    processor->padlocks[padlockIndex (PadlockGroup::lowPass)] = true;
    tick();
    EXPECT_TRUE (e.hideLocksBadge.isVisible());
    // Two padlocks are closed by now, but the output-gain one is left out, which makes the count
    // 1.
    EXPECT_EQ (e.hideLocksBadge.lockedCount, 1);
    EXPECT_TRUE (e.padlocks[padlockIndex (PadlockGroup::lowPass)]->getToggleState());
    EXPECT_FALSE (e.padlocks[padlockIndex (PadlockGroup::lowPass)]->isVisible()) << "padlocks stay hidden until shown";
    EXPECT_TRUE (e.padlocks[padlockIndex (PadlockGroup::fxSlot1)]->isVisible()) << "the FX padlock of the selected slot always shows";
    EXPECT_FALSE (e.padlocks[padlockIndex (PadlockGroup::fxSlot2)]->isVisible());
}

TEST_F (EditorTimer, LfoDisplaysRunOnTheirOwnClockWhileTheAudioIsIdle)
{
    auto& e = open();
    set ("fxLfoSync", 1.0f);
    set ("fxLfoDiv", 11.0f); // one bar
    processor->publishedLfo[0].phase = 0.3f;
    processor->publishedLfo[0].cycleSeed = 2.0f;
    // A block time of now tells the editor that audio is running. It then copies the published
    // phase, and that copy is where its own clock starts from later.
    processor->lastBlockTimeMs = juce::Time::getMillisecondCounter();
    tick();
    EXPECT_FLOAT_EQ (e.idleLfo[0].phase, 0.3f) << "audio running: the published phase";
    EXPECT_FLOAT_EQ (e.idleLfo[0].cycleSeed, 2.0f);

    // A last block 200 ms ago counts as idle, so the phase has to move on without the processor.
    processor->lastBlockTimeMs = juce::Time::getMillisecondCounter() - 200;
    // The sleep gives at least 0.05 s x 0.5 = 0.025 cycle, a little more than the 0.02 asked for
    // below.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    tick();
    // 120 BPM, FX 1 synced to its default division of one bar (4 beats): 0.5 cycle per second.
    EXPECT_GT (e.idleLfo[0].phase, 0.3f + 0.5f * 0.04f);
    // However long the machine stalls, one tick may add no more than 0.2 s x 0.5 = 0.1 cycle, so
    // the phase stays at or below 0.4 apart from rounding.
    EXPECT_LT (e.idleLfo[0].phase, 0.3f + 0.5f * 0.2f + 1e-4f) << "dt is limited to 0.2 s";
}

TEST_F (EditorTimer, PresetNameAndAlgorithmNumbersFollowTheProcessor)
{
    auto& e = open();
    // The name is changed without telling the editor, so the tick has to notice it by itself.
    processor->currentPresetName = "Something Else";
    set ("algoBank", 1.0f);
    tick();
    EXPECT_EQ (e.presetNameButton.getButtonText(), "Something Else");
    // The second bank shifts the algorithm numbers by 11; the offset is handed to the knob through
    // its component properties.
    EXPECT_EQ ((int) e.algoKnob.getProperties()["algoNumberOffset"], 11);
    set ("algoBank", 0.0f);
    tick();
    EXPECT_EQ ((int) e.algoKnob.getProperties()["algoNumberOffset"], 0);
}

TEST_F (EditorTimer, PadlocksFollowTheViewThatShowsTheirControls)
{
    auto& e = open();
    e.padlocksVisible = true;
    using G = PadlockGroup;
    auto shown = [&e] (G g) { return e.padlocks[padlockIndex (g)]->isVisible(); };
    // The view flags are set directly on the editor, at most one at a time, and the tick has to
    // bring the padlocks into line with them.
    const struct { bool fxView, ducker, macro; } views[] { { false, false, false }, { false, true, false }, { false, false, true }, { true, false, false } };
    for (const auto& v : views)
    {
        e.fxViewOpen = v.fxView;
        e.duckerPanelOpen = v.ducker;
        e.macroPanelOpen = v.macro;
        tick();
        // The ducker and macro panels put knobs in the places of the pre-delay, early and late
        // row, so that row's padlocks hide while those of decay, algorithm and panner stay. The FX
        // view hides both sets.
        const bool standardRow = ! v.fxView && ! v.ducker && ! v.macro;
        EXPECT_EQ (shown (G::preDelay), standardRow);
        EXPECT_EQ (shown (G::lateReflections), standardRow);
        EXPECT_EQ (shown (G::preDelaySync), standardRow);
        EXPECT_EQ (shown (G::decay), ! v.fxView);
        EXPECT_EQ (shown (G::algorithm), ! v.fxView);
        EXPECT_EQ (shown (G::pan3D), ! v.fxView);
        EXPECT_TRUE (shown (G::lowPass) && shown (G::preampModel) && shown (G::fxSlot1));
        EXPECT_FALSE (shown (G::outputGain) || shown (G::fxSlot2));
    }
    e.padlocksVisible = false;
    tick();
    EXPECT_FALSE (shown (G::lowPass));
    EXPECT_TRUE (shown (G::fxSlot1)) << "the selected slot's FX padlock always shows";
}

TEST_F (EditorTimer, AutomaticGainMatchRunsEveryTickWithoutGestures)
{
    auto& e = open();
    tick();
    processor->autoGainMatch = true;
    set ("gain", 9.0f); // far from any match
    spy.reset();
    tick();
    EXPECT_TRUE (e.gainMatchButton.getToggleState()) << "the button mirrors the processor's switch";
    EXPECT_EQ (spy.gestureBegins, 0);
    EXPECT_NE (get ("gain"), 9.0f) << "the gain moved to the match";

    // The automatic match is still switched on, so it is the padlock alone that has to hold the
    // gain at 9.
    processor->padlocks[padlockIndex (PadlockGroup::outputGain)] = true;
    set ("gain", 9.0f);
    tick();
    EXPECT_EQ (get ("gain"), 9.0f) << "the output-gain padlock blocks it";

    processor->autoGainMatch = false;
    tick();
    EXPECT_FALSE (e.gainMatchButton.getToggleState());
}
