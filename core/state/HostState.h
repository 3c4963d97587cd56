#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The parameter tree as the host stores it (JUCE binary XML, root "VESMER_REVERB_PARAMETERS",
// one PARAM child with "id" and "value" per parameter) and the upgrades applied to trees written
// by older versions before they replace the current state.

inline constexpr const char* stateTypeName = "VESMER_REVERB_PARAMETERS";

// The first child whose "id" equals id, or an invalid tree.
juce::ValueTree findParamChild (const juce::ValueTree& tree, const juce::String& id);

// Old ring-mod tune ranges snapped to the centres of the four newer ranges; adds the ring settings.
void migrateRingModTune (juce::ValueTree& tree);

// Adds the filter, flanger, chorus and phaser styles (Classic) of both slots to trees without them.
void addMissingFxStyleParams (juce::ValueTree& tree);

// Renumbers the old flanger styles and adds both FX targets (Reverb) to trees without targets.
void migrateFxTargetsAndFlangerStyle (juce::ValueTree& tree);

// All upgrades in order, plus the first bank for trees without "algoBank". An invalid tree passes.
juce::ValueTree migrateLegacyState (juce::ValueTree tree);

struct MixLevels
{
    float dryLevel;
    float reverbLevel;
};

// The single "mix" of old projects as dry and reverb levels (percent).
MixLevels legacyMixToLevels (float mix) noexcept;

// The parameter tree of a stored document, read in one pass: the root's tag and the first PARAM
// child of each parameter with its "id" and "value", nothing else. For every document that comes
// from outside (host state, preset files, preset DNA).
juce::ValueTree parameterTreeFromXml (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& apvts);

// Makes a migrated tree safe to hand to replaceState, in one pass: everything but one PARAM child (id and
// value) per known parameter is dropped, a stored value that is not a finite number keeps the
// parameter's current value, every other value is clamped to its range, and every parameter
// without a PARAM child gets one holding its default.
void sanitiseStateForParameters (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts);

// Every whole-state load goes through here: migrates a stored tree (a copy; the argument stays
// as it is), makes it safe for the parameters and replaces the parameter state with it.
void applyStoredState (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& stored);

// The root attribute that carries the host program number. Loading ignores root attributes, so
// versions without it read new states and new versions read states without it.
inline constexpr const char* hostProgramAttribute = "program";

// The host-state envelope of the current parameters and the host program number.
void writeHostState (juce::AudioProcessorValueTreeState& apvts, int program, juce::MemoryBlock& destination);

// Reads a host-state envelope; null when the data is not a parameter state of this plug-in
// (larger than maxHostStateBytes, wrong magic, bad length, text that is not plain XML nesting
// at most the root and its PARAM children, another root element).
std::unique_ptr<juce::XmlElement> readHostStateXml (const void* data, int sizeInBytes);

// Replaces the parameters with a host state: migrated, sanitised, the legacy mix turned into
// levels when the state predates "dryLevel", and the change counter bumped. Returns false, with
// nothing changed, when the data is not a state of this plug-in. storedProgram receives the saved
// host program number, or stays as it is when the state has none, or none in 0..numPrograms - 1.
bool loadHostState (juce::AudioProcessorValueTreeState& apvts,
                    std::atomic<int>& stateChangeCounter,
                    const void* data,
                    int sizeInBytes,
                    int numPrograms,
                    int& storedProgram);
