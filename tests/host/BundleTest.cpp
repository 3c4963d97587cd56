#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// The build puts the plug-in binary in <bundle>/Contents/<arch>/; hosts load the bundle folder.
juce::File bundleFile() { return juce::File (VESMER_VST3_BINARY_DIR).getParentDirectory().getParentDirectory(); }

std::unique_ptr<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundleFile().getFullPathName());
    if (found.isEmpty())
        return {};
    return std::make_unique<juce::PluginDescription> (*found[0]);
}
} // namespace

TEST (Vst3Bundle, DescribesItselfToTheHost)
{
    ASSERT_TRUE (bundleFile().isDirectory()) << bundleFile().getFullPathName();
    auto desc = describeBundle();
    ASSERT_NE (desc, nullptr);
    EXPECT_EQ (desc->name, "Vesmer Reverb");
    EXPECT_EQ (desc->manufacturerName, "Morvo Audio");
    EXPECT_EQ (desc->version, "1.1.11");
    EXPECT_TRUE (desc->category.contains ("Fx")) << desc->category;
    EXPECT_FALSE (desc->isInstrument);
}

TEST (Vst3Bundle, InstantiatesAndProcessesStereo)
{
    auto desc = describeBundle();
    ASSERT_NE (desc, nullptr);
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*desc, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    instance->releaseResources();
}
