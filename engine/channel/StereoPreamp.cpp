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

// The states a saturating stage with gains (a1, a2, a3) holds for good under a constant input c:
// the fixed point of stepStage's two state updates, by Newton's method in double from the linear
// stage's rest (0, c). Each state s solves s = 1.05 tanh (0.95 (2 v - s)), v its band or low
// output.
void settleStage (float a1, float a2, float a3, float c, float& state1, float& state2) noexcept
{
    const double g1 = a1, g2 = a2, g3 = a3, x = c;
    double s1 = 0.0, s2 = x;
    for (int iteration = 0; iteration < 12; ++iteration)
    {
        const double u = x - s2;
        const double argument1 = 0.95 * (2.0 * (g1 * s1 + g2 * u) - s1);
        const double argument2 = 0.95 * (2.0 * (s2 + g2 * s1 + g3 * u) - s2);
        const double t1 = std::tanh (argument1), t2 = std::tanh (argument2);
        const double f1 = 1.05 * t1 - s1, f2 = 1.05 * t2 - s2;
        const double d1 = 1.05 * 0.95 * (1.0 - t1 * t1), d2 = 1.05 * 0.95 * (1.0 - t2 * t2);
        // Jacobian of (f1, f2) over (s1, s2).
        const double j11 = d1 * (2.0 * g1 - 1.0) - 1.0, j12 = -2.0 * g2 * d1;
        const double j21 = 2.0 * g2 * d2, j22 = d2 * (1.0 - 2.0 * g3) - 1.0;
        const double det = j11 * j22 - j12 * j21;
        if (! (std::abs (det) > 1.0e-12))
            break;
        const double step1 = (f1 * j22 - f2 * j12) / det;
        const double step2 = (j11 * f2 - j21 * f1) / det;
        s1 -= step1;
        s2 -= step2;
        if (std::abs (step1) + std::abs (step2) < 1.0e-12)
            break;
    }
    state1 = sanitizeSample (static_cast<float> (s1));
    state2 = sanitizeSample (static_cast<float> (s2));
}

// What the dual pentode's and the class-A iron's second stages hear, from the driven input (after
// the iron's envelope term) and the first stage's band output.
inline float pentodeSecondInput (float g, float band, float bias, float d) noexcept
{
    g = g + 0.35f * band + 1.5f * bias;
    const float t = tanhFloat ((1.5f * d + 1.15f) * g);
    return t + 0.09f * std::sin (2.2f * g);
}

inline float ironCurve (float u, float band, float fr, float d) noexcept
{
    return tanhFloat (((0.45f * d + 0.52f) * band + u + 0.03f * fr) * (1.95f * d + 1.28f));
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
    for (int lane = 0; lane < 4; ++lane)
    {
        dcInput[lane] = 0.0f;
        dcOutput[lane] = 0.0f;
        levelEnvelope[lane] = 0.02f;
    }
    modelEnvelope[0] = modelEnvelope[1] = 0.0f;
    restPending = true;
}

void StereoPreamp::settleAtRest (int model) noexcept
{
    restPending = false;
    const float d = derived.d;
    modelEnvelope[0] = modelEnvelope[1] = 0.0f;

    // Silent input drives nothing into any first stage; of the second stages only the dual
    // pentode's (its bias) and the class-A iron's (its offset) hear a constant.
    float front[2] {};
    for (int side = 0; side < 2; ++side)
    {
        auto& stages = modelStages[side];
        for (auto& stage : stages)
            stage.state1 = stage.state2 = 0.0f;
        if (model == 2)
            settleStage (stages[1].a1, stages[1].a2, stages[1].a3, pentodeSecondInput (0.0f, 0.0f, biasTrim[side], d),
                         stages[1].state1, stages[1].state2);
        else if (model == 3)
            settleStage (stages[1].a1, stages[1].a2, stages[1].a3, ironCurve (0.0f, 0.0f, frequencyTrim[side], d),
                         stages[1].state1, stages[1].state2);
        front[side] = model < 2 ? 0.0f : modelStagesFront (side, model, 0.0f) / derived.outputNorm;
    }

    // The output section on each side's constant: the level envelope on its size, the shelves at
    // their fixed points.
    for (int lane = 0; lane < shelfLanes; ++lane)
    {
        const float m = front[lane % 2];
        levelEnvelope[lane] = std::abs (m);
        settleStage (derived.shelfA1[lane], derived.shelfA2[lane], derived.shelfA3[lane], m, shelfState1[lane],
                     shelfState2[lane]);
    }

    // A piece of silence through the float steps lands on their own rest, then the DC blocker
    // starts as if the output curve's constant had always been there.
    const float silence[pieceLength] {};
    PieceScratch s;
    runModelFront (silence, silence, pieceLength, model, s);
    runShelves (pieceLength, s);
    runOutputCurves (pieceLength, s);
    for (int lane = 0; lane < 4; ++lane)
    {
        dcInput[lane] = s.curved[2 * (pieceLength - 1) + lane % 2];
        dcOutput[lane] = 0.0f;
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
    for (int lane = 0; lane < 4; ++lane)
        k.inputGain[lane] = (5.5f * k.d * k.d + 1.0f) * gainTrim[lane % 2];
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
            const int lane = side + 2 * i;
            k.shelfA1[lane] = shelf.a1;
            k.shelfA2[lane] = shelf.a2;
            k.shelfA3[lane] = shelf.a3;
            k.shelfInverseQ[lane] = shelf.inverseQ;
        }
    }
}

FloatLanes StereoPreamp::consoleBusFront (FloatLanes g) noexcept
{
    const FloatLanes curve = FloatLanes::splat (0.85f) * sinLanes (FloatLanes::splat (0.618034f) * g)
                             + FloatLanes::splat (0.45f) * tanhLanes (g);
    return FloatLanes::splat (0.92f) * curve;
}

float StereoPreamp::modelStagesFront (int side, int model, float g) noexcept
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
            return 0.95f * stepStage (stages[1], pentodeSecondInput (g, s1.band, bias, d)).low;
        }
        case 3: // class-A iron
        {
            float& envelope = modelEnvelope[side];
            envelope += 0.012f * derived.rateRatio * (g - envelope);
            const float u = 0.16f * tanhFloat ((3.0f * d + 2.5f) * envelope) + g;
            const auto s1 = stepStage (stages[0], u);
            const float t = ironCurve (u, s1.band, fr, d);
            return 1.05f * (0.3f * stepStage (stages[1], t).band + t);
        }
        case 4: // discrete console
        {
            const auto s1 = stepStage (stages[0], g);
            const float u = (g + 0.36f * s1.band) * (2.1f * d + 1.25f);
            const float t = u / std::sqrt (u * u + 1.0f) + 0.11f * std::sin (1.8f * u);
            return 1.08f * (0.34f * stepStage (stages[1], t).band + t);
        }
        default: // AM tube radio
        {
            const auto s1 = stepStage (stages[0], g);
            const auto s2 = stepStage (stages[1], s1.high);
            return tanhFloat (((2.0f * d + 1.0f) * 0.14f * bias + 0.45f * s2.low + 0.75f * s2.band) * (2.4f * d + 1.6f));
        }
    }
}

void StereoPreamp::processPreparedRun (float* left, float* right, int n, int model) noexcept
{
    for (int start = 0; start < n; start += pieceLength)
        processPiece (left + start, right + start, std::min (pieceLength, n - start), model);
}

void StereoPreamp::processPiece (float* left, float* right, int n, int model) noexcept
{
    PieceScratch s;
    runModelFront (left, right, n, model, s);
    runShelves (n, s);
    runOutputCurves (n, s);
    runDcBlocker (left, right, n, s);
}

void StereoPreamp::runModelFront (const float* left, const float* right, int n, int model, PieceScratch& s) noexcept
{
    const FloatLanes gain = FloatLanes::load (derived.inputGain);
    const FloatLanes norm = FloatLanes::splat (derived.outputNorm);
    for (int i = 0; i < n; i += 2)
    {
        const int next = i + 1 < n ? i + 1 : i;
        const FloatLanes g = gain * sanitizeLanes (FloatLanes::of (left[i], right[i], left[next], right[next]));
        FloatLanes front;
        if (model < 2) // console bus: memoryless, so both samples at once
        {
            front = consoleBusFront (g);
        }
        else
        {
            // The stages carry state: each side steps sample by sample, the repeated tail sample
            // not at all.
            const float l = modelStagesFront (0, model, g[0]);
            const float r = modelStagesFront (1, model, g[1]);
            if (next == i)
                front = FloatLanes::of (l, r, l, r);
            else
                front = FloatLanes::of (l, r, modelStagesFront (0, model, g[2]), modelStagesFront (1, model, g[3]));
        }
        (front / norm).store (s.front + 2 * i);
    }
}

void StereoPreamp::runShelves (int n, PieceScratch& s) noexcept
{
    // The four shelf lanes hold the low stage (left, right) and the high stage (left, right), each
    // lane stepping as a single saturating stage (stepStage) does; the envelope runs per side twice.
    const auto& k = derived;
    const auto splat = FloatLanes::splat;
    const FloatLanes envelopeRate = splat (k.envelopeRate);
    const FloatLanes a1 = FloatLanes::load (k.shelfA1);
    const FloatLanes a2 = FloatLanes::load (k.shelfA2);
    const FloatLanes a3 = FloatLanes::load (k.shelfA3);
    FloatLanes envelope = FloatLanes::load (levelEnvelope);
    FloatLanes s1 = FloatLanes::load (shelfState1);
    FloatLanes s2 = FloatLanes::load (shelfState2);
    for (int i = 0; i < n; ++i)
    {
        const FloatLanes m = FloatLanes::pairTwice (s.front + 2 * i);
        envelope = envelope + envelopeRate * (abs (m) - envelope);
        max (splat (0.015f), envelope).storePair (s.level + 2 * i);

        // The shelves; both states saturate.
        const FloatLanes u = sanitizeLanes (m) - s2;
        const FloatLanes bp = a1 * s1 + a2 * u;
        const FloatLanes lp = s2 + a2 * s1 + a3 * u;
        const FloatLanes next1 = splat (1.05f) * tanhLanes (splat (0.95f) * sanitizeLanes (splat (2.0f) * bp - s1));
        s2 = splat (1.05f) * tanhLanes (splat (0.95f) * sanitizeLanes (splat (2.0f) * lp - s2));
        s1 = next1;
        bp.store (s.band + 4 * i);
        lp.store (s.low + 4 * i);
    }
    envelope.store (levelEnvelope);
    s1.store (shelfState1);
    s2.store (shelfState2);

    // An odd count's last pair repeats its sample, as the front's does.
    if ((n & 1) != 0)
    {
        std::copy_n (s.level + 2 * (n - 1), 2, s.level + 2 * n);
        std::copy_n (s.band + 4 * (n - 1), 4, s.band + 4 * n);
        std::copy_n (s.low + 4 * (n - 1), 4, s.low + 4 * n);
    }
}

void StereoPreamp::runOutputCurves (int n, PieceScratch& s) const noexcept
{
    // A level-normalised harmonic term on top of the low and high shelves, through the output curve.
    // Each lane step takes samples i and i + 1: the low stage's lanes of both side by side, then
    // the high stage's.
    const auto splat = FloatLanes::splat;
    const FloatLanes highInverseQ = FloatLanes::load (derived.shelfInverseQ).upperPairTwice();
    for (int i = 0; i < n; i += 2)
    {
        const FloatLanes m = FloatLanes::load (s.front + 2 * i);
        const FloatLanes t = FloatLanes::load (s.level + 2 * i);
        const FloatLanes bp0 = FloatLanes::load (s.band + 4 * i), bp1 = FloatLanes::load (s.band + 4 * i + 4);
        const FloatLanes lp0 = FloatLanes::load (s.low + 4 * i), lp1 = FloatLanes::load (s.low + 4 * i + 4);

        // The input measured against its level.
        const FloatLanes v = min (max (m / (splat (2.2f) * t), splat (-1.5f)), splat (1.5f));

        // The shelves' limited outputs: the low stage's low and band, the high stage's band and high.
        const FloatLanes low = sanitizeLanes (FloatLanes::lowerPairs (lp0, lp1));
        const FloatLanes band = sanitizeLanes (FloatLanes::lowerPairs (bp0, bp1));
        const FloatLanes highBandRaw = FloatLanes::upperPairs (bp0, bp1);
        const FloatLanes hb = sanitizeLanes (highBandRaw);
        const FloatLanes hh = sanitizeLanes (sanitizeLanes (m) - highInverseQ * highBandRaw - FloatLanes::upperPairs (lp0, lp1));

        const FloatLanes a = tanhLanes ((splat (0.65f) * band + low) * splat (2.09f));
        const FloatLanes harmonic = splat (0.48f) * a + splat (0.34f * 1.35f) * (v * v - splat (0.18f)) * t
                                    + splat (0.42f) * (splat (0.75f) * abs (hh) + splat (1.0f)) * (hh + hb);
        tanhLanes (splat (0.252f) * harmonic + m).store (s.curved + 2 * i);
    }
}

void StereoPreamp::runDcBlocker (float* left, float* right, int n, const PieceScratch& s) noexcept
{
    // 2 pi 18 = 113.097336 in the pole.
    const FloatLanes pole = FloatLanes::splat (derived.dcPole);
    FloatLanes dcIn = FloatLanes::load (dcInput);
    FloatLanes dcOut = FloatLanes::load (dcOutput);
    alignas (16) float out[2 * pieceLength + 2];
    for (int i = 0; i < n; ++i)
    {
        const FloatLanes y = FloatLanes::pairTwice (s.curved + 2 * i);
        dcOut = y - dcIn + pole * dcOut;
        dcIn = y;
        dcOut.storePair (out + 2 * i);
    }
    dcIn.store (dcInput);
    dcOut.store (dcOutput);
    if ((n & 1) != 0)
        std::copy_n (out + 2 * (n - 1), 2, out + 2 * n);

    const FloatLanes one = FloatLanes::splat (1.0f);
    const FloatLanes minusOne = FloatLanes::splat (-1.0f);
    for (int i = 0; i < n; i += 2)
    {
        alignas (16) float limited[4];
        min (max (sanitizeLanes (FloatLanes::load (out + 2 * i)), minusOne), one).store (limited);
        left[i] = limited[0];
        right[i] = limited[1];
        if (i + 1 < n)
        {
            left[i + 1] = limited[2];
            right[i + 1] = limited[3];
        }
    }
}
