#include "EditorTestSupport.h"

using editortest::EditorFixture;

namespace
{
// The horizontal extent of the pixels near a colour inside an area (design units at scale 1), or
// {-1, -1} when there are none.
std::pair<int, int> extentOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    int first = -1, last = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (uitest::isNear (image.getPixelAt (x, y), colour, tolerance))
            {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return { first, last };
}

bool warmerThanBlue (juce::Colour c) { return c.getRed() > c.getBlue() + 8; }
} // namespace

using EditorPainting = EditorFixture;

TEST_F (EditorPainting, MainPanelBackgroundHeaderAndPlates)
{
    open();
    tick();
    const auto image = render();
    uitest::writeSnapshot (image, "editor/main_panel");

    // Background: a vertical gradient from FF141820 at the top to FF090B0E at the bottom.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 1000, 5), juce::Colour (0xff141820), 3));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 1000, 648), juce::Colour (0xff090b0e), 3));
    // Header band CC0D1016 over the gradient, with gold lines at y 38 and 88.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 1000, 45), juce::Colour (0xff0e1118), 3));
    EXPECT_TRUE (warmerThanBlue (uitest::pixelAt (image, 1000, 38)));
    EXPECT_TRUE (warmerThanBlue (uitest::pixelAt (image, 1000, 88)));
    EXPECT_FALSE (warmerThanBlue (uitest::pixelAt (image, 1000, 63)));

    // Plate outlines (gold, 66D4AF37) of the left column and, in the main view, the centre and
    // right: each plate's left edge is warm, the background just outside it is not.
    for (auto [x, y] : { std::pair { 36, 270 }, std::pair { 36, 500 }, std::pair { 332, 250 }, std::pair { 662, 150 }, std::pair { 974, 590 } })
    {
        EXPECT_TRUE (warmerThanBlue (uitest::pixelAt (image, (float) x + 0.5f, (float) y))) << x << "," << y;
        EXPECT_FALSE (warmerThanBlue (uitest::pixelAt (image, (float) x - 3.0f, (float) y))) << x << "," << y;
    }
}

TEST_F (EditorPainting, FxStatusNamesTheTargetOfTheSelectedSlot)
{
    open();
    set ("fxEnabled", 1.0f);
    std::pair<int, int> extents[3];
    for (int target = 0; target < 3; ++target)
    {
        set ("fxTarget", (float) target);
        tick();
        const auto image = render();
        if (target == 2)
            uitest::writeSnapshot (image, "editor/main_fx_on_both");
        extents[target] = extentOf (image, { 144, 581, 118, 14 }, fx1AccentColour);
        ASSERT_GE (extents[target].first, 144) << "target " << target;
    }
    // "DRY SIGNAL & REVERB" is the widest of the three labels, "REVERB ONLY" the narrowest.
    const auto width = [] (std::pair<int, int> e) { return e.second - e.first; };
    EXPECT_GT (width (extents[2]), width (extents[1]));
    EXPECT_GT (width (extents[1]), width (extents[0]));

    set ("fxEnabled", 0.0f);
    editor->selectedFxSlot = 1;
    tick();
    const auto off = render();
    EXPECT_EQ (extentOf (off, { 144, 568, 118, 28 }, fx1AccentColour).first, -1);
    EXPECT_EQ (extentOf (off, { 144, 568, 118, 28 }, fx2AccentColour).first, -1);
    EXPECT_GE (extentOf (off, { 144, 574, 118, 14 }, dimSlateColour, 30).first, 144) << "FX 2 IS OFF in dim slate";
    // The lower-left plate takes FX 2's teal outline.
    const auto edge = uitest::pixelAt (off, 36.5f, 500.0f);
    EXPECT_GT (edge.getGreen(), edge.getRed() + 8);
}

TEST_F (EditorPainting, SwitchOnHighlightIsDrawnAroundTheLevelKnob)
{
    auto& e = open();
    tick();
    const auto before = render();
    set ("fxEnabled", 1.0f);
    tick();
    ASSERT_GT (e.fxHighlight, 0.9f);
    const auto lit = render();
    uitest::writeSnapshot (lit, "editor/main_fx_highlight");
    const juce::Rectangle<float> frame (216.0f, 546.0f, 80.0f, 15.0f);
    EXPECT_GT (uitest::countPixelsNear (lit, frame, 1.0f, hoverYellowColour, 60), uitest::countPixelsNear (before, frame, 1.0f, hoverYellowColour, 60));
}

TEST_F (EditorPainting, FxViewPlateHeadingsAndStepLabels)
{
    auto& e = open();
    set ("fxEnabled", 1.0f);
    set ("fxType", 5.0f); // ring modulator: nine ratio labels around the Tune knob
    set ("fxTune", 50.0f);
    e.fxViewOpen = true;
    tick();
    const auto image = render();
    uitest::writeSnapshot (image, "editor/fx_view_ring_mod");

    // The plate (332, 92, 792, 512) is outlined in the slot's accent at alpha 0.55.
    const auto left = uitest::pixelAt (image, 332.5f, 400.0f);
    EXPECT_GT (left.getBlue(), left.getRed() + 30);
    const auto right = uitest::pixelAt (image, 1123.5f, 400.0f);
    EXPECT_GT (right.getBlue(), right.getRed() + 30);

    // Step labels: "3/2" (the fifth of nine) above the knob in gold, "1/4" at the lower left in grey.
    EXPECT_GT (uitest::countPixelsNear (image, { 617.0f, 314.0f, 28.0f, 8.0f }, 1.0f, brightGoldColour, 40), 3);
    const juce::Rectangle<float> firstLabel (574.0f, 395.0f, 28.0f, 14.0f);
    EXPECT_EQ (uitest::countPixelsNear (image, firstLabel, 1.0f, brightGoldColour, 40), 0);
    EXPECT_GT (uitest::countPixels (image, firstLabel, 1.0f, [] (juce::Colour c) { return c.getBrightness() > 0.35f; }), 3);
}

TEST_F (EditorPainting, FxViewShowsTheSecondSlotInItsAccent)
{
    auto& e = open();
    set ("fx2Enabled", 1.0f);
    set ("fx2Type", 6.0f); // choir: the vowels around the Tone knob
    set ("fx2Tone", 12.5f);
    e.selectedFxSlot = 1;
    e.fxViewOpen = true;
    tick();
    const auto image = render();
    uitest::writeSnapshot (image, "editor/fx_view_fx2_choir");
    const auto edge = uitest::pixelAt (image, 332.5f, 400.0f);
    EXPECT_GT (edge.getGreen(), edge.getRed() + 30) << "teal";
    // The badge is filled in FX 2's accent.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 350.0f, 266.0f), fx2AccentColour, 20));
    // Tone 12.5 selects the second vowel, "O", at (-54, -19.5) from the knob's centre.
    EXPECT_GT (uitest::countPixelsNear (image, { 954.0f, 342.0f, 22.0f, 16.0f }, 1.0f, brightGoldColour, 40), 3);
    EXPECT_EQ (uitest::countPixelsNear (image, { 960.0f, 395.0f, 22.0f, 16.0f }, 1.0f, brightGoldColour, 40), 0) << "U is grey";
}

TEST_F (EditorPainting, FxTimeTextsForPeriodAndHold)
{
    using E = VesmerReverbAudioProcessorEditor;
    EXPECT_EQ (E::fxTimeText (0, 50.0f, true, 16, 120.0), "16.0 s") << "8 bars at 120 BPM";
    EXPECT_EQ (E::fxTimeText (0, 50.0f, true, 6, 120.0), "0.50 s") << "one beat";
    EXPECT_EQ (E::fxTimeText (0, 50.0f, false, 6, 120.0), "0.31 Hz") << "a free LFO";
    EXPECT_EQ (E::fxTimeText (3, 50.0f, true, 6, 5.0), "3.00 s") << "tempos below 20 BPM count as 20";
    EXPECT_EQ (E::fxTimeText (11, 100.0f, true, 0, 120.0), "hold 2.00 s") << "a bar of hold";
    EXPECT_TRUE (E::fxTimeText (11, 0.0f, true, 0, 120.0).endsWith (" ms"));

    // The text is drawn where the Part puts it, right-aligned in (602, 448, 46, 22).
    auto& e = open();
    set ("fxEnabled", 1.0f);
    set ("fxType", 0.0f);
    set ("fxLfoSync", 1.0f);
    set ("fxLfoDiv", 16.0f);
    processor->hostBpm = 120.0f;
    e.fxViewOpen = true;
    tick();
    const auto image = render();
    EXPECT_GT (uitest::countPixelsNear (image, { 602.0f, 452.0f, 46.0f, 14.0f }, 1.0f, slateColour, 40), 5);
}
