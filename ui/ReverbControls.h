#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Opens a host change gesture around parameter writes that a slider makes outside its own drag
// (a click on a ring number or a switch target), so hosts record them as automation. The
// slider's attachment does the write itself while the gesture is open.
class SliderClickGesture
{
public:
    SliderClickGesture() = default;
    ~SliderClickGesture() { end(); }

    void setParameter (juce::RangedAudioParameter* newParameter);
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    void begin();
    void end();
    bool isOpen() const noexcept { return open; }

    // One complete gesture around slider.setValue (value, sendNotificationSync); a value the
    // slider already holds writes nothing and opens no gesture.
    void setValueAsGesture (juce::Slider& slider, double value);

private:
    juce::RangedAudioParameter* parameter = nullptr;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (SliderClickGesture)
};

//==================================================================================================
// The algorithm knob: a rotary slider whose ring of eleven numbers can be clicked directly.
class ClickableAlgoRotarySlider : public juce::Slider
{
public:
    ClickableAlgoRotarySlider() = default;

    // The parameter the knob is attached to ("algo"); ring clicks write it inside a gesture.
    void setGestureParameter (juce::RangedAudioParameter* parameter) { clickGesture.setParameter (parameter); }

    // The ring number 0..10 a press at this point picks, or -1 when the press is no ring click.
    int ringNumberAt (juce::Point<float> position) const;

    void mouseDown (const juce::MouseEvent& e) override;

private:
    SliderClickGesture clickGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableAlgoRotarySlider)
};

//==================================================================================================
// The bank switch: a two-part pill, "VESMER" (first bank, toggle off) and "NOVA" (second bank).
class NovaBankToggleButton : public juce::Button
{
public:
    NovaBankToggleButton();

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NovaBankToggleButton)
};

//==================================================================================================
// The character switch: a linear slider with three click targets (values 1, 2, 3) and a drag
// that snaps to the nearest target. The slider's own drag handling is replaced entirely.
class Clickable3PosSlider : public juce::Slider
{
public:
    Clickable3PosSlider() = default;

    // The parameter the switch is attached to ("charMode"); a click writes it inside a gesture,
    // and a snapping drag is one gesture from press to release.
    void setGestureParameter (juce::RangedAudioParameter* parameter) { clickGesture.setParameter (parameter); }

    // The value 1..3 of the target nearest to x, ties going to the lower value.
    int nearestTarget (float x) const;
    void snapToNearest (float x);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isSnapDragging = false;

private:
    float targetX (int index) const;

    SliderClickGesture clickGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Clickable3PosSlider)
};

//==================================================================================================
// The automatic gain-match switch of the main panel.
class GainMatchButton : public juce::Button
{
public:
    GainMatchButton();

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainMatchButton)
};

//==================================================================================================
// A gear-icon toggle that opens a panel (the ducker set-up or the algorithm macros).
class DuckerGearButton : public juce::Button
{
public:
    DuckerGearButton (const juce::String& name, const juce::String& tooltip);

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuckerGearButton)
};
