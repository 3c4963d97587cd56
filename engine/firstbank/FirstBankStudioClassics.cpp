#include "channel/FloatSaturation.h"
#include "firstbank/FirstBankTables.h"
#include "firstbank/FixedTaps.h"
#include "primitives/FloatLanes.h"
#include "ReverbEngine.h"

#include <algorithm>
#include <cmath>

// "10. Vesmer Studio Classics": a non-linear gate, a plate and a random hall, one per position.

namespace
{
// The gate's reverse-growing taps, in ms before the size scale.
constexpr float gateTapsLeft[16] { 4.2f, 6.8f, 11.0f, 17.8f, 23.5f, 28.8f, 38.0f, 46.6f,
                                   58.5f, 75.4f, 92.0f, 114.5f, 138.0f, 165.0f, 198.0f, 236.0f };
constexpr float gateTapsRight[16] { 4.7f, 7.4f, 11.9f, 18.9f, 25.1f, 30.6f, 40.2f, 49.3f,
                                    61.8f, 79.2f, 96.8f, 120.2f, 145.0f, 173.5f, 208.0f, 248.0f };
} // namespace

void ReverbEngine::prepareStudioGateBlock() noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    StudioGateBlock& g = studioGateBlock;
    g.hold = std::clamp (b.M2 * (0.08f + 0.28f * b.dn), 0.04f, 0.95f);
    g.holdStep = 1.0f / b.r;
    g.drive = 1.4f * b.M1 + 1.8f;
    const float u = b.M2 * (0.45f + 0.85f * b.dn);
    const float msToSamples = 0.001f * b.r * u;
    // Reverse-growing taps: later taps are louder, each with a share of the other side's tap at
    // the same place, alternating in sign.
    for (std::size_t j = 0; j < 16; ++j)
    {
        const float w = 0.038f * classicsPowers1118[j];
        const float cross = w * 0.28f * ((j & 1) == 0 ? 1.0f : -1.0f);
        setFixedTap (g.taps.taps[j], earlyLines[0], msToSamples * gateTapsLeft[j], w, -cross);
        setFixedTap (g.taps.taps[16 + j], earlyLines[1], msToSamples * gateTapsRight[j], cross, w);
    }
    g.taps.finish (32, 16);
    static constexpr float diffuserLengths[4] { 113.0f, 183.0f, 296.0f, 479.0f };
    for (std::size_t k = 0; k < 4; ++k)
    {
        g.diffuserDelays[k] = b.e * diffuserLengths[k];
        g.diffuserReads.setLine (k, diffuserLines[k]);
        g.diffuserRuns.setLine (k, diffuserLines[k]);
        FloatLanes::splat (g.diffuserDelays[k]).store (g.diffuserRunDelays[k]);
    }
    g.allpassGain = std::clamp (0.58f * b.M3, 0.35f, 0.72f);
    g.tankSize = 0.52f * u;
    g.tankDamping = 6400.0f * b.M3;
    g.tankModDepth = 0.8f * b.e;
}

float ReverbEngine::stepGateEnvelope (float peak) noexcept
{
    // Attack while the input is above the threshold, hold, then release.
    const StudioGateBlock& g = studioGateBlock;
    float& env = classicGateEnvelope;
    if (peak > 0.018f)
    {
        classicGateHold = g.hold;
        env += 0.08f * (1.0f - env);
    }
    else if (classicGateHold > 0.0f)
    {
        classicGateHold -= g.holdStep;
        env += 0.02f * (1.0f - env);
    }
    else
    {
        env *= classicsGateRelease;
    }
    return env;
}

void ReverbEngine::processStudioGate (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    processStudioGateSample (inL, inR, engineLfosNow (false), 0, earlyL, earlyR, lateL, lateR);
}

void ReverbEngine::processStudioGateSample (float inL, float inR, const EngineLfoRun& lfo, int m, float& earlyL,
                                            float& earlyR, float& lateL, float& lateR) noexcept
{
    const float modOdd = lfo.sin1[m], modEven = lfo.cos1[m];
    const StudioGateBlock& g = studioGateBlock;

    earlyLines[0].write (inL);
    earlyLines[1].write (inR);
    const float gain = tanhFloat (stepGateEnvelope (std::max (std::fabs (inL), std::fabs (inR))) * g.drive);

    float L = 0.0f, R = 0.0f;
    mixFixedTaps (g.taps, earlyLines[0], earlyLines[1], L, R);

    // Two allpasses per side; each reads its own line before writing it, so the four reads are
    // taken together, their lines and delays held for the block.
    alignas (16) float diffused[4];
    g.diffuserReads.read (g.diffuserDelays, diffused);
    const float a = g.allpassGain;
    float x = diffuserLines[0].processAllpassWithRead (L, diffused[0], a);
    float y = diffuserLines[1].processAllpassWithRead (R, diffused[1], -a);
    x = diffuserLines[2].processAllpassWithRead (x, diffused[2], -a);
    y = diffuserLines[3].processAllpassWithRead (y, diffused[3], a);

    earlyL = 1.15f * gain * x;
    earlyR = 1.15f * gain * y;

    float tL = 0.0f, tR = 0.0f;
    processClassicsTank (earlyL, earlyR, tL, tR, g.tankSize, std::min (0.86f, 0.65f * gain * firstBankBlock.fb),
                         g.tankDamping, g.tankModDepth, modOdd, modEven);
    lateL = 1.25f * gain * tL;
    lateR = 1.25f * gain * tR;
}

bool ReverbEngine::studioGateRun (const FirstBankStretchIo& io, int i, const EngineLfoRun& lfo) noexcept
{
    // The sample's steps in the same operations, side by side over the run's four samples; only
    // the envelope steps sample after sample.
    StudioGateBlock& g = studioGateBlock;
    if (! fixedTapRunReady (g.taps, earlyLines[0], earlyLines[1])
        || ! g.diffuserRuns.take (i, g.diffuserRunDelays) || ! takeClassicsTankRun (g.tankSize, g.tankModDepth, lfo.sin1, lfo.cos1, i))
        return false;

    const FloatLanes xL = sanitizeLanes (FloatLanes::load (io.inL + i)), xR = sanitizeLanes (FloatLanes::load (io.inR + i));
    writeLanes (earlyLines[0], xL, 4);
    writeLanes (earlyLines[1], xR, 4);
    alignas (16) float peak[4], driven[4];
    max (abs (xL), abs (xR)).store (peak);
    for (std::size_t m = 0; m < 4; ++m)
        driven[m] = stepGateEnvelope (peak[m]) * g.drive;
    const FloatLanes gain = tanhLanes (FloatLanes::load (driven));

    FloatLanes L, R;
    mixFixedTapsRun (g.taps, earlyLines[0], earlyLines[1], L, R);
    FloatLanes diffused[4];
    for (std::size_t k = 0; k < 4; ++k)
        diffused[k] = FloatLanes::load (g.diffuserRuns.value[k]);
    const float a = g.allpassGain;
    FloatLanes x = allpassLanes (diffuserLines[0], L, diffused[0], a, 4);
    FloatLanes y = allpassLanes (diffuserLines[1], R, diffused[1], -a, 4);
    x = allpassLanes (diffuserLines[2], x, diffused[2], -a, 4);
    y = allpassLanes (diffuserLines[3], y, diffused[3], a, 4);

    const auto lanes = [] (float v) noexcept { return FloatLanes::splat (v); };
    const FloatLanes eL = lanes (1.15f) * gain * x, eR = lanes (1.15f) * gain * y;
    eL.store (io.earlyL + i);
    eR.store (io.earlyR + i);
    FloatLanes tL, tR;
    classicsTankRun (eL, eR, min (lanes (0.86f), lanes (0.65f) * gain * lanes (firstBankBlock.fb)), g.tankDamping, tL, tR);
    (lanes (1.25f) * gain * tL).store (io.lateL + i);
    (lanes (1.25f) * gain * tR).store (io.lateR + i);
    return true;
}

void ReverbEngine::processStudioGateStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                             float* lateL, float* lateR, int n) noexcept
{
    // The diffusers' delays hold for the block: where every read of the stretch lies clear, the
    // runs take them without checks.
    StudioGateBlock& g = studioGateBlock;
    g.diffuserRuns.begin (n, g.diffuserDelays, g.diffuserDelays);
    const FirstBankStretchIo io { inL, inR, earlyL, earlyR, lateL, lateR };
    beginClassicsTankStretch (n, g.tankSize, g.tankModDepth);
    runStretchWithLfos (io, n, false, &ReverbEngine::studioGateRun, &ReverbEngine::processStudioGateSample);
}

void ReverbEngine::plateInput (FloatLanes inL, FloatLanes inR, int count, FloatLanes& xL, FloatLanes& xR) noexcept
{
    // Drive with even harmonics of opposite sign on the two sides.
    const FirstBankBlockValues& b = firstBankBlock;
    const FloatLanes k = FloatLanes::splat (0.65f * b.M2 + 1.15f);
    const FloatLanes even = FloatLanes::splat (0.06f);
    alignas (16) float driven[2][4];
    (tanhLanes (k * inL) + even * inL * inL).store (driven[0]);
    (tanhLanes (k * inR) - even * inR * inR).store (driven[1]);

    // Body resonances, both read from the driven value: four band-passes at fixed settings, as lanes
    // (left 185 Hz and 420 Hz, right 191 Hz and 432 Hz), sample after sample.
    StateVariableFilter* const body[4] { &resonatorsLeft.filters[0], &resonatorsLeft.filters[1],
                                         &resonatorsRight.filters[0], &resonatorsRight.filters[1] };
    const float lowShare = b.M2 * 0.24f;
    for (int m = 0; m < count; ++m)
    {
        float& l = driven[0][m];
        float& r = driven[1][m];
        alignas (16) float resonance[4];
        stepBandPassFour (body, FloatLanes::of (l, l, r, r), studioPlateBlock.bodyGains).store (resonance);
        l += lowShare * resonance[0] + 0.18f * resonance[1];
        r += lowShare * resonance[2] + 0.18f * resonance[3];
    }
    xL = FloatLanes::load (driven[0]);
    xR = FloatLanes::load (driven[1]);
}

void ReverbEngine::plateDispersion (const FloatLanes (&reads)[12], int count, FloatLanes& pL, FloatLanes& pR) noexcept
{
    // Six allpasses per side with alternating gains, each around a read taken before its line's
    // writes: left lines 0..5, right 6..11.
    const float a = std::clamp (0.64f * firstBankBlock.M1, 0.42f, 0.74f);
    for (std::size_t s = 0; s < 6; ++s)
    {
        const float g = (s & 1) == 0 ? a : -a;
        pL = allpassLanes (diffuserLines[s], pL, reads[s], g, count);
        pR = allpassLanes (diffuserLines[6 + s], pR, reads[6 + s], g, count);
    }
}

void ReverbEngine::plateTank (const FloatLanes (&reads)[12], int count, FloatLanes pL, FloatLanes pR, float* lateL,
                              float* lateR) noexcept
{
    // Eight lines, the first four behind an allpass each (reads: the lines 0..7, the allpasses
    // 8..11). As in the hall, only the damping carries from one sample of a run to the next.
    const StudioPlateBlock& pb = studioPlateBlock;
    FloatLanes y[8];
    for (std::size_t i = 0; i < 4; ++i)
        y[i] = allpassLanes (diffuserLines[12 + i], reads[i], reads[8 + i], 0.52f, count);
    for (std::size_t i = 4; i < 8; ++i)
        y[i] = reads[i];

    // Damping low-pass, then the difference from a 55 Hz low-pass as the DC block, sample after
    // sample on the run turned over.
    const float r = firstBankBlock.r;
    const float lowCoefficient = dampingFilters[0].coefficientAt (pb.damping, r);
    const float dcCoefficient = dampingFilters[8].coefficientAt (55.0f, r);
    transposeLanes (y[0], y[1], y[2], y[3]);
    transposeLanes (y[4], y[5], y[6], y[7]);
    TankDampingLanes damping;
    damping.load (dampingFilters);
    for (std::size_t m = 0; m < static_cast<std::size_t> (count); ++m)
        damping.step (y[m], y[4 + m], lowCoefficient, lowCoefficient, dcCoefficient);
    damping.store (dampingFilters);
    transposeLanes (y[0], y[1], y[2], y[3]);
    transposeLanes (y[4], y[5], y[6], y[7]);

    // Drive: the mean-removing mix with the dispersed input (lines 4..7 at 0.618), through tanh.
    const FloatLanes mean = FloatLanes::splat (0.25f) * (y[0] + y[1] + y[2] + y[3] + y[4] + y[5] + y[6] + y[7]);
    const FloatLanes feedL = FloatLanes::splat (0.36f) * pL, feedR = FloatLanes::splat (0.36f) * pR;
    const FloatLanes low = FloatLanes::splat (0.618034f);
    const FloatLanes inputs[4] { feedL, feedR, feedL * low, feedR * low };
    const FloatLanes fb = FloatLanes::splat (firstBankBlock.fb);
    for (std::size_t i = 0; i < 8; ++i)
    {
        const FloatLanes drive = FloatLanes::splat (0.94f) * (inputs[(i & 1) + (i >> 2) * 2] + fb * (mean - y[i]));
        alignas (16) float feed[4];
        sanitizeLanes (FloatLanes::splat (1.06f) * tanhLanes (drive)).store (feed);
        tankFeedback[i] = feed[count - 1];
        writeRun (tankLines[i], feed, count);
    }

    const auto lanes = [] (float v) noexcept { return FloatLanes::splat (v); };
    storeLanes (lanes (0.62f) * (y[0] - lanes (0.82f) * y[2] + lanes (0.618f) * y[4] - lanes (0.52f) * y[6]), lateL, count);
    storeLanes (lanes (0.62f) * (y[1] - lanes (0.82f) * y[3] + lanes (0.618f) * y[5] - lanes (0.52f) * y[7]), lateR, count);
}

void ReverbEngine::processStudioPlate (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    processStudioPlateSample (inL, inR, lfoSin1, lfoCos1, earlyL, earlyR, lateL, lateR);
}

void ReverbEngine::processStudioPlateSample (float inL, float inR, float modOdd, float modEven, float& earlyL,
                                             float& earlyR, float& lateL, float& lateR) noexcept
{
    // One sample, its reads taken as it goes: each line's reads come before its write.
    const StudioPlateBlock& pb = studioPlateBlock;
    FloatLanes xL, xR;
    plateInput (FloatLanes::splat (inL), FloatLanes::splat (inR), 1, xL, xR);

    alignas (16) float read[12];
    FloatLanes reads[12];
    pb.dispersionReads.read (pb.dispersionDelays, read);
    for (std::size_t k = 0; k < 12; ++k)
        reads[k] = FloatLanes::splat (read[k]);
    plateDispersion (reads, 1, xL, xR);
    earlyL = 0.78f * xL.first();
    earlyR = 0.78f * xR.first();

    alignas (16) float delays[12];
    for (std::size_t i = 0; i < 8; ++i)
    {
        const float m = (i & 1) != 0 ? modOdd : modEven;
        delays[i] = m * pb.lineDepth * pb.lineDepthScale[i] + pb.lineBase[i];
    }
    for (std::size_t i = 0; i < 4; ++i)
        delays[8 + i] = pb.allpassDelays[i];
    pb.tankReads.read (delays, read);
    for (std::size_t k = 0; k < 12; ++k)
        reads[k] = FloatLanes::splat (read[k]);
    plateTank (reads, 1, xL, xR, &lateL, &lateR);
}

bool ReverbEngine::takeStudioPlateRuns (const float (&modOdd)[4], const float (&modEven)[4]) noexcept
{
    // The dispersion allpasses sit at delays held for the block; the tank lines move with the
    // engine LFO, whose values over the run are known.
    const StudioPlateBlock& pb = studioPlateBlock;
    alignas (16) float dispersionDelays[12][4], tankDelays[12][4];
    for (std::size_t k = 0; k < 12; ++k)
        FloatLanes::splat (pb.dispersionDelays[k]).store (dispersionDelays[k]);
    const FloatLanes odd = FloatLanes::load (modOdd), even = FloatLanes::load (modEven);
    for (std::size_t i = 0; i < 8; ++i)
        (((i & 1) != 0 ? odd : even) * FloatLanes::splat (pb.lineDepth) * FloatLanes::splat (pb.lineDepthScale[i])
         + FloatLanes::splat (pb.lineBase[i])).store (tankDelays[i]);
    for (std::size_t i = 0; i < 4; ++i)
        FloatLanes::splat (pb.allpassDelays[i]).store (tankDelays[8 + i]);
    StudioPlateRuns& runs = studioPlateRuns;
    return runs.dispersion.takeByRead (dispersionDelays, 0, runs.dispersionRuns)
           && runs.tank.takeByRead (tankDelays, 0, runs.tankRuns);
}

void ReverbEngine::processStudioPlateStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                              float* lateL, float* lateR, int n) noexcept
{
    // Runs of four samples wherever the reads can be taken ahead, otherwise sample by sample; both
    // give the same values. The engine LFO moves the tank's delays.
    const StudioPlateRuns& runs = studioPlateRuns;
    int i = 0;
    while (i < n)
    {
        const int count = n - i >= 4 ? 4 : 1;
        alignas (16) float modOdd[4], modEven[4];
        for (int m = 0; m < count; ++m)
        {
            advanceEngineLfos();
            modOdd[m] = lfoSin1;
            modEven[m] = lfoCos1;
        }
        if (count < 4 || ! takeStudioPlateRuns (modOdd, modEven))
        {
            for (int m = 0; m < count; ++m, ++i)
                processStudioPlateSample (sanitizeSample (inL[i]), sanitizeSample (inR[i]), modOdd[m], modEven[m],
                                          earlyL[i], earlyR[i], lateL[i], lateR[i]);
            continue;
        }
        FloatLanes xL, xR, reads[12];
        plateInput (sanitizeLanes (FloatLanes::load (inL + i)), sanitizeLanes (FloatLanes::load (inR + i)), 4, xL, xR);
        for (std::size_t k = 0; k < 12; ++k)
            reads[k] = FloatLanes::load (runs.dispersionRuns[k]);
        plateDispersion (reads, 4, xL, xR);
        (FloatLanes::splat (0.78f) * xL).store (earlyL + i);
        (FloatLanes::splat (0.78f) * xR).store (earlyR + i);
        for (std::size_t k = 0; k < 12; ++k)
            reads[k] = FloatLanes::load (runs.tankRuns[k]);
        plateTank (reads, 4, xL, xR, lateL + i, lateR + i);
        i += 4;
    }
}

void ReverbEngine::prepareStudioPlateBlock() noexcept
{
    static constexpr float plate[8] { 433.0f, 701.0f, 1134.0f, 1835.0f, 521.0f, 843.0f, 1364.0f, 2207.0f };
    static constexpr float dispersionLeft[6] { 29.0f, 47.0f, 76.0f, 123.0f, 199.0f, 322.0f };
    static constexpr float dispersionRight[6] { 31.0f, 53.0f, 83.0f, 131.0f, 211.0f, 337.0f };
    const FirstBankBlockValues& b = firstBankBlock;
    const float e = b.e;
    StudioPlateBlock& p = studioPlateBlock;
    for (std::size_t s = 0; s < 6; ++s)
    {
        p.dispersionDelays[s] = e * dispersionLeft[s];
        p.dispersionDelays[6 + s] = e * dispersionRight[s];
    }
    const float base = e * (0.42f * b.G + 0.68f);
    p.lineDepth = 1.65f * e * b.M3;
    for (std::size_t i = 0; i < 8; ++i)
    {
        const float fi = static_cast<float> (i);
        p.lineBase[i] = base * plate[i];
        p.lineDepthScale[i] = 1.0f + 0.12f * fi;
        if (i < 4)
            p.allpassDelays[i] = e * (14.0f * fi + 37.0f);
    }
    p.damping = std::clamp (7200.0f * b.M3, 2200.0f, 15000.0f);
    for (std::size_t n = 0; n < 8; ++n)
        p.tankReads.setLine (n, tankLines[n]);
    for (std::size_t n = 0; n < 4; ++n)
        p.tankReads.setLine (8 + n, diffuserLines[12 + n]);
    StudioPlateRuns& runs = studioPlateRuns;
    for (std::size_t n = 0; n < 12; ++n)
    {
        p.dispersionReads.setLine (n, diffuserLines[n]);
        runs.dispersion.setLine (n, diffuserLines[n]);
        runs.tank.setLine (n, n < 8 ? tankLines[n] : diffuserLines[4 + n]);
    }
    static constexpr float bodyFrequency[4] { 185.0f, 420.0f, 191.0f, 432.0f };
    static constexpr float bodyQ[4] { 1.35f, 1.65f, 1.35f, 1.65f };
    for (std::size_t k = 0; k < 4; ++k)
    {
        const SvfGains g = SvfGains::at (bodyFrequency[k], bodyQ[k], b.r, 20.0f);
        p.bodyGains[0][k] = g.a1;
        p.bodyGains[1][k] = g.a2;
        p.bodyGains[2][k] = g.a3;
    }
}

namespace
{
// The random hall's early pairs and tank lines, in samples at 48 kHz.
constexpr float hallTapsLeft[6] { 211.0f, 342.0f, 553.0f, 895.0f, 1448.0f, 2343.0f };
constexpr float hallTapsRight[6] { 219.862f, 356.364f, 576.226f, 932.59f, 1508.816f, 2441.40625f };
constexpr float hallLines[8] { 787.0f, 1273.0f, 2060.0f, 3333.0f, 953.0f, 1542.0f, 2495.0f, 4037.0f };

// The delays of the hall's modulated reads for waves q, as plain floats for one sample or as lanes
// for several (the same operations either way): the input diffusers, the early taps (left 0..5,
// right 6..11) and the tank lines 0..7 with their allpasses 8..15. The second four lines take the
// waves negated.
template <typename V>
void hallDelays (const StudioHallBlock& h, float e, const V (&q)[4], V (&diffusers)[4], V (&taps)[12], V (&tank)[16]) noexcept
{
    const auto lanes = [] (float x) noexcept { return splatAs (x, V {}); };
    static constexpr float diffuserBase[4] { 149.0f, 197.0f, 313.0f, 439.0f };
    const V md = lanes (h.inputDepth);
    for (std::size_t k = 0; k < 4; ++k)
        diffusers[k] = lanes (e) * (lanes (diffuserBase[k]) + q[k] * md);

    // Early pairs with opposite modulation on the two sides.
    const V oa = lanes (1.4f) * q[0] * md;
    const V ob = lanes (1.4f) * q[1] * md;
    for (std::size_t k = 0; k < 6; ++k)
    {
        const V off = (k & 1) == 0 ? ob : oa;
        taps[k] = off + lanes (h.tapBase[k]);
        taps[k + 6] = lanes (h.tapBase[k + 6]) - off;
    }

    for (std::size_t j = 0; j < 8; ++j)
    {
        const float sign = j < 4 ? 1.0f : -1.0f;
        const V& qj = q[j & 3];
        tank[j] = lanes (sign * h.lineDepth) * qj * lanes (h.lineDepthScale[j]) + lanes (h.lineBase[j]);
        tank[8 + j] = lanes (e) * (lanes (sign * 4.5f) * qj + lanes (h.allpassSpread[j]) + lanes (89.0f));
    }
}
} // namespace

void ReverbEngine::prepareStudioHallBlock() noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    StudioHallBlock& h = studioHallBlock;
    const float e = b.e;
    h.spinStep = static_cast<double> (0.42f * b.M3 / b.r);
    h.inputDepth = 6.5f * e * b.M3;
    h.inputGain1 = std::min (0.95f, 0.618f * b.M1);
    h.inputGain2 = std::min (0.95f, 0.55f * b.M1);
    const float E0 = e * (0.38f * b.G + 0.72f) * b.M2;
    for (std::size_t k = 0; k < 6; ++k)
    {
        h.tapBase[k] = E0 * hallTapsLeft[k];
        h.tapBase[k + 6] = E0 * hallTapsRight[k];
    }
    h.lineDepth = 9.5f * e * b.M3;
    const float bs = e * (0.35f * b.M2 + 0.95f) * b.G;
    for (std::size_t j = 0; j < 8; ++j)
    {
        const float fj = static_cast<float> (j);
        h.lineBase[j] = bs * hallLines[j];
        h.lineDepthScale[j] = 1.0f + 0.15f * fj;
        h.allpassSpread[j] = 23.0f * fj;
    }
    h.allpassGain = 0.56f * b.M1;
    const float cut = std::clamp (5800.0f / (0.35f * b.M2 + 0.65f), 1800.0f, 14000.0f);
    h.dampingCoefficient = OnePoleFilter::coefficientFor (cut, b.r);
    h.dcCoefficient = OnePoleFilter::coefficientFor (26.0f, b.r);

    StudioHallRuns& runs = studioHallRuns;
    for (std::size_t k = 0; k < 4; ++k)
    {
        h.diffuserReads.setLine (k, diffuserLines[k]);
        runs.diffusers.setLine (k, diffuserLines[k]);
    }
    for (std::size_t k = 0; k < 6; ++k)
    {
        h.tapReads.setLine (k, earlyLines[0]);
        h.tapReads.setLine (k + 6, earlyLines[1]);
        runs.taps.setLine (k, earlyLines[0]);
        runs.taps.setLine (k + 6, earlyLines[1]);
    }
    for (std::size_t j = 0; j < 8; ++j)
    {
        h.tankReads.setLine (j, tankLines[j]);
        h.tankReads.setLine (8 + j, diffuserLines[4 + j]);
        runs.tank.setLine (j, tankLines[j]);
        runs.tank.setLine (8 + j, diffuserLines[4 + j]);
    }
}

bool ReverbEngine::takeStudioHallRuns (int32_t segmentSample) noexcept
{
    const StudioHallBlock& h = studioHallBlock;
    const std::array<FloatLanes, 4> ahead = hallModulationAhead (segmentSample);
    const FloatLanes q[4] { ahead[0], ahead[1], ahead[2], ahead[3] };
    FloatLanes diffusers[4], taps[12], tank[16];
    hallDelays (h, firstBankBlock.e, q, diffusers, taps, tank);

    alignas (16) float diffuserDelays[4][4], tapDelays[12][4], tankDelays[16][4];
    for (std::size_t k = 0; k < 4; ++k)
        diffusers[k].store (diffuserDelays[k]);
    for (std::size_t k = 0; k < 12; ++k)
        taps[k].store (tapDelays[k]);
    for (std::size_t k = 0; k < 16; ++k)
        tank[k].store (tankDelays[k]);
    // The early taps read after their lines' write of the sample, the rest before theirs.
    StudioHallRuns& runs = studioHallRuns;
    return runs.diffusers.takeByRead (diffuserDelays, 0, runs.diffuserRuns)
           && runs.taps.takeByRead (tapDelays, 1, runs.tapRuns) && runs.tank.takeByRead (tankDelays, 0, runs.tankRuns);
}

namespace
{
// The early pairs from the twelve tap reads (left 0..5, right 6..11), each side with a share of
// the other.
void hallEarlyPairs (const FloatLanes (&taps)[12], FloatLanes& eL, FloatLanes& eR) noexcept
{
    const FloatLanes cross = FloatLanes::splat (0.22f);
    eL = eR = FloatLanes::splat (0.0f);
    for (std::size_t k = 0; k < 6; ++k)
    {
        const FloatLanes w = FloatLanes::splat (0.26f * classicsPowers083[k]);
        eL = eL + w * (taps[k] + cross * taps[k + 6]);
        eR = eR + w * (taps[k + 6] - cross * taps[k]);
    }
}
} // namespace

// The hall's steps run over lanes of samples: a run of four (lane m for its sample m, reads taken
// ahead) or a single sample in lane 0.
void ReverbEngine::hallInputDiffusion (FloatLanes inL, FloatLanes inR, const FloatLanes (&reads)[4], int count,
                                       FloatLanes& x, FloatLanes& y) noexcept
{
    // Two allpasses per side around reads taken before their lines' writes (processAllpassWithRead
    // on lanes); each line keeps the clamped inner value. Then the diffused pair feeds the early
    // lines.
    const StudioHallBlock& h = studioHallBlock;
    x = allpassLanes (diffuserLines[0], inL, reads[0], h.inputGain1, count);
    y = allpassLanes (diffuserLines[1], inR, reads[1], -h.inputGain1, count);
    x = allpassLanes (diffuserLines[2], x, reads[2], h.inputGain2, count);
    y = allpassLanes (diffuserLines[3], y, reads[3], -h.inputGain2, count);
    writeLanes (earlyLines[0], sanitizeLanes (x), count);
    writeLanes (earlyLines[1], sanitizeLanes (y), count);
}

void ReverbEngine::hallTank (const FloatLanes (&reads)[16], int count, FloatLanes x, FloatLanes y, FloatLanes eL,
                             FloatLanes eR, float* lateL, float* lateR) noexcept
{
    // Eight modulated lines with one allpass each. Every line is longer than a run, so over a run
    // only the damping filters carry from one sample to the next: every other step runs line by
    // line over the run's samples, and each line takes the run's writes together.
    const StudioHallBlock& h = studioHallBlock;

    // Allpass around each line's read; its clamped inner value is what the allpass line keeps.
    FloatLanes yv[8];
    for (std::size_t j = 0; j < 8; ++j)
        yv[j] = allpassLanes (diffuserLines[4 + j], reads[j], reads[8 + j], h.allpassGain, count);

    // Damping low-pass, then the difference from a 26 Hz low-pass as the DC block: a recursion over
    // the samples, so the run is turned over to step its samples in turn (lanes of lines 0..3 in
    // yv[m], of lines 4..7 in yv[4 + m]), and turned back.
    transposeLanes (yv[0], yv[1], yv[2], yv[3]);
    transposeLanes (yv[4], yv[5], yv[6], yv[7]);
    TankDampingLanes damping;
    damping.load (dampingFilters);
    for (std::size_t m = 0; m < static_cast<std::size_t> (count); ++m)
        damping.step (yv[m], yv[4 + m], h.dampingCoefficient, h.dampingCoefficient, h.dcCoefficient);
    damping.store (dampingFilters);
    transposeLanes (yv[0], yv[1], yv[2], yv[3]);
    transposeLanes (yv[4], yv[5], yv[6], yv[7]);

    // Feedback: the mean-removing mix plus a share of the next line, with the input (the even
    // lines take the left side, the odd ones the right, lines 4..7 at 0.618); the soft limit keeps
    // every write within +-2.4.
    const FloatLanes mean = FloatLanes::splat (0.25f) * (yv[0] + yv[1] + yv[2] + yv[3] + yv[4] + yv[5] + yv[6] + yv[7]);
    const FloatLanes inEven = x + FloatLanes::splat (0.45f) * eL;
    const FloatLanes inOdd = y + FloatLanes::splat (0.45f) * eR;
    const FloatLanes low = FloatLanes::splat (0.618034f);
    const FloatLanes inputs[4] { inEven, inOdd, inEven * low, inOdd * low };
    const FloatLanes fb = FloatLanes::splat (firstBankBlock.fb);
    alignas (16) float feed[8][4];
    bool anyLimited = false;
    for (std::size_t j = 0; j < 8; ++j)
    {
        const FloatLanes fbv = FloatLanes::splat (0.78f) * (mean - yv[j]) + FloatLanes::splat (0.22f) * yv[(j + 1) & 7];
        const FloatLanes f = sanitizeLanes (FloatLanes::splat (0.35f) * inputs[(j & 1) + (j >> 2) * 2] + fb * fbv);
        f.store (feed[j]);
        anyLimited = anyLimited || anyAbove (f, 2.4f);
    }
    writeTankFeedRuns (tankLines, tankFeedback, feed, anyLimited, 2.4f, count);

    const auto lanes = [] (float v) noexcept { return FloatLanes::splat (v); };
    const FloatLanes outL = lanes (0.58f) * (lanes (0.9f) * yv[0] - lanes (0.76f) * yv[2] + lanes (0.32f) * yv[3]
                                             + lanes (0.68f) * yv[4] - lanes (0.54f) * yv[6]);
    const FloatLanes outR = lanes (0.58f) * (lanes (0.9f) * yv[1] - lanes (0.76f) * yv[3] + lanes (0.32f) * yv[2]
                                             + lanes (0.68f) * yv[5] - lanes (0.54f) * yv[7]);
    storeLanes (outL, lateL, count);
    storeLanes (outR, lateR, count);
}

void ReverbEngine::advanceHallSpin() noexcept
{
    hallSpin += studioHallBlock.spinStep;
    if (hallSpin >= 618.0)
        hallSpin -= 618.0;
}

void ReverbEngine::processStudioHall (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    // One sample, its reads taken as it goes: the diffusers' before their lines' writes, the early
    // pairs' after the early lines' write, the tank's before its writes.
    const StudioHallBlock& h = studioHallBlock;
    advanceHallSpin();
    const HallWaves waves = hallModulation (h.spinStep);
    alignas (16) float diffuserDelays[4], tapDelays[12], tankDelays[16];
    hallDelays (h, firstBankBlock.e, waves.q, diffuserDelays, tapDelays, tankDelays);

    alignas (16) float read[16];
    h.diffuserReads.read (diffuserDelays, read);
    const FloatLanes diffusers[4] { FloatLanes::splat (read[0]), FloatLanes::splat (read[1]),
                                    FloatLanes::splat (read[2]), FloatLanes::splat (read[3]) };
    FloatLanes x, y;
    hallInputDiffusion (FloatLanes::splat (inL), FloatLanes::splat (inR), diffusers, 1, x, y);

    h.tapReads.read (tapDelays, read);
    FloatLanes taps[12];
    for (std::size_t k = 0; k < 12; ++k)
        taps[k] = FloatLanes::splat (read[k]);
    FloatLanes eL, eR;
    hallEarlyPairs (taps, eL, eR);
    earlyL = eL.first();
    earlyR = eR.first();

    h.tankReads.read (tankDelays, read);
    FloatLanes tank[16];
    for (std::size_t k = 0; k < 16; ++k)
        tank[k] = FloatLanes::splat (read[k]);
    hallTank (tank, 1, x, y, eL, eR, &lateL, &lateR);
}

bool ReverbEngine::beginStudioHallRun() noexcept
{
    // A segment that would start at the run's first sample starts here, as that sample would
    // start it; one the spin's wrap falls into is left to the samples.
    const double spinStep = studioHallBlock.spinStep;
    if (hallSegmentIndex >= hallSegmentLength)
    {
        const double first = hallSpin + spinStep;
        const double end = first + spinStep * hallSegmentLength;
        if (end >= 618.0)
            return false;
        startHallSegment (first, end);
    }
    if ((hallSegmentIndex & 3) != 0 || ! takeStudioHallRuns (hallSegmentIndex))
        return false;
    for (int m = 0; m < 4; ++m)
        advanceHallSpin();
    hallSegmentIndex += 4;
    return true;
}

void ReverbEngine::processStudioHallStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                             float* lateL, float* lateR, int n) noexcept
{
    // Runs of four samples wherever the waves follow a straight segment and the reads can be taken
    // ahead; otherwise sample by sample. Both give the same values.
    const StudioHallRuns& runs = studioHallRuns;
    int i = 0;
    while (i < n)
    {
        if (n - i < 4 || ! beginStudioHallRun())
        {
            processStudioHall (sanitizeSample (inL[i]), sanitizeSample (inR[i]), earlyL[i], earlyR[i], lateL[i], lateR[i]);
            ++i;
            continue;
        }
        FloatLanes diffusers[4], taps[12], tank[16];
        for (std::size_t k = 0; k < 4; ++k)
            diffusers[k] = FloatLanes::load (runs.diffuserRuns[k]);
        for (std::size_t k = 0; k < 12; ++k)
            taps[k] = FloatLanes::load (runs.tapRuns[k]);
        for (std::size_t k = 0; k < 16; ++k)
            tank[k] = FloatLanes::load (runs.tankRuns[k]);
        FloatLanes x, y, eL, eR;
        hallInputDiffusion (FloatLanes::load (inL + i), FloatLanes::load (inR + i), diffusers, 4, x, y);
        hallEarlyPairs (taps, eL, eR);
        eL.store (earlyL + i);
        eR.store (earlyR + i);
        hallTank (tank, 4, x, y, eL, eR, lateL + i, lateR + i);
        i += 4;
    }
}
