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

// JUCE's hosting keeps the component's own state bytes (the plug-in's state wrapped by its VST3
// wrapper) in base64 inside an XML of its own; these reach and replace those bytes.
inline juce::MemoryBlock hostStateAround (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (state, out);
    return out;
}

inline juce::MemoryBlock componentStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState, component;
    instance.getStateInformation (hostState);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}

inline void setPluginState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& componentState)
{
    const auto hostState = hostStateAround (componentState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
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
