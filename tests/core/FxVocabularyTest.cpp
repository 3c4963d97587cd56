/*
 * Checks the conversion between an effect knob's position (0 to 100) and the text shown for it, in
 * both directions. A knob is addressed by effect type, style and knob index, plus a flag for tempo
 * sync that can change its unit. The textCases table is used twice, under the normal locale and
 * under one with a decimal comma, because hosts may change the locale and the texts must not
 * follow. Further tests cover typed input, round trips, style names and snap steps.
 */
#include "FxVocabulary.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <iostream>
#include <string>
#include <vector>

namespace
{
// One expected text per knob position. The flag matters only where a knob can follow the tempo:
// type 11, knob 1 at 50 reads "1/8" when synced and "200 ms" when not.
struct TextCase
{
    int type, style, knob;
    double value;
    bool synced;
    const char* text;
};

// Knob texts, including the rounding traps (halves go to even) and the stepped tables.
const TextCase textCases[] = {
    { 11, 0, 0, 50.0, false, "-30.0 dB" },
    { 11, 0, 1, 50.0, true, "1/8" },
    { 11, 0, 1, 50.0, false, "200 ms" },
    { 11, 0, 1, 100.0, false, "2.00 s" },
    { 11, 2, 2, 0.0, false, "5 ms" },
    { 11, 0, 2, 100.0, false, "1.20 s" },
    { 11, 0, 3, 50.0, false, "Full Range" },
    { 11, 0, 3, 0.0, false, "LP 120 Hz" },
    { 11, 0, 3, 100.0, false, "HP 6.00 kHz" },
    { 5, 0, 1, 100.0, false, "Qel Bell" },
    { 5, 0, 1, 37.5, false, "Unison" },
    { 6, 0, 3, 0.0, false, "U (Oo)" },
    { 8, 1, 0, 50.0, false, "5 players" },
    { 8, 1, 2, 16.0, false, "10 cents" },
    { 8, 3, 2, 16.0, false, "14 cents" },
    { 8, 3, 0, 0.0, false, "0.6 cents" },
    { 8, 2, 1, 100.0, false, "Mode IV" },
    { 9, 3, 3, 2.0, false, "Chorus" },
    { 9, 3, 3, 98.0, false, "Vibrato" },
    { 9, 3, 3, 50.0, false, "50 %" },
    { 9, 3, 1, 50.0, false, "LFO x4" },
    { 9, 1, 1, 50.0, false, "640 Hz" },
    { 7, 1, 1, 50.0, false, "3.00 ms" },
    { 7, 2, 2, 50.0, false, "1 Oct" },
    { 4, 2, 1, 100.0, false, "1.20 kHz" },
    { 4, 2, 2, 50.0, false, "3.5 oct" },
    { 4, 2, 3, 50.0, true, "1/2" },
    { 4, 0, 1, 50.0, false, "50 %" },
    { 0, 0, 0, 38.2, false, "38.2 %" },
    { 0, 0, 1, 37.5, false, "38 %" },
    { 0, 0, 3, 36.5, false, "36 %" },
    { 0, 0, 0, 250.0, false, "250.0 %" },
};
// A host that switches this thread to a comma-decimal locale: the C library's (when such a
// locale is installed) and the C++ library's (always, from a facet).
class CommaDecimalLocale
{
public:
    CommaDecimalLocale()
    {
        // Tries several spellings, since installed names vary between systems; newlocale returns
        // zero for a missing one. Only the number format is replaced, and uselocale applies it to
        // this thread alone.
        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR" })
            if ((cLocale = newlocale (LC_NUMERIC_MASK, name, static_cast<locale_t> (0))) != static_cast<locale_t> (0))
                break;
        if (hasCLocale())
            previousCLocale = uselocale (cLocale);
        // The new std::locale takes ownership of the facet, so Comma is never deleted by hand. The
        // old global locale is kept for the destructor.
        previousCppLocale = std::locale::global (std::locale (std::locale::classic(), new Comma));
    }

    ~CommaDecimalLocale()
    {
        std::locale::global (previousCppLocale);
        if (hasCLocale())
        {
            // The thread must be moved back to its former locale before this one is freed; freeing
            // a locale still in use is undefined.
            uselocale (previousCLocale);
            freelocale (cLocale);
        }
    }

    bool hasCLocale() const { return cLocale != static_cast<locale_t> (0); }

private:
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };

    locale_t cLocale = static_cast<locale_t> (0);
    locale_t previousCLocale = static_cast<locale_t> (0);
    std::locale previousCppLocale;
};
} // namespace

TEST (FxVocabulary, KnobTextsFromValues)
{
    for (const auto& c : textCases)
        EXPECT_EQ (fxKnobTextFromValue (c.type, c.style, c.knob, c.value, c.synced), juce::String (c.text))
            << "type " << c.type << " style " << c.style << " knob " << c.knob << " value " << c.value;
}

TEST (FxVocabulary, TextsReadAndParseUnderACommaDecimalLocaleAsUnderC)
{
    // Parsed before the locale changes, in table order, so index i below refers to the same entry
    // in both lists.
    std::vector<double> parsedUnderC;
    for (const auto& c : textCases)
        parsedUnderC.push_back (fxKnobValueFromText (c.type, c.style, c.knob, c.text, c.synced));

    // Stays in force to the end of the test, and its destructor also restores the locales when the
    // ASSERT below returns early.
    CommaDecimalLocale comma;
    if (comma.hasCLocale())
    {
        char probe[16];
        std::snprintf (probe, sizeof (probe), "%.2f", 1.25);
        ASSERT_EQ (std::string (probe), "1,25"); // the locale is really in force
    }
    else
    {
        std::cout << "[          ] no comma-decimal C locale installed; C++ locale facet only\n";
    }

    for (size_t i = 0; i < std::size (textCases); ++i)
    {
        const auto& c = textCases[i];
        EXPECT_EQ (fxKnobTextFromValue (c.type, c.style, c.knob, c.value, c.synced), juce::String (c.text)) << c.text;
        // Compared exactly: the same text has to give the very same double, whatever the locale.
        EXPECT_EQ (fxKnobValueFromText (c.type, c.style, c.knob, c.text, c.synced), parsedUnderC[i]) << c.text;
    }
    EXPECT_EQ (formatFrequency (1200.0), "1.20 kHz");
    EXPECT_EQ (formatSeconds (1.2), "1.20 s");
    EXPECT_TRUE (qelLfoHelpText().endsWith ("at 0.31 Hz (3.24 sec per cycle)."));
}

TEST (FxVocabulary, TypedTextsReadBackAsValues)
{
    struct Case { int type, style, knob; const char* text; bool synced; double value; };
    // Parsing is lenient: a bare "1.2k" works as a frequency, case and outer spaces are ignored,
    // and extra words after "chorus" do no harm. Numbers outside the range are clamped, so "500"
    // gives 100 and "-4" gives 0, and unreadable text gives 0. "mode iii" is the third of four
    // steps, 2 * 100 / 3 = 66.67.
    const Case cases[] = {
        { 11, 0, 1, "1/8", true, 50.0 },
        { 11, 0, 0, "-30 dB", false, 50.0 },
        { 11, 0, 1, "200 ms", false, 50.0 },
        { 11, 0, 3, "Full Range", false, 50.0 },
        { 4, 2, 1, "1.2k", false, 100.0 },
        { 9, 3, 3, "chorus please", false, 0.0 },
        { 9, 3, 3, " VIBRATO ", false, 100.0 },
        { 5, 0, 1, "+5th", false, 50.0 },
        { 8, 2, 1, "mode iii", false, 200.0 / 3.0 },
        { 0, 0, 0, "38.2 %", false, 38.2 },
        { 0, 0, 0, "500", false, 100.0 },
        { 0, 0, 0, "-4", false, 0.0 },
        { 0, 0, 0, "nonsense", false, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (fxKnobValueFromText (c.type, c.style, c.knob, c.text, c.synced), c.value, 1.0e-6) << c.text;
}

// Every text a knob shows must read back to (nearly) the value that produced it.
TEST (FxVocabulary, ShownTextsRoundTrip)
{
    struct Knob { int type, style, knob; bool synced; double tolerance; };
    // Tolerances follow how coarse the text is. One decimal of a percentage can be off by 0.05,
    // hence 0.06, while a knob that shows whole players gives many positions the same text and
    // needs 8.4.
    const Knob knobs[] = {
        { 11, 0, 0, false, 0.1 }, { 11, 0, 1, false, 1.0 }, { 11, 0, 2, false, 1.5 }, { 11, 0, 3, false, 1.0 },
        { 4, 2, 1, false, 1.0 }, { 4, 2, 2, false, 1.0 }, { 4, 2, 3, false, 1.0 }, { 7, 1, 1, false, 1.0 },
        { 8, 1, 0, false, 8.4 }, { 8, 3, 0, false, 1.0 }, { 9, 1, 1, false, 1.0 }, { 0, 0, 0, false, 0.06 },
    };
    for (const auto& k : knobs)
        for (double value = 5.0; value <= 95.0; value += 7.5)
        {
            // The gate's tone knob has a dead band that shows "Full Range" for 45..55.
            if (k.type == 11 && k.knob == 3 && value > 44.0 && value < 56.0)
                continue;
            const auto text = fxKnobTextFromValue (k.type, k.style, k.knob, value, k.synced);
            EXPECT_NEAR (fxKnobValueFromText (k.type, k.style, k.knob, text, k.synced), value, k.tolerance)
                << "type " << k.type << " style " << k.style << " knob " << k.knob << " text " << text;
        }
}

TEST (FxVocabulary, StylesSnapStepsAndHelpers)
{
    // A type and style pair without an entry gives a null pointer, so callers have to check before
    // using the name, as the ASSERT below does.
    EXPECT_EQ (fxStyleName (7, 0), nullptr);
    EXPECT_EQ (fxStyleName (7, 3), nullptr);
    EXPECT_EQ (fxStyleName (0, 1), nullptr);
    ASSERT_NE (fxStyleName (11, 3), nullptr);
    EXPECT_STREQ (fxStyleName (11, 3)->name, "Tail Tightener");
    EXPECT_EQ (fxText (fxStyleInfos[3][3].knobTooltips[3]).substring (0, 16), "Chorus / Vibrato");
    // U+25C4 lies outside ASCII, so finding it as one character shows that the tooltip was decoded
    // and not copied byte by byte.
    EXPECT_TRUE (fxText (fxStyleInfos[0][1].knobTooltips[0]).containsChar (juce::juce_wchar (0x25C4)));

    // An interval of 100 / 3 gives four stops (0, 33.3, 66.7, 100) and 12.5 gives nine. Zero means
    // the knob moves freely, as the type 11 time knob does once sync is off.
    EXPECT_DOUBLE_EQ (fxKnobSnapInterval (8, 2, 1, false), 100.0 / 3.0);
    EXPECT_DOUBLE_EQ (fxKnobSnapInterval (11, 0, 1, true), 12.5);
    EXPECT_DOUBLE_EQ (fxKnobSnapInterval (11, 0, 1, false), 0.0);
    EXPECT_DOUBLE_EQ (fxKnobSnapInterval (4, 2, 3, false), 0.0);
    EXPECT_DOUBLE_EQ (fxKnobSnapInterval (9, 3, 2, false), 0.0);

    // The period is not taken from the rounded rate: 1 / 3.24 is 0.3086 Hz, which shows as 0.31,
    // while 1 / 0.31 would give 3.23.
    EXPECT_TRUE (qelLfoHelpText().endsWith ("at 0.31 Hz (3.24 sec per cycle)."));
    EXPECT_TRUE (fxHelpText (11).startsWith ("BPM LFO ON"));
    EXPECT_EQ (fxHelpText (3), qelLfoHelpText());
    EXPECT_TRUE (usesRingControls (4, 1));
    EXPECT_FALSE (usesRingControls (4, 2));
    EXPECT_EQ (formatFrequency (1200.0), "1.20 kHz");
    EXPECT_EQ (formatSeconds (1.2), "1.20 s");
    // Below 1000 the text stays in whole hertz, so 999.4 is rounded to 999 and does not switch to
    // kHz.
    EXPECT_EQ (formatFrequency (999.4), "999 Hz");
}
