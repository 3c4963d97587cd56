#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The audio cases' input: decaying bursts on both sides, one per `length` samples, that keep the
// reverb busy without letting it grow.
inline juce::AudioBuffer<float> burstSource (int length)
{
    juce::AudioBuffer<float> source (2, length);
    for (int i = 0; i < length; ++i)
    {
        const float t = static_cast<float> (i) / static_cast<float> (length);
        source.setSample (0, i, 0.3f * std::sin (0.173f * static_cast<float> (i)) * std::exp (-4.0f * t));
        source.setSample (1, i, 0.3f * std::sin (0.131f * static_cast<float> (i) + 1.0f) * std::exp (-4.0f * t));
    }
    return source;
}
