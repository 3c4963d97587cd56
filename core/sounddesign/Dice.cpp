/*
 * Turns a die and a 32-bit seed into parameter values. rollDice takes a seed from the clock,
 * rollDiceWithSeed hands it to rollDiceValues and then reports the program change, and
 * rollDiceValues draws the reverb first and the FX slots after it. A single engine is passed by
 * reference through the helpers, so the order of draws is part of the result: the same die, seed,
 * starting sound and padlocks give the same roll, and an added or moved draw changes what follows
 * it. Parameters are written through setParameterUnlessLocked, where a closed padlock stops the
 * write.
 */
#include "sounddesign/Dice.h"

#include "FxVocabulary.h"
#include "ParameterLayout.h"
#include "ParameterMappings.h"
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The enumerators serve as indices into dieInfos, so their order must match the order of its rows.
enum class DieSize { shortSpace, mediumSpace, longSpace };

// A continuous range [lo, hi).
struct Span
{
    float lo, hi;
};

struct ReverbRanges
{
    // dieInfos fills these by position, and since all are Spans, swapping two of them would still
    // compile but give each the other's range.
    Span macro, decaySeconds, mix, preDelay, early, late, hpHz, lpHz, preampDrive, width;
    // Lower end of the preamp model draw, whose upper end is 5: the long die has 1 here and so
    // never draws model 0.
    int lowestPreampModel;
};

struct FxRanges
{
    // Unlike a Span, both ends can be drawn: 4 and 13 allow ten values.
    int lfoDivMin, lfoDivMax;
    Span depth, feedback, mod;
};

struct DieInfo
{
    const char* presetName;
    ReverbRanges reverb;
};

constexpr DieInfo dieInfos[3] {
    { "Dice: Short Vesmer Space",
      { { 35, 65 }, { 0.45f, 1.8f }, { 24, 40 }, { 0, 18 }, { 78, 95 }, { 38, 68 },
        { 65, 125 }, { 6800, 14500 }, { 20, 44 }, { 105, 140 }, 0 } },
    { "Dice: Medium Vesmer Space",
      { { 30, 75 }, { 2.2f, 5.85f }, { 36, 50 }, { 0, 42 }, { 60, 78 }, { 76, 90 },
        { 50, 110 }, { 5800, 15500 }, { 26, 58 }, { 120, 170 }, 0 } },
    { "Dice: Long Vesmer Space",
      { { 25, 85 }, { 7.5f, 24 }, { 44, 68 }, { 8, 85 }, { 45, 68 }, { 86, 100 },
        { 35, 90 }, { 7500, 18000 }, { 32, 72 }, { 140, 195 }, 1 } },
};

constexpr FxRanges shortFx { 4, 13, { 18, 36 }, { 32, 56 }, { 32, 56 } };
constexpr FxRanges mediumFx { 6, 15, { 28, 56 }, { 36, 64 }, { 36, 64 } };
// The long die is the one that rolls both slots, each with its own ranges; slot 2 gets the lower
// ones, such as depth 28 to 58 against 38 to 70.
constexpr FxRanges longFx1 { 8, 16, { 38, 70 }, { 40, 72 }, { 40, 72 } };
constexpr FxRanges longFx2 { 8, 16, { 28, 58 }, { 35, 65 }, { 35, 65 } };

constexpr float ringTunes[4] { 25.0f, 37.5f, 50.0f, 62.5f };
constexpr float choirTones[5] { 0.0f, 25.0f, 50.0f, 75.0f, 100.0f };
// 37.5 twice: the rising flanger favours it.
constexpr float endlessRiseFlangerTunes[4] { 25.0f, 37.5f, 37.5f, 62.5f };

// These are the numbers written to fxType and fx2Type, so a change in the order of the effect
// choices must be followed here.
constexpr int ringModType = 5;
constexpr int choirType = 6;
constexpr int flangerType = 7;
constexpr int chorusType = 8;
constexpr int phaserType = 9;
// The steps that keep the two slots' types apart wrap with a literal 11, this value plus one; both
// must change together.
constexpr int highestRolledFxType = 10; // the gate is never rolled

DieSize dieSizeOf (int sides)
{
    if (sides == 4)
        return DieSize::shortSpace;
    if (sides == 6)
        return DieSize::mediumSpace;
    // Any number of sides other than 4 or 6 ends here, so no input leaves the index into dieInfos
    // out of range.
    return DieSize::longSpace;
}

bool isClosed (const VesmerReverbAudioProcessor& processor, PadlockGroup group)
{
    return processor.padlocks[padlockIndex (group)].load();
}

float rawValue (VesmerReverbAudioProcessor& processor, const char* parameterId, float fallback)
{
    // The lookup gives null for an ID the processor does not have; the caller's fallback then
    // stands in.
    const auto* value = processor.apvts.getRawParameterValue (parameterId);
    return value != nullptr ? value->load() : fallback;
}

// The integer part of a raw choice value, safe for anything the parameter could hold.
int integerPart (float value, int lo, int hi)
{
    // NaN would pass through the clamp, and converting it to int is undefined, so non-finite
    // values are caught first.
    if (! std::isfinite (value))
        return lo;
    // Clamping before the cast keeps the conversion in range; the cast then drops the fraction, so
    // 2.9 becomes 2.
    return static_cast<int> (std::clamp (value, static_cast<float> (lo), static_cast<float> (hi)));
}

void rollFxSlotFrom (VesmerReverbAudioProcessor& processor, std::mt19937& engine, int slot, int fxType, const FxRanges& r)
{
    rollFxSlot (processor, engine, slot, fxType, r.lfoDivMin, r.lfoDivMax, r.depth.lo, r.depth.hi,
                r.feedback.lo, r.feedback.hi, r.mod.lo, r.mod.hi);
}
} // namespace

std::uint32_t diceSeedFromClock()
{
    // Goes through 64 bits because converting a double beyond the 32-bit range directly is
    // undefined, and the counter passes 2^32 ms after about 49.7 days.
    const auto ticks = static_cast<std::int64_t> (juce::Time::getMillisecondCounterHiRes());
    return static_cast<std::uint32_t> (static_cast<std::uint64_t> (ticks) & 0xffffffffu);
}

int randomIntInclusive (std::mt19937& engine, int lo, int hi)
{
    if (hi < lo)
        return lo;

    // Widened before subtracting, so even the full int range gives 2^32 without overflow.
    const auto range = static_cast<std::uint64_t> (static_cast<std::int64_t> (hi) - lo + 1);
    // 2^32 mod range: products whose low half falls below this would favour the low values.
    const auto threshold = ((std::uint64_t { 1 } << 32) % range);

    // With lo 0 and hi 10 the range is 11 and the threshold 4. An engine output of 2^31 gives a
    // product of 5.5 times 2^32: the high half is the result, 5, and the low half is far above 4.
    // An output of 0 leaves a low half of 0 and is drawn again, so one call may use more than one
    // engine output.
    for (;;)
    {
        const std::uint64_t product = static_cast<std::uint64_t> (engine()) * range;
        if ((product & 0xffffffffu) >= threshold)
            return static_cast<int> (static_cast<std::int64_t> (lo) + static_cast<std::int64_t> (product >> 32));
    }
}

float randomUnit (std::mt19937& engine)
{
    // The 24 bits that remain fit a float exactly, so the largest result is 16777215 / 16777216
    // and rounding cannot lift it to 1.
    return static_cast<float> (static_cast<std::uint32_t> (engine()) >> 8) * (1.0f / 16777216.0f);
}

float randomInRange (std::mt19937& engine, float lo, float hi)
{
    return lo + randomUnit (engine) * (hi - lo);
}

void setParameterUnlessLocked (VesmerReverbAudioProcessor& processor, const char* parameterId,
                               float value, PadlockGroup group)
{
    if (isClosed (processor, group))
        return;

    auto* parameter = processor.apvts.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    // The host expects a normalised value, hence the conversion from plain units; the gesture
    // brackets the change so that hosts can record it as one edit.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

void rollFxSlot (VesmerReverbAudioProcessor& processor, std::mt19937& engine, int slot, int fxType,
                 int lfoDivMin, int lfoDivMax, float depthMin, float depthMax,
                 float feedbackMin, float feedbackMax, float modMin, float modMax)
{
    // Slot 1 selects the second set of IDs and the second padlock; any other number is treated as
    // the first slot.
    const bool second = slot == 1;
    const auto group = second ? PadlockGroup::fxSlot2 : PadlockGroup::fxSlot1;
    const auto write = [&] (const char* firstSlotId, const char* secondSlotId, float value)
    { setParameterUnlessLocked (processor, second ? secondSlotId : firstSlotId, value, group); };

    // The general value is drawn even when a ring modulator replaces it with one of its four fixed
    // tunes; tone below works the same way for the choir.
    float tune = randomInRange (engine, 36.0f, 64.0f);
    if (fxType == ringModType)
        tune = ringTunes[randomIntInclusive (engine, 0, 3)];

    float tone = randomInRange (engine, 38.0f, 68.0f);
    if (fxType == choirType)
        tone = choirTones[randomIntInclusive (engine, 0, 4)];

    float mod = fxType == chorusType ? randomInRange (engine, 12.0f, 26.0f)
                                     : randomInRange (engine, modMin, modMax);

    // A negative row means that the type has no style parameter: no style is drawn, and none is
    // written at the end.
    const int row = fxStyleRow (fxType);
    int style = 0;
    if (row >= 0)
    {
        style = randomIntInclusive (engine, 0, fxStyleCounts[row] - 1);

        // Some styles replace the tune or mod drawn above with a few fixed steps: 25, 50 or 75 for
        // most, and 0, 33.3, 66.7 or 100 for chorus style 2. This must come before the writes
        // below, which send the final values.
        if (fxType == flangerType && style == 1)
            tune = endlessRiseFlangerTunes[randomIntInclusive (engine, 0, 3)];
        else if (fxType == flangerType && style == 2)
            mod = 25.0f * static_cast<float> (randomIntInclusive (engine, 1, 3));
        else if (fxType == chorusType && style == 2)
            tune = static_cast<float> (randomIntInclusive (engine, 0, 3)) * 100.0f / 3.0f;
        else if (fxType == phaserType && (style == 1 || style == 2))
            mod = 25.0f * static_cast<float> (randomIntInclusive (engine, 1, 3));
        else if (fxType == phaserType && style == 3)
            tune = 25.0f * static_cast<float> (randomIntInclusive (engine, 1, 3));
    }

    // The padlock is checked inside each write, after its argument was drawn, so a locked slot
    // uses up the same engine outputs as an open one.
    write ("fxType", "fx2Type", static_cast<float> (fxType));
    write ("fxLfoDiv", "fx2LfoDiv", static_cast<float> (randomIntInclusive (engine, lfoDivMin, lfoDivMax)));
    write ("fxLfoWave", "fx2LfoWave", static_cast<float> (randomIntInclusive (engine, 0, 19)));
    write ("fxDepth", "fx2Depth", randomInRange (engine, depthMin, depthMax));
    write ("fxFeedback", "fx2Feedback", randomInRange (engine, feedbackMin, feedbackMax));
    write ("fxTune", "fx2Tune", tune);
    write ("fxMod", "fx2Mod", mod);
    write ("fxTone", "fx2Tone", tone);

    // The ID table holds the rows of the first slot followed by those of the second, so row 2 of
    // the second slot is entry numFxStyleRows + 2.
    if (row >= 0)
        setParameterUnlessLocked (processor, fxStyleParamIds[(std::size_t) ((second ? numFxStyleRows : 0) + row)],
                                  static_cast<float> (style), group);
}

//==================================================================================================

void VesmerReverbAudioProcessor::rollDice (int die)
{
    rollDiceWithSeed (die, diceSeedFromClock());
}

void VesmerReverbAudioProcessor::rollDiceWithSeed (int die, std::uint32_t seed)
{
    rollDiceValues (die, seed);
    // The rolled sound is no program; hosts show program 0.
    reportProgramChange();
}

// Does the whole roll except for reporting the program change, which is left to the caller.
void VesmerReverbAudioProcessor::rollDiceValues (int die, std::uint32_t seed)
{
    using G = PadlockGroup;
    const auto size = dieSizeOf (die);
    const auto& info = dieInfos[static_cast<int> (size)];
    const auto& ranges = info.reverb;

    // Has to come before the first write, while the parameters still hold the sound being
    // replaced.
    takeUndoSnapshot();
    ++stateChangeCounter;
    currentMemorySlot = -1;

    std::mt19937 generator (seed);
    const auto draw = [&generator] (Span span) { return randomInRange (generator, span.lo, span.hi); };
    const auto write = [this] (const char* id, float value, G group) { setParameterUnlessLocked (*this, id, value, group); };

    // The sound as it stands, before anything changes.
    int a = algorithmIndex (apvts);
    // The raw value 1 to 3 becomes a position 0 to 2. If the position is locked, this is the one
    // the decay knob is computed for.
    int p = std::clamp (integerPart (rawValue (*this, "charMode", 2.0f), 1, 3) - 1, 0, 2);
    const bool fx1On = rawValue (*this, "fxEnabled", 0.0f) > 0.5f;
    const bool fx2On = rawValue (*this, "fx2Enabled", 0.0f) > 0.5f;

    currentProgram = -1;
    currentPresetName = info.presetName;

    if (! isClosed (*this, G::algorithm))
    {
        // One draw covers both banks: 14 is written as algo 3 with algoBank 1, while a itself
        // stays 14 for the decay conversion.
        a = randomIntInclusive (generator, 0, numDecayRangeAlgorithms - 1);
        write ("algo", static_cast<float> (a % 11), G::algorithm);
        write ("algoBank", a >= 11 ? 1.0f : 0.0f, G::algorithm);
        for (const char* id : { "algoMod1", "algoMod2", "algoMod3" })
            write (id, draw (ranges.macro), G::algorithm);
    }

    if (! isClosed (*this, G::characterPosition))
    {
        // The top bit of one output picks position 0 or 1 for the short die; the medium die can
        // reach all three, and the long die leaves out position 0.
        if (size == DieSize::shortSpace)
            p = static_cast<int> (generator() >> 31);
        else if (size == DieSize::mediumSpace)
            p = randomIntInclusive (generator, 0, 2);
        else
            p = randomIntInclusive (generator, 1, 2);
        write ("charMode", static_cast<float> (p + 1), G::characterPosition);
    }

    // The decay knob is found for the algorithm and position the sound now has, locked or rolled.
    const float decaySeconds = draw (ranges.decaySeconds);
    const float mix = draw (ranges.mix);
    const float wet = std::clamp (mix, 0.0f, 100.0f) * 0.01f;
    // Up to a mix of 50 the dry level stays full and the reverb rises; above it the reverb stays
    // full and the dry falls. A mix of 30 gives dry 100 and reverb 60, a mix of 60 gives dry 80
    // and reverb 100.
    const float dryLevel = wet <= 0.5f ? 1.0f : 1.0f - 2.0f * (wet - 0.5f);
    const float reverbLevel = wet <= 0.5f ? 2.0f * wet : 1.0f;

    write ("decay", decaySecondsToKnob (decaySeconds, a, p), G::decay);
    write ("mix", mix, G::mixLevels);
    write ("dryLevel", dryLevel * 100.0f, G::mixLevels);
    write ("reverbLevel", reverbLevel * 100.0f, G::mixLevels);

    // Drawn even when locked, so a padlock does not reshuffle the values that follow.
    write ("preDelay", draw (ranges.preDelay), G::preDelay);
    write ("early", draw (ranges.early), G::earlyReflections);
    write ("late", draw (ranges.late), G::lateReflections);
    write ("hpHz", draw (ranges.hpHz), G::highPass);
    write ("lpHz", draw (ranges.lpHz), G::lowPass);
    write ("preampModel", static_cast<float> (randomIntInclusive (generator, ranges.lowestPreampModel, 5)), G::preampModel);
    write ("preampDrive", draw (ranges.preampDrive), G::preampDrive);
    write ("width", draw (ranges.width), G::stereoWidth);

    if (size != DieSize::longSpace)
    {
        // The short and medium dice only ever touch FX slot 1.
        if (fx1On)
        {
            const int type = randomIntInclusive (generator, 0, highestRolledFxType);
            rollFxSlotFrom (*this, generator, 0, type, size == DieSize::shortSpace ? shortFx : mediumFx);
        }
        return;
    }

    const int currentFx2Type = integerPart (rawValue (*this, "fx2Type", 0.0f), 0, 11);
    // Stays the current type when FX 1 is locked, so that FX 2 is still compared with what slot 1
    // really holds.
    int type1 = integerPart (rawValue (*this, "fxType", 0.0f), 0, 11);
    if (fx1On && ! isClosed (*this, G::fxSlot1))
    {
        type1 = randomIntInclusive (generator, 0, highestRolledFxType);
        // A locked FX 2 keeps its effect, so FX 1 steps away from it.
        if (fx2On && isClosed (*this, G::fxSlot2) && type1 == currentFx2Type)
            type1 = (type1 + randomIntInclusive (generator, 1, highestRolledFxType)) % 11;
        rollFxSlotFrom (*this, generator, 0, type1, longFx1);
    }

    if (fx2On)
    {
        int type2 = randomIntInclusive (generator, 0, highestRolledFxType);
        // Adding 1 to 10 modulo 11 can never return to the same type, and each of the other ten is
        // equally likely: 7 plus 6 wraps to 2.
        if (fx1On && type2 == type1)
            type2 = (type2 + randomIntInclusive (generator, 1, highestRolledFxType)) % 11;
        rollFxSlotFrom (*this, generator, 1, type2, longFx2);

        // Under FX 2's padlock too, so the routing changes only when both slots are open.
        if (fx1On && ! isClosed (*this, G::fxSlot1))
            write ("fxParallel", static_cast<float> (randomIntInclusive (generator, 0, 1)), G::fxSlot2);
    }

}
