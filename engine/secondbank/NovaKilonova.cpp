/*
 * Turns the block's parameters into per-band settings for three spectral clouds and mixes their
 * outputs into the early and late pairs. setupSpectralClouds first matches the frame sizes to the
 * sample rate, then refills the band tables when a parameter it depends on has changed.
 * processKilonovaAfterglow feeds the same input to all three clouds and reads only cloudBlend from
 * that setup, so the setup has to run before the samples that should hear a change.
 */
#include "secondbank/NovaBankEngine.h"

#include <algorithm>
#include <cmath>

// "19. Kilonova Afterglow": three spectral clouds and nothing else. clouds[0] is the short,
// onset-weighted flash heard as the early signal; clouds[1] (upper range) and clouds[2] (lower
// range) are the long glow, blended in as the decay grows past half a second.

namespace
{
float smoothStep01 (float x) noexcept
{
    x = std::clamp (x, 0.0f, 1.0f);
    return (3.0f - 2.0f * x) * x * x;
}
} // namespace

void NovaBankEngine::setupSpectralClouds() noexcept
{
    const float rate = params.sampleRate;

    // Each doubling of the rate above 48 kHz adds one to the setFrameSize arguments, up to
    // cloudOrderBoost: 96 kHz gives 1, and 48 kHz or less gives 0.
    int c = static_cast<int> (std::nearbyint (std::log2 (std::max (rate / 48000.0f, 1.0f))));
    c = std::max (std::min (cloudOrderBoost, c), 0);
    if (c != cloudCachedBoost || std::fabs (rate - cloudCachedRate) > 0.5f)
    {
        clouds[0].setFrameSize (c + 12, rate);
        clouds[1].setFrameSize (c + 14, rate);
        clouds[2].setFrameSize (c + 15, rate);
        cloudCachedBoost = c;
        cloudCachedRate = rate;
        // The band tables depend on framePeriod, so a new frame size or rate must also invalidate
        // the parameter key.
        cloudCachedParams.fill (-1.0f);
    }

    const std::array<float, 5> key { params.decaySeconds, static_cast<float> (params.position),
                                     params.macroScale[0], params.macro[1], params.macro[2] };
    if (key == cloudCachedParams)
        return;
    cloudCachedParams = key;

    const int pos = std::clamp (params.position, 0, 2);
    const float T = std::max (params.decaySeconds, 0.1f);
    const float s0 = params.macroScale[0];
    const float m1 = params.macro[1];
    const float m2 = params.macro[2];
    const float Ts = std::min ((m1 * 1.8f + 1.4f) * T, 45.0f);
    static constexpr float flashShare[3] { 0.55f, 0.25f, 0.45f };
    // The flash lasts a share of the decay, at least 0.8 s before macro scaling, but never longer
    // than T. With T = 4, position 0 and s0 = 1 it is 2.2 s.
    const float Tf = std::min (std::max (T * flashShare[pos], 0.8f) * (s0 * 0.4f + 0.6f), T);
    const float octaveRate = pos == 2 ? 2.0f * m2 * m2 + 0.15f : 0.0f;
    const float scatter = pos == 2 ? 0.0f : 0.03f * m2 * m2;
    // Zero up to 0.5 s of decay, 0.5 at 1 s, and one from 1.5 s on.
    cloudBlend = smoothStep01 (T - 0.5f);

    static constexpr float crossFeed[3] { 0.35f, 0.5f, 0.35f };
    static constexpr float lowTilt[3] { 0.9f, 1.2f, 1.0f };
    static constexpr float highTilt[3] { 9000.0f, 3200.0f, 6000.0f };
    static constexpr float slowShare[3] { 0.16f, 0.3f, 0.16f };
    static constexpr float attack[3] { 0.06f, 0.75f, 0.25f };
    static constexpr float flashTone[3] { 1.0f, 0.4f, 0.8f };
    static constexpr float split[3] { 300.0f, 500.0f, 350.0f };

    const float m1Fourth = m1 * m1 * m1 * m1;
    const float splitScale = std::pow (s0, 1.6f);

    for (int e = 0; e < 3; ++e)
    {
        auto& cloud = clouds[static_cast<std::size_t> (e)];
        auto& s = cloud.settings;
        const float delta = cloud.framePeriod;
        s.inputGain = 4.6f * delta;
        s.crossFeed = crossFeed[pos];
        s.scatter = scatter;
        s.twelfthShare = 0.25f;
        s.onsetEmphasis = e == 0 ? cloudBlend : 0.0f;

        const float tau = e == 0 ? Tf : T;
        const float n = e == 0 ? 0.0f : m1Fourth * slowShare[pos];

        for (int b = 0; b < spectralBandCount; ++b)
        {
            const auto bi = static_cast<std::size_t> (b);
            const float f = spectralBandEdge (b);

            float J = 1.0f;
            if (f < 500.0f)
                J = 1.0f + (lowTilt[pos] - 1.0f) * std::clamp (std::log2 (500.0f / f) / 2.644f, 0.0f, 1.0f);
            else if (f > 1000.0f)
                J = 1.0f / (std::pow ((f - 1000.0f) / highTilt[pos], 1.3f) + 1.0f);

            // Per-frame exponents: over tau * J seconds the fast factors multiply to
            // exp(-13.8155), about one millionth.
            const float k1 = 13.8155f * delta / (tau * J);
            const float k2 = 13.8155f * delta / (J * Ts);
            s.fastDecay[bi] = std::exp (-k1);
            s.slowDecay[bi] = std::exp (-k2);
            // (1 - exp(-k)) / k is the mean of the decay across one frame, so input is weighted as
            // if it arrived evenly during the frame.
            s.fastInput[bi] = (1.0f - n) * (1.0f - s.fastDecay[bi]) / k1;
            s.slowInput[bi] = n * (1.0f - s.slowDecay[bi]) / k2;

            // The time is capped at half the fast decay's time constant. The flash's zero takes
            // the first branch below, which also avoids dividing by zero.
            const float o = e == 0 ? 0.0f : std::min (0.5f * delta / k1, s0 * s0 * attack[pos]);
            s.release[bi] = 0.25f * delta > o ? 1.0f : 1.0f - std::exp (-delta / o);

            float U;
            if (e == 0)
            {
                U = f * f * flashTone[pos] / (f * f + 48400.0f);
            }
            else
            {
                // A crossfade one octave wide, centred on the scaled split. The two glow clouds
                // get S and 1 - S, so their weights sum to one in each band.
                const float S = smoothStep01 (std::log2 (f / (splitScale * split[pos])) + 0.5f);
                U = e == 1 ? S : 1.0f - S;
            }
            if (pos == 1)
                U *= 0.75f / ((f / 4000.0f) * (f / 4000.0f) + 1.0f) + 0.25f;
            s.outputGain[bi] = (b == 0 || b == spectralBandCount - 1) ? 0.0f : 1.7778f * U;

            // Full strength up to 2 kHz, fading to nothing at 5 kHz; only the glow clouds at
            // position 2 get it.
            s.octaveTransfer[bi] = (e != 0 && octaveRate > 0.0f)
                                       ? (1.0f - std::exp (-octaveRate * delta)) * std::clamp ((5000.0f - f) / 3000.0f, 0.0f, 1.0f)
                                       : 0.0f;
        }
    }
}

void NovaBankEngine::processKilonovaAfterglow (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    float aL, aR, bL, bR, cL, cR;
    clouds[0].processSample (inL, inR, &aL, &aR);
    clouds[1].processSample (inL, inR, &bL, &bR);
    clouds[2].processSample (inL, inR, &cL, &cR);
    earlyL = aL;
    earlyR = aR;
    const float beta = cloudBlend;
    // At short decays beta is 0 and the late pair is just the flash.
    lateL = beta * (bL + cL) + (1.0f - beta) * aL;
    lateR = beta * (bR + cR) + (1.0f - beta) * aR;
}
