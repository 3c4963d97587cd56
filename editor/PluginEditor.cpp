/*
 * Builds the editor's controls on one canvas, joins them to the processor's parameters and
 * detaches what must not outlast the editor when it closes. The constructor first styles the
 * controls and fills the combo boxes, then makes the attachments, and after that sets what an
 * attachment would overwrite, such as double-click values and text functions. From then on values
 * travel both ways through the attachments, while clicks run small lambdas that call the editor's
 * handlers or write a parameter through writeParameter and toggleSwitchParameter. Some parameters
 * have two controls, which stay in step because both are attached to the same id. The timer starts
 * last, once the controls are laid out.
 */
#include "PluginEditor.h"

#include "EasterEggs.h"
#include "FxVocabulary.h"
#include "ParameterLayout.h"
#include "EasterEggs.h"
#include "SkinImages.h"

namespace
{
const juce::Colour textBoxTextColour { 0xffffffff };
const juce::Colour textBoxBackgroundColour { 0xff1e222a };
const juce::Colour textBoxOutlineColour { 0xff5a6578 };

// Four kinds for FX 1, then the same four for FX 2. The constructor takes the kind as i % 4 and
// indexes the prefixes and tooltips with it, so the three tables must keep one order: index 6 is
// fx2RingGlide, kind 2, and gets the prefix "Glide: ".
const char* const ringModeParameterIds[8] { "fxRingPitch", "fxRingKey", "fxRingGlide", "fxRingBloom",
                                            "fx2RingPitch", "fx2RingKey", "fx2RingGlide", "fx2RingBloom" };
const char* const ringModePrefixes[4] { "", "Key: ", "Glide: ", "Bloom: " };
const char* const ringModeTooltips[4] {
    "Pitch Mode (Ring Mod and Overtone filter)\nFollow Notes - sits on the note you play, steady through vibrato (default)\n"
    "Major Key / Minor Key - the same, but only on notes of the chosen key\nFollow Exact - follows every bend, slide and vibrato\n"
    "Fixed Note - stays on the key note, for chords, pads and drums\nWhen the input is a chord or a noise, it holds the last clear note.",
    "Key\nUsed by Major Key, Minor Key and Fixed Note",
    "Glide\nHow long the pitch takes to move to a new note (Off = straight there)",
    "Bloom (Filter, Ring Mod, Flanger, Chorus and Phaser)\nHolds the effect back while you play and brings it in as you stop,\n"
    "so attacks stay clean and the tail blooms into the effect"
};

const char* const lfoSyncTooltip = "BPM LFO: ON locks this FX's LFO to your song's tempo (pick the note value on the right).\n"
                                   "QEL lets it run free on the vesmer-ratio wave.";

// The FX column's division boxes show the names without their qualifiers.
juce::String shortLfoDivisionName (const char* name)
{
    juce::String s (name);
    // Each word goes together with its leading space, wherever it stands, so a name like "1/4 Note
    // (Default)" becomes "1/4". Only the displayed text shrinks; the items keep their ids and
    // order, so the link to the parameter is not affected.
    for (auto* word : { " Triplet", " Dotted", " Note", " (Default)", " (Qel)", " (Fib)" })
        s = s.replace (word, "");
    return s;
}

// The value is in the slider's own units, not 0 to 1. Call this after attachSlider, because making
// the attachment sets a double-click value too and would replace this one.
void setDoubleClick (juce::Slider& knob, double value)
{
    knob.setDoubleClickReturnValue (true, value);
}
} // namespace

// The editor keeps a reference to the processor and many lambdas below capture this, so the
// processor must outlive the editor, and the editor must outlive its controls' callbacks.
VesmerReverbAudioProcessorEditor::VesmerReverbAudioProcessorEditor (VesmerReverbAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setLookAndFeel (&whiteBlueLookAndFeel);
    canvas.setLookAndFeel (&whiteBlueLookAndFeel);

    // Padlocks first: the controls they sit beside are added after them.
    for (int i = 0; i < numPadlockGroups; ++i)
    {
        // The button is handed the address of the processor's lock flag. The flag lives on while
        // the editor is closed, so a new button has to take its first state from it through
        // syncFromLockFlag.
        padlocks[i] = makePadlockButton (&processorRef.padlocks[i]);
        padlocks[i]->syncFromLockFlag();
        padlocks[i]->onRightClick = [this] (juce::Component* c) { showPadlockMenu (c); };
        padlocks[i]->setVisible (false);
        canvas.addChildComponent (*padlocks[i]);
    }
    for (int k = 0; k < 2; ++k)
    {
        const auto group = k == 0 ? PadlockGroup::fxSlot1 : PadlockGroup::fxSlot2;
        const auto tooltip = "Left-Click: Lock/Unlock FX " + juce::String (k + 1)
                             + " (Dice Rolls and factory presets leave it as it is)\n"
                               "Right-Click: Show/Hide the other padlocks or Unlock All (the FX padlocks always show)";
        padlocks[padlockIndex (group)]->setTooltip (tooltip);
        // A second button for the FX view, given the same flag as the slot's padlock in the main
        // set. There is one lock per FX with two buttons for it, so neither may keep a state of
        // its own.
        fxViewPadlocks[k] = makePadlockButton (&processorRef.padlocks[padlockIndex (group)]);
        fxViewPadlocks[k]->syncFromLockFlag();
        fxViewPadlocks[k]->setTooltip (tooltip);
        fxViewPadlocks[k]->onRightClick = [this] (juce::Component* c) { showPadlockMenu (c); };
        fxViewPadlocks[k]->setVisible (false);
        canvas.addChildComponent (*fxViewPadlocks[k]);
    }

    hideLocksBadge.onClick = [this] { padlocksVisible = ! padlocksVisible; refreshCanvas(); };
    hideLocksBadge.onRightClick = [this] (juce::Component* c) { showPadlockMenu (c); };
    hideLocksBadge.setVisible (false);
    canvas.addChildComponent (hideLocksBadge);
    diceFxTipOverlay.setVisible (false);
    canvas.addChildComponent (diceFxTipOverlay);

    // Controls, in canvas order (later ones lie in front).
    setupKnob (algoKnob, "algo", {}, 0);
    // setupKnob has just given the knob a text box below it, so the box can only be taken away
    // after that call. The same holds for the two small FX level knobs further down.
    algoKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The angles are in radians, clockwise from the top: 3.926991 is 225 degrees and 8.63938 is
    // 495, which is 135 after a full turn. The knob therefore sweeps 270 degrees, from lower left
    // over the top to lower right.
    algoKnob.setRotaryParameters (3.926991f, 8.63938f, true);
    canvas.addAndMakeVisible (novaBankToggle);

    setupKnob (dryLevelKnob, "main", " %", 58);
    dryLevelKnob.setTooltip ("Dry Level: Controls the dry (unprocessed) signal level from 0% to 100%");
    setupKnob (reverbLevelKnob, "main", " %", 58);
    reverbLevelKnob.setTooltip ("Reverb Level: Controls the wet reverb signal level from 0% to 100%");

    const juce::String fxLevelTooltips[2] { "FX 1 Level: how much of FX 1 you hear (dimmed while FX 1 is off)",
                                            "FX 2 Level: how much of FX 2 you hear (dimmed while FX 2 is off)" };
    setupKnob (fxDepthKnob, "redGain", " %", 0);
    fxDepthKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fxDepthKnob.setTooltip (fxLevelTooltips[0]);
    setupKnob (fx2DepthKnob, "redGain", " %", 0);
    fx2DepthKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fx2DepthKnob.setTooltip (fxLevelTooltips[1]);
    // setupKnob makes every knob it gets visible, so a knob that should start hidden must be
    // hidden after the call, not before.
    fx2DepthKnob.setVisible (false);
    // This knob is later attached to the same parameter as fxDepthKnob, so moving one moves the
    // other. Here the text box stays, 64 wide, while the small knob has none.
    setupKnob (fxDepthViewKnob, "redGain", " %", 64);
    fxDepthViewKnob.setTooltip (fxLevelTooltips[0]);
    fxDepthViewKnob.setVisible (false);
    setupKnob (fx2DepthViewKnob, "redGain", " %", 64);
    fx2DepthViewKnob.setTooltip (fxLevelTooltips[1]);
    fx2DepthViewKnob.setVisible (false);

    setupKnob (duckingKnob, "ducking", " %", 56);
    duckingKnob.setTooltip ("Ducking: Automatically compresses reverb level while playing, with musical sidechain recovery");
    setupKnob (decayKnob, "main", {}, 68);
    setupKnob (preDelayKnob, "main", " ms", 64);
    setupKnob (earlyKnob, "main", " %", 64);
    setupKnob (lateKnob, "main", " %", 64);

    // The outer index is the FX slot and the inner one the knob within it. The attachment loop
    // splits its index the same way, so the order of the knobs in fxSlotKnobs decides which
    // parameter each one controls.
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 4; ++i)
            setupKnob (*fxSlotKnobs[s][i], s == 0 ? "blueGain" : "tealGain", {}, i == 0 ? 68 : 64);

    setupKnob (duckThreshKnob, "blueGain", " dB", 64);
    duckThreshKnob.setTooltip ("Ducker Threshold: Sidechain sensitivity at 100% Ducking (-36 dB = ultra-sensitive, -18.9 dB = default)");
    setupKnob (duckRangeKnob, "blueGain", " dB", 64);
    duckRangeKnob.setTooltip ("Ducker Range: Maximum gain reduction applied to the wet reverb tail (0 dB to 30 dB)");
    setupKnob (duckReleaseKnob, "blueGain", " ms", 64);
    duckReleaseKnob.setTooltip ("Ducker Release: Recovery speed after the dry signal stops (20 ms to 1000 ms, 115 ms = default)");
    for (auto* knob : { &algoMod1Knob, &algoMod2Knob, &algoMod3Knob })
        setupKnob (*knob, "main", " %", 64);

    // One handler serves both gears; the flag tells them apart, false for the ducker and true for
    // the algorithm.
    duckerGearButton.onClick = [this] { onGearClicked (false); };
    canvas.addAndMakeVisible (duckerGearButton);
    algoGearButton.onClick = [this] { onGearClicked (true); };
    canvas.addAndMakeVisible (algoGearButton);

    setupKnob (hpHzKnob, "filter", " Hz", 58);
    setupKnob (lpHzKnob, "filter", " Hz", 58);
    setupKnob (widthKnob, "filter", " %", 58);

    canvas.addAndMakeVisible (pannerWidget);
    for (auto& b : panTargetButtons)
    {
        // The lambda refers to the button itself and reads its target at the time of the click, so
        // the loop must run by reference. With a copy, the lambda would point at a loop variable
        // that is gone.
        b.onClick = [this, &b] { selectPanTarget (b.target); };
        canvas.addAndMakeVisible (b);
    }
    // The pan-target padlock sits on the panner's face: keep it in front so it can be clicked.
    padlocks[padlockIndex (PadlockGroup::pan3D)]->toFront (false);

    setupKnob (gainKnob, "redGain", " dB", 56);

    // This button has no attachment. It copies the processor's flag once when the editor opens and
    // writes it back on a click, and dontSendNotification keeps this first copy from counting as a
    // click.
    gainMatchButton.setToggleState (processorRef.autoGainMatch.load(), juce::dontSendNotification);
    gainMatchButton.onClick = [this]
    {
        const bool on = gainMatchButton.getToggleState();
        processorRef.autoGainMatch.exchange (on);
        // Switching on stores the flag and runs a match at once; switching off only stores the
        // flag.
        if (on)
            processorRef.applyGainMatch (true);
    };
    canvas.addAndMakeVisible (gainMatchButton);

    charModeSlider.getProperties().set ("sliderRole", "3pos");
    charModeSlider.setLookAndFeel (&whiteBlueLookAndFeel);
    charModeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    charModeSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Turns off JUCE's default of moving the handle straight to the mouse on a press, so a drag
    // moves it relative to where it stood.
    charModeSlider.setSliderSnapsToMousePosition (false);
    canvas.addAndMakeVisible (charModeSlider);

    // Item ids start at 1 because JUCE keeps id 0 for "nothing selected". The boxes must be filled
    // before their attachments are made, since a ComboBoxAttachment works out the selected index
    // from the number of items.
    for (int i = 0; i < (int) preampModelNames.size(); ++i)
        preampModelBox.addItem (preampModelNames[(size_t) i], i + 1);
    canvas.addAndMakeVisible (preampModelBox);

    preampDriveSlider.getProperties().set ("sliderRole", "preamp");
    preampDriveSlider.setLookAndFeel (&whiteBlueLookAndFeel);
    preampDriveSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    preampDriveSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 18);
    preampDriveSlider.setColour (juce::Slider::textBoxTextColourId, textBoxTextColour);
    preampDriveSlider.setColour (juce::Slider::textBoxBackgroundColourId, textBoxBackgroundColour);
    preampDriveSlider.setColour (juce::Slider::textBoxOutlineColourId, textBoxOutlineColour);
    preampDriveSlider.setTextValueSuffix (" %");
    canvas.addAndMakeVisible (preampDriveSlider);

    dualMonoToggle.setButtonText ("Dual Mono");
    canvas.addAndMakeVisible (dualMonoToggle);
    syncPreDelayToggle.setButtonText ("BPM Sync");
    syncPreDelayToggle.onClick = [this]
    {
        // The attachment also fires onClick when a host or preset change moves the switch, so
        // clickFromUser is tested first. Only a user switching sync on sets the division back to
        // plain value 0, and not while the pre-delay padlock is locked. Without the test, loading
        // a stored state could overwrite its own division.
        if (syncPreDelayToggle.clickFromUser && syncPreDelayToggle.getToggleState() && ! processorRef.padlocks[padlockIndex (PadlockGroup::preDelaySync)].load())
            writeParameter ("preDelayDiv", 0.0f, false);
    };
    canvas.addAndMakeVisible (syncPreDelayToggle);
    for (int i = 0; i < (int) preDelayDivisionNames.size(); ++i)
        preDelayDivBox.addItem (preDelayDivisionNames[(size_t) i], i + 1);
    preDelayDivBox.getProperties().set ("shortClosedText", true);
    canvas.addAndMakeVisible (preDelayDivBox);
    syncDecayToggle.setButtonText ("BPM Sync");
    canvas.addAndMakeVisible (syncDecayToggle);
    for (int i = 0; i < (int) decayDivisionNames.size(); ++i)
        decayDivBox.addItem (decayDivisionNames[(size_t) i], i + 1);
    decayDivBox.getProperties().set ("shortClosedText", true);
    canvas.addAndMakeVisible (decayDivBox);

    for (int k = 0; k < 2; ++k)
    {
        fxSlotTabs[k].onClick = [this, k] { selectFxSlot (k, false); };
        fxSlotTabs[k].onSecondaryClick = [this, k] { toggleFxFromTab (k); };
        canvas.addAndMakeVisible (fxSlotTabs[k]);
    }
    fxViewSlotTabs[0].setTooltip ("Show FX 1 here\nRight-click: switch FX 1 on or off");
    fxViewSlotTabs[1].setTooltip ("Show FX 2 here\nRight-click: switch FX 2 on or off");
    for (int k = 0; k < 2; ++k)
    {
        fxViewSlotTabs[k].fontHeight = 11.0f;
        // Both sets of tabs share one behaviour by calling through to the main tab when clicked.
        // That tab's callbacks must stay set, because calling an empty std::function throws.
        fxViewSlotTabs[k].onClick = [this, k] { fxSlotTabs[k].onClick(); };
        fxViewSlotTabs[k].onSecondaryClick = [this, k] { fxSlotTabs[k].onSecondaryClick(); };
        canvas.addChildComponent (fxViewSlotTabs[k]);
    }
    for (int k = 0; k < 2; ++k)
    {
        fxToggleBoxes[k].onClick = [this, k]
        {
            // Changes that come in through the attachment end here, so they do not set the
            // highlight. The parameter itself needs no write: the attachment listens to the
            // button, and JUCE calls listeners before onClick, so it is already up to date.
            if (! fxToggleBoxes[k].clickFromUser)
                return;
            // Only switching on sets the highlight, and it is set before refreshCanvas so that the
            // refresh already finds the new value.
            if (fxToggleBoxes[k].getToggleState())
                fxHighlight = 1.0f;
            refreshCanvas();
        };
        canvas.addAndMakeVisible (fxToggleBoxes[k]);
    }

    fxControlButton.setTooltip ("FX CONTROL: opens the full FX view in place of the reverb controls:\n"
                                "where each FX plays, FX presets, every knob and the LFO.\n"
                                "While it is open this button reads EXIT FX CTRL: click it to go back to the reverb.");
    fxControlButton.onClick = [this] { onFxControlClicked(); };
    canvas.addAndMakeVisible (fxControlButton);

    signalPathView.onChipClicked = [this] (int slot)
    {
        selectFxSlot (slot, true);
        refreshCanvas();
    };
    signalPathView.onPlaceChanged = [this] (int slot, int place)
    {
        // The slot is limited to 0 or 1 because selectedFxSlot picks elements from pairs of
        // controls; a slot of 2 would become 1. It is stored before setFxPlace so that the place
        // goes to the FX that was just moved.
        selectedFxSlot = juce::jlimit (0, 1, slot);
        setFxPlace (selectedFxSlot, place);
        updateViewVisibility();
    };
    signalPathView.onLightClicked = [this] (int slot)
    {
        // The light has no attachment of its own, so it flips the parameter directly. The toggle
        // box attached to the same id then follows.
        toggleSwitchParameter (slot == 0 ? "fxEnabled" : "fx2Enabled");
        refreshCanvas();
    };
    signalPathView.onSerialParallelToggled = [this]
    {
        toggleSwitchParameter ("fxParallel");
        refreshCanvas();
    };
    canvas.addChildComponent (signalPathView);

    // The slot is read at the click, so the menu belongs to the FX selected at that moment.
    // Anything other than 1 falls back to button 0, which keeps the index inside the pair.
    lfoScope.onClick = [this] { waveShapeButtons[selectedFxSlot == 1 ? 1 : 0].showWaveShapeMenu (&lfoScope); };
    canvas.addChildComponent (lfoScope);

    for (auto& b : fxPlaceButtons)
    {
        // The place is fixed by the button, but the FX it applies to is looked up at the click, so
        // one row of buttons serves both slots.
        b.onClick = [this, &b] { setFxPlace (selectedFxSlot, b.place); };
        canvas.addChildComponent (b);
    }

    prevFxPresetButton.setButtonText ("<");
    prevFxPresetButton.setTooltip ("Previous FX preset (it loads into the FX open here)");
    prevFxPresetButton.onClick = [this] { stepFxPreset (-1); };
    canvas.addChildComponent (prevFxPresetButton);
    fxPresetMenuButton.setTooltip ("FX presets: effects with their Style, LFO, knobs and place, ready to try.\n"
                                   "They load into the FX open here and leave the reverb as it is.");
    fxPresetMenuButton.onClick = [this] { showFxPresetMenu(); };
    canvas.addChildComponent (fxPresetMenuButton);
    nextFxPresetButton.setButtonText (">");
    nextFxPresetButton.setTooltip ("Next FX preset (it loads into the FX open here)");
    nextFxPresetButton.onClick = [this] { stepFxPreset (1); };
    canvas.addChildComponent (nextFxPresetButton);
    saveFxPresetButton.setButtonText ("Save");
    saveFxPresetButton.setTooltip ("Save the FX open here as your own FX preset (.vfxpreset)");
    saveFxPresetButton.onClick = [this] { openSaveFxPresetChooser(); };
    canvas.addChildComponent (saveFxPresetButton);
    backToReverbButton.setButtonText ("BACK TO REVERB");
    backToReverbButton.setTooltip ("Close the FX view and show the reverb controls again");
    backToReverbButton.onClick = [this] { onBackToReverbClicked(); };
    canvas.addChildComponent (backToReverbButton);

    for (auto& selector : fxTypeSelectors)
        canvas.addAndMakeVisible (selector);

    // Both groups are attached to the same two sync parameters, so a click on one button also
    // changes its twin through the attachments. The twin's onClick fires as well, and the
    // clickFromUser test stops it from calling lfoSyncClicked a second time.
    for (auto* group : { &lfoSyncViewButtons, &lfoSyncButtons })
        for (int k = 0; k < 2; ++k)
        {
            auto& b = (*group)[k];
            b.setTooltip (lfoSyncTooltip);
            b.setClickingTogglesState (true);
            b.setButtonText ("BPM LFO: ON");
            b.onClick = [this, &b, k]
            {
                if (b.clickFromUser)
                    lfoSyncClicked (k, b.getToggleState());
            };
            canvas.addChildComponent (b);
        }
    for (int k = 0; k < 2; ++k)
    {
        for (int i = 0; i < (int) lfoClockDivisionNames.size(); ++i)
            lfoDivViewBoxes[k].addItem (lfoClockDivisionNames[(size_t) i], i + 1);
        lfoDivViewBoxes[k].setTooltip ("The note value of the LFO when BPM LFO is ON");
        canvas.addChildComponent (lfoDivViewBoxes[k]);
    }
    for (int k = 0; k < 2; ++k)
    {
        // These boxes share their parameters with lfoDivViewBoxes, so both must hold the same
        // number of items in the same order. Only the wording may differ.
        for (int i = 0; i < (int) lfoClockDivisionNames.size(); ++i)
            lfoDivBoxes[k].addItem (shortLfoDivisionName (lfoClockDivisionNames[(size_t) i]), i + 1);
        lfoDivBoxes[k].setTooltip ("The note value of the LFO when BPM LFO is ON");
        canvas.addChildComponent (lfoDivBoxes[k]);
    }
    for (auto& b : waveShapeButtons)
        canvas.addAndMakeVisible (b);
    canvas.addAndMakeVisible (lfoLed);

    prevPresetButton.setButtonText ("<");
    prevPresetButton.onClick = [this] { stepPreset (-1); };
    canvas.addAndMakeVisible (prevPresetButton);
    presetNameButton.setButtonText (processorRef.currentPresetName);
    presetNameButton.onClick = [this] { showPresetMenu(); };
    canvas.addAndMakeVisible (presetNameButton);
    nextPresetButton.setButtonText (">");
    nextPresetButton.onClick = [this] { stepPreset (1); };
    canvas.addAndMakeVisible (nextPresetButton);
    loadPresetButton.setButtonText ("Load");
    loadPresetButton.setTooltip ("Load a Factory or User preset file (.vqrpreset / .xml)");
    loadPresetButton.onClick = [this] { openPresetFileChooser (false); };
    canvas.addAndMakeVisible (loadPresetButton);
    savePresetButton.setButtonText ("Save");
    savePresetButton.setTooltip ("Save preset file (.vqrpreset) to your Presets folder");
    savePresetButton.onClick = [this] { openPresetFileChooser (true); };
    canvas.addAndMakeVisible (savePresetButton);

    oversamplingBox.addItem ("1x (Off)", 1);
    oversamplingBox.addItem ("2x", 2);
    oversamplingBox.addItem ("4x (Max)", 3);
    canvas.addAndMakeVisible (oversamplingBox);
    // The attachment spreads the items evenly over 0 to 1, so five entries lie 0.25 apart: "100%",
    // the second one, stands for 0.25 and "200%" for 1. Adding or removing an entry moves the
    // others unless the parameter changes with it.
    int scaleId = 1;
    for (auto* name : { "75%", "100%", "125%", "150%", "200%" })
        guiScaleBox.addItem (name, scaleId++);
    canvas.addAndMakeVisible (guiScaleBox);

    // With alpha 0 the button draws nothing, yet JUCE still counts it as visible and sends it
    // mouse clicks. Hiding it with setVisible (false) would stop the clicks too. The three buttons
    // after it work the same way.
    websiteButton.setAlpha (0.0f);
    websiteButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    websiteButton.setTooltip ("Visit " + juce::String (makerWebsiteUrl));
    websiteButton.onClick = [this] { easterEggAreaClicked (websiteButton); };
    canvas.addAndMakeVisible (websiteButton);
    algo11EggButton.setAlpha (0.0f);
    algo11EggButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    algo11EggButton.setTooltip ("Easter Egg #5 (Algo #11 M63 Sunflower Galaxy): Click to claim your Morvo Raffle Ticket!");
    algo11EggButton.onClick = [this] { easterEggAreaClicked (algo11EggButton); };
    canvas.addAndMakeVisible (algo11EggButton);
    glyphEggButton.setAlpha (0.0f);
    glyphEggButton.onClick = [this] { easterEggAreaClicked (glyphEggButton); };
    canvas.addAndMakeVisible (glyphEggButton);
    skinReloadButton.setAlpha (0.0f);
    skinReloadButton.setTooltip ("Hot-reload faceplate, knobs, sliders, LED and algo_desc PNGs from:\n"
                                 + skinFolder().getFullPathName());
    skinReloadButton.onClick = [this] { easterEggAreaClicked (skinReloadButton); };
    canvas.addAndMakeVisible (skinReloadButton);

    // Dice and memory slots.
    subtleDieButton = makePolyhedralDieButton (4, "Subtle");
    mediumDieButton = makePolyhedralDieButton (6, "Medium");
    extremeDieButton = std::make_unique<PolyhedralDieButton> (20, "Extreme");
    subtleDieButton->setTooltip ("Left-Click: Roll D4 (Subtle Short + FX 1 if ON)  |  Right-Click: Undo / Dice Menu");
    mediumDieButton->setTooltip ("Left-Click: Roll D6 (Medium Space + FX 1 if ON)  |  Right-Click: Undo / Dice Menu");
    extremeDieButton->setTooltip ("Left-Click: Roll D20 (Extreme Long + FX 1 & FX 2 if ON) |  Right-Click: Undo / Dice Menu");
    for (auto* die : { subtleDieButton.get(), mediumDieButton.get(), extremeDieButton.get() })
    {
        // The side count, 4, 6 or 20, tells the shared handlers which die was used. It is copied
        // into the lambdas because this variable ends with the loop pass.
        const int sides = die->sides;
        die->onClick = [this, sides] { handleDiceRoll (sides); };
        die->onSecondaryClick = [this, sides, die] { showDiceMenu (sides, die); };
        canvas.addAndMakeVisible (*die);
    }
    const char* const slotLabels[3] { "I", "II", "III" };
    for (int j = 0; j < 3; ++j)
    {
        memorySlotButtons[j] = makeDiceMemorySlotButton (j, slotLabels[j]);
        memorySlotButtons[j]->onSlotClick = [this] (int slot, bool openMenu) { memorySlotClicked (slot, openMenu); };
        canvas.addAndMakeVisible (*memorySlotButtons[j]);
    }

    // Attachments: they read the parameters into the controls and write nothing back.
    int next = 0;
    attachSlider (next, "algo", algoKnob);
    attachButton (next, "algoBank", novaBankToggle);
    attachSlider (next, "charMode", charModeSlider);
    // A click on the ring or on a switch target writes outside a slider drag; it brings its own gesture.
    algoKnob.setGestureParameter (processorRef.apvts.getParameter ("algo"));
    charModeSlider.setGestureParameter (processorRef.apvts.getParameter ("charMode"));
    attachSlider (next, "dryLevel", dryLevelKnob);
    attachSlider (next, "reverbLevel", reverbLevelKnob);
    attachSlider (next, "fxDepth", fxDepthKnob);
    attachSlider (next, "fx2Depth", fx2DepthKnob);
    attachSlider (next, "fxDepth", fxDepthViewKnob);
    attachSlider (next, "fx2Depth", fx2DepthViewKnob);
    attachSlider (next, "ducking", duckingKnob);
    attachSlider (next, "decay", decayKnob);
    attachSlider (next, "preDelay", preDelayKnob);
    attachSlider (next, "early", earlyKnob);
    attachSlider (next, "late", lateKnob);
    attachSlider (next, "lpHz", lpHzKnob);
    attachSlider (next, "hpHz", hpHzKnob);
    attachComboBox (next, "preampModel", preampModelBox);
    attachSlider (next, "preampDrive", preampDriveSlider);
    attachButton (next, "dualMono", dualMonoToggle);
    attachButton (next, "syncPreDelay", syncPreDelayToggle);
    attachComboBox (next, "preDelayDiv", preDelayDivBox);
    attachButton (next, "syncDecay", syncDecayToggle);
    attachComboBox (next, "decayDiv", decayDivBox);
    attachSlider (next, "width", widthKnob);
    attachSlider (next, "gain", gainKnob);
    attachButton (next, "fxEnabled", fxToggleBoxes[0]);
    attachButton (next, "fx2Enabled", fxToggleBoxes[1]);
    attachButton (next, "fxLfoSync", lfoSyncViewButtons[0]);
    attachButton (next, "fx2LfoSync", lfoSyncViewButtons[1]);
    attachComboBox (next, "fxLfoDiv", lfoDivViewBoxes[0]);
    attachComboBox (next, "fx2LfoDiv", lfoDivViewBoxes[1]);
    attachButton (next, "fxLfoSync", lfoSyncButtons[0]);
    attachButton (next, "fx2LfoSync", lfoSyncButtons[1]);
    attachComboBox (next, "fxLfoDiv", lfoDivBoxes[0]);
    attachComboBox (next, "fx2LfoDiv", lfoDivBoxes[1]);
    const char* const fxKnobIds[8] { "fxFeedback", "fxTune", "fxMod", "fxTone", "fx2Feedback", "fx2Tune", "fx2Mod", "fx2Tone" };
    // i / 4 gives the slot and i % 4 the knob: i = 6 attaches fx2Mod to the third knob of FX 2.
    // The ids must therefore stay in two groups of four.
    for (int i = 0; i < 8; ++i)
        attachSlider (next, fxKnobIds[i], *fxSlotKnobs[i / 4][i % 4]);
    attachSlider (next, "duckThresh", duckThreshKnob);
    attachSlider (next, "duckRange", duckRangeKnob);
    attachSlider (next, "duckRelease", duckReleaseKnob);
    attachSlider (next, "algoMod1", algoMod1Knob);
    attachSlider (next, "algoMod2", algoMod2Knob);
    attachSlider (next, "algoMod3", algoMod3Knob);
    attachComboBox (next, "oversampling", oversamplingBox);
    attachComboBox (next, "guiScale", guiScaleBox);
    // This comes on top of the attachment, which only keeps the box and the parameter in step. The
    // destructor has to take the listener off again.
    if (auto* guiScale = processorRef.apvts.getParameter ("guiScale"))
        guiScale->addListener (&scaleChoice);
    // Adding or removing an attach call means changing numAttachments by the same amount. The
    // check runs in debug builds only, and the attach methods do not test the index themselves.
    jassert (next == numAttachments);

    // A slider attachment makes the parameter's default the double-click value; these knobs reset
    // to their own values instead (the FX knobs to those of the default FX types).
    for (int i = 0; i < 4; ++i)
    {
        setDoubleClick (*fxSlotKnobs[0][i], 50.0);
        // The third knob of FX 2, attached to fx2Mod, goes back to 16; the other seven go back to
        // 50.
        setDoubleClick (*fxSlotKnobs[1][i], i == 2 ? 16.0 : 50.0);
    }
    // The threshold and release tooltips quote -18.9 dB and 115 ms as defaults, so a change here
    // needs a change there.
    setDoubleClick (duckThreshKnob, -18.9);
    setDoubleClick (duckRangeKnob, 18.0);
    setDoubleClick (duckReleaseKnob, 115.0);
    for (auto* knob : { &algoMod1Knob, &algoMod2Knob, &algoMod3Knob })
        setDoubleClick (*knob, 50.0);

    // A slider attachment installs text functions of its own, so these have to be set after
    // attachSlider. The box still shows text made by the earlier function, which is why updateText
    // follows.
    decayKnob.textFromValueFunction = [this] (double v) { return decayTextFromValue (v); };
    decayKnob.valueFromTextFunction = [this] (const juce::String& t) { return decayValueFromText (t); };
    decayKnob.updateText();
    installFxKnobCallbacks (fxSlotKnobs[0], 0);
    installFxKnobCallbacks (fxSlotKnobs[1], 1);

    for (int i = 0; i < 8; ++i)
    {
        const int kind = i % 4;
        // The entries come from the parameter itself, so the box cannot disagree with it in number
        // or order. If the id is missing or is not a choice parameter, the cast gives null and the
        // box stays empty.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processorRef.apvts.getParameter (ringModeParameterIds[i])))
            for (int j = 0; j < choice->choices.size(); ++j)
                ringModeBoxes[i].addItem (ringModePrefixes[kind] + choice->choices[j], j + 1);
        ringModeBoxes[i].setTooltip (ringModeTooltips[kind]);
        canvas.addChildComponent (ringModeBoxes[i]);
        // The attachment needs a parameter that exists, so a missing id leaves this place null. It
        // is made after the items are added, because the selected index depends on their number.
        if (processorRef.apvts.getParameter (ringModeParameterIds[i]) != nullptr)
            ringModeAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
                processorRef.apvts, ringModeParameterIds[i], ringModeBoxes[i]);
    }
    for (auto& selector : fxStyleSelectors)
        canvas.addChildComponent (selector);

    // Let the look-and-feel make the text boxes again now that the knobs are set up.
    for (auto* s : { static_cast<juce::Slider*> (&algoKnob), &dryLevelKnob, &reverbLevelKnob, &fxDepthKnob, &fx2DepthKnob,
                     &fxDepthViewKnob, &fx2DepthViewKnob, &duckingKnob, &decayKnob, &preDelayKnob, &earlyKnob, &lateKnob,
                     &hpHzKnob, &lpHzKnob, &widthKnob, &gainKnob, &preampDriveSlider, &fxFeedbackKnob, &fxTuneKnob,
                     &fxModKnob, &fxToneKnob, &fx2FeedbackKnob, &fx2TuneKnob, &fx2ModKnob, &fx2ToneKnob, &duckThreshKnob,
                     &duckRangeKnob, &duckReleaseKnob, &algoMod1Knob, &algoMod2Knob, &algoMod3Knob })
        s->lookAndFeelChanged();

    canvas.setVisible (true);
    addAndMakeVisible (canvas);
    canvas.setSize (canvasWidth, canvasHeight);
    // The controls show pixels kept since their last change instead of drawing themselves anew.
    PictureCanvas::keepChildrenInFrame (canvas);

    loadSkinImages();
    layoutControls();
    applyGuiScale();

    // Set before the timer starts, so the first tick has a real starting time to measure from. An
    // interval of 33 ms gives about 30 ticks a second.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (33);
}

VesmerReverbAudioProcessorEditor::~VesmerReverbAudioProcessorEditor()
{
    // Stopped first, so that no tick can reach controls that are being taken apart.
    stopTimer();
    // The parameter belongs to the processor and outlives the editor. Left in place, the listener
    // would be called after scaleChoice is gone.
    if (auto* guiScale = processorRef.apvts.getParameter ("guiScale"))
        guiScale->removeListener (&scaleChoice);
    canvas.setLookAndFeel (nullptr);
    // The base part of the editor is destroyed after its members, the look-and-feel among them, so
    // the link has to be cut while both still exist.
    setLookAndFeel (nullptr);
    // The members then go in reverse order: attachments before their controls, the look-and-feel
    // after every component that used it.
}

// Gives a knob the common rotary style, shows it and adds it in front of what is already on the
// canvas. Since it sets the text box and visibility every time, callers make their exceptions
// afterwards. The order of the calls is also the stacking order.
void VesmerReverbAudioProcessorEditor::setupKnob (juce::Slider& knob, const juce::String& knobRole,
                                                  const juce::String& suffix, int textBoxWidth)
{
    knob.getProperties().set ("knobRole", knobRole);
    // getLookAndFeel searches the parents as well, but a knob that is not on the canvas yet has
    // none, so it is given the pointer directly. If it already has this one, the call is skipped.
    if (&knob.getLookAndFeel() != &whiteBlueLookAndFeel)
        knob.setLookAndFeel (&whiteBlueLookAndFeel);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, 17);
    // Colours set on the slider itself win over those of the look-and-feel, so the text boxes keep
    // these three whatever the theme defines.
    knob.setColour (juce::Slider::textBoxTextColourId, textBoxTextColour);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, textBoxBackgroundColour);
    knob.setColour (juce::Slider::textBoxOutlineColourId, textBoxOutlineColour);
    // An empty suffix leaves the knob's present suffix alone instead of clearing it.
    if (suffix.isNotEmpty())
        knob.setTextValueSuffix (suffix);
    knob.setVisible (true);
    canvas.addAndMakeVisible (knob);
}

void VesmerReverbAudioProcessorEditor::attachSlider (int& next, const char* id, juce::Slider& slider)
{
    using A = juce::AudioProcessorValueTreeState::SliderAttachment;
    // The holder lets slider, button and combo box attachments share one array although their
    // types differ. Making the attachment also brings the parameter's current value into the
    // control, so the control must be set up by then.
    attachments[(size_t) next++] = std::make_unique<AttachmentHolder<A>> (processorRef.apvts, id, slider);
}

void VesmerReverbAudioProcessorEditor::attachButton (int& next, const char* id, juce::Button& button)
{
    using A = juce::AudioProcessorValueTreeState::ButtonAttachment;
    attachments[(size_t) next++] = std::make_unique<AttachmentHolder<A>> (processorRef.apvts, id, button);
}

void VesmerReverbAudioProcessorEditor::attachComboBox (int& next, const char* id, juce::ComboBox& box)
{
    using A = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    attachments[(size_t) next++] = std::make_unique<AttachmentHolder<A>> (processorRef.apvts, id, box);
}

// Returns the parameter in its own units, not scaled to 0 to 1. An unknown id reads as 0, which a
// caller cannot tell from a real 0.
float VesmerReverbAudioProcessorEditor::rawParameter (const char* id) const
{
    if (auto* value = processorRef.apvts.getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

// Takes a value in the parameter's own units; an unknown id is ignored. The gesture tells the host
// that a user change begins and ends, which it needs to record automation properly, so pass true
// for a single click that is not already inside a gesture.
void VesmerReverbAudioProcessorEditor::writeParameter (const char* id, float plainValue, bool withGesture)
{
    auto* param = processorRef.apvts.getParameter (id);
    if (param == nullptr)
        return;
    if (withGesture)
        param->beginChangeGesture();
    // The host expects 0 to 1, so the value is converted first: choice 2 of five, counted from 0,
    // becomes 2 / 4 = 0.5. With a gesture, this call must stay between its begin and end.
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    if (withGesture)
        param->endChangeGesture();
}

void VesmerReverbAudioProcessorEditor::toggleSwitchParameter (const char* id)
{
    // Switches are stored as floats, so 0.5 separates off from on: 1 becomes 0 and 0 becomes 1.
    // For an unknown id nothing happens, since the read gives 0 and writeParameter returns early.
    writeParameter (id, rawParameter (id) > 0.5f ? 0.0f : 1.0f, true);
}
