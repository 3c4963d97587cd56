#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <optional>

// JUCE's VST3 wrapper keeps a "JUCEPrivateData" trailer after the plug-in's own state: a value
// tree, in JUCE's binary form, that holds the wrapper's Bypass switch. A saved session is outside
// input, so the trailer is read here, within bounds, instead of by JUCE's reader (which recurses
// once per nested tree or array and trusts every count it reads). The build step that mends the
// wrapper (cmake/PatchJuceVst3Wrapper.cmake) calls the two functions below.

// The largest trailer read, and the most properties in it. A real one is a few dozen bytes: one
// tree, one property, no children. Anything beyond these counts as no trailer at all.
inline constexpr std::size_t maxWrapperTrailerBytes = 4096;
inline constexpr int maxWrapperTrailerProperties = 16;

// The trailer's Bypass value (false when it names none, as JUCE reads it), or nothing when the
// bytes are not one childless tree within those bounds, holding switches, numbers and text only.
std::optional<bool> readWrapperTrailerBypass (const void* data, std::size_t size) noexcept;

extern "C"
{
// readWrapperTrailerBypass for the wrapper: true, with *bypass set, for a trailer to apply.
bool vesmerWrapperTrailerBypass (const void* data, std::size_t size, bool* bypass) noexcept;

// The plug-in's setStateInformation that says whether the state was taken, so that the wrapper
// applies a trailer only with a state the plug-in took (a refused state is refused whole).
bool vesmerRestoreHostState (juce::AudioProcessor* processor, const void* data, int size);
}
