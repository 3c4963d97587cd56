/*
 * Carries one block's settings from a caller to the engine under names in place of a long
 * positional argument list. A caller fills the struct, changes the fields it cares about and hands
 * it to the inline function, which unpacks it in the order the engine's signature expects. The
 * struct keeps nothing between blocks and checks no ranges: clamping is left to the engine.
 */
#pragma once

#include "ReverbEngine.h"

// Every per-block argument of ReverbEngine::process, defaulted to the plug-in's default sound,
// so that callers outside the processor (tests, benchmarks) name only what they change.
struct EngineProcessArgs
{
    int algorithm = 1;
    // Zero-based like the algorithm, so 1 is the middle of the three positions.
    int position = 1;
    float dryLevel = 1.0f;
    float reverbLevel = 0.88f;
    float fxDepth = 0.382f;
    float decay = 9.86f;
    // Milliseconds. At 48 kHz, 11 gives 528 samples on the left and about 531.3 on the right
    // unless dualMono is set.
    float preDelay = 11.0f;
    float early = 0.71f;
    float late = 0.71f;
    float lpHz = 11111.0f;
    float hpHz = 111.0f;
    int preampModel = 1;
    float preampDrive = 0.33f;
    bool dualMono = false;
    float width = 1.11f;
    float gain = 1.0f;
    bool fxEnabled = false;
    int fxType = 0;
    bool fxLfoSync = true;
    int fxLfoDiv = 11;
    int fxLfoWave = 17;
    double bpm = 120.0;
    float ducking = 0.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float panZ = 0.0f;
    float fxFeedback = 0.5f;
    float fxTune = 0.5f;
    float fxMod = 0.16f;
    float fxTone = 0.5f;
    float duckThresh = -18.9f;
    float duckRange = 18.0f;
    float duckRelease = 115.0f;
    float algoMod1 = 0.5f;
    float algoMod2 = 0.5f;
    float algoMod3 = 0.5f;
    bool panReverbOnly = false;
    bool panDryOnly = false;
    bool fx2Enabled = false;
    int fx2Type = 8;
    bool fx2LfoSync = true;
    int fx2LfoDiv = 12;
    int fx2LfoWave = 17;
    float fx2Depth = 0.382f;
    float fx2Feedback = 0.5f;
    float fx2Tune = 0.5f;
    float fx2Mod = 0.16f;
    float fx2Tone = 0.5f;
    bool fxParallel = false;
};

// Many neighbouring arguments share a type, so a swapped pair would still compile. Keep this order
// in step with the signature of ReverbEngine::process whenever either one changes.
inline void processEngine (ReverbEngine& engine, float* left, float* right, int numSamples,
                           const EngineProcessArgs& a) noexcept
{
    engine.process (left, right, numSamples, a.algorithm, a.position, a.dryLevel, a.reverbLevel,
                    a.fxDepth, a.decay, a.preDelay, a.early, a.late, a.lpHz, a.hpHz, a.preampModel,
                    a.preampDrive, a.dualMono, a.width, a.gain, a.fxEnabled, a.fxType, a.fxLfoSync,
                    a.fxLfoDiv, a.fxLfoWave, a.bpm, a.ducking, a.panX, a.panY, a.panZ, a.fxFeedback,
                    a.fxTune, a.fxMod, a.fxTone, a.duckThresh, a.duckRange, a.duckRelease,
                    a.algoMod1, a.algoMod2, a.algoMod3, a.panReverbOnly, a.panDryOnly,
                    a.fx2Enabled, a.fx2Type, a.fx2LfoSync, a.fx2LfoDiv, a.fx2LfoWave, a.fx2Depth,
                    a.fx2Feedback, a.fx2Tune, a.fx2Mod, a.fx2Tone, a.fxParallel);
}
