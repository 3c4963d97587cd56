/*
 * Turns a host track name into a decision about one instance's wet and dry levels. The name is cut
 * into runs of letters, each compared with a fixed word list, and the first matching name makes
 * handleTrackName either rewrite three parameters or just close a padlock. The caller owns the
 * detection flag and the padlock array; nothing is remembered here between calls.
 * releaseAuxMixPadlockAfterRestore does nothing until handleTrackName has raised that flag.
 */
#include "AuxTrack.h"

#include "presets/FactoryPrograms.h"

#include <cwctype>

namespace
{
const char* const auxTrackWords[] = {
    "fx", "aux", "auxes", "return", "returns", "send", "sends", "bus", "buss",
    "buses", "busses", "rev", "reverb", "reverbs", "effet", "effets", "vesmer",
};

// An unknown id gives the fallback, so the caller decides how a missing parameter counts.
float rawValue (juce::AudioProcessorValueTreeState& apvts, const char* id, float fallback)
{
    if (auto* value = apvts.getRawParameterValue (id))
        return value->load();
    return fallback;
}

void setWithGesture (juce::AudioProcessorValueTreeState& apvts, const char* id, float plainValue)
{
    if (auto* parameter = apvts.getParameter (id))
    {
        parameter->beginChangeGesture();
        // The host is told a normalized 0 to 1 value, so the plain value first goes through the
        // parameter's own range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

constexpr int mixPadlock = padlockIndex (PadlockGroup::mixLevels);
} // namespace

void matchAuxTrackWord (juce::String& word, bool& hit)
{
    juce::String lower;
    for (auto c : word)
        lower += static_cast<juce::juce_wchar> (std::towlower (static_cast<wint_t> (c)));
    // A match raises hit and nothing lowers it, so one aux word anywhere in the name is enough.
    for (const char* candidate : auxTrackWords)
        if (lower == candidate)
            hit = true;
    word.clear();
}

bool isAuxTrackName (const juce::String& trackName)
{
    juce::String word;
    bool hit = false;
    juce::juce_wchar previous = 0;

    for (auto it = trackName.getCharPointer(); ! it.isEmpty();)
    {
        const auto c = it.getAndAdvance();
        const auto next = it.isEmpty() ? juce::juce_wchar (0) : *it;
        const auto wc = static_cast<wint_t> (c);
        if (std::iswalpha (wc))
        {
            // A capital starts a new word after a small letter or before one. In "FXReturn" the X
            // has neither beside it, but the R is followed by "e", so "FX" is tested there.
            if (word.isNotEmpty() && std::iswupper (wc)
                && (std::iswlower (static_cast<wint_t> (previous)) || std::iswlower (static_cast<wint_t> (next))))
                matchAuxTrackWord (word, hit);
            word += c;
        }
        else if (word.isNotEmpty())
        {
            matchAuxTrackWord (word, hit);
        }
        previous = c;
    }
    if (word.isNotEmpty())
        matchAuxTrackWord (word, hit);
    return hit;
}

bool isFullyWet (juce::AudioProcessorValueTreeState& apvts)
{
    // Both fallbacks lie outside the limits, so a missing parameter reads as not fully wet.
    return rawValue (apvts, "dryLevel", 100.0f) < 0.05f && rawValue (apvts, "reverbLevel", 88.0f) > 99.95f;
}

void makeFullyWetForAuxTrack (juce::AudioProcessorValueTreeState& apvts, std::atomic<bool>* padlocks)
{
    padlocks[mixPadlock].store (false);
    setWithGesture (apvts, "mix", 100.0f);
    setWithGesture (apvts, "dryLevel", 0.0f);
    setWithGesture (apvts, "reverbLevel", 100.0f);
    // Closed so that dice and factory programs keep the instance fully wet.
    padlocks[mixPadlock].store (true);
}

void handleTrackName (juce::AudioProcessorValueTreeState& apvts,
                      std::atomic<bool>* padlocks,
                      bool& auxTrackDetected,
                      bool hostStateRestored,
                      const juce::String& trackName)
{
    if (auxTrackDetected || ! isAuxTrackName (trackName))
        return;
    // Set only on a match, so a later rename can still trigger detection.
    auxTrackDetected = true;
    if (! hostStateRestored)
        makeFullyWetForAuxTrack (apvts, padlocks);
    else if (isFullyWet (apvts))
        padlocks[mixPadlock].store (true);
}

void releaseAuxMixPadlockAfterRestore (juce::AudioProcessorValueTreeState& apvts,
                                       std::atomic<bool>* padlocks,
                                       bool auxTrackDetected,
                                       bool hostStateRestored)
{
    if (auxTrackDetected && ! hostStateRestored && ! isFullyWet (apvts))
        padlocks[mixPadlock].store (false);
}
