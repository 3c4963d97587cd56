/*
 * Shows the preset, FX, dice, memory slot and padlock menus and acts on the user's choice. A menu
 * is built from the processor's present state and its id comes back later to a result member; for
 * presets, FX presets and memory slots an apply function turns that id into a MenuOutcome, which
 * applyMenuOutcome carries out. Saving goes from a file chooser to its result member, through
 * saveAfterAsking, to the member that has the processor write the file. The preset name button
 * holds its own text, so code that changes the current preset must set it again afterwards.
 */
#include "PluginEditor.h"

#include "presets/FxPresets.h"
#include "presets/PresetFolders.h"

// The preset bar, the FX preset bar, the dice area and the padlocks: thin members over the menu
// functions of EditorMenus.h. Every late answer (menus, choosers) goes through whileAlive.

using Editor = VesmerReverbAudioProcessorEditor;

// The fields are independent, and a default outcome, as from a dismissed preset menu, changes
// nothing. View visibility is settled before the canvas is refreshed.
void Editor::applyMenuOutcome (const MenuOutcome& outcome)
{
    if (outcome.nameText.isNotEmpty())
        presetNameButton.setButtonText (outcome.nameText);
    if (outcome.invalidDnaAlert)
        dialogs->showInvalidDnaAlert();
    if (outcome.updateViews)
        updateViewVisibility();
    if (outcome.refreshCanvas)
        refreshCanvas();
    if (outcome.openSaveFxChooser)
        openSaveFxPresetChooser();
}

//==================================================================================================
// Host programs, the preset menu and preset files

void Editor::stepPreset (int direction)
{
    stepHostProgram (processorRef, direction);
    // Read after the step, since the step is what changes the name.
    presetNameButton.setButtonText (processorRef.currentPresetName);
    refreshCanvas();
}

void Editor::showPresetMenu()
{
    dialogs->showMenu (buildPresetMenu (processorRef), &presetNameButton,
                       whileAlive (*this, [] (Editor& e, int id) { e.handlePresetMenuResult (id); }));
}

void Editor::handlePresetMenuResult (int id)
{
    applyMenuOutcome (applyPresetMenuResult (processorRef, id));
}

void Editor::openPresetFileChooser (bool save)
{
    processorRef.installFactoryPresets();
    const auto start = save ? userPresetFolder() : presetsRootFolder();
    dialogs->launchFileChooser (save ? "Save Vesmer Reverb Preset" : "Load Vesmer Reverb Preset", start,
                                "*.vqrpreset;*.xml", save,
                                whileAlive (*this, [save] (Editor& e, const juce::File& file) {
                                    e.presetFileChooserResult (save, file);
                                }));
}

void Editor::presetFileChooserResult (bool save, const juce::File& file)
{
    // JUCE gives a file with an empty path when the chooser is closed without a choice. A load
    // that fails further down leaves the button's text as it was.
    if (file.getFullPathName().isEmpty())
        return;
    if (save)
        saveAfterAsking (file, userPresetSaveTarget (file), [target = userPresetSaveTarget (file)] (Editor& e) { e.saveUserPresetTo (target); });
    else if (processorRef.loadPresetFile (file))
        presetNameButton.setButtonText (processorRef.currentPresetName);
}

// Asks only when the target is a different path from the chosen one and already exists as a file.
// If choosing "Hall" gave the target "Hall.vqrpreset" and that file existed, the question would
// name the latter. Otherwise the save runs at once, before this returns. The save takes the editor
// as an argument so that a late answer uses the one whileAlive hands over, not a captured pointer.
void Editor::saveAfterAsking (const juce::File& chosen, const juce::File& target, std::function<void (Editor&)> save)
{
    // A folder in the way is not asked about: the save fails and says so.
    if (target != chosen && target.existsAsFile())
        dialogs->confirmReplace (target, whileAlive (*this, [save] (Editor& e, bool replace) {
                                     // Declining drops the save without a message; nothing has
                                     // been written yet.
                                     if (replace)
                                         save (e);
                                 }));
    else
        save (*this);
}

void Editor::saveUserPresetTo (const juce::File& target)
{
    // Filled in by the processor; notSavedMessage puts a general sentence in its place if it stays
    // empty.
    juce::String reason;
    if (processorRef.saveUserPreset (target, &reason))
        presetNameButton.setButtonText (processorRef.currentPresetName);
    else
        dialogs->showSaveFailedAlert (savedialog::presetNotSavedTitle, savedialog::notSavedMessage (target, reason));
}

void Editor::saveFxPresetTo (int slot, const juce::File& target)
{
    juce::String reason;
    if (! processorRef.saveFxPreset (slot, target, &reason))
        dialogs->showSaveFailedAlert (savedialog::fxPresetNotSavedTitle, savedialog::notSavedMessage (target, reason));
    // Runs after a failed save as well as a successful one.
    refreshCanvas();
}

//==================================================================================================
// FX presets

void Editor::stepFxPreset (int direction)
{
    ::stepFxPreset (processorRef, selectedFxSlot, direction);
    updateViewVisibility();
    refreshCanvas();
}

void Editor::showFxPresetMenu()
{
    // The slot is fixed when the menu opens and travels with the callback, so an answer still goes
    // to the slot the menu was built for if the selection changes meanwhile. The clamp turns -1
    // into 0 and 2 into 1.
    const int slot = juce::jlimit (0, 1, selectedFxSlot);
    dialogs->showMenu (buildFxPresetMenu (processorRef, slot), &fxPresetMenuButton,
                       whileAlive (*this, [slot] (Editor& e, int id) { e.handleFxPresetMenuResult (slot, id); }));
}

void Editor::handleFxPresetMenuResult (int slot, int id)
{
    applyMenuOutcome (applyFxPresetMenuResult (processorRef, slot, id));
}

void Editor::openSaveFxPresetChooser()
{
    const int slot = juce::jlimit (0, 1, selectedFxSlot);
    const auto name = proposedFxPresetName (processorRef, slot);
    // A preset name may hold characters such as a slash, which getChildFile would read as a
    // subfolder, so it is made a legal file name first. "My FX" becomes "My FX.vfxpreset".
    const auto start = fxPresetFolder().getChildFile (juce::File::createLegalFileName (name) + ".vfxpreset");
    dialogs->launchFileChooser ("Save FX " + juce::String (slot + 1) + " as an FX preset", start, "*.vfxpreset", true,
                                whileAlive (*this, [slot] (Editor& e, const juce::File& file) {
                                    e.saveFxPresetChooserResult (slot, file);
                                }));
}

void Editor::saveFxPresetChooserResult (int slot, const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return;
    // Worked out once, so that the question and the save name the same file.
    const auto target = fxPresetSaveTarget (file);
    saveAfterAsking (file, target, [slot, target] (Editor& e) { e.saveFxPresetTo (slot, target); });
}

//==================================================================================================
// Dice, memory slots and padlocks

void Editor::handleDiceRoll (int sides)
{
    // A roll brings hidden padlocks back into view.
    padlocksVisible = true;
    processorRef.rollDice (sides);
    presetNameButton.setButtonText (processorRef.currentPresetName);

    if (! processorRef.diceFxTipShown)
    {
        // Set on the first roll whether or not the overlay appears: with both FX on, the one
        // chance is used up. The flag lives in the processor, so closing and reopening the editor
        // does not bring the tip back.
        processorRef.diceFxTipShown = true;
        const bool fx1On = rawParameter ("fxEnabled") > 0.5f;
        const bool fx2On = rawParameter ("fx2Enabled") > 0.5f;
        if (! (fx1On && fx2On))
            diceFxTipOverlay.show (fx1On, fx2On);
    }

    // The run is counted on a local copy of the editor's two fields. Both must be written back
    // below, or each roll would start from the same old count.
    DiceRun run { lastDieSides, sameDieRolls };
    const int egg = run.registerRoll (sides);
    lastDieSides = run.lastDieSides;
    sameDieRolls = run.sameDieRolls;
    if (egg > 0)
        showEasterEggDialog (egg);

    refreshCanvas();
}

void Editor::showDiceMenu (int sides, juce::Component* anchor)
{
    dialogs->showMenu (buildDiceMenu (processorRef, sides, padlocksVisible), anchor,
                       whileAlive (*this, [sides] (Editor& e, int id) { e.diceMenuResult (sides, id); }));
}

void Editor::diceMenuResult (int sides, int id)
{
    switch (id)
    {
        case dicemenu::undoId:
            // When there is nothing to undo, the name and the canvas stay as they are.
            if (processorRef.undoLastChange())
            {
                presetNameButton.setButtonText (processorRef.currentPresetName);
                refreshCanvas();
            }
            break;
        case dicemenu::rollId:
            // The same path as a direct roll, so it also counts towards the run and shows the
            // padlocks.
            handleDiceRoll (sides);
            break;
        case dicemenu::togglePadlocksId:
            // Changes only what is shown; the locks themselves stay as they are.
            padlocksVisible = ! padlocksVisible;
            refreshCanvas();
            break;
        case dicemenu::unlockAllId:
            unlockAllPadlocksAndSync();
            break;
        default:
            break;
    }
}

void Editor::unlockAllPadlocksAndSync()
{
    // The flags are opened first because the padlock controls then sync from them. An entry in the
    // array may be null and is skipped.
    unlockAllPadlocks (processorRef);
    for (auto& padlock : padlocks)
        if (padlock != nullptr)
            padlock->syncFromLockFlag();
    refreshCanvas();
}

void Editor::memorySlotClicked (int slot, bool openMenu)
{
    if (openMenu)
        showMemorySlotMenu (slot);
    else
        applyMenuOutcome (clickMemorySlot (processorRef, slot));
}

void Editor::showMemorySlotMenu (int slot)
{
    // Must come before memorySlotButtons is indexed below.
    if (slot < 0 || slot >= 3)
        return;
    dialogs->showMenu (buildMemorySlotMenu (processorRef, slot), memorySlotButtons[slot].get(),
                       whileAlive (*this, [slot] (Editor& e, int id) { e.memorySlotMenuResult (slot, id); }));
}

void Editor::memorySlotMenuResult (int slot, int id)
{
    applyMenuOutcome (applyMemorySlotMenuResult (processorRef, slot, id));
}

void Editor::showPadlockMenu (juce::Component* anchor)
{
    dialogs->showMenu (buildPadlockMenu (processorRef, padlocksVisible), anchor,
                       whileAlive (*this, [] (Editor& e, int id) { e.padlockMenuResult (id); }));
}

void Editor::padlockMenuResult (int id)
{
    // These ids overlap the dice menu's with other meanings: 1 toggles the padlocks here but is
    // undo there, so each menu needs its own result member. A dismissed menu gives 0 and matches
    // neither branch.
    if (id == padlockmenu::togglePadlocksId)
    {
        padlocksVisible = ! padlocksVisible;
        refreshCanvas();
    }
    else if (id == padlockmenu::unlockAllId)
    {
        unlockAllPadlocksAndSync();
    }
}
