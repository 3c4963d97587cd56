/*
 * Drives the 3D panner with made-up mouse events and checks what reaches the panX, panY and panZ
 * parameters, which run from -100 to 100. The press decides what a drag edits: the top view sets
 * left/right and front/back, the side view front/back and height, and Shift or the wheel height
 * alone. A recorder attached to the same parameters checks that changes fall inside begin/end
 * gestures. Other tests set the orbit fields directly and render the widget to compare pixels, and
 * the last one covers the target button's two looks.
 */
#include "Palette.h"
#include "PannerWidget.h"
#include "UiTestSupport.h"
#include "WidgetTestRig.h"

#include <gtest/gtest.h>

namespace
{
using uitest::GestureRecorder;

struct PannerTest : ::testing::Test
{
    // The coordinates in the tests assume this size. It puts the top view's centre at (58, 72) and
    // the side view's at (166, 72), with 36.66 pixels from the centre to full travel.
    PannerTest() { panner.setBounds (0, 0, 304, 128); }

    void press (juce::Point<float> p, juce::ModifierKeys mods = uitest::leftButton())
    {
        // The handlers are called directly, so no window or message loop is needed.
        panner.mouseDown (uitest::makeMouseEvent (panner, p, mods));
    }

    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = uitest::leftButton())
    {
        panner.mouseDrag (uitest::makeMouseEvent (panner, p, mods, 1, true));
    }

    void release (juce::Point<float> p) { panner.mouseUp (uitest::makeMouseEvent (panner, p)); }

    void setPan (float x, float y, float z)
    {
        rig.set ("panX", x);
        rig.set ("panY", y);
        rig.set ("panZ", z);
    }

    // Must stay first: the panner and the recorder are built from the rig, and since members are
    // destroyed in reverse order, it also outlives them.
    uitest::ParameterRig rig;
    Vesmer3DPannerWidget panner { rig.apvts };
    GestureRecorder recorder { rig };
};

TEST_F (PannerTest, PressesInTheTopViewPlaceTheSourceInsideTheDisc)
{
    struct Case
    {
        juce::Point<float> at;
        float panX, panY;
    };

    // A press is measured from the centre and divided by 36.66; screen y grows downwards, so a
    // point above the centre is in front. At (100, 30) both parts are 1.146, and scaling the
    // vector back to length 1 leaves 0.707 each. At (76.33, 90.33) they are 0.5 and -0.5, which is
    // inside the disc and kept as is.
    const Case cases[] {
        { { 58.0f, 72.0f }, 0.0f, 0.0f },
        { { 58.0f, 30.0f }, 0.0f, 100.0f },     // (72 - 30) / 36.66 = 1.146, pulled back to 1
        { { 100.0f, 30.0f }, 70.7f, 70.7f },    // outside the disc, back onto it diagonally
        { { 76.33f, 90.33f }, 50.0f, -50.0f },  // inside: right and back
        { { 10.0f, 72.0f }, -100.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Starting away from zero shows that a result of 0 was really written, and that panZ is
        // left alone by the top view.
        setPan (33.0f, 33.0f, 33.0f);
        press (c.at);
        release (c.at);
        EXPECT_NEAR (rig.value ("panX"), c.panX, 0.06f) << c.at.toString();
        EXPECT_NEAR (rig.value ("panY"), c.panY, 0.06f) << c.at.toString();
        EXPECT_EQ (rig.value ("panZ"), 33.0f) << c.at.toString();
        // Mode 0 means that no drag is in progress.
        EXPECT_EQ (panner.getDragMode(), 0);
    }
}

TEST_F (PannerTest, SideViewFrontBackReachShrinksTowardsTheSides)
{
    struct Case
    {
        float panX;
        juce::Point<float> at;
        float panY, panZ;
    };

    // Front/back is limited to sqrt(1 - x²), with x taken from the current panX. At panX 60, a
    // press at 215 asks for 49 / 36.66 = 1.34 and gets 0.8. Height is clamped separately to -1..1,
    // so the third case reaches -100 although front/back is already at its limit.
    const Case cases[] {
        { 100.0f, { 200.0f, 40.0f }, 0.0f, 87.3f },  // fully right: front/back is locked
        { 60.0f, { 215.0f, 72.0f }, 80.0f, 0.0f },   // limit sqrt(1 - 0.36) = 0.8
        { 60.0f, { 117.0f, 125.0f }, -80.0f, -100.0f },
        { 0.0f, { 184.33f, 53.67f }, 50.0f, 50.0f },
    };

    for (const auto& c : cases)
    {
        setPan (c.panX, 10.0f, 10.0f);
        press (c.at);
        release (c.at);
        EXPECT_NEAR (rig.value ("panY"), c.panY, 0.06f) << c.panX << " " << c.at.toString();
        EXPECT_NEAR (rig.value ("panZ"), c.panZ, 0.06f) << c.panX << " " << c.at.toString();
        // The side view reads panX for its limit but must not write it.
        EXPECT_EQ (rig.value ("panX"), c.panX);
    }
}

TEST_F (PannerTest, ShiftDragAndWheelMoveHeightAndStopAtTheLimits)
{
    setPan (0.0f, 0.0f, 0.0f);
    const auto shift = uitest::leftButton (juce::ModifierKeys::shiftModifier);

    press ({ 260.0f, 60.0f }, shift); // Shift works anywhere in the widget
    // Ten pixels up add 15, so a pixel is worth 1.5. Moving back down by five leaves 7.5.
    dragTo ({ 260.0f, 50.0f }, shift);
    EXPECT_NEAR (rig.value ("panZ"), 15.0f, 0.06f);
    dragTo ({ 260.0f, 55.0f }, shift);
    EXPECT_NEAR (rig.value ("panZ"), 7.5f, 0.06f);
    // The pointer may leave the widget during a drag; the height simply stops at 100.
    dragTo ({ 260.0f, -200.0f }, shift);
    EXPECT_EQ (rig.value ("panZ"), 100.0f);
    release ({ 260.0f, -200.0f });

    // Shift pressed during a TOP drag turns it into a height drag from there on.
    setPan (0.0f, 0.0f, 0.0f);
    press ({ 58.0f, 72.0f });
    // Without Shift these ten pixels would have moved panY to about 27. It stays at 0 because the
    // height drag takes over.
    dragTo ({ 58.0f, 62.0f }, shift);
    EXPECT_EQ (rig.value ("panY"), 0.0f);
    EXPECT_NEAR (rig.value ("panZ"), 15.0f, 0.06f);
    release ({ 58.0f, 62.0f });

    rig.set ("panZ", 0.0f);
    // A full wheel unit is worth 45, so 0.5 gives 22.5, and -1 from there gives -22.5.
    uitest::wheel (panner, { 58.0f, 72.0f }, 0.5f);
    EXPECT_NEAR (rig.value ("panZ"), 22.5f, 0.06f);
    uitest::wheel (panner, { 58.0f, 72.0f }, -1.0f);
    EXPECT_NEAR (rig.value ("panZ"), -22.5f, 0.06f);
    // The second of these steps would reach -112.5 and is held at -100; the rest check that it
    // stays there.
    for (int i = 0; i < 5; ++i)
        uitest::wheel (panner, { 58.0f, 72.0f }, -1.0f);
    EXPECT_EQ (rig.value ("panZ"), -100.0f);

    EXPECT_EQ (recorder.changesOutsideGesture(), 0);
    EXPECT_TRUE (recorder.gesturesBalanced());
}

TEST_F (PannerTest, APressOutsideBothViewsDoesNothingUntilRelease)
{
    setPan (20.0f, 20.0f, 20.0f);
    // Drops whatever the setup recorded, so that an empty list below speaks for the mouse events
    // alone.
    recorder.clear();

    press ({ 260.0f, 60.0f });
    EXPECT_EQ (panner.getDragMode(), 0);
    // Both drags pass over a view. Neither may start an edit, because the mode is chosen at the
    // press and that one hit nothing.
    dragTo ({ 58.0f, 72.0f });
    dragTo ({ 166.0f, 40.0f });
    release ({ 166.0f, 40.0f });

    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (PannerTest, EveryDragEventWritesInsideItsOwnGestures)
{
    setPan (0.0f, 0.0f, 0.0f);
    recorder.clear();

    uitest::drag (panner, { 58.0f, 72.0f }, { 80.0f, 50.0f }, 5);        // TOP
    uitest::drag (panner, { 166.0f, 72.0f }, { 190.0f, 40.0f }, 5);      // SIDE

    // A drag of 5 steps makes 6 events with the press, and each event writes two parameters in a
    // gesture of their own: 12 per view, 24 in all.
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 2 * 6 + 2 * 6);
    EXPECT_EQ (recorder.changesOutsideGesture(), 0);
    EXPECT_TRUE (recorder.gesturesBalanced());
}

TEST_F (PannerTest, DoubleClickResetsAllThreeAxesWithThreeGestures)
{
    setPan (40.0f, -30.0f, 90.0f);
    recorder.clear();

    // The point lies outside both views, so the reset works anywhere in the widget. All three axes
    // start away from zero, which is why three changes are expected.
    panner.mouseDoubleClick (uitest::makeMouseEvent (panner, { 260.0f, 60.0f }, {}, 2));

    EXPECT_EQ (rig.value ("panX"), 0.0f);
    EXPECT_EQ (rig.value ("panY"), 0.0f);
    EXPECT_EQ (rig.value ("panZ"), 0.0f);
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 3);
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::end), 3);
    EXPECT_EQ (recorder.changes(), 3);
    EXPECT_EQ (recorder.changesOutsideGesture(), 0);
}

TEST_F (PannerTest, UnknownParameterIdWritesNothing)
{
    panner.setParameter ("noSuchParameter", 3.0f);
    panner.setParameter ("panX", 500.0f); // snapped into the range
    EXPECT_EQ (rig.value ("panX"), 100.0f);
    // The one change is panX; the unknown name before it added none.
    EXPECT_EQ (recorder.changes(), 1);
}

TEST (PannerReadouts, TextsForEachSideOfEachAxis)
{
    struct Case
    {
        // The three text functions share one signature, so a single table can hold them as plain
        // function pointers.
        juce::String (*text) (float);
        float value;
        const char* expected;
    };

    // Values are positions from -1 to 1, rounded to whole percent before the side is chosen. So
    // 0.004 becomes 0 and reads as the centre, while -0.006 becomes 1 percent to the left.
    const Case cases[] {
        { Vesmer3DPannerWidget::leftRightText, -0.5f, "LEFT 50 %" },
        { Vesmer3DPannerWidget::leftRightText, 1.0f, "RIGHT 100 %" },
        { Vesmer3DPannerWidget::leftRightText, 0.004f, "CENTER" },
        { Vesmer3DPannerWidget::leftRightText, -0.006f, "LEFT 1 %" },
        { Vesmer3DPannerWidget::frontBackText, 0.707f, "FRONT 71 %" },
        { Vesmer3DPannerWidget::frontBackText, -0.12f, "BACK 12 %" },
        { Vesmer3DPannerWidget::frontBackText, 0.0f, "CENTER" },
        { Vesmer3DPannerWidget::upDownText, 0.3f, "UP 30 %" },
        { Vesmer3DPannerWidget::upDownText, -1.0f, "DOWN 100 %" },
        { Vesmer3DPannerWidget::upDownText, 0.0f, "EAR LEVEL" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), c.expected) << c.value;
}

TEST_F (PannerTest, OrbitOffsetMovesTheShownDotAndItsReadoutClamped)
{
    setPan (80.0f, 0.0f, 0.0f);
    panner.orbitActive = true;
    panner.orbitSources = 1;
    panner.orbitOffset = { 0.5f, 0.0f, 0.0f };

    // The shown position is the parameter plus the orbit offset, 0.8 + 0.5 = 1.3, clamped to 1.
    // The readout text is made from this clamped value.
    const auto shown = panner.getShownPosition();
    EXPECT_EQ (shown.x, 1.0f);
    EXPECT_EQ (Vesmer3DPannerWidget::leftRightText (shown.x), "RIGHT 100 %");

    panner.orbitActive = false; // the offset only counts while an orbit runs
    EXPECT_NEAR (panner.getShownPosition().x, 0.8f, 1.0e-6f);
}

//==================================================================================================
// Rendering: the dot sits where the position says, the trail draws n - 1 segments, and the
// views look as they should (snapshots).

juce::Colour dotProbe (const juce::Image& image, juce::Point<float> at) { return uitest::pixelAt (image, at.x, at.y, 2.0f); }

// The lower right of a gold source dot, where its gradient has mostly reached the dot colour.
bool isGoldish (juce::Colour c) { return c.getRed() > 180 && c.getGreen() > 140 && c.getBlue() + 80 < c.getRed(); }

TEST_F (PannerTest, SourceDotIsDrawnAtThePositionInBothViews)
{
    // A pan of 50 moves a dot by half of 36.66, which is 18.33 pixels.
    setPan (50.0f, 50.0f, 0.0f);
    // The scale must match the 2 used in dotProbe, or the probes would land on the wrong pixels.
    const auto image = uitest::renderComponent (panner, 2.0f);
    uitest::writeSnapshotOnPanel (image, "widgets/panner_right_front");

    // TOP dot at (58 + 18.33, 72 - 18.33); SIDE dot at (166 + 18.33, 72); both gold at ear level.
    const auto topDot = dotProbe (image, { 58.0f + 18.33f + 3.0f, 72.0f - 18.33f + 3.0f });
    const auto sideDot = dotProbe (image, { 166.0f + 18.33f + 3.0f, 72.0f + 3.0f });
    EXPECT_TRUE (isGoldish (topDot)) << topDot.toString();
    EXPECT_TRUE (isGoldish (sideDot)) << sideDot.toString();

    // Mirrored places show the views' dark backgrounds.
    EXPECT_FALSE (isGoldish (dotProbe (image, { 58.0f - 18.33f + 3.0f, 72.0f + 18.33f + 3.0f })));
    // In the side view, the mirror place is the same distance behind the centre.
    EXPECT_FALSE (isGoldish (dotProbe (image, { 166.0f - 18.33f + 3.0f, 72.0f + 3.0f })));
}

TEST_F (PannerTest, TrailDrawsOnlyFromTwoPointsAndSnapshotsOfTheOrbit)
{
    setPan (0.0f, 0.0f, 0.0f);
    panner.orbitActive = true;
    panner.orbitSources = 2;
    panner.orbitOffset = { 0.3f, 0.3f, 0.2f };

    // Fills the trail with a circle of radius 0.6, closed after 28 points, whose height rises and
    // falls twice per turn.
    for (int i = 0; i < Vesmer3DPannerWidget::trailLength; ++i)
    {
        const auto a = (float) i / 28.0f * juce::MathConstants<float>::twoPi;
        panner.orbitTrail[i] = { 0.6f * std::cos (a), 0.6f * std::sin (a), 0.3f * std::sin (2.0f * a) };
    }

    panner.orbitTrailHead = 0;
    panner.orbitTrailCount = 0;
    const auto none = uitest::renderComponent (panner, 2.0f);
    // A single point has no partner to draw a line to, so the picture must equal the one with no
    // points.
    panner.orbitTrailCount = 1;
    const auto one = uitest::renderComponent (panner, 2.0f);
    EXPECT_TRUE (uitest::imagesMatch (none, one));

    // With 28 points the trail has 27 segments, enough to change the picture.
    panner.orbitTrailCount = 28;
    const auto full = uitest::renderComponent (panner, 2.0f);
    uitest::writeSnapshotOnPanel (full, "widgets/panner_orbit_fx2");
    EXPECT_FALSE (uitest::imagesMatch (none, full));
    // The FX 2 accent shows in the trail and the badge.
    EXPECT_GT (uitest::countPixelsNear (full, { 224.0f, 110.0f, 72.0f, 15.0f }, 2.0f, fx2AccentColour, 40), 20);

    // A shorter trail with a head away from index 0, and a source behind, to the left and below
    // ear level.
    panner.orbitSources = 3;
    panner.orbitTrailCount = 12;
    panner.orbitTrailHead = 5;
    setPan (-40.0f, -20.0f, -60.0f);
    uitest::writeSnapshotOnPanel (uitest::renderComponent (panner, 2.0f), "widgets/panner_orbit_both_below");
}

//==================================================================================================
TEST (PanTargetButton, FaceTextAndToggleColours)
{
    PanTargetButton button (1, "DRY SIGNAL ONLY", "3D Pan Dry Signal Only");
    button.setBounds (0, 0, 90, 16);
    button.setVisible (true);
    EXPECT_EQ (button.target, 1);
    EXPECT_EQ (button.getName(), "DRY SIGNAL ONLY");
    EXPECT_EQ (button.label, "DRY SIGNAL ONLY");
    EXPECT_EQ (button.getTooltip(), "3D Pan Dry Signal Only");

    const auto off = uitest::renderComponent (button, 3.0f);
    uitest::writeSnapshotOnPanel (off, "widgets/pan_target_off");
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (off, 5.0f, 8.0f, 3.0f), juce::Colour (0xff141821), 12));

    // Sets the state without telling listeners, as only the painted face matters here.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = uitest::renderComponent (button, 3.0f);
    uitest::writeSnapshotOnPanel (on, "widgets/pan_target_on");
    // Both probes share x and differ in height, so the green comparison shows the vertical
    // gradient rather than a flat blue.
    const auto top = uitest::pixelAt (on, 5.0f, 3.0f, 3.0f), bottom = uitest::pixelAt (on, 5.0f, 13.0f, 3.0f);
    EXPECT_GT (top.getBlue(), 200);
    EXPECT_GT (top.getGreen(), bottom.getGreen()); // lighter blue at the top
}
} // namespace
