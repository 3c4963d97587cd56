#include "channel/FloatSaturation.h"
#include "firstbank/FirstBankLanes.h"
#include "firstbank/FirstBankTables.h"
#include "firstbank/FixedTaps.h"
#include "ReverbEngine.h"
#include "primitives/FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

// "1. Berry Holonomy", "2. Notre Taj of Chartres" and "3. Indigo Pine Cone".

namespace
{
// std::clamp (x, lo, hi) on every lane, for x that is never NaN.
FloatLanes clampLanes (FloatLanes x, float lo, float hi) noexcept
{
    return min (max (FloatLanes::splat (lo), x), FloatLanes::splat (hi));
}
} // namespace

void ReverbEngine::prepareBerryHolonomyBlock() noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    BerryHolonomyBlock& c = berryBlock;
    const float r = b.r, e = b.e, G = b.G;
    const float v = static_cast<float> (b.v);

    c.steerLimit = 2.5f / r;
    c.steerGain = (8.0f * v + 14.0f) * b.M1;
    c.drift[0] = 0.21f * b.M1 / r;
    c.drift[1] = 0.34f * b.M1 / r;
    c.drift[2] = 0.13f * b.M1 / r;
    c.riseStep = 8.0f / (0.06f * r);

    using Block = BerryHolonomyBlock;
    c.reads.setLines (Block::tapRead, 6, earlyLines[0]);
    c.reads.setLines (Block::tapRead + 6, 6, earlyLines[1]);
    for (std::size_t k = 0; k < 12; ++k)
    {
        c.reads.setLine (Block::allpassRead + k, diffuserLines[k]);
        c.tapRuns.setLine (k, earlyLines[k < 6 ? 0 : 1]);
        c.tapStretch.setLine (k, earlyLines[k < 6 ? 0 : 1]);
        c.loopRuns.setLine (k, diffuserLines[k]);
        c.loopStretch.setLine (k, diffuserLines[k]);
    }
    for (std::size_t l = 0; l < 8; ++l)
    {
        c.reads.setLine (Block::lateRead + l, tankLines[l]);
        c.loopRuns.setLine (Block::lateRead - Block::allpassRead + l, tankLines[l]);
        c.loopStretch.setLine (Block::lateRead - Block::allpassRead + l, tankLines[l]);
    }

    static constexpr float earlyBase[6] { 127.0f, 205.0f, 332.0f, 537.0f, 869.0f, 1406.0f };
    const float s = e * (0.32f * G + 0.68f);
    for (std::size_t k = 0; k < 6; ++k)
    {
        const float d = s * earlyBase[k];
        c.tapBase[k] = FloatLanes::splat (d);
        c.tapBase[6 + k] = FloatLanes::splat (1.038f * d);
    }

    // Early allpasses 0..3 (the first two swing with the rotation), then the late lines' allpasses,
    // which all swing with its real part.
    static constexpr float earlyAllpassBase[4] { 144.0f, 233.0f, 377.0f, 463.0f };
    static constexpr float earlyAllpassSwing[4] { 4.0f, -4.0f, 0.0f, 0.0f };
    for (std::size_t k = 0; k < 4; ++k)
    {
        c.allpassBase[k] = FloatLanes::splat (earlyAllpassBase[k]);
        c.allpassOffset[k] = FloatLanes::splat (0.0f);
        c.allpassSwing[k] = FloatLanes::splat (earlyAllpassSwing[k]);
    }
    static constexpr float lateBase[8] { 631.0f, 1021.0f, 1652.0f, 2673.0f, 787.0f, 1273.0f, 2060.0f, 3333.0f };
    const float u = e * G * (0.12f * v + 0.85f);
    const float m = e * (1.4f * v + 2.8f) * b.M2;
    for (std::size_t i = 0; i < 8; ++i)
    {
        const float sg = i < 4 ? 1.0f : -1.0f;
        c.allpassBase[4 + i] = FloatLanes::splat (17.0f * static_cast<float> (i));
        c.allpassOffset[4 + i] = FloatLanes::splat (53.0f);
        c.allpassSwing[4 + i] = FloatLanes::splat (2.5f * sg);
        c.lateLength[i] = FloatLanes::splat (u * lateBase[i]);
        c.lateSwing[i] = FloatLanes::splat (sg * m);
    }
    c.dcCoefficient = OnePoleFilter::coefficientFor (30.0f, r);
    c.prewarpScale = static_cast<float> (3.1415926535897932384626433832795 / static_cast<double> (r));
    c.highFeature = SvfGains::at (1650.0f, 1.0f, r, 20.0f);
    c.lowFeature = SvfGains::at (340.0f, 1.0f, r, 20.0f);
}

void ReverbEngine::stepBerryModes (const FloatLanes (&y)[8], FloatLanes f, FloatLanes q, int count, FloatLanes (&modes)[4]) noexcept
{
    // Four band-pass resonators: left f at q and 2 f at 2.1 (resonator filters 6 and 5), right
    // 1.618 f at q and 2 f at 2.1. Their settings move every sample with the rotation and the
    // resonance window, so the gains of the three settings are worked out for the run's samples
    // side by side (SvfGains::at's steps; f stays near 264 Hz, so the prewarp angle stays small),
    // then turned into the four filters' lanes for each sample.
    const auto splat = FloatLanes::splat;
    const FloatLanes frequency[3] { f, splat (2.0f) * f, splat (1.618034f) * f };
    const FloatLanes damping[3] { splat (1.0f) / max (q, splat (0.5f)), splat (1.0f) / max (splat (2.1f), splat (0.5f)),
                                  splat (1.0f) / max (q, splat (0.5f)) };
    const FloatLanes highest = splat (0.42f * firstBankBlock.r), lowest = splat (20.0f);
    FloatLanes a1[4], a2[4], a3[4];
    for (std::size_t k = 0; k < 3; ++k)
    {
        alignas (16) float angle[4], g[4];
        (splat (berryBlock.prewarpScale) * min (max (frequency[k], lowest), highest)).store (angle);
        smallAngleTanLanes<4> (angle, g);
        const FloatLanes gain = FloatLanes::load (g);
        a1[k] = splat (1.0f) / (splat (1.0f) + gain * (gain + damping[k]));
        a2[k] = gain * a1[k];
        a3[k] = gain * a2[k];
    }
    // Filter lanes: left 6 (f), left 5 (2 f), right 6 (1.618 f), right 5 (2 f).
    for (FloatLanes* gains : { a1, a2, a3 })
    {
        gains[3] = gains[1];
        transposeLanes (gains[0], gains[1], gains[2], gains[3]);
    }
    FloatLanes x[4] { y[2] + y[0], y[1] + y[3], y[4] + y[6], y[7] + y[5] };
    transposeLanes (x[0], x[1], x[2], x[3]);

    BandPassFourLanes resonators;
    StateVariableFilter* const filters[4] { &resonatorsLeft.filters[6], &resonatorsLeft.filters[5],
                                            &resonatorsRight.filters[6], &resonatorsRight.filters[5] };
    resonators.load (filters);
    for (int m = 0; m < 4; ++m)
        modes[m] = m < count ? resonators.step (x[m], a1[m], a2[m], a3[m]) : splat (0.0f);
    resonators.store (filters);
    transposeLanes (modes[0], modes[1], modes[2], modes[3]);
}

void ReverbEngine::turnBerryRamps (float inL, float inR, float lfo, float (&halfAngle)[3]) noexcept
{
    const BerryHolonomyBlock& c = berryBlock;

    // Signal features: level, spectral tilt and stereo side.
    const float hi = resonatorsLeft.filters[7].stepBandPass (inL, c.highFeature);
    const float lo = resonatorsRight.filters[7].stepBandPass (inR, c.lowFeature);
    alignas (16) float features[4] { 4.0f * 0.5f * (std::fabs (inL) + std::fabs (inR)), 4.0f * (std::fabs (hi) - std::fabs (lo)),
                                    0.35f * lfo + 4.0f * 0.5f * (inL - inR), 0.0f };
    tanhFloat4 (features);
    const float level = features[0], tilt = features[1], side = features[2];

    const float follow = coefficients.coeff18ms;
    const auto smooth = [follow] (float& stateValue, float feature, float& change) noexcept
    {
        const float old = sanitizeSample (stateValue);
        const float updated = old + follow * (feature - old);
        stateValue = updated;
        change = updated - old;
        return updated;
    };
    float da = 0.0f, db = 0.0f, dc = 0.0f;
    const float fa = smooth (tankFeedback[5], level, da);
    const float fbt = smooth (tankFeedback[6], tilt, db);
    const float fc = smooth (tankFeedback[7], side, dc);

    // The cross product of the features and their changes steers the three angle ramps.
    const float lim = c.steerLimit, K = c.steerGain;
    berryRamps[0].advance (std::clamp (K * (fbt * dc - fc * db), -lim, lim) + c.drift[0], c.riseStep);
    berryRamps[1].advance (std::clamp (K * (fc * da - fa * dc), -lim, lim) + c.drift[1], c.riseStep);
    berryRamps[2].advance (std::clamp (K * (fa * db - fbt * da), -lim, lim) + c.drift[2], c.riseStep);
    for (std::size_t k = 0; k < 3; ++k)
        halfAngle[k] = 0.5f * berryRamps[k].value;
}

namespace
{
BerryRotation berryRotation (const float* halfAngle0, const float* halfAngle1, const float* halfAngle2) noexcept
{
    // The unit quaternion of the three ramps read as Euler angles, for four samples side by side.
    // The ramps stay within [0, 8], so the half angles within sinCosLanes' range.
    alignas (16) float sine[3][4], cosine[3][4];
    sinCosLanes<4> (halfAngle0, sine[0], cosine[0]);
    sinCosLanes<4> (halfAngle1, sine[1], cosine[1]);
    sinCosLanes<4> (halfAngle2, sine[2], cosine[2]);
    const FloatLanes cph = FloatLanes::load (cosine[0]), sph = FloatLanes::load (sine[0]);
    const FloatLanes cth = FloatLanes::load (cosine[1]), sth = FloatLanes::load (sine[1]);
    const FloatLanes cps = FloatLanes::load (cosine[2]), sps = FloatLanes::load (sine[2]);
    BerryRotation q { cps * cth * cph + sps * sth * sph, cps * cth * sph - sps * sth * cph,
                      cps * sth * cph + sps * cth * sph, sps * cth * cph - cps * sth * sph };
    const FloatLanes sum = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    const FloatLanes norm = FloatLanes::splat (1.0f) / sqrt (max (FloatLanes::splat (0.000001f), sum));
    q.w = q.w * norm;
    q.x = q.x * norm;
    q.y = q.y * norm;
    q.z = q.z * norm;
    return q;
}

} // namespace

void ReverbEngine::berryReadDelays (const BerryRotation& q, float (&delays)[BerryHolonomyBlock::readCount][4]) const noexcept
{
    // Each read's delay at four samples: the early taps bent by the rotation, the allpasses and the
    // tank lines swung by it.
    using Block = BerryHolonomyBlock;
    const BerryHolonomyBlock& c = berryBlock;
    const FloatLanes one = FloatLanes::splat (1.0f), bend = FloatLanes::splat (0.015f);
    const FloatLanes bendLeft = one + bend * q.x, bendRight = one - bend * q.y;
    for (std::size_t k = 0; k < 12; ++k)
        (c.tapBase[k] * (k < 6 ? bendLeft : bendRight)).store (delays[Block::tapRead + k]);

    const FloatLanes e = FloatLanes::splat (firstBankBlock.e), still = FloatLanes::splat (0.0f);
    const FloatLanes allpassTurn[12] { q.x, q.y, still, still, q.w, q.w, q.w, q.w, q.w, q.w, q.w, q.w };
    for (std::size_t k = 0; k < 12; ++k)
        (e * (c.allpassSwing[k] * allpassTurn[k] + c.allpassBase[k] + c.allpassOffset[k]))
            .store (delays[Block::allpassRead + k]);

    const FloatLanes shortest = FloatLanes::splat (16.0f);
    for (std::size_t i = 0; i < 8; ++i)
        max (shortest, c.lateLength[i] + c.lateSwing[i] * (i % 2 == 0 ? q.y : q.x))
            .store (delays[Block::lateRead + i]);
}

void ReverbEngine::berryLoop (const BerryRotation& q, FloatLanes inL, FloatLanes inR,
                              const float (&read)[BerryHolonomyBlock::readCount][4], int count, BerryRunWrites& writes,
                              BerryRunOutputs& out) noexcept
{
    // Lane m is the run's sample m (count samples, 1 or 4). Every read was taken before the run, so
    // each step below runs over the samples side by side, except the recursions (the tail's RMS, the
    // resonators, the damping), which step sample after sample with their states held for the run.
    using Block = BerryHolonomyBlock;
    const FirstBankBlockValues& b = firstBankBlock;
    const BerryHolonomyBlock& c = berryBlock;
    const auto splat = FloatLanes::splat;
    const FloatLanes zero = splat (0.0f);

    // Early taps bent by the rotation.
    const FloatLanes cross = splat (0.35f) * q.z;
    FloatLanes L = zero, R = zero;
    for (std::size_t k = 0; k < 6; ++k)
    {
        const FloatLanes tl = FloatLanes::load (read[Block::tapRead + k]);
        const FloatLanes tr = FloatLanes::load (read[Block::tapRead + 6 + k]);
        const FloatLanes wk = splat (0.25f * classicsPowers081[k]);
        L = L + wk * (tl + cross * tr);
        R = R + wk * (tr - cross * tl);
    }

    // Allpass k around its read (processAllpassWithRead's steps; the line's write waits with the others).
    const auto allpass = [&read, &writes] (std::size_t k, FloatLanes x, FloatLanes gain) noexcept
    {
        const FloatLanes r = FloatLanes::load (read[Block::allpassRead + k]);
        const FloatLanes w = sanitizeLanes (sanitizeLanes (x) - gain * r);
        w.store (writes.diffuser[k]);
        return r + gain * w;
    };
    FloatLanes eL = allpass (0, L, splat (0.6180339f));
    FloatLanes eR = allpass (1, R, splat (-0.6180339f));
    eL = allpass (2, eL, splat (0.5f));
    eR = allpass (3, eR, splat (-0.5f));
    out.earlyL = eL;
    out.earlyR = eR;

    // Late lines, each diffused by one allpass (diffuser lines 4..11).
    FloatLanes y[8];
    FloatLanes energy = zero;
    for (std::size_t l = 0; l < 8; ++l)
    {
        y[l] = sanitizeLanes (allpass (4 + l, sanitizeLanes (FloatLanes::load (read[Block::lateRead + l])), splat (l < 4 ? 0.52f : -0.52f)));
        energy = energy + y[l] * y[l];
    }

    // Resonance window: widest when the tail's RMS sits near 0.065.
    alignas (16) float level[4], rms[4], win[4];
    sqrt (energy / splat (8.0f)).store (level);
    for (int m = 0; m < count; ++m)
    {
        const float oldRms = sanitizeSample (tankFeedback[4]);
        rms[m] = oldRms + coefficients.coeff45ms * (level[m] - oldRms);
        tankFeedback[4] = rms[m];
        const float dev = (rms[m] - 0.065f) / 0.045f;
        win[m] = std::exp (-std::min (20.0f, dev * dev));
    }
    for (int m = count; m < 4; ++m)
        win[m] = 0.0f;
    const FloatLanes window = FloatLanes::load (win);

    // Modal injection in the richer positions.
    FloatLanes injL = zero, injR = zero;
    if (b.v >= 2)
    {
        FloatLanes modes[4];
        stepBerryModes (y, splat (264.0f) * (splat (1.0f) + splat (0.14f) * q.z), splat (1.4f) * window + splat (1.9f), count,
                        modes);
        const FloatLanes rl = modes[0] + splat (0.65f) * modes[1];
        const FloatLanes rr = modes[2] + splat (0.65f) * modes[3];
        const FloatLanes dr = splat ((b.v == 4 ? 1.55f : 1.15f) * b.M3);
        const FloatLanes kn = splat (0.18f) * window + splat (0.2f);
        const FloatLanes M3 = splat (b.M3);
        injL = M3 * (splat (0.28f) * rl + kn * tanhLanes (dr * (y[0] - y[5])));
        injR = M3 * (splat (0.28f) * rr + kn * tanhLanes (dr * (y[4] - y[1])));
    }

    // Feedback vector rotated by the quaternion, four lines at a time; the injection reaches lines
    // 0, 1, 4, 5 as it is and 2, 3, 6, 7 inverted, lines 4..7 at 0.618 of the level.
    const FloatLanes S = splat (0.25f) * (y[0] + y[1] + y[2] + y[3] + y[4] + y[5] + y[6] + y[7]);
    const BerryRotation o1 = Quaternion::multiply (q, BerryRotation { S - y[0], S - y[1], S - y[2], S - y[3] });
    const BerryRotation o2 = Quaternion::multiply (q, BerryRotation { S - y[4], S - y[5], S - y[6], S - y[7] });
    const FloatLanes turn = b.v >= 2 ? splat (1.0f) - (splat (0.04f) * window + splat (0.045f)) : splat (1.0f);
    const FloatLanes up = splat (1.0f), down = splat (-1.0f), weaker = splat (0.618034f);
    const FloatLanes injectL = injL * splat (0.075f), injectR = injR * splat (0.075f);
    FloatLanes damped[8] { injectL * up + turn * o1.w, injectR * up + turn * o1.x,
                           injectL * down + turn * o1.y, injectR * down + turn * o1.z,
                           (injectL * weaker) * up + turn * o2.w, (injectR * weaker) * up + turn * o2.x,
                           (injectL * weaker) * down + turn * o2.y, (injectR * weaker) * down + turn * o2.z };

    // The damping, sample after sample at the window's cut-off.
    alignas (16) float cut[4];
    (splat (2800.0f) * window + splat (6800.0f) - splat (450.0f * static_cast<float> (b.v))).store (cut);
    transposeLanes (damped[0], damped[1], damped[2], damped[3]);
    transposeLanes (damped[4], damped[5], damped[6], damped[7]);
    TankDampingLanes damping;
    damping.load (dampingFilters);
    for (int m = 0; m < count; ++m)
    {
        alignas (16) float lines[8];
        damped[m].store (lines);
        damped[4 + m].store (lines + 4);
        const float low = OnePoleFilter::coefficientFor (cut[m], b.r);
        damping.step (lines, low, low, c.dcCoefficient);
        damped[m] = FloatLanes::load (lines);
        damped[4 + m] = FloatLanes::load (lines + 4);
    }
    damping.store (dampingFilters);
    transposeLanes (damped[0], damped[1], damped[2], damped[3]);
    transposeLanes (damped[4], damped[5], damped[6], damped[7]);

    // The tank's feed: the input with half the early sound, and the damped loop.
    const FloatLanes inputL = (inL + splat (0.5f) * eL) * splat (0.35f);
    const FloatLanes inputR = (inR + splat (0.5f) * eR) * splat (0.35f);
    const FloatLanes loop = splat (b.fb);
    bool limited = false;
    FloatLanes feed[8];
    for (std::size_t l = 0; l < 8; ++l)
    {
        const FloatLanes input = l % 2 == 0 ? inputL : inputR;
        feed[l] = sanitizeLanes ((l < 4 ? input : input * weaker) + loop * damped[l]);
        limited = limited || anyAbove (feed[l], 2.4f);
    }
    // The soft limit keeps every write within +-2.4; it only has work to do when a value exceeds
    // that, and leaves the values within it as they are.
    for (std::size_t l = 0; l < 8; ++l)
    {
        feed[l].store (writes.tank[l]);
        if (limited)
            for (float& f : writes.tank[l])
                f = classicsSoft (f, 2.4f);
    }

    const FloatLanes A = splat (0.58f) * (y[0] - splat (0.78f) * y[2] + splat (0.382f) * y[4]);
    const FloatLanes B = splat (0.58f) * (y[1] - splat (0.78f) * y[3] + splat (0.382f) * y[5]);
    const FloatLanes C = splat (0.58f) * (y[4] - splat (0.78f) * y[6] - splat (0.382f) * y[0]);
    const FloatLanes D = splat (0.58f) * (y[5] - splat (0.78f) * y[7] - splat (0.382f) * y[1]);
    const FloatLanes P = A + splat (0.5f) * D;
    const FloatLanes Qm = C - splat (0.5f) * B;
    const FloatLanes hopf = splat (0.28f * 2.0f) * (A * C + B * D) / sqrt (A * A + B * B + C * C + D * D + splat (0.02f))
                            * (P - Qm);
    out.lateL = P + hopf + splat (0.45f) * injL;
    out.lateR = Qm - hopf + splat (0.45f) * injR;
}

void ReverbEngine::berrySampleReadingNow (const BerrySample& s, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    // Every line is read before any of them is written (the early lines' inputs aside), so the
    // reads of this sample are taken together.
    using Block = BerryHolonomyBlock;
    const BerryHolonomyBlock& c = berryBlock;
    earlyLines[0].writeSanitized (s.inL); // the bank's input is already sanitised
    earlyLines[1].writeSanitized (s.inR);

    const BerryRotation q { FloatLanes::splat (s.q.w), FloatLanes::splat (s.q.x), FloatLanes::splat (s.q.y),
                            FloatLanes::splat (s.q.z) };
    alignas (16) float laneDelays[Block::readCount][4];
    berryReadDelays (q, laneDelays);
    alignas (16) float delays[Block::readCount], newest[Block::readCount], value[Block::readCount];
    for (std::size_t k = 0; k < Block::readCount; ++k)
        delays[k] = laneDelays[k][0];
    const float newestLeft = static_cast<float> (earlyLines[0].writePos - 1);
    const float newestRight = static_cast<float> (earlyLines[1].writePos - 1);
    for (std::size_t k = 0; k < 6; ++k)
    {
        newest[Block::tapRead + k] = newestLeft;
        newest[Block::tapRead + 6 + k] = newestRight;
    }
    for (std::size_t k = 0; k < 12; ++k)
        newest[Block::allpassRead + k] = static_cast<float> (diffuserLines[k].writePos - 1);
    for (std::size_t l = 0; l < 8; ++l)
        newest[Block::lateRead + l] = static_cast<float> (tankLines[l].writePos - 1);
    c.reads.read (newest, delays, value);

    alignas (16) float reads[Block::readCount][4] {};
    for (std::size_t k = 0; k < Block::readCount; ++k)
        reads[k][0] = value[k];
    BerryRunWrites writes;
    BerryRunOutputs out;
    berryLoop (q, FloatLanes::splat (s.inL), FloatLanes::splat (s.inR), reads, 1, writes, out);
    earlyL = out.earlyL.first();
    earlyR = out.earlyR.first();
    lateL = out.lateL.first();
    lateR = out.lateR.first();
    for (std::size_t k = 0; k < 12; ++k)
        diffuserLines[k].writeSanitized (writes.diffuser[k][0]);
    for (std::size_t l = 0; l < 8; ++l)
        tankLines[l].writeSanitized (writes.tank[l][0]);
}

bool ReverbEngine::berryReadsClear (const BerryStretch& s, int n) noexcept
{
    // Each read's delay follows one part of the rotation, and moves with it in one direction only
    // (rounding included), so its delays with that part at its lowest and highest over the stretch
    // bound it. From those bounds the stretch's reads are checked once.
    using Block = BerryHolonomyBlock;
    FloatLanes lowest[4] { FloatLanes::load (s.w), FloatLanes::load (s.x), FloatLanes::load (s.y), FloatLanes::load (s.z) };
    FloatLanes highest[4] { lowest[0], lowest[1], lowest[2], lowest[3] };
    for (int i = 4; i < n; i += 4)
    {
        const float* const parts[4] { s.w + i, s.x + i, s.y + i, s.z + i };
        for (std::size_t k = 0; k < 4; ++k)
        {
            lowest[k] = min (lowest[k], FloatLanes::load (parts[k]));
            highest[k] = max (highest[k], FloatLanes::load (parts[k]));
        }
    }
    alignas (16) float ends[4][4];
    for (std::size_t k = 0; k < 4; ++k)
    {
        float low = lowest[k][0], high = highest[k][0];
        for (int lane = 1; lane < 4; ++lane)
        {
            low = std::min (low, lowest[k][lane]);
            high = std::max (high, highest[k][lane]);
        }
        ends[k][0] = ends[k][2] = low;
        ends[k][1] = ends[k][3] = high;
    }
    alignas (16) float delays[Block::readCount][4], low[Block::readCount], high[Block::readCount];
    berryReadDelays ({ FloatLanes::load (ends[0]), FloatLanes::load (ends[1]), FloatLanes::load (ends[2]), FloatLanes::load (ends[3]) },
                     delays);
    for (std::size_t k = 0; k < Block::readCount; ++k)
    {
        low[k] = std::min (delays[k][0], delays[k][1]);
        high[k] = std::max (delays[k][0], delays[k][1]);
    }
    BerryHolonomyBlock& c = berryBlock;
    return c.tapStretch.begin (n, 1, low + Block::tapRead, high + Block::tapRead)
           && c.loopStretch.begin (n, 0, low + Block::allpassRead, high + Block::allpassRead);
}

bool ReverbEngine::berryRunOfFour (const BerryStretch& s, int i, bool clear, float* earlyL, float* earlyR, float* lateL,
                                   float* lateR) noexcept
{
    // The run's reads, taken before its first sample: the early taps follow their lines' writes
    // within a sample, the rest come before any write.
    using Block = BerryHolonomyBlock;
    BerryHolonomyBlock& c = berryBlock;
    const BerryRotation q { FloatLanes::load (s.w + i), FloatLanes::load (s.x + i), FloatLanes::load (s.y + i),
                            FloatLanes::load (s.z + i) };
    alignas (16) float delays[Block::readCount][4], reads[Block::readCount][4];
    berryReadDelays (q, delays);
    if (clear)
    {
        c.tapStretch.take (i, delays + Block::tapRead, reads + Block::tapRead);
        c.loopStretch.take (i, delays + Block::allpassRead, reads + Block::allpassRead);
    }
    else if (! c.tapRuns.takeByRead (delays + Block::tapRead, 1, reads + Block::tapRead)
             || ! c.loopRuns.takeByRead (delays + Block::allpassRead, 0, reads + Block::allpassRead))
        return false;

    writeFourSanitized (earlyLines[0], s.inL + i);
    writeFourSanitized (earlyLines[1], s.inR + i);
    BerryRunWrites writes;
    BerryRunOutputs out;
    berryLoop (q, FloatLanes::load (s.inL + i), FloatLanes::load (s.inR + i), reads, 4, writes, out);
    out.earlyL.store (earlyL + i);
    out.earlyR.store (earlyR + i);
    out.lateL.store (lateL + i);
    out.lateR.store (lateR + i);
    for (std::size_t k = 0; k < 12; ++k)
        writeFourSanitized (diffuserLines[k], writes.diffuser[k]);
    for (std::size_t l = 0; l < 8; ++l)
        writeFourSanitized (tankLines[l], writes.tank[l]);
    return true;
}

void ReverbEngine::processBerryHolonomy (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    alignas (16) float halfAngle[3][4] {};
    float turned[3];
    turnBerryRamps (inL, inR, lfoSin1, turned);
    for (std::size_t k = 0; k < 3; ++k)
        halfAngle[k][0] = turned[k];
    const BerryRotation q = berryRotation (halfAngle[0], halfAngle[1], halfAngle[2]);
    berrySampleReadingNow ({ inL, inR, { q.w.first(), q.x.first(), q.y.first(), q.z.first() } }, earlyL, earlyR, lateL, lateR);
}

void ReverbEngine::processBerryHolonomyStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                                float* lateL, float* lateR, int n) noexcept
{
    // 1. The rotation follows the input alone, so the whole stretch's is worked out first: the
    //    ramps sample by sample, their quaternions four samples at a time.
    BerryStretch s;
    for (int i = 0; i < n; ++i)
    {
        advanceEngineLfos();
        s.inL[i] = sanitizeSample (inL[i]);
        s.inR[i] = sanitizeSample (inR[i]);
        float turned[3];
        turnBerryRamps (s.inL[i], s.inR[i], lfoSin1, turned);
        for (std::size_t k = 0; k < 3; ++k)
            s.halfAngle[k][i] = turned[k];
    }
    for (int i = n; i < (n + 3) / 4 * 4; ++i)
        for (std::size_t k = 0; k < 3; ++k)
            s.halfAngle[k][i] = 0.0f;
    for (int i = 0; i < n; i += 4)
    {
        const BerryRotation q = berryRotation (s.halfAngle[0] + i, s.halfAngle[1] + i, s.halfAngle[2] + i);
        q.w.store (s.w + i);
        q.x.store (s.x + i);
        q.y.store (s.y + i);
        q.z.store (s.z + i);
    }

    // 2. The loop in runs of four samples whose reads are taken ahead; a run that cannot be (a
    //    line's edge, a delay of 5 samples or less) and the stretch's last samples go one by one.
    const int inRuns = n / 4 * 4;
    const bool clear = inRuns > 0 && berryReadsClear (s, inRuns);
    int i = 0;
    for (; i < inRuns; i += 4)
        if (! berryRunOfFour (s, i, clear, earlyL, earlyR, lateL, lateR))
            for (int j = i; j < i + 4; ++j)
                berrySampleReadingNow ({ s.inL[j], s.inR[j], { s.w[j], s.x[j], s.y[j], s.z[j] } }, earlyL[j], earlyR[j],
                                       lateL[j], lateR[j]);
    for (; i < n; ++i)
        berrySampleReadingNow ({ s.inL[i], s.inR[i], { s.w[i], s.x[i], s.y[i], s.z[i] } }, earlyL[i], earlyR[i], lateL[i],
                               lateR[i]);
}

namespace
{
// DelayLine::processAllpassWithRead's step on lanes of samples, the values it writes stored in
// written for the line to take later.
FloatLanes allpassLanesWithRead (FloatLanes x, FloatLanes read, float gain, float* written) noexcept
{
    const FloatLanes g = FloatLanes::splat (gain);
    const FloatLanes w = sanitizeLanes (sanitizeLanes (x) - g * read);
    w.store (written);
    return read + g * w;
}
} // namespace

void ReverbEngine::prepareNotreTajBlock() noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    NotreTajBlock& c = notreTajBlock;
    const float r = b.r, e = b.e;
    const float v = static_cast<float> (b.v);

    // The labyrinth's Fibonacci delays at 48 kHz, the right side's 1.038 times longer.
    using Block = NotreTajBlock;
    static constexpr float labyrinth[Block::naveRead] { 89.0f, 144.0f, 233.0f, 377.0f, 92.381996f, 149.472f, 241.854f,
                                                        391.326f };
    for (std::size_t k = 0; k < Block::naveRead; ++k)
        setFixedTap (c.labyrinth[k], diffuserLines[k], e * labyrinth[k], 1.0f, 1.0f);
    for (std::size_t k = Block::naveRead; k < Block::readCount; ++k)
    {
        const DelayLine& line = diffuserLines[k];
        c.reads.setLine (k - Block::naveRead, line);
        if (k < Block::crossRead)
        {
            c.naveRuns.setLine (k - Block::naveRead, line);
            c.naveStretch.setLine (k - Block::naveRead, line);
        }
        else
        {
            c.crossRuns.setLine (k - Block::crossRead, line);
            c.crossStretch.setLine (k - Block::crossRead, line);
        }
    }
    c.labyrinthGain = std::clamp (0.618f * b.M1, 0.3f, 0.74f);
    c.choirMix = 0.2f * v * b.M2;
    c.tankSize = (1.25f + 0.12f * v) * b.G * b.M3;
    c.tankFeedback = std::min (0.9935f, 1.012f * b.fb);
    c.tankDamping = 5400.0f + 800.0f * v;
    c.tankModDepth = 2.618f * e * b.M3;

    // The choir formants and the organ-pedal resonance hold their settings; a position without
    // them leaves their filters untouched.
    const auto noteGains = [] (float (&gains)[3][4], const StateVariableFilter* const (&filters)[4]) noexcept
    {
        for (std::size_t k = 0; k < 4; ++k)
        {
            gains[0][k] = filters[k]->a1;
            gains[1][k] = filters[k]->a2;
            gains[2][k] = filters[k]->a3;
        }
    };
    if (b.v >= 2)
    {
        resonatorsLeft.filters[6].updateCoefficients (730.0f, 4.0f, r);
        resonatorsLeft.filters[7].updateCoefficients (1090.0f, 4.5f, r);
        resonatorsRight.filters[6].updateCoefficients (737.3f, 4.0f, r);
        resonatorsRight.filters[7].updateCoefficients (1100.9f, 4.5f, r);
        noteGains (c.choirGain, { &resonatorsLeft.filters[6], &resonatorsLeft.filters[7], &resonatorsRight.filters[6],
                                  &resonatorsRight.filters[7] });
    }
    if (b.v == 4)
    {
        resonatorsLeft.filters[5].updateCoefficients (110.0f, 2.4f, r);
        resonatorsRight.filters[5].updateCoefficients (112.2f, 2.4f, r);
        noteGains (c.pedalGain, { &resonatorsLeft.filters[5], &resonatorsRight.filters[5], &resonatorsLeft.filters[5],
                                  &resonatorsRight.filters[5] });
    }
}

void ReverbEngine::notreTajReadDelays (FloatLanes lfoSine, FloatLanes lfoCosine,
                                       float (&delays)[NotreTajBlock::movingCount][4]) const noexcept
{
    // The nave swings with the engine LFO by the third macro, the sanctuary's cross-diffusers by a
    // fixed amount.
    const FirstBankBlockValues& b = firstBankBlock;
    const auto splat = FloatLanes::splat;
    const FloatLanes e = splat (b.e), M3 = splat (b.M3);
    (e * (splat (610.0f) + splat (8.0f) * lfoSine * M3)).store (delays[0]);
    (e * (splat (987.0f) + splat (8.0f) * lfoCosine * M3)).store (delays[1]);
    (e * (splat (463.0f) + splat (11.0f) * lfoCosine)).store (delays[2]);
    (e * (splat (587.0f) + splat (11.0f) * lfoSine)).store (delays[3]);
}

void ReverbEngine::notreTajFront (const float (&reads)[NotreTajBlock::readCount][4], FloatLanes inL, FloatLanes inR,
                                  int count, NotreTajFront& front) noexcept
{
    // Lane m is the run's sample m (count samples, 1 or 4). Every read was taken before the run, so
    // the allpasses run over the samples side by side; only the band-passes step sample after sample.
    const FirstBankBlockValues& b = firstBankBlock;
    const NotreTajBlock& c = notreTajBlock;
    const auto splat = FloatLanes::splat;
    const auto allpass = [&reads, &front] (std::size_t k, FloatLanes x, float gain) noexcept
    { return allpassLanesWithRead (x, FloatLanes::load (reads[k]), gain, front.written[k]); };

    // Labyrinth of Fibonacci allpasses; the right side is 1.038 times longer.
    FloatLanes L = inL, R = inR;
    for (std::size_t k = 0; k < 4; ++k)
    {
        L = allpass (k, L, c.labyrinthGain);
        R = allpass (4 + k, R, c.labyrinthGain);
    }

    // Nave.
    const FloatLanes eL = allpass (8, L, 0.72f);
    const FloatLanes eR = allpass (9, R, 0.72f);
    front.earlyL = splat (0.75f) * eL;
    front.earlyR = splat (0.75f) * eR;

    FloatLanes aL = eL, aR = eR;
    if (b.v >= 2)
    {
        // Choir formants.
        StateVariableFilter* const choir[4] { &resonatorsLeft.filters[6], &resonatorsLeft.filters[7],
                                              &resonatorsRight.filters[6], &resonatorsRight.filters[7] };
        FloatLanes formant[4] { eL, eL, eR, eR };
        runBandPassFour (choir, formant, c.choirGain, count);
        const FloatLanes mix = splat (c.choirMix);
        aL = eL + mix * (formant[0] + formant[1]);
        aR = eR + mix * (formant[2] + formant[3]);
    }
    if (b.v == 4)
    {
        // Sanctuary: cross-diffusion and the organ-pedal resonance.
        const FloatLanes xd = allpass (10, eR, 0.65f);
        const FloatLanes yd = allpass (11, eL, -0.65f);
        StateVariableFilter* const pedal[4] { &resonatorsLeft.filters[5], &resonatorsRight.filters[5],
                                              &resonatorsLeft.filters[5], &resonatorsRight.filters[5] };
        FloatLanes tone[4] { eL, eR, eL, eR };
        runBandPassFour (pedal, tone, c.pedalGain, count);
        const FloatLanes M3 = splat (b.M3);
        aL = aL + M3 * (splat (0.26f) * tone[0] + splat (0.34f) * xd);
        aR = aR + M3 * (splat (0.26f) * tone[1] + splat (0.34f) * yd);
    }
    front.feedL = aL;
    front.feedR = aR;
}

void ReverbEngine::notreTajFrontAlone (float inL, float inR, float lfoSine, float lfoCosine, float& earlyL,
                                       float& earlyR, float& feedL, float& feedR) noexcept
{
    // Every line is read before any of them is written, so the sample's reads are taken together.
    using Block = NotreTajBlock;
    const NotreTajBlock& c = notreTajBlock;
    alignas (16) float reads[Block::readCount][4] {};
    for (std::size_t k = 0; k < Block::naveRead; ++k)
        reads[k][0] = readFixedTap (diffuserLines[k], c.labyrinth[k]);
    alignas (16) float laneDelays[Block::movingCount][4];
    notreTajReadDelays (FloatLanes::splat (lfoSine), FloatLanes::splat (lfoCosine), laneDelays);
    alignas (16) float delays[Block::movingCount], newest[Block::movingCount];
    for (std::size_t k = 0; k < Block::movingCount; ++k)
    {
        delays[k] = laneDelays[k][0];
        newest[k] = static_cast<float> (diffuserLines[Block::naveRead + k].writePos - 1);
    }
    CubicReads<Block::movingCount> values;
    c.reads.read (newest, delays, values);
    for (std::size_t k = 0; k < Block::movingCount; ++k)
        reads[Block::naveRead + k][0] = values.value[k];
    NotreTajFront front;
    notreTajFront (reads, FloatLanes::splat (inL), FloatLanes::splat (inR), 1, front);
    earlyL = front.earlyL.first();
    earlyR = front.earlyR.first();
    feedL = front.feedL.first();
    feedR = front.feedR.first();
    const std::size_t lines = firstBankBlock.v == 4 ? Block::readCount : Block::crossRead;
    for (std::size_t k = 0; k < lines; ++k)
        diffuserLines[k].writeSanitized (front.written[k][0]);
}

void ReverbEngine::processNotreTaj (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const NotreTajBlock& c = notreTajBlock;
    const EngineLfoRun lfo = engineLfosNow (false);
    float feedL = 0.0f, feedR = 0.0f;
    notreTajFrontAlone (inL, inR, lfo.sin1[0], lfo.cos1[0], earlyL, earlyR, feedL, feedR);
    processClassicsTank (feedL, feedR, lateL, lateR, c.tankSize, c.tankFeedback, c.tankDamping, c.tankModDepth, lfo.sin1[0],
                         lfo.cos1[0]);
}

bool ReverbEngine::notreTajReadsClear (const NotreTajStretch& s, int n) noexcept
{
    // Every moving delay rises with the LFO value it follows (rounding included), so its delays at
    // that value's lowest and highest over the stretch bound it. From those bounds the stretch's
    // moving reads are checked once (the labyrinth's fixed taps check their own runs).
    using Block = NotreTajBlock;
    FloatLanes lowSine = FloatLanes::load (s.lfoSine[0]), highSine = lowSine;
    FloatLanes lowCosine = FloatLanes::load (s.lfoCosine[0]), highCosine = lowCosine;
    for (int r = 1; r < n / 4; ++r)
    {
        lowSine = min (lowSine, FloatLanes::load (s.lfoSine[r]));
        highSine = max (highSine, FloatLanes::load (s.lfoSine[r]));
        lowCosine = min (lowCosine, FloatLanes::load (s.lfoCosine[r]));
        highCosine = max (highCosine, FloatLanes::load (s.lfoCosine[r]));
    }
    float ends[4] { lowSine[0], highSine[0], lowCosine[0], highCosine[0] };
    for (int lane = 1; lane < 4; ++lane)
    {
        ends[0] = std::min (ends[0], lowSine[lane]);
        ends[1] = std::max (ends[1], highSine[lane]);
        ends[2] = std::min (ends[2], lowCosine[lane]);
        ends[3] = std::max (ends[3], highCosine[lane]);
    }
    alignas (16) float delays[Block::movingCount][4], low[Block::movingCount], high[Block::movingCount];
    notreTajReadDelays (FloatLanes::of (ends[0], ends[1], ends[0], ends[1]), FloatLanes::of (ends[2], ends[3], ends[2], ends[3]),
                        delays);
    for (std::size_t k = 0; k < Block::movingCount; ++k)
    {
        low[k] = std::min (delays[k][0], delays[k][1]);
        high[k] = std::max (delays[k][0], delays[k][1]);
    }
    NotreTajBlock& c = notreTajBlock;
    constexpr std::size_t cross = Block::crossRead - Block::naveRead;
    return c.naveStretch.begin (n, 0, low, high)
           && (firstBankBlock.v != 4 || c.crossStretch.begin (n, 0, low + cross, high + cross));
}

bool ReverbEngine::notreTajRunOfFour (NotreTajStretch& s, int i, bool clear, float* earlyL, float* earlyR) noexcept
{
    // The run's reads, taken before its first sample (no read follows a write of its own sample).
    using Block = NotreTajBlock;
    NotreTajBlock& c = notreTajBlock;
    const bool sanctuary = firstBankBlock.v == 4;
    // (The cross-diffusers' rows are only taken, and only read, in the sanctuary.)
    alignas (16) float reads[Block::readCount][4];
    for (std::size_t k = 0; k < Block::naveRead; ++k)
    {
        FloatLanes tap;
        if (! readFixedTapRun (diffuserLines[k], c.labyrinth[k], tap))
            return false;
        tap.store (reads[k]);
    }
    alignas (16) float delays[Block::movingCount][4];
    notreTajReadDelays (FloatLanes::load (s.lfoSine[i / 4]), FloatLanes::load (s.lfoCosine[i / 4]), delays);
    constexpr std::size_t cross = Block::crossRead - Block::naveRead;
    float (*const moving)[4] = reads + Block::naveRead;
    if (clear)
    {
        c.naveStretch.take (i, delays, moving);
        if (sanctuary)
            c.crossStretch.take (i, delays + cross, moving + cross);
    }
    else if (! c.naveRuns.takeByRead (delays, 0, moving)
             || (sanctuary && ! c.crossRuns.takeByRead (delays + cross, 0, moving + cross)))
        return false;

    NotreTajFront front;
    notreTajFront (reads, FloatLanes::load (s.inL + i), FloatLanes::load (s.inR + i), 4, front);
    front.earlyL.store (earlyL + i);
    front.earlyR.store (earlyR + i);
    front.feedL.store (s.feedL + i);
    front.feedR.store (s.feedR + i);
    const std::size_t lines = sanctuary ? Block::readCount : Block::crossRead;
    for (std::size_t k = 0; k < lines; ++k)
        writeFourSanitized (diffuserLines[k], front.written[k]);
    return true;
}

void ReverbEngine::processNotreTajStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                           float* lateL, float* lateR, int n) noexcept
{
    // 1. The engine LFOs step over the stretch, the first one's outputs following its phase four
    //    samples at a time; the input is sanitised once.
    NotreTajStretch s;
    advanceEngineLfosOver (n, s.phase);
    for (int i = n; i < (n + 3) / 4 * 4; ++i)
        s.phase[i] = s.phase[n - 1];
    for (int i = 0; i < n; i += 4)
        engineLfoLanes (s.phase + i, s.lfoSine[i / 4], s.lfoCosine[i / 4]);
    for (int i = 0; i < n; ++i)
    {
        s.inL[i] = sanitizeSample (inL[i]);
        s.inR[i] = sanitizeSample (inR[i]);
    }

    // 2. The front in runs of four samples whose reads are taken ahead; a run that cannot be (a
    //    line's edge, a delay of 5 samples or less) and the stretch's last samples go one by one.
    const int inRuns = n / 4 * 4;
    const bool clear = inRuns > 0 && notreTajReadsClear (s, inRuns);
    int i = 0;
    for (; i < inRuns; i += 4)
        if (! notreTajRunOfFour (s, i, clear, earlyL, earlyR))
            for (int j = i; j < i + 4; ++j)
                notreTajFrontAlone (s.inL[j], s.inR[j], s.sineAt (j), s.cosineAt (j), earlyL[j], earlyR[j], s.feedL[j],
                                    s.feedR[j]);
    for (; i < n; ++i)
        notreTajFrontAlone (s.inL[i], s.inR[i], s.sineAt (i), s.cosineAt (i), earlyL[i], earlyR[i], s.feedL[i], s.feedR[i]);

    // 3. The tank, whose lines and filters the front never touches, over the stretch's feed: in
    //    runs of four whose reads are taken ahead, sample by sample where they cannot be.
    const NotreTajBlock& c = notreTajBlock;
    const auto tankAlone = [this, &s, &c, lateL, lateR] (int j) noexcept
    {
        processClassicsTank (s.feedL[j], s.feedR[j], lateL[j], lateR[j], c.tankSize, c.tankFeedback, c.tankDamping,
                             c.tankModDepth, s.sineAt (j), s.cosineAt (j));
    };
    int j = 0;
    for (; j < inRuns; j += 4)
    {
        if (! takeClassicsTankRun (c.tankSize, c.tankModDepth, s.lfoSine[j / 4], s.lfoCosine[j / 4]))
        {
            for (int m = j; m < j + 4; ++m)
                tankAlone (m);
            continue;
        }
        FloatLanes outL, outR;
        classicsTankRun (FloatLanes::load (s.feedL + j), FloatLanes::load (s.feedR + j), FloatLanes::splat (c.tankFeedback),
                         c.tankDamping, outL, outR);
        outL.store (lateL + j);
        outR.store (lateR + j);
    }
    for (; j < n; ++j)
        tankAlone (j);
}

namespace
{
// Lane masks for Indigo Pine Cone's runs: a set lane has every bit set.
FloatLanes flagLanes (bool a, bool b, bool c, bool d) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    return { _mm_castsi128_ps (_mm_setr_epi32 (-static_cast<int> (a), -static_cast<int> (b), -static_cast<int> (c), -static_cast<int> (d))) };
#else
    const uint32_t bits[4] { a ? ~0u : 0u, b ? ~0u : 0u, c ? ~0u : 0u, d ? ~0u : 0u };
    FloatLanes r;
    std::memcpy (r.v, bits, sizeof bits);
    return r;
#endif
}

// Bit m set where lane m of the mask is set.
int laneBits (FloatLanes mask) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    return _mm_movemask_ps (mask.v);
#else
    uint32_t bits[4];
    std::memcpy (bits, mask.v, sizeof bits);
    return (bits[0] != 0 ? 1 : 0) | (bits[1] != 0 ? 2 : 0) | (bits[2] != 0 ? 4 : 0) | (bits[3] != 0 ? 8 : 0);
#endif
}

// Whether any of the first count lanes of the mask is set.
bool anyLane (FloatLanes mask, int count = 4) noexcept
{
    return (laneBits (mask) & ((1 << count) - 1)) != 0;
}

// a > b, and x != 0 (NaN counts as not 0), as masks.
FloatLanes greaterLanes (FloatLanes a, FloatLanes b) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    return { _mm_cmpgt_ps (a.v, b.v) };
#else
    return flagLanes (a.v[0] > b.v[0], a.v[1] > b.v[1], a.v[2] > b.v[2], a.v[3] > b.v[3]);
#endif
}

FloatLanes nonZeroLanes (FloatLanes x) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    return { _mm_cmpneq_ps (x.v, _mm_setzero_ps()) };
#else
    return flagLanes (! vesmer::exactlyEqual (x.v[0], 0.0f), ! vesmer::exactlyEqual (x.v[1], 0.0f),
                      ! vesmer::exactlyEqual (x.v[2], 0.0f), ! vesmer::exactlyEqual (x.v[3], 0.0f));
#endif
}

// a in the mask's set lanes, b in the others.
FloatLanes pickLanes (FloatLanes mask, FloatLanes a, FloatLanes b) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) };
#else
    const int bits = laneBits (mask);
    FloatLanes r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = ((bits >> k) & 1) != 0 ? a.v[k] : b.v[k];
    return r;
#endif
}

// Rows of a run's four samples, rows[m][j], turned into lanes of samples per value, lanes[j][m].
void samplesToLanes (const float (&rows)[4][8], float (*lanes)[4]) noexcept
{
    for (std::size_t h = 0; h < 8; h += 4)
    {
        FloatLanes v[4] { FloatLanes::load (rows[0] + h), FloatLanes::load (rows[1] + h), FloatLanes::load (rows[2] + h),
                          FloatLanes::load (rows[3] + h) };
        transposeLanes (v[0], v[1], v[2], v[3]);
        for (std::size_t j = 0; j < 4; ++j)
            v[j].store (lanes[h + j]);
    }
}

// float (double (x) * scale) on every lane: a cutoff in Hz to its angle per sample, as OnePoleFilter
// works it out.
FloatLanes scaleInDouble (FloatLanes x, double scale) noexcept
{
#if VESMER_FLOAT_LANES_SSE2
    const __m128d s = _mm_set1_pd (scale);
    const __m128 lower = _mm_cvtpd_ps (_mm_mul_pd (_mm_cvtps_pd (x.v), s));
    const __m128 upper = _mm_cvtpd_ps (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (x.v, x.v)), s));
    return { _mm_movelh_ps (lower, upper) };
#else
    FloatLanes r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = static_cast<float> (static_cast<double> (x.v[k]) * scale);
    return r;
#endif
}
} // namespace

void ReverbEngine::prepareIndigoPineConeBlock() noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    IndigoPineConeBlock& c = indigoBlock;
    const float r = b.r, e = b.e, G = b.G;
    const float v = static_cast<float> (b.v);

    using Block = IndigoPineConeBlock;
    const auto readFrom = [&c] (std::size_t k, const DelayLine& line) noexcept
    {
        c.reads.setLine (k, line);
        if (k < Block::earlyAllpassReads)
        {
            c.tapRuns.setLine (k, line);
            c.tapStretch.setLine (k, line);
        }
        else if (k >= Block::loopReads)
        {
            c.loopRuns.setLine (k - Block::loopReads, line);
            c.loopStretch.setLine (k - Block::loopReads, line);
        }
        else if (k < Block::earlyAllpassReads + 2) // the repeats only fill MovingReads' group
        {
            c.earlyAllpassRuns.setLine (k - Block::earlyAllpassReads, line);
            c.earlyAllpassStretch.setLine (k - Block::earlyAllpassReads, line);
        }
    };
    for (std::size_t j = 0; j < 6; ++j)
    {
        readFrom (Block::leftTaps + j, earlyLines[0]);
        readFrom (Block::rightTaps + j, earlyLines[1]);
    }
    for (std::size_t k = 0; k < 4; ++k)
        readFrom (Block::earlyAllpassReads + k, diffuserLines[k % 2]);
    for (std::size_t l = 0; l < 8; ++l)
    {
        readFrom (Block::loopReads + Block::directReads + l, tankLines[l]);
        readFrom (Block::loopReads + Block::lateAllpasses + l, diffuserLines[l + 4]);
        c.oppositeReads.setLine (l, tankLines[l]);
        c.oppositeRuns.setLine (l, tankLines[l]);
        c.oppositeStretch.setLine (l, tankLines[l]);
    }
    for (std::size_t j = 0; j < 2; ++j)
        c.writtenLine[Block::earlyAllpassWrites + j] = &diffuserLines[j];
    for (std::size_t l = 0; l < 8; ++l)
    {
        c.writtenLine[Block::lateAllpassWrites + l] = &diffuserLines[l + 4];
        c.writtenLine[Block::loopWrites + l] = &tankLines[l];
    }

    static constexpr float lateBase[8] { 587.0f, 950.0f, 1537.0f, 2487.0f, 733.0f, 1186.0f, 1919.0f, 3105.0f };
    static constexpr float energyWeight[8] { 1.0f, 1.0f, 0.78f, 0.78f, 0.618f, 0.618f, 0.5f, 0.5f };
    c.tapScale = e * (0.38f * G + 0.62f);
    c.earlyAllpassDelay[0] = e * 139.0f;
    c.earlyAllpassDelay[1] = e * 227.0f;
    const float lineScale = e * (0.14f * v + 0.78f) * G;
    for (std::size_t l = 0; l < 8; ++l)
    {
        c.lineDelay[l] = lineScale * lateBase[l];
        c.lateAllpassDelay[l] = e * (17.0f * static_cast<float> (l) + 51.0f);
        c.energyWeight[l] = energyWeight[l];
    }
    // Each read's delay as max (floor, offset + (scale x metric) x shape): the taps' stretch and
    // base, the allpasses' and loop lines' lengths (shape 1); reads 2 and 3 of the early
    // allpasses repeat 0 and 1.
    static constexpr float earlyBase[6] { 109.0f, 177.0f, 286.0f, 463.0f, 749.0f, 1212.0f };
    constexpr float none = -std::numeric_limits<float>::max();
    const auto delayOf = [&c] (std::size_t k, float scale, float shape, float floor) noexcept
    {
        c.delayScale[k] = scale;
        c.delayShape[k] = shape;
        c.delayFloor[k] = floor;
    };
    for (std::size_t j = 0; j < 6; ++j)
    {
        c.tapIndex[j] = static_cast<float> (j);
        c.tapPower[j] = classicsPowers080[j];
        delayOf (Block::leftTaps + j, c.tapScale, earlyBase[j], 9.0f);
        delayOf (Block::rightTaps + j, c.tapScale, earlyBase[j], 9.0f);
    }
    for (std::size_t k = 0; k < 4; ++k)
        delayOf (Block::earlyAllpassReads + k, c.earlyAllpassDelay[k % 2], 1.0f, none);
    for (std::size_t l = 0; l < 8; ++l)
    {
        delayOf (Block::loopReads + Block::directReads + l, c.lineDelay[l], 1.0f, 18.0f);
        delayOf (Block::loopReads + Block::lateAllpasses + l, c.lateAllpassDelay[l], 1.0f, none);
    }
    c.modDepth = e * 1.6f;
    c.angularStep = 6.283185307179586476925286766559 / static_cast<double> (r);
    c.dampingBase = 6800.0f - 480.0f * v;
    c.dcCoefficient = OnePoleFilter::coefficientFor (28.0f, r);
    c.curvatureGain = (0.95f * v + 1.35f) * b.M1 * 8.0f / r;
    c.curvatureDrive = (3.8f * v + 4.8f) * b.M1;
    c.envelopeStep = 2.8f / r;
    c.resonatorMix = (b.v == 2 ? 0.24f : 0.4f) * b.M3;
    c.prewarpScale = static_cast<float> (3.1415926535897932384626433832795 / static_cast<double> (r));
}

void ReverbEngine::processIndigoPineCone (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    // The engine LFO's values as a stretch works them out, so a sample alone gives what it gives.
    const EngineLfoRun lfo = engineLfosNow (false);
    indigoSampleAlone (inL, inR, lfo.sin1[0], lfo.cos1[0], earlyL, earlyR, lateL, lateR);
}

void ReverbEngine::processIndigoPineConeStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                                 float* lateL, float* lateR, int n) noexcept
{
    constexpr int longest = IndigoPineConeBlock::longestPiece;
    for (int start = 0; start < n; start += longest)
        indigoStretchPiece (inL + start, inR + start, earlyL + start, earlyR + start, lateL + start, lateR + start,
                            std::min (longest, n - start));
}

void ReverbEngine::indigoStretchPiece (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                       float* lateR, int n) noexcept
{
    // 1. The engine LFOs step over the piece, the first one's sine and cosine partner following its
    //    phase four samples at a time.
    constexpr int longest = IndigoPineConeBlock::longestPiece;
    alignas (16) float phase[longest], lfoSine[longest], lfoCosine[longest];
    advanceEngineLfosOver (n, phase);
    for (int i = n; i < (n + 3) / 4 * 4; ++i)
        phase[i] = phase[n - 1];
    for (int i = 0; i < n; i += 4)
        engineLfoLanes (phase + i, lfoSine + i, lfoCosine + i);

    // 2. Runs of four samples where the metric is known ahead: a run ends at the latest where the
    //    curvature flow next sets new targets. The samples in between go one by one.
    const IndigoClearReads clear = indigoReadsClear (n);
    int i = 0;
    while (i < n)
    {
        if (n - i >= 4 && metricCounter <= 4)
        {
            alignas (16) float xL[4], xR[4];
            sanitizeLanes (FloatLanes::load (inL + i)).store (xL);
            sanitizeLanes (FloatLanes::load (inR + i)).store (xR);
            if (! indigoRunOfFour (xL, xR, lfoSine + i, lfoCosine + i, i, clear, earlyL + i, earlyR + i, lateL + i, lateR + i))
                for (int m = 0; m < 4; ++m)
                    indigoSampleAlone (xL[m], xR[m], lfoSine[i + m], lfoCosine[i + m], earlyL[i + m], earlyR[i + m],
                                       lateL[i + m], lateR[i + m]);
            i += 4;
            continue;
        }
        indigoSampleAlone (sanitizeSample (inL[i]), sanitizeSample (inR[i]), lfoSine[i], lfoCosine[i], earlyL[i], earlyR[i],
                           lateL[i], lateR[i]);
        ++i;
    }
}

IndigoClearReads ReverbEngine::indigoReadsClear (int n) noexcept
{
    // Over the stretch each region's metric only moves toward targets inside [0.4, 1.9], a sample
    // at a time by at most the smoothing step's share of that range (a little more for rounding),
    // and the loop lines swing by at most the LFO's depth either way. Every delay grows with its
    // region's metric and moves one way with the swing, so the four corners, as lanes, bound it.
    using Block = IndigoPineConeBlock;
    IndigoPineConeBlock& c = indigoBlock;
    const float reach = static_cast<float> (n) * (coefficients.coeff35ms * 1.5f + 1.0e-6f);
    alignas (16) float corners[8][4];
    for (std::size_t j = 0; j < 8; ++j)
    {
        const float lowest = std::max (std::min (metric[j], 0.4f), metric[j] - reach);
        const float highest = std::min (std::max (metric[j], 1.9f), metric[j] + reach);
        FloatLanes::of (lowest, highest, lowest, highest).store (corners[j]);
    }
    alignas (16) static constexpr float swing[4] { -1.001f, 1.001f, 1.001f, -1.001f }; // the LFO's +-1, with room for rounding
    const bool crossfading = ! vesmer::exactlyEqual (sharedBlend, 0.0f) || sharedEnvelope > 0.45f;
    alignas (16) float delays[Block::readCount][4], oppositeDelays[8][4];
    indigoReadDelays (corners, swing, swing, delays, crossfading ? oppositeDelays : nullptr);

    alignas (16) float lowest[Block::readCount], highest[Block::readCount], oppositeLowest[8], oppositeHighest[8];
    const auto bound = [] (const float (&d)[4], float& low, float& high) noexcept
    {
        low = std::min (std::min (d[0], d[1]), std::min (d[2], d[3]));
        high = std::max (std::max (d[0], d[1]), std::max (d[2], d[3]));
    };
    for (std::size_t k = 0; k < Block::readCount; ++k)
        if (k < Block::earlyAllpassReads + 2 || k >= Block::loopReads)
            bound (delays[k], lowest[k], highest[k]);
    IndigoClearReads clear;
    clear.taps = c.tapStretch.begin (n, 1, lowest + Block::leftTaps, highest + Block::leftTaps);
    clear.earlyAllpasses = c.earlyAllpassStretch.begin (n, 0, lowest + Block::earlyAllpassReads, highest + Block::earlyAllpassReads);
    clear.loop = c.loopStretch.begin (n, 0, lowest + Block::loopReads, highest + Block::loopReads);
    // The crossfade opens only after a pinch; a stretch where it is shut at the start leaves its
    // opposite reads to the checked way.
    if (crossfading)
    {
        for (std::size_t l = 0; l < 8; ++l)
            bound (oppositeDelays[l], oppositeLowest[l], oppositeHighest[l]);
        clear.opposite = c.oppositeStretch.begin (n, 0, oppositeLowest, oppositeHighest);
    }
    return clear;
}

void ReverbEngine::stepIndigoMetric (float (&m)[8]) const noexcept
{
    const FloatLanes step = FloatLanes::splat (coefficients.coeff35ms);
    for (std::size_t h = 0; h < 8; h += 4)
    {
        const FloatLanes now = FloatLanes::load (m + h);
        (now + step * (FloatLanes::load (targetMetric + h) - now)).store (m + h);
    }
}

void ReverbEngine::indigoReadDelays (const float (*regionMetric)[4], const float* lfoS, const float* lfoC,
                                     float (*delays)[4], float (*opposite)[4]) const noexcept
{
    // Each read follows the metric of its region: left tap j region j, right tap j region j + 3,
    // early allpass k region k, loop line l and its allpass region l. Its delay is max (floor,
    // offset + (scale x metric) x shape), the offset being the loop lines' swing with the LFO
    // (cosine on the even lines, sine on the odd ones); a shape of 1 and the allpasses' missing
    // floor leave the value as it is, so they take no step.
    const IndigoPineConeBlock& c = indigoBlock;
    using Block = IndigoPineConeBlock;
    const FloatLanes depth = FloatLanes::splat (c.modDepth), M1 = FloatLanes::splat (firstBankBlock.M1);
    const FloatLanes swing[2] { depth * FloatLanes::load (lfoC) * M1, depth * FloatLanes::load (lfoS) * M1 };
    const auto stretched = [&c, regionMetric] (std::size_t k, std::size_t region) noexcept
    { return FloatLanes::splat (c.delayScale[k]) * FloatLanes::load (regionMetric[region]); };
    for (std::size_t j = 0; j < 6; ++j)
        for (const std::size_t k : { Block::leftTaps + j, Block::rightTaps + j })
        {
            const std::size_t region = k < Block::rightTaps ? j : (j + 3) % 8;
            max (FloatLanes::splat (c.delayFloor[k]), stretched (k, region) * FloatLanes::splat (c.delayShape[k])).store (delays[k]);
        }
    for (std::size_t k = 0; k < 2; ++k)
        stretched (Block::earlyAllpassReads + k, k).store (delays[Block::earlyAllpassReads + k]);
    constexpr std::size_t lines = Block::loopReads + Block::directReads, allpasses = Block::loopReads + Block::lateAllpasses;
    for (std::size_t l = 0; l < 8; ++l)
    {
        max (FloatLanes::splat (c.delayFloor[lines + l]), swing[l & 1] + stretched (lines + l, l)).store (delays[lines + l]);
        stretched (allpasses + l, l).store (delays[allpasses + l]);
    }
    // The opposite lines, for the pinch crossfade, swing the other way.
    if (opposite != nullptr)
        for (std::size_t l = 0; l < 8; ++l)
            max (FloatLanes::splat (18.0f), FloatLanes::splat (c.lineDelay[l]) * FloatLanes::load (regionMetric[(l + 4) % 8]) - swing[l & 1])
                .store (opposite[l]);
}

void ReverbEngine::indigoSampleAlone (float inL, float inR, float lfoS, float lfoC, float& earlyL, float& earlyR,
                                      float& lateL, float& lateR) noexcept
{
    const IndigoPineConeBlock& c = indigoBlock;
    using Block = IndigoPineConeBlock;
    stepIndigoMetric (metric);
    earlyLines[0].write (inL);
    earlyLines[1].write (inR);

    // The sample's steps are the run's, on lanes of samples with this sample in every lane.
    alignas (16) float regionMetric[8][4];
    for (std::size_t j = 0; j < 8; ++j)
        FloatLanes::splat (metric[j]).store (regionMetric[j]);
    alignas (16) const float sine[4] { lfoS, lfoS, lfoS, lfoS }, cosine[4] { lfoC, lfoC, lfoC, lfoC };

    // Every line is read before any of them is written, so all reads of this sample are located
    // and interpolated together. The opposite loop lines only count through the pinch crossfade,
    // so they are read only while it is open.
    const bool crossfading = ! vesmer::exactlyEqual (0.55f * sharedBlend, 0.0f);
    alignas (16) float laneDelays[Block::readCount][4], laneOpposite[8][4];
    indigoReadDelays (regionMetric, sine, cosine, laneDelays, crossfading ? laneOpposite : nullptr);
    alignas (16) float delays[Block::readCount], oppositeDelays[8];
    for (std::size_t k = 0; k < Block::readCount; ++k)
        delays[k] = laneDelays[k][0];
    delays[Block::earlyAllpassReads + 2] = delays[Block::earlyAllpassReads];
    delays[Block::earlyAllpassReads + 3] = delays[Block::earlyAllpassReads + 1];
    for (std::size_t l = 0; l < 8; ++l)
        oppositeDelays[l] = laneOpposite[l][0];
    // Where each line was last written: one look-up per line, shared by its reads.
    alignas (16) float newest[Block::readCount];
    const auto lastWritten = [] (const DelayLine& line) noexcept { return static_cast<float> (line.writePos - 1); };
    std::fill_n (newest + Block::leftTaps, 6, lastWritten (earlyLines[0]));
    std::fill_n (newest + Block::rightTaps, 6, lastWritten (earlyLines[1]));
    for (std::size_t k = 0; k < 4; ++k)
        newest[Block::earlyAllpassReads + k] = lastWritten (diffuserLines[k % 2]);
    float* const loopNewest = newest + Block::loopReads;
    for (std::size_t l = 0; l < 8; ++l)
    {
        loopNewest[Block::directReads + l] = lastWritten (tankLines[l]);
        loopNewest[Block::lateAllpasses + l] = lastWritten (diffuserLines[l + 4]);
    }
    alignas (16) float reads[Block::readCount], opposite[8];
    c.reads.read (newest, delays, reads);
    if (crossfading)
        c.oppositeReads.read (loopNewest + Block::directReads, oppositeDelays, opposite);

    // The run's stages, with this sample in every lane.
    alignas (16) float byRead[Block::readCount][4], oppositeByRead[8][4];
    for (std::size_t k = 0; k < Block::readCount; ++k)
        FloatLanes::splat (reads[k]).store (byRead[k]);
    if (crossfading)
        for (std::size_t l = 0; l < 8; ++l)
            FloatLanes::splat (opposite[l]).store (oppositeByRead[l]);
    alignas (16) Block::Written written;
    FloatLanes eL, eR;
    indigoEarlyStage (byRead + Block::leftTaps, byRead + Block::earlyAllpassReads, regionMetric, eL, eR, written);
    earlyL = eL.first();
    earlyR = eR.first();
    alignas (16) float late[2][4];
    indigoLoop ({ FloatLanes::splat (inL), FloatLanes::splat (inR), eL, eR, FloatLanes::load (sine), FloatLanes::load (cosine),
                  regionMetric, byRead + Block::loopReads, crossfading ? oppositeByRead : nullptr },
                1, written, late[0], late[1]);
    lateL = late[0][0];
    lateR = late[1][0];
    for (std::size_t j = 0; j < Block::writeCount; ++j)
        c.writtenLine[j]->writeSanitized (written[j][0]);
}

bool ReverbEngine::indigoRunOfFour (const float (&inL)[4], const float (&inR)[4], const float* lfoS, const float* lfoC,
                                    int from, const IndigoClearReads& clear, float* earlyL,
                                    float* earlyR, float* lateL, float* lateR) noexcept
{
    // All reads of the run are taken ahead (the delays follow the metric, which only moves toward
    // targets fixed for the run), the samples then run on them in turn, and the lines take the
    // run's writes together at its end: every delay is longer than the run, so no read of the
    // run needs a sample it writes. Each value is what the samples alone would give.
    IndigoPineConeBlock& c = indigoBlock;
    using Block = IndigoPineConeBlock;

    // 1. The metric at each sample, and region by region as lanes of the run's samples.
    alignas (16) float metricAt[4][8];
    for (std::size_t m = 0; m < 4; ++m)
    {
        std::copy_n (m == 0 ? metric : metricAt[m - 1], 8, metricAt[m]);
        stepIndigoMetric (metricAt[m]);
    }
    alignas (16) float regionMetric[8][4];
    samplesToLanes (metricAt, regionMetric);

    // 2. The reads, read by read over the run. The crossfade stays shut through the run unless it
    //    is open or opening at its start.
    const bool crossfading = ! vesmer::exactlyEqual (sharedBlend, 0.0f) || sharedEnvelope > 0.45f;
    alignas (16) float delays[Block::readCount][4], oppositeDelays[8][4];
    indigoReadDelays (regionMetric, lfoS, lfoC, delays, crossfading ? oppositeDelays : nullptr);
    alignas (16) float reads[Block::readCount][4], oppositeReads[8][4];
    const auto take = [from] (bool clearAhead, const auto& stretch, auto& runs, const float (*d)[4], int32_t writesBefore,
                              float (*into)[4]) noexcept
    {
        if (! clearAhead)
            return runs.takeByRead (d, writesBefore, into);
        stretch.take (from, d, into);
        return true;
    };
    if (! take (clear.taps, c.tapStretch, c.tapRuns, delays + Block::leftTaps, 1, reads + Block::leftTaps)
        || ! take (clear.earlyAllpasses, c.earlyAllpassStretch, c.earlyAllpassRuns, delays + Block::earlyAllpassReads, 0,
                   reads + Block::earlyAllpassReads)
        || ! take (clear.loop, c.loopStretch, c.loopRuns, delays + Block::loopReads, 0, reads + Block::loopReads)
        || (crossfading && ! take (clear.opposite, c.oppositeStretch, c.oppositeRuns, oppositeDelays, 0, oppositeReads)))
        return false;

    // 3. The early stage and the loop over the four samples as lanes (the loop's filters step
    //    sample after sample inside it), at the metric of the run's last sample.
    alignas (16) Block::Written written;
    FloatLanes eL, eR;
    indigoEarlyStage (reads + Block::leftTaps, reads + Block::earlyAllpassReads, regionMetric, eL, eR, written);
    eL.store (earlyL);
    eR.store (earlyR);
    std::copy_n (metricAt[3], 8, metric);
    indigoLoop ({ FloatLanes::load (inL), FloatLanes::load (inR), eL, eR, FloatLanes::load (lfoS), FloatLanes::load (lfoC),
                  regionMetric, reads + Block::loopReads, crossfading ? oppositeReads : nullptr },
                4, written, lateL, lateR);
    writeFourSanitized (earlyLines[0], inL);
    writeFourSanitized (earlyLines[1], inR);
    for (std::size_t j = 0; j < Block::writeCount; ++j)
        writeFourSanitized (*c.writtenLine[j], written[j]);
    return true;
}

void ReverbEngine::indigoLoop (const IndigoLoopRun& run, int count, IndigoPineConeBlock::Written& written, float* lateL,
                               float* lateR) noexcept
{
    const IndigoPineConeBlock& c = indigoBlock;

    // 1. The crossfade's blend before each sample. Only the curvature flow pinches, and it comes
    //    at the run's last sample at the earliest, so the envelope's steps up to there are known.
    alignas (16) float blendBefore[4];
    {
        float envelope = sharedEnvelope, blend = sharedBlend;
        for (std::size_t m = 0; m < 4; ++m)
        {
            blendBefore[m] = blend;
            envelope = std::max (0.0f, envelope - c.envelopeStep);
            blend += coefficients.coeff22ms * ((envelope > 0.45f ? 1.0f : 0.0f) - blend);
        }
    }

    // 2. The late allpasses give the loop's outputs; the flow and the envelope step on them.
    FloatLanes o[8];
    indigoLateAllpasses (run, blendBefore, o, written);
    alignas (16) float blendAfter[4];
    stepIndigoPinch (o, count, blendAfter);

    // 3. How far the narrowest region has contracted focuses the resonators.
    FloatLanes narrowest = FloatLanes::splat (1.9f);
    for (std::size_t j = 0; j < 8; ++j)
        narrowest = min (narrowest, FloatLanes::load (run.regionMetric[j]));
    const FloatLanes focus = clampLanes ((FloatLanes::splat (1.08f) - narrowest) * FloatLanes::splat (1.65f)
                                             * FloatLanes::splat (firstBankBlock.M2),
                                         0.0f, 1.0f);
    const IndigoResonance ring = indigoResonators (o, focus, run, blendAfter, count);

    // 4. The feedback, with the input and the early outputs fed in.
    const auto splat = FloatLanes::splat;
    const FloatLanes feedL = splat (0.3f) * ring.wanderL + splat (0.42f) * run.earlyL + run.inL + splat (0.18f) * focus * ring.focusL;
    const FloatLanes feedR = splat (0.3f) * ring.wanderR + splat (0.42f) * run.earlyR + run.inR + splat (0.18f) * focus * ring.focusR;
    indigoFeedback (o, feedL, feedR, blendAfter, run, count, written);

    // 5. Each loop output weighted down by the root of its stretch keeps a stretched line's energy
    //    comparable.
    FloatLanes energy[8];
    for (std::size_t l = 0; l < 8; ++l)
        energy[l] = splat (c.energyWeight[l]) * o[l] / sqrt (FloatLanes::load (run.regionMetric[l]));
    (splat (0.54f) * (energy[0] - energy[2] + energy[4] - energy[6]) + splat (0.16f) * focus * ring.focusL
     + splat (0.42f) * ring.wanderL)
        .store (lateL);
    (splat (0.54f) * (energy[1] - energy[3] + energy[5] - energy[7]) + splat (0.16f) * focus * ring.focusR
     + splat (0.42f) * ring.wanderR)
        .store (lateR);
}

void ReverbEngine::indigoLateAllpasses (const IndigoLoopRun& run, const float (&blendBefore)[4], FloatLanes (&o)[8],
                                        IndigoPineConeBlock::Written& written) const noexcept
{
    // Each loop read, crossfaded toward the opposite line at the samples where a pinch is open,
    // through its late allpass. The loop reads are clamped once; the allpass's own input clamp
    // would find nothing left to do.
    using Block = IndigoPineConeBlock;
    const FloatLanes blend = FloatLanes::splat (0.55f) * FloatLanes::load (blendBefore);
    const FloatLanes crossing = nonZeroLanes (blend);
    const bool crossfading = run.opposite != nullptr && anyLane (crossing);
    for (std::size_t l = 0; l < 8; ++l)
    {
        FloatLanes x = FloatLanes::load (run.loop[Block::directReads + l]);
        if (crossfading)
            x = pickLanes (crossing, blend * FloatLanes::load (run.opposite[l]) + (FloatLanes::splat (1.0f) - blend) * x, x);
        x = sanitizeLanes (x);
        const FloatLanes gain = clampLanes (FloatLanes::splat (0.7f) - FloatLanes::splat (0.48f) * FloatLanes::load (run.regionMetric[l]),
                                            -0.72f, 0.72f);
        const FloatLanes read = FloatLanes::load (run.loop[Block::lateAllpasses + l]);
        const FloatLanes fed = sanitizeLanes (x - gain * read);
        fed.store (written[Block::lateAllpassWrites + l]);
        o[l] = read + gain * fed;
    }
}

void ReverbEngine::stepIndigoPinch (const FloatLanes (&o)[8], int count, float (&blendAfter)[4]) noexcept
{
    const IndigoPineConeBlock& c = indigoBlock;
    for (int m = 0; m < count; ++m)
    {
        if (++metricCounter >= 8)
        {
            metricCounter = 0;
            float atSample[8];
            for (std::size_t l = 0; l < 8; ++l)
                atSample[l] = o[l][m];
            setIndigoTargets (atSample);
        }
        sharedEnvelope = std::max (0.0f, sharedEnvelope - c.envelopeStep);
        sharedBlend += coefficients.coeff22ms * ((sharedEnvelope > 0.45f ? 1.0f : 0.0f) - sharedBlend);
        blendAfter[m] = sharedBlend;
    }
    for (int m = count; m < 4; ++m)
        blendAfter[m] = sharedBlend;
}

void ReverbEngine::setIndigoTargets (const float (&o)[8]) noexcept
{
    // Curvature flow of the metric, region by region on lanes: a region contracts where its lines
    // ring loud, and a region collapsing while the pinch envelope is low pinches its neck. Each
    // region's values sit between its neighbours' (place j + 1 for region j, the ring closed at
    // both ends), so the neighbours load as lanes one place either side.
    const IndigoPineConeBlock& c = indigoBlock;
    const auto splat = FloatLanes::splat;
    alignas (16) float g[10], sq[10], drive[8], bend[8];
    std::copy_n (metric, 8, g + 1);
    for (std::size_t l = 0; l < 8; ++l)
        sq[l + 1] = o[l] * o[l];
    g[0] = g[8];
    g[9] = g[1];
    sq[0] = sq[8];
    sq[9] = sq[1];
    FloatLanes curvature[2];
    for (std::size_t h = 0; h < 8; h += 4)
    {
        const FloatLanes gi = FloatLanes::load (g + h + 1), gm = FloatLanes::load (g + h), gp = FloatLanes::load (g + h + 2);
        curvature[h / 4] = splat (-0.55f) * (gi - splat (0.5f) * (gm + gp) + splat (0.15f) * (gi * gi - splat (0.5f) * (gm * gm + gp * gp)));
        (splat (c.curvatureDrive) * (FloatLanes::load (sq + h + 2) + FloatLanes::load (sq + h + 1))).store (drive + h);
    }
    for (std::size_t l = 0; l < 8; ++l)
        bend[l] = fastTanh (drive[l]);
    alignas (16) float n[8];
    int collapsing = 0; // bit j: region j fell to 0.47 or below
    for (std::size_t h = 0; h < 8; h += 4)
    {
        const FloatLanes next = clampLanes (splat (c.curvatureGain) * (curvature[h / 4] - splat (0.9f) * FloatLanes::load (bend + h))
                                                + FloatLanes::load (targetMetric + h),
                                            0.4f, 1.9f);
        next.store (n + h);
        collapsing |= (~laneBits (greaterLanes (next, splat (0.47f))) & 0xf) << h;
    }
    // The last collapsing region pinches.
    int pinch = -1;
    if (sharedEnvelope < 0.08f)
        for (int i = 0; i < 8; ++i)
            if (((collapsing >> i) & 1) != 0)
                pinch = i;
    float sum = 0.0f;
    for (float value : n)
        sum += value;
    const FloatLanes normalise = splat (8.0f / std::max (1.0f, sum));
    for (std::size_t h = 0; h < 8; h += 4)
        clampLanes (FloatLanes::load (n + h) * normalise, 0.4f, 1.9f).store (n + h);
    if (pinch >= 0)
    {
        // Neck pinch: reset the collapsing region and shrink the opposite one.
        const int pm = (pinch + 7) % 8;
        const int pp = (pinch + 1) % 8;
        const int po = (pinch + 4) % 8;
        n[pinch] = 1.15f;
        n[pm] = 0.5f * (1.0f + n[pm]);
        n[pp] = 0.5f * (1.0f + n[pp]);
        n[po] = std::clamp (0.78f * n[po], 0.55f, 1.8f);
        sharedEnvelope = 1.0f;
    }
    std::copy_n (n, 8, targetMetric);
}

IndigoResonance ReverbEngine::indigoResonators (const FloatLanes (&o)[8], FloatLanes focus, const IndigoLoopRun& run,
                                                const float (&blendAfter)[4], int count) noexcept
{
    // Resonators as band-passes: the focus pair rings where the metric contracts, the wandering
    // pair (richer positions) drifts with the LFOs. Their settings are worked out filter by filter
    // over the run's samples; the filters then step sample after sample, the four side by side,
    // each only at the samples where its pair rings.
    const IndigoPineConeBlock& c = indigoBlock;
    const FirstBankBlockValues& b = firstBankBlock;
    const auto splat = FloatLanes::splat;
    const FloatLanes zero = splat (0.0f);
    IndigoResonance ring { zero, zero, zero, zero };
    const FloatLanes focusing = greaterLanes (focus, splat (0.02f));
    const bool wandering = b.v >= 2;
    const bool anyFocusing = anyLane (focusing, count);
    if (! anyFocusing && ! wandering)
        return ring;

    // Powers of the golden ratio, 2^(0.69424191 y) = 1.618034^y: the focus pitch rises with the
    // focus, the wandering pitches follow the LFOs.
    alignas (16) float exponent[3][4], power[3][4] {};
    (splat (0.69424191f * 1.35f) * focus).store (exponent[0]);
    (splat (0.69424191f) * (splat (0.5f) + splat (0.5f) * run.lfoS)).store (exponent[1]);
    (splat (0.69424191f) * (splat (0.5f) + splat (0.5f) * run.lfoC)).store (exponent[2]);
    if (anyFocusing)
        exp2Lanes<4> (exponent[0], power[0]);
    if (wandering)
        exp2Lanes<8> (exponent[1], power[1]);

    // The four filters' gains (focus left, right, wandering left, right), each over the samples.
    const FloatLanes f = splat (360.0f) * FloatLanes::load (power[0]);
    const FloatLanes frequency[4] { f, splat (1.618034f) * f, splat (220.0f) * FloatLanes::load (power[1]),
                                    splat (220.0f) * FloatLanes::load (power[2]) };
    const FloatLanes focusQ = splat (3.2f) * focus + splat (2.0f);
    const FloatLanes q[4] { focusQ, focusQ, splat (1.85f), splat (1.85f) };
    FloatLanes a1[4] { zero, zero, zero, zero }, a2[4] { zero, zero, zero, zero }, a3[4] { zero, zero, zero, zero };
    for (std::size_t k = anyFocusing ? 0 : 2; k < (wandering ? 4u : 2u); ++k)
        bandPassGainsLaneByLane (frequency[k], q[k], b.r, c.prewarpScale, a1[k], a2[k], a3[k]);
    transposeLanes (a1[0], a1[1], a1[2], a1[3]); // now a1[m] holds the four filters' gains at sample m
    transposeLanes (a2[0], a2[1], a2[2], a2[3]);
    transposeLanes (a3[0], a3[1], a3[2], a3[3]);
    FloatLanes x[4] { o[0] + o[2], o[1] + o[3], o[0] - o[4], o[1] - o[5] };
    transposeLanes (x[0], x[1], x[2], x[3]);

    StateVariableFilter* const filters[4] { &resonatorsLeft.filters[3], &resonatorsRight.filters[3], &resonatorsLeft.filters[4],
                                            &resonatorsRight.filters[4] };
    BandPassFourLanes lanes;
    lanes.load (filters);
    alignas (16) float focusAt[4];
    focusing.store (focusAt);
    FloatLanes band[4] { zero, zero, zero, zero };
    for (int m = 0; m < count; ++m)
    {
        const bool focusHere = ! vesmer::exactlyEqual (focusAt[m], 0.0f); // a set lane's bits read as a NaN
        const FloatLanes ringing = flagLanes (focusHere, focusHere, wandering, wandering);
        const BandPassFourLanes before = lanes;
        const FloatLanes out = lanes.step (x[m], a1[m], a2[m], a3[m]);
        lanes.s1 = pickLanes (ringing, lanes.s1, before.s1);
        lanes.s2 = pickLanes (ringing, lanes.s2, before.s2);
        band[m] = pickLanes (ringing, out, zero);
    }
    lanes.store (filters);
    transposeLanes (band[0], band[1], band[2], band[3]); // back to each filter over the samples
    ring.focusL = band[0];
    ring.focusR = band[1];
    if (wandering)
    {
        const FloatLanes z = splat (c.resonatorMix) * (splat (0.55f) * FloatLanes::load (blendAfter) + splat (0.45f));
        ring.wanderL = z * band[2];
        ring.wanderR = z * band[3];
    }
    return ring;
}

void ReverbEngine::indigoFeedback (const FloatLanes (&o)[8], FloatLanes feedL, FloatLanes feedR, const float (&blendAfter)[4],
                                   const IndigoLoopRun& run, int count, IndigoPineConeBlock::Written& written) noexcept
{
    // Feedback from the mean of the loop outputs, twisted toward the opposite line while the pinch
    // gate is open, damped by a low-pass that closes as a line stretches, DC-blocked, and written
    // back with the input feed. All but the filters' own steps run line by line over the samples.
    using Block = IndigoPineConeBlock;
    const IndigoPineConeBlock& c = indigoBlock;
    const auto splat = FloatLanes::splat;
    const FloatLanes S = splat (0.25f) * (o[0] + o[1] + o[2] + o[3] + o[4] + o[5] + o[6] + o[7]);
    FloatLanes x[8];
    for (std::size_t l = 0; l < 8; ++l)
        x[l] = S - o[l];
    const FloatLanes angle = FloatLanes::load (blendAfter) * splat (0.785398f) * splat (firstBankBlock.M3);
    const FloatLanes twisting = nonZeroLanes (angle);
    if (anyLane (twisting, count)) // no twist at all while the gate rests
    {
        alignas (16) float at[4], ca[4], sa[4];
        angle.store (at);
        for (std::size_t m = 0; m < 4; ++m)
        {
            ca[m] = std::cos (at[m]);
            sa[m] = std::sin (at[m]);
        }
        const FloatLanes cosine = FloatLanes::load (ca), sine = FloatLanes::load (sa);
        for (std::size_t l = 0; l < 4; ++l)
        {
            const FloatLanes near = x[l], far = x[l + 4];
            x[l] = pickLanes (twisting, cosine * near + sine * far, near);
            x[l + 4] = pickLanes (twisting, cosine * far + sine * near, far);
        }
    }
    // The damping low-pass's coefficient, as OnePoleFilter works it out: the cutoff, its angle per
    // sample, and w / (w + 1).
    FloatLanes w[8];
    for (std::size_t l = 0; l < 8; ++l)
    {
        const FloatLanes cutoff = clampLanes (splat (c.dampingBase) / FloatLanes::load (run.regionMetric[l]), 1500.0f, 14000.0f);
        const FloatLanes coefficient = clampLanes (scaleInDouble (cutoff, c.angularStep), 0.0005f, 0.99f);
        w[l] = coefficient / (coefficient + splat (1.0f));
    }
    // The filters step sample after sample, four lines side by side: x and w turned into rows of
    // four lines at one sample.
    for (std::size_t h = 0; h < 8; h += 4)
    {
        transposeLanes (x[h], x[h + 1], x[h + 2], x[h + 3]);
        transposeLanes (w[h], w[h + 1], w[h + 2], w[h + 3]);
    }
    // Left feed on the even lines, right on the odd ones; the later four take it 0.618 times.
    alignas (16) float sideL[4], sideR[4];
    (feedL * splat (0.34f)).store (sideL);
    (feedR * splat (0.34f)).store (sideR);
    const FloatLanes dcCoefficient = splat (c.dcCoefficient), fb = splat (firstBankBlock.fb);
    FloatLanes low[2] { FloatLanes::load (indigoLow), FloatLanes::load (indigoLow + 4) };
    FloatLanes dc[2] { FloatLanes::load (indigoDc), FloatLanes::load (indigoDc + 4) };
    alignas (16) float feed[4][8] {};
    for (int m = 0; m < count; ++m)
    {
        const float l0 = sideL[m], r0 = sideR[m];
        const FloatLanes input[2] { FloatLanes::of (l0, r0, l0, r0),
                                    FloatLanes::of (l0 * 0.618034f, r0 * 0.618034f, l0 * 0.618034f, r0 * 0.618034f) };
        bool anyLimited = false;
        for (std::size_t h = 0; h < 2; ++h)
        {
            // Row m of the turned lines 4h .. 4h + 3.
            const FloatLanes xm = x[4 * h + static_cast<std::size_t> (m)], wm = w[4 * h + static_cast<std::size_t> (m)];
            low[h] = sanitizeLanes (low[h] + wm * (sanitizeLanes (xm) - low[h]));
            dc[h] = sanitizeLanes (dc[h] + dcCoefficient * (low[h] - dc[h]));
            const FloatLanes f = sanitizeLanes (input[h] + fb * (low[h] - dc[h]));
            anyLimited = anyLimited || anyAbove (f, 2.3f);
            f.store (feed[m] + 4 * h);
        }
        softLimitFeed (feed[m], anyLimited, 2.3f);
    }
    for (std::size_t h = 0; h < 2; ++h)
    {
        low[h].store (indigoLow + 4 * h);
        dc[h].store (indigoDc + 4 * h);
    }
    // Back to each line over the samples, as the lines take them.
    samplesToLanes (feed, written + Block::loopWrites);
}

void ReverbEngine::indigoEarlyStage (const float (*taps)[4], const float (*allpassReads)[4], const float (*regionMetric)[4],
                                     FloatLanes& eL, FloatLanes& eR, IndigoPineConeBlock::Written& written) noexcept
{
    // Early taps stretched by the metric and turned along the golden angle, then the early
    // allpasses, over lanes of samples. Tap 0 takes no turn (its sine 0 and cosine 1 are what the
    // turn would give), so the five others' turns over four samples take five vector passes.
    const IndigoPineConeBlock& c = indigoBlock;
    using Block = IndigoPineConeBlock;
    alignas (16) float angle[5][4], sine[5][4], cosine[5][4];
    for (std::size_t j = 1; j < 6; ++j)
        ((FloatLanes::splat (0.3f) * FloatLanes::load (regionMetric[j]) + FloatLanes::splat (0.7f)) * FloatLanes::splat (2.399963f)
         * FloatLanes::splat (c.tapIndex[j]))
            .store (angle[j - 1]);
    sinCosLanes<20> (angle[0], sine[0], cosine[0]);
    FloatLanes left = FloatLanes::splat (0.0f), right = FloatLanes::splat (0.0f);
    for (std::size_t j = 0; j < 6; ++j)
    {
        const FloatLanes g = FloatLanes::load (regionMetric[j]);
        const FloatLanes w = clampLanes (FloatLanes::splat (1.3f) - FloatLanes::splat (0.4f) * g, 0.55f, 1.55f)
                             * FloatLanes::splat (c.tapPower[j]) * FloatLanes::splat (0.23f);
        const FloatLanes s = j == 0 ? FloatLanes::splat (0.0f) : FloatLanes::load (sine[j - 1]);
        const FloatLanes co = j == 0 ? FloatLanes::splat (1.0f) : FloatLanes::load (cosine[j - 1]);
        const FloatLanes tl = FloatLanes::load (taps[Block::leftTaps + j]);
        const FloatLanes tr = FloatLanes::load (taps[Block::rightTaps + j]);
        left = left + w * (tl * co - tr * s);
        right = right + w * (tl * s + tr * co);
    }
    eL = allpassLanesWithRead (left, FloatLanes::load (allpassReads[0]), 0.58f, written[Block::earlyAllpassWrites + 0]);
    eR = allpassLanesWithRead (right, FloatLanes::load (allpassReads[1]), -0.58f, written[Block::earlyAllpassWrites + 1]);
}
