/*
 * Runs the whole reverb for a stereo block in place: input, FX slots and gates, preamp, pre-delay,
 * the chosen algorithm, filters, width, panners, soft clip, ducker and output mix. Each block
 * first turns its arguments into values in the shared `block` member, then the samples run through
 * one of three paths that differ in how many samples a stage takes at once. Algorithm changes pass
 * through a small state machine that fades out, clears the delay lines within a budget per block,
 * and fades in. prepare must come before the first block, because it sizes the delay lines.
 */
#include "ReverbEngine.h"

#include "AlgorithmCatalogue.h"
#include "channel/FloatSaturation.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPiF = 6.283185307179586f;

// A line of t seconds at rate r: never shorter than 512 samples; sizes worked out in double.
int32_t lineSamples (double rate, double seconds) noexcept
{
    // The 16 extra samples leave room beyond the nominal time: 2.5 s at 48 kHz gives 120000 + 16 =
    // 120016.
    return std::max<int32_t> (512, 16 + static_cast<int32_t> (std::trunc (rate * seconds)));
}

inline float moveToward (float value, float target, float step) noexcept
{
    // The min and max make the value land exactly on its target instead of stepping past it: 0.95
    // with a step of 0.1 toward 1 gives 1. Callers rely on that, as they test the gate mix against
    // 0 and the panner engagement for exact equality.
    if (value < target)
        return std::min (value + step, target);
    return std::max (value - step, target);
}

// One-pole steps of the output filters, whose coefficients are set once per block: processLowPass
// and processHighPass without their per-sample check for a new frequency.
inline float lowPassStep (OnePoleFilter& f, float x) noexcept
{
    // Reads f.coefficient as it stands, so prepareLevels must have set it for this block's cut-off
    // and sample rate.
    return f.stepLowPass (sanitizeSample (x), f.coefficient);
}

inline float highPassStep (OnePoleFilter& f, float x) noexcept
{
    // The subtraction uses the input without the +-8 clamp, while the low-pass inside is fed the
    // clamped value. A non-finite input counts as 0 in both, so it cannot enter the filter state.
    const float direct = std::isfinite (x) ? x : 0.0f;
    return direct - lowPassStep (f, x);
}

// sqrt ((l^2 + r^2) / 2) of each of n sample pairs, four at a time.
void pairLevels (const float* left, const float* right, int n, float* level) noexcept
{
    // A pair of 0.6 and 0.8 gives sqrt ((0.36 + 0.64) / 2), about 0.707. The scalar loop below
    // takes the remaining one to three samples, and the whole job when n is 1, as on the
    // sample-by-sample path.
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const FloatLanes l = FloatLanes::load (left + i);
        const FloatLanes r = FloatLanes::load (right + i);
        sqrt ((l * l + r * r) * FloatLanes::splat (0.5f)).store (level + i);
    }
    for (; i < n; ++i)
        level[i] = std::sqrt ((left[i] * left[i] + right[i] * right[i]) * 0.5f);
}

// One sample of a panner at knob position (x, y, z) plus an FX orbit's offset, blended into the
// pair by how far the panner is engaged.
inline void panEngaged (Panner3D& panner, float engage, float& a, float& b, float x, float y, float z,
                        const float (&offset)[3]) noexcept
{
    // The panner works on copies, so the unpanned pair is still there to blend with. The sum of
    // knob and orbit offset is clamped to +-1, so a strong orbit around an off-centre knob
    // flattens at the edge instead of leaving the panner's range.
    float pL = a, pR = b;
    panner.processSample (pL, pR, std::clamp (x + offset[0], -1.0f, 1.0f), std::clamp (y + offset[1], -1.0f, 1.0f),
                          std::clamp (z + offset[2], -1.0f, 1.0f));
    // Full engagement takes the panner's output directly; below that the pair moves linearly, so
    // 0.25 gives three quarters unpanned and one quarter panned.
    if (engage >= 1.0f)
    {
        a = pL;
        b = pR;
    }
    else
    {
        a += engage * (pL - a);
        b += engage * (pR - b);
    }
}
} // namespace

//==============================================================================
ReverbEngine::ReverbEngine() noexcept = default;

// Sizes every delay line for the highest rate to be used and leaves the engine as after reset.
// setSampleRate does not resize anything, so a later rate should stay within the one given here.
// Sizing may allocate, which makes this a call for set-up time and not for the audio thread.
void ReverbEngine::prepare (double maxSampleRate)
{
    // Marks the smoothers as unstarted, so prepareLevels cannot treat an old value that happens to
    // match a target as settled.
    for (auto& s : smoothers)
        s.initialised = false;

    const double r = std::max (maxSampleRate, 48000.0);
    predelayLeft.setSize (lineSamples (r, 2.5));
    predelayRight.setSize (lineSamples (r, 2.5));
    for (auto& line : earlyLines)
        line.setSize (lineSamples (r, 0.55));
    for (auto& line : diffuserLines)
        line.setSize (lineSamples (r, 0.35));
    for (auto& line : tankLines)
        line.setSize (lineSamples (r, 1.1));

    wetPanner.prepare (r);
    dryPanner.prepare (r);
    fxSlots[0].prepare (r);
    fxSlots[1].prepare (r);

    preamp.setDualMono (false);
    preamp.sampleRate = std::max (r, 8000.0);
    preamp.resetState();

    novaBank.prepare (r);

    // The rate has to be in place before reset, and both have to follow the sizing above, since
    // reset clears the lines at their new length.
    setSampleRate (r);
    reset();
}

// Switches rate without touching memory or sound state. Most values that depend on the rate are
// worked out anew from sampleRate at the start of each block, and the second bank receives it with
// its block parameters, so nothing more needs to be recalculated here. The engine and the preamp
// hold the rate at 8000 or more; panners and slots are given it as it comes.
void ReverbEngine::setSampleRate (double rate) noexcept
{
    sampleRate = std::max (rate, 8000.0);
    wetPanner.setSampleRate (rate);
    dryPanner.setSampleRate (rate);
    fxSlots[0].setSampleRate (rate);
    fxSlots[1].setSampleRate (rate);
    preamp.sampleRate = std::max (rate, 8000.0);
}

// Clears all lines in one go, without the per-block budget that reinitialiseStep keeps to, so its
// cost grows with the length of the lines. Afterwards no algorithm is current and no switch is
// under way; the next block is then a cold start that plays its algorithm at once, without a fade.
void ReverbEngine::reset() noexcept
{
    predelayLeft.clear();
    predelayRight.clear();
    for (auto& line : earlyLines)
        line.clear();
    for (auto& line : diffuserLines)
        line.clear();
    for (auto& line : tankLines)
        line.clear();

    fxSlots[0].reset();
    fxSlots[1].reset();
    novaBank.reset();

    resetState();

    for (int k = 0; k < 2; ++k)
    {
        // With nothing sounding, a slot takes its requested placement directly; the fade, wait and
        // fade-in of updateFxPlacement are for slots that can be heard.
        activeFxTarget[k] = std::clamp (fxTarget[k], 0, 2);
        placementState[k] = 0;
        placementGain[k] = 1.0f;
        gates[k].reset();
        gateMix[k] = 0.0f;
    }

    // Minus one stands for undecided. The first call of panSample that gets past its resting test
    // jumps to 0 or 1 instead of fading from a position nobody heard.
    wetPannerEngage = -1.0f;
    dryPannerEngage = -1.0f;
    studioClassicsPrepared = false;
    switchState = 0;
    fadeInGain = 1.0f;
    fadeOutGain = 1.0f;
    currentAlgorithm = -1;
    currentPosition = 0;
    needsReinitialise = false;
}

// Resets the algorithms' small state: feedback values, filter memories, envelopes and ramps. The
// delay lines are not touched, so a caller has to clear them as well; updateAlgorithmSwitch does
// this only after clearAllLinesStep reports that they are all clear.
void ReverbEngine::resetTankState() noexcept
{
    for (auto& f : tankFeedback)
        f = 0.0f;
    // Only the memory is zeroed. The coefficient depends on frequency and rate alone and may stay.
    for (auto& f : dampingFilters)
        f.state = 0.0f;
    for (auto* bank : { &resonatorsLeft, &resonatorsRight })
        for (auto& f : bank->filters)
            f.state1 = f.state2 = 0.0f;
    for (int i = 0; i < 8; ++i)
        metric[i] = targetMetric[i] = 1.0f;
    metricCounter = 0;
    for (auto& ramp : berryRamps)
        ramp = RampAccumulator {};
    penroseFastLevel = penrosePhase = penroseSlowLevel = 0.0f;
    sharedEnvelope = sharedBlend = 0.0f;
    classicGateEnvelope = classicGateHold = 0.0f;
    hallSpin = 0.0;
    hallSegmentIndex = hallSegmentLength;
    resetFirstBankState();
}

// Adds the stages around the algorithm to resetTankState: panners, preamp, output filters, ducker
// envelopes and the preamp's level followers. Levels in the smoothers are left alone, so a
// re-initialisation does not make the dry or output gain jump.
void ReverbEngine::resetState() noexcept
{
    resetTankState();
    wetPanner.reset();
    dryPanner.reset();
    preamp.resetState();
    for (auto& f : outputFilters)
        f.state = 0.0f;
    duckFastEnvelope = duckSlowEnvelope = 0.0f;
    preampInputRms = preampOutputRms = 0.0f;
}

bool ReverbEngine::clearAllLinesStep (int& budget) noexcept
{
    // The call stands to the left of && on purpose. With the operands swapped, the first line that
    // is not yet clear would keep all later ones from being visited in this block. The budget is
    // passed by reference, so the lines draw on one common allowance.
    bool clear = true;
    for (auto& line : earlyLines)
        clear = line.clearStep (budget) && clear;
    for (auto& line : diffuserLines)
        clear = line.clearStep (budget) && clear;
    for (auto& line : tankLines)
        clear = line.clearStep (budget) && clear;
    return clear;
}

// Scales the clearing work with the time a block lasts. At 48 kHz a block of 256 samples gets
// 1066666, one of 3 samples is raised to 16384, and one of 1024 is held at 4194304. The lower
// bound also applies to an empty block, so clearing still moves forward when no samples arrive.
int ReverbEngine::clearingBudget (int numSamples, double rate) noexcept
{
    const double budget = std::trunc (static_cast<double> (std::max (numSamples, 0)) / std::max (rate, 8000.0) * 200000000.0);
    return static_cast<int> (std::clamp (budget, 16384.0, 4194304.0));
}

// Spreads a full restart over as many blocks as the clearing takes. The first call consumes the
// request, resets the small state once and enters state 4; later calls only go on clearing. It
// returns false while any line or slot still holds content, and process then outputs dry sound
// alone.
bool ReverbEngine::reinitialiseStep (int numSamples, double rate) noexcept
{
    if (needsReinitialise)
    {
        needsReinitialise = false;
        resetState();
        fxSlots[0].clearState();
        fxSlots[1].clearState();
        novaBank.goIdle();
        switchState = 4;
    }

    int budget = clearingBudget (numSamples, rate);
    bool clear = predelayLeft.clearStep (budget);
    clear = predelayRight.clearStep (budget) && clear;
    clear = clearAllLinesStep (budget) && clear;
    clear = fxSlots[0].clearStep (budget) && clear;
    clear = fxSlots[1].clearStep (budget) && clear;

    if (! clear)
        return false;

    // No algorithm is current, so updateAlgorithmSwitch adopts the requested one in this same
    // block, and state 3 with a gain of 0 fades it in. Because the state is not 0, process does
    // not count this as a cold start.
    currentAlgorithm = -1;
    switchState = 3;
    fadeInGain = 0.0f;
    fadeOutGain = 1.0f;
    return true;
}

//==============================================================================
int ReverbEngine::algorithmSwitchKey (int algorithm, int position) noexcept
{
    // Two selections with equal keys can follow each other without a fade. In cases 0 to 10 the
    // position is ignored except in case 4, which gives 36 to 38. From case 11 on, each position
    // has its own key, so case 11 gives 100 to 102, while case 18 gives 128 for all three. The
    // ranges do not overlap.
    const int c = algorithmEngineIndex[static_cast<std::size_t> (std::clamp (algorithm, 0, 21))];
    const int p = std::clamp (position, 0, 2);
    if (c <= 10)
        return c == 4 ? 36 + p : c;
    return c == 18 ? 4 * c + 56 : 4 * c + 56 + p;
}

// Moves the switch on once per block. switchState is 0 when running, 1 fading out, 2 clearing and
// 3 fading in. The result is the mode for the samples: 0 plays, 1 fades out, 2 fades in, 3 keeps
// the algorithm silent. Algorithm and position are in and out arguments: unless the result is 3
// they come back as the selection that is sounding, so the old algorithm keeps its own settings
// through its fade.
int ReverbEngine::updateAlgorithmSwitch (int& algorithm, int& position, int numSamples, double rate) noexcept
{
    const auto engineCase = [] (int a) { return algorithmEngineIndex[static_cast<std::size_t> (std::clamp (a, 0, 21))]; };

    if (switchState == 0 || switchState == 3)
    {
        if (currentAlgorithm < 0
            || algorithmSwitchKey (algorithm, position) == algorithmSwitchKey (currentAlgorithm, currentPosition))
        {
            // Reached also when the keys are equal, so a new position that needs no switch still
            // takes effect from this block on.
            currentAlgorithm = algorithm;
            currentPosition = position;
        }
        else
        {
            // A switch may begin while the previous fade-in is still running. fadeInGain then
            // stays where it is, and runAlgorithm keeps applying it to the input during the
            // fade-out, so the level does not jump.
            switchState = 1;
            fadeOutGain = 1.0f;
        }
    }

    // True in the block after the fade has reached 0. With 256-sample blocks at 48 kHz, the
    // 720-sample fade ends in the third block and the fourth comes here.
    if (switchState == 1 && ! (fadeOutGain > 0.0f))
    {
        if (currentAlgorithm >= 0 && engineCase (currentAlgorithm) >= 11)
            novaBank.goIdle();
        switchState = 2;
    }

    if (switchState == 2)
    {
        // The second bank does not use the lines cleared below, so it can start in this block with
        // both gains at 1. The selection taken is the one requested now, which may differ from the
        // one that started the fade.
        if (engineCase (algorithm) >= 11)
        {
            switchState = 0;
            fadeInGain = 1.0f;
            fadeOutGain = 1.0f;
            currentAlgorithm = algorithm;
            currentPosition = position;
        }
        else
        {
            // Clearing can take several blocks, and the state stays 2 until the last line is done.
            // Only then are the tank state reset and the fade-in armed; starting earlier would let
            // remains of the old algorithm sound through the new one.
            int budget = clearingBudget (numSamples, rate);
            if (clearAllLinesStep (budget))
            {
                resetTankState();
                switchState = 3;
                fadeInGain = 0.0f;
                fadeOutGain = 1.0f;
                currentAlgorithm = algorithm;
                currentPosition = position;
            }
        }
    }

    // While clearing, the arguments keep the requested selection and mode 3 makes runAlgorithm
    // skip the algorithm.
    if (switchState == 2)
        return 3;

    algorithm = currentAlgorithm;
    position = currentPosition;
    if (switchState == 1)
        return 1;
    if (switchState == 3)
        return 2;
    return 0;
}

//==============================================================================
void ReverbEngine::updateFxPlacement (int k, bool active) noexcept
{
    const float r = static_cast<float> (sampleRate);
    const int target = std::clamp (fxTarget[k], 0, 2);

    if (placementState[k] == 0)
    {
        if (target == activeFxTarget[k])
            return;
        // A slot that is not heard changes place at once, with no fade to wait for.
        if (! active)
        {
            activeFxTarget[k] = target;
            return;
        }
        placementState[k] = 1;
    }

    switch (placementState[k])
    {
        case 1:
            placementGain[k] -= 1.0f / (0.012f * r);
            if (placementGain[k] <= 0.0f)
            {
                // The target is read here, at the bottom of the fade, so a change made during the
                // fade-out is still honoured. One made during the wait or fade-in has to wait
                // until the state is back at 0. The slot is reset while its gain is 0, so that the
                // old place's sound does not appear in the new one.
                placementGain[k] = 0.0f;
                activeFxTarget[k] = target;
                fxSlots[k].resetForChange (fxSlots[k].runningType);
                placementWait[k] = static_cast<int32_t> (0.06 * sampleRate);
                placementState[k] = 2;
            }
            break;
        case 2:
            if (--placementWait[k] <= 0)
                placementState[k] = 3;
            break;
        case 3:
            placementGain[k] += 1.0f / (0.03f * r);
            if (placementGain[k] >= 1.0f)
            {
                placementGain[k] = 1.0f;
                placementState[k] = 0;
            }
            break;
        default:
            placementState[k] = 0;
            break;
    }
}

bool ReverbEngine::placementMoves (int k) const noexcept
{
    // Also true at rest when a new target has been set, so the sample loops know that
    // updateFxPlacement has something to start.
    return placementState[k] != 0 || std::clamp (fxTarget[k], 0, 2) != activeFxTarget[k];
}

void ReverbEngine::runSlot (int k, float inL, float inR, float& outL, float& outR) noexcept
{
    fxSlots[k].processPreparedSample (inL, inR, &outL, &outR);
}

// Runs the slots that sit at one placement: 0 is the reverb, 1 the dry path and 2 the input that
// feeds both. process uses it for 1 and 2, while mixFxIntoReverb handles 0. Each slot's output is
// added at its depth d to the input kept at 1 - 0.65 d, so full depth still leaves 0.35 of the
// input.
void ReverbEngine::processFxAtPlacement (int placement, float& left, float& right) noexcept
{
    const bool run1 = block.slotActive[0] && activeFxTarget[0] == placement;
    const bool run2 = block.slotActive[1] && activeFxTarget[1] == placement;
    if (! run1 && ! run2)
        return;

    // Taken before either slot runs. In series the second slot therefore hears the first one's mix
    // but is keyed by the signal that entered the pair.
    const float key = 0.5f * (left + right);
    const float d1 = block.effectiveDepth[0];
    const float d2 = block.effectiveDepth[1];

    if (run1)
    {
        fxSlots[0].keyInput = key;
        float a1L = 0.0f, a1R = 0.0f;
        runSlot (0, left, right, a1L, a1R);
        if (run2 && block.parallel)
        {
            fxSlots[1].keyInput = key;
            float a2L = 0.0f, a2R = 0.0f;
            runSlot (1, left, right, a2L, a2R);
            // Side by side, both slots get the same input, and the sum is scaled down as the
            // depths grow together. With both at 1 the factor is 1 / sqrt (1.85), about 0.735;
            // with either at 0 it is 1.
            const float norm = 1.0f / std::sqrt (1.0f + 0.85f * d1 * d2);
            const float keep = 1.0f - 0.65f * std::max (d1, d2);
            left = (d1 * a1L + d2 * a2L) * norm + keep * left;
            right = (d1 * a1R + d2 * a2R) * norm + keep * right;
            return;
        }
        // In series this mix is the second slot's input, so it has to be stored before the block
        // below reads it.
        left = d1 * a1L + (1.0f - 0.65f * d1) * left;
        right = d1 * a1R + (1.0f - 0.65f * d1) * right;
    }

    if (run2)
    {
        fxSlots[1].keyInput = key;
        float a2L = 0.0f, a2R = 0.0f;
        runSlot (1, left, right, a2L, a2R);
        left = d2 * a2L + (1.0f - 0.65f * d2) * left;
        right = d2 * a2R + (1.0f - 0.65f * d2) * right;
    }
}

// Applies each running gate that sits at this placement, the first before the second. A gate still
// fading out is processed too, as its depth is multiplied by gateMix.
void ReverbEngine::processGateAtPlacement (int placement, float& left, float& right) noexcept
{
    for (int s = 0; s < 2; ++s)
    {
        if (! block.gateRunning[s] || activeFxTarget[s] != placement)
            continue;
        // Style 3 listens to the signal at its own place, which another gate or slot may already
        // have changed. The other styles listen to the block's key, the sanitised input from
        // before any FX.
        const bool selfKeyed = gateStyle[s] == 3;
        const float keyL = selfKeyed ? left : block.keyL;
        const float keyR = selfKeyed ? right : block.keyR;
        const float g = gates[s].processSample (keyL, keyR, block.effectiveDepth[s] * gateMix[s]);
        left *= g;
        right *= g;
        // The meter only rises here, so a short opening within a block is not lost. A gate that is
        // merely fading out reports 0.
        const float m = block.gateRequested[s] ? gates[s].openAmount : 0.0f;
        gateOpenMeter[s] = std::max (gateOpenMeter[s], m);
    }
}

//==============================================================================
void ReverbEngine::processPreamp (float& left, float& right, int model, float drive) noexcept
{
    // One-sample form that prepares the preamp for its model and drive on each call. The block
    // paths do that once in preparePreamp and call processPreparedPreamp directly.
    if (StereoPreamp::bypasses (model, drive))
        return;
    preamp.prepare (model, drive);
    processPreparedPreamp (&left, &right, 1, model, preampScale (drive));
}

float ReverbEngine::preampScale (float drive) noexcept
{
    // Takes back part of the gain that drive adds: a drive of 0.33 gives 1 / 1.4455, about 0.69,
    // and a drive of 0 gives 1.
    return 1.0f / (1.35f * drive + 1.0f);
}

// Colours n samples in place and then brings their loudness back to that of the input. The level
// followers are members, so the match carries on smoothly across pieces and calls; the sample path
// calls this with n = 1.
void ReverbEngine::processPreparedPreamp (float* left, float* right, int n, int model, float scale) noexcept
{
    constexpr int piece = StereoPreamp::pieceLength;
    for (int start = 0; start < n; start += piece)
    {
        const int m = std::min (piece, n - start);
        float* l = left + start;
        float* r = right + start;

        // The level match follows each side pair's RMS over 12 ms, before and after the preamp.
        alignas (16) float inputLevel[piece], outputLevel[piece];
        // Has to be measured first, since the preamp overwrites the samples.
        pairLevels (l, r, m, inputLevel);
        preamp.processPreparedRun (l, r, m, model);
        for (int i = 0; i < m; ++i)
        {
            // The scale is applied before the second measurement, so the ratio corrects only what
            // the fixed scale has left over.
            l[i] *= scale;
            r[i] *= scale;
        }
        pairLevels (l, r, m, outputLevel);

        const float c = coefficients.coeff12ms;
        for (int i = 0; i < m; ++i)
        {
            preampInputRms += c * (inputLevel[i] - preampInputRms);
            // A non-finite level would otherwise stay in the follower for good, because each step
            // builds on the last.
            if (! std::isfinite (preampInputRms))
                preampInputRms = 0.0f;
            preampOutputRms += c * (outputLevel[i] - preampOutputRms);
            // Near silence the quotient of two tiny levels says nothing useful, so no correction
            // is applied below 0.0002. Above it, the limits stop the match from lifting more than
            // 2.5 times or cutting below 0.12.
            if (preampInputRms > 0.0002f && preampOutputRms > 0.0002f)
            {
                const float ratio = std::clamp (preampInputRms / preampOutputRms, 0.12f, 2.5f);
                l[i] *= ratio;
                r[i] *= ratio;
            }
        }
    }
}

//==============================================================================
float ReverbEngine::duckGainReductionDb (float over) noexcept
{
    // Gain change for a level `over` dB above the threshold, with a ratio of 6.5 to 1 and a soft
    // knee 6 dB wide. At 13 dB over it is -11 dB and at the threshold itself about -0.63 dB. The
    // curves meet at 3 dB, where both give about -2.54 dB, and the knee reaches 0 at -3 dB.
    constexpr float slope = -0.8461538f; // 1 / 6.5 - 1
    if (over > 3.0f)
        return slope * over;
    if (over > -3.0f)
        return slope * (over + 3.0f) * (over + 3.0f) / 12.0f;
    return 0.0f;
}

// Turns the ducker's knobs into clamped values and per-sample coefficients for one block. The
// exponentials are worked out in double, because at high rates the coefficients are small
// differences from 1. The slow envelope's release is 2.618 times the knob's: 115 ms gives about
// 301 ms.
DuckerBlock ReverbEngine::makeDuckerBlock (float rate, float ducking, float thresholdDb, float rangeDb,
                                           float releaseMs) noexcept
{
    DuckerBlock b;
    const double r = rate;
    const double release = std::clamp (static_cast<double> (releaseMs) * 0.001, 0.02, 2.0);
    b.amount = std::clamp (ducking, 0.0f, 1.0f);
    b.threshold = std::clamp (thresholdDb, -36.0f, -0.5f);
    b.range = std::clamp (rangeDb, 0.0f, 36.0f);
    b.rate = rate;
    b.attack = static_cast<float> (1.0 - std::exp (-1.0 / (0.0012 * r)));
    b.release = static_cast<float> (1.0 - std::exp (-1.0 / (release * r)));
    b.slowAttack = static_cast<float> (1.0 - std::exp (-1.0 / (0.038 * r)));
    b.slowRelease = static_cast<float> (1.0 - std::exp (-1.0 / (2.618034 * release * r)));
    b.referenceDecay = static_cast<float> (std::exp (-1.0 / (2.4 * r)));
    b.holdSamples = static_cast<int32_t> (std::trunc (0.018 * r));
    return b;
}

// Takes one sample of the dry pair and sets two gains, gLow and gHigh, which duckerApply later
// uses on the reverb. The level is first related to a slow reference, then followed by a fast and
// a slow envelope, and their mix is compared with the threshold. Returns the gain change in dB, 0
// or below.
float ReverbEngine::duckerDetect (const DuckerBlock& duck, float xL, float xR, float& gLow, float& gHigh) noexcept
{
    const float d = duck.amount;
    // Written as a negated comparison so that an amount that is not a number also counts as off.
    // The envelopes keep falling, so switching on later does not start from an old peak.
    if (! (d > 0.001f))
    {
        duckFastEnvelope *= 0.995f;
        duckSlowEnvelope *= 0.998f;
        duckReference = std::max (0.018f, duckReference * 0.9995f);
        duckHoldSamples = 0;
        gLow = gHigh = 1.0f;
        return 0.0f;
    }

    const float mid = 0.5f * (xL + xR);
    const float side = 0.5f * (xL - xR);
    // Filters 0 and 1 of outputFilters belong to this detector; 2 to 5 shape the reverb. The
    // high-pass at 180 Hz takes weight from the bass, and adding the second one stresses the upper
    // range.
    const float h1 = outputFilters[0].processHighPass (mid, 180.0f, duck.rate);
    const float h2 = outputFilters[1].processHighPass (h1, 1800.0f, duck.rate);
    const float level = std::abs (h1 + 0.85f * h2) + 0.35f * std::abs (side);

    // The reference follows the level upward slowly and decays toward its floor otherwise,
    // so the ducker answers changes and onsets rather than absolute loudness.
    if (duckReference < level)
        duckReference += 0.05f * (level - duckReference);
    else
        duckReference = std::max (0.018f, duckReference * duck.referenceDecay);

    // Steady sound settles near 1 whatever its loudness, and an onset rises above it, up to 2.5.
    // The floor of 0.018 keeps silence from dividing by almost nothing.
    const float rel = std::clamp (level / std::max (0.018f, duckReference), 0.0f, 2.5f);

    float fast = duckFastEnvelope;
    if (rel > fast)
    {
        fast += duck.attack * (rel - fast);
        // Each rise restarts the hold, so the release begins only after 18 ms without a new rise.
        // The slow envelope has no hold.
        duckHoldSamples = duck.holdSamples;
    }
    else if (duckHoldSamples < 1)
        fast += duck.release * (rel - fast);
    else
        --duckHoldSamples;
    duckFastEnvelope = fast;

    float slow = duckSlowEnvelope;
    slow += (rel > slow ? duck.slowAttack : duck.slowRelease) * (rel - slow);
    duckSlowEnvelope = slow;

    // q tells how far the slow envelope has caught up with the fast one. At an onset the slow one
    // is near 0, so q is 0 and the result is the fast envelope. When both are equal, k is near
    // 0.382 and the slow term, with a weight near 1, is the larger.
    const float q = std::clamp (slow / (fast + 0.001f), 0.0f, 1.0f);
    const float k = 0.382f * q;
    const float det = std::max ((1.0f - k) * fast, (k + 0.618f) * slow);

    const float levelDb = 20.0f * std::log10 (det + 0.000001f);
    // A smaller amount also moves the threshold toward 0 dB: at -18.9 dB an amount of 1 keeps
    // -18.9, while 0.5 gives about -12.8. The reduction is then scaled by the amount and limited
    // to that share of the range.
    const float over = levelDb - duck.threshold * (0.35f + 0.65f * d);
    const float gr = std::max (-d * duck.range, d * duckGainReductionDb (over));

    // The low gain is bent by a smoothstep, which deepens cuts below 0.5, while the high gain
    // takes 0.618 of the same dB. For -12 dB, g is about 0.251, gLow about 0.158 and gHigh about
    // 0.426, so the highs are ducked less.
    const float g = std::pow (10.0f, 0.05f * gr);
    gLow = g * g * (3.0f - 2.0f * g);
    gHigh = std::pow (10.0f, 0.05f * 0.618034f * gr);
    return gr;
}

void ReverbEngine::relaxIdleDucker (int numSamples) noexcept
{
    // The same per-sample steps duckerDetect takes while the ducker is off, for a whole block. Once
    // a step leaves all three where they are (decayed to zero, the reference on its floor), so do
    // all later ones: then the block has nothing to do.
    const bool resting = vesmer::exactlyEqual (duckFastEnvelope * 0.995f, duckFastEnvelope)
                         && vesmer::exactlyEqual (duckSlowEnvelope * 0.998f, duckSlowEnvelope)
                         && vesmer::exactlyEqual (std::max (0.018f, duckReference * 0.9995f), duckReference);
    // The loop runs only while some value still changes. The reference comes to rest on 0.018 and
    // the envelopes at their lowest values, after which idle blocks cost three comparisons.
    for (int i = 0; i < (resting ? 0 : numSamples); ++i)
    {
        duckFastEnvelope *= 0.995f;
        duckSlowEnvelope *= 0.998f;
        duckReference = std::max (0.018f, duckReference * 0.9995f);
    }
    duckHoldSamples = 0;
}

void ReverbEngine::duckerApply (const DuckerBlock& duck, float gLow, float gHigh, float& oL, float& oR) noexcept
{
    // Same limit as in duckerDetect, so an idle ducker leaves the reverb untouched.
    if (! (duck.amount > 0.001f))
        return;
    const float m = 0.5f * (oL + oR);
    const float s = 0.5f * (oL - oR);
    // The mid signal is split at 3200 Hz, and the high part is what remains after the low one is
    // taken off. With both gains at 1 the parts add up to the input again. The side signal is not
    // split and takes a fixed blend of the two gains.
    const float lo = duckCrossover.processLowPass (m, 3200.0f, duck.rate);
    const float mDucked = gLow * lo + gHigh * (m - lo);
    const float sDucked = s * (0.382f * gLow + 0.618f * gHigh);
    oL = mDucked + sDucked;
    oR = mDucked - sDucked;
}

//==============================================================================
void ReverbEngine::processDryOnlyBlock (float* left, float* right, int numSamples, float dryLevel, float gain,
                                        float panX, float panY, float panZ,
                                        bool panReverbOnly, bool panDryOnly) noexcept
{
    // Stands in for the full chain while the lines are being cleared. Levels are applied directly,
    // without the smoothers, and neither FX nor preamp takes part.
    const float g = std::clamp (dryLevel, 0.0f, 1.5f) * gain;
    // Panning is left out only when panReverbOnly is set alone; with both flags set, the dry sound
    // is panned. panSample decides the same way for the dry panner.
    const bool panned = panDryOnly || ! panReverbOnly;
    for (int i = 0; i < numSamples; ++i)
    {
        float l = sanitizeSample (left[i]);
        float r = sanitizeSample (right[i]);
        if (panned)
            dryPanner.processSample (l, r, panX, panY, panZ);
        left[i] = sanitizeSample (l * g);
        right[i] = sanitizeSample (r * g);
    }
}

// Processes one block in place: settle the selection, derive the block's values, run the samples,
// then store how far the fades got. coldStart is read before updateAlgorithmSwitch, which would
// already have set currentAlgorithm. Knob values may change from call to call; levels are smoothed
// and switches faded further down.
void ReverbEngine::process (float* left, float* right, int numSamples,
                            int algorithm, int position,
                            float dryLevel, float reverbLevel, float fxDepth,
                            float decay, float preDelay, float early, float late,
                            float lpHz, float hpHz,
                            int preampModel, float preampDrive, bool dualMono,
                            float width, float gain,
                            bool fxEnabled, int fxType, bool fxLfoSync, int fxLfoDiv, int fxLfoWave,
                            double bpm, float ducking,
                            float panX, float panY, float panZ,
                            float fxFeedback, float fxTune, float fxMod, float fxTone,
                            float duckThresh, float duckRange, float duckRelease,
                            float algoMod1, float algoMod2, float algoMod3,
                            bool panReverbOnly, bool panDryOnly,
                            bool fx2Enabled, int fx2Type, bool fx2LfoSync, int fx2LfoDiv, int fx2LfoWave,
                            float fx2Depth, float fx2Feedback, float fx2Tune, float fx2Mod, float fx2Tone,
                            bool fxParallel) noexcept
{
    // With a null channel or a negative length, no sample is read or written, but the block's
    // preparation still runs.
    if (left == nullptr || right == nullptr || numSamples < 0)
        numSamples = 0;

    // 1. Clamp the selection.
    algorithm = std::clamp (algorithm, 0, 21);
    position = std::clamp (position, 0, 2);

    // 2. Re-initialisation: dry sound only until every line is clear.
    if (needsReinitialise || switchState == 4)
    {
        // On success the block carries on below and starts the fade-in straight away, so the
        // reverb does not wait for another block.
        if (! reinitialiseStep (numSamples, sampleRate))
        {
            processDryOnlyBlock (left, right, numSamples, dryLevel, gain, panX, panY, panZ,
                                 panReverbOnly, panDryOnly);
            return;
        }
    }

    // 3. Cold start: nothing running and no switch under way.
    const bool coldStart = currentAlgorithm < 0 && switchState == 0;

    // 4. Algorithm switch.
    int mode = updateAlgorithmSwitch (algorithm, position, numSamples, sampleRate);
    const float r = static_cast<float> (sampleRate);
    // A fade lasts 15 ms, 720 samples at 48 kHz, in either direction.
    block.fadeStep = 1.0f / (0.015f * r);

    // 5-10. The block's values for the sample steps.
    const float macros[3] { std::clamp (algoMod1, 0.0f, 1.0f), std::clamp (algoMod2, 0.0f, 1.0f),
                            std::clamp (algoMod3, 0.0f, 1.0f) };
    // The order of these calls matters. prepareBlockValues sets the engine case that prepareBanks
    // reads, and prepareFxSlotsAndGates sets the flags, tempo and types that preparePanners and
    // advanceUnheardFxLfos depend on. The selection passed on is the one updateAlgorithmSwitch
    // returned, which during a fade-out is still the old one.
    const FirstBankBlockValues values = prepareBlockValues (algorithm, position, decay, preDelay, dualMono, macros);
    prepareDucker (ducking, duckThresh, duckRange, duckRelease, numSamples);
    prepareLevels (dryLevel, reverbLevel, gain, width, early, late, lpHz, hpHz);
    const FxSlotRequest slots[2] {
        { fxEnabled, fxType, fxLfoSync, fxLfoDiv, fxLfoWave, fxDepth, { fxFeedback, fxTune, fxMod, fxTone } },
        { fx2Enabled, fx2Type, fx2LfoSync, fx2LfoDiv, fx2LfoWave, fx2Depth, { fx2Feedback, fx2Tune, fx2Mod, fx2Tone } },
    };
    prepareFxSlotsAndGates (slots, bpm, fxParallel);
    preparePreamp (preampModel, preampDrive, dualMono);
    prepareBanks (algorithm, position, decay, values, macros, bpm, numSamples, coldStart);
    preparePanners (panX, panY, panZ, panReverbOnly, panDryOnly);
    advanceUnheardFxLfos (fx2Enabled, numSamples);

    // 11. The samples. Without FX slots, gates or FX LFOs in the audio path, nothing after the
    // width stage feeds back into the stages before it, so those later stages can run over
    // stretches of samples at once.
    if (! block.anySlotActive && ! block.anyGateRunning && ! block.lfoHeard[0] && ! block.lfoHeard[1])
    {
        processPlainSamples (left, right, numSamples, mode);
    }
    else if (! sampleBySampleOnly && reverbRunsInStretches (mode))
    {
        processFxInStretches (left, right, numSamples, mode);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // The general path. Front and back alternate for each sample, so a placement that
            // moves or a key that fades takes effect at the exact sample.
            SampleFront f = processSampleFront (left[i], right[i], mode);
            processSampleBack (f, left[i], right[i]);
        }
    }
    // Slots whose LFO ran as a bare clock in the loops get their outputs once here, for the editor
    // and the next block to read. This has to come after the last sample.
    for (int k = 0; k < 2; ++k)
        if (block.lfoClockOnly[k])
            fxSlots[k].settleLfoOutputs (block.slotLfoSync[k], block.slotLfoDivision[k], block.slotWave[k], block.bpm,
                                         numSamples);

    // The samples change mode when a fade ends: a finished fade-in arrives here as 0. Modes 1 and
    // 3 leave the state alone, since updateAlgorithmSwitch recognises the end of a fade-out by
    // fadeOutGain in the next block.
    if (mode == 0)
        switchState = 0;
    else if (mode == 2)
        switchState = 3;
}

FirstBankBlockValues ReverbEngine::prepareBlockValues (int algorithm, int position, float decay, float preDelay,
                                                      bool dualMono, const float (&macros)[3]) noexcept
{
    const float r = static_cast<float> (sampleRate);
    // Decay as 0 to 1 over the knob's span of 0.1 to 25; the default of 9.86 gives 9.76 / 24.9,
    // about 0.392.
    const float dn = std::clamp ((decay - 0.1f) / 24.9f, 0.0f, 1.0f);
    const int engineCase = algorithmEngineIndex[static_cast<std::size_t> (algorithm)];
    block.engineCase = engineCase;

    FirstBankBlockValues values;
    values.r = r;
    values.e = r / 48000.0f;
    // Each macro knob becomes a factor from 0.25 to 1.75, with 1 at the middle.
    values.M1 = 0.25f + 1.5f * macros[0];
    values.M2 = 0.25f + 1.5f * macros[1];
    values.M3 = 0.25f + 1.5f * macros[2];
    values.dn = dn;
    values.G = std::pow (1.618034f, 2.618034f * dn - 1.0f);
    // Feedback rises with decay but stays within 0.15 and 0.9925, below 1, so the gain itself
    // cannot make a loop grow. For a decay of 9.86, G is about 1.013 and the result about 0.969.
    // The 0.12 keeps the shortest decays from pushing the exponent further.
    values.fb = std::clamp (std::pow (10.0f, -0.135f * values.G / std::max (0.12f, decay)), 0.15f, 0.9925f);
    values.decay = decay;
    values.v = algorithmInfoTable[static_cast<std::size_t> (algorithm)].positionVariants[static_cast<std::size_t> (position)];
    values.position = position;

    // The limit of 2.2 s leaves room in the 2.5 s lines even for the right side, which is 0.618
    // percent longer unless both sides are to run alike.
    block.preDelay = std::clamp (r * preDelay * 0.001f, 0.0f, 2.2f * r);
    block.preDelayRight = dualMono ? block.preDelay : block.preDelay * 1.00618f;
    block.trim = algorithmOutputTrim[static_cast<std::size_t> (engineCase)];
    block.smoothing = static_cast<float> (1.0 - std::exp (-1.0 / (0.03 * sampleRate)));
    // Phase per sample: the two engine LFOs turn 0.618 and 1.618 times a second.
    block.lfoStep[0] = 0.6180339f / r;
    block.lfoStep[1] = 1.6180339f / r;
    return values;
}

void ReverbEngine::prepareDucker (float ducking, float thresholdDb, float rangeDb, float releaseMs, int numSamples) noexcept
{
    block.duck = makeDuckerBlock (static_cast<float> (sampleRate), ducking, thresholdDb, rangeDb, releaseMs);
    // A ducker switched off only lets its envelopes decay: done for the whole block at once.
    block.duckerIdle = ! (block.duck.amount > 0.001f);
    // Runs before the samples, which then skip detector and gain stage for the whole block.
    if (block.duckerIdle)
        relaxIdleDucker (numSamples);
}

void ReverbEngine::prepareLevels (float dryLevel, float reverbLevel, float gain, float width, float early, float late,
                                  float lpHz, float hpHz) noexcept
{
    // Smoothed levels: once every smoother has arrived at its target (they land on it) it stays
    // there, so the block reads the targets instead of running six smoothers per sample.
    const float levelTargets[6] { std::clamp (dryLevel, 0.0f, 1.5f), std::clamp (reverbLevel, 0.0f, 1.5f), gain,
                                  width, early, late };
    block.levelsSettled = true;
    for (int k = 0; k < 6; ++k)
    {
        block.levelTargets[k] = levelTargets[k];
        // One smoother that is unstarted or still on its way makes all six run per sample in this
        // block.
        block.levelsSettled = block.levelsSettled && smoothers[k].initialised
                              && glideArrived (smoothers[k].value, levelTargets[k]);
    }
    if (block.levelsSettled)
        for (int k = 0; k < 6; ++k)
            smoothers[k].value = levelTargets[k];

    // Output filters: the cut-offs only change per block.
    const float r = static_cast<float> (sampleRate);
    // Called for the coefficient it leaves in the filter, which lowPassStep and filterOutputPairs
    // read. Filters 4 and 5 are the high-passes, left and right; 2 and 3 are the low-passes.
    for (int k : { 4, 5 })
        outputFilters[k].coefficientAt (hpHz, r);
    for (int k : { 2, 3 })
        outputFilters[k].coefficientAt (lpHz, r);
}

// Turns the two slot requests into the flags the sample steps test. Types below 10 play as slots,
// type 10 only moves the panners, and type 11 is a gate. Types 0, 1 and 2 do both, playing as
// slots while they move the panners. A depth of 0.0005 or less counts as off.
void ReverbEngine::prepareFxSlotsAndGates (const FxSlotRequest (&slots)[2], double bpm, bool parallel) noexcept
{
    const float r = static_cast<float> (sampleRate);

    // 6. FX slot flags.
    for (int k = 0; k < 2; ++k)
    {
        const FxSlotRequest& slot = slots[k];
        const float depth = std::clamp (slot.depth, 0.0f, 1.0f);
        const int t = slot.type;
        // Covers every type, gates and pure orbits included, so they too change place through a
        // fade.
        block.placementActive[k] = slot.enabled && depth > 0.0005f;
        block.modulatesPanners[k] = slot.enabled && (t == 0 || t == 1 || t == 2 || t == 10) && depth > 0.0005f;
        block.slotType[k] = t;
        block.slotLfoSync[k] = slot.lfoSync;
        block.slotLfoDivision[k] = slot.lfoDivision;
        block.slotWave[k] = slot.lfoWave;
        block.slotDepth[k] = depth;
        for (int knob = 0; knob < 4; ++knob)
            block.slotKnobs[k][knob] = slot.knobs[knob];
        block.slotActive[k] = slot.enabled && t < 10 && depth > 0.0005f;
        // Has to come before the samples, as runSlot calls processPreparedSample, which relies on
        // it.
        if (block.slotActive[k])
            fxSlots[k].prepareControls (t, slot.lfoSync, slot.lfoWave, depth, slot.knobs[0], slot.knobs[1],
                                        slot.knobs[2], slot.knobs[3]);
    }
    block.bpm = bpm;
    block.parallel = parallel;
    // A placement at rest with its target reached stays so for the block: only
    // updateFxPlacement moves it.
    block.placementMoving = placementMoves (0) || placementMoves (1);

    // 7. Gates.
    for (int k = 0; k < 2; ++k)
    {
        const bool requested = slots[k].enabled && slots[k].type == 11;
        // A gate switched off keeps running until its mix has fallen to 0, so it fades out instead
        // of breaking off. It is reset only when it starts from 0; switched on again during the
        // fade, it goes on from where it is.
        const bool running = requested || gateMix[k] > 0.0f;
        if (requested && gateMix[k] <= 0.0f)
            gates[k].reset();
        if (running)
            gates[k].setParameters (r, gateStyle[k], block.slotKnobs[k][0], block.slotKnobs[k][1],
                                    block.slotKnobs[k][2], block.slotKnobs[k][3], slots[k].lfoSync, bpm);
        block.gateRequested[k] = requested;
        block.gateRunning[k] = running;
    }
    block.gateStep = 1.0f / (0.01f * r);

    // Whole-block flags: most blocks run no FX slot and no gate, so their per-sample calls go.
    block.anySlotActive = block.slotActive[0] || block.slotActive[1];
    block.anyGateRunning = block.gateRunning[0] || block.gateRunning[1];
    // Cleared for each block. processFxInStretches sets it when something sits at the reverb's
    // input.
    block.fxInFront = false;
}

void ReverbEngine::preparePreamp (int model, float drive, bool dualMono) noexcept
{
    // 8. Rate-dependent coefficients and preamp calibration; the preamp's derived values for
    // the block.
    coefficients.setSampleRate (static_cast<float> (sampleRate));
    // The rate-dependent coefficients are refreshed first because the level match in
    // processPreparedPreamp reads its 12 ms value. The scale is stored only when the preamp is on;
    // the sample steps test preampOn before they use it.
    preamp.setDualMono (dualMono);
    block.preampModel = model;
    block.preampOn = ! StereoPreamp::bypasses (model, drive);
    if (block.preampOn)
    {
        preamp.prepare (model, drive);
        block.preampScale = preampScale (drive);
    }
}

void ReverbEngine::prepareBanks (int algorithm, int position, float decay, const FirstBankBlockValues& values,
                                 const float (&macros)[3], double bpm, int numSamples, bool coldStart) noexcept
{
    // 9. First bank.
    const int engineCase = block.engineCase;
    // Exactly one bank gets parameters per block. The other branch tells the second bank to go
    // idle, which it ignores if it already is.
    if (engineCase < 11)
        prepareFirstBankBlock (engineCase, values);

    // 10. Second bank.
    if (engineCase >= 11)
    {
        NovaParams params;
        // The second bank counts its algorithms from 0, so cases 11 to 21 become 0 to 10. The
        // decay table is read by the algorithm index instead, which is why both numbers are needed
        // here.
        params.algorithm = engineCase - 11;
        params.position = position;
        params.sampleRate = values.r;
        params.decaySeconds = decayKnobToEngineSeconds (decay, algorithm, position);
        params.decayAmount = values.dn;
        params.macroScale[0] = values.M1;
        params.macroScale[1] = values.M2;
        params.macroScale[2] = values.M3;
        for (std::size_t k = 0; k < 3; ++k)
            params.macro[k] = macros[k];
        params.bpm = bpm;
        params.numSamples = numSamples;
        params.startImmediately = coldStart;
        novaBank.setParameters (params);
    }
    else
    {
        novaBank.goIdle();
    }
}

void ReverbEngine::preparePanners (float panX, float panY, float panZ, bool panReverbOnly, bool panDryOnly) noexcept
{
    // Engaging or releasing a panner takes 10 ms. The resting test at the end reads the values
    // just stored, so it has to stay last.
    block.engageStep = 1.0f / (0.01f * static_cast<float> (sampleRate));
    block.panX = panX;
    block.panY = panY;
    block.panZ = panZ;
    block.panReverbOnly = panReverbOnly;
    block.panDryOnly = panDryOnly;
    block.pannersResting = pannersRestThisBlock();
}

void ReverbEngine::advanceUnheardFxLfos (bool slot2Enabled, int numSamples) noexcept
{
    // FX LFOs nothing in the audio path reads this block (slot 1's keeps running for the editor's
    // display, slot 2's while it is on; a slot whose style takes only the LFO's rate) advance once
    // for the whole block.
    const bool lfoRuns[2] { true, slot2Enabled };
    for (int k = 0; k < 2; ++k)
    {
        // A slot that does not play needs only the LFO's rate. Its LFO still counts as heard when
        // it moves the panners, which is how type 10 works.
        const LfoUse use = block.slotActive[k] ? fxSlots[k].lfoUse (block.slotType[k]) : LfoUse::rate;
        block.lfoHeard[k] = lfoRuns[k] && (use != LfoUse::rate || block.modulatesPanners[k]);
        // Clock use means the slot needs the LFO's timing but not its outputs, so the cheaper step
        // will do, unless the panners read the outputs as well.
        block.lfoClockOnly[k] = block.lfoHeard[k] && use == LfoUse::clock && ! block.modulatesPanners[k];
        block.lfoInFront[k] = false;
        if (lfoRuns[k] && ! block.lfoHeard[k])
            fxSlots[k].advanceLfoBlock (block.slotLfoSync[k], block.slotLfoDivision[k], block.slotWave[k], block.bpm,
                                        numSamples);
        else if (block.lfoHeard[k])
        {
            // Heard LFOs step with the samples and need their clock ready beforehand. An unplayed
            // slot gets here only as type 10, since types 0 to 2 are active whenever they move the
            // panners.
            fxSlots[k].prepareLfoClock (block.slotLfoSync[k], block.slotLfoDivision[k], block.slotWave[k], block.bpm);
            if (! block.slotActive[k])
                fxSlots[k].glideUnplayedLfo();
        }
    }
}

// Takes one sample from the input to the width stage, steps 1 to 17, and returns what
// processSampleBack needs. processStretchFront does the same for many samples, so a change in one
// has to be made in the other. mode may change here when a fade ends.
ReverbEngine::SampleFront ReverbEngine::processSampleFront (float inL, float inR, int& mode) noexcept
{
    SampleFront f;

    // 1. Smoothed levels.
    float level[6];
    for (int k = 0; k < 6; ++k)
        level[k] = block.levelsSettled ? block.levelTargets[k] : smoothers[k].process (block.levelTargets[k], block.smoothing);
    f.dry = level[0];
    f.rev = level[1];
    f.gain = level[2];
    const float widthS = level[3], earlyS = level[4], lateS = level[5];

    // 2. Input; also the gates' key.
    float xL = sanitizeSample (inL);
    float xR = sanitizeSample (inR);
    // Stored before FX and gates alter the pair, so that a gate elsewhere in the chain still
    // listens to the plain input.
    block.keyL = xL;
    block.keyR = xR;

    // 3. Gate engage fades.
    for (int k = 0; k < 2; ++k)
        if (block.gateRunning[k])
            stepGateFade (k);

    // 4, 5. Placement switches and effective depths.
    if (block.placementMoving)
        for (int k = 0; k < 2; ++k)
            if (placementMoves (k))
                updateFxPlacement (k, block.placementActive[k]);
    // Follows the placement step, so a moving slot's fade shapes this very sample.
    block.effectiveDepth[0] = block.slotDepth[0] * placementGain[0];
    block.effectiveDepth[1] = block.slotDepth[1] * placementGain[1];

    // 6. FX and gates on both paths.
    if (block.anySlotActive)
        processFxAtPlacement (2, xL, xR);
    if (block.anyGateRunning)
        processGateAtPlacement (2, xL, xR);
    // The dry path takes the pair before the preamp, which therefore colours only the reverb feed.
    f.xL = xL;
    f.xR = xR;

    // 7. Reverb feed through the preamp.
    float fL = xL, fR = xR;
    if (block.preampOn)
        processPreparedPreamp (&fL, &fR, 1, block.preampModel, block.preampScale);

    // 8. Ducker detector on the dry pair.
    if (! block.duckerIdle)
        duckerDetect (block.duck, xL, xR, f.gLow, f.gHigh);

    // 9. Engine LFOs.
    advanceEngineLfos();

    // 10. Pre-delay.
    predelayLeft.write (fL);
    // Written before reading, since delay 0 is the newest sample. The lines are fed even when the
    // pre-delay is off, so turning it up later finds real signal in them.
    predelayRight.write (fR);
    float inDelayedL = fL, inDelayedR = fR;
    if (block.preDelay > 0.05f)
    {
        inDelayedL = predelayLeft.readCubic (block.preDelay);
        inDelayedR = predelayRight.readCubic (block.preDelayRight);
    }

    // 11-14. The running algorithm, faded in or out across a switch.
    float earlyL = 0.0f, earlyR = 0.0f, lateL = 0.0f, lateR = 0.0f;
    runAlgorithm (block.engineCase, mode, block.fadeStep, inDelayedL, inDelayedR, earlyL, earlyR, lateL, lateR);

    // 15-17. Early/late mix, output filters, width.
    const float levels[3] { widthS, earlyS, lateS };
    // A single sample passes through the stretch form with n = 1, so both paths share one set of
    // filters and formulas.
    reverbPairsOut (&earlyL, &earlyR, &lateL, &lateR, &levels[0], &levels[1], &levels[2], &f.wL, &f.wR, 1);
    return f;
}

void ReverbEngine::advanceEngineLfos() noexcept
{
    advanceEngineLfosOver (1);
}

void ReverbEngine::advanceEngineLfosOver (int n, float* firstPhases) noexcept
{
    // The phases step sample by sample, each wrapping as it passes 1; the outputs only take the
    // last sample's arguments, as nothing reads them in between.
    if (n < 1)
        return;
    for (int i = 0; i < n; ++i)
    {
        // One subtraction is enough to wrap, because a step is far below 1 at any rate from 8000
        // up. It keeps the fraction past 1, so the frequency stays exact.
        for (int k = 0; k < 2; ++k)
        {
            lfoPhases[k] += block.lfoStep[k];
            if (lfoPhases[k] >= 1.0f)
                lfoPhases[k] -= 1.0f;
        }
        // For an algorithm that needs the first LFO's phase at each sample and not just at the
        // stretch's end.
        if (firstPhases != nullptr)
            firstPhases[i] = lfoPhases[0];
    }
    lfoSin1.setArgument (twoPiF * lfoPhases[0], false);
    lfoCos1.setArgument (twoPiF * lfoPhases[0] + 2.399963f, true);
    lfoSin2.setArgument (twoPiF * lfoPhases[1], false);
}

void ReverbEngine::reverbPairsOut (const float* earlyL, const float* earlyR, const float* lateL, const float* lateR,
                                   const float* widthS, const float* earlyS, const float* lateS, float* wL, float* wR,
                                   int n) noexcept
{
    // Working in pieces of 64 keeps the buffers on the stack at a fixed size. The filters hold
    // their state in members, so a piece continues where the last one ended.
    constexpr int piece = 64;
    const float trim = block.trim;
    for (int start = 0; start < n; start += piece)
    {
        const int m = std::min (piece, n - start);
        alignas (16) float mixed[2 * piece], filtered[2 * piece];

        // 15. Early/late mix, each sample as a (left, right) pair.
        for (int i = 0, k = start; i < m; ++i, ++k)
        {
            mixed[2 * i] = (lateL[k] * lateS[k] + earlyL[k] * earlyS[k]) * trim;
            mixed[2 * i + 1] = (lateR[k] * lateS[k] + earlyR[k] * earlyS[k]) * trim;
        }

        // 16. Output filters.
        filterOutputPairs (mixed, filtered, m);

        // 17. Width.
        for (int i = 0, k = start; i < m; ++i, ++k)
        {
            const float l = filtered[2 * i];
            const float r = filtered[2 * i + 1];
            const float mid = 0.5f * (l + r);
            // Width scales the difference of the sides: 0 gives mono, 1 leaves the pair alone.
            // With 1.11, a pair of 1 and 0 has mid 0.5 and side 0.555 and becomes 1.055 and
            // -0.055.
            const float side = 0.5f * (l - r) * widthS[k];
            wL[k] = mid + side;
            wR[k] = mid - side;
        }
    }
}

void ReverbEngine::filterOutputPairs (const float* in, float* out, int n) noexcept
{
    if (n < 1)
        return;
    OnePoleFilter& highPassL = outputFilters[4];
    OnePoleFilter& highPassR = outputFilters[5];
    OnePoleFilter& lowPassL = outputFilters[2];
    OnePoleFilter& lowPassR = outputFilters[3];

    // Each side runs its high-pass, then its low-pass. The four one-poles step together on lanes
    // (high-pass left, right, low-pass left, right) with the low-passes one sample behind: a lane
    // step takes sample i through the high-passes and sample i - 1 through the low-passes. The
    // first sample's high-pass and the last one's low-pass step on their own.
    float highL = highPassStep (highPassL, in[0]);
    float highR = highPassStep (highPassR, in[1]);
    if (n > 1)
    {
        const FloatLanes c = FloatLanes::of (highPassL.coefficient, highPassR.coefficient, lowPassL.coefficient,
                                             lowPassR.coefficient);
        FloatLanes state = FloatLanes::of (highPassL.state, highPassR.state, lowPassL.state, lowPassR.state);
        FloatLanes high = FloatLanes::of (highL, highR, 0.0f, 0.0f);
        // For n = 3, the high-pass of sample 0 is done above. Step 1 takes sample 1 through the
        // high-pass and sample 0 through the low-pass, step 2 takes samples 2 and 1, and the code
        // after the loop gives sample 2 its low-pass.
        for (int i = 1; i < n; ++i)
        {
            // The lower lanes take the new input pair and the upper ones the high-passed pair of
            // the step before. This has to be built before `high` is overwritten.
            const FloatLanes x = FloatLanes::lowerPairs (FloatLanes::pairTwice (in + 2 * i), high);
            state = sanitizeLanes (state + c * (sanitizeLanes (x) - state));
            // Only the lower two lanes matter, being input minus low-pass. The upper two are never
            // read again, and the low-pass result is the upper half of `state`.
            high = finiteOrZero (x) - state;
            state.upperPairTwice().storePair (out + 2 * (i - 1));
        }
        alignas (16) float states[4];
        state.store (states);
        // The states go back to the filters before the closing low-pass steps, which read and
        // advance them there.
        highPassL.state = states[0];
        highPassR.state = states[1];
        lowPassL.state = states[2];
        lowPassR.state = states[3];
        highL = high[0];
        highR = high[1];
    }
    out[2 * (n - 1)] = lowPassStep (lowPassL, highL);
    out[2 * (n - 1) + 1] = lowPassStep (lowPassR, highR);
}

// Finishes the sample that processSampleFront began. LFOs step first so that panners and slots
// read this sample's values. The panners come before the FX on the dry path and on the reverb, so
// what those slots add is not panned.
void ReverbEngine::processSampleBack (SampleFront& f, float& outL, float& outR) noexcept
{
    // 18. FX LFOs, sample by sample where the audio path reads them.
    for (int k = 0; k < 2; ++k)
        if (block.lfoHeard[k] && ! block.lfoInFront[k])
            advanceHeardFxLfo (k);

    // 19-22. Panners, moved by the orbiting FX types.
    panSample (f.wL, f.wR, f.xL, f.xR);

    // 23. FX and gates on the dry path.
    if (block.anySlotActive)
        processFxAtPlacement (1, f.xL, f.xR);
    if (block.anyGateRunning)
        processGateAtPlacement (1, f.xL, f.xR);

    // 24. FX on the reverb.
    float oL, oR;
    mixFxIntoReverb (f.wL, f.wR, f.rev, oL, oR);

    // 25. Gates on the reverb.
    if (block.anyGateRunning)
        processGateAtPlacement (0, oL, oR);

    finishSample (f, oL, oR, outL, outR);
}

void ReverbEngine::finishSample (const SampleFront& f, float oL, float oR, float& outL, float& outR) noexcept
{
    // 26. Soft clip.
    oL = 1.12f * tanhFloat (0.85f * sanitizeSample (oL));
    oR = 1.12f * tanhFloat (0.85f * sanitizeSample (oR));

    // 27. Ducker.
    duckerApply (block.duck, f.gLow, f.gHigh, oL, oR);

    // 28. Output.
    outL = sanitizeSample ((oL + f.xL * f.dry) * f.gain);
    outR = sanitizeSample ((oR + f.xR * f.dry) * f.gain);
}

void ReverbEngine::stepGateFade (int k) noexcept
{
    // Full engagement takes 10 ms. The step lands exactly on 0, which lets prepareFxSlotsAndGates
    // stop the gate.
    gateMix[k] = moveToward (gateMix[k], block.gateRequested[k] ? 1.0f : 0.0f, block.gateStep);
}

void ReverbEngine::advanceHeardFxLfo (int k) noexcept
{
    if (block.lfoClockOnly[k])
        fxSlots[k].advancePreparedLfoClock();
    else
        fxSlots[k].advancePreparedLfo();
}

// Steps 1 to 17 for n samples at once, stage by stage. This gives the same result as going sample
// by sample because no later stage feeds an earlier one. n must be at least 1 and at most the
// length of the stretch buffers, as the last sample is read for the key.
void ReverbEngine::processStretchFront (const float* inL, const float* inR, int n, int& mode, StretchFront& s) noexcept
{
    // 1. Smoothed levels.
    for (int k = 0; k < 6; ++k)
    {
        if (block.levelsSettled)
            std::fill_n (s.level[k], n, block.levelTargets[k]);
        else
            for (int i = 0; i < n; ++i)
                s.level[k][i] = smoothers[k].process (block.levelTargets[k], block.smoothing);
    }

    // 2. Input. 4, 5. Placement switches (no slot runs while one moves, so only their state moves on).
    for (int i = 0; i < n; ++i)
    {
        s.xL[i] = sanitizeSampleLane (inL[i]);
        s.xR[i] = sanitizeSampleLane (inR[i]);
    }
    if (block.placementMoving)
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 2; ++k)
                if (placementMoves (k))
                    updateFxPlacement (k, block.placementActive[k]);
    block.keyL = s.xL[n - 1];
    block.keyR = s.xR[n - 1];
    // Worked out once for the stretch. That is enough because a slot or gate that sounds on this
    // path has its placement at rest.
    block.effectiveDepth[0] = block.slotDepth[0] * placementGain[0];
    block.effectiveDepth[1] = block.slotDepth[1] * placementGain[1];

    // 3, 6. Slots and gates at the reverb's input: nothing they read comes from the reverb, so the
    // stretch's samples go through them before it.
    if (block.fxInFront)
        processFxInFront (s.xL, s.xR, s.keyL, s.keyR, n);

    // 7. Reverb feed through the preamp.
    std::copy_n (s.xL, n, s.fL);
    std::copy_n (s.xR, n, s.fR);
    if (block.preampOn)
        processPreparedPreamp (s.fL, s.fR, n, block.preampModel, block.preampScale);

    // 8. Ducker detector on the dry pair.
    std::fill_n (s.gLow, n, 1.0f);
    std::fill_n (s.gHigh, n, 1.0f);
    if (! block.duckerIdle)
        for (int i = 0; i < n; ++i)
            duckerDetect (block.duck, s.xL[i], s.xR[i], s.gLow[i], s.gHigh[i]);

    // 10. Pre-delay. The feed is already finite and within +-8: the sanitised input, or the
    // preamp's output, limited to +-1 and level-matched by at most 2.5.
    if (block.preDelay > 0.05f)
    {
        // Writes the stretch and replaces it in the same buffer by the delayed signal, so from
        // here on fL and fR are what the algorithm receives.
        predelayLeft.writeBlockReadCubic (s.fL, n, block.preDelay);
        predelayRight.writeBlockReadCubic (s.fR, n, block.preDelayRight);
    }
    else
    {
        predelayLeft.writeBlock (s.fL, n);
        predelayRight.writeBlock (s.fR, n);
    }

    // 9, 11-14. Engine LFOs and the running algorithm, sample by sample.
    runAlgorithmStretch (s.fL, s.fR, s.earlyL, s.earlyR, s.lateL, s.lateR, n, mode);

    // 15-17. Early/late mix, output filters, width.
    reverbPairsOut (s.earlyL, s.earlyR, s.lateL, s.lateR, s.level[3], s.level[4], s.level[5], s.wL, s.wR, n);
}

// Handles blocks in which no slot or gate plays behind the reverb, so each stage from the front to
// the output takes a whole stretch. The steps match processSampleBack with its FX and gate calls
// left out.
void ReverbEngine::processPlainSamples (float* left, float* right, int numSamples, int& mode) noexcept
{
    StretchFront s;
    const float* const dry = s.level[0];
    const float* const rev = s.level[1];
    const float* const gain = s.level[2];
    // The reverb is worked on in the front's own output buffers; each stretch fills them anew.
    float* const oL = s.wL;
    float* const oR = s.wR;

    for (int start = 0; start < numSamples; start += StretchFront::length)
    {
        // The last stretch may be shorter: the length is whatever remains of the block. Input and
        // output share memory, which works because the front has copied the stretch before step 28
        // writes to it.
        const int n = std::min (StretchFront::length, numSamples - start);
        float* outL = left + start;
        float* outR = right + start;

        // 1-17.
        processStretchFront (outL, outR, n, mode, s);

        // 19-22. Panners; at rest their output curve runs four samples at a time.
        if (block.pannersResting)
        {
            if (wetPannerEngage > 0.0f)
                wetPanner.processAtRestBlock (oL, oR, n);
            if (dryPannerEngage > 0.0f)
                dryPanner.processAtRestBlock (s.xL, s.xR, n);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                panSample (oL[i], oR[i], s.xL[i], s.xR[i]);
        }

        // 24. Reverb level (no FX slot on the reverb), 26. soft clip.
        for (int i = 0; i < n; ++i)
        {
            oL[i] *= rev[i];
            oR[i] *= rev[i];
        }
        // The same curve as in finishSample, 1.12 tanh (0.85 x), applied to the stretch as a
        // whole.
        saturateBlock (oL, n, 0.85f, 1.12f);
        saturateBlock (oR, n, 0.85f, 1.12f);

        // 27. Ducker.
        if (! block.duckerIdle)
            for (int i = 0; i < n; ++i)
                duckerApply (block.duck, s.gLow[i], s.gHigh[i], oL[i], oR[i]);

        // 28. Output.
        for (int i = 0; i < n; ++i)
        {
            outL[i] = sanitizeSampleLane ((oL[i] + s.xL[i] * dry[i]) * gain[i]);
            outR[i] = sanitizeSampleLane ((oR[i] + s.xR[i] * dry[i]) * gain[i]);
        }
    }
}

bool ReverbEngine::reverbRunsInStretches (int mode) const noexcept
{
    // A placement switch moves what runs where, and an algorithm fade scales the key the slots at
    // the reverb follow sample by sample. An orbiting slot at the reverb's input steps its LFO there,
    // ahead of the panners that read it behind the reverb.
    for (int k = 0; k < 2; ++k)
        if (block.slotActive[k] && activeFxTarget[k] == 2 && block.modulatesPanners[k])
            return false;
    // During an algorithm fade, stretches are still allowed when nothing behind the reverb would
    // read the changing key.
    return ! block.placementMoving && ((mode == 0 && fadeInGain >= 1.0f) || nothingRunsBehindTheReverb());
}

bool ReverbEngine::nothingRunsBehindTheReverb() const noexcept
{
    // The LFO of a slot at the reverb's input steps there (see processFxInStretches).
    for (int k = 0; k < 2; ++k)
    {
        const bool atInput = activeFxTarget[k] == 2;
        // A slot or gate at placement 0 or 1 counts as behind the reverb. So does a heard LFO,
        // unless it belongs to an active slot at the input; a pure orbit of type 10 therefore
        // counts wherever it is placed.
        if (((block.slotActive[k] || block.gateRunning[k]) && ! atInput)
            || (block.lfoHeard[k] && ! (block.slotActive[k] && atInput)))
            return false;
    }
    return true;
}

void ReverbEngine::processFxInFront (float* xL, float* xR, float* keyL, float* keyR, int n) noexcept
{
    // Each sample as processSampleFront takes it up to the preamp, then the LFO step processSampleBack
    // would take before the slot's next sample. Nothing else reads these slots' LFOs.
    for (int i = 0; i < n; ++i)
    {
        // Saved before slots and gates change the pair, because gates behind the reverb are keyed
        // later by this plain input.
        keyL[i] = block.keyL = xL[i];
        keyR[i] = block.keyR = xR[i];
        for (int k = 0; k < 2; ++k)
            if (block.gateRunning[k] && activeFxTarget[k] == 2)
                stepGateFade (k);
        if (block.anySlotActive)
            processFxAtPlacement (2, xL[i], xR[i]);
        if (block.anyGateRunning)
            processGateAtPlacement (2, xL[i], xR[i]);
        for (int k = 0; k < 2; ++k)
            if (block.lfoInFront[k])
                advanceHeardFxLfo (k);
    }
}

namespace
{
// What the front leaves for sample i of a stretch, as steps 18-28 take it.
template <typename SampleFront, typename StretchFront>
SampleFront frontAt (const StretchFront& s, int i) noexcept
{
    // Width, early and late levels are left out, as reverbPairsOut has already applied them.
    SampleFront f;
    f.xL = s.xL[i];
    f.xR = s.xR[i];
    f.wL = s.wL[i];
    f.wR = s.wR[i];
    f.gLow = s.gLow[i];
    f.gHigh = s.gHigh[i];
    f.dry = s.level[0][i];
    f.rev = s.level[1][i];
    f.gain = s.level[2][i];
    return f;
}
} // namespace

// Lets the front run in stretches while slots or gates play, then takes the part behind the reverb
// by the cheapest way that fits. With nothing there it is processPlainSamples, with one suitable
// slot processBackInRuns, otherwise sample by sample. reverbRunsInStretches must have agreed
// first.
void ReverbEngine::processFxInStretches (float* left, float* right, int numSamples, int& mode) noexcept
{
    // With the placements at rest, each slot and gate stays where it is for the block.
    for (int k = 0; k < 2; ++k)
    {
        const bool slotInFront = block.slotActive[k] && activeFxTarget[k] == 2;
        // Tells processSampleBack to leave this LFO alone, since processFxInFront steps it.
        // Without the mark it would run at twice its speed.
        block.lfoInFront[k] = slotInFront && block.lfoHeard[k];
        block.fxInFront = block.fxInFront || slotInFront || (block.gateRunning[k] && activeFxTarget[k] == 2);
    }
    if (nothingRunsBehindTheReverb())
    {
        processPlainSamples (left, right, numSamples, mode);
        return;
    }

    StretchFront s;
    // With FX at the input, xL and xR are already changed and the plain input is in the key
    // buffers. Otherwise the two would be equal, and the key buffers have not been filled.
    const float* const keyL = block.fxInFront ? s.keyL : s.xL;
    const float* const keyR = block.fxInFront ? s.keyR : s.xR;
    for (int start = 0; start < numSamples; start += StretchFront::length)
    {
        const int n = std::min (StretchFront::length, numSamples - start);
        float* outL = left + start;
        float* outR = right + start;

        // 1-17 over the stretch: nothing behind the reverb feeds back into it.
        processStretchFront (outL, outR, n, mode, s);

        const int runningSlot = slotPlayingRuns();
        if (runningSlot >= 0)
        {
            processBackInRuns (runningSlot, s, keyL, keyR, outL, outR, n);
            continue;
        }

        // 18-28 sample by sample, with what the front leaves for each sample.
        for (int i = 0; i < n; ++i)
        {
            // The front left the keys at the stretch's last sample, so each sample puts its own
            // back before the gates and slots read them.
            block.keyL = keyL[i];
            block.keyR = keyR[i];
            for (int k = 0; k < 2; ++k)
                if (block.gateRunning[k] && activeFxTarget[k] != 2)
                    stepGateFade (k);
            setReverbKey (s.fL[i], s.fR[i]);

            SampleFront f = frontAt<SampleFront> (s, i);
            processSampleBack (f, outL[i], outR[i]);
        }
    }
}

// Returns the slot that can take a whole stretch in one call, or -1. It must play alone, sit on
// the reverb, move no panner and support such runs. A running gate rules it out, because the gate
// needs the slot's output at each sample.
int ReverbEngine::slotPlayingRuns() const noexcept
{
    if (block.anyGateRunning)
        return -1;
    for (int k = 0; k < 2; ++k)
        if (block.slotActive[k] && ! block.slotActive[1 - k] && activeFxTarget[k] == 0 && ! block.modulatesPanners[k]
            && fxSlots[k].playsPreparedRuns())
            return k;
    return -1;
}

// Splits steps 18 to 28 into three passes: everything ahead of slot k, the slot over the whole
// stretch, and everything after it. The fronts are kept in between because the last pass needs the
// panned pairs, levels and ducker gains.
void ReverbEngine::processBackInRuns (int k, const StretchFront& s, const float* keyL, const float* keyR, float* outL,
                                      float* outR, int n) noexcept
{
    // 18-23 for the stretch: nothing there reads slot k (it moves no panner) or what it gives, and
    // with the other slot silent and no gate running nothing plays on the dry path.
    SampleFront fronts[StretchFront::length];
    alignas (16) float wetL[StretchFront::length], wetR[StretchFront::length];
    alignas (16) float slotL[StretchFront::length], slotR[StretchFront::length];
    for (int i = 0; i < n; ++i)
    {
        block.keyL = keyL[i];
        block.keyR = keyR[i];
        setReverbKey (s.fL[i], s.fR[i]);
        SampleFront& f = fronts[i];
        f = frontAt<SampleFront> (s, i);
        const int other = 1 - k;
        // The other slot does not play but may be an orbit that moves the panners, so its LFO
        // steps before panSample reads it.
        if (block.lfoHeard[other] && ! block.lfoInFront[other])
            advanceHeardFxLfo (other);
        panSample (f.wL, f.wR, f.xL, f.xR);
        wetL[i] = f.wL;
        wetR[i] = f.wR;
    }

    // 24 for the stretch: the slot steps its own LFO before each sample, as step 18 would.
    using LfoStep = FxSlotEngine::LfoStep;
    LfoStep lfo = LfoStep::none;
    // The slot is told which LFO step to take before each sample, matching the choice in
    // advanceHeardFxLfo. None applies when its LFO has already been moved on for the block.
    if (block.lfoHeard[k] && ! block.lfoInFront[k])
        lfo = block.lfoClockOnly[k] ? LfoStep::clock : LfoStep::full;
    fxSlots[k].processPreparedRun (wetL, wetR, slotL, slotR, n, lfo);

    // 24-28 sample by sample.
    for (int i = 0; i < n; ++i)
    {
        const SampleFront& f = fronts[i];
        float oL, oR;
        mixOneSlotIntoReverb (k, f.wL, f.wR, f.rev, slotL[i], slotR[i], oL, oR);
        finishSample (f, oL, oR, outL[i], outR[i]);
    }
}

//==============================================================================
bool ReverbEngine::pannersRestThisBlock() const noexcept
{
    // Tells whether panSample can take its short path for the whole block. Knob positions and
    // flags hold for a block, so one test is enough, provided that no orbit moves and both
    // engagements sit exactly at their goal. After a reset they are -1 and fail the test.
    if (block.modulatesPanners[0] || block.modulatesPanners[1])
        return false;
    const bool wetWanted = ! block.panDryOnly;
    // With both flags equal, the dry panner is wanted. The wet one is wanted unless panDryOnly is
    // set, so with both flags on only the dry sound is panned.
    const bool dryWanted = block.panDryOnly || block.panDryOnly == block.panReverbOnly;
    const auto settled = [] (float engage, bool wanted) { return vesmer::exactlyEqual (engage, wanted ? 1.0f : 0.0f); };
    if (! settled (wetPannerEngage, wetWanted) || ! settled (dryPannerEngage, dryWanted))
        return false;
    const bool wetKnobs = ! block.panDryOnly;
    const bool dryKnobs = block.panDryOnly || block.panDryOnly == block.panReverbOnly;
    const auto restsAt = [this] (const Panner3D& p, bool knobs)
    {
        return knobs ? p.restsAt (block.panX, block.panY, block.panZ) : p.restsAt (0.0f, 0.0f, 0.0f);
    };
    return (! wetWanted || restsAt (wetPanner, wetKnobs)) && (! dryWanted || restsAt (dryPanner, dryKnobs));
}

// Moves the reverb pair and the dry pair through their panners, adding the orbit of each FX type
// that modulates them. It advances the engagement fades, so it must be called once per sample on
// the path that is not at rest.
void ReverbEngine::panSample (float& wL, float& wR, float& xL, float& xR) noexcept
{
    // No orbit, both engagements settled and each engaged panner at rest in the centre: nothing in
    // the steps below would move this block.
    if (block.pannersResting)
    {
        if (wetPannerEngage > 0.0f)
            wetPanner.processAtRest (wL, wR);
        if (dryPannerEngage > 0.0f)
            dryPanner.processAtRest (xL, xR);
        return;
    }

    // 19. Panner modulation by the orbiting FX types.
    float wetOffset[3] {}, dryOffset[3] {};
    bool wetOffsetBySlot = false, dryOffsetBySlot = false;
    for (int k = 0; k < 2; ++k)
    {
        if (! block.modulatesPanners[k])
            continue;
        // The third knob sets the orbit's size between 0.1 and 1.8. With the defaults of 0.16 and
        // a depth of 0.382, the first axis swings by 0.32 * 0.382 * 0.9, about 0.11.
        const float j = std::clamp (2.0f * block.slotKnobs[k][2], 0.1f, 1.8f);
        const float dk = block.effectiveDepth[k];
        const auto& o = fxSlots[k].lfoOutputs;
        float off[3];
        if (block.slotType[k] == 2)
        {
            off[0] = j * dk * 0.75f * o[1];
            off[1] = j * dk * 0.35f * o[2];
            off[2] = j * dk * 0.95f * o[0];
        }
        else
        {
            off[0] = j * dk * 0.9f * o[0];
            off[1] = j * dk * 0.9f * o[1];
            off[2] = j * dk * 0.8f * o[2];
        }
        // Placement 0 moves the reverb, 1 the dry sound and 2 both. Offsets from two slots add up,
        // and panEngaged clamps the sum.
        if (activeFxTarget[k] != 1)
        {
            wetOffsetBySlot = true;
            for (int c = 0; c < 3; ++c)
                wetOffset[c] += off[c];
        }
        if (activeFxTarget[k] != 0)
        {
            dryOffsetBySlot = true;
            for (int c = 0; c < 3; ++c)
                dryOffset[c] += off[c];
        }
    }

    // 20. Panner engagement.
    const bool wetWanted = ! block.panDryOnly || wetOffsetBySlot;
    const bool dryWanted = block.panDryOnly || block.panDryOnly == block.panReverbOnly || dryOffsetBySlot;
    // First sample after a reset: start at the goal, as there is no earlier position to fade from.
    if (wetPannerEngage < 0.0f)
        wetPannerEngage = wetWanted ? 1.0f : 0.0f;
    if (dryPannerEngage < 0.0f)
        dryPannerEngage = dryWanted ? 1.0f : 0.0f;
    wetPannerEngage = moveToward (wetPannerEngage, wetWanted ? 1.0f : 0.0f, block.engageStep);
    dryPannerEngage = moveToward (dryPannerEngage, dryWanted ? 1.0f : 0.0f, block.engageStep);

    // 21. Wet panner.
    if (wetPannerEngage > 0.0f)
    {
        const float bx = block.panDryOnly ? 0.0f : block.panX;
        const float by = block.panDryOnly ? 0.0f : block.panY;
        const float bz = block.panDryOnly ? 0.0f : block.panZ;
        panEngaged (wetPanner, wetPannerEngage, wL, wR, bx, by, bz, wetOffset);
    }

    // 22. Dry panner.
    if (dryPannerEngage > 0.0f)
    {
        const bool useKnobs = block.panDryOnly || block.panDryOnly == block.panReverbOnly;
        const float bx = useKnobs ? block.panX : 0.0f;
        const float by = useKnobs ? block.panY : 0.0f;
        const float bz = useKnobs ? block.panZ : 0.0f;
        panEngaged (dryPanner, dryPannerEngage, xL, xR, bx, by, bz, dryOffset);
    }
}

void ReverbEngine::mixOneSlotIntoReverb (int k, float wL, float wR, float rev, float sL, float sR, float& oL,
                                         float& oR) const noexcept
{
    const float dk = block.effectiveDepth[k];
    // The floor of 0.35 keeps the slot audible with the reverb level at 0. At a level of 0.88 and
    // a depth of 0.382, the reverb passes at about 0.66 and the slot at about 0.34.
    const float wetBoost = std::max (0.35f, rev);
    oL = wL * rev * (1.0f - 0.65f * dk) + wetBoost * dk * sL;
    oR = wR * rev * (1.0f - 0.65f * dk) + wetBoost * dk * sR;
}

// Combines the reverb with the slots placed on it and applies the reverb level. The slots' keys
// are already set, by runAlgorithm or setReverbKey, so none is set here.
void ReverbEngine::mixFxIntoReverb (float wL, float wR, float rev, float& oL, float& oR) noexcept
{
    const float d1 = block.effectiveDepth[0];
    const float d2 = block.effectiveDepth[1];
    const bool on1 = block.slotActive[0] && activeFxTarget[0] == 0;
    const bool on2 = block.slotActive[1] && activeFxTarget[1] == 0;
    const float wetBoost = std::max (0.35f, rev);
    if (on1 && on2)
    {
        float s1L = 0.0f, s1R = 0.0f, s2L = 0.0f, s2R = 0.0f;
        runSlot (0, wL, wR, s1L, s1R);
        if (block.parallel)
        {
            runSlot (1, wL, wR, s2L, s2R);
            // In parallel the deeper slot alone decides how much plain reverb stays: 0.35 of it at
            // full depth. The slots' sum is reduced as both depths grow.
            const float dry1 = rev * (1.0f - 0.65f * std::max (d1, d2));
            const float norm = wetBoost / std::sqrt (1.0f + 0.85f * d1 * d2);
            oL = wL * dry1 + norm * (d1 * s1L + d2 * s2L);
            oR = wR * dry1 + norm * (d1 * s1R + d2 * s2R);
        }
        else
        {
            // In series the second slot hears a plain crossfade of the first slot and the reverb.
            // The first slot's own output also stays in the sum, lowered by the second one's
            // depth. With both depths at 1, the plain reverb keeps 0.35 * 0.35, about 0.12, of its
            // level.
            runSlot (1, d1 * s1L + (1.0f - d1) * wL, d1 * s1R + (1.0f - d1) * wR, s2L, s2R);
            const float dry1 = rev * (1.0f - 0.65f * d1) * (1.0f - 0.65f * d2);
            const float norm = wetBoost / (1.0f + 0.35f * d1 * d2);
            oL = wL * dry1 + norm * (d2 * s2L + (1.0f - 0.65f * d2) * d1 * s1L);
            oR = wR * dry1 + norm * (d2 * s2R + (1.0f - 0.65f * d2) * d1 * s1R);
        }
    }
    else if (on1 || on2)
    {
        const int k = on1 ? 0 : 1;
        float sL = 0.0f, sR = 0.0f;
        runSlot (k, wL, wR, sL, sR);
        mixOneSlotIntoReverb (k, wL, wR, rev, sL, sR, oL, oR);
    }
    else
    {
        oL = wL * rev;
        oR = wR * rev;
    }
}

// Plays one sample of the chosen algorithm and carries its fades. The caller must have zeroed the
// four outputs, because in mode 3 nothing is written to them. mode is changed when a fade ends and
// has to be passed on to the next sample.
void ReverbEngine::runAlgorithm (int engineCase, int& mode, float fadeStep, float inL, float inR,
                                 float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    // 11. Fade-in of a new algorithm.
    if (fadeInGain < 1.0f)
    {
        // Only mode 2 raises the gain. In a fade-out that cut a fade-in short, it stays where it
        // was and goes on scaling the input.
        if (mode == 2)
        {
            fadeInGain += fadeStep;
            if (fadeInGain >= 1.0f)
            {
                fadeInGain = 1.0f;
                mode = 0;
            }
        }
        // The fade-in acts on what enters the algorithm, so its first sound builds up in lines
        // that were just cleared. The fade-out below acts on the outputs, since the tail already
        // in the lines has to fade too.
        inL *= fadeInGain;
        inR *= fadeInGain;
    }

    // 12. Algorithm.
    if (mode != 3)
    {
        if (engineCase < 11)
            processFirstBank (engineCase, inL, inR, earlyL, earlyR, lateL, lateR);
        else
            novaBank.processSample (inL, inR, &earlyL, &earlyR, &lateL, &lateR);
    }

    // 13. Key of the FX at the reverb.
    fxSlots[0].keyInput = 0.5f * (inL + inR);
    fxSlots[1].keyInput = 0.5f * (inL + inR);

    // 14. Fade-out of the old algorithm.
    if (mode == 1)
    {
        fadeOutGain -= fadeStep;
        if (fadeOutGain <= 0.0f)
        {
            fadeOutGain = 0.0f;
            // From the next sample on, the algorithm is skipped. The next block sees the gain at 0
            // and starts clearing.
            mode = 3;
        }
        earlyL *= fadeOutGain;
        earlyR *= fadeOutGain;
        lateL *= fadeOutGain;
        lateR *= fadeOutGain;
    }
}

void ReverbEngine::runAlgorithmStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                        float* lateL, float* lateR, int n, int& mode) noexcept
{
    // The algorithm steps may leave outputs alone, and mode 3 leaves them all, so they start at
    // silence.
    std::fill_n (earlyL, n, 0.0f);
    std::fill_n (earlyR, n, 0.0f);
    std::fill_n (lateL, n, 0.0f);
    std::fill_n (lateR, n, 0.0f);

    // No fade under way: the block's algorithm runs straight, without runAlgorithm's fade steps and
    // per-sample dispatch. The second bank reads no engine LFO, so they advance over the stretch first.
    const bool engineFading = mode != 0 || fadeInGain < 1.0f;
    if (! engineFading && block.engineCase >= 11)
    {
        advanceEngineLfosOver (n);
        novaBank.processStretch (inL, inR, earlyL, earlyR, lateL, lateR, n);
        setReverbKey (inL[n - 1], inR[n - 1]);
        return;
    }

    // A case of the second bank reaches this line only while fading, where the step is not used.
    const FirstBankStep step = block.engineCase < 11 ? firstBankStepFor (block.engineCase, firstBankBlock.position) : nullptr;
    if (engineFading || step == nullptr)
    {
        // The general way, with fades and dispatch per sample. It also sets the slots' keys
        // itself, so it returns before setReverbKey.
        for (int i = 0; i < n; ++i)
        {
            advanceEngineLfos();
            runAlgorithm (block.engineCase, mode, block.fadeStep, inL[i], inR[i], earlyL[i], earlyR[i], lateL[i], lateR[i]);
        }
        return;
    }

    // An algorithm with a stretch step takes the whole stretch at once. One that follows the engine
    // LFOs advances them sample by sample itself; for the others they advance over the stretch first.
    if (const FirstBankStretchStep stretch = firstBankStretchFor (block.engineCase, firstBankBlock.position); stretch.run)
    {
        // An algorithm that moves the LFOs itself must not have them moved here too, or they would
        // run at twice their speed.
        if (! stretch.advancesLfosItself)
            advanceEngineLfosOver (n);
        (this->*stretch.run) (inL, inR, earlyL, earlyR, lateL, lateR, n);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            advanceEngineLfos();
            (this->*step) (sanitizeSample (inL[i]), sanitizeSample (inR[i]), earlyL[i], earlyR[i], lateL[i], lateR[i]);
        }
    }
    setReverbKey (inL[n - 1], inR[n - 1]);
}

void ReverbEngine::setReverbKey (float lastInL, float lastInR) noexcept
{
    // 13. Key of the FX at the reverb: no slot reads it within a stretch (those at the reverb's input
    // set their own), so only its last sample counts.
    fxSlots[0].keyInput = 0.5f * (lastInL + lastInR);
    fxSlots[1].keyInput = 0.5f * (lastInL + lastInR);
}
