/*
 * Sizes and clears the delay lines and derives filter and loop coefficients from frequencies and
 * times. The cutoff setters leave filter states alone, so they can run while audio is passing.
 */
#include "secondbank/NovaPrimitives.h"

#include <algorithm>

void PowerOfTwoDelayLine::setSize (int minimumSize)
{
    int n = 16;
    // The 2^30 stop keeps the shift from overflowing int. A minimum of 100 gives 128 samples and a
    // maxDelay of 122.
    while (n < minimumSize && n < (1 << 30))
        n <<= 1;
    buffer.assign (static_cast<std::size_t> (n), 0.0f);
    mask = n - 1;
    writePos = 0;
    maxDelay = static_cast<float> (n - 6);
}

void PowerOfTwoDelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
}

float OnePoleCoefficients::setCutoff (float frequency, float sampleRate) noexcept
{
    // NaN frequency falls to the lower bound.
    const float f = std::min (std::max (5.0f, frequency), 0.45f * sampleRate);
    const float p = std::exp (-6.2831855f * f / sampleRate);
    coefficient = 1.0f - p;
    return p;
}

float SvfCoefficients::setCutoff (float frequency, float q, float sampleRate) noexcept
{
    k = 1.0f / std::max (0.3f, q);
    // Staying below half the rate keeps the tangent finite and positive.
    const float f = std::min (std::max (10.0f, frequency), 0.42f * sampleRate);
    const float g = std::tan (3.14159265f * f / sampleRate);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * g * a1;
    return g;
}

float onePoleGainAt1kHz (float a, float sampleRate) noexcept
{
    const float w = 6283.1855f / sampleRate;
    const float re = 1.0f - std::cos (w) * (1.0f - a);
    const float im = std::sin (w) * (1.0f - a);
    return a / std::max (std::sqrt (im * im + re * re), 1.0e-6f);
}

float decayGainForDelay (float delaySamples, float rt60Seconds, float sampleRate) noexcept
{
    // A 4800-sample loop at 48 kHz with 2.4 s gets 10^-0.125, about 0.75 per pass.
    return std::pow (10.0f, -3.0f * delaySamples / (std::max (0.05f, rt60Seconds) * sampleRate));
}
