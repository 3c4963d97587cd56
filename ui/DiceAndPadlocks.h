#pragma once

#include "CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

// A press with the right button, Shift or Alt: it opens a widget's menu instead of clicking it.
bool isSecondaryPress (const juce::MouseEvent& e);

// A secondary press goes to onSecondary (when bound) and is swallowed; returns true when it was one,
// so the caller skips the button's own mouseDown.
bool takeSecondaryPress (const juce::MouseEvent& e, const std::function<void()>& onSecondary);

//==================================================================================================
// One dice padlock. It draws the processor's flag itself (true = closed), so a flag changed by
// another path shows at the next repaint; a left click toggles the flag, a right click only
// calls onRightClick.
class PadlockButton : public juce::Button
{
public:
    explicit PadlockButton (std::atomic<bool>* lockFlag);

    // Brings the toggle state in line with the flag, so that the next click toggles from it.
    void syncFromLockFlag();

    void mouseDown (const juce::MouseEvent& e) override;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    std::function<void (juce::Component*)> onRightClick;
    std::atomic<bool>* const lockFlag;

private:
    bool isClosed() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadlockButton)
};

std::unique_ptr<PadlockButton> makePadlockButton (std::atomic<bool>* lockFlag);

//==================================================================================================
// The badge that hides or shows all padlocks and, while they are hidden, tells how many
// parameters are locked.
class HideLocksBadgeButton : public juce::Button
{
public:
    HideLocksBadgeButton();

    // Called every editor tick; stores the state, retitles the tooltip and repaints on a change.
    void setLockState (bool padlocksShown, int lockedCount);

    // The text the badge shows, empty when it draws nothing.
    juce::String getBadgeText() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    std::function<void (juce::Component*)> onRightClick;
    bool padlocksShown = false;
    int lockedCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HideLocksBadgeButton)
};

//==================================================================================================
// The four colours a die is painted in.
struct DieColours
{
    juce::Colour light, face, base, dark;
};

// D4 blue, D6 yellow, any other number of sides red.
DieColours dieColoursFor (int sides);

// The die's faces (D4, D6 or, for any other count, D20) around (cx, cy) with radius r, above a
// flat shadow ellipse; every face is outlined in the light colour.
void drawPolyhedralDie (juce::Graphics& g, int sides, float cx, float cy, float r, const DieColours& colours,
                        juce::Colour shadowColour, float outlineThickness);

// One die of the dice area; a click rolls it, a secondary press opens the dice menu.
class PolyhedralDieButton : public juce::Button
{
public:
    PolyhedralDieButton (int sides, const juce::String& label);

    void mouseDown (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    std::function<void()> onSecondaryClick;
    const int sides;
    const juce::String label;

private:
    void paintDie (juce::Graphics& g, bool highlighted, bool down);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolyhedralDieButton)
};

std::unique_ptr<PolyhedralDieButton> makePolyhedralDieButton (int sides, const juce::String& label);

//==================================================================================================
// One of the three memory slots I, II, III: a click stores or recalls, a secondary press or
// click opens the slot menu.
class DiceMemorySlotButton : public juce::Button
{
public:
    DiceMemorySlotButton (int slot, const juce::String& label);

    void mouseDown (const juce::MouseEvent& e) override;
    void clicked (const juce::ModifierKeys& mods) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    std::function<void (int slot, bool openMenu)> onSlotClick;
    const int slot;
    const juce::String label;
    bool isFilled = false;
    bool isCurrent = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiceMemorySlotButton)
};

std::unique_ptr<DiceMemorySlotButton> makeDiceMemorySlotButton (int slot, const juce::String& label);

//==================================================================================================
// The card that tells, after the first dice roll, that the dice also roll the effects that are
// switched on. It fades in, holds, and fades out by itself; a click skips to the fade-out.
class DiceFxTipOverlay : public juce::Component,
                         public juce::Timer
{
public:
    static constexpr int fadeTickMs = 33;
    static constexpr int holdMs = 5500;

    DiceFxTipOverlay();

    // Starts the fade-in with the current FX switches.
    void show (bool fx1IsOn, bool fx2IsOn);

    // The middle sentence for these FX switches, and the footer, with their coloured words.
    static juce::AttributedString makeSentence (bool fx1IsOn, bool fx2IsOn);
    static juce::AttributedString makeFooter();

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    int phase = 0; // 0 hidden, 1 fading in, 2 holding, 3 fading out
    bool fx1On = false;
    bool fx2On = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiceFxTipOverlay)
};
