#pragma once

#include "firstbank/FirstBankLanes.h"
#include "firstbank/FirstBankTables.h"
#include "primitives/DspPrimitives.h"
#include "primitives/FloatLanes.h"
#include "primitives/MovingReads.h"
#include "primitives/StretchReads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Small value types shared by the first-bank algorithms.

// A value that follows a (usually negative) step and, once it hits 0, climbs back to 8 at its own
// rate before following the step again. Used as a slowly wrapping rotation angle.
struct RampAccumulator
{
    float value = 0.0f;
    bool rising = false;

    void advance (float step, float riseStep) noexcept
    {
        if (rising)
        {
            value += riseStep;
            if (value >= 8.0f)
            {
                value = 8.0f;
                rising = false;
            }
            return;
        }

        value += step;
        if (! std::isfinite (value))
            value = 0.0f;
        if (value < 0.0f)
        {
            value = 0.0f;
            rising = true;
        }
        if (value > 8.0f)
            value = 8.0f;
    }
};

struct Quaternion
{
    float w = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Hamilton product q h, of Quaternions or of any four-part type with their operations (four
    // quaternions side by side on lanes).
    template <typename Q>
    static Q multiply (const Q& q, const Q& h) noexcept
    {
        return { q.w * h.w - q.x * h.x - q.y * h.y - q.z * h.z,
                 q.w * h.x + q.x * h.w + q.y * h.z - q.z * h.y,
                 q.w * h.y - q.x * h.z + q.y * h.w + q.z * h.x,
                 q.w * h.z + q.x * h.y - q.y * h.x + q.z * h.w };
    }
};

// One trapezoidal band-pass step of N filters side by side, with coefficients a1..a3 per lane: the
// filters' states go in, their next states come out in s1 and s2 (the caller keeps them), one clamp
// stage per loop so each loop vectorises. The same operations as processBandPass.
template <std::size_t N>
inline void bandPassLaneStep (StateVariableFilter* const (&filters)[N], const float* x, const float* a1,
                              const float* a2, const float* a3, float* s1, float* s2, float* out) noexcept
{
    alignas (16) float input[N], bp[N], lp[N];
    for (std::size_t i = 0; i < N; ++i)
    {
        s1[i] = filters[i]->state1;
        s2[i] = filters[i]->state2;
    }
    for (std::size_t i = 0; i < N; ++i)
        input[i] = sanitizeSampleLane (x[i]);
    for (std::size_t i = 0; i < N; ++i)
    {
        const float u = input[i] - s2[i];
        bp[i] = a1[i] * s1[i] + a2[i] * u;
        lp[i] = s2[i] + a2[i] * s1[i] + a3[i] * u;
    }
    for (std::size_t i = 0; i < N; ++i)
        s1[i] = sanitizeSampleLane (2.0f * bp[i] - s1[i]);
    for (std::size_t i = 0; i < N; ++i)
        s2[i] = sanitizeSampleLane (2.0f * lp[i] - s2[i]);
    for (std::size_t i = 0; i < N; ++i)
        out[i] = sanitizeSampleLane (bp[i]);
}

// Band-pass sections whose settings move every sample, stepped side by side: the coefficients are
// worked out for all lanes at once, as StateVariableFilter::updateCoefficients does, and each
// filter keeps the setting it ran at. Only the lanes with run[k] touch their filter.
template <std::size_t N>
inline void stepBandPassLanes (StateVariableFilter* const (&filters)[N], const float* x, const float* frequency,
                               const float* q, float rate, const bool* run, float* out) noexcept
{
    alignas (16) float fc[N], k[N], a1[N], a2[N], a3[N];
    for (std::size_t i = 0; i < N; ++i)
        fc[i] = frequency[i] >= 20.0f ? frequency[i] : 20.0f; // a NaN setting takes the floor
    for (std::size_t i = 0; i < N; ++i)
        fc[i] = std::min (fc[i], 0.42f * rate);
    for (std::size_t i = 0; i < N; ++i)
        k[i] = std::max (q[i], 0.5f);
    for (std::size_t i = 0; i < N; ++i)
        k[i] = 1.0f / k[i];
    for (std::size_t i = 0; i < N; ++i)
    {
        const float g = prewarpedGain (fc[i], rate);
        a1[i] = 1.0f / (1.0f + g * (g + k[i]));
        a2[i] = g * a1[i];
        a3[i] = g * a2[i];
    }

    alignas (16) float s1[N], s2[N];
    bandPassLaneStep (filters, x, a1, a2, a3, s1, s2, out);
    for (std::size_t i = 0; i < N; ++i)
    {
        if (! run[i])
            continue;
        StateVariableFilter& f = *filters[i];
        f.state1 = s1[i];
        f.state2 = s2[i];
        f.lastFrequency = frequency[i];
        f.lastQ = q[i];
        f.lastSampleRate = rate;
        f.a1 = a1[i];
        f.a2 = a2[i];
        f.a3 = a3[i];
    }
}

// The states of four band-pass filters as lanes, taken from the filters once and handed back once,
// so a run of samples keeps them in registers: step() is one trapezoidal band-pass step of the four
// at once (see stepBandPassFour).
struct BandPassFourLanes
{
    FloatLanes s1, s2;

    void load (StateVariableFilter* const (&f)[4]) noexcept
    {
        s1 = FloatLanes::of (f[0]->state1, f[1]->state1, f[2]->state1, f[3]->state1);
        s2 = FloatLanes::of (f[0]->state2, f[1]->state2, f[2]->state2, f[3]->state2);
    }

    void store (StateVariableFilter* const (&f)[4]) const noexcept
    {
        alignas (16) float next1[4], next2[4];
        s1.store (next1);
        s2.store (next2);
        for (std::size_t k = 0; k < 4; ++k)
        {
            f[k]->state1 = next1[k];
            f[k]->state2 = next2[k];
        }
    }

    // The band-pass output at gains a1..a3 for input x.
    FloatLanes step (FloatLanes x, FloatLanes a1, FloatLanes a2, FloatLanes a3) noexcept
    {
        const FloatLanes u = sanitizeLanes (x) - s2;
        const FloatLanes band = a1 * s1 + a2 * u;
        const FloatLanes low = s2 + a2 * s1 + a3 * u;
        const FloatLanes two = FloatLanes::splat (2.0f);
        s1 = sanitizeLanes (two * band - s1);
        s2 = sanitizeLanes (two * low - s2);
        return sanitizeLanes (band);
    }
};

// One band-pass step of four filters on float lanes, each lane at its own gains: bandPassLaneStep's
// operations in its order, so each lane equals its filter's own stepBandPass. Two filters may be
// stepped as four by repeating them, with the same inputs and gains, in lanes 2 and 3: the
// repeated lanes then store the same states.
inline FloatLanes stepBandPassFour (StateVariableFilter* const (&filters)[4], FloatLanes x, FloatLanes a1,
                                    FloatLanes a2, FloatLanes a3) noexcept
{
    BandPassFourLanes lanes;
    lanes.load (filters);
    const FloatLanes band = lanes.step (x, a1, a2, a3);
    lanes.store (filters);
    return band;
}

// The gains of four band-passes at their own frequency (Hz) and q, as SvfGains::at works them out
// with a 20 Hz floor: the prewarp runs on smallAngleTanLanes while every angle lies within its
// range (settings below 0.08 of the rate), exactly otherwise. prewarpScale is pi / rate.
struct BandPassGainsFour
{
    FloatLanes a1, a2, a3;
};

inline BandPassGainsFour bandPassGainsFour (const float (&frequency)[4], const float (&q)[4], float rate, float prewarpScale) noexcept
{
    alignas (16) float fc[4], angle[4], g[4];
    for (std::size_t k = 0; k < 4; ++k)
    {
        fc[k] = std::min (frequency[k] >= 20.0f ? frequency[k] : 20.0f, 0.42f * rate); // a NaN setting takes the floor
        angle[k] = prewarpScale * fc[k];
    }
    if (std::max (std::max (angle[0], angle[1]), std::max (angle[2], angle[3])) <= 0.25f)
        smallAngleTanLanes<4> (angle, g);
    else
        for (std::size_t k = 0; k < 4; ++k)
            g[k] = prewarpedGain (fc[k], rate);
    const FloatLanes one = FloatLanes::splat (1.0f), gain = FloatLanes::load (g);
    const FloatLanes k = one / max (FloatLanes::load (q), FloatLanes::splat (0.5f));
    const FloatLanes a1 = one / (one + gain * (gain + k));
    const FloatLanes a2 = gain * a1;
    return { a1, a2, gain * a2 };
}

// The same for one band-pass at the settings in its lanes (Hz and q), say over a run of samples:
// each lane takes the small-angle prewarp or the exact one by its own angle, so a lane's gains do
// not depend on what the other lanes hold.
inline void bandPassGainsLaneByLane (FloatLanes frequency, FloatLanes q, float rate, float prewarpScale, FloatLanes& a1,
                                     FloatLanes& a2, FloatLanes& a3) noexcept
{
    // max and min as std::max / std::min: a NaN setting takes the floor.
    const FloatLanes fc = min (max (FloatLanes::splat (20.0f), frequency), FloatLanes::splat (0.42f * rate));
    alignas (16) float angle[4], g[4];
    (FloatLanes::splat (prewarpScale) * fc).store (angle);
    smallAngleTanLanes<4> (angle, g);
    if (std::max (std::max (angle[0], angle[1]), std::max (angle[2], angle[3])) > 0.25f)
    {
        alignas (16) float setting[4];
        fc.store (setting);
        for (std::size_t k = 0; k < 4; ++k)
            if (angle[k] > 0.25f)
                g[k] = prewarpedGain (setting[k], rate);
    }
    const FloatLanes one = FloatLanes::splat (1.0f), gain = FloatLanes::load (g);
    const FloatLanes k = one / max (q, FloatLanes::splat (0.5f));
    a1 = one / (one + gain * (gain + k));
    a2 = gain * a1;
    a3 = gain * a2;
}

// The same with the four filters' a1, a2 and a3 held as three rows of lanes.
inline FloatLanes stepBandPassFour (StateVariableFilter* const (&filters)[4], FloatLanes x, const float (&gains)[3][4]) noexcept
{
    return stepBandPassFour (filters, x, FloatLanes::load (gains[0]), FloatLanes::load (gains[1]), FloatLanes::load (gains[2]));
}

// Four band-passes at held gains (rows a1, a2, a3) over a run of count samples (1..4): x[j] holds
// filter j's input at the run's samples, lane m for sample m, and comes back as its output. The
// filters step sample after sample as stepBandPassFour does, so each lane equals that step at its
// sample bit for bit; lanes from count on come back 0.
inline void runBandPassFour (StateVariableFilter* const (&filters)[4], FloatLanes (&x)[4], const float (&gains)[3][4],
                             int count) noexcept
{
    const FloatLanes a1 = FloatLanes::load (gains[0]), a2 = FloatLanes::load (gains[1]), a3 = FloatLanes::load (gains[2]);
    transposeLanes (x[0], x[1], x[2], x[3]); // now x[m] holds the four filters' inputs at sample m
    BandPassFourLanes lanes;
    lanes.load (filters);
    for (int m = 0; m < 4; ++m)
        x[m] = m < count ? lanes.step (x[m], a1, a2, a3) : FloatLanes::splat (0.0f);
    lanes.store (filters);
    transposeLanes (x[0], x[1], x[2], x[3]);
}

// The eight-line tanks' damping low-passes (filters 0..7) and the low-passes behind their DC block
// (filters 8..15), as lanes of four lines: their states are taken from the filters once, stepped
// sample after sample, and handed back once, so a run of samples keeps them in registers.
struct TankDampingLanes
{
    FloatLanes low[2];
    FloatLanes dc[2];

    void load (const OnePoleFilter (&filters)[16]) noexcept
    {
        for (std::size_t h = 0; h < 2; ++h)
        {
            const OnePoleFilter* const lows = filters + 4 * h;
            const OnePoleFilter* const dcs = filters + 8 + 4 * h;
            low[h] = FloatLanes::of (lows[0].state, lows[1].state, lows[2].state, lows[3].state);
            dc[h] = FloatLanes::of (dcs[0].state, dcs[1].state, dcs[2].state, dcs[3].state);
        }
    }

    void store (OnePoleFilter (&filters)[16]) const noexcept
    {
        alignas (16) float states[16];
        for (std::size_t h = 0; h < 2; ++h)
        {
            low[h].store (states + 4 * h);
            dc[h].store (states + 8 + 4 * h);
        }
        for (std::size_t k = 0; k < 16; ++k)
            filters[k].state = states[k];
    }

    // The damping low-pass, then the difference from the DC low-pass, on one sample of the eight
    // lines (lines 0..3 in first, 4..7 in second) in place; lines 0..3 and 4..7 may damp at
    // different coefficients. The low-pass output is already clamped, so it feeds the DC stage as
    // it is.
    void step (FloatLanes& first, FloatLanes& second, float lowFirstHalf, float lowSecondHalf, float dcCoefficient) noexcept
    {
        const FloatLanes dcStep = FloatLanes::splat (dcCoefficient);
        FloatLanes* const y[2] { &first, &second };
        for (std::size_t h = 0; h < 2; ++h)
        {
            const FloatLanes lowStep = FloatLanes::splat (h == 0 ? lowFirstHalf : lowSecondHalf);
            low[h] = sanitizeLanes (low[h] + lowStep * (sanitizeLanes (*y[h]) - low[h]));
            dc[h] = sanitizeLanes (dc[h] + dcStep * (low[h] - dc[h]));
            *y[h] = sanitizeLanes (low[h] - dc[h]);
        }
    }

    // The same over y[0..7].
    void step (float (&y)[8], float lowFirstHalf, float lowSecondHalf, float dcCoefficient) noexcept
    {
        FloatLanes first = FloatLanes::load (y), second = FloatLanes::load (y + 4);
        step (first, second, lowFirstHalf, lowSecondHalf, dcCoefficient);
        first.store (y);
        second.store (y + 4);
    }
};

// The first bank's steps over lanes of samples: a run of four (lane m for its sample m, reads taken
// ahead) or a single sample in lane 0 (count 1).

// Lanes 0 .. count - 1 (four, or one) stored at out.
inline void storeLanes (FloatLanes v, float* out, int count) noexcept
{
    if (count < 4)
        *out = v.first();
    else
        v.store (out);
}

// run[0 .. count - 1] (four, or one), values already finite and within +-8, written in turn.
inline void writeRun (DelayLine& line, const float* run, int count) noexcept
{
    if (count < 4)
        line.writeSanitized (run[0]);
    else
        writeFourSanitized (line, run);
}

// The same for lanes 0 .. count - 1.
inline void writeLanes (DelayLine& line, FloatLanes v, int count) noexcept
{
    alignas (16) float run[4];
    v.store (run);
    writeRun (line, run, count);
}

// processAllpassWithRead on lanes: the allpass around a read taken before the line's writes; the
// line keeps the clamped inner value.
inline FloatLanes allpassLanes (DelayLine& line, FloatLanes in, FloatLanes read, float gain, int count) noexcept
{
    const FloatLanes g = FloatLanes::splat (gain);
    const FloatLanes w = sanitizeLanes (sanitizeLanes (in) - g * read);
    writeLanes (line, w, count);
    return read + g * w;
}

// A stretch's feed (not yet sanitised) and its four outputs, for steps that take it a run at a time.
struct FirstBankStretchIo
{
    const float* inL;
    const float* inR;
    float* earlyL;
    float* earlyR;
    float* lateL;
    float* lateR;
};

// An eight-line tank's feed over lanes of samples (feed[k][m]: line k at sample m) written to its
// lines: soft-limited at limit only once some value was found above it (the limit leaves values
// within it as they are), the last sample kept as the lines' feedback, the first count (four, or
// one) written in turn.
inline void writeTankFeedRuns (DelayLine (&lines)[8], float (&kept)[8], float (&feed)[8][4], bool anyLimited, float limit,
                               int count) noexcept
{
    for (std::size_t k = 0; k < 8; ++k)
    {
        float (&run)[4] = feed[k];
        if (anyLimited)
            for (float& f : run)
                f = classicsSoft (f, limit);
        kept[k] = run[count - 1];
        writeRun (lines[k], run, count);
    }
}

// The engine LFOs' outputs at the samples of a run of up to four, sample m in place m.
struct EngineLfoRun
{
    alignas (16) float sin1[4] {};
    alignas (16) float cos1[4] {};
    alignas (16) float sin2[4] {};
};

// The classics tank's eight reads for a run of four samples, taken before its first sample:
// value[k][m] is line k at sample m; damped in place before the feed is worked out.
using ClassicsTankRuns = StretchRunReads<8>;

// A one-pole roll-off that runs on the states of tank lines 6 and 7's damping low-passes (the
// conch shell's early stage): over a run it steps in[side][m] at coefficient before the tank damps
// sample m, its outputs in out[side][m].
struct TankRollOff
{
    alignas (16) float in[2][4] {};
    alignas (16) float out[2][4] {};
    float coefficient = 0.0f;
};

// What the Studio Classics random hall keeps constant over a block, worked out once per block.
struct StudioHallBlock
{
    double spinStep = 0.0;         // the modulation spin's step per sample
    float inputDepth = 0.0f;       // modulation depth of the input diffusers (grows with e squared)
    float inputGain1 = 0.0f;       // gains of the first and second input diffuser pairs
    float inputGain2 = 0.0f;
    float tapBase[12] {};          // early tap delays before modulation: left 0..5, right 6..11
    float lineDepth = 0.0f;        // modulation depth of the tank lines
    float lineBase[8] {};          // tank line delays before modulation
    float lineDepthScale[8] {};    // 1 + 0.15 j: deeper modulation on the later lines
    float allpassSpread[8] {};     // 23 j: the lines' allpass delays spread apart
    float allpassGain = 0.0f;
    float dampingCoefficient = 0.0f; // the tank's damping low-pass
    float dcCoefficient = 0.0f;      // the 26 Hz low-pass whose difference blocks DC
    // The modulated reads: the input diffusers, the early taps (left 0..5, right 6..11) and the
    // tank (lines 0..7, then their allpasses 8..15).
    MovingReads<4> diffuserReads;
    MovingReads<12> tapReads;
    MovingReads<16> tankReads;
};

// The random hall's four waves at one sample, and that sample's place in the straight-line segment
// they follow (-1 while they are worked out sample by sample).
struct HallWaves
{
    float q[4] {};
    int32_t segmentSample = -1;
};

// The random hall's modulated reads for a run of four samples of a segment, taken before its first
// sample (see ReadRuns) read by read: diffuserRuns[k][m], tapRuns[k][m] and tankRuns[k][m] for
// sample m.
struct StudioHallRuns
{
    ReadRuns<4> diffusers;
    ReadRuns<12> taps;
    ReadRuns<16> tank;
    alignas (16) float diffuserRuns[4][4];
    alignas (16) float tapRuns[12][4];
    alignas (16) float tankRuns[16][4];
};

// A read at a delay that holds for a whole block, weighted into a left and a right sum. The
// whole-sample offset and the cubic's four weights (times the tap's gains) are worked out once per
// block, so a sample only gathers four points; a delay off the direct range keeps the line's read.
struct FixedTap
{
    float weight[4] {};      // the cubic's weights alone (mixFixedTaps weighs the read by the gains after)
    float weightLeft[4] {};
    float weightRight[4] {};
    float delay = 0.0f;
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    int32_t back = 0;     // samples from the newest one back to the read's second point
    bool direct = false;
};

// A block's fixed taps on two lines mixed into a left and a right sum (weighFixedTaps): taps
// 0 .. firstOfSecondLine - 1 read the first line, the rest the second. Set the taps up with
// setFixedTap, then finish().
template <std::size_t MaxTaps>
struct FixedTapMix
{
    FixedTap taps[MaxTaps] {};
    int32_t count = 0;
    int32_t firstOfSecondLine = 0;
    int32_t farthestBack[2] {}; // per line: the largest `back` of its taps
    int32_t nearestBack = 0;    // the smallest `back` of all taps
    bool allDirect = false;
    // Each tap's cubic weights 0..3 and its left and right gains (4, 5) spread over lanes, so a run
    // of four samples weighs a tap with one multiply per point and gain (mixFixedTapsRun).
    alignas (16) float runWeights[MaxTaps][6][4] {};

    void finish (int32_t tapCount, int32_t secondLineFrom) noexcept
    {
        count = tapCount;
        firstOfSecondLine = secondLineFrom;
        allDirect = true;
        farthestBack[0] = farthestBack[1] = 0;
        nearestBack = count > 0 ? taps[0].back : 0;
        for (int32_t n = 0; n < count; ++n)
        {
            allDirect = allDirect && taps[n].direct;
            int32_t& farthest = farthestBack[n < firstOfSecondLine ? 0 : 1];
            farthest = std::max (farthest, taps[n].back);
            nearestBack = std::min (nearestBack, taps[n].back);
            const float spread[6] { taps[n].weight[0], taps[n].weight[1], taps[n].weight[2], taps[n].weight[3],
                                    taps[n].gainLeft, taps[n].gainRight };
            for (std::size_t k = 0; k < 6; ++k)
                for (std::size_t m = 0; m < 4; ++m)
                    runWeights[n][k][m] = spread[k];
        }
    }
};

// Per-block constants of the conch shell, spiral spring, Edfu sanctum and sunflower galaxy, set up
// by the block preparation for the block's engine case.
struct ShellSpringBlock
{
    int32_t engineCase = -1;      // case the values below belong to
    // Fixed reads: the early taps (conch shell, sunflower galaxy), the diffusers (Edfu sanctum)
    // and the two pickups (spiral spring).
    static constexpr int32_t maxTaps = 34;
    FixedTapMix<maxTaps> mix;     // a mix's taps on its first line come first
    float size = 1.0f;            // tank length scale
    float feedback = 0.5f;        // tank loop gain
    float damping = 8000.0f;      // tank low-pass, Hz
    float dampingCoefficient = 0.0f; // its one-pole coefficient, where the algorithm runs it itself
    float modDepth = 0.0f;        // tank modulation depth, samples
    float allpassGain = 0.5f;
    float earlyCoefficient = 0.0f; // conch shell: one-pole coefficient of the early roll-off
    float drive = 1.0f;           // spiral spring: coil drive; Edfu sanctum: resonance mix
    float inputGain = 0.0f;       // spiral spring: feedback into the coils
    float modScale = 0.0f;        // spiral spring: ladder modulation depth
    float q = 1.0f;               // Edfu sanctum: resonance Q ...
    alignas (16) float resonanceGains[3][4] {}; // ... and a1..a3 of its four band-passes as lanes
    float ladderLeft[8] {};       // spiral spring: ladder delays before modulation
    float ladderRight[8] {};
    // Spiral spring: the ladder's reads for a run of four samples, taken before its first sample.
    StretchRunReads<16> ladderRuns;
    // Conch shell: the diffusers' reads for a run of four samples, taken before its first sample.
    StretchRunReads<4> diffuserRuns;
};

// What the Studio Classics gate keeps constant over a block, worked out once per block.
struct StudioGateBlock
{
    float hold = 0.0f;             // hold time in seconds after the input drops below the threshold
    float holdStep = 0.0f;         // 1 / rate: the hold's step per sample
    float drive = 0.0f;            // envelope scale inside the gain's tanh
    FixedTapMix<32> taps;          // left taps 0..15 on early line 0, right taps 16..31 on line 1
    MovingReads<4> diffuserReads;  // the two allpasses per side on diffuser lines 0..3 ...
    alignas (16) float diffuserDelays[4] {}; // ... at these delays
    // The same reads for a run of four samples, taken before its first sample: the delays spread
    // over the run.
    StretchRunReads<4> diffuserRuns;
    alignas (16) float diffuserRunDelays[4][4] {};
    float allpassGain = 0.0f;
    float tankSize = 0.0f;
    float tankDamping = 0.0f;
    float tankModDepth = 0.0f;
};

// What the Studio Classics plate's tank keeps constant over a block, worked out once per block.
struct StudioPlateBlock
{
    float lineDepth = 0.0f;        // modulation depth of the tank lines
    float lineDepthScale[8] {};    // 1 + 0.12 i
    float lineBase[8] {};          // tank line delays before modulation
    float allpassDelays[4] {};     // the allpasses on lines 0..3
    float damping = 0.0f;          // the damping low-pass frequency in Hz
    MovingReads<12> tankReads;     // tank lines in reads 0..7, their allpasses in 8..11
    MovingReads<12> dispersionReads; // the dispersion allpasses: left lines 0..5, right 6..11
    alignas (16) float dispersionDelays[12] {}; // their delays
    alignas (16) float bodyGains[3][4] {}; // a1, a2, a3 of the four body band-passes, as lanes
};

// The plate's reads for a run of four samples, taken before its first sample (see ReadRuns) read
// by read: dispersionRuns[k][m] and tankRuns[k][m] for sample m.
struct StudioPlateRuns
{
    ReadRuns<12> dispersion;
    ReadRuns<12> tank;
    alignas (16) float dispersionRuns[12][4];
    alignas (16) float tankRuns[12][4];
};

// What Penrose hyperbolic keeps constant over a block, worked out once per block.
struct PenroseBlock
{
    bool ready = false;            // false until worked out for the current block values
    float phaseStep = 0.0f;        // the phason's step per sample at rest ...
    float transientPhaseStep = 0.0f; // ... and its share per unit of transient
    float radiusScale = 0.0f;      // the disk point's distance per unit of fast level
    float spiralX[8] {};           // the eight spiral points on the disk
    float spiralY[8] {};
    float earlyBase[6] {};         // early tap delays before the conformal stretch
    float earlyTapCos[6] {};       // tap weight times the spiral turn, for the cross-fed mix
    float earlyTapSin[6] {};
    // A sample's moving reads, all taken after the early lines' writes and before any other write:
    // left early taps 0..5, right early taps 6..11, tank lines 12..19, the early allpasses 20..21
    // and the phason's allpasses 22..23. A run of four samples takes them ahead: the early taps
    // (which follow their line's write) as one set, the rest as another; a sample on its own takes
    // them four at a time.
    static constexpr std::size_t tapRead = 0, lateRead = 12, earlyAllpassRead = 20, phasonRead = 22,
                                 readCount = 24;
    ReadRuns<12> tapRuns;
    ReadRuns<12> lineRuns;
    MovingReads<readCount> sampleReads;
    float earlyAllpassBase[2] {};  // the early allpasses' delays before the stretch
    float lateBase[8] {};          // tank line delays before the stretch: A lines 0..3, B lines 4..7
    FixedTap lateAllpass[8] {};    // the lines' allpass reads, on diffuser lines 4..11
    float lateAllpassGain[8] {};   // +g on the A lines, -g on the B lines
    float lowCoefficient[8] {};    // the damping low-pass per line (the B lines 5 % higher)
    float dcCoefficient = 0.0f;    // the 30 Hz low-pass whose difference blocks DC
    float feedbackA = 0.0f;        // loop gains before the energy compression
    float feedbackB = 0.0f;
    float rotationDepth = 0.0f;    // largest turn of the line pairs, radians
    float phasonMix = 0.0f;        // the phason revival's share of the first two B lines
    float phasonKeep = 1.0f;
};

// What Brutalist modulor keeps constant over a block, worked out once per block.
struct BrutalistBlock
{
    bool ready = false;       // false until worked out for the current block values
    FixedTapMix<12> taps;     // six golden-ratio taps a side, alternating in sign: left 0..5, right 6..11
    float tankSize = 0.0f;    // the shared tank's size, feedback, damping and modulation depth
    float tankFeedback = 0.0f;
    float tankDamping = 0.0f;
    float tankModDepth = 0.0f;
};

// A run of up to four samples of Penrose hyperbolic, lane m for its sample m. Lanes from `count` on
// repeat the last sample's feed and are worked but never kept.
struct PenroseRun
{
    int count = 4;
    alignas (16) float inL[4] {};      // the feed, finite and within +-8
    alignas (16) float inR[4] {};
    alignas (16) float lfoAngle[4] {}; // the slow LFO's angle, radians
    alignas (16) float phaseSin[4] {}; // the phason's sine and cosine
    alignas (16) float phaseCos[4] {};
    alignas (16) float delay[PenroseBlock::readCount][4] {}; // the moving reads' delays ...
    alignas (16) float read[PenroseBlock::readCount][4] {};  // ... and their values
    alignas (16) float allpassRead[8][4] {}; // the tank lines' fixed allpass reads
    alignas (16) float earlyL[4] {};
    alignas (16) float earlyR[4] {};
    alignas (16) float lateL[4] {};
    alignas (16) float lateR[4] {};
};

// N cubic reads whose lines stay the same over a block (noted once per block, see NotedLines), so
// a sample only brings where each line was last written and the delays; the values equal
// readCubic's, as with CubicReads.
template <std::size_t N>
struct BlockLineReads : NotedLines<N>
{
    using NotedLines<N>::lines;
    using NotedLines<N>::data;
    using NotedLines<N>::length;
    using NotedLines<N>::limit;
    using NotedLines<N>::lengthIndex;

    // Read k at delays[k] from its line, whose last write is at index newest[k].
    void read (const float* newest, const float* delays, CubicReads<N>& reads) const noexcept
    {
        // CubicReads' position arithmetic, without branches so the loop vectorises.
        alignas (16) int32_t index[N];
        alignas (16) int32_t direct[N];
        for (std::size_t k = 0; k < N; ++k)
        {
            const float d = delays[k];
            const float wrap = length[k];
            const bool inRange = (d > 0.001f) & (d <= limit[k]);
            float p = newest[k] - d;
            p += p < 0.0f ? wrap : 0.0f;
            p = std::min (std::max (0.0f, p), wrap);
            const int32_t i = static_cast<int32_t> (p);
            index[k] = i;
            reads.fraction[k] = p - static_cast<float> (i);
            direct[k] = static_cast<int32_t> (inRange & (i >= 1) & (i + 2 < lengthIndex[k]));
        }
        int32_t allDirect = 1;
        for (std::size_t k = 0; k < N; ++k)
            allDirect &= direct[k];

        reads.anySlow = allDirect == 0;
        if (! reads.anySlow)
        {
            // The common case: four reads at a time, their points loaded straight from the lines
            // and turned into lanes of first..fourth points.
#if VESMER_MOVING_READS_SSE2
            constexpr std::size_t whole = N - N % 4;
            for (std::size_t k = 0; k < whole; k += 4)
            {
                __m128 y0 = _mm_loadu_ps (data[k] + index[k] - 1);
                __m128 y1 = _mm_loadu_ps (data[k + 1] + index[k + 1] - 1);
                __m128 y2 = _mm_loadu_ps (data[k + 2] + index[k + 2] - 1);
                __m128 y3 = _mm_loadu_ps (data[k + 3] + index[k + 3] - 1);
                _MM_TRANSPOSE4_PS (y0, y1, y2, y3);
                _mm_storeu_ps (reads.value + k, cubicLanes (y0, y1, y2, y3, _mm_load_ps (reads.fraction + k)));
            }
#else
            constexpr std::size_t whole = 0;
#endif
            for (std::size_t k = whole; k < N; ++k)
            {
                const float* p = data[k] + index[k] - 1;
                reads.value[k] = cubicInterpolate (p[0], p[1], p[2], p[3], reads.fraction[k]);
            }
            return;
        }
        {
            // A read at a line's edge (or off the direct range) takes the exact slow read.
            for (std::size_t k = 0; k < N; ++k)
            {
                reads.slow[k] = direct[k] == 0;
                if (reads.slow[k])
                {
                    reads.points[k][0] = reads.points[k][1] = reads.points[k][2] = reads.points[k][3] = 0.0f;
                    reads.fraction[k] = 0.0f;
                    reads.slowValue[k] = CubicReadsAccess::slow (*lines[k], delays[k]);
                    continue;
                }
                std::memcpy (reads.points[k], data[k] + index[k] - 1, sizeof (reads.points[k]));
            }
        }
        reads.evaluate();
    }
};

// What Indigo Pine Cone keeps constant over a block, worked out once per block.
struct IndigoPineConeBlock
{
    // A sample's reads, all taken before any line but the early ones is written: the taps (left
    // 0..5, right 6..11, after the early lines take the input), the early allpasses 12..13 (14..15
    // repeat them to fill their group of four), then the loop reads (loop lines 16..23 and their
    // late allpasses 24..31); the opposite loop lines (read only while the pinch crossfade is open)
    // on their own. Offsets into the loop reads count from loopReads.
    static constexpr std::size_t leftTaps = 0, rightTaps = 6, tapCount = 12, earlyAllpassReads = 12, loopReads = 16,
                                 readCount = 32;
    static constexpr std::size_t directReads = 0, lateAllpasses = 8, loopCount = readCount - loopReads;
    // What a sample writes back besides the input, as written[line][sample of the run]: the early
    // allpasses 0..1, the late allpasses 2..9 and the loop lines 10..17.
    static constexpr std::size_t earlyAllpassWrites = 0, lateAllpassWrites = 2, loopWrites = 10, writeCount = 18;
    using Written = float[writeCount][4];
    static constexpr int longestPiece = 64; // a stretch goes in pieces of at most this many samples

    // Sample by sample, the reads go through MovingReads. A run of four samples, whose reads all
    // lie in what the lines held before it, takes them ahead read by read (reads[k][m], lane m for
    // the run's sample m): through StretchReads, unchecked, where a stretch's bounds found a group
    // clear, otherwise through ReadRuns (the taps, the two early allpasses, the loop reads and the
    // opposite lines as four groups, so one line near its buffer's edge holds back only its group).
    MovingReads<readCount> reads;
    MovingReads<8> oppositeReads;
    ReadRuns<tapCount> tapRuns;
    ReadRuns<2> earlyAllpassRuns;
    ReadRuns<loopCount> loopRuns;
    ReadRuns<8> oppositeRuns;
    StretchReads<tapCount> tapStretch;
    StretchReads<2> earlyAllpassStretch;
    StretchReads<loopCount> loopStretch;
    StretchReads<8> oppositeStretch;
    DelayLine* writtenLine[writeCount] {}; // the line behind row j of Written
    alignas (16) float delayScale[readCount] {}; // read k's delay: max (delayFloor, offset +
    alignas (16) float delayShape[readCount] {}; // (delayScale x metric) x delayShape), the offset
    alignas (16) float delayFloor[readCount] {}; // being the loop lines' modulation
    float tapScale = 0.0f;           // e (0.38 G + 0.62): stretch of the early taps
    float earlyAllpassDelay[2] {};   // e 139 and e 227, before the metric
    float lineDelay[8] {};           // loop line delays before the metric
    float lateAllpassDelay[8] {};    // e (17 l + 51), before the metric
    float modDepth = 0.0f;           // e 1.6: loop read modulation, before M1 and the LFO
    float tapIndex[6] {};            // j, the tap's steps along the golden angle
    float tapPower[6] {};            // 0.8^j
    float energyWeight[8] {};        // the loop outputs' weights in the late mix, left and right
    double angularStep = 0.0;        // 2 pi / rate: one-pole cutoff in Hz to angle per sample
    float dampingBase = 0.0f;        // damping cutoff in Hz at metric 1
    float dcCoefficient = 0.0f;      // the 28 Hz low-pass whose difference blocks DC
    float curvatureGain = 0.0f;      // W: step size of the curvature flow
    float curvatureDrive = 0.0f;     // X: how hard loud lines pull their region in
    float envelopeStep = 0.0f;       // pinch envelope fall per sample
    float resonatorMix = 0.0f;       // the wandering resonators' level before the pinch blend
    float prewarpScale = 0.0f;       // pi / r: a band-pass setting in Hz to its prewarp angle
};

// Which of Indigo Pine Cone's groups of reads lie clear over a stretch, for StretchReads.
struct IndigoClearReads
{
    bool taps = false, earlyAllpasses = false, loop = false, opposite = false;
};

// Indigo Pine Cone's loop over a run of samples, lane m for sample m: the bank's input, the early
// outputs, the engine LFO, each region's metric (regionMetric[j]), and the loop's reads read by read
// (loop[0..7] the loop lines, loop[8..15] their late allpasses; opposite the opposite loop lines, null
// while the pinch crossfade is shut).
struct IndigoLoopRun
{
    FloatLanes inL, inR, earlyL, earlyR, lfoS, lfoC;
    const float (*regionMetric)[4];
    const float (*loop)[4];
    const float (*opposite)[4];
};

// Indigo Pine Cone's resonators over a run: the focus pair and the wandering pair, left and right
// (0 where they rest).
struct IndigoResonance
{
    FloatLanes focusL, focusR, wanderL, wanderR;
};

// One sample's steering of the Mobius cascade, worked out from the input alone: the sines and
// cosines of its two coupled angles and of the write-back's crossing angle, and the chirality.
struct MobiusSteer
{
    float sA = 0.0f, cA = 0.0f, sB = 0.0f, cB = 0.0f;
    float s4 = 0.0f, c4 = 0.0f;
    float chir = 0.0f;
};

// How one of the Mobius cascade's reads follows the angles: its delay is
// scale x max (floor, base + sweep x term), term being one of sin A, cos A, sin B, cos B. The
// values are held as lanes so a run of four samples works out its delays side by side.
struct MobiusSweptRead
{
    enum Term : uint8_t { sineA, cosineA, sineB, cosineB };
    FloatLanes base {};
    FloatLanes sweep {};
    FloatLanes floor {};
    FloatLanes scale {};
    Term term = sineA;
};

// What Mobius cascade keeps constant over a block, worked out once per block.
struct MobiusBlock
{
    // The sample's reads, all taken after the early lines' writes and before any other write:
    // left early taps 0..5, right early taps 6..11, tank lines 12..19, the allpasses behind them
    // 20..27 (A angle 20..23, B 24..27) and the early allpasses 28..29. A run of four samples takes
    // them as two groups, the taps (read after their sample's write) and the rest.
    static constexpr std::size_t tapRead = 0, lateRead = 12, lateAllpassRead = 20, earlyAllpassRead = 28,
                                 readCount = 30;
    // Each sample's writes, in this order: the early lines (the input), the early allpasses, the
    // tank allpasses and the tank lines.
    static constexpr std::size_t earlyWrite = 0, earlyAllpassWrite = 2, lateAllpassWrite = 4, lateWrite = 12,
                                 writeCount = 20;
    BlockLineReads<readCount> reads;
    MobiusSweptRead swept[readCount];
    // The same rules as plain rows, for a single sample's delays worked out side by side.
    alignas (16) float readBase[readCount] {};
    alignas (16) float readSweep[readCount] {};
    alignas (16) float readFloor[readCount] {};
    alignas (16) float readScale[readCount] {};
    DelayLine* writeLine[writeCount] {};
    bool ready = false;             // false until worked out for the current block values
    float chiralityRate = 0.0f;     // the chirality's one-pole step per sample
    float chiralityDrive = 0.0f;    // gain of the stereo imbalance before the saturation
    float angleRate = 0.0f;         // step of angle A per unit of (0.618 + B)
    float couplingRate = 0.0f;      // step of angle B per unit of coupling times sin A
    float couplingBase = 0.0f;      // the coupling's part that does not follow the level
    float dampingWeight = 0.0f;     // how much the tail's energy darkens and shortens it
    float cutBase = 0.0f;           // damping cut-off of a quiet tail, Hz
    float dcCoefficient = 0.0f;     // the 32 Hz low-pass whose difference blocks DC
    SvfGains envelopeLeft {};       // the band-passes the level envelope listens through: 1450 Hz
    SvfGains envelopeRight {};      // on the left, 896 Hz on the right

    // A run of four samples: its reads, taken before its first sample, and its writes, made after
    // its last (every delay is longer than the run, so no read needs a write of the same run).
    struct Runs
    {
        ReadRuns<lateRead> taps;
        ReadRuns<readCount - lateRead> lines;
        alignas (16) float written[writeCount][4]; // written[j][m]: line j's value at sample m
    };
    Runs runs;
};

// What Notre Taj keeps constant over a block, worked out once per block.
struct NotreTajBlock
{
    // The sample's reads, all taken before any write: left labyrinth 0..3, right labyrinth 4..7,
    // nave 8..9 (each on the diffuser line of its number), and the sanctuary's cross-diffusers
    // 10..11 (read only where the position has them).
    static constexpr std::size_t naveRead = 8, crossRead = 10, readCount = 12;
    static constexpr std::size_t movingCount = readCount - naveRead; // the reads that follow the LFO
    // The labyrinth's delays hold for the block: its reads are fixed taps, weighed as set up here.
    FixedTap labyrinth[naveRead];
    // The moving reads (nave, then cross-diffusers) at one sample, over a run of four samples taken
    // ahead, and over a whole stretch where it lies clear of the lines' edges and newest samples.
    BlockLineReads<movingCount> reads;
    ReadRuns<crossRead - naveRead> naveRuns;
    ReadRuns<readCount - crossRead> crossRuns;
    StretchReads<crossRead - naveRead> naveStretch;
    StretchReads<readCount - crossRead> crossStretch;
    float labyrinthGain = 0.0f;
    float choirMix = 0.0f;           // 0.2 v M2
    // Gains of the held band-passes, as lanes: the choir formants (left 730 and 1090 Hz, right
    // 737.3 and 1100.9 Hz), and the organ pedal (left 110 Hz, right 112.2 Hz) repeated in lanes 2, 3.
    alignas (16) float choirGain[3][4] {};
    alignas (16) float pedalGain[3][4] {};
    // The tank's settings.
    float tankSize = 0.0f, tankFeedback = 0.0f, tankDamping = 0.0f, tankModDepth = 0.0f;
};

// What Notre Taj's front (labyrinth, nave, choir, sanctuary) gives for a run of up to four samples,
// lane m for sample m: its early outputs, the tank's feed and each line's writes, kept until the
// run's reads are all taken (row k for diffuser line k).
struct NotreTajFront
{
    FloatLanes earlyL, earlyR, feedL, feedR;
    alignas (16) float written[NotreTajBlock::readCount][4];
};

// A stretch of Notre Taj worked out ahead of its tank: the sanitised input, the first engine
// LFO's phase and outputs (sine 1, cosine 1) at every sample, and the front's feed of the tank.
struct NotreTajStretch
{
    static constexpr int maxLength = 64;
    alignas (16) float phase[maxLength];
    alignas (16) float inL[maxLength];
    alignas (16) float inR[maxLength];
    // The LFO outputs run by run: row r holds samples 4 r .. 4 r + 3.
    alignas (16) float lfoSine[maxLength / 4][4];
    alignas (16) float lfoCosine[maxLength / 4][4];
    alignas (16) float feedL[maxLength];
    alignas (16) float feedR[maxLength];

    float sineAt (int i) const noexcept { return lfoSine[i / 4][i % 4]; }
    float cosineAt (int i) const noexcept { return lfoCosine[i / 4][i % 4]; }
};

// What Berry holonomy keeps constant over a block, worked out once per block.
struct BerryHolonomyBlock
{
    // The sample's reads, all taken after the early lines' writes and before any other write:
    // left early taps 0..5, right early taps 6..11, the allpasses on diffuser lines 0..11 (early
    // 0..3, late 4..11) at 12..23 and the eight tank lines at 24..31.
    static constexpr std::size_t tapRead = 0, allpassRead = 12, lateRead = 24, readCount = 32;
    MovingReads<readCount> reads;
    // The same reads over a run of four samples taken ahead: the early taps, then the allpasses
    // and tank lines (reads allpassRead.. on).
    ReadRuns<allpassRead> tapRuns;
    ReadRuns<readCount - allpassRead> loopRuns;
    // The same over a whole stretch, where it lies clear of the lines' edges and newest samples.
    StretchReads<allpassRead> tapStretch;
    StretchReads<readCount - allpassRead> loopStretch;
    float steerLimit = 0.0f;       // 2.5 / r: bound of the features' push on each angle ramp
    float steerGain = 0.0f;        // (8 v + 14) M1: gain of the features' cross product
    float drift[3] {};             // 0.21, 0.34, 0.13 x M1 / r: each ramp's steady step
    float riseStep = 0.0f;         // a ramp's climb back after it bottoms out
    // The delays' parts, each as four lanes for a run's four samples:
    FloatLanes tapBase[12] {};     // early taps before the rotation bends them: left 0..5, right 6..11
    FloatLanes allpassBase[12] {}; // allpass delays at rest (48 kHz samples), early 0..3 and late
    FloatLanes allpassOffset[12] {}; // 4..11, in two parts: 17 i + 53 for the late ones
    FloatLanes allpassSwing[12] {}; // how far the rotation moves each of them
    FloatLanes lateLength[8] {};   // tank line delays before the rotation moves them
    FloatLanes lateSwing[8] {};    // +-m: the rotation's reach on lines 0..3 and 4..7
    float dcCoefficient = 0.0f;    // the tank's 30 Hz low-pass whose difference blocks DC
    float prewarpScale = 0.0f;     // pi / r: a band-pass setting in Hz to its prewarp angle
    SvfGains highFeature {};       // the band-passes behind the tilt feature: 1650 Hz on the left,
    SvfGains lowFeature {};        // 340 Hz on the right
};

// Berry holonomy's rotation as a unit quaternion, at four samples side by side.
struct BerryRotation
{
    FloatLanes w, x, y, z;
};

// One sample of Berry holonomy's loop: its (sanitised) input and its rotation.
struct BerrySample
{
    float inL = 0.0f;
    float inR = 0.0f;
    Quaternion q {};
};

// What a run of up to four samples of Berry holonomy gives, sample m in lane m.
struct BerryRunOutputs
{
    FloatLanes earlyL, earlyR, lateL, lateR;
};

// What a run of up to four samples of Berry holonomy writes, kept until the run's reads are all
// taken: line by line, sample m in place m.
struct BerryRunWrites
{
    alignas (16) float diffuser[12][4]; // the allpasses' lines 0..11
    alignas (16) float tank[8][4];
};

// A stretch of Berry holonomy worked out ahead of its loop: the sanitised input, the ramps' half
// angles and the rotation at every sample.
struct BerryStretch
{
    static constexpr int maxLength = 64;
    alignas (16) float inL[maxLength];
    alignas (16) float inR[maxLength];
    alignas (16) float halfAngle[3][maxLength];
    alignas (16) float w[maxLength];
    alignas (16) float x[maxLength];
    alignas (16) float y[maxLength];
    alignas (16) float z[maxLength];
};
