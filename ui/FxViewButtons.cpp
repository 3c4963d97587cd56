/*
 * Draws three custom JUCE buttons: a place button that lights up when toggled, a control button
 * with an open and a closed look, and a gold back pill. Their constructors only set up cursor and
 * text. Each paint call rebuilds the picture from the current flags. It first gets a face
 * rectangle from pressableFace, then fills it, outlines it and adds icon or label. The control and
 * back buttons place their icons and text from the face's origin, so these move with it on a
 * press. Nothing here handles clicks or changes the toggle state or fxViewOpen.
 */
#include "FxViewButtons.h"

#include "FittedText.h"
#include "Fonts.h"
#include "SignalPathView.h"

#include <algorithm>

// Returns the button's painted area in local coordinates, inset equally at left and top, so
// callers may use getX() as the vertical inset too. The pressed face stays centred only if
// pressedShrink is twice pressedMargin - margin. With 0.8, 1.4 and 1.2, a button 100 wide spans
// 0.8 to 99.2 at rest and 1.4 to 98.6 when pressed.
juce::Rectangle<float> pressableFace (const juce::Component& button, bool isDown, float margin, float pressedMargin,
                                      float pressedShrink)
{
    const float shrink = isDown ? pressedShrink : 0.0f;
    // Clamped at zero here and again after the shrink, so a button smaller than its margins gives
    // an empty face, not a negative size.
    const float w = std::max ((float) button.getWidth() - 2.0f * margin, 0.0f);
    const float h = std::max ((float) button.getHeight() - 2.0f * margin, 0.0f);
    const float m = isDown ? pressedMargin : margin;
    return { m, m, std::max (w - shrink, 0.0f), std::max (h - shrink, 0.0f) };
}

namespace
{
const juce::Colour darkInk (0xff1a1405u);

// Gold gradient shared by the open FX control button and the back pill.
void fillGoldPill (juce::Graphics& g, juce::Rectangle<float> face, float corner, bool isHighlighted)
{
    // The gradient stays set as the fill after this returns, so callers must set a colour before
    // they draw an outline or icon.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (isHighlighted ? 0xfffef3c7u : 0xfffde68au), face.getY(),
                                                       juce::Colour (isHighlighted ? 0xffddaa2au : 0xffc99a1eu), face.getBottom()));
    g.fillRoundedRectangle (face, corner);
}
} // namespace

//==================================================================================================
FxPlaceButton::FxPlaceButton (int placeIndex)
    : juce::Button ("FxPlace" + juce::String (placeIndex)), place (placeIndex)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The index is clamped for the table lookups only: a placeIndex of 5 takes the texts of entry
    // 2, while place itself stays 5.
    setTooltip (fxPlaceButtonTooltips[(size_t) juce::jlimit (0, 2, place)]);
    setButtonText (fxTargetLabels[(size_t) juce::jlimit (0, 2, place)]); // what accessibility clients read
}

void FxPlaceButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto face = pressableFace (*this, isDown, 0.6f, 1.1f, 1.0f);
    const bool on = getToggleState();
    if (on)
    {
        g.setGradientFill (juce::ColourGradient::vertical (accentColour.brighter (0.15f), face.getY(),
                                                           accentColour.darker (0.35f), face.getBottom()));
        g.fillRoundedRectangle (face, 4.0f);
        g.setColour (accentColour.brighter (0.5f));
        g.drawRoundedRectangle (face, 4.0f, 1.3f);
    }
    else
    {
        // Hover shows only in the off state; a button that is on looks the same with or without
        // the pointer over it.
        g.setColour (juce::Colour (isHighlighted ? 0xff1f2633u : 0xff141821u));
        g.fillRoundedRectangle (face, 4.0f);
        g.setColour (juce::Colour (isHighlighted ? 0xffffd700u : 0xff3b4454u));
        g.drawRoundedRectangle (face, 4.0f, 1.0f);
    }

    g.setFont (makeFont (10.0f, juce::Font::bold));
    g.setColour (juce::Colour (on ? 0xff0a0d12u : 0xffe2e8f0u));
    // Uses the full bounds rather than the face, so the label stays put while the face shrinks
    // around it.
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}

//==================================================================================================
FxControlButton::FxControlButton() : juce::Button ("FxControl")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FxControlButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto face = pressableFace (*this, isDown, 0.8f, 1.4f, 1.2f);
    const float m = face.getX(), w = face.getWidth(), h = face.getHeight();
    // Corners scale with the height up to a cap: a face 15 high gets 4.5, and from 20 upwards it
    // is 6.
    const float corner = std::min (0.3f * h, 6.0f);
    const float cy = m + h / 2.0f;

    if (fxViewOpen)
    {
        fillGoldPill (g, face, corner, isHighlighted);
        g.setColour (juce::Colour (0xfffff7d6u));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (isHighlighted ? 0xff2a2416u : 0xff221e14u), face.getY(),
                                                           juce::Colour (0xff14120du), face.getBottom()));
        g.fillRoundedRectangle (face, corner);
        // The cast selects the 0 to 255 overload of withAlpha; the float one expects 0 to 1.
        g.setColour (isHighlighted ? juce::Colours::white : juce::Colour (0xffffd700u).withAlpha ((juce::uint8) 217));
    }
    // Takes the colour left by the branch above. Half of the 1.2 stroke lies outside the face,
    // which fits in the 0.8 margin.
    g.drawRoundedRectangle (face, corner, 1.2f);

    float textOffset = 0.0f;
    if (fxViewOpen)
    {
        juce::Path chevron;
        chevron.startNewSubPath (m + 12.2f, cy - 4.6f);
        chevron.lineTo (m + 8.0f, cy);
        chevron.lineTo (m + 12.2f, cy + 4.6f);
        g.setColour (darkInk);
        g.strokePath (chevron, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // The chevron ends at m + 12.2, so the text area starts just clear of it.
        textOffset = 15.0f;
    }
    else
    {
        static constexpr float knobOffsets[] = { -2.6f, 2.4f, -0.6f };
        for (int i = 0; i < 3; ++i)
        {
            // The three slider tracks stand at m + 8.5, 13.1 and 17.7. The last knob, 3.6 wide,
            // reaches m + 19.5, hence the text offset of 21 below.
            const float x = m + 8.5f + 4.6f * (float) i;
            g.setColour (juce::Colour (0xffffd700u).withAlpha ((juce::uint8) 140));
            g.drawLine (x, cy - 5.6f, x, cy + 5.6f, 1.0f);
            g.setColour (juce::Colour (0xffffd700u));
            g.fillRoundedRectangle (juce::Rectangle<float> (3.6f, 3.0f).withCentre ({ x, cy + knobOffsets[i] }), 0.8f);
        }
        textOffset = 21.0f;
    }

    g.setFont (makeFont (10.5f, juce::Font::bold));
    g.setColour (fxViewOpen ? darkInk : juce::Colours::white);
    // The label follows fxViewOpen and ignores the button text. The area keeps 3 pixels free at
    // the right and has zero width, never negative, on a very narrow button.
    drawFittedLines (g, fxViewOpen ? "EXIT FX CTRL" : "FX CONTROL",
                      juce::Rectangle<float> (m + textOffset, m, std::max (w - textOffset - 3.0f, 0.0f), h).toNearestInt(),
                      juce::Justification::centred, 1, 0.8f);
}

//==================================================================================================
FxBackPillButton::FxBackPillButton() : juce::Button ("FxViewBack")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FxBackPillButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto face = pressableFace (*this, isDown, 0.8f, 1.4f, 1.2f);
    const float m = face.getX(), w = face.getWidth(), h = face.getHeight();
    const float cy = m + h / 2.0f;

    fillGoldPill (g, face, 6.0f, isHighlighted);
    g.setColour (isHighlighted ? juce::Colours::white : juce::Colour (0xfffff7d6u));
    g.drawRoundedRectangle (face, 6.0f, 1.2f);

    juce::Path arrow;
    arrow.startNewSubPath (m + 19.0f, cy);
    arrow.lineTo (m + 10.0f, cy);
    // A second sub-path, so the head is not joined to the shaft's start; both meet at the tip, m +
    // 10.
    arrow.startNewSubPath (m + 14.0f, cy - 4.0f);
    arrow.lineTo (m + 10.0f, cy);
    arrow.lineTo (m + 14.0f, cy + 4.0f);
    g.setColour (darkInk);
    g.strokePath (arrow, juce::PathStrokeType (1.7f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));

    g.setFont (makeFont (11.0f, juce::Font::bold));
    // Still drawn in darkInk from the arrow. The text is the button's name until setButtonText
    // replaces it.
    drawFittedLines (g, getButtonText(), juce::Rectangle<float> (m + 23.0f, m, std::max (w - 23.0f - 6.0f, 0.0f), h).toNearestInt(),
                      juce::Justification::centred, 1, 0.8f);
}
