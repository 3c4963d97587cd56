#include "channel/Panner3D.h"
#include "primitives/ExactCompare.h"
#include "primitives/SmallAngleSinCos.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float halfPi = 1.57079632679489661923f;
constexpr float sqrtTwo = 1.41421356237309504880f;

// Positions come from parameters and LFOs; a non-finite one is taken as the centre so the
// smoothed position can never turn into NaN and stay there.
inline float clampCoordinate (float v, float low, float high) noexcept
{
    if (! std::isfinite (v))
        return 0.0f;
    return std::clamp (v, low, high);
}

inline int32_t lineLength (double rate, double seconds) noexcept
{
    return std::max<int32_t> (512, 80 + static_cast<int32_t> (seconds * rate));
}

void clearFilter (StateVariableFilter& f) noexcept
{
    f.state1 = 0.0f;
    f.state2 = 0.0f;
    f.lastFrequency = -1.0f;
    f.lastQ = -1.0f;
}

void clearFilter (OnePoleFilter& f) noexcept
{
    f.state = 0.0f;
    f.lastFrequency = -1.0f;
}
} // namespace

//==============================================================================
Panner3D::Panner3D() noexcept
    : smoothing (smoothingForRate (48000.0))
{
    updateRateCoefficients();
}

float Panner3D::smoothingForRate (double rate) noexcept
{
    return static_cast<float> (1.0 - std::exp (-75.398224 / rate));
}

void Panner3D::prepare (double maxSampleRate)
{
    const double rate = std::max (maxSampleRate, 8000.0);
    delayLeft.setSize (lineLength (rate, 0.008));
    delayRight.setSize (lineLength (rate, 0.008));
    // The slowest paused stage (the elevation resonance at its lowest, about 1.6 kHz at Q 2.4)
    // decays by more than 1e-7 within 12 ms.
    restHistoryLength = std::max<int32_t> (64, static_cast<int32_t> (0.012 * rate) + 1);
    for (auto& h : restHistory)
        h.assign (static_cast<std::size_t> (restHistoryLength), 0.0f);
    setSampleRate (rate);
    reset();
}

void Panner3D::setSampleRate (double rate) noexcept
{
    // Paused stages catch up at the rate they missed their samples at.
    if (restSamples > 0)
        catchUpFromRest();
    sampleRate = std::isfinite (rate) ? std::max (rate, 8000.0) : 48000.0;
    smoothing = smoothingForRate (sampleRate);
    updateRateCoefficients();
}

void Panner3D::updateRateCoefficients() noexcept
{
    const float rate = static_cast<float> (sampleRate);
    shadowLowCoefficient = OnePoleFilter::coefficientFor (2000.0f, rate);
    backShadeCoefficient = OnePoleFilter::coefficientFor (2400.0f, rate);
    backNotchGains = SvfGains::at (4200.0f, 0.9f, rate, 20.0f);
    backBodyGains = SvfGains::at (1100.0f, 1.0f, rate, 20.0f);
    frontPresenceGains[0] = SvfGains::at (3300.0f, 1.6f, rate, 20.0f);
    frontPresenceGains[1] = SvfGains::at (3420.0f, 1.6f, rate, 20.0f);
    centreElevationGains[0] = SvfGains::at (2850.0f, 2.4f, rate, 20.0f);
    centreElevationGains[1] = SvfGains::at (1.035f * 2850.0f, 2.4f, rate, 20.0f);
    const double c = smoothing, n = ControlRun::length - 1, decay = std::pow (1.0 - c, n);
    runDecay = static_cast<float> (decay);
    runRamp = static_cast<float> (n - (1.0 - c) * (1.0 - decay) / c);
    // The shape depends on the rate: start again from the exact one where the position is.
    shape = earShapeAt (smoothX, smoothY, smoothZ, rate);
    shapeStepsLeft = 0;
    shapeValid = false;
}

void Panner3D::reset() noexcept
{
    delayLeft.clear();
    delayRight.clear();
    for (int ch = 0; ch < 2; ++ch)
    {
        clearFilter (backNotch[ch]);
        clearFilter (backBody[ch]);
        clearFilter (shadowLow[ch]);
        clearFilter (backShade[ch]);
        clearFilter (elevationPeak[ch]);
        clearFilter (frontPresence[ch]);
    }
    smoothX = smoothY = smoothZ = 0.0f;
    lastTarget = lastTargetStep = {};
    shape = earShapeAt (0.0f, 0.0f, 0.0f, static_cast<float> (sampleRate));
    shapeStepsLeft = 0;
    shapeValid = false;
    restHistoryPos = 0;
    restSamples = 0;
}

void Panner3D::catchUpFromRest() noexcept
{
    const int32_t n = std::min (restSamples, restHistoryLength);
    if (restSamples > restHistoryLength)
    {
        // Paused longer than the stages remember: start them from silence over the kept input.
        for (int ch = 0; ch < 2; ++ch)
        {
            for (auto* f : { &backNotch[ch], &backBody[ch], &frontPresence[ch], &elevationPeak[ch] })
                f->state1 = f->state2 = 0.0f;
            shadowLow[ch].state = backShade[ch].state = 0.0f;
        }
    }

    // In the centre every stage of an ear hears the same signal, with the centre's frequencies.
    int32_t pos = restHistoryPos - n;
    if (pos < 0)
        pos += restHistoryLength;
    for (int32_t k = 0; k < n; ++k)
    {
        const float in[2] { restHistory[0][static_cast<std::size_t> (pos)], restHistory[1][static_cast<std::size_t> (pos)] };
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = in[ch];
            shadowLow[ch].stepLowPass (sanitizeSample (x), shadowLowCoefficient);
            backShade[ch].stepLowPass (sanitizeSample (x), backShadeCoefficient);
            backNotch[ch].stepBandPass (x, backNotchGains);
            backBody[ch].stepBandPass (x, backBodyGains);
            frontPresence[ch].stepBandPass (x, frontPresenceGains[ch]);
            elevationPeak[ch].stepBandPass (x, centreElevationGains[ch]);
        }
        if (++pos >= restHistoryLength)
            pos = 0;
    }
    restSamples = 0;
}

Panner3D::EarShape Panner3D::earShapeAt (float x, float y, float z, float rate) noexcept
{
    // The centre skips the transcendental work.
    float theta = 0.0f, h = 0.0f, e = 1.0f, gl = 1.0f, gr = 1.0f, fe = 2850.0f;
    if (! vesmer::exactlyEqual (x, 0.0f) || ! vesmer::exactlyEqual (y, 0.0f) || ! vesmer::exactlyEqual (z, 0.0f))
    {
        // Float forms of the library's functions, each angle within the +-pi/2 the small-angle
        // form serves. The denominator stays at or above 0.0225, so the quotient is finite and
        // theta lies in [0, pi/2).
        const float ax = std::fabs (x);
        theta = atanNonNegativeFloat (ax / ((0.85f * std::fabs (y) + 0.15f) * (1.0f - 0.85f * ax)));
        float unusedCosine = 0.0f, unusedSine = 0.0f;
        smallAngleSinCos (theta, h, unusedCosine);
        smallAngleSinCos (0.85f * z, unusedSine, e);
        fe = 2850.0f * expFloat (0.559615788f * z); // 1.75^z
        const float side = x >= 0.0f ? 1.0f : -1.0f;
        const float p = (side * theta / halfPi * 0.5f + 0.5f) * halfPi;
        float sine = 0.0f, cosine = 1.0f;
        smallAngleSinCos (p, sine, cosine);
        gl = sqrtTwo * cosine;
        gr = sqrtTwo * sine;
    }

    EarShape s;
    // Interaural time difference (Woodworth) and head shadow, both for the far ear.
    const float side = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
    s.itd = side * ((h + theta) * 0.255102f * e * 0.001f * rate);
    s.shadow = side * (0.68f * e * h);
    s.gain[0] = 1.0f - h + gl * h;
    s.gain[1] = 1.0f - h + gr * h;
    s.elevation[0] = SvfGains::at (fe, 2.4f, rate, 20.0f);
    s.elevation[1] = SvfGains::at (1.035f * fe, 2.4f, rate, 20.0f);
    return s;
}

void Panner3D::updateShape (Point now, Point last, Point target) noexcept
{
    const float rate = static_cast<float> (sampleRate);
    const float x = now.x, y = now.y, z = now.z;
    if (vesmer::exactlyEqual (x, last.x) && vesmer::exactlyEqual (y, last.y) && vesmer::exactlyEqual (z, last.z))
    {
        // Holding still (the glide has landed, or its steps fall below rounding): the exact shape.
        if (! (shapeValid && vesmer::exactlyEqual (x, shapeX) && vesmer::exactlyEqual (y, shapeY) && vesmer::exactlyEqual (z, shapeZ)))
        {
            settledShape = earShapeAt (x, y, z, rate);
            shapeValid = true;
            shapeX = x;
            shapeY = y;
            shapeZ = z;
        }
        shape = settledShape;
        shapeStepsLeft = 0;
        return;
    }

    if (shapeStepsLeft == 0)
    {
        // A new run: the shape where the glide will be at the run's last sample, arrived at in
        // equal steps from the shape in use.
        shapeStepsLeft = ControlRun::length;
        shapeX = runEnd (x, target.x, lastTarget.x, lastTargetStep.x);
        shapeY = runEnd (y, target.y, lastTarget.y, lastTargetStep.y);
        shapeZ = runEnd (z, target.z, lastTarget.z, lastTargetStep.z);
        // The shape bends sharply where x or y passes 0 (the ears swap, the head's depth turns):
        // a run across either or away from it, from the last sample's position on, works its shape
        // out on every sample.
        const auto crosses = [] (float from, float to) noexcept { return (from <= 0.0f && to > 0.0f) || (from >= 0.0f && to < 0.0f); };
        shapeExactRun = crosses (last.x, shapeX) || crosses (last.y, shapeY);
        shapeValid = ! shapeExactRun;
        if (! shapeExactRun)
        {
            settledShape = earShapeAt (shapeX, shapeY, shapeZ, rate);
            constexpr float perStep = ControlRun::perStep;
            const auto stepOf = [] (float to, float from) noexcept { return (to - from) * perStep; };
            shapeStep.itd = stepOf (settledShape.itd, shape.itd);
            shapeStep.shadow = stepOf (settledShape.shadow, shape.shadow);
            for (int ch = 0; ch < 2; ++ch)
            {
                shapeStep.gain[ch] = stepOf (settledShape.gain[ch], shape.gain[ch]);
                shapeStep.elevation[ch] = { stepOf (settledShape.elevation[ch].a1, shape.elevation[ch].a1),
                                            stepOf (settledShape.elevation[ch].a2, shape.elevation[ch].a2),
                                            stepOf (settledShape.elevation[ch].a3, shape.elevation[ch].a3) };
            }
        }
    }

    --shapeStepsLeft;
    if (shapeExactRun)
    {
        shape = earShapeAt (x, y, z, rate);
        return;
    }
    if (shapeStepsLeft == 0)
    {
        shape = settledShape;
        return;
    }
    shape.itd += shapeStep.itd;
    shape.shadow += shapeStep.shadow;
    for (int ch = 0; ch < 2; ++ch)
    {
        shape.gain[ch] += shapeStep.gain[ch];
        shape.elevation[ch].a1 += shapeStep.elevation[ch].a1;
        shape.elevation[ch].a2 += shapeStep.elevation[ch].a2;
        shape.elevation[ch].a3 += shapeStep.elevation[ch].a3;
    }
}

void Panner3D::processSample (float& left, float& right, float xTarget, float yTarget, float zTarget) noexcept
{
    // Settled in the centre with a centred target: the glide would leave every coordinate at 0.
    if (restsAt (xTarget, yTarget, zTarget))
    {
        lastTarget = lastTargetStep = {};
        processAtRest (left, right);
        return;
    }

    // The glide lands on its target once within 1e-6, so a panner sent back to the centre comes to
    // rest there (under flush-to-zero its last steps would vanish near 1e-35 instead).
    const float tx = clampCoordinate (xTarget, -1.0f, 1.0f);
    const float ty = clampCoordinate (yTarget, -1.0f, 1.0f);
    const float tz = clampCoordinate (zTarget, -1.0f, 1.0f);
    const float lastX = smoothX, lastY = smoothY, lastZ = smoothZ;
    smoothX = glideStep (smoothX, tx, smoothing);
    smoothY = glideStep (smoothY, ty, smoothing);
    smoothZ = glideStep (smoothZ, tz, smoothing);
    const float x = smoothX, y = smoothY, z = smoothZ;

    // The glide has just arrived in the centre.
    if (isCentre (x, y, z) && restHistoryLength > 0)
    {
        shape = earShapeAt (0.0f, 0.0f, 0.0f, static_cast<float> (sampleRate));
        shapeStepsLeft = 0;
        shapeValid = false;
        noteTarget ({ tx, ty, tz });
        processAtRest (left, right);
        return;
    }
    if (restSamples > 0)
        catchUpFromRest();

    updateShape ({ x, y, z }, { lastX, lastY, lastZ }, { tx, ty, tz });
    noteTarget ({ tx, ty, tz });

    // Interaural time difference, the far ear delayed; both ears by at least 2 samples.
    const float itd = shape.itd;
    delayLeft.write (left);
    delayRight.write (right);
    const float readL = delayLeft.readCubic ((itd > 0.0f ? itd : 0.0f) + 2.0f);
    const float readR = delayRight.readCubic ((itd < 0.0f ? -itd : 0.0f) + 2.0f);

    // Head shadow on the far ear: the share of highs it lets through.
    const float shadow = std::fabs (shape.shadow);
    const float highs = (1.0f - shadow) / (1.0f + shadow);
    const float loL = shadowLow[0].stepLowPass (sanitizeSample (readL), shadowLowCoefficient);
    const float loR = shadowLow[1].stepLowPass (sanitizeSample (readR), shadowLowCoefficient);
    float l = loL + (shape.shadow > 0.0f ? highs : 1.0f) * (readL - loL);
    float r = loR + (shape.shadow < 0.0f ? highs : 1.0f) * (readR - loR);

    // Behind the head: duller highs, a notch-like dip and a little body.
    const float b = std::max (-y, 0.0f);
    const float f = std::max (y, 0.0f);
    const float lo2L = backShade[0].stepLowPass (sanitizeSample (l), backShadeCoefficient);
    const float lo2R = backShade[1].stepLowPass (sanitizeSample (r), backShadeCoefficient);
    l = lo2L + (1.0f - 0.4f * b) * (l - lo2L);
    r = lo2R + (1.0f - 0.4f * b) * (r - lo2R);

    l += -0.5555556f * b * backNotch[0].stepBandPass (l, backNotchGains);
    r += -0.5555556f * b * backNotch[1].stepBandPass (r, backNotchGains);
    l += 0.26f * b * backBody[0].stepBandPass (l, backBodyGains);
    r += 0.26f * b * backBody[1].stepBandPass (r, backBodyGains);

    // In front: a presence lift, slightly apart between the ears.
    l += 0.2f * f * frontPresence[0].stepBandPass (l, frontPresenceGains[0]);
    r += 0.2f * f * frontPresence[1].stepBandPass (r, frontPresenceGains[1]);

    // Elevation resonance that rises with height (and dips below ear level).
    const float k = z >= 0.0f ? 0.28f * z : 0.2f * z;
    l += k * elevationPeak[0].stepBandPass (l, shape.elevation[0]);
    r += k * elevationPeak[1].stepBandPass (r, shape.elevation[1]);

    // A little cross-feed towards the near side.
    const float cl = x < 0.0f ? 0.16f * std::fabs (x) * r : 0.0f;
    const float cr = x > 0.0f ? 0.16f * x * l : 0.0f;

    // Both ears' output curves together.
    const float v = 1.0f + 0.08f * f - 0.1f * b;
    alignas (16) float curved[4];
    tanhLanes (FloatLanes::of (0.95f * v * (shape.gain[0] * l + cl), 0.95f * v * (shape.gain[1] * r + cr), 0.0f, 0.0f)).store (curved);
    left = 1.052f * curved[0];
    right = 1.052f * curved[1];
}

//==============================================================================
BinauralOrbitVoice::BinauralOrbitVoice() noexcept
    : smoothing (smoothingForRate (48000.0))
{
}

float BinauralOrbitVoice::smoothingForRate (double rate) noexcept
{
    return static_cast<float> (1.0 - std::exp (-219.9115 / rate));
}

void BinauralOrbitVoice::prepare (double maxSampleRate)
{
    const double rate = std::max (maxSampleRate, 8000.0);
    delayLeft.setSize (lineLength (rate, 0.005));
    delayRight.setSize (lineLength (rate, 0.005));
    setSampleRate (rate);
    clear();
}

void BinauralOrbitVoice::setSampleRate (double rate) noexcept
{
    sampleRate = std::isfinite (rate) ? std::max (rate, 8000.0) : 48000.0;
    smoothing = smoothingForRate (sampleRate);
}

void BinauralOrbitVoice::clear() noexcept
{
    delayLeft.clear();
    delayRight.clear();
    clearFilters();
}

void BinauralOrbitVoice::clearFilters() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        clearFilter (shadow[ch]);
        clearFilter (pinna[ch]);
    }
    smoothAzimuth = 0.0f;
    smoothElevation = 0.3f;
    control = {};
}

BinauralOrbitVoice::EarTargets BinauralOrbitVoice::earTargets (float a, float v, float d, float rate) noexcept
{
    const float ul = std::clamp (0.85f * a + 0.25f * d, 0.0f, 1.0f);
    const float ur = std::clamp (0.25f * d - 0.85f * a, 0.0f, 1.0f);
    const float fp = 2650.0f + 1750.0f * v;
    return { { OnePoleFilter::coefficientFor (18500.0f * std::pow (0.2f, ul), rate),
               OnePoleFilter::coefficientFor (18500.0f * std::pow (0.2f, ur), rate) },
             { SvfGains::at (fp, 2.2f, rate, 20.0f), SvfGains::at (1.038f * fp, 2.2f, rate, 20.0f) } };
}

void BinauralOrbitVoice::updateEarCoefficients (float a, float v, float d) noexcept
{
    const EarTargets targets = earTargets (a, v, d, static_cast<float> (sampleRate));
    constexpr float perStep = ControlRun::perStep;
    for (int ch = 0; ch < 2; ++ch)
    {
        if (control.fresh)
        {
            shadowCoefficient[ch] = targets.shadow[ch];
            pinnaGains[ch] = targets.pinna[ch];
        }
        shadowStep[ch] = (targets.shadow[ch] - shadowCoefficient[ch]) * perStep;
        pinnaSteps[ch] = { (targets.pinna[ch].a1 - pinnaGains[ch].a1) * perStep,
                           (targets.pinna[ch].a2 - pinnaGains[ch].a2) * perStep,
                           (targets.pinna[ch].a3 - pinnaGains[ch].a3) * perStep };
    }
    control.fresh = false;
}

void BinauralOrbitVoice::process (float inL, float inR, float azimuth, float elevation, float distance,
                                  float* outL, float* outR) noexcept
{
    smoothAzimuth += smoothing * (clampCoordinate (azimuth, -1.0f, 1.0f) - smoothAzimuth);
    smoothElevation += smoothing * (clampCoordinate (elevation, 0.0f, 1.0f) - smoothElevation);
    const float a = smoothAzimuth, v = smoothElevation;
    // Callers pass 0..1; a non-finite distance would otherwise reach the output gain.
    const float d = clampCoordinate (distance, 0.0f, 1.0f);
    const float rate = static_cast<float> (sampleRate);

    // Time difference, narrowing as the voice rises.
    float elevationSine = 0.0f, elevationCosine = 1.0f;
    smallAngleSinCos (1.15f * v, elevationSine, elevationCosine);
    const float itdSamples = 0.64f * elevationCosine * 0.001f * rate;
    delayLeft.write (inL);
    delayRight.write (inR);
    const float rl = delayLeft.readCubic ((a > 0.0f ? a * itdSamples : 0.0f) + 2.0f);
    const float rr = delayRight.readCubic ((a < 0.0f ? -a * itdSamples : 0.0f) + 2.0f);

    // The far ear and distance darken, down to 3700 Hz; the pinna resonance follows elevation.
    if (control.due())
        updateEarCoefficients (a, v, d);
    for (int ch = 0; ch < 2; ++ch)
    {
        shadowCoefficient[ch] += shadowStep[ch];
        pinnaGains[ch].a1 += pinnaSteps[ch].a1;
        pinnaGains[ch].a2 += pinnaSteps[ch].a2;
        pinnaGains[ch].a3 += pinnaSteps[ch].a3;
    }
    const float sl = shadow[0].stepLowPass (sanitizeSample (rl), shadowCoefficient[0]);
    const float sr = shadow[1].stepLowPass (sanitizeSample (rr), shadowCoefficient[1]);
    const float g = 0.18f * v + 0.14f;
    const float el = sl + g * pinna[0].stepBandPass (sl, pinnaGains[0]);
    const float er = sr + g * pinna[1].stepBandPass (sr, pinnaGains[1]);

    float panSine = 0.0f, panCosine = 1.0f;
    smallAngleSinCos ((0.5f * a + 0.5f) * halfPi, panSine, panCosine);
    const float c = 0.16f * (1.0f - 0.4f * std::fabs (a));
    const float dg = 1.0f / (1.0f + 0.28f * d);
    *outL = dg * tanhFloat (1.08f * (panCosine * el + c * er));
    *outR = dg * tanhFloat (1.08f * (panSine * er + c * el));
}

//==============================================================================
namespace
{
// clampCoordinate on every lane.
inline FloatLanes clampCoordinateLanes (FloatLanes v, float low, float high) noexcept
{
    return min (max (finiteOrZero (v), FloatLanes::splat (low)), FloatLanes::splat (high));
}

// x in the lanes where a < b, 0 in the others.
inline FloatLanes whereLess (FloatLanes a, FloatLanes b, FloatLanes x) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    return { _mm_and_ps (_mm_cmplt_ps (a.v, b.v), x.v) };
#else
    FloatLanes r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = a.v[k] < b.v[k] ? x.v[k] : 0.0f;
    return r;
#endif
}

// One cubic read per lane at position p (each lane's own line, lane j's starting j x stride
// along; position k of a line at k + 1, its last position also before its first and its first two
// also after its last): readCubic's points and fraction, with cubicInterpolate's operations in its
// order, so each lane equals the line's own read.
inline FloatLanes cubicReadLanes (const float* lines, std::size_t stride, FloatLanes p) noexcept
{
    alignas (16) int32_t whole[BinauralVoiceLanes::lanes];
    FloatLanes t;
#if VESMER_FLOAT_LANES_SSE2
    const __m128i i = _mm_cvttps_epi32 (p.v);
    _mm_store_si128 (reinterpret_cast<__m128i*> (whole), i);
    t = p - FloatLanes { _mm_cvtepi32_ps (i) };
#else
    alignas (16) float fraction[BinauralVoiceLanes::lanes];
    for (int lane = 0; lane < BinauralVoiceLanes::lanes; ++lane)
    {
        whole[lane] = static_cast<int32_t> (p[lane]);
        fraction[lane] = p[lane] - static_cast<float> (whole[lane]);
    }
    t = FloatLanes::load (fraction);
#endif
    FloatLanes y0 = FloatLanes::load (lines + whole[0]);
    FloatLanes y1 = FloatLanes::load (lines + stride + whole[1]);
    FloatLanes y2 = FloatLanes::load (lines + 2 * stride + whole[2]);
    FloatLanes y3 = FloatLanes::load (lines + 3 * stride + whole[3]);
    transposeLanes (y0, y1, y2, y3); // now y0 .. y3 hold every lane's first .. fourth point
    const FloatLanes half = FloatLanes::splat (0.5f);
    const FloatLanes c1 = half * (y2 - y0);
    const FloatLanes c2 = y0 - FloatLanes::splat (2.5f) * y1 + FloatLanes::splat (2.0f) * y2 - half * y3;
    const FloatLanes c3 = FloatLanes::splat (1.5f) * (y1 - y2) + half * (y3 - y0);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

// sanitizeLanes of a value that cannot be NaN or infinite (finite operands within +-8 and finite
// gains, so nothing comes near overflow): only the clamp to +-8 is left to do.
inline FloatLanes clampFiniteLanes (FloatLanes x) noexcept
{
    return min (max (x, FloatLanes::splat (-8.0f)), FloatLanes::splat (8.0f));
}

// StateVariableFilter::stepBandPass on every lane, in its operations and order, for an input
// already finite and within +-8 (so its own sanitising would leave it as it is).
inline FloatLanes stepBandPassLanes (FloatLanes x, float* state1, float* state2, FloatLanes a1, FloatLanes a2,
                                     FloatLanes a3) noexcept
{
    const FloatLanes two = FloatLanes::splat (2.0f);
    const FloatLanes s1 = FloatLanes::load (state1);
    const FloatLanes s2 = FloatLanes::load (state2);
    const FloatLanes u = x - s2;
    const FloatLanes bp = a1 * s1 + a2 * u;
    const FloatLanes lp = s2 + a2 * s1 + a3 * u;
    clampFiniteLanes (two * bp - s1).store (state1);
    clampFiniteLanes (two * lp - s2).store (state2);
    return clampFiniteLanes (bp);
}
} // namespace

BinauralVoiceLanes::BinauralVoiceLanes() noexcept
    : smoothing (BinauralOrbitVoice::smoothingForRate (48000.0))
{
    clear();
}

void BinauralVoiceLanes::prepare (double maxSampleRate)
{
    const double rate = std::max (maxSampleRate, 8000.0);
    lineLength = ::lineLength (rate, 0.005);
    for (auto& line : lines)
        line.assign (static_cast<std::size_t> (lineLength + 3) * lanes, 0.0f);
    setSampleRate (rate);
    clear();
}

void BinauralVoiceLanes::setSampleRate (double rate) noexcept
{
    sampleRate = std::isfinite (rate) ? std::max (rate, 8000.0) : 48000.0;
    smoothing = BinauralOrbitVoice::smoothingForRate (sampleRate);
}

void BinauralVoiceLanes::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writePos = 0;
    for (auto& ear : ears)
        for (int lane = 0; lane < lanes; ++lane)
            ear.shadowState[lane] = ear.pinnaState1[lane] = ear.pinnaState2[lane] = 0.0f;
    for (int lane = 0; lane < lanes; ++lane)
    {
        smoothAzimuth[lane] = 0.0f;
        smoothElevation[lane] = 0.3f;
    }
    control = {};
}

namespace
{
// Each lane's sample, sanitised, into its own line at writePos (the lanes' layout above, the wrap
// copies included).
inline void writeLaneLines (float* line, std::size_t stride, int32_t writePos, int32_t lineLength, FloatLanes x) noexcept
{
    alignas (16) float written[BinauralVoiceLanes::lanes];
    sanitizeLanes (x).store (written);
    for (std::size_t lane = 0; lane < BinauralVoiceLanes::lanes; ++lane)
        line[lane * stride + static_cast<std::size_t> (writePos) + 1] = written[lane];
    // The copies round the ends, needed only at the first two and the last position.
    if (writePos == lineLength - 1 || writePos < 2)
    {
        const int32_t copyAt = writePos < 2 ? lineLength + 1 + writePos : 0;
        for (std::size_t lane = 0; lane < BinauralVoiceLanes::lanes; ++lane)
            line[lane * stride + static_cast<std::size_t> (copyAt)] = written[lane];
    }
}

// Each lane's read as DelayLine::readCubic finds it, at a delay within 2 .. 33 samples (far inside
// the line), newestPos being the next write position less one: the position before it, wrapped
// once.
inline FloatLanes readLaneLines (const float* line, std::size_t stride, int32_t newestPos, int32_t lineLength,
                                 FloatLanes delay) noexcept
{
    const FloatLanes zero = FloatLanes::splat (0.0f);
    const FloatLanes length = FloatLanes::splat (static_cast<float> (lineLength));
    FloatLanes p = FloatLanes::splat (static_cast<float> (newestPos)) - delay;
    p = p + whereLess (p, zero, length);
    p = whereLess (p, length, p); // a position rounded up to the length starts over at 0
    return cubicReadLanes (line, stride, p);
}

// The time difference's reach in samples, narrowing as the voice rises to smoothed elevation v.
inline FloatLanes timeDifferenceAt (FloatLanes v, float rate) noexcept
{
    FloatLanes elevationSine, elevationCosine;
    smallAngleSinCos (FloatLanes::splat (1.15f) * v, elevationSine, elevationCosine);
    return FloatLanes::splat (0.64f) * elevationCosine * FloatLanes::splat (0.001f) * FloatLanes::splat (rate);
}

// A control tick's ear coefficients for one lane: the targets the glide arrives at in the run's
// steps (taken at once on the first tick).
inline void setEarTargets (BinauralVoiceLanes::Ear& ear, int lane, float shadow, const SvfGains& pinna, bool fresh) noexcept
{
    constexpr float perStep = ControlRun::perStep;
    if (fresh)
    {
        ear.shadowCoefficient[lane] = shadow;
        ear.pinnaA1[lane] = pinna.a1;
        ear.pinnaA2[lane] = pinna.a2;
        ear.pinnaA3[lane] = pinna.a3;
    }
    ear.shadowStep[lane] = (shadow - ear.shadowCoefficient[lane]) * perStep;
    ear.pinnaStep1[lane] = (pinna.a1 - ear.pinnaA1[lane]) * perStep;
    ear.pinnaStep2[lane] = (pinna.a2 - ear.pinnaA2[lane]) * perStep;
    ear.pinnaStep3[lane] = (pinna.a3 - ear.pinnaA3[lane]) * perStep;
}

// The ear filters of a vector of ears: their coefficients one glide step on, the far ear's and
// distance's shadow low-pass over the read, then the pinna resonance at gain g added.
inline FloatLanes stepEarFilters (BinauralVoiceLanes::Ear& e, FloatLanes read, FloatLanes g) noexcept
{
    const FloatLanes c = FloatLanes::load (e.shadowCoefficient) + FloatLanes::load (e.shadowStep);
    const FloatLanes a1 = FloatLanes::load (e.pinnaA1) + FloatLanes::load (e.pinnaStep1);
    const FloatLanes a2 = FloatLanes::load (e.pinnaA2) + FloatLanes::load (e.pinnaStep2);
    const FloatLanes a3 = FloatLanes::load (e.pinnaA3) + FloatLanes::load (e.pinnaStep3);
    c.store (e.shadowCoefficient);
    a1.store (e.pinnaA1);
    a2.store (e.pinnaA2);
    a3.store (e.pinnaA3);

    // The lines hold sanitised samples and the filters' states stay within +-8, so every value
    // here is finite: only the clamps of sanitising are left.
    const FloatLanes state = FloatLanes::load (e.shadowState);
    const FloatLanes x = clampFiniteLanes (read);
    const FloatLanes shadowed = clampFiniteLanes (state + c * (x - state));
    shadowed.store (e.shadowState);
    return shadowed + g * stepBandPassLanes (shadowed, e.pinnaState1, e.pinnaState2, a1, a2, a3);
}

// One glide step of each lane's smoothed azimuth and elevation towards its target (stored back),
// and the lanes' distances clamped.
struct SmoothedPosition
{
    FloatLanes a, v, d;

    SmoothedPosition (float* smoothAzimuth, float* smoothElevation, float smoothing, FloatLanes azimuth,
                      FloatLanes elevation, FloatLanes distance) noexcept
    {
        const FloatLanes smooth = FloatLanes::splat (smoothing);
        a = FloatLanes::load (smoothAzimuth);
        v = FloatLanes::load (smoothElevation);
        a = a + smooth * (clampCoordinateLanes (azimuth, -1.0f, 1.0f) - a);
        v = v + smooth * (clampCoordinateLanes (elevation, 0.0f, 1.0f) - v);
        a.store (smoothAzimuth);
        v.store (smoothElevation);
        d = clampCoordinateLanes (distance, 0.0f, 1.0f);
    }
};

// The pan's sine and cosine at smoothed azimuth a, the cross-feed and the distance gain.
struct VoiceOutput
{
    FloatLanes panSine, panCosine, crossFeed, distanceGain;

    VoiceOutput (FloatLanes a, FloatLanes d) noexcept : VoiceOutput (a)
    {
        const FloatLanes one = FloatLanes::splat (1.0f);
        distanceGain = one / (one + FloatLanes::splat (0.28f) * d);
    }

    // Voices that stay close (distance 0): the gain is 1/(1 + 0) = 1 exactly, with no divide.
    explicit VoiceOutput (FloatLanes a) noexcept
    {
        smallAngleSinCos ((FloatLanes::splat (0.5f) * a + FloatLanes::splat (0.5f)) * FloatLanes::splat (halfPi), panSine, panCosine);
        crossFeed = FloatLanes::splat (0.16f) * (FloatLanes::splat (1.0f) - FloatLanes::splat (0.4f) * abs (a));
        distanceGain = FloatLanes::splat (1.0f);
    }

    // An ear's output from its own pan gain and signal and the other ear's signal.
    FloatLanes ear (FloatLanes pan, FloatLanes own, FloatLanes other) const noexcept
    {
        return distanceGain * tanhLanes (FloatLanes::splat (1.08f) * (pan * own + crossFeed * other));
    }
};
} // namespace

namespace
{
// What a voice step works out before its ear filters: the smoothed position and distance and the
// ears' reads. The steps are split here so that two groups of voices can run side by side.
struct GroupStart
{
    FloatLanes a, v, d;
    FloatLanes reads[2];
};

inline GroupStart startGroup (BinauralVoiceLanes& g, const float* inL, const float* inR, const float* azimuth,
                              const float* elevation, const float* distance) noexcept
{
    const SmoothedPosition position (g.smoothAzimuth, g.smoothElevation, g.smoothing, FloatLanes::load (azimuth),
                                     FloatLanes::load (elevation), FloatLanes::load (distance));
    GroupStart s { position.a, position.v, position.d, { FloatLanes::splat (0.0f), FloatLanes::splat (0.0f) } };
    const FloatLanes a = s.a;

    // Time difference, narrowing as the voice rises.
    const FloatLanes itd = timeDifferenceAt (s.v, static_cast<float> (g.sampleRate));
    if (g.lineLength > 0)
    {
        const std::size_t stride = static_cast<std::size_t> (g.lineLength) + 3;
        writeLaneLines (g.lines[0].data(), stride, g.writePos, g.lineLength, FloatLanes::load (inL));
        writeLaneLines (g.lines[1].data(), stride, g.writePos, g.lineLength, FloatLanes::load (inR));
        g.writePos = g.writePos + 1 < g.lineLength ? g.writePos + 1 : 0;
        const int32_t newest = g.writePos - 1; // -1 after the wrap, as the line's read takes it

        const FloatLanes zero = FloatLanes::splat (0.0f), two = FloatLanes::splat (2.0f);
        s.reads[0] = readLaneLines (g.lines[0].data(), stride, newest, g.lineLength, whereLess (zero, a, a * itd) + two);
        s.reads[1] = readLaneLines (g.lines[1].data(), stride, newest, g.lineLength, whereLess (a, zero, (zero - a) * itd) + two);
    }
    return s;
}

inline void finishGroup (BinauralVoiceLanes& g, const GroupStart& s, float* outL, float* outR) noexcept
{
    constexpr int lanes = BinauralVoiceLanes::lanes;
    const float rate = static_cast<float> (g.sampleRate);
    if (g.control.due())
    {
        alignas (16) float dl[lanes];
        s.d.store (dl);
        for (int lane = 0; lane < lanes; ++lane)
        {
            const auto targets = BinauralOrbitVoice::earTargets (g.smoothAzimuth[lane], g.smoothElevation[lane], dl[lane], rate);
            for (int ch = 0; ch < 2; ++ch)
                setEarTargets (g.ears[ch], lane, targets.shadow[ch], targets.pinna[ch], g.control.fresh);
        }
        g.control.fresh = false;
    }

    // The far ear and distance darken; the pinna resonance follows elevation.
    const FloatLanes gain = FloatLanes::splat (0.18f) * s.v + FloatLanes::splat (0.14f);
    const FloatLanes left = stepEarFilters (g.ears[0], s.reads[0], gain);
    const FloatLanes right = stepEarFilters (g.ears[1], s.reads[1], gain);

    const VoiceOutput output (s.a, s.d);
    output.ear (output.panCosine, left, right).store (outL);
    output.ear (output.panSine, right, left).store (outR);
}

// The same split for a pair of voices.
struct PairStart
{
    FloatLanes a, v, d, read;
};

inline PairStart startPair (BinauralVoicePair& p, const float* inL, const float* inR, const float* azimuth,
                            const float* elevation, const float* distance) noexcept
{
    // Every per-voice step runs on both copies of the voice, in BinauralVoiceLanes' operations.
    const SmoothedPosition position (p.smoothAzimuth, p.smoothElevation, p.smoothing, FloatLanes::pairTwice (azimuth),
                                     FloatLanes::pairTwice (elevation), FloatLanes::pairTwice (distance));
    PairStart s { position.a, position.v, position.d, FloatLanes::splat (0.0f) };

    // The far ear's delay: a times the reach on the left lanes while a > 0, -a times it on the
    // right lanes while a < 0 (the sign flip is exact, so each equals its group's value).
    const FloatLanes itd = timeDifferenceAt (s.v, static_cast<float> (p.sampleRate));
    if (p.lineLength > 0)
    {
        const std::size_t stride = static_cast<std::size_t> (p.lineLength) + 3;
        writeLaneLines (p.lines.data(), stride, p.writePos, p.lineLength,
                        FloatLanes::lowerPairs (FloatLanes::pairTwice (inL), FloatLanes::pairTwice (inR)));
        p.writePos = p.writePos + 1 < p.lineLength ? p.writePos + 1 : 0;
        const int32_t newest = p.writePos - 1; // -1 after the wrap, as the line's read takes it

        const FloatLanes side = FloatLanes::of (1.0f, 1.0f, -1.0f, -1.0f);
        const FloatLanes towards = side * s.a;
        const FloatLanes delay = whereLess (FloatLanes::splat (0.0f), towards, towards * itd) + FloatLanes::splat (2.0f);
        s.read = readLaneLines (p.lines.data(), stride, newest, p.lineLength, delay);
    }
    return s;
}

inline void finishPair (BinauralVoicePair& p, const PairStart& s, float* outL, float* outR) noexcept
{
    constexpr int voices = BinauralVoicePair::voices;
    const float rate = static_cast<float> (p.sampleRate);
    if (p.control.due())
    {
        alignas (16) float dl[BinauralVoicePair::lanes];
        s.d.store (dl);
        for (int voice = 0; voice < voices; ++voice)
        {
            const auto targets = BinauralOrbitVoice::earTargets (p.smoothAzimuth[voice], p.smoothElevation[voice], dl[voice], rate);
            for (int ch = 0; ch < 2; ++ch)
                setEarTargets (p.ears, voice + voices * ch, targets.shadow[ch], targets.pinna[ch], p.control.fresh);
        }
        p.control.fresh = false;
    }

    const FloatLanes gain = FloatLanes::splat (0.18f) * s.v + FloatLanes::splat (0.14f);
    const FloatLanes ear = stepEarFilters (p.ears, s.read, gain);

    // Each ear with its pan gain (cosine on the left, sine on the right) and the other ear.
    const VoiceOutput output (s.a, s.d);
    const FloatLanes pan = FloatLanes::lowerPairs (output.panCosine, output.panSine);
    const FloatLanes other = FloatLanes::lowerPairs (ear.upperPairTwice(), ear);
    const FloatLanes out = output.ear (pan, ear, other);
    out.storePair (outL);
    out.upperPairTwice().storePair (outR);
}
} // namespace

void BinauralVoiceLanes::process (const float* inL, const float* inR, const float* azimuth, const float* elevation,
                                  const float* distance, float* outL, float* outR) noexcept
{
    finishGroup (*this, startGroup (*this, inL, inR, azimuth, elevation, distance), outL, outR);
}

void BinauralVoiceLanes::processClose (FloatLanes inL, FloatLanes inR, FloatLanes azimuth, FloatLanes elevation, int voices,
                                       FloatLanes& outL, FloatLanes& outR) noexcept
{
    const FloatLanes zero = FloatLanes::splat (0.0f);
    const SmoothedPosition position (smoothAzimuth, smoothElevation, smoothing, azimuth, elevation, zero);
    const FloatLanes a = position.a, v = position.v;
    const float rate = static_cast<float> (sampleRate);

    const FloatLanes itd = timeDifferenceAt (v, rate);
    FloatLanes reads[2] { zero, zero };
    if (lineLength > 0)
    {
        const std::size_t stride = static_cast<std::size_t> (lineLength) + 3;
        writeLaneLines (lines[0].data(), stride, writePos, lineLength, inL);
        writeLaneLines (lines[1].data(), stride, writePos, lineLength, inR);
        writePos = writePos + 1 < lineLength ? writePos + 1 : 0;
        const int32_t newest = writePos - 1;

        const FloatLanes two = FloatLanes::splat (2.0f);
        reads[0] = readLaneLines (lines[0].data(), stride, newest, lineLength, whereLess (zero, a, a * itd) + two);
        reads[1] = readLaneLines (lines[1].data(), stride, newest, lineLength, whereLess (a, zero, (zero - a) * itd) + two);
    }

    if (control.due())
    {
        for (int lane = 0; lane < std::min (voices, lanes); ++lane)
        {
            const auto targets = BinauralOrbitVoice::earTargets (smoothAzimuth[lane], smoothElevation[lane], 0.0f, rate);
            for (int ch = 0; ch < 2; ++ch)
                setEarTargets (ears[ch], lane, targets.shadow[ch], targets.pinna[ch], control.fresh);
        }
        control.fresh = false;
    }

    const FloatLanes g = FloatLanes::splat (0.18f) * v + FloatLanes::splat (0.14f);
    const FloatLanes left = stepEarFilters (ears[0], reads[0], g);
    const FloatLanes right = stepEarFilters (ears[1], reads[1], g);

    const VoiceOutput output (a);
    outL = output.ear (output.panCosine, left, right);
    outR = output.ear (output.panSine, right, left);
}

//==============================================================================
BinauralVoicePair::BinauralVoicePair() noexcept
    : smoothing (BinauralOrbitVoice::smoothingForRate (48000.0))
{
    clear();
}

void BinauralVoicePair::prepare (double maxSampleRate)
{
    const double rate = std::max (maxSampleRate, 8000.0);
    lineLength = ::lineLength (rate, 0.005);
    lines.assign (static_cast<std::size_t> (lineLength + 3) * lanes, 0.0f);
    setSampleRate (rate);
    clear();
}

void BinauralVoicePair::setSampleRate (double rate) noexcept
{
    sampleRate = std::isfinite (rate) ? std::max (rate, 8000.0) : 48000.0;
    smoothing = BinauralOrbitVoice::smoothingForRate (sampleRate);
}

void BinauralVoicePair::clear() noexcept
{
    std::fill (lines.begin(), lines.end(), 0.0f);
    writePos = 0;
    for (int lane = 0; lane < lanes; ++lane)
    {
        ears.shadowState[lane] = ears.pinnaState1[lane] = ears.pinnaState2[lane] = 0.0f;
        smoothAzimuth[lane] = 0.0f;
        smoothElevation[lane] = 0.3f;
    }
    control = {};
}

void BinauralVoicePair::process (const float* inL, const float* inR, const float* azimuth, const float* elevation,
                                 const float* distance, float* outL, float* outR) noexcept
{
    finishPair (*this, startPair (*this, inL, inR, azimuth, elevation, distance), outL, outR);
}

void processVoiceGroupAndPair (BinauralVoiceLanes& group, const VoiceInputs& groupIn, BinauralVoicePair& pair,
                               const VoiceInputs& pairIn) noexcept
{
    // Each step of the two sets of voices in turn: their chains are independent, so the steps of
    // one overlap the other's.
    const GroupStart g = startGroup (group, groupIn.inL, groupIn.inR, groupIn.azimuth, groupIn.elevation, groupIn.distance);
    const PairStart p = startPair (pair, pairIn.inL, pairIn.inR, pairIn.azimuth, pairIn.elevation, pairIn.distance);
    finishGroup (group, g, groupIn.outL, groupIn.outR);
    finishPair (pair, p, pairIn.outL, pairIn.outR);
}
