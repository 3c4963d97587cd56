/*
 * Checks which easter egg number the plug-in reports for a given state, and the table of egg texts
 * and addresses behind the numbers. The fixture owns a real processor, sets its parameters through
 * the host-facing call and asks currentEasterEgg for the number, passing the two click flags by
 * hand because no editor exists here. The table tests need no processor and read rows by number.
 */
#include "EasterEggs.h"

#include "PluginProcessor.h"
#include "presets/FactoryPrograms.h"

#include <gtest/gtest.h>

namespace
{
struct EasterEggTest : ::testing::Test
{
    VesmerReverbAudioProcessor processor;

    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // A failed ASSERT leaves this helper but not the calling test, so the id in the message
        // tells which parameter was missing.
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    int egg (bool glyph = false, bool skin = false)
    {
        return currentEasterEgg (processor.apvts, processor.getCurrentProgram(), processor.currentPresetName, glyph, skin);
    }

    void goldenDecay()
    {
        set ("syncDecay", 1.0f);
        set ("decayDiv", 3.0f);
    }
};
} // namespace

TEST_F (EasterEggTest, HigherRulesWinUntilTheirFlagIsCleared)
{
    // Nothing is switched off between the steps, so each new number shows that its rule outranks
    // those already met: 1, then 4, 9, 10 and 11.
    processor.setCurrentProgram (77);
    EXPECT_EQ (egg(), 1);
    set ("preampModel", 5.0f);
    EXPECT_EQ (egg(), 4);
    goldenDecay();
    set ("fxLfoSync", 1.0f);
    set ("fxLfoDiv", 12.0f);
    EXPECT_EQ (egg(), 9);
    EXPECT_EQ (egg (false, true), 10);
    EXPECT_EQ (egg (true, true), 11);
    EXPECT_EQ (egg (false, false), 9); // after the dialog cleared both flags
}

TEST_F (EasterEggTest, FactoryProgramEggsLastWhileTheProgramKeepsItsName)
{
    const struct { int program; int egg; } cases[] = { { 77, 1 }, { 88, 2 }, { 110, 3 }, { 76, 0 } };
    for (const auto& c : cases)
    {
        processor.setCurrentProgram (c.program);
        EXPECT_EQ (egg(), c.egg) << c.program;
    }

    processor.setCurrentProgram (77);
    EXPECT_EQ (processor.currentPresetName, juce::String ("Vesmer Spiral Room"));
    // The program number is still 77, so it is the changed name alone that ends the egg.
    processor.currentPresetName = "Vesmer Spiral Room (edited)";
    EXPECT_EQ (egg(), 0);
}

TEST_F (EasterEggTest, GoldenRatioEggNeedsASyncedLfoOnTheGoldenDivision)
{
    set ("preampModel", 1.0f);
    goldenDecay();
    set ("fxEnabled", 0.0f);
    set ("fxLfoSync", 1.0f);
    set ("fxLfoDiv", 12.0f);
    EXPECT_EQ (egg(), 9); // FX 1 counts even while it is off

    // Division 11 takes FX 1 off the golden one, which leaves FX 2 as the only LFO that could
    // still give egg 9.
    set ("fxLfoDiv", 11.0f);
    set ("fx2Enabled", 0.0f);
    set ("fx2LfoSync", 1.0f);
    set ("fx2LfoDiv", 12.0f);
    EXPECT_NE (egg(), 9); // FX 2 sits on the golden division by default: it counts only while on

    set ("fx2Enabled", 1.0f);
    EXPECT_EQ (egg(), 9);
    set ("syncDecay", 0.0f);
    EXPECT_NE (egg(), 9);
}

TEST (EasterEggTable, RowsAreNumberedAndPointIntoTheMakersSite)
{
    for (int n = 1; n <= numEasterEggs; ++n)
    {
        const auto* row = findEasterEgg (n);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->number, n);
        EXPECT_TRUE (easterEggUrl (*row).startsWith (juce::String (makerWebsiteUrl) + "/vault-"));
    }
    EXPECT_EQ (findEasterEgg (0), nullptr);
    EXPECT_EQ (findEasterEgg (12), nullptr);
    EXPECT_EQ (easterEggUrl (*findEasterEgg (11)), juce::String (makerWebsiteUrl) + "/vault-eleventh-glyph-v");

    // Eggs 1 to 3 belong to factory programs: the title of egg i + 1 has to contain the name of
    // program easterEggPrograms[i], so a program renamed without its egg title fails here.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (juce::String (findEasterEgg (i + 1)->title)
                         .contains (factoryPrograms[static_cast<size_t> (easterEggPrograms[static_cast<size_t> (i)])].name));
}

TEST (EasterEggTable, DialogTextsFrameTheEggsOwnWords)
{
    const auto& egg = *findEasterEgg (4);
    EXPECT_EQ (easterEggDialogTitle (egg), juce::String::fromUTF8 ("\xe2\x9c\xa8 Easter Egg #4: Morvo Vesmer Console Bus"));
    const auto message = easterEggDialogMessage (egg);
    EXPECT_TRUE (message.startsWith ("You unlocked Easter Egg #4 by engaging the #5 Preamp Slot!\n\nWould you like to log"));
    EXPECT_TRUE (message.contains (juce::String::fromUTF8 ("HARDWARE version of Vesmer \xcf\x99 Reverb!")));
    EXPECT_TRUE (message.endsWith ("as long as you haven't won yet.)"));
}
