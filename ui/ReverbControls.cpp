/*
 * Sliders that jump to a clicked mark, and toggle buttons that draw themselves. The sliders pass
 * their clicks to a SliderClickGesture, which wraps each value change in one begin/end pair on the
 * parameter, or lets it join a pair that is already open, as in a snapping drag. Every begin must
 * be followed by an end: Clickable3PosSlider opens its gesture in mouseDown and closes it in
 * mouseUp. The buttons keep no state beyond the toggle state, from which paintButton picks the
 * colours.
 */
#include "ReverbControls.h"

#include "FittedText.h"
#include "Fonts.h"
#include "Palette.h"

#include <cmath>

//==================================================================================================
void SliderClickGesture::setParameter (juce::RangedAudioParameter* newParameter)
{
    if (newParameter == parameter)
        return;

    // The open gesture has to be closed on the old parameter before the pointer changes; otherwise
    // its end would go to the new parameter, which never had a begin.
    end();
    parameter = newParameter;
}

void SliderClickGesture::begin()
{
    // A second begin is ignored, so gestures never nest. Without a parameter open stays false, and
    // the later end does nothing either.
    if (open || parameter == nullptr)
        return;

    open = true;
    parameter->beginChangeGesture();
}

void SliderClickGesture::end()
{
    if (! open)
        return;

    open = false;
    parameter->endChangeGesture();
}

void SliderClickGesture::setValueAsGesture (juce::Slider& slider, double value)
{
    // A click on the value that is already set creates no gesture at all, so the host gets no
    // empty edit.
    if (std::abs (value - slider.getValue()) < 1.0e-9)
        return;

    // Inside a gesture that is already open (a snapping drag) the write simply joins it.
    const bool ownGesture = ! open;
    begin();
    // The synchronous notification makes the slider's listeners run inside this call, so what they
    // write falls between begin and end. An asynchronous one could arrive after the gesture has
    // closed.
    slider.setValue (value, juce::sendNotificationSync);

    if (ownGesture)
        end();
}

//==================================================================================================
int ClickableAlgoRotarySlider::ringNumberAt (juce::Point<float> position) const
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto knobW = juce::jmax (width - 4.0f, 0.0f);
    // The knob gets what the text box leaves of the height, with a margin of 2 pixels all round. A
    // 100 x 120 slider with a text box 20 high gives a knob of 96 x 96, a centre of (50, 50) and r
    // = 48.
    const auto knobH = juce::jmax (juce::jmax (height - (float) getTextBoxHeight(), 0.0f) - 4.0f, 0.0f);
    const auto cx = 2.0f + knobW / 2.0f;
    const auto cy = 2.0f + knobH / 2.0f;
    const auto r = juce::jmin (knobW, knobH) / 2.0f;

    const auto d = position.getDistanceFrom ({ cx, cy });

    // Only the ring of numbers takes clicks, from about 29.8 to 51.8 pixels for r = 48. Inside it
    // the knob keeps its normal dragging.
    if (d < 0.62f * r || d > 1.08f * r)
        return -1;

    const auto rotary = getRotaryParameters();
    const auto start = rotary.startAngleRadians;
    const auto end = rotary.endAngleRadians;

    int nearest = -1;
    float nearestDistance = 28.0f; // a number must be closer than this to take the click

    for (int i = 0; i <= 10; ++i)
    {
        const auto angle = start + (float) i / 10.0f * (end - start);
        // Rotary angles run clockwise from the top, hence sin for x and minus cos for y.
        const juce::Point<float> number { cx + std::sin (angle) * 0.82f * r, cy - std::cos (angle) * 0.82f * r };
        const auto distance = position.getDistanceFrom (number);

        // A click in the ring that is too far from every number leaves nearest at -1. At equal
        // distance the lower number wins.
        if (distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }

    return nearest;
}

void ClickableAlgoRotarySlider::mouseDown (const juce::MouseEvent& e)
{
    const auto number = ringNumberAt (e.position);

    if (number < 0)
    {
        juce::Slider::mouseDown (e);
        return;
    }

    // The ring number itself is the new slider value. The base class does not get this press.
    clickGesture.setValueAsGesture (*this, (double) number);
}

//==================================================================================================
NovaBankToggleButton::NovaBankToggleButton()
    : juce::Button ("NovaBank")
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Algorithm bank: VESMER = Vesmer Classics 1-11, NOVA = Vare Zidizuv algorithms 12-22.\n"
                "The knob numbers follow the active bank.");
}

void NovaBankToggleButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // Off is the VESMER bank on the left, on is the NOVA bank on the right.
    const bool secondBank = getToggleState();
    const auto w = juce::jmax ((float) getWidth() - 1.0f, 0.0f);
    const auto h = juce::jmax ((float) getHeight() - 1.0f, 0.0f);
    const juce::Rectangle<float> outer { 0.5f, 0.5f, w, h };
    const juce::Rectangle<float> leftHalf { 0.5f, 0.5f, w / 2.0f, h };
    const juce::Rectangle<float> rightHalf { w / 2.0f + 0.5f, 0.5f, w - w / 2.0f, h };

    g.setColour (juce::Colour (0xee0a0d12));
    g.fillRoundedRectangle (outer, h / 2.0f);

    auto active = (secondBank ? rightHalf : leftHalf).reduced (1.5f);
    active.setSize (juce::jmax (active.getWidth(), 0.0f), juce::jmax (active.getHeight(), 0.0f));
    g.setColour (secondBank ? juce::Colour (0xff0e7490) : juce::Colour (0xff8a6d12));
    g.fillRoundedRectangle (active, active.getHeight() / 2.0f);

    const auto outline = secondBank ? juce::Colour (0xff22d3ee) : brightGoldColour;
    // The cast picks the 0..255 overload of withAlpha: 204 is 80 %, and mouse-over or a press
    // makes the outline opaque.
    g.setColour (outline.withAlpha ((juce::uint8) (isMouseOver || isButtonDown ? 255 : 204)));
    g.drawRoundedRectangle (outer, h / 2.0f, 1.2f);

    g.setFont (makeFont (10.0f, juce::Font::bold));
    g.setColour (secondBank ? slateColour : juce::Colours::white);
    g.drawText ("VESMER", juce::Rectangle<int> (0, 0, juce::roundToInt (w / 2.0f), juce::roundToInt (h)),
                juce::Justification::centred, false);
    g.setColour (secondBank ? juce::Colours::white : slateColour);
    g.drawText ("NOVA", juce::Rectangle<int> (juce::roundToInt (w / 2.0f + 0.5f), 0,
                                              juce::roundToInt (w - w / 2.0f), juce::roundToInt (h)),
                juce::Justification::centred, false);
}

//==================================================================================================
float Clickable3PosSlider::targetX (int index) const
{
    static constexpr float stops[3] { 0.1205f, 0.499f, 0.8715f };
    // The stops are fractions of the width, so they move with the slider: at 200 pixels they lie
    // at 24.1, 99.8 and 174.3. The index must be 0..2; it is not checked.
    return stops[index] * (float) getWidth();
}

int Clickable3PosSlider::nearestTarget (float x) const
{
    int best = 0;

    for (int i = 1; i < 3; ++i)
        if (std::abs (x - targetX (i)) < std::abs (x - targetX (best)))
            best = i;

    // Returns the slider value 1..3, not the index 0..2 that targetX takes. Halfway between two
    // stops the left one wins.
    return best + 1;
}

void Clickable3PosSlider::snapToNearest (float x)
{
    // During a drag this writes only when the nearest stop changes, since setting the same value
    // again does nothing.
    clickGesture.setValueAsGesture (*this, (double) nearestTarget (x));
}

void Clickable3PosSlider::mouseDown (const juce::MouseEvent& e)
{
    clickGesture.end(); // a press never continues a gesture a lost release left open

    const auto x = e.position.x;
    const auto y = e.position.y;
    const auto height = (float) getHeight();
    const auto target = nearestTarget (x);
    const bool inClickBand = y >= 0.04f * height && y <= 0.98f * height;
    // The upper part of the slider takes clicks but starts no drag: at a height of 50 clicks count
    // from y = 2 to 49, drags from 20 to 49.
    const bool inDragBand = y >= 0.4f * height && y <= 0.98f * height;

    if (std::abs (x - targetX (target - 1)) <= 32.0f && inClickBand)
    {
        isSnapDragging = inDragBand;

        // Opened before the first write, so that the press and all steps of the drag form one
        // gesture. For a plain click setValueAsGesture opens and closes its own.
        if (isSnapDragging)
            clickGesture.begin();

        clickGesture.setValueAsGesture (*this, (double) target);
        return;
    }

    // Catches presses in the gaps between stops. At a width of 200, x = 60 is 35.9 pixels from the
    // first stop and 39.8 from the second, both beyond 32; it snaps to the first and can be
    // dragged on.
    if (inDragBand && x >= targetX (0) - 26.0f && x <= targetX (2) + 26.0f)
    {
        isSnapDragging = true;
        clickGesture.begin();
        snapToNearest (x);
        return;
    }

    // A press elsewhere changes nothing, and the drag that follows is ignored.
    isSnapDragging = false;
}

void Clickable3PosSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (isSnapDragging)
        snapToNearest (e.position.x);
}

void Clickable3PosSlider::mouseUp (const juce::MouseEvent&)
{
    isSnapDragging = false;
    // Does nothing after a plain click, whose gesture is already closed.
    clickGesture.end();
}

//==================================================================================================
GainMatchButton::GainMatchButton()
    : juce::Button ("InputGainMatch")
{
    setClickingTogglesState (true);
    setTooltip ("Input Gain Match: Automatically matches plugin output level to the dry input level and "
                "moves the Gain knob to the exact dB position");
}

void GainMatchButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const bool on = getToggleState();
    const auto face = pressableFaceArea (getWidth(), getHeight(), 2.0f, 1.0f, 1.6f, 1.8f, isButtonDown);
    // pressableFaceArea uses the same inset for x and y, so one value serves for both.
    const auto inset = face.getX(), w = face.getWidth(), h = face.getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (on ? 0xff1d4ed8 : 0xff1a2230), inset, inset,
                                             juce::Colour (on ? 0xff2563eb : 0xff0e131b), inset, inset + h, false));
    g.fillRoundedRectangle (face, 6.0f);

    if (on)
    {
        g.setColour (juce::Colour (0xff38bdf8));
        g.drawRoundedRectangle (face, 6.0f, 1.8f);
    }
    else
    {
        g.setColour (juce::Colour (isMouseOver ? 0xff93c5fd : 0xff475569));
        g.drawRoundedRectangle (face, 6.0f, 1.3f);
    }

    const juce::Point<float> dot { inset + w / 2.0f, inset + 9.0f };

    if (on)
    {
        g.setColour (juce::Colour (0x6638bdf8));
        // The glow goes under the lamp, so it shows only as a ring around it.
        g.fillEllipse (juce::Rectangle<float> (11.4f, 11.4f).withCentre (dot));
        g.setColour (juce::Colour (0xff38bdf8));
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (dot));
    }
    else
    {
        const auto dotArea = juce::Rectangle<float> (6.0f, 6.0f).withCentre (dot);
        g.setColour (juce::Colour (0xff334155));
        g.fillEllipse (dotArea);
        g.setColour (juce::Colour (0x8894a3b8));
        g.drawEllipse (dotArea, 0.8f);
    }

    // Starts 2.5 pixels below the lamp, which ends 12 pixels into the face. The nested limits keep
    // the height from going negative on a very small button.
    const juce::Rectangle<int> label { juce::roundToInt (inset + 2.0f), juce::roundToInt (inset + 14.5f),
                                       juce::roundToInt (juce::jmax (w - 4.0f, 0.0f)),
                                       juce::roundToInt (juce::jmax (juce::jmax (h - 13.0f, 0.0f) - 3.0f, 0.0f)) };
    g.setFont (makeFont (8.5f, juce::Font::bold));
    g.setColour (juce::Colour (0xee000000));
    // The dark copy, one pixel right and down, must come first to act as a shadow under the
    // coloured text.
    drawFittedLines (g, "GAIN\nMATCH", label.translated (1, 1), juce::Justification::centred, 2);
    g.setColour (on ? hoverYellowColour : juce::Colours::white);
    drawFittedLines (g, "GAIN\nMATCH", label, juce::Justification::centred, 2);
}

//==================================================================================================
DuckerGearButton::DuckerGearButton (const juce::String& name, const juce::String& tooltip)
    : juce::Button (name)
{
    setClickingTogglesState (true);
    setTooltip (tooltip);
}

void DuckerGearButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const bool on = getToggleState();
    const auto face = pressableFaceArea (getWidth(), getHeight(), 1.6f, 0.8f, 1.2f, 1.4f, isButtonDown);

    g.setColour (on ? juce::Colour (0xdd1d4ed8) : juce::Colour (isMouseOver ? 0x88334155 : 0x66141820));
    g.fillRoundedRectangle (face, 4.5f);
    g.setColour (on ? juce::Colour (0xff38bdf8) : (isMouseOver ? hoverYellowColour : juce::Colour (0xaaffd54f)));
    g.drawRoundedRectangle (face, 4.5f, 1.2f);

    // Eight teeth: the outline alternates between the outer and the root radius every eighth turn.
    const auto cx = face.getCentreX();
    const auto cy = face.getCentreY();
    const auto r = 0.36f * juce::jmin (face.getWidth(), face.getHeight());
    const auto step = juce::MathConstants<float>::pi / 8.0f;
    juce::Path gear;

    for (int i = 0; i < 32; ++i) // two points per sixteenth of a turn
    {
        // Each k gives two points at the same radius, half a step apart: r at 0 and 11.25 degrees,
        // 0.7 r at 22.5 and 33.75, then r again at 45. The straight lines between them form the
        // flat tops, the slopes and the gaps of the teeth.
        const auto k = i / 2;
        const auto radius = (k % 2 == 0) ? r : 0.7f * r;
        const auto angle = ((float) k + (i % 2 == 0 ? 0.0f : 0.5f)) * step;
        const juce::Point<float> p { cx + radius * std::cos (angle), cy + radius * std::sin (angle) };

        if (i == 0)
            gear.startNewSubPath (p);
        else
            gear.lineTo (p);
    }

    gear.closeSubPath();
    gear.addEllipse (cx - 0.34f * r, cy - 0.34f * r, 0.68f * r, 0.68f * r);
    // With the even-odd rule the inner circle becomes a hole; with non-zero winding it could be
    // filled like the rest of the gear.
    gear.setUsingNonZeroWinding (false);

    g.setColour (on ? juce::Colour (0xffbae6fd) : (isMouseOver ? hoverYellowColour : creamColour));
    g.fillPath (gear);
}
