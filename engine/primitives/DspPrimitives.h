#pragma once

#include "primitives/ExactCompare.h"
#include "primitives/FloatLanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
    #include <emmintrin.h>
    #define VESMER_DSP_SSE2 1
#else
    #define VESMER_DSP_SSE2 0
#endif

// Building blocks of the first bank, the pre-delay, the preamp, the FX slots and the panner.
// Plain value types; only sizing a DelayLine allocates, and owners do that while preparing.

namespace dspdetail
{
// A NaN in either value counts as a change, so coefficients are always recomputed from it.
inline bool differs (float a, float b) noexcept { return ! vesmer::exactlyEqual (a, b); }
} // namespace dspdetail

// Non-finite becomes 0; anything else is clamped to +-8. Inline: it runs many times per sample.
inline float sanitizeSample (float x) noexcept
{
    if (std::fabs (x) <= 8.0f) // false for NaN
        return x;
    if (! std::isfinite (x))
        return 0.0f;
    return x > 0.0f ? 8.0f : -8.0f;
}

// sanitizeSample without branches, for loops the compiler vectorises; the same value for every x.
inline float sanitizeSampleLane (float x) noexcept
{
    const float clamped = std::min (std::max (x, -8.0f), 8.0f);
    return vesmer::exactlyEqual (x - x, 0.0f) ? clamped : 0.0f; // false for NaN and the infinities
}

// Hyperbolic tangent worked out in double and rounded once: it matches std::tanh to within two
// units in the last place (nearly always exactly) at a fraction of the cost. A [7/6] Pade form
// near zero, where 1 - 2 / (e^2x + 1) would cancel, and the exponential form elsewhere.
inline float fastTanh (float x) noexcept
{
    const double d = x;
    const double a = std::fabs (d);
    if (a < 0.75)
    {
        const double s = d * d;
        return static_cast<float> (d * (135135.0 + s * (17325.0 + s * (378.0 + s)))
                                   / (135135.0 + s * (62370.0 + s * (3150.0 + 28.0 * s))));
    }
    if (a < 9.5)
        return static_cast<float> (std::copysign (1.0 - 2.0 / (std::exp (2.0 * a) + 1.0), d));
    return std::isnan (x) ? x : std::copysign (1.0f, x);
}

// fastTanh on four lanes, each equal to fastTanh's value bit for bit. When all four lie below 0.75
// in magnitude (the usual case at audio levels) their Pade forms run two to a register in
// fastTanh's operations and order; otherwise value by value.
inline FloatLanes fastTanhLanes (FloatLanes x) noexcept
{
#if VESMER_DSP_SSE2
    const __m128 magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), x.v);
    if (_mm_movemask_ps (_mm_cmplt_ps (magnitude, _mm_set1_ps (0.75f))) == 0xf) // false for NaN
    {
        const auto pade = [] (__m128d d) noexcept
        {
            const __m128d s = _mm_mul_pd (d, d);
            const __m128d numerator = _mm_add_pd (
                _mm_set1_pd (135135.0), _mm_mul_pd (s, _mm_add_pd (_mm_set1_pd (17325.0), _mm_mul_pd (s, _mm_add_pd (_mm_set1_pd (378.0), s)))));
            const __m128d denominator = _mm_add_pd (
                _mm_set1_pd (135135.0),
                _mm_mul_pd (s, _mm_add_pd (_mm_set1_pd (62370.0),
                                           _mm_mul_pd (s, _mm_add_pd (_mm_set1_pd (3150.0), _mm_mul_pd (_mm_set1_pd (28.0), s))))));
            return _mm_cvtpd_ps (_mm_div_pd (_mm_mul_pd (d, numerator), denominator));
        };
        return { _mm_movelh_ps (pade (_mm_cvtps_pd (x.v)), pade (_mm_cvtps_pd (_mm_movehl_ps (x.v, x.v)))) };
    }
#endif
    return FloatLanes::of (fastTanh (x[0]), fastTanh (x[1]), fastTanh (x[2]), fastTanh (x[3]));
}

// tan (pi * frequency / rate), the prewarped gain of a trapezoidal filter, for 0 <= frequency <=
// 0.42 rate (callers clamp to that). The continued fraction of tan cut after seven terms, a [7/8]
// rational in double: relative error below 6e-12 over the range, so rounded to float it nearly
// always equals the library's double tan rounded to float, at a fraction of the cost.
// The gain as numerator over denominator, for callers that fold the division into their own.
struct PrewarpedGainParts
{
    double numerator, denominator;
};

inline PrewarpedGainParts prewarpedGainParts (float frequency, float rate) noexcept
{
    constexpr double pi = 3.1415926535897932384626433832795;
    const double x = pi * static_cast<double> (frequency) / static_cast<double> (rate);
    const double t = x * x;
    return { x * (2027025.0 + t * (-270270.0 + t * (6930.0 - 36.0 * t))),
             2027025.0 + t * (-945945.0 + t * (51975.0 + t * (-630.0 + t))) };
}

inline float prewarpedGain (float frequency, float rate) noexcept
{
    const auto parts = prewarpedGainParts (frequency, rate);
    return static_cast<float> (parts.numerator / parts.denominator);
}

// prewarpedGain of four frequencies at once, each equal to prewarpedGain's value: the same double
// operations on two lanes of two.
inline FloatLanes prewarpedGainLanes (FloatLanes frequency, float rate) noexcept
{
#if VESMER_DSP_SSE2
    const __m128d pi = _mm_set1_pd (3.1415926535897932384626433832795);
    const __m128d r = _mm_set1_pd (static_cast<double> (rate));
    const auto gain = [&] (__m128 pair) noexcept
    {
        const __m128d x = _mm_div_pd (_mm_mul_pd (pi, _mm_cvtps_pd (pair)), r);
        const __m128d t = _mm_mul_pd (x, x);
        const auto c = [] (double v) noexcept { return _mm_set1_pd (v); };
        const __m128d num = _mm_mul_pd (x, _mm_add_pd (c (2027025.0), _mm_mul_pd (t, _mm_add_pd (c (-270270.0),
                                        _mm_mul_pd (t, _mm_sub_pd (c (6930.0), _mm_mul_pd (c (36.0), t)))))));
        const __m128d den = _mm_add_pd (c (2027025.0), _mm_mul_pd (t, _mm_add_pd (c (-945945.0),
                                        _mm_mul_pd (t, _mm_add_pd (c (51975.0), _mm_mul_pd (t, _mm_add_pd (c (-630.0), t)))))));
        return _mm_cvtpd_ps (_mm_div_pd (num, den));
    };
    return { _mm_movelh_ps (gain (frequency.v), gain (_mm_movehl_ps (frequency.v, frequency.v))) };
#else
    alignas (16) float f[4];
    frequency.store (f);
    return FloatLanes::of (prewarpedGain (f[0], rate), prewarpedGain (f[1], rate), prewarpedGain (f[2], rate),
                           prewarpedGain (f[3], rate));
#endif
}

// Cubic through y0..y3 at fraction t between y1 and y2.
inline float cubicInterpolate (float y0, float y1, float y2, float y3, float t) noexcept
{
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

#if VESMER_DSP_SSE2
// cubicInterpolate lane by lane, in its operations and order.
inline __m128 cubicLanes (__m128 y0, __m128 y1, __m128 y2, __m128 y3, __m128 t) noexcept
{
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (y2, y0));
    const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (y0, _mm_mul_ps (_mm_set1_ps (2.5f), y1)), _mm_mul_ps (_mm_set1_ps (2.0f), y2)),
                                  _mm_mul_ps (half, y3));
    const __m128 c3 = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y1, y2)), _mm_mul_ps (half, _mm_sub_ps (y3, y0)));
    return _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (c3, t), c2), t), c1), t), y1);
}
#endif

// Circular float buffer with cubic fractional reads. Delay 0 is the sample written last.
struct DelayLine
{
    std::vector<float> buffer;
    int32_t length = 1024;
    int32_t writePos = 0;
    int32_t clearPos = 0;
    // Whether anything was written since the last clear shows in writePos alone until a write
    // brings it round to 0; only then (and on block writes) is it noted here, so the plain write
    // stores nothing for it. Read it through hasContent().
    bool contentNoted = false;
    // Set by setSize, the only call that sizes the buffer: whether it holds `length` samples, and
    // the longest delay the direct read serves (below every delay until sized).
    bool sized = false;
    float directReadLimit = -1.0f;

    // Grows the buffer to at least n samples (never shrinks), sets length = n and clears.
    void setSize (int32_t n);

    // True once the buffer can hold `length` samples; an unprepared line must not be touched.
    bool isReady() const noexcept { return static_cast<int64_t> (buffer.size()) >= length && length > 0; }
    // True once anything was written since the last clear.
    bool hasContent() const noexcept { return contentNoted || writePos != 0; }

    inline void write (float x) noexcept;
    // write() for a value already finite and within +-8 (a loop's own guard has clamped it).
    inline void writeSanitized (float x) noexcept;
    inline float readCubic (float delaySamples) const noexcept;
    inline float processAllpass (float x, float delaySamples, float gain) noexcept;
    // The allpass step around a read already taken at its delay (see CubicReads).
    inline float processAllpassWithRead (float x, float read, float gain) noexcept;
    // The four points and the fraction readCubic interpolates, when its direct read applies.
    inline bool gatherCubic (float delaySamples, float* points, float& fraction) const noexcept;
    void clear() noexcept;
    bool clearStep (int& budget) noexcept;
    void clearRecent (int numSamples) noexcept;
    // n writes in a row, each v[i] replaced by what a read at a delay of exactly 2 gives right
    // after writing it (the sample written two before). Needs a ready line of 3 or more samples.
    inline void writeBlockReadTwoBack (float* v, int n) noexcept;
    // n writes in a row of values already finite and within +-8 (writeSanitized).
    inline void writeBlock (const float* v, int n) noexcept;
    // n writes of values already finite and within +-8, each v[i] replaced by what readCubic
    // (delaySamples) gives right after writing it; the delay is held for the run.
    inline void writeBlockReadCubic (float* v, int n, float delaySamples) noexcept;

private:
    friend struct CubicReadsAccess;
    float readWrapped (int32_t index) const noexcept;
    float readCubicSlow (float delaySamples) const noexcept;
};

struct CubicReadsAccess
{
    static float slow (const DelayLine& line, float d) noexcept { return line.readCubicSlow (d); }
};

// N cubic reads taken together: the points are fetched read by read (the batched gather first works
// out where all reads lie in one loop), then the polynomial runs over all reads in one loop; the
// loops vectorise and keep readCubic's operations in its order, so every value equals readCubic's.
// Reads off the direct path take the exact slow read.
template <std::size_t N>
struct CubicReads
{
    // Each read's four points side by side: one 16-byte copy per read, which the evaluation loads
    // whole (separate scalar stores read back as a vector would stall the load).
    alignas (16) float points[N][4];
    alignas (16) float fraction[N];
    alignas (16) float value[N];
    float slowValue[N];
    bool slow[N];
    bool anySlow = false;

    // Read k alone, from line at delay d.
    void gather (std::size_t k, const DelayLine& line, float d) noexcept
    {
        slow[k] = ! line.gatherCubic (d, points[k], fraction[k]);
        if (slow[k])
            takeSlow (k, line, d);
    }

    // Read k from *lines[k] at delays[k], for every k, with where each lies worked out together.
    void gather (const std::array<const DelayLine*, N>& lines, const float* delays) noexcept
    {
        gatherEach ([&lines] (std::size_t k) -> const DelayLine& { return *lines[k]; }, delays);
    }

    // The same with read k's line given by lineOf (k).
    template <typename LineOf>
    void gatherEach (LineOf lineOf, const float* delays) noexcept
    {
        LineLimits limits;
        for (std::size_t k = 0; k < N; ++k)
            limits.set (k, lineOf (k));
        anySlow = false;
        locateAndFetch (0, N, limits, lineOf, delays);
    }

    // Reads first .. first + count - 1, all from one line, at delays[first ..] (the taps of an
    // early line): the line's limits are taken once for all of them.
    void gatherTaps (std::size_t first, std::size_t count, const DelayLine& line, const float* delays) noexcept
    {
        LineLimits limits;
        for (std::size_t k = first; k < first + count; ++k)
            limits.set (k, line);
        locateAndFetch (first, count, limits, [&line] (std::size_t) -> const DelayLine& { return line; }, delays);
    }

    void evaluate() noexcept
    {
        for (std::size_t k = 0; k < N; ++k)
        {
            value[k] = cubicInterpolate (points[k][0], points[k][1], points[k][2], points[k][3], fraction[k]);
        }
        if (anySlow)
            for (std::size_t k = 0; k < N; ++k)
                if (slow[k])
                    value[k] = slowValue[k];
    }

private:
    // Each read's line: where its newest sample lies and how far it serves directly.
    struct LineLimits
    {
        alignas (16) float newest[N];
        alignas (16) float length[N];
        alignas (16) float limit[N];
        alignas (16) int32_t lengthIndex[N];

        void set (std::size_t k, const DelayLine& line) noexcept
        {
            newest[k] = static_cast<float> (line.writePos - 1);
            length[k] = static_cast<float> (line.length);
            lengthIndex[k] = line.length;
            limit[k] = line.directReadLimit;
        }
    };

    template <typename LineOf>
    void locateAndFetch (std::size_t first, std::size_t count, const LineLimits& limits, LineOf lineOf,
                         const float* delays) noexcept
    {
        // gatherCubic's position arithmetic for all reads at once. Written without branches so the
        // loop vectorises: the wrap adds 0 or the length, and the clamp, which leaves every direct
        // read's position as it is, keeps the conversion defined for the reads that go the slow way.
        const std::size_t end = first + count;
        alignas (16) int32_t index[N];
        alignas (16) int32_t direct[N];
        for (std::size_t k = first; k < end; ++k)
        {
            const float d = delays[k];
            const float wrap = limits.length[k];
            const bool inRange = (d > 0.001f) & (d <= limits.limit[k]);
            float p = limits.newest[k] - d;
            p += p < 0.0f ? wrap : 0.0f;
            p = std::min (std::max (0.0f, p), wrap);
            const int32_t i = static_cast<int32_t> (p);
            index[k] = i;
            fraction[k] = p - static_cast<float> (i);
            direct[k] = static_cast<int32_t> (inRange & (i >= 1) & (i + 2 < limits.lengthIndex[k]));
        }

        // Nearly always every read is direct: then the points are fetched without a test per read.
        int32_t allDirect = 1;
        for (std::size_t k = first; k < end; ++k)
            allDirect &= direct[k];
        if (allDirect != 0)
        {
            std::memset (slow + first, 0, count * sizeof (bool));
            for (std::size_t k = first; k < end; ++k)
                std::memcpy (points[k], lineOf (k).buffer.data() + index[k] - 1, sizeof (points[k]));
            return;
        }
        for (std::size_t k = first; k < end; ++k)
        {
            slow[k] = direct[k] == 0;
            if (slow[k])
                takeSlow (k, lineOf (k), delays[k]);
            else
                std::memcpy (points[k], lineOf (k).buffer.data() + index[k] - 1, sizeof (points[k]));
        }
    }

    void takeSlow (std::size_t k, const DelayLine& line, float d) noexcept
    {
        slow[k] = true;
        points[k][0] = points[k][1] = points[k][2] = points[k][3] = 0.0f;
        fraction[k] = 0.0f;
        slowValue[k] = CubicReadsAccess::slow (line, d);
        anySlow = true;
    }
};

struct OnePoleFilter
{
    float state = 0.0f;
    float lastFrequency = -1.0f;
    float lastSampleRate = 0.0f;
    float coefficient = 0.0f;

    inline float processLowPass (float x, float frequency, float sampleRate) noexcept;
    inline float processHighPass (float x, float frequency, float sampleRate) noexcept;
    void updateCoefficient (float frequency, float sampleRate) noexcept;
    // The coefficient updateCoefficient sets, for loops that hold it for a whole block.
    static float coefficientFor (float frequency, float sampleRate) noexcept;
    // The coefficient at this setting, updated first only if the setting moved: for a filter that
    // keeps the coefficient of a set of filters running at one setting.
    float coefficientAt (float frequency, float sampleRate) noexcept
    {
        if (dspdetail::differs (frequency, lastFrequency) || dspdetail::differs (sampleRate, lastSampleRate))
            updateCoefficient (frequency, sampleRate);
        return coefficient;
    }
    // One low-pass step with a coefficient the caller holds (for a block, or for a set of filters
    // at one setting); x must already be finite and within +-8.
    float stepLowPass (float x, float c) noexcept
    {
        state = sanitizeSample (state + c * (x - state));
        return state;
    }
};

// The three gains of a trapezoidal state-variable filter at one setting: the frequency clamped to
// floorHz..0.42 rate (a NaN takes the floor), the damping 1 / max(q, 0.5).
struct SvfGains
{
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    static SvfGains at (float frequency, float q, float rate, float floorHz) noexcept
    {
        float fc = frequency;
        if (! (fc >= floorHz))
            fc = floorHz;
        if (fc > 0.42f * rate)
            fc = 0.42f * rate;
        const float g = prewarpedGain (fc, rate);
        const float k = 1.0f / std::max (q, 0.5f);
        SvfGains gains;
        gains.a1 = 1.0f / (1.0f + g * (g + k));
        gains.a2 = g * gains.a1;
        gains.a3 = g * gains.a2;
        return gains;
    }
};

// Trapezoidal (topology-preserving) state-variable filter, band-pass output.
struct StateVariableFilter
{
    float state1 = 0.0f;
    float state2 = 0.0f;
    float lastFrequency = -1.0f;
    float lastQ = -1.0f;
    float lastSampleRate = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    inline float processBandPass (float x, float frequency, float q, float sampleRate) noexcept;
    void updateCoefficients (float frequency, float q, float sampleRate) noexcept;
    // One band-pass step with gains the caller holds (for a block, or worked out for several
    // filters at once); the filter's own setting and gains are left as they are.
    inline float stepBandPass (float x, const SvfGains& gains) noexcept;
};

// State-variable filter whose integrator states pass through a soft saturator.
struct SaturatingStateVariableFilter
{
    float state1 = 0.0f;
    float state2 = 0.0f;
    float lastFrequency = -1.0f;
    float lastQ = -1.0f;
    float lastSampleRate = 0.0f;
    float inverseQ = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    inline void process (float x, float frequency, float q, float sampleRate, float* low, float* band, float* high) noexcept;
    void updateCoefficients (float frequency, float q, float sampleRate) noexcept;
};

// process() of two filters at one setting (left and right), low-pass and band-pass outputs, with the
// four saturations taken together: every output and state equals what process() gives filter by
// filter, bit for bit.
inline void processSaturatingPair (SaturatingStateVariableFilter* filters, const float* x, float frequency, float q,
                                   float rate, float* low, float* band) noexcept
{
    float saturated[4];
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& f = filters[ch];
        const float in = sanitizeSample (x[ch]);
        if (dspdetail::differs (frequency, f.lastFrequency) || dspdetail::differs (q, f.lastQ)
            || dspdetail::differs (rate, f.lastSampleRate))
            f.updateCoefficients (frequency, q, rate);
        const float u = in - f.state2;
        const float bp = f.a1 * f.state1 + f.a2 * u;
        const float lp = f.state2 + f.a2 * f.state1 + f.a3 * u;
        saturated[ch] = 0.95f * sanitizeSample (2.0f * bp - f.state1);
        saturated[2 + ch] = 0.95f * sanitizeSample (2.0f * lp - f.state2);
        low[ch] = sanitizeSample (lp);
        band[ch] = sanitizeSample (bp);
    }
    // Built lane by lane in registers: stored one by one and loaded whole would stall the load.
    alignas (16) float states[4];
    (FloatLanes::splat (1.05f) * fastTanhLanes (FloatLanes::of (saturated[0], saturated[1], saturated[2], saturated[3])))
        .store (states);
    for (int ch = 0; ch < 2; ++ch)
    {
        filters[ch].state1 = states[ch];
        filters[ch].state2 = states[2 + ch];
    }
}

// Whether a glide toward target counts as arrived: the tolerance every glide below lands with,
// also for tests made once per block before the samples.
inline bool glideArrived (float value, float target) noexcept
{
    return std::abs (target - value) < 1.0e-6f;
}

// One step of a one-pole glide (coefficient c) that lands on its target once it has arrived.
// Without that, a glide towards 0 under flush-to-zero stalls near 1e-35, where its step flushes to
// zero, and never counts as arrived.
inline float glideStep (float value, float target, float c) noexcept
{
    const float next = value + c * (target - value);
    return glideArrived (next, target) ? target : next;
}

// The same for a glide towards a target that holds still, which also lands once a step no longer
// moves the value: a float glide stops where its step falls below half a unit in the last place,
// about 1e-4 short of 1.5 for a 30 ms glide at 48 kHz.
inline float settlingGlideStep (float value, float target, float c) noexcept
{
    const float next = value + c * (target - value);
    return glideArrived (next, target) || vesmer::exactlyEqual (next, value) ? target : next;
}

// Control-rate bookkeeping of the filters that glide their coefficients: a countdown to the next
// update, every `length` samples, and whether that update is the first since a reset (it then
// starts on its targets instead of gliding from stale values).
struct ControlRun
{
    static constexpr int length = 16;
    static constexpr float perStep = 1.0f / static_cast<float> (length);
    int countdown = 0;
    bool fresh = true;
    bool due() noexcept
    {
        if (--countdown >= 0)
            return false;
        countdown = length - 1;
        return true;
    }
};

struct ParamSmoother
{
    float value = 0.0f;
    bool initialised = false;

    inline float process (float target, float coefficient) noexcept;
};

// One-pole coefficients 1 - exp(-1 / (rate * t)) for the engine's fixed time constants.
struct EngineCoefficients
{
    float sampleRate = 0.0f;
    float coeff5ms = 0.0f;
    float coeff6ms = 0.0f;
    float coeff12ms = 0.0f;
    float coeff18ms = 0.0f;
    float coeff22ms = 0.0f;
    float coeff35ms = 0.0f;
    float coeff45ms = 0.0f;
    float coeff120ms = 0.0f;
    float coeff180ms = 0.0f;
    float coeff220ms = 0.0f;

    void setSampleRate (float rate) noexcept;
};

// Eight band-pass resonators, one bank per channel.
struct ResonatorBank
{
    std::array<StateVariableFilter, 8> filters {};
};

//==============================================================================
// Hot paths, inline so the per-sample loops avoid a call per primitive.


inline void DelayLine::write (float x) noexcept
{
    writeSanitized (sanitizeSample (x));
}

inline void DelayLine::writeSanitized (float x) noexcept
{
    // Only setSize gives the buffer storage, so an unsized line has none and takes no write.
    float* const data = buffer.data();
    if (data == nullptr)
        return;
    const int32_t p = writePos;
    data[p] = x;
    if (p + 1 < length)
    {
        writePos = p + 1;
    }
    else
    {
        writePos = 0;
        contentNoted = true;
    }
}

// Copies v[0 .. n-1] into a circular buffer of `length` floats from position `at` on, in at most two
// pieces (round the end); returns the position after the last. Needs 0 <= at < length and n <= length.
inline int32_t copyIntoCircle (const float* v, int n, float* circle, int32_t length, int32_t at) noexcept
{
    const int32_t first = std::min<int32_t> (n, length - at);
    std::copy_n (v, first, circle + at);
    std::copy_n (v + first, n - first, circle);
    const int32_t next = at + n;
    return next >= length ? next - length : next;
}

inline void DelayLine::writeBlockReadTwoBack (float* v, int n) noexcept
{
    float* data = buffer.data();
    const int32_t w = writePos;
    const float back2 = data[w >= 2 ? w - 2 : w - 2 + length];
    const float back1 = data[w >= 1 ? w - 1 : w - 1 + length];
    if (n > length)
    {
        int32_t p = w;
        float b2 = back2, b1 = back1;
        for (int i = 0; i < n; ++i)
        {
            const float x = sanitizeSample (v[i]);
            data[p] = x;
            if (++p >= length)
                p = 0;
            v[i] = b2;
            b2 = b1;
            b1 = x;
        }
        writePos = p;
    }
    else if (n > 0)
    {
        // The run's values go into the line as one copy and come out two places later.
        for (int i = 0; i < n; ++i)
            v[i] = sanitizeSampleLane (v[i]);
        writePos = copyIntoCircle (v, n, data, length, w);
        if (n > 2)
            std::memmove (v + 2, v, sizeof (float) * static_cast<std::size_t> (n - 2));
        if (n > 1)
            v[1] = back1;
        v[0] = back2;
    }
    contentNoted = contentNoted || n > 0;
}

inline void DelayLine::writeBlock (const float* v, int n) noexcept
{
    if (! sized || n < 1)
        return;
    if (n <= length)
    {
        writePos = copyIntoCircle (v, n, buffer.data(), length, writePos);
        contentNoted = true;
        return;
    }
    for (int i = 0; i < n; ++i)
        writeSanitized (v[i]);
}

inline void DelayLine::writeBlockReadCubic (float* v, int n, float d) noexcept
{
    // readCubic's direct read for each sample, with its checks made once for the run: the writes
    // do not wrap, the first read lies at index 1 or above (so no later one wraps either), and with
    // a delay of 2 or more every point a read takes was written by the time it is read.
    const int32_t w0 = writePos;
    const bool direct = sized && n > 0 && d >= 2.0f && d <= directReadLimit && w0 + n <= length
                        && static_cast<float> (w0) - d >= 1.0f;
    if (! direct)
    {
        for (int i = 0; i < n; ++i)
        {
            writeSanitized (v[i]);
            v[i] = readCubic (d);
        }
        return;
    }
    writeBlock (v, n);
    const float* data = buffer.data();
    int lanesEnd = 0;
#if VESMER_DSP_SSE2
    // Four reads at a time. Their positions lie one sample apart, so their points are nearly
    // always four overlapping runs of the line, loaded whole; otherwise point by point.
    lanesEnd = n - n % 4;
    const __m128 delay = _mm_set1_ps (d);
    const __m128i steps = _mm_setr_epi32 (0, 1, 2, 3);
    for (int k = 0; k < lanesEnd; k += 4)
    {
        const __m128 p = _mm_sub_ps (_mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (w0 + k), steps)), delay);
        const __m128i index = _mm_cvttps_epi32 (p);
        const __m128 t = _mm_sub_ps (p, _mm_cvtepi32_ps (index));
        const int32_t first = _mm_cvtsi128_si32 (index);
        const __m128i runOfFour = _mm_cmpeq_epi32 (index, _mm_add_epi32 (_mm_set1_epi32 (first), steps));
        __m128 y[4];
        if (_mm_movemask_ps (_mm_castsi128_ps (runOfFour)) == 0xf)
        {
            for (int j = 0; j < 4; ++j)
                y[j] = _mm_loadu_ps (data + first - 1 + j);
        }
        else
        {
            alignas (16) int32_t at[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (at), index);
            for (int j = 0; j < 4; ++j)
                y[j] = _mm_setr_ps (data[at[0] - 1 + j], data[at[1] - 1 + j], data[at[2] - 1 + j], data[at[3] - 1 + j]);
        }
        _mm_storeu_ps (v + k, cubicLanes (y[0], y[1], y[2], y[3], t));
    }
#endif
    for (int k = lanesEnd; k < n; ++k)
    {
        const float p = static_cast<float> (w0 + k) - d; // the newest sample once v[k] is written
        const int32_t i = static_cast<int32_t> (p);
        v[k] = cubicInterpolate (data[i - 1], data[i], data[i + 1], data[i + 2], p - static_cast<float> (i));
    }
}

inline float DelayLine::readCubic (float d) const noexcept
{
    float points[4];
    float t;
    if (gatherCubic (d, points, t))
        return cubicInterpolate (points[0], points[1], points[2], points[3], t);
    return readCubicSlow (d);
}

inline bool DelayLine::gatherCubic (float d, float* points, float& fraction) const noexcept
{
    // Common case: a finite delay whose four points lie inside the buffer without wrapping.
    if (d > 0.001f && d <= directReadLimit)
    {
        float p = static_cast<float> (writePos - 1) - d;
        if (p < 0.0f)
            p += static_cast<float> (length);
        // With 0.001 < d <= length - 4 the position lies in [0, length]: the conversion
        // truncates exactly like std::trunc, and the index test sends the edges to the slow read.
        const int32_t i = static_cast<int32_t> (p);
        if (i >= 1 && i + 2 < length)
        {
            fraction = p - static_cast<float> (i);
            std::memcpy (points, buffer.data() + i - 1, 4 * sizeof (float));
            return true;
        }
    }
    return false;
}

inline float DelayLine::processAllpassWithRead (float x, float r, float g) noexcept
{
    x = sanitizeSample (x);
    const float w = sanitizeSample (x - g * r);
    writeSanitized (w);
    return r + g * w;
}

inline float DelayLine::processAllpass (float x, float d, float g) noexcept
{
    return processAllpassWithRead (x, readCubic (d), g);
}

inline float OnePoleFilter::processLowPass (float x, float frequency, float sampleRate) noexcept
{
    x = sanitizeSample (x);
    if (dspdetail::differs (frequency, lastFrequency) || dspdetail::differs (sampleRate, lastSampleRate))
        updateCoefficient (frequency, sampleRate);
    return stepLowPass (x, coefficient);
}

inline float OnePoleFilter::processHighPass (float x, float frequency, float sampleRate) noexcept
{
    // The direct path keeps x as passed, except that a non-finite x must not reach the output.
    const float direct = std::isfinite (x) ? x : 0.0f;
    return direct - processLowPass (x, frequency, sampleRate);
}

inline float StateVariableFilter::processBandPass (float x, float frequency, float q, float rate) noexcept
{
    if (dspdetail::differs (frequency, lastFrequency) || dspdetail::differs (q, lastQ)
        || dspdetail::differs (rate, lastSampleRate))
        updateCoefficients (frequency, q, rate);
    return stepBandPass (x, { a1, a2, a3 });
}

inline float StateVariableFilter::stepBandPass (float x, const SvfGains& g) noexcept
{
    x = sanitizeSample (x);
    const float u = x - state2;
    const float bp = g.a1 * state1 + g.a2 * u;
    const float lp = state2 + g.a2 * state1 + g.a3 * u;
    state1 = sanitizeSample (2.0f * bp - state1);
    state2 = sanitizeSample (2.0f * lp - state2);
    return sanitizeSample (bp);
}

inline void SaturatingStateVariableFilter::process (float x, float frequency, float q, float rate,
                                                    float* low, float* band, float* high) noexcept
{
    x = sanitizeSample (x);
    if (dspdetail::differs (frequency, lastFrequency) || dspdetail::differs (q, lastQ)
        || dspdetail::differs (rate, lastSampleRate))
        updateCoefficients (frequency, q, rate);
    const float u = x - state2;
    const float bp = a1 * state1 + a2 * u;
    const float lp = state2 + a2 * state1 + a3 * u;
    const float s1 = sanitizeSample (2.0f * bp - state1);
    const float s2 = sanitizeSample (2.0f * lp - state2);
    state1 = 1.05f * fastTanh (0.95f * s1);
    state2 = 1.05f * fastTanh (0.95f * s2);
    if (low != nullptr)
        *low = sanitizeSample (lp);
    if (band != nullptr)
        *band = sanitizeSample (bp);
    if (high != nullptr)
        *high = sanitizeSample (x - inverseQ * bp - lp);
}

inline float ParamSmoother::process (float target, float c) noexcept
{
    if (initialised && std::isfinite (value))
    {
        value = settlingGlideStep (value, target, c);
        return value;
    }
    value = target;
    initialised = true;
    return target;
}
