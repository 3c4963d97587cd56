#pragma once

#include "primitives/DspPrimitives.h"
#include "primitives/FloatLanes.h"

#include <cstdint>

// The reverb-feed preamp on both sides: five saturation models over saturating state-variable
// stages, a shared output section, an 18 Hz DC blocker and a hard +-1 limit per side.
// Models (PreampModel): 0 clean, 1 console bus, 2 dual pentode, 3 class-A iron,
// 4 discrete console, 5 AM tube radio.
// The two sides differ only by their calibration trims. Both sides run side by side on four lanes:
// each per-side value is held as (left, right, left, right), and the output section's four shelf
// stages as (left low, right low, left high, right high).
struct StereoPreamp
{
    double sampleRate = 48000.0;

    // Calibration trims per side: identical in dual mono, slightly unequal otherwise.
    float frequencyTrim[2] { 0.962f, 1.038f };
    float biasTrim[2] { 0.026f, -0.031f };
    float gainTrim[2] { 1.024f, 0.976f };

    // Each side's model stages (the console bus has none).
    SaturatingStateVariableFilter modelStages[2][2] {};

    // The output shelves as lanes: left low, right low, left high, right high.
    static constexpr int shelfLanes = 4;
    alignas (16) float shelfState1[shelfLanes] {};
    alignas (16) float shelfState2[shelfLanes] {};

    // Per side as (left, right, left, right).
    alignas (16) float dcInput[4] {};
    alignas (16) float dcOutput[4] {};
    alignas (16) float levelEnvelope[4] { 0.02f, 0.02f, 0.02f, 0.02f };
    float modelEnvelope[2] {};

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
        alignas (16) float inputGain[4] { 1.0f, 1.0f, 1.0f, 1.0f };  // (5.5 d^2 + 1) x gain trim, per side twice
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
    // The first sample that runs afterwards starts every stage at its rest for silent input instead.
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
        if (restPending)
            settleAtRest (model);
    }
    void processPrepared (float& left, float& right, int model) noexcept { processPreparedRun (&left, &right, 1, model); }
    // processPrepared over n sample pairs in place. Only the shelves, the level envelope and the DC
    // blocker carry state from sample to sample; the curves between them run two samples at a time,
    // so all four lanes do work.
    void processPreparedRun (float* left, float* right, int n, int model) noexcept;

    // The longest run the output section takes in one piece (its scratch lives on the stack).
    static constexpr int pieceLength = 64;

private:
    bool dualMono = false;
    // Set by resetState: the next prepared model starts from its rest for silent input.
    bool restPending = true;

    // One piece's values between the steps. The front, the level and the curve hold each sample as a
    // (left, right) pair, so a pair of samples fills the four lanes (with an odd count the last
    // pair repeats its sample); the shelves' outputs hold each sample's four shelf lanes.
    struct PieceScratch
    {
        alignas (16) float front[2 * pieceLength + 2];  // the model's output, level-normalised
        alignas (16) float level[2 * pieceLength + 2];  // the level envelope, floored
        alignas (16) float band[4 * pieceLength + 4];   // the shelves' band-pass outputs
        alignas (16) float low[4 * pieceLength + 4];    // the shelves' low-pass outputs
        alignas (16) float curved[2 * pieceLength + 2]; // the output curve, before the DC blocker
    };

    void recomputeDerived (int model, float drive) noexcept;
    // Puts every stage, envelope and the DC blocker where silent input leaves them for good with
    // this model, drive and calibration, so that silence stays silence from the first sample:
    // the bias terms' steady state is reached at once instead of through a start-up transient.
    void settleAtRest (int model) noexcept;
    void processPiece (float* left, float* right, int n, int model) noexcept;
    // The model's own stages and the level normalisation, into s.front.
    void runModelFront (const float* left, const float* right, int n, int model, PieceScratch& s) noexcept;
    // The level envelope and the four output shelves, the steps that carry state, sample by sample.
    void runShelves (int n, PieceScratch& s) noexcept;
    // The output section's memoryless rest, two samples at a time: the shelves' limited outputs,
    // the harmonic term and the output curve, into s.curved.
    void runOutputCurves (int n, PieceScratch& s) const noexcept;
    // The 18 Hz DC blocker sample by sample, then the +-1 limit, back into the two sides.
    void runDcBlocker (float* left, float* right, int n, const PieceScratch& s) noexcept;
    // The console bus's curves on both sides' driven inputs g (no stages of its own).
    static FloatLanes consoleBusFront (FloatLanes g) noexcept;
    // The same for one side of a model with stages of its own (dual pentode and after).
    float modelStagesFront (int side, int model, float g) noexcept;
};
