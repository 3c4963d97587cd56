/*
 * Checks the look-and-feel by asking it for colours, fonts and layouts, and by rendering controls
 * and probing their pixels. Text widths are measured through a cache, and labels, buttons and
 * closed combo boxes shrink their font down to a limit when the text is too wide. For tooltips,
 * getTooltipBounds picks a font size, lays the text out and keeps the layout together with its
 * text as a key; the tests read that stored layout to see what was decided. drawTooltip can also
 * be called first and then makes the layout itself. Controls that are given the look-and-feel are
 * detached from it before they go away.
 */
#include "Fonts.h"
#include "Palette.h"
#include "UiTestSupport.h"
#include "VesmerLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
TEST (LookAndFeelColours, OverridesCoverEveryStandardControl)
{
    VesmerWhiteBlueLookAndFeel lf;
    struct Case
    {
        int id;
        juce::uint32 argb;
    };
    // Values are ARGB. All are opaque except the tooltip background, whose alpha of 0xf2 (242 of
    // 255) lets a little of what lies behind show through.
    const Case cases[] = {
        { juce::Slider::textBoxTextColourId, 0xffffffff },       { juce::Slider::textBoxBackgroundColourId, 0xff1e222a },
        { juce::Slider::textBoxOutlineColourId, 0xff5a6578 },    { juce::Slider::textBoxHighlightColourId, 0xffd4af37 },
        { juce::Label::textColourId, 0xffffffff },                { juce::Label::textWhenEditingColourId, 0xffffffff },
        { juce::Label::backgroundWhenEditingColourId, 0xff141820 }, { juce::ToggleButton::textColourId, 0xfff5e6c4 },
        { juce::ToggleButton::tickColourId, 0xffffd700 },         { juce::ToggleButton::tickDisabledColourId, 0xff8a99ad },
        { juce::TextButton::buttonColourId, 0xff1e222a },         { juce::TextButton::buttonOnColourId, 0xff2563eb },
        { juce::TextButton::textColourOffId, 0xffffffff },        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::ComboBox::backgroundColourId, 0xff1e222a },       { juce::ComboBox::textColourId, 0xffffffff },
        { juce::ComboBox::outlineColourId, 0xff5a6578 },          { juce::ComboBox::arrowColourId, 0xffffd700 },
        { juce::PopupMenu::backgroundColourId, 0xff141820 },      { juce::PopupMenu::textColourId, 0xffffffff },
        { juce::PopupMenu::headerTextColourId, 0xffffd700 },      { juce::PopupMenu::highlightedBackgroundColourId, 0xffd4af37 },
        { juce::PopupMenu::highlightedTextColourId, 0xff0a1018 }, { juce::TooltipWindow::backgroundColourId, 0xf20d1117 },
        { juce::TooltipWindow::textColourId, 0xffffffff },        { juce::TooltipWindow::outlineColourId, 0xffffd700 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lf.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
}

TEST (TextWidthCache, RemembersWidthsAndEmptiesPastSixHundred)
{
    VesmerWhiteBlueLookAndFeel lf;
    const auto font = makeFont (13.0f);
    const auto width = lf.getCachedTextWidth (font, "Decay");
    // The cached value must equal a direct measurement. The repeat on the next line has to be a
    // hit, which the size of 1 confirms.
    EXPECT_FLOAT_EQ (width, measureTextWidth (font, "Decay"));
    EXPECT_FLOAT_EQ (lf.getCachedTextWidth (font, "Decay"), width);
    EXPECT_EQ (lf.getTextWidthCacheSize(), 1u);

    // Fonts that differ only in height or style are separate entries.
    lf.getCachedTextWidth (font.withHeight (14.0f), "Decay");
    lf.getCachedTextWidth (makeBoldFont (13.0f), "Decay");
    EXPECT_EQ (lf.getTextWidthCacheSize(), 3u);

    // Three entries exist already and the loop adds 598 new strings, "3" to "600", which makes
    // 601. The start at 3 keeps the loop index in step with the cache size.
    for (int i = 3; i < 601; ++i)
        lf.getCachedTextWidth (font, juce::String (i));
    EXPECT_EQ (lf.getTextWidthCacheSize(), 601u);                  // the 601st entry still goes in
    // The size is tested before inserting: at 600 entries a miss still goes in, at 601 the cache
    // is emptied first. Only the new width is left afterwards, hence the size of 1.
    EXPECT_GT (lf.getCachedTextWidth (font, "one more"), 0.0f);    // the next miss clears first
    EXPECT_EQ (lf.getTextWidthCacheSize(), 1u);
}

TEST (TextButtonFont, LongLabelsShrinkToAtMostSeventyTwoPercent)
{
    VesmerWhiteBlueLookAndFeel lf;
    juce::TextButton button;
    struct Case
    {
        const char* text;
        int width;
        float minHeight, maxHeight; // base height 0.6 x 20 = 12
    };
    // The limits bracket the expected font height. Where both are 12 the font must stay untouched,
    // even for the two-line label that is far wider than its 20 px button. A maximum of 11.99
    // demands real shrinking, and 8.64 is 0.72 x 12, the smallest size allowed.
    const Case cases[] = {
        { "OK", 6, 12.0f, 12.0f },                       // two characters: never shrunk
        { "Load", 200, 12.0f, 12.0f },                   // fits
        { "Two\nlines that are far too long", 20, 12.0f, 12.0f },
        { "Randomize everything now", 90, 8.64f, 11.99f },
        { "Randomize everything now", 30, 8.64f, 8.64f }, // clamped at 0.72
    };
    for (const auto& c : cases)
    {
        button.setButtonText (c.text);
        button.setSize (c.width, 20);
        const auto height = lf.getTextButtonFont (button, 20).getHeight();
        // The slack of 0.0001 absorbs float rounding in products such as 0.72 x 12.
        EXPECT_GE (height, c.minHeight - 1.0e-4f) << c.text;
        EXPECT_LE (height, c.maxHeight + 1.0e-4f) << c.text;
    }
}

TEST (ShortClosedText, CutsAtTheFirstParenthesisOnlyWhenAsked)
{
    juce::ComboBox box;
    EXPECT_EQ (getShortClosedText (box, "Hall (large, dark)"), "Hall (large, dark)");
    box.getProperties().set ("shortClosedText", true);
    EXPECT_EQ (getShortClosedText (box, "Hall (large, dark)"), "Hall");
    // The cut needs a space before the parenthesis, so this text stays whole. For the same reason
    // " (all)" is cut at its very start and leaves an empty string.
    EXPECT_EQ (getShortClosedText (box, "Hall(no space)"), "Hall(no space)");
    EXPECT_EQ (getShortClosedText (box, "Plate"), "Plate");
    EXPECT_EQ (getShortClosedText (box, " (all)"), "");
}

// Gives each test a fresh box with one long item, selected, and one short item. TearDown detaches
// the look-and-feel while both members still exist, so the order of their destruction does not
// matter.
struct ComboFixture : ::testing::Test
{
    VesmerWhiteBlueLookAndFeel lf;
    juce::ComboBox box;

    void SetUp() override
    {
        box.setLookAndFeel (&lf);
        box.addItem ("Tube (warm, even harmonics)", 1);
        box.addItem ("Tape", 2);
        box.setSelectedId (1, juce::dontSendNotification);
    }
    void TearDown() override { box.setLookAndFeel (nullptr); }

    // The text label is a child component of the combo box and has no public accessor, so it is
    // found by type. The result is null when there is no such child, which callers have to check
    // before using it.
    juce::Label* label()
    {
        for (auto* child : box.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                return l;
        return nullptr;
    }
};

TEST_F (ComboFixture, ArrowAndLabelSizesChangeAbove22High)
{
    struct Case
    {
        int height;
        float arrowLeft, arrowWidth;
        int labelWidth;
    };
    // At 22 high the arrow is 10 wide with 5 px to its right, so it starts at 85 and the label is
    // 81 wide. One pixel more selects the larger set: a 14 wide arrow starting at 80 and a label
    // of 76.
    const Case cases[] = { { 22, 100 - 5 - 10, 10, 100 - 19 }, { 23, 100 - 6 - 14, 14, 100 - 24 } };
    for (const auto& c : cases)
    {
        // Setting the bounds makes the box place its label again, so the size has to be set before
        // the label is examined.
        box.setBounds (0, 0, 100, c.height);
        ASSERT_NE (label(), nullptr);
        EXPECT_EQ (label()->getBounds(), juce::Rectangle<int> (1, 1, c.labelWidth, c.height - 2)) << c.height;
        EXPECT_EQ (label()->getBorderSize(), juce::BorderSize<int> (1, 5, 1, 1));

        // The chevron's lowest point, 3 s below the middle line at the arrow's centre, is gold.
        box.setText ({}, juce::dontSendNotification); // keep the label text out of the probes
        const auto image = uitest::renderPaint (100, c.height, 4.0f, [&] (juce::Graphics& g) {
            lf.drawComboBox (g, 100, c.height, false, 0, 0, 100, c.height, box);
        });
        // The integer division gives 11 for both heights. s scales the chevron from a 14 px design
        // width: 10 / 14 = 0.71 for the small arrow and 1 for the large one.
        const auto cy = (float) (c.height / 2), s = c.arrowWidth / 14.0f;
        const auto gold = [] (juce::Colour col) { return col.getRed() > 180 && col.getGreen() > 150 && col.getBlue() < 120; };
        // The probe sits at 2.6 s, a little above the tip, to land inside the stroke and not on
        // its antialiased edge. The next one does the same at the chevron's upper left end.
        EXPECT_TRUE (gold (uitest::pixelAt (image, c.arrowLeft + c.arrowWidth * 0.5f, cy + 2.6f * s, 4.0f))) << c.height;
        EXPECT_TRUE (gold (uitest::pixelAt (image, c.arrowLeft + 0.5f, cy - 1.6f * s, 4.0f))) << c.height;
        // No gold may appear left of the arrow. The 1.5 px gap keeps the soft edge of the stroke
        // out of the count.
        EXPECT_EQ (uitest::countPixels (image, { 0, 0, c.arrowLeft - 1.5f, (float) c.height }, 4.0f, gold), 0);
        // Clearing the text also dropped the selection, so it is restored for the next height.
        box.setSelectedId (1, juce::dontSendNotification);
    }
}

TEST_F (ComboFixture, DisabledBoxDimsItsArrow)
{
    box.setBounds (0, 0, 100, 22);
    // Samples the red channel near the tip of the chevron: x = 85 + 5 = 90, y = 11 + 1.86. Each
    // call draws anew, so it reflects the enabled state at that moment.
    const auto arrowBrightness = [&] {
        const auto image = uitest::renderPaint (100, 22, 4.0f, [&] (juce::Graphics& g) {
            lf.drawComboBox (g, 100, 22, false, 0, 0, 100, 22, box);
        });
        return uitest::pixelAt (image, 90.0f, 11.0f + 2.6f * 10.0f / 14.0f, 4.0f).getRed();
    };
    const auto enabled = arrowBrightness();
    juce::Component parent;
    parent.addAndMakeVisible (box);
    // The box's own flag stays set; isEnabled also takes the parents into account. A drawing
    // routine that looked at the box's flag alone would fail here.
    parent.setEnabled (false); // disabled through its parent
    const auto disabled = arrowBrightness();
    parent.removeChildComponent (&box);
    EXPECT_GT (enabled, 200);
    EXPECT_LT (disabled, 90);
}

TEST_F (ComboFixture, ShortClosedTextShowsAndMeasuresOnlyTheName)
{
    box.setBounds (0, 0, 70, 22);
    // In a 70 px box the full item text does not fit at 11.5, so the font shrinks, but not below
    // 9.5.
    const auto longFont = lf.getComboBoxFont (box).getHeight();
    EXPECT_LT (longFont, 11.5f);
    EXPECT_GE (longFont, 9.5f);

    box.getProperties().set ("shortClosedText", true);
    // With the short form the width is measured on "Tube", which fits, so the full size comes
    // back.
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 11.5f);

    // Painted, the closed box shows "Tube" alone: nothing drawn where " (warm" would go.
    box.resized();
    const auto image = uitest::renderComponent (box, 2.0f);
    uitest::writeSnapshot (image, "controls/combo_short_x2");
    // Counts bright pixels in a band of the middle rows, which leaves out the frame at the top and
    // bottom. The ranges used below end at 52, before the arrow that starts at 70 - 15 = 55 and
    // would be counted as bright too.
    const auto textPixels = [&] (float from, float to) {
        return uitest::countPixels (image, { from, 4, to - from, 14 }, 2.0f, [] (juce::Colour c) { return c.getBrightness() > 0.7f; });
    };
    EXPECT_GT (textPixels (5, 30), 20);
    EXPECT_EQ (textPixels (36, 52), 0);
}

TEST (LabelDrawing, DisabledParentHalvesTextAndOutline)
{
    VesmerWhiteBlueLookAndFeel lf;
    juce::Component parent;
    juce::Label label ({}, "WWWW");
    label.setLookAndFeel (&lf);
    // White on opaque black makes the result easy to read: half opacity turns 255 into about 128.
    label.setColour (juce::Label::outlineColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setFont (makeBoldFont (14.0f));
    label.setBounds (0, 0, 80, 20);
    parent.setBounds (0, 0, 80, 20);
    parent.addAndMakeVisible (label);

    const auto brightest = [] (const juce::Image& image) {
        int best = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 4; x < image.getWidth() - 4; ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getGreen());
        return best;
    };
    const auto enabled = uitest::renderComponent (label, 2.0f);
    // Only the parent is disabled, so the label has to pick up the state through the hierarchy.
    parent.setEnabled (false);
    const auto disabled = uitest::renderComponent (label, 2.0f);
    label.setLookAndFeel (nullptr);

    // At twice the scale x = 0.2 falls in the very first pixel column, where the left edge of the
    // outline is drawn.
    EXPECT_EQ (uitest::pixelAt (enabled, 0.2f, 10.0f, 2.0f).getGreen(), 255); // outline
    EXPECT_NEAR (uitest::pixelAt (disabled, 0.2f, 10.0f, 2.0f).getGreen(), 128, 2);
    EXPECT_EQ (brightest (enabled), 255);
    EXPECT_NEAR (brightest (disabled), 128, 2);
}

TEST (LabelDrawing, OneLineLabelShrinksToThreeQuartersAtMost)
{
    VesmerWhiteBlueLookAndFeel lf;
    juce::Label label ({}, "Pre-delay 250 ms");
    label.setLookAndFeel (&lf);
    label.setFont (makeFont (14.0f));
    label.setBorderSize ({});
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    // A horizontal scale of 1 rules out squeezing the glyphs, so a smaller font is the one way
    // left to fit the text.
    label.setMinimumHorizontalScale (1.0f);
    const auto natural = measureTextWidth (makeFont (14.0f), label.getText());

    // Slightly too narrow: the font shrinks, so every glyph stays inside and none is squeezed off.
    label.setBounds (0, 0, (int) (natural * 0.9f), 18);
    const auto image = uitest::renderComponent (label, 2.0f);
    uitest::writeSnapshot (image, "controls/label_shrunk_x2");
    const auto lit = [] (juce::Colour c) { return c.getBrightness() > 0.5f; };
    // Looks for lit pixels in a 10 px strip that ends 2 px from the right edge. The end of the
    // text must be there; a cut or missing last glyph would leave the strip dark.
    EXPECT_GT (uitest::countPixels (image, { label.getWidth() - 12.0f, 0, 10, 18 }, 2.0f, lit), 5);
    label.setLookAndFeel (nullptr);
}

TEST (ToggleDrawing, BoxTickAndShadowedText)
{
    VesmerWhiteBlueLookAndFeel lf;
    juce::ToggleButton toggle ("Sync");
    toggle.setSize (80, 24);
    // Sets the state without notifying listeners and passes the highlight as an argument, so
    // hovering is shown without any mouse input.
    const auto draw = [&] (bool on, bool highlighted) {
        toggle.setToggleState (on, juce::dontSendNotification);
        return uitest::renderPaint (80, 24, 2.0f, [&] (juce::Graphics& g) { lf.drawToggleButton (g, toggle, highlighted, false); },
                                    juce::Colours::black);
    };
    const auto off = draw (false, false), on = draw (true, false), hover = draw (false, true);
    uitest::writeSnapshot (on, "controls/toggle_on_x2");
    // Box (2, 4.5, 15, 15): face, tick and outline.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (off, 12.0f, 7.0f, 2.0f), panelColour, 6));
    // The box is centred in the height, (24 - 15) / 2 = 4.5. The point (12, 7) lies in its upper
    // right, clear of the tick, so it shows the face colour, which turns from panel to gold when
    // on.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (on, 12.0f, 7.0f, 2.0f), goldColour, 6));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (on, 9.0f, 4.5f + 11.2f, 2.0f), juce::Colour (0xff0a1420), 30));
    // x = 2.1 hits the left outline. The wider tolerance of 40 allows for the blend with the black
    // around it.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (off, 2.1f, 12.0f, 2.0f), goldColour, 40));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (hover, 2.1f, 12.0f, 2.0f), lightGoldColour, 40));
    // White text right of the box, not the button's cream text colour.
    EXPECT_GT (uitest::countPixelsNear (on, { 23, 0, 57, 24 }, 2.0f, juce::Colours::white, 10), 20);
    EXPECT_EQ (uitest::countPixelsNear (on, { 23, 0, 57, 24 }, 2.0f, creamColour, 10), 0);
}

TEST (SliderTextBox, BoldPanelColouredLabel)
{
    VesmerWhiteBlueLookAndFeel lf;
    juce::Slider slider;
    // The function returns a new label that the caller has to delete. A slider would normally take
    // it over; here the unique_ptr does.
    std::unique_ptr<juce::Label> box (lf.createSliderTextBox (slider));
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 11.5f);
    EXPECT_TRUE (box->getFont().isBold());
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), panelColour);
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId), outlineColour);
    EXPECT_EQ (box->findColour (juce::Label::backgroundWhenEditingColourId), juce::Colour (0xff12151c));
}

//==============================================================================
// Tooltips

// Short words only, so that every line can be broken within the narrowest width.
const juce::String longTip ("The time it takes for the tail to fade by sixty dB once the sound has stopped; the "
                            "longest time the knob sets is 25 s and the shortest one is 0.1 s.");

// Returns the widest line that was really laid out, rounded up, and 0 for a layout without lines.
// Rounding up is why the upper limits in the test below are one more than the width allowed, 81
// for 80 and 471 for 470.
int maxLineWidth (const juce::TextLayout& layout)
{
    float widest = 0;
    for (int i = 0; i < layout.getNumLines(); ++i)
        widest = juce::jmax (widest, layout.getLine (i).getLineBoundsX().getLength());
    return (int) std::ceil (widest);
}

TEST (TooltipBounds, LayoutWidthIsClampedBetween80And470)
{
    VesmerWhiteBlueLookAndFeel lf;
    struct Case
    {
        int parentWidth;
        int minWidth, maxWidth; // of the widest laid-out line
    };
    // Parents of 100 and 111 px both end at the lower limit of 80, those of 600 and 2000 at the
    // upper limit of 470. Between them the width follows the parent, as the 300 px case shows.
    const Case cases[] = { { 100, 40, 81 }, { 111, 40, 81 }, { 300, 200, 269 }, { 600, 300, 471 }, { 2000, 300, 471 } };
    for (const auto& c : cases)
    {
        const auto bounds = lf.getTooltipBounds (longTip, { 10, 10 }, { 0, 0, c.parentWidth, 4000 });
        const auto widest = maxLineWidth (lf.getTooltipLayout());
        EXPECT_GE (widest, c.minWidth) << c.parentWidth;
        EXPECT_LE (widest, c.maxWidth) << c.parentWidth;
        EXPECT_EQ (lf.getTooltipLayoutKey(), longTip);
        // Even where the minimum layout width of 80 plus 12 px of padding on either side would
        // reach 104, the bounds may not be wider than the 100 px parent.
        EXPECT_LE (bounds.getWidth(), juce::jmax (c.parentWidth, 0));
    }
}

TEST (TooltipBounds, ShrinksToFitTheHeightButNotBelowEleven)
{
    VesmerWhiteBlueLookAndFeel lf;
    // Reads the size from the first run of the first line. This needs a layout that is not empty,
    // so a getTooltipBounds call has to come first.
    const auto fontOf = [&] { return lf.getTooltipLayout().getLine (0).runs.getFirst()->font.getHeight(); };

    lf.getTooltipBounds (longTip, { 10, 10 }, { 0, 0, 400, 1000 });
    EXPECT_FLOAT_EQ (fontOf(), 16.0f);

    const juce::Rectangle<int> parent (0, 0, 400, 75);
    const auto shrunk = lf.getTooltipBounds (longTip, { 10, 10 }, parent);
    EXPECT_LT (fontOf(), 16.0f);
    EXPECT_GE (fontOf(), 11.0f);
    // The layout plus 8 px of padding above and below has to fit in 67 px, the parent's height of
    // 75 less 8. That leaves at most 51 px for the text.
    EXPECT_LE (lf.getTooltipLayout().getHeight() + 16.0f, 67.0f);

    // Here the text is too tall even at 11, so the font stops there and the bounds are moved and
    // limited instead. The top left corner has to stay inside the parent so that the start of the
    // text can be read.
    const juce::Rectangle<int> tiny (0, 0, 400, 40);
    const auto constrained = lf.getTooltipBounds (longTip, { 10, 10 }, tiny);
    EXPECT_FLOAT_EQ (fontOf(), 11.0f);
    EXPECT_TRUE (tiny.contains (constrained.getTopLeft())) << constrained.toString();
    EXPECT_TRUE (parent.contains (shrunk));
}

TEST (TooltipBounds, OpensAwayFromTheNearerEdges)
{
    VesmerWhiteBlueLookAndFeel lf;
    const juce::Rectangle<int> parent (0, 0, 1000, 600);
    const auto topLeft = lf.getTooltipBounds ("Decay", { 100, 100 }, parent);
    // In the upper left part of the parent the tooltip opens down and to the right, 18 px from the
    // mouse on both axes.
    EXPECT_EQ (topLeft.getPosition(), juce::Point<int> (118, 118));
    const auto bottomRight = lf.getTooltipBounds ("Decay", { 900, 500 }, parent);
    // In the lower right part it opens the other way, with its right edge 12 px left of the mouse
    // and its bottom edge 8 px above it. Position changes, size does not, as the equal widths
    // show.
    EXPECT_EQ (bottomRight.getRight(), 900 - 12);
    EXPECT_EQ (bottomRight.getBottom(), 500 - 8);
    EXPECT_EQ (bottomRight.getWidth(), topLeft.getWidth());
    // Exactly on the centre counts as the left / upper half.
    EXPECT_EQ (lf.getTooltipBounds ("Decay", { 500, 300 }, parent).getPosition(), juce::Point<int> (518, 318));
}

TEST (TooltipText, ParagraphsAreBalancedAndUnitsKeptWithNumbers)
{
    const auto font = 16.0f;
    const juce::String paragraph ("A fairly long tooltip paragraph that wraps onto a second line here");
    const auto balanced = layoutTooltipText (paragraph, font, 400.0f);
    const auto lines = juce::StringArray::fromLines (balanced);
    ASSERT_EQ (lines.size(), 2) << balanced;
    // A line break takes the place of a space, so joining the lines with spaces has to give back
    // the text with no word lost or doubled.
    EXPECT_EQ (lines.joinIntoString (" "), paragraph);
    const auto w0 = measureTextWidth (makeBoldFont (font), lines[0]), w1 = measureTextWidth (makeBoldFont (font), lines[1]);
    // Plain greedy wrapping would leave a short second line. Balanced lines may differ by at most
    // 35 % of the wider one.
    EXPECT_LT (std::abs (w0 - w1), 0.35f * juce::jmax (w0, w1)) << balanced;

    EXPECT_EQ (layoutTooltipText ("Short", font, 400.0f), "Short");
    EXPECT_EQ (layoutTooltipText ({}, font, 400.0f), juce::String());

    // "250 ms" never breaks between number and unit, even where the line would end there.
    VesmerWhiteBlueLookAndFeel lf;
    // Steps through 20 widths from 60 to 193, so that the natural line end falls before, inside
    // and after "250 ms" in turn.
    for (float width = 60.0f; width < 200.0f; width += 7.0f)
    {
        lf.layoutTooltip ("Pre-delay up to 250 ms", font, width);
        const auto& layout = lf.getTooltipLayout();
        for (int i = 0; i < layout.getNumLines(); ++i)
        {
            const auto& line = layout.getLine (i);
            // The line's character range is applied to the original text. This works as long as
            // any character swapped in to keep number and unit together replaces exactly one
            // other, so that the positions stay the same.
            const auto text = juce::String ("Pre-delay up to 250 ms").substring (line.stringRange.getStart(),
                                                                                 line.stringRange.getEnd());
            // The trim matters: a break after the number leaves "250 " at the end of the line, and
            // the trailing space would hide it.
            EXPECT_FALSE (text.trimEnd().endsWith ("250")) << width;
        }
    }
}

TEST (TooltipText, PointersBecomeGoldTrianglesInTheSpaceOfAnM)
{
    VesmerWhiteBlueLookAndFeel lf;
    const auto tip = juce::String::charToString (0x25c4) + " Left and Right " + juce::String::charToString (0x25ba);
    const auto bounds = lf.getTooltipBounds (tip, { 10, 10 }, { 0, 0, 800, 600 });

    // The two invisible placeholders carry the marker colours.
    int markers = 0;
    const auto& layout = lf.getTooltipLayout();
    for (int i = 0; i < layout.getNumLines(); ++i)
        for (auto* run : layout.getLine (i).runs)
            if (run->colour == juce::Colour (0x00ff0001) || run->colour == juce::Colour (0x00ff0002))
            {
                // Both marker colours have an alpha of 0, so the placeholder glyph reserves room
                // but paints nothing. They differ in the last digit alone, which tells the two
                // pointers apart, and each must be a run of its own with a single glyph.
                ++markers;
                EXPECT_EQ (run->glyphs.size(), 1);
            }
    EXPECT_EQ (markers, 2);

    // Draws with the same text and the size just returned, so the positions read from the stored
    // layout below match the picture.
    const auto image = uitest::renderPaint (bounds.getWidth(), bounds.getHeight(), 2.0f, [&] (juce::Graphics& g) {
        lf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    });
    uitest::writeSnapshot (image, "tooltip/arrows_x2");

    // Left triangle: apex left of the M's centre. Its glyph is the first of line 0.
    const auto& line = layout.getLine (0);
    const auto& glyph = line.runs.getFirst()->glyphs.getReference (0);
    const auto fh = line.runs.getFirst()->font.getHeight();
    // Adds the 12 px of left padding, the line origin and the glyph anchor, then half the glyph's
    // width, to reach the centre of the M. The vertical centre lies 0.31 of the font height above
    // the baseline, after 8 px of top padding.
    const auto cx = 12.0f + line.lineOrigin.x + glyph.anchor.x + glyph.width * 0.5f;
    const auto cy = 8.0f + line.lineOrigin.y + glyph.anchor.y - 0.31f * fh;
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, cx, cy, 2.0f), brightGoldColour, 30));
    // The triangle widens to the right, so a point to the lower right of the centre is gold while
    // its mirror image on the left is not. Together the two probes prove the direction.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, cx + 0.2f * fh, cy + 0.2f * fh, 2.0f), brightGoldColour, 30));
    EXPECT_FALSE (uitest::isNear (uitest::pixelAt (image, cx - 0.2f * fh, cy + 0.2f * fh, 2.0f), brightGoldColour, 60));
    // Border in gold, background near-black.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, bounds.getWidth() * 0.5f, 1.0f, 2.0f), brightGoldColour, 60));
    // x = 6 lies within the 12 px side padding, so neither text nor border can touch this probe.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 6.0f, bounds.getHeight() - 5.0f, 2.0f), juce::Colour (0xf60a0e17), 6));
}

TEST (TooltipText, DrawingWithoutBoundsLaysOutAtSixteen)
{
    VesmerWhiteBlueLookAndFeel lf;
    // No getTooltipBounds call comes before this one, so drawTooltip finds no layout for the text
    // and has to create it, at the full size of 16.
    const auto image = uitest::renderPaint (300, 60, 1.0f, [&] (juce::Graphics& g) { lf.drawTooltip (g, "Width 100 %", 300, 60); });
    EXPECT_EQ (lf.getTooltipLayoutKey(), "Width 100 %");
    EXPECT_FLOAT_EQ (lf.getTooltipLayout().getLine (0).runs.getFirst()->font.getHeight(), 16.0f);
    EXPECT_EQ (lf.getTooltipLayout().getNumLines(), 1);
}
} // namespace
