#pragma once

// The scenes the sound fingerprint renders. Each one's id names its row in fingerprints.inc; a new
// scene needs a row (vesmer_fingerprint add tests/engine/fingerprint/fingerprints.inc), which
// leaves the rows already there as they are.

#include "fingerprint/FxProgramScenes.h"
#include "fingerprint/SoundFingerprint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fingerprint
{
// The first factory program as the processor hands it to the engine.
inline void defaultProgram (EngineProcessArgs& a)
{
    a.algorithm = 9;
    a.position = 2;
    a.dryLevel = 0.899f;
    a.reverbLevel = 1.0f;
    a.decay = 8.79972f;  // the decay knob for 2.4 s at this algorithm and position
    a.preDelay = 18.0f;
    a.early = 0.6f;
    a.late = 0.8f;
    a.lpHz = 9000.0f;
    a.hpHz = 150.0f;
    a.algoMod1 = 0.5f;
    a.algoMod2 = 0.5f;
    a.algoMod3 = 0.55f;
    a.preampModel = 1;
    a.preampDrive = 0.15f;
    a.width = 0.853f;
    a.gain = 1.1091748f;  // +0.9 dB
    a.panReverbOnly = true;
    a.fxType = 8;
    a.fxLfoDiv = 12;
    a.fxLfoWave = 17;
}

inline std::string twoDigits (int v)
{
    // Appended, not "0" + std::string, which trips a false -Wrestrict in GCC 12.
    return std::string (v < 10 ? "0" : "").append (std::to_string (v));
}

inline std::string threeDigits (int v)
{
    return std::string (v < 100 ? "0" : "").append (twoDigits (v));
}

// Knobs and depth away from their centres, where every curve of a knob is heard: a slow sine
// sweep, high feedback and a deep modulation. The gate's knobs (threshold, hold, release, key
// tone) are set where it opens and closes on the scenes' input.
inline FxSlotScene offCentre (int type, int style)
{
    if (type == static_cast<int> (FxType::gate))
        return { type, style, 3, 17, 60.0f, 62.0f, 78.0f, 74.0f, 28.0f, 0, 0, 0, 0 };
    return { type, style, 9, 0, 85.0f, 95.0f, 78.0f, 90.0f, 72.0f, 0, 0, 0, 0 };
}

// An FX slot of a scene and its settings.
struct SlotUse
{
    int slot;
    FxSlotScene fx;
};

// The default program with FX slots, its arguments then changed by `more`.
inline Scene fxScene (std::string id, std::vector<SlotUse> slots, std::function<void (EngineProcessArgs&)> more = nullptr,
                      std::function<void (EngineProcessArgs&, double)> perBlock = nullptr)
{
    Scene s;
    s.id = std::move (id);
    s.setUp = [slots, more] (EngineProcessArgs& a)
    {
        defaultProgram (a);
        for (const auto& use : slots)
            setSlotArgs (a, use.slot, use.fx);
        if (more)
            more (a);
    };
    s.engineSettings = [slots] (ReverbEngine& engine)
    {
        for (const auto& use : slots)
            setSlotMembers (engine, use.slot, use.fx);
    };
    s.perBlock = std::move (perBlock);
    return s;
}

inline Scene fxProgramScene (const FxProgramScene& p)
{
    Scene s;
    s.id = "FxProgram" + threeDigits (p.program) + "_" + p.name;
    s.setUp = [p] (EngineProcessArgs& a) { setProgramArgs (a, p); };
    s.engineSettings = [p] (ReverbEngine& engine) { setSlotMembers (engine, 0, p.fx); };
    return s;
}

inline const FxProgramScene& fxProgram (int program)
{
    for (const auto& p : fxProgramScenes)
        if (p.program == program)
            return p;
    return fxProgramScenes.front();
}

// The FX slots: every factory program that runs one, the pitch followers also on a played tone,
// both slots in series and in parallel, every style and type with its knobs off centre, the LFO's
// wave shapes and tempo, and a slot switched on and off again.
inline void addFxScenes (std::vector<Scene>& scenes)
{
    for (const auto& p : fxProgramScenes)
        scenes.push_back (fxProgramScene (p));

    for (int program : { 7, 43, 44, 64, 111 })
    {
        auto s = fxProgramScene (fxProgram (program));
        s.id += "_Tone";
        s.burst = Burst::tone;
        scenes.push_back (s);
    }
    for (int mode = 1; mode < 5; ++mode)
    {
        FxSlotScene ring { 5, 0, 12, 17, 55.0f, 45.0f, 50.0f, 40.0f, 55.0f, 2, mode == 4 ? 2 : 0, 0, mode };
        auto s = fxScene ("RingModPitchMode" + std::to_string (mode) + "_Tone", { { 0, ring } });
        s.burst = Burst::tone;
        scenes.push_back (s);
    }

    // Slot 2 on its own on the dry path; both slots on the reverb in series and in parallel; both
    // on both paths in parallel.
    scenes.push_back (fxScene ("Slot2_DryPath", { { 1, { 0, 0, 4, 17, 50.0f, 55.0f, 50.0f, 30.0f, 55.0f, 0, 0, 1, 0 } } }));
    const FxSlotScene halo { 2, 0, 12, 17, 50.0f, 50.0f, 50.0f, 40.0f, 50.0f, 0, 0, 0, 0 };
    const FxSlotScene phaser { 9, 0, 5, 2, 55.0f, 45.0f, 55.0f, 50.0f, 45.0f, 0, 0, 0, 0 };
    scenes.push_back (fxScene ("TwoSlots_Series", { { 0, halo }, { 1, phaser } }));
    scenes.push_back (fxScene ("TwoSlots_Parallel", { { 0, halo }, { 1, phaser } }, [] (EngineProcessArgs& a) { a.fxParallel = true; }));
    const FxSlotScene pump { 3, 0, 6, 6, 60.0f, 50.0f, 50.0f, 60.0f, 50.0f, 0, 0, 2, 0 };
    const FxSlotScene choir { 6, 0, 12, 17, 50.0f, 50.0f, 60.0f, 50.0f, 40.0f, 0, 0, 2, 0 };
    scenes.push_back (fxScene ("TwoSlots_BothPaths", { { 0, pump }, { 1, choir } }, [] (EngineProcessArgs& a) { a.fxParallel = true; }));

    // Styles: filter, flanger, chorus, phaser (after Classic) and the gate's four.
    const struct
    {
        int type, styles, first;
    } styleRows[] = { { 4, 3, 1 }, { 7, 3, 1 }, { 8, 4, 1 }, { 9, 4, 1 }, { 11, 4, 0 } };
    for (const auto& row : styleRows)
        for (int style = row.first; style < row.styles; ++style)
            scenes.push_back (fxScene ("FxType" + twoDigits (row.type) + "_Style" + std::to_string (style),
                                       { { 0, offCentre (row.type, style) } }));
    for (int type = 0; type < 11; ++type)
        scenes.push_back (fxScene ("FxType" + twoDigits (type) + "_KnobsOffCentre", { { 0, offCentre (type, 0) } }));

    // Every wave shape in turn, 150 ms each, on a synced sweep; the free-running LFO; another tempo.
    scenes.push_back (fxScene ("FxLfoWaveShapes", { { 0, { 4, 0, 1, 0, 60.0f, 50.0f, 50.0f, 70.0f, 50.0f, 0, 0, 0, 0 } } }, nullptr,
                               [] (EngineProcessArgs& a, double t) { a.fxLfoWave = std::min (static_cast<int> (t / 0.15), 19); }));
    auto freeLfo = offCentre (3, 0);
    freeLfo.lfoSync = false;
    scenes.push_back (fxScene ("FxLfoFree", { { 0, freeLfo } }));
    scenes.push_back (fxScene ("FxLfoSyncedAt97Bpm", { { 0, { 9, 0, 7, 9, 60.0f, 50.0f, 50.0f, 60.0f, 50.0f, 0, 0, 0, 0 } } },
                               [] (EngineProcessArgs& a) { a.bpm = 97.0; }));

    // Ping-pong on for half a second, then its tail; the gate, then no gate: its mix fades out.
    scenes.push_back (fxScene ("FxSwitchedOnBriefly", { { 0, fxProgram (118).fx } }, nullptr,
                               [] (EngineProcessArgs& a, double t) { a.fxEnabled = t >= 0.3 && t < 0.8; }));
    scenes.push_back (fxScene ("GateSwitchedOff", { { 0, offCentre (11, 0) } }, nullptr,
                               [] (EngineProcessArgs& a, double t) { a.fxEnabled = t < 1.2; }));
}

// Every algorithm and position again, with early and late reflections at different levels: the
// first bank at its longest decay, the second at 2x and 4x (and at its longest decay once per
// algorithm); and switches between structures in and across the banks.
inline void addAlgorithmScenes (std::vector<Scene>& scenes)
{
    const auto earlyLate = [] (EngineProcessArgs& a, int algorithm, int position)
    {
        a.algorithm = algorithm;
        a.position = position;
        a.early = 0.9f;
        a.late = 0.45f;
    };
    for (int algorithm = 0; algorithm < 22; ++algorithm)
        for (int position = 0; position < 3; ++position)
        {
            const auto name = "Algorithm" + twoDigits (algorithm) + "_Position" + std::to_string (position + 1);
            if (algorithm < 11)
            {
                scenes.push_back ({ name + "_LongestDecay", 1,
                                    [=] (EngineProcessArgs& a)
                                    {
                                        earlyLate (a, algorithm, position);
                                        a.decay = 25.0f;
                                    },
                                    nullptr });
                continue;
            }
            const int factor = position == 1 ? 4 : 2;
            scenes.push_back ({ name + "_x" + std::to_string (factor), factor,
                                [=] (EngineProcessArgs& a) { earlyLate (a, algorithm, position); }, nullptr });
        }
    for (int algorithm = 11; algorithm < 22; ++algorithm)
        scenes.push_back ({ "Algorithm" + twoDigits (algorithm) + "_LongestDecay", 1,
                            [=] (EngineProcessArgs& a)
                            {
                                earlyLate (a, algorithm, 2);
                                a.decay = 25.0f;
                            },
                            nullptr });

    // Away while the burst plays and back before it ends: whatever of its own state (lines,
    // filters, envelopes) a switch leaves behind is heard when the algorithm comes back. Each
    // algorithm hands over to the other bank; the second bank also switches within itself, and
    // Kilonova's clouds change character without a fade.
    const auto switchScene = [] (std::string id, int algorithm, int position, int awayAlgorithm, int awayPosition)
    {
        return Scene { std::move (id), 1, defaultProgram,
                       [=] (EngineProcessArgs& a, double t)
                       {
                           const bool away = t >= 0.6 && t < 0.75;
                           a.algorithm = away ? awayAlgorithm : algorithm;
                           a.position = away ? awayPosition : position;
                       } };
    };
    for (int algorithm = 0; algorithm < 22; ++algorithm)
        scenes.push_back (switchScene ("AlgorithmSwitch_Algorithm" + twoDigits (algorithm), algorithm, 0,
                                       algorithm < 11 ? 13 : 9, algorithm < 11 ? 0 : 2));
    scenes.push_back (switchScene ("AlgorithmSwitch_SecondBank", 13, 2, 13, 0));
    scenes.push_back (switchScene ("AlgorithmSwitch_Kilonova", 18, 0, 18, 2));
}

// The preamp driven hard, the panners gliding back to rest, the ducker let go.
inline void addChannelScenes (std::vector<Scene>& scenes)
{
    // Full drive, and a light drive with a loud input (peaks near +15 dBFS), where the output
    // reaches its limits.
    const struct
    {
        const char* name;
        float drive, inputGain;
    } drives[] = { { "_DrivenHard", 1.0f, 2.5f }, { "_LoudInput", 0.1f, 6.0f } };
    for (const auto& d : drives)
        for (int model = 1; model < 6; ++model)
        {
            Scene s { "PreampModel" + std::to_string (model) + d.name, 1,
                      [model, d] (EngineProcessArgs& a)
                      {
                          defaultProgram (a);
                          a.preampModel = model;
                          a.preampDrive = d.drive;
                      },
                      nullptr };
            s.inputGain = d.inputGain;
            scenes.push_back (s);
        }

    scenes.push_back ({ "PannerGlidesToRest", 1, defaultProgram,
                        [] (EngineProcessArgs& a, double t)
                        {
                            const bool moved = t < 0.6;
                            a.panX = moved ? 0.9f : 0.0f;
                            a.panY = moved ? -0.5f : 0.0f;
                            a.panZ = moved ? 0.6f : 0.0f;
                        } });
    scenes.push_back (fxScene ("Orbit3DSwitchedOff", { { 0, fxProgram (117).fx } }, nullptr,
                               [] (EngineProcessArgs& a, double t) { a.fxEnabled = t < 1.0; }));

    scenes.push_back ({ "DuckerSwitchedOff", 1,
                        [] (EngineProcessArgs& a)
                        {
                            defaultProgram (a);
                            a.duckThresh = -30.0f;
                            a.duckRange = 24.0f;
                        },
                        [] (EngineProcessArgs& a, double t) { a.ducking = t < 1.2 ? 0.8f : 0.0f; } });
    // The ducking program (factory program 2), then the default program.
    scenes.push_back ({ "DuckingProgramThenDefault", 1, nullptr,
                        [] (EngineProcessArgs& a, double t)
                        {
                            a = EngineProcessArgs {};
                            if (t >= 1.0)
                            {
                                defaultProgram (a);
                                return;
                            }
                            a.algorithm = 19;
                            a.position = 0;
                            a.dryLevel = 0.9f;
                            a.reverbLevel = 1.0f;
                            a.decay = 5.97085f;
                            a.preDelay = 35.0f;
                            a.early = 0.4f;
                            a.late = 0.85f;
                            a.lpHz = 8500.0f;
                            a.hpHz = 200.0f;
                            a.preampModel = 0;
                            a.preampDrive = 0.0f;
                            a.width = 1.1f;
                            a.gain = std::pow (10.0f, 0.05f * 1.0f);
                            a.ducking = 0.3f;
                            a.duckThresh = -24.0f;
                            a.duckRange = 10.0f;
                            a.duckRelease = 250.0f;
                            a.panReverbOnly = true;
                            a.fxType = 8;
                            a.fxLfoDiv = 12;
                        } });
}

// Host blocks of 64 and 37 samples: what the engine works out once per block, or per run of
// samples across block ends, must not change the sound.
inline void addBlockSizeScenes (std::vector<Scene>& scenes)
{
    const auto withBlock = [] (Scene s, int block)
    {
        s.id += "_Block" + std::to_string (block);
        s.block = block;
        return s;
    };
    scenes.push_back (withBlock ({ "DefaultProgram", 1, defaultProgram, nullptr }, 64));
    scenes.push_back (withBlock ({ "DefaultProgram", 1, defaultProgram, nullptr }, 37));
    scenes.push_back (withBlock (fxProgramScene (fxProgram (117)), 64));
    scenes.push_back (withBlock (fxProgramScene (fxProgram (115)), 64));
    scenes.push_back (withBlock (fxProgramScene (fxProgram (116)), 37));
    scenes.push_back (withBlock (fxProgramScene (fxProgram (118)), 37));
    scenes.push_back (withBlock (fxScene ("FxType11_Style0", { { 0, offCentre (11, 0) } }), 64));
}

inline std::vector<Scene> makeScenes()
{
    std::vector<Scene> scenes;
    for (int factor : { 1, 2, 4 })
        scenes.push_back ({ "DefaultProgram_x" + std::to_string (factor), factor, defaultProgram, nullptr });

    for (int algorithm = 0; algorithm < 22; ++algorithm)
        for (int position = 0; position < 3; ++position)
            scenes.push_back ({ "Algorithm" + twoDigits (algorithm) + "_Position" + std::to_string (position + 1), 1,
                                [algorithm, position] (EngineProcessArgs& a)
                                {
                                    a.algorithm = algorithm;
                                    a.position = position;
                                },
                                nullptr });

    for (int model = 0; model < 6; ++model)
        scenes.push_back ({ "PreampModel" + std::to_string (model), 1,
                            [model] (EngineProcessArgs& a)
                            {
                                defaultProgram (a);
                                a.preampModel = model;
                                a.preampDrive = 0.6f;
                            },
                            nullptr });

    scenes.push_back ({ "Ducker", 1,
                        [] (EngineProcessArgs& a)
                        {
                            defaultProgram (a);
                            a.ducking = 0.8f;
                            a.duckThresh = -30.0f;
                            a.duckRange = 24.0f;
                        },
                        nullptr });

    scenes.push_back ({ "PannerMoving", 1, defaultProgram,
                        [] (EngineProcessArgs& a, double t)
                        {
                            a.panX = static_cast<float> (std::sin (2.0 * t));
                            a.panY = static_cast<float> (0.6 * std::cos (1.3 * t));
                            a.panZ = static_cast<float> (0.8 * std::sin (0.7 * t + 0.5));
                        } });

    // The hall hands over to another structure while its tail rings, and comes back in time for
    // the burst: what the hall left behind must be gone when it starts again.
    scenes.push_back ({ "AlgorithmSwitch", 1, defaultProgram,
                        [] (EngineProcessArgs& a, double t)
                        {
                            a.position = t >= 0.15 && t < 0.3 ? 0 : 2;
                        } });

    for (int type = 0; type < 12; ++type)
        scenes.push_back ({ "FxType" + twoDigits (type), 1,
                            [type] (EngineProcessArgs& a)
                            {
                                defaultProgram (a);
                                a.fxEnabled = true;
                                a.fxType = type;
                            },
                            nullptr });

    addFxScenes (scenes);
    addAlgorithmScenes (scenes);
    addChannelScenes (scenes);
    addBlockSizeScenes (scenes);
    return scenes;
}

} // namespace fingerprint
