/*
 * Places the editor's controls on a canvas of fixed size, scales that canvas to the chosen GUI
 * size and paints the panel behind the controls. Positions are in unscaled canvas units;
 * applyGuiScale enlarges or shrinks the whole canvas with one transform, so no position depends on
 * the scale. layoutControls also connects the canvas to canvasPaint, which draws a kept picture of
 * the still part and then the live part on top.
 */
#include "PluginEditor.h"

// The padlocks, dice, memory buttons and FX slot knobs are reached through pointers, so they must
// have been created before this runs. Only bounds are set here, not visibility, and several
// controls share a place on purpose of the different views.
void VesmerReverbAudioProcessorEditor::layoutControls()
{
    auto lock = [this] (PadlockGroup group) -> PadlockButton& { return *padlocks[padlockIndex (group)]; };
    using G = PadlockGroup;

    websiteButton.setBounds (42, 41, 232, 50);
    prevPresetButton.setBounds (282, 53, 24, 26);
    presetNameButton.setBounds (310, 53, 212, 26);
    nextPresetButton.setBounds (526, 53, 24, 26);
    loadPresetButton.setBounds (556, 53, 54, 26);
    savePresetButton.setBounds (614, 53, 54, 26);
    oversamplingBox.setBounds (748, 53, 88, 26);
    guiScaleBox.setBounds (900, 53, 68, 26);
    skinReloadButton.setBounds (1122, 53, 34, 26);
    preampModelBox.setBounds (44, 122, 214, 25);
    lock (G::preampModel).setBounds (264, 124, 20, 20);
    glyphEggButton.setBounds (118, 147, 18, 22);
    preampDriveSlider.setBounds (44, 168, 224, 34);
    lock (G::preampDrive).setBounds (272, 175, 20, 20);
    dualMonoToggle.setBounds (44, 208, 110, 22);
    lock (G::dualMono).setBounds (158, 209, 20, 20);
    hideLocksBadge.setBounds (186, 210, 74, 19);
    diceFxTipOverlay.setBounds (262, 233, 636, 186);
    subtleDieButton->setBounds (42, 235, 68, 66);
    mediumDieButton->setBounds (114, 235, 68, 66);
    extremeDieButton->setBounds (186, 235, 68, 66);
    // The tops are 237, 258 and 279; at 19 high, that leaves a gap of 2 between buttons.
    for (int j = 0; j < 3; ++j)
        memorySlotButtons[j]->setBounds (258, 237 + 21 * j, 36, 19);
    hpHzKnob.setBounds (42, 332, 74, 80);
    lock (G::highPass).setBounds (100, 306, 16, 16);
    lpHzKnob.setBounds (126, 332, 74, 80);
    lock (G::lowPass).setBounds (184, 306, 16, 16);
    widthKnob.setBounds (210, 332, 74, 80);
    lock (G::stereoWidth).setBounds (268, 306, 16, 16);
    fxSlotTabs[0].setBounds (44, 432, 60, 22);
    fxSlotTabs[1].setBounds (108, 432, 60, 22);
    // Apart from the padlocks' group, both passes use the same numbers, so the controls of the two
    // slots lie exactly on top of each other and move together when a number changes.
    for (int k = 0; k < 2; ++k)
    {
        fxToggleBoxes[k].setBounds (172, 432, 96, 22);
        lock (k == 0 ? G::fxSlot1 : G::fxSlot2).setBounds (273, 433, 19, 20);
        fxTypeSelectors[k].setBounds (44, 462, 248, 26);
        waveShapeButtons[k].setBounds (44, 496, 166, 30);
    }
    fxDepthKnob.setBounds (221, 489, 70, 58);
    fx2DepthKnob.setBounds (221, 489, 70, 58);
    for (int k = 0; k < 2; ++k)
    {
        lfoSyncButtons[k].setBounds (44, 532, 80, 22);
        lfoDivBoxes[k].setBounds (128, 532, 82, 22);
    }
    fxControlButton.setBounds (44, 569, 96, 24);
    lfoLed.setBounds (260, 562, 38, 38);
    algoKnob.setBounds (381, 130, 222, 222);
    // Lies inside algoKnob's square (x 381 to 603, y 130 to 352), so the stacking order of the two
    // matters for the mouse.
    novaBankToggle.setBounds (446, 318, 92, 18);
    algoGearButton.setBounds (624, 98, 20, 20);
    lock (G::algorithm).setBounds (624, 122, 20, 20);
    algo11EggButton.setBounds (342, 352, 300, 88);
    charModeSlider.setBounds (348, 480, 284, 54);
    lock (G::characterPosition).setBounds (614, 452, 20, 20);
    dryLevelKnob.setBounds (676, 112, 90, 90);
    reverbLevelKnob.setBounds (802, 112, 90, 90);
    lock (G::mixLevels).setBounds (898, 97, 16, 16);
    duckingKnob.setBounds (752, 228, 66, 66);
    duckerGearButton.setBounds (822, 213, 16, 16);
    decayKnob.setBounds (962, 122, 132, 132);
    lock (G::decay).setBounds (1096, 122, 16, 16);
    syncDecayToggle.setBounds (934, 266, 84, 18);
    decayDivBox.setBounds (1018, 266, 82, 18);
    lock (G::decaySync).setBounds (1102, 267, 16, 16);
    preDelayKnob.setBounds (676, 330, 112, 112);
    lock (G::preDelay).setBounds (788, 330, 16, 16);
    syncPreDelayToggle.setBounds (656, 446, 86, 18);
    preDelayDivBox.setBounds (744, 446, 62, 18);
    lock (G::preDelaySync).setBounds (810, 447, 16, 16);
    earlyKnob.setBounds (834, 330, 112, 112);
    lock (G::earlyReflections).setBounds (946, 330, 16, 16);
    lateKnob.setBounds (988, 330, 112, 112);
    lock (G::lateReflections).setBounds (1100, 330, 16, 16);
    // From here many bounds cross those set above: fxPresetMenuButton (x 704 to 900, y 100 to 124)
    // overlaps dryLevelKnob (x 676 to 766, y 112 to 202), so the two cannot be shown together
    // cleanly.
    fxViewSlotTabs[0].setBounds (486, 100, 60, 24);
    fxViewSlotTabs[1].setBounds (550, 100, 60, 24);
    prevFxPresetButton.setBounds (676, 100, 24, 24);
    fxPresetMenuButton.setBounds (704, 100, 196, 24);
    nextFxPresetButton.setBounds (904, 100, 24, 24);
    saveFxPresetButton.setBounds (932, 100, 48, 24);
    backToReverbButton.setBounds (986, 100, 130, 24);
    signalPathView.setBounds (340, 150, 776, 104);
    for (int k = 0; k < 2; ++k)
    {
        fxViewPadlocks[k]->setBounds (397, 264, 18, 20);
        fxStyleSelectors[k].setBounds (628, 262, 168, 24);
    }
    // From left to right the buttons are 1, 0, 2, which is not their index order.
    fxPlaceButtons[1].setBounds (876, 262, 76, 24);
    fxPlaceButtons[0].setBounds (954, 262, 80, 24);
    fxPlaceButtons[2].setBounds (1036, 262, 80, 24);

    // Four columns 194 apart, used for the knobs of each slot alike.
    const int fxKnobX[4] { 381, 575, 769, 963 };
    for (auto& slotKnobs : fxSlotKnobs)
        for (int i = 0; i < 4; ++i)
            slotKnobs[i]->setBounds (fxKnobX[i], 322, 112, 112);
    for (int k = 0; k < 2; ++k)
    {
        lfoSyncViewButtons[k].setBounds (388, 448, 90, 22);
        lfoDivViewBoxes[k].setBounds (482, 448, 118, 22);
    }
    lfoScope.setBounds (348, 476, 300, 114);
    // Corners run clockwise from the top left. The eight boxes form two sets of four on the same
    // corners: box 5 gives 5 % 4 = 1 and lands on box 1 at (820, 536).
    const int ringX[4] { 674, 820, 820, 674 };
    const int ringY[4] { 536, 536, 564, 564 };
    for (int i = 0; i < 8; ++i)
        ringModeBoxes[i].setBounds (ringX[i % 4], ringY[i % 4], 140, 22);
    fxDepthViewKnob.setBounds (986, 470, 120, 124);
    fx2DepthViewKnob.setBounds (986, 470, 120, 124);
    // The same three places as preDelayKnob, earlyKnob and lateKnob above; the ducker and macro
    // knobs share them, so a change to one row needs the others changed too.
    const int rowX[3] { 676, 834, 988 };
    juce::Slider* const duckKnobs[3] { &duckThreshKnob, &duckRangeKnob, &duckReleaseKnob };
    juce::Slider* const macroKnobs[3] { &algoMod1Knob, &algoMod2Knob, &algoMod3Knob };
    for (int i = 0; i < 3; ++i)
    {
        duckKnobs[i]->setBounds (rowX[i], 330, 112, 112);
        macroKnobs[i]->setBounds (rowX[i], 330, 112, 112);
    }
    // The target buttons and the padlock below lie within the top edge of this widget, so they
    // need to be in front of it to be seen and clicked.
    pannerWidget.setBounds (662, 476, 304, 128);
    panTargetButtons[0].setBounds (720, 479, 68, 16);
    panTargetButtons[1].setBounds (791, 479, 90, 16);
    panTargetButtons[2].setBounds (884, 479, 50, 16);
    lock (G::pan3D).setBounds (942, 479, 16, 16);
    gainKnob.setBounds (982, 504, 74, 82);
    // The output-gain padlock has no place on the panel: it stays hidden.
    gainMatchButton.setBounds (1062, 516, 54, 54);

    canvas.paintCallback = [this] (juce::Graphics& g) { canvasPaint (g); };
    // An area that touches a live area even partly is not still. The live areas are asked for at
    // each call, so the answer follows their current state.
    canvas.isStillAreaCallback = [this] (juce::Rectangle<int> area) { return ! livePanelAreas().intersectsRectangle (area); };
}

void VesmerReverbAudioProcessorEditor::applyGuiScale()
{
    // The limit keeps the index within 0 to 4 whatever the parameter holds, so guiScaleFactors
    // must have at least five entries.
    const int index = juce::jlimit (0, 4, (int) rawParameter ("guiScale"));
    guiScaleIndex = index;
    const float s = guiScaleFactors[index];
    // The transform covers the canvas's child controls as well: at a factor of 1.5, a button 24
    // units wide takes 36 pixels.
    canvas.setTransform (juce::AffineTransform::scale (s));
    // Comes last because setSize calls resized() at once when the size changes, and by then the
    // index and the transform are already the new ones.
    setSize (juce::roundToInt (canvasWidth * s), juce::roundToInt (canvasHeight * s));
}

// When the picture cannot be used, the still part is painted directly into g, so on both paths it
// is in place before paintPanelLive draws over it.
void VesmerReverbAudioProcessorEditor::canvasPaint (juce::Graphics& g)
{
    // The still part from its picture (except where controls show kept pictures of their own over
    // it), then the live part over it.
    if (panelPicture.update (g, { 0, 0, canvasWidth, canvasHeight }, panelPictureKey(),
                             [this] (juce::Graphics& pictureGraphics) { paintPanelStill (pictureGraphics); }))
        canvas.showStillPicture (g, panelPicture);
    else
        paintPanelStill (g);
    paintPanelLive (g);
}
