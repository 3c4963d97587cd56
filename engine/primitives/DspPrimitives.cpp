/*
 * Sizes and clears the circular delay line, serves its awkward reads, and turns filter and time
 * settings into coefficients. The header's inline sample code lands here when a read fails its
 * direct test or a cached setting differs. A line must pass through setSize before it holds
 * samples; writePos and contentNoted then tell the clearing calls whether there is anything to
 * erase. Filters keep the raw settings beside their gains, so an unchanged setting costs only a
 * compare.
 */
#include "primitives/DspPrimitives.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

using dspdetail::differs;

// After the given time a glide has covered 1 - 1/e, about 63%, of its way. For 5 ms at 48 kHz that
// is 240 samples, so each step takes 1 - exp(-1/240), about 0.0042, of the distance left.
inline float onePoleTimeCoefficient (float rate, double seconds) noexcept
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (static_cast<double> (rate) * seconds)));
}
} // namespace

//==============================================================================
void DelayLine::setSize (int32_t n)
{
    n = std::max<int32_t> (n, 1);
    if (static_cast<int64_t> (buffer.size()) < n)
        buffer.resize (static_cast<std::size_t> (n), 0.0f);
    length = n;
    sized = isReady();
    // The margin of 4 leaves room for the cubic's neighbours: 1024 samples serve delays up to
    // 1020. At -1 no delay passes gatherCubic's test, so short lines always read through
    // readCubicSlow.
    directReadLimit = sized && n >= 8 ? static_cast<float> (n - 4) : -1.0f;
    clear();
}

float DelayLine::readWrapped (int32_t index) const noexcept
{
    // The indices lie within one circle of the valid range for any line of 4 or more samples, so
    // a compare wraps them; the modulo only serves degenerate tiny lines.
    if (index < 0)
        index += length;
    else if (index >= length)
        index -= length;
    if (index < 0 || index >= length)
    {
        index %= length;
        if (index < 0)
            index += length;
    }
    return buffer[static_cast<std::size_t> (index)];
}

// Every case the inline read leaves out: unready lines, tiny or non-finite delays, reads that wrap.
float DelayLine::readCubicSlow (float d) const noexcept
{
    if (! isReady())
        return 0.0f;

    const auto at = [this] (int32_t index) noexcept { return readWrapped (index); };

    if (! std::isfinite (d) || d <= 0.001f)
        return at (writePos - 1);

    d = std::min (d, static_cast<float> (length - 4));
    float p = static_cast<float> (writePos - 1) - d;
    if (p < 0.0f)
        p += static_cast<float> (length);
    // Adding the length can round up to the length itself: with 48000 samples, -0.0015 becomes
    // 48000.0, which this folds to 0.
    if (p < 0.0f || p >= static_cast<float> (length))
        p = std::fmod (4.0f * static_cast<float> (length) + p, static_cast<float> (length));

    const auto truncated = std::trunc (p);
    int32_t i = static_cast<int32_t> (truncated);
    if (i < 0 || i > length - 1)
        i = 0;
    const float t = p - truncated;

    // With length 1024, writePos 10 and delay 20.25, p is -11.25, wrapped to 1012.75: points 1011
    // to 1014 at t = 0.75.
    return cubicInterpolate (at (i - 1), at (i), at (i + 1), at (i + 2), t);
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePos = 0;
    clearPos = 0;
    contentNoted = false;
}

// Spends budget, counted in samples, in place, so what remains can go to another line. Returns
// true once the line is empty; 1024 samples at 400 a call take three calls, the last leaving 176.
bool DelayLine::clearStep (int& budget) noexcept
{
    if (! hasContent())
        return true;

    const int32_t available = isReady() ? length : 0;
    const int32_t n = std::min (available - clearPos, budget);
    if (n > 0)
    {
        std::fill_n (buffer.begin() + clearPos, n, 0.0f);
        clearPos += n;
        budget -= n;
    }
    if (clearPos < available)
        return false;

    // Reset only at the end: until then hasContent() must stay true, or the next call would return
    // early with old samples left.
    writePos = 0;
    clearPos = 0;
    contentNoted = false;
    return true;
}

// Silences the newest numSamples and keeps older ones and writePos. With length 8, writePos 2 and
// 5 samples, it zeroes 5, 6, 7, 0, 1.
void DelayLine::clearRecent (int numSamples) noexcept
{
    if (! isReady())
        return;
    const int32_t n = std::clamp<int32_t> (numSamples, 0, length);
    int32_t index = writePos - n;
    if (index < 0)
        index += length;
    for (int32_t k = 0; k < n; ++k)
    {
        buffer[static_cast<std::size_t> (index)] = 0.0f;
        if (++index >= length)
            index = 0;
    }
}

//==============================================================================
void OnePoleFilter::updateCoefficient (float frequency, float sampleRate) noexcept
{
    lastFrequency = frequency;
    lastSampleRate = sampleRate;
    coefficient = coefficientFor (frequency, sampleRate);
}

float OnePoleFilter::coefficientFor (float frequency, float sampleRate) noexcept
{
    float w = static_cast<float> (twoPi * frequency / sampleRate);
    // Keeps the coefficient between about 0.0005 and 0.4975; a zero rate falls to the lowest.
    w = std::isfinite (w) ? std::clamp (w, 0.0005f, 0.99f) : 0.0005f;
    return w / (w + 1.0f);
}

//==============================================================================
namespace
{
// Shared coefficient set-up of the two state-variable filters.
template <typename Filter>
bool updateSvfCoefficients (Filter& f, float frequency, float q, float rate, float floorHz) noexcept
{
    // The raw frequency is compared, before SvfGains clamps it, so a held out-of-range setting is
    // not recomputed.
    if (! (differs (frequency, f.lastFrequency) || differs (q, f.lastQ) || differs (rate, f.lastSampleRate)))
        return false;
    f.lastFrequency = frequency;
    f.lastQ = q;
    f.lastSampleRate = rate;
    const SvfGains gains = SvfGains::at (frequency, q, rate, floorHz);
    f.a1 = gains.a1;
    f.a2 = gains.a2;
    f.a3 = gains.a3;
    return true;
}
} // namespace

void StateVariableFilter::updateCoefficients (float frequency, float q, float rate) noexcept
{
    updateSvfCoefficients (*this, frequency, q, rate, 20.0f);
}

void SaturatingStateVariableFilter::updateCoefficients (float frequency, float q, float rate) noexcept
{
    // Uses the same floor on q as the damping inside SvfGains, so process() forms its high-pass
    // output with matching damping.
    if (updateSvfCoefficients (*this, frequency, q, rate, 30.0f))
        inverseQ = 1.0f / std::max (q, 0.5f);
}

//==============================================================================
void EngineCoefficients::setSampleRate (float rate) noexcept
{
    if (vesmer::exactlyEqual (rate, sampleRate))
        return;
    sampleRate = rate;
    coeff5ms = onePoleTimeCoefficient (rate, 0.005);
    coeff6ms = onePoleTimeCoefficient (rate, 0.006);
    coeff12ms = onePoleTimeCoefficient (rate, 0.012);
    coeff18ms = onePoleTimeCoefficient (rate, 0.018);
    coeff22ms = onePoleTimeCoefficient (rate, 0.022);
    coeff35ms = onePoleTimeCoefficient (rate, 0.035);
    coeff45ms = onePoleTimeCoefficient (rate, 0.045);
    coeff120ms = onePoleTimeCoefficient (rate, 0.12);
    coeff180ms = onePoleTimeCoefficient (rate, 0.18);
    coeff220ms = onePoleTimeCoefficient (rate, 0.22);
}
