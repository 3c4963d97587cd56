#pragma once

#include <juce_graphics/juce_graphics.h>

// Text fitted into a box in at most a given number of lines: what the widgets and the editor draw
// where a text has to stay inside its box. JUCE's own Graphics::drawFittedText ignores the line
// limit (and the box) for a text holding a line break, and breaks lines differently from one JUCE
// version to the next; this one keeps to the limit and gives the same lines on every version.
//
// How a text is fitted (font height h, box W x H, at most maxLines lines, minimum scale m):
// 1. Every line break starts a new paragraph; lines break at spaces, and only a word wider than a
//    whole line breaks inside it. The space between a number and its unit stays unbroken
//    (keepUnitsWithNumbers).
// 2. A one-paragraph text no wider than W / m stays on one line, squeezed horizontally to fit.
// 3. Otherwise, for n lines from the number of paragraphs up to maxLines: the font becomes
//    min(h, H / n) high (more than one line is tried only while H / n is at least 8); the first n at
//    which every paragraph wraps inside W at full width is taken.
// 4. When none is, the text takes maxLines lines, squeezed horizontally as little as needed but not
//    below m; what still does not fit is cut at the end of the last line with an ellipsis.
// 5. A paragraph wrapped onto several lines is balanced: broken at the narrowest width that keeps
//    its number of lines, so its lines come out even.
// The block of lines is placed in the box by the justification (vertically centred unless top or
// bottom is asked for). One line of a font taller than the box is left as it is.

struct FittedText
{
    juce::GlyphArrangement glyphs; // relative to the box's top-left corner
    juce::StringArray lines;       // the text of each line as drawn, an ellipsis included
    float fontHeight = 0.0f;
    float horizontalScale = 1.0f;
    bool isCut = false;            // part of the text did not fit and was left out
};

// A minimumHorizontalScale of 0 means JUCE's default (Font::getDefaultMinimumHorizontalScaleFactor).
FittedText layoutFittedText (const juce::String& text, const juce::Font& font, float boxWidth, float boxHeight,
                             juce::Justification justification, int maxLines, float minimumHorizontalScale);

// Draws the text fitted into the area in the context's current font and colour (what
// Graphics::drawFittedText takes). Does nothing for an empty text or area, or an area outside the
// clip region. Layouts are kept in a small cache shared by all callers, so a text drawn again in the
// same font and box is not laid out again.
void drawFittedLines (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                      juce::Justification justification, int maxLines, float minimumHorizontalScale = 0.0f);
