#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

// Keeps every parameter of a processor at a finite value. A host can write NaN or an infinity
// into a parameter through its controller (message thread) or its automation queue (audio
// thread); JUCE's parameter classes store it as it comes. The guard listens to every parameter
// and puts back the last finite value it saw, and notifies again so that the state, the host and
// other listeners see that value. Lock- and allocation-free itself, so it is safe on the audio
// thread; it must be created after every other listener of the parameters (JUCE calls the most
// recently added listener first), so that it acts before they read the value.
class FiniteParameterGuard : private juce::AudioProcessorParameter::Listener
{
public:
    explicit FiniteParameterGuard (juce::AudioProcessor& processor);
    ~FiniteParameterGuard() override;

    FiniteParameterGuard (const FiniteParameterGuard&) = delete;
    FiniteParameterGuard& operator= (const FiniteParameterGuard&) = delete;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    const juce::Array<juce::AudioProcessorParameter*>& parameters;
    std::unique_ptr<std::atomic<float>[]> lastFinite;
};
