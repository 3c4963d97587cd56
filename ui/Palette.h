#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours and small drawing helpers that the look-and-feel, the widgets and the editor share.
// Message thread only.

// Palette: fixed colours that the widgets and the editor use by name instead of their own literals.
inline const juce::Colour fx1AccentColour { 0xff38bdf8 };   // FX slot 1 accent, "blueGain" arcs
inline const juce::Colour fx2AccentColour { 0xff2dd4bf };   // FX slot 2 accent, "tealGain" arcs
inline const juce::Colour goldColour { 0xffd4af37 };        // gold outlines and fills
inline const juce::Colour brightGoldColour { 0xffffd700 };  // selected text, tooltip border, arrows
inline const juce::Colour hoverYellowColour { 0xffffea00 }; // mouse-over highlights
inline const juce::Colour lightGoldColour { 0xffffe57f };   // secondary gold text
inline const juce::Colour creamColour { 0xfff5e6c4 };       // warm light text
inline const juce::Colour royalBlueColour { 0xff2563eb };   // text button "on"
inline const juce::Colour panelColour { 0xff1e222a };       // panels, boxes, button faces
inline const juce::Colour darkPanelColour { 0xff141820 };   // popup menus, editing labels, fader track
inline const juce::Colour nearBlackColour { 0xff0a0d12 };   // deepest fills and icon details
inline const juce::Colour slateColour { 0xff94a3b8 };       // secondary, inactive label text
inline const juce::Colour dimSlateColour { 0xff64748b };    // dim text and marks
inline const juce::Colour outlineColour { 0xff5a6578 };     // text box and combo box outlines
inline const juce::Colour paleTextColour { 0xffe2e8f0 };    // light body text
inline const juce::Colour alertRedColour { 0xfff87171 };    // red accents

// A text layout that is laid out again only when the text or how it is drawn changes. The owner
// keeps one per place it draws text and hands it to drawCachedTextLayout on every paint.
struct CachedTextLayout
{
    juce::String key;        // what `layout` was made for; empty until the first draw
    juce::TextLayout layout;
};

// Draws wrapped text into an area, shrinking the font (in 0.5 steps, down to minimumFontHeight)
// until it fits maxLines lines and the area's height; a text that does not fit even at the minimum
// keeps the lines that do, the last one ending in an ellipsis. balanceLines narrows a multi-line
// block so its lines come out even. Lays out only when the key (text, area size, font height and
// style, colour, justification, limits) changed; does nothing for areas outside the clip.
void drawCachedTextLayout (juce::Graphics& g, CachedTextLayout& cache, const juce::String& text,
                           juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour,
                           juce::Justification justification, int maxLines, float minimumFontHeight,
                           bool balanceLines);

// The text with the space between a number and its unit ("250 ms", "2 Bars") made unbreakable.
juce::String keepUnitsWithNumbers (const juce::String& text);

// A default-typeface font at fontHeight, made smaller (not below minimumHeight) when one line of
// the text would be wider than maxWidth.
juce::Font fitFontToWidth (const juce::String& text, float maxWidth, float fontHeight, float minimumHeight,
                           int styleFlags);

// fx2AccentColour for slot 1, fx1AccentColour for every other slot number.
juce::Colour getFxSlotAccentColour (int slot);

// The short name of an FX type, with " · " and its style's short name for a styled type whose
// style is not the classic one (signal-path chips).
juce::String getFxDisplayName (int fxType, int style);

// A small closed padlock inside the square (x, y, size, size).
void drawPadlockIcon (juce::Graphics& g, float x, float y, float size, juce::Colour colour);

// The face of a self-drawn button of the given size: the size less `border` (not below 0), placed
// `inset` from the top-left corner; while pressed it shrinks by `pressShrink` more (not below 0)
// and sits at `pressedInset`, so that it looks pushed in.
juce::Rectangle<float> pressableFaceArea (int width, int height, float border, float inset, float pressShrink,
                                          float pressedInset, bool pressed);
