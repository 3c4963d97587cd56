#pragma once

#include "PluginProcessor.h"

// The plug-in's parameters apart from any running instance: a processor that holds them and does
// nothing else. Preset files are made on one without the live parameters, the audio or the host
// seeing it; tests drive widgets with one.
class StandaloneParameters : public juce::AudioProcessor
{
public:
    StandaloneParameters() : apvts (*this, nullptr, "VESMER_REVERB_PARAMETERS", VesmerReverbAudioProcessor::createParameterLayout()) {}

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState apvts;
};
