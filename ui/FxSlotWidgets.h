#pragma once

#include "Palette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The FX slot widgets: the slot tabs and on/off boxes, and the type, style and wave-shape selectors
// with their popup menus. Message thread only.
//
// Each selector builds its menu in one function and shows it in another, so the built menu and the
// handler of its result can be used without a display. A result handler holds its widget through a
// SafePointer: a result that arrives after the widget is gone does nothing.

// The tabs and boxes take a secondary press (isSecondaryPress: right button, Shift or Alt, never
// Ctrl) as the dice do: it goes to onSecondaryClick and never reaches the button, so no onClick follows.

//==================================================================================================
class FxSlotTabButton : public juce::Button
{
public:
    FxSlotTabButton (const juce::String& label, bool isSecondSlot);

    // Called by the editor's timer every tick; repaints only when a flag changed.
    void setIndicators (bool isSelected, bool isFxOn, bool isLocked);

    std::function<void()> onSecondaryClick;

    const juce::String label;
    const bool isSecondSlot;
    bool isSelected = false;
    bool isFxOn = false;
    bool isLocked = false;
    float fontHeight = 9.8f;

    void mouseDown (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxSlotTabButton)
};

//==================================================================================================
class FxToggleBoxButton : public juce::TextButton
{
public:
    explicit FxToggleBoxButton (bool isSecondSlot);

    std::function<void()> onSecondaryClick;
    const bool isSecondSlot;

    void mouseDown (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxToggleBoxButton)
};

//==================================================================================================
// One entry of the FX type menu; while highlighted it shows a card with the type's description
// beside the menu.
class FxTypeMenuItemComponent : public juce::PopupMenu::CustomComponent,
                                private juce::Timer
{
public:
    class SideCalloutCard : public juce::Component
    {
    public:
        juce::String title, description, note;
        // The name, description and note of an FX type.
        void setTexts (int fxType);
        void paint (juce::Graphics& g) override;
    };

    FxTypeMenuItemComponent (int fxType, bool isTicked);
    ~FxTypeMenuItemComponent() override;

    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    // The note under a type's description: the gate's hold, or how the LFO runs.
    static juce::String calloutNoteFor (int fxType);
    // Screen bounds of the callout: right of the menu window, level with the entry, kept within the
    // menu's vertical extent where the menu is tall enough.
    static juce::Rectangle<int> calloutBoundsFor (juce::Rectangle<int> menuOnScreen, juce::Rectangle<int> entryOnScreen);

    const int fxType;
    const bool isTicked;
    bool isCalloutShown = false;
    std::unique_ptr<SideCalloutCard> callout;

private:
    void timerCallback() override;
    void showCallout();
    void positionCallout();
    void hideCallout();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxTypeMenuItemComponent)
};

class FxTypeSelectorButton : public juce::Button
{
public:
    FxTypeSelectorButton (juce::AudioProcessorValueTreeState& state, bool isSecondSlot);

    int getCurrentType() const;
    juce::PopupMenu buildTypeMenu() const;
    // The handler of a menu result; does nothing once this button is gone.
    std::function<void (int)> makeTypeMenuHandler();
    // Writes the chosen type (result 1..12) and resets Mod (and Tune for Gate and Ring Mod).
    void applyTypeChoice (int result);

    void clicked() override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    juce::AudioProcessorValueTreeState& apvts;
    const bool isSecondSlot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxTypeSelectorButton)
};

//==================================================================================================
class FxStyleSelectorButton : public juce::Button
{
public:
    FxStyleSelectorButton (juce::AudioProcessorValueTreeState& state, int slot);

    // Style row of the slot's current type (0 filter .. 4 gate), or -1 for a type without styles.
    int getStyleTypeIndex() const;
    int getCurrentStyle (int row) const;

    // An empty menu when the current type has no styles.
    juce::PopupMenu buildStyleMenu() const;
    std::function<void (int)> makeStyleMenuHandler (int row);
    // Writes style result - 1 of the row, unless the type has changed to another row meanwhile.
    void applyStyleChoice (int row, int result);

    void clicked() override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    juce::AudioProcessorValueTreeState& apvts;
    const int slot;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxStyleSelectorButton)
};

//==================================================================================================
class WaveShapeMenuItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    WaveShapeMenuItemComponent (int shape, bool isTicked);

    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    const int shape;
    const bool isTicked;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveShapeMenuItemComponent)
};

class SmoothWaveShapeButton : public juce::Button
{
public:
    SmoothWaveShapeButton (juce::AudioProcessorValueTreeState& state, bool isSecondSlot);

    // Called by the editor's timer for the selected slot's button.
    void setPhase (float phase, float cycleSeed);

    // The shape the preview shows: the wave parameter while LFO sync is on, else the free LFO's 17.
    int getShownShape() const;
    bool isEffectOn() const;

    juce::PopupMenu buildWaveShapeMenu() const;
    std::function<void (int)> makeWaveMenuHandler();
    void applyWaveChoice (int result);
    // Opens the wave menu anchored at target (this button or the LFO scope); none: no anchor.
    void showWaveShapeMenu (juce::Component* target);

    void clicked() override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    juce::AudioProcessorValueTreeState& apvts;
    const bool isSecondSlot;
    bool wasFxOn = false;
    float phase = 0.0f;
    float cycleSeed = 0.0f;
    CachedTextLayout nameLayout;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmoothWaveShapeButton)
};
