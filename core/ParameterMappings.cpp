/*
 * Combines the two algorithm parameters into one index and converts the decay knob to seconds and
 * back. Both conversions take their limits and exponent from the same decayRow, which keeps them
 * inverse to each other inside the range. Out-of-range or NaN times and knob values end at a
 * limit.
 */
#include "ParameterMappings.h"

#include <algorithm>
#include <cmath>

namespace
{
const float* decayRow (int algorithm, int position) noexcept
{
    return decayRanges[std::clamp (algorithm, 0, numDecayRangeAlgorithms - 1)][std::clamp (position, 0, 2)];
}
} // namespace

int algorithmIndex (float algoValue, float algoBankValue) noexcept
{
    // Clamp as float first so that NaN or huge values never reach the integer conversion.
    const float a = std::isfinite (algoValue) ? std::clamp (algoValue, 0.0f, 10.0f) : 0.0f;
    // The largest result, 10 + 11 = 21, is the last row of decayRanges.
    return static_cast<int> (a) + (algoBankValue > 0.5f ? 11 : 0);
}

int algorithmIndex (juce::AudioProcessorValueTreeState& apvts)
{
    const auto* algo = apvts.getRawParameterValue ("algo");
    const auto* bank = apvts.getRawParameterValue ("algoBank");
    return algorithmIndex (algo != nullptr ? algo->load() : 0.0f, bank != nullptr ? bank->load() : 0.0f);
}

float decaySecondsToKnob (float seconds, int algorithm, int position) noexcept
{
    const float* row = decayRow (algorithm, position);
    const float lo = row[0], hi = row[1], exponent = row[2];

    if (std::isnan (seconds) || seconds <= lo)
        return 0.1f;
    if (seconds >= hi)
        return 25.0f;

    const float t = std::clamp ((seconds - lo) / std::max (hi - lo, 0.01f), 0.0f, 1.0f);
    // The inverse exponent undoes the curve of decayKnobToSeconds. For the row { 2.05, 14, 1 },
    // 8.025 s gives t = 0.5 and knob 12.55.
    return std::clamp (0.1f + 24.9f * std::pow (t, 1.0f / exponent), 0.1f, 25.0f);
}

float decayKnobToSeconds (float knob, int algorithm, int position) noexcept
{
    const float* row = decayRow (algorithm, position);
    const float lo = row[0], hi = row[1], exponent = row[2];

    const float t = std::isnan (knob) ? 0.0f : std::clamp ((knob - 0.1f) / 24.9f, 0.0f, 1.0f);
    return lo + (hi - lo) * std::pow (t, exponent);
}
