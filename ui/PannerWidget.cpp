/*
 * Shows a pan position in two flat views, lets the mouse move it, and draws the pill buttons that
 * go with it. The position itself lives only in the parameters "panX", "panY" and "panZ": the
 * mouse handlers turn pixels into -1..1, write them through setParameter, and the next paint reads
 * them back. Dragging and painting use the same view centres and unitPixels, so the dot lands
 * where the pointer is. The orbit members are only read here; they move the drawn dot and add a
 * trail, but never change the parameters. dragMode and lastDragY carry a drag from mouseDown to
 * mouseUp.
 */
#include "PannerWidget.h"

#include "FittedText.h"
#include "Fonts.h"
#include "Palette.h"

#include <cmath>

namespace
{
    // Press areas of the two views.
    const juce::Rectangle<float> topArea { 4.0f, 18.0f, 108.0f, 108.0f };
    // Starts exactly where topArea ends, at x = 112. Both areas are centred on their view's
    // centre: 112 + 54 = 166 = sideCentreX and 18 + 54 = 72 = viewCentreY.
    const juce::Rectangle<float> sideArea { 112.0f, 18.0f, 108.0f, 108.0f };

    const juce::Colour labelColour { 0xbbf5e6c4 };
    const juce::Colour viewTitleColour = juce::Colour (0xffd4af37).withAlpha (0.75f);
    const juce::Colour headColour { 0x7794a3b8 };
    const juce::Colour orbitCentreColour { 0x77ffd700 };
    // Marks a sound below ear level, both in the stem of the SIDE view and in the UP / DOWN
    // readout.
    const juce::Colour belowColour { 0xfff59e0b };

    float clampUnit (float v) { return juce::jlimit (-1.0f, 1.0f, v); }

    // Puts the sign into a word: -35 with "LEFT" gives "LEFT 35 %". Zero gives the zero word
    // alone, without a percentage.
    juce::String sidedPercent (int value, const char* negative, const char* positive, const char* zero)
    {
        if (value < 0)
            return juce::String (negative) + " " + juce::String (-value) + " %";

        if (value > 0)
            return juce::String (positive) + " " + juce::String (value) + " %";

        return zero;
    }

    void drawLabel (juce::Graphics& g, const juce::String& text, float height, juce::Rectangle<float> area,
                    juce::Justification justification)
    {
        // Sets only the font. The text takes the colour that is current in g, so callers set the
        // colour first and can then draw several labels with it.
        g.setFont (makeFont (height, juce::Font::bold));
        g.drawText (text, area, justification, false);
    }

    void drawSourceDot (juce::Graphics& g, float x, float y, float r, juce::Colour colour)
    {
        // The cast picks the 0..255 overload of withAlpha; 0x5c is 92 of 255, about 36 %. This
        // wider disc is the glow and has to be drawn before the body that covers its middle.
        g.setColour (colour.withAlpha ((juce::uint8) 0x5c));
        g.fillEllipse (x - 1.85f * r, y - 1.85f * r, 3.7f * r, 3.7f * r);

        // A radial gradient whose white centre lies up and to the left of the dot's centre, which
        // makes the dot look like a lit ball.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white, x - 0.3f * r, y - 0.3f * r,
                                                 colour, x + r, y + r, true));
        g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);

        g.setColour (nearBlackColour);
        g.drawEllipse (x - r, y - r, 2.0f * r, 2.0f * r, 1.0f);
    }

    void drawOrbitCentre (juce::Graphics& g, float x, float y)
    {
        g.setColour (orbitCentreColour);
        g.drawEllipse (x - 3.5f, y - 3.5f, 7.0f, 7.0f, 1.0f);
    }

    void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
    {
        // Fills with the colour or gradient that is current in g.
        juce::Path p;
        p.addTriangle (x1, y1, x2, y2, x3, y3);
        g.fillPath (p);
    }
}

//==================================================================================================
Vesmer3DPannerWidget::Vesmer3DPannerWidget (juce::AudioProcessorValueTreeState& s)
    : state (s)
{
    // This also repaints on a press, so mouseDown can move the source without calling repaint
    // itself.
    setRepaintsOnMouseActivity (true); // the frame lights up under the mouse
    setTooltip ("3D Panner, seen from above (TOP) and from the side (SIDE):\n"
                "- Drag in TOP: Left/Right and Front/Back\n"
                "- Drag in SIDE: Front/Back and Up/Down\n"
                "- Mouse Wheel or Shift+Drag: Up/Down\n"
                "- Double-Click: back to the centre\n"
                "- A 3D FX (Vortex, Binaural Orbit, Elevation Halo or 3D Panner LFO Orbit) moves the sound "
                "around this point; its path shows as a trail");
}

float Vesmer3DPannerWidget::readPan (const char* id) const
{
    // The raw value is the plain one, -100..100 for a pan, hence the division. An unknown id gives
    // a null pointer and reads as the centre.
    const auto* value = state.getRawParameterValue (id);
    return value != nullptr ? clampUnit (value->load() / 100.0f) : 0.0f;
}

void Vesmer3DPannerWidget::setParameter (const char* id, float value)
{
    auto* parameter = state.getParameter (id);

    if (parameter == nullptr)
        return;

    // The host takes values in 0..1, so the plain value is first snapped to the range and then
    // converted: 50 in a linear -100..100 range becomes 0.75. The gesture calls must enclose the
    // write, so that the host sees it as one complete user edit.
    const auto& range = parameter->getNormalisableRange();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    parameter->endChangeGesture();
}

void Vesmer3DPannerWidget::nudgeHeight (float amount)
{
    // Works from the parameter and not from the shown position, so a running orbit offset never
    // gets written into "panZ".
    const auto* z = state.getRawParameterValue ("panZ");

    if (z != nullptr)
        setParameter ("panZ", juce::jlimit (-100.0f, 100.0f, z->load() + amount));
}

void Vesmer3DPannerWidget::dragTop (juce::Point<float> p)
{
    // Screen y grows downwards while front is at the top, so y is subtracted from the centre and x
    // is not.
    auto front = (viewCentreY - p.y) / unitPixels;
    auto right = (p.x - topCentreX) / unitPixels;
    const auto length = std::sqrt (front * front + right * right);

    // Dividing both parts by the length keeps the direction and puts the point on the rim. A
    // pointer at front 1, right 1 has length 1.414, so both parameters become about 70.7.
    if (length > 1.0f) // keep the point in the disc
    {
        front /= length;
        right /= length;
    }

    setParameter ("panX", 100.0f * right);
    setParameter ("panY", 100.0f * front);
}

void Vesmer3DPannerWidget::dragSide (juce::Point<float> p)
{
    // The front/back reach shrinks as the sound moves to a side, so the position stays in the sphere.
    const auto x = readPan ("panX");
    // With "panX" at 60 % the limit is sqrt(1 - 0.36) = 0.8, so front/back stays within -80..80 %.
    // At 100 % to one side the limit is 0, and "panY" is pulled to the middle.
    const auto limit = std::sqrt (juce::jmax (0.0f, 1.0f - x * x));

    setParameter ("panY", 100.0f * juce::jlimit (-limit, limit, (p.x - sideCentreX) / unitPixels));
    setParameter ("panZ", 100.0f * clampUnit ((viewCentreY - p.y) / unitPixels));
}

void Vesmer3DPannerWidget::mouseDown (const juce::MouseEvent& e)
{
    // Set for every press, also one that starts in a view, because Shift may be pressed later
    // during the same drag.
    lastDragY = e.position.y;

    // Shift is tested first, so a Shift press anywhere in the widget starts a height drag. It
    // writes nothing until the mouse moves, while a plain press in a view moves the source there
    // at once.
    if (e.mods.isShiftDown())
    {
        dragMode = 3;
    }
    else if (sideArea.contains (e.position))
    {
        dragMode = 2;
        dragSide (e.position);
    }
    else if (topArea.contains (e.position))
    {
        dragMode = 1;
        dragTop (e.position);
    }
    else
    {
        // A press on the frame or the readouts moves nothing, and the drag that follows is
        // ignored.
        dragMode = 0;
    }
}

void Vesmer3DPannerWidget::mouseDrag (const juce::MouseEvent& e)
{
    // Shift held during a view drag changes the height for as long as it is down; dragMode stays
    // as it was, so releasing Shift returns to that view. The amount is relative: 20 pixels up add
    // 30 to "panZ".
    if (dragMode == 3 || (dragMode != 0 && e.mods.isShiftDown()))
        nudgeHeight ((lastDragY - e.position.y) * 1.5f); // moving up raises the sound
    else if (dragMode == 2)
        dragSide (e.position);
    else if (dragMode == 1)
        dragTop (e.position);

    // Updated in every mode, so that pressing Shift halfway through a drag measures from the last
    // mouse position and causes no jump.
    lastDragY = e.position.y;
    repaint();
}

void Vesmer3DPannerWidget::mouseUp (const juce::MouseEvent&)
{
    dragMode = 0;
}

void Vesmer3DPannerWidget::mouseDoubleClick (const juce::MouseEvent&)
{
    // The presses of the double-click have already moved the source if they hit a view; these
    // writes come after them and win.
    setParameter ("panX", 0.0f);
    setParameter ("panY", 0.0f);
    setParameter ("panZ", 0.0f);
    repaint();
}

void Vesmer3DPannerWidget::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A positive deltaY raises the sound; a wheel step of 0.2 adds 9 to "panZ".
    nudgeHeight (45.0f * wheel.deltaY);
    repaint();
}

//==================================================================================================
juce::String Vesmer3DPannerWidget::leftRightText (float x)
{
    return sidedPercent (juce::roundToInt (100.0f * x), "LEFT", "RIGHT", "CENTER");
}

juce::String Vesmer3DPannerWidget::frontBackText (float y)
{
    return sidedPercent (juce::roundToInt (100.0f * y), "BACK", "FRONT", "CENTER");
}

juce::String Vesmer3DPannerWidget::upDownText (float z)
{
    return sidedPercent (juce::roundToInt (100.0f * z), "DOWN", "UP", "EAR LEVEL");
}

OrbitTrailPoint Vesmer3DPannerWidget::getShownPosition() const
{
    const OrbitTrailPoint pan { readPan ("panX"), readPan ("panY"), readPan ("panZ") };

    // Without an orbit the offset is ignored, even if it still holds values from an earlier one.
    if (! orbitActive)
        return pan;

    // Each axis is limited on its own: a pan of 0.8 with an offset of 0.5 is shown at 1.0, not at
    // 1.3.
    return { clampUnit (pan.x + orbitOffset.x), clampUnit (pan.y + orbitOffset.y), clampUnit (pan.z + orbitOffset.z) };
}

void Vesmer3DPannerWidget::paint (juce::Graphics& g)
{
    // Everything paintPanner reads.
    PictureKey key;
    // Anything new that paintPanner or its helpers come to read has to be added to this key as
    // well. The mouse-over state is part of it because it picks the frame colour.
    key.add (getWidth()).add (getHeight()).add (isMouseOver()).add (orbitActive).add (orbitSources);
    for (auto* id : { "panX", "panY", "panZ" })
        key.add (readPan (id));
    // The orbit data affects the picture only while an orbit runs, so it is left out otherwise.
    // The whole ring is added, whatever the count, and the head and count say which part of it is
    // drawn.
    if (orbitActive)
    {
        key.add (orbitOffset.x).add (orbitOffset.y).add (orbitOffset.z).add (orbitTrailHead).add (orbitTrailCount);
        for (const auto& point : orbitTrail)
            key.add (point.x).add (point.y).add (point.z);
    }
    // The painter must draw into the target it is handed, which need not be g.
    PictureCanvas::paintChild (g, *this, key.value, [this] (juce::Graphics& target) { paintPanner (target); });
}

void Vesmer3DPannerWidget::paintPanner (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const OrbitTrailPoint pan { readPan ("panX"), readPan ("panY"), readPan ("panZ") };
    const auto shown = getShownPosition();

    // The inset of 0.8 leaves room for half of the 1.4 pixel outline, so the stroke is not cut off
    // at the component's edge.
    const juce::Rectangle<float> frame { 0.8f, 0.8f, w - 1.6f, h - 1.6f };
    g.setColour (juce::Colour (0xeb0a0d12));
    g.fillRoundedRectangle (frame, 7.0f);
    // Mouse-over wins over a running orbit, which wins over the resting dim gold.
    g.setColour (isMouseOver() ? hoverYellowColour : (orbitActive ? fx1AccentColour : juce::Colour (0xcca6892c)));
    g.drawRoundedRectangle (frame, 7.0f, 1.4f);

    g.setColour (creamColour);
    drawLabel (g, "3D PAN:", 11.0f, { 10.0f, 3.0f, 50.0f, 15.0f }, juce::Justification::centredLeft);

    // Higher sounds turn blue, lower ones orange.
    const auto dotColour = brightGoldColour.interpolatedWith (shown.z >= 0.0f ? fx1AccentColour : juce::Colour (0xfff97316),
                                                              0.7f * std::abs (shown.z));
    // Only slot 2 on its own gives the second accent; slot 1 alone and both slots together (value
    // 3) use the first.
    const auto trailColour = orbitSources == 2 ? fx2AccentColour : fx1AccentColour;

    // Both views get two positions: pan is the point the orbit turns around, shown is where the
    // dot goes. They are the same while no orbit runs.
    paintTopView (g, pan, shown, dotColour, trailColour);
    paintSideView (g, pan, shown, dotColour, trailColour);
    paintReadouts (g, shown, trailColour);
}

// Screen x is left/right and screen y is front/back, with the front at the top. Height has no axis
// here and shows only in the dot: its radius is 3.6 pixels at z = -1, 5.2 at ear level and 6.8 at
// z = +1. Drawing runs from back to front, so the dot comes last.
void Vesmer3DPannerWidget::paintTopView (juce::Graphics& g, const OrbitTrailPoint& pan, const OrbitTrailPoint& shown,
                                         juce::Colour dotColour, juce::Colour trailColour) const
{
    constexpr float cx = topCentreX, cy = viewCentreY;

    g.setColour (viewTitleColour);
    drawLabel (g, "TOP", 7.5f, { 8.0f, 22.0f, 30.0f, 10.0f }, juce::Justification::centredLeft);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a2538), 46.25f, 60.25f,
                                             juce::Colour (0xff06080d), 105.0f, 119.0f, true));
    // The disc's radius of 47 is larger than unitPixels, so a source dragged to the rim still
    // fits: 36.66 plus the largest dot radius of 6.8 is 43.46.
    g.fillEllipse (cx - 47.0f, cy - 47.0f, 94.0f, 94.0f);

    // A wire sphere: the equator seen from above and two great circles seen edge-on.
    g.setColour (juce::Colour (0x2e38bdf8));
    g.drawEllipse (juce::Rectangle<float> (62.04f, 62.04f).withCentre ({ cx, cy }), 0.9f);
    g.drawEllipse (juce::Rectangle<float> (94.0f, 33.84f).withCentre ({ cx, cy }), 0.9f);
    g.drawEllipse (juce::Rectangle<float> (33.84f, 94.0f).withCentre ({ cx, cy }), 0.9f);

    g.setColour (juce::Colour (0x38d4af37));
    g.drawLine (13.0f, cy, 103.0f, cy);
    g.drawLine (cx, 27.0f, cx, 117.0f);

    g.setColour (juce::Colour (0xaad4af37));
    g.drawEllipse (cx - 47.0f, cy - 47.0f, 94.0f, 94.0f, 1.3f);

    g.setColour (labelColour);
    drawLabel (g, "FRONT", 8.5f, { 38.0f, 27.0f, 40.0f, 10.0f }, juce::Justification::centred);
    drawLabel (g, "BACK", 8.5f, { 38.0f, 108.0f, 40.0f, 10.0f }, juce::Justification::centred);
    drawLabel (g, "L", 8.5f, { 14.0f, 67.0f, 10.0f, 10.0f }, juce::Justification::centred);
    drawLabel (g, "R", 8.5f, { 92.0f, 67.0f, 10.0f, 10.0f }, juce::Justification::centred);

    g.setColour (headColour);
    g.fillEllipse (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
    // The nose: its tip lies above the head circle and so points to the front.
    fillTriangle (g, 55.8f, 68.4f, 60.2f, 68.4f, 58.0f, 65.2f);

    // Drawn before the source dot, so that the dot stays on top where they meet.
    if (orbitActive)
    {
        paintTrail (g, false, pan, trailColour);
        drawOrbitCentre (g, cx + unitPixels * pan.x, cy - unitPixels * pan.y);
    }

    // Higher sounds look nearer from above.
    drawSourceDot (g, cx + unitPixels * shown.x, cy - unitPixels * shown.y,
                   juce::jlimit (3.6f, 7.6f, 1.6f * shown.z + 5.2f), dotColour);
}

// Screen x is front/back, with the front on the right, and screen y is height. Left/right cannot
// be seen in this view.
void Vesmer3DPannerWidget::paintSideView (juce::Graphics& g, const OrbitTrailPoint& pan, const OrbitTrailPoint& shown,
                                          juce::Colour dotColour, juce::Colour trailColour) const
{
    constexpr float cx = sideCentreX, cy = viewCentreY;
    const juce::Rectangle<float> box { 119.0f, 25.0f, 94.0f, 94.0f };

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff162033), 0.0f, 25.0f,
                                             juce::Colour (0xff06080d), 0.0f, 119.0f, false));
    g.fillRoundedRectangle (box, 10.0f);

    g.setColour (juce::Colour (0x55d4af37)); // ear level
    g.drawLine (123.0f, cy, 209.0f, cy);
    g.setColour (juce::Colour (0x22ffffff));
    g.drawLine (cx, 39.0f, cx, 105.0f);
    g.setColour (juce::Colour (0x16ffffff));
    // Guide lines at half height: 18.33 is half of unitPixels, so they mark 50 % up and down.
    // Rounding to whole pixels, rows 54 and 90, keeps them one pixel thin and sharp.
    g.fillRect (125, juce::roundToInt (cy - 18.33f), 82, 1);
    g.fillRect (125, juce::roundToInt (cy + 18.33f), 82, 1);

    g.setColour (juce::Colour (0xaad4af37));
    g.drawRoundedRectangle (box, 10.0f, 1.3f);

    g.setColour (viewTitleColour);
    drawLabel (g, "SIDE", 7.5f, { 125.0f, 28.0f, 30.0f, 10.0f }, juce::Justification::centredLeft);

    g.setColour (labelColour);
    drawLabel (g, "UP", 8.5f, { 146.0f, 27.0f, 40.0f, 10.0f }, juce::Justification::centred);
    drawLabel (g, "DOWN", 8.5f, { 146.0f, 107.0f, 40.0f, 10.0f }, juce::Justification::centred);
    drawLabel (g, "BACK", 7.5f, { 123.0f, 60.0f, 30.0f, 10.0f }, juce::Justification::centredLeft);
    drawLabel (g, "FRONT", 7.5f, { 179.0f, 60.0f, 30.0f, 10.0f }, juce::Justification::centredRight);

    // The head seen from the left, facing front (right).
    g.setColour (headColour);
    g.fillEllipse (cx - 5.5f, cy - 5.5f, 11.0f, 11.0f);
    fillTriangle (g, 170.4f, 69.2f, 170.4f, 73.4f, 174.0f, 71.6f);
    g.setColour (nearBlackColour);
    g.fillEllipse (165.2f - 1.4f, cy - 1.4f, 2.8f, 2.8f);

    if (orbitActive)
    {
        paintTrail (g, true, pan, trailColour);
        drawOrbitCentre (g, cx + unitPixels * pan.y, cy - unitPixels * pan.z);
    }

    const auto sx = cx + unitPixels * shown.y;
    const auto sy = cy - unitPixels * shown.z;

    // At 3 % the stem would be about 1.1 pixels long and hidden under the dot, whose radius is 5,
    // so smaller heights get neither stem nor shadow.
    if (std::abs (shown.z) > 0.03f) // a shadow on ear level and a stem up or down to the source
    {
        g.setColour (juce::Colour (0x66000000));
        g.fillEllipse (sx - 3.6f, cy - 1.8f, 7.2f, 3.6f);
        g.setColour ((shown.z > 0.0f ? fx1AccentColour : belowColour).withAlpha (0.75f));
        g.drawLine (sx, cy, sx, sy, 1.5f);
    }

    drawSourceDot (g, sx, sy, 5.0f, dotColour);
}

void Vesmer3DPannerWidget::paintTrail (juce::Graphics& g, bool sideView, const OrbitTrailPoint& pan,
                                       juce::Colour colour) const
{
    // The count is written from outside this class, so it is limited to the ring's size before it
    // is used for indexing.
    const auto n = juce::jlimit (0, trailLength, orbitTrailCount);

    // One segment needs two points.
    if (n < 2)
        return;

    const auto screenPoint = [&] (int i)
    {
        // orbitTrailHead is the slot after the newest point, so i = 0 gives the oldest of the n
        // points and i = n - 1 the newest. With head 3 and n = 5 the slots are 26, 27, 0, 1 and 2.
        // Adding two ring lengths keeps the left side of % from going negative.
        const auto& t = orbitTrail[(orbitTrailHead + i - n + 2 * trailLength) % trailLength];

        // Trail points are offsets from the orbit's centre. The current pan is added only here, so
        // the whole trail follows when the user moves the centre, with the same limits as
        // getShownPosition.
        if (sideView)
            return juce::Point<float> (sideCentreX + unitPixels * clampUnit (t.y + pan.y),
                                       viewCentreY - unitPixels * clampUnit (t.z + pan.z));

        return juce::Point<float> (topCentreX + unitPixels * clampUnit (t.x + pan.x),
                                   viewCentreY - unitPixels * clampUnit (t.y + pan.y));
    };

    // Oldest first; the newest segments are the brightest and thickest.
    auto previous = screenPoint (0);

    for (int i = 1; i < n; ++i)
    {
        const auto point = screenPoint (i);
        // Reaches exactly 1 at the newest segment, which gets an alpha of 0.33 and a thickness of
        // 1.2; with only two points the single segment already has these values.
        const auto o = (float) i / (float) (n - 1);
        g.setColour (colour.withAlpha (0.02f + 0.31f * o));
        g.drawLine ({ previous, point }, 0.8f + 0.4f * o);
        previous = point;
    }
}

void Vesmer3DPannerWidget::paintReadouts (juce::Graphics& g, const OrbitTrailPoint& shown, juce::Colour trailColour) const
{
    juce::Rectangle<int> area { 224, 23, (int) ((float) getWidth() - 0.8f) - 228, 98 };
    const auto valueFont = makeFont (10.5f, juce::Font::bold);
    const auto labelFont = makeFont (8.5f, juce::Font::bold);

    // Each call cuts 11 + 15 + 3 = 29 pixels from the top of the captured area, so the order of
    // the calls is the order on screen. Three rows use 87 of the 98 pixels and leave the area's
    // top at y = 110 for the badge.
    const auto row = [&] (const char* label, const juce::String& value, juce::Colour valueColour)
    {
        g.setFont (labelFont);
        g.setColour (slateColour);
        g.drawText (label, area.removeFromTop (11), juce::Justification::centredLeft, false);
        g.setFont (valueFont);
        g.setColour (valueColour);
        drawFittedLines (g, value, area.removeFromTop (15), juce::Justification::centredLeft, 1, 0.85f);
        area.removeFromTop (3);
    };

    // The colour is chosen from the same rounded number as the text, so a z of 0.004 reads "EAR
    // LEVEL" and is white rather than blue.
    const auto upDown = juce::roundToInt (100.0f * shown.z);
    row ("LEFT / RIGHT", leftRightText (shown.x), juce::Colours::white);
    row ("FRONT / BACK", frontBackText (shown.y), juce::Colours::white);
    row ("UP / DOWN", upDownText (shown.z),
         upDown < 0 ? belowColour : (upDown > 0 ? fx1AccentColour : juce::Colours::white));

    if (! orbitActive || orbitSources == 0)
        return;

    const char* badge = orbitSources == 1 ? "FX 1 ORBIT" : (orbitSources == 2 ? "FX 2 ORBIT" : "FX 1+2 ORBIT");
    // Starts where the rows ended, with a fixed height of its own, and gets narrower than 72
    // pixels when the column does.
    const juce::Rectangle<float> badgeArea { (float) area.getX(), (float) area.getY(),
                                             (float) juce::jmin (area.getWidth(), 72), 15.0f };

    g.setColour (trailColour.withAlpha (0.18f));
    g.fillRoundedRectangle (badgeArea, 7.0f);
    g.setColour (trailColour);
    g.drawRoundedRectangle (badgeArea, 7.0f, 1.0f);
    g.setFont (labelFont);
    g.drawText (badge, badgeArea, juce::Justification::centred, false);
}

//==================================================================================================
PanTargetButton::PanTargetButton (int targetIndex, const char* labelText, const char* tooltip)
    : juce::Button (labelText), target (targetIndex), label (labelText)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (tooltip);
}

void PanTargetButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // A 60 x 20 button has a face of 58.8 x 18.8 at 0.6; pressed, it is 57.8 x 17.8 at 1.1.
    const auto pill = pressableFaceArea (getWidth(), getHeight(), 1.2f, 0.6f, 1.0f, 1.1f, down);
    const auto corner = pill.getHeight() / 2.0f;
    const bool on = getToggleState();

    // A switched-on button looks the same with and without the mouse over it; only the off state
    // reacts to highlighted.
    if (on)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3b82f6), 0.0f, pill.getY(),
                                                 juce::Colour (0xff1d4ed8), 0.0f, pill.getBottom(), false));
        g.fillRoundedRectangle (pill, corner);
        g.setColour (juce::Colour (0xff93c5fd));
        g.drawRoundedRectangle (pill, corner, 1.5f);
    }
    else
    {
        g.setColour (juce::Colour (highlighted ? 0xff1f2633 : 0xff141821));
        g.fillRoundedRectangle (pill, corner);
        g.setColour (juce::Colour (highlighted ? 0xffffd700 : 0xff3b4454));
        g.drawRoundedRectangle (pill, corner, 1.0f);
    }

    g.setFont (makeFont (8.5f, juce::Font::bold));
    g.setColour (on ? juce::Colours::white : juce::Colour (0xffcbd5e1));
    // The text area comes from the whole button and not from the pill, so the label stays still
    // while the face moves under a press.
    drawFittedLines (g, label, juce::Rectangle<float> (3.0f, 0.0f, w - 6.0f, h).toNearestInt(),
                      juce::Justification::centred, 1, 0.95f);
}
