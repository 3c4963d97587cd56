#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Building blocks of the first bank, the pre-delay, the preamp, the FX slots and the panner.
// Plain value types; only sizing a DelayLine allocates, and owners do that while preparing.

// Non-finite becomes 0; anything else is clamped to +-8.
float sanitizeSample (float x) noexcept;

// Circular float buffer with cubic fractional reads. Delay 0 is the sample written last.
struct DelayLine
{
    std::vector<float> buffer;
    int32_t length = 1024;
    int32_t writePos = 0;
    int32_t clearPos = 0;
    bool hasContent = false;

    // Grows the buffer to at least n samples (never shrinks), sets length = n and clears.
    void setSize (int32_t n);

    // True once the buffer can hold `length` samples; an unprepared line must not be touched.
    bool isReady() const noexcept { return static_cast<int64_t> (buffer.size()) >= length && length > 0; }

    void write (float x) noexcept;
    float readCubic (float delaySamples) const noexcept;
    float processAllpass (float x, float delaySamples, float gain) noexcept;
    void clear() noexcept;
    bool clearStep (int& budget) noexcept;
    void clearRecent (int numSamples) noexcept;
};

struct OnePoleFilter
{
    float state = 0.0f;
    float lastFrequency = -1.0f;
    float lastSampleRate = 0.0f;
    float coefficient = 0.0f;

    float processLowPass (float x, float frequency, float sampleRate) noexcept;
    float processHighPass (float x, float frequency, float sampleRate) noexcept;
};

// Trapezoidal (topology-preserving) state-variable filter, band-pass output.
struct StateVariableFilter
{
    float state1 = 0.0f;
    float state2 = 0.0f;
    float lastFrequency = -1.0f;
    float lastQ = -1.0f;
    float lastSampleRate = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    float processBandPass (float x, float frequency, float q, float sampleRate) noexcept;
};

// State-variable filter whose integrator states pass through a soft saturator.
struct SaturatingStateVariableFilter
{
    float state1 = 0.0f;
    float state2 = 0.0f;
    float lastFrequency = -1.0f;
    float lastQ = -1.0f;
    float lastSampleRate = 0.0f;
    float inverseQ = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    void process (float x, float frequency, float q, float sampleRate, float* low, float* band, float* high) noexcept;
};

struct ParamSmoother
{
    float value = 0.0f;
    bool initialised = false;

    float process (float target, float coefficient) noexcept;
};

// One-pole coefficients 1 - exp(-1 / (rate * t)) for the engine's fixed time constants.
struct EngineCoefficients
{
    float sampleRate = 0.0f;
    float coeff5ms = 0.0f;
    float coeff6ms = 0.0f;
    float coeff12ms = 0.0f;
    float coeff18ms = 0.0f;
    float coeff22ms = 0.0f;
    float coeff35ms = 0.0f;
    float coeff45ms = 0.0f;
    float coeff120ms = 0.0f;
    float coeff180ms = 0.0f;
    float coeff220ms = 0.0f;

    void setSampleRate (float rate) noexcept;
};

// Eight band-pass resonators, one bank per channel.
struct ResonatorBank
{
    std::array<StateVariableFilter, 8> filters {};
};
