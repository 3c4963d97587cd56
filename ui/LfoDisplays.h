#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The FX view's displays of what moves the selected FX slot: the LFO scope (or, for the gate, its
// envelope or transfer curve) and the LED orb. Both are fed by the editor's timer and repaint only
// on a visible change. Message thread only.

inline constexpr std::array<const char*, 4> gateStyleNames { "Classic", "Reverse", "Expander", "Tail Tightener" };

// The selected slot's gate as the editor's timer hands it to the scope.
struct GateDisplayState
{
    bool isGate = false;
    bool isFxOn = false;
    bool isBpmSync = true;
    int style = 0; // GateStyle: 0 Classic, 1 Reverse, 2 Expander, 3 Tail Tightener
    float holdSeconds = 0.25f;
    float releaseSeconds = 0.08f;
    float thresholdDb = -30.0f;
    float floorDb = -60.0f;
    float openLevel = 0.0f;
    juce::String holdText;
};

// Output level in dB of the expander styles' static curve (k 1.5 Expander, 3 Tail Tightener) for
// an input level, before the -60..0 dB display clamp: a soft knee 3 dB either side of the
// threshold, never deeper than floorDb below the input.
float gateTransferOutputDb (float inputDb, float thresholdDb, float floorDb, int style);

class LfoScopeComponent : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    LfoScopeComponent();

    void setLfoState (int waveIndex, float phase, float cycleSeed, bool isFxOn, bool isClickable, int slot);
    void setGateState (const GateDisplayState& state);

    // The gate display's note on the right of its title: the ratio of the expander styles, else the hold.
    static juce::String gateNoteText (const GateDisplayState& state);

    std::function<void()> onClick;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    GateDisplayState gateState;
    int waveIndex = 17;
    int slot = 0;
    float phase = 0.0f;
    float cycleSeed = 0.0f;
    bool isFxOn = false;
    bool isClickable = true;
    bool isHovered = false;

private:
    void paintGateDisplay (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoScopeComponent)
};

//==================================================================================================
// The LED layers of one FX slot from the skin folder; each may be null.
struct LedSkinImages
{
    juce::Image off, on, glow;
};

// One skin layer scaled to the pixel size last drawn.
struct LedLayerCacheEntry
{
    juce::Image image;
    int size = 0;
};

// Halves an image by 2 x 2 box averages (ARGB, rounded); an odd last row or column is dropped.
juce::Image halveImage (const juce::Image& image);

// A round light that pulses with the selected slot's LFO or glows with the gate's opening: a vector
// orb in the slot's colours, or the slot's skin layers blended by the brightness.
class LfoLedOrbitalComponent : public juce::Component
{
public:
    LfoLedOrbitalComponent();

    void setLfoState (bool isOn, int waveIndex, float phase, float beatPhase, float lfoValue, float cycleSeed);
    void setGateLevel (bool isOn, float level);

    // The LFO-mode brightness 0..1 of an LFO output -1..1.
    static float lfoBrightness (float lfoValue);
    // Pixel side of the cached skin layers for a square of `side` units at a display scale.
    static int skinLayerTargetSize (float side, float scale);

    void paint (juce::Graphics& g) override;

    LedSkinImages skins[2];
    LedLayerCacheEntry layerCache[6];
    bool isGateMode = false;
    float gateLevel = 0.0f;
    float shownBrightness = -1.0f;
    bool isOn = true;
    bool wasOn = true;
    bool isSecondSlot = false;
    int waveIndex = 0;
    float phase = 0.0f;
    float beatPhase = 0.0f;
    float lfoValue = 0.0f;
    float cycleSeed = 0.0f;

private:
    void paintVectorOrb (juce::Graphics& g);
    void drawSkinLayers (juce::Graphics& g);
    void drawCachedLayer (juce::Graphics& g, int set, int layer, const juce::Image& image, float opacity,
                          juce::Rectangle<float> square, int target);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoLedOrbitalComponent)
};
