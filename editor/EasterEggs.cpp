/*
 * Works out which Easter egg the plug-in's current state shows, and builds the texts and web
 * address that go with it. currentEasterEgg reads the parameters through small helpers, applies
 * its rules in a fixed order and returns a number; findEasterEgg turns a number into a row of
 * easterEggTable, from which the address, title and message are made. Nothing is remembered
 * between calls, so eggs found by a click come in as flags.
 */
#include "EasterEggs.h"

#include "presets/FactoryPrograms.h"

namespace
{
// An unknown ID reads as 0, which counts as off and equals none of the constants below, so a
// missing parameter cannot make a rule hold.
float rawValue (const juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    const auto* value = apvts.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

bool isOn (const juce::AudioProcessorValueTreeState& apvts, const char* id) { return rawValue (apvts, id) > 0.5f; }

// The cast drops any fraction (3.0 gives 3, 2.9 gives 2), leaving a whole number to compare with
// the constants below.
int choice (const juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    return static_cast<int> (rawValue (apvts, id));
}

// "1.618 Bars (Qel)" in the decay list and in the LFO lists.
constexpr int goldenDecayDivision = 3;
constexpr int goldenLfoDivision = 12;
constexpr int consoleBusPreampModel = 5;
} // namespace

// Row n - 1 must hold egg n, because findEasterEgg goes by position and does not look at the
// number field. Page paths have no leading slash, as easterEggUrl adds it.
const std::array<EasterEggInfo, numEasterEggs> easterEggTable { {
    { 1, "Easter Egg #1: Rooms Preset #11 (Vesmer Spiral Room)",
      "You unlocked Easter Egg #1 by discovering Rooms & Ambience preset #11 (Vesmer Spiral Room)!",
      "vault-m63-seedbed-11a" },
    { 2, "Easter Egg #2: Halls Preset #11 (Vesmer Chorus Hall)",
      "You unlocked Easter Egg #2 by discovering Halls & Churches preset #11 (Vesmer Chorus Hall)!",
      "vault-bbd-dream-11b" },
    { 3, "Easter Egg #3: Cinematic Preset #11 (Vesmer Marble Dome)",
      "You unlocked Easter Egg #3 by discovering Cinematic & Ambient preset #11 (Vesmer Marble Dome)!",
      "vault-makrana-dome-11c" },
    { 4, "Easter Egg #4: Morvo Vesmer Console Bus", "You unlocked Easter Egg #4 by engaging the #5 Preamp Slot!",
      "vault-console-bus-511" },
    { 5, "Easter Egg #5: Algorithm #11 (M63 Sunflower Galaxy)",
      "You unlocked Easter Egg #5 by clicking the glowing blue #11 (M63 Sunflower Galaxy) description box!",
      "vault-coriolis-eye-11" },
    { 6, "Easter Egg #6: 11x Subtle D4 Dice Master",
      "You clicked 11 times in a row on the Subtle (D4) Dice and found Easter Egg #6!", "vault-tetra-roll-d4x11" },
    { 7, "Easter Egg #7: 11x Medium D6 Dice Master",
      "You clicked 11 times in a row on the Medium (D6) Dice and found Easter Egg #7!", "vault-hexa-roll-d6x11" },
    { 8, "Easter Egg #8: 11x Extreme D20 Dice Master",
      "You clicked 11 times in a row on the Extreme (D20) Dice and found Easter Egg #8!", "vault-icosa-roll-d20x11" },
    { 9, "Easter Egg #9: Double Vesmer Ratio Convergence (1.618)",
      "You unlocked Easter Egg #9 by aligning both the LFO Clock and Decay Sync to 1.618 Bars!",
      "vault-qel-convergence-1618" },
    { 10, "Easter Egg #10: Secret Artisan Skin Reload",
      "You unlocked Easter Egg #10 by finding the hidden Skin Reload button! Visit this page to learn about all "
      "Easter eggs and how to customize your skin.",
      "vault-artisan-skin-guide" },
    { 11, "Easter Egg #11: The 11th Glyph ('V' in Preamp Drive)",
      "You unlocked Easter Egg #11 by clicking the 11th character ('V') of PREAMP DRIVE!", "vault-eleventh-glyph-v" },
} };

juce::String easterEggUrl (const EasterEggInfo& egg)
{
    return juce::String (makerWebsiteUrl) + "/" + egg.pagePath;
}

const EasterEggInfo* findEasterEgg (int number) noexcept
{
    // Rejects 0 too, so currentEasterEgg's answer for no egg can be passed straight in and gives
    // nullptr.
    if (number < 1 || number > numEasterEggs)
        return nullptr;
    return &easterEggTable[static_cast<size_t> (number - 1)];
}

int currentEasterEgg (const juce::AudioProcessorValueTreeState& apvts, int currentProgram,
                      const juce::String& currentPresetName, bool glyphEggFound, bool skinReloadEggFound)
{
    // Both flags are tested before any parameter is read: while either is set the rules below are
    // not reached, and with both set the answer is 11.
    if (glyphEggFound)
        return 11;
    if (skinReloadEggFound)
        return 10;

    const bool decayOnGolden = isOn (apvts, "syncDecay") && choice (apvts, "decayDiv") == goldenDecayDivision;
    // FX 1 counts whether it is on or not; FX 2's defaults already sit on the golden division, so it
    // counts only while it is on.
    const bool fx1OnGolden = isOn (apvts, "fxLfoSync") && choice (apvts, "fxLfoDiv") == goldenLfoDivision;
    const bool fx2OnGolden = isOn (apvts, "fx2Enabled") && isOn (apvts, "fx2LfoSync")
                             && choice (apvts, "fx2LfoDiv") == goldenLfoDivision;
    // Example: decayDiv 3 and fxLfoDiv 12 with both syncs on give 9, even when preampModel is 5,
    // because that test comes later.
    if (decayOnGolden && (fx1OnGolden || fx2OnGolden))
        return 9;

    if (choice (apvts, "preampModel") == consoleBusPreampModel)
        return 4;

    // The egg number is the position in easterEggPrograms plus one: program 88 sits at index 1 and
    // gives egg 2.
    for (size_t i = 0; i < easterEggPrograms.size(); ++i)
    {
        const int program = easterEggPrograms[i];
        // Tested before the lookup because a negative number cast to size_t would become a huge
        // index into factoryPrograms.
        const bool known = program >= 0 && program < numFactoryPrograms;
        const juce::String name = known ? juce::String (factoryPrograms[static_cast<size_t> (program)].name) : juce::String();
        if (currentProgram == program && currentPresetName == name)
            return static_cast<int> (i) + 1;
    }
    return 0;
}

juce::String easterEggDialogTitle (const EasterEggInfo& egg)
{
    // These bytes are not ASCII, which is what juce::String's plain const char* constructor
    // expects, so they go through fromUTF8.
    return juce::String::fromUTF8 ("\xe2\x9c\xa8 ") + egg.title;
}

juce::String easterEggDialogMessage (const EasterEggInfo& egg)
{
    return juce::String (egg.message) + "\n\n" + "Would you like to log this Easter egg in your Morvo account?\n\n"
           + juce::String::fromUTF8 ("(Every Easter egg you find gives you an entry for a raffle to win our upcoming "
                                     "HARDWARE version of Vesmer \xcf\x99 Reverb! Once released, we hold one raffle per year "
                                     "and your tickets remain valid for life as long as you haven't won yet.)");
}
