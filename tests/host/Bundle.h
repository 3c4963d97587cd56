#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The built plug-in as a host finds and loads it.
namespace hosttest
{
// The build puts the plug-in binary in <bundle>/Contents/<arch>/; hosts load the bundle folder.
inline juce::File bundleFile() { return juce::File (VESMER_VST3_BINARY_DIR).getParentDirectory().getParentDirectory(); }

inline std::unique_ptr<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundleFile().getFullPathName());
    if (found.isEmpty())
        return {};
    return std::make_unique<juce::PluginDescription> (*found[0]);
}

inline std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate, int block)
{
    auto desc = describeBundle();
    if (desc == nullptr)
        return {};
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription (*desc, rate, block, error);
}

// A parameter of the loaded plug-in by its title, or null.
inline juce::AudioProcessorParameter* findByTitle (juce::AudioProcessor& p, const juce::String& title)
{
    for (auto* param : p.getParameters())
        if (param->getName (1024) == title)
            return param;
    return nullptr;
}

// Lets both message loops deliver what they queued: the host's (this thread) and the plug-in's
// own message thread, which runs by itself.
inline void settle (int milliseconds = 150)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace hosttest
