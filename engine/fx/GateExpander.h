#pragma once

#include <array>

// Gate styles, the value of a slot's gate style parameter.
enum class GateStyle : int { classic = 0, reverse = 1, expander = 2, tailTightener = 3 };

// Hold lengths of the tempo-synced hold knob, in beats (1/64 note .. 1 bar).
inline constexpr std::array<double, 9> gateHoldBeats { 0.0625, 0.125, 0.25, 0.3333333333333333, 0.5, 0.75, 1.0, 2.0, 4.0 };

// Hold time in seconds of the gate's hold knob (0..1): a note value at the tempo when synced,
// else 20 ms .. 2 s on a log scale. Pure; the editor's gate display uses it too.
double gateHoldSeconds (float knob, bool synced, double bpm) noexcept;

// The gate/expander of one FX slot: computes a gain per sample from a key signal.
// Audio thread only; allocation-free.
struct GateExpander
{
    void reset() noexcept;

    // Knobs 0..1: threshold, hold, release and key tone. Once per block.
    void setParameters (float sampleRate, int style, float threshold, float hold, float release, float tone,
                        bool synced, double bpm) noexcept;

    // Gain for the current sample; depth 0..1 sets how far the gate closes.
    float processSample (float keyLeft, float keyRight, float depth) noexcept;

    // One tick of a channel's key filter (low-pass in mode 1, high-pass otherwise).
    float filterKey (int channel, float x) noexcept;

    int style = 0;
    int keyFilterMode = 0; // 0 none, 1 low-pass, 2 high-pass

    int holdSamples = 1;
    int releaseSamples = 8;
    int holdOffSamples = 1;

    int samplesSinceOpen = 1 << 30;
    int holdOff = 0;
    int releaseCount = 0;

    bool armed = false;
    bool releasing = false;

    float openLevel = 0.03f;
    float closeLevel = 0.02f;
    float thresholdDb = -30.0f;

    float releasePole = 0.99f;
    float openStep = 0.05f;
    float attackPole = 0.9f;
    float peakDecay = 0.99f;
    float powerAttack = 0.02f;
    float powerRelease = 0.001f;
    float depthSmoothing = 0.002f;
    float swellSmoothing = 0.01f;

    float filterA1 = 0.0f;
    float filterA2 = 0.0f;
    float filterA3 = 0.0f;

    float keyPeak = 0.0f;
    float keyPower = 0.0f;
    float gain = 0.0f;
    float gainDb = 0.0f;
    float openAmount = 0.0f; // how far the gate is open after the last sample (the meter)
    float releaseStart = 0.0f;

    float smoothedDepth = -1.0f; // -1 = not yet set
    float lastDepth = -2.0f;     // -2 = none
    float floorDb = 0.0f;
    float floorGain = 1.0f;

    std::array<std::array<float, 2>, 2> filterStates {}; // [channel][state]
};
