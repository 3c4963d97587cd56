/*
 * Checks the decay-knob conversion and the fixed tables that describe the algorithms. Decay is
 * tested by single cases, with out-of-range and non-finite input among them, and by a sweep over
 * the whole knob. The tables are compared with a second copy held here, then tested for structure:
 * engine cases without duplicates, numbered position names, texts of some length. A row reaches
 * its output trim through algorithmEngineIndex, so a change to the order of one table has to be
 * carried into the others.
 */
#include "AlgorithmCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace
{
struct DecayCase
{
    const char* what;
    float decay;
    int algorithm;
    int position;
    float expectedSeconds;
};

// Decay 12.55 is halfway along the knob, (12.55 - 0.1) / 24.9 = 0.5, and row 11 at position 0 runs
// from 0.1 s to 6.5 s, which gives about 3.73 s. It must stay above decayCases: both are set in
// order of definition, and the table copies this value.
const float quarterCurve = 0.1f + 6.4f * std::pow (0.5f, 0.82f);

// Knob, algorithm and position are each clamped on their own: row 30 is read as 21, position 7 as
// 2. NaN needs its own rule, since an ordered comparison with it is false and an ordinary clamp
// can let it through.
const DecayCase decayCases[] = {
    { "top of knob gives the position's longest decay", 25.0f, 18, 1, 24.0f },
    { "bottom of knob gives 0.1 s", 0.1f, 11, 0, 0.1f },
    { "bottom of knob on another row", 0.1f, 21, 2, 0.1f },
    { "middle of knob follows the curve", 12.55f, 11, 0, quarterCurve },
    { "algorithm beyond the table acts as the last", 25.0f, 30, 2, 20.0f },
    { "negative algorithm acts as the first", 0.1f, -4, 0, 0.1f },
    { "negative position acts as position I", 25.0f, 17, -1, 9.0f },
    { "position beyond III acts as III", 25.0f, 17, 7, 28.0f },
    { "decay below range clamps to the bottom", -3.0f, 12, 2, 0.1f },
    { "decay above range clamps to the top", 400.0f, 13, 1, 9.5f },
    { "infinite decay clamps to the top", std::numeric_limits<float>::infinity(), 14, 2, 24.0f },
    { "NaN decay falls back to the bottom", std::numeric_limits<float>::quiet_NaN(), 15, 1, 0.1f },
};
} // namespace

TEST (AlgorithmCatalogue, DecayKnobToEngineSecondsCases)
{
    for (const auto& c : decayCases)
    {
        SCOPED_TRACE (c.what);
        const float seconds = decayKnobToEngineSeconds (c.decay, c.algorithm, c.position);
        EXPECT_NEAR (seconds, c.expectedSeconds, 1.0e-4f);
    }
}

TEST (AlgorithmCatalogue, DecayRisesMonotonicallyOverTheKnob)
{
    for (int algorithm = 11; algorithm < numAlgorithms; ++algorithm)
        for (int position = 0; position < numCharacterPositions; ++position)
        {
            float previous = 0.0f;
            // 250 steps of 0.1 go from 0.1 to 25.0, the whole range of the knob.
            for (int step = 0; step <= 249; ++step)
            {
                const float decay = 0.1f + 0.1f * static_cast<float> (step);
                const float seconds = decayKnobToEngineSeconds (decay, algorithm, position);
                // Equal neighbours pass, a fall does not; ASSERT ends the whole test at the first
                // one.
                ASSERT_GE (seconds, previous) << algorithm << "/" << position << " at " << decay;
                previous = seconds;
            }
            // previous now holds the top of the knob, which must give the table's longest decay.
            // The tolerance leaves room for 0.1 + 0.1 x 249 missing 25 by a rounding error in
            // float.
            EXPECT_NEAR (previous, engineMaxDecaySeconds[static_cast<std::size_t> (algorithm)][static_cast<std::size_t> (position)], 1.0e-3f);
        }
}

namespace
{
struct ExpectedRecord
{
    const char* name;
    const char* label;
    std::array<int32_t, 3> variants;
    int32_t engineCase;
    float trim;
};

// Independent copy of the catalogue's structure: a mis-ordered row or a swapped case shows here.
const ExpectedRecord expectedRecords[numAlgorithms] = {
    { "1. Berry Holonomy", "VOICING", { 0, 2, 4 }, 9, 1.14f },
    { "2. Notre Taj of Chartres", "VOICING", { 0, 3, 4 }, 10, 1.06f },
    { "3. Indigo Pine Cone", "VOICING", { 0, 2, 4 }, 1, 1.08f },
    { "4. Mobius Cascade", "VOICING", { 0, 2, 4 }, 5, 1.78f },
    { "5. Penrose Hyperbolic", "VOICING", { 0, 2, 4 }, 8, 0.92f },
    { "6. Brutalist Modulor", "VOICING", { 0, 2, 4 }, 3, 1.1f },
    { "7. Conch Shell", "VOICING", { 0, 2, 4 }, 0, 1.18f },
    { "8. Spiral Spring", "VOICING", { 0, 2, 3 }, 2, 0.96f },
    { "9. Edfu Inner Sanctum", "VOICING", { 0, 2, 4 }, 7, 1.12f },
    { "10. Vesmer Studio Classics", "TOPOLOGY", { 0, 2, 4 }, 4, 1.12f },
    { "11. M63 Sunflower Galaxy", "VOICING", { 0, 2, 4 }, 6, 1.85f },
    { "12. Hat Monotile Room", "VOICING", { 0, 2, 4 }, 11, 1.07f },
    { "13. Rainbow Metamaterial", "VOICING", { 0, 2, 4 }, 12, 1.34f },
    { "14. Acoustic Black Hole", "VOICING", { 0, 2, 4 }, 13, 1.33f },
    { "15. Glymphatic Tide", "VOICING", { 0, 2, 4 }, 14, 0.93f },
    { "16. Time Reflection Hall", "VOICING", { 0, 2, 4 }, 15, 1.05f },
    { "17. MOF Crystal Sponge", "VOICING", { 0, 2, 4 }, 16, 1.55f },
    { "18. Pulsar Timing Array", "VOICING", { 0, 2, 4 }, 17, 0.71f },
    { "19. Kilonova Afterglow", "VOICING", { 0, 2, 4 }, 18, 0.61f },
    { "20. Treg Tolerance Hall", "VOICING", { 0, 2, 4 }, 19, 0.82f },
    { "21. Josephson Quantum Wells", "VOICING", { 0, 2, 4 }, 20, 0.74f },
    { "22. Dickson Fjord Seiche", "VOICING", { 0, 2, 4 }, 21, 1.07f },
};
} // namespace

TEST (AlgorithmCatalogue, RecordsHaveTheirNamesLabelsVariantsCasesAndTrims)
{
    for (int i = 0; i < numAlgorithms; ++i)
    {
        const auto& info = algorithmInfoTable[static_cast<std::size_t> (i)];
        const auto& expected = expectedRecords[i];
        SCOPED_TRACE (expected.name);
        EXPECT_STREQ (info.name, expected.name);
        EXPECT_STREQ (info.controlLabel, expected.label);
        EXPECT_EQ (info.positionVariants, expected.variants);
        EXPECT_EQ (algorithmEngineIndex[static_cast<std::size_t> (i)], expected.engineCase);
        // The trim table is ordered by engine case, not by row: row 0 has case 9, so its 1.14 must
        // stand at index 9.
        EXPECT_FLOAT_EQ (algorithmOutputTrim[static_cast<std::size_t> (algorithmEngineIndex[static_cast<std::size_t> (i)])], expected.trim);
    }
}

TEST (AlgorithmCatalogue, EngineCasesAreAPermutationWithSecondBankOnItsOwnIndex)
{
    std::set<int32_t> cases (algorithmEngineIndex.begin(), algorithmEngineIndex.end());
    // A set drops duplicates, so a full-size set with values from 0 to numAlgorithms - 1 proves
    // that each case is used once.
    EXPECT_EQ (cases.size(), static_cast<std::size_t> (numAlgorithms));
    for (int i = 0; i < numAlgorithms; ++i)
    {
        EXPECT_GE (algorithmEngineIndex[static_cast<std::size_t> (i)], 0);
        EXPECT_LT (algorithmEngineIndex[static_cast<std::size_t> (i)], numAlgorithms);
        // Rows of the second bank are their own engine case; rows of the first may be shuffled but
        // must stay within the first bank.
        if (i >= numAlgorithmsPerBank)
            EXPECT_EQ (algorithmEngineIndex[static_cast<std::size_t> (i)], i);
        else
            EXPECT_LT (algorithmEngineIndex[static_cast<std::size_t> (i)], numAlgorithmsPerBank);
    }
}

TEST (AlgorithmCatalogue, PositionTextsAreNumberedAndEveryTextIsPresent)
{
    const char* numerals[] = { "I. ", "II. ", "III. " };
    for (const auto& info : algorithmInfoTable)
    {
        SCOPED_TRACE (info.name);
        // Stops before the std::string below, which must not be built from a null pointer.
        ASSERT_NE (info.description, nullptr);
        EXPECT_GT (std::string (info.description).size(), 20u);
        for (int p = 0; p < 3; ++p)
        {
            ASSERT_NE (info.positionNames[static_cast<std::size_t> (p)], nullptr);
            ASSERT_NE (info.positionDescriptions[static_cast<std::size_t> (p)], nullptr);
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // full stop keeps the numerals apart: "II. " does not begin with "I. ".
            EXPECT_EQ (std::string (info.positionNames[static_cast<std::size_t> (p)]).rfind (numerals[p], 0), 0u) << info.positionNames[static_cast<std::size_t> (p)];
            EXPECT_GT (std::string (info.positionDescriptions[static_cast<std::size_t> (p)]).size(), 20u);
        }
    }
}

// Indices are one below the number in the name: index 11 is "12. Hat Monotile Room".
TEST (AlgorithmCatalogue, SampleTextsAreExact)
{
    EXPECT_STREQ (algorithmInfoTable[0].description,
                  "Non-Abelian SU(2) gauge holonomy memory with Stern-Gerlach spin-orbit dispersion and Hopf S3->S2 projection.");
    EXPECT_STREQ (algorithmInfoTable[9].positionNames[0], "I. Qel Non-Linear Gate");
    EXPECT_STREQ (algorithmInfoTable[11].description,
                  "Image-source early reflections traced off the aperiodic hat & spectre tile outlines, feeding a 1 : sqrt(3) incommensurate delay network.");
    EXPECT_STREQ (algorithmInfoTable[21].positionDescriptions[2],
                  "Odd-harmonic drone tuned in semitones by Macro 1 (A1..A4), brighter 5.2 kHz (20s max).");
}
