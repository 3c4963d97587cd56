#pragma once

#include <array>

// Read-only constants of the FX types.
namespace fxtables
{
// Ping-Pong: six binaural echo taps.
inline constexpr std::array<float, 6> pingPongTapMs { 2.5f, 12.5f, 42.0f, 88.0f, 155.0f, 260.0f };
inline constexpr std::array<float, 6> pingPongPhaseOffsets { 0.0f, 0.04f, 0.15f, 0.28f, 0.42f, 0.618f };
inline constexpr std::array<float, 6> pingPongTapGains { 1.0f, 0.46f, 0.76f, 0.34f, 0.58f, 0.24f };
inline constexpr std::array<float, 6> pingPongTapSigns { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f };
inline constexpr std::array<float, 6> pingPongTapLevels { 0.56f, 0.52f, 0.38f, 0.28f, 0.2f, 0.14f };

// Ring Mod: carrier frequency as a ratio of the note, chosen by the tune knob in nine steps.
inline constexpr std::array<float, 9> ringCarrierRatios { 0.25f, 0.3333333f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 1.618034f };

// Choir: voice weights and the three formants of five vowels.
inline constexpr std::array<float, 3> choirVoiceWeights { 0.309f, 0.5f, 0.809f };
inline constexpr std::array<float, 5> choirFormant1Hz { 320.0f, 500.0f, 730.0f, 530.0f, 300.0f };
inline constexpr std::array<float, 5> choirFormant2Hz { 800.0f, 950.0f, 1150.0f, 1850.0f, 2300.0f };
inline constexpr std::array<float, 5> choirFormant3Hz { 2250.0f, 2500.0f, 2600.0f, 2550.0f, 3000.0f };
inline constexpr std::array<float, 5> choirFormant1Gains { 0.9f, 0.9f, 0.85f, 0.72f, 0.65f };
inline constexpr std::array<float, 5> choirFormant2Gains { 0.35f, 0.45f, 0.55f, 0.52f, 0.48f };
inline constexpr std::array<float, 5> choirFormant3Gains { 0.06f, 0.08f, 0.11f, 0.12f, 0.14f };

// Classic phaser: allpass delay of each of the ten stages, in samples at 48 kHz.
inline constexpr std::array<float, 10> phaserStageSamples { 6.8f, 11.0f, 17.8f, 28.8f, 46.6f, 75.4f, 14.5f, 23.5f, 38.0f, 61.5f };
} // namespace fxtables
