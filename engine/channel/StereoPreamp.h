#pragma once

#include "primitives/DspPrimitives.h"

#include <cstdint>

// The reverb-feed preamp on both sides: five saturation models over saturating state-variable
// stages, a shared output section, an 18 Hz DC blocker and a hard +-1 limit per side.
// Models (PreampModel): 0 clean, 1 console bus, 2 dual pentode, 3 class-A iron,
// 4 discrete console, 5 AM tube radio.
// The two sides differ only by their calibration trims. The output section's four shelf stages
// (low and high shelf of each side) run side by side as four lanes.
struct StereoPreamp
{
    double sampleRate = 48000.0;

    // Calibration trims per side: identical in dual mono, slightly unequal otherwise.
    float frequencyTrim[2] { 0.962f, 1.038f };
    float biasTrim[2] { 0.026f, -0.031f };
    float gainTrim[2] { 1.024f, 0.976f };

    // Each side's model stages (the console bus has none).
    SaturatingStateVariableFilter modelStages[2][2] {};

    // The output shelves as lanes: left low, left high, right low, right high.
    static constexpr int shelfLanes = 4;
    alignas (16) float shelfState1[shelfLanes] {};
    alignas (16) float shelfState2[shelfLanes] {};

    float dcInput[2] {};
    float dcOutput[2] {};
    float modelEnvelope[2] {};
    float levelEnvelope[2] { 0.02f, 0.02f };

    // Values and stage coefficients that follow from the rate, the model, the drive and the trims
    // alone, refreshed when one of them changes rather than on every sample.
    struct DerivedValues
    {
        float rate = -1.0f;
        float drive = -1.0f;
        int32_t model = -1;
        bool dualMono = false;
        float rateRatio = 1.0f;         // 44100 / rate, clamped
        float d = 0.0f;                 // drive, clamped to 0..1
        float inputGain[2] { 1.0f, 1.0f };  // (5.5 d^2 + 1) x gain trim
        float outputNorm = 1.0f;        // sqrt (1.8 d + 1)
        float envelopeRate = 0.0f;      // 0.004 x rate ratio
        float dcPole = 1.0f;            // 1 - 2 pi 18 / rate
        alignas (16) float shelfA1[shelfLanes] {};
        alignas (16) float shelfA2[shelfLanes] {};
        alignas (16) float shelfA3[shelfLanes] {};
        alignas (16) float shelfInverseQ[shelfLanes] {};
    };
    DerivedValues derived {};

    void setDualMono (bool dualMono) noexcept;

    // Zeroes the stage states, the DC blockers and the model envelopes; level envelopes back to 0.02.
    void resetState() noexcept;

    // Whether a model and drive leave the signal untouched (clean model, drive at or below 0.001).
    static bool bypasses (int model, float drive) noexcept { return model < 1 || ! (drive > 0.001f); }

    // One sample pair in place.
    void process (float& left, float& right, int model, float drive) noexcept
    {
        if (bypasses (model, drive))
            return;
        prepare (model, drive);
        processPrepared (left, right, model);
    }

    // The derived values for a model and drive that are not bypassed; then processPrepared runs
    // samples with them.
    void prepare (int model, float drive) noexcept
    {
        const auto& k = derived;
        if (! (vesmer::exactlyEqual (static_cast<float> (sampleRate), k.rate) && vesmer::exactlyEqual (drive, k.drive)
               && model == k.model && dualMono == k.dualMono))
            recomputeDerived (model, drive);
    }
    void processPrepared (float& left, float& right, int model) noexcept;

private:
    bool dualMono = false;

    void recomputeDerived (int model, float drive) noexcept;
    // One step of the four output shelves on the two sides' inputs m.
    void stepShelves (const float (&m)[2], float (&low)[shelfLanes], float (&band)[shelfLanes],
                      float (&high)[shelfLanes]) noexcept;
    // The model's own stages on one side's driven input g, before the shared output section.
    float modelFront (int side, int model, float g) noexcept;
};
