#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The FX view's small buttons. They only draw: the editor binds onClick, sets their state and text
// and lays them out. Message thread only.

// The face of a small button: inset `margin` (`pressedMargin` while down) from the top-left corner,
// the size less twice the margin and, while down, a further `pressedShrink` (never below 0).
juce::Rectangle<float> pressableFace (const juce::Component& button, bool isDown, float margin, float pressedMargin,
                                      float pressedShrink);

// One of the three apply-to buttons (REVERB, DRY, BOTH); its toggle state marks the slot's place.
class FxPlaceButton : public juce::Button
{
public:
    explicit FxPlaceButton (int place);

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    const int place;
    juce::Colour accentColour { 0xff38bdf8u };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxPlaceButton)
};

// "FX CONTROL" in the main view; "EXIT FX CTRL" while the FX view is open. The editor repaints it
// after changing fxViewOpen.
class FxControlButton : public juce::Button
{
public:
    FxControlButton();

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    bool fxViewOpen = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxControlButton)
};

// The gold pill that leads back from the FX view; its text is the button text.
class FxBackPillButton : public juce::Button
{
public:
    FxBackPillButton();

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxBackPillButton)
};
