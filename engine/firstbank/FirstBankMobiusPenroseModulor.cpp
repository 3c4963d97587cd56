#include "channel/FloatSaturation.h"
#include "firstbank/FirstBankTables.h"
#include "firstbank/FixedTaps.h"
#include "primitives/FloatLanes.h"
#include "primitives/SmallAngleSinCos.h"
#include "ReverbEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

// "4. Mobius Cascade", "5. Penrose Hyperbolic" and "6. Brutalist Modulor".

namespace
{
constexpr float pi = 3.14159265f;
constexpr float twoPi = 6.2831853f;
constexpr float halfPi = 1.57079633f;

// Sines and cosines of two angles as one lane step: sin a, cos a, sin b, cos b (a cosine as the
// sine a quarter turn on).
FloatLanes sinCosPair (float a, float b) noexcept
{
    return sinLanes (FloatLanes::of (a, a + halfPi, b, b + halfPi));
}

// Lanes first .. first + count - 1 of a run as the line's next writes (values finite and within
// +-8): the whole run as one piece when it is all four samples.
void writeRunLanes (DelayLine& line, FloatLanes v, int first, int count) noexcept
{
    alignas (16) float values[4];
    v.store (values);
    if (count == 4)
    {
        writeFourSanitized (line, values);
        return;
    }
    for (int m = first; m < first + count; ++m)
        line.writeSanitized (values[m]);
}

// Lanes first .. first + count - 1 of a run into out's same places.
void storeRunLanes (FloatLanes v, float* out, int first, int count) noexcept
{
    alignas (16) float values[4];
    v.store (values);
    for (int m = first; m < first + count; ++m)
        out[m] = values[m];
}

// processAllpassWithRead over a run's lanes, the line taking lanes first .. first + count - 1.
FloatLanes allpassRunLanes (DelayLine& line, FloatLanes x, FloatLanes read, float gain, int first, int count) noexcept
{
    const FloatLanes g = FloatLanes::splat (gain);
    const FloatLanes w = sanitizeLanes (sanitizeLanes (x) - g * read);
    writeRunLanes (line, w, first, count);
    return read + g * w;
}

// An eight-line tank's feed soft-limited at limit, then held to the loop's guard (non-finite to 0,
// +-8). The soft limit is rarely reached, so four lines at a time are tested for it first.
void softLimitFeed (float (&feed)[8], float limit) noexcept
{
    for (std::size_t h = 0; h < 8; h += 4)
    {
        if (anyAbove (FloatLanes::load (feed + h), limit))
            for (std::size_t k = h; k < h + 4; ++k)
                feed[k] = classicsSoft (feed[k], limit);
        sanitizeLanes (FloatLanes::load (feed + h)).store (feed + h);
    }
}
} // namespace

void ReverbEngine::prepareMobiusBlock() noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    MobiusBlock& m = mobius;
    const float r = b.r, e = b.e, G = b.G;
    const float v = static_cast<float> (b.v);

    m.chiralityRate = (0.6f * v + 0.8f) * b.M1 / r;
    m.chiralityDrive = (12.0f * v + 18.0f) * b.M1;
    m.angleRate = (0.8f * v + 2.2f) * b.M2 / r;
    m.couplingRate = m.angleRate * b.M2;
    m.couplingBase = 0.6180339f + 0.25f * v;

    // The reads' delays and how the angles sweep them.
    using Term = MobiusSweptRead::Term;
    constexpr float noFloor = std::numeric_limits<float>::lowest();
    const auto sweptRead = [&m] (std::size_t k, float base, float sweep, Term term, float floor, float scale)
    {
        m.swept[k] = { FloatLanes::splat (base), FloatLanes::splat (sweep), FloatLanes::splat (floor),
                       FloatLanes::splat (scale), term };
        m.readBase[k] = base;
        m.readSweep[k] = sweep;
        m.readFloor[k] = floor;
        m.readScale[k] = scale;
    };
    static constexpr float earlyBase[6] { 113.0f, 183.0f, 296.0f, 479.0f, 775.0f, 1254.0f };
    const float u = e * (0.35f * G + 0.65f);
    for (std::size_t i = 0; i < 6; ++i)
    {
        // The right taps lie 1.09 times further back than the left ones.
        const Term term = (i & 1) != 0 ? Term::sineA : Term::sineB;
        sweptRead (MobiusBlock::tapRead + i, u * earlyBase[i], 14.0f * e, term, 8.0f, 1.0f);
        sweptRead (MobiusBlock::tapRead + 6 + i, u * earlyBase[i], 14.0f * e, term, 8.0f, 1.0901699f);
    }
    static constexpr float lateBase[8] { 677.0f, 1095.0f, 1772.0f, 2867.0f, 839.0f, 1357.0f, 2196.0f, 3553.0f };
    static constexpr Term lateTerm[8] { Term::cosineA, Term::sineA, Term::cosineA, Term::sineA,
                                        Term::cosineB, Term::sineB, Term::cosineB, Term::sineB };
    const float q = e * (0.14f * v + 0.78f) * G;
    for (std::size_t line = 0; line < 8; ++line)
        sweptRead (MobiusBlock::lateRead + line, lateBase[line] * q, e * (1.8f * v + 3.5f), lateTerm[line], 16.0f, 1.0f);
    for (std::size_t l = 0; l < 4; ++l)
    {
        const float fl = static_cast<float> (l);
        sweptRead (MobiusBlock::lateAllpassRead + l, e * (29.0f * fl + 43.0f), 5.0f * e, Term::sineA, noFloor, 1.0f);
        sweptRead (MobiusBlock::lateAllpassRead + 4 + l, e * (31.0f * fl + 53.0f), 5.0f * e, Term::sineB, noFloor, 1.0f);
    }
    sweptRead (MobiusBlock::earlyAllpassRead, 137.0f * e, 6.0f * e, Term::sineA, noFloor, 1.0f);
    sweptRead (MobiusBlock::earlyAllpassRead + 1, 223.0f * e, 6.0f * e, Term::sineB, noFloor, 1.0f);

    m.dampingWeight = (0.08f * v + 0.14f) * b.M3;
    m.cutBase = 7800.0f - 850.0f * v;
    m.dcCoefficient = OnePoleFilter::coefficientFor (32.0f, r);
    m.envelopeLeft = SvfGains::at (1450.0f, 1.4f, r, 20.0f);
    m.envelopeRight = SvfGains::at (896.149f, 1.4f, r, 20.0f);

    // Which line each read and each write goes to.
    const auto readLine = [this] (std::size_t k) -> const DelayLine&
    {
        if (k < MobiusBlock::lateRead)
            return earlyLines[k < MobiusBlock::tapRead + 6 ? 0 : 1];
        if (k < MobiusBlock::lateAllpassRead)
            return tankLines[k - MobiusBlock::lateRead];
        if (k < MobiusBlock::earlyAllpassRead)
            return diffuserLines[4 + k - MobiusBlock::lateAllpassRead];
        return diffuserLines[(k - MobiusBlock::earlyAllpassRead) % 2];
    };
    for (std::size_t k = 0; k < MobiusBlock::readCount; ++k)
    {
        m.reads.setLine (k, readLine (k));
        if (k < MobiusBlock::lateRead)
            m.runs.taps.setLine (k, readLine (k));
        else
            m.runs.lines.setLine (k - MobiusBlock::lateRead, readLine (k));
    }
    for (std::size_t j = 0; j < 2; ++j)
    {
        m.writeLine[MobiusBlock::earlyWrite + j] = &earlyLines[j];
        m.writeLine[MobiusBlock::earlyAllpassWrite + j] = &diffuserLines[j];
    }
    for (std::size_t line = 0; line < 8; ++line)
    {
        m.writeLine[MobiusBlock::lateAllpassWrite + line] = &diffuserLines[4 + line];
        m.writeLine[MobiusBlock::lateWrite + line] = &tankLines[line];
    }
    m.ready = true;
}

MobiusSteer ReverbEngine::steerMobius (float inL, float inR) noexcept
{
    const MobiusBlock& m = mobius;

    // Level envelope: fast attack, slow release.
    const float bL = resonatorsLeft.filters[7].stepBandPass (inL, m.envelopeLeft);
    const float bR = resonatorsRight.filters[7].stepBandPass (inR, m.envelopeRight);
    const float lv = std::fabs (bL) + std::fabs (bR);
    float& env = sharedEnvelope;
    env += (lv - env) * (lv > env ? coefficients.coeff6ms : coefficients.coeff180ms);

    // Chirality follows the input's stereo imbalance.
    const float s = tanhFloat (0.35f * lfoSin1 + ((inL * inL - inR * inR) + 0.618f * (bL * bL - bR * bR)) * m.chiralityDrive);
    float& chir = sharedBlend;
    chir = std::clamp (m.chiralityRate * s + (1.0f - m.chiralityRate) * chir, -1.0f, 1.0f);

    // Two coupled phase angles. B's step needs sin A of the last sample, which is at hand unless
    // something else has moved A since.
    const float lastSineA = vesmer::exactlyEqual (tankFeedback[6], mobiusAngleA) ? mobiusSineA : std::sin (tankFeedback[6]);
    float B = tankFeedback[7] + m.couplingRate * (2.5f * env + m.couplingBase) * lastSineA;
    if (B > twoPi)
        B -= twoPi;
    else if (B < -twoPi)
        B += twoPi;
    float A = tankFeedback[6] + m.angleRate * (0.6180339f + B);
    if (A >= twoPi)
        A -= twoPi;
    else if (A < 0.0f)
        A += twoPi;
    tankFeedback[6] = sanitizeSample (A);
    tankFeedback[7] = sanitizeSample (B);

    // sin A feeds B's next step, so A keeps the library's sine and cosine; B's and the write-back's
    // crossing angle (which follows the chirality) go as lanes.
    MobiusSteer steer;
    steer.sA = std::sin (tankFeedback[6]);
    steer.cA = std::cos (tankFeedback[6]);
    const float ph = (0.5f * chir + 0.5f) * pi;
    alignas (16) float sineCosine[4];
    sinCosPair (tankFeedback[7], ph).store (sineCosine);
    steer.sB = sineCosine[0];
    steer.cB = sineCosine[1];
    steer.s4 = sineCosine[2];
    steer.c4 = sineCosine[3];
    steer.chir = chir;
    mobiusAngleA = tankFeedback[6];
    mobiusSineA = steer.sA;
    return steer;
}

void ReverbEngine::processMobiusCascade (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    if (! mobius.ready)
        prepareMobiusBlock();
    mobiusSampleAfterSteer (steerMobius (inL, inR), inL, inR, earlyL, earlyR, lateL, lateR);
}

void ReverbEngine::mobiusSampleAfterSteer (const MobiusSteer& steer, float inL, float inR, float& earlyL, float& earlyR,
                                           float& lateL, float& lateR) noexcept
{
    const MobiusBlock& m = mobius;

    // The dispatch has sanitised the feed.
    earlyLines[0].writeSanitized (inL);
    earlyLines[1].writeSanitized (inR);

    // Every delay read of the sample is taken together, each swept by one of the angles.
    constexpr std::size_t readCount = MobiusBlock::readCount;
    const float terms[4] { steer.sA, steer.cA, steer.sB, steer.cB };
    alignas (16) float term[readCount];
    for (std::size_t k = 0; k < readCount; ++k)
        term[k] = terms[m.swept[k].term];
    alignas (16) float delay[readCount];
    for (std::size_t k = 0; k < readCount; ++k)
        delay[k] = m.readScale[k] * std::max (m.readFloor[k], m.readBase[k] + m.readSweep[k] * term[k]);

    // Where each line was last written: one look-up per line, shared by its reads.
    alignas (16) float newest[readCount];
    const auto lastWritten = [] (const DelayLine& line) noexcept { return static_cast<float> (line.writePos - 1); };
    std::fill_n (newest + MobiusBlock::tapRead, 6, lastWritten (earlyLines[0]));
    std::fill_n (newest + MobiusBlock::tapRead + 6, 6, lastWritten (earlyLines[1]));
    for (std::size_t line = 0; line < 8; ++line)
    {
        newest[MobiusBlock::lateRead + line] = lastWritten (tankLines[line]);
        newest[MobiusBlock::lateAllpassRead + line] = lastWritten (diffuserLines[4 + line]);
    }
    newest[MobiusBlock::earlyAllpassRead] = lastWritten (diffuserLines[0]);
    newest[MobiusBlock::earlyAllpassRead + 1] = lastWritten (diffuserLines[1]);
    CubicReads<readCount> reads;
    m.reads.read (newest, delay, reads);

    // The rest of the sample is the run's, with this sample in every lane and one damping step.
    MobiusBlock::Runs& runs = mobius.runs;
    const MobiusSteer steers[4] { steer, steer, steer, steer };
    alignas (16) float taps[MobiusBlock::lateRead][4], lines[readCount - MobiusBlock::lateRead][4];
    for (std::size_t k = 0; k < readCount; ++k)
        std::fill_n (k < MobiusBlock::lateRead ? taps[k] : lines[k - MobiusBlock::lateRead], 4, reads.value[k]);
    std::fill_n (runs.written[MobiusBlock::earlyWrite], 4, inL);
    std::fill_n (runs.written[MobiusBlock::earlyWrite + 1], 4, inR);
    alignas (16) float out[4][4];
    finishMobiusRun (steers, taps, lines, out[0], out[1], out[2], out[3], 1);
    earlyL = out[0][0];
    earlyR = out[1][0];
    lateL = out[2][0];
    lateR = out[3][0];
    for (std::size_t j = MobiusBlock::earlyAllpassWrite; j < MobiusBlock::writeCount; ++j)
        m.writeLine[j]->writeSanitized (runs.written[j][0]);
}

void ReverbEngine::processMobiusStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                         float* lateL, float* lateR, int n) noexcept
{
    if (! mobius.ready)
        prepareMobiusBlock();
    MobiusBlock& m = mobius;
    MobiusBlock::Runs& runs = m.runs;

    // Runs of four samples. The steering depends on the input alone, so it goes first and gives
    // every read's delay at all four samples; the reads are then taken for the whole run, the
    // samples worked out, and the run's writes made last.
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        MobiusSteer steer[4];
        alignas (16) float inLeft[4], inRight[4];
        for (std::size_t s = 0; s < 4; ++s)
        {
            advanceEngineLfos();
            inLeft[s] = sanitizeSample (inL[i + static_cast<int> (s)]);
            inRight[s] = sanitizeSample (inR[i + static_cast<int> (s)]);
            steer[s] = steerMobius (inLeft[s], inRight[s]);
        }

        const FloatLanes term[4] { FloatLanes::of (steer[0].sA, steer[1].sA, steer[2].sA, steer[3].sA),
                                   FloatLanes::of (steer[0].cA, steer[1].cA, steer[2].cA, steer[3].cA),
                                   FloatLanes::of (steer[0].sB, steer[1].sB, steer[2].sB, steer[3].sB),
                                   FloatLanes::of (steer[0].cB, steer[1].cB, steer[2].cB, steer[3].cB) };
        alignas (16) float delays[MobiusBlock::readCount][4];
        for (std::size_t k = 0; k < MobiusBlock::readCount; ++k)
        {
            const MobiusSweptRead& swept = m.swept[k];
            (swept.scale * max (swept.floor, swept.base + swept.sweep * term[swept.term])).store (delays[k]);
        }
        // The taps read after their sample's write to the early lines, the rest before theirs.
        alignas (16) float tapRuns[MobiusBlock::lateRead][4];
        alignas (16) float lineRuns[MobiusBlock::readCount - MobiusBlock::lateRead][4];
        if (! runs.taps.takeByRead (delays, 1, tapRuns)
            || ! runs.lines.takeByRead (delays + MobiusBlock::lateRead, 0, lineRuns))
        {
            for (std::size_t s = 0; s < 4; ++s)
            {
                const int at = i + static_cast<int> (s);
                mobiusSampleAfterSteer (steer[s], inLeft[s], inRight[s], earlyL[at], earlyR[at], lateL[at], lateR[at]);
            }
            continue;
        }

        std::copy_n (inLeft, 4, runs.written[MobiusBlock::earlyWrite]);
        std::copy_n (inRight, 4, runs.written[MobiusBlock::earlyWrite + 1]);
        finishMobiusRun (steer, tapRuns, lineRuns, earlyL + i, earlyR + i, lateL + i, lateR + i, 4);
        for (std::size_t j = 0; j < MobiusBlock::writeCount; ++j)
            writeFourSanitized (*m.writeLine[j], runs.written[j]);
    }
    for (; i < n; ++i)
    {
        advanceEngineLfos();
        processMobiusCascade (sanitizeSample (inL[i]), sanitizeSample (inR[i]), earlyL[i], earlyR[i], lateL[i], lateR[i]);
    }
}

void ReverbEngine::finishMobiusRun (const MobiusSteer (&steer)[4], const float (*taps)[4], const float (*lines)[4],
                                    float* earlyL, float* earlyR, float* lateL, float* lateR, int count) noexcept
{
    // Every step runs for four samples at once, lane m for the run's sample m. Only the damping
    // goes sample after sample (its filters carry from one sample to the next), over the eight
    // lines as lanes, for the first `count` lanes.
    MobiusBlock& m = mobius;
    const float r = firstBankBlock.r;
    const auto splat = [] (float x) noexcept { return FloatLanes::splat (x); };
    const auto load = [] (const float* p) noexcept { return FloatLanes::load (p); };
    const auto ofSteer = [&steer] (float MobiusSteer::*part) noexcept
    {
        return FloatLanes::of (steer[0].*part, steer[1].*part, steer[2].*part, steer[3].*part);
    };
    const FloatLanes sA = ofSteer (&MobiusSteer::sA), cA = ofSteer (&MobiusSteer::cA);
    const FloatLanes sB = ofSteer (&MobiusSteer::sB), cB = ofSteer (&MobiusSteer::cB);
    const FloatLanes s4 = ofSteer (&MobiusSteer::s4), c4 = ofSteer (&MobiusSteer::c4);
    const FloatLanes chir = ofSteer (&MobiusSteer::chir);
    const FloatLanes inL = load (m.runs.written[MobiusBlock::earlyWrite]);
    const FloatLanes inR = load (m.runs.written[MobiusBlock::earlyWrite + 1]);
    const auto write = [&m] (std::size_t j, FloatLanes x) noexcept { x.store (m.runs.written[j]); };
    const auto clampGain = [&splat] (FloatLanes x) noexcept { return min (max (x, splat (-0.72f)), splat (0.72f)); };
    const auto lineRead = [lines] (std::size_t k) noexcept { return FloatLanes::load (lines[k - MobiusBlock::lateRead]); };

    // Early taps; the odd ones flip handedness with the chirality.
    FloatLanes L = splat (0.0f), R = splat (0.0f);
    const FloatLanes straight = splat (1.0f) - abs (chir);
    for (std::size_t i = 0; i < 6; ++i)
    {
        const FloatLanes tl = load (taps[i]);
        const FloatLanes tr = load (taps[6 + i]);
        const FloatLanes g = splat (classicsPowers079[i]);
        if ((i & 1) == 0)
        {
            L = L + g * tl;
            R = R + g * tr;
        }
        else
        {
            L = L + g * (chir * tr - straight * tl);
            R = R + g * (chir * tl + straight * tr);
        }
    }

    const auto earlyAllpass = [&write] (std::size_t j, FloatLanes x, FloatLanes read, FloatLanes g) noexcept
    {
        const FloatLanes w = sanitizeLanes (sanitizeLanes (x) - g * read);
        write (j, w);
        return read + g * w;
    };
    const FloatLanes eL = earlyAllpass (MobiusBlock::earlyAllpassWrite, splat (0.28f) * L,
                                        lineRead (MobiusBlock::earlyAllpassRead), splat (0.5f) * chir);
    const FloatLanes eR = earlyAllpass (MobiusBlock::earlyAllpassWrite + 1, splat (0.28f) * R,
                                        lineRead (MobiusBlock::earlyAllpassRead + 1), splat (-0.5f) * chir);
    eL.store (earlyL);
    eR.store (earlyR);

    // The tank reads clamped, their energy, and the allpasses behind them.
    FloatLanes y[8];
    FloatLanes energy = splat (0.0f);
    for (std::size_t j = 0; j < 8; ++j)
    {
        y[j] = sanitizeLanes (lineRead (MobiusBlock::lateRead + j));
        energy = energy + y[j] * y[j];
    }
    const FloatLanes evenA = clampGain (splat (0.48f) * cA - splat (0.22f) * sB);
    const FloatLanes oddA = clampGain (splat (0.48f) * cA + splat (0.22f) * sB);
    const FloatLanes evenB = clampGain (splat (0.48f) * cB + splat (0.22f) * sA);
    const FloatLanes oddB = clampGain (splat (0.48f) * cB - splat (0.22f) * sA);
    FloatLanes d[8];
    for (std::size_t j = 0; j < 8; ++j)
    {
        const FloatLanes g = j < 4 ? ((j & 1) == 0 ? evenA : oddA) : ((j & 1) == 0 ? evenB : oddB);
        const FloatLanes back = lineRead (MobiusBlock::lateAllpassRead + j);
        const FloatLanes f = sanitizeLanes (y[j] - g * back);
        write (MobiusBlock::lateAllpassWrite + j, f);
        d[j] = back + g * f;
    }

    // Householder reflection of four on each half.
    const FloatLanes halfA = splat (0.5f) * (d[0] + d[1] + d[2] + d[3]);
    const FloatLanes halfB = splat (0.5f) * (d[4] + d[5] + d[6] + d[7]);
    FloatLanes H[4], K[4];
    for (std::size_t l = 0; l < 4; ++l)
    {
        H[l] = halfA - d[l];
        K[l] = halfB - d[4 + l];
    }

    // The energy's damping cut-off and loop gain; the gain's exponential and the cut-offs'
    // coefficients go sample by sample.
    const FloatLanes cut = min (max (splat (m.cutBase) / (splat (m.dampingWeight) * min (splat (8.0f), energy) + splat (1.0f)),
                                     splat (900.0f)),
                                splat (14000.0f));
    alignas (16) float exponent[4], cutAt[4], gain[4], lowFirst[4], lowSecond[4];
    max (splat (-8.0f), splat (-classicsMobiusLogGain) * (splat (1.0f) + splat (0.18f * m.dampingWeight) * energy)).store (exponent);
    cut.store (cutAt);
    for (std::size_t s = 0; s < 4; ++s)
    {
        gain[s] = expFloat (exponent[s]);
        lowFirst[s] = OnePoleFilter::coefficientFor (cutAt[s], r);
        lowSecond[s] = OnePoleFilter::coefficientFor (0.92f * cutAt[s], r);
    }
    const FloatLanes Gl = min (max (load (gain), splat (0.12f)), splat (0.9935f));

    // The first half's rotation, then the damping: the lines turned over to one sample per group
    // for it, and back.
    FloatLanes z[8] { cA * H[0] - sA * H[1], sA * H[0] + cA * H[1], H[2], H[3],
                      K[0], K[1], cA * K[2] - sA * K[3], cA * K[3] + sA * K[2] };
    transposeLanes (z[0], z[1], z[2], z[3]);
    transposeLanes (z[4], z[5], z[6], z[7]);
    TankDampingLanes damping;
    damping.load (dampingFilters);
    for (std::size_t s = 0; s < static_cast<std::size_t> (count); ++s)
        damping.step (z[s], z[4 + s], lowFirst[s], lowSecond[s], m.dcCoefficient);
    damping.store (dampingFilters);
    transposeLanes (z[0], z[1], z[2], z[3]);
    transposeLanes (z[4], z[5], z[6], z[7]);

    // Twisted write-back: the halves cross over with the chirality.
    const FloatLanes xl = splat (0.34f) * (inL + splat (0.45f) * eL);
    const FloatLanes xr = splat (0.34f) * (inR + splat (0.45f) * eR);
    const FloatLanes iL1 = xl * (splat (1.0f) + splat (0.25f) * cA);
    const FloatLanes iR1 = splat (0.618034f) * xr * (splat (1.0f) + splat (0.25f) * cB);
    const FloatLanes iR2 = xr * (splat (1.0f) + splat (0.25f) * sA);
    const FloatLanes iL2 = splat (0.618034f) * xl * (splat (1.0f) + splat (0.25f) * sB);
    FloatLanes tankFeed[8] { iL1 + Gl * (s4 * z[4] + c4 * z[7]), iR2 + Gl * (c4 * z[6] + s4 * z[5]),
                             iL1 + Gl * (c4 * z[5] + s4 * z[6]), iR2 + Gl * (s4 * z[7] + c4 * z[4]),
                             iR1 + Gl * z[0], iL2 + Gl * z[1], iR1 + Gl * z[2], iL2 + Gl * z[3] };
    for (std::size_t line = 0; line < 8; ++line)
    {
        // softLimitFeed, one line's four samples at a time.
        if (anyAbove (tankFeed[line], 2.4f))
        {
            alignas (16) float values[4];
            tankFeed[line].store (values);
            for (float& x : values)
                x = classicsSoft (x, 2.4f);
            tankFeed[line] = load (values);
        }
        write (MobiusBlock::lateWrite + line, sanitizeLanes (tankFeed[line]));
    }

    const FloatLanes oL = splat (0.58f) * (z[0] - splat (0.78f) * z[2] + splat (0.618f) * z[5] - splat (0.5f) * z[7]);
    const FloatLanes oR = splat (0.58f) * (splat (0.618f) * z[1] + z[4] - splat (0.78f) * z[6] - splat (0.5f) * z[3]);
    const FloatLanes qq = splat (0.22f) * s4;
    const FloatLanes cc = sqrt (splat (1.0f) - qq * qq);
    const FloatLanes uu = cc * oR - qq * oL;
    const FloatLanes vv = qq * oR + cc * oL;
    const FloatLanes mid = splat (0.5f) * (uu + vv);
    const FloatLanes side = (splat (0.2f) * abs (c4) + splat (0.8f)) * splat (0.5f) * (vv - uu);
    (splat (0.84f) * (mid + side)).store (lateL);
    (splat (0.84f) * (mid - side)).store (lateR);
}

void ReverbEngine::preparePenroseBlock() noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    PenroseBlock& p = penrose;
    const float r = b.r, e = b.e;
    const float v = static_cast<float> (b.v);

    p.phaseStep = (0.25f * v + 0.35f) * b.M2 / r;
    p.transientPhaseStep = 3.2f * b.M2 / r;
    p.radiusScale = (0.35f * v + 1.25f) * b.M1;

    static constexpr float radii[8] { 0.382f, 0.5f, 0.618f, 0.682f, 0.724f, 0.764f, 0.809f, 0.854f };
    for (std::size_t k = 0; k < 8; ++k)
    {
        p.spiralX[k] = radii[k] * classicsSpiralAngles[k].cosine;
        p.spiralY[k] = radii[k] * classicsSpiralAngles[k].sine;
    }

    static constexpr float earlyDelays[6] { 131.0f, 212.0f, 343.0f, 555.0f, 898.0f, 1453.0f };
    const float s = e * (0.35f * b.G + 0.65f);
    for (std::size_t k = 0; k < 6; ++k)
    {
        p.earlyBase[k] = s * earlyDelays[k];
        const float w = 0.28f * classicsPowers081[k];
        p.earlyTapCos[k] = w * classicsSpiralAngles[k].cosine;
        p.earlyTapSin[k] = w * classicsSpiralAngles[k].sine;
    }
    p.earlyAllpassBase[0] = e * 144.0f;
    p.earlyAllpassBase[1] = e * 233.0f;

    static constexpr float lengthsA[4] { 610.0f, 987.0f, 1597.0f, 2584.0f };
    static constexpr float lengthsB[4] { 764.0f, 1236.0f, 2000.0f, 3236.0f };
    const float u = e * (0.12f * v + 0.82f) * b.G;
    const float g = std::clamp (0.52f * b.M3, 0.25f, 0.72f);
    const float cut = 8400.0f - 750.0f * v;
    const float lowA = OnePoleFilter::coefficientFor (cut, r);
    const float lowB = OnePoleFilter::coefficientFor (1.05f * cut, r);
    for (std::size_t n = 0; n < 4; ++n)
    {
        p.lateBase[n] = u * lengthsA[n];
        p.lateBase[n + 4] = u * lengthsB[n];
        setFixedTap (p.lateAllpass[n], diffuserLines[4 + n], e * 67.0f * classicsRootPowers1618[n], 1.0f, 1.0f);
        setFixedTap (p.lateAllpass[n + 4], diffuserLines[8 + n], e * 83.0f * classicsRootPowers1618[n], 1.0f, 1.0f);
        p.lateAllpassGain[n] = g;
        p.lateAllpassGain[n + 4] = -g;
        p.lowCoefficient[n] = lowA;
        p.lowCoefficient[n + 4] = lowB;
    }
    p.dcCoefficient = OnePoleFilter::coefficientFor (30.0f, r);
    p.feedbackA = std::min (0.988f, b.fb);
    p.feedbackB = std::min (0.986f, 0.992f * b.fb);
    for (std::size_t k = 0; k < 6; ++k)
    {
        p.tapRuns.setLine (k, earlyLines[0]);
        p.tapRuns.setLine (k + 6, earlyLines[1]);
    }
    p.sampleReads.setLines (PenroseBlock::tapRead, 6, earlyLines[0]);
    p.sampleReads.setLines (PenroseBlock::tapRead + 6, 6, earlyLines[1]);
    for (std::size_t n = 0; n < 8; ++n)
        p.sampleReads.setLine (PenroseBlock::lateRead + n, tankLines[n]);
    for (std::size_t side = 0; side < 2; ++side)
    {
        p.sampleReads.setLine (PenroseBlock::earlyAllpassRead + side, diffuserLines[side]);
        p.sampleReads.setLine (PenroseBlock::phasonRead + side, diffuserLines[12 + side]);
    }
    // The other reads, counted from lateRead.
    for (std::size_t n = 0; n < 8; ++n)
        p.lineRuns.setLine (n, tankLines[n]);
    for (std::size_t side = 0; side < 2; ++side)
    {
        p.lineRuns.setLine (PenroseBlock::earlyAllpassRead - PenroseBlock::lateRead + side, diffuserLines[side]);
        p.lineRuns.setLine (PenroseBlock::phasonRead - PenroseBlock::lateRead + side, diffuserLines[12 + side]);
    }
    p.rotationDepth = (0.14f * v + 0.32f) * b.M2;
    p.phasonMix = std::clamp (0.22f * b.M1, 0.05f, 0.3f);
    p.phasonKeep = std::sqrt (1.0f - p.phasonMix * p.phasonMix);
    p.ready = true;
}

void ReverbEngine::processPenroseHyperbolic (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    // One sample as a run of one (the fade's sample-by-sample path); the LFO has already stepped.
    PenroseRun run;
    run.count = 1;
    std::fill (std::begin (run.inL), std::end (run.inL), inL);
    std::fill (std::begin (run.inR), std::end (run.inR), inR);
    std::fill (std::begin (run.lfoAngle), std::end (run.lfoAngle), twoPi * lfoPhases[0]);
    penroseRun (run);
    earlyL = run.earlyL[0];
    earlyR = run.earlyR[0];
    lateL = run.lateL[0];
    lateR = run.lateR[0];
}

void ReverbEngine::processPenroseStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                          float* lateL, float* lateR, int n) noexcept
{
    for (int first = 0; first < n; first += 4)
    {
        // The engine LFOs step sample by sample; lanes past the stretch's end repeat its last sample.
        PenroseRun run;
        run.count = std::min (4, n - first);
        for (int m = 0; m < 4; ++m)
        {
            if (m < run.count)
                advanceEngineLfos();
            const int i = first + std::min (m, run.count - 1);
            run.inL[m] = sanitizeSample (inL[i]);
            run.inR[m] = sanitizeSample (inR[i]);
            run.lfoAngle[m] = twoPi * lfoPhases[0];
        }
        penroseRun (run);
        const auto bytes = sizeof (float) * static_cast<std::size_t> (run.count);
        std::memcpy (earlyL + first, run.earlyL, bytes);
        std::memcpy (earlyR + first, run.earlyR, bytes);
        std::memcpy (lateL + first, run.lateL, bytes);
        std::memcpy (lateR + first, run.lateR, bytes);
    }
}

void ReverbEngine::penroseRun (PenroseRun& run) noexcept
{
    if (! penrose.ready)
        preparePenroseBlock();
    penroseRunControl (run);

    // Every read of the run lies in what its line held before the run (the delays are long enough
    // at any usual rate), so all are taken first; the lines then take the run's writes. A single
    // sample (the fade's path) reads at once, four reads at a time.
    if (run.count > 1 && penroseRunReads (run))
    {
        writeRunLanes (earlyLines[0], FloatLanes::load (run.inL), 0, run.count);
        writeRunLanes (earlyLines[1], FloatLanes::load (run.inR), 0, run.count);
        penroseRunStages (run, 0, run.count);
        return;
    }
    // Otherwise sample by sample: each sample's reads see the writes of the samples before it.
    for (int m = 0; m < run.count; ++m)
    {
        earlyLines[0].writeSanitized (run.inL[m]);
        earlyLines[1].writeSanitized (run.inR[m]);
        penroseSampleReads (run, m);
        penroseRunStages (run, m, 1);
    }
}

void ReverbEngine::penroseRunControl (PenroseRun& run) noexcept
{
    const PenroseBlock& p = penrose;

    // Fast and slow level followers; their ratio marks transients, which speed the phason up.
    alignas (16) float phase[4], radius[4];
    for (int m = 0; m < 4; ++m)
    {
        if (m < run.count)
        {
            const float lv = 0.5f * (std::fabs (run.inL[m]) + std::fabs (run.inR[m]));
            penroseFastLevel += (lv - penroseFastLevel) * (penroseFastLevel < lv ? coefficients.coeff5ms : coefficients.coeff220ms);
            penroseSlowLevel += coefficients.coeff120ms * (lv - penroseSlowLevel);
            const float tr = std::clamp ((lv - penroseSlowLevel) / (penroseSlowLevel + 0.005f), 0.0f, 4.0f);
            penrosePhase += p.transientPhaseStep * tr + p.phaseStep;
            if (penrosePhase >= twoPi)
                penrosePhase -= twoPi;
        }
        phase[m] = penrosePhase;
        // The disk point's distance, moved by the level.
        radius[m] = std::clamp (p.radiusScale * penroseFastLevel, 0.0f, 0.76f);
    }
    const FloatLanes phaseAngle = FloatLanes::load (phase), lfoAngle = FloatLanes::load (run.lfoAngle);
    const FloatLanes quarter = FloatLanes::splat (halfPi);
    const FloatLanes phaseSin = sinLanes (phaseAngle), phaseCos = sinLanes (phaseAngle + quarter);
    const FloatLanes lfoSin = sinLanes (lfoAngle), lfoCos = sinLanes (lfoAngle + quarter);
    phaseSin.store (run.phaseSin);
    phaseCos.store (run.phaseCos);

    // The disk point moves along the slow LFO. Conformal factors of the disk's Mobius map at the
    // eight spiral points: (1 - |a|^2) / |1 - conj(a) z|^2.
    const FloatLanes rad = FloatLanes::load (radius);
    const FloatLanes ax = rad * lfoCos, ay = rad * lfoSin;
    const FloatLanes numerator = FloatLanes::splat (1.0f) - rad * rad;
    FloatLanes cf[8];
    for (std::size_t k = 0; k < 8; ++k)
    {
        const FloatLanes x = FloatLanes::splat (p.spiralX[k]), y = FloatLanes::splat (p.spiralY[k]);
        const FloatLanes re = FloatLanes::splat (1.0f) - (ax * x + ay * y);
        const FloatLanes im = ay * x - ax * y;
        const FloatLanes factor = numerator / max (FloatLanes::splat (0.12f), re * re + im * im);
        cf[k] = min (max (factor, FloatLanes::splat (0.35f)), FloatLanes::splat (2.25f));
    }

    // The reads' delays stretched by the factors: six early taps a side, the tank lines, the early
    // allpasses and the phason's allpasses.
    constexpr std::size_t tapRead = PenroseBlock::tapRead, lateRead = PenroseBlock::lateRead,
                          earlyAllpassRead = PenroseBlock::earlyAllpassRead, phasonRead = PenroseBlock::phasonRead;
    for (std::size_t k = 0; k < 6; ++k)
    {
        const FloatLanes left = max (FloatLanes::splat (8.0f), cf[k] * FloatLanes::splat (p.earlyBase[k]));
        left.store (run.delay[tapRead + k]);
        (left * cf[(k + 3) % 8] * FloatLanes::splat (0.6180339f)).store (run.delay[tapRead + 6 + k]);
    }
    for (std::size_t n = 0; n < 8; ++n)
        max (FloatLanes::splat (16.0f), FloatLanes::splat (p.lateBase[n]) * (FloatLanes::splat (0.75f) + FloatLanes::splat (0.25f) * cf[n]))
            .store (run.delay[lateRead + n]);
    for (std::size_t side = 0; side < 2; ++side)
        (FloatLanes::splat (p.earlyAllpassBase[side]) * cf[side]).store (run.delay[earlyAllpassRead + side]);
    const FloatLanes e = FloatLanes::splat (firstBankBlock.e), sweep = FloatLanes::splat (18.0f);
    (e * (FloatLanes::splat (97.0f) + sweep * phaseSin)).store (run.delay[phasonRead + 0]);
    (e * (FloatLanes::splat (131.0f) + sweep * phaseCos)).store (run.delay[phasonRead + 1]);
}

bool ReverbEngine::penroseRunReads (PenroseRun& run) noexcept
{
    PenroseBlock& p = penrose;
    for (std::size_t n = 0; n < 8; ++n)
    {
        FloatLanes values;
        if (! readFixedTapRun (diffuserLines[4 + n], p.lateAllpass[n], values))
            return false;
        values.store (run.allpassRead[n]);
    }
    // The early taps follow their line's write of the sample; the other reads come before theirs.
    return p.tapRuns.takeByRead (run.delay + PenroseBlock::tapRead, 1, run.read + PenroseBlock::tapRead)
           && p.lineRuns.takeByRead (run.delay + PenroseBlock::lateRead, 0, run.read + PenroseBlock::lateRead);
}

void ReverbEngine::penroseSampleReads (PenroseRun& run, int m) noexcept
{
    const PenroseBlock& p = penrose;
    const auto lane = static_cast<std::size_t> (m);
    alignas (16) float delay[PenroseBlock::readCount], value[PenroseBlock::readCount];
    for (std::size_t k = 0; k < PenroseBlock::readCount; ++k)
        delay[k] = run.delay[k][lane];
    p.sampleReads.read (delay, value);
    for (std::size_t k = 0; k < PenroseBlock::readCount; ++k)
        run.read[k][lane] = value[k];
    for (std::size_t n = 0; n < 8; ++n)
        run.allpassRead[n][lane] = readFixedTap (diffuserLines[4 + n], p.lateAllpass[n]);
}

void ReverbEngine::penroseRunStages (PenroseRun& run, int first, int count) noexcept
{
    const PenroseBlock& p = penrose;
    const auto lanes = [&run] (std::size_t read) noexcept { return FloatLanes::load (run.read[read]); };
    constexpr std::size_t tapRead = PenroseBlock::tapRead, lateRead = PenroseBlock::lateRead,
                          earlyAllpassRead = PenroseBlock::earlyAllpassRead, phasonRead = PenroseBlock::phasonRead;

    // Early taps, cross-fed along the spiral, then one allpass a side.
    FloatLanes L = FloatLanes::splat (0.0f), R = FloatLanes::splat (0.0f);
    for (std::size_t k = 0; k < 6; ++k)
    {
        const FloatLanes tl = lanes (tapRead + k), tr = lanes (tapRead + 6 + k);
        const FloatLanes c = FloatLanes::splat (p.earlyTapCos[k]), s = FloatLanes::splat (p.earlyTapSin[k]);
        L = L + (tl * c - tr * s);
        R = R + (tr * c + tl * s);
    }
    const FloatLanes eL = allpassRunLanes (diffuserLines[0], L, lanes (earlyAllpassRead + 0), 0.6180339f, first, count);
    const FloatLanes eR = allpassRunLanes (diffuserLines[1], R, lanes (earlyAllpassRead + 1), -0.6180339f, first, count);

    // The tank lines through their allpasses: A lines 0..3, B lines 4..7.
    FloatLanes line[8];
    for (std::size_t n = 0; n < 8; ++n)
    {
        const FloatLanes back = FloatLanes::load (run.allpassRead[n]), gain = FloatLanes::splat (p.lateAllpassGain[n]);
        const FloatLanes feed = sanitizeLanes (sanitizeLanes (lanes (lateRead + n)) - gain * back);
        writeRunLanes (diffuserLines[4 + n], feed, first, count);
        line[n] = back + gain * feed;
    }
    const FloatLanes* const a = line;
    FloatLanes* const bb = line + 4;

    if (firstBankBlock.v == 4)
    {
        // Phason revival: a slow second path mixed into the first two B lines.
        const FloatLanes diagonal = FloatLanes::splat (0.7071068f);
        const FloatLanes x = allpassRunLanes (diffuserLines[12], diagonal * (a[0] - a[2]), lanes (phasonRead + 0), 0.58f, first, count);
        const FloatLanes y = allpassRunLanes (diffuserLines[13], diagonal * (a[1] - a[3]), lanes (phasonRead + 1), -0.58f, first, count);
        const FloatLanes mix = FloatLanes::splat (p.phasonMix), keep = FloatLanes::splat (p.phasonKeep);
        bb[1] = mix * y + keep * bb[1];
        bb[0] = mix * x + keep * bb[0];
    }

    // Mean-removing mix of each set of four, with the loop gain eased as the tank's energy grows.
    const FloatLanes half = FloatLanes::splat (0.5f);
    const FloatLanes halfA = half * (a[0] + a[1] + a[2] + a[3]);
    const FloatLanes halfB = half * (bb[0] + bb[1] + bb[2] + bb[3]);
    FloatLanes energy = FloatLanes::splat (0.0f);
    for (const FloatLanes& l : line)
        energy = energy + l * l;
    alignas (16) float energies[4], comp[4];
    energy.store (energies);
    for (std::size_t m = 0; m < 4; ++m)
        comp[m] = 1.0f / std::sqrt (1.0f + 0.18f * energies[m]);

    // Each A line turns with the next B line by an angle that follows the phason.
    // sin (phase + 2.399963 j) by angle addition from the phase's one sine and cosine.
    static constexpr float turnCos[4] { 1.0f, -0.737368657f, 0.0874250719f, 0.608439641f };
    static constexpr float turnSin[4] { 0.0f, 0.675490536f, -0.996171098f, 0.793600153f };
    // The turns stay within +-1.54 rad (the depth's largest value), where the series holds.
    alignas (16) float turn[4][4], sn[4][4], cs[4][4];
    const FloatLanes phaseSin = FloatLanes::load (run.phaseSin), phaseCos = FloatLanes::load (run.phaseCos);
    for (std::size_t j = 0; j < 4; ++j)
        (FloatLanes::splat (p.rotationDepth) * (phaseSin * FloatLanes::splat (turnCos[j]) + phaseCos * FloatLanes::splat (turnSin[j])))
            .store (turn[j]);
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t m = 0; m < 4; ++m)
            smallAngleSinCos (turn[j][m], sn[j][m], cs[j][m]);
    FloatLanes y[8];
    for (std::size_t j = 0; j < 4; ++j)
    {
        const FloatLanes c = FloatLanes::load (cs[j]), s = FloatLanes::load (sn[j]);
        const FloatLanes hA = halfA - a[j];
        const FloatLanes hB = halfB - bb[(j + 1) % 4];
        y[j] = c * hA + s * hB;
        y[j + 4] = c * hB - s * hA;
    }

    // The outputs.
    storeRunLanes (eL, run.earlyL, first, count);
    storeRunLanes (eR, run.earlyR, first, count);
    storeRunLanes (FloatLanes::splat (0.62f) * (a[0] + FloatLanes::splat (0.618f) * a[1] - FloatLanes::splat (0.78f) * a[2] - FloatLanes::splat (0.382f) * a[3]),
                   run.lateL, first, count);
    storeRunLanes (FloatLanes::splat (0.62f) * (a[1] + FloatLanes::splat (0.382f) * a[2] - FloatLanes::splat (0.78f) * a[3] - FloatLanes::splat (0.618f) * a[0]),
                   run.lateR, first, count);

    // From here the samples go one after another (the filters' states carry from one to the next),
    // each sample's eight lines as lanes.
    transposeLanes (y[0], y[1], y[2], y[3]);
    transposeLanes (y[4], y[5], y[6], y[7]);
    const FloatLanes feedShare = FloatLanes::splat (0.36f);
    alignas (16) float inputL[4], inputR[4];
    (feedShare * (FloatLanes::load (run.inL) + half * eL)).store (inputL);
    (feedShare * (FloatLanes::load (run.inR) + half * eR)).store (inputR);

    // Damping low-pass, then a 30 Hz high-pass (the difference from its low-pass); the feedback
    // with the input on the A lines, soft-limited to +-2.4.
    alignas (16) float state[16];
    for (std::size_t n = 0; n < 16; ++n)
        state[n] = dampingFilters[n].state;
    FloatLanes lowA = FloatLanes::load (state), lowB = FloatLanes::load (state + 4);
    FloatLanes dcA = FloatLanes::load (state + 8), dcB = FloatLanes::load (state + 12);
    const FloatLanes lowCoefficientA = FloatLanes::load (p.lowCoefficient), lowCoefficientB = FloatLanes::load (p.lowCoefficient + 4);
    const FloatLanes dcCoefficient = FloatLanes::splat (p.dcCoefficient);
    alignas (16) float feed[4][8];
    for (int m = first; m < first + count; ++m)
    {
        const auto lane = static_cast<std::size_t> (m);
        lowA = sanitizeLanes (lowA + lowCoefficientA * (sanitizeLanes (y[lane]) - lowA));
        lowB = sanitizeLanes (lowB + lowCoefficientB * (sanitizeLanes (y[lane + 4]) - lowB));
        dcA = sanitizeLanes (dcA + dcCoefficient * (lowA - dcA));
        dcB = sanitizeLanes (dcB + dcCoefficient * (lowB - dcB));
        const FloatLanes input = FloatLanes::of (inputL[lane], inputR[lane], inputL[lane], inputR[lane]);
        (FloatLanes::splat (comp[lane] * p.feedbackA) * (lowA - dcA) + input).store (feed[lane]);
        (FloatLanes::splat (comp[lane] * p.feedbackB) * (lowB - dcB)).store (feed[lane] + 4);
        softLimitFeed (feed[lane], 2.4f);
    }
    lowA.store (state);
    lowB.store (state + 4);
    dcA.store (state + 8);
    dcB.store (state + 12);
    for (std::size_t n = 0; n < 16; ++n)
        dampingFilters[n].state = state[n];

    if (count == 4)
    {
        // Back to lanes per line for the tank lines' runs of writes.
        for (std::size_t h = 0; h < 8; h += 4)
        {
            FloatLanes f[4] { FloatLanes::load (feed[0] + h), FloatLanes::load (feed[1] + h), FloatLanes::load (feed[2] + h),
                              FloatLanes::load (feed[3] + h) };
            transposeLanes (f[0], f[1], f[2], f[3]);
            for (std::size_t n = 0; n < 4; ++n)
                writeRunLanes (tankLines[h + n], f[n], 0, 4);
        }
        return;
    }
    for (int m = first; m < first + count; ++m)
        for (std::size_t n = 0; n < 8; ++n)
            tankLines[n].writeSanitized (feed[m][n]);
}

void ReverbEngine::prepareBrutalistBlock() noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    BrutalistBlock& m = brutalist;
    const float r = b.r, e = b.e;

    static constexpr float spacing[5] { 1.0f, 2.0f, 1.618f, 2.618f, 4.236f };
    const float F0 = spacing[b.v] * b.M1;
    const float baseMs = F0 * 3.294f * b.M2;

    // Six taps in powers of the golden ratio, alternating in sign, each side on its own line.
    for (std::size_t k = 0; k < 6; ++k)
    {
        const float d = 0.001f * r * baseMs * classicsPowers1618[k];
        const float gain = (k & 1) == 0 ? 0.25f : -0.2f;
        setFixedTap (m.taps.taps[k], earlyLines[0], d, gain, 0.0f);
        setFixedTap (m.taps.taps[k + 6], earlyLines[1], d * 0.6180339f * 1.047f, 0.0f, gain);
    }
    m.taps.finish (12, 6);

    m.tankSize = (0.2f * F0 + 0.7f) * b.G;
    m.tankFeedback = b.fb;
    m.tankDamping = b.v == 2 ? 9500.0f : 5800.0f;
    m.tankModDepth = (b.v < 3 ? 0.35f : 3.8f) * e * b.M3;
    m.ready = true;
}

void ReverbEngine::processBrutalistModulor (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    if (! brutalist.ready)
        prepareBrutalistBlock();
    const BrutalistBlock& m = brutalist;

    earlyLines[0].write (inL);
    earlyLines[1].write (inR);
    float L = 0.0f, R = 0.0f;
    weighFixedTaps (m.taps, earlyLines[0], earlyLines[1], L, R);
    earlyL = L;
    earlyR = R;

    processClassicsTank (L + 0.35f * inL, R + 0.35f * inR, lateL, lateR, m.tankSize, m.tankFeedback, m.tankDamping,
                         m.tankModDepth, lfoSin1, lfoCos1);
}
