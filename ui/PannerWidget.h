#pragma once

#include "CachedPicture.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// One remembered orbit offset of the source, in the -1..1 scale of the panner views.
struct OrbitTrailPoint
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The 3D panner: TOP (left/right, front/back) and SIDE (front/back, up/down) views of "panX",
// "panY" and "panZ", with three text readouts. Every edit writes its parameter inside a gesture.
// While an FX moves the sound, the editor writes the orbit members and repaints the widget.
class Vesmer3DPannerWidget : public juce::Component,
                             public juce::SettableTooltipClient
{
public:
    static constexpr int trailLength = 28;

    // Fixed geometry in component pixels.
    static constexpr float topCentreX = 58.0f;
    static constexpr float sideCentreX = 166.0f;
    static constexpr float viewCentreY = 72.0f;
    static constexpr float unitPixels = 36.66f; // a pan of 100 % lies this far from a view's centre

    explicit Vesmer3DPannerWidget (juce::AudioProcessorValueTreeState& state);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    // Writes one parameter (plain value, snapped to its range) as a complete change gesture.
    void setParameter (const char* id, float value);

    // The three readout lines for a shown position (each -1..1), e.g. "RIGHT 70 %", "EAR LEVEL".
    static juce::String leftRightText (float x);
    static juce::String frontBackText (float y);
    static juce::String upDownText (float z);

    bool orbitActive = false;
    OrbitTrailPoint orbitOffset;
    int orbitSources = 0; // bit 0 FX slot 1, bit 1 FX slot 2
    OrbitTrailPoint orbitTrail[trailLength];
    int orbitTrailHead = 0;
    int orbitTrailCount = 0;

    // The position the source is shown at (each -1..1): the parameters, moved by the orbit offset
    // while an orbit runs.
    OrbitTrailPoint getShownPosition() const;

    int getDragMode() const noexcept { return dragMode; }

private:
    float readPan (const char* id) const; // -1..1
    void paintPanner (juce::Graphics& g);
    void dragTop (juce::Point<float> p);
    void dragSide (juce::Point<float> p);
    void nudgeHeight (float amount);

    void paintTopView (juce::Graphics& g, const OrbitTrailPoint& pan, const OrbitTrailPoint& shown,
                       juce::Colour dotColour, juce::Colour trailColour) const;
    void paintSideView (juce::Graphics& g, const OrbitTrailPoint& pan, const OrbitTrailPoint& shown,
                        juce::Colour dotColour, juce::Colour trailColour) const;
    void paintTrail (juce::Graphics& g, bool sideView, const OrbitTrailPoint& pan, juce::Colour colour) const;
    void paintReadouts (juce::Graphics& g, const OrbitTrailPoint& shown, juce::Colour trailColour) const;

    juce::AudioProcessorValueTreeState& state;
    int dragMode = 0; // 0 none, 1 TOP, 2 SIDE, 3 vertical (Shift)
    float lastDragY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vesmer3DPannerWidget)
};

//==================================================================================================
// A pill button under the panner choosing what it moves: 0 reverb only, 1 dry only, 2 both.
class PanTargetButton : public juce::Button
{
public:
    PanTargetButton (int target, const char* label, const char* tooltip);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const int target;
    const juce::String label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanTargetButton)
};
