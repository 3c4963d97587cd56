/*
 * Checks the place, control and back buttons of the effects view one at a time, without an editor.
 * The state an editor would supply, such as the toggle state or the open flag, is set directly,
 * and the button is then rendered off screen and probed at points where its face colour is known.
 */
#include "FxViewButtons.h"

#include "SignalPathView.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

TEST (FxViewButtons, PlaceButtonsShowTheirPlaceAndClampOutOfRangePlacesForTextAndTooltip)
{
    struct Case
    {
        int place;
        const char* name;
        const char* text;
        int tooltip;
    };
    // Text and tooltip use the place limited to 0 to 2, while the name keeps the number as given:
    // 5 is named FxPlace5 but reads BOTH, and -1 reads REVERB.
    const Case cases[] = {
        { 0, "FxPlace0", "REVERB", 0 }, { 1, "FxPlace1", "DRY", 1 }, { 2, "FxPlace2", "BOTH", 2 },
        { 5, "FxPlace5", "BOTH", 2 },   { -1, "FxPlace-1", "REVERB", 0 },
    };
    for (const auto& c : cases)
    {
        FxPlaceButton button (c.place);
        EXPECT_EQ (button.getName(), c.name);
        EXPECT_EQ (button.getButtonText(), c.text);
        EXPECT_EQ (button.getTooltip(), fxPlaceButtonTooltips[(size_t) c.tooltip]);
        EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_FALSE (button.getClickingTogglesState()) << "the editor sets the toggle state";
    }
}

TEST (FxViewButtons, PlaceButtonFillsWithTheAccentWhileToggledOn)
{
    FxPlaceButton button (1);
    button.setBounds (0, 0, 70, 24);
    button.accentColour = juce::Colour (0xff2dd4bfu);
    const auto off = uitest::renderComponent (button, 2.0f);
    uitest::writeSnapshot (off, "widgets/fx_place_dry_off");
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (off, 5.0f, 12.0f, 2.0f), juce::Colour (0xff141821u), 4));

    // Changes the state without running any click callback.
    button.setToggleState (true, juce::dontSendNotification);
    const auto on = uitest::renderComponent (button, 2.0f);
    uitest::writeSnapshot (on, "widgets/fx_place_dry_on");
    // Halfway down the gradient runs between brighter (0.15) and darker (0.35) accent.
    const auto middle = uitest::pixelAt (on, 5.0f, 12.0f, 2.0f);
    const auto expected = button.accentColour.brighter (0.15f).interpolatedWith (button.accentColour.darker (0.35f), 0.5f);
    EXPECT_TRUE (uitest::isNear (middle, expected, 12)) << middle.toDisplayString (true);
}

TEST (FxViewButtons, ControlButtonFollowsTheViewStateOnlyWhenRepainted)
{
    FxControlButton control;
    EXPECT_EQ (control.getName(), "FxControl");
    control.setBounds (0, 0, 110, 26);
    auto& repaints = uitest::recordRepaints (control);

    const auto closed = uitest::renderComponent (control, 2.0f);
    uitest::writeSnapshot (closed, "widgets/fx_control_closed");
    control.fxViewOpen = true;
    // Setting the flag asks for no repaint, so whoever sets it must do so. The next render shows
    // the new state only because it paints afresh.
    EXPECT_EQ (repaints.count(), 0);
    const auto open = uitest::renderComponent (control, 2.0f);
    uitest::writeSnapshot (open, "widgets/fx_control_open");

    // Closed: a dark face with gold slider marks; open: the gold pill.
    EXPECT_LT (uitest::pixelAt (closed, 100.0f, 13.0f, 2.0f).getBrightness(), 0.2f);
    EXPECT_GT (uitest::pixelAt (open, 100.0f, 13.0f, 2.0f).getBrightness(), 0.7f);
    EXPECT_GT (uitest::countPixelsNear (closed, { 8.0f, 5.0f, 12.0f, 16.0f }, 2.0f, juce::Colour (0xffffd700u), 30), 10);
}

TEST (FxViewButtons, BackPillAndShortButtonsDraw)
{
    FxBackPillButton back;
    EXPECT_EQ (back.getName(), "FxViewBack");
    back.setButtonText ("BACK TO MAIN");
    back.setBounds (0, 0, 130, 28);
    const auto image = uitest::renderComponent (back, 2.0f);
    uitest::writeSnapshot (image, "widgets/fx_back_pill");
    EXPECT_GT (uitest::pixelAt (image, 120.0f, 14.0f, 2.0f).getBrightness(), 0.7f);

    // A 6-high control button keeps a corner of 0.3 x its height and still draws.
    FxControlButton tiny;
    tiny.setBounds (0, 0, 40, 6);
    const auto small = uitest::renderComponent (tiny, 4.0f);
    // The image bounds are in pixels, 160 x 24 at scale 4. Dividing by 4 gives the 40 x 6 area in
    // component units that goes with the scale argument.
    EXPECT_GT (uitest::countPixels (small, small.getBounds().toFloat() / 4.0f, 4.0f, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);

    // The face starts at the offset 1.4 and loses 0.8 on both sides and a further 1.2, which
    // leaves 37.2 x 3.2 of the 40 x 6 button.
    const auto face = pressableFace (tiny, true, 0.8f, 1.4f, 1.2f);
    EXPECT_EQ (face, juce::Rectangle<float> (1.4f, 1.4f, 40.0f - 1.6f - 1.2f, 6.0f - 1.6f - 1.2f));
}
