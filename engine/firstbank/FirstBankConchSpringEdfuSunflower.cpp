/*
 * Renders four reverb engines, each as single samples, as runs of four samples on lanes, and as
 * stretches that hand both forms to runStretchWithLfos. They share one record, shellSpring:
 * prepareShellSpringBlock fills it for one engine case, and the entry points refill it when the
 * recorded case is another engine's. Conch, Edfu and Sunflower shape an early signal and feed it
 * to the shared classics tank. The spring closes its own loop through tankLines 0 and 1 and
 * tankFeedback. A run makes its checks before it writes a delay line or steps a filter, so a
 * refused run can still be rendered sample by sample.
 */
#include "firstbank/FirstBankTables.h"
#include "firstbank/FixedTaps.h"
#include "primitives/FloatLanes.h"
#include "ReverbEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

// "7. Conch Shell", "8. Spiral Spring", "9. Edfu Inner Sanctum" and "11. M63 Sunflower Galaxy".
// Their delays that hold for a whole block are set up once per block as fixed taps; only the
// modulated reads work out their position sample by sample.

namespace
{
// These numbers are stored in shellSpring.engineCase and tell the entry points whose values the
// record holds. They have to stay distinct, or one engine would run on another's taps and gains.
constexpr int conchCase = 0;
constexpr int springCase = 2;
constexpr int sunflowerCase = 6;
constexpr int edfuCase = 7;

// The five-entry tables are indexed by b.v without a check, so b.v has to lie in 0..4.
constexpr float conchSize[5] { 0.55f, 0.78f, 1.0f, 1.32f, 1.68f };
constexpr float conchDamping[5] { 8200.0f, 6800.0f, 5600.0f, 4800.0f, 3900.0f };
constexpr float conchTapsLeft[12] { 179, 289, 467, 619, 797, 1009, 1291, 1597, 1931, 2311, 2749, 3251 };
// Each right tap is a little later than its left partner (193 against 179, 3389 against 3251),
// which keeps the two sides from producing the same pattern.
constexpr float conchTapsRight[12] { 193, 311, 491, 653, 839, 1063, 1361, 1667, 2017, 2417, 2879, 3389 };

constexpr float springTension[5] { 0.618f, 1.0f, 1.272f, 1.618f, 0.809f };
constexpr float springTone[5] { 9500.0f, 5200.0f, 3200.0f, 2100.0f, 7000.0f };
// Consecutive Fibonacci numbers, one per allpass of a side's ladder, scaled by the tension before
// use.
constexpr float springFib[8] { 13.0f, 21.0f, 34.0f, 55.0f, 89.0f, 144.0f, 233.0f, 377.0f };

constexpr float edfuSize[5] { 0.85f, 1.0f, 0.55f, 1.25f, 1.618f };
constexpr float edfuTone[5] { 4800.0f, 6200.0f, 1350.0f, 3800.0f, 7500.0f };
} // namespace

//==============================================================================
void ReverbEngine::prepareShellSpringBlock (int engineCase) noexcept
{
    const FirstBankBlockValues& b = firstBankBlock;
    ShellSpringBlock& c = shellSpring;
    const float e = b.e;
    const float v = static_cast<float> (b.v);
    c.engineCase = engineCase;
    // An engine case without a branch below ends with an empty tap mix instead of the previous
    // engine's taps.
    c.mix.count = 0;

    switch (engineCase)
    {
        case conchCase:
        {
            // S stretches the tap pattern and also becomes the tank's size. With b.G = 1, b.M1 = 1
            // and b.v = 3 it is 1.32, so the first left tap moves from 179 to about 236.3, before
            // e scales it.
            const float S = (0.3f * b.G + 0.7f) * conchSize[b.v] * b.M1;
            const float H = std::clamp (b.M3 * conchDamping[b.v], 1200.0f, 18000.0f);
            // Twelve taps a side, each also fed to the other side at +-0.24.
            for (std::size_t j = 0; j < 12; ++j)
            {
                const float g = classicsPowers086[j];
                // The cross-feed changes sign from tap to tap, so the leaked taps do not all push
                // the other side with the same polarity.
                const float cx = (j & 1) == 0 ? 0.24f : -0.24f;
                // The last two arguments are the gains into the left and the right output. A
                // left-line tap therefore gives g to the left and g * cx to the right, and the
                // right-line tap below mirrors it.
                setFixedTap (c.mix.taps[j], earlyLines[0], e * S * conchTapsLeft[j], g, g * cx);
                setFixedTap (c.mix.taps[12 + j], earlyLines[1], e * S * conchTapsRight[j], g * cx, g);
            }
            // Of the 24 taps the first 12 read the first line passed to mixFixedTaps, the rest the
            // second. The slot numbers j and 12 + j above depend on this split.
            c.mix.finish (24, 12);
            for (std::size_t k = 0; k < 4; ++k)
            {
                c.diffuserRuns.setLine (k, diffuserLines[k]);
            }
            // The early roll-off sits 15 percent above the tank's damping: H = 5600 gives 6440 Hz.
            c.earlyCoefficient = OnePoleFilter::coefficientFor (1.15f * H, b.r);
            // The bounds keep the gain's magnitude well below one, which a recursive allpass needs
            // to decay. b.M2 = 1 gives 0.382, while b.M2 = 2 would give 0.764 and is held at 0.68.
            c.allpassGain = std::clamp (0.382f * b.M2, 0.15f, 0.68f);
            c.size = S;
            c.feedback = b.fb;
            c.damping = H;
            c.modDepth = 2.4f * e * b.M2;
            break;
        }

        case springCase:
        {
            const float T = b.M1 * springTension[b.v];
            const float k = b.v == 3 ? 1.4f : 1.05f;
            // Keep the driven loop below unity: the tanh's small-signal gain times the loop gain.
            float fg = std::min (0.94f, 0.9f * b.fb);
            // 0.7265425 is sqrt (0.618034^2 + 0.381966^2), the gain of the cross mix in
            // stepSpringPickups. Change that mix and this factor has to follow, or the limit below
            // no longer describes the real loop.
            const float loop = fg * k * b.M3 * 0.7265425f;
            // With b.fb = 1, b.v = 3 and b.M3 = 1 the loop is 0.9 * 1.4 * 0.7265 = 0.915 and stays
            // as it is. With b.M3 = 1.5 it would be 1.373, so fg drops from 0.9 to about 0.623 and
            // the loop lands on 0.95.
            if (loop > 0.95f)
                fg *= 0.95f / loop;
            c.inputGain = fg;
            // Both bounds are negative, so the larger magnitude is the lower one: b.M2 = 1.5 would
            // give -0.927 and becomes -0.75, b.M2 = 0.5 would give -0.309 and becomes -0.35.
            c.allpassGain = std::clamp (-0.618034f * b.M2, -0.75f, -0.35f);
            c.modScale = 0.8f * v + 1.5f;
            for (std::size_t s = 0; s < 8; ++s)
            {
                c.ladderLeft[s] = T * springFib[s];
                // The right ladder is 3.8 percent longer than the left, so the two sides disperse
                // differently even for equal inputs.
                c.ladderRight[s] = 1.038f * T * springFib[s];
            }
            c.drive = k * b.M3;
            c.damping = springTone[b.v];
            // Held for the block because stepSpringPickups uses it on both pickups for each
            // sample.
            c.dampingCoefficient = OnePoleFilter::coefficientFor (c.damping, b.r);
            for (std::size_t s = 0; s < 16; ++s)
            {
                c.ladderRuns.setLine (s, diffuserLines[s]);
            }
            // The two coil delays are read one at a time with readFixedTap, not summed by
            // mixFixedTaps, so they carry unit gains and need no split between lines. Their
            // different lengths keep the coils' echoes apart.
            setFixedTap (c.mix.taps[0], tankLines[0], e * T * 1597.0f * b.G, 1.0f, 1.0f);
            setFixedTap (c.mix.taps[1], tankLines[1], e * T * 2584.0f * b.G, 1.0f, 1.0f);
            c.mix.count = 2;
            break;
        }

        case edfuCase:
        {
            const float size = edfuSize[b.v];
            // Variant 4 more than doubles the resonances' sharpness, and b.M1 raises both this and
            // the level at which they are added below.
            c.q = (b.v == 4 ? 9.5f : 4.2f) * b.M1;
            c.drive = (0.1f * v + 0.35f) * b.M1;
            for (std::size_t s = 0; s < 4; ++s)
            {
                const float dL = e * 113.0f * classicsPowers1618[s] * size * b.M2;
                setFixedTap (c.mix.taps[s], diffuserLines[s], dL, 1.0f, 1.0f);
                // The right side's diffusers run 6.18 percent longer than the left's: a left delay
                // of 100 becomes 106.18 on the right.
                setFixedTap (c.mix.taps[4 + s], diffuserLines[4 + s], 1.0618f * dL, 1.0f, 1.0f);
            }
            c.mix.count = 8;
            // The resonances' band-passes as lanes: left 178 and 110 Hz, then right.
            for (std::size_t k = 0; k < 4; ++k)
            {
                // The lane order has to match the filter pointers in edfuSanctumRun: even lanes
                // are the 178 Hz filters, odd lanes the 110 Hz ones. Frequency and q have to equal
                // those in processEdfuSanctumSample too, since both paths step the same filter
                // states.
                const SvfGains g = SvfGains::at ((k & 1) == 0 ? 178.0f : 110.0f, c.q, b.r, 20.0f);
                c.resonanceGains[0][k] = g.a1;
                c.resonanceGains[1][k] = g.a2;
                c.resonanceGains[2][k] = g.a3;
            }
            c.allpassGain = 0.68f;
            c.size = b.M2 * b.G * size;
            c.feedback = b.fb;
            // The bounds act after the macro: the darkest variant's 1350 Hz at b.M3 = 0.5 would be
            // 675 Hz and is held at 800 Hz.
            c.damping = std::clamp (b.M3 * edfuTone[b.v], 800.0f, 16000.0f);
            c.modDepth = 0.45f * e;
            break;
        }

        case sunflowerCase:
        {
            // Halves round away from zero; 10, 22 or 34 taps at the middle macro.
            const int n = std::clamp (static_cast<int> (std::lround ((6.0f * v + 10.0f) * b.M1)), 6, 34);
            // Dividing by the root of the tap count keeps the summed level of unrelated taps about
            // the same as n changes. 16 taps get 0.3375 each before their left and right weights.
            const float norm = 1.35f / std::sqrt (static_cast<float> (n));
            // The factor 0.001 * b.r turns milliseconds into samples. At 48 kHz with b.G = 1, one
            // unit of radius is 216 samples for variant 0 and 432 for variant 4.
            const float spread = (0.4f * b.G + 0.6f) * 0.001f * b.r * (1.0f + 0.25f * v) * 4.5f;
            // Odd taps read the left input, even ones the right: the odd ones go first.
            const int oddTaps = (n + 1) / 2;
            // Counting starts at 1 and includes n, so the table is read up to index 34 at the
            // upper clamp.
            for (int i = 1; i <= n; ++i)
            {
                const ClassicsSunflowerTap& tap = classicsSunflowerTaps[static_cast<std::size_t> (i)];
                const bool odd = (i & 1) != 0;
                // This packs the taps without gaps. For n = 11 there are 6 odd taps: i = 1, 3 ..
                // 11 fill slots 0..5 and i = 2, 4 .. 10 fill slots 6..10.
                const int slot = odd ? i / 2 : oddTaps + i / 2 - 1;
                setFixedTap (c.mix.taps[slot], earlyLines[odd ? 2 : 3], spread * tap.radius, norm * tap.left, norm * tap.right);
            }
            c.mix.finish (n, oddTaps);
            c.size = (0.22f * v + 1.1f) * b.G * b.M3;
            // The variant can lift the feedback above the block's own value, so the cap comes
            // last: b.fb = 0.99 at variant 4 would give 1.0019, a growing loop, and is held at
            // 0.993.
            c.feedback = std::min (0.993f, (1.0f + 0.003f * v) * b.fb);
            // From 8500 Hz at variant 0 down to 4900 Hz at variant 4. Unlike in the conch and
            // Edfu, b.M3 does not enter here; it scales the size instead.
            c.damping = 8500.0f - 900.0f * v;
            c.modDepth = e * (2.2f * v + 2.5f) * b.M2;
            break;
        }

        default: break;
    }
}

//==============================================================================
void ReverbEngine::processConchShell (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    // The test compares the engine case alone, so new block values under the same case do not
    // refresh the record from here.
    if (shellSpring.engineCase != conchCase)
        prepareShellSpringBlock (conchCase);
    // A single sample uses index 0 of the LFO values. The conch and the spring pass true and read
    // sin2; Edfu and Sunflower pass false and must keep to sin1 and cos1.
    processConchShellSample (inL, inR, engineLfosNow (true), 0, earlyL, earlyR, lateL, lateR);
}

namespace
{
// The conch's four diffuser delays at the engine LFO's values, for one sample as floats or for a
// run as lanes.
template <typename V>
void conchDiffuserDelays (float e, V sin1, V cos1, V sin2, V (&delays)[4]) noexcept
{
    // The empty V argument selects the float or the lane form, so the single-sample path and the
    // run path share one formula and cannot drift apart.
    const auto lanes = [] (float x) noexcept { return splatAs (x, V {}); };
    delays[0] = lanes (e) * (lanes (173.0f) + lanes (2.5f) * sin1);
    delays[1] = lanes (e) * (lanes (229.0f) + lanes (2.5f) * cos1);
    delays[2] = lanes (e) * (lanes (347.0f) + lanes (3.0f) * sin2);
    // The fourth delay moves against the third: at sin2 = 1 they are 416 and 350 before e. The
    // third belongs to the left chain and the fourth to the right, so the sides are modulated in
    // opposite directions.
    delays[3] = lanes (e) * (lanes (419.0f) - lanes (3.0f) * sin2);
}
} // namespace

// Renders one sample with the LFO values at index m: input into the early lines, taps, roll-off,
// two allpasses in series per side, then the tank. The early output is both a result and the
// larger part of the diffusers' input, so it has to be finished before them.
void ReverbEngine::processConchShellSample (float inL, float inR, const EngineLfoRun& lfo, int m, float& earlyL,
                                            float& earlyR, float& lateL, float& lateR) noexcept
{
    const float sin1 = lfo.sin1[m], cos1 = lfo.cos1[m], sin2 = lfo.sin2[m];
    const ShellSpringBlock& c = shellSpring;

    // Both inputs are written before the taps are read, and conchShellRun keeps that order for its
    // four samples. Swapping it in one path alone would shift the taps between the two.
    earlyLines[0].write (inL);
    earlyLines[1].write (inR);

    // Twelve cross-fed taps.
    float L = 0.0f, R = 0.0f;
    mixFixedTaps (c.mix, earlyLines[0], earlyLines[1], L, R);

    // The early roll-off runs on the states of tank lines 6 and 7's damping filters, at its own
    // frequency: its coefficient is held for the block, so the tank keeps its own setting too.
    earlyL = dampingFilters[6].stepLowPass (0.26f * L, c.earlyCoefficient);
    earlyR = dampingFilters[7].stepLowPass (0.26f * R, c.earlyCoefficient);

    // The four diffusers read before any of them writes, so their reads are taken together.
    const std::array<const DelayLine*, 4> lines { &diffuserLines[0], &diffuserLines[1], &diffuserLines[2], &diffuserLines[3] };
    float delays[4];
    conchDiffuserDelays (firstBankBlock.e, sin1, cos1, sin2, delays);
    CubicReads<4> reads;
    reads.gather (lines, delays);
    reads.evaluate();
    const float a = c.allpassGain;
    // The direct half of the input reaches the tank through the allpasses without waiting for the
    // first tap.
    float x = diffuserLines[0].processAllpassWithRead (0.5f * inL + 0.85f * earlyL, reads.value[0], a);
    float y = diffuserLines[1].processAllpassWithRead (0.5f * inR + 0.85f * earlyR, reads.value[1], a);
    x = diffuserLines[2].processAllpassWithRead (x, reads.value[2], a);
    y = diffuserLines[3].processAllpassWithRead (y, reads.value[3], a);

    processClassicsTank (x, y, lateL, lateR, c.size, c.feedback, c.damping, c.modDepth, sin1, cos1);
}

// Renders samples i to i + 3 with the same result path as processConchShellSample, or returns
// false when one of its groups of delayed reads cannot be taken for four samples together.
bool ReverbEngine::conchShellRun (const FirstBankStretchIo& io, int i, const EngineLfoRun& lfo) noexcept
{
    // The sample's steps side by side over the run's four samples; the early roll-off steps
    // between the tank's damping steps, on the states it shares with them.
    ShellSpringBlock& c = shellSpring;
    FloatLanes delays[4];
    conchDiffuserDelays (firstBankBlock.e, FloatLanes::load (lfo.sin1), FloatLanes::load (lfo.cos1),
                         FloatLanes::load (lfo.sin2), delays);
    alignas (16) float runDelays[4][4];
    for (std::size_t k = 0; k < 4; ++k)
        delays[k].store (runDelays[k]);
    // Besides deciding, the two take calls fetch the diffusers' and the tank's reads that are used
    // further down. They have to come before the writes, because once the early lines have
    // advanced the run can no longer be handed back.
    if (! fixedTapRunReady (c.mix, earlyLines[0], earlyLines[1])
        || ! c.diffuserRuns.take (i, runDelays) || ! takeClassicsTankRun (c.size, c.modDepth, lfo.sin1, lfo.cos1, i))
        return false;

    // The same sanitised lanes go into the early lines and the diffusers, so a bad input sample is
    // caught once for both.
    const FloatLanes xL = sanitizeLanes (FloatLanes::load (io.inL + i)), xR = sanitizeLanes (FloatLanes::load (io.inR + i));
    writeLanes (earlyLines[0], xL, 4);
    writeLanes (earlyLines[1], xR, 4);
    FloatLanes L, R;
    mixFixedTapsRun (c.mix, earlyLines[0], earlyLines[1], L, R);

    const auto lanes = [] (float v) noexcept { return FloatLanes::splat (v); };
    TankRollOff rollOff;
    rollOff.coefficient = c.earlyCoefficient;
    (lanes (0.26f) * L).store (rollOff.in[0]);
    (lanes (0.26f) * R).store (rollOff.in[1]);
    // The tank's run is split around the diffusers: damping has to come first because it produces
    // rollOff.out, which the diffusers take in, and finishClassicsTankRun needs the diffusers'
    // output. Edfu and Sunflower share no filter state with the tank, so they call classicsTankRun
    // in one step.
    dampClassicsTankRun (c.damping, &rollOff);
    const FloatLanes eL = FloatLanes::load (rollOff.out[0]), eR = FloatLanes::load (rollOff.out[1]);
    eL.store (io.earlyL + i);
    eR.store (io.earlyR + i);

    const float a = c.allpassGain;
    const float (&read)[4][4] = c.diffuserRuns.value;
    FloatLanes x = allpassLanes (diffuserLines[0], lanes (0.5f) * xL + lanes (0.85f) * eL, FloatLanes::load (read[0]), a, 4);
    FloatLanes y = allpassLanes (diffuserLines[1], lanes (0.5f) * xR + lanes (0.85f) * eR, FloatLanes::load (read[1]), a, 4);
    x = allpassLanes (diffuserLines[2], x, FloatLanes::load (read[2]), a, 4);
    y = allpassLanes (diffuserLines[3], y, FloatLanes::load (read[3]), a, 4);

    FloatLanes outL, outR;
    finishClassicsTankRun (x, y, lanes (c.feedback), outL, outR);
    outL.store (io.lateL + i);
    outR.store (io.lateR + i);
    return true;
}

// Renders n samples, in runs where conchShellRun accepts them. The bounds for the diffusers and
// the tank have to be set up before runStretchWithLfos, since the runs draw on both.
void ReverbEngine::processConchShellStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                             float* lateL, float* lateR, int n) noexcept
{
    if (shellSpring.engineCase != conchCase)
        prepareShellSpringBlock (conchCase);
    // The LFO values lie within +-1, so each diffuser delay stays within its swing over the stretch:
    // where every read of the stretch lies clear, the runs take the diffusers' reads without checks.
    ShellSpringBlock& c = shellSpring;
    float low[4], high[4];
    // These are the two ends of the swing, not sorted bounds: the fourth delay falls as sin2
    // rises, so low[3] is 422 e and high[3] is 416 e.
    conchDiffuserDelays (firstBankBlock.e, -1.0f, -1.0f, -1.0f, low);
    conchDiffuserDelays (firstBankBlock.e, 1.0f, 1.0f, 1.0f, high);
    c.diffuserRuns.beginBetween (n, low, high);
    const FirstBankStretchIo io { inL, inR, earlyL, earlyR, lateL, lateR };
    // Size and depth have to be the values that conchShellRun later passes to takeClassicsTankRun,
    // or the stretch would be set up for other delays than the runs read.
    beginClassicsTankStretch (n, shellSpring.size, shellSpring.modDepth);
    runStretchWithLfos (io, n, true, &ReverbEngine::conchShellRun, &ReverbEngine::processConchShellSample);
}

// Single-sample entry to the spring. Its loop state lives in the delay lines, the damping filters
// and tankFeedback, so samples have to arrive in order.
void ReverbEngine::processSpiralSpring (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    if (shellSpring.engineCase != springCase)
        prepareShellSpringBlock (springCase);
    processSpiralSpringSample (inL, inR, engineLfosNow (true), 0, earlyL, earlyR, lateL, lateR);
}

namespace
{
// The spring's sixteen ladder delays (left 0..7, right 8..15) at the engine LFO's values sin1 and
// sin2, for one sample as floats or for a run as lanes.
template <typename V>
void springLadderDelays (const ShellSpringBlock& c, float e, V sin1, V sin2, V (&delays)[16]) noexcept
{
    const auto lanes = [] (float x) noexcept { return splatAs (x, V {}); };
    const V ma = lanes (c.modScale) * sin1;
    const V mb = lanes (c.modScale) * sin2;
    for (std::size_t s = 0; s < 8; ++s)
    {
        // Neighbouring stages follow different LFOs and the right ladder gets the opposite sign.
        // With b.v = 1, b.M1 = 1, e = 1 and sin1 = 1, the first stage is 13 + 2.3 = 15.3 on the
        // left and 13.494 - 2.3 = 11.194 on the right.
        const V m = (s & 1) == 0 ? ma : mb;
        delays[s] = lanes (e) * (lanes (c.ladderLeft[s]) + m);
        delays[8 + s] = lanes (e) * (lanes (c.ladderRight[s]) - m);
    }
}
} // namespace

// Goes once round the spring's loop: input plus the last sample's feedback, the ladder, the drive
// into the coils, and the pickups, which leave the feedback for the next sample.
void ReverbEngine::processSpiralSpringSample (float inL, float inR, const EngineLfoRun& lfo, int m, float& earlyL,
                                              float& earlyR, float& lateL, float& lateR) noexcept
{
    const float sin1 = lfo.sin1[m], sin2 = lfo.sin2[m];
    const ShellSpringBlock& c = shellSpring;

    // tankFeedback still holds the previous sample's pickups here, as stepSpringPickups runs
    // further down. That one-sample lag is what lets spiralSpringRun work out the feedback ahead
    // of the ladder.
    float xL = inL + c.inputGain * tankFeedback[0];
    float xR = inR + c.inputGain * tankFeedback[1];

    // Chirped ladder of allpasses with negative gains: the spring's dispersion. Each allpass reads
    // before it writes, so the sixteen reads are taken together.
    std::array<const DelayLine*, 16> lines;
    for (std::size_t s = 0; s < 16; ++s)
        lines[s] = &diffuserLines[s];
    float delays[16];
    springLadderDelays (c, firstBankBlock.e, sin1, sin2, delays);
    CubicReads<16> reads;
    reads.gather (lines, delays);
    reads.evaluate();
    for (std::size_t s = 0; s < 8; ++s)
    {
        xL = diffuserLines[s].processAllpassWithRead (xL, reads.value[s], c.allpassGain);
        xR = diffuserLines[8 + s].processAllpassWithRead (xR, reads.value[8 + s], c.allpassGain);
    }
    // The early output is taken after the ladder but before the drive, so it is dispersed without
    // the tanh's saturation.
    earlyL = 0.65f * xL;
    earlyR = 0.65f * xR;

    // The coils' drive: a tanh of a finite sample lies within +-1, so the lines take it as it is.
    tankLines[0].writeSanitized (fastTanh (xL * c.drive));
    tankLines[1].writeSanitized (fastTanh (xR * c.drive));
    stepSpringPickups (readFixedTap (tankLines[0], c.mix.taps[0]), readFixedTap (tankLines[1], c.mix.taps[1]));
    // This has to follow stepSpringPickups: the late output is the fresh feedback, not the one
    // added to this sample's input.
    lateL = 0.85f * tankFeedback[0];
    lateR = 0.85f * tankFeedback[1];
}

// Advances both filters and overwrites tankFeedback, so it has to be called exactly once per
// sample and in sample order. Both the single-sample path and the run go through it and leave the
// same state behind.
void ReverbEngine::stepSpringPickups (float coilL, float coilR) noexcept
{
    // Two pickups mixing both coils; the filters keep each pickup within +-8, so the mix needs no
    // further guard.
    const float coefficient = shellSpring.dampingCoefficient;
    const float pL = dampingFilters[0].stepLowPass (coilL, coefficient);
    const float pR = dampingFilters[1].stepLowPass (coilR, coefficient);
    tankFeedback[0] = 0.618034f * pL + 0.381966f * pR;
    // The minus sign makes the mix a scaled rotation with the same gain for any left and right
    // balance. With a plus, equal pickups would add up to 1.0 instead of 0.7265, and the loop
    // limit set in prepareShellSpringBlock would be too loose.
    tankFeedback[1] = 0.618034f * pR - 0.381966f * pL;
}

bool ReverbEngine::spiralSpringRun (const FirstBankStretchIo& io, int i, const EngineLfoRun& lfo) noexcept
{
    // The pickups read the coils far behind the run's writes, so their reads, and with them the
    // feedback into each of the run's samples, are known before the run: the ladder then runs on
    // lanes over the run's four samples.
    ShellSpringBlock& c = shellSpring;
    FloatLanes coils[2];
    // The single-sample path writes a coil before reading it, while here the read comes before the
    // run's writes; the final argument 1 goes with that difference. edfuSanctumRun reads lines
    // that are read before they are written in both paths, and passes none.
    if (! readFixedTapRun (tankLines[0], c.mix.taps[0], coils[0], 1) || ! readFixedTapRun (tankLines[1], c.mix.taps[1], coils[1], 1))
        return false;
    FloatLanes delays[16];
    springLadderDelays (c, firstBankBlock.e, FloatLanes::load (lfo.sin1), FloatLanes::load (lfo.sin2), delays);
    alignas (16) float runDelays[16][4];
    for (std::size_t s = 0; s < 16; ++s)
        delays[s].store (runDelays[s]);
    if (! c.ladderRuns.take (i, runDelays))
        return false;

    // The feedback each sample takes (the pickups after the sample before), and the late outputs.
    alignas (16) float coilL[4], coilR[4], feedL[5], feedR[5];
    coils[0].store (coilL);
    coils[1].store (coilR);
    // Entry m is the feedback going into sample m and entry m + 1 the one its pickups leave. The
    // inputs below therefore load entries 0..3 and the late outputs entries 1..4.
    feedL[0] = tankFeedback[0];
    feedR[0] = tankFeedback[1];
    for (std::size_t m = 0; m < 4; ++m)
    {
        // From here on the filters have moved, so the run can no longer be refused: both checks
        // have to stay above this loop.
        stepSpringPickups (coilL[m], coilR[m]);
        feedL[m + 1] = tankFeedback[0];
        feedR[m + 1] = tankFeedback[1];
    }
    const auto lanes = [] (float v) noexcept { return FloatLanes::splat (v); };
    (lanes (0.85f) * FloatLanes::load (feedL + 1)).store (io.lateL + i);
    (lanes (0.85f) * FloatLanes::load (feedR + 1)).store (io.lateR + i);

    FloatLanes xL = sanitizeLanes (FloatLanes::load (io.inL + i)) + lanes (c.inputGain) * FloatLanes::load (feedL);
    FloatLanes xR = sanitizeLanes (FloatLanes::load (io.inR + i)) + lanes (c.inputGain) * FloatLanes::load (feedR);
    for (std::size_t s = 0; s < 8; ++s)
    {
        xL = allpassLanes (diffuserLines[s], xL, FloatLanes::load (c.ladderRuns.value[s]), c.allpassGain, 4);
        xR = allpassLanes (diffuserLines[8 + s], xR, FloatLanes::load (c.ladderRuns.value[8 + s]), c.allpassGain, 4);
    }
    (lanes (0.65f) * xL).store (io.earlyL + i);
    (lanes (0.65f) * xR).store (io.earlyR + i);

    alignas (16) float drive[2][4];
    (xL * lanes (c.drive)).store (drive[0]);
    (xR * lanes (c.drive)).store (drive[1]);
    for (std::size_t side = 0; side < 2; ++side)
    {
        // The drive uses the same scalar fastTanh as the single-sample path, so switching between
        // runs and single samples does not change the curve.
        for (float& v : drive[side])
            v = fastTanh (v);
        // The coils are written last. The pickups' reads for all four samples were taken at the
        // top, so the run depends on coil delays longer than itself.
        writeFourSanitized (tankLines[side], drive[side]);
    }
    return true;
}

void ReverbEngine::processSpiralSpringStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                               float* lateL, float* lateR, int n) noexcept
{
    if (shellSpring.engineCase != springCase)
        prepareShellSpringBlock (springCase);
    // The LFO values lie within +-1, so each ladder delay stays within its swing over the stretch:
    // where every read of the stretch lies clear, the runs take the ladder's reads without checks.
    ShellSpringBlock& c = shellSpring;
    float low[16], high[16];
    // At -1 the left ladder is at its shortest and the right at its longest, because the right one
    // subtracts the modulation.
    springLadderDelays (c, firstBankBlock.e, -1.0f, -1.0f, low);
    springLadderDelays (c, firstBankBlock.e, 1.0f, 1.0f, high);
    c.ladderRuns.beginBetween (n, low, high);
    const FirstBankStretchIo io { inL, inR, earlyL, earlyR, lateL, lateR };
    runStretchWithLfos (io, n, true, &ReverbEngine::spiralSpringRun, &ReverbEngine::processSpiralSpringSample);
}

// Single-sample entry to Edfu, whose LFO values modulate the tank alone; its diffuser delays are
// fixed for the block.
void ReverbEngine::processEdfuSanctum (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    if (shellSpring.engineCase != edfuCase)
        prepareShellSpringBlock (edfuCase);
    processEdfuSanctumSample (inL, inR, engineLfosNow (false), 0, earlyL, earlyR, lateL, lateR);
}

void ReverbEngine::processEdfuSanctumSample (float inL, float inR, const EngineLfoRun& lfo, int m, float& earlyL,
                                             float& earlyR, float& lateL, float& lateR) noexcept
{
    const float modOdd = lfo.sin1[m], modEven = lfo.cos1[m];
    const ShellSpringBlock& c = shellSpring;
    const float r = firstBankBlock.r;

    // Stone-room bass resonances.
    const float rl = 0.618034f * resonatorsLeft.filters[5].processBandPass (inL, 178.0f, c.q, r)
                     + resonatorsLeft.filters[4].processBandPass (inL, 110.0f, c.q, r);
    const float rr = 0.618034f * resonatorsRight.filters[5].processBandPass (inR, 178.0f, c.q, r)
                     + resonatorsRight.filters[4].processBandPass (inR, 110.0f, c.q, r);

    // The resonances are added to the dry input rather than replacing it, so c.drive sets how
    // strongly the two bass bands stand out before diffusion.
    float left = inL + c.drive * rl;
    float right = inR + c.drive * rr;
    for (std::size_t s = 0; s < 4; ++s)
    {
        // The read is evaluated before the allpass writes the same line, the order edfuSanctumRun
        // relies on when it fetches all its reads first.
        left = diffuserLines[s].processAllpassWithRead (left, readFixedTap (diffuserLines[s], c.mix.taps[s]), c.allpassGain);
        right = diffuserLines[4 + s].processAllpassWithRead (right, readFixedTap (diffuserLines[4 + s], c.mix.taps[4 + s]),
                                                             c.allpassGain);
    }
    earlyL = 0.8f * left;
    earlyR = 0.8f * right;

    // The early output doubles as the tank's input, so its 0.8 also sets the level of the late
    // part.
    processClassicsTank (earlyL, earlyR, lateL, lateR, c.size, c.feedback, c.damping, c.modDepth, modOdd, modEven);
}

bool ReverbEngine::edfuSanctumRun (const FirstBankStretchIo& io, int i, const EngineLfoRun& lfo) noexcept
{
    // The sample's steps side by side over the run's four samples; the resonances step sample
    // after sample, their four filters as lanes.
    const ShellSpringBlock& c = shellSpring;
    FloatLanes reads[8];
    // All eight reads are fetched before an allpass writes, and the first one that cannot be taken
    // ends the run with the lines and resonators untouched.
    for (std::size_t s = 0; s < 8; ++s)
        if (! readFixedTapRun (diffuserLines[s], c.mix.taps[s], reads[s]))
            return false;
    if (! takeClassicsTankRun (c.size, c.modDepth, lfo.sin1, lfo.cos1, i))
        return false;

    const FloatLanes xL = sanitizeLanes (FloatLanes::load (io.inL + i)), xR = sanitizeLanes (FloatLanes::load (io.inR + i));
    alignas (16) float inL[4], inR[4], rl[4], rr[4];
    xL.store (inL);
    xR.store (inR);
    // Lanes 0 and 1 are the left 178 and 110 Hz filters, lanes 2 and 3 the right ones. The gains'
    // lanes and the sums over band below assume this order.
    StateVariableFilter* const filters[4] { &resonatorsLeft.filters[5], &resonatorsLeft.filters[4],
                                            &resonatorsRight.filters[5], &resonatorsRight.filters[4] };
    const FloatLanes a1 = FloatLanes::load (c.resonanceGains[0]), a2 = FloatLanes::load (c.resonanceGains[1]),
                     a3 = FloatLanes::load (c.resonanceGains[2]);
    BandPassFourLanes resonance;
    resonance.load (filters);
    for (std::size_t m = 0; m < 4; ++m)
    {
        alignas (16) float band[4];
        // Each side's sample fills two lanes because two filters listen to it. The four samples go
        // one after another, since each step needs the state left by the one before.
        resonance.step (FloatLanes::of (inL[m], inL[m], inR[m], inR[m]), a1, a2, a3).store (band);
        rl[m] = 0.618034f * band[0] + band[1];
        rr[m] = 0.618034f * band[2] + band[3];
    }
    // The states go back to the filters, or the next single sample or run would continue from
    // those before this run.
    resonance.store (filters);

    const auto lanes = [] (float v) noexcept { return FloatLanes::splat (v); };
    FloatLanes left = xL + lanes (c.drive) * FloatLanes::load (rl);
    FloatLanes right = xR + lanes (c.drive) * FloatLanes::load (rr);
    for (std::size_t s = 0; s < 4; ++s)
    {
        left = allpassLanes (diffuserLines[s], left, reads[s], c.allpassGain, 4);
        right = allpassLanes (diffuserLines[4 + s], right, reads[4 + s], c.allpassGain, 4);
    }
    const FloatLanes eL = lanes (0.8f) * left, eR = lanes (0.8f) * right;
    eL.store (io.earlyL + i);
    eR.store (io.earlyR + i);

    FloatLanes outL, outR;
    classicsTankRun (eL, eR, lanes (c.feedback), c.damping, outL, outR);
    outL.store (io.lateL + i);
    outR.store (io.lateR + i);
    return true;
}

// Needs no swing bounds of its own, as its diffuser taps do not move; the modulated tank is the
// part to set up for the stretch.
void ReverbEngine::processEdfuSanctumStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                              float* lateL, float* lateR, int n) noexcept
{
    if (shellSpring.engineCase != edfuCase)
        prepareShellSpringBlock (edfuCase);
    const FirstBankStretchIo io { inL, inR, earlyL, earlyR, lateL, lateR };
    beginClassicsTankStretch (n, shellSpring.size, shellSpring.modDepth);
    runStretchWithLfos (io, n, false, &ReverbEngine::edfuSanctumRun, &ReverbEngine::processEdfuSanctumSample);
}

// Single-sample entry to Sunflower, which has no diffusers: its spiral taps go straight to the
// tank.
void ReverbEngine::processSunflowerGalaxy (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    if (shellSpring.engineCase != sunflowerCase)
        prepareShellSpringBlock (sunflowerCase);
    processSunflowerGalaxySample (inL, inR, engineLfosNow (false), 0, earlyL, earlyR, lateL, lateR);
}

void ReverbEngine::processSunflowerGalaxySample (float inL, float inR, const EngineLfoRun& lfo, int m, float& earlyL,
                                                 float& earlyR, float& lateL, float& lateR) noexcept
{
    const float modOdd = lfo.sin1[m], modEven = lfo.cos1[m];
    const ShellSpringBlock& c = shellSpring;

    earlyLines[2].write (inL);
    earlyLines[3].write (inR);

    // Fermat-spiral taps across both inputs.
    float L = 0.0f, R = 0.0f;
    mixFixedTaps (c.mix, earlyLines[2], earlyLines[3], L, R);
    earlyL = L;
    earlyR = R;

    // A share of the dry input joins the taps, so the tank starts before the first spiral tap
    // arrives. The early outputs carry the taps alone.
    processClassicsTank (0.35f * inL + L, 0.35f * inR + R, lateL, lateR, c.size, c.feedback, c.damping, c.modDepth,
                         modOdd, modEven);
}

bool ReverbEngine::sunflowerGalaxyRun (const FirstBankStretchIo& io, int i, const EngineLfoRun& lfo) noexcept
{
    const ShellSpringBlock& c = shellSpring;
    if (! fixedTapRunReady (c.mix, earlyLines[2], earlyLines[3])
        || ! takeClassicsTankRun (c.size, c.modDepth, lfo.sin1, lfo.cos1, i))
        return false;

    const FloatLanes xL = sanitizeLanes (FloatLanes::load (io.inL + i)), xR = sanitizeLanes (FloatLanes::load (io.inR + i));
    writeLanes (earlyLines[2], xL, 4);
    writeLanes (earlyLines[3], xR, 4);
    FloatLanes L, R;
    mixFixedTapsRun (c.mix, earlyLines[2], earlyLines[3], L, R);
    L.store (io.earlyL + i);
    R.store (io.earlyR + i);

    const FloatLanes share = FloatLanes::splat (0.35f);
    FloatLanes outL, outR;
    classicsTankRun (share * xL + L, share * xR + R, FloatLanes::splat (c.feedback), c.damping, outL, outR);
    outL.store (io.lateL + i);
    outR.store (io.lateR + i);
    return true;
}

// Renders n samples. The tap positions are constant over the block and are checked run by run, so
// the tank is the one part prepared for the whole stretch.
void ReverbEngine::processSunflowerGalaxyStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                                  float* lateL, float* lateR, int n) noexcept
{
    if (shellSpring.engineCase != sunflowerCase)
        prepareShellSpringBlock (sunflowerCase);
    const FirstBankStretchIo io { inL, inR, earlyL, earlyR, lateL, lateR };
    beginClassicsTankStretch (n, shellSpring.size, shellSpring.modDepth);
    runStretchWithLfos (io, n, false, &ReverbEngine::sunflowerGalaxyRun, &ReverbEngine::processSunflowerGalaxySample);
}
