/*
 * Builds the editor's popup menus from the processor and carries out the chosen ids on it. Each
 * build function gives its items ids that the matching code must decode with the same offsets, so
 * the two change together. The preset and FX preset builders rescan the user presets first, while
 * the apply functions use the list as it stands, because an id carries a position in that list.
 * What the editor must do next goes back in a MenuOutcome. Stepping, save texts, padlock counts
 * and the run of dice rolls are handled here too.
 */
#include "EditorMenus.h"

#include "FxVocabulary.h"
#include "PluginProcessor.h"
#include "platform/PlatformFolders.h"
#include "presets/FactoryPrograms.h"
#include "presets/FxPresets.h"
#include "presets/PresetDna.h"

#include <algorithm>

namespace
{
// Keeps a slot at 0 or 1, so that it can index the per-slot arrays and 1 - s is the other slot.
int clampSlot (int slot) noexcept { return juce::jlimit (0, 1, slot); }

juce::String unlockAllText (int locked)
{
    return "Unlock All Parameters (" + juce::String (locked) + " Locked)";
}

// Call this after the program change, since it takes the name as it is now. It asks for no canvas
// refresh.
MenuOutcome showName (const VesmerReverbAudioProcessor& processor)
{
    MenuOutcome outcome;
    outcome.nameText = processor.currentPresetName;
    return outcome;
}
} // namespace

//==================================================================================================
juce::String savedialog::replaceMessage (const juce::File& file)
{
    return "\"" + file.getFileName() + "\" already exists in\n" + file.getParentDirectory().getFullPathName()
           + "\n\nDo you want to replace it?";
}

juce::String savedialog::notSavedMessage (const juce::File& file, const juce::String& reason)
{
    // The reason may end in line breaks, which trimEnd removes so that the dialog text does not
    // end in blank lines.
    return "\"" + file.getFileName() + "\" could not be saved in\n" + file.getParentDirectory().getFullPathName()
           + "\n\n" + (reason.isNotEmpty() ? reason : juce::String ("The file could not be written.")).trimEnd();
}

//==================================================================================================
void stepHostProgram (VesmerReverbAudioProcessor& processor, int direction)
{
    // Rescanned before counting, so that the wrap uses the present list.
    processor.scanUserPresets();
    const int n = processor.getNumPrograms();
    // With no programs the remainder below would divide by zero.
    if (n <= 0)
        return;
    const int c = processor.getCurrentProgram();
    // Adding n - 1 steps back without a negative operand: with n = 40, program 0 gives 39 % 40 =
    // 39, and going forward 39 gives 40 % 40 = 0. A direction of 0 counts as forward.
    processor.setCurrentProgram (direction < 0 ? (c + n - 1) % n : (c + 1) % n);
}

juce::PopupMenu buildPresetMenu (VesmerReverbAudioProcessor& processor)
{
    using namespace presetmenu;
    processor.scanUserPresets();
    const int current = processor.getCurrentProgram();

    juce::PopupMenu menu;
    // Program 0 stands alone at the top, which is why the category loop below starts at 1.
    menu.addItem (defaultProgramId, "Default: " + juce::String (factoryPrograms[0].name), true, current == 0);
    menu.addSeparator();

    juce::PopupMenu user;
    // A disabled line, so an empty submenu still explains itself.
    if (processor.userPresets.empty())
        user.addItem (emptyUserListId, "(No Saved User Presets Yet - Click 'Save')", false, false);
    // The id holds the position in userPresets: the third preset gets 1002. User presets are not
    // ticked, even when one is current.
    for (size_t k = 0; k < processor.userPresets.size(); ++k)
        user.addItem (firstUserPresetId + static_cast<int> (k), processor.userPresets[k].name, true, false);

    std::array<juce::PopupMenu, numFactoryProgramCategories> categories;
    std::array<int, numFactoryProgramCategories> counts {};
    for (int p = 1; p < numFactoryPrograms; ++p)
    {
        const auto& program = factoryPrograms[static_cast<size_t> (p)];
        const auto category = static_cast<size_t> (juce::jlimit (0, numFactoryProgramCategories - 1, program.category));
        // Ids are one above the program index because JUCE keeps 0 for a menu closed without a
        // choice. Program 5 gets id 6, and applyPresetMenuResult subtracts the 1 again.
        categories[category].addItem (p + 1, program.name, true, current == p);
        ++counts[category];
    }
    // Call it only after the loop above has filled the submenus, as it reads the finished counts.
    const auto addCategory = [&] (size_t i) {
        menu.addSubMenu (juce::String (factoryProgramCategories[i]) + " (" + juce::String (counts[i]) + ")", categories[i]);
    };

    // Moved in, not copied: the list may hold many thousand presets.
    menu.addSubMenu ("User Presets (" + juce::String (static_cast<int> (processor.userPresets.size())) + ")", std::move (user));
    menu.addSeparator();
    // The groups are fixed by hand: 0 to 5, 6 to 8, then 9 and 10. A further category would need
    // its own addCategory call to appear, and with fewer than eleven these indices would run past
    // the arrays.
    for (size_t i = 0; i <= 5; ++i)
        addCategory (i);
    menu.addSeparator();
    for (size_t i = 6; i <= 8; ++i)
        addCategory (i);
    menu.addSeparator();
    addCategory (9);
    addCategory (10);
    menu.addSeparator();
    menu.addSectionHeader ("Morvo PRESET VAULT (DNA)");
    menu.addItem (copyDnaId, "Copy Preset DNA to Clipboard");
    menu.addItem (pasteDnaId, "Paste Preset DNA from Clipboard");
    menu.addItem (shareDnaId, "Share Preset Online (+1 Raffle Ticket)...");
    return menu;
}

// Ids are told apart by fixed values and ranges, so the factory ids must stay below
// firstUserPresetId. An id that fits no branch, such as 0 for a dismissed menu, returns an empty
// outcome and changes nothing.
MenuOutcome applyPresetMenuResult (VesmerReverbAudioProcessor& processor, int id)
{
    using namespace presetmenu;
    MenuOutcome outcome;

    if (id == copyDnaId)
    {
        platform::copyTextToClipboard (encodePresetDna (processor.apvts, processor.currentPresetName));
        // Only a message on the button: currentPresetName is unchanged, and the next outcome with
        // a name replaces it.
        outcome.nameText = "Preset DNA Copied!";
    }
    else if (id == pasteDnaId)
    {
        juce::String name;
        // The name and the change counter are touched only if decoding succeeds; otherwise the
        // outcome just asks for the alert.
        if (decodePresetDna (processor.apvts, platform::clipboardText(), name))
        {
            processor.currentPresetName = name;
            ++processor.stateChangeCounter;
            outcome.nameText = name;
            outcome.refreshCanvas = true;
        }
        else
        {
            outcome.invalidDnaAlert = true;
        }
    }
    else if (id == shareDnaId)
    {
        openPresetShareLink (processor.apvts, processor.currentPresetName);
        outcome.nameText = "DNA Copied - Opening Vault...";
    }
    else if (id >= defaultProgramId && id <= numFactoryPrograms)
    {
        processor.setCurrentProgram (id - 1);
        outcome = showName (processor);
    }
    else if (id >= firstUserPresetId && id < firstUserPresetId + static_cast<int> (processor.userPresets.size()))
    {
        // User presets follow the factory ones in program order, so id 1002 becomes program
        // numFactoryPrograms + 2.
        processor.setCurrentProgram (id - firstUserPresetId + numFactoryPrograms);
        outcome = showName (processor);
    }
    return outcome;
}

//==================================================================================================
void stepFxPreset (VesmerReverbAudioProcessor& processor, int slot, int direction)
{
    processor.scanFxPresets();
    // One index runs over both lists, factory presets first. The rescan above must come before
    // this count.
    const int total = numFactoryFxPresets + static_cast<int> (processor.fxPresets.size());
    const int s = clampSlot (slot);
    int current = processor.findMatchingFxPreset (s);
    if (current < 0)
        current = processor.loadedFxPresetIndex[s]; // the last one loaded, even if edited since

    // Used when there is no valid starting point, for example when the remembered index lies
    // beyond a list that has since shrunk. Forward then begins at the first preset and backward at
    // the last.
    int next = direction > 0 ? 0 : total - 1;
    // The remainder of a negative number is negative in C++, so total is added and the remainder
    // taken again. With total = 10, stepping back from 0 gives -1, then 9, then 9.
    if (current >= 0 && current < total)
        next = ((current + direction) % total + total) % total;
    processor.loadFxPreset (s, next);
}

juce::PopupMenu buildFxPresetMenu (VesmerReverbAudioProcessor& processor, int slot)
{
    using namespace fxpresetmenu;
    processor.scanFxPresets();
    const int s = clampSlot (slot);
    const int matching = processor.findMatchingFxPreset (s);

    juce::PopupMenu menu;
    menu.addSectionHeader ("FX PRESETS: LOAD INTO FX " + juce::String (s + 1));

    std::array<juce::PopupMenu, 7> categories;
    std::array<int, 7> counts {};
    for (int i = 0; i < numFactoryFxPresets; ++i)
    {
        const auto& preset = factoryFxPresets[i];
        // Clamped so that an unexpected category lands in the first or last of the seven submenus
        // and not outside the arrays.
        const auto category = static_cast<size_t> (juce::jlimit (0, 6, preset.category));
        juce::PopupMenu::Item item (fxText (preset.name));
        item.itemID = i + 1;
        // The tick follows the match found for the slot, not the preset last loaded, so a slot
        // without a match shows none. User presets below compare against numFactoryFxPresets + k
        // for the same reason.
        item.isTicked = matching == i;
        item.shortcutKeyDescription = fxText (preset.description); // drawn right-aligned beside the name
        categories[category].addItem (std::move (item));
        ++counts[category];
    }
    for (size_t c = 0; c < categories.size(); ++c)
        menu.addSubMenu (fxText (fxPresetCategories[c]) + " (" + juce::String (counts[c]) + ")", categories[c]);

    juce::PopupMenu user;
    const int userCount = static_cast<int> (processor.fxPresets.size());
    if (userCount == 0)
        user.addItem (emptyUserListId, "(none yet: set up an FX and click Save)", false, false);
    for (int k = 0; k < userCount; ++k)
        user.addItem (firstUserPresetId + k, processor.fxPresets[static_cast<size_t> (k)].name, true,
                      matching == numFactoryFxPresets + k);

    menu.addSeparator();
    menu.addSubMenu ("Your FX Presets (" + juce::String (userCount) + ")", std::move (user));
    menu.addSeparator();
    menu.addItem (saveId, "Save FX " + juce::String (s + 1) + " as an FX preset...");
    menu.addItem (openFolderId, "Open the FX Presets folder");
    menu.addSeparator();
    menu.addItem (copyToOtherSlotId, s == 0 ? "Copy FX 1 to FX 2" : "Copy FX 2 to FX 1");
    menu.addItem (swapSlotsId, "Swap FX 1 and FX 2");
    return menu;
}

MenuOutcome applyFxPresetMenuResult (VesmerReverbAudioProcessor& processor, int slot, int id)
{
    using namespace fxpresetmenu;
    MenuOutcome outcome;
    // Must return before the end of the function, which asks for a view update and a refresh for
    // every other id, even for saving or opening the folder.
    if (id <= 0)
        return outcome;

    const int s = clampSlot (slot);
    const int userCount = static_cast<int> (processor.fxPresets.size());

    if (id <= numFactoryFxPresets)
        processor.loadFxPreset (s, id - 1);
    else if (id >= firstUserPresetId && id < firstUserPresetId + userCount)
        processor.loadFxPreset (s, numFactoryFxPresets + id - firstUserPresetId);
    else if (id == saveId)
        outcome.openSaveFxChooser = true;
    else if (id == openFolderId)
    {
        const auto folder = fxPresetFolder();
        // The folder is opened only if it has a path and exists; otherwise the choice does nothing
        // more.
        if (folder.getFullPathName().isNotEmpty() && folder.exists())
            platform::openFolder (folder);
    }
    else if (id == copyToOtherSlotId)
    {
        const int other = 1 - s;
        processor.applyFxPreset (other, processor.captureFxSlot (s));
        // The loaded index and stamp go along with the settings. Otherwise stepFxPreset, finding
        // no match for the copy, would carry on from the preset the other slot had loaded before.
        processor.loadedFxPresetIndex[other] = processor.loadedFxPresetIndex[s];
        processor.loadedFxPresetStamp[other] = processor.loadedFxPresetStamp[s];
    }
    else if (id == swapSlotsId)
    {
        // Both slots are captured before either is written. Applying one first would overwrite
        // settings still needed, and both slots would end up alike.
        const auto first = processor.captureFxSlot (0), second = processor.captureFxSlot (1);
        processor.applyFxPreset (0, second);
        processor.applyFxPreset (1, first);
        std::swap (processor.loadedFxPresetIndex[0], processor.loadedFxPresetIndex[1]);
        std::swap (processor.loadedFxPresetStamp[0], processor.loadedFxPresetStamp[1]);
    }

    outcome.updateViews = true;
    outcome.refreshCanvas = true;
    return outcome;
}

juce::String proposedFxPresetName (VesmerReverbAudioProcessor& processor, int slot)
{
    auto name = processor.fxSlotDisplayName (clampSlot (slot), nullptr);
    // Cuts at the last mark, so "Hall *" proposes "Hall".
    const int mark = name.lastIndexOf (" *");
    if (mark >= 0)
        name = name.substring (0, mark);
    if (name.isEmpty() || name == "Custom")
        name = "My FX";
    return name;
}

//==================================================================================================
int lockedPadlockCount (const VesmerReverbAudioProcessor& processor)
{
    int locked = 0;
    // A closed output gain padlock alone gives 0, so both menus then disable their unlock item,
    // although unlockAllPadlocks opens that one too.
    for (int i = 0; i < numPadlockGroups; ++i)
        if (i != padlockIndex (PadlockGroup::outputGain) && processor.padlocks[i].load())
            ++locked;
    return locked;
}

void unlockAllPadlocks (VesmerReverbAudioProcessor& processor)
{
    // Each flag changes atomically, but not all of them as one step: another thread may see some
    // open and some still closed.
    for (auto& padlock : processor.padlocks)
        padlock.exchange (false);
}

juce::PopupMenu buildDiceMenu (const VesmerReverbAudioProcessor& processor, int sides, bool padlocksVisible)
{
    using namespace dicemenu;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Morvo DICE RANDOMIZER (D" + juce::String (sides) + ")");
    // Needs both the flag and a valid state tree. Otherwise the item stays in the menu but is
    // disabled.
    if (processor.undoAvailable && processor.undoState.isValid())
        menu.addItem (undoId, "Undo Last Roll (" + processor.undoName + ")", true, false);
    else
        menu.addItem (undoId, "Undo Last Roll (No Previous Roll Yet)", false, false);
    menu.addSeparator();
    menu.addItem (rollId, "Roll D" + juce::String (sides) + " Now");
    menu.addSeparator();
    menu.addItem (togglePadlocksId, padlocksVisible ? "Hide Parameter Padlocks" : "Show Parameter Padlocks");
    const int locked = lockedPadlockCount (processor);
    menu.addItem (unlockAllId, unlockAllText (locked), locked > 0, false);
    return menu;
}

juce::PopupMenu buildPadlockMenu (const VesmerReverbAudioProcessor& processor, bool padlocksVisible)
{
    using namespace padlockmenu;
    juce::PopupMenu menu;
    menu.addSectionHeader ("DICE PARAMETER PADLOCKS");
    menu.addItem (togglePadlocksId, padlocksVisible ? "Hide Padlocks (Keep Active Locks)" : "Show All Padlocks");
    menu.addSeparator();
    const int locked = lockedPadlockCount (processor);
    menu.addItem (unlockAllId, unlockAllText (locked), locked > 0, false);
    return menu;
}

juce::String memorySlotLabel (int slot)
{
    static const char* const labels[] = { "I", "II", "III" };
    return slot >= 0 && slot < 3 ? labels[slot] : "";
}

juce::PopupMenu buildMemorySlotMenu (const VesmerReverbAudioProcessor& processor, int slot)
{
    using namespace slotmenu;
    juce::PopupMenu menu;
    if (slot < 0 || slot >= 3)
        return menu;

    const auto label = memorySlotLabel (slot);
    menu.addSectionHeader ("ROLL MEMORY SLOT " + label);
    // Storing and overwriting share storeId, so the result code does not need to know which text
    // was shown.
    if (processor.memorySlotUsed[slot])
    {
        menu.addItem (recallId, "Recall " + processor.memorySlotNames[slot]);
        menu.addItem (storeId, "Overwrite Slot " + label + " with Current Sound");
        menu.addSeparator();
        menu.addItem (clearId, "Clear Slot " + label);
    }
    else
    {
        menu.addItem (storeId, "Store Current Sound in Slot " + label);
    }

    // Looks at all slots, not just this one, so an empty slot's menu still offers it while another
    // slot is filled.
    if (std::any_of (std::begin (processor.memorySlotUsed), std::end (processor.memorySlotUsed), [] (bool used) { return used; }))
    {
        menu.addSeparator();
        menu.addItem (clearAllId, "Clear All 3 Memory Slots (I, II, III)");
    }
    return menu;
}

MenuOutcome clickMemorySlot (VesmerReverbAudioProcessor& processor, int slot)
{
    MenuOutcome outcome;
    // Set before the range check, so even a slot outside 0 to 2 returns with a refresh request.
    outcome.refreshCanvas = true;
    if (slot < 0 || slot >= 3)
        return outcome;

    // A plain click never overwrites a filled slot; that takes the menu. If a recall fails, the
    // outcome carries no name and the button keeps its text.
    if (! processor.memorySlotUsed[slot])
        processor.storeMemorySlot (slot);
    else if (! processor.recallMemorySlot (slot))
        return outcome;

    outcome.nameText = processor.currentPresetName;
    return outcome;
}

MenuOutcome applyMemorySlotMenuResult (VesmerReverbAudioProcessor& processor, int slot, int id)
{
    using namespace slotmenu;
    MenuOutcome outcome;
    outcome.refreshCanvas = true;
    if (slot < 0 || slot >= 3)
        return outcome;

    if (id == recallId)
    {
        if (processor.recallMemorySlot (slot))
            outcome.nameText = processor.currentPresetName;
    }
    else if (id == storeId)
    {
        processor.storeMemorySlot (slot);
        outcome.nameText = processor.currentPresetName;
    }
    else if (id == clearId)
    {
        // Only the flag is cleared, not the slot's name. The slot then counts as empty, so the
        // next click stores into it.
        processor.memorySlotUsed[slot] = false;
        // -1 means no current slot. Clearing a slot other than the current one leaves the current
        // one alone.
        if (processor.currentMemorySlot == slot)
            processor.currentMemorySlot = -1;
    }
    else if (id == clearAllId)
    {
        std::fill (std::begin (processor.memorySlotUsed), std::end (processor.memorySlotUsed), false);
        processor.currentMemorySlot = -1;
    }
    return outcome;
}

// lastDieSides starts at 0, so the first roll of a real die takes the first branch and counts as
// 1. Changing dice does the same, so D4, D4, D6 leaves a run of 1 for the D6.
int DiceRun::registerRoll (int sides) noexcept
{
    if (sides != lastDieSides)
    {
        lastDieSides = sides;
        sameDieRolls = 1;
        return 0;
    }
    // The count is raised before the test: rolls 2 to 10 return 0, and the eleventh makes it 11
    // and goes on.
    if (++sameDieRolls <= 10)
        return 0;
    // Set to 0 and not 1, with the die still remembered, so the next roll of it counts as 1. The
    // next egg therefore takes eleven more rolls and comes on the 22nd in a row.
    sameDieRolls = 0;
    return sides == 4 ? 6 : sides == 6 ? 7 : 8;
}
