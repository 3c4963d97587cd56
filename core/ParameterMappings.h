#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Conversions between parameter values and the units behind them, shared by the audio callback,
// programs, dice, gain match and the editor. All pure and safe on any thread.

inline constexpr int numDecayRangeAlgorithms = 22;

// Per algorithm index (0..21) and character position (0..2): { min seconds, max seconds, exponent }
// of the decay time the decay knob (0.1..25) spans. The engine keeps its own, separate table.
inline constexpr float decayRanges[numDecayRangeAlgorithms][3][3] {
    { { 0.1f, 8.8f, 0.82f }, { 0.13f, 5.4f, 0.7f }, { 0.16f, 6.1f, 0.7f } },  // 0
    { { 0.33f, 14.0f, 1.01f }, { 0.37f, 23.6f, 0.98f }, { 0.38f, 25.0f, 0.97f } },  // 1
    { { 0.1f, 8.5f, 0.82f }, { 0.1f, 9.9f, 0.81f }, { 0.14f, 11.0f, 0.81f } },  // 2
    { { 0.1f, 9.6f, 0.85f }, { 0.12f, 11.0f, 0.83f }, { 0.17f, 9.85f, 0.75f } },  // 3
    { { 0.09f, 8.0f, 0.88f }, { 0.11f, 10.0f, 0.86f }, { 0.14f, 11.5f, 0.84f } },  // 4
    { { 0.1f, 8.3f, 0.9f }, { 0.13f, 9.8f, 0.9f }, { 0.29f, 14.0f, 0.94f } },  // 5
    { { 0.12f, 2.8f, 0.62f }, { 0.19f, 4.5f, 0.6f }, { 0.3f, 6.0f, 0.56f } },  // 6
    { { 0.11f, 1.15f, 0.41f }, { 0.23f, 2.05f, 0.45f }, { 0.36f, 5.2f, 0.46f } },  // 7
    { { 0.13f, 6.2f, 0.92f }, { 0.11f, 2.6f, 0.91f }, { 0.26f, 16.55f, 0.98f } },  // 8
    { { 0.23f, 0.5f, 1.05f }, { 0.13f, 5.5f, 0.68f }, { 0.19f, 4.3f, 0.59f } },  // 9
    { { 0.11f, 11.85f, 0.95f }, { 0.15f, 18.2f, 0.97f }, { 0.19f, 20.0f, 0.93f } },  // 10
    { { 0.1f, 6.5f, 0.82f }, { 0.28f, 12.0f, 0.92f }, { 0.66f, 22.0f, 0.95f } },  // 11
    { { 1.35f, 9.0f, 1.27f }, { 1.5f, 9.0f, 1.33f }, { 1.3f, 14.0f, 1.1f } },  // 12
    { { 1.9f, 4.1f, 1.13f }, { 2.35f, 5.7f, 1.05f }, { 2.05f, 6.4f, 0.89f } },  // 13
    { { 0.24f, 10.0f, 0.93f }, { 0.34f, 13.0f, 0.85f }, { 0.43f, 13.5f, 0.71f } },  // 14
    { { 1.1f, 8.0f, 1.01f }, { 2.05f, 14.0f, 1.0f }, { 0.39f, 12.0f, 0.94f } },  // 15
    { { 0.27f, 6.6f, 0.97f }, { 0.27f, 9.0f, 0.99f }, { 0.27f, 12.0f, 0.97f } },  // 16
    { { 0.1f, 9.0f, 0.82f }, { 0.3f, 16.0f, 0.88f }, { 0.43f, 28.0f, 0.88f } },  // 17
    { { 0.12f, 10.0f, 0.78f }, { 0.13f, 24.0f, 0.71f }, { 0.12f, 11.0f, 0.68f } },  // 18
    { { 0.27f, 8.0f, 0.83f }, { 0.29f, 13.5f, 0.78f }, { 0.29f, 16.0f, 0.89f } },  // 19
    { { 0.45f, 8.0f, 0.81f }, { 0.1f, 12.0f, 0.82f }, { 0.1f, 14.0f, 0.82f } },  // 20
    { { 0.66f, 16.0f, 1.01f }, { 0.54f, 18.0f, 0.87f }, { 0.3f, 20.0f, 0.85f } },  // 21
};

// Combined algorithm index 0..21 from the raw "algo" and "algoBank" values.
int algorithmIndex (float algoValue, float algoBankValue) noexcept;

// The same, read from the parameter state; a missing "algoBank" counts as off.
int algorithmIndex (juce::AudioProcessorValueTreeState& apvts);

// Decay time in seconds -> decay knob value (0.1..25) for an algorithm and character position.
float decaySecondsToKnob (float seconds, int algorithm, int position) noexcept;

// Decay knob value -> the decay time in seconds shown for it.
float decayKnobToSeconds (float knob, int algorithm, int position) noexcept;
