/*
 * Tests the layout that fits a text into a box by wrapping, squeezing, shrinking and, as a last
 * resort, cutting it with an ellipsis, and then the recorder that looks for misplaced text. Layout
 * results mostly go through expectFitted, which holds the rules common to all of them, and each
 * test adds what is special to its box. Drawing is tested through rendered images, because
 * drawFittedLines takes its font and colour from the graphics context. The last test feeds the
 * recorder small paint functions with a known number of faults.
 */
#include "FittedText.h"
#include "Fonts.h"
#include "FxVocabulary.h"
#include "TextBoxRecorder.h"
#include "UiTestSupport.h"
#include "AlgorithmCatalogue.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
const juce::String ellipsis = juce::String::charToString (0x2026);

// Turns line breaks and no-break spaces (0x00a0) into plain spaces and trims the ends, so "250 ms"
// compares equal whichever kind of space holds it together.
juce::String wordsOf (const juce::String& text)
{
    return juce::StringArray::fromTokens (text.replaceCharacter ('\n', ' ').replaceCharacter (0x00a0, ' '), " ", {})
        .joinIntoString (" ")
        .trim();
}

// What every fitted text must be: inside its box, within the line limit, and the text itself (in
// order, an ellipsis at the end when cut).
void expectFitted (const FittedText& fitted, const juce::String& text, float w, float h, int maxLines, const juce::String& what)
{
    // Adds the case's name to each failure reported from inside this helper.
    SCOPED_TRACE (what.toStdString());
    // A failure here leaves only this helper; the calling test goes on with its next check.
    ASSERT_GT (fitted.lines.size(), 0);
    EXPECT_LE (fitted.lines.size(), maxLines);
    // From glyph 0, with -1 for all of them, and whitespace included, so a space hanging over the
    // edge also counts as leaving the box.
    const auto bounds = fitted.glyphs.getBoundingBox (0, -1, true);
    EXPECT_GE (bounds.getX(), -0.01f);
    EXPECT_LE (bounds.getRight(), w + 0.01f);
    // A single line is let off the height check, because the layout keeps one line even when its
    // font is taller than the box.
    if (fitted.lines.size() > 1)
    {
        EXPECT_GE (bounds.getY(), -0.01f);
        EXPECT_LE (bounds.getBottom(), h + 0.01f);
    }

    auto drawn = wordsOf (fitted.lines.joinIntoString (" "));
    if (fitted.isCut)
    {
        EXPECT_TRUE (drawn.endsWith (ellipsis));
        // The ellipsis is one character (U+2026), so dropping one removes all of it. What is left
        // must be a beginning of the text. Spaces are taken out on both sides because a break can
        // swallow one, and joining the lines puts one into a word that was broken inside.
        drawn = drawn.dropLastCharacters (1);
        EXPECT_TRUE (wordsOf (text).replace (" ", "").startsWith (drawn.replace (" ", ""))) << drawn;
    }
    else
    {
        EXPECT_EQ (drawn.replace (" ", ""), wordsOf (text).replace (" ", ""));
    }
}
} // namespace

TEST (FittedText, KeepsToTheLineLimitWhateverLineBreaksTheTextHolds)
{
    // The FX type card: every description holds a line break, which JUCE's own fitting takes as
    // leave to ignore the limit; the gate's needs six lines at full width.
    for (int type = 0; type < 12; ++type)
    {
        const auto text = fxText (fxTypeDescriptions[type]);
        // Four lines of 11.2 take 44.8 of the 52 units of height, so the font has no need to
        // shrink, and the checks below expect its size unchanged.
        const auto fitted = layoutFittedText (text, makeFont (11.2f), 297.0f, 52.0f, juce::Justification::topLeft, 4, 0.95f);
        expectFitted (fitted, text, 297.0f, 52.0f, 4, "type " + juce::String (type));
        EXPECT_GE (fitted.horizontalScale, 0.95f);
        EXPECT_FLOAT_EQ (fitted.fontHeight, 11.2f);
    }

    const auto gate = layoutFittedText (fxText (fxTypeDescriptions[11]), makeFont (11.2f), 297.0f, 52.0f,
                                        juce::Justification::topLeft, 4, 0.95f);
    // The first paragraph ends on the second line, and that line stays short instead of being
    // filled up from the next paragraph.
    EXPECT_EQ (gate.lines.size(), 4);
    EXPECT_TRUE (gate.lines[1].endsWith ("closes.")) << "each paragraph starts a line";

    // Three lines of two paragraphs in a two-line box: the first line, then the cut second.
    const auto cut = layoutFittedText ("First part.\nSecond part that is long enough to need more room than there is",
                                       makeFont (12.0f), 160.0f, 30.0f, juce::Justification::centredLeft, 2, 1.0f);
    // Two lines of 12 use 24 of the 30 units, and a minimum scale of 1 rules out squeezing, so the
    // second paragraph has to be cut. The assertion guards the two line accesses below.
    ASSERT_EQ (cut.lines.size(), 2);
    EXPECT_EQ (cut.lines[0], "First part.");
    EXPECT_TRUE (cut.isCut);
    EXPECT_TRUE (cut.lines[1].endsWith (ellipsis));
}

TEST (FittedText, BalancesWrappedLinesInsteadOfLeavingALoneWord)
{
    // Every algorithm description in the main panel's three lines: no last line left with a word
    // or two while the others are full.
    for (int algorithm = 0; algorithm < 22; ++algorithm)
    {
        const auto text = juce::String::fromUTF8 (algorithmInfoTable[(size_t) algorithm].description);
        const auto fitted = layoutFittedText (text, makeFont (10.2f), 280.0f, 46.0f, juce::Justification::centred, 3, 0.0f);
        expectFitted (fitted, text, 280.0f, 46.0f, 3, "algorithm " + juce::String (algorithm + 1));
        // A single line has nothing to be balanced against.
        if (fitted.lines.size() < 2)
            continue;
        float shortest = 1.0e9f, longest = 0.0f;
        for (const auto& line : fitted.lines)
        {
            // Measured without the horizontal scale. One scale applies to the whole layout, so
            // leaving it out does not change the ratio between the lines.
            const auto w = measureTextWidth (makeFont (fitted.fontHeight), line);
            shortest = juce::jmin (shortest, w);
            longest = juce::jmax (longest, w);
        }
        // The shortest line must be wider than half the longest. Lines of 270, 260 and 40 would
        // fail, as 40 is below 135.
        EXPECT_GT (shortest, 0.5f * longest) << fitted.fontHeight << " " << fitted.horizontalScale << " algorithm " << algorithm + 1 << ": " << fitted.lines.joinIntoString (" | ");
    }
}

TEST (FittedText, SqueezesShrinksAndBreaksAsTheBoxAsks)
{
    struct Case
    {
        const char* what;
        juce::String text;
        float fontHeight, w, h;
        int maxLines;
        float minScale;
        int lines;           // expected number of lines
        bool cut;
        float scaleAtMost;   // the horizontal scale is at most this (1: not squeezed)
    };
    const Case cases[] = {
        { "a line a little too wide is squeezed onto one line", "DRY SIGNAL & REVERB", 9.6f, 100.0f, 14.0f, 1, 0.85f, 1, false, 0.99f },
        { "one too wide for the minimum scale is cut", "DRY SIGNAL & REVERB AND MORE", 9.6f, 100.0f, 14.0f, 1, 0.85f, 1, true, 1.0f },
        { "two lines in a short box shrink the font to half its height", "BPM LFO ON: the Hold is a note value of your song",
          10.5f, 150.0f, 18.0f, 2, 0.95f, 2, false, 1.0f },
        { "a word wider than the box breaks inside", juce::String::repeatedString ("W", 40), 11.5f, 120.0f, 18.0f, 2, 1.0f, 2, true, 1.0f },
        { "a number stays with its unit", "Pre-delay of exactly 250 ms", 12.0f, 140.0f, 40.0f, 3, 1.0f, 2, false, 1.0f },
        { "a box too low for a second line keeps one", "Two words", 12.0f, 30.0f, 12.0f, 2, 0.7f, 1, true, 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto fitted = layoutFittedText (c.text, makeBoldFont (c.fontHeight), c.w, c.h, juce::Justification::centred,
                                              c.maxLines, c.minScale);
        expectFitted (fitted, c.text, c.w, c.h, c.maxLines, c.what);
        EXPECT_EQ (fitted.lines.size(), c.lines) << c.what << ": " << fitted.lines.joinIntoString (" | ");
        EXPECT_EQ (fitted.isCut, c.cut) << c.what;
        // Together with the next check this brackets the scale. The first row must land between
        // 0.85 and 0.99, so it is really squeezed, while a row with 1 for both limits may not be
        // squeezed at all.
        EXPECT_LE (fitted.horizontalScale, c.scaleAtMost) << c.what;
        EXPECT_GE (fitted.horizontalScale, c.minScale) << c.what;
        // Shows that the font shrinks when the lines need it: two lines of 10.5 would take 21
        // units in a box of 18, so the height must come down to 9 or less. A single line may keep
        // a font taller than the box.
        EXPECT_LE (fitted.fontHeight * (float) fitted.lines.size(), juce::jmax (c.h, c.fontHeight) + 0.01f) << c.what;
    }

    const auto unit = layoutFittedText ("Pre-delay of exactly 250 ms", makeBoldFont (12.0f), 140.0f, 40.0f,
                                        juce::Justification::centred, 3, 1.0f);
    // The table above expects this text uncut on two lines, so "ms" closes the last one, and
    // finding "250" there shows that the pair was not split.
    EXPECT_TRUE (unit.lines[unit.lines.size() - 1].contains ("250"));

    // Empty text and a box with no width are both accepted and must give no glyphs.
    EXPECT_EQ (layoutFittedText ({}, makeFont (12.0f), 100.0f, 20.0f, juce::Justification::centred, 2, 1.0f).glyphs.getNumGlyphs(), 0);
    EXPECT_EQ (layoutFittedText ("text", makeFont (12.0f), 0.0f, 20.0f, juce::Justification::centred, 2, 1.0f).glyphs.getNumGlyphs(), 0);
}

TEST (FittedText, PlacesTheBlockByTheJustification)
{
    const juce::String text ("Short text on two lines at most");
    const auto font = makeFont (12.0f);
    // Measures the whole block, whitespace included. Two lines of 12 fill about 24 of the 60 units
    // of height, which leaves room for each justification to put the block somewhere else.
    const auto box = [&] (juce::Justification j) { return layoutFittedText (text, font, 120.0f, 60.0f, j, 2, 1.0f).glyphs.getBoundingBox (0, -1, true); };
    const auto topLeft = box (juce::Justification::topLeft);
    const auto centred = box (juce::Justification::centred);
    const auto bottomRight = box (juce::Justification::bottomRight);
    EXPECT_NEAR (topLeft.getY(), 0.0f, 0.01f);
    EXPECT_NEAR (topLeft.getX(), 0.0f, 0.01f);
    EXPECT_NEAR (bottomRight.getBottom(), 60.0f, 0.01f);
    EXPECT_NEAR (bottomRight.getRight(), 120.0f, 0.01f);
    EXPECT_NEAR (centred.getCentreY(), 30.0f, 0.01f);
}

TEST (FittedText, DrawsInTheContextsFontAndColourWhereTheClipAllows)
{
    const juce::String text ("Follows the notes you play");
    auto paint = [&] (const juce::Font& font, juce::Rectangle<int> area)
    {
        return uitest::renderPaint (200, 40, 1.0f, [&] (juce::Graphics& g) {
            g.setFont (font);
            g.setColour (juce::Colours::white);
            drawFittedLines (g, text, area, juce::Justification::centred, 2, 1.0f);
        });
    };
    const juce::Rectangle<int> area (0, 0, 200, 40);
    const auto plain = paint (makeFont (12.0f), area);
    const auto bold = paint (makeBoldFont (12.0f), area);
    EXPECT_FALSE (uitest::imagesMatch (plain, bold)) << "a layout kept for one font is not drawn for another";
    // Going back to the first font after the bold one must give the first picture again, not the
    // layout last used.
    EXPECT_TRUE (uitest::imagesMatch (plain, paint (makeFont (12.0f), area)));
    // This area starts at x = 300, to the right of the 200-wide image, so nothing may show.
    EXPECT_EQ (uitest::countPixels (paint (makeFont (12.0f), { 300, 0, 200, 40 }), { 0, 0, 200, 40 }, 1.0f,
                                    [] (juce::Colour c) { return c.getAlpha() > 0; }),
               0);
}

// The editor's text scan is only as good as the recorder under it: it has to see a text leave its
// box, two texts drawn over each other and text drawn with no box, and let a drop shadow and
// texts side by side pass.
TEST (TextBoxRecorder, FindsTextOutsideItsBoxOverlapsAndUnboxedText)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::Graphics&)> paint;
        // The first number counts texts and the second counts pairs, so two texts over each other
        // make one overlap. Text drawn with no box counts as outside.
        int outside, overlaps;
    };
    const auto text = [] (juce::Graphics& g, const char* t, juce::Rectangle<int> box, float height = 12.0f)
    {
        g.setFont (makeBoldFont (height));
        g.drawText (t, box, juce::Justification::centredLeft, false);
    };
    const Case cases[] = {
        { "two texts side by side, each fitted", [] (juce::Graphics& g) {
              g.setFont (makeFont (11.0f));
              drawFittedLines (g, "Left text that wraps onto two lines", { 0, 0, 90, 30 }, juce::Justification::centred, 2, 0.9f);
              drawFittedLines (g, "Right text", { 100, 0, 90, 30 }, juce::Justification::centred, 2, 0.9f);
          }, 0, 0 },
        { "a shadow under its text", [&] (juce::Graphics& g) {
              g.setColour (juce::Colours::black);
              text (g, "SHADOWED", { 11, 11, 100, 16 });
              g.setColour (juce::Colours::white);
              text (g, "SHADOWED", { 10, 10, 100, 16 });
          }, 0, 0 },
        { "a font taller than its box", [&] (juce::Graphics& g) { text (g, "Tall", { 10, 10, 100, 6 }, 24.0f); }, 1, 0 },
        { "two texts over each other", [&] (juce::Graphics& g) {
              text (g, "FIRST TEXT", { 10, 10, 100, 16 });
              text (g, "SECOND", { 40, 12, 100, 16 });
          }, 0, 1 },
        { "text drawn with no box", [] (juce::Graphics& g) {
              g.setFont (makeFont (12.0f));
              g.drawSingleLineText ("loose", 20, 20);
          }, 1, 0 },
    };
    // Each case runs at two scales, because the number of faults must not depend on the pixel
    // density.
    for (float scale : { 1.0f, 2.0f })
        for (const auto& c : cases)
        {
            const auto recording = texttest::record (200, 40, scale, c.what, c.paint);
            // Without this check the rows that expect no faults would also pass if the recorder
            // had seen no text at all.
            EXPECT_FALSE (recording.boxes.empty()) << c.what;
            EXPECT_EQ ((int) texttest::textsOutsideTheirBoxes (recording.boxes, scale).size(), c.outside) << c.what << " at " << scale;
            EXPECT_EQ ((int) texttest::overlappingTexts (recording.boxes, scale).size(), c.overlaps) << c.what << " at " << scale;
        }
}
