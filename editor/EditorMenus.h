#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VesmerReverbAudioProcessor;

// The editor's menus, built from the processor and carried out on it. The editor shows a built
// menu asynchronously and passes the result back; keeping building and acting apart from showing
// lets both run without a display.

// What the editor shows after a menu action.
struct MenuOutcome
{
    juce::String nameText;        // put on the preset name button; empty leaves it as it is
    bool refreshCanvas = false;
    bool updateViews = false;      // FX slot state changed: the FX view's controls follow
    bool invalidDnaAlert = false;  // the pasted text was no preset DNA
    bool openSaveFxChooser = false;
};

//==================================================================================================
// Host programs and the preset menu
namespace presetmenu
{
inline constexpr int defaultProgramId = 1;
inline constexpr int firstUserPresetId = 1000;
inline constexpr int emptyUserListId = 9000;
inline constexpr int copyDnaId = 9001;
inline constexpr int pasteDnaId = 9002;
inline constexpr int shareDnaId = 9003;

inline constexpr const char* invalidDnaTitle = "Invalid Preset DNA";
inline constexpr const char* invalidDnaMessage = "Clipboard does not contain a valid MORVO-VR1-... Preset DNA string.";
} // namespace presetmenu

// What the save dialogs say: before replacing an existing file, and when a save failed.
namespace savedialog
{
inline constexpr const char* replaceTitle = "Replace Existing File?";
inline constexpr const char* replaceButton = "Replace";
inline constexpr const char* presetNotSavedTitle = "Preset Not Saved";
inline constexpr const char* fxPresetNotSavedTitle = "FX Preset Not Saved";

juce::String replaceMessage (const juce::File& file);
juce::String notSavedMessage (const juce::File& file, const juce::String& reason);
} // namespace savedialog

// "<" and ">": the previous or next host program, wrapping over factory programs and user presets.
void stepHostProgram (VesmerReverbAudioProcessor& processor, int direction);

juce::PopupMenu buildPresetMenu (VesmerReverbAudioProcessor& processor);
MenuOutcome applyPresetMenuResult (VesmerReverbAudioProcessor& processor, int id);

//==================================================================================================
// FX presets of one slot
namespace fxpresetmenu
{
inline constexpr int firstUserPresetId = 1000;
inline constexpr int emptyUserListId = 9000;
inline constexpr int saveId = 5000;
inline constexpr int openFolderId = 5001;
inline constexpr int copyToOtherSlotId = 5002;
inline constexpr int swapSlotsId = 5003;
} // namespace fxpresetmenu

void stepFxPreset (VesmerReverbAudioProcessor& processor, int slot, int direction);
juce::PopupMenu buildFxPresetMenu (VesmerReverbAudioProcessor& processor, int slot);
MenuOutcome applyFxPresetMenuResult (VesmerReverbAudioProcessor& processor, int slot, int id);

// The name the save chooser proposes: the shown name without its edit mark, "My FX" for none.
juce::String proposedFxPresetName (VesmerReverbAudioProcessor& processor, int slot);

//==================================================================================================
// Dice, memory slots and padlocks
namespace dicemenu
{
inline constexpr int undoId = 1, rollId = 2, togglePadlocksId = 3, unlockAllId = 4;
}
namespace padlockmenu
{
inline constexpr int togglePadlocksId = 1, unlockAllId = 2;
}
namespace slotmenu
{
inline constexpr int recallId = 1, storeId = 2, clearId = 3, clearAllId = 4;
}

// Closed padlocks, not counting the output gain's (gain match's own lock).
int lockedPadlockCount (const VesmerReverbAudioProcessor& processor);
// Opens all nineteen padlocks, the output gain's included.
void unlockAllPadlocks (VesmerReverbAudioProcessor& processor);

juce::PopupMenu buildDiceMenu (const VesmerReverbAudioProcessor& processor, int sides, bool padlocksVisible);
juce::PopupMenu buildPadlockMenu (const VesmerReverbAudioProcessor& processor, bool padlocksVisible);
juce::PopupMenu buildMemorySlotMenu (const VesmerReverbAudioProcessor& processor, int slot);

// A click on a memory slot: stores into an empty one, recalls a filled one.
MenuOutcome clickMemorySlot (VesmerReverbAudioProcessor& processor, int slot);
MenuOutcome applyMemorySlotMenuResult (VesmerReverbAudioProcessor& processor, int slot, int id);

// Rolls of one die in a row; the eleventh raises that die's Easter egg and starts the run again.
struct DiceRun
{
    int lastDieSides = 0;
    int sameDieRolls = 0;

    // The egg to show for this roll (6 for the D4, 7 for the D6, 8 for any other die), or 0.
    int registerRoll (int sides) noexcept;
};

// The sentence label of memory slot 0..2 ("I", "II", "III").
juce::String memorySlotLabel (int slot);
