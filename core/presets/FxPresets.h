#pragma once

#include "presets/FactoryPrograms.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// FX presets: the setting of one FX slot, built in or stored as a small XML file.

constexpr int numFxPresetAttributes = 20;
constexpr int numFactoryFxPresets = 47;
constexpr juce::int64 maxFxPresetFileBytes = 64 * 1024;
inline constexpr const char* fxPresetFilePattern = "*.vfxpreset";

// Attribute names in their fixed order; a slot's parameter ID is its prefix ("fx"/"fx2") + name.
extern const char* const fxPresetAttributes[numFxPresetAttributes];

// Write order: Type first (so styles land on the right type), Enabled last.
extern const int fxPresetApplyOrder[numFxPresetAttributes];

extern const char* const fxPresetCategories[7];

// Raw parameter values in fxPresetAttributes order; NaN = absent (neither compared nor applied).
using FxSlotValues = std::array<float, numFxPresetAttributes>;

struct FactoryFxPreset
{
    const char* name;
    int category;
    FxSlotSettings settings;
    const char* description;
};

extern const FactoryFxPreset factoryFxPresets[numFactoryFxPresets];

// "FX Presets" beside the preset folders, created when missing.
juce::File fxPresetFolder();

// The parameter ID of one attribute in a slot (0 = FX 1, anything else = FX 2).
juce::String fxSlotParameterId (int slot, int attribute);

FxSlotValues noFxSlotValues();
FxSlotValues toFxSlotValues (const FxSlotSettings& settings);
bool fxPresetMatches (const FxSlotValues& preset, const FxSlotValues& slot);

// File form: one "VESMER_FX_PRESET" element. Reading refuses other roots and a missing "Type".
std::unique_ptr<juce::XmlElement> fxPresetToXml (const FxSlotValues& values);
bool fxPresetFromXml (const juce::XmlElement& xml, FxSlotValues& values);

// Reads an FX preset file through the safe XML reader; false for anything that is not one.
bool readFxPresetFile (const juce::File& file, FxSlotValues& values);

// The file a save writes when the user chose `chosen`: the extension is always ".vfxpreset".
juce::File fxPresetSaveTarget (const juce::File& chosen);
