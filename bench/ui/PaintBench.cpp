#include "Palette.h"
#include "VesmerLookAndFeel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// What the look-and-feel's drawing costs on the message thread, which the host shares with its
// own UI. One iteration paints one control (or one tooltip) into a software image at 100 % or
// 200 % GUI scale, at the sizes the editor gives them; the CPU time per iteration is the cost of one
// paint (the editor's timer ticks every 33 ms).
namespace
{
struct KnobCase
{
    const char* role;
    int size;
};

// Each role at the size the editor gives its most common knob.
const KnobCase knobCases[] = {
    { "main", 112 }, { "algo", 222 }, { "filter", 74 }, { "ducking", 66 },
    { "aux", 74 },   { "blueGain", 112 }, { "tealGain", 112 }, { "redGain", 74 },
};

void BM_PaintKnob (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto& knob = knobCases[state.range (0)];
    const auto scale = static_cast<float> (state.range (1)) / 100.0f;
    state.SetLabel (juce::String (knob.role).toStdString());

    VesmerWhiteBlueLookAndFeel lf;
    juce::Slider slider;
    slider.getProperties().set ("knobRole", knob.role);
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) knob.size * scale), juce::roundToInt ((float) knob.size * scale),
                       true, juce::SoftwareImageType());
    float pos = 0.0f;
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        lf.drawRotarySlider (g, 0, 0, knob.size, knob.size, pos, -2.35619449f, 2.35619449f, slider);
        pos = pos > 0.99f ? 0.0f : pos + 0.013f; // moving knobs: no two paints alike
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void BM_PaintLinearSlider (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const bool threePos = state.range (0) != 0;
    const auto scale = static_cast<float> (state.range (1)) / 100.0f;
    state.SetLabel (threePos ? "3pos" : "preamp");
    const int w = threePos ? 284 : 224, h = threePos ? 54 : 34;

    VesmerWhiteBlueLookAndFeel lf;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (threePos ? 1.0 : 0.0, threePos ? 3.0 : 1.0);
    if (threePos)
        slider.getProperties().set ("sliderRole", "3pos");
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale), true,
                       juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        lf.drawLinearSlider (g, 0, 0, w, h, 0.0f, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

const char* const tipTexts[] = {
    "Pre-delay: the time between the dry sound and the first reflections, up to 250 ms.\n"
    "\u25c4 shorter  |  longer \u25ba",
    "Decay: how long the tail rings after the sound stops, from 0.1 s to 25 s. Hold Shift for fine steps.",
};

// A tooltip on screen repaints from its cached layout.
void BM_PaintTooltip (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = static_cast<float> (state.range (0)) / 100.0f;
    VesmerWhiteBlueLookAndFeel lf;
    const auto text = juce::String::fromUTF8 (tipTexts[0]);
    const auto bounds = lf.getTooltipBounds (text, { 100, 100 }, { 0, 0, 1160, 652 });
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) bounds.getWidth() * scale),
                       juce::roundToInt ((float) bounds.getHeight() * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        lf.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight());
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

// A tooltip appearing: bounds (balanced layout, font fitting) and the first paint of a new text.
void BM_ShowTooltip (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto scale = static_cast<float> (state.range (0)) / 100.0f;
    VesmerWhiteBlueLookAndFeel lf;
    const juce::String texts[] = { juce::String::fromUTF8 (tipTexts[0]), juce::String::fromUTF8 (tipTexts[1]) };
    juce::Image image (juce::Image::ARGB, juce::roundToInt (500 * scale), juce::roundToInt (200 * scale), true,
                       juce::SoftwareImageType());
    lf.getTooltipBounds (texts[1], { 100, 100 }, { 0, 0, 1160, 652 }); // loads the typeface outside the timing
    int which = 0;
    for (auto _ : state)
    {
        const auto& text = texts[which];
        which ^= 1;
        const auto bounds = lf.getTooltipBounds (text, { 100, 100 }, { 0, 0, 1160, 652 });
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        lf.drawTooltip (g, text, bounds.getWidth(), bounds.getHeight());
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
} // namespace

BENCHMARK (BM_PaintKnob)->ArgsProduct ({ benchmark::CreateDenseRange (0, 7, 1), { 100, 200 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PaintLinearSlider)->ArgsProduct ({ { 0, 1 }, { 100, 200 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PaintTooltip)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ShowTooltip)->Arg (100)->Arg (200)->Unit (benchmark::kMicrosecond);
