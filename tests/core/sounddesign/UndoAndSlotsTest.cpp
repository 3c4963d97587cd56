/*
 * Checks what storing, recalling and undoing do to the live parameters, the preset name, the
 * current slot and the state change counter. A successful recall first puts the live sound and its
 * name aside as a snapshot, and undo swaps that snapshot with the live sound, so a second undo
 * goes back again. Storing fills a slot and takes no snapshot. What a call must give therefore
 * depends on the calls before it.
 */
#include "CoreTestHelpers.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>

using namespace coretest;

TEST (UndoAndSlots, StoreRecallAndUndoSequenceKeepsSoundsNamesAndSlot)
{
    enum class Op { undo, store, recall, setWidth };
    struct Step
    {
        Op op;
        int arg;        // slot, or the new width
        bool ok;        // result of undo and recall
        const char* name;
        int slot;       // currentMemorySlot afterwards
        char sound;     // which recorded sound the parameters hold afterwards
        // How far stateChangeCounter rises: 1 for a recall or undo that succeeds, 0 for refused
        // calls, stores and plain width changes.
        int counterStep;
    };

    // Rows run in order on one processor, each starting from what the row above left, so a row
    // added or moved changes what the later ones must expect. Slots run from 0 to 2; 3 and -1 are
    // refused without any effect.
    const Step steps[] {
        { Op::undo, 0, false, "Vesmer Hall", -1, 'A', 0 },
        { Op::recall, 0, false, "Vesmer Hall", -1, 'A', 0 },
        { Op::store, 0, true, "Vesmer Hall", 0, 'A', 0 },
        { Op::setWidth, 150, true, "Vesmer Hall", 0, 'B', 0 },
        { Op::store, 1, true, "Vesmer Hall", 1, 'B', 0 },
        { Op::recall, 0, true, "Slot I (Vesmer Hall)", 0, 'A', 1 },
        { Op::store, 2, true, "Slot I (Vesmer Hall)", 2, 'A', 0 },
        { Op::recall, 1, true, "Slot II (Vesmer Hall)", 1, 'B', 1 },
        { Op::recall, 1, true, "Slot II (Vesmer Hall)", 1, 'B', 1 },
        // The second recall's snapshot was the slot's own sound.
        { Op::undo, 0, true, "Undo: Slot II (Vesmer Hall)", -1, 'B', 1 },
        { Op::recall, 2, true, "Slot III (Vesmer Hall)", 2, 'A', 1 },
        // The prefix is not doubled when the name already carries it.
        { Op::undo, 0, true, "Undo: Slot II (Vesmer Hall)", -1, 'B', 1 },
        { Op::undo, 0, true, "Undo: Slot III (Vesmer Hall)", -1, 'A', 1 },
        { Op::recall, 3, false, "Undo: Slot III (Vesmer Hall)", -1, 'A', 0 },
        { Op::recall, -1, false, "Undo: Slot III (Vesmer Hall)", -1, 'A', 0 },
        { Op::store, 3, true, "Undo: Slot III (Vesmer Hall)", -1, 'A', 0 },
        { Op::store, -1, true, "Undo: Slot III (Vesmer Hall)", -1, 'A', 0 },
    };

    VesmerReverbAudioProcessor p;
    std::map<char, Values> sounds { { 'A', values (p) } };

    int index = 0;
    for (const auto& step : steps)
    {
        const int counter = p.stateChangeCounter.load();
        bool ok = true;
        switch (step.op)
        {
            case Op::undo: ok = p.undoLastChange(); break;
            case Op::store: p.storeMemorySlot (step.arg); break;
            case Op::recall: ok = p.recallMemorySlot (step.arg); break;
            case Op::setWidth:
                setPlain (p, "width", (float) step.arg);
                // The sound has to be recorded here before a later row names its letter, since
                // sounds.at throws on an unknown key.
                sounds[step.sound] = values (p);
                break;
        }

        EXPECT_EQ (ok, step.ok) << "step " << index;
        EXPECT_EQ (p.currentPresetName, step.name) << "step " << index;
        EXPECT_EQ (p.currentMemorySlot, step.slot) << "step " << index;
        EXPECT_EQ (values (p), sounds.at (step.sound)) << "step " << index;
        EXPECT_EQ (p.stateChangeCounter.load(), counter + step.counterStep) << "step " << index;
        ++index;
    }

    EXPECT_EQ (p.memorySlotNames[0], "Slot I (Vesmer Hall)");
    EXPECT_EQ (p.memorySlotNames[1], "Slot II (Vesmer Hall)");
    EXPECT_EQ (p.memorySlotNames[2], "Slot III (Vesmer Hall)");
    EXPECT_TRUE (p.memorySlotUsed[0] && p.memorySlotUsed[1] && p.memorySlotUsed[2]);
}

TEST (UndoAndSlots, SlotNamesDropEarlierSlotWrappersAndEveryClosingParenthesis)
{
    struct Case { const char* current; int slot; const char* stored; };
    // Earlier wrappers and closing parentheses go, then one new wrapper is put on: "Slot III (Slot
    // II (Arena))" is reduced to "Arena" and stored as "Slot I (Arena)". "Hall (Wide)" loses its
    // own parenthesis the same way. The match is case-sensitive, so "slot i (" stays.
    const Case cases[] {
        { "Vesmer Hall", 0, "Slot I (Vesmer Hall)" },
        { "Slot I (Vesmer Hall)", 1, "Slot II (Vesmer Hall)" },
        { "Slot III (Slot II (Arena))", 0, "Slot I (Arena)" },
        { "Undo: Slot II (Dark Hall)", 2, "Slot III (Undo: Dark Hall)" },
        { "Hall (Wide)", 1, "Slot II (Hall (Wide)" },
        { "slot i (lower case)", 0, "Slot I (slot i (lower case)" },
    };

    VesmerReverbAudioProcessor p;
    for (const auto& c : cases)
    {
        p.currentPresetName = c.current;
        p.storeMemorySlot (c.slot);
        EXPECT_EQ (p.memorySlotNames[c.slot], c.stored) << c.current;
        EXPECT_EQ (p.currentPresetName, c.current) << "storing keeps the current name";
        EXPECT_FALSE (p.undoAvailable) << "storing takes no snapshot";
    }
}

TEST (UndoAndSlots, UndoAfterARollSwapsBetweenTheTwoSoundsAndKeepsTheProgram)
{
    VesmerReverbAudioProcessor p;
    const auto hall = values (p);

    p.rollDiceWithSeed (20, 31u);
    const auto rolled = values (p);
    // Two equal sounds would let the swaps below pass without proving anything.
    ASSERT_NE (rolled, hall);

    struct Expect { const char* name; const Values* sound; };
    // Each undo takes the name kept with the sound it brings back and adds the prefix once, so the
    // third row matches the first.
    const Expect expected[] {
        { "Undo: Vesmer Hall", &hall },
        { "Undo: Dice: Long Vesmer Space", &rolled },
        { "Undo: Vesmer Hall", &hall },
    };
    for (const auto& e : expected)
    {
        ASSERT_TRUE (p.undoLastChange());
        EXPECT_EQ (p.currentPresetName, e.name);
        EXPECT_EQ (values (p), *e.sound) << e.name;
        EXPECT_EQ (p.getCurrentProgram(), 0) << "the roll left the program at -1";
    }

    // Undo and recall leave the host program as it was.
    p.setCurrentProgram (7);
    p.storeMemorySlot (1);
    ASSERT_TRUE (p.recallMemorySlot (1));
    ASSERT_TRUE (p.undoLastChange());
    EXPECT_EQ (p.getCurrentProgram(), 7);
}

TEST (UndoAndSlots, StoredSoundsStayApartFromTheLiveParameters)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "width", 120.0f);
    p.storeMemorySlot (0);

    // Moving a knob after a recall must not reach back into the slot.
    ASSERT_TRUE (p.recallMemorySlot (0));
    // If recall handed out the slot's own tree, this 30 would be written into it and the next
    // recall would return 30 instead of 120.
    setPlain (p, "width", 30.0f);
    ASSERT_TRUE (p.recallMemorySlot (0));
    EXPECT_FLOAT_EQ (plain (p, "width"), 120.0f);

    // Nor into the undo store: the snapshot keeps width 30 from before the second recall, and
    // undo keeps 60 from the moment it swapped.
    setPlain (p, "width", 60.0f);
    ASSERT_TRUE (p.undoLastChange());
    EXPECT_FLOAT_EQ (plain (p, "width"), 30.0f);
    // If the snapshot were tied to the live parameters, this 90 would come back from the undo
    // below in place of 60.
    setPlain (p, "width", 90.0f);
    ASSERT_TRUE (p.undoLastChange());
    EXPECT_FLOAT_EQ (plain (p, "width"), 60.0f);
}

TEST (UndoAndSlots, RecallOfADamagedSlotIsSanitised)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "width", 140.0f);
    setPlain (p, "early", 20.0f);
    p.storeMemorySlot (0);

    auto setStored = [&p] (const char* id, const juce::var& v)
    {
        // A ValueTree is a handle to shared data, so setting a property on the loop's copy changes
        // the stored slot itself.
        for (auto child : p.memorySlotStates[0])
            if (child.getProperty ("id").toString() == id)
                child.setProperty ("value", v, nullptr);
    };
    setStored ("width", std::numeric_limits<double>::quiet_NaN());
    setStored ("early", 1.0e9);
    setStored ("late", -50.0);

    // Moves the live width off the stored 140, so that 75 after the recall can only be the current
    // value kept.
    setPlain (p, "width", 75.0f);
    ASSERT_TRUE (p.recallMemorySlot (0));
    EXPECT_FLOAT_EQ (plain (p, "width"), 75.0f) << "a value that is not a number keeps the current one";
    // The stored 1.0e9 is held to the top of the range, and the -50 of "late" to the bottom.
    EXPECT_FLOAT_EQ (plain (p, "early"), 100.0f);
    EXPECT_FLOAT_EQ (plain (p, "late"), 0.0f);
    for (int i = 0; i < numHostParameters; ++i)
        EXPECT_TRUE (std::isfinite (plain (p, hostParameterIds[(size_t) i]))) << hostParameterIds[(size_t) i];
}
