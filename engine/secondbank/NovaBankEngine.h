#pragma once

#include "secondbank/NovaAlgorithmState.h"
#include "secondbank/NovaPrimitives.h"
#include "secondbank/CloudEngine.h"

#include <array>
#include <cstdint>

namespace novaalgo
{
struct HallDiffusion;
}

// The block of values the engine hands the second bank once per block.
struct NovaParams
{
    int algorithm = 0;               // second-bank index 0..10
    int position = 0;                // character position 0..2
    float sampleRate = 48000.0f;     // working rate (host rate x oversampling)
    float decaySeconds = 4.0f;
    float decayAmount = 0.5f;        // decay control normalised to 0..1
    std::array<float, 3> macroScale { 1.0f, 1.0f, 1.0f }; // 0.25..1.75
    std::array<float, 3> macro { 0.5f, 0.5f, 0.5f };      // 0..1
    double bpm = 120.0;
    int numSamples = 256;
    bool startImmediately = false;
};

// The second algorithm bank: eleven algorithms sharing one set of power-of-two lines, filters and
// three spectral engines, with its own fade-out / clear / fade-in switch. Plain class; only
// prepare allocates.
class NovaBankEngine
{
public:
    static constexpr int numLongLines = 16;
    static constexpr int numShortLines = 16;
    static constexpr int numHistoryLines = 2;
    static constexpr int numLines = numLongLines + numShortLines + numHistoryLines; // 34
    static constexpr int numFilters = 24;
    static constexpr int kilonovaIndex = 7;

    // Switch states (shared numbering with the engine's own switch).
    static constexpr int stateRunning = 0;
    static constexpr int stateFadingOut = 1;
    static constexpr int stateSilent = 2;
    static constexpr int stateFadingIn = 3;

    NovaBankEngine();
    ~NovaBankEngine();
    NovaBankEngine (const NovaBankEngine&) = delete;
    NovaBankEngine& operator= (const NovaBankEngine&) = delete;

    void prepare (double maxSampleRate);
    void reset() noexcept;
    void goIdle() noexcept;
    void setParameters (const NovaParams& p) noexcept;
    void processSample (float inL, float inR, float* earlyL, float* earlyR, float* lateL, float* lateR) noexcept;
    // n samples at once; every output equals what processSample gives sample by sample. With no
    // fade under way the algorithm is chosen once for the stretch instead of once per sample.
    void processStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL, float* lateR,
                         int n) noexcept;
    void clearStates() noexcept;
    bool clearLinesStep (int numSamples, float sampleRate) noexcept;
    void compensateDamping (int first, int count) noexcept;
    void updateAlgorithmParameters() noexcept;

    // Samples a block of numSamples at that rate may clear: 2e8 per second, 16384..4194304.
    static int clearBudget (int numSamples, float sampleRate) noexcept;

    bool hasCurrentAlgorithm() const noexcept { return currentAlgorithm >= 0; }
    bool isSilent() const noexcept { return switchState == stateSilent; }

    // Line k of the clearing sequence: long 0..15, short 16..31, history 32..33.
    PowerOfTwoDelayLine& lineAt (int index) noexcept;

    std::array<PowerOfTwoDelayLine, numLongLines> longLines;
    std::array<PowerOfTwoDelayLine, numShortLines> shortLines;
    std::array<PowerOfTwoDelayLine, numHistoryLines> historyLines;
    std::array<OnePoleCoefficients, numFilters> dampingFilters;
    std::array<OnePoleCoefficients, numFilters> lowCutFilters;

    NovaParams params;
    float sampleRate = 48000.0f;
    float rateRatio = 1.0f;
    int currentAlgorithm = -1;
    int currentPosition = 0;
    int switchState = stateRunning;
    float fadeOutGain = 1.0f;
    float fadeInGain = 1.0f;
    float fadeStep = 0.001f;
    int clearIndex = -1;
    int clearOffset = 0;
    std::array<float, 16> delayLength {};
    std::array<float, 16> feedbackGain {};

    // "19. Kilonova Afterglow": three spectral engines and their per-block cache.
    std::array<SpectralCloudEngine, 3> clouds;
    int cloudOrderBoost = 0;
    float cloudBlend = 1.0f;
    int cloudCachedBoost = -1;
    float cloudCachedRate = -1.0f;
    std::array<float, 5> cloudCachedParams { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };

    void setupSpectralClouds() noexcept;
    void processKilonovaAfterglow (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;

    // ---- algorithms ----
    // An algorithm takes one sample at a time (a step: input pair in, early and late pairs out) or
    // n samples at once (a run); each has one or the other, the other lookup gives nullptr. Outputs
    // are not yet sanitised. runAlgorithm runs the block's algorithm over n samples either way.
    using AlgorithmStep = void (NovaBankEngine::*) (float, float, float&, float&, float&, float&) noexcept;
    using AlgorithmRun = void (NovaBankEngine::*) (const float*, const float*, float*, float*, float*, float*, int) noexcept;
    static AlgorithmStep algorithmStepFor (int algorithm) noexcept;
    static AlgorithmRun algorithmRunFor (int algorithm) noexcept;
    void runAlgorithm (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL, float* lateR, int n) noexcept;

    // Per-block setup and processing of the other ten algorithms, defined in
    // NovaAlgorithms*.cpp, with the state they own (NovaAlgorithmState).
    void setupHatMonotileRoom() noexcept;
    void setupRainbowMetamaterial() noexcept;
    void setupAcousticBlackHole() noexcept;
    void setupGlymphaticTide() noexcept;
    void setupTimeReflectionHall() noexcept;
    void setupCrystalSponge() noexcept;
    void setupPulsarTimingArray() noexcept;
    void setupTregToleranceHall() noexcept;
    void setupQuantumWells() noexcept;
    void setupFjordSeiche() noexcept;

    // The sponge's cavities (lines 0..7, moving) sample by sample, its hall (lines 8..15) as runs;
    // spongeSample takes the hall's damped returns in y and leaves what each hall line takes.
    void processCrystalSponge (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                               float* lateR, int n) noexcept;
    void spongeSample (float inL, float inR, float* y, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // The hat room in runs: early taps, their tone filter, diffusers and loops, each over the run.
    void processHatMonotileRoom (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                 float* lateR, int n) noexcept;
    // The rainbow traps sample by sample, its hall's loops as runs; rainbowSample takes the hall's
    // damped returns in y and leaves what each line takes.
    void processRainbowMetamaterial (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                     float* lateR, int n) noexcept;
    void rainbowSample (float inL, float inR, float* y, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // The black hole's allpass chain with its 24 reads and writes as runs: readBlackHoleStages reads
    // the stages (moving with the swirl), blackHoleSample steps sample i of the run through the
    // chain, turning each read into what its line takes.
    void processAcousticBlackHole (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                   float* lateR, int n) noexcept;
    float blackHoleDiffuserDelay (std::size_t line) const noexcept;
    void readBlackHoleStages (int count, float (*stages)[PowerOfTwoDelayLine::maxRun]) noexcept;
    void blackHoleSample (float inL, float inR, int i, float (*stages)[PowerOfTwoDelayLine::maxRun],
                          float (*diffusers)[PowerOfTwoDelayLine::maxRun], float& earlyL, float& earlyR, float& lateL,
                          float& lateR) noexcept;

    // The halls with the shared input diffusion run n samples at once: the diffusion as runs, then
    // their loops (sample by sample, or with the loop returns as runs too in the tolerance hall).
    void processGlymphaticTide (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                float* lateR, int n) noexcept;
    void processTimeReflectionHall (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                    float* lateR, int n) noexcept;
    void processPulsarTimingArray (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                   float* lateR, int n) noexcept;
    void processTregToleranceHall (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                   float* lateR, int n) noexcept;
    void processQuantumWells (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                              float* lateR, int n) noexcept;
    void processFjordSeiche (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                             float* lateR, int n) noexcept;
    // Their loops for one sample, after the diffusion gave dL, dR. Those of the halls whose eight
    // loops 0..7 keep their set lengths for the block take the damped loop returns in y and leave
    // there what each line takes (the tolerance hall's: band-stops, late outputs, then detectors
    // and regulators for the next sample).
    void tideLoops (float inL, float inR, float dL, float dR, float& lateL, float& lateR) noexcept;
    void pulsarLoops (float inL, float inR, float dL, float dR, float& lateL, float& lateR) noexcept;
    void mirrorHallLoops (float inL, float inR, float dL, float dR, float* y, float& lateL, float& lateR) noexcept;
    void tregLoops (float inL, float inR, float dL, float dR, float* y, float& lateL, float& lateR) noexcept;
    void wellLoops (float inL, float inR, float dL, float dR, float* y, float& lateL, float& lateR) noexcept;
    void seicheLoops (float inL, float inR, float dL, float dR, float* y, float& lateL, float& lateR) noexcept;
    // A diffused hall whose loops step sample by sample (defined in NovaAlgorithmHelpers.h).
    template <void (NovaBankEngine::*loops) (float, float, float, float, float&, float&) noexcept>
    void runHallBySample (const novaalgo::HallDiffusion& diffusion, const float* inL, const float* inR, float* earlyL,
                          float* earlyR, float* lateL, float* lateR, int n) noexcept;
    // The same for a hall with fixed loops 0..7: every loop is far longer than a run (from about
    // 1,800 samples at 48 kHz), so a run's loop returns are read before its first sample and the
    // lines' feeds written after its last.
    template <void (NovaBankEngine::*loops) (float, float, float, float, float*, float&, float&) noexcept>
    void runHallWithLoopRuns (const novaalgo::HallDiffusion& diffusion, const float* inL, const float* inR, float* earlyL,
                              float* earlyR, float* lateL, float* lateR, int n) noexcept;

    // Resets the algorithm-private states that clearStates must reset (called from clearStates).
    void clearAlgorithmStates() noexcept;
    // Geometry computed once while preparing (called from prepare).
    void setupPulsarGeometry() noexcept;
    // Image-source early taps of the hat room, rebuilt only when their cache key changes.
    void setupHatEarlyTaps() noexcept;
    // Standard loop set-up: length, 60 dB decay gain, damping and low-cut cutoffs.
    void setupNovaLine (int line, float lengthSamples, float dampingHz, float lowCutHz) noexcept;
    // The damped loop reads and the eight-line halls' shared feedback steps (defined in
    // NovaAlgorithmHelpers.h).
    template <std::size_t N>
    void readDampedLines (std::size_t first, const float* delays, float* y) noexcept;
    // Lines first..first+N-1's damping low-pass and low cut on their loop returns y.
    template <std::size_t N>
    void dampLines (std::size_t first, float* y) noexcept;
    void feedHallLines (float* y, float dL, float dR, float keep = 1.0f) noexcept;
    // feedHallLines' values without the writes: y becomes what each line takes.
    void mixHallFeed (float* y, float dL, float dR, float keep = 1.0f) noexcept;
    // The longest run whose reads of lines first..first+7 at their set lengths can all be taken ahead.
    int hallRunLimit (std::size_t first = 0) const noexcept;
    // A run of lines first..first+7 (count within hallRunLimit): their loop returns are read before
    // its first sample (at their set lengths, or at moving's delays sample by sample), loops (i, y)
    // turns sample i's damped returns y into what each line takes, and those are written after its
    // last sample.
    struct HallRun;
    template <typename Loops>
    void runHallLoops (std::size_t first, int count, Loops&& loops, const HallRun* moving = nullptr) noexcept;
    // n samples of an algorithm whose lines first..first+7 keep their lengths, in such runs: sample
    // takes the input pair and the damped returns y, gives the early and late pairs and leaves in y
    // what each line takes.
    template <void (NovaBankEngine::*sample) (float, float, float*, float&, float&, float&, float&) noexcept>
    void runLoopsBySample (std::size_t first, const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                           float* lateR, int n) noexcept;
    struct HallRun
    {
        float lines[8][PowerOfTwoDelayLine::maxRun];
        void take (int i, float* y) const noexcept
        {
            for (std::size_t k = 0; k < 8; ++k)
                y[k] = lines[k][i];
        }
        void put (int i, const float* y) noexcept
        {
            for (std::size_t k = 0; k < 8; ++k)
                lines[k][i] = y[k];
        }
    };

    NovaAlgorithmState algo;
    // ---- end algorithms ----
};
