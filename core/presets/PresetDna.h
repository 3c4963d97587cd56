#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Preset DNA: one line of text that carries a whole sound for copy, paste and sharing.
//   full form:    MORVO-VR1-AxxPxxFxx-<Base64 of a zlib stream of the state XML>
//   compact form: MORVO-VR1-<name>-AAPPFF-<anything>   (read only)

extern const char* const presetDnaPrefix;

// The page the share link opens; the DNA and the name follow in its query.
extern const char* const presetShareBaseUrl;

// The full-form text of the current state, or an empty string when the state has no XML form.
juce::String encodePresetDna (juce::AudioProcessorValueTreeState& apvts, const juce::String& presetName);

// Applies a pasted text. True when a sound was applied; only then is nameOut set.
bool decodePresetDna (juce::AudioProcessorValueTreeState& apvts, const juce::String& text, juce::String& nameOut);

// The share address for a DNA text and preset name.
juce::String presetShareLink (const juce::String& dna, const juce::String& presetName);

// Copies the DNA to the clipboard and opens the share page in the default browser.
void openPresetShareLink (juce::AudioProcessorValueTreeState& apvts, const juce::String& presetName);
