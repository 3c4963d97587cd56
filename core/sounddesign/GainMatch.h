#pragma once

// Gain match: the output gain (dB) that makes the processed sound about as loud as the input,
// from measured levels while audio runs and from the parameters when it does not. Pure functions;
// the processor's estimateGainMatch and applyGainMatch read its state and write "gain".

// Below these smoothed RMS levels the measurement is treated as silence.
inline constexpr float gainMatchInputFloor = 0.001f;
inline constexpr float gainMatchOutputFloor = 0.0005f;

// Automatic matching leaves the gain alone for smaller changes, so the host is not flooded.
inline constexpr float autoGainMatchStepDb = 0.1f;

// The parameter values the estimate reads, as raw parameter values (percent where they are).
struct GainMatchSettings
{
    int algorithm = 0; // 0..21
    float early = 0.0f, late = 0.0f, width = 100.0f;
    bool fx1On = false;
    float fx1Depth = 0.0f;
    bool fx2On = false;
    float fx2Depth = 0.0f;
    float reverbLevel = 0.0f, dryLevel = 100.0f;
};

// The measured levels are usable: both above their floors and finite.
bool hasMeasuredLevels (float inputRms, float outputRms) noexcept;

// 20 log10 (input / output), at least -96, then clamped to -24..12.
float measuredGainMatchDb (float inputRms, float outputRms) noexcept;

// The loudness estimate of the parameters as a correction in dB, -24..12.
float estimatedGainMatchDb (const GainMatchSettings& settings) noexcept;
