// The second bank's swept and mirrored halls: the glymphatic tide (a slow wave that grows while
// the input rests) and the time reflection hall (tempo-locked backwards replays of the tail).

#include "secondbank/NovaAlgorithmHelpers.h"
#include "secondbank/NovaBankEngine.h"

#include <algorithm>
#include <cmath>

using namespace novaalgo;

//==============================================================================
void NovaBankEngine::setupGlymphaticTide() noexcept
{
    // Line lengths before scaling: position 0 shortens them to 37 to 92 ms, position 2 stretches
    // them to 63 to 158 ms.
    static constexpr float lineMs[8] = { 43.7f, 51.1f, 59.3f, 67.9f, 77.3f, 86.9f, 97.1f, 108.7f };
    static constexpr float sizeByPosition[3] = { 0.85f, 1.15f, 1.45f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    // 6200 Hz is also the centre of the sweep in tideLoops, which does its own damping, so the two
    // figures belong together.
    for (int i = 0; i < 8; ++i)
        setupNovaLine (i, sizeByPosition[position] * lineMs[i] * 0.001f * rate, std::min (6200.0f, 0.45f * rate), 24.0f);
    compensateDamping (0, 8);
}

namespace
{
// The tide's input diffusion: left and right delays (s), stage gains, early level.
constexpr HallDiffusion tideDiffusion { { 0.0047f, 0.0113f }, { 0.0061f, 0.0149f }, 0.62f, 0.55f, 0.55f };
} // namespace

void NovaBankEngine::processGlymphaticTide (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                            float* lateR, int n) noexcept
{
    // Goes sample by sample because tideLoops moves its read delays every sample and writes the
    // long lines itself; only the diffusion runs in batches.
    runHallBySample<&NovaBankEngine::tideLoops> (tideDiffusion, inL, inR, earlyL, earlyR, lateL, lateR, n);
}

void NovaBankEngine::tideLoops (float inL, float inR, float dL, float dR, float& lateL, float& lateR) noexcept
{
    static constexpr float tideRate[3] = { 0.33f, 0.2f, 0.125f };
    static constexpr float tideDepth[3] = { 0.45f, 0.8f, 1.0f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;

    // The tide only rises once the input has rested for a while.
    const float level = std::abs (inL) + std::abs (inR);
    // Rises over about 100 samples and falls over about 2500. From a level of 1, silence takes
    // about 13800 samples to reach the 0.004 threshold.
    algo.tideLevel += (level - algo.tideLevel) * (level > algo.tideLevel ? 0.01f : 0.0004f);
    const bool playing = algo.tideLevel > 0.004f;
    // Nears 1 with a 1.6 s time constant in silence and drops with 0.25 s once input returns, so
    // playing pushes the tide back faster than it grew.
    algo.tideRest += ((playing ? 0.0f : 1.0f) - algo.tideRest) / ((playing ? 0.25f : 1.6f) * rate);

    // One phase drives three waves: w0 swings the drift depth, w1 follows 0.6 rad later for the
    // cutoff, and w2 another 0.6 rad later, positive half only, for the extra loss.
    const float theta = twoPi * advancePhase (algo.tidePhase, tideRate[position] * params.macroScale[0] / rate);
    const float w0 = std::sin (theta);
    const float w1 = -std::sin (theta - 0.6f);
    const float w2 = std::max (std::sin (theta - 1.2f), 0.0f);

    const float depth = algo.tideRest * tideDepth[position] * std::clamp (params.macroScale[1], 0.0f, 1.5f);

    // At depth 1 the cutoff swings 1.4 octaves either way, about 2350 to 16360 Hz, limited to 0.45
    // of the sample rate.
    const float cutoff = std::clamp (6200.0f * std::exp2 (1.4f * depth * w1), 300.0f, 0.45f * rate);
    const float sweptCoefficient = 1.0f - std::exp (-twoPi * cutoff / rate);

    // Extra loop loss around the crest of w2. The cap of 0.06 means keep never cuts a feedback
    // gain by more than 6 percent.
    const float flush = std::clamp (params.macroScale[2] * 0.014f * depth * w2 * w2 * (position == 2 ? 1.25f : 1.0f), 0.0f, 0.06f);
    const float keep = 1.0f - flush;

    // With no tide the drift is still 1.2 samples times rateRatio; at depth 1 and the top of w0 it
    // reaches 10.2.
    const float driftDepth = ((w0 * 0.5f + 0.5f) * (depth * 9.0f) + 1.2f) * rateRatio;
    const float e = std::sin (twoPi * advancePhase (algo.tideDriftPhase, 0.29f / rate));

    float delays[8];
    for (int i = 0; i < 8; ++i)
    {
        // Neighbouring lines drift in opposite directions, by weights from 0.7 to 1.26, so the
        // network's total length changes little.
        const float drift = (0.08f * static_cast<float> (i) + 0.7f) * ((i & 1) != 0 ? e : -e) * driftDepth;
        delays[i] = delayLength[static_cast<size_t> (i)] + drift;
    }
    float y[8];
    readCubicLanes<8> (longLines.data(), delays, y);
    for (int i = 0; i < 8; ++i)
    {
        // The damping coefficient changes every sample, so the low-pass keeps its own states here
        // instead of going through dampLines.
        float& state = algo.tideDampState[i];
        state += sweptCoefficient * (y[i] - state);
        y[i] = onePoleLowCut (lowCutFilters[static_cast<size_t> (i)], state);
    }

    // Tap before feedHallLines, which mixes y in place.
    float outL = networkTap (y, 0);
    float outR = networkTap (y, 1);
    if (position == 2)
        rotateStereo (outL, outR, 0.6f * depth * w1);
    lateL = outL;
    lateR = outR;

    feedHallLines (y, dL, dR, keep);
}

//==============================================================================
void NovaBankEngine::setupTimeReflectionHall() noexcept
{
    static constexpr float lineMs[8] = { 39.1f, 45.7f, 53.3f, 61.1f, 69.7f, 79.1f, 89.3f, 99.7f };
    static constexpr float mirrorBeats[7] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f };
    static constexpr float beatScale[3] = { 1.0f, 2.0f, 0.125f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    const float size = position == 1 ? 1.3f : 1.0f;
    const float damping = std::min (position == 1 ? 6200.0f : 7600.0f, 0.45f * rate);
    for (int i = 0; i < 8; ++i)
        setupNovaLine (i, size * lineMs[i] * 0.001f * rate, damping, 24.0f);
    compensateDamping (0, 8);

    // Filters 16 and 17 lie beyond the eight loop lines; mirrorHallLoops uses them to split the
    // left and right mirrors at 1400 Hz.
    dampingFilters[16].setCutoff (1400.0f, rate);
    dampingFilters[17].setCutoff (1400.0f, rate);

    // macro 0.5 gives step 3, one beat; position 1 doubles it, so at 120 bpm a mirror lasts 1 s.
    const float beats = mirrorBeats[macroStep (params.macro[0], 6)] * beatScale[position];
    const double seconds = static_cast<double> (beats) * 60.0 / std::max (params.bpm, 20.0);
    // Mirrors are read up to twice this length back, so the 1.15 s ceiling means up to about 2.3 s
    // of history.
    algo.mirrorLength = std::clamp (static_cast<float> (seconds * rate), 0.03f * rate, 1.15f * rate);
}

namespace
{
// The mirror hall's input diffusion: left and right delays (s), stage gains, early level.
constexpr HallDiffusion mirrorHallDiffusion { { 0.0053f, 0.0127f }, { 0.0071f, 0.0163f }, 0.6f, 0.5f, 0.5f };
} // namespace

void NovaBankEngine::processTimeReflectionHall (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                                float* lateR, int n) noexcept
{
    runHallWithLoopRuns<&NovaBankEngine::mirrorHallLoops> (mirrorHallDiffusion, inL, inR, earlyL, earlyR, lateL, lateR, n);
}

void NovaBankEngine::mirrorHallLoops (float inL, float inR, float dL, float dR, float* y, float& lateL, float& lateR) noexcept
{
    static constexpr float mirrorLevel[3] = { 0.55f, 0.75f, 0.6f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;

    const float tailL = networkTap (y, 0);
    const float tailR = networkTap (y, 1);
    // History records the network taps alone; mirrors enter it only through what is fed back into
    // the loops.
    historyLines[0].write (tailL);
    historyLines[1].write (tailR);

    // Two windows, half a mirror apart, each replaying the recent tail backwards.
    const float length = algo.mirrorLength;
    algo.mirrorTimer += 1.0f;
    // A window starts every half length and lasts a full one, so the two overlap with sine weights
    // a quarter cycle apart, whose squares sum to 1.
    if (algo.mirrorTimer >= 0.5f * length)
    {
        algo.mirrorTimer = 0.0f;
        algo.mirrorCounter[algo.mirrorNext & 1] = 0.0f;
        algo.mirrorNext = (algo.mirrorNext & 1) ^ 1;
    }
    float mirrorL = 0.0f;
    float mirrorR = 0.0f;
    for (float& counter : algo.mirrorCounter)
    {
        // Finished or silenced windows, parked at 1e9 by a clear, are skipped and stop counting.
        if (! (counter < length))
            continue;
        const float weight = std::sin (counter / length * pi);
        // The delay grows by two while the write point advances by one, so the read point steps
        // back one sample each time.
        const float delay = 2.0f * counter + 1.0f;
        mirrorL += weight * historyLines[0].readCubic (delay);
        mirrorR += weight * historyLines[1].readCubic (delay);
        counter += 1.0f;
    }

    // Tilt around the split: highs are multiplied by tone, lows divided by it. A macro scale of 1
    // leaves the mirror unchanged, and the lower clamp keeps the divisor at 0.5 or more.
    const float tone = std::sqrt (std::clamp (params.macroScale[2], 0.25f, 1.75f));
    const float lowL = onePoleLow (dampingFilters[16], mirrorL);
    const float lowR = onePoleLow (dampingFilters[17], mirrorR);
    mirrorL = (mirrorL - lowL) * tone + lowL / tone;
    mirrorR = (mirrorR - lowR) * tone + lowR / tone;

    const float lambda = std::clamp (mirrorLevel[position] * params.macroScale[1], 0.0f, 1.2f);
    lateL = 0.7f * lambda * mirrorL + 0.8f * tailL;
    lateR = 0.7f * lambda * mirrorR + 0.8f * tailR;

    // Watchdog: when the tail stops decaying with no input, the mirrors feed back less.
    algo.mirrorTailEnergy += (tailL * tailL + tailR * tailR - algo.mirrorTailEnergy) / (0.05f * rate);
    const float inputLevel = std::abs (inL) + std::abs (inR);
    algo.mirrorInputLevel += (inputLevel - algo.mirrorInputLevel) * (inputLevel > algo.mirrorInputLevel ? 0.01f : 0.0005f);
    // A clear leaves the guard at 0, which here means unset and starts it at full strength.
    if (algo.mirrorGuard <= 0.0f)
        algo.mirrorGuard = 1.0f;
    const int checkInterval = std::max (1, static_cast<int> (0.1f * rate));
    if (++algo.mirrorCheckCounter >= checkInterval)
    {
        algo.mirrorCheckCounter = 0;
        // Energy expected after 0.1 s if the tail fell 60 dB in 1.5 times decaySeconds. For 2 s
        // that is 63 percent of the last reading, a margin over the nominal 50.
        const float allowed = algo.mirrorLastEnergy * std::pow (10.0f, -0.6f / (1.5f * std::max (params.decaySeconds, 0.2f)));
        // Each failed check cuts the guard by a fifth; recovery is slower, about 11 good checks
        // from 0.8 back to 1.
        if (algo.mirrorInputLevel < 0.002f && algo.mirrorLastEnergy > 1.0e-12f && algo.mirrorTailEnergy > allowed)
            algo.mirrorGuard = std::max (0.8f * algo.mirrorGuard, 0.0f);
        else
            algo.mirrorGuard = std::min (1.02f * algo.mirrorGuard + 0.002f, 1.0f);
        algo.mirrorLastEnergy = algo.mirrorTailEnergy;
    }

    householderReflect (y, 8);
    // The guard scales only what re-enters the loops, so the mirrors already mixed into lateL and
    // lateR keep their level.
    const float reinjection = std::clamp (0.16f * lambda, 0.0f, 0.3f) * algo.mirrorGuard;
    for (int i = 0; i < 8; ++i)
    {
        const float injection = (i & 1) == 0 ? reinjection * mirrorL + dL : reinjection * mirrorR + dR;
        // y is left holding the new line inputs; runHallLoops stores them and writes the whole run
        // to the long lines afterwards.
        y[i] = softKneeClip (y[i] * feedbackGain[static_cast<size_t> (i)] + hallInputWeight (i) * injection, 2.4f);
    }
}
