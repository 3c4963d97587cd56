/*
 * Builds the complete list of host parameters, in the order the host lists them.
 * createParameterLayout appends them through small helpers that pair an ID with its name, range or
 * choices and default, and that turn constant name tables into choice lists. The processor's
 * constructor gives the result to its AudioProcessorValueTreeState and then looks up each entry of
 * hostParameterIds by ID. The IDs created here must therefore match that array, and the order of
 * the calls must follow it as well. Choice defaults are zero-based indices into the name tables.
 */
#include "ParameterLayout.h"

#include "AlgorithmCatalogue.h"
#include "FxVocabulary.h"
#include "fx/LfoWaves.h"
#include "PluginProcessor.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The 1 is JUCE's version hint, which Audio Unit builds use when ordering parameters; every ID
// made here shares it.
juce::ParameterID makeId (const juce::String& id) { return juce::ParameterID { id, 1 }; }

// N is deduced from the table, so a choice list has exactly as many entries as its array. Names
// are decoded as UTF-8 because juce::String's plain char pointer constructor expects ASCII.
template <std::size_t N>
juce::StringArray toStringArray (const std::array<const char*, N>& names)
{
    juce::StringArray list;
    for (const auto* name : names)
        list.add (juce::String::fromUTF8 (name));
    return list;
}

// The list covers one bank only. With the bank switch on, algorithmIndex adds 11, so choice 3 then
// means algorithm index 14 while the list still shows a first-bank name.
juce::StringArray firstBankAlgorithmNames()
{
    juce::StringArray list;
    for (int i = 0; i < numAlgorithmsPerBank; ++i)
        list.add (juce::String::fromUTF8 (algorithmInfoTable[(std::size_t) i].name));
    return list;
}

// The default of a list is named by a marker in its text; the last entry holding it wins.
template <std::size_t N>
int lastIndexContaining (const std::array<const char*, N>& names, const char* marker)
{
    // Zero is also the result when no entry holds the marker, so rewording a table entry can
    // silently move a default to the first choice.
    int found = 0;
    for (int i = 0; i < (int) N; ++i)
        if (juce::String::fromUTF8 (names[(std::size_t) i]).contains (marker))
            found = i;
    return found;
}

// The layout takes ownership and appends, so the order of these calls is the order of the
// parameters.
void addFloat (Layout& layout, const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range, float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (makeId (id), name, range, defaultValue));
}

// Stored as 0 to 100 in steps of 0.1. The processor divides by 100 where it fills the engine
// arguments, so 88 arrives there as 0.88.
void addPercent (Layout& layout, const juce::String& id, const juce::String& name, float defaultValue)
{
    addFloat (layout, id, name, { 0.0f, 100.0f, 0.1f, 1.0f }, defaultValue);
}

void addSwitch (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add (std::make_unique<SwitchParameter> (makeId (id), name, defaultValue));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeId (id), name, choices, defaultIndex));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VesmerReverbAudioProcessor::createParameterLayout()
{
    Layout layout;

    // Gives 11, the position of "1 Bar (Default)". Only FX 1 uses it; FX 2 starts one entry later,
    // at 12.
    const int defaultLfoDivision = lastIndexContaining (lfoClockDivisionNames, "Default");
    const int defaultLfoWave = lastIndexContaining (lfoWaveNames, "1.618");

    addChoice (layout, "algo", "Algorithm", firstBankAlgorithmNames(), 1);
    addSwitch (layout, "algoBank", "Algorithm Bank (Nova 12-22)", false);
    // Counts from 1 for the host; the processor subtracts 1, so the default 2 selects column 1 of
    // decayRanges.
    layout.add (std::make_unique<juce::AudioParameterInt> (makeId ("charMode"), "Character Position", 1, 3, 2));
    addPercent (layout, "mix", "Mix (Legacy)", 44.0f);
    addPercent (layout, "dryLevel", "Dry Level", 100.0f);
    addPercent (layout, "reverbLevel", "Reverb Level", 88.0f);
    addPercent (layout, "algoMod1", "Algo Macro 1", 50.0f);
    addPercent (layout, "algoMod2", "Algo Macro 2", 50.0f);
    addPercent (layout, "algoMod3", "Algo Macro 3", 50.0f);
    addPercent (layout, "ducking", "Ducking", 0.0f);
    addFloat (layout, "duckThresh", "Ducker Threshold", { -36.0f, 0.0f, 0.1f, 1.0f }, -18.9f);
    addFloat (layout, "duckRange", "Ducker Range", { 0.0f, 30.0f, 0.1f, 1.0f }, 18.0f);
    addFloat (layout, "duckRelease", "Ducker Release", { 20.0f, 1000.0f, 1.0f, 0.45f }, 115.0f);
    // A knob position rather than seconds: decayKnobToSeconds maps it through the row of the
    // current algorithm and character. With algorithm 1 and character 2, the defaults above, 9.86
    // stands for about 9.65 s.
    addFloat (layout, "decay", "Decay", { 0.1f, 25.0f, 0.01f, 0.45f }, 9.86f);
    // A skew below 1 gives the low values more of the travel: at 0.5 the halfway point is 250 x
    // 0.5 squared, or 62.5 ms, not 125.
    addFloat (layout, "preDelay", "Pre-Delay", { 0.0f, 250.0f, 0.1f, 0.5f }, 11.0f);
    addPercent (layout, "early", "Early Reflections", 71.0f);
    addPercent (layout, "late", "Late Reflections", 71.0f);
    addFloat (layout, "lpHz", "LowPass 6dB", { 200.0f, 20000.0f, 1.0f, 0.32f }, 11111.0f);
    addFloat (layout, "hpHz", "HighPass 6dB", { 20.0f, 2000.0f, 1.0f, 0.35f }, 111.0f);
    addFloat (layout, "panX", "3D Pan Left/Right", { -100.0f, 100.0f, 0.1f, 1.0f }, 0.0f);
    addFloat (layout, "panY", "3D Pan Front/Back", { -100.0f, 100.0f, 0.1f, 1.0f }, 0.0f);
    addFloat (layout, "panZ", "3D Pan Up/Down", { -100.0f, 100.0f, 0.1f, 1.0f }, 0.0f);
    addSwitch (layout, "panReverbOnly", "3D Pan Reverb Only", false);
    addSwitch (layout, "panDryOnly", "Pan Dry Only", false);
    addChoice (layout, "preampModel", "Stereo Preamp", toStringArray (preampModelNames), 1);
    addPercent (layout, "preampDrive", "Preamp Drive", 33.0f);
    addSwitch (layout, "dualMono", "Dual Mono", false);
    addSwitch (layout, "syncPreDelay", "Sync Pre-Delay", false);
    // The index also selects an entry of the processor's beat table, so names and beats must stay
    // in step. Entry 0 is 0.0625 beats, or 31.25 ms at 120 BPM.
    addChoice (layout, "preDelayDiv", "Pre-Delay Division", toStringArray (preDelayDivisionNames), 0);
    addSwitch (layout, "syncDecay", "Sync Decay", false);
    addChoice (layout, "decayDiv", "Decay Division", toStringArray (decayDivisionNames), 2);
    addFloat (layout, "width", "Stereo Width", { 0.0f, 200.0f, 0.1f, 1.0f }, 111.0f);
    // In decibels: the processor raises 10 to 0.05 times the value, so the top of the range is a
    // factor of about 3.98.
    addFloat (layout, "gain", "Output Gain", { -24.0f, 12.0f, 0.1f, 1.0f }, 0.0f);
    addSwitch (layout, "fxEnabled", "FX 1 On/Off", false);
    addChoice (layout, "fxType", "FX 1 Effect", toStringArray (fxTypeNames), 0);
    addSwitch (layout, "fxLfoSync", "FX 1 BPM LFO Sync", true);
    addChoice (layout, "fxLfoDiv", "FX 1 LFO Clock Div", toStringArray (lfoClockDivisionNames), defaultLfoDivision);
    addChoice (layout, "fxLfoWave", "FX 1 LFO Wave Shape", toStringArray (lfoWaveNames), defaultLfoWave);
    addPercent (layout, "fxDepth", "FX 1 Level / Depth", 38.2f);
    // Still fills its place between fxDepth and fxFeedback; removing it would shift every later
    // parameter away from its ParamIndex value.
    layout.add (std::make_unique<RetiredBoolParameter> (makeId ("fxOnly"), "Retired (was FX Only)", false));
    addPercent (layout, "fxFeedback", "FX 1 Feedback / Resonance", 50.0f);
    addPercent (layout, "fxTune", "FX 1 Time / Tune", 50.0f);
    addPercent (layout, "fxMod", "FX 1 Mod / Stereo", 16.0f);
    addPercent (layout, "fxTone", "FX 1 Tone / Warmth", 50.0f);
    addSwitch (layout, "fx2Enabled", "FX 2 On/Off", false);
    addChoice (layout, "fx2Type", "FX 2 Effect", toStringArray (fxTypeNames), 8);
    addSwitch (layout, "fx2LfoSync", "FX 2 BPM LFO Sync", true);
    addChoice (layout, "fx2LfoDiv", "FX 2 LFO Clock Div", toStringArray (lfoClockDivisionNames), 12);
    addChoice (layout, "fx2LfoWave", "FX 2 LFO Wave Shape", toStringArray (lfoWaveNames), defaultLfoWave);
    addPercent (layout, "fx2Depth", "FX 2 Level / Depth", 38.2f);
    addPercent (layout, "fx2Feedback", "FX 2 Feedback / Resonance", 50.0f);
    addPercent (layout, "fx2Tune", "FX 2 Time / Tune", 50.0f);
    addPercent (layout, "fx2Mod", "FX 2 Mod / Stereo", 16.0f);
    addPercent (layout, "fx2Tone", "FX 2 Tone / Warmth", 50.0f);
    addSwitch (layout, "fxParallel", "FX Routing (Parallel)", false);
    // The processor uses the index as a power of two, so choices 0, 1 and 2 run the engine at 1, 2
    // and 4 times the host rate.
    addChoice (layout, "oversampling", "Oversampling", { "1x (Off)", "2x", "4x (Max)" }, 0);
    addChoice (layout, "guiScale", "GUI Size", { "75%", "100%", "125%", "150%", "200%" }, 1);

    // FX 1 carries no digit in its IDs: "fx" plus "RingPitch" must spell the "fxRingPitch" of
    // hostParameterIds.
    const char* const slotIdPrefixes[2] { "fx", "fx2" };
    const char* const slotNamePrefixes[2] { "FX 1 ", "FX 2 " };

    // Ring modulator pitch settings.
    for (int slot = 0; slot < 2; ++slot)
    {
        const juce::String idPrefix (slotIdPrefixes[slot]);
        const juce::String namePrefix (slotNamePrefixes[slot]);
        addChoice (layout, idPrefix + "RingPitch", namePrefix + "Pitch Mode", toStringArray (ringPitchModeNames), 0);
        // Index 9 is "A" in ringKeyNames.
        addChoice (layout, idPrefix + "RingKey", namePrefix + "Pitch Key", toStringArray (ringKeyNames), 9);
        addChoice (layout, idPrefix + "RingGlide", namePrefix + "Pitch Glide", toStringArray (ringGlideNames), 0);
        addChoice (layout, idPrefix + "RingBloom", namePrefix + "Bloom", toStringArray (ringBloomNames), 0);
    }

    // One style choice per styled FX type and slot.
    for (int slot = 0; slot < 2; ++slot)
    {
        // All five rows of one slot come before the next slot, because applyFxSlotSettings finds a
        // style at fxFilterStyle + slot x 5 + row.
        for (int row = 0; row < numFxStyleRows; ++row)
        {
            juce::StringArray styles;
            for (int style = 0; style < fxStyleCounts[row]; ++style)
                styles.add (fxText (fxStyleInfos[row][style].name));
            // For slot 1 and row 3 the index is 1 x 5 + 3 = 8, "fx2PhaserStyle". Name and default
            // depend on the row alone, so both slots start with the same style.
            addChoice (layout, fxStyleParamIds[(std::size_t) (slot * numFxStyleRows + row)],
                       slotNamePrefixes[slot] + juce::String (fxStyleParamNames[(std::size_t) row]),
                       styles, defaultFxStyles[(std::size_t) row]);
        }
    }

    // These two close the list at positions 75 and 76, after both slots' styles, so they cannot
    // move into the per-slot loops above without changing the order.
    addChoice (layout, "fxTarget", "FX 1 Apply To", toStringArray (fxTargetNames), 0);
    addChoice (layout, "fx2Target", "FX 2 Apply To", toStringArray (fxTargetNames), 0);

    return layout;
}
