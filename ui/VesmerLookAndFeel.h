#pragma once

#include "CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// The plug-in's one look-and-feel: JUCE's dark V4 scheme with the palette's colours, its own
// toggle boxes, combo boxes, labels and tooltips, fonts shrunk to the space they get, and the knob
// and fader drawing. The editor owns one and sets it on itself, its canvas and every knob.
//
// Component properties it reads (set by the editor):
//   "knobRole" (String) on rotary sliders: "main" (default), "algo", "filter", "ducking", "aux",
//       "blueGain", "tealGain", "redGain"; anything else draws like "main".
//   "algoNumberOffset" (int) on the algorithm knob: its ring shows offset + 1 .. offset + 11.
//   "sliderRole" (String) on linear sliders: "3pos" draws the character switch, anything else
//       the preamp fader.
//   "shortClosedText" (bool) on combo boxes: the closed box shows item texts only up to " (".
//
// Tooltip texts separate lines with "\n"; U+25C4 and U+25BA are drawn as gold triangles.
class VesmerWhiteBlueLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VesmerWhiteBlueLookAndFeel();
    ~VesmerWhiteBlueLookAndFeel() override;

    // juce::Button::LookAndFeelMethods
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    // JUCE's own text button label, fitted by the plug-in's text helper (at most two lines).
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // juce::Label::LookAndFeelMethods
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // juce::Slider::LookAndFeelMethods. Both read the component properties above at every paint
    // and fall back to vector drawing while the matching skin image slot is empty. A rotary knob
    // on a PictureCanvas is kept as a picture while what it shows stays the same.
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // juce::TooltipWindow::LookAndFeelMethods
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The width of one line of text in a font, remembered by font and text (the cache is emptied
    // when it holds more than 600 entries at a miss).
    float getCachedTextWidth (const juce::Font&, const juce::String& text);

    // Lays a tooltip text out into tooltipLayout with balanced line breaks at most maxWidth wide;
    // returns the width the text needs.
    float layoutTooltip (const juce::String& text, float fontHeight, float maxWidth);

    const juce::String& getTooltipLayoutKey() const noexcept { return tooltipLayoutKey; }
    const juce::TextLayout& getTooltipLayout() const noexcept { return tooltipLayout; }
    size_t getTextWidthCacheSize() const noexcept { return textWidthCache.size(); }

    // Skin images, filled by the editor's skin loader; an invalid image means "draw vectors".
    // Knob bodies are a single image (rotated with the value) or, when more than twice as tall
    // as wide, a filmstrip of square frames.
    juce::Image mainKnobImage, filterKnobImage, duckingKnobImage, algoKnobImage;
    juce::Image preampSliderCapImage, preampSliderTrackImage;
    juce::Image threePosSliderCapImage, threePosSliderTrackImage;

private:
    void drawKnob (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                   float rotaryEndAngle, juce::Slider&);

    juce::String tooltipLayoutKey;
    juce::TextLayout tooltipLayout;
    std::map<juce::String, float> textWidthCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VesmerWhiteBlueLookAndFeel)
};

// The text a combo box shows when closed: up to the first " (" when the box has the
// "shortClosedText" property set, else the text unchanged.
juce::String getShortClosedText (const juce::Component& comboBox, const juce::String& text);

// One tooltip paragraph (no "\n") with line breaks chosen so its lines come out even at
// fontHeight within maxWidth; the lines are joined with "\n".
juce::String layoutTooltipText (const juce::String& paragraph, float fontHeight, float maxWidth);

// Tooltip text as an attributed string: bold, near-white, the pointer characters U+25C4 and
// U+25BA replaced by an invisible "M" whose colour marks which triangle drawTooltipArrows puts there.
juce::AttributedString makeTooltipLine (const juce::String& text, float fontHeight);

// Draws the gold triangles for the pointer placeholders of a tooltip layout drawn at origin.
void drawTooltipArrows (juce::Graphics&, const juce::TextLayout&, juce::Point<float> origin);
