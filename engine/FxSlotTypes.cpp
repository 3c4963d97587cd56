/*
 * Chooses the sound of an FX slot by its type number and renders one stereo sample of it. The
 * dispatcher hands input, knobs and output pointers to one method per type, and each of these
 * copies its input to its output. The state cleared here belongs to the slot and is shared by the
 * types, so it is reset together and not per type.
 */
#include "FxSlotEngine.h"

// The sound of each FX type. Until a type is built it passes its input through.

void FxSlotEngine::processType (int type, float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept
{
    // The number is cast without a range check; a value with no case of its own lands in the
    // default branch, which still writes both outputs, so the caller never mixes in stale values.
    switch (static_cast<FxType> (type))
    {
        case FxType::pingPong: processPingPong (inL, inR, knobs, outL, outR); break;
        case FxType::binaural: processBinaural (inL, inR, knobs, outL, outR); break;
        case FxType::halo: processHalo (inL, inR, knobs, outL, outR); break;
        case FxType::pump: processPump (inL, inR, knobs, outL, outR); break;
        case FxType::filter: processFilter (inL, inR, knobs, outL, outR); break;
        case FxType::ringMod: processRingMod (inL, inR, knobs, outL, outR); break;
        case FxType::choir: processChoir (inL, inR, knobs, outL, outR); break;
        case FxType::flanger: processFlanger (inL, inR, knobs, outL, outR); break;
        case FxType::chorus: processChorus (inL, inR, knobs, outL, outR); break;
        case FxType::phaser: processPhaser (inL, inR, knobs, outL, outR); break;
        default:
            *outL = inL;
            *outR = inR;
            break;
    }
}

void FxSlotEngine::prepareTypes (double maxSampleRate) {}

void FxSlotEngine::setTypesSampleRate() noexcept {}

void FxSlotEngine::clearTypeStates() noexcept
{
    // Feedback, oscillator phases and envelope start from zero, so a slot that is cleared carries
    // nothing over from what it played before.
    feedbackState = { 0.0f, 0.0f };
    carrierPhase = 0.0f;
    ringSecondPhase = 0.0f;
    inputEnvelope = 0.0f;
}

// Expands to a complete method definition, so its uses take no semicolon. The knobs parameter
// stays unnamed because the body does not read it.
#define VESMER_PASS_THROUGH_TYPE(name)                                                                  \
    void FxSlotEngine::name (float inL, float inR, const FxKnobs&, float* outL, float* outR) noexcept \
    {                                                                                                   \
        *outL = inL;                                                                                    \
        *outR = inR;                                                                                    \
    }

VESMER_PASS_THROUGH_TYPE (processPingPong)
VESMER_PASS_THROUGH_TYPE (processBinaural)
VESMER_PASS_THROUGH_TYPE (processHalo)
VESMER_PASS_THROUGH_TYPE (processPump)
VESMER_PASS_THROUGH_TYPE (processFilter)
VESMER_PASS_THROUGH_TYPE (processRingMod)
VESMER_PASS_THROUGH_TYPE (processChoir)
VESMER_PASS_THROUGH_TYPE (processFlanger)
VESMER_PASS_THROUGH_TYPE (processChorus)
VESMER_PASS_THROUGH_TYPE (processPhaser)

#undef VESMER_PASS_THROUGH_TYPE
