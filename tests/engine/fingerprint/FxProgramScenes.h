#pragma once

// The factory programs that run an FX slot, as the processor hands them to the engine: the process
// arguments and what the audio callback writes into the engine beside them. The processor tests
// play each program through the plug-in and check it against the same fingerprint, so a row that
// no longer matches its program fails there.

#include "EngineProcessArgs.h"
#include "ReverbEngine.h"

#include <array>
#include <cmath>

namespace fingerprint
{
// One FX slot, in the program table's units (knobs and depth in percent).
struct FxSlotScene
{
    int type;
    int style;  // within the type's style row; the type's Classic form where it has none
    int lfoDiv;
    int lfoWave;
    float depth, feedback, tune, mod, tone;
    int ringGlide, ringBloom, target, ringPitch;
    int ringKey = 9;
    bool lfoSync = true;
};

// Where each slot's settings sit among the process arguments.
struct SlotArgs
{
    bool EngineProcessArgs::*enabled;
    int EngineProcessArgs::*type;
    bool EngineProcessArgs::*lfoSync;
    int EngineProcessArgs::*lfoDiv;
    int EngineProcessArgs::*lfoWave;
    float EngineProcessArgs::*depth;
    float EngineProcessArgs::*knobs[4];  // feedback, tune, mod, tone
};

inline constexpr SlotArgs slotArgs[2] {
    { &EngineProcessArgs::fxEnabled, &EngineProcessArgs::fxType, &EngineProcessArgs::fxLfoSync, &EngineProcessArgs::fxLfoDiv,
      &EngineProcessArgs::fxLfoWave, &EngineProcessArgs::fxDepth,
      { &EngineProcessArgs::fxFeedback, &EngineProcessArgs::fxTune, &EngineProcessArgs::fxMod, &EngineProcessArgs::fxTone } },
    { &EngineProcessArgs::fx2Enabled, &EngineProcessArgs::fx2Type, &EngineProcessArgs::fx2LfoSync, &EngineProcessArgs::fx2LfoDiv,
      &EngineProcessArgs::fx2LfoWave, &EngineProcessArgs::fx2Depth,
      { &EngineProcessArgs::fx2Feedback, &EngineProcessArgs::fx2Tune, &EngineProcessArgs::fx2Mod, &EngineProcessArgs::fx2Tone } },
};

// Slot `slot`'s process arguments, in engine units as the processor converts them.
inline void setSlotArgs (EngineProcessArgs& a, int slot, const FxSlotScene& fx)
{
    const float percent = 100.0f;
    const auto& at = slotArgs[slot];
    a.*at.enabled = true;
    a.*at.type = fx.type;
    a.*at.lfoSync = fx.lfoSync;
    a.*at.lfoDiv = fx.lfoDiv;
    a.*at.lfoWave = fx.lfoWave;
    a.*at.depth = fx.depth / percent;
    const float knobs[4] { fx.feedback, fx.tune, fx.mod, fx.tone };
    for (int k = 0; k < 4; ++k)
        a.*at.knobs[k] = knobs[k] / percent;
}

// Slot `slot`'s style, placement and pitch settings, as the audio callback writes them. Only the
// style row of the slot's own type is set: the others are not heard.
inline void setSlotMembers (ReverbEngine& engine, int slot, const FxSlotScene& fx)
{
    auto& s = engine.fxSlots[slot];
    const int style = fx.style < 0 ? 0 : fx.style;
    switch (static_cast<FxType> (fx.type))
    {
        case FxType::filter: s.filterStyle = style; break;
        case FxType::flanger: s.flangerStyle = style; break;
        case FxType::chorus: s.chorusStyle = style; break;
        case FxType::phaser: s.phaserStyle = style; break;
        case FxType::gate: engine.gateStyle[slot] = style; break;
        case FxType::pingPong:
        case FxType::binaural:
        case FxType::halo:
        case FxType::pump:
        case FxType::ringMod:
        case FxType::choir:
        case FxType::orbit3D:
        default: break;
    }
    s.ringPitchMode = fx.ringPitch;
    s.ringKey = fx.ringKey;
    s.ringBloom = static_cast<float> (fx.ringBloom) * 0.25f;
    s.ringGlide = fx.ringGlide;
    s.updateGlideTimes();
    engine.fxTarget[slot] = fx.target;
}

struct FxProgramScene
{
    int program;      // index into the factory programs
    const char* name; // letters and digits, for the scene's id
    int algorithm, position;  // position 1..3
    float dry, reverb;
    float decayKnob;  // the decay knob the program's seconds give at its algorithm and position, as
                      // the parameter holds it (to 0.01)
    float preDelayMs, early, late, lpHz, hpHz, macro1, macro2, macro3;
    int preampModel;
    float preampDrive, width, gainDb;
    float ducking, duckThresh, duckRange, duckRelease;
    FxSlotScene fx;
};

// FX slot 1: type, style, LFO division, LFO wave, depth, feedback, tune, mod, tone, ring glide,
// ring bloom, target, ring pitch mode. Every program pans the reverb only, centred, and leaves
// FX slot 2 off.
inline const std::array<FxProgramScene, 19> fxProgramScenes { {
    //  #, name                  alg, pos,   dry, reverb,  decay,   pre, early,  late,     lpHz,   hpHz,    m1,    m2,    m3, amp, drive,  width, gain,  duck, thresh, range, release,   type, style, div, wave, depth,    fb,  tune,   mod,  tone, glide, bloom, target, pitch
    {   7, "OvertoneVocalHall",   14,   1, 84.8f, 100.0f,  7.76f, 30.0f, 35.0f, 85.0f,  8000.0f, 220.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 100.0f, 1.4f, 35.0f, -26.0f, 10.0f,  300.0f, {    4,     1,  11,    0, 45.0f, 65.0f, 55.0f, 60.0f, 75.0f,     1,     2,      0,     0 } },
    {  30, "VibeGuitarHall",      11,   2, 88.0f, 100.0f,  5.19f, 25.0f, 40.0f, 85.0f,  8000.0f, 180.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 120.0f, 1.0f,  0.0f, -18.9f, 18.0f,  115.0f, {    9,     3,   9,    0, 45.0f, 40.0f, 45.0f, 50.0f, 55.0f,     0,     0,      0,     0 } },
    {  31, "DreamyGuitarSwirl",    3,   2, 80.0f, 100.0f,  8.42f, 35.0f, 35.0f, 90.0f,  7500.0f, 200.0f, 60.0f, 60.0f, 50.0f,   0,  0.0f, 135.0f, 1.2f,  0.0f, -18.9f, 18.0f,  115.0f, {    8,     1,  12,   17, 50.0f, 30.0f, 50.0f, 60.0f, 55.0f,     0,     0,      0,     0 } },
    {  38, "ChorusEpPlate",        9,   2, 88.0f, 100.0f,  5.38f, 20.0f, 40.0f, 80.0f,  8000.0f, 180.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 115.0f, 0.8f,  0.0f, -18.9f, 18.0f,  115.0f, {    8,     0,  11,    0, 45.0f, 25.0f, 45.0f, 50.0f, 60.0f,     0,     0,      0,     0 } },
    {  43, "CinematicPianoHall",  17,   2, 80.0f, 100.0f,  7.19f, 40.0f, 35.0f, 90.0f,  8000.0f, 100.0f, 50.0f, 55.0f, 50.0f,   0,  0.0f, 135.0f, 1.2f,  0.0f, -18.9f, 18.0f,  115.0f, {    4,     2,  13,    0, 40.0f, 45.0f, 45.0f, 45.0f, 55.0f,     0,     0,      0,     0 } },
    {  44, "BellKeys",             9,   2, 85.0f, 100.0f,  9.01f, 20.0f, 40.0f, 85.0f, 10000.0f, 200.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 120.0f, 1.0f,  0.0f, -18.9f, 18.0f,  115.0f, {    5,     0,  12,   17, 35.0f, 40.0f, 62.5f, 40.0f, 70.0f,     0,     1,      0,     0 } },
    {  50, "EnsembleStrings",     19,   3, 85.0f, 100.0f,  4.28f, 30.0f, 40.0f, 88.0f,  8500.0f,  80.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 130.0f, 1.0f,  0.0f, -18.9f, 18.0f,  115.0f, {    8,     1,  12,   17, 40.0f, 25.0f, 50.0f, 55.0f, 55.0f,     0,     0,      2,     0 } },
    {  58, "EightiesChorusHall",   3,   1, 85.0f, 100.0f,  6.77f, 30.0f, 40.0f, 85.0f,  8000.0f, 180.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 125.0f, 1.0f,  0.0f, -18.9f, 18.0f,  115.0f, {    8,     2,  11,    0, 55.0f, 20.0f, 50.0f, 65.0f, 60.0f,     0,     0,      0,     0 } },
    {  64, "SubOctaveLead",        4,   2, 85.0f, 100.0f,  4.88f, 25.0f, 40.0f, 85.0f,  8000.0f, 120.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 115.0f, 0.9f,  0.0f, -18.9f, 18.0f,  115.0f, {    5,     0,  12,   17, 45.0f, 45.0f, 25.0f, 40.0f, 50.0f,     1,     0,      0,     0 } },
    {  66, "EndlessPhaserPad",    17,   3, 72.0f, 100.0f,  7.58f, 35.0f, 25.0f, 95.0f,  7500.0f, 150.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 140.0f, 1.6f,  0.0f, -18.9f, 18.0f,  115.0f, {    9,     1,  15,    0, 55.0f, 55.0f, 50.0f, 60.0f, 55.0f,     0,     0,      0,     0 } },
    {  88, "VesmerChorusHall",     9,   3, 86.0f, 100.0f, 13.17f, 25.0f, 45.0f, 85.0f,  8500.0f, 150.0f, 50.0f, 50.0f, 55.0f,   0,  0.0f, 125.0f, 1.0f,  0.0f, -18.9f, 18.0f,  115.0f, {    8,     0,  12,   17, 45.0f, 25.0f, 50.0f, 55.0f, 55.0f,     0,     0,      0,     0 } },
    { 111, "RingModBloom",        15,   2, 75.6f, 100.0f,  5.21f, 10.0f, 30.0f, 90.0f,  9000.0f, 200.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 107.7f, 2.4f,  0.0f, -18.9f, 18.0f,  115.0f, {    5,     0,  12,   17, 65.0f, 60.0f, 50.0f, 55.0f, 55.0f,     0,     4,      0,     0 } },
    { 115, "PumpingHall",         11,   2, 82.0f, 100.0f,  6.21f, 20.0f, 40.0f, 88.0f,  9000.0f, 150.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 130.0f, 1.2f, 45.0f, -22.0f, 14.0f,  180.0f, {    3,     0,   6,    6, 70.0f, 50.0f, 50.0f, 30.0f, 50.0f,     0,     0,      0,     0 } },
    { 116, "SweepingFilterHall",  17,   2, 80.0f, 100.0f,  4.92f, 25.0f, 35.0f, 90.0f,  9000.0f, 150.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 130.0f, 1.4f,  0.0f, -18.9f, 18.0f,  115.0f, {    4,     0,  13,    0, 60.0f, 55.0f, 50.0f, 55.0f, 60.0f,     0,     0,      0,     0 } },
    { 117, "Orbit3D",              0,   1, 80.0f, 100.0f,  8.02f, 25.0f, 35.0f, 90.0f,  9000.0f, 150.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 120.0f, 1.2f,  0.0f, -18.9f, 18.0f,  115.0f, {   10,     0,  13,    0, 70.0f, 40.0f, 50.0f, 70.0f, 55.0f,     0,     0,      0,     0 } },
    { 118, "PingPongHall",        11,   2, 82.0f, 100.0f,  5.19f, 30.0f, 40.0f, 88.0f,  8500.0f, 180.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 130.0f, 1.2f,  0.0f, -18.9f, 18.0f,  115.0f, {    0,     0,   4,   17, 50.0f, 55.0f, 50.0f, 30.0f, 55.0f,     0,     0,      0,     0 } },
    { 119, "GhostChoir",           1,   2, 75.0f, 100.0f,  5.96f, 40.0f, 30.0f, 92.0f,  7500.0f, 200.0f, 55.0f, 55.0f, 50.0f,   0,  0.0f, 135.0f, 1.5f,  0.0f, -18.9f, 18.0f,  115.0f, {    6,     0,  12,   17, 60.0f, 50.0f, 50.0f, 50.0f, 50.0f,     0,     0,      0,     0 } },
    { 120, "EndlessJetPlate",      9,   2, 82.0f, 100.0f, 10.01f, 15.0f, 40.0f, 88.0f, 10000.0f, 200.0f, 50.0f, 50.0f, 50.0f,   0,  0.0f, 120.0f, 1.2f,  0.0f, -18.9f, 18.0f,  115.0f, {    7,     1,  15,    0, 55.0f, 60.0f, 50.0f, 55.0f, 55.0f,     0,     0,      0,     0 } },
    { 121, "LoFiRadio",            8,   2, 85.0f, 100.0f, 13.22f, 10.0f, 55.0f, 75.0f,  3500.0f, 400.0f, 50.0f, 50.0f, 50.0f,   5, 55.0f,  60.0f, 1.5f,  0.0f, -18.9f, 18.0f,  115.0f, {    8,     3,  11,   15, 50.0f, 20.0f, 45.0f, 50.0f, 35.0f,     0,     0,      0,     0 } },
} };

// A program's process arguments at 120 BPM, the output gain as the processor converts it.
inline void setProgramArgs (EngineProcessArgs& a, const FxProgramScene& p)
{
    const float percent = 100.0f;
    a.algorithm = p.algorithm;
    a.position = p.position - 1;
    a.dryLevel = p.dry / percent;
    a.reverbLevel = p.reverb / percent;
    a.decay = p.decayKnob;
    a.preDelay = p.preDelayMs;
    a.early = p.early / percent;
    a.late = p.late / percent;
    a.lpHz = p.lpHz;
    a.hpHz = p.hpHz;
    a.algoMod1 = p.macro1 / percent;
    a.algoMod2 = p.macro2 / percent;
    a.algoMod3 = p.macro3 / percent;
    a.preampModel = p.preampModel;
    a.preampDrive = p.preampDrive / percent;
    a.width = p.width / percent;
    a.gain = std::pow (10.0f, 0.05f * p.gainDb);
    a.ducking = p.ducking / percent;
    a.duckThresh = p.duckThresh;
    a.duckRange = p.duckRange;
    a.duckRelease = p.duckRelease;
    a.panReverbOnly = true;
    setSlotArgs (a, 0, p.fx);
}
} // namespace fingerprint
