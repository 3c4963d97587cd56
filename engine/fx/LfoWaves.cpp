#include "fx/LfoWaves.h"

#include "channel/FloatSaturation.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float fourPi = 12.566371f;
constexpr float sixPi = 18.849556f;
constexpr float cycleSeedStep = 0.6180339f;

inline float clampUnit (float x) noexcept { return std::clamp (x, -1.0f, 1.0f); }

// Ramp that snaps back over the last 3 % of the cycle, so the reset is not a click.
inline float rampReturn (float p) noexcept { return p > 0.97f ? (1.0f - p) / 0.03f : 1.0f; }

inline float exponentialRise (float p) noexcept
{
    const float norm = std::exp (3.4f) - 1.0f; // the same rounding as the end point, so it reaches exactly 1
    return 2.0f * (std::exp (3.4f * p) - 1.0f) / norm - 1.0f;
}

// Continuous walk position: completed cycles (recovered from the seed) plus the phase, so the
// walk runs on across cycle boundaries without a jump.
inline float walkPosition (float seed, float p) noexcept
{
    return std::round (seed / cycleSeedStep) + p;
}
} // namespace

namespace
{
// The fractional part of a phase, 0 for a non-finite one.
inline float cyclePosition (float phase) noexcept
{
    if (! std::isfinite (phase))
        return 0.0f;
    const float p = phase - std::floor (phase);
    return p >= 1.0f ? 0.0f : p; // a tiny negative phase rounds up to exactly 1
}

// Shape 17 from the sines of its two stages, so the lane form below gives the same values.
template <typename Value, typename Sine, typename Clamp>
inline Value vesmerRatioWave (Value p, Sine sine, Clamp clamp, Value (*constant) (float)) noexcept
{
    const Value q = p - constant (0.145f) * sine (constant (twoPi) * p);
    const Value v = constant (0.89f) * (constant (0.236068f) * sine (constant (fourPi) * q - constant (0.618034f))
                                        + sine (constant (twoPi) * q));
    return constant (0.381966f) * clamp (v);
}

inline float floatConstant (float c) noexcept { return c; }
inline FloatLanes lanesConstant (float c) noexcept { return FloatLanes::splat (c); }

inline float vesmerRatioWave (float p) noexcept
{
    return vesmerRatioWave<float> (p, [] (float x) { return sinFloat (x); }, clampUnit, floatConstant);
}
} // namespace

void lfoWaveValues (int shape, const float* phases, const float* seeds, float* values, int count) noexcept
{
    count = std::clamp (count, 0, 4);
    if (shape == 17)
    {
        alignas (16) float p[4] {};
        for (int k = 0; k < count; ++k)
            p[k] = cyclePosition (phases[k]);
        const auto clampLanes = [] (FloatLanes x) { return min (max (x, FloatLanes::splat (-1.0f)), FloatLanes::splat (1.0f)); };
        vesmerRatioWave<FloatLanes> (FloatLanes::load (p), [] (FloatLanes x) { return sinLanes (x); }, clampLanes, lanesConstant)
            .store (p);
        std::copy (p, p + count, values);
        return;
    }
    for (int k = 0; k < count; ++k)
        values[k] = lfoWaveValue (shape, phases[k], seeds[k]);
}

float lfoWaveValue (int shape, float phase, float seed) noexcept
{
    if (! std::isfinite (seed))
        seed = 0.0f;
    else if (std::abs (seed) > 1.0e6f) // far beyond the clock's range: fold back so the walks stay finite
        seed = std::fmod (seed, 618.0339f);

    const float p = cyclePosition (phase);

    if (shape < 0)
        return std::sin (twoPi * p);
    shape = std::min (shape, 19);

    switch (shape)
    {
        case 0: return std::sin (twoPi * p);
        case 1: return 1.0f - 4.0f * std::abs (p - 0.5f);
        case 2:
        {
            const float e = rampReturn (p);
            return e * (2.0f * p - 1.0f) - (1.0f - e);
        }
        case 3:
        {
            const float e = rampReturn (p);
            return e * (1.0f - 2.0f * p) + (1.0f - e);
        }
        case 4: return tanhFloat (18.0f * std::sin (twoPi * p));
        case 5: return tanhFloat (18.0f * (std::cos (twoPi * (p - 0.125f)) - 0.70710677f));
        case 6: return exponentialRise (p);
        case 7: return exponentialRise (1.0f - p);
        case 8: return tanhFloat (2.35f * std::sin (twoPi * p)) / 0.98198f;
        case 9: return std::floor (4.0f * p) / 1.5f - 1.0f;
        case 10: return std::floor (8.0f * p) / 3.5f - 1.0f;
        case 11:
        {
            const int index = std::clamp (static_cast<int> (std::floor (8.0f * p)), 0, 7);
            return pyramidSteps[static_cast<std::size_t> (index)];
        }
        case 12:
            return clampUnit (1.12f * 0.705f * (0.42f * std::sin (fourPi * p + 0.785398f) + std::sin (twoPi * p)));
        case 13:
        {
            const float s = std::sin (pi * p);
            return (std::sqrt (s * s + 0.0324f) - 0.18f) / 0.418f - 1.0f;
        }
        case 14:
        {
            // The seed's offset is reduced modulo 16 first so a huge seed cannot overflow an int.
            const int step = static_cast<int> (std::floor (16.0f * p));
            const int offset = static_cast<int> (std::fmod (std::floor (7.0f * seed), 16.0f));
            return sampleHoldSteps[static_cast<std::size_t> ((step + offset) & 15)];
        }
        case 15:
        {
            const float b = walkPosition (seed, p);
            return clampUnit (1.18f * (0.31f * std::sin (twoPi * (1.618034f * b + 0.23f))
                                       + 0.48f * std::sin (twoPi * b)
                                       + 0.21f * std::cos (twoPi * (2.618034f * b + 0.71f))));
        }
        case 16:
        {
            const float b = walkPosition (seed, p);
            const float v = 0.5f * std::tanh (1.35f * (0.31f * std::sin (twoPi * (0.381966f * b + 0.47f))
                                                       + 0.42f * std::sin (twoPi * (0.6180339f * b + 0.13f))
                                                       + 0.17f * std::cos (twoPi * (1.2720196f * b + 0.83f))
                                                       + 0.1f * std::sin (twoPi * (2.058171f * b + 0.29f))));
            return std::clamp (v, -0.5f, 0.5f);
        }
        case 17: return vesmerRatioWave (p);
        case 18:
            return clampUnit (1.05f * (0.381966f * std::cos (twoPi * p) + 0.618034f) * std::sin (fourPi * p));
        default:
            return clampUnit (1.08f * (0.68f * std::sin (twoPi * p) + 0.32f * std::sin (sixPi * p)));
    }
}
