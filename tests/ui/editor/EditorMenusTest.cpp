/*
 * Checks the editor's menus without opening a popup: a builder turns the processor's state into a
 * juce::PopupMenu, the test flattens that into plain entries, and the matching apply, click or
 * step function is given an item ID as if the user had picked it. The processor is then queried
 * for the effect, and the returned outcome for what the editor should show. Processor, preset
 * folders, clipboard and opened links are set up anew per test. User presets and FX presets are
 * numbered directly after the factory ones, so many checks probe that border and the wrap at both
 * ends.
 */
#include "EditorMenus.h"
#include "EditorTestSupport.h"

#include "FxVocabulary.h"
#include "PluginProcessor.h"
#include "platform/PlatformFolders.h"
#include "presets/FactoryPrograms.h"
#include "presets/FxPresets.h"
#include "presets/PresetFolders.h"
#include "presets/PresetLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// A copy of the item fields the tests compare, so entries stay usable after the menu they came
// from is gone.
struct MenuEntry
{
    int id;
    juce::String text;
    bool enabled, ticked, isHeader, isSubMenu;
    // Taken from the item's shortcut description, the text JUCE draws at the right edge; the FX
    // menu puts preset descriptions there.
    juce::String rightText;
};

// The menu's items in order (sub-menus listed as one entry, not entered).
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Separators are dropped but section headers are kept, so an index such as entries.at (1)
        // counts headers and does not shift when a divider is added.
        if (item.isSeparator)
            continue;
        entries.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader,
                             item.subMenu != nullptr, item.shortcutKeyDescription });
    }
    return entries;
}

// The result points into the vector and is null when no text matches exactly. With a temporary
// vector it may be compared with null in the same expression but must not be kept.
const MenuEntry* findText (const std::vector<MenuEntry>& entries, const juce::String& text)
{
    for (const auto& e : entries)
        if (e.text == text)
            return &e;
    return nullptr;
}

// Returns the sub-menu of the first item with this exact text, or null if there is no such item or
// it has no sub-menu. The menu owns the result, so it must outlive the pointer; the tests hold the
// menu in a local for that reason.
const juce::PopupMenu* subMenuNamed (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

// A processor with its own Documents folder, so user presets start empty in every test.
struct MenuTest : ::testing::Test
{
    // Must stay the first member: the two references below bind to its fields, and the processor
    // must be built after the scratch desktop is in place and destroyed before it goes.
    editortest::ScratchDesktop desk;
    juce::String& clipboard = desk.clipboard;
    std::vector<juce::String>& opened = desk.opened;
    std::unique_ptr<VesmerReverbAudioProcessor> owned = std::make_unique<VesmerReverbAudioProcessor>();

    VesmerReverbAudioProcessor& processor() { return *owned; }

    // Reads the parameter in its own units, not the 0 to 1 range that setValueNotifyingHost takes.
    // The ID must exist, since JUCE returns null for an unknown one and the result is dereferenced
    // here.
    float plain (const char* id) { return processor().apvts.getRawParameterValue (id)->load(); }
};
} // namespace

TEST_F (MenuTest, PresetMenuListsCategoriesUserPresetsAndTheDnaVault)
{
    const auto menu = buildPresetMenu (processor());
    const auto entries = entriesOf (menu);

    ASSERT_FALSE (entries.empty());
    // Item IDs are the program index plus one, because JUCE reports 0 for a menu closed without a
    // choice. Program 0 therefore has ID 1.
    EXPECT_EQ (entries[0].id, 1);
    EXPECT_EQ (entries[0].text, "Default: Vesmer Hall");
    EXPECT_TRUE (entries[0].ticked);

    // The title carries the preset count, so finding the sub-menu by its full text checks the
    // count too.
    const auto* user = subMenuNamed (menu, "User Presets (0)");
    ASSERT_NE (user, nullptr);
    const auto userEntries = entriesOf (*user);
    ASSERT_EQ (userEntries.size(), 1u);
    // An empty library still gets one disabled line, with an ID of its own that does not stand for
    // a preset.
    EXPECT_EQ (userEntries[0].id, presetmenu::emptyUserListId);
    EXPECT_EQ (userEntries[0].text, "(No Saved User Presets Yet - Click 'Save')");
    EXPECT_FALSE (userEntries[0].enabled);

    int categoryMenus = 0;
    for (size_t c = 0; c < factoryProgramCategories.size(); ++c)
    {
        // Eleven categories of 11 programs make 121, and the default program in front of them
        // brings the total to 122, indices 0 to 121.
        const auto* sub = subMenuNamed (menu, juce::String (factoryProgramCategories[c]) + " (11)");
        ASSERT_NE (sub, nullptr) << factoryProgramCategories[c];
        ++categoryMenus;
        // The ID is turned back into a program index to prove that each entry sits under its own
        // category.
        for (const auto& e : entriesOf (*sub))
            EXPECT_EQ (factoryPrograms[static_cast<size_t> (e.id - 1)].category, static_cast<int> (c)) << e.text;
    }
    EXPECT_EQ (categoryMenus, 11);

    const auto* header = findText (entries, "Morvo PRESET VAULT (DNA)");
    ASSERT_NE (header, nullptr);
    EXPECT_TRUE (header->isHeader);
    EXPECT_EQ (entries.back().id, presetmenu::shareDnaId);
    EXPECT_EQ (entries.back().text, "Share Preset Online (+1 Raffle Ticket)...");
}

TEST_F (MenuTest, ChoosingProgramsAndUserPresetsShowsTheirNames)
{
    // ID 42 selects program index 41.
    auto outcome = applyPresetMenuResult (processor(), 42);
    EXPECT_EQ (processor().getCurrentProgram(), 41);
    EXPECT_EQ (outcome.nameText, juce::String (factoryPrograms[41].name));

    ASSERT_TRUE (processor().saveUserPreset (userPresetFolder().getChildFile ("Loud Room.vqrpreset")));
    const auto menu = buildPresetMenu (processor());
    const auto* user = subMenuNamed (menu, "User Presets (1)");
    ASSERT_NE (user, nullptr);
    EXPECT_EQ (entriesOf (*user).at (0).id, presetmenu::firstUserPresetId);

    outcome = applyPresetMenuResult (processor(), presetmenu::firstUserPresetId);
    // The first user preset takes the host index right after the last factory program, which is
    // numFactoryPrograms.
    EXPECT_EQ (processor().getCurrentProgram(), numFactoryPrograms);
    EXPECT_EQ (outcome.nameText, processor().currentPresetName);

    // A dismissed menu, the placeholder line and an ID one past the single saved preset must all
    // be ignored: the name text is empty and the program stays where it was.
    for (int ignored : { 0, presetmenu::emptyUserListId, presetmenu::firstUserPresetId + 1 })
        EXPECT_EQ (applyPresetMenuResult (processor(), ignored).nameText, juce::String()) << ignored;
    EXPECT_EQ (processor().getCurrentProgram(), numFactoryPrograms);
}

TEST_F (MenuTest, StepsWrapOverFactoryProgramsAndUserPresets)
{
    // With no user presets, 121 is the last program, so a step forward wraps to 0 and a step back
    // returns to 121.
    processor().setCurrentProgram (121);
    stepHostProgram (processor(), +1);
    EXPECT_EQ (processor().getCurrentProgram(), 0);
    stepHostProgram (processor(), -1);
    EXPECT_EQ (processor().getCurrentProgram(), 121);

    processor().rollDiceWithSeed (20, 7); // a rolled sound has no program and reports 0
    stepHostProgram (processor(), +1);
    EXPECT_EQ (processor().getCurrentProgram(), 1);

    // One saved preset moves the end of the list: 121 now steps to 122, and the wrap to 0 happens
    // one step later.
    ASSERT_TRUE (processor().saveUserPreset (userPresetFolder().getChildFile ("Mine.vqrpreset")));
    processor().setCurrentProgram (121);
    stepHostProgram (processor(), +1);
    EXPECT_EQ (processor().getCurrentProgram(), 122);
    stepHostProgram (processor(), +1);
    EXPECT_EQ (processor().getCurrentProgram(), 0);
}

namespace
{
// `count` files in a folder, named prefix + a four-digit number + extension, with text (number).
void writeLibrary (const juce::File& folder, int count, const juce::String& prefix, const juce::String& extension,
                   const std::function<juce::String (int)>& text)
{
    // Padding to four digits makes name order agree with number order for up to 10000 files, so
    // list position i holds file number i.
    for (int i = 0; i < count; ++i)
        folder.getChildFile (prefix + juce::String (i).paddedLeft ('0', 4) + extension).replaceWithText (text (i));
}
} // namespace

// A large library is listed by file name: the menu, the arrows and the host see every preset,
// and a preset's file is read when it is chosen. (bench/core/PresetLibraryBench.cpp has 20000.)
TEST (LargeLibrary, UserPresetsAreListedSteppedAndShownInTheMenu)
{
    // Needed before the folder is asked for and filled; the files must also exist before the
    // processor is constructed, since its program count is checked right afterwards.
    editortest::ScratchDesktop desk;
    constexpr int count = 2000;
    writeLibrary (userPresetFolder(), count, "Preset ", ".vqrpreset", [] (int i) {
        // Decay cycles through 1 to 20 with the file number, so a wrongly chosen neighbour shows
        // up as a different value.
        return "<VESMER_REVERB_PARAMETERS><PARAM id=\"decay\" value=\"" + juce::String (1 + i % 20) + "\"/></VESMER_REVERB_PARAMETERS>";
    });
    VesmerReverbAudioProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), numFactoryPrograms + count);

    const auto menu = buildPresetMenu (processor);
    const auto* user = subMenuNamed (menu, "User Presets (2000)");
    ASSERT_NE (user, nullptr);
    const auto entries = entriesOf (*user);
    ASSERT_EQ (entries.size(), static_cast<size_t> (count));
    EXPECT_EQ (entries[1234].text, "Preset 1234");
    EXPECT_EQ (applyPresetMenuResult (processor, presetmenu::firstUserPresetId + 1234).nameText, "User: Preset 1234");
    // 1234 % 20 is 14, so file 1234 holds a decay of 15. Reading 15 here shows the chosen file's
    // contents reached the parameter.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("decay")->load(), 1.0f + 1234 % 20);

    stepHostProgram (processor, +1);
    EXPECT_EQ (processor.currentPresetName, "User: Preset 1235");
    // The last index is 122 + 2000 - 1 = 2121, and the step from there wraps to the first factory
    // program.
    processor.setCurrentProgram (numFactoryPrograms + count - 1);
    stepHostProgram (processor, +1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

// More FX presets than are read at once: the rest are read in the background, and a slot is
// named after any of them once read, or at once after loading it.
TEST (LargeLibrary, FxPresetsBeyondTheFirstReadAreNamedOnceRead)
{
    editortest::ScratchDesktop desk;
    constexpr int count = 600;
    writeLibrary (fxPresetFolder(), count, "FX ", ".vfxpreset", [] (int i) {
        // Depth rises by 0.1 per file, from 10.0 to 69.9, so no two of the 600 presets share the
        // same values and a match points to a single file.
        return "<VESMER_FX_PRESET version=\"1\" Type=\"3.0\" Depth=\"" + juce::String (10.0 + i / 10.0, 1) + "\"/>";
    });
    VesmerReverbAudioProcessor processor;
    ASSERT_EQ (processor.fxPresets.size(), static_cast<size_t> (count));
    const auto menu = buildFxPresetMenu (processor, 0);
    const auto* user = subMenuNamed (menu, "Your FX Presets (600)");
    ASSERT_NE (user, nullptr);
    EXPECT_EQ (entriesOf (*user).size(), static_cast<size_t> (count));

    // User FX presets follow the factory ones in the index, so this loads file 555 (depth 65.5),
    // and the step below moves to file 556.
    processor.loadFxPreset (0, numFactoryFxPresets + 555);
    EXPECT_EQ (processor.fxSlotDisplayName (0, nullptr), "FX 0555");
    stepFxPreset (processor, 0, +1);
    EXPECT_EQ (processor.fxSlotDisplayName (0, nullptr), "FX 0556");

    // The second slot set by hand to preset 590's values (depth 69): named once the reader got there.
    processor.applyFxPreset (1, processor.captureFxSlot (0));
    // The slot was just filled from the first one, so depth is the one value left to change. 590 /
    // 10 + 10 gives 69, and convertTo0to1 is needed because the setter expects a normalised value.
    processor.apvts.getParameter ("fx2Depth")->setValueNotifyingHost (
        processor.apvts.getParameter ("fx2Depth")->convertTo0to1 (69.0f));
    // Blocks until the background reader has the values; without it the match below would depend
    // on timing. SharedResourcePointer gives access to the one PresetLibrary instance shared
    // within the process.
    juce::SharedResourcePointer<PresetLibrary>()->waitForFxValues (processor.fxPresets);
    EXPECT_EQ (processor.findMatchingFxPreset (1), numFactoryFxPresets + 590);
}

TEST_F (MenuTest, DnaCopyPasteAndInvalidPaste)
{
    processor().setCurrentProgram (30);
    const auto name = processor().currentPresetName;
    auto outcome = applyPresetMenuResult (processor(), presetmenu::copyDnaId);
    EXPECT_EQ (outcome.nameText, "Preset DNA Copied!");
    EXPECT_TRUE (clipboard.startsWith ("MORVO-VR1-"));

    // Decay, change counter and DNA text are copied now, because the clipboard is overwritten next
    // and a rejected paste has to be compared with the state before it.
    const float decay = plain ("decay");
    const int counter = processor().stateChangeCounter.load();
    const auto dna = clipboard;
    clipboard = "hello, not a sound";
    outcome = applyPresetMenuResult (processor(), presetmenu::pasteDnaId);
    // A failed paste raises the alert and leaves everything else alone: name, program, decay and
    // even the change counter keep their values.
    EXPECT_TRUE (outcome.invalidDnaAlert);
    EXPECT_EQ (outcome.nameText, juce::String());
    EXPECT_EQ (processor().currentPresetName, name);
    EXPECT_EQ (processor().getCurrentProgram(), 30);
    EXPECT_EQ (plain ("decay"), decay);
    EXPECT_EQ (processor().stateChangeCounter.load(), counter);

    // Moves away from program 30 so that the paste has something to restore.
    processor().setCurrentProgram (5);
    clipboard = dna;
    outcome = applyPresetMenuResult (processor(), presetmenu::pasteDnaId);
    EXPECT_FALSE (outcome.invalidDnaAlert);
    // The pasted sound's name has to end with the original name; text in front of it is allowed.
    EXPECT_TRUE (processor().currentPresetName.endsWith (name));
    EXPECT_EQ (outcome.nameText, processor().currentPresetName);
    EXPECT_EQ (plain ("decay"), decay);
    EXPECT_GT (processor().stateChangeCounter.load(), counter);

    outcome = applyPresetMenuResult (processor(), presetmenu::shareDnaId);
    EXPECT_EQ (outcome.nameText, "DNA Copied - Opening Vault...");
    // The count covers the whole test, so it also shows that copying and pasting opened no link.
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_TRUE (opened[0].contains ("preset=MORVO-VR1-"));
}

TEST_F (MenuTest, FxPresetStepsWrapAndTheMenuTicksTheLoadedPreset)
{
    // There are no user FX presets here, so the last factory preset is the end of the list and
    // both steps cross the wrap.
    processor().loadFxPreset (0, numFactoryFxPresets - 1);
    stepFxPreset (processor(), 0, +1);
    EXPECT_EQ (processor().findMatchingFxPreset (0), 0);
    stepFxPreset (processor(), 0, -1);
    EXPECT_EQ (processor().findMatchingFxPreset (0), numFactoryFxPresets - 1);

    // Slots are numbered from 0 in code and from 1 in the texts, so slot 1 reads as FX 2 and its
    // copy target as FX 1.
    const auto menu = buildFxPresetMenu (processor(), 1);
    const auto entries = entriesOf (menu);
    EXPECT_EQ (entries.at (0).text, "FX PRESETS: LOAD INTO FX 2");
    EXPECT_NE (findText (entries, "Copy FX 2 to FX 1"), nullptr);
    EXPECT_NE (findText (entries, "Save FX 2 as an FX preset..."), nullptr);
    const auto* user = subMenuNamed (menu, "Your FX Presets (0)");
    ASSERT_NE (user, nullptr);
    EXPECT_EQ (entriesOf (*user).at (0).text, "(none yet: set up an FX and click Save)");

    // Counts the entries found under the category titles. A category missing from the menu, or a
    // preset listed twice, would make the total differ from numFactoryFxPresets.
    int builtIn = 0;
    for (const auto& category : fxPresetCategories)
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().subMenu != nullptr && it.getItem().text.startsWith (fxText (category) + " ("))
                for (const auto& e : entriesOf (*it.getItem().subMenu))
                {
                    ++builtIn;
                    EXPECT_EQ (e.rightText, fxText (factoryFxPresets[e.id - 1].description));
                }
    EXPECT_EQ (builtIn, numFactoryFxPresets);

    const auto slot1Menu = buildFxPresetMenu (processor(), 0);
    int ticked = 0;
    // Passing true makes the iterator enter sub-menus, where the presets are. If nothing were
    // ticked, the result would stay 0, which is not a preset's ID.
    for (juce::PopupMenu::MenuItemIterator it (slot1Menu, true); it.next();)
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    EXPECT_EQ (ticked, numFactoryFxPresets); // preset 46 has item ID 47
}

TEST_F (MenuTest, UnmatchedSlotStepsToTheFirstOrLastPreset)
{
    processor().apvts.getParameter ("fxDepth")->setValueNotifyingHost (0.123f);
    // A negative index means that the slot's values match no preset. This has to hold first, as a
    // matched slot would step from its own preset instead.
    ASSERT_LT (processor().findMatchingFxPreset (1), 0);
    // With no preset to start from, a step back lands on the last one.
    stepFxPreset (processor(), 1, -1);
    EXPECT_EQ (processor().findMatchingFxPreset (1), numFactoryFxPresets - 1);
}

TEST_F (MenuTest, CopyAndSwapSlots)
{
    processor().loadFxPreset (0, 3);
    processor().loadFxPreset (1, 9);
    // Makes the slots differ in their on/off state as well as in their presets, so the comparison
    // after the copy means something.
    processor().apvts.getParameter ("fx2Enabled")->setValueNotifyingHost (0.0f);
    const auto first = processor().captureFxSlot (0), second = processor().captureFxSlot (1);

    // Swapping twice must bring both slots back to exactly what was captured, so nothing may be
    // lost on the way through.
    applyFxPresetMenuResult (processor(), 0, fxpresetmenu::swapSlotsId);
    applyFxPresetMenuResult (processor(), 0, fxpresetmenu::swapSlotsId);
    EXPECT_EQ (processor().captureFxSlot (0), first);
    EXPECT_EQ (processor().captureFxSlot (1), second);

    // The slot argument is the source, so this copies slot 0 into slot 1, including its name and
    // its on/off state.
    const auto outcome = applyFxPresetMenuResult (processor(), 0, fxpresetmenu::copyToOtherSlotId);
    EXPECT_TRUE (outcome.updateViews && outcome.refreshCanvas);
    EXPECT_EQ (processor().fxSlotDisplayName (1, nullptr), processor().fxSlotDisplayName (0, nullptr));
    EXPECT_EQ (plain ("fx2Enabled") > 0.5f, plain ("fxEnabled") > 0.5f);

    // Saving is only requested through the outcome, which asks the editor for a file chooser. The
    // next line passes 0, a dismissed menu, which must not ask for a redraw.
    EXPECT_TRUE (applyFxPresetMenuResult (processor(), 1, fxpresetmenu::saveId).openSaveFxChooser);
    EXPECT_FALSE (applyFxPresetMenuResult (processor(), 1, 0).refreshCanvas);

    // Switched off first, so that an enabled slot afterwards can be credited to the menu choice.
    // ID 5 is preset index 4.
    processor().apvts.getParameter ("fxEnabled")->setValueNotifyingHost (0.0f);
    applyFxPresetMenuResult (processor(), 0, 5);
    EXPECT_GT (plain ("fxEnabled"), 0.5f); // a chosen preset switches its slot on
}

TEST_F (MenuTest, SaveProposesTheShownNameWithoutItsEditMark)
{
    processor().loadFxPreset (0, 2);
    const juce::String name = processor().fxPresetName (2);
    EXPECT_EQ (proposedFxPresetName (processor(), 0), name);
    // Moves depth off the preset's value. The slot still remembers which preset was loaded and
    // marks its name with " *", which must not end up in the proposed name.
    processor().apvts.getParameter ("fxDepth")->setValueNotifyingHost (0.0123f);
    ASSERT_TRUE (processor().fxSlotDisplayName (0, nullptr).endsWith (" *"));
    EXPECT_EQ (proposedFxPresetName (processor(), 0), name);

    // No preset was loaded into this slot, so after the edit it has no name to fall back on: it
    // shows "Custom" and the proposal is a fixed default.
    processor().apvts.getParameter ("fx2Depth")->setValueNotifyingHost (0.0123f);
    ASSERT_EQ (processor().fxSlotDisplayName (1, nullptr), "Custom");
    EXPECT_EQ (proposedFxPresetName (processor(), 1), "My FX");
}

TEST_F (MenuTest, DiceAndPadlockMenusCountLocksWithoutTheOutputGain)
{
    auto entries = entriesOf (buildDiceMenu (processor(), 6, false));
    EXPECT_EQ (entries.at (0).text, "Morvo DICE RANDOMIZER (D6)");
    EXPECT_EQ (entries.at (1).text, "Undo Last Roll (No Previous Roll Yet)");
    EXPECT_FALSE (entries.at (1).enabled);
    EXPECT_EQ (entries.at (2).text, "Roll D6 Now");
    EXPECT_EQ (entries.at (3).text, "Show Parameter Padlocks");
    EXPECT_EQ (entries.at (4).text, "Unlock All Parameters (0 Locked)");
    EXPECT_FALSE (entries.at (4).enabled);

    // The output gain lock is left out of the count, so with it alone the unlock entry stays
    // disabled.
    processor().padlocks[padlockIndex (PadlockGroup::outputGain)] = true;
    EXPECT_FALSE (entriesOf (buildPadlockMenu (processor(), true)).at (2).enabled);

    // Two locks are now set, yet the menus below report 1, again leaving out the output gain.
    processor().padlocks[padlockIndex (PadlockGroup::decay)] = true;
    // The roll is what makes undo available. The fixed seed keeps the result repeatable.
    processor().rollDiceWithSeed (6, 3);
    entries = entriesOf (buildDiceMenu (processor(), 6, true));
    EXPECT_TRUE (entries.at (1).enabled);
    EXPECT_TRUE (entries.at (1).text.startsWith ("Undo Last Roll ("));
    EXPECT_EQ (entries.at (3).text, "Hide Parameter Padlocks");
    EXPECT_EQ (entries.at (4).text, "Unlock All Parameters (1 Locked)");
    EXPECT_TRUE (entries.at (4).enabled);

    const auto padlockEntries = entriesOf (buildPadlockMenu (processor(), true));
    EXPECT_EQ (padlockEntries.at (0).text, "DICE PARAMETER PADLOCKS");
    EXPECT_EQ (padlockEntries.at (1).text, "Hide Padlocks (Keep Active Locks)");
    EXPECT_EQ (padlockEntries.at (2).text, "Unlock All Parameters (1 Locked)");

    // Unlocking covers the output gain too, although the count ignores it, so the loop checks the
    // whole array.
    unlockAllPadlocks (processor());
    for (const auto& padlock : processor().padlocks)
        EXPECT_FALSE (padlock.load());
}

TEST_F (MenuTest, MemorySlotsStoreRecallAndClear)
{
    // Slot index 1 is shown as II. While it is empty, its menu has just the header and the store
    // command.
    auto entries = entriesOf (buildMemorySlotMenu (processor(), 1));
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].text, "ROLL MEMORY SLOT II");
    EXPECT_EQ (entries[1].text, "Store Current Sound in Slot II");
    EXPECT_EQ (entries[1].id, slotmenu::storeId);

    // A click depends on the slot's state: an empty slot stores the current sound, labelled with
    // that sound's name, while the click further down finds it used and recalls it.
    auto outcome = clickMemorySlot (processor(), 1);
    EXPECT_TRUE (processor().memorySlotUsed[1]);
    EXPECT_EQ (processor().memorySlotNames[1], "Slot II (Vesmer Hall)");
    EXPECT_EQ (outcome.nameText, processor().currentPresetName);

    // Switches to another program so that the recall visibly brings the stored name back; the
    // recall can also be undone.
    processor().setCurrentProgram (9);
    outcome = clickMemorySlot (processor(), 1);
    EXPECT_EQ (processor().currentPresetName, "Slot II (Vesmer Hall)");
    EXPECT_TRUE (processor().undoAvailable);

    entries = entriesOf (buildMemorySlotMenu (processor(), 1));
    EXPECT_EQ (entries.at (1).text, "Recall Slot II (Vesmer Hall)");
    EXPECT_EQ (entries.at (2).text, "Overwrite Slot II with Current Sound");
    EXPECT_EQ (entries.at (3).text, "Clear Slot II");
    EXPECT_EQ (entries.at (4).text, "Clear All 3 Memory Slots (I, II, III)");
    // Slot 0 is itself empty but offers to clear all, because that entry depends on any slot being
    // used. It is gone again once slot 1 has been cleared.
    EXPECT_NE (findText (entriesOf (buildMemorySlotMenu (processor(), 0)), "Clear All 3 Memory Slots (I, II, III)"), nullptr);

    // The recalled slot is the current one, so clearing it must also reset the current index to
    // -1, meaning none.
    ASSERT_EQ (processor().currentMemorySlot, 1);
    applyMemorySlotMenuResult (processor(), 1, slotmenu::clearId);
    EXPECT_FALSE (processor().memorySlotUsed[1]);
    EXPECT_EQ (processor().currentMemorySlot, -1);
    EXPECT_EQ (findText (entriesOf (buildMemorySlotMenu (processor(), 0)), "Clear All 3 Memory Slots (I, II, III)"), nullptr);
    // Valid slots are 0 to 2; an index beyond them gives an empty menu.
    EXPECT_TRUE (entriesOf (buildMemorySlotMenu (processor(), 3)).empty());
}

TEST (DiceRun, TheEleventhRollOfOneDieRaisesItsEgg)
{
    DiceRun run;
    // Ten rolls of the same die return 0, one short of the eleventh that would raise the egg.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (run.registerRoll (4), 0);
    // This counts as roll 1 of the new run and the loop brings it to 10, so the next roll is the
    // eleventh. It returns 7 and sets the counter back to 0.
    EXPECT_EQ (run.registerRoll (6), 0); // another die starts a new run
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (run.registerRoll (6), 0);
    EXPECT_EQ (run.registerRoll (6), 7);
    EXPECT_EQ (run.sameDieRolls, 0);
    EXPECT_EQ (run.registerRoll (6), 0);
    EXPECT_EQ (run.sameDieRolls, 1); // the twelfth counts from 1 again

    // Separate runs keep separate counters, so alternating the two dice between them breaks
    // neither run. Each variable ends up with the eleventh result: 6 for the D4 and 8 for the D20.
    DiceRun d4, d20;
    int egg4 = 0, egg20 = 0;
    for (int i = 0; i < 11; ++i)
    {
        egg4 = d4.registerRoll (4);
        egg20 = d20.registerRoll (20);
    }
    EXPECT_EQ (egg4, 6);
    EXPECT_EQ (egg20, 8);
}
