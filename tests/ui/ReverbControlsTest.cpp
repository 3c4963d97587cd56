/*
 * Drives the reverb editor's clickable controls with simulated mouse events and checks three kinds
 * of result: parameter values, recorded gestures and painted pixels. The knob and switch tests
 * share a fixture that ties both sliders to a parameter rig, so a click travels from the widget to
 * its parameter and is read back from the rig. The button tests build their own widgets and mostly
 * render them to probe chosen points. Snapshots are written along the way, but no expectation
 * reads them.
 */
#include "Palette.h"
#include "ReverbControls.h"
#include "UiTestSupport.h"
#include "VesmerLookAndFeel.h"
#include "WidgetTestRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using uitest::GestureRecorder;

// Angles are radians clockwise from the top, as JUCE's rotary sliders count them. The arc spans
// 4.712389, or 270 degrees, so the numbers 0 to 10 stand 27 degrees apart, with 5 at 6.283, which
// is the top again.
constexpr float startAngle = 3.926991f; // the editor's algorithm knob arc
constexpr float endAngle = 8.63938f;

// The algorithm knob and the character switch as the editor sets them up: attached to their
// parameters, the gesture parameter given, the look-and-feel's roles set.
struct ReverbControlsTest : ::testing::Test
{
    ReverbControlsTest()
    {
        algoKnob.setLookAndFeel (&lookAndFeel);
        algoKnob.getProperties().set ("knobRole", "algo");
        algoKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        algoKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        algoKnob.setRotaryParameters (startAngle, endAngle, true);
        algoKnob.setBounds (0, 0, 222, 222);
        // The attachment gives the slider its range and current value from the parameter, which is
        // why no setRange call appears here.
        algoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (rig.apvts, "algo", algoKnob);
        algoKnob.setGestureParameter (&rig.parameter ("algo"));

        charSwitch.setLookAndFeel (&lookAndFeel);
        charSwitch.getProperties().set ("sliderRole", "3pos");
        charSwitch.setSliderStyle (juce::Slider::LinearHorizontal);
        charSwitch.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        charSwitch.setBounds (0, 0, 284, 54);
        charAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (rig.apvts, "charMode", charSwitch);
        charSwitch.setGestureParameter (&rig.parameter ("charMode"));
    }

    ~ReverbControlsTest() override
    {
        // Detaches the look-and-feel while it still exists, since JUCE expects no component to
        // refer to a LookAndFeel when that object is destroyed.
        algoKnob.setLookAndFeel (nullptr);
        charSwitch.setLookAndFeel (nullptr);
    }

    // Where ring number i sits, at a fraction of the knob radius (0.82 is the number itself).
    juce::Point<float> ringPoint (float i, float radiusFraction) const
    {
        const auto r = 109.0f; // (222 - 4) / 2
        // Sine for x and negated cosine for y turn a clockwise angle from the top into screen
        // coordinates, where y grows downwards. Number 5 at 0.82 gives an angle of 2 pi and so the
        // point (111, 111 - 89.38), about (111, 21.6). Fractional i and i above 10 are allowed and
        // land between numbers or in the gap.
        const auto angle = startAngle + i / 10.0f * (endAngle - startAngle);
        return { 111.0f + std::sin (angle) * radiusFraction * r, 111.0f - std::cos (angle) * radiusFraction * r };
    }

    // The three switch targets of a 284-wide switch, and rows inside its bands.
    static float target (int value) { return std::array<float, 3> { 0.1205f, 0.499f, 0.8715f }[(size_t) value - 1] * 284.0f; }

    // Declaration order sets the lifetimes. Members are destroyed in reverse, so the attachments
    // go first, while the sliders and parameters they listen to still exist, then the sliders,
    // then the look-and-feel and the rig.
    uitest::ParameterRig rig;
    VesmerWhiteBlueLookAndFeel lookAndFeel;
    ClickableAlgoRotarySlider algoKnob;
    Clickable3PosSlider charSwitch;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> algoAttachment, charAttachment;
};

TEST_F (ReverbControlsTest, RingClicksBetweenInnerAndOuterRadiusPickTheNearestNumber)
{
    struct Case
    {
        float number;   // angle position in number steps (fractions lie between numbers)
        float radius;   // fraction of the knob radius
        int expected;   // -1: no jump
    };

    // Distances to the numbers, which sit at 0.82 of radius 109, show which limit a miss meets. At
    // 0.61 the point is just 22.9 px from number 7, so the inner radius rejects it. The 5.5 row
    // lies about 34.6 px from both neighbours. Number 12.5 is 22.5 degrees short of number 0 and
    // about 34.9 px from it.
    const Case cases[] {
        { 0.0f, 0.82f, 0 },  { 4.0f, 0.82f, 4 },  { 10.0f, 0.82f, 10 },
        { 7.0f, 0.63f, 7 },  { 7.0f, 1.07f, 7 },  // just inside the ring band
        { 7.0f, 0.61f, -1 }, { 7.0f, 1.09f, -1 }, // just outside it
        { 3.4f, 0.82f, 3 },  { 3.6f, 0.82f, 4 },  // nearer number wins
        { 5.5f, 1.05f, -1 },                      // halfway between two numbers, over 28 px from both
        { 12.5f, 0.82f, -1 },                     // the gap at the bottom of the ring
    };

    for (const auto& c : cases)
    {
        // The value goes back to 1 before each row. No row expects a jump to 1, so a jump can't be
        // mistaken for a miss, and a missed click has to leave exactly this 1 behind.
        rig.set ("algo", 1.0f);
        EXPECT_EQ (algoKnob.ringNumberAt (ringPoint (c.number, c.radius)), c.expected)
            << "at " << c.number << " / " << c.radius;

        uitest::click (algoKnob, ringPoint (c.number, c.radius));
        const auto expectedValue = c.expected < 0 ? 1.0f : (float) c.expected;
        EXPECT_EQ (rig.value ("algo"), expectedValue) << "at " << c.number << " / " << c.radius;
    }
}

TEST_F (ReverbControlsTest, RingClickIsOneGestureAndAClickOnTheCurrentNumberWritesNothing)
{
    rig.set ("algo", 1.0f);
    // Built after the starting value is set, so the three events counted below come from the click
    // alone.
    GestureRecorder recorder (rig);

    uitest::click (algoKnob, ringPoint (6.0f, 0.82f));
    EXPECT_EQ (rig.value ("algo"), 6.0f);
    ASSERT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (recorder.events[0].kind, GestureRecorder::Kind::begin);
    EXPECT_EQ (recorder.events[1].kind, GestureRecorder::Kind::change);
    EXPECT_EQ (recorder.events[2].kind, GestureRecorder::Kind::end);
    EXPECT_EQ (recorder.events[1].id, "algo");

    recorder.clear();
    // A second spot for the same number, about 8.7 px further out. The value is already 6, so not
    // even an empty begin and end pair may appear.
    uitest::click (algoKnob, ringPoint (6.0f, 0.9f));
    EXPECT_TRUE (recorder.events.empty());
}

// The centre is at radius 0, inside the inner limit of the ring, so the press falls through to the
// slider's own drag handling.
TEST_F (ReverbControlsTest, APressInTheCentreStartsAnOrdinaryDragInsteadOfJumping)
{
    rig.set ("algo", 2.0f);
    GestureRecorder recorder (rig);

    // Straight up from the centre, a drag of the knob itself raises the value step by step.
    uitest::drag (algoKnob, { 111.0f, 111.0f }, { 111.0f, 11.0f }, 10);

    // How far the value rises depends on the slider's drag sensitivity, so just a rise is
    // required. The gesture checks are exact: one begin, no change outside it and a matching end.
    EXPECT_GT (rig.value ("algo"), 2.0f);
    EXPECT_GT (recorder.changes ("algo"), 0);
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin, "algo"), 1);
    EXPECT_EQ (recorder.changesOutsideGesture(), 0);
    EXPECT_TRUE (recorder.gesturesBalanced());
}

// Sends press and release separately instead of as one click, so that isSnapDragging can be read
// while the button is held.
TEST_F (ReverbControlsTest, SwitchPressesHitTargetsInTheirBands)
{
    struct Case
    {
        float x, y;
        int expected;       // value after the press (start value 2)
        bool snapDragging;
    };

    // On the 284 by 54 switch the targets are at about x 34.2, 141.7 and 247.5, and the bands
    // change at y 2.16, 21.6 and 52.92. The spot x 80 is 45.8 px from target 1 and 61.7 from
    // target 2, so it snaps to 1; x 100 is 65.8 and 41.7 away and snaps to 2. Snapping covers the
    // space between targets but not the space beyond the outer one, so target 3 plus 33 does
    // nothing.
    const Case cases[] {
        { target (1), 1.0f, 2, false },         // top 4 %: nothing
        { target (3), 10.0f, 3, false },        // between 4 % and 40 %: value, no drag
        { target (1) + 30.0f, 30.0f, 1, true }, // lower band, within 32 px of a target
        { target (1) - 31.0f, 40.0f, 1, true },
        { 80.0f, 40.0f, 1, true },              // between targets, over 32 px from both: snaps
        { 100.0f, 40.0f, 2, true },
        { 80.0f, 10.0f, 2, false },             // same spot above the drag band: misses
        { target (2), 53.5f, 2, false },        // below 98 %
        { target (3) + 33.0f, 40.0f, 2, false },// beyond the outer target's reach
    };

    for (const auto& c : cases)
    {
        rig.set ("charMode", 2.0f);
        charSwitch.mouseDown (uitest::makeMouseEvent (charSwitch, { c.x, c.y }, uitest::leftButton()));
        EXPECT_EQ (rig.value ("charMode"), (float) c.expected) << c.x << ", " << c.y;
        // Rows that expect 2 match the starting value, so for them this flag tells a press that
        // took hold from one that missed.
        EXPECT_EQ (charSwitch.isSnapDragging, c.snapDragging) << c.x << ", " << c.y;
        charSwitch.mouseUp (uitest::makeMouseEvent (charSwitch, { c.x, c.y }));
        // The flag must be down after a release whether or not the press had raised it.
        EXPECT_FALSE (charSwitch.isSnapDragging);
    }
}

TEST_F (ReverbControlsTest, SnappingDragIsOneGestureAndStopsAtTheEnds)
{
    rig.set ("charMode", 1.0f);
    GestureRecorder recorder (rig);

    // The press lands on the target of the value already set, so it writes nothing and both
    // changes come from the movement. The nearest target switches at the midpoints, about x 88.0
    // and 194.6, and past the last target the value stays 3 all the way to x 900.
    uitest::drag (charSwitch, { target (1), 40.0f }, { 900.0f, 40.0f }, 12);
    EXPECT_EQ (rig.value ("charMode"), 3.0f);
    EXPECT_EQ (recorder.changes ("charMode"), 2); // through 2 to 3, each once
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
    EXPECT_EQ (recorder.changesOutsideGesture(), 0);
    EXPECT_TRUE (recorder.gesturesBalanced());

    // The pointer leaves the switch upwards as well as to the left. Once snapping has started the
    // y position no longer matters, so the value still follows x down to 1.
    uitest::drag (charSwitch, { target (3), 45.0f }, { -500.0f, -300.0f }, 12);
    EXPECT_EQ (rig.value ("charMode"), 1.0f);
    EXPECT_EQ (recorder.changesOutsideGesture(), 0);
    EXPECT_TRUE (recorder.gesturesBalanced());
}

TEST_F (ReverbControlsTest, AClickInTheUpperBandIsAGestureAndLaterDragsChangeNothing)
{
    rig.set ("charMode", 1.0f);
    GestureRecorder recorder (rig);

    // y 12 is 22 percent of the height, in the band where a press sets a value but starts no
    // snapping drag. The press on target 2 makes the one change, and moving on to target 3 leaves
    // the value at 2.
    uitest::drag (charSwitch, { target (2), 12.0f }, { target (3), 12.0f }, 6);
    EXPECT_EQ (rig.value ("charMode"), 2.0f);
    EXPECT_EQ (recorder.changes(), 1);
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
    EXPECT_EQ (recorder.changesOutsideGesture(), 0);
    EXPECT_TRUE (recorder.gesturesBalanced());
}

TEST_F (ReverbControlsTest, SnapToNearestTiesGoToTheLowerValue)
{
    charSwitch.setBounds (0, 0, 2000, 54); // 241, 998, 1743: halfway points are exact
    const auto t1 = 0.1205f * 2000.0f, t2 = 0.499f * 2000.0f, t3 = 0.8715f * 2000.0f;
    // Guards the premise of the tie check: the midpoint 619.5 must be equally far from both
    // targets in float arithmetic, or the next line would test rounding instead. The second
    // midpoint is 1370.5.
    ASSERT_EQ ((t1 + t2) / 2.0f - t1, t2 - (t1 + t2) / 2.0f);
    EXPECT_EQ (charSwitch.nearestTarget ((t1 + t2) / 2.0f), 1);
    EXPECT_EQ (charSwitch.nearestTarget ((t2 + t3) / 2.0f), 2);
    // Positions far outside the switch resolve to the outer targets, in line with a drag that runs
    // past either end.
    EXPECT_EQ (charSwitch.nearestTarget (-1.0e6f), 1);
    EXPECT_EQ (charSwitch.nearestTarget (1.0e6f), 3);
}

TEST_F (ReverbControlsTest, WithoutAGestureParameterClicksStillSetTheValue)
{
    // This slider has no attachment either, so it needs its own range, 0 to 10 in steps of 1, to
    // match the ring numbers. Its bounds and arc equal the fixture knob's, which lets ringPoint
    // serve it too.
    ClickableAlgoRotarySlider bare;
    bare.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    bare.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    bare.setRotaryParameters (startAngle, endAngle, true);
    bare.setRange (0.0, 10.0, 1.0);
    bare.setBounds (0, 0, 222, 222);
    uitest::click (bare, ringPoint (9.0f, 0.82f));
    EXPECT_EQ (bare.getValue(), 9.0);
}

TEST_F (ReverbControlsTest, RingCentreFollowsTheTextBoxHeight)
{
    // A 20-pixel text box shrinks the knob square to 218 x 198: centre (111, 101), radius 99.
    algoKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    const auto angle = startAngle + 0.5f * (endAngle - startAngle); // number 5, at the top
    // 81.18 is 0.82 of the radius 99, the place of the number itself.
    EXPECT_EQ (algoKnob.ringNumberAt ({ 111.0f + std::sin (angle) * 81.18f, 101.0f - std::cos (angle) * 81.18f }), 5);
    // This check tells the two geometries apart. The point (111, 41.6) is at 0.6 of the smaller
    // radius and so inside the inner limit. Measured from the old centre (111, 111) with radius
    // 109 it would be 69.4 px out, or 0.64, and would count as number 5.
    EXPECT_EQ (algoKnob.ringNumberAt ({ 111.0f, 101.0f - 0.6f * 99.0f }), -1);
}

//==================================================================================================
TEST (NovaBankToggle, PaintsTheActiveHalfAndTogglesOnClick)
{
    NovaBankToggleButton bank;
    bank.setBounds (0, 0, 92, 18);
    bank.setVisible (true); // buttons only click while visible
    EXPECT_EQ (bank.getName(), "NovaBank");
    EXPECT_TRUE (bank.getTooltip().startsWith ("Algorithm bank: VESMER = Vesmer Classics 1-11"));

    // Rendered before any click, while the toggle state is still off, so the left half should be
    // the lit one. The scale of 2 is passed to pixelAt as well, which lets the probes use
    // component coordinates.
    const auto first = uitest::renderComponent (bank, 2.0f);
    uitest::writeSnapshotOnPanel (first, "widgets/nova_bank_first");
    // Probes beside the labels: left half at x 43, right half at x 49 and 86.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (first, 43.0f, 9.0f, 2.0f), juce::Colour (0xff8a6d12), 12));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (first, 86.0f, 9.0f, 2.0f), juce::Colour (0xee0a0d12), 12));

    uitest::click (bank, { 70.0f, 9.0f });
    EXPECT_TRUE (bank.getToggleState());
    const auto second = uitest::renderComponent (bank, 2.0f);
    uitest::writeSnapshotOnPanel (second, "widgets/nova_bank_second");
    // x 43 and 49 lie on either side of the middle at 46. After the click the right half is lit in
    // a colour of its own, and the left probe must show the dark colour the right half had before.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (second, 49.0f, 9.0f, 2.0f), juce::Colour (0xff0e7490), 12));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (second, 86.0f, 9.0f, 2.0f), juce::Colour (0xff0e7490), 12));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (second, 43.0f, 9.0f, 2.0f), juce::Colour (0xee0a0d12), 12));
}

TEST (NovaBankToggle, AttachedToTheBankParameterEachClickIsAGesture)
{
    uitest::ParameterRig rig;
    NovaBankToggleButton bank;
    bank.setBounds (0, 0, 92, 18);
    bank.setVisible (true);
    // ButtonAttachment wraps its write in a begin and an end of its own, so no gesture parameter
    // is set here. It is declared after the rig and the button and is therefore destroyed before
    // them.
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (rig.apvts, "algoBank", bank);
    GestureRecorder recorder (rig);

    uitest::click (bank, { 70.0f, 9.0f });
    EXPECT_EQ (rig.value ("algoBank"), 1.0f);
    EXPECT_EQ (recorder.changesOutsideGesture(), 0);
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
}

// Asserts nothing; it sets both widgets to 3 and renders them over a backdrop colour for the
// snapshots.
TEST_F (ReverbControlsTest, SnapshotsOfTheKnobAndTheSwitch)
{
    rig.set ("algo", 3.0f);
    rig.set ("charMode", 3.0f);
    uitest::writeSnapshotOnPanel (uitest::renderComponent (algoKnob, 1.0f, juce::Colour (0xff1e222a)), "widgets/algo_knob");
    uitest::writeSnapshotOnPanel (uitest::renderComponent (charSwitch, 2.0f, juce::Colour (0xff1e222a)), "widgets/char_switch");
}

//==================================================================================================
TEST (GainMatchButton, FaceStatusDotAndPressedInsetFollowTheState)
{
    GainMatchButton button;
    button.setBounds (0, 0, 54, 54);
    EXPECT_EQ (button.getName(), "InputGainMatch");
    EXPECT_TRUE (button.getClickingTogglesState());

    const auto off = uitest::renderComponent (button, 2.0f);
    uitest::writeSnapshotOnPanel (off, "widgets/gain_match_off");
    // The probe at y 10 sits above the label area counted below, which starts at y 15, so label
    // text can't disturb it.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (off, 27.0f, 10.0f, 2.0f), juce::Colour (0xff334155), 16));

    button.setToggleState (true, juce::dontSendNotification);
    const auto on = uitest::renderComponent (button, 2.0f);
    uitest::writeSnapshotOnPanel (on, "widgets/gain_match_on");
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (on, 27.0f, 10.0f, 2.0f), juce::Colour (0xff38bdf8), 16));
    // The label turns yellow when on.
    EXPECT_GT (uitest::countPixelsNear (on, { 5.0f, 15.0f, 44.0f, 34.0f }, 2.0f, hoverYellowColour, 30), 20);
    // Zero in the off image shows that the yellow counted above belongs to the on state and is not
    // painted in both.
    EXPECT_EQ (uitest::countPixelsNear (off, { 5.0f, 15.0f, 44.0f, 34.0f }, 2.0f, hoverYellowColour, 30), 0);

    // Hovering lightens only the off outline; the on face ignores the mouse.
    const auto paintAt = [&] (bool over)
    {
        // paintButton is called directly, so the hover flag can be set without a mouse. Size and
        // scale equal those of the renders above, so the images can be compared.
        auto image = uitest::makeImage (54, 54, 2.0f);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        button.paintButton (g, over, false);
        return image;
    };
    EXPECT_TRUE (uitest::imagesMatch (on, paintAt (true)));
    // paintAt paints whatever toggle state the button has at that moment, so it must be off for
    // the outline checks.
    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (paintAt (true), 27.0f, 1.0f, 2.0f), juce::Colour (0xff93c5fd), 40));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (off, 27.0f, 1.0f, 2.0f), juce::Colour (0xff475569), 40));
    // Back on, because the pressed image is compared with the on image.
    button.setToggleState (true, juce::dontSendNotification);

    // Pressed: the face shrinks by 1.6 and moves by the larger inset, so its top-left corner
    // region is empty where the unpressed face had its outline.
    juce::Image pressed = uitest::makeImage (54, 54, 2.0f);
    {
        juce::Graphics g (pressed);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        button.paintButton (g, false, true);
    }
    uitest::writeSnapshotOnPanel (pressed, "widgets/gain_match_pressed");
    // Lower alpha means less paint: this close to the top edge the shrunken, shifted face covers
    // less than the full one.
    EXPECT_LT (uitest::pixelAt (pressed, 27.0f, 0.3f, 2.0f).getAlpha(), uitest::pixelAt (on, 27.0f, 0.3f, 2.0f).getAlpha());
}

TEST (GainMatchButton, TinyButtonsPaintWithoutErrors)
{
    GainMatchButton gain;
    DuckerGearButton gear ("DuckerGear", "tip");

    // Sizes this small leave little or no room for a face inside its insets. No pixels are
    // checked; painting just has to finish.
    for (int size : { 0, 1, 2 })
    {
        gain.setBounds (0, 0, size, size);
        gear.setBounds (0, 0, size, size);
        uitest::renderComponent (gain);
        uitest::renderComponent (gear);
    }
}

TEST (DuckerGearButton, GearHasEightTeethAndAHoleAndHoverOnlyChangesTheOffColours)
{
    DuckerGearButton gear ("AlgoGear", "Algorithm Power-User Lab");
    gear.setBounds (0, 0, 20, 20);
    EXPECT_EQ (gear.getName(), "AlgoGear");
    EXPECT_EQ (gear.getTooltip(), "Algorithm Power-User Lab");
    EXPECT_TRUE (gear.getClickingTogglesState());

    // At scale 8 the circle walked below, at 0.85 r, has a radius of about 45 pixels. Its 720
    // steps are then some 0.4 pixels long, too short to step over a tooth.
    constexpr float scale = 8.0f;
    const auto paintAt = [&] (bool over)
    {
        auto image = uitest::makeImage (20, 20, scale);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        gear.paintButton (g, over, false);
        return image;
    };

    const auto off = paintAt (false);
    uitest::writeSnapshotOnPanel (off, "widgets/gear_off");
    const auto cx = 10.0f, cy = 10.0f, r = 0.36f * 18.4f;
    // The hole in the middle shows the face, a tooth tip and a root both show the gear.
    EXPECT_FALSE (uitest::isNear (uitest::pixelAt (off, cx, cy, scale), creamColour, 40));
    // With r at 6.624 the tip probe is about 5.96 right of the centre and the root probe about
    // 3.31, both along angle 0, where a tooth points.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (off, cx + 0.9f * r, cy + 0.1f, scale), creamColour, 20));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (off, cx + 0.5f * r, cy, scale), creamColour, 20));

    // Eight teeth: walking once around at 0.85 r crosses from gap to tooth eight times.
    int teeth = 0;
    // Starts as true so that the tooth at angle 0, close to the starting angle of 0.1, is not
    // counted on the first step. The walk ends a full turn later and so enters that tooth from the
    // gap before it, which brings the count to 8.
    bool wasTooth = true;
    for (int step = 0; step < 720; ++step)
    {
        const auto angle = (float) step / 720.0f * juce::MathConstants<float>::twoPi + 0.1f;
        const bool tooth = uitest::isNear (uitest::pixelAt (off, cx + 0.85f * r * std::cos (angle), cy + 0.85f * r * std::sin (angle), scale),
                                           creamColour, 60);
        teeth += (tooth && ! wasTooth) ? 1 : 0;
        wasTooth = tooth;
    }
    EXPECT_EQ (teeth, 8);

    const auto hover = paintAt (true);
    uitest::writeSnapshotOnPanel (hover, "widgets/gear_hover");
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (hover, cx + 0.5f * r, cy, scale), hoverYellowColour, 20));

    gear.setToggleState (true, juce::dontSendNotification);
    const auto on = paintAt (false);
    const auto onHover = paintAt (true);
    uitest::writeSnapshotOnPanel (on, "widgets/gear_on");
    // Once on, the gear must look the same with and without the hover flag, whereas the off gear
    // turned yellow under it.
    EXPECT_TRUE (uitest::imagesMatch (on, onHover));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (on, cx + 0.5f * r, cy, scale), juce::Colour (0xffbae6fd), 20));
}
} // namespace
