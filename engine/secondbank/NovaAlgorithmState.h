#pragma once

#include "secondbank/NovaPrimitives.h"

#include <cstdint>

// Private state of the second bank's algorithms: everything that does not live in the bank's
// shared lines and filters. Owned by value by NovaBankEngine; plain data, no allocation.
struct NovaAlgorithmState
{
    static constexpr int maxHatTaps = 40;
    static constexpr int pulsarCount = 12;
    static constexpr int tregBands = 16;

    // Hat monotile room: image-source early taps and the network's slow modulation.
    int hatTapCount[2] {};
    int hatTapDelay[2][maxHatTaps] {};
    float hatTapGain[2][maxHatTaps] {};
    int64_t hatTapKey = -1; // -1: rebuild on the next block
    float hatLfoPhase = 0.0f;
    float hatRotationPhase = 0.0f;

    // Rainbow metamaterial: per-block trap delays (samples) and band pans, and the six band
    // filters as lanes.
    float rainbowTrapDelay[6] {};
    float rainbowTrapAllpassDelay[6] {};
    float rainbowPan[6] {};
    SvfLanes<6> rainbowBands;

    // Acoustic black hole.
    float blackHoleDiffuserDelay[6] {};
    float blackHoleLfoPhase = 0.0f;
    float blackHoleCarry[2] {};

    // Glymphatic tide.
    float tideLevel = 0.0f;
    float tideRest = 0.0f;
    float tidePhase = 0.0f;
    float tideDriftPhase = 0.0f;
    float tideDampState[8] {};

    // Time reflection hall.
    float mirrorLength = 24000.0f;
    float mirrorCounter[2] { 1.0e9f, 1.0e9f };
    float mirrorTimer = 0.0f;
    int mirrorNext = 0;
    float mirrorTailEnergy = 0.0f;
    float mirrorLastEnergy = 0.0f;
    float mirrorInputLevel = 0.0f;
    float mirrorGuard = 0.0f;
    int mirrorCheckCounter = 0;

    // Crystal sponge.
    float spongeLevel = 0.0f;
    float spongeExpansion = 0.0f;
    float spongeLfoPhase = 0.0f;

    // Pulsar timing array: geometry from the prepare call, drifts per sample.
    float pulsarPanLeft[pulsarCount] {};
    float pulsarPanRight[pulsarCount] {};
    float pulsarPanNormLeft = 1.0f;
    float pulsarPanNormRight = 1.0f;
    float pulsarCorrelation[pulsarCount][pulsarCount] {};
    float pulsarDrift[pulsarCount] {};
    float pulsarDriftTarget[pulsarCount] {};
    float pulsarDriftStep[pulsarCount] {};
    int pulsarControlCountdown = 0;
    double pulsarTime = 0.0;

    // Tolerance hall. Loop band-stops: lanes 0..7 are the loops' first sections, 8..15 their
    // second ones (bands i and 8 + i). Detectors: lanes 0..15 follow the tail, 16..31 the music,
    // each with its level follower's rise and fall rates for this block.
    float tregHeadroom = 0.0f;
    float tregRegulator[tregBands] {};
    SvfLanes<tregBands> tregLoopBands;
    SvfLanes<2 * tregBands> tregDetectors;
    float tregDetectorLevel[2 * tregBands] {};
    float tregDetectorRise[2 * tregBands] {};
    float tregDetectorFall[2 * tregBands] {};

    // Quantum wells.
    float wellLevel = 0.0f;
    float wellInputLevel = 0.0f;
    float wellGainDb = 0.0f;
    float wellStepDb = 0.0f;
    float wellStepCounter = 0.0f;
    float wellBurst = 0.0f;
    uint32_t novaRandomState = 0x9E3779B9u; // never reset: bursts stay unpredictable across clears

    // Fjord seiche.
    float basinLength[2] { 8.0f, 8.0f };
    float basinGain[2] {};
    float seichePhase = 0.0f;

    // Zeroes what a clear resets: phases, levels, drifts, regulators. Tables, geometry, the
    // pulsar clock, the random generator and the mirror scheduling survive; the tap cache key is
    // dropped so the taps are rebuilt, and both mirror windows go silent.
    void clear() noexcept
    {
        hatTapKey = -1;
        hatLfoPhase = hatRotationPhase = 0.0f;

        rainbowBands.clear();

        blackHoleLfoPhase = 0.0f;
        blackHoleCarry[0] = blackHoleCarry[1] = 0.0f;

        tideLevel = tideRest = tidePhase = tideDriftPhase = 0.0f;
        for (auto& s : tideDampState)
            s = 0.0f;

        mirrorCounter[0] = mirrorCounter[1] = 1.0e9f;
        mirrorTimer = 0.0f;
        mirrorTailEnergy = mirrorLastEnergy = mirrorInputLevel = mirrorGuard = 0.0f;

        spongeLevel = spongeExpansion = spongeLfoPhase = 0.0f;

        for (int k = 0; k < pulsarCount; ++k)
            pulsarDrift[k] = pulsarDriftTarget[k] = pulsarDriftStep[k] = 0.0f;

        for (auto& r : tregRegulator)
            r = 0.0f;
        for (auto& level : tregDetectorLevel)
            level = 0.0f;
        tregLoopBands.clear();
        tregDetectors.clear();

        wellLevel = wellInputLevel = wellGainDb = wellStepDb = wellStepCounter = wellBurst = 0.0f;

        seichePhase = 0.0f;
    }
};

// Cholesky factor L (row-major, lower triangular, n x n, n <= maxOrder) of the symmetric matrix c,
// with every pivot floored at 1e-9. A matrix that is clearly not positive semi-definite (a pivot
// below -1e-6) or any non-finite result gives the identity instead, so callers always get a
// bounded factor. Returns false when it fell back.
bool novaCholeskyFactor (const double* c, int n, double* l) noexcept;
