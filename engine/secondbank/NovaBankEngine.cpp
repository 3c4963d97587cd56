/*
 * Runs one of eleven stereo algorithms at a time over a shared set of delay lines, filters and
 * clouds, giving separate early and late outputs. prepare sizes the memory, and setParameters then
 * has to run for each block before its audio, since it cleans the values, picks the algorithm and
 * recomputes its settings. A change of algorithm is shared between two sides: the process methods
 * fade the old sound out, setParameters clears the memory in slices while the output is silent,
 * and the process methods fade the new one in. switchState, the two fade gains and the clearing
 * position carry that hand-over between calls.
 */
#include "secondbank/NovaBankEngine.h"

#include "primitives/DspPrimitives.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float fadeSeconds = 0.015f;

// Keeps a block from an outside caller inside the ranges the algorithms index with.
NovaParams normalised (const NovaParams& in) noexcept
{
    NovaParams p = in;
    if (p.algorithm < 0 || p.algorithm > 10)
        p.algorithm = 10; // anything outside the bank runs its last algorithm
    p.position = std::clamp (p.position, 0, 2);
    // The finite test has to come before std::max, which would hand a NaN or an infinity straight
    // through.
    if (! std::isfinite (p.sampleRate))
        p.sampleRate = 48000.0f;
    p.sampleRate = std::max (p.sampleRate, 8000.0f);
    if (! std::isfinite (p.decaySeconds))
        p.decaySeconds = 4.0f;
    if (! std::isfinite (p.decayAmount))
        p.decayAmount = 0.5f;
    p.decayAmount = std::clamp (p.decayAmount, 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k)
    {
        const float m = std::isfinite (p.macro[static_cast<std::size_t> (k)]) ? p.macro[static_cast<std::size_t> (k)] : 0.5f;
        p.macro[static_cast<std::size_t> (k)] = std::clamp (m, 0.0f, 1.0f);
        const float s = std::isfinite (p.macroScale[static_cast<std::size_t> (k)]) ? p.macroScale[static_cast<std::size_t> (k)] : 1.0f;
        p.macroScale[static_cast<std::size_t> (k)] = std::clamp (s, 0.25f, 1.75f);
    }
    if (! std::isfinite (p.bpm) || p.bpm <= 0.0)
        p.bpm = 120.0;
    return p;
}

int lineSizeFor (double rate, double seconds) noexcept
{
    // The cast drops any fraction and the 8 adds headroom: 48000 Hz for 1.25 s gives 60008
    // samples.
    return 8 + static_cast<int> (rate * seconds);
}
} // namespace

NovaBankEngine::NovaBankEngine() = default;
NovaBankEngine::~NovaBankEngine() = default;

// Maps one running index over the three groups in the order long, short, history, so that reset
// and clearLinesStep can walk all lines with a single counter. An index below zero lands on the
// first long line and one past the end on the last history line.
PowerOfTwoDelayLine& NovaBankEngine::lineAt (int index) noexcept
{
    if (index < numLongLines)
        return longLines[static_cast<std::size_t> (std::max (index, 0))];
    if (index < numLongLines + numShortLines)
        return shortLines[static_cast<std::size_t> (index - numLongLines)];
    return historyLines[static_cast<std::size_t> (std::min (index - numLongLines - numShortLines, numHistoryLines - 1))];
}

void NovaBankEngine::prepare (double maxSampleRate)
{
    // Sizes are never worked out for less than 48 kHz. setParameters does not resize anything, so
    // the rate passed here must cover the highest one that will be played.
    const double rate = std::isfinite (maxSampleRate) ? std::max (maxSampleRate, 48000.0) : 48000.0;
    for (auto& line : longLines)
        line.setSize (lineSizeFor (rate, 1.25));
    for (auto& line : shortLines)
        line.setSize (lineSizeFor (rate, 0.12));
    for (auto& line : historyLines)
        line.setSize (lineSizeFor (rate, 2.5));

    setupPulsarGeometry();

    // Nearest integer, halves to even.
    cloudOrderBoost = std::clamp (static_cast<int> (std::nearbyint (std::log2 (rate / 48000.0))), 0, 3);
    // Each doubling of the rate above 48 kHz raises the first argument by one: 96 kHz gives a
    // boost of 1, so 13, 15 and 16.
    clouds[0].init (12 + cloudOrderBoost, 0x2545F491u);
    clouds[1].init (14 + cloudOrderBoost, 0x9E3779B9u);
    clouds[2].init (15 + cloudOrderBoost, 0x7F4A7C15u);

    // A real boost is 0 to 3 and a cleaned rate is at least 8000, so -1 matches neither and marks
    // the cached values as stale.
    cloudCachedBoost = -1;
    cloudCachedRate = -1.0f;
    cloudCachedParams.fill (-1.0f);
    reset();
}

// Clears all memory in one go, unlike the sliced clearing of a switch. With currentAlgorithm back
// at -1, the next setParameters adopts its algorithm directly, with no fade-out or clearing first.
void NovaBankEngine::reset() noexcept
{
    for (int i = 0; i < numLines; ++i)
        lineAt (i).clear();
    for (auto& cloud : clouds)
        cloud.clear();
    clearStates();
    clearIndex = -1;
    clearOffset = 0;
    fadeOutGain = 1.0f;
    fadeInGain = 1.0f;
    switchState = stateRunning;
    currentAlgorithm = -1;
}

void NovaBankEngine::goIdle() noexcept
{
    // Does nothing before an algorithm is chosen. The silent test keeps a repeated call from
    // restarting a clearing that is already under way.
    if (currentAlgorithm >= 0 && switchState != stateSilent)
    {
        switchState = stateSilent;
        fadeOutGain = 0.0f;
        // The output stops at once, without a fade. The clearing itself advances in later
        // setParameters calls, which then fade the requested algorithm in.
        clearIndex = 0;
        clearOffset = 0;
    }
}

void NovaBankEngine::clearStates() noexcept
{
    for (auto& f : dampingFilters)
        f.state = 0.0f;
    for (auto& f : lowCutFilters)
        f.state = 0.0f;
    clearAlgorithmStates();
}

// Scales the clearing work with the length of the block: 512 samples at 48 kHz allow 2133333
// samples to be cleared. The lower limit guarantees progress even for a block of zero samples, and
// limiting in double before the cast keeps a huge block from overflowing int.
int NovaBankEngine::clearBudget (int numSamples, float rate) noexcept
{
    const double r = rate > 8000.0f ? static_cast<double> (rate) : 8000.0; // NaN takes the floor
    const double budget = std::trunc (static_cast<double> (numSamples) / r * 2.0e8);
    return static_cast<int> (std::clamp (budget, 16384.0, 4194304.0));
}

// Clears a slice of the memory and returns true once all is done. clearIndex and clearOffset
// remember the place between calls: below numLines they point into a delay line, from numLines on
// the clouds are being cleared, and -1 means finished.
bool NovaBankEngine::clearLinesStep (int numSamples, float rate) noexcept
{
    if (clearIndex < 0)
        return true; // nothing under way: everything is clear

    int budget = clearBudget (numSamples, rate);

    // currentAlgorithm is still the outgoing one here, so this asks what was written before the
    // switch, not what comes next.
    if (currentAlgorithm == kilonovaIndex)
        clearIndex = std::max (clearIndex, numLines); // that algorithm writes no lines

    while (clearIndex >= 0)
    {
        if (clearIndex >= numLines)
        {
            // An early return leaves clearIndex where it is, so the next call comes straight back
            // to the clouds.
            for (auto& cloud : clouds)
                if (! cloud.clearStep (budget))
                    return false;
            clearIndex = -1;
            clearOffset = 0;
            return true;
        }

        if (budget <= 0)
            return false;

        auto& line = lineAt (clearIndex);
        const int n = line.size();
        if (clearOffset == 0 && n <= budget)
        {
            line.clear();
            budget -= n;
            ++clearIndex;
            continue;
        }

        // A line larger than the remaining budget is zeroed in pieces. With a budget of 16384, a
        // line of 65536 samples takes four calls, clearOffset moving on by 16384 each time.
        const int count = std::min (n - clearOffset, budget);
        std::fill_n (line.buffer.begin() + clearOffset, count, 0.0f);
        clearOffset += count;
        budget -= count;
        if (clearOffset >= n)
        {
            clearOffset = 0;
            ++clearIndex;
        }
    }
    return false;
}

// Raises each line's feedback gain to make up for what its damping filter takes away at 1 kHz, so
// damping shortens the highs without also shortening the middle. It changes the gains in place, so
// they must be set afresh before each call or the correction adds up.
void NovaBankEngine::compensateDamping (int first, int count) noexcept
{
    // Only the sixteen network lines carry a feedback gain.
    const int begin = std::max (first, 0);
    const int end = std::min (first + std::max (count, 0), static_cast<int> (feedbackGain.size()));
    const float w = 6283.1855f / sampleRate;
    const float cw = std::cos (w);
    const float sw = std::sin (w);
    for (int i = begin; i < end; ++i)
    {
        // a / m is the magnitude at 1 kHz of a one-pole low-pass with coefficient a. For a = 0.5
        // at 48 kHz, m is about 0.5085 and the ratio 0.983, so a gain of 0.9 becomes about 0.915.
        // The cap keeps the gain below one when the correction is large.
        const float a = dampingFilters[static_cast<std::size_t> (i)].coefficient;
        const float re = 1.0f - cw * (1.0f - a);
        const float im = sw * (1.0f - a);
        const float m = std::max (std::sqrt (im * im + re * re), 1.0e-6f);
        auto& g = feedbackGain[static_cast<std::size_t> (i)];
        g = std::min (g / (a / m), 0.9995f);
    }
}

// Takes in one block's values and advances the switch. A change that arrives during a fade-out or
// while silent needs no action of its own: the algorithm adopted is the one requested when
// clearing finishes, so going from 0 to 3 and quickly on to 5 lands on 5.
void NovaBankEngine::setParameters (const NovaParams& incoming) noexcept
{
    const NovaParams p = normalised (incoming);

    if (p.algorithm != currentAlgorithm || p.position != currentPosition)
    {
        if (currentAlgorithm < 0)
        {
            currentAlgorithm = p.algorithm;
            currentPosition = p.position;
            fadeOutGain = 1.0f;
            if (p.startImmediately)
            {
                fadeInGain = 1.0f;
                switchState = stateRunning;
            }
            else
            {
                fadeInGain = 0.0f;
                switchState = stateFadingIn;
            }
        }
        else if (p.algorithm == kilonovaIndex && currentAlgorithm == kilonovaIndex && switchState == stateRunning)
        {
            currentPosition = p.position; // the clouds change character without a fade
        }
        else if (switchState == stateRunning || switchState == stateFadingIn)
        {
            // fadeInGain is left alone, so a fade-in cut short holds its level while the output
            // fades out, and nothing jumps.
            switchState = stateFadingOut;
            fadeOutGain = 1.0f;
        }
    }

    // The state test comes first, so memory is cleared only while the output is silent and no
    // algorithm is reading it.
    if (switchState == stateSilent && clearLinesStep (p.numSamples, p.sampleRate))
    {
        clearStates();
        currentAlgorithm = p.algorithm;
        currentPosition = p.position;
        switchState = stateFadingIn;
        fadeOutGain = 1.0f;
        fadeInGain = 0.0f;
    }

    params = p;
    if (currentAlgorithm >= 0)
    {
        // Until the switch completes, the outgoing algorithm keeps running under its own index and
        // position, while the other values already follow the new block.
        params.algorithm = currentAlgorithm;
        params.position = currentPosition;
    }
    sampleRate = p.sampleRate;
    rateRatio = sampleRate / 48000.0f;
    // At 48 kHz the fade covers 720 samples, so each step is 1/720. This and the rate must be set
    // before the setup call below, as compensateDamping reads sampleRate.
    fadeStep = 1.0f / (sampleRate * fadeSeconds);

    updateAlgorithmParameters();
}

void NovaBankEngine::updateAlgorithmParameters() noexcept
{
    switch (params.algorithm)
    {
        case 0: setupHatMonotileRoom(); break;
        case 1: setupRainbowMetamaterial(); break;
        case 2: setupAcousticBlackHole(); break;
        case 3: setupGlymphaticTide(); break;
        case 4: setupTimeReflectionHall(); break;
        case 5: setupCrystalSponge(); break;
        case 6: setupPulsarTimingArray(); break;
        case 7: setupSpectralClouds(); break;
        case 8: setupTregToleranceHall(); break;
        case 9: setupQuantumWells(); break;
        default: setupFjordSeiche(); break;
    }
}

NovaBankEngine::AlgorithmStep NovaBankEngine::algorithmStepFor (int algorithm) noexcept
{
    switch (algorithm)
    {
        case 7: return &NovaBankEngine::processKilonovaAfterglow;
        default: return nullptr;
    }
}

// Covers the algorithms that process a whole stretch per call; index 7 returns null here and goes
// through algorithmStepFor. Each index must appear in one of the two tables, because runAlgorithm
// calls the step pointer without testing it.
NovaBankEngine::AlgorithmRun NovaBankEngine::algorithmRunFor (int algorithm) noexcept
{
    switch (algorithm)
    {
        case 0: return &NovaBankEngine::processHatMonotileRoom;
        case 1: return &NovaBankEngine::processRainbowMetamaterial;
        case 2: return &NovaBankEngine::processAcousticBlackHole;
        case 3: return &NovaBankEngine::processGlymphaticTide;
        case 4: return &NovaBankEngine::processTimeReflectionHall;
        case 5: return &NovaBankEngine::processCrystalSponge;
        case 6: return &NovaBankEngine::processPulsarTimingArray;
        case 8: return &NovaBankEngine::processTregToleranceHall;
        case 9: return &NovaBankEngine::processQuantumWells;
        case 10: return &NovaBankEngine::processFjordSeiche;
        default: return nullptr;
    }
}

void NovaBankEngine::runAlgorithm (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                   float* lateR, int n) noexcept
{
    if (const AlgorithmRun run = algorithmRunFor (params.algorithm))
    {
        (this->*run) (inL, inR, earlyL, earlyR, lateL, lateR, n);
        return;
    }
    const AlgorithmStep step = algorithmStepFor (params.algorithm);
    for (int i = 0; i < n; ++i)
        (this->*step) (inL[i], inR[i], earlyL[i], earlyR[i], lateL[i], lateR[i]);
}

void NovaBankEngine::processSample (float inL, float inR, float* earlyL, float* earlyR, float* lateL, float* lateR) noexcept
{
    float eL = 0.0f, eR = 0.0f, lL = 0.0f, lR = 0.0f;

    // Silent while clearing, and before any block has named an algorithm.
    if (switchState != stateSilent && currentAlgorithm >= 0)
    {
        if (fadeInGain < 1.0f)
        {
            if (switchState == stateFadingIn)
            {
                // Stepping before use gives the first sample a small gain instead of zero.
                fadeInGain += fadeStep;
                if (fadeInGain >= 1.0f)
                {
                    fadeInGain = 1.0f;
                    switchState = stateRunning;
                }
            }
            // The fade-in scales the input, so the cleared network fills gradually, whereas the
            // fade-out scales the outputs and so takes the ringing tail down too.
            inL *= fadeInGain;
            inR *= fadeInGain;
        }

        runAlgorithm (&inL, &inR, &eL, &eR, &lL, &lR, 1);

        if (switchState == stateFadingOut)
        {
            fadeOutGain -= fadeStep;
            if (fadeOutGain <= 0.0f)
            {
                fadeOutGain = 0.0f;
                switchState = stateSilent;
                // This only marks where clearing starts. The work is left to setParameters, so a
                // switch stays silent until further blocks arrive there.
                clearIndex = 0;
                clearOffset = 0;
            }
        }
        eL *= fadeOutGain;
        eR *= fadeOutGain;
        lL *= fadeOutGain;
        lR *= fadeOutGain;
    }

    *earlyL = sanitizeSample (eL);
    *earlyR = sanitizeSample (eR);
    *lateL = sanitizeSample (lL);
    *lateR = sanitizeSample (lR);
}

void NovaBankEngine::processStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                     float* lateR, int n) noexcept
{
    // Running at full gain, no fade can start or end inside the stretch (only a block's parameters
    // start one), so the fade steps drop out: multiplying by the unit gains changed nothing.
    const bool steady = switchState == stateRunning && currentAlgorithm >= 0 && fadeInGain >= 1.0f
                        && vesmer::exactlyEqual (fadeOutGain, 1.0f);
    if (! steady)
    {
        // Handles fades, silence and the time before the first setParameters. If a fade-in
        // completes partway, the rest of the stretch still runs sample by sample and the faster
        // path is taken from the next call.
        for (int i = 0; i < n; ++i)
            processSample (inL[i], inR[i], earlyL + i, earlyR + i, lateL + i, lateR + i);
        return;
    }

    runAlgorithm (inL, inR, earlyL, earlyR, lateL, lateR, n);

    // The outputs' guard, as one vector step per output over the stretch.
    for (float* out : { earlyL, earlyR, lateL, lateR })
        for (int i = 0; i < n; ++i)
            out[i] = sanitizeSampleLane (out[i]);
}
