/*
 * Keeps the second bank's block parameters and the state that tells which algorithm is chosen. The
 * engine sets the parameters ahead of a block's samples; each sample call then writes zero to all
 * four outputs.
 */
#pragma once

#include <array>

// Per-block parameters of the second algorithm bank.
struct NovaParams
{
    int algorithm = 0;
    int position = 0;
    float sampleRate = 48000.0f;
    float decaySeconds = 4.0f;
    float decayAmount = 0.5f;
    std::array<float, 3> macroScale { 1.0f, 1.0f, 1.0f };
    std::array<float, 3> macro { 0.5f, 0.5f, 0.5f };
    double bpm = 120.0;
    int numSamples = 256;
    bool startImmediately = false;
};

// The second algorithm bank. Silent until its algorithms are in place.
class NovaBankEngine
{
public:
    void prepare (double) {}
    void reset() noexcept { currentAlgorithm = -1; switchState = 0; }
    // Does nothing before a first setParameters or when already idle. State 2 means idle, and the
    // next setParameters returns it to 0.
    void goIdle() noexcept { if (currentAlgorithm >= 0 && switchState != 2) switchState = 2; }
    void setParameters (const NovaParams& p) noexcept { params = p; currentAlgorithm = p.algorithm; switchState = 0; }
    void processSample (float, float, float* earlyL, float* earlyR, float* lateL, float* lateR) noexcept
    {
        *earlyL = *earlyR = *lateL = *lateR = 0.0f;
    }

    NovaParams params {};
    int currentAlgorithm = -1;
    int switchState = 0;
};
