/*
 * Draws text with a drop shadow and rounded plates filled with a vertical gradient, into the
 * Graphics context the caller passes in. The helpers leave their last colour set in that context,
 * so a caller must choose its own colour before drawing on.
 */
#pragma once

// Small drawing helpers shared by the main panel and the FX view painting.

#include "EditorWidgets.h"

#include "FittedText.h"
#include "Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace paint
{
inline juce::Font font (float height, bool bold)
{
    return makeFont (height, bold ? juce::Font::bold : juce::Font::plain);
}

inline const juce::Colour shadowColour { 0xdd000000 };

// Text drawn once in shadow one unit right and down, then in its colour.
inline void shadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour,
                          juce::Justification justification)
{
    g.setColour (shadowColour);
    g.drawText (text, area.translated (1, 1), justification, true);
    g.setColour (colour);
    g.drawText (text, area, justification, true);
}

// Fits the text into one line through drawFittedLines. Both passes must get the same text,
// justification and minimum scale, or the shadow would be fitted differently and no longer lie one
// unit behind the letters.
inline void shadowedFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour,
                                juce::Justification justification, float minimumScale)
{
    g.setColour (shadowColour);
    drawFittedLines (g, text, area.translated (1, 1), justification, 1, minimumScale);
    g.setColour (colour);
    drawFittedLines (g, text, area, justification, 1, minimumScale);
}

inline void gradientPlate (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom,
                           juce::Colour outline, float cornerSize)
{
    // Both gradient points share the left x, so the blend runs straight down: an area from y 10
    // with height 20 has the top colour at 10 and the bottom colour at 30.
    g.setGradientFill (juce::ColourGradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(), false));
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (outline);
    g.drawRoundedRectangle (area, cornerSize, 1.1f);
}
} // namespace paint
