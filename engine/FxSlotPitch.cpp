#include "FxSlotEngine.h"

#include <algorithm>
#include <cmath>

// Pitch tracking and the bloom envelope of the FX slot.
// Not yet built: the tracker holds its last frequency and the bloom never recedes.

namespace
{
constexpr std::array<float, 5> ringGlideSeconds { 0.005f, 0.03f, 0.08f, 0.2f, 0.5f };
}

float FxSlotEngine::trackPitch (float key, bool guardOctaves) noexcept
{
    return trackedFrequency;
}

float FxSlotEngine::bloomEnvelope (float key) noexcept
{
    return 1.0f;
}

void FxSlotEngine::updateGlideTimes() noexcept
{
    const auto seconds = ringGlideSeconds[static_cast<std::size_t> (std::clamp (ringGlide, 0, 4))];
    ringGlideSamples = std::max (1, static_cast<int> (std::round (seconds * sampleRate)));
    ringFineGlideSamples = std::max (1, static_cast<int> (std::round (0.005 * sampleRate)));
}

void FxSlotEngine::setupPitchTracking() noexcept {}

void FxSlotEngine::clearPitchStates() noexcept {}
