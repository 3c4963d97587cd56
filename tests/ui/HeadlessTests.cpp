/*
 * Tries out the rendering, mouse and component-tree helpers on which the widget tests depend. A
 * probe component paints known text and records the events it receives, so a failure here points
 * at the helpers and not at a widget.
 */
#include "Fonts.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

// The test layer itself: components paint, text shapes and mouse events arrive without a display.
namespace
{
struct ProbeComponent : juce::Component
{
    int downs = 0, ups = 0, drags = 0;
    juce::ModifierKeys lastMods;
    juce::Point<float> lastPos;
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (makeFont (20.0f));
        g.drawText ("Hg", getLocalBounds(), juce::Justification::centred);
    }
    // Position is recorded on press and drag but not on release, so after a drag lastPos holds the
    // last drag point.
    void mouseDown (const juce::MouseEvent& e) override { ++downs; lastMods = e.mods; lastPos = e.position; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    void mouseDrag (const juce::MouseEvent& e) override { ++drags; lastPos = e.position; }
};

TEST (HeadlessUi, ComponentsRenderTextAtAnyScale)
{
    ProbeComponent probe;
    probe.setBounds (0, 0, 60, 30);
    for (float scale : { 1.0f, 2.0f })
    {
        const auto image = uitest::renderComponent (probe, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (60 * scale));
        EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 2, 2, scale), juce::Colours::black));
        // The region spans x 15 to 45, the middle of the 60 wide component, where the centred text
        // falls. Bright pixels on the black ground can only be text.
        EXPECT_GT (uitest::countPixels (image, { 15, 0, 30, 30 }, scale, [] (juce::Colour c) { return c.getBrightness() > 0.5f; }), 10)
            << "text did not render at scale " << scale;
        uitest::writeSnapshot (image, "headless/probe_x" + juce::String (scale));
    }
    // The file name contains the scale converted to text, so this also relies on 2.0f being
    // written as "2".
    EXPECT_TRUE (uitest::snapshotFolder().getChildFile ("headless/probe_x2.png").existsAsFile());
}

TEST (HeadlessUi, MouseEventsReachTheComponentWithModifiers)
{
    ProbeComponent probe;
    probe.setBounds (0, 0, 60, 30);
    uitest::click (probe, { 5, 6 }, uitest::leftButton (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (probe.downs, 1);
    EXPECT_EQ (probe.ups, 1);
    EXPECT_TRUE (probe.lastMods.isShiftDown());
    EXPECT_TRUE (probe.lastMods.isLeftButtonDown());
    // Four steps must arrive as four drag events, the last of them exactly at the end point.
    uitest::drag (probe, { 0, 0 }, { 40, 20 }, 4);
    EXPECT_EQ (probe.drags, 4);
    EXPECT_EQ (probe.lastPos, juce::Point<float> (40, 20));
    uitest::rightClick (probe, { 1, 1 });
    EXPECT_TRUE (probe.lastMods.isPopupMenu());
}

TEST (HeadlessUi, ComponentTreeListsNamesBoundsVisibilityAndTexts)
{
    juce::Component root ("root");
    juce::Label label ("title", "Vesmer");
    juce::TextButton button ("Go");
    root.setBounds (0, 0, 100, 50);
    label.setBounds (1, 2, 30, 10);
    button.setBounds (40, 2, 30, 10);
    root.addAndMakeVisible (label);
    // Unlike addAndMakeVisible, this leaves the button hidden, so the listing has to include
    // invisible children and mark them as such.
    root.addChildComponent (button);
    button.setComponentID ("goButton");

    const auto tree = uitest::listComponentTree (root);
    // The root comes first, then its children in the order they were added. The test stops here on
    // a mismatch, because the lines below index the list.
    ASSERT_EQ (tree.size(), 3u);
    EXPECT_EQ (tree[1].name, "title");
    EXPECT_EQ (tree[1].text, "Vesmer");
    EXPECT_EQ (tree[1].bounds, juce::Rectangle<int> (1, 2, 30, 10));
    EXPECT_TRUE (tree[1].showing);
    EXPECT_EQ (tree[2].text, "Go");
    EXPECT_FALSE (tree[2].visible);
    // The search text is the component ID; the button's name is "Go".
    EXPECT_EQ (uitest::findComponent (root, "goButton"), &button);
    EXPECT_TRUE (uitest::describeComponentTree (root).contains ("juce::Label \"title\" (1, 2, 30 x 10) text=\"Vesmer\""));
}
} // namespace
