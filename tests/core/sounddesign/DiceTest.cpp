/*
 * Checks the dice, which roll a new reverb sound from a number of sides and a seed, against a
 * table of what each die may produce. Most tests roll a real processor with fixed seeds, so
 * failures repeat, and compare snapshots of the host parameters taken before and after. The table
 * and its helpers state the expected ranges, decay times and levels, while later tests close
 * padlocks or switch effect slots off to see what a roll must leave alone. Parameters are
 * addressed by ParamIndex position, which indexes both a snapshot and hostParameterIds. A listener
 * near the end also counts writes and change gestures.
 */
#include "CoreTestHelpers.h"
#include "sounddesign/Dice.h"
#include "presets/FactoryPrograms.h"
#include "ParameterLayout.h"
#include "ParameterMappings.h"
#include "PluginProcessor.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace coretest;

namespace
{
float at (const Values& v, int index) { return v[(size_t) index]; }

void setAllPadlocks (VesmerReverbAudioProcessor& p, bool closed)
{
    for (auto& padlock : p.padlocks)
        padlock.store (closed);
}

// A plain range [lo, hi) of one parameter for one die; written values are snapped to the
// parameter's step, so they may sit half a step outside.
struct RangeCheck
{
    // A ParamIndex position, used both to read the snapshot and to look up the host id for
    // halfStep and the failure text.
    int parameter;
    float lo, hi;
};

// What one die is expected to produce. The seed sweep reads all of it; the padlock test reuses
// only the sides and the decay bounds.
struct DieCase
{
    int sides;
    const char* name;
    // The exact set of charMode values seen over the whole sweep: a position outside it fails, and
    // so does a listed one that never turns up. The values count from 1.
    std::set<int> positions;
    // Smallest preampModel the sweep must reach. The largest is 5 for every die, so it is written
    // into the test instead.
    int lowestPreamp;
    std::vector<RangeCheck> ranges;
    // Decay bounds in seconds, not knob units. They are clamped to the algorithm's own range
    // before the comparison.
    float decayLo, decayHi;
    // Both ends are inclusive and compared without slack, unlike the ranges above.
    int lfoDivMin, lfoDivMax;
    float depthLo, depthHi, feedbackLo, feedbackHi;
};

const std::vector<DieCase>& dieCases()
{
    using namespace ParamIndex;
    // Built on the first call and kept for the whole run, so callers can hold references to its
    // entries.
    static const std::vector<DieCase> cases {
        { 4, "Dice: Short Vesmer Space", { 1, 2 }, 0,
          { { algoMod1, 35, 65 }, { algoMod2, 35, 65 }, { algoMod3, 35, 65 }, { mix, 24, 40 },
            { preDelay, 0, 18 }, { early, 78, 95 }, { late, 38, 68 }, { hpHz, 65, 125 },
            { lpHz, 6800, 14500 }, { preampDrive, 20, 44 }, { width, 105, 140 } },
          0.45f, 1.8f, 4, 13, 18, 36, 32, 56 },
        { 6, "Dice: Medium Vesmer Space", { 1, 2, 3 }, 0,
          { { algoMod1, 30, 75 }, { algoMod2, 30, 75 }, { algoMod3, 30, 75 }, { mix, 36, 50 },
            { preDelay, 0, 42 }, { early, 60, 78 }, { late, 76, 90 }, { hpHz, 50, 110 },
            { lpHz, 5800, 15500 }, { preampDrive, 26, 58 }, { width, 120, 170 } },
          2.2f, 5.85f, 6, 15, 28, 56, 36, 64 },
        { 20, "Dice: Long Vesmer Space", { 2, 3 }, 1,
          { { algoMod1, 25, 85 }, { algoMod2, 25, 85 }, { algoMod3, 25, 85 }, { mix, 44, 68 },
            { preDelay, 8, 85 }, { early, 45, 68 }, { late, 86, 100 }, { hpHz, 35, 90 },
            { lpHz, 7500, 18000 }, { preampDrive, 32, 72 }, { width, 140, 195 } },
          7.5f, 24.0f, 8, 16, 38, 70, 40, 72 },
    };
    return cases;
}

// Gives the slack for a range check: half the parameter's step, plus 0.001 for float rounding.
// With a step of 1 it is 0.501, so a range of 35 to 65 accepts 34.499 to 65.501. The index must
// belong to a parameter that the processor's state knows, since the lookup result is used
// directly.
float halfStep (VesmerReverbAudioProcessor& p, int parameter)
{
    const auto* ranged = p.apvts.getParameter (hostParameterIds[(size_t) parameter]);
    return ranged->getNormalisableRange().interval * 0.5f + 1.0e-3f;
}

// The decay knob must stand for the rolled seconds under the algorithm and position the sound has
// after the roll (whether those were rolled or locked), as far as that algorithm's range reaches.
void expectDecayMatches (const Values& v, float secondsLo, float secondsHi, const std::string& context)
{
    const int a = algorithmIndex (at (v, ParamIndex::algo), at (v, ParamIndex::algoBank));
    // charMode runs from 1 and the rows of decayRanges from 0, so position 3 reads row 2.
    const int position = static_cast<int> (at (v, ParamIndex::charMode)) - 1;
    const float* row = decayRanges[a][position];
    // Both bounds are pulled into the algorithm's range, because the knob cannot stand for a time
    // outside it. If a row spanned 0.5 to 10 seconds, the 7.5 to 24 of the D20 would become 7.5 to
    // 10; if it ended at 4, both bounds would become 4 and the knob would have to sit at its top.
    const float lo = std::clamp (secondsLo, row[0], row[1]);
    const float hi = std::clamp (secondsHi, row[0], row[1]);
    const float seconds = decayKnobToSeconds (at (v, ParamIndex::decay), a, position);
    // Two percent of the upper bound plus 10 ms, to absorb the knob's rounding. An upper bound of
    // 1.8 s allows 0.046 s either way.
    const float tolerance = 0.02f * hi + 0.01f;
    EXPECT_GE (seconds, lo - tolerance) << context;
    EXPECT_LE (seconds, hi + tolerance) << context;
}

// Checks that the dry and reverb levels are derived from the mix. Up to 50 the dry level stays at
// 100 while the reverb rises; above it the reverb stays at 100 while the dry level falls. A mix of
// 30 gives dry 100 and reverb 60, a mix of 60 gives dry 80 and reverb 100, and at 50 both are 100.
void expectLevelsFollowMix (const Values& v, const std::string& context)
{
    const float m = std::clamp (at (v, ParamIndex::mix), 0.0f, 100.0f) / 100.0f;
    const float dry = m <= 0.5f ? 100.0f : 100.0f * (1.0f - 2.0f * (m - 0.5f));
    const float wet = m <= 0.5f ? 200.0f * m : 100.0f;
    EXPECT_NEAR (at (v, ParamIndex::dryLevel), dry, 0.25f) << context;
    EXPECT_NEAR (at (v, ParamIndex::reverbLevel), wet, 0.25f) << context;
}

// Parameters that no die ever changes.
const std::vector<int>& untouchedByDice()
{
    using namespace ParamIndex;
    static const std::vector<int> ids {
        dualMono, syncPreDelay, preDelayDiv, syncDecay, decayDiv, gain, panX, panY, panZ,
        panReverbOnly, panDryOnly, ducking, duckThresh, duckRange, duckRelease, fxEnabled, fx2Enabled,
        fxLfoSync, fx2LfoSync, fxTarget, fx2Target, fxRingPitch, fxRingKey, fxRingGlide, fxRingBloom,
        fx2RingPitch, fx2RingKey, fx2RingGlide, fx2RingBloom, oversampling, guiScale, fxOnly,
    };
    return ids;
}

// Goes by the id prefix, so the routing parameter fxParallel does not match and callers have to
// name it separately.
bool isFx2Parameter (int index) { return juce::String (hostParameterIds[(size_t) index]).startsWith ("fx2"); }

// The shorter prefix also matches the ids that start with "fx2" and the routing, so this covers
// both slots and what they share.
bool isFxParameter (int index)
{
    const juce::String id (hostParameterIds[(size_t) index]);
    return id.startsWith ("fx");
}
} // namespace

// One engine serves all the cases in turn, so adding or reordering a case changes the draws of
// those after it.
TEST (DiceRandom, IntegersAreUniformInsideTheirBoundsAndUnitsStayBelowOne)
{
    struct Case { int lo, hi; };
    const Case cases[] { { 0, 21 }, { 1, 2 }, { 0, 1 }, { 8, 16 }, { 5, 5 }, { -3, 3 } };
    std::mt19937 engine (12345u);

    for (const auto& c : cases)
    {
        const int size = c.hi - c.lo + 1;
        // Scales with the size of the range so that each value is expected 2000 times: 0 to 21 has
        // 22 values and takes 44000 draws. The spread of such a count is below 45, so the
        // tolerance of 200 is more than four standard deviations.
        const int draws = 2000 * size;
        std::vector<int> counts ((size_t) size, 0);
        for (int i = 0; i < draws; ++i)
        {
            const int x = randomIntInclusive (engine, c.lo, c.hi);
            // These two must stop the test, not just record a failure, because x indexes counts
            // right after them.
            ASSERT_GE (x, c.lo);
            ASSERT_LE (x, c.hi);
            ++counts[(size_t) (x - c.lo)];
        }
        for (int k = 0; k < size; ++k)
            EXPECT_NEAR (counts[(size_t) k], 2000, 200) << c.lo << ".." << c.hi << " value " << c.lo + k;
    }

    // With the bounds reversed the lower argument comes back, here 7.
    EXPECT_EQ (randomIntInclusive (engine, 7, 3), 7);

    // Each starts at the opposite end so that the draws pull it into place. Over 100000 draws the
    // extremes must come within 0.001 of 0 and 1, yet 1 itself must never appear.
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 100000; ++i)
    {
        const float u = randomUnit (engine);
        lowest = std::min (lowest, u);
        highest = std::max (highest, u);
    }
    EXPECT_GE (lowest, 0.0f);
    EXPECT_LT (lowest, 0.001f);
    EXPECT_LT (highest, 1.0f);
    EXPECT_GT (highest, 0.999f);

    // The largest engine output still maps below the top of a range.
    EXPECT_LT (randomInRange (engine, 35.0f, 65.0f), 65.0f);
}

TEST (DiceRandom, SameSeedRollsTheSameSound)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "fxEnabled", 1.0f);
    setPlain (p, "fx2Enabled", 1.0f);
    const auto start = p.apvts.copyState();

    p.rollDiceWithSeed (20, 777u);
    const auto first = values (p);
    // A ValueTree is a handle to shared data, so a copy is handed over; otherwise the next roll
    // would write into start and spoil it for the later restore. Restoring also makes both rolls
    // begin from the same sound.
    p.apvts.replaceState (start.createCopy());
    p.rollDiceWithSeed (20, 777u);
    EXPECT_EQ (values (p), first);

    p.apvts.replaceState (start.createCopy());
    p.rollDiceWithSeed (20, 778u);
    EXPECT_NE (values (p), first);
}

// Rolls each die with 300 seeds. The processor is not reset in between, so each roll starts from
// the result of the last one and is compared with a snapshot taken just before it. Single rolls
// are checked against the ranges, and the values collected over all the seeds show that the whole
// choice is reached.
TEST (DiceRoll, EveryDieStaysInsideItsRangesOverManySeeds)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "fxEnabled", 1.0f);

    for (const auto& die : dieCases())
    {
        std::set<int> positions, preamps, algorithms, fxTypes;
        for (std::uint32_t seed = 1; seed <= 300; ++seed)
        {
            // Appended piece by piece: "D" + std::string trips a false -Wrestrict in GCC 12.
            const auto context = std::string ("D").append (std::to_string (die.sides)).append (" seed ").append (std::to_string (seed));
            // Read before the slot is stored, so storing and rolling together may raise the
            // counter by just one.
            const int counterBefore = p.stateChangeCounter.load();
            const auto before = values (p);
            p.storeMemorySlot (0);

            p.rollDiceWithSeed (die.sides, seed);
            const auto v = values (p);

            ASSERT_EQ (p.currentPresetName, die.name) << context;
            EXPECT_EQ (p.stateChangeCounter.load(), counterBefore + 1) << context;
            EXPECT_EQ (p.currentMemorySlot, -1) << context;
            EXPECT_TRUE (p.undoAvailable) << context;

            positions.insert (static_cast<int> (at (v, ParamIndex::charMode)));
            preamps.insert (static_cast<int> (at (v, ParamIndex::preampModel)));
            algorithms.insert (algorithmIndex (at (v, ParamIndex::algo), at (v, ParamIndex::algoBank)));

            for (const auto& r : die.ranges)
            {
                const float x = at (v, r.parameter);
                const float slack = halfStep (p, r.parameter);
                EXPECT_GE (x, r.lo - slack) << hostParameterIds[(size_t) r.parameter] << ", " << context;
                EXPECT_LE (x, r.hi + slack) << hostParameterIds[(size_t) r.parameter] << ", " << context;
            }
            expectDecayMatches (v, die.decayLo, die.decayHi, context);
            expectLevelsFollowMix (v, context);

            // FX slot 1 is on: a new effect below the gate, with its LFO and levels in range.
            const int type = static_cast<int> (at (v, ParamIndex::fxType));
            fxTypes.insert (type);
            EXPECT_LE (type, 10) << context;
            EXPECT_GE (at (v, ParamIndex::fxLfoDiv), die.lfoDivMin) << context;
            EXPECT_LE (at (v, ParamIndex::fxLfoDiv), die.lfoDivMax) << context;
            // The slack of 0.051 is what halfStep would give for a step of 0.1.
            EXPECT_GE (at (v, ParamIndex::fxDepth), die.depthLo - 0.051f) << context;
            EXPECT_LE (at (v, ParamIndex::fxDepth), die.depthHi + 0.051f) << context;
            EXPECT_GE (at (v, ParamIndex::fxFeedback), die.feedbackLo - 0.051f) << context;
            EXPECT_LE (at (v, ParamIndex::fxFeedback), die.feedbackHi + 0.051f) << context;
            if (type == 5)
            {
                // The lookup compares floats exactly, which works because all four values have an
                // exact binary form.
                EXPECT_TRUE (std::set<float> ({ 25.0f, 37.5f, 50.0f, 62.5f }).count (at (v, ParamIndex::fxTune))) << context;
            }
            if (type == 6)
            {
                // A remainder of zero means a whole multiple of 25, with 0 itself included.
                EXPECT_EQ (std::fmod (at (v, ParamIndex::fxTone), 25.0f), 0.0f) << context;
            }
            if (type == 8)
            {
                EXPECT_GE (at (v, ParamIndex::fxMod), 12.0f - 0.051f) << context;
                EXPECT_LE (at (v, ParamIndex::fxMod), 26.0f + 0.051f) << context;
            }

            // The short and medium dice never reach FX slot 2 or the routing; no die reaches the
            // parameters outside its reach.
            for (int i = 0; i < numHostParameters; ++i)
                if (die.sides != 20 && (isFx2Parameter (i) || i == ParamIndex::fxParallel))
                {
                    EXPECT_EQ (at (v, i), at (before, i)) << hostParameterIds[(size_t) i] << ", " << context;
                }
            for (int i : untouchedByDice())
                EXPECT_EQ (at (v, i), at (before, i)) << hostParameterIds[(size_t) i] << ", " << context;
        }

        // Compared once per die, after all seeds. The sets are sorted, so the first and last
        // preamp are the smallest and largest seen. Since no type may exceed 10, finding 11
        // different ones means that every type from 0 to 10 came up.
        EXPECT_EQ (positions, die.positions) << "D" << die.sides;
        EXPECT_EQ (*preamps.begin(), die.lowestPreamp) << "D" << die.sides;
        EXPECT_EQ (*preamps.rbegin(), 5) << "D" << die.sides;
        EXPECT_EQ (algorithms.size(), 22u) << "D" << die.sides;
        EXPECT_EQ (fxTypes.size(), 11u) << "D" << die.sides;
    }
}

// Closes one padlock at a time and rolls every die 12 times. Only the guarded parameters are
// compared with their old values; the others are free to move. The decay check is skipped while
// the decay padlock is closed, because a held knob does not take on the rolled seconds.
TEST (DiceRoll, EveryClosedPadlockKeepsItsParameters)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "fxEnabled", 1.0f);
    setPlain (p, "fx2Enabled", 1.0f);

    std::uint32_t seed = 1;
    for (int group = 0; group < numPadlockGroups; ++group)
    {
        // Reopens the padlock of the previous group, so that exactly one is closed during these
        // rolls.
        setAllPadlocks (p, false);
        p.padlocks[group].store (true);

        for (const auto& die : dieCases())
        {
            // The seed runs on across groups and dice instead of restarting, so no two rolls in
            // this test share one.
            for (int roll = 0; roll < 12; ++roll, ++seed)
            {
                const auto before = values (p);
                p.rollDiceWithSeed (die.sides, seed);
                const auto after = values (p);
                const auto context = "group " + std::to_string (group) + ", D" + std::to_string (die.sides)
                                   + ", seed " + std::to_string (seed);

                for (int i = 0; i < numHostParameters; ++i)
                {
                    const char* id = hostParameterIds[(size_t) i];
                    // The routing belongs to both effect slots: closing either padlock must hold
                    // it, whichever group its id maps to.
                    const bool guarded = padlockGroupOfParameter (id) == group
                                      || (i == ParamIndex::fxParallel
                                          && (group == padlockIndex (PadlockGroup::fxSlot1)
                                              || group == padlockIndex (PadlockGroup::fxSlot2)));
                    if (guarded)
                    {
                        EXPECT_EQ (at (after, i), at (before, i)) << id << ", " << context;
                    }
                }

                // A locked algorithm or position still governs the decay conversion.
                if (group != padlockIndex (PadlockGroup::decay))
                    expectDecayMatches (after, die.decayLo, die.decayHi, context);
                if (group != padlockIndex (PadlockGroup::mixLevels))
                    expectLevelsFollowMix (after, context);
            }
        }
    }
}

// With nothing left to write, a roll still counts as one state change, takes the die's name,
// leaves the memory slot and offers an undo.
TEST (DiceRoll, AllPadlocksClosedChangesNoParameterButStillRenamesAndSnapshots)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "fxEnabled", 1.0f);
    setPlain (p, "fx2Enabled", 1.0f);
    p.storeMemorySlot (2);
    setAllPadlocks (p, true);

    const auto before = values (p);
    const int counter = p.stateChangeCounter.load();
    p.rollDiceWithSeed (6, 99u);

    EXPECT_EQ (values (p), before);
    EXPECT_EQ (p.stateChangeCounter.load(), counter + 1);
    EXPECT_EQ (p.currentPresetName, "Dice: Medium Vesmer Space");
    EXPECT_EQ (p.currentMemorySlot, -1);
    EXPECT_TRUE (p.undoAvailable);
    // The undo entry carries the name in force before the roll, while currentPresetName already
    // holds the new one.
    EXPECT_EQ (p.undoName, "Vesmer Hall");
}

TEST (DiceRoll, LongDieKeepsTheTwoEffectsApartAndRollsTheRoutingOnlyWhenBothSlotsAreOpen)
{
    struct Case
    {
        const char* what;
        bool fx1On, fx2On, lock1, lock2;
        // False only skips the comparison, as the types may still differ by chance. False in the
        // next two fields is a firm expectation that nothing moves.
        bool typesDiffer;   // the two slots end up with different effects
        bool fx2Changes;    // some FX 2 parameter moves over the rolls
        bool parallelMoves; // "fxParallel" takes both values over the rolls
    };
    // The routing may move only in the first row, where both slots are on and open. With FX 1 off,
    // the second slot is still rolled by the D20.
    const Case cases[] {
        { "both on, both open", true, true, false, false, true, true, true },
        { "both on, FX 2 locked", true, true, false, true, true, false, false },
        { "both on, FX 1 locked", true, true, true, false, true, true, false },
        { "FX 2 off", true, false, false, false, false, false, false },
        { "FX 1 off", false, true, false, false, false, true, false },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so that no rolled values or padlocks carry over.
        VesmerReverbAudioProcessor p;
        setPlain (p, "fxEnabled", c.fx1On ? 1.0f : 0.0f);
        setPlain (p, "fx2Enabled", c.fx2On ? 1.0f : 0.0f);
        // Two different starting effects, both within the limit of 10. A locked slot keeps its
        // type, so the open one has to avoid it.
        setPlain (p, "fxType", 3.0f);
        setPlain (p, "fx2Type", 8.0f);
        p.padlocks[padlockIndex (PadlockGroup::fxSlot1)].store (c.lock1);
        p.padlocks[padlockIndex (PadlockGroup::fxSlot2)].store (c.lock2);

        const auto start = values (p);
        bool fx2Changed = false;
        std::set<float> parallel;
        for (std::uint32_t seed = 1; seed <= 200; ++seed)
        {
            p.rollDiceWithSeed (20, seed);
            const auto v = values (p);
            const int t1 = static_cast<int> (at (v, ParamIndex::fxType));
            const int t2 = static_cast<int> (at (v, ParamIndex::fx2Type));
            if (c.typesDiffer)
            {
                ASSERT_NE (t1, t2) << c.what << ", seed " << seed;
            }
            // The locked second slot still holds the 8 set above, so the first must never roll 8.
            if (c.lock2)
            {
                ASSERT_NE (t1, 8) << c.what << ", seed " << seed;
            }
            EXPECT_LE (t1, 10) << c.what;
            EXPECT_LE (t2, 10) << c.what;
            // Compared with the start of the case, not with the previous roll; one difference in
            // any of the 200 rolls is enough to set the flag.
            for (int i = 0; i < numHostParameters; ++i)
                if (isFx2Parameter (i) && ! vesmer::exactlyEqual (at (v, i), at (start, i)))
                    fx2Changed = true;
            // Collects the distinct values seen: two entries mean the routing took both settings,
            // one means it never moved.
            parallel.insert (at (v, ParamIndex::fxParallel));
        }
        EXPECT_EQ (fx2Changed, c.fx2Changes) << c.what;
        EXPECT_EQ (parallel.size(), c.parallelMoves ? 2u : 1u) << c.what;
    }
}

// FX 1 off must stop the whole effects section for these dice, even with FX 2 on. The check covers
// both slots, their switches and the routing over 50 rolls per die.
TEST (DiceRoll, ShortAndMediumDiceLeaveTheEffectsAloneWhileFx1IsOff)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "fxEnabled", 0.0f);
    setPlain (p, "fx2Enabled", 1.0f);

    std::uint32_t seed = 500;
    for (int sides : { 4, 6 })
    {
        for (int roll = 0; roll < 50; ++roll, ++seed)
        {
            const auto before = values (p);
            p.rollDiceWithSeed (sides, seed);
            const auto after = values (p);
            for (int i = 0; i < numHostParameters; ++i)
                if (isFxParameter (i))
                {
                    ASSERT_EQ (at (after, i), at (before, i)) << hostParameterIds[(size_t) i] << ", D" << sides;
                }
        }
    }
}

namespace
{
// Records, per parameter, whether a change gesture is open, and every value change made outside one.
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    // Listens to every parameter of the processor and starts with no gesture open. The processor
    // is held by reference and must outlive the recorder.
    explicit GestureRecorder (VesmerReverbAudioProcessor& processor) : p (processor)
    {
        for (auto* parameter : p.getParameters())
            parameter->addListener (this);
        open.assign ((size_t) p.getParameters().size(), false);
    }

    // The parameters keep plain pointers to their listeners, so the recorder has to leave each one
    // before it goes away. The tests declare it after the processor, which makes it the first to
    // be destroyed.
    ~GestureRecorder() override
    {
        for (auto* parameter : p.getParameters())
            parameter->removeListener (this);
    }

    // Judges a change by the state of its own parameter's gesture; one open on another parameter
    // does not count.
    void parameterValueChanged (int index, float) override
    {
        ++changes;
        if (! open[(size_t) index])
            ++changesOutsideGesture;
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (starting)
            ++begins;
        else
            ++ends;
        open[(size_t) index] = starting;
    }

    VesmerReverbAudioProcessor& p;
    std::vector<bool> open;
    int changes = 0, changesOutsideGesture = 0, begins = 0, ends = 0;
};
} // namespace

TEST (DiceRoll, EveryWriteIsWrappedInItsOwnChangeGesture)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "fxEnabled", 1.0f);
    setPlain (p, "fx2Enabled", 1.0f);

    for (int sides : { 4, 6, 20 })
    {
        // A new recorder for each die, so the counts start from zero.
        GestureRecorder recorder (p);
        p.rollDiceWithSeed (sides, 4242u);
        // Guards against an empty pass: with no writes at all, the equalities below would hold as
        // 0 = 0.
        EXPECT_GT (recorder.changes, 20) << "D" << sides;
        EXPECT_EQ (recorder.changesOutsideGesture, 0) << "D" << sides;
        // As many begins as changes rules out one gesture around several writes: 30 writes need 30
        // begins and 30 ends.
        EXPECT_EQ (recorder.begins, recorder.changes) << "D" << sides;
        EXPECT_EQ (recorder.ends, recorder.begins) << "D" << sides;
    }
}

TEST (DiceRoll, UnknownParameterOrClosedPadlockWritesNothing)
{
    VesmerReverbAudioProcessor p;
    GestureRecorder recorder (p);

    setParameterUnlessLocked (p, "noSuchParameter", 1.0f, PadlockGroup::algorithm);
    p.padlocks[padlockIndex (PadlockGroup::stereoWidth)].store (true);
    setParameterUnlessLocked (p, "width", 150.0f, PadlockGroup::stereoWidth);
    // Neither count ever goes down, so a sum of zero means both are zero: not even an empty
    // gesture may be sent.
    EXPECT_EQ (recorder.changes + recorder.begins, 0);

    // Values are snapped to the parameter's steps and range.
    setParameterUnlessLocked (p, "charMode", 7.0f, PadlockGroup::characterPosition);
    // Both padlocks are open here, so these writes go through. The 7 is held to the top position,
    // 3, and 1234.4 is rounded to 1234.
    setParameterUnlessLocked (p, "lpHz", 1234.4f, PadlockGroup::lowPass);
    EXPECT_EQ (plain (p, "charMode"), 3.0f);
    EXPECT_EQ (plain (p, "lpHz"), 1234.0f);
}
