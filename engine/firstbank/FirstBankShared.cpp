#include "firstbank/FirstBankTables.h"
#include "primitives/FloatLanes.h"
#include "ReverbEngine.h"

#include <array>
#include <cmath>

// Building blocks shared by several first-bank algorithms.

void ReverbEngine::processClassicsTank (float a, float b, float& outL, float& outR, float size, float feedback,
                                        float damping, float modDepth, float modOdd, float modEven) noexcept
{
    static constexpr float tankDelays[8] { 610.0f, 987.0f, 1597.0f, 2584.0f, 754.0f, 1220.0f, 1974.0f, 3194.0f };

    const float r = firstBankBlock.r;
    const float lengthScale = size * r / 48000.0f;

    // All eight reads together: no line is written before every line has been read.
    alignas (16) float delays[8];
    for (std::size_t i = 0; i < 8; ++i)
    {
        const float mod = (i & 1) != 0 ? modOdd : modEven;
        delays[i] = tankDelays[i] * lengthScale + (1.0f + 0.1f * static_cast<float> (i)) * modDepth * mod;
    }
    alignas (16) float y[8];
    classicsTankReads.read (delays, y);

    // The eight damping low-passes run at one setting, and so do the eight 28 Hz DC stages.
    dampTankLines (y, dampingFilters[0].coefficientAt (damping, r), dampingFilters[8].coefficientAt (28.0f, r));

    const float s = 0.25f * (y[0] + y[1] + y[2] + y[3] + y[4] + y[5] + y[6] + y[7]);

    // 0.25 J - I is a negated Householder reflection: lossless, so the decay is set by `feedback`
    // and the filters alone. The soft limit keeps every write within +-2.5; it only has work to
    // do when a lane exceeds that.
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

    outL = 0.55f * (y[0] - 0.78f * y[2] + 0.618f * y[4] - 0.5f * y[6]);
    outR = 0.55f * (y[1] - 0.78f * y[3] + 0.618f * y[5] - 0.5f * y[7]);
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
