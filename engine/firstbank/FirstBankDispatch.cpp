/*
 * Cleans the values of a block, stores them as the state the algorithms share, and maps an engine
 * case to the member function that renders it. Block preparation has to come before any
 * processing, because the per-sample path takes the studio position from the stored block rather
 * than from its caller. Rendering then goes through one of two parallel tables, one for single
 * samples and one for whole stretches.
 */
#include "ReverbEngine.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <cmath>

// Dispatch of the first-bank algorithms ("Vesmer Classics"), by engine case.

namespace
{
// Every value that feeds the studio set-up has to be compared here; a field left out could change
// without the set-up being rebuilt.
bool sameBlockValues (const FirstBankBlockValues& a, const FirstBankBlockValues& b) noexcept
{
    using vesmer::exactlyEqual;
    return exactlyEqual (a.r, b.r) && exactlyEqual (a.e, b.e) && exactlyEqual (a.M1, b.M1) && exactlyEqual (a.M2, b.M2)
           && exactlyEqual (a.M3, b.M3) && exactlyEqual (a.dn, b.dn) && exactlyEqual (a.G, b.G) && exactlyEqual (a.fb, b.fb)
           && exactlyEqual (a.decay, b.decay) && a.v == b.v && a.position == b.position;
}
} // namespace

void ReverbEngine::prepareFirstBankBlock (int engineCase, const FirstBankBlockValues& values) noexcept
{
    // A non-finite block value would otherwise settle in a scalar state (chirality, phases) and
    // stay there after the parameter recovers.
    const auto finiteOr = [] (float x, float fallback) noexcept { return std::isfinite (x) ? x : fallback; };

    FirstBankBlockValues b = values;
    // Non-finite values are replaced before limiting because std::max and std::clamp would both
    // let a NaN through. An infinite M1 therefore becomes 1, not 1.75.
    b.r = std::max (finiteOr (b.r, 48000.0f), 8000.0f);
    // Recomputed from the cleaned rate, whatever the caller passed: 96000 gives 2, and the 8000
    // floor keeps it at 1/6 or more.
    b.e = b.r / 48000.0f;
    b.M1 = std::clamp (finiteOr (b.M1, 1.0f), 0.25f, 1.75f);
    b.M2 = std::clamp (finiteOr (b.M2, 1.0f), 0.25f, 1.75f);
    b.M3 = std::clamp (finiteOr (b.M3, 1.0f), 0.25f, 1.75f);
    b.dn = std::clamp (finiteOr (b.dn, 0.0f), 0.0f, 1.0f);
    // The fallback needs dn already cleaned: dn = 0 gives about 0.618, dn = 1 about 2.18. A finite
    // G is kept without limits.
    b.G = finiteOr (b.G, std::pow (1.618034f, 2.618034f * b.dn - 1.0f));
    b.fb = std::clamp (finiteOr (b.fb, 0.15f), 0.15f, 0.9925f);
    b.decay = finiteOr (b.decay, 0.1f);
    b.v = std::clamp<int32_t> (b.v, 0, 4);
    b.position = std::clamp<int32_t> (b.position, 0, 2);
    // Stored before the set-ups below, which take no values as arguments and read them from here.
    firstBankBlock = b;
    hallSegmentIndex = hallSegmentLength;
    classicsTankRuns.endStretch();
    for (std::size_t k = 0; k < 8; ++k)
    {
        classicsTankReads.setLine (k, tankLines[k]);
        classicsTankRuns.setLine (k, tankLines[k]);
    }

    classicsMobiusLogGain = -std::log (std::clamp (b.fb, 0.15f, 0.9935f));
    // With M1 = 1 at 48 kHz this is exp (-14 / 48000), about 0.99971. At M1 = 0.25 the rate would
    // be 56 and is held to 38.
    classicsGateRelease = std::exp (-std::clamp (14.0f / std::max (0.25f, b.M1), 3.5f, 38.0f) / b.r);
    // The Studio Classics' set-up follows from the block values and the lines alone (sized once, at
    // preparation): most blocks repeat the last ones, and small blocks would pay it again and again.
    if (engineCase == 4 && ! (studioClassicsPrepared && sameBlockValues (b, studioClassicsPreparedFor)))
    {
        prepareStudioGateBlock();
        prepareStudioPlateBlock();
        prepareStudioHallBlock();
        // The cleaned copy is kept, so a repeated NaN input still matches. Position is part of it,
        // so switching studios rebuilds all three.
        studioClassicsPreparedFor = b;
        studioClassicsPrepared = true;
    }
    if (engineCase == 9)
        prepareBerryHolonomyBlock();
    if (engineCase == 1)
        prepareIndigoPineConeBlock();
    // This set-up rewrites coefficients in resonator filters that Berry Holonomy also steps.
    if (engineCase == 10)
        prepareNotreTajBlock();
    prepareShellSpringBlock (engineCase);
    // Cleared on every block, whichever case runs, so nothing prepared from earlier values still
    // counts as ready.
    penrose.ready = false;
    if (engineCase == 8)
        preparePenroseBlock();
    mobius.ready = false;
    brutalist.ready = false;
    if (engineCase == 5)
        prepareMobiusBlock();
}

void ReverbEngine::processFirstBank (int engineCase, float inL, float inR,
                                     float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept
{
    // A case without a step leaves these zeros as its output.
    earlyL = earlyR = lateL = lateR = 0.0f;

    // The feed may come straight from the preamp when there is no pre-delay; a non-finite sample
    // must not reach the algorithms' scalar states (envelopes, chirality, levels).
    inL = sanitizeSample (inL);
    inR = sanitizeSample (inR);

    if (const FirstBankStep step = firstBankStepFor (engineCase, firstBankBlock.position))
        (this->*step) (inL, inR, earlyL, earlyR, lateL, lateR);
}

ReverbEngine::FirstBankStep ReverbEngine::firstBankStepFor (int engineCase, int position) noexcept
{
    switch (engineCase)
    {
        case 0: return &ReverbEngine::processConchShell;
        case 1: return &ReverbEngine::processIndigoPineCone;
        case 2: return &ReverbEngine::processSpiralSpring;
        case 3: return &ReverbEngine::processBrutalistModulor;
        case 4:
            // Three separate studio reverbs, chosen by the position itself.
            if (position == 0)
                return &ReverbEngine::processStudioGate;
            if (position == 1)
                return &ReverbEngine::processStudioPlate;
            return &ReverbEngine::processStudioHall;
        case 5: return &ReverbEngine::processMobiusCascade;
        case 6: return &ReverbEngine::processSunflowerGalaxy;
        case 7: return &ReverbEngine::processEdfuSanctum;
        case 8: return &ReverbEngine::processPenroseHyperbolic;
        case 9: return &ReverbEngine::processBerryHolonomy;
        case 10: return &ReverbEngine::processNotreTaj;
        default: return nullptr;
    }
}

// Berry Holonomy's stretch advances the engine LFOs itself, while its single-sample step only
// reads the current value, so a caller must not advance them again around the stretch.
ReverbEngine::FirstBankStretchStep ReverbEngine::firstBankStretchFor (int engineCase, int position) noexcept
{
    switch (engineCase)
    {
        case 0: return { &ReverbEngine::processConchShellStretch, true };
        case 1: return { &ReverbEngine::processIndigoPineConeStretch, true };
        case 2: return { &ReverbEngine::processSpiralSpringStretch, true };
        case 4:
            if (position == 1)
                return { &ReverbEngine::processStudioPlateStretch, true };
            if (position == 2)
                return { &ReverbEngine::processStudioHallStretch, false };
            // Both tables agree for positions 0 to 2, the range the block clamp keeps; outside it
            // this one falls back to the gate, the other to the hall.
            return { &ReverbEngine::processStudioGateStretch, true };
        case 5: return { &ReverbEngine::processMobiusStretch, true };
        case 6: return { &ReverbEngine::processSunflowerGalaxyStretch, true };
        case 7: return { &ReverbEngine::processEdfuSanctumStretch, true };
        case 8: return { &ReverbEngine::processPenroseStretch, true };
        case 9: return { &ReverbEngine::processBerryHolonomyStretch, true };
        case 10: return { &ReverbEngine::processNotreTajStretch, true };
        // Case 3 also ends here, having only a single-sample step.
        default: return {};
    }
}

void ReverbEngine::resetFirstBankState() noexcept
{
    // Both memories are cleared together because the loop feeds back their difference; a leftover
    // DC value against a zero low-pass would be written into the lines as an offset.
    std::fill (std::begin (indigoLow), std::end (indigoLow), 0.0f);
    std::fill (std::begin (indigoDc), std::end (indigoDc), 0.0f);
}
