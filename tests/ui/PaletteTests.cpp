/*
 * Checks the small helpers behind the interface's look: unit spacing, effect names and accent
 * colours, font fitting, cached text drawing, the padlock icon and the pressed button face. Pure
 * functions are run against tables of input and expected output. The text cache needs state
 * between calls, so its tests share a fixture in which successive draws write to one cache and
 * image. There the order matters: a draw sets the key, a marker layout is planted, and a second
 * draw shows whether the cache was reused. Icon checks render to an enlarged image and probe
 * single pixels.
 */
#include "Fonts.h"
#include "Palette.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const juce::String nbsp = juce::String::charToString (0x00a0);
const juce::String dot = juce::String::charToString (0x00b7);

// A space is replaced when a digit stands directly before it and a complete unit word follows.
// Punctuation may end the word, as in "2 Bars, then", but a further letter or digit may not: "8 x"
// is joined, "8 xs" is left alone.
TEST (KeepUnitsWithNumbers, JoinsOnlyNumbersAndWholeUnitWords)
{
    struct Case
    {
        const char* text;
        const char* expected; // '~' marks a no-break space
    };
    const Case cases[] = {
        { "250 ms", "250~ms" },
        { "2 Bars, then", "2~Bars, then" },
        { "10 dB3", "10 dB3" },            // the run is followed by a digit
        { "4 sec", "4 sec" },              // not a unit word
        { "1 bar", "1 bar" },              // units are case-sensitive
        { "50 %", "50~%" },
        { "ms 250", "ms 250" },            // no digit before the space
        { " 5 Hz", " 5~Hz" },              // a leading space stays
        { "1.5 kHz and 3 s", "1.5~kHz and 3~s" },
        { "12 Oct.", "12~Oct." },
        { "8 x", "8~x" },
        { "8 xs", "8 xs" },
        { "3 Bar", "3~Bar" },
        { "no-spaces", "no-spaces" },
        { "", "" },
        { "7  ms", "7  ms" },              // the second space has a space before it, not a digit
        { "20 ms\n40 ms", "20~ms\n40~ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (keepUnitsWithNumbers (c.text), juce::String (c.expected).replace ("~", nbsp)) << c.text;
}

// Style 0 gives the bare type name, and so does a style outside the type's own row. Rows differ in
// length: style 3 is too high for type 4 but names "Tape" for type 8. An out-of-range type is
// clamped to 0..11 first, and the style is then looked up in the clamped type's row.
TEST (FxDisplayName, StyledTypesAddTheirStyleExceptClassic)
{
    struct Case
    {
        int type, style;
        const char* expected; // '*' marks " · "
    };
    const Case cases[] = {
        { 4, 0, "Filter" },
        { 4, 1, "Filter*Overtone" },
        { 4, 2, "Filter*Dawn" },
        { 4, 3, "Filter" },              // the filter row has three styles
        { 4, -1, "Filter" },
        { -3, 2, "Ping-Pong" },          // clamped to type 0, which has no styles
        { 40, 1, "Gate*Reverse" },       // clamped to type 11
        { 7, 2, "Flanger*Fall" },
        { 8, 3, "Chorus*Tape" },
        { 9, 3, "Phaser*Vibe" },
        { 11, 3, "Gate*Tightener" },
        { 11, 4, "Gate" },
        { 5, 1, "Ring Mod" },            // unstyled type
        { 10, 2, "3D Orbit" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getFxDisplayName (c.type, c.style), juce::String (c.expected).replace ("*", " " + dot + " "))
            << c.type << "/" << c.style;
}

TEST (FxSlotAccent, SlotOneIsTealEveryOtherNumberBlue)
{
    // The slot number counts from zero, so 1 picks the FX 2 colour. Other numbers, negative ones
    // included, fall back to the FX 1 colour.
    EXPECT_EQ (getFxSlotAccentColour (1), fx2AccentColour);
    for (int slot : { 0, 2, -1, 7 })
        EXPECT_EQ (getFxSlotAccentColour (slot), fx1AccentColour) << slot;
    // The checks above compare constants with each other, so the literal values are pinned here;
    // otherwise changing a constant would go unnoticed.
    EXPECT_EQ (fx1AccentColour.getARGB(), 0xff38bdf8u);
    EXPECT_EQ (fx2AccentColour.getARGB(), 0xff2dd4bfu);
}

TEST (FitFontToWidth, ShrinksOnlyWhatDoesNotFit)
{
    const juce::String text ("Expander Tightener");
    // The expected sizes below are derived from this measured width, so they hold for whichever
    // default typeface the machine has.
    const auto natural = measureTextWidth (makeFont (14.0f, juce::Font::bold), text);
    ASSERT_GT (natural, 40.0f) << "no usable default typeface";

    EXPECT_FLOAT_EQ (fitFontToWidth (text, natural + 1.0f, 14.0f, 8.0f, juce::Font::bold).getHeight(), 14.0f);
    // Empty text keeps the full height even in a width of one pixel.
    EXPECT_FLOAT_EQ (fitFontToWidth ({}, 1.0f, 14.0f, 8.0f, juce::Font::plain).getHeight(), 14.0f);

    // The new height is the old one times available width over natural width, less one percent: 14
    // x 0.5 x 0.99 = 6.93, well above the minimum of 4.
    const auto half = fitFontToWidth (text, natural * 0.5f, 14.0f, 4.0f, juce::Font::bold);
    EXPECT_NEAR (half.getHeight(), 14.0f * 0.5f * 0.99f, 1.0e-3f);
    EXPECT_TRUE (half.isBold());
    // Text width need not scale exactly with font height, hence the one pixel of slack.
    EXPECT_LE (measureTextWidth (half, text), natural * 0.5f + 1.0f);

    // Fitting 5 pixels would take a height far below 9, so the minimum wins and the text stays
    // wider than its area.
    EXPECT_FLOAT_EQ (fitFontToWidth (text, 5.0f, 14.0f, 9.0f, juce::Font::plain).getHeight(), 9.0f);
}

// The cache is observed through its key and layout: a draw that reuses the cache leaves a planted
// layout in place; a draw that lays out again replaces it.
struct TextCacheFixture : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so a test starts with an empty key and
    // layout, and draws within it share them.
    CachedTextLayout cache;
    juce::Image image = uitest::makeImage (300, 100);
    juce::Font font = makeFont (14.0f);

    void draw (const juce::String& text, juce::Rectangle<float> area, const juce::Font& f, int maxLines = 2,
               float minimum = 8.5f, bool balance = true)
    {
        // The graphics context lives for one draw and clips to the image; the cache outlives it.
        juce::Graphics g (image);
        drawCachedTextLayout (g, cache, text, area, f, paleTextColour, juce::Justification::centred, maxLines, minimum,
                              balance);
    }

    // Replaces the layout but leaves the key alone, so the next draw with an unchanged key takes
    // the marker for its own text.
    void plantMarker()
    {
        juce::AttributedString marker;
        marker.append ("marker", font, juce::Colours::red);
        cache.layout.createLayout (marker, 1000.0f);
    }

    bool markerStillThere() const
    {
        // Red tells the marker apart, because draw() lays text out in the pale text colour. The
        // line and run counts are checked before the run is read.
        return cache.layout.getNumLines() == 1 && cache.layout.getLine (0).runs.size() == 1
               && cache.layout.getLine (0).runs.getFirst()->colour == juce::Colours::red;
    }
};

TEST_F (TextCacheFixture, SameKeyDrawsFromCacheAndWidthChangeLaysOutAgain)
{
    const juce::Rectangle<float> area (10, 10, 200, 40);
    draw ("Bright plate with 250 ms pre-delay", area, font);
    // This is a copy, so it can still be compared after a later draw has rewritten the cache's
    // key.
    const auto key = cache.key;
    EXPECT_TRUE (key.endsWith ("|e"));
    // The text colour is part of the key as hex ARGB, so a change of colour also leads to a new
    // layout.
    EXPECT_TRUE (key.contains ("|ffe2e8f0|"));

    plantMarker();
    draw ("Bright plate with 250 ms pre-delay", area, font);
    EXPECT_TRUE (markerStillThere());

    // Another typeface at the same height and style keeps the cache.
    auto other = makeFont (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain);
    // If the platform gave both fonts the same typeface, the next check would prove nothing, so
    // the test stops here.
    ASSERT_NE (other.getTypefaceName(), font.getTypefaceName());
    draw ("Bright plate with 250 ms pre-delay", area, other);
    EXPECT_TRUE (markerStillThere());

    // A quarter of a pixel is enough to change the key; a key built from whole pixels would read
    // 200 both times and keep the old line breaks.
    draw ("Bright plate with 250 ms pre-delay", area.withWidth (200.25f), font);
    EXPECT_FALSE (markerStillThere());
    EXPECT_NE (cache.key, key);
}

TEST_F (TextCacheFixture, NothingHappensForEmptyTextAreaOrAreaOutsideTheClip)
{
    // Planted before the first draw, so the key is still empty. If one of these draws got as far
    // as laying out text, the key or the marker would change.
    plantMarker();
    draw ({}, { 0, 0, 100, 20 }, font);
    draw ("text", { 0, 0, 0, 20 }, font);
    draw ("text", { 0, 0, 100, -1 }, font);
    draw ("text", { 400, 10, 100, 20 }, font); // image is 300 wide
    EXPECT_TRUE (markerStillThere());
    EXPECT_TRUE (cache.key.isEmpty());
}

TEST_F (TextCacheFixture, ShrinksUntilItFitsButNotBelowTheMinimum)
{
    const juce::String text ("Long description text that certainly will not fit into one short line of this area");
    draw (text, { 0, 0, 120, 30 }, font, 2, 6.0f, false);
    ASSERT_GT (cache.layout.getNumLines(), 0);
    const auto fitted = cache.layout.getLine (0).runs.getFirst()->font.getHeight();
    EXPECT_LT (fitted, 14.0f);
    EXPECT_GE (fitted, 6.0f);
    EXPECT_LE (cache.layout.getNumLines(), 2);

    // At the minimum it still needs more lines: the lines that fit, at the minimum, the last one
    // cut with an ellipsis.
    for (int maxLines : { 2, 5 })
    {
        // Both the line limit and the area height restrict the text. With 5 lines allowed, 20
        // pixels still hold just two lines at height 9.
        draw (text, { 0, 0, 60, 20 }, font, maxLines, 9.0f, false);
        EXPECT_FLOAT_EQ (cache.layout.getLine (0).runs.getFirst()->font.getHeight(), 9.0f);
        EXPECT_EQ (cache.layout.getNumLines(), 2) << maxLines << " lines allowed, two fit the height";
        EXPECT_LE (cache.layout.getHeight(), 20.5f);
        // Glyph numbers depend on the typeface, so an ellipsis is laid out in the same font to
        // learn which number to expect at the end of the cut line.
        juce::AttributedString ellipsisText;
        ellipsisText.append (juce::String::charToString (0x2026), makeFont (9.0f));
        juce::TextLayout ellipsis;
        ellipsis.createLayout (ellipsisText, 100.0f);
        const auto& lastRun = *cache.layout.getLine (1).runs.getLast();
        ASSERT_FALSE (lastRun.glyphs.isEmpty());
        EXPECT_EQ (lastRun.glyphs.getReference (lastRun.glyphs.size() - 1).glyphCode,
                   ellipsis.getLine (0).runs.getFirst()->glyphs.getReference (0).glyphCode);
    }
}

TEST_F (TextCacheFixture, BalancingNarrowsMultiLineTextButNotOneLine)
{
    const juce::String text ("Dense early reflections with a slow bloom tail");
    // The minimum equals the font height, which rules out shrinking. A difference between the two
    // draws can then come only from balancing.
    draw (text, { 0, 0, 220, 40 }, font, 2, 14.0f, false);
    ASSERT_EQ (cache.layout.getNumLines(), 2);
    const auto unbalancedFirst = cache.layout.getLine (0).getLineBoundsX().getLength();

    draw (text, { 0, 0, 220, 40 }, font, 2, 14.0f, true);
    ASSERT_EQ (cache.layout.getNumLines(), 2);
    // Balancing breaks the text at a narrower width, so words move from the first line to the
    // second and the two become more even.
    EXPECT_LT (cache.layout.getLine (0).getLineBoundsX().getLength(), unbalancedFirst);
    EXPECT_LT (cache.layout.getWidth(), 220.0f);

    draw ("Short", { 0, 0, 220, 40 }, font, 2, 14.0f, false);
    const auto oneLineWidth = cache.layout.getWidth();
    draw ("Short", { 0, 0, 220, 40 }, font, 2, 14.0f, true);
    EXPECT_EQ (cache.layout.getNumLines(), 1);
    EXPECT_FLOAT_EQ (cache.layout.getWidth(), oneLineWidth);
}

TEST (PadlockIcon, BodyShackleAndKeyholeWhereTheyBelong)
{
    const float scale = 4.0f;
    // The icon is 10 high at (1, 1), and probes use the same logical coordinates, multiplied by
    // the scale.
    const auto image = uitest::renderPaint (12, 12, scale, [] (juce::Graphics& g) {
        drawPadlockIcon (g, 1.0f, 1.0f, 10.0f, goldColour);
    });
    uitest::writeSnapshot (image, "palette/padlock_x4");
    // Body: x 1..8.8, y 5.4..11; keyhole centred at (4.9, 11 - 0.62 x 5.6).
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 2.0f, 10.0f, scale), goldColour));
    // The keyhole centre works out as 11 - 3.47 = 7.53. The wider tolerance allows for blending at
    // the edge of so small a shape.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 4.9f, 7.53f, scale), nearBlackColour, 30));
    // Shackle top at y 1.7 around x 4.9, hollow inside.
    EXPECT_GT (uitest::pixelAt (image, 4.9f, 1.75f, scale).getAlpha(), 100);
    // y 4 lies between the shackle's top and the body's top at 5.4, so the background must stay
    // fully transparent here.
    EXPECT_EQ (uitest::pixelAt (image, 4.9f, 4.0f, scale).getAlpha(), 0);
    // Nothing right of the body.
    EXPECT_EQ (uitest::pixelAt (image, 10.5f, 9.0f, scale).getAlpha(), 0);
}

TEST (PressableFace, ShrinksAndMovesWhilePressedNeverBelowZero)
{
    struct Case
    {
        int width, height;
        bool pressed;
        juce::Rectangle<float> expected;
    };

    // A 54 x 54 button with a 2-pixel border at inset 1, pressed 1.6 smaller at inset 1.8.
    const Case cases[] {
        { 54, 54, false, { 1.0f, 1.0f, 52.0f, 52.0f } },
        { 54, 54, true, { 1.8f, 1.8f, 50.4f, 50.4f } },
        { 54, 20, true, { 1.8f, 1.8f, 50.4f, 16.4f } },
        { 3, 1, true, { 1.8f, 1.8f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        // The size is the button less the border, and less 1.6 when pressed: 54 - 2 - 1.6 = 50.4.
        // The inset grows by half of that, 0.8, which keeps the face centred. For 3 x 1 the
        // results would be -0.6 and -2.6, so both become 0 while the position stays at 1.8.
        const auto face = pressableFaceArea (c.width, c.height, 2.0f, 1.0f, 1.6f, 1.8f, c.pressed);
        EXPECT_FLOAT_EQ (face.getX(), c.expected.getX());
        EXPECT_FLOAT_EQ (face.getY(), c.expected.getY());
        EXPECT_NEAR (face.getWidth(), c.expected.getWidth(), 1.0e-5f);
        EXPECT_NEAR (face.getHeight(), c.expected.getHeight(), 1.0e-5f);
    }
}
} // namespace
