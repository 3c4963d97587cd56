/*
 * Checks the look-and-feel's knobs and sliders by drawing them straight into images and sampling
 * points worked out from their geometry. A fixture holds one look-and-feel and one slider; a test
 * sets the role as a slider property, assigns skin images where it needs them, draws, and compares
 * colours. Properties and images stay in place between draws within a test, so the order of steps
 * matters there. The last test goes through a real slider's own paint.
 */
#include "Palette.h"
#include "UiTestSupport.h"
#include "VesmerLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

// Knobs and linear sliders drawn by the look-and-feel, probed at the places their geometry fixes.
// A 204 x 204 knob has R = 100 and its centre at (102, 102); the ring runs from -135 to +135 degrees.
namespace
{
constexpr float startAngle = -2.35619449f, endAngle = 2.35619449f;
constexpr int knobSize = 204;
constexpr float centre = 102.0f, R = 100.0f;

// Angles run clockwise from straight up: 0 gives (102, 102 - radius) and a quarter turn gives (102
// + radius, 102). The cosine is subtracted because y grows downwards.
juce::Point<float> polar (float radius, float angle)
{
    return { centre + radius * std::sin (angle), centre - radius * std::cos (angle) };
}

// Spreads the ticks evenly with the first and last on the ends of the ring, so count must be at
// least 2. Of 15 ticks, number 7 stands at angle 0, straight up.
float tickAngle (int i, int count) { return startAngle + (float) i / (float) (count - 1) * (endAngle - startAngle); }

struct KnobFixture : ::testing::Test
{
    VesmerWhiteBlueLookAndFeel lf;
    juce::Slider slider;

    // Draws at pos as given, without using the slider's value. The role is stored on the shared
    // slider and stays there; an empty role leaves the property as it is.
    juce::Image knob (const juce::String& role, float pos, float scale = 2.0f, float from = startAngle, float to = endAngle)
    {
        if (role.isNotEmpty())
            slider.getProperties().set ("knobRole", role);
        return uitest::renderPaint (knobSize, knobSize, scale, [&] (juce::Graphics& g) {
            lf.drawRotarySlider (g, 0, 0, knobSize, knobSize, pos, from, to, slider);
        }, juce::Colours::black);
    }
};

// Minor ticks run from 0.88 R to 0.935 R (major ones to 0.96 R); 0.895 R is on every tick and clear
// of the value arc and the thin ring.
bool tickLit (const juce::Image& image, int i, juce::Colour lit)
{
    const auto p = polar (0.895f * R, tickAngle (i, 15));
    // The scale is fixed at 2, so the image must come from a render at that scale, which is the
    // default of knob().
    return uitest::isNear (uitest::pixelAt (image, p.x, p.y, 2.0f), lit, 40);
}

TEST_F (KnobFixture, TicksLightUpToTheValuePlusHalfAPercent)
{
    const juce::Colour lit (0xffffdf4f);
    struct Case
    {
        float pos;
        int litCount; // ticks 0 .. litCount - 1 lit
    };
    // Tick i stands at i / 14 of the travel and is lit once pos + 0.005 reaches it. At 0.5, tick 7
    // is exactly reached, so ticks 0 to 7 make 8; at 3/14 - 0.006, tick 3 is missed by 0.001.
    const Case cases[] = {
        { 0.0f, 1 },                    // 0 + 0.005 >= 0: the first tick is always lit
        { 3.0f / 14.0f - 0.004f, 4 },   // within half a percent below tick 3
        { 3.0f / 14.0f - 0.006f, 3 },
        { 0.5f, 8 },
        { 1.0f, 15 },
    };
    for (const auto& c : cases)
    {
        const auto image = knob ("main", c.pos);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ (tickLit (image, i, lit), i < c.litCount) << "pos " << c.pos << " tick " << i;
    }
}

TEST_F (KnobFixture, ValueArcAppearsOnlyAboveTwoThousandths)
{
    // Just past the start of the arc, on its centre line (0.8 R).
    const auto p = polar (0.8f * R, startAngle + 0.01f);
    // Draws the knob anew for each position but looks at the same point.
    const auto arcColour = [&] (float pos) { return uitest::pixelAt (knob ("main", pos), p.x, p.y, 2.0f); };
    EXPECT_LT (arcColour (0.0f).getBrightness(), 0.15f);
    // The ring covers 4.712 radians, so this arc would end at 0.0094, just short of the point at
    // 0.01, and a rounded cap would still cover it. A dark pixel therefore means the arc was not
    // drawn at all.
    EXPECT_LT (arcColour (0.002f).getBrightness(), 0.15f);
    EXPECT_GT (arcColour (0.0025f).getBrightness(), 0.6f); // rounded end cap of the tiny arc
    EXPECT_GT (arcColour (0.5f).getBrightness(), 0.6f);
}

TEST_F (KnobFixture, EveryRoleDrawsItsOwnArcAndTickColours)
{
    struct Case
    {
        const char* role;
        juce::uint32 litTick, arcEnd;
    };
    // The name that belongs to no role expects the same colours as "main", so an unknown role
    // falls back to gold.
    const Case cases[] = {
        { "main", 0xffffdf4f, 0xffffe54c },     { "filter", 0xffffdf4f, 0xffffe54c },
        { "ducking", 0xffffdf4f, 0xffffe54c },  { "aux", 0xffffdf4f, 0xffffe54c },
        { "no such role", 0xffffdf4f, 0xffffe54c }, { "blueGain", 0xff38bdf8, 0xff38bdf8 },
        { "tealGain", 0xff2dd4bf, 0xff2dd4bf }, { "redGain", 0xfff87171, 0xfff87171 },
    };
    for (const auto& c : cases)
    {
        // At full travel the arc covers the whole ring, so both the top tick and the point at 45
        // degrees are lit for each role.
        const auto image = knob (c.role, 1.0f);
        EXPECT_TRUE (tickLit (image, 7, juce::Colour (c.litTick))) << c.role;
        // The gradient runs from lower left to upper right: at 45 degrees it is 85 % of the way.
        const auto p = polar (0.8f * R, juce::MathConstants<float>::pi / 4.0f);
        EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, p.x, p.y, 2.0f), juce::Colour (c.arcEnd), 30)) << c.role;
    }
}

TEST_F (KnobFixture, MissingRoleDrawsLikeMain)
{
    slider.getProperties().remove ("knobRole");
    EXPECT_TRUE (uitest::imagesMatch (knob ({}, 0.4f), knob ("main", 0.4f)));
}

// The algo ring has 11 numbers, so tick i stands at i / 10 of the travel. It is probed further out
// than the ticks of the other roles.
bool algoTickSelected (const juce::Image& image, int i, juce::Colour selected)
{
    const auto p = polar (0.915f * R, tickAngle (i, 11));
    return uitest::isNear (uitest::pixelAt (image, p.x, p.y, 2.0f), selected, 40);
}

TEST_F (KnobFixture, AlgoRingSelectsTheNearestNumberWithinPointZeroFourFive)
{
    struct Case
    {
        float pos;
        int offset;      // -1: property missing
        int selected;    // -1: none
        juce::uint32 colour;
    };
    // 0.544 is 0.044 away from 0.5 and still selects 5, while 0.35 lies 0.05 from both 3 and 4 and
    // selects neither. An offset of 11 changes the colour from gold to cyan but not which tick is
    // selected.
    const Case cases[] = {
        { 0.3f, -1, 3, 0xffffd700 },
        { 0.35f, -1, -1, 0xffffd700 }, // 0.05 from both neighbours
        { 0.3f, 11, 3, 0xff22d3ee },
        { 0.0f, 0, 0, 0xffffd700 },
        { 1.0f, 11, 10, 0xff22d3ee },
        { 0.544f, 0, 5, 0xffffd700 },
    };
    for (const auto& c : cases)
    {
        // The slider is shared by the cases, so a missing property has to be produced by removing
        // it.
        if (c.offset < 0)
            slider.getProperties().remove ("algoNumberOffset");
        else
            slider.getProperties().set ("algoNumberOffset", c.offset);
        const auto image = knob ("algo", c.pos);
        // Looks at the whole ring, so a second selected tick fails as surely as a missing one.
        for (int i = 0; i <= 10; ++i)
            EXPECT_EQ (algoTickSelected (image, i, juce::Colour (c.colour)), i == c.selected)
                << "pos " << c.pos << " tick " << i;
        // The selected number is drawn in the selected colour (bold text, a few dozen pixels).
        if (c.selected >= 0)
        {
            // The numbers are centred at 0.77 R; the box counted is 22 x 16 around that point.
            const auto p = polar (0.77f * R, tickAngle (c.selected, 11));
            EXPECT_GT (uitest::countPixelsNear (image, { p.x - 11, p.y - 8, 22, 16 }, 2.0f, juce::Colour (c.colour), 40), 20);
        }
    }
}

TEST_F (KnobFixture, AlgoRingShowsOffsetNumbers)
{
    // Snapshots of both banks; the numbers themselves are checked by eye, the count of bright
    // number pixels by probe (numbers 12..22 have two digits each, 1..9 one).
    slider.getProperties().set ("algoNumberOffset", 0);
    // Position 0.3 selects number 3, so the number at tick 0, which is the one probed, stays in
    // its unselected colour in both banks.
    const auto first = knob ("algo", 0.3f);
    slider.getProperties().set ("algoNumberOffset", 11);
    const auto second = knob ("algo", 0.3f);
    uitest::writeSnapshot (first, "knobs/algo_bank1_x2");
    uitest::writeSnapshot (second, "knobs/algo_bank2_x2");
    const auto p = polar (0.77f * R, tickAngle (0, 11));
    const auto white = [&] (const juce::Image& image) {
        return uitest::countPixelsNear (image, { p.x - 11, p.y - 8, 22, 16 }, 2.0f, juce::Colours::white, 60);
    };
    // The number shown is the tick index plus 1 plus the offset, so tick 0 changes from one digit
    // to two. The margin of 10 pixels keeps small differences in antialiasing from passing as a
    // second digit.
    EXPECT_GT (white (second), white (first) + 10); // "12" against "1"
}

// A filmstrip with each frame one flat colour; frame k is grey level 20 k.
juce::Image filmstrip (int frames, int side)
{
    // The frames are stacked from top to bottom, so the image is side wide and side x frames high.
    juce::Image image (juce::Image::ARGB, side, side * frames, true);
    juce::Graphics g (image);
    for (int k = 0; k < frames; ++k)
    {
        // Neighbouring frames are 20 grey levels apart, well beyond the tolerance of 6 used when
        // reading them, so one frame cannot be mistaken for the next.
        g.setColour (juce::Colour::greyLevel ((float) (20 * k) / 255.0f));
        g.fillRect (0, k * side, side, side);
    }
    return image;
}

// Left half red, right half blue.
juce::Image twoTone (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, w / 2, h);
    g.setColour (juce::Colours::blue);
    // The subtraction gives the blue half the spare column when w is odd.
    g.fillRect (w / 2, 0, w - w / 2, h);
    return image;
}

TEST_F (KnobFixture, FilmstripFrameFollowsTheValue)
{
    lf.mainKnobImage = filmstrip (10, 64); // 64 x 640: ten frames
    // The frames match pos x 9 rounded to the nearest, with halves going up: 0.05 gives 0.45 and
    // frame 0, 0.06 gives 0.54 and frame 1, 0.5 gives 4.5 and frame 5, and 0.95 gives 8.55 and
    // frame 9.
    for (auto [pos, frame] : { std::pair { 0.0f, 0 }, { 0.05f, 0 }, { 0.06f, 1 }, { 0.5f, 5 }, { 0.56f, 5 }, { 0.95f, 9 },
                               { 1.0f, 9 } })
        EXPECT_TRUE (uitest::isNear (uitest::pixelAt (knob ("main", pos), centre, centre, 2.0f),
                                     juce::Colour::greyLevel ((float) (20 * frame) / 255.0f), 6))
            << pos;
}

TEST_F (KnobFixture, SingleImageTurnsWithTheKnob)
{
    lf.mainKnobImage = twoTone (64, 128); // not more than twice as tall as wide: one image
    // A point 27.2 left of the centre, well inside the body, whose radius is 0.68 R = 68.
    const auto left = juce::Point<float> (centre - 0.4f * 0.68f * R, centre);
    // Angles -pi..pi: 0.5 is upright, 1.0 upside down.
    const auto upright = knob ("main", 0.5f, 2.0f, -juce::MathConstants<float>::pi, juce::MathConstants<float>::pi);
    // Half a turn from upright, which brings the blue half to the left. The wider angle range is
    // passed so that the end position is exactly upside down.
    const auto turned = knob ("main", 1.0f, 2.0f, -juce::MathConstants<float>::pi, juce::MathConstants<float>::pi);
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (upright, left.x, left.y, 2.0f), juce::Colours::red, 20));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (turned, left.x, left.y, 2.0f), juce::Colours::blue, 20));
}

TEST_F (KnobFixture, BodyImagesFallBackAlongEachRolesChain)
{
    const auto flat = [] (juce::Colour c) {
        // Square, so it counts as a single image and not as a filmstrip. One flat colour makes the
        // knob's angle irrelevant.
        juce::Image image (juce::Image::ARGB, 32, 32, true);
        image.clear (image.getBounds(), c);
        return image;
    };
    const auto bodyColour = [&] (const juce::String& role) {
        // The point lies 20.4 right of and below the centre, inside the body and away from the
        // pointer, which is straight up at 0.5.
        return uitest::pixelAt (knob (role, 0.5f), centre + 0.3f * 0.68f * R, centre + 0.3f * 0.68f * R, 2.0f);
    };

    // The images are added one after another to the same look-and-feel. The fallback from ducking
    // to filter can be seen only now, before ducking gets an image of its own.
    lf.filterKnobImage = flat (juce::Colours::green);
    EXPECT_TRUE (uitest::isNear (bodyColour ("ducking"), juce::Colours::green)); // no ducking image: filter's
    EXPECT_TRUE (uitest::isNear (bodyColour ("filter"), juce::Colours::green));
    EXPECT_FALSE (uitest::isNear (bodyColour ("main"), juce::Colours::green, 60)); // main has no image: vectors

    // With an image for main, algo and blueGain borrow it, while ducking prefers its own.
    lf.mainKnobImage = flat (juce::Colours::magenta);
    lf.duckingKnobImage = flat (juce::Colours::cyan);
    EXPECT_TRUE (uitest::isNear (bodyColour ("ducking"), juce::Colours::cyan));
    EXPECT_TRUE (uitest::isNear (bodyColour ("algo"), juce::Colours::magenta));
    EXPECT_TRUE (uitest::isNear (bodyColour ("blueGain"), juce::Colours::magenta));
    // An image of its own now takes the place of the one borrowed from main.
    lf.algoKnobImage = flat (juce::Colours::orange);
    EXPECT_TRUE (uitest::isNear (bodyColour ("algo"), juce::Colours::orange));

    // "aux" never takes an image: dark face between the gold cap and the spokes.
    EXPECT_FALSE (uitest::isNear (bodyColour ("aux"), juce::Colours::magenta, 60));
}

TEST_F (KnobFixture, VectorPointerFollowsTheAngle)
{
    const auto r = 0.68f * R;
    const juce::Colour pointer (0xff121820);
    const float pi = juce::MathConstants<float>::pi;
    // Angles -pi..pi: 0.5 points up, 0.75 right.
    const auto up = knob ("main", 0.5f, 2.0f, -pi, pi);
    const auto right = knob ("main", 0.75f, 2.0f, -pi, pi);
    // With r = 68 the pointer is sampled at y = 102 - 68 + 3 + 17 = 54, straight above the centre.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (up, centre, centre - r + 3.0f + 0.25f * r, 2.0f), pointer, 20));
    // The matching point on the right, at x = 150, must be free of the pointer now and covered by
    // it after the quarter turn, so the pointer has moved and not merely grown.
    EXPECT_FALSE (uitest::isNear (uitest::pixelAt (up, centre + r - 3.0f - 0.25f * r, centre, 2.0f), pointer, 20));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (right, centre + r - 3.0f - 0.25f * r, centre, 2.0f), pointer, 20));

    // The aux knob's yellow pointer sits on its cap, up at 0.5.
    const auto aux = knob ("aux", 0.5f, 2.0f, -pi, pi);
    // The cap radius is 0.75 x 68 = 51, which puts the sample at y = 102 - 51 + 3 + 10.2 = 64.2.
    const auto c = 0.75f * r;
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (aux, centre, centre - c + 3.0f + 0.2f * c, 2.0f), hoverYellowColour, 20));
}

TEST_F (KnobFixture, TinyKnobsDrawWithoutFailing)
{
    // Has no colour to compare: the test passes if drawing returns at sizes too small for the
    // insets and strokes of a normal knob, including 0.
    for (int size : { 0, 1, 4, 5 })
        for (auto role : { "main", "algo", "aux" })
        {
            slider.getProperties().set ("knobRole", role);
            uitest::renderPaint (8, 8, 1.0f, [&] (juce::Graphics& g) {
                lf.drawRotarySlider (g, 1, 1, size, size, 0.5f, startAngle, endAngle, slider);
            });
        }
}

// Linear sliders are 240 x 40 at (10, 10); the track's centre line is y = 30.
struct LinearFixture : ::testing::Test
{
    VesmerWhiteBlueLookAndFeel lf;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    // The three zeros are the pixel positions a slider normally passes along. They stay 0 on
    // purpose: the thumb has to be placed from the slider's value and range alone.
    juce::Image draw (float scale = 2.0f)
    {
        return uitest::renderPaint (260, 60, scale, [&] (juce::Graphics& g) {
            lf.drawLinearSlider (g, 10, 10, 240, 40, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
        }, juce::Colours::black);
    }
};

TEST_F (LinearFixture, PreampFaderPlacesItsThumbByTheSlidersValue)
{
    slider.setRange (0.0, 10.0);
    const juce::Colour face (0xff1a1e26);
    for (double value : { 0.0, 2.5, 10.0 })
    {
        slider.setValue (value, juce::dontSendNotification);
        const auto image = draw();
        // The thumb's centre travels 206, the width of 240 less 17 at each end, and its left edge
        // is 18 further left. For 2.5 that gives 27 + 51.5 - 18 = 60.5.
        const auto left = 10.0f + 17.0f + 206.0f * (float) (value / 10.0) - 18.0f;
        EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, left + 4.0f, 23.0f, 2.0f), face, 10)) << value;
        // Just inside the left edge of the thumb, where its gold outline runs. The wide tolerance
        // allows for antialiasing.
        EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, left + 0.3f, 30.0f, 2.0f), goldColour, 60)) << value;
        // The track shows outside the thumb.
        const auto trackX = value < 5.0 ? 240.0f : 20.0f;
        EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, trackX, 30.0f, 2.0f), darkPanelColour, 10)) << value;
    }
}

TEST_F (LinearFixture, AnyRoleButThreePosIsThePreampFader)
{
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5, juce::dontSendNotification);
    // Drawn with no role set; this is the picture the other roles are held against.
    const auto fader = draw (1.0f);
    slider.getProperties().set ("sliderRole", "preamp");
    EXPECT_TRUE (uitest::imagesMatch (draw (1.0f), fader));
    slider.getProperties().set ("sliderRole", "anything");
    EXPECT_TRUE (uitest::imagesMatch (draw (1.0f), fader));
    slider.getProperties().set ("sliderRole", "3pos");
    EXPECT_FALSE (uitest::imagesMatch (draw (1.0f), fader));
}

TEST_F (LinearFixture, ThreePosCapStopsAndInBetween)
{
    // Wider than the three stops at 1, 2 and 3, so that values beyond the outer stops can be
    // tried.
    slider.setRange (0.0, 4.0);
    slider.getProperties().set ("sliderRole", "3pos");
    const juce::Colour cap (0xffe5c158);
    struct Case
    {
        double value;
        float fraction;
    };
    // The stops are uneven fractions of the width, and values between them are interpolated: 1.5
    // gives 0.30975, which puts the cap at 10 + 74.34 = 84.34. 0 and 4 hold at the outer stops
    // instead of running on.
    const Case cases[] = {
        { 1.0, 0.1205f }, { 2.0, 0.499f }, { 3.0, 0.8715f }, { 1.5, 0.5f * (0.1205f + 0.499f) },
        { 2.5, 0.5f * (0.499f + 0.8715f) }, { 0.0, 0.1205f }, { 4.0, 0.8715f },
    };
    for (const auto& c : cases)
    {
        slider.setValue (c.value, juce::dontSendNotification);
        const auto image = draw();
        const auto capX = 10.0f + 240.0f * c.fraction;
        // The cap is 40 wide around capX: its face at capX +- 17, not at +- 23.
        for (float dx : { -17.0f, 0.0f, 17.0f })
            EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, capX + dx, 30.0f, 2.0f), cap, 10)) << c.value << " " << dx;
        // The cap reaches 20 to either side, so 23 is just outside it. Together with the points at
        // 17 this pins down both its position and its width.
        EXPECT_FALSE (uitest::isNear (uitest::pixelAt (image, capX - 23.0f, 30.0f, 2.0f), cap, 60)) << c.value;
        EXPECT_FALSE (uitest::isNear (uitest::pixelAt (image, capX + 23.0f, 30.0f, 2.0f), cap, 60)) << c.value;
    }
}

TEST_F (LinearFixture, SkinImagesReplaceTrackAndCapAndLowerTheSwitchCap)
{
    slider.setRange (1.0, 3.0);
    slider.getProperties().set ("sliderRole", "3pos");
    slider.setValue (2.0, juce::dontSendNotification);
    juce::Image track (juce::Image::ARGB, 10, 10, true), capImage (juce::Image::ARGB, 10, 10, true);
    track.clear (track.getBounds(), juce::Colours::darkgreen);
    capImage.clear (capImage.getBounds(), juce::Colours::magenta);
    // Assigned before the draw, which picks up whatever images the look-and-feel holds at that
    // moment.
    lf.threePosSliderTrackImage = track;
    lf.threePosSliderCapImage = capImage;

    const auto image = draw();
    // With a cap image the cap's centre drops to 78.2 % of the height, y = 10 + 31.28 = 41.28,
    // where the drawn cap sits at 30. Its x is the middle stop as before, 129.76.
    const auto capX = 10.0f + 240.0f * 0.499f, capY = 10.0f + 40.0f * 0.782f;
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 12.0f, 12.0f, 2.0f), juce::Colours::darkgreen, 6)); // whole bounds
    // 23 to the side is outside the drawn cap but inside the image, so the skinned cap is the
    // wider of the two.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, capX - 23.0f, capY - 12.0f, 2.0f), juce::Colours::magenta, 6));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, capX + 23.0f, capY + 12.0f, 2.0f), juce::Colours::magenta, 6));
    // 14 above the centre is already clear of the image, while 12 is still inside, which limits
    // its height.
    EXPECT_FALSE (uitest::isNear (uitest::pixelAt (image, capX, capY - 14.0f, 2.0f), juce::Colours::magenta, 6));
}

// Snapshots of every role at both GUI scales, for a person to compare with the design.
TEST_F (KnobFixture, SnapshotsOfEveryRole)
{
    const char* roles[] = { "main", "algo", "filter", "ducking", "aux", "blueGain", "tealGain", "redGain" };
    for (float scale : { 1.0f, 2.0f })
    {
        const int cell = 90;
        // One column for each of the eight roles and one row for each of the three positions.
        juce::Image sheet = uitest::makeImage (cell * 8, cell * 3, scale, panelColour);
        {
            // Lives in its own block, so drawing has ended before the sheet is saved.
            juce::Graphics g (sheet);
            // Lets the cells be laid out in the same units at both scales.
            g.addTransform (juce::AffineTransform::scale (scale));
            int column = 0;
            for (auto* role : roles)
            {
                slider.getProperties().set ("knobRole", role);
                slider.getProperties().set ("algoNumberOffset", 0);
                int row = 0;
                for (float pos : { 0.0f, 0.3f, 0.85f })
                    lf.drawRotarySlider (g, column * cell + 5, (row++) * cell + 5, cell - 10, cell - 10, pos, startAngle,
                                         endAngle, slider);
                ++column;
            }
        }
        uitest::writeSnapshot (sheet, "knobs/roles_x" + juce::String ((int) scale));
    }
    slider.getProperties().set ("knobRole", "main");
    uitest::writeSnapshot (knob ("main", 0.6f), "knobs/main_large_x2");
    uitest::writeSnapshot (knob ("aux", 0.6f), "knobs/aux_large_x2");
}

TEST_F (LinearFixture, SnapshotsOfBothSliders)
{
    slider.setRange (0.0, 1.0);
    slider.setValue (0.3, juce::dontSendNotification);
    uitest::writeSnapshot (draw(), "sliders/preamp_x2");
    // The range is set before the value, because a slider limits a new value to the range it has
    // at that moment.
    slider.setRange (1.0, 3.0);
    slider.getProperties().set ("sliderRole", "3pos");
    slider.setValue (2.0, juce::dontSendNotification);
    uitest::writeSnapshot (draw(), "sliders/3pos_x2");
}
} // namespace

namespace
{
// Through a real slider's paint: the slider hands its own angles and the role is read from it.
TEST (SliderComponent, PaintsThroughTheLookAndFeelByItsRole)
{
    // Declared before the slider, so it is destroyed after it.
    VesmerWhiteBlueLookAndFeel lf;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lf);
    // The same angles as in the direct draws, so tickLit's geometry also fits this picture.
    knob.setRotaryParameters (startAngle, endAngle, true);
    knob.setRange (0.0, 1.0);
    knob.setValue (1.0, juce::dontSendNotification);
    knob.getProperties().set ("knobRole", "tealGain");
    knob.setBounds (0, 0, knobSize, knobSize);

    const auto image = uitest::renderComponent (knob, 2.0f, juce::Colours::black);
    uitest::writeSnapshot (image, "knobs/slider_component_teal_x2");
    EXPECT_TRUE (tickLit (image, 7, fx2AccentColour));
    // The last tick lights only near full travel, so this shows that the slider passed on its own
    // value of 1.0.
    EXPECT_TRUE (tickLit (image, 14, fx2AccentColour));
    // Detached before the locals are destroyed, so the slider holds no reference to the
    // look-and-feel when either goes away.
    knob.setLookAndFeel (nullptr);
}
} // namespace
