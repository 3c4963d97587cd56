#include "channel/StereoPreamp.h"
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
    const float u = x - f.state2;
    const float bp = f.a1 * f.state1 + f.a2 * u;
    const float lp = f.state2 + f.a2 * f.state1 + f.a3 * u;
    f.state1 = 1.05f * tanhFloat (0.95f * sanitizeSample (2.0f * bp - f.state1));
    f.state2 = 1.05f * tanhFloat (0.95f * sanitizeSample (2.0f * lp - f.state2));
    return { sanitizeSample (lp), sanitizeSample (bp), sanitizeSample (x - f.inverseQ * bp - lp) };
}
} // namespace

void StereoPreamp::setDualMono (bool mono) noexcept
{
    dualMono = mono;
    for (int side = 0; side < 2; ++side)
    {
        if (mono)
        {
            frequencyTrim[side] = 1.0f;
            biasTrim[side] = 0.018f;
            gainTrim[side] = 1.0f;
        }
        else if (side == 0)
        {
            frequencyTrim[side] = 0.962f;
            biasTrim[side] = 0.026f;
            gainTrim[side] = 1.024f;
        }
        else
        {
            frequencyTrim[side] = 1.038f;
            biasTrim[side] = -0.031f;
            gainTrim[side] = 0.976f;
        }
    }
}

void StereoPreamp::resetState() noexcept
{
    for (auto& sideStages : modelStages)
        for (auto& stage : sideStages)
        {
            stage.state1 = 0.0f;
            stage.state2 = 0.0f;
        }
    for (int j = 0; j < shelfLanes; ++j)
        shelfState1[j] = shelfState2[j] = 0.0f;
    for (int side = 0; side < 2; ++side)
    {
        dcInput[side] = 0.0f;
        dcOutput[side] = 0.0f;
        modelEnvelope[side] = 0.0f;
        levelEnvelope[side] = 0.02f;
    }
}

void StereoPreamp::recomputeDerived (int model, float drive) noexcept
{
    const float rate = static_cast<float> (sampleRate);
    auto& k = derived;
    k.rate = rate;
    k.drive = drive;
    k.model = model;
    k.dualMono = dualMono;
    k.rateRatio = std::clamp (44100.0f / rate, 0.005f, 4.0f);
    k.d = std::clamp (drive, 0.0f, 1.0f);
    for (int side = 0; side < 2; ++side)
        k.inputGain[side] = (5.5f * k.d * k.d + 1.0f) * gainTrim[side];
    k.outputNorm = std::sqrt (1.8f * k.d + 1.0f);
    k.envelopeRate = 0.004f * k.rateRatio;
    k.dcPole = 1.0f - 113.097336f / rate;

    // Each model's own two stages (the console bus has none), then the shared output shelves.
    struct StageSetting
    {
        float frequency, q;
    };
    static constexpr StageSetting ownStages[6][2] {
        { { 0.0f, 0.0f }, { 0.0f, 0.0f } },
        { { 0.0f, 0.0f }, { 0.0f, 0.0f } },
        { { 380.0f, 0.9f }, { 13800.0f, 0.707f } },
        { { 720.0f, 1.65f }, { 10200.0f, 1.1f } },
        { { 145.0f, 1.25f }, { 3250.0f, 1.35f } },
        { { 260.0f, 1.1f }, { 1180.0f, 2.3f } },
    };
    static constexpr StageSetting shelves[2] { { 145.0f, 1.15f }, { 8200.0f, 1.1f } };
    const auto& own = ownStages[std::clamp (model, 0, 5)];
    for (int side = 0; side < 2; ++side)
    {
        const float fr = frequencyTrim[side];
        for (int i = 0; i < 2; ++i)
            if (own[i].frequency > 0.0f)
                modelStages[side][i].updateCoefficients (own[i].frequency * fr, own[i].q, rate);
        for (int i = 0; i < 2; ++i)
        {
            SaturatingStateVariableFilter shelf;
            shelf.updateCoefficients (shelves[i].frequency * fr, shelves[i].q, rate);
            const int lane = 2 * side + i;
            k.shelfA1[lane] = shelf.a1;
            k.shelfA2[lane] = shelf.a2;
            k.shelfA3[lane] = shelf.a3;
            k.shelfInverseQ[lane] = shelf.inverseQ;
        }
    }
}

float StereoPreamp::modelFront (int side, int model, float g) noexcept
{
    const float fr = frequencyTrim[side];
    const float bias = biasTrim[side];
    const float d = derived.d;
    auto& stages = modelStages[side];
    switch (model)
    {
        case 2: // dual pentode
        {
            const auto s1 = stepStage (stages[0], g);
            g = g + 0.35f * s1.band + 1.5f * bias;
            const float t = tanhFloat ((1.5f * d + 1.15f) * g);
            return 0.95f * stepStage (stages[1], t + 0.09f * std::sin (2.2f * g)).low;
        }
        case 3: // class-A iron
        {
            float& envelope = modelEnvelope[side];
            envelope += 0.012f * derived.rateRatio * (g - envelope);
            const float u = 0.16f * tanhFloat ((3.0f * d + 2.5f) * envelope) + g;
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
            return tanhFloat (((2.0f * d + 1.0f) * 0.14f * bias + 0.45f * s2.low + 0.75f * s2.band) * (2.4f * d + 1.6f));
        }
        default: // console bus
            return 0.92f * (0.85f * std::sin (0.618034f * g) + 0.45f * tanhFloat (g));
    }
}

void StereoPreamp::stepShelves (const float (&m)[2], float (&low)[shelfLanes], float (&band)[shelfLanes],
                                float (&high)[shelfLanes]) noexcept
{
    // Lanes 0 and 1 take the left side's input, 2 and 3 the right side's; each lane runs the
    // single saturating stage's steps (stepStage) in the same order.
    const auto& k = derived;
#if VESMER_SATURATION_SSE2
    const __m128 x = sanitizeLanes (_mm_setr_ps (m[0], m[0], m[1], m[1]));
    const __m128 s1 = _mm_load_ps (shelfState1);
    const __m128 s2 = _mm_load_ps (shelfState2);
    const __m128 a2 = _mm_load_ps (k.shelfA2);
    const __m128 u = _mm_sub_ps (x, s2);
    const __m128 bp = _mm_add_ps (_mm_mul_ps (_mm_load_ps (k.shelfA1), s1), _mm_mul_ps (a2, u));
    const __m128 lp = _mm_add_ps (_mm_add_ps (s2, _mm_mul_ps (a2, s1)), _mm_mul_ps (_mm_load_ps (k.shelfA3), u));
    const __m128 two = _mm_set1_ps (2.0f), in = _mm_set1_ps (0.95f), out = _mm_set1_ps (1.05f);
    _mm_store_ps (shelfState1, _mm_mul_ps (out, tanhFloatLanes (_mm_mul_ps (in, sanitizeLanes (_mm_sub_ps (_mm_mul_ps (two, bp), s1))))));
    _mm_store_ps (shelfState2, _mm_mul_ps (out, tanhFloatLanes (_mm_mul_ps (in, sanitizeLanes (_mm_sub_ps (_mm_mul_ps (two, lp), s2))))));
    _mm_store_ps (low, sanitizeLanes (lp));
    _mm_store_ps (band, sanitizeLanes (bp));
    _mm_store_ps (high, sanitizeLanes (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (_mm_load_ps (k.shelfInverseQ), bp)), lp)));
#else
    for (int j = 0; j < shelfLanes; ++j)
    {
        SaturatingStateVariableFilter f;
        f.state1 = shelfState1[j];
        f.state2 = shelfState2[j];
        f.a1 = k.shelfA1[j];
        f.a2 = k.shelfA2[j];
        f.a3 = k.shelfA3[j];
        f.inverseQ = k.shelfInverseQ[j];
        const auto o = stepStage (f, m[j / 2]);
        shelfState1[j] = f.state1;
        shelfState2[j] = f.state2;
        low[j] = o.low;
        band[j] = o.band;
        high[j] = o.high;
    }
#endif
}

void StereoPreamp::processPrepared (float& left, float& right, int model) noexcept
{
    const auto& k = derived;
    float* const io[2] { &left, &right };

    // Model stages, then the level-normalised input of the output section.
    float m[2], t[2], v[2];
    for (int side = 0; side < 2; ++side)
    {
        m[side] = modelFront (side, model, k.inputGain[side] * sanitizeSample (*io[side])) / k.outputNorm;
        levelEnvelope[side] += k.envelopeRate * (std::abs (m[side]) - levelEnvelope[side]);
        t[side] = std::max (0.015f, levelEnvelope[side]);
        v[side] = std::clamp (m[side] / (2.2f * t[side]), -1.5f, 1.5f);
    }

    alignas (16) float low[shelfLanes], band[shelfLanes], high[shelfLanes];
    stepShelves (m, low, band, high);

    // Output section: a level-normalised harmonic term on top of the low and high shelves, then
    // the 18 Hz DC blocker (2 pi 18 = 113.097336).
    for (int side = 0; side < 2; ++side)
    {
        const int lowLane = 2 * side, highLane = 2 * side + 1;
        const float a = tanhFloat ((0.65f * band[lowLane] + low[lowLane]) * 2.09f);
        const float hh = high[highLane];
        const float y = tanhFloat (0.252f * (0.48f * a + 0.34f * 1.35f * (v[side] * v[side] - 0.18f) * t[side]
                                             + 0.42f * (0.75f * std::abs (hh) + 1.0f) * (hh + band[highLane]))
                                   + m[side]);
        const float out = y - dcInput[side] + k.dcPole * dcOutput[side];
        dcInput[side] = y;
        dcOutput[side] = out;
        *io[side] = std::clamp (sanitizeSample (out), -1.0f, 1.0f);
    }
}
