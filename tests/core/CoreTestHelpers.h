#pragma once

#include "ParameterLayout.h"
#include "platform/PlatformFolders.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>

// Small helpers for processor tests: plain parameter values in and out, whole-state snapshots.
namespace coretest
{
// An unknown id fails the test that asked for it.
inline float plain (VesmerReverbAudioProcessor& p, const juce::String& id)
{
    auto* value = p.apvts.getRawParameterValue (id);
    if (value == nullptr)
        ADD_FAILURE() << "no parameter " << id.toStdString();
    return value != nullptr ? value->load() : -12345.0f;
}

inline void setPlain (VesmerReverbAudioProcessor& p, const juce::String& id, float value)
{
    if (auto* parameter = p.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    else
        ADD_FAILURE() << "no parameter " << id.toStdString();
}

// Every host parameter's plain value, in host order.
using Values = std::array<float, numHostParameters>;

inline Values values (VesmerReverbAudioProcessor& p)
{
    Values v {};
    for (int i = 0; i < numHostParameters; ++i)
        v[(size_t) i] = plain (p, hostParameterIds[(size_t) i]);
    return v;
}

inline juce::String idOf (juce::AudioProcessorParameter* parameter)
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
    return ranged != nullptr ? ranged->getParameterID() : juce::String();
}

using Snapshot = std::map<juce::String, float>;

inline Snapshot snapshot (VesmerReverbAudioProcessor& p)
{
    Snapshot s;
    for (auto* parameter : p.getParameters())
        if (const auto id = idOf (parameter); id.isNotEmpty())
            s[id] = plain (p, id);
    return s;
}

// Moves every parameter to the same point of its normalised range, away from any program.
inline void setAllNormalised (VesmerReverbAudioProcessor& p, float normalised)
{
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (normalised);
}

// A host-state envelope around arbitrary XML text.
inline juce::MemoryBlock envelopeOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

inline void loadState (VesmerReverbAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Each test gets its own Documents folder (with the common-data folder beside it), removed afterwards.
class ScratchFolders : public ::testing::Test
{
protected:
    juce::TemporaryFile scratchName;
    juce::File documents { scratchName.getFile() };
    platform::ScopedFolderOverride folders { documents, documents.getSiblingFile ("common") };

    void TearDown() override { documents.deleteRecursively(); }
};
} // namespace coretest
