/*
 * Works out an output gain in dB that offsets the loudness change of the processing, and writes it
 * to the "gain" parameter. applyGainMatch prefers the smoothed RMS levels; when either is
 * non-finite or not above its floor, estimateGainMatch gathers the current parameters into a
 * GainMatchSettings and the loudness is modelled from those. Both routes end in the same clamp, so
 * the written gain is held to the same range whichever was used.
 */
#include "sounddesign/GainMatch.h"

#include "AlgorithmCatalogue.h"
#include "presets/FactoryPrograms.h"
#include "ParameterMappings.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float lowestCorrectionDb = -24.0f;
constexpr float highestCorrectionDb = 12.0f;

// Keeps an all-silent mix from asking for unbounded gain.
constexpr float quietestEstimatedLevel = 0.08f;

float limitedDb (float ratio) noexcept
{
    // A ratio of 0 makes log10 return minus infinity, which the lower bound turns into -96.
    return std::max (20.0f * std::log10 (ratio), -96.0f);
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}
} // namespace

bool hasMeasuredLevels (float inputRms, float outputRms) noexcept
{
    return std::isfinite (inputRms) && std::isfinite (outputRms)
        && inputRms > gainMatchInputFloor && outputRms > gainMatchOutputFloor;
}

float measuredGainMatchDb (float inputRms, float outputRms) noexcept
{
    // Input 0.1 against output 0.2 gives about -6 dB. Call this after hasMeasuredLevels has
    // passed, since its floors keep the divisor above zero.
    return std::clamp (limitedDb (inputRms / outputRms), lowestCorrectionDb, highestCorrectionDb);
}

float estimatedGainMatchDb (const GainMatchSettings& s) noexcept
{
    // Both the algorithm number and the engine number looked up from it are clamped, because each
    // indexes a table next.
    const int a = std::clamp (s.algorithm, 0, numAlgorithms - 1);
    const int engineCase = std::clamp (static_cast<int> (algorithmEngineIndex[(std::size_t) a]), 0, numAlgorithms - 1);
    const float trim = algorithmOutputTrim[(std::size_t) engineCase];

    const float early = finiteOr (s.early, 0.0f) / 100.0f;
    const float late = finiteOr (s.late, 0.0f) / 100.0f;
    // Early and late add as weighted energies, not amplitudes: both at 100 give sqrt (0.55 +
    // 0.85), about 1.18.
    const float reflections = std::sqrt (early * early * 0.55f + late * late * 0.85f);

    // Width scales the wet level from 0.75 at 0 to 1.0 at 100.
    float wet = reflections * trim * ((finiteOr (s.width, 100.0f) / 100.0f) * 0.25f + 0.75f);
    if (s.fx1On)
        wet *= (finiteOr (s.fx1Depth, 0.0f) / 100.0f) * 0.14f + 1.0f;
    if (s.fx2On)
        wet *= (finiteOr (s.fx2Depth, 0.0f) / 100.0f) * 0.12f + 1.0f;
    wet *= finiteOr (s.reverbLevel, 0.0f) / 100.0f;

    const float dry = finiteOr (s.dryLevel, 0.0f) / 100.0f;
    // Wet and dry also add as energies: 1 and 1 give 1.41, a correction of about -3 dB.
    const float level = std::max (std::sqrt (wet * wet + dry * dry), quietestEstimatedLevel);
    return std::clamp (-limitedDb (level), lowestCorrectionDb, highestCorrectionDb);
}

//==================================================================================================

float VesmerReverbAudioProcessor::estimateGainMatch()
{
    // An unknown id yields the fallback. The fallbacks match the defaults of GainMatchSettings,
    // which describe a dry signal at full level and so a correction of 0 dB.
    const auto raw = [this] (const char* id, float fallback)
    {
        const auto* value = apvts.getRawParameterValue (id);
        return value != nullptr ? value->load() : fallback;
    };

    GainMatchSettings s;
    s.algorithm = algorithmIndex (apvts);
    s.early = raw ("early", 0.0f);
    s.late = raw ("late", 0.0f);
    s.width = raw ("width", 100.0f);
    s.fx1On = raw ("fxEnabled", 0.0f) > 0.5f;
    s.fx1Depth = raw ("fxDepth", 0.0f);
    s.fx2On = raw ("fx2Enabled", 0.0f) > 0.5f;
    s.fx2Depth = raw ("fx2Depth", 0.0f);
    s.reverbLevel = raw ("reverbLevel", 0.0f);
    s.dryLevel = raw ("dryLevel", 100.0f);
    return estimatedGainMatchDb (s);
}

void VesmerReverbAudioProcessor::applyGainMatch (bool withGesture)
{
    if (padlocks[padlockIndex (PadlockGroup::outputGain)].load())
        return;

    // Each level is loaded once, so the values tested are the ones used.
    const float input = smoothedInputRms.load();
    const float output = smoothedOutputRms.load();
    const float correction = hasMeasuredLevels (input, output) ? measuredGainMatchDb (input, output)
                                                               : estimateGainMatch();

    auto* gain = apvts.getParameter ("gain");
    if (gain == nullptr)
        return;

    if (withGesture)
    {
        gain->beginChangeGesture();
        gain->setValueNotifyingHost (gain->convertTo0to1 (correction));
        gain->endChangeGesture();
        return;
    }

    const float current = apvts.getRawParameterValue ("gain")->load();
    // The negated comparison also writes when the current gain is NaN, where a plain >= would skip
    // it. Moving from 3.0 to 3.05 dB writes nothing; to 3.2 dB does.
    if (! (std::abs (correction - current) < autoGainMatchStepDb))
        gain->setValueNotifyingHost (gain->convertTo0to1 (correction));
}
