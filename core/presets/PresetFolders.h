#pragma once

#include <juce_core/juce_core.h>

// The preset folder tree under the user's Documents folder:
//   Morvo Audio/Vesmer Reverb/Presets/{Factory Presets, 05. User Presets, FX Presets}

// Presets root, created when missing. An invalid File when the system names no Documents folder:
// every preset operation then does nothing.
juce::File presetsRootFolder();

// "05. User Presets", created when missing; on creation it takes a copy of the presets in the
// older "04. User Presets" folder.
juce::File userPresetFolder();

// Marks that the factory preset files of this release were written.
juce::File factoryPresetStampFile();
extern const char* const factoryPresetStampText;

// Files directly in a folder matching one or two wildcards ("*.vqrpreset;*.xml"), compared
// without regard to letter case, sorted by full path without regard to letter case.
juce::Array<juce::File> presetFilesIn (const juce::File& folder, const juce::String& pattern);

// Two-digit number + ". " + a name made legal for the file system.
juce::String numberedFileName (int number, const juce::String& name);

#include <juce_data_structures/juce_data_structures.h>

// One user preset file as the last scan read it.
struct UserPreset
{
    juce::String name; // file name without extension, as on disk
    juce::ValueTree state;
    juce::File file;
};

// Depth of a saved parameter state: the root and its PARAM children.
constexpr int presetStateDepth = 2;

// Writes an XML document in JUCE's default text form (declaration, CRLF, 60-column wrap).
bool writeXmlDocument (const juce::XmlElement& xml, const juce::File& file);
