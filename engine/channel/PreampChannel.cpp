/*
 * Runs one channel of the preamp a sample at a time. processSample first brings the cached gains
 * and filter coefficients up to date, then passes the driven input through modelFront and the
 * shared output section, and finishes with the DC blocker and limit. Stages 0 and 1 belong to the
 * selected model, stages 2 and 3 to the output section, and their states carry from one sample to
 * the next, so samples must arrive in order and once each.
 */
#include "channel/PreampChannel.h"
#include "channel/FloatSaturation.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <cmath>

namespace
{
struct StageOutputs
{
    float low = 0.0f, band = 0.0f, high = 0.0f;
};

// One sample of a saturating stage whose coefficients were set when the preamp's settings last
// changed: the integrator states pass through the float saturation curve.
inline StageOutputs stepStage (SaturatingStateVariableFilter& f, float x) noexcept
{
    x = sanitizeSample (x);
    // Both outputs are solved from the old states before either state is overwritten. The outputs
    // stay linear; only the stored states bend, with a small-signal gain of 1.05 x 0.95 = 0.9975.
    const float u = x - f.state2;
    const float bp = f.a1 * f.state1 + f.a2 * u;
    const float lp = f.state2 + f.a2 * f.state1 + f.a3 * u;
    f.state1 = 1.05f * tanhFloat (0.95f * sanitizeSample (2.0f * bp - f.state1));
    f.state2 = 1.05f * tanhFloat (0.95f * sanitizeSample (2.0f * lp - f.state2));
    return { sanitizeSample (lp), sanitizeSample (bp), sanitizeSample (x - f.inverseQ * bp - lp) };
}
} // namespace

void PreampChannel::setDualMono (bool dualMono) noexcept
{
    // Reads channel, so channel must be set first. New frequency and gain trims reach the derived
    // values at the next refreshDerived; the bias trim is read directly in modelFront.
    if (dualMono)
    {
        frequencyTrim = 1.0f;
        biasTrim = 0.018f;
        gainTrim = 1.0f;
    }
    else if (channel == 0)
    {
        frequencyTrim = 0.962f;
        biasTrim = 0.026f;
        gainTrim = 1.024f;
    }
    else
    {
        frequencyTrim = 1.038f;
        biasTrim = -0.031f;
        gainTrim = 0.976f;
    }
}

void PreampChannel::resetState() noexcept
{
    for (auto& stage : stages)
    {
        stage.state1 = 0.0f;
        stage.state2 = 0.0f;
    }
    dcInput = 0.0f;
    dcOutput = 0.0f;
    modelEnvelope = 0.0f;
    levelEnvelope = 0.02f;
}

void PreampChannel::recomputeDerived (int model, float drive) noexcept
{
    const float rate = static_cast<float> (sampleRate);
    auto& k = derived;
    k.rate = rate;
    // Keeps the raw drive as the comparison key. Storing the clamped value would make a drive of
    // 1.2 mismatch, and so recompute, on every sample.
    k.drive = drive;
    k.gainTrim = gainTrim;
    k.frequencyTrim = frequencyTrim;
    k.model = model;
    // Scales per-sample envelope steps so their timing in seconds holds across rates: 88200 Hz
    // gives 0.5.
    k.rateRatio = std::clamp (44100.0f / rate, 0.005f, 4.0f);
    k.d = std::clamp (drive, 0.0f, 1.0f);
    // At d = 0.5 the input gain is 2.375 before the trim, while the output is divided by only
    // about 1.38.
    k.inputGain = (5.5f * k.d * k.d + 1.0f) * gainTrim;
    k.outputNorm = std::sqrt (1.8f * k.d + 1.0f);
    k.envelopeRate = 0.004f * k.rateRatio;
    k.dcPole = 1.0f - 113.097336f / rate;

    // Each model's own two stages (the console bus has none), then the shared output shelves.
    struct StageSetting
    {
        float frequency, q;
    };
    static constexpr StageSetting modelStages[6][2] {
        { { 0.0f, 0.0f }, { 0.0f, 0.0f } },
        { { 0.0f, 0.0f }, { 0.0f, 0.0f } },
        { { 380.0f, 0.9f }, { 13800.0f, 0.707f } },
        { { 720.0f, 1.65f }, { 10200.0f, 1.1f } },
        { { 145.0f, 1.25f }, { 3250.0f, 1.35f } },
        { { 260.0f, 1.1f }, { 1180.0f, 2.3f } },
    };
    const float fr = frequencyTrim;
    const auto& own = modelStages[std::clamp (model, 0, 5)];
    for (int i = 0; i < 2; ++i)
        if (own[i].frequency > 0.0f)
            stages[static_cast<std::size_t> (i)].updateCoefficients (own[i].frequency * fr, own[i].q, rate);
    stages[2].updateCoefficients (145.0f * fr, 1.15f, rate);
    stages[3].updateCoefficients (8200.0f * fr, 1.1f, rate);
}

float PreampChannel::modelFront (int model, float g) noexcept
{
    const auto& k = derived;
    const float fr = frequencyTrim;
    const float d = k.d;
    switch (model)
    {
        case 2: // dual pentode
        {
            const auto s1 = stepStage (stages[0], g);
            // The bias shifts the signal off centre before both curves, making them asymmetric;
            // the DC blocker later removes the resulting offset.
            g = g + 0.35f * s1.band + 1.5f * biasTrim;
            const float t = tanhFloat ((1.5f * d + 1.15f) * g);
            return 0.95f * stepStage (stages[1], t + 0.09f * std::sin (2.2f * g)).low;
        }
        case 3: // class-A iron
        {
            // A one-pole average of the input, so slow content pushes the curve below harder than
            // fast content.
            modelEnvelope += 0.012f * k.rateRatio * (g - modelEnvelope);
            const float u = 0.16f * tanhFloat ((3.0f * d + 2.5f) * modelEnvelope) + g;
            const auto s1 = stepStage (stages[0], u);
            const float t = tanhFloat (((0.45f * d + 0.52f) * s1.band + u + 0.03f * fr) * (1.95f * d + 1.28f));
            return 1.05f * (0.3f * stepStage (stages[1], t).band + t);
        }
        case 4: // discrete console
        {
            const auto s1 = stepStage (stages[0], g);
            const float u = (g + 0.36f * s1.band) * (2.1f * d + 1.25f);
            const float t = u / std::sqrt (u * u + 1.0f) + 0.11f * std::sin (1.8f * u);
            return 1.08f * (0.34f * stepStage (stages[1], t).band + t);
        }
        case 5: // AM tube radio
        {
            const auto s1 = stepStage (stages[0], g);
            const auto s2 = stepStage (stages[1], s1.high);
            return tanhFloat (((2.0f * d + 1.0f) * 0.14f * biasTrim + 0.45f * s2.low + 0.75f * s2.band) * (2.4f * d + 1.6f));
        }
        default: // console bus
            // Uses no stage state. The sine folds back once g passes about 2.54, where its
            // argument reaches pi / 2.
            return 0.92f * (0.85f * std::sin (0.618034f * g) + 0.45f * tanhFloat (g));
    }
}

float PreampChannel::processSample (float x, int model, float drive) noexcept
{
    // The negated test also catches a NaN drive. Bypass returns x untouched and leaves all state
    // frozen.
    if (model < 1 || ! (drive > 0.001f))
        return x;

    refreshDerived (model, drive);
    const auto& k = derived;
    float m = modelFront (model, k.inputGain * sanitizeSample (x));

    // Output section: a level-normalised harmonic term on top of low and high shelves.
    m = m / k.outputNorm;
    levelEnvelope += k.envelopeRate * (std::abs (m) - levelEnvelope);
    // The floor keeps the division below finite in silence. With t = 0.1 and m = 0.22, v is 1.
    const float t = std::max (0.015f, levelEnvelope);
    const float v = std::clamp (m / (2.2f * t), -1.5f, 1.5f);

    const auto low = stepStage (stages[2], m);
    const auto high = stepStage (stages[3], m);

    const float a = tanhFloat ((0.65f * low.band + low.low) * 2.09f);
    const float y = tanhFloat (0.252f * (0.48f * a + 0.34f * 1.35f * (v * v - 0.18f) * t
                                         + 0.42f * (0.75f * std::abs (high.high) + 1.0f) * (high.high + high.band))
                               + m);

    // 18 Hz DC blocker (2 pi 18 = 113.097336).
    const float out = y - dcInput + k.dcPole * dcOutput;
    // The blocker remembers its unlimited values, so the final clamp never feeds back into it.
    dcInput = y;
    dcOutput = out;
    return std::clamp (sanitizeSample (out), -1.0f, 1.0f);
}
