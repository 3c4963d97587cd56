#include "PluginProcessor.h"

// One-level undo and the three memory slots: whole sounds kept as copies of the parameter tree for
// as long as the instance lives. Message thread only.

namespace
{
constexpr int numMemorySlots = 3;
constexpr const char* slotLabels[numMemorySlots] { "I", "II", "III" };

bool isSlotIndex (int slot) { return slot >= 0 && slot < numMemorySlots; }
} // namespace

void VesmerReverbAudioProcessor::takeUndoSnapshot()
{
    undoState = apvts.copyState();
    undoName = currentPresetName;
    undoAvailable = true;
}

bool VesmerReverbAudioProcessor::undoLastChange()
{
    if (! undoAvailable || ! undoState.isValid())
        return false;

    auto current = apvts.copyState();
    const auto currentName = currentPresetName;

    replaceWholeState (undoState);
    // Swapping back and forth must not pile up prefixes.
    currentPresetName = "Undo: " + undoName.replace ("Undo: ", "");

    undoState = std::move (current);
    undoName = currentName;
    currentMemorySlot = -1;
    return true;
}

void VesmerReverbAudioProcessor::storeMemorySlot (int slot)
{
    if (! isSlotIndex (slot))
        return;

    memorySlotStates[slot] = apvts.copyState();
    memorySlotUsed[slot] = true;

    // Storing a recalled slot again must not nest the slot names.
    const auto base = currentPresetName.replace ("Slot I (", "")
                                       .replace ("Slot II (", "")
                                       .replace ("Slot III (", "")
                                       .replace (")", "");
    memorySlotNames[slot] = juce::String ("Slot ") + slotLabels[slot] + " (" + base + ")";
    currentMemorySlot = slot;
}

bool VesmerReverbAudioProcessor::recallMemorySlot (int slot)
{
    if (! isSlotIndex (slot) || ! memorySlotUsed[slot])
        return false;

    takeUndoSnapshot();
    replaceWholeState (memorySlotStates[slot]);
    currentMemorySlot = slot;
    currentPresetName = memorySlotNames[slot];
    return true;
}
