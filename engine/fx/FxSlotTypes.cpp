#include "fx/FxSlotEngine.h"
#include "fx/FxTypeTables.h"

#include "channel/FloatSaturation.h"
#include "primitives/FloatLanes.h"
#include "primitives/SmallAngleSinCos.h"

#include <algorithm>
#include <cmath>

// The sound of each FX type in its unstyled / Classic form. Every renderer turns one input pair
// into one wet pair from the knobs, the slot's LFO and its own states; single precision
// throughout, allocation-free, and every output ends in tanh (or in the orbit voice's tanh).

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float halfPi = 1.57079632679489661923f;
constexpr float goldenRatio = 1.618034f;

// In lanes 0 and 1: ((0 + a0) + a1) + a2 and the same of b, the order a scalar loop sums in;
// lanes 2 and 3 are left 0.
FloatLanes sumsOfThree (FloatLanes a, FloatLanes b) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    const __m128 firsts = _mm_unpacklo_ps (a.v, b.v);  // a0 b0 a1 b1
    const __m128 thirds = _mm_unpackhi_ps (a.v, b.v);  // a2 b2 a3 b3
    const __m128 sums = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_setzero_ps(), firsts), _mm_movehl_ps (firsts, firsts)), thirds);
    return { _mm_movelh_ps (sums, _mm_setzero_ps()) };
#else
    return FloatLanes::of (((0.0f + a.v[0]) + a.v[1]) + a.v[2], ((0.0f + b.v[0]) + b.v[1]) + b.v[2], 0.0f, 0.0f);
#endif
}

// Every lane set to lane k of x.
template <int k>
FloatLanes laneEverywhere (FloatLanes x) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    return { _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (k, k, k, k)) };
#else
    return FloatLanes::splat (x.v[k]);
#endif
}

inline float wrapPhase (float phase) noexcept
{
    phase -= std::floor (phase);
    return phase >= 1.0f ? 0.0f : phase;
}

// wrapPhase of a phase that has just taken a step of less than a turn: one exact subtraction
// where it passed 1, so the oscillators' phases do not wait on a floor every sample; any other
// value takes the full wrap.
inline float wrapStep (float phase) noexcept
{
    const float p = phase >= 1.0f ? phase - 1.0f : phase;
    return p > 0.0f && p < 1.0f ? p : wrapPhase (phase);
}

// e^x for |x| up to about 0.14: the Taylor polynomial of degree 5, whose own error there lies
// below float rounding, with its terms in pairs so they do not wait on one another.
inline float expOfSmall (float x) noexcept
{
    const float x2 = x * x;
    return ((1.0f + x) + x2 * (0.5f + x * (1.0f / 6.0f))) + (x2 * x2) * (1.0f / 24.0f + x * (1.0f / 120.0f));
}
} // namespace

//==============================================================================================
void FxSlotEngine::processType (int type, float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept
{
    switch (static_cast<FxType> (type))
    {
        case FxType::pingPong: processPingPong (inL, inR, knobs, outL, outR); break;
        case FxType::binaural: processBinaural (inL, inR, knobs, outL, outR); break;
        case FxType::halo: processHalo (inL, inR, knobs, outL, outR); break;
        case FxType::pump: processPump (inL, inR, knobs, outL, outR); break;
        case FxType::filter: processFilter (inL, inR, knobs, outL, outR); break;
        case FxType::ringMod: processRingMod (inL, inR, knobs, outL, outR); break;
        case FxType::choir: processChoir (inL, inR, knobs, outL, outR); break;
        case FxType::flanger: processFlanger (inL, inR, knobs, outL, outR); break;
        case FxType::chorus: processChorus (inL, inR, knobs, outL, outR); break;
        case FxType::phaser: processPhaser (inL, inR, knobs, outL, outR); break;
        case FxType::gate: case FxType::orbit3D:
        default:
            *outL = inL;
            *outR = inR;
            break;
    }
}

void FxSlotEngine::prepareTypes (double) {}

void FxSlotEngine::setTypesSampleRate() noexcept
{
    ringInverseRate = 1.0f / static_cast<float> (sampleRate);
}

void FxSlotEngine::clearTypeStates() noexcept
{
    typeStates = TypeStates {};
    feedbackState = { 0.0f, 0.0f };
    carrierPhase = 0.0f;
    ringSecondPhase = 0.0f;
    inputEnvelope = 0.0f;
}

//==============================================================================================
// Six binaural echo taps with cross feedback; each tap circles the head on its own LFO phase.
void FxSlotEngine::processPingPong (float inL, float inR, const FxKnobs& k, float* outL, float* outR) noexcept
{
    auto& st = typeStates.pingPong;
    const float rate = static_cast<float> (sampleRate);
    const float msToSamples = 0.001f * rate;

    const float c = std::clamp (2150.0f * k.toneGain, 400.0f, 16000.0f);
    const float xL = st.tone[0].processLowPass (inL, c, rate);
    const float xR = st.tone[1].processLowPass (inR, c, rate);

    const float kf = std::clamp (0.7f * k.fb, 0.0f, 0.93f);
    alignas (16) float fed[4];
    tanhLanes (FloatLanes::of ((kf * feedbackState[1] + xL) * 0.88f, (xR - kf * feedbackState[0]) * 0.88f, 0.0f, 0.0f)).store (fed);
    mainLines[0].write (fed[0]);
    mainLines[1].write (fed[1]);

    if (st.control.due())
    {
        // The targets are the positions at the run's last sample, where the glide arrives: the
        // clock's phase that far on.
        const float runEnd = lfoPhase + static_cast<float> (ControlRun::length - 1) * lfoRate / rate;
        // Each tap's two wave values (u, then v a quarter cycle behind), four at a time.
        float phases[12], seeds[12], waves[12];
        for (std::size_t i = 0; i < 6; ++i)
        {
            const float offset = fxtables::pingPongPhaseOffsets[i];
            phases[i] = runEnd - offset;
            phases[6 + i] = runEnd - offset - 0.25f;
            seeds[i] = lfoCycleSeed;
            seeds[6 + i] = lfoCycleSeed + 0.6180339f;
        }
        for (std::size_t first = 0; first < 12; first += 4)
            lfoWaveValues (k.wave, phases + first, seeds + first, waves + first, 4);
        constexpr float perStep = ControlRun::perStep;
        auto& taps = st.taps;
        auto& steps = st.tapSteps;
        for (std::size_t i = 0; i < 6; ++i)
        {
            const float u = waves[i];
            const float v = waves[6 + i];

            const float m = std::clamp (0.5f * v * k.md + 0.5f, 0.0f, 1.0f);
            const float n = 2.0f * m - 1.0f;
            const float s = std::sqrt (std::max (0.0f, 1.0f - n * n));
            const float g = fxtables::pingPongTapGains[i];
            const float signU = u >= 0.0f ? 1.0f : -1.0f;
            const float azimuth = std::clamp ((signU * 0.35f * s + 0.65f * u) * k.md * g * fxtables::pingPongTapSigns[i], -1.0f, 1.0f);
            const float elevation = std::clamp ((0.55f * g + 0.45f) * m, 0.0f, 1.0f);
            const float distance = std::clamp (0.65f * m * g, 0.0f, 1.0f);
            // The angle lies in 0 .. pi/2, where the small-angle form serves.
            float sine = 0.0f, cosine = 1.0f;
            smallAngleSinCos ((0.5f * azimuth + 0.5f) * halfPi, sine, cosine);
            const float panLeft = 0.65f * cosine + 0.35f;
            const float panRight = 0.65f * sine + 0.35f;

            if (st.control.fresh)
            {
                taps.azimuth[i] = azimuth;
                taps.elevation[i] = elevation;
                taps.distance[i] = distance;
                taps.panLeft[i] = panLeft;
                taps.panRight[i] = panRight;
            }
            steps.azimuth[i] = (azimuth - taps.azimuth[i]) * perStep;
            steps.elevation[i] = (elevation - taps.elevation[i]) * perStep;
            steps.distance[i] = (distance - taps.distance[i]) * perStep;
            steps.panLeft[i] = (panLeft - taps.panLeft[i]) * perStep;
            steps.panRight[i] = (panRight - taps.panRight[i]) * perStep;
        }
        st.control.fresh = false;
    }

    // The six taps run as voices side by side: the first four as a group of lanes, the last two as
    // a pair with both ears in one vector.
    constexpr std::size_t lanes = BinauralVoiceLanes::lanes;
    auto& taps = st.taps;
    const auto& steps = st.tapSteps;
    const auto glide = [] (float* value, const float* step) noexcept
    {
        for (std::size_t first = 0; first < 2 * lanes; first += lanes)
            (FloatLanes::load (value + first) + FloatLanes::load (step + first)).store (value + first);
    };
    glide (taps.azimuth, steps.azimuth);
    glide (taps.elevation, steps.elevation);
    glide (taps.distance, steps.distance);
    glide (taps.panLeft, steps.panLeft);
    glide (taps.panRight, steps.panRight);

    // Each tap's delay, left and right, four taps to a group of lanes; the reads go left taps 0-3,
    // right taps 0-3, then left 4-5 and right 4-5. Tap i sways by (0.4 + 0.18 i) 3.5 ms per unit
    // of slow LFO and depth, rounded as that expression rounds in float.
    alignas (16) static constexpr float sway[8] { 0.4f * 3.5f, (0.4f + 0.18f) * 3.5f, (0.4f + 0.18f * 2.0f) * 3.5f,
                                                  (0.4f + 0.18f * 3.0f) * 3.5f, (0.4f + 0.18f * 4.0f) * 3.5f,
                                                  (0.4f + 0.18f * 5.0f) * 3.5f, 0.0f, 0.0f };
    alignas (16) static constexpr float tapMs[8] { fxtables::pingPongTapMs[0], fxtables::pingPongTapMs[1],
                                                   fxtables::pingPongTapMs[2], fxtables::pingPongTapMs[3],
                                                   fxtables::pingPongTapMs[4], fxtables::pingPongTapMs[5], 1.0f, 1.0f };
    alignas (16) float tapDelays[16];
    for (std::size_t first = 0; first < 2 * lanes; first += lanes)
    {
        const FloatLanes t = min (max (FloatLanes::load (sway + first) * FloatLanes::splat (k.md) * FloatLanes::splat (lfoSlowOutput)
                                           + FloatLanes::splat (k.tuneGain) * FloatLanes::load (tapMs + first),
                                       FloatLanes::splat (1.0f)),
                                  FloatLanes::splat (1800.0f));
        const FloatLanes ms = FloatLanes::splat (msToSamples);
        (t * ms).store (tapDelays + 2 * first);
        (FloatLanes::splat (1.012f) * t * ms).store (tapDelays + 2 * first + lanes);
    }
    tapDelays[10] = tapDelays[12];
    tapDelays[11] = tapDelays[13];
    auto& reads = pingPongReads;
    for (std::size_t side = 0; side < 2; ++side)
    {
        const DelayLine& line = mainLines[side];
        if (reads.data[4 * side] != line.buffer.data() || reads.lengthIndex[4 * side] != line.length
            || ! vesmer::exactlyEqual (reads.limit[4 * side], line.directReadLimit))
        {
            reads.setLines (4 * side, 4, line);
            reads.setLines (8 + 2 * side, 2, line);
        }
    }
    // The reads come in the order the voices take them: the group's left and right inputs, then
    // the pair's.
    // Each read's line's newest index (its write position less one), as the reads would look it
    // up line by line.
    const float newestLeft = static_cast<float> (mainLines[0].writePos - 1);
    const float newestRight = static_cast<float> (mainLines[1].writePos - 1);
    alignas (16) float newest[12];
    FloatLanes::splat (newestLeft).store (newest);
    FloatLanes::splat (newestRight).store (newest + 4);
    FloatLanes::of (newestLeft, newestLeft, newestRight, newestRight).store (newest + 8);
    alignas (16) float tapReads[12], voiceL[2 * lanes], voiceR[2 * lanes];
    reads.read (newest, tapDelays, tapReads);
    processVoiceGroupAndPair (voiceLanes[0], { tapReads, tapReads + 4, taps.azimuth, taps.elevation, taps.distance, voiceL, voiceR },
                              voicePair, { tapReads + 8, tapReads + 10, taps.azimuth + lanes, taps.elevation + lanes,
                                           taps.distance + lanes, voiceL + lanes, voiceR + lanes });

    float sumL = 0.0f, sumR = 0.0f, fsL = 0.0f, fsR = 0.0f;
    for (std::size_t i = 0; i < 6; ++i)
    {
        const float hl = taps.panLeft[i] * voiceL[i];
        const float hr = taps.panRight[i] * voiceR[i];
        sumL += hl * fxtables::pingPongTapLevels[i];
        sumR += hr * fxtables::pingPongTapLevels[i];
        if (i == 2 || i == 4)
        {
            fsL += 0.5f * hl;
            fsR += 0.5f * hr;
        }
    }

    // Only the part above 110 Hz feeds back, so the echoes never pile up low end.
    feedbackState[0] = fsL - st.feedbackSplit[0].processLowPass (fsL, 110.0f, rate);
    feedbackState[1] = fsR - st.feedbackSplit[1].processLowPass (fsR, 110.0f, rate);

    alignas (16) float curved[4];
    tanhLanes (FloatLanes::of (1.18f * sumL, 1.18f * sumR, 0.0f, 0.0f)).store (curved);
    *outL = curved[0];
    *outR = curved[1];
}

//==============================================================================================
// One voice circling the head.
void FxSlotEngine::processBinaural (float inL, float inR, const FxKnobs& k, float* outL, float* outR) noexcept
{
    const float l0 = lfoOutputs[0], l1 = lfoOutputs[1];
    const float azimuth = std::clamp (l0 * k.md, -1.0f, 1.0f);
    const float elevation = std::clamp ((0.5f * l1 * k.md + 0.5f) * k.tuneGain, 0.0f, 1.0f);
    const float distance = std::clamp ((1.0f - l1) * 0.25f * k.fb, 0.0f, 1.0f);
    renderOrbitVoice (inL, inR, azimuth, elevation, distance, k, outL, outR);
}

// The voice rises and falls above the head.
void FxSlotEngine::processHalo (float inL, float inR, const FxKnobs& k, float* outL, float* outR) noexcept
{
    const float l0 = lfoOutputs[0], l1 = lfoOutputs[1];
    const float elevation = std::clamp ((0.5f * l0 * k.md + 0.5f) * k.tuneGain, 0.0f, 1.0f);
    const float azimuth = std::clamp (0.9f * l1 * k.md, -1.0f, 1.0f);
    const float distance = 0.2f * elevation * k.fb;
    renderOrbitVoice (inL, inR, azimuth, elevation, distance, k, outL, outR);
}

void FxSlotEngine::renderOrbitVoice (float inL, float inR, float azimuth, float elevation, float distance,
                                     const FxKnobs& k, float* outL, float* outR) noexcept
{
    auto& st = typeStates.orbit;
    const float rate = static_cast<float> (sampleRate);
    float vl = 0.0f, vr = 0.0f;
    voices[0].process (inL, inR, azimuth, elevation, distance, &vl, &vr);
    const float c = std::clamp (14000.0f * k.toneGain, 1200.0f, 20000.0f);
    *outL = st.tone[0].processLowPass (1.22f * vl, c, rate);
    *outR = st.tone[1].processLowPass (1.22f * vr, c, rate);
}

//==============================================================================================
// LFO-shaped ducking; the band below the split ducks harder but never vanishes.
void FxSlotEngine::processPump (float inL, float inR, const FxKnobs& k, float* outL, float* outR) noexcept
{
    auto& st = typeStates.pump;
    const float rate = static_cast<float> (sampleRate);

    const float e = std::clamp (goldenRatio * k.fb, 0.4f, 4.0f);
    const float d = std::pow (std::clamp (0.5f * lfoOutputs[0] + 0.5f, 0.0f, 1.0f), e);

    const float c = std::clamp (260.0f * k.tuneGain, 80.0f, 900.0f);
    const float lowL = st.lowSplit[0].processLowPass (inL, c, rate);
    const float lowR = st.lowSplit[1].processLowPass (inR, c, rate);

    const float gh = 0.985f * d + 0.015f;
    const float gl = 0.995f * d * d + 0.005f;
    const float x = 0.08f * lfoOutputs[1] * d * k.md;

    *outL = tanhFloat (((1.0f + x) * gh * (inL - lowL) * k.toneGain + gl * lowL) * 1.28f * 1.05f);
    *outR = tanhFloat (((1.0f - x) * gh * (inR - lowR) * k.toneGain + gl * lowR) * 1.28f * 1.05f);
}

//==============================================================================================
// LFO-swept resonant filter, the right channel on a blend of both LFO outputs. Its four filters
// (a saturating state-variable sweep per side, a band-pass edge above it per side) run as lanes,
// each step in the operations and order of the single filters.
void FxSlotEngine::processFilter (float inL, float inR, const FxKnobs& k, float* outL, float* outR) noexcept
{
    auto& st = typeStates.filter;
    const float rate = static_cast<float> (sampleRate);
    const float l0 = lfoOutputs[0], l1 = lfoOutputs[1];

    const float pl = std::clamp (0.5f * l0 * k.md + 0.5f, 0.0f, 1.0f);
    const float pr = std::clamp ((0.32f * l1 + 0.85f * l0) * 0.5f * k.md + 0.5f, 0.0f, 1.0f);

    const float base = std::clamp (180.0f * k.tuneGain, 55.0f, 600.0f);
    const float fl = std::clamp (base * std::exp2 (5.36f * pl), 40.0f, 16000.0f);
    const float fr = std::clamp (base * std::exp2 (5.36f * pr), 40.0f, 16000.0f);
    const float q = std::clamp (2.85f * k.fb, 0.7f, 9.5f);

    // The gains of SvfGains::at: the sweeps floored at 30 Hz, the edges at 20 Hz (a NaN takes the
    // floor), all below 0.42 of the rate.
    FloatLanes f = FloatLanes::of (fl, fr, std::min (goldenRatio * fl, 14000.0f), std::min (goldenRatio * fr, 14000.0f));
    f = min (max (FloatLanes::of (30.0f, 30.0f, 20.0f, 20.0f), f), FloatLanes::splat (0.42f * rate));
    const float damping = 1.0f / std::max (q, 0.5f);
    const FloatLanes kd = FloatLanes::of (damping, damping, 1.0f / 3.4f, 1.0f / 3.4f);
    const FloatLanes g = prewarpedGainLanes (f, rate);
    const FloatLanes one = FloatLanes::splat (1.0f);
    const FloatLanes a1 = one / (one + g * (g + kd));
    const FloatLanes a2 = g * a1;
    const FloatLanes a3 = g * a2;

    // One trapezoidal step of the four; the sweeps' states pass through 1.05 tanh (0.95 s).
    const FloatLanes x = sanitizeLanes (FloatLanes::of (inL, inR, inL, inR));
    const FloatLanes s1 = FloatLanes::load (st.s1), s2 = FloatLanes::load (st.s2);
    const FloatLanes u = x - s2;
    const FloatLanes bp = a1 * s1 + a2 * u;
    const FloatLanes lp = s2 + a2 * s1 + a3 * u;
    const FloatLanes two = FloatLanes::splat (2.0f);
    const FloatLanes n1 = sanitizeLanes (two * bp - s1);
    const FloatLanes n2 = sanitizeLanes (two * lp - s2);
    const FloatLanes bent = FloatLanes::splat (1.05f) * fastTanhLanes (FloatLanes::splat (0.95f) * FloatLanes::lowerPairs (n1, n2));
    FloatLanes::lowerPairs (bent, n1.upperPairTwice()).store (st.s1);
    FloatLanes::upperPairs (bent, n2).store (st.s2);

    // Lanes 0 and 1: the sweeps' band, low and high outputs with the edges' band-pass beside them.
    const FloatLanes band = sanitizeLanes (bp);
    const FloatLanes low = sanitizeLanes (lp);
    const FloatLanes high = sanitizeLanes (x - kd * bp - lp);
    const FloatLanes edge = band.upperPairTwice();
    const float h = std::clamp ((k.tone - 0.5f) * 1.2f, 0.0f, 1.0f);
    const FloatLanes mix = FloatLanes::splat (0.62f) * band + FloatLanes::splat (0.78f) * low
                           + FloatLanes::splat (0.38f * k.toneGain) * edge + FloatLanes::splat (h) * high;
    // The unused lanes are set to 0, so they never take tanh's slower far form.
    alignas (16) float out[4];
    tanhLanes (mix * FloatLanes::of (1.22f, 1.22f, 0.0f, 0.0f)).store (out);
    *outL = out[0];
    *outR = out[1];
}

//==============================================================================================
// Ring modulator whose carrier is a ratio of the tracked note (the slot's pitch tracker decides
// the note: detected, quantised or fixed), with a second detuned oscillator and a resonant body.
void FxSlotEngine::processRingMod (float inL, float inR, const FxKnobs& k, float* outL, float* outR) noexcept
{
    auto& st = typeStates.ringMod;
    const float rate = static_cast<float> (sampleRate);

    const float f0 = trackPitch (keyInput, false);
    const float bloom = bloomEnvelope (keyInput);

    const float a = 0.35f * lfoOutputs[0] * k.md;
    if (! vesmer::exactlyEqual (k.tune, st.ratioTuneKey))
    {
        st.ratioTuneKey = k.tune;
        const float step = std::isfinite (k.tune) ? std::clamp (std::round (8.0f * k.tune), 0.0f, 8.0f) : 0.0f;
        st.ratio = fxtables::ringCarrierRatios[static_cast<std::size_t> (step)];
    }
    const float ratio = st.ratio;
    float fc = ratio * f0;
    fc = ! (fc >= 12.0f) ? 12.0f : std::min ({ fc, 0.25f * rate, 7000.0f }); // a NaN note lands on 12 Hz

    carrierPhase = wrapStep (carrierPhase + (1.0f + 0.018f * a) * fc * ringInverseRate);
    const float d = std::clamp (0.35f * a + 0.5f, 0.0f, 1.0f);

    if (st.control.due())
    {
        const float toneTarget = OnePoleFilter::coefficientFor (std::clamp ((2800.0f * d + 1150.0f) * k.toneGain, 300.0f, 14000.0f), rate);
        const SvfGains bodyTarget = SvfGains::at (180.0f * std::exp2 (3.2f * d), 2.8f, rate, 20.0f);
        if (st.control.fresh)
        {
            st.toneCoefficient = toneTarget;
            st.bodyGains = bodyTarget;
        }
        constexpr float perStep = ControlRun::perStep;
        st.toneStep = (toneTarget - st.toneCoefficient) * perStep;
        st.bodySteps = { (bodyTarget.a1 - st.bodyGains.a1) * perStep, (bodyTarget.a2 - st.bodyGains.a2) * perStep,
                         (bodyTarget.a3 - st.bodyGains.a3) * perStep };
        st.control.fresh = false;
    }
    st.toneCoefficient += st.toneStep;
    st.bodyGains.a1 += st.bodySteps.a1;
    st.bodyGains.a2 += st.bodySteps.a2;
    st.bodyGains.a3 += st.bodySteps.a3;

    // 1.5 to the power (d - 0.5) 0.65 as e to that times ln 1.5 (within 0.14 of zero): within
    // rounding of the library's power, and the second oscillator's phase waits far less for it.
    constexpr float lnOneAndAHalf = 0.405465108108164381978f;
    const float f2 = std::min (expOfSmall ((d - 0.5f) * 0.65f * lnOneAndAHalf) * goldenRatio * fc, 0.35f * rate);
    ringSecondPhase = wrapStep (ringSecondPhase + f2 * ringInverseRate);

    // The carrier and the second oscillator's two sides, whose phases part by 2 o radians.
    const float o = 0.2f * std::clamp (1.5f * k.mod, 0.0f, 1.5f);
    const float turns = o * (1.0f / twoPi);
    alignas (16) float sines[4];
    sineOfTurns (FloatLanes::of (carrierPhase, ringSecondPhase - turns, ringSecondPhase + turns, 0.0f)).store (sines);

    float n = sines[0];
    if (ratio <= 0.5f)
        n = 0.283808f * tanhFloatPaired (2.5f * n) + 0.72f * n; // squarer, so sub-ratios stay audible

    const float pl = sines[1];
    const float pr = 0.68f * sines[2];
    const float g2 = std::clamp (0.42f * k.md, 0.0f, 0.85f);

    const float xL = st.tone[0].stepLowPass (sanitizeSample (inL), st.toneCoefficient);
    const float xR = st.tone[1].stepLowPass (sanitizeSample (inR), st.toneCoefficient);

    const float drive = std::clamp (2.15f * k.fb, 0.5f, 4.5f);
    const float nn = (1.0f - 0.45f * g2) * n;
    const float rl = tanhFloatPaired ((0.68f * pl * g2 + nn) * xL * drive);
    const float rr = tanhFloatPaired ((pr * g2 + nn) * xR * drive);

    const float yl = tanhFloatPaired ((0.8f * st.body[0].stepBandPass (0.25f * xL + rl, st.bodyGains) + 0.72f * rl + 0.45f * xL * n) * 1.25f);
    const float yr = tanhFloatPaired ((0.8f * st.body[1].stepBandPass (0.25f * xR + rr, st.bodyGains) + 0.72f * rr + 0.45f * xR * n) * 1.25f);

    const float zl = yl - st.dcBlock[0].processLowPass (yl, 8.0f, rate);
    const float zr = yr - st.dcBlock[1].processLowPass (yr, 8.0f, rate);

    *outL = 0.65f * inL * (1.0f - bloom) + bloom * zl;
    *outR = 0.65f * inR * (1.0f - bloom) + bloom * zr;
}

//==============================================================================================
// Three voices at golden-ratio delays, sung through the formants of a vowel.
void FxSlotEngine::processChoir (float inL, float inR, const FxKnobs& k, float* outL, float* outR) noexcept
{
    auto& st = typeStates.choir;
    const float rate = static_cast<float> (sampleRate);
    const float l0 = lfoOutputs[0], l1 = lfoOutputs[1];

    const float kf = std::clamp ((k.feedback - 0.5f) * 1.1f, 0.0f, 0.78f);
    alignas (16) float fed[4];
    tanhLanes (FloatLanes::of (kf * feedbackState[1] + inL, inR - kf * feedbackState[0], 0.0f, 0.0f)).store (fed);
    mainLines[0].write (fed[0]);
    mainLines[1].write (fed[1]);

    const float baseMs = (std::clamp (0.5f * lfoSlowOutput * k.md + 0.5f, 0.0f, 1.0f) * 16.0f + 26.0f) * k.tuneGain;
    // The three voices run side by side; the fourth lane stays silent. Each voice's delay is the
    // one before it times the golden ratio, rounded step by step as a running product rounds.
    const float secondMs = baseMs * goldenRatio;
    const FloatLanes delayMs = FloatLanes::of (baseMs, secondMs, secondMs * goldenRatio, baseMs);
    const FloatLanes delays = min (max (delayMs * FloatLanes::splat (0.001f) * FloatLanes::splat (rate), FloatLanes::splat (8.0f)),
                                   FloatLanes::splat (1.8f * rate));
    const float sway = 0.6f * l1 * k.md + 0.4f;
    const FloatLanes one = FloatLanes::splat (1.0f), zero = FloatLanes::splat (0.0f);
    const FloatLanes azimuth = min (max (FloatLanes::splat (sway) * FloatLanes::of (0.62f, -0.62f, 0.62f, 0.0f), zero - one), one);
    const FloatLanes elevation
        = min (max (FloatLanes::splat (0.2f * l0 * k.md) + FloatLanes::of (0.0f, 0.25f, 0.5f, 0.0f) + FloatLanes::splat (0.22f), zero), one);
    for (std::size_t side = 0; side < 2; ++side)
    {
        const DelayLine& line = mainLines[side];
        MovingReads<4>& r = st.reads[side];
        if (r.data[0] != line.buffer.data() || r.lengthIndex[0] != line.length
            || ! vesmer::exactlyEqual (r.limit[0], line.directReadLimit))
            r.setLines (0, 4, line);
    }
    const FloatLanes sung = FloatLanes::of (1.0f, 1.0f, 1.0f, 0.0f);
    const FloatLanes voiceInL = sung * st.reads[0].readLanes (delays);
    const FloatLanes voiceInR = sung * st.reads[1].readLanes (FloatLanes::splat (1.013f) * delays);

    const std::size_t vowel = k.tone < 0.125f ? 0 : k.tone < 0.375f ? 1 : k.tone < 0.625f ? 2 : k.tone < 0.875f ? 3 : 4;
    if (st.control.due())
    {
        const float shifts[2] { std::exp2 (0.12f * k.md * l0), 1.02f * std::exp2 (0.12f * k.md * l1) };
        const float qScale = 0.3f * k.feedback + 0.85f;
        const float formantHz[3] { fxtables::choirFormant1Hz[vowel], fxtables::choirFormant2Hz[vowel],
                                   fxtables::choirFormant3Hz[vowel] };
        const float formantQ[3] { 2.6f * qScale, 3.4f * qScale, 3.8f * qScale };
        constexpr float perStep = ControlRun::perStep;
        for (int ch = 0; ch < 2; ++ch)
        {
            ChoirFormantLanes& f = st.formants[ch];
            for (int i = 0; i < 3; ++i)
            {
                const SvfGains target = SvfGains::at (std::clamp (formantHz[i] * shifts[ch], 150.0f, 6500.0f), formantQ[i], rate, 20.0f);
                if (st.control.fresh)
                {
                    f.a1[i] = target.a1;
                    f.a2[i] = target.a2;
                    f.a3[i] = target.a3;
                }
                f.step1[i] = (target.a1 - f.a1[i]) * perStep;
                f.step2[i] = (target.a2 - f.a2[i]) * perStep;
                f.step3[i] = (target.a3 - f.a3[i]) * perStep;
            }
        }
        st.control.fresh = false;
    }

    // Each side's three formants side by side. Their band outputs are a1 s1 + a2 (x - s2) for the
    // side's voice sum x: the part the states give and the slope on x are summed with the vowel's
    // weights before the voices run, so only x's own term is left to add once they have.
    const FloatLanes weights = FloatLanes::of (fxtables::choirFormant1Gains[vowel], fxtables::choirFormant2Gains[vowel],
                                               fxtables::choirFormant3Gains[vowel], 0.0f);
    FloatLanes a1[2], a2[2], a3[2], s1[2], s2[2], offsets[2], slopes[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        ChoirFormantLanes& f = st.formants[ch];
        a1[ch] = FloatLanes::load (f.a1) + FloatLanes::load (f.step1);
        a2[ch] = FloatLanes::load (f.a2) + FloatLanes::load (f.step2);
        a3[ch] = FloatLanes::load (f.a3) + FloatLanes::load (f.step3);
        a1[ch].store (f.a1);
        a2[ch].store (f.a2);
        a3[ch].store (f.a3);
        s1[ch] = FloatLanes::load (f.state1);
        s2[ch] = FloatLanes::load (f.state2);
        offsets[ch] = weights * (a1[ch] * s1[ch] - a2[ch] * s2[ch]);
        slopes[ch] = weights * a2[ch];
    }
    const FloatLanes formantOffset = FloatLanes::splat (0.78f) * sumsOfThree (offsets[0], offsets[1]);
    const FloatLanes formantSlope = FloatLanes::splat (0.78f) * sumsOfThree (slopes[0], slopes[1]) + FloatLanes::splat (0.48f);

    FloatLanes voiceL, voiceR;
    voiceLanes[0].processClose (voiceInL, voiceInR, azimuth, elevation, 3, voiceL, voiceR);
    const FloatLanes voiceWeights = FloatLanes::of (fxtables::choirVoiceWeights[0], fxtables::choirVoiceWeights[1],
                                                    fxtables::choirVoiceWeights[2], 0.0f);
    const FloatLanes sums = sumsOfThree (voiceWeights * voiceL, voiceWeights * voiceR);
    sums.storePair (feedbackState.data());

    alignas (16) float wet[4];
    tanhLanes (formantOffset + formantSlope * sums).store (wet);
    *outL = wet[0];
    *outR = wet[1];

    // The formants' states step on with the voice sums.
    const FloatLanes two = FloatLanes::splat (2.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        ChoirFormantLanes& f = st.formants[ch];
        const FloatLanes u = sanitizeLanes (ch == 0 ? laneEverywhere<0> (sums) : laneEverywhere<1> (sums)) - s2[ch];
        const FloatLanes bp = a1[ch] * s1[ch] + a2[ch] * u;
        const FloatLanes lp = s2[ch] + a2[ch] * s1[ch] + a3[ch] * u;
        sanitizeLanes (two * bp - s1[ch]).store (f.state1);
        sanitizeLanes (two * lp - s2[ch]).store (f.state2);
    }
}

//==============================================================================================
// Four-tap stereo flanger with signed feedback (negative below feedback 0.15).
void FxSlotEngine::processFlanger (float inL, float inR, const FxKnobs& k, float* outL, float* outR) noexcept
{
    auto& st = typeStates.flanger;
    const float rate = static_cast<float> (sampleRate);
    const float msToSamples = 0.001f * rate;
    const float fbL = feedbackState[0], fbR = feedbackState[1];

    const float p = std::clamp ((k.feedback - 0.15f) * 1.15f, -0.88f, 0.88f);
    mainLines[0].write (tanhFloat (((0.28f * fbR + 0.72f * fbL) * p + inL) * 0.9f));
    mainLines[1].write (tanhFloat (((0.28f * fbL - 0.72f * fbR) * p + inR) * 0.9f));

    const float g = std::clamp (2.15f * k.tuneGain, 0.45f, 9.5f);
    const float c0 = mainLines[0].readCubic (g * msToSamples);
    const float c1 = mainLines[1].readCubic (1.018f * g * msToSamples);

    const float mi = 0.25f * std::cos (twoPi * lfoPhase) + 0.75f * lfoOutputs[1];
    const float mj = 0.25f * std::sin (twoPi * lfoPhase) + 0.75f * lfoOutputs[0];
    const float dep = std::clamp (1.95f * k.md, 0.05f, 6.5f);

    const float ta = std::clamp (g + mj * dep, 0.12f, 18.0f);
    const float tb = std::clamp (1.018f * g - mi * dep, 0.12f, 18.0f);
    const float tc = std::clamp (0.618f * mi * dep + goldenRatio * g, 0.2f, 24.0f);
    const float td = std::clamp (goldenRatio * g - 0.618f * mj * dep, 0.2f, 24.0f);

    const float a = mainLines[0].readCubic (ta * msToSamples);
    const float b = mainLines[1].readCubic (tb * msToSamples);
    const float c = mainLines[0].readCubic (tc * msToSamples);
    const float e = mainLines[1].readCubic (td * msToSamples);

    const float sl = 0.34f * c + 0.68f * a + 0.58f * c0 - 0.18f * b;
    const float sr = 0.34f * e + 0.68f * b + 0.58f * c1 - 0.18f * a;

    const float ct = std::clamp (9200.0f * k.toneGain, 1800.0f, 19500.0f);
    const float yl = st.tone[0].processLowPass (sl, ct, rate);
    const float yr = st.tone[1].processLowPass (sr, ct, rate);

    const float ch = std::clamp (95.0f / std::max (k.toneGain, 0.4f), 35.0f, 420.0f);
    feedbackState[0] = yl - st.feedbackSplit[0].processLowPass (yl, ch, rate);
    feedbackState[1] = yr - st.feedbackSplit[1].processLowPass (yr, ch, rate);

    *outL = tanhFloat (1.08f * yl);
    *outR = tanhFloat (1.08f * yr);
}

//==============================================================================================
// Three LFO-driven voices whose sweep deepens with the input level, a 5.58 Hz shimmer and a
// touch of binaural voice.
void FxSlotEngine::processChorus (float inL, float inR, const FxKnobs& k, float* outL, float* outR) noexcept
{
    const ChorusSettings settings = chorusSettings (k);
    const ChorusFront front = chorusFront (inL, inR, k, settings);
    alignas (16) float drive[4];
    tanhLanes (chorusPush (inL, inR, front.level, settings)).store (drive);
    mainLines[0].write (drive[0]);
    mainLines[1].write (drive[1]);
    alignas (16) float out[4];
    tanhLanes (chorusBack (chorusReads (front.delays), front, settings)).store (out);
    *outL = out[0];
    *outR = out[1];
}

FxSlotEngine::ChorusSettings FxSlotEngine::chorusSettings (const FxKnobs& k) noexcept
{
    auto& st = typeStates.chorus;
    ChorusSettings s;
    s.rate = static_cast<float> (sampleRate);
    s.msToSamples = 0.001f * s.rate;
    s.shimmerStep = 5.58f / s.rate;
    s.sweepScale = std::clamp (k.mod / 0.16f, 0.05f, 3.2f);
    s.shimmerDepth = (0.6f * k.fb + 0.4f) * 0.38f * s.sweepScale;
    s.feedback = std::clamp (0.34f * k.fb, 0.0f, 0.84f);
    s.toneFrequency = std::clamp (5800.0f * k.toneGain, 1400.0f, 16500.0f);
    const float base = 7.8f * k.tuneGain;
    s.bases = FloatLanes::of (base, 1.038f * base, 1.118f * base, 1.118f * base);
    s.splitCoefficients = FloatLanes::of (st.feedbackSplit[0].coefficientAt (75.0f, s.rate),
                                          st.feedbackSplit[1].coefficientAt (75.0f, s.rate), 0.0f, 0.0f);
    s.dcCoefficients = FloatLanes::of (st.dcBlock[0].coefficientAt (5.0f, s.rate), st.dcBlock[1].coefficientAt (5.0f, s.rate), 0.0f, 0.0f);
    return s;
}

FxSlotEngine::ChorusFront FxSlotEngine::chorusFront (float inL, float inR, const FxKnobs& k, const ChorusSettings& settings) noexcept
{
    auto& st = typeStates.chorus;
    const float rate = settings.rate;
    const auto splat = FloatLanes::splat;

    // The follower picks its rise or fall speed by index: a branch there would follow the
    // waveform and be mispredicted often.
    static constexpr float followSpeeds[2] { 0.0006f, 0.015f };
    const float level = 0.5f * (std::fabs (inL) + std::fabs (inR));
    inputEnvelope += (level - inputEnvelope) * followSpeeds[level > inputEnvelope ? 1 : 0];
    const float e = inputEnvelope;

    // The shimmer borrows the ring modulator's carrier phase.
    carrierPhase += settings.shimmerStep;
    if (carrierPhase >= 1.0f)
        carrierPhase -= 1.0f;

    if (st.control.due())
    {
        constexpr float runLength = static_cast<float> (ControlRun::length - 1);
        const float shimmerEnd = carrierPhase + runLength * 5.58f / rate;
        const float lfoEnd = lfoPhase + runLength * lfoRate / rate;
        float phases[3], seeds[3], sines[3], waves[3], sweep[3], shimmer[3];
        for (std::size_t j = 0; j < 3; ++j)
        {
            const float third = static_cast<float> (j) / 3.0f;
            phases[j] = wrapPhase (lfoEnd + third);
            seeds[j] = lfoCycleSeed + 0.618f * static_cast<float> (j);
            sines[j] = std::sin (twoPi * phases[j]);
            shimmer[j] = std::sin (twoPi * (shimmerEnd + third));
        }
        // The sine shape at a wrapped phase is that very sine: no need to take it twice.
        if (k.wave == 0)
            std::copy (sines, sines + 3, waves);
        else
            lfoWaveValues (k.wave, phases, seeds, waves, 3);
        for (std::size_t j = 0; j < 3; ++j)
            sweep[j] = 0.72f * waves[j] + 0.28f * sines[j];
        alignas (16) const float targets[8] { sweep[0], sweep[2], sweep[1], sweep[1], shimmer[0], shimmer[2], shimmer[1], shimmer[1] };
        for (std::size_t half = 0; half < 8; half += 4)
        {
            const FloatLanes target = FloatLanes::load (targets + half);
            if (st.control.fresh)
                target.store (st.sweeps + half);
            ((target - FloatLanes::load (st.sweeps + half)) / splat (static_cast<float> (ControlRun::length))).store (st.sweepSteps + half);
        }
        st.control.fresh = false;
    }
    const FloatLanes m = FloatLanes::load (st.sweeps) + FloatLanes::load (st.sweepSteps);
    const FloatLanes h = FloatLanes::load (st.sweeps + 4) + FloatLanes::load (st.sweepSteps + 4);
    m.store (st.sweeps);
    h.store (st.sweeps + 4);

    // The voices' delays in the reads' lanes: t0, t2, t1 and 1.024 t1.
    const float dv = (std::min (0.85f * e, 0.45f) + 1.0f) * 2.65f * settings.sweepScale;
    const FloatLanes t = min (max (m * splat (dv) + settings.bases + h * splat (settings.shimmerDepth), splat (0.8f)), splat (45.0f));

    ChorusFront front;
    front.delays = t * FloatLanes::of (1.0f, 1.0f, 1.0f, 1.024f) * splat (settings.msToSamples);
    front.level = std::sqrt (1.8f * e + 0.18f);
    front.azimuth = 0.38f * st.sweeps[0];
    front.elevation = 0.25f * st.sweeps[2] + 0.45f;
    return front;
}

FloatLanes FxSlotEngine::chorusPush (float inL, float inR, float r, const ChorusSettings& settings) const noexcept
{
    // Both sides' drive into their lines on lanes (left, right).
    const auto splat = FloatLanes::splat;
    const float kf = settings.feedback;
    const FloatLanes fed = FloatLanes::of (kf * feedbackState[1] + inL, inR - kf * feedbackState[0], 0.0f, 0.0f);
    const FloatLanes pushed = min (max (splat (0.55f) * fed / splat (r), splat (-2.2f)), splat (2.2f));
    return splat (0.095f) * pushed * pushed + pushed;
}

FloatLanes FxSlotEngine::chorusReads (FloatLanes delays) noexcept
{
    noteChorusLines();
    return typeStates.chorus.reads.readLanes (delays);
}

void FxSlotEngine::noteChorusLines() noexcept
{
    auto& reads = typeStates.chorus.reads;
    for (std::size_t side = 0; side < 2; ++side)
    {
        const DelayLine& line = mainLines[side];
        if (reads.data[side] != line.buffer.data() || reads.lengthIndex[side] != line.length
            || ! vesmer::exactlyEqual (reads.limit[side], line.directReadLimit))
        {
            reads.setLine (side, line);
            reads.setLine (2 + side, line);
        }
    }
}

FloatLanes FxSlotEngine::chorusBack (FloatLanes reads, const ChorusFront& front, const ChorusSettings& settings) noexcept
{
    auto& st = typeStates.chorus;
    const auto splat = FloatLanes::splat;

    alignas (16) float values[4];
    reads.store (values);
    const float a0 = values[0], b2 = values[1], a1 = values[2], b1 = values[3];
    const float xl = 0.62f * a1 + 0.88f * a0 - 0.26f * b2;
    const float xr = 0.62f * b1 + 0.88f * b2 - 0.26f * a0;

    float vl = 0.0f, vr = 0.0f;
    voices[0].process (xl, xr, front.azimuth, front.elevation, 0.05f, &vl, &vr);
    const float toneIn[2] { 0.72f * xl + 0.28f * vl, 0.72f * xr + 0.28f * vr };

    float low[2], band[2];
    processSaturatingPair (st.tone, toneIn, settings.toneFrequency, 0.92f, settings.rate, low, band);

    // Feedback split, DC block and output curve on lanes (left, right).
    const float g = 1.45f * front.level;
    const FloatLanes z = (splat (0.18f) * FloatLanes::of (band[0], band[1], 0.0f, 0.0f) + FloatLanes::of (low[0], low[1], 0.0f, 0.0f)) * splat (g);
    const FloatLanes clean = sanitizeLanes (z);
    const FloatLanes split = sanitizeLanes (FloatLanes::load (st.splitStates)
                                            + settings.splitCoefficients * (clean - FloatLanes::load (st.splitStates)));
    const FloatLanes dc = sanitizeLanes (FloatLanes::load (st.dcStates) + settings.dcCoefficients * (clean - FloatLanes::load (st.dcStates)));
    split.store (st.splitStates);
    dc.store (st.dcStates);
    alignas (16) float fed[4];
    (z - split).store (fed);
    feedbackState[0] = fed[0];
    feedbackState[1] = fed[1];
    return splat (1.12f) * (z - dc);
}

void FxSlotEngine::stepLfoAndSlowOutput (LfoStep lfo) noexcept
{
    if (lfo == LfoStep::full)
        advancePreparedLfo();
    else if (lfo == LfoStep::clock)
        advancePreparedLfoClock();
    lfoSlowOutput += lfoSlowSmoothing * (lfoOutputs[0] - lfoSlowOutput);
}

void FxSlotEngine::processChorusRun (const float* inL, const float* inR, const FxKnobs& k, float* outL, float* outR,
                                     int n, LfoStep lfo) noexcept
{
    // Everything before the reads follows the input alone, so the run's fronts come first.
    constexpr int most = ControlRun::length;
    const ChorusSettings settings = chorusSettings (k);
    ChorusFront fronts[most];
    float left[most], right[most];
    for (int j = 0; j < n; ++j)
    {
        stepLfoAndSlowOutput (lfo);
        left[j] = sanitizeSample (inL[j]);
        right[j] = sanitizeSample (inR[j]);
        fronts[j] = chorusFront (left[j], right[j], k, settings);
    }

    // The voices reach at least 0.8 ms back, so as a rule every read of the run lies in what the
    // lines held before it: then all are taken first, and the writes (which wait on the feedback)
    // go in after the run, their saturation and the outputs' four values at a time.
    noteChorusLines();
    FloatLanes reads[most];
    bool ahead = true;
    for (int j = 0; j < n && ahead; ++j)
        ahead = typeStates.chorus.reads.readLanesAhead (fronts[j].delays, j + 1, reads[j]);

    if (! ahead)
    {
        for (int j = 0; j < n; ++j)
        {
            alignas (16) float drive[4];
            tanhLanes (chorusPush (left[j], right[j], fronts[j].level, settings)).store (drive);
            mainLines[0].write (drive[0]);
            mainLines[1].write (drive[1]);
            alignas (16) float out[4];
            tanhLanes (chorusBack (chorusReads (fronts[j].delays), fronts[j], settings)).store (out);
            outL[j] = out[0];
            outR[j] = out[1];
        }
        return;
    }

    FloatLanes pushes[most + 1], wets[most + 1];
    for (int j = 0; j < n; ++j)
    {
        pushes[j] = chorusPush (left[j], right[j], fronts[j].level, settings);
        wets[j] = chorusBack (reads[j], fronts[j], settings);
    }
    pushes[n] = wets[n] = FloatLanes::splat (0.0f);
    for (int j = 0; j < n; j += 2)
    {
        alignas (16) float drive[4], out[4];
        tanhLanes (FloatLanes::lowerPairs (pushes[j], pushes[j + 1])).store (drive);
        tanhLanes (FloatLanes::lowerPairs (wets[j], wets[j + 1])).store (out);
        for (int m = 0; m < 2 && j + m < n; ++m)
        {
            mainLines[0].write (drive[2 * m]);
            mainLines[1].write (drive[2 * m + 1]);
            outL[j + m] = out[2 * m];
            outR[j + m] = out[2 * m + 1];
        }
    }
}

//==============================================================================================
// Ten allpass stages per channel, each wobbling at its own phase offset, and a resonant peak.
void FxSlotEngine::processPhaser (float inL, float inR, const FxKnobs& k, float* outL, float* outR) noexcept
{
    auto& st = typeStates.phaser;
    const float rate = static_cast<float> (sampleRate);
    const float fbL = feedbackState[0], fbR = feedbackState[1];
    const float l0 = lfoOutputs[0], l1 = lfoOutputs[1];

    const float level = 0.5f * (std::fabs (inL) + std::fabs (inR));
    inputEnvelope += (level - inputEnvelope) * (level > inputEnvelope ? 0.025f : 0.0008f);
    const float e = inputEnvelope;

    const float r = std::sqrt (1.0f + 1.6f * (fbL * fbL + fbR * fbR));
    const float n = std::clamp ((1.35f - 0.25f * k.tone) * 0.5f * k.feedback, 0.0f, 0.68f) / r;

    float xl = tanhFloat (((0.82f * fbL - 0.18f * fbR) * n + inL) * 0.9f);
    float xr = tanhFloat (((0.82f * fbR - 0.18f * fbL) * n + inR) * 0.9f);

    const float lv = 0.3f * std::min (0.85f * e, 0.45f);
    const float sl = std::clamp (l0 * k.md + lv, -1.0f, 1.0f);
    const float sr = std::clamp ((0.866f * l1 + 0.5f * l0) * k.md + lv, -1.0f, 1.0f);

    const float ml = std::clamp (std::exp2 (1.15f * sl) * k.tuneGain, 0.25f, 3.2f);
    const float mr = std::clamp (std::exp2 (1.15f * sr) * k.tuneGain, 0.25f, 3.2f);
    const float ga = std::clamp (0.21f * k.tone + 0.45f, 0.42f, 0.66f);

    const float rateScale = rate / 48000.0f;
    const float lfoAngle = twoPi * lfoPhase;
    // The stages' wobbles, four sines at a time (the project's sine of the same angles), and every
    // stage's read taken before the chain runs: a read sees only what earlier samples wrote.
    alignas (16) std::array<float, 12> angles {}, wobbles {};
    for (std::size_t i = 0; i < 10; ++i)
        angles[i] = lfoAngle + 2.3999631f * static_cast<float> (i);
    for (std::size_t i = 0; i < 12; i += 4)
        sinLanes (FloatLanes::load (angles.data() + i)).store (wobbles.data() + i);
    alignas (16) std::array<float, 20> delays {};  // left's ten stages, then right's
    for (std::size_t i = 0; i < 10; ++i)
    {
        const float w = 1.0f + 0.16f * wobbles[i];
        const float stage = fxtables::phaserStageSamples[i] * w * rateScale;
        delays[i] = std::clamp (ml * stage, 1.2f, 480.0f);
        delays[10 + i] = std::clamp (mr * stage, 1.2f, 480.0f);
    }
    CubicReads<20> reads;
    reads.gatherEach ([this] (std::size_t j) -> const DelayLine& { return phaserLines[j / 10][j % 10]; }, delays.data());
    reads.evaluate();

    float tl = 0.0f, tr = 0.0f;
    for (std::size_t i = 0; i < 10; ++i)
    {
        const float gain = (i % 2 == 0) ? ga : -ga;
        xl = phaserLines[0][i].processAllpassWithRead (xl, reads.value[i], gain);
        xr = phaserLines[1][i].processAllpassWithRead (xr, reads.value[10 + i], gain);
        if (i == 5)
        {
            tl = xl;
            tr = xr;
        }
    }

    const float mixL = 0.45f * tl + 0.55f * xl;
    const float mixR = 0.45f * tr + 0.55f * xr;
    const float yl = st.tone[0].processLowPass (mixL, 5800.0f, rate);
    const float yr = st.tone[1].processLowPass (mixR, 5800.0f, rate);
    feedbackState[0] = tanhFloat (yl - st.feedbackSplit[0].processLowPass (yl, 85.0f, rate));
    feedbackState[1] = tanhFloat (yr - st.feedbackSplit[1].processLowPass (yr, 85.0f, rate));

    const float bq = 1.1f * k.tone + 1.4f;
    const float pl = st.peak[0].processBandPass (tl, std::clamp (520.0f * std::exp2 (1.5f * sl), 180.0f, 7500.0f), bq, rate);
    const float pr = st.peak[1].processBandPass (tr, std::clamp (1.06f * 520.0f * std::exp2 (1.5f * sr), 180.0f, 7500.0f), bq, rate);
    const float bg = 0.2f * k.tone + 0.18f;

    *outL = tanhFloat (((bg * pl + mixL) * 0.72f + 0.7f * inL) * 0.98f);
    *outR = tanhFloat ((0.7f * inR + (bg * pr + mixR) * 0.72f) * 0.98f);
}
