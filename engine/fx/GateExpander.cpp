/*
 * Turns a stereo key signal into one gain value per sample and publishes how far open it is in
 * openAmount. setParameters converts knobs into the sample counts, levels and filter coefficients
 * that processSample reads, while reset clears the running state. For each sample the key is
 * filtered, peak-tracked and compared with the threshold, then one of two paths follows. The gate
 * styles move a linear gain between closed and open, and the remaining styles compute a downward
 * expansion in decibels. Both paths share the key peak, the depth floor and samplesSinceOpen, but
 * each keeps its own gain state.
 */
#include "fx/GateExpander.h"

#include "primitives/DspPrimitives.h"

#include <algorithm>
#include <cmath>

namespace
{
// Ceiling for samplesSinceOpen, so that adding one per sample during long silence cannot overflow
// the int.
constexpr int longAgo = 1 << 30;
constexpr double pi = 3.1415926535897932384626433832795;

float knobValue (float x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, 0.0f, 1.0f) : 0.0f;
}

double safeTempo (double bpm) noexcept
{
    return std::isfinite (bpm) ? std::max (bpm, 20.0) : 120.0;
}
} // namespace

// Synced, the knob picks one of nine beat lengths: 0.3 gives 2.4, rounded to index 2. Unsynced, it
// runs exponentially from 0.02 s through 0.2 s at the centre to 2 s.
double gateHoldSeconds (float knob, bool synced, double bpm) noexcept
{
    const double x = static_cast<double> (knobValue (knob));
    if (synced)
    {
        const auto index = static_cast<std::size_t> (std::clamp (static_cast<int> (std::round (8.0 * x)), 0, 8));
        return gateHoldBeats[index] * 60.0 / safeTempo (bpm);
    }
    return 0.2 * std::pow (10.0, 2.0 * (x - 0.5));
}

void GateExpander::reset() noexcept
{
    samplesSinceOpen = longAgo;
    holdOff = 0;
    releaseCount = 0;
    armed = false;
    releasing = false;
    keyPeak = 0.0f;
    keyPower = 0.0f;
    gain = 0.0f;
    gainDb = 0.0f;
    openAmount = 0.0f;
    releaseStart = 0.0f;
    // A negative value makes the next sample jump straight to its depth instead of gliding there,
    // and the impossible lastDepth forces the floor to be computed then.
    smoothedDepth = -1.0f;
    lastDepth = -2.0f;
    filterStates = {};
}

void GateExpander::setParameters (float sampleRate, int newStyle, float threshold, float hold, float release,
                                  float tone, bool synced, double bpm) noexcept
{
    const double rate = std::isfinite (sampleRate) ? std::max (static_cast<double> (sampleRate), 8000.0) : 48000.0;

    style = std::clamp (newStyle, 0, 3);

    thresholdDb = 60.0f * knobValue (threshold) - 60.0f;
    openLevel = std::pow (10.0f, thresholdDb / 20.0f);
    closeLevel = 0.63f * openLevel; // about 4 dB of hysteresis

    // At least one sample, because the reverse swell divides by this count.
    holdSamples = static_cast<int> (std::max (gateHoldSeconds (hold, synced, bpm) * rate, 1.0));

    // Release runs from 5 ms to 1.2 s, with about 77 ms at the centre.
    const double releaseLength = 0.005 * std::pow (240.0, static_cast<double> (knobValue (release))) * rate;
    releaseSamples = static_cast<int> (std::max (releaseLength, 8.0));
    releasePole = static_cast<float> (std::exp (-1.0 / releaseLength));

    openStep = static_cast<float> (1.0 / std::max (0.0004 * rate, 1.0));
    attackPole = static_cast<float> (std::exp (-1.0 / (0.001 * rate)));
    peakDecay = static_cast<float> (std::exp (-1.0 / (0.01 * rate)));
    powerAttack = static_cast<float> (1.0 - std::exp (-1.0 / (0.001 * rate)));
    powerRelease = static_cast<float> (1.0 - std::exp (-1.0 / (0.03 * rate)));
    holdOffSamples = static_cast<int> (0.03 * rate);
    depthSmoothing = static_cast<float> (1.0 - std::exp (-1.0 / (0.01 * rate)));
    swellSmoothing = static_cast<float> (1.0 - std::exp (-1.0 / (0.002 * rate)));

    // Key filter: the tone knob's lower part darkens the key, its upper part thins it.
    const double t = static_cast<double> (knobValue (tone));
    double frequency = 0.0;
    if (t < 0.45)
    {
        keyFilterMode = 1;
        frequency = 20000.0 * std::pow (0.006, (0.45 - t) / 0.45);
    }
    else if (t > 0.55)
    {
        keyFilterMode = 2;
        frequency = 20.0 * std::pow (300.0, (t - 0.55) / 0.45);
    }
    else
    {
        keyFilterMode = 0;
        // The old coefficients can stay, since processSample bypasses filterKey in mode 0.
        return;
    }

    // Staying below half the sample rate keeps the tangent finite and positive.
    frequency = std::min (frequency, 0.45 * rate);
    const double g = std::tan (pi * frequency / rate);
    const double a1 = 1.0 / ((g + 1.4142135) * g + 1.0);
    filterA1 = static_cast<float> (a1);
    filterA2 = static_cast<float> (a1 * g);
    filterA3 = static_cast<float> (a1 * g * g);
}

// State-variable filter with two integrator states per channel. Both outputs come from the same
// step: low directly, high as what remains of the input after the damped band and low parts are
// removed.
float GateExpander::filterKey (int channel, float x) noexcept
{
    auto& s = filterStates[static_cast<std::size_t> (channel & 1)];
    const float band = filterA1 * s[0] + filterA2 * (x - s[1]);
    const float low = s[1] + filterA2 * s[0] + filterA3 * (x - s[1]);
    s[0] = 2.0f * band - s[0];
    s[1] = 2.0f * low - s[1];
    return keyFilterMode == 1 ? low : x - 1.4142135f * band - low;
}

float GateExpander::processSample (float keyLeft, float keyRight, float depth) noexcept
{
    // The key filter keeps no guard of its own, so a broken key must not reach it.
    keyLeft = sanitizeSample (keyLeft);
    keyRight = sanitizeSample (keyRight);
    depth = knobValue (depth);

    // 1-2. Key level: instant attack, 10 ms decay.
    float key;
    if (keyFilterMode == 0)
    {
        key = std::max (std::abs (keyLeft), std::abs (keyRight));
    }
    else
    {
        const float right = std::abs (filterKey (1, keyRight));
        const float left = std::abs (filterKey (0, keyLeft));
        key = std::max (left, right);
    }
    keyPeak = std::max (keyPeak * peakDecay, key);

    // 3. Depth sets the floor the gate closes to: linear to -54 dB, then bent to silence.
    if (smoothedDepth < 0.0f)
        smoothedDepth = depth;
    else
        smoothedDepth += depthSmoothing * (depth - smoothedDepth);
    // The power function runs only once depth has drifted far enough from the last computed value.
    if (std::abs (smoothedDepth - lastDepth) > 1e-5f)
    {
        lastDepth = smoothedDepth;
        // The extra bend starts at depth 0.9. At 0.95 it adds -30 dB to -57 dB; at 1.0 the floor
        // reaches -120 dB, which becomes exactly zero gain.
        const float l = std::clamp ((smoothedDepth - 0.9f) * 10.0f, 0.0f, 1.0f);
        floorDb = -60.0f * smoothedDepth - 60.0f * l * l * (3.0f - 2.0f * l);
        floorGain = floorDb > -119.0f ? std::pow (10.0f, floorDb / 20.0f) : 0.0f;
    }

    if (style <= static_cast<int> (GateStyle::reverse))
    {
        // Opening restarts the hold once; the key must fall to closeLevel or below before it can
        // trigger again.
        if (keyPeak > openLevel && ! armed)
        {
            armed = true;
            samplesSinceOpen = 0;
        }
        if (keyPeak > closeLevel)
        {
            // Refreshed while the key stays above closeLevel, so the gate remains open for about
            // 30 ms after it drops, even if the hold has expired.
            holdOff = holdOffSamples;
        }
        else
        {
            holdOff = std::max (0, holdOff - 1);
            armed = false;
        }
        samplesSinceOpen = std::min (samplesSinceOpen + 1, longAgo);

        if (samplesSinceOpen < holdSamples || holdOff > 0)
        {
            releasing = false;
            if (style == static_cast<int> (GateStyle::classic))
            {
                gain = std::min (gain + openStep, 1.0f);
            }
            else
            {
                // Reverse: swell over the hold time instead of opening at once.
                const float r = samplesSinceOpen < holdSamples
                                    ? static_cast<float> (samplesSinceOpen) / static_cast<float> (holdSamples)
                                    : 1.0f;
                gain += swellSmoothing * (r * std::sqrt (r) - gain);
            }
        }
        else
        {
            if (! releasing)
            {
                // The fade starts from the gain actually reached, so an unfinished opening or
                // swell closes without a jump.
                releaseStart = gain;
                releasing = true;
                releaseCount = 0;
            }
            if (releaseCount < releaseSamples)
            {
                ++releaseCount;
                const auto phase = static_cast<float> (pi) * static_cast<float> (releaseCount) / static_cast<float> (releaseSamples);
                // Half-cosine fade: half of releaseStart remains midway, and zero at the end.
                gain = 0.5f * releaseStart * (1.0f + std::cos (phase));
            }
            else
            {
                gain = 0.0f;
            }
        }

        openAmount = gain;
        return (1.0f - floorGain) * gain + floorGain;
    }

    // Expander and tail tightener: downward expansion below the threshold after the hold.
    const float power = key * key;
    keyPower += (power > keyPower ? powerAttack : powerRelease) * (power - keyPower);

    // Unlike the gate styles, every sample above the threshold restarts the hold here.
    if (keyPeak > openLevel)
        samplesSinceOpen = 0;
    else
        samplesSinceOpen = std::min (samplesSinceOpen + 1, longAgo);

    float target = 0.0f;
    if (samplesSinceOpen >= holdSamples)
    {
        const float slope = style == static_cast<int> (GateStyle::expander) ? 1.5f : 3.0f; // ratio - 1
        // The tiny offset keeps silence from taking the logarithm of zero. At 10 dB below the
        // threshold the expander's target is -15 dB, the steeper style's -30 dB.
        const float x = 10.0f * std::log10 (keyPower + 1e-20f) - thresholdDb;
        if (x <= -3.0f)
            target = slope * x;
        else if (x < 3.0f)
            target = -slope * (x - 3.0f) * (x - 3.0f) / 12.0f; // 6 dB soft knee
    }
    target = std::max (floorDb, target);
    // Smoothing works in decibels, rising with the 1 ms pole and falling with the release pole.
    gainDb = target + (gainDb - target) * (target > gainDb ? attackPole : releasePole);

    // With a floor of -40 dB, a gain of -10 dB reads as 0.75 open. A floor near 0 dB would make
    // the division meaningless, so it counts as fully open.
    openAmount = floorDb < -0.01f ? std::clamp (1.0f - gainDb / floorDb, 0.0f, 1.0f) : 1.0f;
    return gainDb > -119.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
}
