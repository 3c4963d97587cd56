/*
 * Checks a view that shows two effect chips in three columns: its geometry, hit areas, clicks,
 * drags, repaints, tooltips and pixels. A small rig builds the view, feeds it a state and logs its
 * callbacks as text, so a test can send mouse events and then compare the log with the view's own
 * fields. Press, drag and release have to be sent in that order, because the effect of a release
 * depends on where the press was and whether a drag had begun.
 */
#include "SignalPathView.h"

#include "Palette.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int viewWidth = 600, viewHeight = 90;
// colW = (600 - 26) / 3; columns DRY, REVERB, BOTH start at 7, 7 + colW + 6, 7 + 2 (colW + 6).
constexpr float colW = (600.0f - 26.0f) / 3.0f;
// Counts columns from the left; the centres come out at about 102.7, 300 and 497.3.
float columnCentre (int column) { return 7.0f + (float) column * (colW + 6.0f) + colW / 2.0f; }

// Builds a chip state with defaults for what a test doesn't vary. place is not a column index: 1
// is the left column, 0 the middle and 2 the right.
FxChipState chip (bool on, int place, int type = 0, int style = 0, float light = 0.5f, bool locked = false)
{
    FxChipState s;
    s.isOn = on;
    s.place = place;
    s.fxType = type;
    s.style = style;
    s.light = light;
    s.isLocked = locked;
    return s;
}

// Holds the view together with a log of its callbacks. The lambdas capture this, so a rig has to
// stay where it was built; in a copy they would still write to the old object.
struct PathRig
{
    FxSignalPathComponent view;
    std::vector<juce::String> calls;

    PathRig (FxChipState fx1, FxChipState fx2, bool parallel = false, int selected = 0)
    {
        view.setBounds (0, 0, viewWidth, viewHeight);
        // The state is set before the callbacks are hooked up, so nothing it might trigger can
        // reach the log.
        view.setState (fx1, fx2, parallel, selected);
        view.onChipClicked = [this] (int slot) { calls.push_back ("chip " + juce::String (slot)); };
        view.onLightClicked = [this] (int slot) { calls.push_back ("light " + juce::String (slot)); };
        // The slot comes first and the place second, so "place 0 1" is FX 1 moved to DRY. Slots
        // count from 0, the names on screen from 1.
        view.onPlaceChanged = [this] (int slot, int place) { calls.push_back ("place " + juce::String (slot) + " " + juce::String (place)); };
        view.onSerialParallelToggled = [this] { calls.push_back ("serpar"); };
    }

    juce::Point<float> chipCentre (int slot) const { return view.getChipBounds (slot).getCentre(); }
};
} // namespace

TEST (SignalPathView, ColumnsAndChipsSitWhereTheGeometrySays)
{
    PathRig rig (chip (true, 1), chip (true, 0));
    EXPECT_FLOAT_EQ (rig.view.getColumnWidth(), colW);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ (rig.view.getColumnBounds (column), juce::Rectangle<float> (7.0f + (float) column * (colW + 6.0f), 4.0f, colW, 82.0f));

    // Place 1 (dry) is the left column, place 0 (reverb) the middle one; chips are 100 x 30, top H/2 - 14.
    EXPECT_EQ (rig.view.getChipBounds (0), juce::Rectangle<float> (columnCentre (0) - 50.0f, 31.0f, 100.0f, 30.0f));
    // Place 0 is centred at x 300, so this chip spans 250 to 350, and its top is 90 / 2 - 14 = 31.
    EXPECT_EQ (rig.view.getChipBounds (1), juce::Rectangle<float> (columnCentre (1) - 50.0f, 31.0f, 100.0f, 30.0f));

    // Sharing the BOTH column: 68 left and right of its centre, the switch centred between them.
    rig.view.setState (chip (true, 2), chip (true, 2), false, 0);
    EXPECT_FLOAT_EQ (rig.view.getChipBounds (0).getCentreX(), columnCentre (2) - 68.0f);
    EXPECT_FLOAT_EQ (rig.view.getChipBounds (1).getCentreX(), columnCentre (2) + 68.0f);
    // The switch's middle, 38 + 8 = 46, is level with that of the chips, 31 + 15.
    EXPECT_EQ (rig.view.getSwitchBounds(), juce::Rectangle<float> (columnCentre (2) - 14.0f, 38.0f, 28.0f, 16.0f));

    // The light: within 9 of (chip x + 12, chip middle).
    const auto c0 = rig.view.getChipBounds (0);
    EXPECT_TRUE (rig.view.isOverLight (0, { c0.getX() + 12.0f + 9.0f, c0.getCentreY() }));
    EXPECT_FALSE (rig.view.isOverLight (0, { c0.getX() + 12.0f + 9.1f, c0.getCentreY() }));
}

TEST (SignalPathView, DropsMoveAChipOnlyInsideTheGrownArea)
{
    struct Case
    {
        juce::Point<float> drop;
        int expectedPlace; // -1: nothing happens
    };
    const float W = (float) viewWidth, H = (float) viewHeight;
    // The drop area is the view grown by 12 px at the sides and by 8 above and below. It is half
    // open, as JUCE rectangles are: -8.0 at the top still counts, H + 8.0 at the bottom does not.
    // A drop in a margin goes to the nearest column, so x 611.9 means BOTH. The chip's own column
    // makes no call, and BOTH accepts the chip although the other one is already there.
    const Case cases[] = {
        { { -11.9f, 45.0f }, 1 },           // left margin counts as DRY
        { { -12.1f, 45.0f }, -1 },          // beyond the margin
        { { W + 11.9f, 45.0f }, 2 },        // right of BOTH
        { { W + 12.0f, 45.0f }, -1 },
        { { 100.0f, -8.0f }, 1 },
        { { 100.0f, -8.1f }, -1 },
        { { 100.0f, H + 7.9f }, 1 },
        { { 100.0f, H + 8.0f }, -1 },
        { { columnCentre (1) + 60.0f, 75.0f }, -1 }, // its own column
        { { columnCentre (2) + 40.0f, 80.0f }, 2 },
    };
    for (const auto& c : cases)
    {
        // A new rig per row, since a successful drop changes the chip's place and fills the log.
        PathRig rig (chip (true, 0), chip (false, 2));
        uitest::drag (rig.view, rig.chipCentre (0), c.drop);
        const bool moved = c.expectedPlace >= 0;
        EXPECT_EQ (rig.view.chips[0].place, moved ? c.expectedPlace : 0) << c.drop.toString();
        ASSERT_EQ (rig.calls.size(), moved ? 1u : 0u) << c.drop.toString();
        if (moved)
        {
            EXPECT_EQ (rig.calls[0], "place 0 " + juce::String (c.expectedPlace));
        }
        // The press has to be cleared after a refused drop too, or setState would go on ignoring
        // updates as it does while a chip is held.
        EXPECT_EQ (rig.view.pressedChip, -1);
        EXPECT_FALSE (rig.view.isDragging);
    }
}

TEST (SignalPathView, ShortPressIsAClickWhereverReleasedAndThePressPointPicksLightOrChip)
{
    PathRig rig (chip (true, 0), chip (true, 1));
    const auto c1 = rig.view.getChipBounds (1);
    const juce::Point<float> light (c1.getX() + 12.0f, c1.getCentreY());
    const juce::Point<float> body (c1.getX() + 70.0f, c1.getCentreY());

    for (const auto& start : { light, body })
    {
        rig.view.mouseDown (uitest::makeMouseEvent (rig.view, start, uitest::leftButton()));
        // 4 px from the press is still too little to start a drag. The release at (590, 85) is
        // over the BOTH column, yet it counts as a click because no drag had begun.
        rig.view.mouseDrag (uitest::makeMouseEvent (rig.view, start + juce::Point<float> (4.0f, 0.0f), uitest::leftButton(), 1, true, start));
        EXPECT_FALSE (rig.view.isDragging);
        rig.view.mouseUp (uitest::makeMouseEvent (rig.view, { 590.0f, 85.0f }, {}, 1, true, start));
    }
    // Both rounds ended at the same release point, so the press point alone decides between the
    // two callbacks.
    EXPECT_EQ (rig.calls, (std::vector<juce::String> { "light 1", "chip 1" }));
    EXPECT_EQ (rig.view.chips[1].place, 1);

    // A press on an empty column does nothing at all.
    uitest::click (rig.view, { columnCentre (2), 20.0f });
    EXPECT_EQ (rig.calls.size(), 2u);
}

TEST (SignalPathView, SwitchActsOnlyWhenBothChipsShareAPlaceAndIsHiddenWhileDragging)
{
    PathRig apart (chip (true, 0), chip (true, 2));
    // The view returns switch bounds even while the chips are apart, so the test can click that
    // very spot and show that it does nothing.
    const auto where = apart.view.getSwitchBounds().getCentre();
    EXPECT_FALSE (apart.view.isOverSwitch (where));
    uitest::click (apart.view, where);
    EXPECT_FALSE (apart.view.isParallel);
    EXPECT_TRUE (apart.calls.empty());

    PathRig together (chip (true, 0), chip (true, 0));
    const auto sw = together.view.getSwitchBounds();
    EXPECT_FALSE (together.view.isOverSwitch ({ sw.getX() - 3.1f, sw.getCentreY() }));
    // The switch spans x 286 to 314 and y 38 to 54, so this click at (283, 35) is the outermost
    // corner that still hits.
    uitest::click (together.view, { sw.getX() - 3.0f, sw.getY() - 3.0f }); // hit area grown by 3, edges inclusive
    EXPECT_TRUE (together.view.isParallel);
    EXPECT_EQ (together.calls, (std::vector<juce::String> { "serpar" }));

    const auto idle = uitest::renderComponent (together.view, 2.0f);
    uitest::writeSnapshot (idle, "widgets/signal_path_shared_par");
    // The probe at x 289 lies inside the left end of the switch; the same spot must lose this
    // colour once a drag hides the switch.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (idle, sw.getCentreX() - 11.0f, sw.getCentreY(), 2.0f), juce::Colour (0xff0f2d2eu), 10));

    together.view.mouseDown (uitest::makeMouseEvent (together.view, together.chipCentre (1), uitest::leftButton()));
    together.view.mouseDrag (uitest::makeMouseEvent (together.view, { 80.0f, 50.0f }, uitest::leftButton(), 1, true, together.chipCentre (1)));
    // Stops the test here if no drag has begun, since the image and the drop checked below depend
    // on it.
    ASSERT_TRUE (together.view.isDragging);
    const auto dragging = uitest::renderComponent (together.view, 2.0f);
    uitest::writeSnapshot (dragging, "widgets/signal_path_dragging");
    EXPECT_FALSE (uitest::isNear (uitest::pixelAt (dragging, sw.getCentreX() - 11.0f, sw.getCentreY(), 2.0f), juce::Colour (0xff0f2d2eu), 10));
    // The DRY column under the mouse is tinted with FX 2's accent.
    const auto tint = uitest::pixelAt (dragging, 20.0f, 75.0f, 2.0f);
    // The test asks just for green and blue above 0x25, or 37, instead of one exact blend of
    // accent and background.
    EXPECT_GT (tint.getGreen(), 0x25);
    EXPECT_GT (tint.getBlue(), 0x25);
    together.view.mouseUp (uitest::makeMouseEvent (together.view, { 80.0f, 50.0f }, {}, 1, true, together.chipCentre (1)));
    // The log still holds the earlier "serpar", so the last entry alone is compared.
    EXPECT_EQ (together.calls.back(), "place 1 1");
}

TEST (SignalPathView, StateUpdatesRepaintOnlyWhatChangedAndWaitWhileAChipIsPressed)
{
    // 0.25 + 2^-8 lies within 0.004 exactly; 0.255 does not.
    PathRig rig (chip (true, 0, 4, 1, 0.25f), chip (false, 1, 8, 0, 0.5f));
    // Attached after the rig has set its first state, so the count starts at 0. It adds up through
    // the test, which is why later steps expect 1 and then 2.
    auto& repaints = uitest::recordRepaints (rig.view);

    rig.view.setState (chip (true, 0, 4, 1, 0.25390625f), chip (false, 1, 8, 0, 0.9f), false, 0);
    EXPECT_EQ (repaints.count(), 0) << "light moves of 0.004 or less, and lights of chips that are off, are ignored";
    EXPECT_FLOAT_EQ (rig.view.chips[1].light, 0.5f);

    // A difference of 0.005 passes the limit. A light that changes alone repaints an 18 px square
    // round itself, here about (253, 37) to (271, 55), and not the whole view.
    rig.view.setState (chip (true, 0, 4, 1, 0.255f), chip (false, 1, 8, 0, 0.9f), false, 0);
    ASSERT_EQ (repaints.count(), 1);
    const auto c0 = rig.view.getChipBounds (0);
    EXPECT_EQ (repaints.areas[0],
               juce::Rectangle<float> (18.0f, 18.0f).withCentre ({ c0.getX() + 12.0f, c0.getCentreY() }).getSmallestIntegerContainer());

    // The style goes from 1 to 2, which affects more than the light, so the whole view repaints.
    rig.view.setState (chip (true, 0, 4, 2, 0.255f), chip (false, 1, 8, 0, 0.9f), false, 0);
    ASSERT_EQ (repaints.count(), 2);
    EXPECT_EQ (repaints.areas[1], rig.view.getLocalBounds());
    EXPECT_FLOAT_EQ (rig.view.chips[1].light, 0.9f) << "a full update stores every light";

    // The chip stays held from here on. The next setState differs in places, types and the
    // parallel flag, yet none of it is taken over, so the chip can't be moved away under the
    // pointer. The press itself adds no repaint either.
    rig.view.mouseDown (uitest::makeMouseEvent (rig.view, rig.chipCentre (0), uitest::leftButton()));
    rig.view.setState (chip (false, 2, 0, 0, 0.0f), chip (true, 2, 0, 0, 0.0f), true, 1);
    EXPECT_EQ (rig.view.chips[0].place, 0);
    EXPECT_FALSE (rig.view.isParallel);
    EXPECT_EQ (repaints.count(), 2);
}

TEST (SignalPathView, TooltipsFollowWhatIsHovered)
{
    // Both chips share the REVERB column, which makes the switch active and so gives it a tooltip.
    PathRig rig (chip (true, 0), chip (true, 0));
    const auto c1 = rig.view.getChipBounds (1);
    const auto sw = rig.view.getSwitchBounds();

    EXPECT_TRUE (rig.view.getTooltip().startsWith ("Where each FX plays"));
    // This point is over the light, its chip and the column at once; the smallest target decides
    // the text.
    uitest::mouseMove (rig.view, { c1.getX() + 12.0f, c1.getCentreY() });
    EXPECT_EQ (rig.view.getTooltip(), "Switch FX 2 on or off");
    uitest::mouseMove (rig.view, { c1.getX() + 60.0f, c1.getCentreY() });
    EXPECT_EQ (rig.view.getTooltip(), "FX 2: click to edit it, drag it to another place");
    uitest::mouseMove (rig.view, sw.getCentre());
    EXPECT_TRUE (rig.view.getTooltip().startsWith ("SER: FX 1 plays into FX 2.  PAR: they play side by side.\n"));
    uitest::mouseMove (rig.view, { columnCentre (0), 15.0f });
    // The tooltip array is indexed by place, so the left column uses entry 1.
    EXPECT_EQ (rig.view.getTooltip(), juce::String (fxPlaceButtonTooltips[1]) + "\nDrag FX 1 or FX 2 into this box to apply it here.");
    uitest::mouseExit (rig.view, { -50.0f, 0.0f });
    EXPECT_EQ (rig.view.hoveredPlace, -1);
    EXPECT_TRUE (rig.view.getTooltip().startsWith ("Where each FX plays"));
}

TEST (SignalPathView, RendersChipsWithLightsNamesAndLocks)
{
    // FX 1 is on, locked and in BOTH; FX 2 is off and in DRY. That leaves REVERB empty for the
    // last check.
    PathRig rig (chip (true, 2, 4, 1, 1.0f, true), chip (false, 1, 11, 3, 0.0f), false, 0);
    const auto image = uitest::renderComponent (rig.view, 2.0f);
    uitest::writeSnapshot (image, "widgets/signal_path_idle");

    const auto c0 = rig.view.getChipBounds (0);
    // A full light draws the core halfway to white; the padlock is gold at (x + 52, y + 3.5).
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, c0.getX() + 12.0f, c0.getCentreY(), 2.0f),
                                 fx1AccentColour.interpolatedWith (juce::Colours::white, 0.5f), 20));
    // The area holds about 361 pixels at scale 2, of which more than 20 must be near gold. A count
    // depends less on antialiased edges than a single probe would.
    EXPECT_GT (uitest::countPixelsNear (image, { c0.getX() + 52.0f, c0.getY() + 3.5f, 9.5f, 9.5f }, 2.0f, juce::Colour (0xffffd700u), 40), 20);
    // The REVERB column holds no chip: it shows its dashed outline and the invitation to drop.
    EXPECT_GT (uitest::countPixels (image, { columnCentre (1) - 40.0f, 39.0f, 80.0f, 14.0f }, 2.0f,
                                    [] (juce::Colour c) { return c.getBrightness() > 0.25f; }), 10);
}
