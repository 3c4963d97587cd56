#include "firstbank/FirstBankTables.h"
#include "ReverbEngine.h"

#include <algorithm>
#include <cmath>

// "7. Conch Shell", "8. Spiral Spring", "9. Edfu Inner Sanctum" and "11. M63 Sunflower Galaxy".

void ReverbEngine::processConchShell (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    const float r = b.r, e = b.e;

    static constexpr float conchSize[5] { 0.55f, 0.78f, 1.0f, 1.32f, 1.68f };
    static constexpr float conchDamping[5] { 8200.0f, 6800.0f, 5600.0f, 4800.0f, 3900.0f };
    static constexpr float tapsLeft[12] { 179, 289, 467, 619, 797, 1009, 1291, 1597, 1931, 2311, 2749, 3251 };
    static constexpr float tapsRight[12] { 193, 311, 491, 653, 839, 1063, 1361, 1667, 2017, 2417, 2879, 3389 };

    earlyLines[0].write (inL);
    earlyLines[1].write (inR);

    const float S = (0.3f * b.G + 0.7f) * conchSize[b.v] * b.M1;
    const float H = std::clamp (b.M3 * conchDamping[b.v], 1200.0f, 18000.0f);

    // Twelve cross-fed taps.
    float L = 0.0f, R = 0.0f;
    for (int j = 0; j < 12; ++j)
    {
        const float tl = earlyLines[0].readCubic (e * S * tapsLeft[j]);
        const float tr = earlyLines[1].readCubic (e * S * tapsRight[j]);
        const float g = classicsPowers086[static_cast<std::size_t> (j)];
        const float cx = (j & 1) == 0 ? 0.24f : -0.24f;
        L += g * (tl + cx * tr);
        R += g * (tr + cx * tl);
    }

    // The early roll-off runs on the damping filters of tank lines 6 and 7, sharing their state.
    earlyL = dampingFilters[6].processLowPass (0.26f * L, 1.15f * H, r);
    earlyR = dampingFilters[7].processLowPass (0.26f * R, 1.15f * H, r);

    const float a = std::clamp (0.382f * b.M2, 0.15f, 0.68f);
    float x = diffuserLines[0].processAllpass (0.5f * inL + 0.85f * earlyL, e * (173.0f + 2.5f * lfoSin1), a);
    float y = diffuserLines[1].processAllpass (0.5f * inR + 0.85f * earlyR, e * (229.0f + 2.5f * lfoCos1), a);
    x = diffuserLines[2].processAllpass (x, e * (347.0f + 3.0f * lfoSin2), a);
    y = diffuserLines[3].processAllpass (y, e * (419.0f - 3.0f * lfoSin2), a);

    processClassicsTank (x, y, lateL, lateR, S, b.fb, H, 2.4f * e * b.M2, lfoSin1, lfoCos1);
}

void ReverbEngine::processSpiralSpring (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    const float r = b.r, e = b.e;
    const float v = static_cast<float> (b.v);

    static constexpr float springTension[5] { 0.618f, 1.0f, 1.272f, 1.618f, 0.809f };
    static constexpr float springTone[5] { 9500.0f, 5200.0f, 3200.0f, 2100.0f, 7000.0f };
    static constexpr float fib[8] { 13.0f, 21.0f, 34.0f, 55.0f, 89.0f, 144.0f, 233.0f, 377.0f };

    const float T = b.M1 * springTension[b.v];
    const float k = b.v == 3 ? 1.4f : 1.05f;

    // Keep the driven loop below unity: the tanh's small-signal gain times the loop gain.
    float fg = std::min (0.94f, 0.9f * b.fb);
    const float loop = fg * k * b.M3 * 0.7265425f;
    if (loop > 0.95f)
        fg *= 0.95f / loop;

    float xL = inL + fg * tankFeedback[0];
    float xR = inR + fg * tankFeedback[1];
    const float a = std::clamp (-0.618034f * b.M2, -0.75f, -0.35f);

    // Chirped ladder of allpasses with negative gains: the spring's dispersion.
    const float ma = (0.8f * v + 1.5f) * lfoSin1;
    const float mb = (0.8f * v + 1.5f) * lfoSin2;
    for (int s = 0; s < 8; ++s)
    {
        const float m = (s & 1) == 0 ? ma : mb;
        xL = diffuserLines[s].processAllpass (xL, e * (T * fib[s] + m), a);
        xR = diffuserLines[8 + s].processAllpass (xR, e * (1.038f * T * fib[s] - m), a);
    }
    earlyL = 0.65f * xL;
    earlyR = 0.65f * xR;

    const float drive = k * b.M3;
    tankLines[0].write (std::tanh (xL * drive));
    tankLines[1].write (std::tanh (xR * drive));
    const float tone = springTone[b.v];
    const float pL = dampingFilters[0].processLowPass (tankLines[0].readCubic (e * T * 1597.0f * b.G), tone, r);
    const float pR = dampingFilters[1].processLowPass (tankLines[1].readCubic (e * T * 2584.0f * b.G), tone, r);

    // Two pickups mixing both coils.
    tankFeedback[0] = sanitizeSample (0.618034f * pL + 0.381966f * pR);
    tankFeedback[1] = sanitizeSample (0.618034f * pR - 0.381966f * pL);
    lateL = 0.85f * tankFeedback[0];
    lateR = 0.85f * tankFeedback[1];
}

void ReverbEngine::processEdfuSanctum (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    const float r = b.r, e = b.e;

    static constexpr float edfuSize[5] { 0.85f, 1.0f, 0.55f, 1.25f, 1.618f };
    static constexpr float edfuTone[5] { 4800.0f, 6200.0f, 1350.0f, 3800.0f, 7500.0f };

    const float q = (b.v == 4 ? 9.5f : 4.2f) * b.M1;
    const float k = 0.1f * static_cast<float> (b.v) + 0.35f;

    // Stone-room bass resonances.
    const float rl = 0.618034f * resonatorsLeft.filters[5].processBandPass (inL, 178.0f, q, r)
                     + resonatorsLeft.filters[4].processBandPass (inL, 110.0f, q, r);
    const float rr = 0.618034f * resonatorsRight.filters[5].processBandPass (inR, 178.0f, q, r)
                     + resonatorsRight.filters[4].processBandPass (inR, 110.0f, q, r);

    float left = inL + k * rl * b.M1;
    float right = inR + k * rr * b.M1;
    const float size = edfuSize[b.v];
    for (int s = 0; s < 4; ++s)
    {
        const float dL = e * 113.0f * classicsPowers1618[static_cast<std::size_t> (s)] * size * b.M2;
        left = diffuserLines[s].processAllpass (left, dL, 0.68f);
        right = diffuserLines[4 + s].processAllpass (right, 1.0618f * dL, 0.68f);
    }
    earlyL = 0.8f * left;
    earlyR = 0.8f * right;

    processClassicsTank (earlyL, earlyR, lateL, lateR, b.M2 * b.G * size, b.fb,
                         std::clamp (b.M3 * edfuTone[b.v], 800.0f, 16000.0f), 0.45f * e, lfoSin1, lfoCos1);
}

void ReverbEngine::processSunflowerGalaxy (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    const float r = b.r, e = b.e;
    const float v = static_cast<float> (b.v);

    earlyLines[2].write (inL);
    earlyLines[3].write (inR);

    // Halves round away from zero; 10, 22 or 34 taps at the middle macro.
    const int n = std::clamp (static_cast<int> (std::lround ((6.0f * v + 10.0f) * b.M1)), 6, 34);
    const float norm = 1.35f / std::sqrt (static_cast<float> (n));
    const float spread = (0.4f * b.G + 0.6f) * 0.001f * r * (1.0f + 0.25f * v) * 4.5f;

    float L = 0.0f, R = 0.0f;
    for (int i = 1; i <= n; ++i)
    {
        const ClassicsSunflowerTap& tap = classicsSunflowerTaps[static_cast<std::size_t> (i)];
        const float d = spread * tap.radius;
        const float value = norm * ((i & 1) != 0 ? earlyLines[2].readCubic (d) : earlyLines[3].readCubic (d));
        L += value * tap.left;
        R += value * tap.right;
    }
    earlyL = L;
    earlyR = R;

    processClassicsTank (0.35f * inL + L, 0.35f * inR + R, lateL, lateR, (0.22f * v + 1.1f) * b.G * b.M3,
                         std::min (0.993f, (1.0f + 0.003f * v) * b.fb), 8500.0f - 900.0f * v,
                         e * (2.2f * v + 2.5f) * b.M2, lfoSin1, lfoCos1);
}
