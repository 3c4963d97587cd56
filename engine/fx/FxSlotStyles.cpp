#include "fx/FxSlotEngine.h"
#include "primitives/ExactCompare.h"

#include "channel/FloatSaturation.h"
#include "primitives/FloatLanes.h"

#include <algorithm>
#include <cmath>

// The styles of the filter, flanger, chorus and phaser types beyond their Classic forms. Each
// reads the smoothed knobs (already limited to 0..1), computes anything that needs exp, pow, tan
// or sin on its control ticks (or only when its knob moved), and ends in tanh.

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 6.28318530717958647692f;
constexpr float halfPi = 1.57079632679489661923f;

constexpr std::array<double, 9> dawnTimeBeats { 0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 6.47213595499958, 8.0, 16.0 };
constexpr std::array<float, 4> dimensionDelayMs { 4.6f, 5.4f, 6.2f, 7.0f };
constexpr std::array<float, 4> dimensionDepthMs { 0.3f, 0.55f, 0.85f, 1.25f };
constexpr std::array<float, 4> dimensionRateScale { 1.0f, 1.0f, 1.0f, 1.6f };
constexpr std::array<float, 8> sectionPans { -0.9f, 0.9f, -0.5f, 0.5f, -0.7f, 0.7f, -0.25f, 0.25f };
constexpr std::array<float, 4> vibeStageRatios { 0.33f, 0.8f, 1.9f, 4.6f };

// Equal-power pan gains of the eight section players, fixed at start-up.
struct SectionPanGains
{
    std::array<float, 8> left {};
    std::array<float, 8> right {};
    SectionPanGains()
    {
        for (std::size_t j = 0; j < 8; ++j)
        {
            const float a = (sectionPans[j] + 1.0f) * pi / 4.0f;
            left[j] = std::cos (a);
            right[j] = std::sin (a);
        }
    }
};
const SectionPanGains sectionPanGains;

inline float frac (float x) noexcept { return x - std::floor (x); }

inline float wrapTwoPi (float phase) noexcept
{
    if (phase >= twoPi)
        phase -= twoPi * std::floor (phase / twoPi);
    return phase;
}

inline float wrapUnit (float phase) noexcept
{
    phase -= std::floor (phase);
    return phase >= 1.0f ? 0.0f : phase;
}

inline float smoothstep (float s) noexcept { return s * s * (3.0f - 2.0f * s); }

// The prewarped gain of a trapezoidal stage at frequency, and the stage's coefficients from it.
double tptGain (float frequency, double rate) noexcept
{
    return std::tan (3.14159265358979323846 * static_cast<double> (frequency) / rate);
}

FxSlotEngine::TptCoefficients tptCoefficientsForGain (double g, float damping) noexcept
{
    const double a1 = 1.0 / ((damping + g) * g + 1.0);
    return { static_cast<float> (a1), static_cast<float> (a1 * g), static_cast<float> (a1 * g * g) };
}

FxSlotEngine::TptCoefficients tptCoefficients (float frequency, float damping, double rate) noexcept
{
    return tptCoefficientsForGain (tptGain (frequency, rate), damping);
}

// tptCoefficients with tan from its continued fraction, folded into one division: the same values
// to within a unit in the last place. The fraction serves up to 0.42 of the rate; above, tan.
FxSlotEngine::TptCoefficients tptCoefficientsRational (float frequency, float damping, double rate) noexcept
{
    if (! (static_cast<double> (frequency) <= 0.42 * rate))
        return tptCoefficients (frequency, damping, rate);
    const auto parts = prewarpedGainParts (frequency, static_cast<float> (rate));
    const double n = parts.numerator, d = parts.denominator;
    const double r = 1.0 / ((damping * d + n) * n + d * d); // a1 = 1 / ((damping + g) g + 1), g = n / d
    return { static_cast<float> (d * d * r), static_cast<float> (n * d * r), static_cast<float> (n * n * r) };
}

// 2^y on lanes for |y| below 100, within a unit or two in the last place: 2^k for the nearest
// whole k from the exponent bits, times the series of 2^r for the rest, |r| <= 1/2.
inline FloatLanes exp2Lanes (FloatLanes y) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    const __m128 shifter = _mm_set1_ps (12582912.0f); // 1.5 x 2^23: adding and removing it rounds
    const __m128 k = _mm_sub_ps (_mm_add_ps (y.v, shifter), shifter);
    const FloatLanes r { _mm_sub_ps (y.v, k) };
    FloatLanes p = FloatLanes::splat (1.5252734e-5f);
    for (const float c : { 1.5403530e-4f, 1.3333558e-3f, 9.6181291e-3f, 5.5504109e-2f, 2.4022651e-1f, 6.9314718e-1f, 1.0f })
        p = FloatLanes::splat (c) + r * p;
    const __m128i bits = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvtps_epi32 (k), _mm_set1_epi32 (127)), 23);
    return p * FloatLanes { _mm_castsi128_ps (bits) };
#else
    alignas (16) float values[4];
    y.store (values);
    for (float& v : values)
        v = std::exp2 (v);
    return FloatLanes::load (values);
#endif
}

// One trapezoidal step: band and low outputs; the caller decides how the states are limited.
inline void tptStep (const FxSlotEngine::TptCoefficients& c, const FxSlotEngine::TptState& s, float x,
                     float& band, float& low) noexcept
{
    band = c.a1 * s.s1 + c.a2 * (x - s.s2);
    low = s.s2 + c.a2 * s.s1 + c.a3 * (x - s.s2);
}
} // namespace

//==============================================================================================
float FxSlotEngine::speedMultiplier (float knob) noexcept
{
    // 2 to the power of a whole 0..4 is exact, so a table gives exp2's value; NaN passes through.
    constexpr float powers[5] { 1.0f, 2.0f, 4.0f, 8.0f, 16.0f };
    const float step = std::clamp (std::round (4.0f * knob), 0.0f, 4.0f);
    return step >= 0.0f ? powers[static_cast<int> (step)] : step;
}

void FxSlotEngine::SweepStep::recompute (float direction, float rate, float scale, float knob, double sampleRate) noexcept
{
    directionKey = direction;
    rateKey = rate;
    scaleKey = scale;
    knobKey = knob;
    sampleRateKey = sampleRate;
    speed = direction * rate * scale * speedMultiplier (knob);
    perSample = static_cast<double> (speed) / sampleRate;
}

float FxSlotEngine::nextRandom() noexcept
{
    randomSeed = randomSeed * 1664525u + 1013904223u;
    return static_cast<float> (randomSeed >> 8) * (1.0f / 16777216.0f);
}

float FxSlotEngine::overtoneGainTarget (float inputPower, float outputPower) noexcept
{
    return std::clamp (std::pow ((inputPower + 1.0e-12f) / (outputPower + 1.0e-12f), 0.35f), 0.35f, 5.6f);
}

namespace
{
// One-pole low-pass at base * ratio^knob Hz; the cutoff is recomputed only when the knob moved.
float styleLowPass (FxSlotEngine::StyleLowPass& lp, float x, float base, float ratio, float knob, double rate) noexcept
{
    if (! vesmer::exactlyEqual (knob, lp.frequencyKey))
    {
        lp.frequencyKey = knob;
        const double f = std::min (static_cast<double> (base) * std::pow (static_cast<double> (ratio), static_cast<double> (knob)), 0.45 * rate);
        const float w = std::clamp (static_cast<float> (6.283185307179586 * f / rate), 0.0005f, 0.99f);
        lp.coefficient = w / (w + 1.0f);
    }
    lp.state = sanitizeSample (lp.state + lp.coefficient * (x - lp.state));
    return lp.state;
}
} // namespace

//==============================================================================================
void FxSlotEngine::clearStyleStates() noexcept
{
    jumpCount = 0;
    stableCount = 0;
    jumpNote = 0.0f;
    octaveMode = false;

    controlCounter = 0;
    overtone = OvertoneStates {};
    dawn = DawnStates {};

    endlessFlanger = EndlessFlangerStates {};
    const auto startDelay = static_cast<float> (0.003 * sampleRate);
    endlessFlanger.flangerBaseDelay = startDelay;
    for (auto& channel : endlessFlanger.delays)
        channel.fill (startDelay);

    section = SectionStates {};
    dimension = DimensionStates {};
    tape = TapeStates {};
    endlessPhaser = EndlessPhaserStates {};
    vibe = VibeStates {};
}

void FxSlotEngine::processStyled (int type, float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept
{
    switch (static_cast<FxType> (type))
    {
        case FxType::filter:
            if (activeStyles[0] == static_cast<int> (FilterStyle::overtone))
                return processOvertone (inL, inR, knobs, outL, outR);
            if (activeStyles[0] == static_cast<int> (FilterStyle::dawn))
                return processDawn (inL, inR, knobs, outL, outR);
            break;
        case FxType::flanger:
            if (activeStyles[1] == static_cast<int> (FlangerStyle::endlessRise))
                return processEndlessFlanger (1.0f, inL, inR, knobs, outL, outR);
            if (activeStyles[1] == static_cast<int> (FlangerStyle::endlessFall))
                return processEndlessFlanger (-1.0f, inL, inR, knobs, outL, outR);
            break;
        case FxType::chorus:
            if (activeStyles[2] == static_cast<int> (ChorusStyle::vesmerSection))
                return processSectionChorus (inL, inR, knobs, outL, outR);
            if (activeStyles[2] == static_cast<int> (ChorusStyle::dimension))
                return processDimensionChorus (inL, inR, knobs, outL, outR);
            if (activeStyles[2] == static_cast<int> (ChorusStyle::tape))
                return processTapeChorus (inL, inR, knobs, outL, outR);
            break;
        case FxType::phaser:
            if (activeStyles[3] == static_cast<int> (PhaserStyle::endlessRise))
                return processEndlessPhaser (1.0f, inL, inR, knobs, outL, outR);
            if (activeStyles[3] == static_cast<int> (PhaserStyle::endlessFall))
                return processEndlessPhaser (-1.0f, inL, inR, knobs, outL, outR);
            if (activeStyles[3] == static_cast<int> (PhaserStyle::vibe))
                return processVibe (inL, inR, knobs, outL, outR);
            break;
        case FxType::pingPong: case FxType::binaural: case FxType::halo: case FxType::pump:
        case FxType::ringMod: case FxType::choir: case FxType::gate: case FxType::orbit3D:
        default:
            break;
    }
    processType (type, inL, inR, knobs, outL, outR);
}

//==============================================================================================
// Overtone: twelve band-passes on the harmonics of the played note; the LFO moves a window of
// them up and down the series, and a slow make-up gain keeps the level near the input's.
void FxSlotEngine::updateOvertoneBands (float frequency, float q) noexcept
{
    auto& o = overtone;
    o.lastHarmonicFrequency = frequency;
    o.lastHarmonicQ = q;
    const auto rate = static_cast<float> (sampleRate);
    const float limit = std::min (0.42f * rate, 16000.0f);
    const float k = 1.0f / std::max (q, 0.3f);
    o.enabledBands = 0;
    for (std::size_t h = 0; h < 12; ++h)
    {
        const float fh = static_cast<float> (h + 1) * frequency;
        o.bandEnabled[h] = fh < limit;
        if (o.bandEnabled[h])
        {
            const auto c = tptCoefficients (std::clamp (fh, 10.0f, 0.45f * rate), k, sampleRate);
            o.a1[h] = c.a1;
            o.a2[h] = c.a2;
            o.a3[h] = c.a3;
            o.damping[h] = k;
            if (o.enabledBands == static_cast<int> (h))
                ++o.enabledBands;
        }
    }
}

namespace
{
inline float sanitizeAs (float x) noexcept { return sanitizeSample (x); }
inline FloatLanes sanitizeAs (FloatLanes x) noexcept { return sanitizeLanes (x); }

// One trapezoidal band-pass step of an Overtone band, written once for a single band (float) and
// for four side by side (FloatLanes): its weighted band output, its states and its gain move on.
template <typename T>
inline T overtoneBandStep (T x, T a1, T a2, T a3, T damping, T& s1, T& s2, T& gain, T gainStep) noexcept
{
    const T band = a1 * s1 + a2 * (x - s2);
    const T low = s2 + a2 * s1 + a3 * (x - s2);
    s1 = sanitizeAs (splatAs (2.0f, x) * band - s1);
    s2 = sanitizeAs (splatAs (2.0f, x) * low - s2);
    const T term = band * damping * gain;
    gain = gain + gainStep;
    return term;
}
} // namespace

void FxSlotEngine::processOvertone (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept
{
    auto& o = overtone;
    const float f0 = trackPitch (keyInput, true);

    const bool tick = --controlCounter <= 0;
    if (tick)
    {
        controlCounter = 16;
        const float q = 8.0f * std::pow (12.0f, knobs.feedback);
        if (std::abs (f0 - o.lastHarmonicFrequency) > 0.0005f * f0 || ! vesmer::exactlyEqual (q, o.lastHarmonicQ))
            updateOvertoneBands (f0, q);

        const float base = 10.5f * knobs.tune + 1.5f;
        const float span = 5.5f * knobs.mod;
        const float l0 = std::clamp (depthScale * lfoOutputs[0], -1.0f, 1.0f);
        const float l1 = std::clamp (depthScale * lfoOutputs[1], -1.0f, 1.0f);
        const std::array<float, 2> centres { std::clamp (base + span * l0, 1.0f, 12.0f),
                                             std::clamp (base + span * l1, 1.0f, 12.0f) };
        const float width = 2.6f - 1.85f * knobs.tone;

        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            std::array<float, 12> weights {};
            float sumSquares = 0.0f;
            for (std::size_t h = 0; h < 12; ++h)
            {
                const float distance = static_cast<float> (h + 1) - centres[ch];
                if (std::abs (distance) < width && o.bandEnabled[h])
                {
                    const float c = std::cos (halfPi * distance / width);
                    weights[h] = c * c;
                    sumSquares += weights[h] * weights[h];
                }
            }
            const float norm = sumSquares > 1.0e-6f ? 1.0f / std::sqrt (sumSquares) : 0.0f;
            for (std::size_t h = 0; h < 12; ++h)
                o.gainSteps[ch][h] = (weights[h] * norm - o.gains[ch][h]) / 16.0f;
        }
    }

    // The enabled bands four at a time on lanes, the rest one by one; the weighted outputs are
    // then added in harmonic order.
    const std::array<float, 2> in { inL, inR };
    std::array<float, 2> sums { 0.0f, 0.0f };
    const int bands = o.enabledBands;
    const int laneBands = bands & ~3;
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        alignas (16) std::array<float, 12> terms;
        const FloatLanes x = FloatLanes::splat (in[ch]);
        for (int h = 0; h < laneBands; h += 4)
        {
            const auto b = static_cast<std::size_t> (h);
            FloatLanes s1 = FloatLanes::load (&o.s1[ch][b]), s2 = FloatLanes::load (&o.s2[ch][b]);
            FloatLanes gain = FloatLanes::load (&o.gains[ch][b]);
            const FloatLanes term = overtoneBandStep (x, FloatLanes::load (&o.a1[b]), FloatLanes::load (&o.a2[b]),
                                                      FloatLanes::load (&o.a3[b]), FloatLanes::load (&o.damping[b]),
                                                      s1, s2, gain, FloatLanes::load (&o.gainSteps[ch][b]));
            term.store (&terms[b]);
            s1.store (&o.s1[ch][b]);
            s2.store (&o.s2[ch][b]);
            gain.store (&o.gains[ch][b]);
        }
        for (auto h = static_cast<std::size_t> (laneBands); h < static_cast<std::size_t> (bands); ++h)
            terms[h] = overtoneBandStep (in[ch], o.a1[h], o.a2[h], o.a3[h], o.damping[h], o.s1[ch][h], o.s2[ch][h],
                                         o.gains[ch][h], o.gainSteps[ch][h]);
        float sum = 0.0f;
        for (std::size_t h = 0; h < static_cast<std::size_t> (bands); ++h)
            sum += terms[h];
        sums[ch] = sanitizeSample (sum);
    }

    o.inputPower += overtoneLoudnessSmoothing * (inL * inL + inR * inR - o.inputPower);
    o.inputPeak = std::max (o.inputPeak * overtonePeakDecay, o.inputPower);
    o.outputPower += overtoneLoudnessSmoothing * (sums[0] * sums[0] + sums[1] * sums[1] - o.outputPower);
    // Only while the input plays near its recent peak, so tails and silence do not pump it up.
    if (tick && o.inputPower > 2.0e-8f && o.inputPower > 0.2f * o.inputPeak)
        o.gainTarget = overtoneGainTarget (o.inputPower, o.outputPower);
    o.outputGain += overtoneGainSmoothing * (o.gainTarget - o.outputGain);

    *outL = tanhFloat (2.0f * o.outputGain * sums[0]);
    *outR = tanhFloat (2.0f * o.outputGain * sums[1]);
}

//==============================================================================================
// Dawn: a resonant low-pass that closes on each onset or new note and opens again from dark.
void FxSlotEngine::processDawn (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept
{
    auto& d = dawn;
    const float key = sanitizeSample (keyInput);

    // 1. Onsets: a fast power jumping above the slow one.
    d.fastPower += dawnFastPower * (key * key - d.fastPower);
    d.slowPower += (d.fastPower > d.slowPower ? dawnSlowRise : dawnSlowFall) * (d.fastPower - d.slowPower);
    if (! d.dawnArmed && d.samplesSinceTrigger >= dawnShortGap && d.fastPower < 1.6f * d.slowPower)
        d.dawnArmed = true;
    if (d.fastPower < 0.05f * d.slowPower)
        d.quietSeen = true;

    // 2. New notes, as the plain note follower hears them.
    const int savedMode = ringPitchMode;
    ringPitchMode = static_cast<int> (RingPitchMode::followNotes);
    trackPitch (key, false);
    ringPitchMode = savedMode;
    if (std::abs (targetNote - d.lastDawnNote) > 0.5f)
    {
        d.lastDawnNote = targetNote;
        d.lastAnalysisCount = pitchDetector.analysisCount;
        d.newNotePending = true;
        d.confirmCount = 0;
    }

    // 3. A new note counts once four more analyses agree with it.
    bool confirmed = false;
    if (d.newNotePending && pitchDetector.analysisCount != d.lastAnalysisCount)
    {
        d.lastAnalysisCount = pitchDetector.analysisCount;
        const float f = pitchDetector.frequency;
        if (f > 0.0f && pitchDetector.confidence >= 0.85f
            && std::abs (12.0f * std::log2 (f / 440.0f) + 69.0f - lastNote) < 0.6f)
        {
            if (++d.confirmCount >= 4)
            {
                confirmed = true;
                d.newNotePending = false;
            }
        }
        else
        {
            d.newNotePending = false;
        }
    }

    // 4. Triggers.
    d.samplesSinceTrigger = std::min (d.samplesSinceTrigger + 1, dawnLongGap);
    const bool silent = d.fastPower <= 2.0e-6f;
    const bool trigger = ! silent
        && ((d.dawnArmed && d.fastPower > 4.0f * d.slowPower && d.samplesSinceTrigger >= dawnShortGap)
            || (confirmed && d.fastPower > 0.7f * d.slowPower && d.samplesSinceTrigger >= dawnLongGap)
            || (d.quietSeen && d.fastPower > 0.5f * d.slowPower && d.samplesSinceTrigger >= dawnShortGap));
    if (trigger)
    {
        d.dawnClosing = true;
        d.dawnArmed = false;
        d.quietSeen = false;
        d.samplesSinceTrigger = 0;
    }

    // 5. Opening time, free or in beats.
    if (lfoSync != d.openTimeSyncKey || ! vesmer::exactlyEqual (knobs.tone, d.openTimeToneKey)
        || (lfoSync && ! vesmer::exactlyEqual (bpm, d.openTimeBpmKey)))
    {
        d.openTimeSyncKey = lfoSync;
        d.openTimeToneKey = knobs.tone;
        d.openTimeBpmKey = bpm;
        if (lfoSync)
        {
            const auto index = static_cast<std::size_t> (std::clamp (static_cast<int> (std::round (8.0f * knobs.tone)), 0, 8));
            d.openTime = static_cast<float> (std::clamp (dawnTimeBeats[index] * 60.0 / std::max (bpm, 20.0), 0.02, 30.0));
        }
        else
        {
            d.openTime = 0.05f * std::pow (120.0f, knobs.tone);
        }
    }
    d.dawnTime += knobSmoothing * (d.openTime - d.dawnTime);

    // 6. Close fast, open over the opening time.
    if (d.dawnClosing)
    {
        d.dawnOpen -= dawnCloseStep;
        if (d.dawnOpen <= 0.0f)
        {
            d.dawnOpen = 0.0f;
            d.dawnClosing = false;
        }
    }
    else if (d.dawnOpen < 1.0f)
    {
        const float openSamples = d.dawnTime * static_cast<float> (sampleRate);
        if (! vesmer::exactlyEqual (openSamples, d.openStepSamplesKey))
        {
            d.openStepSamplesKey = openSamples;
            d.openStep = 1.0f / openSamples;
        }
        d.dawnOpen = std::min (1.0f, d.dawnOpen + d.openStep);
    }

    // 7. Cutoffs and resonance.
    if (--controlCounter <= 0)
    {
        controlCounter = 8;
        const auto rate = static_cast<float> (sampleRate);
        if (! vesmer::exactlyEqual (knobs.tune, d.baseTuneKey))
        {
            d.baseTuneKey = knobs.tune;
            d.base = 60.0f * std::pow (20.0f, knobs.tune);
        }
        if (! vesmer::exactlyEqual (knobs.feedback, d.resonanceFeedbackKey))
        {
            d.resonanceFeedbackKey = knobs.feedback;
            d.resonance = 0.7f * std::pow (14.0f, knobs.feedback);
        }
        const float sweep = smoothstep (d.dawnOpen) * 7.0f * knobs.mod;
        const std::array<float, 2> lfo { std::clamp (depthScale * lfoOutputs[0], -1.0f, 1.0f),
                                         std::clamp (depthScale * lfoOutputs[1], -1.0f, 1.0f) };
        d.damping = 1.0f / std::max (d.resonance, 0.3f);
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            float f = d.base * std::exp2 ((0.18f * lfo[ch] + 1.0f) * sweep);
            f = std::clamp (f, 30.0f, std::min (0.42f * rate, 18000.0f));
            f = std::clamp (f, 10.0f, 0.45f * rate);
            // Both stages sit at the same cutoff: one prewarp for the two.
            const double g = tptGain (f, sampleRate);
            d.saturatingCoefficients[ch] = tptCoefficientsForGain (g, d.damping);
            d.plainCoefficients[ch] = tptCoefficientsForGain (g, 1.6666666f);
        }
        const auto spread = [] (const std::array<TptCoefficients, 2>& c, float (&lanes)[3][4]) noexcept
        {
            for (std::size_t side = 0; side < 4; ++side)
            {
                lanes[0][side] = c[side % 2].a1;
                lanes[1][side] = c[side % 2].a2;
                lanes[2][side] = c[side % 2].a3;
            }
        };
        spread (d.saturatingCoefficients, d.saturatingLanes);
        spread (d.plainCoefficients, d.plainLanes);
    }

    // 8. A saturating stage, then a gentle one on its low-pass output. Both sides step together:
    // lanes (left, right) twice, the states' two halves packed into one set of lanes.
    const auto stage = [] (const float (&c)[3][4], FloatLanes states, FloatLanes x, FloatLanes& band, FloatLanes& low) noexcept
    {
        const FloatLanes s1 = states.lowerPairTwice(), s2 = states.upperPairTwice();
        band = FloatLanes::load (c[0]) * s1 + FloatLanes::load (c[1]) * (x - s2);
        low = s2 + FloatLanes::load (c[1]) * s1 + FloatLanes::load (c[2]) * (x - s2);
        const FloatLanes two = FloatLanes::splat (2.0f);
        return sanitizeLanes (FloatLanes::lowerPairs (two * band - s1, two * low - s2));
    };
    FloatLanes band, low, band2, low2;
    const FloatLanes saturated = stage (d.saturatingLanes, FloatLanes::load (d.saturating), FloatLanes::of (inL, inR, inL, inR), band, low);
    (FloatLanes::splat (1.05f) * tanhLanes (FloatLanes::splat (0.95f) * saturated)).store (d.saturating);
    stage (d.plainLanes, FloatLanes::load (d.plain), low, band2, low2).store (d.plain);

    alignas (16) float out[4];
    tanhLanes (FloatLanes::splat (1.22f) * (FloatLanes::splat (0.22f * d.damping) * band + low2)).store (out);
    *outL = out[0];
    *outR = out[1];
}

//==============================================================================================
// Endless flanger: six voices whose delays slide from eight times to an eighth of the base in an
// endless chain, each faded in and out by a sine window, so the sweep never turns around.
void FxSlotEngine::processEndlessFlanger (float direction, float inL, float inR, const FxKnobs& knobs,
                                          float* outL, float* outR) noexcept
{
    auto& e = endlessFlanger;
    const auto rate = static_cast<float> (sampleRate);

    e.sweep.update (direction, lfoRate, 0.25f, knobs.mod, sampleRate);
    const float speed = e.sweep.speed;
    e.flangerPosition += e.sweep.perSample;
    if (e.flangerPosition >= 6.0)
        e.flangerPosition -= 6.0;
    else if (e.flangerPosition < 0.0)
        e.flangerPosition += 6.0;

    e.flangerBaseDelay += knobSmoothing * (0.003f * rate * std::exp2 (-3.0f * (knobs.tune - 0.5f)) - e.flangerBaseDelay);

    if (--controlCounter <= 0)
    {
        controlCounter = 16;
        const auto p = static_cast<float> (e.flangerPosition + 16.0 * speed / sampleRate); // where the ramp will end
        // Voice k is voice k % 6 of channel k / 6: its place on the journey, then its delay's
        // octave and its sine window four voices at a time.
        alignas (16) std::array<float, 12> places {}, octaves {}, windows {};
        for (std::size_t k = 0; k < 12; ++k)
            places[k] = frac ((static_cast<float> (k % 6) + p + (k < 6 ? 0.0f : 0.5f)) / 6.0f);
        for (std::size_t k = 0; k < 12; k += 4)
        {
            const auto x = FloatLanes::load (places.data() + k);
            exp2Lanes (FloatLanes::splat (3.0f) - FloatLanes::splat (6.0f) * x).store (octaves.data() + k);
            sinLanes (FloatLanes::splat (pi) * x).store (windows.data() + k);
        }
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            std::array<float, 6> targets {};
            std::array<float, 6> weights {};
            float sum = 0.0f;
            for (std::size_t i = 0; i < 6; ++i)
            {
                targets[i] = std::max (3.0f, octaves[6 * ch + i] * e.flangerBaseDelay);
                const float s = windows[6 * ch + i];
                weights[i] = s * s;
                sum += weights[i];
            }
            const float norm = 1.0f / std::max (sum, 0.001f);
            for (std::size_t i = 0; i < 6; ++i)
            {
                auto& delay = e.delays[ch][i];
                // A voice wrapping from the shortest to the longest delay is silent there: jump.
                if (std::abs (delay - targets[i]) > 0.3f * targets[i])
                    delay = targets[i];
                e.delaySteps[ch][i] = (targets[i] - delay) / 16.0f;
                e.gainSteps[ch][i] = (weights[i] * norm - e.gains[ch][i]) / 16.0f;
            }
        }
    }

    // The twelve voices' reads taken together (each the value readCubic gives), then each
    // channel's mix in voice order, and the four curves (two writes, two outputs) at once.
    alignas (16) std::array<float, 12> reads {};
    for (std::size_t k = 0; k < 12; ++k)
        reads[k] = e.delays[k / 6][k % 6] - 1.0f;
    CubicReads<12> taps;
    taps.gatherEach ([this] (std::size_t k) -> const DelayLine& { return mainLines[k / 6]; }, reads.data());
    taps.evaluate();

    const std::array<float, 2> in { inL, inR };
    alignas (16) std::array<float, 4> curves {};
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        float sum = 0.0f;
        for (std::size_t i = 0; i < 6; ++i)
        {
            sum += e.gains[ch][i] * taps.value[6 * ch + i];
            e.delays[ch][i] += e.delaySteps[ch][i];
            e.gains[ch][i] += e.gainSteps[ch][i];
        }
        const float t = styleLowPass (e.feedbackTone[ch], sum, 2500.0f, 7.2f, knobs.tone, sampleRate);
        curves[ch] = 0.92f * knobs.feedback * t + in[ch];
        curves[2 + ch] = 1.17f * (in[ch] + t);
    }
    tanhLanes (FloatLanes::load (curves.data())).store (curves.data());
    mainLines[0].write (curves[0]);
    mainLines[1].write (curves[1]);
    *outL = curves[2];
    *outR = curves[3];
}

//==============================================================================================
// Section chorus: up to eight players, each with its own vibrato, level sway and slow and fast
// pitch drift from the random generator, so the ensemble never repeats.
void FxSlotEngine::processSectionChorus (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept
{
    auto& sc = section;
    const auto rate = static_cast<float> (sampleRate);
    mainLines[0].write (inL);
    mainLines[1].write (inR);

    if (! vesmer::exactlyEqual (knobs.mod, sc.spreadKey))
    {
        sc.spreadKey = knobs.mod;
        sc.spreadTarget = 9.5f * std::pow (std::min (knobs.mod / 0.16f, 6.25f), 0.8f);
    }
    sc.sectionTune += slowSmoothing * (knobs.tune - sc.sectionTune);
    sc.sectionSpread += slowSmoothing * (sc.spreadTarget - sc.sectionSpread);

    if (--controlCounter <= 0)
    {
        controlCounter = 16;
        const float u = 16.0f / rate;
        const float h = std::clamp (lfoRate / 0.309f, 0.25f, 4.0f);
        const float speed = std::max (h, 0.25f);
        const float v = std::exp2 (sc.sectionSpread / 1200.0f) - 1.0f;

        const float w = 3.0f * knobs.feedback + 1.0f;
        std::array<float, 4> presence {};
        float presenceSum = 0.0f;
        for (std::size_t p = 0; p < 4; ++p)
        {
            presence[p] = std::clamp (w - static_cast<float> (p), 0.0f, 1.0f);
            presenceSum += presence[p];
        }
        const float z = std::sqrt (std::max (1.0f, presenceSum));

        const float slowDepth = std::min (0.3f * v / (0.37f * speed), 0.006f);
        const float fastDepth = std::min (0.15f * v / (1.6f * speed), 0.002f);
        const float slowCoefficient = 1.0f - std::exp (-twoPi * 0.08f * speed * u);
        const float fastCoefficient = 1.0f - std::exp (-twoPi * 0.35f * speed * u);

        for (std::size_t j = 0; j < 8; ++j)
        {
            auto& pl = sc.players[j];
            const auto jf = static_cast<float> (j);
            const float vibratoRate = (frac (0.381966f * jf + 0.5f) * 1.6f + 1.0f) * 0.45f * h;
            const float levelRate = (frac (0.236068f * jf) * 2.0f + 1.0f) * 0.05f * h;
            if (! sc.sectionInitialised)
            {
                pl.vibratoPhase = twoPi * nextRandom();
                pl.levelPhase = twoPi * nextRandom();
                pl.slowTarget = pl.slow1 = pl.slow2 = 2.0f * nextRandom() - 1.0f;
            }
            pl.vibratoPhase = wrapTwoPi (pl.vibratoPhase + twoPi * vibratoRate * u);
            pl.levelPhase = wrapTwoPi (pl.levelPhase + twoPi * levelRate * u);

            if (pl.slowTicks <= 0)
            {
                pl.slowTarget = 2.0f * nextRandom() - 1.0f;
                pl.slowTicks = static_cast<int> ((2.5f + 2.5f * nextRandom()) / h / u);
            }
            --pl.slowTicks;
            if (pl.fastTicks <= 0)
            {
                pl.fastTarget = 2.0f * nextRandom() - 1.0f;
                pl.fastTicks = static_cast<int> ((0.8f + 0.8f * nextRandom()) / h / u);
            }
            --pl.fastTicks;
            pl.slow1 += slowCoefficient * (pl.slowTarget - pl.slow1);
            pl.slow2 += slowCoefficient * (pl.slow1 - pl.slow2);
            pl.fast1 += fastCoefficient * (pl.fastTarget - pl.fast1);
            pl.fast2 += fastCoefficient * (pl.fast1 - pl.fast2);

            const float vibratoDepth = std::min (0.55f * v / (twoPi * std::max (vibratoRate, 0.05f)), 0.006f);
            const float seconds = frac (0.6180339f * jf + 0.17f) * (0.024f * sc.sectionTune + 0.004f) + 0.016f
                                  + slowDepth * pl.slow2 + std::sin (pl.vibratoPhase) * vibratoDepth
                                  + fastDepth * pl.fast2;
            const float delayTarget = std::max (2.0f, seconds * rate);
            const float gainTarget = (1.0f + 0.1f * std::sin (pl.levelPhase)) * 1.35f / z * presence[j / 2];
            if (! sc.sectionInitialised)
                pl.delay = delayTarget;
            pl.delayStep = (delayTarget - pl.delay) / 16.0f;
            pl.gainStep = (gainTarget - pl.gain) / 16.0f;
        }
        sc.sectionInitialised = true;
    }

    // The eight players' reads taken together (each the value readCubic gives), then mixed in order.
    alignas (16) std::array<float, 8> delays;
    for (std::size_t j = 0; j < 8; ++j)
        delays[j] = sc.players[j].delay;
    CubicReads<8> reads;
    reads.gatherEach ([this] (std::size_t j) -> const DelayLine& { return mainLines[j & 1]; }, delays.data());
    reads.evaluate();

    float left = 0.0f, right = 0.0f;
    for (std::size_t j = 0; j < 8; ++j)
    {
        auto& pl = sc.players[j];
        const float value = pl.gain * reads.value[j];
        left += sectionPanGains.left[j] * value;
        right += sectionPanGains.right[j] * value;
        pl.delay += pl.delayStep;
        pl.gain += pl.gainStep;
    }
    *outL = tanhFloat (0.74f * styleLowPass (sc.tone[0], left, 2500.0f, 8.0f, knobs.tone, sampleRate));
    *outR = tanhFloat (0.74f * styleLowPass (sc.tone[1], right, 2500.0f, 8.0f, knobs.tone, sampleRate));
}

//==============================================================================================
// Dimension chorus: one short delay per side, swept by a triangle in opposite directions, with
// the other side mixed in anti-phase; four modes of delay, depth and speed.
void FxSlotEngine::processDimensionChorus (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept
{
    auto& dm = dimension;
    const auto rate = static_cast<float> (sampleRate);
    mainLines[0].write (inL);
    mainLines[1].write (inR);
    const auto mode = static_cast<std::size_t> (std::clamp (static_cast<int> (std::round (3.0f * knobs.tune)), 0, 3));

    const float depthCurve = std::pow (std::clamp (knobs.mod / 0.16f, 0.0f, 6.25f), 0.7f);
    dm.dimensionDelay += knobSmoothing * (dimensionDelayMs[mode] * 0.001f * rate - dm.dimensionDelay);
    dm.dimensionDepth += knobSmoothing * (depthCurve * dimensionDepthMs[mode] * 0.001f * rate - dm.dimensionDepth);
    dm.dimensionCross += knobSmoothing * (knobs.feedback - dm.dimensionCross);

    dm.dimensionPhase += static_cast<double> (lfoRate * dimensionRateScale[mode]) / sampleRate;
    dm.dimensionPhase -= std::floor (dm.dimensionPhase);
    const float m = (1.0f - 4.0f * std::abs (static_cast<float> (dm.dimensionPhase) - 0.5f)) * dm.dimensionDepth;

    const float a = mainLines[0].readCubic (std::max (2.0f, dm.dimensionDelay + m));
    const float b = mainLines[1].readCubic (std::max (2.0f, dm.dimensionDelay - m));
    const float x = 0.72f * dm.dimensionCross;
    const float yl = styleLowPass (dm.tone[0], a - x * b, 4000.0f, 4.0f, knobs.tone, sampleRate);
    const float yr = styleLowPass (dm.tone[1], b - x * a, 4000.0f, 4.0f, knobs.tone, sampleRate);
    const float level = 0.93f / std::sqrt (1.0f + x * x);
    *outL = tanhFloat (level * yl);
    *outR = tanhFloat (level * yr);
}

//==============================================================================================
// Tape chorus: an asymmetric drive into the tape, random wow under the LFO, two-tone flutter, and
// the playback head's darkening and low bump.
void FxSlotEngine::processTapeChorus (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept
{
    auto& tp = tape;
    const auto rate = static_cast<float> (sampleRate);

    const float drive = 5.0f * knobs.tune * knobs.tune + 1.0f;
    const std::array<float, 2> in { inL, inR };
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        const float x = drive * in[ch];
        mainLines[ch].write (tanhFloat (x + 0.08f * x * x) / drive);
    }

    if (--controlCounter <= 0)
    {
        controlCounter = 16;
        const float u = 16.0f / rate;
        if (tp.tapeTicks <= 0)
        {
            tp.tapeTarget = 2.0f * nextRandom() - 1.0f;
            tp.tapeTicks = static_cast<int> ((0.5f + 0.7f * nextRandom()) / u);
        }
        --tp.tapeTicks;
        tp.tapeWander[0] += tapeWanderCoefficient * (tp.tapeTarget - tp.tapeWander[0]);
        tp.tapeWander[1] += tapeWanderCoefficient * (tp.tapeWander[0] - tp.tapeWander[1]);
        tp.flutterPhase1 = wrapTwoPi (tp.flutterPhase1 + twoPi * 6.2f * u);
        tp.flutterPhase2 = wrapTwoPi (tp.flutterPhase2 + twoPi * 10.7f * u);

        const float wowCents = 14.0f * std::pow (std::clamp (knobs.mod / 0.16f, 0.0f, 6.25f), 0.85f);
        const float wowDepth = std::min ((std::exp2 (wowCents / 1200.0f) - 1.0f)
                                             / (twoPi * std::max (std::clamp (lfoRate, 0.1f, 8.0f), 0.2f)),
                                         0.012f);
        const float l0 = std::clamp (depthScale * lfoOutputs[0], -1.0f, 1.0f);
        tp.tapeWow += 0.5f * (0.65f * l0 + 0.35f * tp.tapeWander[1] - tp.tapeWow);

        const float flutterDepth = (std::exp2 ((7.0f * knobs.feedback + 0.6f) / 1200.0f) - 1.0f) / 38.95575f;
        const float el = (0.45f * std::sin (tp.flutterPhase2 + 1.3f) + std::sin (tp.flutterPhase1)) / 1.45f;
        const float er = (0.45f * std::sin (tp.flutterPhase2 + 2.1f) + std::sin (tp.flutterPhase1 + 0.4f)) / 1.45f;
        const float g = wowDepth * tp.tapeWow + wowDepth + 0.004f;
        const std::array<float, 2> targets { (el * flutterDepth + g) * rate, (er * flutterDepth + g) * rate };
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            if (vesmer::exactlyEqual (tp.delays[ch], 0.0f)) // first tick after a clear
                tp.delays[ch] = targets[ch];
            tp.delaySteps[ch] = (targets[ch] - tp.delays[ch]) / 16.0f;
        }
    }

    std::array<float, 2> out {};
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        const float r = mainLines[ch].readCubic (std::max (2.0f, tp.delays[ch]));
        tp.delays[ch] += tp.delaySteps[ch];
        const float t = styleLowPass (tp.tone2[ch], styleLowPass (tp.tone1[ch], r, 2200.0f, 7.0f, knobs.tone, sampleRate),
                                      2200.0f, 7.0f, knobs.tone, sampleRate);
        tp.headBump[ch] = sanitizeSample (tp.headBump[ch] + headBumpCoefficient * (t - tp.headBump[ch]));
        const float k = 0.28f * tp.headBump[ch] + t;
        out[ch] = tanhFloat (0.94f * (k - styleLowPass (tp.dcBlock[ch], k, 8.0f, 1.0f, 0.0f, sampleRate)));
    }
    *outL = out[0];
    *outR = out[1];
}

//==============================================================================================
// Endless phaser: eight notches spread over eight octaves glide up (or down) together, each fading
// in and out at the ends of its journey, so the sweep goes on for ever.
void FxSlotEngine::processEndlessPhaser (float direction, float inL, float inR, const FxKnobs& knobs,
                                         float* outL, float* outR) noexcept
{
    auto& ep = endlessPhaser;
    const auto rate = static_cast<float> (sampleRate);

    ep.sweep.update (direction, lfoRate, 0.25f, knobs.mod, sampleRate);
    ep.phaserPosition += ep.sweep.perSample;
    if (ep.phaserPosition >= 8.0)
        ep.phaserPosition -= 8.0;
    else if (ep.phaserPosition < 0.0)
        ep.phaserPosition += 8.0;
    ep.phaserTune += knobSmoothing * (knobs.tune - ep.phaserTune);

    if (--controlCounter <= 0)
    {
        controlCounter = 8;
        const float centre = 640.0f * std::exp2 (2.0f * (ep.phaserTune - 0.5f));
        const float q = 0.6f * std::pow (6.0f, knobs.tone);
        ep.damping = 1.0f / std::max (q, 0.3f);
        // Voice v is notch v % 8 of channel v / 8; its place on the journey, then the frequencies
        // and sine windows four voices at a time.
        alignas (16) std::array<float, 16> places {}, frequencies {}, windows {};
        for (std::size_t v = 0; v < 16; ++v)
            places[v] = frac ((static_cast<float> (v % 8) + static_cast<float> (ep.phaserPosition) + (v < 8 ? 0.0f : 0.5f)) / 8.0f);
        for (std::size_t v = 0; v < 16; v += 4)
        {
            const auto x = FloatLanes::load (places.data() + v);
            (FloatLanes::splat (centre) * exp2Lanes (FloatLanes::splat (8.0f) * (x - FloatLanes::splat (0.5f)))).store (frequencies.data() + v);
            sinLanes (FloatLanes::splat (pi) * x).store (windows.data() + v);
        }
        for (std::size_t v = 0; v < 16; ++v)
        {
            const std::size_t n = v % 8, ch = v / 8;
            const float f = frequencies[v], s = windows[v];
            const float weight = f < 0.45f * rate ? 0.97f * s * s : 0.0f;
            const auto c = tptCoefficientsRational (std::clamp (f, 10.0f, 0.45f * rate), ep.damping, sampleRate);
            ep.a1[n][ch] = c.a1;
            ep.a2[n][ch] = c.a2;
            ep.a3[n][ch] = c.a3;
            ep.depths[n][ch] = ep.damping * weight;
            ep.throughs[n][ch] = 1.0f - c.a2 * ep.depths[n][ch];
        }
    }

    // Both channels' notch chains on lanes. Each notch takes depth x band off the signal, band =
    // a1 s1 + a2 (x - s2): the same as x (1 - a2 depth) + (a2 s2 - a1 s1) depth, two steps from
    // one notch's input to the next instead of six (that chain, through the feedback, is what
    // the phaser waits on). The states step as tptStep does.
    const float g = 0.85f * knobs.feedback;
    const auto two = FloatLanes::splat (2.0f);
    auto x = FloatLanes::of (inL + g * ep.feedback[0], inR + g * ep.feedback[1], 0.0f, 0.0f);
    for (std::size_t n = 0; n < 8; ++n)
    {
        const auto s1 = FloatLanes::load (ep.s1[n].data());
        const auto s2 = FloatLanes::load (ep.s2[n].data());
        const auto a1 = FloatLanes::load (ep.a1[n].data());
        const auto a2 = FloatLanes::load (ep.a2[n].data());
        const auto u = x - s2;
        const auto band = a1 * s1 + a2 * u;
        const auto low = s2 + a2 * s1 + FloatLanes::load (ep.a3[n].data()) * u;
        sanitizeLanes (two * band - s1).store (ep.s1[n].data());
        sanitizeLanes (two * low - s2).store (ep.s2[n].data());
        x = FloatLanes::load (ep.throughs[n].data()) * x + (a2 * s2 - a1 * s1) * FloatLanes::load (ep.depths[n].data());
    }
    // The feedback and the output, all four curves at once.
    const float level = 1.46f * (1.0f - 0.45f * g);
    const auto wet = sanitizeLanes (x);
    alignas (16) std::array<float, 4> curves {};
    tanhLanes (FloatLanes::lowerPairs (wet, FloatLanes::splat (level) * wet)).store (curves.data());
    ep.feedback = { curves[0], curves[1] };
    *outL = curves[2];
    *outR = curves[3];
}

//==============================================================================================
// Vibe: a lamp driven by the LFO lights a photocell that sweeps four allpass stages; the lamp's
// and the cell's slow falls give the throb its lopsided shape.
void FxSlotEngine::processVibe (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept
{
    auto& vb = vibe;
    const auto rate = static_cast<float> (sampleRate);

    vb.sweep.update (1.0f, lfoRate, 1.0f, knobs.tune, sampleRate);
    vb.vibePhase += vb.sweep.perSample;
    if (! (vb.vibePhase >= 0.0 && vb.vibePhase < 1.0)) // within a cycle, floor would take 0 off
        vb.vibePhase -= std::floor (vb.vibePhase);
    const float body = knobs.feedback;
    const float feedbackAmount = 0.3f * body;

    if (--controlCounter <= 0)
    {
        controlCounter = 8;
        if (! vesmer::exactlyEqual (body, vb.fallBodyKey) || ! vesmer::exactlyEqual (rate, vb.fallRateKey))
        {
            vb.fallBodyKey = body;
            vb.fallRateKey = rate;
            vb.lampFall = 1.0f - std::exp (-8.0f / ((0.05f * body + 0.012f) * rate));
            vb.cellFall = 1.0f - std::exp (-8.0f / ((0.3f * body + 0.006f) * rate));
        }
        const float lampFall = vb.lampFall, cellFall = vb.cellFall;
        const float octaves = 4.5f * knobs.mod + 0.5f;
        const auto phase = static_cast<float> (vb.vibePhase);
        const std::array<float, 2> phases { wrapUnit (phase), wrapUnit (phase + 0.18f) };
        // The stages' frequencies stage by stage, both channels side by side.
        alignas (16) std::array<float, 8> frequencies {};
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            const float wave = std::clamp (depthScale * lfoWaveValue (knobs.wave, phases[ch], lfoCycleSeed), -1.0f, 1.0f);
            const float drive = std::pow (0.5f * wave + 0.5f, 1.4f);
            vb.lamp[ch] += (drive > vb.lamp[ch] ? vibeLampAttack : lampFall) * (drive - vb.lamp[ch]);
            vb.cell[ch] += (vb.lamp[ch] > vb.cell[ch] ? vibePhotocellAttack : cellFall) * (vb.lamp[ch] - vb.cell[ch]);
            const float f = 160.0f * std::exp2 (std::pow (std::max (vb.cell[ch], 0.0f), 0.8f) * octaves);
            for (std::size_t s = 0; s < 4; ++s)
                frequencies[2 * s + ch] = std::clamp (f * vibeStageRatios[s], 20.0f, 0.45f * rate);
        }
        // tan from its continued fraction where that serves (up to 0.42 of the rate), four stage
        // gains at a time; above, the library's tan.
        const auto one = FloatLanes::splat (1.0f), two = FloatLanes::splat (2.0f);
        for (std::size_t half = 0; half < 2; ++half)
        {
            const float* fs = frequencies.data() + 4 * half;
            auto g = prewarpedGainLanes (FloatLanes::load (fs), rate);
            if (! (fs[0] <= 0.42f * rate && fs[1] <= 0.42f * rate && fs[2] <= 0.42f * rate && fs[3] <= 0.42f * rate))
            {
                alignas (16) std::array<float, 4> gains {};
                g.store (gains.data());
                for (std::size_t k = 0; k < 4; ++k)
                    if (! (fs[k] <= 0.42f * rate))
                        gains[k] = static_cast<float> (std::tan (3.14159265358979323846 * static_cast<double> (fs[k]) / sampleRate));
                g = FloatLanes::load (gains.data());
            }
            const auto c = g / (g + one);
            const auto inputGain = two * c - one;
            const auto stateGain = two - two * c;
            for (std::size_t pair = 0; pair < 2; ++pair)
            {
                const std::size_t s = 2 * half + pair;
                const auto pick = [pair] (FloatLanes v) noexcept { return pair == 0 ? v : v.upperPairTwice(); };
                pick (c).storePair (vb.allpassCoefficients[s].data());
                pick (inputGain).storePair (vb.inputGains[s].data());
                pick (stateGain).storePair (vb.stateGains[s].data());
            }
        }
    }

    // Both channels' stages on lanes, then the feedback and output curves together.
    vb.vibeMix += knobSmoothing * (knobs.tone - vb.vibeMix);
    const auto in = FloatLanes::of (inL, inR, 0.0f, 0.0f);
    auto x = FloatLanes::of (inL + feedbackAmount * vb.feedback[0], inR + feedbackAmount * vb.feedback[1], 0.0f, 0.0f);
    // Each stage's output 2 lp - x, lp = c (x - state) + state, taken as (2 c - 1) x + 2 (1 - c) state:
    // two steps from one stage's output to the next instead of five.
    for (std::size_t s = 0; s < 4; ++s)
    {
        const auto state = FloatLanes::load (vb.allpassStates[s].data());
        const auto v = FloatLanes::load (vb.allpassCoefficients[s].data()) * (x - state);
        sanitizeLanes (v + state + v).store (vb.allpassStates[s].data());
        x = FloatLanes::load (vb.inputGains[s].data()) * x + FloatLanes::load (vb.stateGains[s].data()) * state;
    }
    const auto mixed = FloatLanes::splat (1.17f)
                       * ((x + in) * FloatLanes::splat (1.0f - vb.vibeMix) * FloatLanes::splat (0.5f) + FloatLanes::splat (vb.vibeMix) * x);
    alignas (16) std::array<float, 4> curves {};
    tanhLanes (FloatLanes::lowerPairs (x, mixed)).store (curves.data());
    vb.feedback = { curves[0], curves[1] };
    *outL = curves[2];
    *outR = curves[3];
}
