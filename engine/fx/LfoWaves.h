#pragma once

#include <array>

// The FX slots' LFO wave shapes and clock tables. Stateless and free of engine state, so the
// editor's widgets draw and animate exactly the waves the audio thread plays.

constexpr int numLfoWaveShapes = 20;
constexpr int numLfoDivisions = 17;

// Display names of the wave shapes, by shape index 0..19.
inline constexpr std::array<const char*, numLfoWaveShapes> lfoWaveNames {
    "01. Sine (Pure Smooth)",
    "02. Triangle",
    "03. Ramp Up / Saw",
    "04. Ramp Down / Inv Saw",
    "05. Square 50%",
    "06. Pulse 25% Strobe",
    "07. Exponential Rise",
    "08. Exponential Decay",
    "09. S-Curve Sigmoid (Cushioned)",
    "10. Staircase 4-Step",
    "11. Staircase 8-Step",
    "12. Pyramid 8-Step",
    "13. Dual-Peak Harmonic",
    "14. Full-Wave Bounce (Rounded)",
    "15. S&H 16-Step LFSR",
    "16. Smooth Random Walk",
    "17. Smooth Random Walk (50% Center)",
    "18. QEL Rounded Vesmer Ratio (1.618)",
    "19. QEL Contracting Vortex Spiral",
    "20. QEL Lissajous Figure-8 Halo",
};

// Beats (quarter notes) per LFO cycle for each tempo division 0..16.
inline constexpr std::array<double, numLfoDivisions> lfoDivisionBeats {
    0.166666667, 0.25, 0.333333333, 0.5, 0.75, 0.666666667, 1.0, 1.5, 1.333333333,
    2.0, 3.0, 4.0, 6.47213595499958, 8.0, 12.0, 16.0, 32.0,
};

inline constexpr std::array<float, 8> pyramidSteps { -1.0f, -0.42f, 0.18f, 0.85f, 1.0f, 0.42f, -0.18f, -0.75f };

inline constexpr std::array<float, 16> sampleHoldSteps {
    0.68f, -0.82f, 0.92f, -0.35f, 0.48f, -0.95f, 0.15f, 0.84f,
    -0.62f, 0.32f, -0.88f, 0.76f, -0.18f, -0.72f, 0.96f, -0.45f,
};

// Value of wave `shape` at `phase` (only its fractional part counts) for the cycle identified by
// `seed` (the random shapes 14..16 use it). Lies in -1..1 except shape 13, which peaks at 1.0002.
// A negative shape is the sine, one above 19 is shape 19; non-finite phase or seed count as 0.
// Pure; safe on any thread.
float lfoWaveValue (int shape, float phase, float seed) noexcept;

// lfoWaveValue of up to four phases and seeds at once (count of them), each value equal to
// lfoWaveValue's; a shape whose curve is all arithmetic and sines runs them side by side.
void lfoWaveValues (int shape, const float* phases, const float* seeds, float* values, int count) noexcept;
