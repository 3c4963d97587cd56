#pragma once

#include <juce_graphics/juce_graphics.h>

// Every font of the plug-in is made here. JUCE 8 builds fonts from FontOptions and deprecates the
// height-and-style constructors that JUCE 7 has; keeping the choice in one place lets the same
// drawing code compile and draw alike on both.

// The default typeface at a height, with Font::plain / bold / italic flags.
inline juce::Font makeFont (float height, int styleFlags = juce::Font::plain)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, styleFlags));
#else
    return juce::Font (height, styleFlags);
#endif
}

inline juce::Font makeBoldFont (float height) { return makeFont (height, juce::Font::bold); }

// A named typeface (an empty name means the default one).
inline juce::Font makeFont (const juce::String& typefaceName, float height, int styleFlags)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typefaceName, height, styleFlags));
#else
    return typefaceName.isEmpty() ? juce::Font (height, styleFlags) : juce::Font (typefaceName, height, styleFlags);
#endif
}

// The width that a line of text takes in a font: the bounding box of its glyphs set on one line,
// whitespace included (what the fitting code shrinks fonts by).
inline float measureTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
