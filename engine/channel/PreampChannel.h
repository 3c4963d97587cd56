#pragma once

#include "primitives/DspPrimitives.h"
#include "primitives/ExactCompare.h"

#include <array>
#include <cstdint>

// One side of the reverb-feed preamp: five saturation models over saturating state-variable
// stages, a shared output section, an 18 Hz DC blocker and a hard +-1 limit.
// Models (PreampModel): 0 clean, 1 console bus, 2 dual pentode, 3 class-A iron,
// 4 discrete console, 5 AM tube radio.
struct PreampChannel
{
    double sampleRate = 48000.0;
    int32_t channel = 0;
    float frequencyTrim = 1.0f;
    float biasTrim = 0.0f;
    float gainTrim = 1.0f;
    std::array<SaturatingStateVariableFilter, 4> stages = makeStages();
    float dcInput = 0.0f;
    float dcOutput = 0.0f;
    float modelEnvelope = 0.0f;
    float levelEnvelope = 0.0f;

    // Values and stage coefficients that follow from the rate, the model, the drive and the trims
    // alone, refreshed when one of them changes rather than on every sample.
    struct DerivedValues
    {
        float rate = -1.0f;
        float drive = -1.0f;
        float gainTrim = 0.0f;
        float frequencyTrim = 0.0f;
        int32_t model = -1;
        float rateRatio = 1.0f;     // 44100 / rate, clamped
        float d = 0.0f;             // drive, clamped to 0..1
        float inputGain = 1.0f;     // (5.5 d^2 + 1) x gain trim
        float outputNorm = 1.0f;    // sqrt (1.8 d + 1)
        float envelopeRate = 0.0f;  // 0.004 x rate ratio
        float dcPole = 1.0f;        // 1 - 2 pi 18 / rate
    };
    DerivedValues derived {};

    // Calibration trims: identical on both sides in dual mono, slightly unequal otherwise.
    void setDualMono (bool dualMono) noexcept;

    // Zeroes the stage states, the DC blocker and the model envelope; level envelope back to 0.02.
    void resetState() noexcept;

    float processSample (float x, int model, float drive) noexcept;

private:
    void refreshDerived (int model, float drive) noexcept
    {
        const auto& k = derived;
        if (! (vesmer::exactlyEqual (static_cast<float> (sampleRate), k.rate) && vesmer::exactlyEqual (drive, k.drive)
               && vesmer::exactlyEqual (gainTrim, k.gainTrim) && vesmer::exactlyEqual (frequencyTrim, k.frequencyTrim)
               && model == k.model))
            recomputeDerived (model, drive);
    }
    void recomputeDerived (int model, float drive) noexcept;
    // The model's own stages on the driven input g, before the shared output section.
    float modelFront (int model, float g) noexcept;

    static std::array<SaturatingStateVariableFilter, 4> makeStages() noexcept
    {
        std::array<SaturatingStateVariableFilter, 4> s {};
        for (auto& stage : s)
            stage.inverseQ = 1.0f;
        return s;
    }
};
