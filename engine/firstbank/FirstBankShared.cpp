#include "firstbank/FirstBankTables.h"
#include "primitives/FloatLanes.h"
#include "ReverbEngine.h"

#include <array>
#include <cmath>

// Building blocks shared by several first-bank algorithms.

namespace
{
// The tank's lines at 48 kHz and size 1.
constexpr float tankDelays[8] { 610.0f, 987.0f, 1597.0f, 2584.0f, 754.0f, 1220.0f, 1974.0f, 3194.0f };

// Line i's delay with the lines scaled by lengthScale, at modulation mod (modOdd on the odd lines,
// modEven on the even ones): for one sample as floats, for a run as lanes.
template <typename V>
V tankDelay (std::size_t i, float lengthScale, float modDepth, V mod) noexcept
{
    const auto lanes = [] (float x) noexcept { return splatAs (x, V {}); };
    return lanes (tankDelays[i] * lengthScale) + lanes ((1.0f + 0.1f * static_cast<float> (i)) * modDepth) * mod;
}

// The tank's outputs from its damped lines.
template <typename V>
void tankOutputs (const V (&y)[8], V& outL, V& outR) noexcept
{
    const auto lanes = [] (float x) noexcept { return splatAs (x, V {}); };
    outL = lanes (0.55f) * (y[0] - lanes (0.78f) * y[2] + lanes (0.618f) * y[4] - lanes (0.5f) * y[6]);
    outR = lanes (0.55f) * (y[1] - lanes (0.78f) * y[3] + lanes (0.618f) * y[5] - lanes (0.5f) * y[7]);
}
} // namespace

void ReverbEngine::processClassicsTank (float a, float b, float& outL, float& outR, float size, float feedback,
                                        float damping, float modDepth, float modOdd, float modEven) noexcept
{
    const float r = firstBankBlock.r;
    const float lengthScale = size * r / 48000.0f;

    // All eight reads together: no line is written before every line has been read.
    alignas (16) float delays[8];
    for (std::size_t i = 0; i < 8; ++i)
        delays[i] = tankDelay (i, lengthScale, modDepth, (i & 1) != 0 ? modOdd : modEven);
    alignas (16) float y[8];
    classicsTankReads.read (delays, y);

    // The eight damping low-passes run at one setting, and so do the eight 28 Hz DC stages.
    dampTankLines (y, dampingFilters[0].coefficientAt (damping, r), dampingFilters[8].coefficientAt (28.0f, r));

    const float s = 0.25f * (y[0] + y[1] + y[2] + y[3] + y[4] + y[5] + y[6] + y[7]);

    // 0.25 J - I is a negated Householder reflection: lossless, so the decay is set by `feedback`
    // and the filters alone. The soft limit keeps every write within +-2.5; it only has work to
    // do when a lane exceeds that. (Lanes here are lines; finishClassicsTankRun works the same
    // feed line by line over a run's samples.)
    const float aLow = a * 0.618034f, bLow = b * 0.618034f;
    const FloatLanes inputs[2] { FloatLanes::of (a, b, a, b), FloatLanes::of (aLow, bLow, aLow, bLow) };
    const FloatLanes mean = FloatLanes::splat (s);
    const FloatLanes loopGain = FloatLanes::splat (feedback);
    alignas (16) float feed[8];
    bool anyLimited = false;
    for (std::size_t k = 0; k < 8; k += 4)
    {
        const FloatLanes f = sanitizeLanes ((mean - FloatLanes::load (y + k)) * loopGain
                                            + FloatLanes::splat (0.35f) * inputs[k / 4]);
        f.store (feed + k);
        anyLimited = anyLimited || anyAbove (f, 2.5f);
    }
    writeTankFeed (feed, anyLimited, 2.5f);

    tankOutputs (y, outL, outR);
}

void ReverbEngine::beginClassicsTankStretch (int n, float size, float modDepth) noexcept
{
    // The LFO values lie within +-1, so each line's delay stays within its depth of its length
    // over the stretch (the rounding of both bounds and delays keeps that order).
    const float lengthScale = size * firstBankBlock.r / 48000.0f;
    float low[8], high[8];
    for (std::size_t i = 0; i < 8; ++i)
    {
        low[i] = tankDelay (i, lengthScale, modDepth, -1.0f);
        high[i] = tankDelay (i, lengthScale, modDepth, 1.0f);
    }
    classicsTankRuns.beginBetween (n, low, high);
}

bool ReverbEngine::takeClassicsTankRun (float size, float modDepth, const float (&modOdd)[4],
                                        const float (&modEven)[4], int from) noexcept
{
    const float lengthScale = size * firstBankBlock.r / 48000.0f;
    const FloatLanes odd = FloatLanes::load (modOdd), even = FloatLanes::load (modEven);
    alignas (16) float delays[8][4];
    for (std::size_t i = 0; i < 8; ++i)
        tankDelay (i, lengthScale, modDepth, (i & 1) != 0 ? odd : even).store (delays[i]);
    return classicsTankRuns.take (from, delays);
}

void ReverbEngine::dampClassicsTankRun (float damping, TankRollOff* rollOff) noexcept
{
    // The damping and DC stages are a recursion over the samples: the run is turned over (lines
    // 0..3 of sample m in y[m], lines 4..7 in y[4 + m]), stepped sample after sample, and turned
    // back. A roll-off sharing lines 6 and 7's low-pass states steps just before each sample's
    // damping, as the sample on its own does.
    const float r = firstBankBlock.r;
    const float lowCoefficient = dampingFilters[0].coefficientAt (damping, r);
    const float dcCoefficient = dampingFilters[8].coefficientAt (28.0f, r);
    float (&value)[8][4] = classicsTankRuns.value;
    FloatLanes y[8];
    for (std::size_t i = 0; i < 8; ++i)
        y[i] = FloatLanes::load (value[i]);
    transposeLanes (y[0], y[1], y[2], y[3]);
    transposeLanes (y[4], y[5], y[6], y[7]);
    TankDampingLanes lanes;
    lanes.load (dampingFilters);
    for (std::size_t m = 0; m < 4; ++m)
    {
        if (rollOff != nullptr)
        {
            alignas (16) float low[4];
            lanes.low[1].store (low);
            for (std::size_t side = 0; side < 2; ++side)
            {
                float& state = low[2 + side];
                state = sanitizeSample (state + rollOff->coefficient * (rollOff->in[side][m] - state));
                rollOff->out[side][m] = state;
            }
            lanes.low[1] = FloatLanes::load (low);
        }
        lanes.step (y[m], y[4 + m], lowCoefficient, lowCoefficient, dcCoefficient);
    }
    lanes.store (dampingFilters);
    transposeLanes (y[0], y[1], y[2], y[3]);
    transposeLanes (y[4], y[5], y[6], y[7]);
    for (std::size_t i = 0; i < 8; ++i)
        y[i].store (value[i]);
}

void ReverbEngine::finishClassicsTankRun (FloatLanes a, FloatLanes b, FloatLanes feedback, FloatLanes& outL,
                                          FloatLanes& outR) noexcept
{
    // processClassicsTank's feed line by line over the run's samples: the even lines take a, the
    // odd ones b, lines 4..7 at 0.618; the soft limit leaves values within it as they are, so it
    // runs over the whole run once any value of it is above.
    const float (&value)[8][4] = classicsTankRuns.value;
    FloatLanes y[8];
    for (std::size_t i = 0; i < 8; ++i)
        y[i] = FloatLanes::load (value[i]);
    const FloatLanes mean = FloatLanes::splat (0.25f) * (y[0] + y[1] + y[2] + y[3] + y[4] + y[5] + y[6] + y[7]);
    const FloatLanes low = FloatLanes::splat (0.618034f);
    const FloatLanes inputs[4] { a, b, a * low, b * low };
    alignas (16) float feed[8][4];
    bool anyLimited = false;
    for (std::size_t i = 0; i < 8; ++i)
    {
        const FloatLanes f = sanitizeLanes ((mean - y[i]) * feedback + FloatLanes::splat (0.35f) * inputs[(i & 1) + (i >> 2) * 2]);
        f.store (feed[i]);
        anyLimited = anyLimited || anyAbove (f, 2.5f);
    }
    writeTankFeedRuns (tankLines, tankFeedback, feed, anyLimited, 2.5f, 4);
    tankOutputs (y, outL, outR);
}

void ReverbEngine::classicsTankRun (FloatLanes a, FloatLanes b, FloatLanes feedback, float damping, FloatLanes& outL,
                                    FloatLanes& outR) noexcept
{
    dampClassicsTankRun (damping, nullptr);
    finishClassicsTankRun (a, b, feedback, outL, outR);
}

namespace
{
// The engine LFOs' outputs at phases first (sine 1 and its cosine partner) and second (sine 2) on
// the lane sine: within a few float rounding steps of the library's values, far closer than the
// delays' swing can be heard, at a fraction of the cost of three library calls a sample.
EngineLfoRun engineLfosAt (const float (&first)[4], const float (&second)[4], bool secondSine) noexcept
{
    EngineLfoRun lfo;
    engineLfoLanes (first, lfo.sin1, lfo.cos1);
    if (secondSine)
    {
        alignas (16) float angle[4], cosine[4];
        for (std::size_t k = 0; k < 4; ++k)
            angle[k] = 6.28318548f * second[k];
        sinCosLanes<4> (angle, lfo.sin2, cosine);
    }
    return lfo;
}
} // namespace

EngineLfoRun ReverbEngine::advanceEngineLfosForRun (int count, bool secondSine) noexcept
{
    alignas (16) float first[4], second[4];
    for (int m = 0; m < 4; ++m)
    {
        if (m < count)
            advanceEngineLfosOver (1);
        first[m] = lfoPhases[0];
        second[m] = lfoPhases[1];
    }
    return engineLfosAt (first, second, secondSine);
}

EngineLfoRun ReverbEngine::engineLfosNow (bool secondSine) const noexcept
{
    alignas (16) const float first[4] { lfoPhases[0], lfoPhases[0], lfoPhases[0], lfoPhases[0] };
    alignas (16) const float second[4] { lfoPhases[1], lfoPhases[1], lfoPhases[1], lfoPhases[1] };
    return engineLfosAt (first, second, secondSine);
}

void ReverbEngine::writeTankFeed (float (&feed)[8], bool anyLimited, float limit) noexcept
{
    softLimitFeed (feed, anyLimited, limit);
    for (std::size_t k = 0; k < 8; ++k)
    {
        tankFeedback[k] = feed[k];
        tankLines[k].writeSanitized (feed[k]);
    }
}

void ReverbEngine::dampTankLines (float (&y)[8], float lowCoefficient, float dcCoefficient) noexcept
{
    dampTankLines (y, lowCoefficient, lowCoefficient, dcCoefficient);
}

void ReverbEngine::dampTankLines (float (&y)[8], float lowFirstHalf, float lowSecondHalf, float dcCoefficient) noexcept
{
    TankDampingLanes damping;
    damping.load (dampingFilters);
    damping.step (y, lowFirstHalf, lowSecondHalf, dcCoefficient);
    damping.store (dampingFilters);
}

float ReverbEngine::mixDelayEnergies (const float* outputs, int i0, int i1, int i2, int i3,
                                      float w0, float w1, float w2, float w3) const noexcept
{
    // Dividing by the root of the metric keeps the energy of a stretched line comparable.
    return 0.54f * (w0 * outputs[i0] / std::sqrt (metric[i0])
                    - w1 * outputs[i1] / std::sqrt (metric[i1])
                    + w2 * outputs[i2] / std::sqrt (metric[i2])
                    - w3 * outputs[i3] / std::sqrt (metric[i3]));
}

float ReverbEngine::quasiRandomLfo (float a) const noexcept
{
    return quasiRandomLfoAt (a, hallSpin);
}

float ReverbEngine::quasiRandomLfoAt (float a, double spin) noexcept
{
    constexpr float twoPi = 6.2831853f;
    const float t = twoPi * (a + static_cast<float> (spin));
    return 0.45f * std::sin (0.381966f * t) + 0.33f * std::cos (0.618034f * t) + 0.22f * std::sin (t);
}

namespace
{
constexpr float hallWaveOffsets[4] { 0.0f, 1.618f, 3.236f, 4.854f };
} // namespace

void ReverbEngine::startHallSegment (double from, double end) noexcept
{
    for (std::size_t k = 0; k < 4; ++k)
    {
        hallSegmentStart[k] = quasiRandomLfoAt (hallWaveOffsets[k], from);
        hallSegmentSlope[k] = (quasiRandomLfoAt (hallWaveOffsets[k], end) - hallSegmentStart[k]) / static_cast<float> (hallSegmentLength);
    }
    hallSegmentIndex = 0;
}

HallWaves ReverbEngine::hallModulation (double spinStep) noexcept
{
    // The four waves change by well under a thousandth of a cycle over a segment: worked out exactly
    // at its ends and followed in a straight line between, they are off by about 1e-7, below the
    // rounding of their float argument, for an eighth of the sine calls.
    HallWaves waves;
    if (hallSegmentIndex >= hallSegmentLength)
    {
        const double end = hallSpin + spinStep * hallSegmentLength;
        if (end >= 618.0)
        {
            // The wrap falls inside the segment: sample by sample until it is past.
            for (std::size_t k = 0; k < 4; ++k)
                waves.q[k] = quasiRandomLfoAt (hallWaveOffsets[k], hallSpin);
            waves.segmentSample = -1;
            return waves;
        }
        startHallSegment (hallSpin, end);
    }
    waves.segmentSample = hallSegmentIndex++;
    const auto n = static_cast<float> (waves.segmentSample);
    for (std::size_t k = 0; k < 4; ++k)
        waves.q[k] = hallSegmentStart[k] + hallSegmentSlope[k] * n;
    return waves;
}

std::array<FloatLanes, 4> ReverbEngine::hallModulationAhead (int32_t segmentSample) const noexcept
{
    const auto n = static_cast<float> (segmentSample);
    const FloatLanes at = FloatLanes::of (n, n + 1.0f, n + 2.0f, n + 3.0f);
    std::array<FloatLanes, 4> q;
    for (std::size_t k = 0; k < 4; ++k)
        q[k] = FloatLanes::splat (hallSegmentStart[k]) + FloatLanes::splat (hallSegmentSlope[k]) * at;
    return q;
}

void ReverbEngine::runStretchWithLfos (const FirstBankStretchIo& io, int n, bool secondSine, FirstBankRunStep run,
                                       FirstBankLfoSampleStep sample) noexcept
{
    int i = 0;
    while (i < n)
    {
        const int count = n - i >= 4 ? 4 : 1;
        const EngineLfoRun lfo = advanceEngineLfosForRun (count, secondSine);
        if (count == 4 && (this->*run) (io, i, lfo))
        {
            i += 4;
            continue;
        }
        for (int m = 0; m < count; ++m, ++i)
            (this->*sample) (sanitizeSample (io.inL[i]), sanitizeSample (io.inR[i]), lfo, m, io.earlyL[i], io.earlyR[i],
                             io.lateL[i], io.lateR[i]);
    }
}
