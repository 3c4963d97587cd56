#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// The dice padlocks: one per group of parameters, index into the processor's padlocks
// (true = closed). Dice, factory programs, gain match and the aux-track switch honour them.
enum class PadlockGroup : int
{
    algorithm,         // "algo", "algoBank", "algoMod1..3"
    characterPosition, // "charMode"
    mixLevels,         // "mix", "dryLevel", "reverbLevel"
    decay,
    preDelay,
    earlyReflections,
    lateReflections,
    lowPass,
    highPass,
    preampModel,
    preampDrive,
    dualMono,
    preDelaySync,      // "syncPreDelay", "preDelayDiv"
    decaySync,         // "syncDecay", "decayDiv"
    stereoWidth,
    outputGain,        // "gain"; also stops gain match
    fxSlot1,           // every FX slot 1 parameter
    pan3D,             // "panX/Y/Z", "panReverbOnly", "panDryOnly"
    fxSlot2,           // every FX slot 2 parameter
};

inline constexpr int numPadlockGroups = 19;

inline constexpr int padlockIndex (PadlockGroup group) noexcept { return static_cast<int> (group); }

// The group that guards a parameter, or -1 for the parameters no padlock holds (ducker,
// "oversampling", "guiScale", "fxOnly") and for "fxParallel", which needs both FX slots open.
int padlockGroupOfParameter (const juce::String& parameterId);

// One FX slot's settings in a static table.
struct FxSlotSettings
{
    bool enabled;
    int32_t type;     // FxType 0..11
    bool lfoSync;
    int32_t lfoDiv;   // 0..16
    int32_t lfoWave;  // 0..19
    float depth, feedback, tune, mod, tone; // percent
    int32_t ringPitch, ringKey, ringGlide, ringBloom;
    int32_t style;    // index within the style row of `type`; negative = none
    int32_t target;   // FxTarget 0..2
};

struct FactoryProgram
{
    const char* name;
    int32_t category;           // index into factoryProgramCategories
    int32_t algorithm;          // 0..21
    int32_t characterPosition;  // 1..3
    float dryLevel, reverbLevel;
    float decaySeconds;         // converted to the decay knob on application
    float preDelayMs;
    float early, late;
    float lpHz, hpHz;
    float macro1, macro2, macro3;
    int32_t preampModel;        // 0..5
    float preampDrive;
    float width;
    float gainDb;
    bool dualMono;
    float ducking, duckThresh, duckRange, duckRelease;
    float panX, panY, panZ;
    int32_t panMode;            // 1 = reverb only, 2 = dry only, else neither
    int32_t preDelayDivision;   // -1 = free, else "preDelayDiv" with sync on
    int32_t decayDivision;      // -1 = free, else "decayDiv" with sync on
    FxSlotSettings fx1, fx2;
    bool fxParallel;
};

inline constexpr int numFactoryProgramCategories = 11;
inline constexpr int numFactoryPrograms = 122;

extern const std::array<const char*, numFactoryProgramCategories> factoryProgramCategories;
extern const std::array<FactoryProgram, numFactoryPrograms> factoryPrograms;

// Sets a parameter to a plain value, notifying the host without a change gesture, unless the
// group's padlock is closed or no parameter has that ID.
void setProgramParameterUnlessLocked (juce::AudioProcessorValueTreeState& apvts,
                                      const std::atomic<bool>* padlocks,
                                      const juce::String& parameterId,
                                      float plainValue,
                                      PadlockGroup group);

// Writes every sound parameter of a program except those whose group's padlock is closed, and
// bumps the state-change counter once. `padlocks` holds numPadlockGroups flags.
void applyFactoryProgram (juce::AudioProcessorValueTreeState& apvts,
                          const std::atomic<bool>* padlocks,
                          std::atomic<int>& stateChangeCounter,
                          const FactoryProgram& program);
