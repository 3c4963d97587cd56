#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// Place tables, indexed by FxTarget: 0 reverb, 1 dry, 2 both.
// Column of a place, left to right DRY, REVERB, BOTH; the same table maps a column back to its place.
inline constexpr std::array<int, 3> signalPathColumnOrder { 1, 0, 2 };
inline constexpr std::array<const char*, 3> fxTargetLabels { "REVERB", "DRY", "BOTH" };
inline constexpr std::array<juce::uint32, 3> signalPathColumnColours { 0xffffd700u, 0xfff5e6c4u, 0xffffe9a8u };
inline constexpr std::array<const char*, 3> signalPathPlaceDescriptions {
    "on the reverb only", "on the dry signal only", "before the reverb: dry and reverb both hear it"
};
inline constexpr std::array<const char*, 3> fxPlaceButtonTooltips {
    "Apply to the reverb\nThe effect colours only the reverb, as in earlier versions. Your dry sound stays clean.",
    "Apply to the dry sound\nThe effect colours only your dry sound. The reverb hears the clean signal.",
    "Apply to both\nThe effect sits before the reverb, like a pedal in front of a room:\nyour dry sound carries it and the reverb hears it."
};

// What the editor's timer hands the signal path view for one FX slot.
struct FxChipState
{
    bool isOn = false;
    int place = 0;     // FxTarget: 0 reverb, 1 dry, 2 both
    int fxType = 0;
    int style = 0;
    float light = 0.0f; // 0..1
    bool isLocked = false;
};

// The strip that shows where each FX slot plays (DRY, REVERB, BOTH columns, one chip per slot).
// It owns no parameter: the editor pushes the state in through setState and carries out the user's
// moves through the four callbacks. Message thread only.
class FxSignalPathComponent : public juce::Component,
                              public juce::SettableTooltipClient
{
public:
    FxSignalPathComponent();

    void setState (const FxChipState& fx1, const FxChipState& fx2, bool isParallel, int selectedSlot);

    std::function<void (int slot)> onChipClicked;
    std::function<void (int slot)> onLightClicked;
    std::function<void (int slot, int place)> onPlaceChanged;
    std::function<void()> onSerialParallelToggled;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

    float getColumnWidth() const;
    juce::Rectangle<float> getColumnBounds (int column) const;
    juce::Rectangle<float> getChipBounds (int slot) const;
    bool isOverLight (int slot, juce::Point<float> point) const;
    int getChipAt (juce::Point<float> point) const;
    int getPlaceAt (juce::Point<float> point) const;
    bool chipsSharePlace() const;
    juce::Rectangle<float> getSwitchBounds() const;
    bool isOverSwitch (juce::Point<float> point) const;

    FxChipState chips[2];
    bool isParallel = false;
    int selectedSlot = 0;
    int hoveredChip = -1;
    int hoveredPlace = -1;
    bool isLightHovered = false;
    bool isSwitchHovered = false;
    int pressedChip = -1;
    bool isDragging = false;
    bool pressedOnLight = false;
    juce::Point<float> dragPosition;
    juce::Point<float> dragOffset;

private:
    void updateHover (juce::Point<float> point);
    void drawChip (juce::Graphics& g, int slot, juce::Rectangle<float> r, bool isDragged);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxSignalPathComponent)
};
