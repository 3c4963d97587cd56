#include "channel/FloatSaturation.h"
#include "firstbank/FirstBankTables.h"
#include "ReverbEngine.h"

#include <algorithm>
#include <cmath>

// "4. Mobius Cascade", "5. Penrose Hyperbolic" and "6. Brutalist Modulor".

namespace
{
constexpr float pi = 3.14159265f;
constexpr float twoPi = 6.2831853f;
} // namespace

void ReverbEngine::processMobiusCascade (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    const float r = b.r, e = b.e, G = b.G;
    const float v = static_cast<float> (b.v);

    // Level envelope: fast attack, slow release.
    const float bL = resonatorsLeft.filters[7].processBandPass (inL, 1450.0f, 1.4f, r);
    const float bR = resonatorsRight.filters[7].processBandPass (inR, 896.149f, 1.4f, r);
    const float lv = std::fabs (bL) + std::fabs (bR);
    float& env = sharedEnvelope;
    env += (lv - env) * (lv > env ? coefficients.coeff6ms : coefficients.coeff180ms);

    // Chirality follows the input's stereo imbalance.
    const float k = (0.6f * v + 0.8f) * b.M1 / r;
    const float s = tanhFloat (0.35f * lfoSin1 + ((inL * inL - inR * inR) + 0.618f * (bL * bL - bR * bR)) * (12.0f * v + 18.0f) * b.M1);
    float& chir = sharedBlend;
    chir = std::clamp (k * s + (1.0f - k) * chir, -1.0f, 1.0f);

    // Two coupled phase angles.
    const float w = (0.8f * v + 2.2f) * b.M2 / r;
    float B = tankFeedback[7] + w * (2.5f * env + 0.6180339f + 0.25f * v) * b.M2 * std::sin (tankFeedback[6]);
    if (B > twoPi)
        B -= twoPi;
    else if (B < -twoPi)
        B += twoPi;
    float A = tankFeedback[6] + w * (0.6180339f + B);
    if (A >= twoPi)
        A -= twoPi;
    else if (A < 0.0f)
        A += twoPi;
    tankFeedback[6] = sanitizeSample (A);
    tankFeedback[7] = sanitizeSample (B);
    const float sA = std::sin (tankFeedback[6]), cA = std::cos (tankFeedback[6]);
    const float sB = std::sin (tankFeedback[7]), cB = std::cos (tankFeedback[7]);

    earlyLines[0].write (inL);
    earlyLines[1].write (inR);
    const float u = e * (0.35f * G + 0.65f);

    // Early taps; the odd ones flip handedness with the chirality.
    static constexpr float earlyBase[6] { 113.0f, 183.0f, 296.0f, 479.0f, 775.0f, 1254.0f };
    float L = 0.0f, R = 0.0f;
    const float straight = 1.0f - std::fabs (chir);
    // Both sides' twelve taps are taken together: nothing writes the early lines between them.
    CubicReads<12> taps; // left taps in 0..5, right taps in 6..11
    for (std::size_t i = 0; i < 6; ++i)
    {
        const float m = (i & 1) != 0 ? sA : sB;
        const float d = std::max (8.0f, u * earlyBase[i] + 14.0f * e * m);
        taps.gather (i, earlyLines[0], d);
        taps.gather (i + 6, earlyLines[1], 1.0901699f * d);
    }
    taps.evaluate();
    for (std::size_t i = 0; i < 6; ++i)
    {
        const float tl = taps.value[i];
        const float tr = taps.value[i + 6];
        const float g = classicsPowers079[i];
        if ((i & 1) == 0)
        {
            L += g * tl;
            R += g * tr;
        }
        else
        {
            L += g * (chir * tr - straight * tl);
            R += g * (chir * tl + straight * tr);
        }
    }

    const float eL = diffuserLines[0].processAllpass (0.28f * L, e * (137.0f + 6.0f * sA), 0.5f * chir);
    const float eR = diffuserLines[1].processAllpass (0.28f * R, e * (223.0f + 6.0f * sB), -0.5f * chir);
    earlyL = eL;
    earlyR = eR;

    // Late reads, each swept by one of the angles.
    const float mv = e * (1.8f * v + 3.5f);
    const float q = e * (0.14f * v + 0.78f) * G;
    const auto readLate = [this] (int line, float delay) noexcept
    { return sanitizeSample (tankLines[line].readCubic (std::max (16.0f, delay))); };
    float y[8];
    y[0] = readLate (0, mv * cA + 677.0f * q);
    y[4] = readLate (4, mv * cB + 839.0f * q);
    y[1] = readLate (1, mv * sA + 1095.0f * q);
    y[5] = readLate (5, mv * sB + 1357.0f * q);
    y[2] = readLate (2, mv * cA + 1772.0f * q);
    y[6] = readLate (6, mv * cB + 2196.0f * q);
    y[3] = readLate (3, mv * sA + 2867.0f * q);
    y[7] = readLate (7, mv * sB + 3553.0f * q);
    float energy = 0.0f;
    for (float value : y)
        energy += value * value;

    float a[4], bb[4];
    for (int l = 0; l < 4; ++l)
    {
        const bool odd = (l & 1) != 0;
        const float gL = std::clamp (odd ? 0.48f * cA + 0.22f * sB : 0.48f * cA - 0.22f * sB, -0.72f, 0.72f);
        const float gR = std::clamp (odd ? 0.48f * cB - 0.22f * sA : 0.48f * cB + 0.22f * sA, -0.72f, 0.72f);
        const float fl = static_cast<float> (l);
        a[l] = diffuserLines[4 + l].processAllpass (y[l], e * (5.0f * sA + 29.0f * fl + 43.0f), gL);
        bb[l] = diffuserLines[8 + l].processAllpass (y[4 + l], e * (5.0f * sB + 31.0f * fl + 53.0f), gR);
    }

    // Householder reflection of four on each half.
    const float halfA = 0.5f * (a[0] + a[1] + a[2] + a[3]);
    const float halfB = 0.5f * (bb[0] + bb[1] + bb[2] + bb[3]);
    float H[4], K[4];
    for (int l = 0; l < 4; ++l)
    {
        H[l] = halfA - a[l];
        K[l] = halfB - bb[l];
    }

    // Louder tails are damped darker and decay faster.
    const float weight = (0.08f * v + 0.14f) * b.M3;
    const float cut = std::clamp ((7800.0f - 850.0f * v) / (weight * std::min (8.0f, energy) + 1.0f), 900.0f, 14000.0f);
    const float Gl = std::clamp (std::exp (-(1.0f + 0.18f * weight * energy) * classicsMobiusLogGain), 0.12f, 0.9935f);
    const auto filt = [this, cut, r] (int i, float x) noexcept
    {
        const float cutI = i < 4 ? cut : 0.92f * cut;
        return dampingFilters[8 + i].processHighPass (dampingFilters[i].processLowPass (x, cutI, r), 32.0f, r);
    };
    const float z0 = filt (0, cA * H[0] - sA * H[1]);
    const float z1 = filt (1, sA * H[0] + cA * H[1]);
    const float z2 = filt (2, H[2]);
    const float z3 = filt (3, H[3]);
    const float z4 = filt (4, K[0]);
    const float z5 = filt (5, K[1]);
    const float z6 = filt (6, cA * K[2] - sA * K[3]);
    const float z7 = filt (7, cA * K[3] + sA * K[2]);

    // Twisted write-back: the halves cross over with the chirality.
    const float ph = (0.5f * chir + 0.5f) * pi;
    const float c4 = std::cos (ph), s4 = std::sin (ph);
    const float xl = 0.34f * (inL + 0.45f * eL);
    const float xr = 0.34f * (inR + 0.45f * eR);
    const float iL1 = xl * (1.0f + 0.25f * cA);
    const float iR1 = 0.618034f * xr * (1.0f + 0.25f * cB);
    const float iR2 = xr * (1.0f + 0.25f * sA);
    const float iL2 = 0.618034f * xl * (1.0f + 0.25f * sB);
    const auto put = [this] (int line, float x) noexcept
    { tankLines[line].write (sanitizeSample (classicsSoft (x, 2.4f))); };
    put (0, iL1 + Gl * (s4 * z4 + c4 * z7));
    put (4, iR1 + Gl * z0);
    put (1, iR2 + Gl * (c4 * z6 + s4 * z5));
    put (5, iL2 + Gl * z1);
    put (2, iL1 + Gl * (c4 * z5 + s4 * z6));
    put (6, iR1 + Gl * z2);
    put (3, iR2 + Gl * (s4 * z7 + c4 * z4));
    put (7, iL2 + Gl * z3);

    const float oL = 0.58f * (z0 - 0.78f * z2 + 0.618f * z5 - 0.5f * z7);
    const float oR = 0.58f * (0.618f * z1 + z4 - 0.78f * z6 - 0.5f * z3);
    const float qq = 0.22f * s4;
    const float cc = std::sqrt (1.0f - qq * qq);
    const float uu = cc * oR - qq * oL;
    const float vv = qq * oR + cc * oL;
    const float mid = 0.5f * (uu + vv);
    const float side = (0.2f * std::fabs (c4) + 0.8f) * 0.5f * (vv - uu);
    lateL = 0.84f * (mid + side);
    lateR = 0.84f * (mid - side);
}

void ReverbEngine::processPenroseHyperbolic (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    const float r = b.r, e = b.e, G = b.G, fb = b.fb;
    const float v = static_cast<float> (b.v);

    // Fast and slow level followers; their ratio marks transients.
    const float lv = 0.5f * (std::fabs (inL) + std::fabs (inR));
    penroseFastLevel += (lv - penroseFastLevel) * (penroseFastLevel < lv ? coefficients.coeff5ms : coefficients.coeff220ms);
    penroseSlowLevel += coefficients.coeff120ms * (lv - penroseSlowLevel);
    const float tr = std::clamp ((lv - penroseSlowLevel) / (penroseSlowLevel + 0.005f), 0.0f, 4.0f);

    penrosePhase += (3.2f * tr + 0.25f * v + 0.35f) * b.M2 / r;
    if (penrosePhase >= twoPi)
        penrosePhase -= twoPi;

    // Disk point moved by the level along the slow LFO.
    const float rad = std::clamp ((0.35f * v + 1.25f) * penroseFastLevel * b.M1, 0.0f, 0.76f);
    const float angle0 = twoPi * lfoPhases[0];
    const float ax = rad * std::cos (angle0);
    const float ay = rad * std::sin (angle0);

    // Conformal factors of the disk's Mobius map at eight spiral points.
    static constexpr float radii[8] { 0.382f, 0.5f, 0.618f, 0.682f, 0.724f, 0.764f, 0.809f, 0.854f };
    float cf[8];
    const float numerator = 1.0f - rad * rad;
    for (int k = 0; k < 8; ++k)
    {
        const float zx = radii[k] * classicsSpiralAngles[static_cast<std::size_t> (k)].cosine;
        const float zy = radii[k] * classicsSpiralAngles[static_cast<std::size_t> (k)].sine;
        // 1 - conj(a) z
        const float re = 1.0f - (ax * zx + ay * zy);
        const float im = -(ax * zy - ay * zx);
        cf[k] = std::clamp (numerator / std::max (0.12f, re * re + im * im), 0.35f, 2.25f);
    }

    earlyLines[0].write (inL);
    earlyLines[1].write (inR);
    const float s = e * (0.35f * G + 0.65f);

    static constexpr float earlyBase[6] { 131.0f, 212.0f, 343.0f, 555.0f, 898.0f, 1453.0f };
    float L = 0.0f, R = 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        const float dl = std::max (8.0f, cf[k] * s * earlyBase[k]);
        const float tl = earlyLines[0].readCubic (dl);
        const float trr = earlyLines[1].readCubic (dl * cf[(k + 3) % 8] * 0.6180339f);
        const float wk = 0.28f * classicsPowers081[static_cast<std::size_t> (k)];
        const float ck = classicsSpiralAngles[static_cast<std::size_t> (k)].cosine;
        const float sk = classicsSpiralAngles[static_cast<std::size_t> (k)].sine;
        L += wk * (tl * ck - trr * sk);
        R += wk * (trr * ck + tl * sk);
    }

    const float eL = diffuserLines[0].processAllpass (L, e * 144.0f * cf[0], 0.6180339f);
    const float eR = diffuserLines[1].processAllpass (R, e * 233.0f * cf[1], -0.6180339f);
    earlyL = eL;
    earlyR = eR;

    // Late lines, stretched by the conformal factors.
    static constexpr float lengthsA[4] { 610.0f, 987.0f, 1597.0f, 2584.0f };
    static constexpr float lengthsB[4] { 764.0f, 1236.0f, 2000.0f, 3236.0f };
    const float u = e * (0.12f * v + 0.82f) * G;
    const float g = std::clamp (0.52f * b.M3, 0.25f, 0.72f);
    // The eight tank reads come before any tank write, so they are taken together.
    CubicReads<8> lateReads; // A lines in 0..3, B lines in 4..7
    for (std::size_t n = 0; n < 4; ++n)
    {
        lateReads.gather (n, tankLines[n], std::max (16.0f, u * lengthsA[n] * (0.75f + 0.25f * cf[n])));
        lateReads.gather (n + 4, tankLines[n + 4], std::max (16.0f, u * lengthsB[n] * (0.75f + 0.25f * cf[n + 4])));
    }
    lateReads.evaluate();
    float a[4], bb[4];
    for (std::size_t n = 0; n < 4; ++n)
    {
        const float root = classicsRootPowers1618[n];
        a[n] = diffuserLines[4 + n].processAllpass (sanitizeSample (lateReads.value[n]), e * 67.0f * root, g);
        bb[n] = diffuserLines[8 + n].processAllpass (sanitizeSample (lateReads.value[n + 4]), e * 83.0f * root, -g);
    }
    const float phaseSin = std::sin (penrosePhase), phaseCos = std::cos (penrosePhase);

    if (b.v == 4)
    {
        // Phason revival: a slow second path mixed into the first two B lines.
        const float x = diffuserLines[12].processAllpass (0.7071068f * (a[0] - a[2]), e * (97.0f + 18.0f * phaseSin), 0.58f);
        const float y = diffuserLines[13].processAllpass (0.7071068f * (a[1] - a[3]), e * (131.0f + 18.0f * phaseCos), -0.58f);
        const float mm = std::clamp (0.22f * b.M1, 0.05f, 0.3f);
        const float cm = std::sqrt (1.0f - mm * mm);
        bb[1] = mm * y + cm * bb[1];
        bb[0] = mm * x + cm * bb[0];
    }

    const float halfA = 0.5f * (a[0] + a[1] + a[2] + a[3]);
    const float halfB = 0.5f * (bb[0] + bb[1] + bb[2] + bb[3]);
    float hA[4], hB[4];
    float energy = 0.0f;
    for (int j = 0; j < 4; ++j)
    {
        hA[j] = halfA - a[j];
        hB[j] = halfB - bb[j];
        energy += a[j] * a[j] + bb[j] * bb[j];
    }
    const float comp = 1.0f / std::sqrt (1.0f + 0.18f * energy);
    const float gA = comp * std::min (0.988f, fb);
    const float gB = comp * std::min (0.986f, 0.992f * fb);

    const float cut = 8400.0f - 750.0f * v;
    const float iL = inL + 0.5f * eL;
    const float iR = inR + 0.5f * eR;
    const float wr = (0.14f * v + 0.32f) * b.M2;
    // sin (phase + 2.399963 j) by angle addition from the phase's one sine and cosine.
    static constexpr float turnCos[4] { 1.0f, -0.737368657f, 0.0874250719f, 0.608439641f };
    static constexpr float turnSin[4] { 0.0f, 0.675490536f, -0.996171098f, 0.793600153f };
    for (int j = 0; j < 4; ++j)
    {
        const auto ju = static_cast<std::size_t> (j);
        const float th = wr * (phaseSin * turnCos[ju] + phaseCos * turnSin[ju]);
        const float c = std::cos (th), sn = std::sin (th);
        const int jn = (j + 1) % 4;
        const float x = c * hA[j] + sn * hB[jn];
        const float y = c * hB[jn] - sn * hA[j];
        const float p = dampingFilters[8 + j].processHighPass (dampingFilters[j].processLowPass (x, cut, r), 30.0f, r);
        const float qv = dampingFilters[12 + j].processHighPass (dampingFilters[4 + j].processLowPass (y, 1.05f * cut, r), 30.0f, r);
        tankLines[j].write (sanitizeSample (classicsSoft (gA * p + 0.36f * ((j & 1) != 0 ? iR : iL), 2.4f)));
        tankLines[j + 4].write (sanitizeSample (classicsSoft (gB * qv, 2.4f)));
    }

    lateL = 0.62f * (a[0] + 0.618f * a[1] - 0.78f * a[2] - 0.382f * a[3]);
    lateR = 0.62f * (a[1] + 0.382f * a[2] - 0.78f * a[3] - 0.618f * a[0]);
}

void ReverbEngine::processBrutalistModulor (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    const float r = b.r, e = b.e;

    static constexpr float spacing[5] { 1.0f, 2.0f, 1.618f, 2.618f, 4.236f };
    const float F0 = spacing[b.v] * b.M1;
    const float baseMs = F0 * 3.294f * b.M2;

    // Six taps in powers of the golden ratio, alternating in sign, all twelve read together.
    earlyLines[0].write (inL);
    earlyLines[1].write (inR);
    CubicReads<12> taps; // left taps 0..5, right taps 6..11
    for (std::size_t k = 0; k < 6; ++k)
    {
        const float d = 0.001f * r * baseMs * classicsPowers1618[k];
        taps.gather (k, earlyLines[0], d);
        taps.gather (k + 6, earlyLines[1], d * 0.6180339f * 1.047f);
    }
    taps.evaluate();
    float L = 0.0f, R = 0.0f;
    for (std::size_t k = 0; k < 6; ++k)
    {
        const float tl = taps.value[k];
        const float tr = taps.value[k + 6];
        if ((k & 1) == 0)
        {
            L += 0.25f * tl;
            R += 0.25f * tr;
        }
        else
        {
            L -= 0.2f * tl;
            R -= 0.2f * tr;
        }
    }
    earlyL = L;
    earlyR = R;

    const float md = (b.v < 3 ? 0.35f : 3.8f) * e * b.M3;
    const float damping = b.v == 2 ? 9500.0f : 5800.0f;
    processClassicsTank (L + 0.35f * inL, R + 0.35f * inR, lateL, lateR, (0.2f * F0 + 0.7f) * b.G, b.fb,
                         damping, md, lfoSin1, lfoCos1);
}
