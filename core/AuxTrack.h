#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

// A reverb on an aux, send or return track should run fully wet. The host's track name decides.

// The host's track name, whichever way this JUCE version holds it; no name reads as empty.
inline juce::String trackNameText (const juce::String& name) { return name; }
inline juce::String trackNameText (const std::optional<juce::String>& name) { return name.value_or (juce::String()); }

// Whole-word, case-insensitive test of a track name against the aux words; camel case splits
// words ("FxReturn" is "Fx" + "Return", "FXReturn" is "FX" + "Return", "AUX" stays whole).
bool isAuxTrackName (const juce::String& trackName);

// Tests one collected word (setting hit on a match) and clears it.
void matchAuxTrackWord (juce::String& word, bool& hit);

// "dryLevel" below 0.05 and "reverbLevel" above 99.95.
bool isFullyWet (juce::AudioProcessorValueTreeState& apvts);

// Mix 100, dry 0, reverb 100, each in its own change gesture, then the mix padlock closed.
void makeFullyWetForAuxTrack (juce::AudioProcessorValueTreeState& apvts, std::atomic<bool>* padlocks);

// The host told us the track's name. Detection happens once per instance: a new instance goes
// fully wet; one whose project state was already restored keeps its sound and only closes the
// mix padlock when that sound is fully wet.
void handleTrackName (juce::AudioProcessorValueTreeState& apvts,
                      std::atomic<bool>* padlocks,
                      bool& auxTrackDetected,
                      bool hostStateRestored,
                      const juce::String& trackName);

// After the first host-state restore on an aux instance: a restored sound that is not fully wet
// gets the mix padlock back open.
void releaseAuxMixPadlockAfterRestore (juce::AudioProcessorValueTreeState& apvts,
                                       std::atomic<bool>* padlocks,
                                       bool auxTrackDetected,
                                       bool hostStateRestored);
