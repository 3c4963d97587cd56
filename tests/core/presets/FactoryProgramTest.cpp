/*
 * Checks the table of factory programs and what applying one does to the processor's parameters.
 * The first two tests read the table alone: limits, values shared by all rows, counts and a sample
 * of rows. The later ones apply programs to a processor and read the parameters back in plain
 * units. The padlock test records an unlocked run as its reference, then repeats that run with one
 * group locked at a time and compares the two, which works because each processor starts from the
 * same values.
 */
#include "CoreTestHelpers.h"
#include "presets/FactoryPrograms.h"
#include "ParameterMappings.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace coretest;

TEST (FactoryProgramTable, SharedValuesAndCountsHold)
{
    std::set<std::string> names;
    int withFx = 0, defaultDucker = 0, cleanPreamp = 0, syncedPreDelay = 0;
    // Filled in program order, so it can be compared as a whole with the expected list at the end.
    std::vector<std::pair<int, int>> fxTypesAndStyles;
    for (int i = 0; i < numFactoryPrograms; ++i)
    {
        const auto& p = factoryPrograms[static_cast<std::size_t> (i)];
        SCOPED_TRACE (p.name);
        names.insert (p.name);
        EXPECT_GE (p.category, 0);
        EXPECT_LT (p.category, numFactoryProgramCategories);
        EXPECT_GE (p.algorithm, 0);
        // 0 to 10 are the choices of the first bank and 11 to 21 those of the second.
        EXPECT_LE (p.algorithm, 21);
        // Stored from 1, like the charMode parameter, whereas the decay functions count positions
        // from 0; hence the characterPosition - 1 further down.
        EXPECT_GE (p.characterPosition, 1);
        EXPECT_LE (p.characterPosition, 3);

        // From here to fx2.ringKey the fields have one value in the whole table. The test that
        // applies every program leans on this: it expects fx2Enabled and fxParallel to be 0
        // without looking at the row.
        EXPECT_EQ (p.panMode, 1);
        EXPECT_EQ (p.panX, 0.0f);
        EXPECT_EQ (p.panY, 0.0f);
        EXPECT_EQ (p.panZ, 0.0f);
        // A negative division stands for no sync; applying any program is expected to leave
        // syncDecay at 0.
        EXPECT_EQ (p.decayDivision, -1);
        EXPECT_FALSE (p.dualMono);
        EXPECT_FALSE (p.fxParallel);
        EXPECT_FALSE (p.fx2.enabled);
        EXPECT_EQ (p.fx2.type, 8);
        EXPECT_EQ (p.fx2.lfoDiv, 12);
        EXPECT_EQ (p.fx2.lfoWave, 17);
        EXPECT_EQ (p.fx2.depth, 38.2f);
        EXPECT_EQ (p.fx2.ringKey, 9);
        // A row with slot 1 switched off still carries values for it, with the same type, division
        // and depth as slot 2 above.
        if (! p.fx1.enabled)
        {
            EXPECT_EQ (p.fx1.type, 8);
            EXPECT_EQ (p.fx1.lfoDiv, 12);
            EXPECT_EQ (p.fx1.depth, 38.2f);
            EXPECT_EQ (p.fx1.mod, 16.0f);
        }
        else
        {
            ++withFx;
            // Packs type and style into one number, so type 4 with style 1 becomes 41. A negative
            // style counts as 0, which means that 80 stands for type 8 with style 0 or with a
            // negative one.
            fxTypesAndStyles.emplace_back (i, p.fx1.type * 10 + std::max (0, p.fx1.style));
            // Program 50 is the single one aimed at "Both"; the rest that use slot 1 are aimed at
            // "Reverb".
            EXPECT_EQ (p.fx1.target, i == 50 ? 2 : 0);
        }

        // Decay seconds lie inside the algorithm's range, so the knob does not pin to an end.
        const float knob = decaySecondsToKnob (p.decaySeconds, p.algorithm, p.characterPosition - 1);
        // A pinned knob would read exactly 0.1 or 25, so both comparisons have to be strict.
        EXPECT_GT (knob, 0.1f);
        EXPECT_LT (knob, 25.0f);

        // Counts a program when all four ducker values equal the parameters' own defaults;
        // changing one of them in a row lowers the total.
        defaultDucker += (vesmer::exactlyEqual (p.ducking, 0.0f) && vesmer::exactlyEqual (p.duckThresh, -18.9f) && vesmer::exactlyEqual (p.duckRange, 18.0f) && vesmer::exactlyEqual (p.duckRelease, 115.0f)) ? 1 : 0;
        cleanPreamp += p.preampModel == 0 ? 1 : 0;
        if (p.preDelayDivision >= 0)
        {
            ++syncedPreDelay;
            // Program 59 alone syncs its pre-delay, with division 2, the "1/16" entry of
            // preDelayDiv.
            EXPECT_EQ (i, 59);
            EXPECT_EQ (p.preDelayDivision, 2);
        }
        // A program without a preamp must have its drive at exactly 0.
        EXPECT_TRUE (p.preampModel != 0 || vesmer::exactlyEqual (p.preampDrive, 0.0f));
    }
    // A set keeps one copy of a repeated name, so two programs sharing a name would bring this
    // down to 121.
    EXPECT_EQ (names.size(), 122u);
    EXPECT_EQ (withFx, 19);
    EXPECT_EQ (defaultDucker, 114);
    EXPECT_EQ (cleanPreamp, 109);
    EXPECT_EQ (syncedPreDelay, 1);

    // (program, type x 10 + style) of every program that switches FX slot 1 on.
    const std::vector<std::pair<int, int>> expectedFx {
        { 7, 41 }, { 30, 93 }, { 31, 81 }, { 38, 80 }, { 43, 42 }, { 44, 50 }, { 50, 81 }, { 58, 82 },
        { 64, 50 }, { 66, 91 }, { 88, 80 }, { 111, 50 }, { 115, 30 }, { 116, 40 }, { 117, 100 },
        { 118, 0 }, { 119, 60 }, { 120, 71 }, { 121, 83 },
    };
    EXPECT_EQ (fxTypesAndStyles, expectedFx);
}

TEST (FactoryProgramTable, NamesCategoriesAndAlgorithms)
{
    struct Case { int index; const char* name; int category; int algorithm; int position; };
    // Algorithms are the combined index, so 15 is choice 4 in the second bank. Positions count
    // from 1.
    const Case cases[] = {
        { 0, "Vesmer Hall", 7, 9, 3 }, { 1, "Vocal Plate", 0, 9, 2 }, { 11, "Reverse Vocal Swell", 0, 15, 1 },
        { 12, "Drum Room", 1, 11, 1 }, { 33, "Dub Spring", 2, 7, 3 }, { 44, "Bell Keys", 3, 9, 2 },
        { 55, "Choir Bloom", 4, 2, 3 }, { 59, "Arp Space", 5, 4, 2 }, { 77, "Vesmer Spiral Room", 6, 10, 1 },
        { 88, "Vesmer Chorus Hall", 7, 9, 3 }, { 99, "Gated Plate", 8, 9, 1 }, { 104, "Drone in A", 9, 21, 3 },
        { 110, "Vesmer Marble Dome", 9, 1, 3 }, { 111, "Ring Mod Bloom", 10, 15, 2 }, { 121, "Lo-Fi Radio", 10, 8, 2 },
    };
    for (const auto& c : cases)
    {
        const auto& p = factoryPrograms[static_cast<std::size_t> (c.index)];
        EXPECT_STREQ (p.name, c.name);
        EXPECT_EQ (p.category, c.category) << c.name;
        EXPECT_EQ (p.algorithm, c.algorithm) << c.name;
        EXPECT_EQ (p.characterPosition, c.position) << c.name;
    }
    const char* categories[] = { "Vocals", "Drums", "Guitars & Bass", "Keys & Piano", "Strings & Choir", "Synths & Pads",
                                 "Rooms & Ambience", "Halls & Churches", "Plates & Springs", "Cinematic & Ambient", "Creative FX" };
    for (int c = 0; c < numFactoryProgramCategories; ++c)
        EXPECT_STREQ (factoryProgramCategories[static_cast<std::size_t> (c)], categories[c]);

    // Programs 1..121 run through the categories in order, eleven each; program 0 is a hall.
    for (int i = 1; i < numFactoryPrograms; ++i)
        EXPECT_EQ (factoryPrograms[static_cast<std::size_t> (i)].category, (i - 1) / 11) << i;
}

TEST (FactoryProgram, EveryProgramAppliesAndIsNamed)
{
    // One processor serves all programs, so each is applied on top of the one before, and a value
    // left over from that one shows up as a mismatch.
    VesmerReverbAudioProcessor proc;
    for (int i = 0; i < numFactoryPrograms; ++i)
    {
        const auto& p = factoryPrograms[static_cast<std::size_t> (i)];
        SCOPED_TRACE (p.name);
        EXPECT_EQ (proc.getProgramName (i), juce::String (p.name));

        const int counter = proc.stateChangeCounter.load();
        proc.setCurrentProgram (i);
        // The counter goes up by one for the program as a whole, not once for each parameter
        // written.
        EXPECT_EQ (proc.stateChangeCounter.load(), counter + 1);
        EXPECT_EQ (proc.getCurrentProgram(), i);
        EXPECT_EQ (proc.currentPresetName, juce::String (p.name));

        EXPECT_EQ (algorithmIndex (proc.apvts), p.algorithm);
        EXPECT_EQ (plain (proc, "charMode"), static_cast<float> (p.characterPosition));
        // Table values are snapped to the parameter's step, so the tolerance is half a step and a
        // small margin: 0.051 for steps of 0.1, 0.51 for the filters' steps of 1 and 0.0051 for
        // decay's steps of 0.01.
        EXPECT_NEAR (plain (proc, "dryLevel"), p.dryLevel, 0.051f);
        EXPECT_NEAR (plain (proc, "reverbLevel"), p.reverbLevel, 0.051f);
        // With dry at full, the mix is half the reverb level, so reverb 80 would give 40.
        // Otherwise it depends on dry alone: program 0 has dry 89.9 and gets 100 - 44.95 = 55.05.
        const float mix = p.dryLevel >= 99.9f ? p.reverbLevel / 2.0f : 100.0f - p.dryLevel / 2.0f;
        EXPECT_NEAR (plain (proc, "mix"), mix, 0.051f);
        EXPECT_NEAR (plain (proc, "decay"), decaySecondsToKnob (p.decaySeconds, p.algorithm, p.characterPosition - 1), 0.0051f);
        EXPECT_NEAR (plain (proc, "preDelay"), p.preDelayMs, 0.051f);
        EXPECT_NEAR (plain (proc, "lpHz"), p.lpHz, 0.51f);
        EXPECT_NEAR (plain (proc, "hpHz"), p.hpHz, 0.51f);
        EXPECT_NEAR (plain (proc, "width"), p.width, 0.051f);
        EXPECT_NEAR (plain (proc, "gain"), p.gainDb, 0.051f);
        EXPECT_EQ (plain (proc, "preampModel"), static_cast<float> (p.preampModel));
        EXPECT_NEAR (plain (proc, "ducking"), p.ducking, 0.051f);
        // The same for every program, as panMode is 1 throughout the table.
        EXPECT_EQ (plain (proc, "panReverbOnly"), 1.0f);
        EXPECT_EQ (plain (proc, "panDryOnly"), 0.0f);
        EXPECT_EQ (plain (proc, "syncPreDelay"), p.preDelayDivision >= 0 ? 1.0f : 0.0f);
        EXPECT_EQ (plain (proc, "syncDecay"), 0.0f);
        EXPECT_EQ (plain (proc, "fxEnabled"), p.fx1.enabled ? 1.0f : 0.0f);
        EXPECT_EQ (plain (proc, "fxType"), static_cast<float> (p.fx1.type));
        EXPECT_NEAR (plain (proc, "fxDepth"), p.fx1.depth, 0.051f);
        EXPECT_EQ (plain (proc, "fxTarget"), static_cast<float> (p.fx1.target));
        EXPECT_EQ (plain (proc, "fx2Enabled"), 0.0f);
        EXPECT_EQ (plain (proc, "fxParallel"), 0.0f);
    }
}

TEST (FactoryProgram, ProgramZeroAndTheFullRows)
{
    VesmerReverbAudioProcessor proc;
    // Moves the parameters away from where a new processor has them, so that values the program
    // should write are less likely to be right by chance.
    setAllNormalised (proc, 0.77f);
    proc.setCurrentProgram (0);
    struct Expect { const char* id; float value; };
    const Expect program0[] = {
        { "algo", 9 }, { "algoBank", 0 }, { "charMode", 3 }, { "dryLevel", 89.9f }, { "reverbLevel", 100 },
        { "mix", 55.05f }, { "syncDecay", 0 }, { "syncPreDelay", 0 }, { "panReverbOnly", 1 }, { "fxEnabled", 0 },
        { "fxType", 8 }, { "preampModel", 1 }, { "preampDrive", 15 }, { "width", 85.3f }, { "gain", 0.9f },
        { "algoMod3", 55 }, { "early", 60 }, { "late", 80 }, { "lpHz", 9000 }, { "hpHz", 150 }, { "preDelay", 18 },
        { "duckThresh", -18.9f }, { "duckRelease", 115 }, { "decay", 8.80f },
        // An unlocked slot's style rows all return to their defaults.
        { "fxFilterStyle", 2 }, { "fxFlangerStyle", 1 }, { "fxChorusStyle", 1 }, { "fxPhaserStyle", 3 }, { "fxGateStyle", 0 },
    };
    for (const auto& e : program0)
        EXPECT_NEAR (plain (proc, e.id), e.value, 0.06f) << e.id;

    proc.setCurrentProgram (7);
    // Algorithm 14 shows up as choice 3 with the bank on. Effect type 4 is the sweeping filter, so
    // the program's style 1 goes to fxFilterStyle, while the flanger and gate rows go to their
    // defaults, 1 and 0.
    const Expect program7[] = {
        { "algo", 3 }, { "algoBank", 1 }, { "charMode", 1 }, { "ducking", 35 }, { "duckThresh", -26 }, { "duckRange", 10 },
        { "duckRelease", 300 }, { "fxEnabled", 1 }, { "fxType", 4 }, { "fxLfoDiv", 11 }, { "fxLfoWave", 0 },
        { "fxFeedback", 65 }, { "fxTune", 55 }, { "fxMod", 60 }, { "fxTone", 75 }, { "fxRingGlide", 1 },
        { "fxRingBloom", 2 }, { "fxFilterStyle", 1 }, { "fxFlangerStyle", 1 }, { "fxGateStyle", 0 }, { "preampModel", 0 },
    };
    for (const auto& e : program7)
        EXPECT_NEAR (plain (proc, e.id), e.value, 0.06f) << e.id;

    proc.setCurrentProgram (59);
    EXPECT_EQ (plain (proc, "syncPreDelay"), 1.0f);
    EXPECT_EQ (plain (proc, "preDelayDiv"), 2.0f);
    EXPECT_EQ (algorithmIndex (proc.apvts), 4);

    // Every other program switches pre-delay sync off and leaves the division alone.
    setPlain (proc, "preDelayDiv", 5.0f);
    proc.setCurrentProgram (111);
    EXPECT_EQ (plain (proc, "syncPreDelay"), 0.0f);
    EXPECT_EQ (plain (proc, "preDelayDiv"), 5.0f);
    EXPECT_EQ (plain (proc, "fxType"), 5.0f);
    EXPECT_EQ (plain (proc, "fxRingBloom"), 4.0f);
    // Dry 75.6 is below full, so the mix is 100 - 37.8 = 62.2.
    EXPECT_NEAR (plain (proc, "mix"), 100.0f - 75.6f / 2.0f, 0.06f);

    proc.setCurrentProgram (12); // dry 100: the mix follows the reverb level
    EXPECT_NEAR (plain (proc, "mix"), factoryPrograms[12].reverbLevel / 2.0f, 0.06f);
}

TEST (FactoryProgram, ClosedPadlocksKeepTheirGroups)
{
    const int programIndex = 111; // FX slot 1 on, second bank, its own ducker and levels

    VesmerReverbAudioProcessor reference;
    setAllNormalised (reference, 0.93f);
    // Serves as the expected value of every locked parameter below, which holds as long as each
    // processor is filled with the same 0.93.
    const auto start = snapshot (reference);
    applyFactoryProgram (reference.apvts, reference.padlocks, reference.stateChangeCounter, factoryPrograms[programIndex]);
    const auto unlocked = snapshot (reference);

    for (int group = 0; group < numPadlockGroups; ++group)
    {
        SCOPED_TRACE (group);
        VesmerReverbAudioProcessor proc;
        setAllNormalised (proc, 0.93f);
        proc.padlocks[group] = true;
        const int counter = proc.stateChangeCounter.load();
        applyFactoryProgram (proc.apvts, proc.padlocks, proc.stateChangeCounter, factoryPrograms[programIndex]);
        EXPECT_EQ (proc.stateChangeCounter.load(), counter + 1);

        // Counts the guarded parameters that the unlocked run would have changed; where both runs
        // give the same value, a lock that failed would go unseen.
        int kept = 0;
        for (const auto& [id, value] : snapshot (proc))
        {
            // fxParallel concerns both slots, so the padlock of either one holds it.
            const bool guarded = padlockGroupOfParameter (id) == group
                              || (id == "fxParallel" && (group == padlockIndex (PadlockGroup::fxSlot1) || group == padlockIndex (PadlockGroup::fxSlot2)));
            // A locked algorithm or position still governs how the decay seconds are converted.
            const bool decayFollowsLock = id == "decay"
                                       && (group == padlockIndex (PadlockGroup::algorithm) || group == padlockIndex (PadlockGroup::characterPosition));
            if (guarded)
            {
                EXPECT_EQ (value, start.at (id)) << id;
                kept += vesmer::exactlyEqual (value, unlocked.at (id)) ? 0 : 1;
            }
            else if (! decayFollowsLock)
            {
                // A lock must not reach beyond its group: everything else has to end up as in the
                // unlocked run.
                EXPECT_EQ (value, unlocked.at (id)) << id;
            }
        }
        // The program differs from the start state in every group, so each lock is seen holding.
        EXPECT_GT (kept, 0);
    }

    // Every padlock closed: nothing but the ducker moves, and the counter still counts.
    VesmerReverbAudioProcessor proc;
    setAllNormalised (proc, 0.93f);
    for (auto& lock : proc.padlocks)
        lock = true;
    const int counter = proc.stateChangeCounter.load();
    applyFactoryProgram (proc.apvts, proc.padlocks, proc.stateChangeCounter, factoryPrograms[programIndex]);
    EXPECT_EQ (proc.stateChangeCounter.load(), counter + 1);
    // The prefix takes in ducking, duckThresh, duckRange and duckRelease.
    for (const auto& [id, value] : snapshot (proc))
        if (! id.startsWith ("duck"))
        {
            EXPECT_EQ (value, start.at (id)) << id;
        }
}

TEST (FactoryProgram, LockedAlgorithmGovernsTheDecayConversion)
{
    VesmerReverbAudioProcessor proc;
    setPlain (proc, "algo", 6.0f);
    setPlain (proc, "algoBank", 1.0f); // algorithm index 17
    proc.padlocks[padlockIndex (PadlockGroup::algorithm)] = true;
    // The program brings algorithm 9, which the padlock refuses, while the position is unlocked
    // and moves to 3.
    proc.setCurrentProgram (0); // 2.4 s, position 3
    EXPECT_EQ (algorithmIndex (proc.apvts), 17);
    EXPECT_EQ (plain (proc, "charMode"), 3.0f);
    EXPECT_NEAR (plain (proc, "decay"), decaySecondsToKnob (2.4f, 17, 2), 0.006f);
    // Shows that the check above means something: if algorithms 9 and 17 gave nearly the same knob
    // value, it would pass whichever of them was used.
    EXPECT_GT (std::abs (plain (proc, "decay") - decaySecondsToKnob (2.4f, 9, 2)), 0.5f);
}
