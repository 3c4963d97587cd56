/*
 * Paints a strip of three place columns with one chip per FX slot and turns mouse input into
 * clicks, drags and switch toggles. The geometry helpers work out each rectangle from the
 * component's size and the chips' places, and both painting and hit testing call them, so what is
 * drawn and what reacts stay aligned. A chip gesture runs through mouseDown, which records the
 * press, mouseDrag, which promotes it to a drag, and mouseUp, which decides the outcome and fires
 * a callback. Place numbers and column numbers differ: signalPathColumnOrder swaps 0 and 1 and
 * therefore converts in both directions. The hover fields feed the cursor, the tooltip and the
 * highlights.
 */
#include "SignalPathView.h"

#include "FittedText.h"
#include "Fonts.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float chipWidth = 100.0f, chipHeight = 30.0f;
// Two chips in one column sit this far left and right of its centre. Their centres are then 136
// apart, which leaves a 36 px gap between 100 px chips: room for the 28 px switch with 4 px on
// either side. Change these sizes together.
constexpr float sharedPlaceShift = 68.0f;
constexpr float lightRadius = 9.0f;
constexpr int dragThreshold = 5;
// Smallest change of light level that is worth a repaint.
constexpr float lightEpsilon = 0.004f;

// Keeps a place usable as an index into the three-entry tables: 5 becomes 2 and -1 becomes 0.
int clampPlace (int place) { return juce::jlimit (0, 2, place); }

// createDashedStroke yields the outline of the dashes as a closed shape, already thickened, so the
// result is filled rather than stroked. The pattern alternates dash and gap lengths, and its count
// must stay even.
void strokeDashedRoundedRect (juce::Graphics& g, juce::Rectangle<float> r, float corner, float dash, float gap, float thickness)
{
    juce::Path outline, dashed;
    outline.addRoundedRectangle (r, corner);
    const float pattern[] = { dash, gap };
    juce::PathStrokeType (thickness).createDashedStroke (dashed, outline, pattern, 2);
    g.fillPath (dashed);
}
} // namespace

FxSignalPathComponent::FxSignalPathComponent()
{
    // This general text is the fallback; getTooltip returns it when neither a chip, the switch nor
    // a place is hovered.
    setTooltip ("Where each FX plays: drag FX 1 or FX 2 into DRY, REVERB or BOTH.\n"
                "Click an FX to edit it, click its light to switch it on or off.");
}

//==================================================================================================
float FxSignalPathComponent::getColumnWidth() const { return ((float) getWidth() - 26.0f) / 3.0f; }

// Takes a column counted from the left, not a place. The 26 px taken off in getColumnWidth are two
// 7 px margins and two 6 px gaps. At a width of 626 each column is 200 wide, the columns start at
// 7, 213 and 419, and the last ends at 619, 7 px short of the edge.
juce::Rectangle<float> FxSignalPathComponent::getColumnBounds (int column) const
{
    const float colW = getColumnWidth();
    return { 7.0f + (float) column * (colW + 6.0f), 4.0f, colW, (float) getHeight() - 8.0f };
}

bool FxSignalPathComponent::chipsSharePlace() const { return clampPlace (chips[0].place) == clampPlace (chips[1].place); }

// Gives the resting position of a chip, even while it is being dragged, because its place changes
// only on release. Both chips shift sideways as soon as they share a place, so moving one chip
// also moves the other's rectangle.
juce::Rectangle<float> FxSignalPathComponent::getChipBounds (int slot) const
{
    // Any slot other than 1 is read as 0, so the array index stays in range.
    slot = slot == 1 ? 1 : 0;
    float centreX = getColumnBounds (signalPathColumnOrder[(size_t) clampPlace (chips[slot].place)]).getCentreX();
    if (chipsSharePlace())
        centreX += slot == 0 ? -sharedPlaceShift : sharedPlaceShift;
    return { centreX - chipWidth / 2.0f, (float) getHeight() / 2.0f - 14.0f, chipWidth, chipHeight };
}

bool FxSignalPathComponent::isOverLight (int slot, juce::Point<float> point) const
{
    const auto chip = getChipBounds (slot);
    // The centre, 12 px in from the chip's left edge, must match the light position in drawChip
    // and the repaint area in setState. The 9 px radius is larger than the drawn 8 px dot, which
    // makes it easier to hit.
    return point.getDistanceFrom ({ chip.getX() + 12.0f, chip.getCentreY() }) <= lightRadius;
}

int FxSignalPathComponent::getChipAt (juce::Point<float> point) const
{
    for (int slot = 0; slot < 2; ++slot)
        if (getChipBounds (slot).contains (point))
            return slot;
    return -1;
}

// Returns the place under a point, or -1 when it lies outside the strip. A margin of 12 px at the
// sides and 8 px above and below still counts, so a slightly overshot drop lands in the nearest
// column.
int FxSignalPathComponent::getPlaceAt (juce::Point<float> point) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    if (point.x < -12.0f || point.y < -8.0f || point.x >= W + 12.0f || point.y >= H + 8.0f)
        return -1;
    // Subtracting 4 rather than the 7 px margin puts each boundary in the middle of a gap. With
    // 200 px columns the first one ends at 207, the second starts at 213, and the result changes
    // at x = 210. Points in the left margin floor to -1, which the limit turns into 0.
    const int column = juce::jlimit (0, 2, (int) std::floor ((point.x - 4.0f) / (getColumnWidth() + 6.0f)));
    return signalPathColumnOrder[(size_t) column];
}

juce::Rectangle<float> FxSignalPathComponent::getSwitchBounds() const
{
    // Measured from slot 0, the left chip of a pair, so the rectangle is meaningful only while
    // chipsSharePlace() holds.
    const auto chip = getChipBounds (0);
    return { chip.getRight() + 4.0f, chip.getCentreY() - 8.0f, 28.0f, 16.0f };
}

bool FxSignalPathComponent::isOverSwitch (juce::Point<float> point) const
{
    // The 3 px of extra reach stays inside the 4 px left free on each side, so the switch and the
    // chips never claim the same point.
    return chipsSharePlace() && getSwitchBounds().expanded (3.0f).contains (point);
}

//==================================================================================================
void FxSignalPathComponent::setState (const FxChipState& fx1, const FxChipState& fx2, bool parallel, int selected)
{
    // An update that arrives during a press is dropped, not queued, so the owner has to push the
    // state again after the release.
    if (pressedChip >= 0)
        return; // a pressed or dragged chip never jumps

    const FxChipState incoming[2] = { fx1, fx2 };
    // The light level is left out of this comparison so that a change in brightness alone takes
    // the cheaper path below instead of repainting the whole strip.
    auto sameApartFromLight = [] (const FxChipState& a, const FxChipState& b) {
        return a.isOn == b.isOn && a.place == b.place && a.fxType == b.fxType && a.style == b.style && a.isLocked == b.isLocked;
    };

    if (! sameApartFromLight (incoming[0], chips[0]) || ! sameApartFromLight (incoming[1], chips[1])
        || parallel != isParallel || selected != selectedSlot)
    {
        chips[0] = incoming[0];
        chips[1] = incoming[1];
        isParallel = parallel;
        selectedSlot = selected;
        repaint();
        return;
    }

    for (int slot = 0; slot < 2; ++slot)
    {
        // The comparison is with the last level accepted, so slow drift still gets through: from
        // 0.500, an incoming 0.503 is skipped, but a following 0.506 is stored and painted. A chip
        // that is off is skipped because its light is drawn without using the level.
        if (! incoming[slot].isOn || std::abs (incoming[slot].light - chips[slot].light) <= lightEpsilon)
            continue;
        chips[slot].light = incoming[slot].light;
        const auto chip = getChipBounds (slot);
        // The 18 px square covers the 14 px glow with a little to spare; a larger glow in drawChip
        // needs a larger square here.
        repaint (juce::Rectangle<float> (18.0f, 18.0f).withCentre ({ chip.getX() + 12.0f, chip.getCentreY() }).getSmallestIntegerContainer());
    }
}

// Finds the one thing under the pointer, trying chip, then switch, then place, so hoveredPlace is
// set only over free column space. Cursor and repaint are touched only when the result differs
// from the stored one.
void FxSignalPathComponent::updateHover (juce::Point<float> point)
{
    const int chip = getChipAt (point);
    bool light = false, overSwitch = false;
    int place = -1;
    if (chip >= 0)
        light = isOverLight (chip, point);
    else if (isOverSwitch (point))
        overSwitch = true;
    else
        place = getPlaceAt (point);

    if (chip == hoveredChip && light == isLightHovered && overSwitch == isSwitchHovered && place == hoveredPlace)
        return;

    hoveredChip = chip;
    isLightHovered = light;
    isSwitchHovered = overSwitch;
    hoveredPlace = place;
    if (light || overSwitch)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (chip >= 0)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void FxSignalPathComponent::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position);
}

void FxSignalPathComponent::mouseExit (const juce::MouseEvent&)
{
    if (hoveredChip < 0 && ! isSwitchHovered && hoveredPlace < 0)
        return;
    // The cursor is left as it is: any point inside the strip yields a chip, the switch or a
    // place, so the next move differs from these cleared values and updateHover sets the cursor
    // again.
    hoveredChip = -1;
    isLightHovered = false;
    isSwitchHovered = false;
    hoveredPlace = -1;
    repaint();
}

void FxSignalPathComponent::mouseDown (const juce::MouseEvent& e)
{
    pressedChip = -1;
    isDragging = false;

    if (isOverSwitch (e.position))
    {
        // The switch acts on the press, not on the release. The local copy flips at once for
        // display, and a later setState with another value overrides it. Returning with
        // pressedChip at -1 makes mouseDrag and mouseUp ignore the rest of this gesture.
        isParallel = ! isParallel;
        if (onSerialParallelToggled)
            onSerialParallelToggled();
        repaint();
        return;
    }

    const int chip = getChipAt (e.position);
    if (chip < 0)
        return;
    pressedChip = chip;
    pressedOnLight = isOverLight (chip, e.position);
    // Remembers where inside the chip it was grabbed, so the dragged chip stays under the pointer
    // at that spot instead of jumping to its corner.
    dragOffset = e.position - getChipBounds (chip).getTopLeft();
    dragPosition = e.position;
}

void FxSignalPathComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (pressedChip < 0)
        return;
    if (! isDragging)
    {
        // Movement below 5 px still counts as a click. Once isDragging is set it stays set until
        // release, so bringing the chip back to its start does not turn the gesture into a click.
        if (e.getDistanceFromDragStart() < dragThreshold)
            return;
        isDragging = true;
    }
    dragPosition = e.position;
    repaint();
}

void FxSignalPathComponent::mouseUp (const juce::MouseEvent& e)
{
    const int chip = pressedChip;
    // Cleared before any callback runs, because setState ignores updates while a chip is pressed,
    // and a callback may push new state straight away.
    pressedChip = -1;
    if (chip < 0)
        return;

    if (isDragging)
    {
        isDragging = false;
        const int place = getPlaceAt (e.position);
        // A drop outside the strip or on the chip's current place changes nothing and fires no
        // callback. Otherwise the local place is updated first, so the chip rests in its new
        // column without waiting for the owner.
        if (place >= 0 && place != chips[chip].place)
        {
            chips[chip].place = place;
            if (onPlaceChanged)
                onPlaceChanged (chip, place);
        }
    }
    else if (pressedOnLight)
    {
        if (onLightClicked)
            onLightClicked (chip);
    }
    else if (onChipClicked)
    {
        onChipClicked (chip);
    }

    // Hover was not tracked during the drag and the chips may have moved, so it is worked out
    // again here. This runs after the callbacks, which therefore must not delete the component.
    updateHover (e.position);
    repaint();
}

juce::String FxSignalPathComponent::getTooltip()
{
    if (isSwitchHovered)
        return "SER: FX 1 plays into FX 2.  PAR: they play side by side.\n"
               "Click to switch (it matters when both FX sit in the same place).";
    if (hoveredChip >= 0)
    {
        const juce::String slotNumber (hoveredChip + 1);
        return isLightHovered ? "Switch FX " + slotNumber + " on or off"
                              : "FX " + slotNumber + ": click to edit it, drag it to another place";
    }
    if (hoveredPlace >= 0)
        return juce::String (fxPlaceButtonTooltips[(size_t) clampPlace (hoveredPlace)])
               + "\nDrag FX 1 or FX 2 into this box to apply it here.";
    return juce::SettableTooltipClient::getTooltip();
}

//==================================================================================================
void FxSignalPathComponent::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const juce::Rectangle<float> background (0.5f, 0.5f, std::max (W - 1.0f, 0.0f), std::max (H - 1.0f, 0.0f));
    g.setColour (juce::Colour (0xff0a0d13u));
    g.fillRoundedRectangle (background, 8.0f);
    g.setColour (juce::Colour (0x47d4af37u));
    g.drawRoundedRectangle (background, 8.0f, 1.0f);

    // -1 matches no column, so nothing is highlighted without a drag or when the pointer is
    // outside the strip.
    const int dropTarget = isDragging ? getPlaceAt (dragPosition) : -1;
    const int draggedChip = isDragging ? pressedChip : -1;
    // Without a drag this passes slot -1, which getFxSlotAccentColour has to accept; the colour is
    // then not used.
    const auto draggedAccent = getFxSlotAccentColour (draggedChip);
    const float colW = getColumnWidth();

    // p is a place, not a column, so the tables for labels, colours and descriptions take it
    // directly and only the bounds need signalPathColumnOrder. The columns are painted in the
    // order REVERB, DRY, BOTH.
    for (int p = 0; p < 3; ++p)
    {
        const auto column = getColumnBounds (signalPathColumnOrder[(size_t) p]);
        const float x = column.getX();
        int n = 0;
        // Counts only resting chips, so the column a lone chip is being dragged out of already
        // looks empty.
        for (int slot = 0; slot < 2; ++slot)
            if (slot != draggedChip && clampPlace (chips[slot].place) == p)
                ++n;

        if (p == dropTarget)
        {
            // The cast picks the overload that takes alpha as a byte from 0 to 255, here about 16
            // percent; a plain int would be ambiguous with the float overload.
            g.setColour (draggedAccent.withAlpha ((juce::uint8) 41));
            g.fillRoundedRectangle (column, 6.0f);
            g.setColour (draggedAccent);
            g.drawRoundedRectangle (column, 6.0f, 1.6f);
        }
        else
        {
            g.setColour (juce::Colour (0xff121722u));
            g.fillRoundedRectangle (column, 6.0f);
            if (n > 0)
            {
                g.setColour (juce::Colour (0x4494a3b8u));
                g.drawRoundedRectangle (column, 6.0f, 1.0f);
            }
            else
            {
                g.setColour (juce::Colour (0x5594a3b8u));
                strokeDashedRoundedRect (g, column, 6.0f, 4.0f, 3.0f, 1.0f);
            }
        }

        g.setFont (makeFont (11.0f, juce::Font::bold));
        g.setColour (juce::Colour (signalPathColumnColours[(size_t) p]));
        g.drawText (fxTargetLabels[(size_t) p], juce::Rectangle<int> (juce::roundToInt (x), 8, juce::roundToInt (colW), 15),
                    juce::Justification::centred, true);

        g.setFont (makeFont (9.5f, juce::Font::italic));
        g.setColour (juce::Colour (0xaa94a3b8u));
        drawFittedLines (g, signalPathPlaceDescriptions[(size_t) p],
                          juce::Rectangle<int> (juce::roundToInt (x + 6.0f), juce::roundToInt (H - 23.0f), juce::roundToInt (colW - 12.0f), 14),
                          juce::Justification::centred, 1, 0.85f);

        // The hint is left out in the dragged chip's home column, where the dashed ghost of the
        // chip would cover it.
        const bool isDraggedChipHome = draggedChip >= 0 && clampPlace (chips[draggedChip].place) == p;
        if (n == 0 && p != dropTarget && ! isDraggedChipHome)
        {
            g.setFont (makeFont (9.0f, juce::Font::italic));
            g.setColour (juce::Colour (0x6694a3b8u));
            g.drawText ("drag an FX here", juce::Rectangle<int> (juce::roundToInt (x), juce::roundToInt (H / 2.0f - 6.0f), juce::roundToInt (colW), 14),
                        juce::Justification::centred, true);
        }
    }

    if (! isDragging && chipsSharePlace())
    {
        const auto sw = getSwitchBounds();
        g.setColour (juce::Colour (isParallel ? 0xff0f2d2eu : 0xff1f1c14u));
        g.fillRoundedRectangle (sw, 4.0f);
        g.setColour (isSwitchHovered ? juce::Colours::white : juce::Colour (isParallel ? 0xff2dd4bfu : 0xffffd700u));
        g.drawRoundedRectangle (sw, 4.0f, 1.1f);
        g.setFont (makeFont (8.5f, juce::Font::bold));
        g.setColour (juce::Colour (isParallel ? 0xff5eead4u : 0xffffe57fu));
        g.drawText (isParallel ? "PAR" : "SER", sw.toNearestInt(), juce::Justification::centred, false);
    }

    for (int slot = 0; slot < 2; ++slot)
        if (slot != draggedChip)
            drawChip (g, slot, getChipBounds (slot), false);

    // Painted last so that the moving chip lies above the columns and the other chip. The dashed
    // ghost marks the place it keeps if the drop changes nothing.
    if (draggedChip >= 0)
    {
        g.setColour (draggedAccent.withAlpha ((juce::uint8) 128));
        strokeDashedRoundedRect (g, getChipBounds (draggedChip), 6.0f, 3.0f, 3.0f, 1.0f);
        drawChip (g, draggedChip, { dragPosition.x - dragOffset.x, dragPosition.y - dragOffset.y, chipWidth, chipHeight }, true);
    }
}

void FxSignalPathComponent::drawChip (juce::Graphics& g, int slot, juce::Rectangle<float> r, bool isDragged)
{
    const auto& chip = chips[slot];
    const auto accent = getFxSlotAccentColour (slot);
    // No hover highlight during a drag, since the hover fields still describe the moment before it
    // began.
    const bool hovered = slot == hoveredChip && ! isDragging;

    if (isDragged)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 115));
        g.fillRoundedRectangle (r.translated (2.0f, 3.0f), 6.0f);
    }

    if (chip.isOn)
        g.setGradientFill (juce::ColourGradient::vertical (accent.withMultipliedBrightness (0.45f), r.getY(),
                                                           accent.withMultipliedBrightness (0.22f), r.getBottom()));
    else
        g.setColour (juce::Colour (0xff151a22u));
    g.fillRoundedRectangle (r, 6.0f);

    if (slot == selectedSlot)
    {
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (r, 6.0f, 1.8f);
    }
    else
    {
        // Reached only for the unselected slot: the white selection outline takes precedence over
        // the hover and accent colours.
        g.setColour (hovered ? juce::Colour (0xffffe57fu) : (chip.isOn ? accent : juce::Colour (0xff3b4454u)));
        g.drawRoundedRectangle (r, 6.0f, 1.2f);
    }

    const juce::Point<float> light (r.getX() + 12.0f, r.getCentreY());
    if (chip.isOn)
    {
        // Keeps a lit chip visible at level 0: t is then 0.25, giving a glow alpha of 0.1 and a
        // dot 12.5 percent towards white. At level 1 these reach 0.4 and 50 percent.
        const float t = 0.25f + 0.75f * juce::jlimit (0.0f, 1.0f, chip.light);
        g.setColour (accent.withAlpha (0.4f * t));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (light));
        g.setColour (accent.interpolatedWith (juce::Colours::white, 0.5f * t));
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (light));
    }
    else
    {
        const auto core = juce::Rectangle<float> (8.0f, 8.0f).withCentre (light);
        g.setColour (juce::Colour (0xff2a3240u));
        g.fillEllipse (core);
        g.setColour (juce::Colour (0xff566173u));
        g.drawEllipse (core, 0.8f);
    }
    if (hovered && isLightHovered)
    {
        g.setColour (juce::Colour (0xffffe57fu));
        g.drawEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (light), 1.0f);
    }

    g.setFont (makeFont (10.5f, juce::Font::bold));
    g.setColour (chip.isOn ? juce::Colours::white : juce::Colour (0xff94a3b8u));
    g.drawText ("FX " + juce::String (slot + 1),
                juce::Rectangle<int> (juce::roundToInt (r.getX() + 22.0f), juce::roundToInt (r.getY() + 2.0f), 50, 13),
                juce::Justification::centredLeft, true);

    if (chip.isLocked)
        drawPadlockIcon (g, r.getX() + 52.0f, r.getY() + 3.5f, 9.5f, juce::Colour (0xffffd700u));

    if (! chip.isOn)
    {
        g.setFont (makeFont (8.0f, juce::Font::bold));
        g.setColour (juce::Colour (0xff64748bu));
        g.drawText ("OFF", juce::Rectangle<int> (juce::roundToInt (r.getRight() - 30.0f), juce::roundToInt (r.getY() + 2.0f), 26, 13),
                    juce::Justification::centredRight, false);
    }

    const auto name = getFxDisplayName (chip.fxType, chip.style);
    // The width of 74 px is the chip's 100 less 22 for the light and 4 on the right; the rectangle
    // below uses the same figure, so change both together.
    g.setFont (fitFontToWidth (name, r.getWidth() - 26.0f, 9.5f, 8.0f, juce::Font::plain));
    g.setColour (chip.isOn ? accent.brighter (0.45f) : juce::Colour (0xff64748bu));
    drawFittedLines (g, name,
                      juce::Rectangle<int> (juce::roundToInt (r.getX() + 22.0f), juce::roundToInt (r.getY() + 15.0f),
                                            juce::roundToInt (r.getWidth() - 26.0f), 13),
                      juce::Justification::centredLeft, 1, 0.8f);
}
