/*
 * Supplies simple components that keep the state the editor gives them and draw it in a reduced
 * form. Most of the buttons derive from FrameButton, which paints through paintFrame; the larger
 * displays call paintFrame from their own paint. State comes in through setters or public fields,
 * and user actions go out through optional std::function members or, for the padlock, through an
 * atomic flag owned elsewhere. Parameter states and that flag are held by reference or pointer, so
 * they must outlive the widgets.
 */
#pragma once

// Plain stand-ins for widget families that are not in ui/ yet (see EditorWidgets.h). Each has the
// constructor and the members the editor uses and draws a simple labelled frame. They live in their
// own namespace so they never clash with the real widgets linked into the same binary.

#include "Fonts.h"
#include "Palette.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace standin
{
inline void paintFrame (juce::Graphics& g, juce::Component& c, const juce::String& text, bool on)
{
    // Half a pixel inwards puts the one pixel outline fully inside the component instead of
    // cutting it at the edge.
    auto r = c.getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (on ? 0xff1d4ed8 : 0xff1e222a));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (juce::Colour (0xff5a6578));
    g.drawRoundedRectangle (r, 4.0f, 1.0f);
    g.setColour (juce::Colours::white);
    // Text takes 60 percent of the frame height within 7 to 12: a component 10 high gives 5.4 and
    // so 7, one 16 high gives 9, and one 31 high gives 18 and so 12.
    g.setFont (makeFont (std::max (7.0f, std::min (12.0f, r.getHeight() * 0.6f)), juce::Font::bold));
    g.drawFittedText (text, c.getLocalBounds().reduced (2), juce::Justification::centred, 2, 0.7f);
}

struct FrameButton : juce::Button
{
    explicit FrameButton (const juce::String& name) : juce::Button (name) {}
    // The hover and pressed flags are ignored, so the fill follows the toggle state alone.
    // Subclasses that show a state through the fill have to go through setToggleState.
    void paintButton (juce::Graphics& g, bool, bool) override { paintFrame (g, *this, getButtonText().isNotEmpty() ? getButtonText() : getName(), getToggleState()); }
};

struct ClickableAlgoRotarySlider : juce::Slider
{
};

struct NovaBankToggleButton : FrameButton
{
    NovaBankToggleButton() : FrameButton ("NovaBank") { setClickingTogglesState (true); setButtonText ("VESMER | NOVA"); }
};

struct Clickable3PosSlider : juce::Slider
{
};

struct GainMatchButton : FrameButton
{
    GainMatchButton() : FrameButton ("InputGainMatch") { setClickingTogglesState (true); setButtonText ("GAIN MATCH"); }
};

struct DuckerGearButton : FrameButton
{
    DuckerGearButton (const juce::String& name, const juce::String& tooltip) : FrameButton (name)
    {
        setClickingTogglesState (true);
        setTooltip (tooltip);
    }
};

struct OrbitTrailPoint
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Vesmer3DPannerWidget : juce::Component, juce::SettableTooltipClient
{
    explicit Vesmer3DPannerWidget (juce::AudioProcessorValueTreeState& s) : state (s) {}
    void paint (juce::Graphics& g) override { paintFrame (g, *this, "3D PANNER", false); }

    // A reference, so the parameter state has to exist before the widget and stay alive as long as
    // it does.
    juce::AudioProcessorValueTreeState& state;
    bool orbitActive = false;
    OrbitTrailPoint orbitOffset;
    int orbitSources = 0;
    OrbitTrailPoint orbitTrail[28];
    int orbitTrailHead = 0;
    int orbitTrailCount = 0;
};

struct PanTargetButton : FrameButton
{
    // The text is copied into juce::String members, so the pointers need to be valid only during
    // construction.
    PanTargetButton (int t, const char* l, const char* tooltip) : FrameButton (l), target (t), label (l)
    {
        setTooltip (tooltip);
        setButtonText (l);
    }
    int target;
    juce::String label;
};

// Mirrors one atomic flag in its toggle state. A click writes the flag, and syncFromLockFlag
// brings a change made elsewhere back to the button. The pointer is not owned and is used without
// a test, so it must not be null.
struct PadlockButton : FrameButton
{
    explicit PadlockButton (std::atomic<bool>* flag) : FrameButton ("Padlock"), lockFlag (flag) { setClickingTogglesState (true); }
    void mouseDown (const juce::MouseEvent& e) override
    {
        // A right press never reaches juce::Button, so it cannot flip the lock, even when no
        // callback is set.
        if (e.mods.isRightButtonDown()) { if (onRightClick) onRightClick (this); return; }
        juce::Button::mouseDown (e);
    }
    // JUCE calls this after the toggle state has flipped, so the value stored is the new one.
    void clicked() override { lockFlag->exchange (getToggleState()); repaint(); }
    void syncFromLockFlag()
    {
        // Without a notification the change does not come back through clicked, which would write
        // the flag again and could overwrite a newer value.
        if (lockFlag->load() != getToggleState()) { setToggleState (lockFlag->load(), juce::dontSendNotification); repaint(); }
    }
    std::function<void (juce::Component*)> onRightClick;
    std::atomic<bool>* lockFlag;
};

inline std::unique_ptr<PadlockButton> makePadlockButton (std::atomic<bool>* flag) { return std::make_unique<PadlockButton> (flag); }

struct HideLocksBadgeButton : FrameButton
{
    HideLocksBadgeButton() : FrameButton ("HideLocksBadge") {}
    void setLockState (bool shown, int count)
    {
        // Lets the owner call this repeatedly with the same values without causing a repaint. A
        // changed count of 3 makes the text "3 LOCKED".
        if (shown == padlocksShown && count == lockedCount) return;
        padlocksShown = shown;
        lockedCount = count;
        setButtonText (juce::String (count) + " LOCKED");
        repaint();
    }
    std::function<void (juce::Component*)> onRightClick;
    bool padlocksShown = false;
    int lockedCount = 0;
};

struct PolyhedralDieButton : FrameButton
{
    // The base is built from the parameter because `sides` is not yet initialised at that point.
    // For 20 sides both the name and the text are "D20"; the label is kept but not drawn.
    PolyhedralDieButton (int s, const juce::String& l) : FrameButton ("D" + juce::String (s)), sides (s), label (l) { setButtonText (getName()); }
    std::function<void()> onSecondaryClick;
    int sides;
    juce::String label;
};

inline std::unique_ptr<PolyhedralDieButton> makePolyhedralDieButton (int sides, const juce::String& label)
{
    return std::make_unique<PolyhedralDieButton> (sides, label);
}

struct DiceMemorySlotButton : FrameButton
{
    // The prefix goes into the component name only: label "A" gives the name "DiceMem_A" and the
    // text "A".
    DiceMemorySlotButton (int s, const juce::String& l) : FrameButton ("DiceMem_" + l), slot (s), label (l) { setButtonText (l); }
    std::function<void (int, bool)> onSlotClick;
    int slot;
    juce::String label;
    bool isFilled = false;
    bool isCurrent = false;
};

inline std::unique_ptr<DiceMemorySlotButton> makeDiceMemorySlotButton (int slot, const juce::String& label)
{
    return std::make_unique<DiceMemorySlotButton> (slot, label);
}

struct DiceFxTipOverlay : juce::Component, juce::Timer
{
    DiceFxTipOverlay() { setVisible (false); }
    // Stops at its first tick, so starting the timer gives one callback and no running animation.
    void timerCallback() override { stopTimer(); }
    int phase = 0;
    bool fx1On = false, fx2On = false;
};

struct FxSlotTabButton : FrameButton
{
    FxSlotTabButton (const juce::String& l, bool second) : FrameButton (l), label (l), isSecondSlot (second) { setButtonText (l); }
    void mouseDown (const juce::MouseEvent& e) override
    {
        // Shift and alt clicks count as secondary along with the right button. They return before
        // juce::Button sees the press, so they do not also trigger the tab's normal click.
        if (e.mods.isRightButtonDown() || e.mods.isShiftDown() || e.mods.isAltDown()) { if (onSecondaryClick) onSecondaryClick(); return; }
        juce::Button::mouseDown (e);
    }
    void setIndicators (bool selected, bool on, bool locked)
    {
        if (selected == isSelected && on == isFxOn && locked == isLocked) return;
        isSelected = selected; isFxOn = on; isLocked = locked;
        // The toggle state is what paintFrame colours by, so it has to follow the selection. No
        // notification is sent, because an update from the owner must not act like a user's click.
        setToggleState (selected, juce::dontSendNotification);
        repaint();
    }
    std::function<void()> onSecondaryClick;
    juce::String label;
    bool isSecondSlot;
    bool isSelected = false, isFxOn = false, isLocked = false;
    float fontHeight = 9.8f;
};

struct FxToggleBoxButton : juce::TextButton
{
    // A click flips the toggle state but not the text, so the owner has to replace "OFF" when the
    // state changes.
    explicit FxToggleBoxButton (bool second) : isSecondSlot (second) { setClickingTogglesState (true); setButtonText ("OFF"); }
    std::function<void()> onSecondaryClick;
    bool isSecondSlot;
};

struct FxTypeSelectorButton : FrameButton
{
    FxTypeSelectorButton (juce::AudioProcessorValueTreeState& s, bool second)
        : FrameButton (second ? "Fx2TypeSelector" : "FxTypeSelector"), state (s), isSecondSlot (second) {}
    juce::AudioProcessorValueTreeState& state;
    bool isSecondSlot;
};

struct FxStyleSelectorButton : FrameButton
{
    // Slots count from zero here: 1 is the second slot, and other values get the name of the
    // first.
    FxStyleSelectorButton (juce::AudioProcessorValueTreeState& s, int sl)
        : FrameButton (sl == 1 ? "Fx2StyleSelector" : "Fx1StyleSelector"), state (s), slot (sl) {}
    juce::AudioProcessorValueTreeState& state;
    int slot;
};

struct SmoothWaveShapeButton : FrameButton
{
    SmoothWaveShapeButton (juce::AudioProcessorValueTreeState& s, bool second)
        : FrameButton (second ? "SmoothWaveShapeBtn2" : "SmoothWaveShapeBtn"), apvts (s), isSecondSlot (second) {}
    void setPhase (float p, float seed) { phase = p; cycleSeed = seed; }
    void showWaveShapeMenu (juce::Component*) {}
    juce::AudioProcessorValueTreeState& apvts;
    bool isSecondSlot;
    float phase = 0.0f, cycleSeed = 0.0f;
};

struct FxChipState
{
    bool isOn = false;
    int place = 0;
    int fxType = 0;
    int style = 0;
    float light = 0.0f;
    bool isLocked = false;
};

struct FxSignalPathComponent : juce::Component, juce::SettableTooltipClient
{
    // Copies both chip states, so the caller may pass temporaries. No repaint is asked for, since
    // the painted frame does not depend on them.
    void setState (const FxChipState& a, const FxChipState& b, bool parallel, int selected)
    {
        chips[0] = a; chips[1] = b; isParallel = parallel; selectedSlot = selected;
    }
    void paint (juce::Graphics& g) override { paintFrame (g, *this, "SIGNAL PATH", false); }
    std::function<void (int)> onChipClicked, onLightClicked;
    std::function<void (int, int)> onPlaceChanged;
    std::function<void()> onSerialParallelToggled;
    FxChipState chips[2];
    bool isParallel = false;
    int selectedSlot = 0;
};

struct GateDisplayState
{
    bool isGate = false;
    bool isFxOn = false;
    bool isBpmSync = true;
    int style = 0;
    float holdSeconds = 0.25f;
    float releaseSeconds = 0.08f;
    float thresholdDb = -30.0f;
    float floorDb = -60.0f;
    float openLevel = 0.0f;
    juce::String holdText;
};

struct LfoScopeComponent : juce::Component, juce::SettableTooltipClient
{
    void setLfoState (int wave, float p, float seed, bool on, bool clickable, int s)
    {
        waveIndex = wave; phase = p; cycleSeed = seed; isFxOn = on; isClickable = clickable; slot = s;
    }
    // Only stores the state. The caption switches between LFO and GATE at the next paint, which
    // the caller has to bring about.
    void setGateState (const GateDisplayState& s) { gateState = s; }
    void paint (juce::Graphics& g) override { paintFrame (g, *this, gateState.isGate ? "GATE" : "LFO", false); }
    std::function<void()> onClick;
    GateDisplayState gateState;
    int waveIndex = 17, slot = 0;
    float phase = 0.0f, cycleSeed = 0.0f;
    bool isFxOn = false, isClickable = true;
};

struct LedSkinImages
{
    juce::Image off, on, glow;
};

struct LfoLedOrbitalComponent : juce::Component
{
    // Clicks pass through to whatever lies beneath the LED.
    LfoLedOrbitalComponent() { setInterceptsMouseClicks (false, false); }
    // The unnamed arguments are ignored. This and setGateLevel both write isOn and isGateMode, so
    // the last call decides the mode.
    void setLfoState (bool on, int, float, float, float value, float) { isOn = on; lfoValue = value; isGateMode = false; }
    void setGateLevel (bool on, float level) { isOn = on; gateLevel = level; isGateMode = true; }
    void paint (juce::Graphics& g) override
    {
        g.setColour ((isSecondSlot ? fx2AccentColour : fx1AccentColour).withAlpha (isOn ? 0.9f : 0.25f));
        // Six pixels go from each side: a 20 x 20 component shows a dot 8 wide, and one of 12 or
        // less shows nothing.
        g.fillEllipse (getLocalBounds().toFloat().reduced (6.0f));
    }
    LedSkinImages skins[2];
    bool isGateMode = false, isOn = true, isSecondSlot = false;
    float gateLevel = 0.0f, lfoValue = 0.0f;
};

struct FxPlaceButton : FrameButton
{
    explicit FxPlaceButton (int p) : FrameButton ("FxPlace" + juce::String (p)), place (p)
    {
        static const char* const labels[] { "REVERB", "DRY", "BOTH" };
        // The limit applies to the table lookup only: 5 shows "BOTH" and -1 shows "REVERB", while
        // `place` keeps the value as given.
        setButtonText (labels[juce::jlimit (0, 2, p)]);
    }
    int place;
    juce::Colour accentColour { 0xff38bdf8 };
};

struct FxControlButton : FrameButton
{
    FxControlButton() : FrameButton ("FxControl") {}
    // Uses fxViewOpen for both text and fill instead of the toggle state, so whoever changes the
    // field also has to repaint the button.
    void paintButton (juce::Graphics& g, bool, bool) override { paintFrame (g, *this, fxViewOpen ? "EXIT FX CTRL" : "FX CONTROL", fxViewOpen); }
    bool fxViewOpen = false;
};

struct FxBackPillButton : FrameButton
{
    FxBackPillButton() : FrameButton ("FxViewBack") {}
};
} // namespace standin
