#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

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

// The files the user preset list holds.
inline constexpr const char* userPresetFilePattern = "*.vqrpreset;*.xml";

// Files directly in a folder matching one or two wildcards ("*.vqrpreset;*.xml"), compared
// without regard to letter case, sorted by full path without regard to letter case.
juce::Array<juce::File> presetFilesIn (const juce::File& folder, const juce::String& pattern);
bool matchesPresetPattern (const juce::String& fileName, const juce::String& pattern);

// Two-digit number + ". " + a name made legal for the file system.
juce::String numberedFileName (int number, const juce::String& name);

// The file a save writes when the user chose `chosen`: its own name when it ends in ".vqrpreset"
// or ".xml" (in any case), otherwise the name with its extension replaced by ".vqrpreset".
juce::File userPresetSaveTarget (const juce::File& chosen);

// Depth of a saved parameter state: the root and its PARAM children.
constexpr int presetStateDepth = 2;

// The parameter state a preset file holds for these parameters, read through the safe XML reader;
// an invalid tree for a file that is missing, unreadable, not plain XML or not a parameter state.
juce::ValueTree readPresetState (const juce::File& file, const juce::AudioProcessorValueTreeState& apvts);

// An XML document in JUCE's default text form (declaration, CRLF, 60-column wrap).
juce::MemoryBlock xmlDocumentBytes (const juce::XmlElement& xml);

// Writes bytes to a hidden temporary file beside `file` and then puts it in the file's place, so
// a write that fails (folder not writable, disk full) leaves an existing file as it was. The
// parent folder is created when missing. A failed result carries the system's reason.
juce::Result writeFileReplacing (const juce::File& file, const juce::MemoryBlock& bytes);
juce::Result writeXmlDocument (const juce::XmlElement& xml, const juce::File& file);

// For tests: while one lives, every writeFileReplacing call goes to `writer` instead.
class ScopedPresetWriterOverride
{
public:
    using Writer = std::function<juce::Result (const juce::File&, const juce::MemoryBlock&)>;
    explicit ScopedPresetWriterOverride (Writer writer);
    ~ScopedPresetWriterOverride();
    ScopedPresetWriterOverride (const ScopedPresetWriterOverride&) = delete;
    ScopedPresetWriterOverride& operator= (const ScopedPresetWriterOverride&) = delete;

private:
    Writer previous;
};
