#include "channel/PreampChannel.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <cmath>

void PreampChannel::setDualMono (bool dualMono) noexcept
{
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

float PreampChannel::processSample (float x, int model, float drive) noexcept
{
    if (model < 1 || ! (drive > 0.001f))
        return x;

    const float rate = static_cast<float> (sampleRate);
    const float fr = frequencyTrim;
    auto& k = derived;
    if (! (vesmer::exactlyEqual (rate, k.rate) && vesmer::exactlyEqual (drive, k.drive) && vesmer::exactlyEqual (gainTrim, k.gainTrim)))
    {
        k.rate = rate;
        k.drive = drive;
        k.gainTrim = gainTrim;
        k.rateRatio = std::clamp (44100.0f / rate, 0.005f, 4.0f);
        k.d = std::clamp (drive, 0.0f, 1.0f);
        k.inputGain = (5.5f * k.d * k.d + 1.0f) * gainTrim;
        k.outputNorm = std::sqrt (1.8f * k.d + 1.0f);
        k.envelopeRate = 0.004f * k.rateRatio;
        k.dcPole = 1.0f - 113.097336f / rate;
    }
    const float rr = k.rateRatio;
    const float d = k.d;
    float g = k.inputGain * sanitizeSample (x);

    float l1 = 0.0f, b1 = 0.0f, h1 = 0.0f, l2 = 0.0f, b2 = 0.0f, h2 = 0.0f;
    float m = 0.0f;
    switch (model)
    {
        case 2: // dual pentode
        {
            stages[0].process (g, 380.0f * fr, 0.9f, rate, &l1, &b1, &h1);
            g = g + 0.35f * b1 + 1.5f * biasTrim;
            const float t = fastTanh ((1.5f * d + 1.15f) * g);
            stages[1].process (t + 0.09f * std::sin (2.2f * g), 13800.0f * fr, 0.707f, rate, &l2, &b2, &h2);
            m = 0.95f * l2;
            break;
        }
        case 3: // class-A iron
        {
            modelEnvelope += 0.012f * rr * (g - modelEnvelope);
            const float u = 0.16f * fastTanh ((3.0f * d + 2.5f) * modelEnvelope) + g;
            stages[0].process (u, 720.0f * fr, 1.65f, rate, &l1, &b1, &h1);
            const float t = fastTanh (((0.45f * d + 0.52f) * b1 + u + 0.03f * fr) * (1.95f * d + 1.28f));
            stages[1].process (t, 10200.0f * fr, 1.1f, rate, &l2, &b2, &h2);
            m = 1.05f * (0.3f * b2 + t);
            break;
        }
        case 4: // discrete console
        {
            stages[0].process (g, 145.0f * fr, 1.25f, rate, &l1, &b1, &h1);
            const float u = (g + 0.36f * b1) * (2.1f * d + 1.25f);
            const float t = u / std::sqrt (u * u + 1.0f) + 0.11f * std::sin (1.8f * u);
            stages[1].process (t, 3250.0f * fr, 1.35f, rate, &l2, &b2, &h2);
            m = 1.08f * (0.34f * b2 + t);
            break;
        }
        case 5: // AM tube radio
        {
            stages[0].process (g, 260.0f * fr, 1.1f, rate, &l1, &b1, &h1);
            stages[1].process (h1, 1180.0f * fr, 2.3f, rate, &l2, &b2, &h2);
            m = fastTanh (((2.0f * d + 1.0f) * 0.14f * biasTrim + 0.45f * l2 + 0.75f * b2) * (2.4f * d + 1.6f));
            break;
        }
        default: // console bus
            m = 0.92f * (0.85f * std::sin (0.618034f * g) + 0.45f * fastTanh (g));
            break;
    }

    // Output section: a level-normalised harmonic term on top of low and high shelves.
    m = m / k.outputNorm;
    levelEnvelope += k.envelopeRate * (std::abs (m) - levelEnvelope);
    const float t = std::max (0.015f, levelEnvelope);
    const float v = std::clamp (m / (2.2f * t), -1.5f, 1.5f);

    float l3 = 0.0f, b3 = 0.0f, h3 = 0.0f, l4 = 0.0f, b4 = 0.0f, h4 = 0.0f;
    stages[2].process (m, 145.0f * fr, 1.15f, rate, &l3, &b3, &h3);
    stages[3].process (m, 8200.0f * fr, 1.1f, rate, &l4, &b4, &h4);

    const float a = fastTanh ((0.65f * b3 + l3) * 2.09f);
    const float y = fastTanh (0.252f * (0.48f * a + 0.34f * 1.35f * (v * v - 0.18f) * t
                                         + 0.42f * (0.75f * std::abs (h4) + 1.0f) * (h4 + b4))
                               + m);

    // 18 Hz DC blocker (2 pi 18 = 113.097336).
    const float out = y - dcInput + k.dcPole * dcOutput;
    dcInput = y;
    dcOutput = out;
    return std::clamp (sanitizeSample (out), -1.0f, 1.0f);
}
