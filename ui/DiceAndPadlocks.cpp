/*
 * Draws and handles the controls for dice rolls: padlocks, a badge that shows or hides them, the
 * dice, the memory slots and a tip card that fades in and out. Each button sorts presses in
 * mouseDown: a secondary press goes to a bound callback and stops there, while another passes to
 * juce::Button and may come back as a click. A padlock shares its state through the atomic flag it
 * was given, and nothing here rolls or stores presets itself. The dice paint through PictureCanvas
 * with a key of what their drawing reads, and the tip card draws its icons with the same die
 * function. One timer moves the card through its phases.
 */
#include "DiceAndPadlocks.h"

#include "FittedText.h"
#include "Fonts.h"
#include "Palette.h"

#include <cmath>

// Shift or Alt with any mouse button counts the same as the right button, so a menu can be reached
// without a right button.
bool isSecondaryPress (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isShiftDown() || e.mods.isAltDown();
}

// Returns true for every secondary press, even with no callback bound. Callers pass only a false
// result on to juce::Button, so an unbound right-click does nothing instead of acting as a normal
// click.
bool takeSecondaryPress (const juce::MouseEvent& e, const std::function<void()>& onSecondary)
{
    if (! isSecondaryPress (e))
        return false;

    // Calling an empty std::function throws, hence the test before each callback.
    if (onSecondary)
        onSecondary();

    return true;
}

namespace
{
    const juce::Colour padlockDarkColour { 0xff0a1018 };
    const juce::Colour padlockPaleColour { 0xfffff3c4 };

    // A right-button press opens the padlock menu (when one is bound) and never reaches the button,
    // so it neither goes down nor toggles.
    bool takeRightClick (const juce::MouseEvent& e, const std::function<void (juce::Component*)>& onRightClick,
                         juce::Component* button)
    {
        // Only the right button counts here, unlike isSecondaryPress: a padlock or badge pressed
        // with Shift or Alt still gets an ordinary click.
        if (! e.mods.isRightButtonDown())
            return false;

        if (onRightClick)
            onRightClick (button);

        // True even when no menu is bound, so the caller skips juce::Button::mouseDown either way.
        return true;
    }

    // Shadow first, then the text, both in the same area shifted by one pixel.
    void drawShadowedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                           juce::Colour shadow, juce::Colour colour)
    {
        g.setColour (shadow);
        // The last argument lets JUCE shorten text that is too wide with an ellipsis. Both passes
        // use the same size of area, so shadow and text are shortened alike.
        g.drawText (text, area.translated (1, 1), juce::Justification::centred, true);
        g.setColour (colour);
        g.drawText (text, area, juce::Justification::centred, true);
    }
}

//==================================================================================================
PadlockButton::PadlockButton (std::atomic<bool>* flag)
    : juce::Button ("Padlock"), lockFlag (flag)
{
    // JUCE flips the toggle state before it calls clicked(), which relies on finding the new state
    // there.
    setClickingTogglesState (true);
    setTooltip ("Left-Click: Lock/Unlock parameter during Dice Rolls\nRight-Click: Hide Padlocks or Unlock All");
}

std::unique_ptr<PadlockButton> makePadlockButton (std::atomic<bool>* lockFlag)
{
    return std::make_unique<PadlockButton> (lockFlag);
}

// A padlock without a flag reads as open.
bool PadlockButton::isClosed() const
{
    return lockFlag != nullptr && lockFlag->load();
}

// Brings the toggle state in line after the flag was changed elsewhere. It matters for the next
// click, which inverts the toggle state and stores the result: with the flag true and the toggle
// still false, a click would store true again and unlock nothing.
void PadlockButton::syncFromLockFlag()
{
    if (isClosed() != getToggleState())
    {
        // No notification, because that would run clicked() and write the flag back from here.
        setToggleState (isClosed(), juce::dontSendNotification);
        repaint();
    }
}

void PadlockButton::mouseDown (const juce::MouseEvent& e)
{
    if (! takeRightClick (e, onRightClick, this))
        juce::Button::mouseDown (e);
}

// Writes the toggle state JUCE has just flipped into the shared flag; the old value that exchange
// returns is not needed. Without a flag the toggle still flips, but the padlock goes on being
// drawn open, as isClosed() stays false.
void PadlockButton::clicked()
{
    if (lockFlag != nullptr)
        lockFlag->exchange (getToggleState());

    repaint();
}

void PadlockButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool closed = isClosed(); // the flag, not the toggle state, which may lag behind it
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // The sizes are clamped at zero because a button narrower than 1.6 pixels would otherwise give
    // a negative width.
    const juce::Rectangle<float> plate { 0.8f, 0.8f, juce::jmax (w - 1.6f, 0.0f), juce::jmax (h - 1.6f, 0.0f) };
    g.setColour (juce::Colour (closed ? 0x88ffd700 : (highlighted ? 0x66ffd700 : 0x42ffd54f)));
    g.fillRoundedRectangle (plate, 4.5f);
    g.setColour (juce::Colour (closed ? 0xffffea00 : 0xaaffd54f));
    g.drawRoundedRectangle (plate, 4.5f, 1.2f);

    // The padlock's own box lies 3.6 pixels in from each edge: a 20 x 20 button leaves 12.8 x
    // 12.8.
    const auto iw = juce::jmax (w - 1.6f - 5.6f, 0.0f);
    const auto ih = juce::jmax (h - 1.6f - 5.6f, 0.0f);

    // The shackle: a symmetric arch when closed, the right leg lifted away when open.
    const auto rx = iw * 0.56f * 0.5f;
    const auto ry = ih * 0.45f * 1.35f * 0.5f;
    // The closed arch sits 1.6 pixels lower than the open one, which brings its legs down to the
    // body.
    const auto drop = closed ? 1.8f : 0.2f;
    juce::Path shackle;
    // Angles run clockwise from the top in radians. Closed, the arc is the same on both sides;
    // open, it ends at 0.2, just past the top, so the right leg is missing.
    shackle.addCentredArc (3.6f + iw * 0.5f, 3.6f + drop + ry, rx, ry, 0.0f, -1.4451327f,
                           closed ? 1.4451327f : 0.2f, true);
    g.setColour (closed ? padlockDarkColour : padlockPaleColour);
    g.strokePath (shackle, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Drawn after the shackle so that it covers the ends of the legs. In a 20 x 20 button the
    // closed legs end at y = 8.8, their round caps reach 9.8 and the body starts at 9.5. Both
    // shapes are centred on x = 10.
    const juce::Rectangle<float> body { 4.6f, ih * 0.5f + 3.1f, juce::jmax (iw - 2.0f, 0.0f), ih * 0.54f };
    g.setColour (closed ? padlockDarkColour : juce::Colour (0xff1b222c));
    g.fillRoundedRectangle (body, 2.5f);
    g.setColour (brightGoldColour);
    g.drawRoundedRectangle (body, 2.5f, 1.1f);

    g.setColour (closed ? brightGoldColour : padlockPaleColour);
    g.fillEllipse (juce::Rectangle<float> (2.6f, 2.6f).withCentre (body.getCentre()));
}

//==================================================================================================
HideLocksBadgeButton::HideLocksBadgeButton()
    : juce::Button ("HideLocksBadge")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Safe to call often with the same values: the tooltip is rebuilt and a repaint asked for only
// when one of the two has changed.
void HideLocksBadgeButton::setLockState (bool shown, int count)
{
    if (shown == padlocksShown && count == lockedCount)
        return;

    padlocksShown = shown;
    lockedCount = count;

    if (padlocksShown)
        setTooltip ("Click to hide all Dice Padlocks (locked parameters stay active).\nRight-click to Unlock All.");
    else
        setTooltip (juce::String (lockedCount) + (lockedCount == 1 ? " parameter is" : " parameters are")
                    + " currently locked during Dice Rolls.\nLeft-Click: Show Padlocks  |  Right-Click: Unlock All");

    repaint();
}

// With three locks the text is "HIDE (3)" while padlocks are shown and "3 LOCKED" while they are
// hidden. With none it is "HIDE LOCKS" or empty; paintButton returns early in the empty case.
juce::String HideLocksBadgeButton::getBadgeText() const
{
    if (padlocksShown)
        return lockedCount < 1 ? juce::String ("HIDE LOCKS") : "HIDE (" + juce::String (lockedCount) + ")";

    return lockedCount < 1 ? juce::String() : juce::String (lockedCount) + " LOCKED";
}

void HideLocksBadgeButton::mouseDown (const juce::MouseEvent& e)
{
    if (! takeRightClick (e, onRightClick, this))
        juce::Button::mouseDown (e);
}

void HideLocksBadgeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Hidden padlocks and nothing locked: the badge stays invisible but clickable.
    if (! padlocksShown && lockedCount < 1)
        return;

    const auto plate = pressableFaceArea (getWidth(), getHeight(), 1.2f, 0.6f, 1.0f, 1.1f, down);
    // The plate's left edge also serves as its top edge in the positions below, so the icon and
    // text sit right only while the plate is inset equally on both sides.
    const auto inset = plate.getX(), w = plate.getWidth(), h = plate.getHeight();
    g.setFont (makeFont (8.8f, juce::Font::bold));

    if (padlocksShown)
    {
        g.setColour (juce::Colour (highlighted ? 0xff282e3a : 0xee141822));
        g.fillRoundedRectangle (plate, 4.0f);
        g.setColour (highlighted ? hoverYellowColour : juce::Colour (0xaad4af37));
        g.drawRoundedRectangle (plate, 4.0f, 1.1f);
        g.setColour (highlighted ? hoverYellowColour : creamColour);
        // Centred in the whole button, not in the plate, as this look has no icon to make room
        // for.
        g.drawText (getBadgeText(), getLocalBounds(), juce::Justification::centred, false);
        return;
    }

    g.setColour (juce::Colour (highlighted ? 0xaaffd700 : 0x55ffd700));
    g.fillRoundedRectangle (plate, 4.0f);
    g.setColour (hoverYellowColour);
    g.drawRoundedRectangle (plate, 4.0f, 1.2f);

    juce::Path shackle;
    // A half circle from left to right over the top. Its centre, 8.6 pixels into the plate, is
    // also the middle of the body below, which runs from 5.4 to 11.8.
    shackle.addCentredArc (inset + 8.6f, inset + h / 2.0f - 2.6f, 2.6f, 2.6f, 0.0f,
                           -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.setColour (padlockPaleColour);
    g.strokePath (shackle, juce::PathStrokeType (1.3f));

    const juce::Rectangle<float> body { inset + 5.4f, inset + h / 2.0f - 1.2f, 6.4f, 5.4f };
    g.setColour (padlockDarkColour);
    g.fillRoundedRectangle (body, 1.2f);
    g.setColour (brightGoldColour);
    g.drawRoundedRectangle (body, 1.2f, 0.9f);

    g.setColour (juce::Colour (highlighted ? 0xff0a1018 : 0xfffff8d6));
    // The text gets what is left of the plate after the icon: it starts 13 pixels in, 1.2 past the
    // icon's body.
    g.drawText (getBadgeText(),
                juce::Rectangle<int> (juce::roundToInt (inset + 13.0f), juce::roundToInt (inset),
                                      juce::roundToInt (juce::jmax (w - 13.0f, 0.0f)), juce::roundToInt (h)),
                juce::Justification::centred, false);
}

//==================================================================================================
DieColours dieColoursFor (int sides)
{
    // Only 4 and 6 are tested; any other count takes the red set, just as drawPolyhedralDie draws
    // any other count as a D20.
    if (sides == 4)
        return { juce::Colour (0xffbfdbfe), juce::Colour (0xff60a5fa), juce::Colour (0xff2563eb), juce::Colour (0xff1e3a8a) };

    if (sides == 6)
        return { juce::Colour (0xfffef08a), juce::Colour (0xfffacc15), juce::Colour (0xffca8a04), juce::Colour (0xff713f12) };

    return { juce::Colour (0xfffecaca), juce::Colour (0xfff87171), juce::Colour (0xffdc2626), juce::Colour (0xff7f1d1d) };
}

// Corners are given in units of r around (cx, cy), with y pointing down, so one set of numbers
// serves every size; only the outline keeps its given thickness. The shadow goes first and the die
// covers part of it.
void drawPolyhedralDie (juce::Graphics& g, int sides, float cx, float cy, float r, const DieColours& colours,
                        juce::Colour shadowColour, float outlineThickness)
{
    using Point = juce::Point<float>;

    g.setColour (shadowColour);
    g.fillEllipse (cx - 0.85f * r, cy + 0.55f * r, 1.7f * r, 0.42f * r);

    // Fills one face and outlines it in the light colour. It needs at least one corner, as the
    // first is read without a test. Faces are painted in call order, so a later one covers the
    // inner half of the outline it shares with an earlier one.
    const auto face = [&] (std::initializer_list<Point> corners, juce::Colour fill)
    {
        juce::Path p;
        p.startNewSubPath (*corners.begin());

        for (auto corner = corners.begin() + 1; corner != corners.end(); ++corner)
            p.lineTo (*corner);

        p.closeSubPath();
        g.setColour (fill);
        g.fillPath (p);
        g.setColour (colours.light);
        g.strokePath (p, juce::PathStrokeType (outlineThickness));
    };

    const auto at = [&] (float dx, float dy) { return Point (cx + dx * r, cy + dy * r); };

    if (sides == 4)
    {
        // Two faces meet in a ridge from the tip to a point slightly right of the middle; the
        // darker right one makes the die look solid.
        face ({ at (0.0f, -1.0f), at (-0.95f, 0.72f), at (0.08f, 0.92f) }, colours.face);
        face ({ at (0.0f, -1.0f), at (0.08f, 0.92f), at (0.95f, 0.72f) }, colours.dark);
        return;
    }

    if (sides == 6)
    {
        // A cube seen from a corner: the top, left and right faces meet at the centre, from light
        // to dark.
        face ({ at (0.0f, -1.0f), at (0.88f, -0.48f), at (0.0f, 0.0f), at (-0.88f, -0.48f) }, colours.face);
        face ({ at (-0.88f, -0.48f), at (0.0f, 0.0f), at (0.0f, 1.0f), at (-0.88f, 0.52f) }, colours.base);
        face ({ at (0.0f, 0.0f), at (0.88f, -0.48f), at (0.88f, 0.52f), at (0.0f, 1.0f) }, colours.dark);
        return;
    }

    // D20: a hexagon outline (corners clockwise from the top) around an inner triangle.
    Point hexagon[6];

    for (int k = 0; k < 6; ++k)
    {
        // Starting at -90 degrees puts corner 0 at the top. As y points down, growing angles go
        // clockwise: corner 1, at -30 degrees, lies at the upper right and corner 3 at the bottom.
        const auto angle = juce::degreesToRadians (-90.0f + 60.0f * (float) k);
        hexagon[k] = { cx + r * std::cos (angle), cy + r * std::sin (angle) };
    }

    const auto top = at (0.0f, -0.52f), right = at (0.46f, 0.3f), left = at (-0.46f, 0.3f);
    const auto& [p0, p1, p2, p3, p4, p5] = hexagon;

    // Nine triangles fill the ring between hexagon and inner triangle, three at each inner corner:
    // top joins p5, p0 and p1, right joins p1, p2 and p3, left joins p3, p4 and p5. The inner
    // triangle comes last so that its whole outline stays on top.
    face ({ p0, p1, top }, colours.face);
    face ({ p5, p0, top }, colours.face.brighter (0.1f));
    face ({ p1, right, top }, colours.base);
    face ({ p5, top, left }, colours.base.brighter (0.1f));
    face ({ p1, p2, right }, colours.dark);
    face ({ p4, p5, left }, colours.base.darker (0.15f));
    face ({ p2, p3, right }, colours.dark.darker (0.2f));
    face ({ p3, p4, left }, colours.dark);
    face ({ p3, left, right }, colours.dark.darker (0.1f));
    face ({ top, left, right }, colours.base);
}

PolyhedralDieButton::PolyhedralDieButton (int numSides, const juce::String& nickname)
    : juce::Button ("D" + juce::String (numSides)), sides (numSides), label (nickname)
{
    // The component's name, such as "D20", is also the text painted on the die, so renaming the
    // button changes its look.
    const char* kind = sides == 4 ? "Short Reverb" : (sides == 6 ? "Medium Reverb" : "Long Reverb");
    setTooltip ("Roll D" + juce::String (sides) + " (" + label + " - Generates a randomized " + kind + " preset)");
}

std::unique_ptr<PolyhedralDieButton> makePolyhedralDieButton (int sides, const juce::String& label)
{
    return std::make_unique<PolyhedralDieButton> (sides, label);
}

void PolyhedralDieButton::mouseDown (const juce::MouseEvent& e)
{
    if (! takeSecondaryPress (e, onSecondaryClick))
        juce::Button::mouseDown (e);
}

// Asks PictureCanvas to show the die from its frame where that is possible, so the polygons and
// text need not be drawn at every paint.
void PolyhedralDieButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Everything paintDie reads (the sides and the label never change).
    PictureKey key;
    // Anything further that paintDie comes to read must be added here too, or an outdated picture
    // would go on being shown. The cast picks one overload of add: a signed 64-bit value would
    // convert equally well to several of them.
    key.add (getWidth()).add (getHeight()).add (highlighted).add (down).add ((std::uint64_t) getName().hashCode64());
    // The lambda has to draw into the Graphics it is handed, which may belong to the canvas's
    // frame and not be g.
    PictureCanvas::paintChild (g, *this, key.value, [this, highlighted, down] (juce::Graphics& target)
                               { paintDie (target, highlighted, down); });
}

void PolyhedralDieButton::paintDie (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto areaW = juce::jmax (juce::jmax (w - 4.0f, 0.0f) - 3.0f, 0.0f);
    // The die's area loses 4 pixels for the border, 15 for the nickname and 3 for a margin. A 60 x
    // 80 button gives 53 x 58, so r = 0.47 * 53 = 24.9, or 22.9 while pressed. The clamps bring a
    // tiny button to radius zero, not below.
    const auto areaH = juce::jmax (juce::jmax (juce::jmax (h - 4.0f, 0.0f) - 15.0f, 0.0f) - 3.0f, 0.0f);
    const juce::Rectangle<float> dieArea { 3.5f, 3.5f, areaW, areaH };
    const auto r = 0.47f * juce::jmin (areaW, areaH) * (down ? 0.92f : 1.0f);

    auto colours = dieColoursFor (sides);

    // Changes a local copy, so the brighter look lasts for this drawing only.
    if (highlighted)
    {
        colours.face = colours.face.brighter (0.2f);
        colours.base = colours.base.brighter (0.15f);
    }

    const auto outline = sides == 4 ? 1.5f : (sides == 6 ? 1.4f : 1.2f);
    drawPolyhedralDie (g, sides, dieArea.getCentreX(), dieArea.getCentreY(), r, colours,
                       juce::Colour (0x44000000), outline);

    // The die's name on it, and its nickname in the bottom 15 pixels.
    g.setFont (makeFont (12.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xaa000000));
    g.drawText (getName(), dieArea.translated (1.0f, 1.0f), juce::Justification::centred, true);
    g.setColour (juce::Colours::white);
    g.drawText (getName(), dieArea, juce::Justification::centred, true);

    // The strip ends 2 pixels above the bottom edge. At height 80, inner is 76, n is 15 and the
    // strip runs from 63 to 78; at height 10 it shrinks to 6 pixels, from 2 to 8.
    const auto inner = juce::jmax (getHeight() - 4, 0);
    const auto n = juce::jmin (inner, 15);
    g.setFont (makeFont (11.0f, juce::Font::bold));
    drawShadowedText (g, label, { 2, inner + 2 - n, juce::jmax (getWidth() - 4, 0), n },
                      juce::Colour (0xee000000), juce::Colours::white);
}

//==================================================================================================
DiceMemorySlotButton::DiceMemorySlotButton (int slotIndex, const juce::String& slotLabel)
    : juce::Button ("DiceMem_" + slotLabel), slot (slotIndex), label (slotLabel)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip ("Roll Memory Slot " + label + ":\n- Left-Click: Store (if empty) or Recall Slot " + label
                + "\n- Right-Click (or Shift/Opt+Click): Open Slot " + label + " Menu (Store, Overwrite, Clear)");
}

std::unique_ptr<DiceMemorySlotButton> makeDiceMemorySlotButton (int slot, const juce::String& label)
{
    return std::make_unique<DiceMemorySlotButton> (slot, label);
}

// A secondary press is reported at once, with true as the second argument. juce::Button never sees
// it, so no click follows to report the slot a second time.
void DiceMemorySlotButton::mouseDown (const juce::MouseEvent& e)
{
    if (isSecondaryPress (e))
    {
        if (onSlotClick)
            onSlotClick (slot, true);

        return;
    }

    juce::Button::mouseDown (e);
}

// The modifiers are tested again because they are those of the click, not of the press: a Shift
// pressed while the button was held down still reports true.
void DiceMemorySlotButton::clicked (const juce::ModifierKeys& mods)
{
    if (onSlotClick)
        onSlotClick (slot, mods.isRightButtonDown() || mods.isShiftDown() || mods.isAltDown());
}

void DiceMemorySlotButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Being current outranks being filled, here and in the border, dot and text below.
    auto base = juce::Colour (isCurrent ? 0xff1e293b : (isFilled ? 0xff221d10 : 0xff0e1218));

    if (highlighted)
        base = base.brighter (0.12f);

    // Not an alternative to the highlight: a button both hovered and pressed is first brightened,
    // then darkened.
    if (down)
        base = base.darker (0.15f);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> plate { 1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) };
    g.setColour (base);
    g.fillRoundedRectangle (plate, 4.5f);

    if (isCurrent)
    {
        g.setColour (juce::Colour (0xff38bdf8));
        g.drawRoundedRectangle (plate, 4.5f, 1.5f);
    }
    else if (isFilled)
    {
        g.setColour (juce::Colour (0xffd4af37).withAlpha ((juce::uint8) 217));
        g.drawRoundedRectangle (plate, 4.5f, 1.0f);
    }
    else
    {
        g.setColour (juce::Colour (0xff334155).withAlpha ((juce::uint8) 140));
        g.drawRoundedRectangle (plate, 4.5f, 1.0f);
    }

    // Works out to h / 2, the middle of the plate: at height 22 it is 11.
    const auto m = (h - 2.0f) / 2.0f + 1.0f;

    if (isCurrent)
    {
        g.setColour (juce::Colour (0x6638bdf8));
        // Halo and dot share the centre (7.5, m), since 2.56 + 4.94 = 4.9 + 2.6 = 7.5; the other
        // states keep that centre, so the dot does not jump when the state changes.
        g.fillEllipse (2.56f, m - 4.94f, 9.88f, 9.88f);
        g.setColour (juce::Colour (0xff38bdf8));
        g.fillEllipse (4.9f, m - 2.6f, 5.2f, 5.2f);
    }
    else if (isFilled)
    {
        g.setColour (juce::Colour (0x55ffd700));
        g.fillEllipse (2.82f, m - 4.68f, 9.36f, 9.36f);
        g.setColour (juce::Colour (0xffffd700));
        g.fillEllipse (4.9f, m - 2.6f, 5.2f, 5.2f);
    }
    else
    {
        g.setColour (juce::Colour (0xff334155));
        g.fillEllipse (5.42f, m - 2.08f, 4.16f, 4.16f);
    }

    g.setFont (makeFont (10.5f, juce::Font::bold));
    g.setColour (isCurrent ? juce::Colours::white : juce::Colour (isFilled ? 0xffffe57f : 0xff64748b));
    // The text area runs from x = 12 to the plate's right edge, clear of the dot, which ends at
    // 10.1. At width 40 it is 27 pixels wide, from 12 to 39.
    g.drawText (label, juce::Rectangle<float> (12.0f, 1.0f, juce::jmax (w - 2.0f + 1.0f - 12.0f, 0.0f), plate.getHeight()),
                juce::Justification::centred, true);
}

//==================================================================================================
namespace
{
    // Shared by the sentence and the footer so that each name has the same colour in both.
    const juce::Colour tipFx1Colour { 0xff38bdf8 };
    const juce::Colour tipFx2Colour { 0xff2dd4bf };
    const juce::Colour tipD20Colour { 0xfff87171 };

    // An attributed text built from (text, colour) pieces; a transparent colour means the base colour.
    juce::AttributedString colouredText (const juce::Font& font, juce::Colour baseColour,
                                         std::initializer_list<std::pair<const char*, juce::Colour>> pieces)
    {
        juce::AttributedString text;
        text.setWordWrap (juce::AttributedString::byWord);

        // The pieces are joined as they stand, so spaces between words have to be part of the
        // pieces.
        for (const auto& [piece, colour] : pieces)
            text.append (piece, font, colour.isTransparent() ? baseColour : colour);

        return text;
    }
}

DiceFxTipOverlay::DiceFxTipOverlay()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setVisible (false);
}

// Starts the card from the beginning whatever phase it was in. The phase runs 1 fading in, 2
// holding, 3 fading out and 0 at rest. The flags are stored before the repaint because paint()
// chooses its sentence from them, and toFront (false) leaves the keyboard focus where it is.
void DiceFxTipOverlay::show (bool fx1IsOn, bool fx2IsOn)
{
    phase = 1;
    fx1On = fx1IsOn;
    fx2On = fx2IsOn;
    setAlpha (0.0f);
    setVisible (true);
    toFront (false);
    repaint();
    startTimer (fadeTickMs);
}

// FX 1 is tested first, so it decides the sentence whenever it is on; the last sentence is for
// neither being on.
juce::AttributedString DiceFxTipOverlay::makeSentence (bool fx1IsOn, bool fx2IsOn)
{
    const auto font = makeFont (15.5f, juce::Font::bold);
    const juce::Colour base { 0xfff5e6c4 };
    const juce::Colour plain; // base colour

    if (fx1IsOn)
        return colouredText (font, base, { { "Turn on ", plain }, { "FX 2", tipFx2Colour }, { " as well and the ", plain },
                                           { "D20", tipD20Colour }, { " will roll it too.", plain } });

    if (fx2IsOn)
        return colouredText (font, base, { { "Turn on ", plain }, { "FX 1", tipFx1Colour },
                                           { " as well and the dice will roll it too.", plain } });

    return colouredText (font, base, { { "Turn on ", plain }, { "FX 1", tipFx1Colour }, { " or ", plain },
                                       { "FX 2", tipFx2Colour }, { " (or both!) and the dice will roll them too.", plain } });
}

juce::AttributedString DiceFxTipOverlay::makeFooter()
{
    const juce::Colour plain;
    auto footer = colouredText (makeFont (12.5f, juce::Font::bold), juce::Colour (0xc0cbd5e1),
                                { { "D4", juce::Colour (0xff60a5fa) }, { " and ", plain }, { "D6", juce::Colour (0xfffacc15) },
                                  { " roll ", plain }, { "FX 1", tipFx1Colour }, { ".   The ", plain }, { "D20", tipD20Colour },
                                  { " rolls ", plain }, { "FX 1", tipFx1Colour }, { " and ", plain }, { "FX 2", tipFx2Colour },
                                  { ".", plain } });
    footer.setJustification (juce::Justification::centredLeft);
    return footer;
}

// A click anywhere on the card ends it early, fading from the alpha it has reached. The timer is
// restarted because during the hold it runs at holdMs, which would delay the first step. A click
// during the fade-out changes nothing.
void DiceFxTipOverlay::mouseDown (const juce::MouseEvent&)
{
    if (phase == 1 || phase == 2)
    {
        phase = 3;
        startTimer (fadeTickMs);
    }
}

// Each phase sets the timer's interval for the next one, so phase and interval have to change
// together.
void DiceFxTipOverlay::timerCallback()
{
    switch (phase)
    {
        case 1:
        {
            // From 0, steps of 0.15 take seven ticks. The clamp makes the last one exactly 1,
            // which the test below relies on.
            const auto alpha = juce::jmin (getAlpha() + 0.15f, 1.0f);
            setAlpha (alpha);

            if (alpha >= 1.0f)
            {
                phase = 2;
                startTimer (holdMs);
            }
            break;
        }

        // The hold is a single tick of holdMs, so its first callback already starts the fade-out.
        case 2:
            phase = 3;
            startTimer (fadeTickMs);
            break;

        case 3:
        {
            // From full alpha, steps of 0.08 take thirteen ticks, about twice as many as the
            // fade-in.
            const auto alpha = juce::jmax (getAlpha() - 0.08f, 0.0f);
            setAlpha (alpha);

            if (alpha <= 0.0f)
            {
                phase = 0;
                stopTimer();
                // Alpha zero alone would leave an unseen component that still takes mouse clicks;
                // hiding it lets them through.
                setVisible (false);
            }
            break;
        }

        default:
            stopTimer();
            break;
    }
}

void DiceFxTipOverlay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Path card;
    // The card stays 18 pixels clear of each edge, which leaves room for the shadows. They are
    // drawn before the fill, so only the parts outside the card remain visible.
    card.addRoundedRectangle (18.0f, 18.0f, juce::jmax (w - 36.0f, 0.0f), juce::jmax (h - 36.0f, 0.0f), 14.0f);
    juce::DropShadow (juce::Colour (0xa0000000), 24, { 0, 8 }).drawForPath (g, card);
    juce::DropShadow (juce::Colour (0x66ffd700), 14, {}).drawForPath (g, card);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1e2333), 0.0f, 18.0f,
                                             juce::Colour (0xff0b0d12), 0.0f, h - 18.0f, false));
    g.fillPath (card);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffebaa), 0.0f, 18.0f,
                                             juce::Colour (0xffb8860b), 0.0f, h - 18.0f, false));
    g.strokePath (card, juce::PathStrokeType (1.8f));
    g.setColour (juce::Colour (0x30ffd700));
    g.drawRoundedRectangle (24.0f, 24.0f, juce::jmax (w - 48.0f, 0.0f), juce::jmax (h - 48.0f, 0.0f), 9.0f, 1.0f);

    // The three dice at the left: the D20 above, the D4 and D6 below it.
    const auto cy = (h - 36.0f) / 2.0f + 19.0f;
    const juce::Colour iconShadow { 0x55000000 };
    // The D20 stands midway between the two lower dice, as 92 is the mean of 65 and 119.
    drawPolyhedralDie (g, 20, 92.0f, cy - 23.0f, 24.0f, dieColoursFor (20), iconShadow, 1.0f);
    drawPolyhedralDie (g, 4, 65.0f, cy + 22.0f, 20.0f, dieColoursFor (4), iconShadow, 1.2f);
    drawPolyhedralDie (g, 6, 119.0f, cy + 22.0f, 20.0f, dieColoursFor (6), iconShadow, 1.2f);

    // The text column: title, rule, sentence and footer, centred as one block.
    const auto textX = 162.0f;
    // Ends the column at w - 48, 30 pixels inside the card's right edge. A width of 560 gives 350
    // pixels of text.
    const auto textW = w - 210.0f;
    juce::TextLayout sentence;
    // Laid out before anything in the column is drawn, because the wrapped height decides where
    // the whole block starts. The layout width is kept at 1 or more for a very narrow card.
    sentence.createLayout (makeSentence (fx1On, fx2On), juce::jmax (textW, 1.0f));
    const auto sentenceH = sentence.getHeight();
    // The 72 pixels are everything but the sentence: 42 above it, a gap of 12 below and 18 for the
    // footer. With h = 200 and a sentence 38 high, top is 45 and the footer ends at 155, leaving
    // 45 on both sides.
    const auto top = (h - 36.0f) / 2.0f + 18.0f - (sentenceH + 72.0f) / 2.0f;

    const juce::String title ("WANT THE FX IN YOUR DICE ROLLS?");
    g.setFont (makeFont (19.5f, juce::Font::bold).withExtraKerningFactor (0.035f));
    g.setColour (juce::Colour (0xdd000000));
    drawFittedLines (g, title, juce::Rectangle<float> (textX + 1.0f, top + 1.0f, textW, 26.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.85f);
    g.setColour (brightGoldColour);
    drawFittedLines (g, title, juce::Rectangle<float> (textX, top, textW, 26.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1, 0.85f);

    // The rule fades in from nothing at the left to 80 % gold at the right; the gradient needs the
    // same x range as the rectangle filled below.
    g.setGradientFill (juce::ColourGradient (brightGoldColour.withAlpha (0.0f), textX, 0.0f,
                                             brightGoldColour.withAlpha (0.8f), textX + textW, 0.0f, false));
    g.fillRect (juce::Rectangle<float> (textX, top + 33.0f, textW, 1.2f));

    // Each text's box is asked of the clip region before it is drawn, as every text drawing does.
    const juce::Rectangle<float> sentenceBox (textX, top + 42.0f, textW, sentenceH);
    const juce::Rectangle<float> footerBox (textX, top + 54.0f + sentenceH, textW, 18.0f);
    // The box is rounded outwards to whole pixels, so a sentence that only partly touches a pixel
    // of the clip region is still drawn.
    if (g.clipRegionIntersects (sentenceBox.getSmallestIntegerContainer()))
        sentence.draw (g, sentenceBox);
    // The footer's text is built only when its box needs painting.
    if (g.clipRegionIntersects (footerBox.getSmallestIntegerContainer()))
        makeFooter().draw (g, footerBox);

    g.setColour (juce::Colour (0x80ffd700));
    // The cross is only a sign, two diagonals of a 9-pixel square: mouseDown ignores the position,
    // so it needs no hit area of its own.
    g.drawLine (w - 42.0f, 32.0f, w - 33.0f, 41.0f, 1.3f);
    g.drawLine (w - 33.0f, 32.0f, w - 42.0f, 41.0f, 1.3f);
}
