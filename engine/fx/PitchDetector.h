#pragma once

#include "primitives/DspPrimitives.h"

#include <array>

// Direct-form biquad in transposed form; coefficients normalised by a0.
struct BiquadFilter
{
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float z1 = 0.0f;
    float z2 = 0.0f;

    // Low-pass from the audio cookbook; computed in double precision, stored as float.
    void setLowPass (double sampleRate, double frequency, double q) noexcept;
    // Inline: the detector's two pre-filters run on every key sample.
    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = sanitizeSample (b1 * x - a1 * y + z2);
        z2 = sanitizeSample (b2 * x - a2 * y);
        return y;
    }
    void clear() noexcept { z1 = z2 = 0.0f; }
};

// YIN pitch detector on a decimated, low-passed copy of a key signal.
//
// One analysis is due every `hop` decimated samples. Its difference function is not computed in
// one burst at that moment: the lags whose samples have already arrived are worked through as the
// input pays for them (a few lags per sample, summed sixteen at a time), so no audio block pays for
// a whole analysis. Each run of lags is normalised and searched as soon as it is summed, in lag
// order: once the first dip under the threshold has been followed to its bottom (or the frame is
// too quiet to analyse) no later lag can change the pick, and the frame's remaining lags are
// skipped. The arithmetic per lag is the same as the one-shot `analyse()`, so the result is
// identical, bit for bit.
struct PitchDetector
{
    static constexpr int ringSize = 1024;
    static constexpr int maxLagLimit = 480;

    // Result of the last analysis.
    float frequency = 0.0f; // Hz; 0 = silence
    float confidence = 0.0f;
    int analysisCount = 0;

    std::array<float, ringSize> ring {};
    std::array<float, ringSize + maxLagLimit> frame {};
    std::array<float, maxLagLimit + 1> difference {};
    std::array<float, maxLagLimit + 1> normalised {};

    BiquadFilter preFilter1;
    BiquadFilter preFilter2;

    int decimation = 4;
    int maxLag = 316;
    int minLag = 7;
    int window = 158;
    int hop = 48;
    float decimatedRate = 12000.0f;

    int writeIndex = 0;
    int decimationCounter = 0;
    int hopCounter = 0;
    int filled = 0;

    // Progress of the next analysis: samples of its frame in place and lags already summed.
    int frameCount = 0;
    int lagsDone = 0;
    int lagsDue = 0;        // lags the samples so far have paid for
    int lagsPerSample = 1;
    static constexpr int lagsPerRun = 16;

    // The search over the lags summed so far: lags normalised, their running sum, the dip being
    // followed down (-1 before one is found), and whether the pick is settled.
    int lagsSearched = 0;
    float runningSum = 0.0f;
    int dipLag = -1;
    bool settled = false;
    bool quiet = false;
    bool energyChecked = false;

    // Decimation, lags, window, hop and the pre-filters for the slot's rate; then reset().
    void setSampleRate (double rate) noexcept;
    void reset() noexcept;

    // One full-rate key sample. Returns true when an analysis finished on this sample.
    bool process (float key) noexcept;

    // One whole analysis of the newest ring samples, at once.
    void analyse() noexcept;

private:
    int frameLength() const noexcept { return maxLag + window; }
    void sumLags (int fromLag, int toLag) noexcept; // difference[lag] for fromLag..toLag-1
    void conclude() noexcept;                       // YIN steps after the difference function
    void startNextFrame() noexcept;
    bool frameIsQuiet() const noexcept;             // too little energy in the window to analyse
    void checkEnergy() noexcept;                    // frameIsQuiet() once per frame; settles a quiet one
    void sumAndSearchRun (int lags) noexcept;       // the next run of lags (up to `lags` of them)
    void searchLags() noexcept;                     // normalises and searches the lags summed since
    void finishFrame() noexcept;                    // the search's pick, as conclude() gives it
    int deepestLag() const noexcept;                // the lowest normalised value from minLag on
    void pick (int lag) noexcept;                   // frequency and confidence at that lag, refined
};
