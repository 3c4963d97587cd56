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

float lfoWaveValue (int shape, float phase, float seed) noexcept
{
    if (! std::isfinite (phase))
        phase = 0.0f;
    if (! std::isfinite (seed))
        seed = 0.0f;
    else if (std::abs (seed) > 1.0e6f) // far beyond the clock's range: fold back so the walks stay finite
        seed = std::fmod (seed, 618.0339f);

    float p = phase - std::floor (phase);
    if (p >= 1.0f) // a tiny negative phase rounds up to exactly 1
        p = 0.0f;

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
        case 17:
        {
            const float q = p - 0.145f * std::sin (twoPi * p);
            const float v = 0.89f * (0.236068f * std::sin (fourPi * q - 0.618034f) + std::sin (twoPi * q));
            return 0.381966f * clampUnit (v);
        }
        case 18:
            return clampUnit (1.05f * (0.381966f * std::cos (twoPi * p) + 0.618034f) * std::sin (fourPi * p));
        default:
            return clampUnit (1.08f * (0.68f * std::sin (twoPi * p) + 0.32f * std::sin (sixPi * p)));
    }
}
