#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>

// Host parameters: the choice lists, the style tables shared with the FX code and editor, and the
// one parameter class of our own. The layout itself is VesmerReverbAudioProcessor::createParameterLayout.

inline constexpr int numHostParameters = 77;

// Every parameter ID in creation order (the order of the host's parameter list).
inline constexpr std::array<const char*, numHostParameters> hostParameterIds {
    "algo", "algoBank", "charMode", "mix", "dryLevel", "reverbLevel",
    "algoMod1", "algoMod2", "algoMod3", "ducking", "duckThresh", "duckRange",
    "duckRelease", "decay", "preDelay", "early", "late", "lpHz",
    "hpHz", "panX", "panY", "panZ", "panReverbOnly", "panDryOnly",
    "preampModel", "preampDrive", "dualMono", "syncPreDelay", "preDelayDiv", "syncDecay",
    "decayDiv", "width", "gain", "fxEnabled", "fxType", "fxLfoSync",
    "fxLfoDiv", "fxLfoWave", "fxDepth", "fxOnly", "fxFeedback", "fxTune",
    "fxMod", "fxTone", "fx2Enabled", "fx2Type", "fx2LfoSync", "fx2LfoDiv",
    "fx2LfoWave", "fx2Depth", "fx2Feedback", "fx2Tune", "fx2Mod", "fx2Tone",
    "fxParallel", "oversampling", "guiScale", "fxRingPitch", "fxRingKey", "fxRingGlide",
    "fxRingBloom", "fx2RingPitch", "fx2RingKey", "fx2RingGlide", "fx2RingBloom", "fxFilterStyle",
    "fxFlangerStyle", "fxChorusStyle", "fxPhaserStyle", "fxGateStyle", "fx2FilterStyle", "fx2FlangerStyle",
    "fx2ChorusStyle", "fx2PhaserStyle", "fx2GateStyle", "fxTarget", "fx2Target",
};

// Position of each parameter in hostParameterIds.
namespace ParamIndex
{
enum : int
{
    algo, algoBank, charMode, mix, dryLevel, reverbLevel,
    algoMod1, algoMod2, algoMod3, ducking, duckThresh, duckRange,
    duckRelease, decay, preDelay, early, late, lpHz,
    hpHz, panX, panY, panZ, panReverbOnly, panDryOnly,
    preampModel, preampDrive, dualMono, syncPreDelay, preDelayDiv, syncDecay,
    decayDiv, width, gain, fxEnabled, fxType, fxLfoSync,
    fxLfoDiv, fxLfoWave, fxDepth, fxOnly, fxFeedback, fxTune,
    fxMod, fxTone, fx2Enabled, fx2Type, fx2LfoSync, fx2LfoDiv,
    fx2LfoWave, fx2Depth, fx2Feedback, fx2Tune, fx2Mod, fx2Tone,
    fxParallel, oversampling, guiScale, fxRingPitch, fxRingKey, fxRingGlide,
    fxRingBloom, fx2RingPitch, fx2RingKey, fx2RingGlide, fx2RingBloom, fxFilterStyle,
    fxFlangerStyle, fxChorusStyle, fxPhaserStyle, fxGateStyle, fx2FilterStyle, fx2FlangerStyle,
    fx2ChorusStyle, fx2PhaserStyle, fx2GateStyle, fxTarget, fx2Target,
};
} // namespace ParamIndex

inline constexpr std::array<const char*, 6> preampModelNames {
    "0. No Preamp (Clean Bypass)",
    "1. Morvo Vesmer Console Bus",
    "2. Vintage Dual-Pentode Broadcast",
    "3. Olympic Lustra-Iron Class-A",
    "4. Discrete 2520 Iron Console",
    "5. 1941 Cathedral AM Tube Radio"
};

inline constexpr std::array<const char*, 8> preDelayDivisionNames {
    "1/64 (Default)",
    "1/32",
    "1/16",
    "1/8T",
    "1/8",
    "1/4",
    "1/4.",
    "1/2"
};

inline constexpr std::array<const char*, 8> decayDivisionNames {
    "1/4 Note",
    "1/2 Note",
    "1 Bar (Default)",
    "1.618 Bars (Qel)",
    "2 Bars",
    "3 Bars (Fib)",
    "4 Bars",
    "5 Bars (Fib)"
};

inline constexpr std::array<const char*, 12> fxTypeNames {
    "1. Vesmer Vortex Ping-Pong",
    "2. Analog Binaural Orbit",
    "3. Zenith Elevation Halo",
    "4. Qel LFO Sidechain Pump",
    "5. Vesmer LFO Sweeping Filter",
    "6. Vesmer Sub-Octave Ring Mod",
    "7. Qel Inhale Choir",
    "8. Vesmer Through-Zero Flanger",
    "9. Vesmer Qel-Chorus BBD",
    "10. Vesmer Ripple Phaser",
    "11. 3D Panner LFO Orbit",
    "12. Vesmer Gate & Expander"
};

inline constexpr std::array<const char*, 17> lfoClockDivisionNames {
    "1/16T Triplet",
    "1/16 Note",
    "1/8T Triplet",
    "1/8 Note",
    "1/8. Dotted",
    "1/4T Triplet",
    "1/4 Note",
    "1/4. Dotted",
    "1/2T Triplet",
    "1/2 Note",
    "1/2. Dotted",
    "1 Bar (Default)",
    "1.618 Bars (Qel)",
    "2 Bars",
    "3 Bars (Fib)",
    "4 Bars",
    "8 Bars"
};

inline constexpr std::array<const char*, 5> ringPitchModeNames {
    "Follow Notes",
    "Major Key",
    "Minor Key",
    "Follow Exact",
    "Fixed Note"
};

inline constexpr std::array<const char*, 12> ringKeyNames {
    "C",
    "C#",
    "D",
    "D#",
    "E",
    "F",
    "F#",
    "G",
    "G#",
    "A",
    "A#",
    "B"
};

inline constexpr std::array<const char*, 5> ringGlideNames {
    "Off",
    "30 ms",
    "80 ms",
    "200 ms",
    "500 ms"
};

inline constexpr std::array<const char*, 5> ringBloomNames {
    "Off",
    "25%",
    "50%",
    "75%",
    "100%"
};

inline constexpr std::array<const char*, 3> fxTargetNames {
    "Reverb",
    "Dry",
    "Both"
};

inline constexpr int numFxStyleRows = 5;

// Style rows: 0 filter, 1 flanger, 2 chorus, 3 phaser, 4 gate. The style names and counts are the
// FX vocabulary's (fxStyleInfos, fxStyleCounts).
inline constexpr std::array<int, numFxStyleRows> defaultFxStyles { 2, 1, 1, 3, 0 };

inline constexpr std::array<const char*, numFxStyleRows> fxStyleParamNames {
    "Filter Style", "Flanger Style", "Chorus Style", "Phaser Style", "Gate Style"
};

// Slot 1's five style IDs, then slot 2's: index slot x 5 + row.
inline constexpr std::array<const char*, 2 * numFxStyleRows> fxStyleParamIds {
    "fxFilterStyle", "fxFlangerStyle", "fxChorusStyle", "fxPhaserStyle", "fxGateStyle",
    "fx2FilterStyle", "fx2FlangerStyle", "fx2ChorusStyle", "fx2PhaserStyle", "fx2GateStyle"
};

// An on/off switch that holds exactly 0 or 1 whatever value a host writes, so the value a host
// reads back, saves and restores is the switch's meaning. (JUCE 7's AudioParameterBool keeps the
// raw value, e.g. 0.663 for "on", while JUCE 8 rounds it.) setValue is private in the base, but
// every write ends in valueChanged, where an in-between value is replaced by the rounded one
// through the public interface; that write lands here again with an exact value and stops.
class SwitchParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

protected:
    void valueChanged (bool on) override
    {
        auto& parameter = static_cast<juce::AudioProcessorParameter&> (*this);
        const float exact = on ? 1.0f : 0.0f;
        if (std::islessgreater (parameter.getValue(), exact) || std::isnan (parameter.getValue()))
            parameter.setValue (exact);
    }
};

// A switch kept only so that old sessions and presets still load; hosts must not automate it.
class RetiredBoolParameter : public SwitchParameter
{
public:
    using SwitchParameter::SwitchParameter;
    bool isAutomatable() const override { return false; }
};
