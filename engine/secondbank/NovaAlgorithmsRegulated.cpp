// The second bank's last three halls: the tolerance hall (band regulators steered by tail versus
// music detectors), the coupled quantum wells and the fjord seiche basins.

#include "secondbank/NovaAlgorithmHelpers.h"
#include "secondbank/NovaBankEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace novaalgo;

//==============================================================================
void NovaBankEngine::setupTregToleranceHall() noexcept
{
    static constexpr float lineMs[8] = { 37.1f, 43.9f, 51.7f, 60.1f, 69.7f, 79.3f, 89.9f, 101.3f };
    // Scales the line times by position: the 37.1 ms line becomes 44.5 ms in position 1.
    static constexpr float sizeByPosition[3] = { 1.0f, 1.2f, 1.1f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    for (int i = 0; i < 8; ++i)
        setupNovaLine (i, sizeByPosition[position] * lineMs[i] * 0.001f * rate, std::min (8200.0f, 0.45f * rate), 24.0f);
    compensateDamping (0, 8);

    // Comes after the line setup because the headroom is derived from the feedback gains of these
    // eight lines.
    float largest = 0.0f;
    for (int i = 0; i < 8; ++i)
        largest = std::max (largest, feedbackGain[static_cast<size_t> (i)]);
    // The share by which the loudest loop can be raised, with 15% held back: a gain of 0.8 gives
    // 0.2125, and 0.8 * 1.2125 is 0.97, still below unity. The floor of 0.5 limits the headroom to
    // 0.85.
    algo.tregHeadroom = (1.0f / std::max (largest, 0.5f) - 1.0f) * 0.85f;

    const float q = std::max (params.macro[0] * 3.0f + 1.5f, 0.3f);
    for (int b = 0; b < NovaAlgorithmState::tregBands; ++b)
    {
        // Sixteen bands in equal ratios from 100 Hz at b = 0 to 8000 Hz at b = 15.
        const float frequency = 100.0f * std::pow (80.0f, static_cast<float> (b) / 15.0f);
        // The regulators and both detector sets share frequency and q, so a band is measured where
        // it is cut. In the detectors the tail takes slots 0..15 and the music 16..31.
        algo.tregLoopBands.setCutoff (b, frequency, q, rate);
        algo.tregDetectors.setCutoff (b, frequency, q, rate);
        algo.tregDetectors.setCutoff (NovaAlgorithmState::tregBands + b, frequency, q, rate);
    }

    // The tail follower moves at one rate both ways; the music follower attacks fast.
    const float tailRate = 1.0f / (0.06f * rate);
    // Time constants of 5 ms up and 0.7 s down against the tail's 60 ms, so a band counts as music
    // for a while after the input leaves it.
    const float musicAttack = 1.0f / (0.005f * rate);
    const float musicRelease = 1.0f / (0.7f * rate);
    for (int b = 0; b < NovaAlgorithmState::tregBands; ++b)
    {
        // Rates are stored per follower in the detectors' slot order, which lets tregLoops update
        // both sets in one loop.
        algo.tregDetectorRise[b] = algo.tregDetectorFall[b] = tailRate;
        algo.tregDetectorRise[NovaAlgorithmState::tregBands + b] = musicAttack;
        algo.tregDetectorFall[NovaAlgorithmState::tregBands + b] = musicRelease;
    }
}

namespace
{
// The tolerance hall's input diffusion: left and right delays (s), stage gains, early level.
constexpr HallDiffusion tregDiffusion { { 0.0043f, 0.0101f }, { 0.0059f, 0.0137f }, 0.62f, 0.5f, 0.5f };
} // namespace

void NovaBankEngine::processTregToleranceHall (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                               float* lateL, float* lateR, int n) noexcept
{
    runHallWithLoopRuns<&NovaBankEngine::tregLoops> (tregDiffusion, inL, inR, earlyL, earlyR, lateL, lateR, n);
}

// Gets the outputs of the eight loops in y, regulates them, measures tail and music, and leaves
// the next loop inputs in y. The regulators applied at the top are those computed at the end of
// the previous sample.
void NovaBankEngine::tregLoops (float inL, float inR, float dL, float dR, float* y, float& lateL, float& lateR) noexcept
{
    constexpr int bands = NovaAlgorithmState::tregBands;
    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;

    // Each loop carries two band-stop regulators, bands i and 8 + i, run as two vector steps.
    float kBand[2 * bands];
    algo.tregLoopBands.tickBand (0, 8, y, kBand);
    float once[8];
    // Subtracting a share of the line's own band carves a notch: a regulator of 0 changes nothing,
    // 0.9 removes most of the band, and a negative one, possible in position 2, boosts it.
    for (int i = 0; i < 8; ++i)
        once[i] = y[i] - kBand[i] * algo.tregRegulator[i];
    // Runs in series on the result of the first regulators, so it must follow them. The bands
    // start at 8 but their outputs land in kBand from index 0.
    algo.tregLoopBands.tickBand (8, 8, once, kBand);
    for (int i = 0; i < 8; ++i)
        y[i] = once[i] - kBand[i] * algo.tregRegulator[8 + i];

    // Tapped after regulation, so the detectors measure the tail as it is heard, and before
    // mixHallFeed overwrites y.
    const float outL = networkTap (y, 0);
    const float outR = networkTap (y, 1);
    lateL = outL;
    lateR = outR;

    // Band levels of the tail and of the music, all 32 followers in one step.
    float detectorInput[2 * bands];
    const float tail = 0.5f * (outL + outR);
    // The music detectors listen to the undiffused input, not to dL and dR.
    const float music = 0.5f * (inL + inR);
    std::fill_n (detectorInput, bands, tail);
    std::fill_n (detectorInput + bands, bands, music);
    // Reuses kBand, whose size of 2 * bands is needed here; the loop bands in it have been used by
    // now.
    algo.tregDetectors.tickBand (0, 2 * bands, detectorInput, kBand);
    float* level = algo.tregDetectorLevel;
    for (int n = 0; n < 2 * bands; ++n)
    {
        const float bandLevel = std::abs (kBand[n]);
        const float riseRate = algo.tregDetectorRise[n];
        const float fallRate = algo.tregDetectorFall[n];
        level[n] += (bandLevel - level[n]) * (bandLevel > level[n] ? riseRate : fallRate);
    }
    // The small start value keeps the shares below at zero instead of dividing by zero in silence.
    float tailTotal = 1.0e-7f;
    float musicTotal = 1.0e-7f;
    for (int b = 0; b < bands; ++b)
    {
        tailTotal += level[b];
        musicTotal += level[bands + b];
    }

    // Each regulator closes its band where the tail stands out from the music.
    const float tolerance = params.macro[1] * 1.5f + 1.0f;
    const float strength = std::clamp (params.macroScale[2], 0.0f, 1.75f);
    // Rise is the speed at which a regulator closes: 40 ms, or 0.7 s in position 1. Opening takes
    // 1.5 s in every position, so cuts release slowly.
    const float rise = 1.0f / ((position == 1 ? 0.7f : 0.04f) * rate);
    const float fall = 1.0f / (1.5f * rate);
    float target[bands];
    if (position != 2)
    {
        for (int b = 0; b < bands; ++b)
        {
            // Levels are compared as shares of their own totals, so overall loudness of tail or
            // music drops out.
            const float tailShare = level[b] / tailTotal;
            const float musicShare = level[bands + b] / musicTotal;
            // The floor of 0.0625 is an even share of 16 bands, so an ordinary tail band isn't cut
            // when the music has nothing there. With tolerance and strength at 1, a tail share of
            // 0.1 over a weak music band gives (0.1 - 0.0625) * 9, about 0.34.
            target[b] = std::clamp ((tailShare - std::max (0.0625f, musicShare) * tolerance) * 9.0f * strength, 0.0f, 0.9f);
        }
    }
    else
    {
        // The clamps go to their own loops: a product of a clamp keeps the compiler from
        // vectorising.
        float raise[bands];
        // Both measures count in even shares. A tail band starts to be cut at 3.5 times its even
        // share and counts fully at 6; a music band starts to be opened at 1.2 times and counts
        // fully at 3.2.
        float lower[bands];
        for (int b = 0; b < bands; ++b)
            raise[b] = clampValue ((16.0f * (level[b] / tailTotal) - 3.5f) * 0.4f, 0.0f, 1.0f);
        for (int b = 0; b < bands; ++b)
            lower[b] = clampValue ((16.0f * (level[bands + b] / musicTotal) - 1.2f) * 0.5f, 0.0f, 1.0f);
        const float openBy = strength * algo.tregHeadroom;
        // The result is negative where the music is strong and the tail isn't, which raises that
        // band in the loops by an amount scaled with tregHeadroom.
        for (int b = 0; b < bands; ++b)
            target[b] = 0.6f * raise[b] - openBy * lower[b];
    }
    for (int b = 0; b < bands; ++b)
    {
        float& regulator = algo.tregRegulator[b];
        // Picks the rate by direction: rise when the target is above the present value, fall
        // otherwise.
        regulator += (target[b] - regulator) * (target[b] > regulator ? rise : fall);
    }

    mixHallFeed (y, dL, dR);
}

//==============================================================================
void NovaBankEngine::setupQuantumWells() noexcept
{
    static constexpr float wellMs[4] = { 47.9f, 58.3f, 71.9f, 86.3f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    const float size = params.macro[2] * 0.6f + 0.7f;
    // The second well is slightly longer than the first: 3.1%, or in position 1 a mismatch of 1.2%
    // at a macroScale[1] of 1.
    const float ratio = position == 1 ? params.macroScale[1] * 0.012f + 1.0f : 1.031f;
    // Position 0 lets the loops ring three times longer because wellLoops lowers the output in
    // steps of its own. The floor keeps the gain exponent below finite.
    const float decay = std::max (position == 0 ? 3.0f * params.decaySeconds : params.decaySeconds, 0.05f);

    for (int i = 0; i < 4; ++i)
    {
        delayLength[static_cast<size_t> (i)] = size * wellMs[i] * 0.001f * rate;
        delayLength[static_cast<size_t> (4 + i)] = ratio * delayLength[static_cast<size_t> (i)];
    }
    for (int i = 0; i < 8; ++i)
    {
        // The exponent follows each line's own length, so short and long lines lose 60 dB in the
        // same time.
        feedbackGain[static_cast<size_t> (i)] = std::pow (10.0f, -3.0f * delayLength[static_cast<size_t> (i)] / (decay * rate));
        dampingFilters[static_cast<size_t> (i)].setCutoff (std::min (7400.0f, 0.45f * rate), rate);
        lowCutFilters[static_cast<size_t> (i)].setCutoff (std::min (24.0f, 0.45f * rate), rate);
    }
    compensateDamping (0, 8);
}

namespace
{
// The wells' input diffusion: left and right delays (s), stage gains, early level.
constexpr HallDiffusion wellsDiffusion { { 0.0041f, 0.0097f }, { 0.0067f, 0.0143f }, 0.6f, 0.5f, 0.5f };
} // namespace

void NovaBankEngine::processQuantumWells (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                          float* lateR, int n) noexcept
{
    runHallWithLoopRuns<&NovaBankEngine::wellLoops> (wellsDiffusion, inL, inR, earlyL, earlyR, lateL, lateR, n);
}

// Splits the eight loop outputs into two wells of four, mixes each within itself, then turns the
// pairs into each other by the angle theta. The position decides how theta moves; wells comes back
// holding the next loop inputs.
void NovaBankEngine::wellLoops (float inL, float inR, float dL, float dR, float* wells, float& lateL, float& lateR) noexcept
{
    static constexpr float swingBars[7] = { 0.5f, 1.0f, 1.0f, 2.0f, 2.0f, 4.0f, 4.0f };
    static constexpr float stepBeats[7] = { 0.25f, 0.333333f, 0.5f, 0.666667f, 1.0f, 1.5f, 2.0f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;

    // Lines 0..3 are the first well, 4..7 the second.
    float a[4];
    float b[4];
    float energyA = 0.0f;
    float energyB = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        a[i] = wells[i];
        b[i] = wells[4 + i];
        energyA += a[i] * a[i];
        energyB += b[i] * b[i];
    }

    // The tempo floor of 20 bpm limits a beat to 3 s.
    const float beatSeconds = static_cast<float> (60.0 / std::max (params.bpm, 20.0));
    float theta = 0.0f;
    if (position == 0)
    {
        // A constant weak coupling: each pass keeps cos 0.22, about 0.976, of a line and takes
        // about 0.218 from its partner.
        theta = 0.22f;
    }
    else if (position == 1)
    {
        const float period = swingBars[macroStep (params.macro[0], 6)] * 4.0f * beatSeconds;
        theta = std::clamp (delayLength[1] / rate * twoPi / std::max (period, 0.2f), 0.0f, 0.6f);
    }
    else
    {
        // Tunnelling bursts: more likely the more energy the wells hold.
        algo.wellLevel += (std::sqrt ((energyA + energyB) * 0.125f) - algo.wellLevel) * 0.001f;
        // A new burst is drawn just when none is running, so bursts don't overlap.
        if (algo.wellBurst <= 0.0f)
        {
            // The unsigned state wraps by design. Its top 24 bits fit a float exactly, which keeps
            // r in the range from 0 up to but not including 1.
            algo.novaRandomState = algo.novaRandomState * 1664525u + 1013904223u;
            const float r = static_cast<float> (algo.novaRandomState >> 8) * (1.0f / 16777216.0f);
            // Scaled by 1 / rate to give a rate per second. With both macroScales at 1 and a level
            // of 0.1, the exponential is about 0.37, or 1.1 starts per second; in silence it falls
            // to practically zero.
            const float chance = std::exp (-(params.macroScale[1] * 0.08f + 0.02f) / (algo.wellLevel + 1.0e-4f)) * params.macroScale[0] * 3.0f / rate;
            if (chance > r)
                algo.wellBurst = 1.0f;
        }
        if (algo.wellBurst > 0.0f)
        {
            // The burst runs from 1 down to 0 in 90 ms, and the half sine makes the coupling start
            // and end at zero with its peak of 0.35 midway.
            algo.wellBurst -= 1.0f / (0.09f * rate);
            theta = 0.35f * std::sin (pi * std::max (algo.wellBurst, 0.0f));
        }
    }

    // The first well is heard on the left and the second on the right, so energy passing between
    // them moves across the stereo image.
    float outL = 0.55f * (a[0] - a[2] + 0.7f * a[1] - 0.6f * a[3]);
    float outR = 0.55f * (b[0] - b[2] + 0.7f * b[1] - 0.6f * b[3]);

    if (position == 0)
    {
        // Once the input stops, the tail falls in tempo-locked steps.
        const float inputLevel = std::abs (inL) + std::abs (inR);
        // Rises over about 50 samples and falls over about 2000, so short gaps in the input don't
        // start the steps.
        algo.wellInputLevel += (inputLevel - algo.wellInputLevel) * (inputLevel > algo.wellInputLevel ? 0.02f : 0.0005f);
        const float beats = stepBeats[macroStep (params.macro[0], 6)];
        if (algo.wellInputLevel > 0.003f)
        {
            algo.wellStepDb = 0.0f;
            algo.wellStepCounter = 0.0f;
        }
        else
        {
            algo.wellStepCounter += 1.0f;
            // One step per note length: the counter runs in samples and restarts with each step,
            // and any input above the threshold resets both counter and depth.
            if (algo.wellStepCounter >= beatSeconds * beats * rate)
            {
                algo.wellStepCounter = 0.0f;
                // The steps supply two thirds of the decay, as the tripled loop decay already
                // supplies one third. At 120 bpm, one beat, a 2 s decay and a macroScale[1] of 1,
                // a step is 0.5 * 60 / 2 * 2 / 3 = 10 dB.
                const float stepDb = beatSeconds * beats * 60.0f / std::max (params.decaySeconds, 0.1f) * (2.0f / 3.0f)
                                     * (params.macroScale[1] * 0.4f + 0.6f);
                algo.wellStepDb = std::max (algo.wellStepDb - stepDb, -90.0f);
            }
        }
        // Glides to the new step in about 6 ms, which avoids a click both on a step down and on
        // the return to full level. The gain touches the outputs, not the loops.
        algo.wellGainDb += (algo.wellStepDb - algo.wellGainDb) / (0.006f * rate);
        const float gain = std::pow (10.0f, 0.05f * algo.wellGainDb);
        outL *= gain;
        outR *= gain;
    }
    lateL = outL;
    lateR = outR;

    // Each well is mixed separately, after the outputs have been taken; theta is the one link
    // between them.
    householderReflect (a, 4);
    householderReflect (b, 4);
    const float c = std::cos (theta);
    const float s = std::sin (theta);
    for (int i = 0; i < 4; ++i)
    {
        // The two lines form a rotation, which keeps the energy of each pair, so coupling alone
        // adds and loses nothing. Both use the old a[i] and b[i].
        wells[i] = softKneeClip ((a[i] * c + b[i] * s) * feedbackGain[static_cast<size_t> (i)] + 0.42f * dL, 2.4f);
        wells[4 + i] = softKneeClip ((b[i] * c - a[i] * s) * feedbackGain[static_cast<size_t> (4 + i)] + 0.42f * dR, 2.4f);
    }
}

//==============================================================================
void NovaBankEngine::setupFjordSeiche() noexcept
{
    static constexpr float lineMs[8] = { 41.9f, 49.3f, 57.7f, 66.1f, 75.7f, 85.9f, 96.7f, 108.1f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    for (int i = 0; i < 8; ++i)
        setupNovaLine (i, lineMs[i] * 0.001f * rate, 6800.0f, 24.0f);
    compensateDamping (0, 8);

    float basin;
    float spread;
    if (position == 2)
    {
        // Tuned basin: half a wavelength of a note from A1 to A4.
        const float fundamental = 55.0f * std::exp2 (static_cast<float> (macroStep (params.macro[0], 36)) / 12.0f);
        // An inverted loop of this length has its lowest mode at rate / (2 * length): 55 Hz at 48
        // kHz needs about 436 samples, before the delay of the loop's filters and allpass.
        basin = rate / (2.0f * fundamental);
        spread = 1.0f;
    }
    else
    {
        // At a macroScale[0] of 1 the basins are 0.23 s or 0.17 s long, with the second 1.37%
        // longer so the two drift apart. The tuned basins share one length.
        basin = (params.macroScale[0] * 0.55f + 0.45f) * (position == 0 ? 0.23f : 0.17f) * rate;
        spread = 1.0137f;
    }
    // At least 8 samples, whatever the settings or sample rate.
    algo.basinLength[0] = std::max (basin, 8.0f);
    algo.basinLength[1] = std::max (basin * spread, 8.0f);

    const float basinDecay = std::clamp ((params.macro[1] * 2.0f + 1.0f) * params.decaySeconds, 0.5f, 60.0f);
    // Each gain comes from its own basin's length, so both basins die away together.
    for (int k = 0; k < 2; ++k)
        algo.basinGain[k] = std::pow (10.0f, -3.0f * algo.basinLength[k] / (basinDecay * rate));

    const float basinDamping = position == 2 ? 5200.0f : 3600.0f;
    for (int k = 8; k < 10; ++k)
    {
        dampingFilters[static_cast<size_t> (k)].setCutoff (basinDamping, rate);
        lowCutFilters[static_cast<size_t> (k)].setCutoff (30.0f, rate);
    }
}

namespace
{
// The fjord's input diffusion: left and right delays (s), stage gains, early level.
constexpr HallDiffusion seicheDiffusion { { 0.0049f, 0.0119f }, { 0.0063f, 0.0157f }, 0.6f, 0.5f, 0.5f };
} // namespace

void NovaBankEngine::processFjordSeiche (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                         float* lateR, int n) noexcept
{
    runHallWithLoopRuns<&NovaBankEngine::seicheLoops> (seicheDiffusion, inL, inR, earlyL, earlyR, lateL, lateR, n);
}

// Runs the hall in y and beside it two basins that the hall feeds; the basins go to the output and
// never back into the hall, so their long decay doesn't build up there.
void NovaBankEngine::seicheLoops (float, float, float dL, float dR, float* y, float& lateL, float& lateR) noexcept
{
    static constexpr float sloshRate[3] = { 0.16f, 0.25f, 0.33f };
    static constexpr float basinLevel[3] = { 0.9f, 0.9f, 0.6f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;

    // Taken before mixHallFeed replaces y with the next loop inputs, since the basins and the
    // output both need them.
    const float hallL = networkTap (y, 0);
    const float hallR = networkTap (y, 1);
    mixHallFeed (y, dL, dR);

    // Two long basins; an inverted loop rings only the odd modes.
    const float sign = position == 0 ? 1.0f : -1.0f;
    const float condensation = std::clamp (params.macroScale[2] * 0.16f, 0.0f, 0.5f);
    float basin[2];
    readDampedLines<2> (8, algo.basinLength, basin);
    const float basinA = basin[0];
    const float basinB = basin[1];
    const bool tuned = position == 2;
    const float allpassDelay[2] = { (tuned ? 0.0007f : 0.0073f) * rate, (tuned ? 0.0009f : 0.0091f) * rate };
    float allpassRead[2];
    readCubicLanes<2> (shortLines.data() + 4, allpassDelay, allpassRead);
    const float allpassA = shortLines[4].processAllpassWithRead (basinA, allpassRead[0], 0.42f);
    const float allpassB = shortLines[5].processAllpassWithRead (basinB, allpassRead[1], 0.42f);
    longLines[8].write (softKneeClip (allpassA * sign * algo.basinGain[0] + condensation * hallL, 2.0f));
    longLines[9].write (softKneeClip (allpassB * sign * algo.basinGain[1] + condensation * hallR, 2.0f));

    // Swings 0.55 radians either side of a quarter of pi. At the centre both basins have a gain of
    // 1; at one end the left is about 1.37 and the right about 0.33, so the level sloshes from
    // side to side.
    const float alpha = 0.55f * std::sin (twoPi * advancePhase (algo.seichePhase, sloshRate[position] / rate)) + 0.785398f;
    lateL = std::cos (alpha) * 1.4142f * basinA * basinLevel[position] + 0.8f * hallL;
    lateR = std::sin (alpha) * 1.4142f * basinB * basinLevel[position] + 0.8f * hallR;
}
