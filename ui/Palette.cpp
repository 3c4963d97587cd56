/*
 * Lays out and draws cached text, and holds small shared helpers for fonts, FX names, accent
 * colours and button shapes. drawCachedTextLayout builds a key from what shapes the text; when it
 * differs from the cached one, it joins numbers to their units, shrinks the font until the text
 * fits, and then either cuts it with an ellipsis or evens out its lines. With an unchanged key it
 * goes straight to drawing. The cache belongs to the caller, and its key and layout are replaced
 * together.
 */
#include "Palette.h"

#include "FxVocabulary.h"
#include "Fonts.h"

#include <array>

namespace
{
juce::String layoutKey (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                        juce::Colour colour, juce::Justification justification, int maxLines,
                        float minimumFontHeight, bool balanceLines)
{
    // The typeface name stays out: callers hand in fonts that differ only by typeface object
    // identity, and a key change means several layouts with shaping.
    juce::String key;
    // The area's size is in the key but its position is not, so text that merely moves keeps its
    // layout. The colour is included because it is stored in the layout.
    key << text << "|" << area.getWidth() << "|" << area.getHeight() << "|" << font.getHeight() << "|"
        << font.getStyleFlags() << "|" << colour.toString() << "|" << justification.getFlags() << "|"
        << maxLines << "|" << minimumFontHeight << (balanceLines ? "|e" : "|g");
    return key;
}

juce::TextLayout layOut (const juce::String& text, const juce::Font& font, float height, juce::Colour colour,
                         juce::Justification justification, float width)
{
    juce::AttributedString attributed;
    attributed.setJustification (justification);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font.withHeight (juce::jlimit (0.1f, 10000.0f, height)), colour);
    juce::TextLayout layout;
    // The huge height leaves the width as the one limit, so callers can count the lines and
    // measure the height themselves.
    layout.createLayout (attributed, width, 10000000.0f);
    return layout;
}

// How many of a layout's first lines fit: at most maxLines, and (but for the first) each ending
// within the height.
int linesThatFit (const juce::TextLayout& layout, int maxLines, float height)
{
    // At least one line is kept even if maxLines is 0 or the first line is too tall. With lines
    // ending at 12, 24 and 36 and a height of 30, the result is 2.
    auto lines = juce::jmin (layout.getNumLines(), juce::jmax (1, maxLines));
    while (lines > 1 && layout.getLine (lines - 1).getLineBoundsY().getEnd() > height + 0.5f)
        --lines;
    return lines;
}

// The text of the first `keep` lines of a layout, cut further by words (or, for one long word, by
// characters) until it and an ellipsis lay out in at most `keep` lines.
juce::TextLayout cutWithEllipsis (const juce::String& text, const juce::TextLayout& full, int keep,
                                  const juce::Font& font, float height, juce::Colour colour,
                                  juce::Justification justification, float width)
{
    const auto ellipsis = juce::String::charToString (0x2026);
    const auto trimmed = [] (const juce::String& t) { return t.trimCharactersAtEnd (" \n.,;:"); };
    // The line's range indexes into text, so full must have been laid out from this same string.
    auto kept = trimmed (text.substring (0, full.getLine (keep - 1).stringRange.getEnd()));
    for (;;)
    {
        auto layout = layOut (kept + ellipsis, font, height, colour, justification, width);
        // The ellipsis can push the last word onto another line, so each attempt is laid out
        // again. Each pass shortens kept, and an empty one is accepted as it is, so the loop ends.
        if (layout.getNumLines() <= keep || kept.isEmpty())
            return layout;
        // A number joined to its unit by a no-break space has no break here and is dropped as a
        // whole.
        const auto lastBreak = kept.lastIndexOfAnyOf (" \n");
        kept = trimmed (lastBreak > 0 ? kept.substring (0, lastBreak) : kept.dropLastCharacters (1));
    }
}

bool isUnitWord (const juce::String& word)
{
    static const std::array<const char*, 10> units { "Hz", "kHz", "ms", "s", "dB", "%", "x", "Bar", "Bars", "Oct" };
    for (auto* unit : units)
        if (word == unit)
            return true;
    return false;
}
} // namespace

void drawCachedTextLayout (juce::Graphics& g, CachedTextLayout& cache, const juce::String& text,
                           juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour,
                           juce::Justification justification, int maxLines, float minimumFontHeight,
                           bool balanceLines)
{
    // Text outside the area being repainted costs no layout, and its cache is left as it was.
    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f
        || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    auto key = layoutKey (text, area, font, colour, justification, maxLines, minimumFontHeight, balanceLines);
    if (key != cache.key)
    {
        const auto prepared = keepUnitsWithNumbers (text);
        const auto width = area.getWidth();
        auto height = font.getHeight();
        auto layout = layOut (prepared, font, height, colour, justification, width);
        // Shrinks in half-unit steps, with the last one landing on the minimum: from 12 with a
        // minimum of 10.7 it tries 11.5, 11 and 10.7. A minimum at or above the font's height
        // means no shrinking.
        while (! (layout.getNumLines() <= maxLines && layout.getHeight() <= area.getHeight() + 0.5f)
               && minimumFontHeight < height)
        {
            height = juce::jmax (height - 0.5f, minimumFontHeight);
            layout = layOut (prepared, font, height, colour, justification, width);
        }

        // Still too long at the smallest font: the lines that fit, the last ending in an ellipsis.
        const auto fitting = linesThatFit (layout, maxLines, area.getHeight());
        const auto lines = layout.getNumLines();
        if (fitting < lines)
        {
            layout = cutWithEllipsis (prepared, layout, fitting, font, height, colour, justification, width);
        }
        else if (balanceLines && lines > 1)
        {
            // Searches for the narrowest width that keeps the line count, so that the lines come
            // out about equally long. hi is a width known to keep it, which is why the final
            // layout uses hi and not mid. Nine halvings narrow the range to 0.6 * width / 512,
            // about 0.23 for a width of 200.
            auto lo = 0.4f * width, hi = width;
            for (int step = 0; step < 9; ++step)
            {
                const auto mid = 0.5f * (lo + hi);
                if (layOut (prepared, font, height, colour, justification, mid).getNumLines() > lines)
                    lo = mid;
                else
                    hi = mid;
            }
            layout = layOut (prepared, font, height, colour, justification, hi);
        }

        cache.key = std::move (key);
        cache.layout = std::move (layout);
    }

    cache.layout.draw (g, area);
}

juce::String keepUnitsWithNumbers (const juce::String& text)
{
    if (! text.containsChar (' '))
        return text;

    // An array of characters allows looking back and ahead by index, and a space can be replaced
    // in place without moving the rest.
    juce::Array<juce::juce_wchar> chars;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        chars.add (*p);

    const auto isRunChar = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetter (c) || c == '%'; };
    for (int p = 1; p < chars.size(); ++p)
    {
        if (chars[p] != ' ' || ! juce::CharacterFunctions::isDigit (chars[p - 1]))
            continue;

        int end = p + 1;
        while (end < chars.size() && isRunChar (chars[end]))
            ++end;
        // The run stopped at a character that is no letter, so this catches a digit: in "5 x2" the
        // x is not a unit. Punctuation may follow, so "20 ms," is joined.
        if (end < chars.size() && juce::CharacterFunctions::isLetterOrDigit (chars[end]))
            continue;

        if (isUnitWord (juce::String (chars.begin() + p + 1, (size_t) (end - p - 1))))
            chars.set (p, 0x00a0);
    }
    return juce::String (chars.begin(), (size_t) chars.size());
}

juce::Font fitFontToWidth (const juce::String& text, float maxWidth, float fontHeight, float minimumHeight,
                           int styleFlags)
{
    const auto font = makeFont (fontHeight, styleFlags);
    const auto width = measureTextWidth (font, text);
    // Also returns for text without width, which would otherwise be a divisor of zero.
    if (maxWidth >= width || width <= 0.0f)
        return font;
    // Scales the height by the missing width, with 1 percent to spare because text width is not
    // exactly proportional to it. Text 120 wide at height 10.5 gets 8.66 for a width of 100; a
    // minimum of 9 wins over that, and the text may then be too wide.
    return makeFont (juce::jmax (maxWidth * fontHeight / width * 0.99f, minimumHeight), styleFlags);
}

juce::Colour getFxSlotAccentColour (int slot)
{
    return slot == 1 ? fx2AccentColour : fx1AccentColour;
}

juce::String getFxDisplayName (int fxType, int style)
{
    const auto type = juce::jlimit (0, 11, fxType);
    auto name = fxText (fxTypeShortNames[type]);
    const auto row = fxStyleRow (type);
    // A negative row means the type has no styles. Style 0 adds nothing to the name, nor does one
    // beyond the row's count, so the name table is not read out of range.
    if (row >= 0 && style > 0 && style < fxStyleCounts[row])
        name << " " << juce::String::charToString (0x00b7) << " " << fxText (fxStyleShortNames[row][style]);
    return name;
}

void drawPadlockIcon (juce::Graphics& g, float x, float y, float size, juce::Colour colour)
{
    // A size of 10 gives a body 7.8 wide and 5.6 high with a shackle radius of 2.34. The arc's top
    // lies 0.7 below y, which leaves room for half the 1.25 stroke.
    const auto w = 0.78f * size, h = 0.56f * size, r = 0.3f * w;
    const auto cx = x + 0.5f * w, bottom = y + size, bodyTop = bottom - h;
    const auto arcCentreY = y + 0.7f + r;

    juce::Path shackle;
    shackle.startNewSubPath (cx - r, bodyTop + 0.4f);
    shackle.lineTo (cx - r, arcCentreY);
    // Angles run clockwise from the top, so this goes from the left leg over the top to the right
    // one. Both legs end 0.4 inside the body, which is filled afterwards and hides their ends.
    shackle.addCentredArc (cx, arcCentreY, r, r, 0.0f, -juce::MathConstants<float>::halfPi,
                           juce::MathConstants<float>::halfPi);
    shackle.lineTo (cx + r, bodyTop + 0.4f);
    g.setColour (colour);
    g.strokePath (shackle, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.fillRoundedRectangle (x, bodyTop, w, h, 1.3f);

    g.setColour (nearBlackColour);
    g.fillEllipse (cx - 0.9f, bottom - 0.62f * h - 0.9f, 1.8f, 1.8f);
}

juce::Rectangle<float> pressableFaceArea (int width, int height, float border, float inset, float pressShrink,
                                          float pressedInset, bool pressed)
{
    // border is the total taken off each dimension, not a margin for each side. A 40 x 20 button
    // with border 2 and inset 1 gets a face of 38 x 18 at 1, 1.
    const auto shrink = border + (pressed ? pressShrink : 0.0f);
    const auto at = pressed ? pressedInset : inset;
    return { at, at, juce::jmax ((float) width - shrink, 0.0f), juce::jmax ((float) height - shrink, 0.0f) };
}
