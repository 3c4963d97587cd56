/*
 * Decides which editor controls are on screen and turns clicks on the view, slot, pan and gear
 * buttons into that state. The handlers change fxViewOpen, duckerPanelOpen, macroPanelOpen and
 * selectedFxSlot, and updateViewVisibility derives visibility, toggle states and fading from those
 * flags and the current parameters. Some handlers apply it at once, while others only refresh the
 * canvas and leave the rule to the next tick. The remaining functions give the decay knob and the
 * FX knobs their value texts, text entry and snapping, reading the parameters at call time so the
 * result follows the current algorithm, type, style and sync.
 */
#include "PluginEditor.h"

#include "FxVocabulary.h"
#include "ParameterMappings.h"

#include <cmath>
#include <tuple>

namespace
{
// Values of the fxType and fx2Type parameters. The painting code tests the same numbers as plain
// literals, so a renumbering has to reach both places.
constexpr int fxFilter = 4, fxRingMod = 5, fxFlanger = 7, fxChorus = 8, fxPhaser = 9, fxGate = 11;

// Type 5 is absent, so it gets no style selector; the pitch boxes are shown for it instead.
bool isStyledType (int type)
{
    return type == fxFilter || type == fxFlanger || type == fxChorus || type == fxPhaser || type == fxGate;
}
} // namespace

// The flags are ranked, not combined: the FX view beats the ducker panel, which beats the macro
// panel, and the standard row is what remains. With fxViewOpen and duckerPanelOpen both true,
// ducker, macro and standard all come out false. A new panel needs a place in this ranking.
void VesmerReverbAudioProcessorEditor::updateViewVisibility()
{
    // The button holds its own copy of the flag for painting, so it is repainted only when that
    // copy is out of date.
    if (fxControlButton.fxViewOpen != fxViewOpen)
    {
        fxControlButton.fxViewOpen = fxViewOpen;
        fxControlButton.repaint();
    }
    // Set without notification, because this call only mirrors the state and must not run the
    // gear's click handling again.
    duckerGearButton.setToggleState (! fxViewOpen && duckerPanelOpen, juce::dontSendNotification);
    const bool main = ! fxViewOpen;
    const bool ducker = main && duckerPanelOpen;
    const bool macro = main && ! ducker && macroPanelOpen;
    const bool standard = main && ! ducker && ! macro;
    algoGearButton.setToggleState (macro, juce::dontSendNotification);

    // The casts give the braced list a single element type, as the controls belong to different
    // classes.
    for (juce::Component* c : { static_cast<juce::Component*> (&algoKnob), static_cast<juce::Component*> (&novaBankToggle),
                                static_cast<juce::Component*> (&algoGearButton), static_cast<juce::Component*> (&charModeSlider),
                                static_cast<juce::Component*> (&dryLevelKnob), static_cast<juce::Component*> (&reverbLevelKnob),
                                static_cast<juce::Component*> (&duckingKnob), static_cast<juce::Component*> (&duckerGearButton),
                                static_cast<juce::Component*> (&decayKnob), static_cast<juce::Component*> (&syncDecayToggle),
                                static_cast<juce::Component*> (&decayDivBox), static_cast<juce::Component*> (&pannerWidget),
                                static_cast<juce::Component*> (&panTargetButtons[0]), static_cast<juce::Component*> (&panTargetButtons[1]),
                                static_cast<juce::Component*> (&panTargetButtons[2]), static_cast<juce::Component*> (&gainKnob),
                                static_cast<juce::Component*> (&gainMatchButton) })
        c->setVisible (main);

    // Index 10 is the eleventh algorithm, counted from zero.
    algo11EggButton.setVisible (main && algorithmIndex (processorRef.apvts) == 10);

    // In the main view exactly one of the next three groups is visible; in the FX view none of
    // them is.
    for (juce::Component* c : { static_cast<juce::Component*> (&preDelayKnob), static_cast<juce::Component*> (&syncPreDelayToggle),
                                static_cast<juce::Component*> (&preDelayDivBox), static_cast<juce::Component*> (&earlyKnob),
                                static_cast<juce::Component*> (&lateKnob) })
        c->setVisible (standard);
    for (auto* knob : { &duckThreshKnob, &duckRangeKnob, &duckReleaseKnob })
        knob->setVisible (ducker);
    for (auto* knob : { &algoMod1Knob, &algoMod2Knob, &algoMod3Knob })
        knob->setVisible (macro);

    // The FX column shows the selected slot in both views.
    const bool second = selectedFxSlot == 1;
    fxToggleBoxes[0].setVisible (! second);
    fxToggleBoxes[1].setVisible (second);
    fxTypeSelectors[0].setVisible (! second);
    fxTypeSelectors[1].setVisible (second);
    waveShapeButtons[0].setVisible (! second);
    waveShapeButtons[1].setVisible (second);
    fxDepthKnob.setVisible (! second);
    fx2DepthKnob.setVisible (second);
    lfoSyncButtons[0].setVisible (! second);
    lfoSyncButtons[1].setVisible (second);
    lfoDivBoxes[0].setVisible (! second);
    lfoDivBoxes[1].setVisible (second);

    // These are separate controls from the column's depth, sync and division controls above, which
    // stay visible in the FX view as well.
    fxDepthViewKnob.setVisible (fxViewOpen && ! second);
    lfoSyncViewButtons[0].setVisible (fxViewOpen && ! second);
    lfoDivViewBoxes[0].setVisible (fxViewOpen && ! second);
    fx2DepthViewKnob.setVisible (fxViewOpen && second);
    lfoSyncViewButtons[1].setVisible (fxViewOpen && second);
    lfoDivViewBoxes[1].setVisible (fxViewOpen && second);
    for (juce::Component* c : { static_cast<juce::Component*> (&signalPathView), static_cast<juce::Component*> (&lfoScope),
                                static_cast<juce::Component*> (&fxPlaceButtons[0]), static_cast<juce::Component*> (&fxPlaceButtons[1]),
                                static_cast<juce::Component*> (&fxPlaceButtons[2]), static_cast<juce::Component*> (&prevFxPresetButton),
                                static_cast<juce::Component*> (&fxPresetMenuButton), static_cast<juce::Component*> (&nextFxPresetButton),
                                static_cast<juce::Component*> (&saveFxPresetButton), static_cast<juce::Component*> (&backToReverbButton),
                                static_cast<juce::Component*> (&fxViewSlotTabs[0]), static_cast<juce::Component*> (&fxViewSlotTabs[1]) })
        c->setVisible (fxViewOpen);

    for (int s = 0; s < 2; ++s)
    {
        // Any selectedFxSlot other than 1 counts as the first slot, here and in the painting code.
        const bool shown = fxViewOpen && s == (second ? 1 : 0);
        const int type = juce::jlimit (0, 11, (int) rawParameter (s == 0 ? "fxType" : "fx2Type"));
        // A slot that is switched off is faded rather than hidden, so its settings can still be
        // read.
        const float alpha = rawParameter (s == 0 ? "fxEnabled" : "fx2Enabled") > 0.5f ? 1.0f : 0.45f;

        for (auto* knob : fxSlotKnobs[s])
        {
            knob->setVisible (shown);
            applyComponentFade (*knob, alpha);
        }

        // Each slot owns four consecutive boxes: slot 0 uses 0 to 3 and slot 1 uses 4 to 7. The
        // first three are the pitch controls and the fourth follows the bloom rule.
        auto* boxes = &ringModeBoxes[s * 4];
        const bool pitchControls = shown && (type == fxRingMod || (type == fxFilter && getCurrentFxStyle (s, type) == 1));
        const bool bloom = shown && (type == fxFilter || type == fxRingMod || type == fxFlanger || type == fxChorus || type == fxPhaser);
        for (int i = 0; i < 3; ++i)
            boxes[i].setVisible (pitchControls);
        boxes[3].setVisible (bloom);
        // With nothing selected the index is -1, which counts as a mode without a key.
        const int mode = boxes[0].getSelectedItemIndex();
        const bool usesKey = mode == 1 || mode == 2 || mode == 4;
        // Box 1 matters only in modes that use the key, so otherwise it is dimmed further: 0.38 in
        // an enabled slot, and 0.45 * 0.38 = 0.171 in a disabled one.
        for (int i = 0; i < 4; ++i)
            applyComponentFade (boxes[i], i == 1 && ! usesKey ? alpha * 0.38f : alpha);

        fxStyleSelectors[s].setVisible (shown && isStyledType (type));
        applyComponentFade (fxStyleSelectors[s], alpha);
    }
}

void VesmerReverbAudioProcessorEditor::syncPanTargetButtons (int target)
{
    for (auto& b : panTargetButtons)
        if (b.getToggleState() != (b.target == target))
            b.setToggleState (b.target == target, juce::dontSendNotification);
}

// Target 0 is reverb only, 1 is dry only, and any other value clears both flags. The opposite flag
// is cleared before the wanted one is set, so the two are not both on between the writes.
void VesmerReverbAudioProcessorEditor::selectPanTarget (int target)
{
    if (target == 0)
    {
        writeParameter ("panDryOnly", 0.0f, true);
        writeParameter ("panReverbOnly", 1.0f, true);
    }
    else if (target == 1)
    {
        writeParameter ("panReverbOnly", 0.0f, true);
        writeParameter ("panDryOnly", 1.0f, true);
    }
    else
    {
        writeParameter ("panReverbOnly", 0.0f, true);
        writeParameter ("panDryOnly", 0.0f, true);
    }
    syncPanTargetButtons (target);
}

// Places 0, 1 and 2 follow the order of fxStatusTargetLabels: reverb, dry, both.
void VesmerReverbAudioProcessorEditor::setFxPlace (int slot, int place)
{
    writeParameter (slot == 0 ? "fxTarget" : "fx2Target", (float) juce::jlimit (0, 2, place), true);
    refreshCanvas();
}

void VesmerReverbAudioProcessorEditor::selectFxSlot (int slot, bool applyViewNow)
{
    selectedFxSlot = juce::jlimit (0, 1, slot);
    if (applyViewNow)
        updateViewVisibility();
    else
        refreshCanvas(); // the next tick applies the view rule
}

// Opening the view drops both panel flags, so returning to the main view shows the standard row
// rather than the panel that was open before.
void VesmerReverbAudioProcessorEditor::onFxControlClicked()
{
    fxViewOpen = ! fxViewOpen;
    if (fxViewOpen)
        duckerPanelOpen = macroPanelOpen = false;
    updateViewVisibility();
    refreshCanvas();
}

void VesmerReverbAudioProcessorEditor::onBackToReverbClicked()
{
    fxViewOpen = false;
    updateViewVisibility();
    refreshCanvas();
}

// Expects the button to have toggled already, since its new state is taken as the panel state.
// Switching on closes the FX view and the other panel; switching off changes only its own flag.
void VesmerReverbAudioProcessorEditor::onGearClicked (bool macroGear)
{
    auto& clicked = macroGear ? algoGearButton : duckerGearButton;
    auto& other = macroGear ? duckerGearButton : algoGearButton;
    const bool nowOn = clicked.getToggleState();
    (macroGear ? macroPanelOpen : duckerPanelOpen) = nowOn;
    if (nowOn)
    {
        fxViewOpen = false;
        (macroGear ? duckerPanelOpen : macroPanelOpen) = false;
        other.setToggleState (false, juce::dontSendNotification);
    }
    refreshCanvas(); // the next tick applies the view rule
}

void VesmerReverbAudioProcessorEditor::toggleFxFromTab (int slot)
{
    bool switchedOn = false;
    if (auto* param = processorRef.apvts.getParameter (slot == 0 ? "fxEnabled" : "fx2Enabled"))
    {
        // Read before the write below, as it decides both the new value and whether the slot gets
        // selected.
        switchedOn = rawParameter (slot == 0 ? "fxEnabled" : "fx2Enabled") <= 0.5f;
        // The gesture calls bracket the change so that a host can record it as one automation
        // edit.
        param->beginChangeGesture();
        param->setValueNotifyingHost (switchedOn ? 1.0f : 0.0f);
        param->endChangeGesture();
    }
    if (switchedOn)
    {
        // Switching a slot off leaves the selection alone. A highlight of 1 is the starting point
        // of the animation drawn by paintPanelLive.
        selectedFxSlot = slot;
        fxHighlight = 1.0f;
    }
    refreshCanvas();
}

// Only switching sync off has an effect here, and a locked padlock of the slot keeps its division
// and wave as they are.
void VesmerReverbAudioProcessorEditor::lfoSyncClicked (int slot, bool nowSynced)
{
    const auto group = slot == 0 ? PadlockGroup::fxSlot1 : PadlockGroup::fxSlot2;
    if (nowSynced || processorRef.padlocks[padlockIndex (group)].load())
        return;
    // A free LFO runs the golden-ratio wave over 1.618 bars: show it that way.
    writeParameter (slot == 0 ? "fxLfoDiv" : "fx2LfoDiv", 12.0f, false);
    writeParameter (slot == 0 ? "fxLfoWave" : "fx2LfoWave", 17.0f, false);
}

//==================================================================================================
// Value texts of the decay knob and of the FX knobs.

juce::String VesmerReverbAudioProcessorEditor::decayTextFromValue (double value)
{
    // Maps the knob range 0.1 to 25 onto the range of the current algorithm and position. A value
    // of 12.55 gives t = 12.45 / 24.9 = 0.5; with an exponent of 2 that lies a quarter of the way
    // from the shortest to the longest time.
    const int algorithm = juce::jlimit (0, numDecayRangeAlgorithms - 1, algorithmIndex (processorRef.apvts));
    // charMode counts from 1, the table from 0.
    const int position = juce::jlimit (0, 2, (int) rawParameter ("charMode") - 1);
    const double t = juce::jlimit (0.0, 1.0, (value - 0.1) / 24.9);
    const auto& range = decayRanges[algorithm][position];
    const double seconds = range[0] + (range[1] - range[0]) * std::pow (t, (double) range[2]);
    return juce::String (seconds, 2) + " s";
}

double VesmerReverbAudioProcessorEditor::decayValueFromText (const juce::String& text)
{
    auto s = text;
    // Strips the unit from the end, so "2.50 s" loses the "s", then the space, and leaves "2.50".
    // Text without a number reads as 0.
    while (s.isNotEmpty() && (s.endsWithChar (' ') || s.endsWithChar ('s') || s.endsWithChar ('S')))
        s = s.dropLastCharacters (1);
    const int position = juce::jlimit (0, 2, (int) rawParameter ("charMode") - 1);
    return decaySecondsToKnob (s.getFloatValue(), algorithmIndex (processorRef.apvts), position);
}

// The array order is the knob index that the snapping and text functions receive, so it must match
// the label columns. The callbacks keep the editor and knob pointers, which must stay valid as
// long as the callbacks can run.
void VesmerReverbAudioProcessorEditor::installFxKnobCallbacks (juce::Slider* const (&knobs)[4], int slot)
{
    const char* typeId = slot == 0 ? "fxType" : "fx2Type";
    const char* syncId = slot == 0 ? "fxLfoSync" : "fx2LfoSync";
    for (int i = 0; i < 4; ++i)
    {
        auto* knob = knobs[i];
        if (knob->getTextValueSuffix().isNotEmpty())
        {
            // Cleared so that the unit comes from fxKnobTextFromValue alone.
            knob->setTextValueSuffix ({});
            knob->updateText();
        }
        // What the knob means depends on the slot's type, style and LFO sync at the moment of the call.
        auto context = [this, typeId, syncId, slot]
        {
            const int type = (int) rawParameter (typeId);
            return std::tuple<int, int, bool> { type, getCurrentFxStyle (slot, type), rawParameter (syncId) > 0.5f };
        };
        knob->onValueChange = [knob, context, i]
        {
            const auto [type, style, synced] = context();
            // Zero or less means the knob moves freely; returning here also avoids a division by
            // zero below.
            const double step = fxKnobSnapInterval (type, style, i, synced);
            if (step <= 0.0)
                return;
            const double v = knob->getValue();
            // With a step of 12.5, a value of 40 gives 3.2 steps, rounds to 3 and lands on 37.5.
            const double snapped = juce::jlimit (0.0, 100.0, std::round (v / step) * step);
            // Setting the value synchronously calls this function again. The second pass finds the
            // value within the tolerance of its step and stops, so the recursion ends.
            if (std::abs (v - snapped) > 0.05)
                knob->setValue (snapped, juce::sendNotificationSync);
        };
        knob->textFromValueFunction = [context, i] (double value)
        {
            const auto [type, style, synced] = context();
            return fxKnobTextFromValue (type, style, i, value, synced);
        };
        knob->valueFromTextFunction = [context, i] (const juce::String& text)
        {
            const auto [type, style, synced] = context();
            return fxKnobValueFromText (type, style, i, text, synced);
        };
        // Assigning the functions does not redraw the text box, so the text is rebuilt here.
        knob->updateText();
    }
}
