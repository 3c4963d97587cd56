#include "firstbank/FirstBankTables.h"
#include "ReverbEngine.h"

#include <algorithm>
#include <cmath>

// "10. Vesmer Studio Classics": a non-linear gate, a plate and a random hall, one per position.

void ReverbEngine::processStudioGate (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    const float r = b.r, e = b.e;

    static constexpr float gateTapsLeft[16] { 4.2f, 6.8f, 11.0f, 17.8f, 23.5f, 28.8f, 38.0f, 46.6f,
                                              58.5f, 75.4f, 92.0f, 114.5f, 138.0f, 165.0f, 198.0f, 236.0f };
    static constexpr float gateTapsRight[16] { 4.7f, 7.4f, 11.9f, 18.9f, 25.1f, 30.6f, 40.2f, 49.3f,
                                               61.8f, 79.2f, 96.8f, 120.2f, 145.0f, 173.5f, 208.0f, 248.0f };

    earlyLines[0].write (inL);
    earlyLines[1].write (inR);
    const float peak = std::max (std::fabs (inL), std::fabs (inR));
    const float hold = std::clamp (b.M2 * (0.08f + 0.28f * b.dn), 0.04f, 0.95f);

    // Envelope: attack while the input is above the threshold, hold, then release.
    float& env = classicGateEnvelope;
    if (peak > 0.018f)
    {
        classicGateHold = hold;
        env += 0.08f * (1.0f - env);
    }
    else if (classicGateHold > 0.0f)
    {
        classicGateHold -= 1.0f / r;
        env += 0.02f * (1.0f - env);
    }
    else
    {
        env *= classicsGateRelease;
    }
    const float gain = std::tanh (env * (1.4f * b.M1 + 1.8f));

    // Reverse-growing taps: later taps are louder.
    const float u = b.M2 * (0.45f + 0.85f * b.dn);
    const float msToSamples = 0.001f * r * u;
    float L = 0.0f, R = 0.0f;
    for (int j = 0; j < 16; ++j)
    {
        const float tl = earlyLines[0].readCubic (msToSamples * gateTapsLeft[j]);
        const float tr = earlyLines[1].readCubic (msToSamples * gateTapsRight[j]);
        const float w = 0.038f * classicsPowers1118[static_cast<std::size_t> (j)];
        const float sg = (j & 1) == 0 ? 1.0f : -1.0f;
        L += w * (tl + 0.28f * sg * tr);
        R += w * (tr - 0.28f * sg * tl);
    }

    const float a = std::clamp (0.58f * b.M3, 0.35f, 0.72f);
    float x = diffuserLines[0].processAllpass (L, e * 113.0f, a);
    float y = diffuserLines[1].processAllpass (R, e * 183.0f, -a);
    x = diffuserLines[2].processAllpass (x, e * 296.0f, -a);
    y = diffuserLines[3].processAllpass (y, e * 479.0f, a);

    earlyL = 1.15f * gain * x;
    earlyR = 1.15f * gain * y;

    float tL = 0.0f, tR = 0.0f;
    processClassicsTank (earlyL, earlyR, tL, tR, 0.52f * u, std::min (0.86f, 0.65f * gain * b.fb),
                         6400.0f * b.M3, 0.8f * e, lfoSin1, lfoCos1);
    lateL = 1.25f * gain * tL;
    lateR = 1.25f * gain * tR;
}

void ReverbEngine::processStudioPlate (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    const float r = b.r, e = b.e;

    // Drive with even harmonics of opposite sign on the two sides.
    const float k = 0.65f * b.M2 + 1.15f;
    float xL = std::tanh (k * inL) + 0.06f * inL * inL;
    float xR = std::tanh (k * inR) - 0.06f * inR * inR;

    // Body resonances, both read from the driven value.
    const float bodyL0 = resonatorsLeft.filters[0].processBandPass (xL, 185.0f, 1.35f, r);
    const float bodyL1 = resonatorsLeft.filters[1].processBandPass (xL, 420.0f, 1.65f, r);
    const float bodyR0 = resonatorsRight.filters[0].processBandPass (xR, 191.0f, 1.35f, r);
    const float bodyR1 = resonatorsRight.filters[1].processBandPass (xR, 432.0f, 1.65f, r);
    xL += b.M2 * 0.24f * bodyL0 + 0.18f * bodyL1;
    xR += b.M2 * 0.24f * bodyR0 + 0.18f * bodyR1;

    // Dispersion: six allpasses per side with alternating gains.
    static constexpr float dispersionLeft[6] { 29.0f, 47.0f, 76.0f, 123.0f, 199.0f, 322.0f };
    static constexpr float dispersionRight[6] { 31.0f, 53.0f, 83.0f, 131.0f, 211.0f, 337.0f };
    const float a = std::clamp (0.64f * b.M1, 0.42f, 0.74f);
    float pL = xL, pR = xR;
    for (int s = 0; s < 6; ++s)
    {
        const float g = (s & 1) == 0 ? a : -a;
        pL = diffuserLines[s].processAllpass (pL, e * dispersionLeft[s], g);
        pR = diffuserLines[6 + s].processAllpass (pR, e * dispersionRight[s], g);
    }
    earlyL = 0.78f * pL;
    earlyR = 0.78f * pR;

    // Plate tank.
    static constexpr float plate[8] { 433.0f, 701.0f, 1134.0f, 1835.0f, 521.0f, 843.0f, 1364.0f, 2207.0f };
    const float base = e * (0.42f * b.G + 0.68f);
    const float damping = std::clamp (7200.0f * b.M3, 2200.0f, 15000.0f);
    const float md = 1.65f * e * b.M3;
    float y[8];
    for (int i = 0; i < 8; ++i)
    {
        const float fi = static_cast<float> (i);
        const float m = (i & 1) != 0 ? lfoSin1 : lfoCos1;
        float yi = tankLines[i].readCubic (m * md * (1.0f + 0.12f * fi) + base * plate[i]);
        if (i < 4)
            yi = diffuserLines[12 + i].processAllpass (yi, e * (14.0f * fi + 37.0f), 0.52f);
        y[i] = sanitizeSample (dampingFilters[8 + i].processHighPass (dampingFilters[i].processLowPass (yi, damping, r), 55.0f, r));
    }

    const float S = 0.25f * (y[0] + y[1] + y[2] + y[3] + y[4] + y[5] + y[6] + y[7]);
    for (int i = 0; i < 8; ++i)
    {
        float in = 0.36f * ((i & 1) == 0 ? pL : pR);
        if (i >= 4)
            in *= 0.618034f;
        const float t = sanitizeSample (1.06f * std::tanh (0.94f * (in + b.fb * (S - y[i]))));
        tankFeedback[i] = t;
        tankLines[i].write (t);
    }

    lateL = 0.62f * (y[0] - 0.82f * y[2] + 0.618f * y[4] - 0.52f * y[6]);
    lateR = 0.62f * (y[1] - 0.82f * y[3] + 0.618f * y[5] - 0.52f * y[7]);
}

void ReverbEngine::processStudioHall (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    const float r = b.r, e = b.e, G = b.G;

    const double spinStep = static_cast<double> (0.42f * b.M3 / r);
    hallSpin += spinStep;
    if (hallSpin >= 618.0)
        hallSpin -= 618.0;
    const auto [qa, qb, qc, qd] = hallModulation (spinStep);

    // Input diffusion; the modulation depth is itself scaled by e, so it grows with e squared.
    const float md = 6.5f * e * b.M3;
    const float a1 = std::min (0.95f, 0.618f * b.M1);
    const float a2 = std::min (0.95f, 0.55f * b.M1);
    float x = diffuserLines[0].processAllpass (inL, e * (149.0f + qa * md), a1);
    float y = diffuserLines[1].processAllpass (inR, e * (197.0f + qb * md), -a1);
    x = diffuserLines[2].processAllpass (x, e * (313.0f + qc * md), a2);
    y = diffuserLines[3].processAllpass (y, e * (439.0f + qd * md), -a2);

    earlyLines[0].write (x);
    earlyLines[1].write (y);

    // Early pairs with opposite modulation on the two sides.
    static constexpr float hallTapsLeft[6] { 211.0f, 342.0f, 553.0f, 895.0f, 1448.0f, 2343.0f };
    static constexpr float hallTapsRight[6] { 219.862f, 356.364f, 576.226f, 932.59f, 1508.816f, 2441.40625f };
    const float E0 = e * (0.38f * G + 0.72f) * b.M2;
    const float oa = 1.4f * qa * md;
    const float ob = 1.4f * qb * md;
    CubicReads<12> taps; // left taps in 0..5, right taps in 6..11
    for (std::size_t k = 0; k < 6; ++k)
    {
        const float off = (k & 1) == 0 ? ob : oa;
        taps.gather (k, earlyLines[0], off + E0 * hallTapsLeft[k]);
        taps.gather (k + 6, earlyLines[1], E0 * hallTapsRight[k] - off);
    }
    taps.evaluate();
    float eL = 0.0f, eR = 0.0f;
    for (std::size_t k = 0; k < 6; ++k)
    {
        const float tl = taps.value[k];
        const float tr = taps.value[k + 6];
        const float w = 0.26f * classicsPowers083[k];
        eL += w * (tl + 0.22f * tr);
        eR += w * (tr - 0.22f * tl);
    }
    earlyL = eL;
    earlyR = eR;

    // Hall: eight modulated lines with one allpass each.
    static constexpr float hall[8] { 787.0f, 1273.0f, 2060.0f, 3333.0f, 953.0f, 1542.0f, 2495.0f, 4037.0f };
    const float md2 = 9.5f * e * b.M3;
    const float bs = e * (0.35f * b.M2 + 0.95f) * G;
    const float cut = std::clamp (5800.0f / (0.35f * b.M2 + 0.65f), 1800.0f, 14000.0f);
    const float ag = 0.56f * b.M1;
    const float q[4] { qa, qb, qc, qd };
    // Every line's two reads come before any write to those lines, so all sixteen are taken together.
    CubicReads<8> lineReads, allpassReads;
    for (std::size_t j = 0; j < 8; ++j)
    {
        const float fj = static_cast<float> (j);
        const float o = j >= 4 ? -q[j % 4] : q[j % 4];
        lineReads.gather (j, tankLines[j], md2 * o * (1.0f + 0.15f * fj) + bs * hall[j]);
        allpassReads.gather (j, diffuserLines[4 + j], e * (4.5f * o + 23.0f * fj + 89.0f));
    }
    lineReads.evaluate();
    allpassReads.evaluate();
    float yv[8];
    for (std::size_t j = 0; j < 8; ++j)
    {
        const float yj = diffuserLines[4 + j].processAllpassWithRead (lineReads.value[j], allpassReads.value[j], ag);
        yv[j] = sanitizeSample (dampingFilters[8 + j].processHighPass (dampingFilters[j].processLowPass (yj, cut, r), 26.0f, r));
    }

    const float S = 0.25f * (yv[0] + yv[1] + yv[2] + yv[3] + yv[4] + yv[5] + yv[6] + yv[7]);
    for (int l = 0; l < 8; ++l)
    {
        const float fbv = 0.78f * (S - yv[l]) + 0.22f * yv[(l + 1) % 8];
        float in = (l & 1) != 0 ? y + 0.45f * eR : x + 0.45f * eL;
        if (l >= 4)
            in *= 0.618034f;
        const float t = classicsSoft (sanitizeSample (0.35f * in + b.fb * fbv), 2.4f);
        tankFeedback[l] = t;
        tankLines[l].write (t);
    }

    lateL = 0.58f * (0.9f * yv[0] - 0.76f * yv[2] + 0.32f * yv[3] + 0.68f * yv[4] - 0.54f * yv[6]);
    lateR = 0.58f * (0.9f * yv[1] - 0.76f * yv[3] + 0.32f * yv[2] + 0.68f * yv[5] - 0.54f * yv[7]);
}
