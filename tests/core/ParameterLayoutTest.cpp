/*
 * Holds the processor's host-visible parameter list against a hand-written table and checks the
 * rules built around that list. One table row describes one parameter, and the row's place is the
 * parameter's index in the host's list, so the main test walks both side by side: identity first,
 * then range and default, then the concrete JUCE class. The other tests tie the style parameter
 * ids to their slot and row arithmetic, fix the type name of the state tree, and write in-between
 * values to the switches. Each test builds its own processor, so no parameter state passes from
 * one to the next.
 */
#include "CoreTestHelpers.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
// Chooses which JUCE class a row must have and which extra checks apply to it. A retired row must
// still be an AudioParameterBool, like a boolean one, but must not be automatable; it goes on
// taking up an index, so the parameters after it keep theirs.
enum class Kind { floating, choice, boolean, integer, retired };

// One row of the table, filled by aggregate initialisation, so the order of the fields is the
// order of the values in a row. Swapping two of the float fields would still compile, yet it would
// change the meaning of the whole table.
struct Expected
{
    // Compared twice: with the parameter's own id and with the entry of hostParameterIds at the
    // same index.
    const char* id;
    const char* name;
    Kind kind;
    // Plain values, not normalised ones. For a choice, the end is the number of entries less one,
    // such as 10 for the 11 entries of algo, and the default is an index counted from 0, so algo's
    // default of 1 means "2. Notre Taj of Chartres".
    float start, end, interval, skew, defaultValue;
    // Empty for every kind but choice. A choice parameter's value is the index of an entry, so the
    // order of the texts matters as much as their wording.
    std::vector<const char*> choices;
};

// The host's parameter list, in order.
const std::vector<Expected> expectedParameters {
    { "algo", "Algorithm", Kind::choice, 0.0f, 10.0f, 1.0f, 1.0f, 1.0f, { "1. Berry Holonomy", "2. Notre Taj of Chartres", "3. Indigo Pine Cone", "4. Mobius Cascade", "5. Penrose Hyperbolic", "6. Brutalist Modulor", "7. Conch Shell", "8. Spiral Spring", "9. Edfu Inner Sanctum", "10. Vesmer Studio Classics", "11. M63 Sunflower Galaxy" } },
    { "algoBank", "Algorithm Bank (Nova 12-22)", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {  } },
    { "charMode", "Character Position", Kind::integer, 1.0f, 3.0f, 1.0f, 1.0f, 2.0f, {  } },
    { "mix", "Mix (Legacy)", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 44.0f, {  } },
    { "dryLevel", "Dry Level", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 100.0f, {  } },
    { "reverbLevel", "Reverb Level", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 88.0f, {  } },
    { "algoMod1", "Algo Macro 1", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, {  } },
    { "algoMod2", "Algo Macro 2", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, {  } },
    { "algoMod3", "Algo Macro 3", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, {  } },
    { "ducking", "Ducking", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, {  } },
    { "duckThresh", "Ducker Threshold", Kind::floating, -36.0f, 0.0f, 0.1f, 1.0f, -18.9f, {  } },
    { "duckRange", "Ducker Range", Kind::floating, 0.0f, 30.0f, 0.1f, 1.0f, 18.0f, {  } },
    { "duckRelease", "Ducker Release", Kind::floating, 20.0f, 1000.0f, 1.0f, 0.45f, 115.0f, {  } },
    { "decay", "Decay", Kind::floating, 0.1f, 25.0f, 0.01f, 0.45f, 9.86f, {  } },
    { "preDelay", "Pre-Delay", Kind::floating, 0.0f, 250.0f, 0.1f, 0.5f, 11.0f, {  } },
    { "early", "Early Reflections", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 71.0f, {  } },
    { "late", "Late Reflections", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 71.0f, {  } },
    { "lpHz", "LowPass 6dB", Kind::floating, 200.0f, 20000.0f, 1.0f, 0.32f, 11111.0f, {  } },
    { "hpHz", "HighPass 6dB", Kind::floating, 20.0f, 2000.0f, 1.0f, 0.35f, 111.0f, {  } },
    { "panX", "3D Pan Left/Right", Kind::floating, -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, {  } },
    { "panY", "3D Pan Front/Back", Kind::floating, -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, {  } },
    { "panZ", "3D Pan Up/Down", Kind::floating, -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, {  } },
    { "panReverbOnly", "3D Pan Reverb Only", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {  } },
    { "panDryOnly", "Pan Dry Only", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {  } },
    { "preampModel", "Stereo Preamp", Kind::choice, 0.0f, 5.0f, 1.0f, 1.0f, 1.0f, { "0. No Preamp (Clean Bypass)", "1. Morvo Vesmer Console Bus", "2. Vintage Dual-Pentode Broadcast", "3. Olympic Lustra-Iron Class-A", "4. Discrete 2520 Iron Console", "5. 1941 Cathedral AM Tube Radio" } },
    { "preampDrive", "Preamp Drive", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 33.0f, {  } },
    { "dualMono", "Dual Mono", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {  } },
    { "syncPreDelay", "Sync Pre-Delay", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {  } },
    { "preDelayDiv", "Pre-Delay Division", Kind::choice, 0.0f, 7.0f, 1.0f, 1.0f, 0.0f, { "1/64 (Default)", "1/32", "1/16", "1/8T", "1/8", "1/4", "1/4.", "1/2" } },
    { "syncDecay", "Sync Decay", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {  } },
    { "decayDiv", "Decay Division", Kind::choice, 0.0f, 7.0f, 1.0f, 1.0f, 2.0f, { "1/4 Note", "1/2 Note", "1 Bar (Default)", "1.618 Bars (Qel)", "2 Bars", "3 Bars (Fib)", "4 Bars", "5 Bars (Fib)" } },
    { "width", "Stereo Width", Kind::floating, 0.0f, 200.0f, 0.1f, 1.0f, 111.0f, {  } },
    { "gain", "Output Gain", Kind::floating, -24.0f, 12.0f, 0.1f, 1.0f, 0.0f, {  } },
    { "fxEnabled", "FX 1 On/Off", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {  } },
    { "fxType", "FX 1 Effect", Kind::choice, 0.0f, 11.0f, 1.0f, 1.0f, 0.0f, { "1. Vesmer Vortex Ping-Pong", "2. Analog Binaural Orbit", "3. Zenith Elevation Halo", "4. Qel LFO Sidechain Pump", "5. Vesmer LFO Sweeping Filter", "6. Vesmer Sub-Octave Ring Mod", "7. Qel Inhale Choir", "8. Vesmer Through-Zero Flanger", "9. Vesmer Qel-Chorus BBD", "10. Vesmer Ripple Phaser", "11. 3D Panner LFO Orbit", "12. Vesmer Gate & Expander" } },
    { "fxLfoSync", "FX 1 BPM LFO Sync", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, {  } },
    { "fxLfoDiv", "FX 1 LFO Clock Div", Kind::choice, 0.0f, 16.0f, 1.0f, 1.0f, 11.0f, { "1/16T Triplet", "1/16 Note", "1/8T Triplet", "1/8 Note", "1/8. Dotted", "1/4T Triplet", "1/4 Note", "1/4. Dotted", "1/2T Triplet", "1/2 Note", "1/2. Dotted", "1 Bar (Default)", "1.618 Bars (Qel)", "2 Bars", "3 Bars (Fib)", "4 Bars", "8 Bars" } },
    { "fxLfoWave", "FX 1 LFO Wave Shape", Kind::choice, 0.0f, 19.0f, 1.0f, 1.0f, 17.0f, { "01. Sine (Pure Smooth)", "02. Triangle", "03. Ramp Up / Saw", "04. Ramp Down / Inv Saw", "05. Square 50%", "06. Pulse 25% Strobe", "07. Exponential Rise", "08. Exponential Decay", "09. S-Curve Sigmoid (Cushioned)", "10. Staircase 4-Step", "11. Staircase 8-Step", "12. Pyramid 8-Step", "13. Dual-Peak Harmonic", "14. Full-Wave Bounce (Rounded)", "15. S&H 16-Step LFSR", "16. Smooth Random Walk", "17. Smooth Random Walk (50% Center)", "18. QEL Rounded Vesmer Ratio (1.618)", "19. QEL Contracting Vortex Spiral", "20. QEL Lissajous Figure-8 Halo" } },
    { "fxDepth", "FX 1 Level / Depth", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 38.2f, {  } },
    { "fxOnly", "Retired (was FX Only)", Kind::retired, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {  } },
    { "fxFeedback", "FX 1 Feedback / Resonance", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, {  } },
    { "fxTune", "FX 1 Time / Tune", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, {  } },
    { "fxMod", "FX 1 Mod / Stereo", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 16.0f, {  } },
    { "fxTone", "FX 1 Tone / Warmth", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, {  } },
    { "fx2Enabled", "FX 2 On/Off", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {  } },
    { "fx2Type", "FX 2 Effect", Kind::choice, 0.0f, 11.0f, 1.0f, 1.0f, 8.0f, { "1. Vesmer Vortex Ping-Pong", "2. Analog Binaural Orbit", "3. Zenith Elevation Halo", "4. Qel LFO Sidechain Pump", "5. Vesmer LFO Sweeping Filter", "6. Vesmer Sub-Octave Ring Mod", "7. Qel Inhale Choir", "8. Vesmer Through-Zero Flanger", "9. Vesmer Qel-Chorus BBD", "10. Vesmer Ripple Phaser", "11. 3D Panner LFO Orbit", "12. Vesmer Gate & Expander" } },
    { "fx2LfoSync", "FX 2 BPM LFO Sync", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, {  } },
    { "fx2LfoDiv", "FX 2 LFO Clock Div", Kind::choice, 0.0f, 16.0f, 1.0f, 1.0f, 12.0f, { "1/16T Triplet", "1/16 Note", "1/8T Triplet", "1/8 Note", "1/8. Dotted", "1/4T Triplet", "1/4 Note", "1/4. Dotted", "1/2T Triplet", "1/2 Note", "1/2. Dotted", "1 Bar (Default)", "1.618 Bars (Qel)", "2 Bars", "3 Bars (Fib)", "4 Bars", "8 Bars" } },
    { "fx2LfoWave", "FX 2 LFO Wave Shape", Kind::choice, 0.0f, 19.0f, 1.0f, 1.0f, 17.0f, { "01. Sine (Pure Smooth)", "02. Triangle", "03. Ramp Up / Saw", "04. Ramp Down / Inv Saw", "05. Square 50%", "06. Pulse 25% Strobe", "07. Exponential Rise", "08. Exponential Decay", "09. S-Curve Sigmoid (Cushioned)", "10. Staircase 4-Step", "11. Staircase 8-Step", "12. Pyramid 8-Step", "13. Dual-Peak Harmonic", "14. Full-Wave Bounce (Rounded)", "15. S&H 16-Step LFSR", "16. Smooth Random Walk", "17. Smooth Random Walk (50% Center)", "18. QEL Rounded Vesmer Ratio (1.618)", "19. QEL Contracting Vortex Spiral", "20. QEL Lissajous Figure-8 Halo" } },
    { "fx2Depth", "FX 2 Level / Depth", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 38.2f, {  } },
    { "fx2Feedback", "FX 2 Feedback / Resonance", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, {  } },
    { "fx2Tune", "FX 2 Time / Tune", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, {  } },
    { "fx2Mod", "FX 2 Mod / Stereo", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 16.0f, {  } },
    { "fx2Tone", "FX 2 Tone / Warmth", Kind::floating, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f, {  } },
    { "fxParallel", "FX Routing (Parallel)", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, {  } },
    { "oversampling", "Oversampling", Kind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 0.0f, { "1x (Off)", "2x", "4x (Max)" } },
    { "guiScale", "GUI Size", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, 1.0f, { "75%", "100%", "125%", "150%", "200%" } },
    { "fxRingPitch", "FX 1 Pitch Mode", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f, { "Follow Notes", "Major Key", "Minor Key", "Follow Exact", "Fixed Note" } },
    { "fxRingKey", "FX 1 Pitch Key", Kind::choice, 0.0f, 11.0f, 1.0f, 1.0f, 9.0f, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
    { "fxRingGlide", "FX 1 Pitch Glide", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f, { "Off", "30 ms", "80 ms", "200 ms", "500 ms" } },
    { "fxRingBloom", "FX 1 Bloom", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f, { "Off", "25%", "50%", "75%", "100%" } },
    { "fx2RingPitch", "FX 2 Pitch Mode", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f, { "Follow Notes", "Major Key", "Minor Key", "Follow Exact", "Fixed Note" } },
    { "fx2RingKey", "FX 2 Pitch Key", Kind::choice, 0.0f, 11.0f, 1.0f, 1.0f, 9.0f, { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
    { "fx2RingGlide", "FX 2 Pitch Glide", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f, { "Off", "30 ms", "80 ms", "200 ms", "500 ms" } },
    { "fx2RingBloom", "FX 2 Bloom", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f, { "Off", "25%", "50%", "75%", "100%" } },
    { "fxFilterStyle", "FX 1 Filter Style", Kind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 2.0f, { "Classic", "Overtone", "Dawn" } },
    { "fxFlangerStyle", "FX 1 Flanger Style", Kind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, { "Classic", "Endless Rise", "Endless Fall" } },
    { "fxChorusStyle", "FX 1 Chorus Style", Kind::choice, 0.0f, 3.0f, 1.0f, 1.0f, 1.0f, { "Classic", "Vesmer Section", "Dimension", "Tape" } },
    { "fxPhaserStyle", "FX 1 Phaser Style", Kind::choice, 0.0f, 3.0f, 1.0f, 1.0f, 3.0f, { "Classic", "Endless Rise", "Endless Fall", "Vibe" } },
    { "fxGateStyle", "FX 1 Gate Style", Kind::choice, 0.0f, 3.0f, 1.0f, 1.0f, 0.0f, { "Classic", "Reverse", "Expander", "Tail Tightener" } },
    { "fx2FilterStyle", "FX 2 Filter Style", Kind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 2.0f, { "Classic", "Overtone", "Dawn" } },
    { "fx2FlangerStyle", "FX 2 Flanger Style", Kind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 1.0f, { "Classic", "Endless Rise", "Endless Fall" } },
    { "fx2ChorusStyle", "FX 2 Chorus Style", Kind::choice, 0.0f, 3.0f, 1.0f, 1.0f, 1.0f, { "Classic", "Vesmer Section", "Dimension", "Tape" } },
    { "fx2PhaserStyle", "FX 2 Phaser Style", Kind::choice, 0.0f, 3.0f, 1.0f, 1.0f, 3.0f, { "Classic", "Endless Rise", "Endless Fall", "Vibe" } },
    { "fx2GateStyle", "FX 2 Gate Style", Kind::choice, 0.0f, 3.0f, 1.0f, 1.0f, 0.0f, { "Classic", "Reverse", "Expander", "Tail Tightener" } },
    { "fxTarget", "FX 1 Apply To", Kind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 0.0f, { "Reverb", "Dry", "Both" } },
    { "fx2Target", "FX 2 Apply To", Kind::choice, 0.0f, 2.0f, 1.0f, 1.0f, 0.0f, { "Reverb", "Dry", "Both" } },
};
} // namespace

// Walks the live list and the table by index. A parameter added or removed stops the test at the
// counts, while one that has moved fails at the id comparison of the rows it touched.
TEST (ParameterLayout, EveryParameterMatchesItsDefinition)
{
    VesmerReverbAudioProcessor processor;
    const auto& params = processor.getParameters();
    // Asserted rather than expected, because the loop runs to the processor's count and indexes
    // the table with it: with more parameters than rows it would read past the end of the vector.
    ASSERT_EQ (params.size(), (int) expectedParameters.size());
    // The shared constant has to follow the same count, so a new parameter needs the table, the
    // constant and hostParameterIds changed together.
    ASSERT_EQ (params.size(), numHostParameters);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expectedParameters[(size_t) i];
        // Puts the row's id into each failure message of this pass; a failed float comparison
        // would not otherwise say which parameter it is about.
        SCOPED_TRACE (e.id);
        // The list holds pointers to a base class that offers neither the id nor the range used
        // below. The result must be asserted, since everything after it dereferences the pointer.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), juce::String (e.id));
        // The constant id array must run in the same order as the live list, so that an index into
        // one is valid for the other.
        EXPECT_EQ (juce::String (hostParameterIds[(size_t) i]), juce::String (e.id));
        // JUCE takes this hint into account when it orders parameters for Audio Units, so a
        // parameter registered with another hint than the rest has to show up here.
        EXPECT_EQ (p->getVersionHint(), 1);
        // The limit of 1000 characters keeps getName from shortening the text, so the full name is
        // compared.
        EXPECT_EQ (p->getName (1000), juce::String::fromUTF8 (e.name));
        // An empty unit label is required of every row, which is why the table has no field for
        // one.
        EXPECT_EQ (p->getLabel(), juce::String());
        // This is the one check that tells a retired row from a boolean row, as both must pass the
        // same class check in the switch below.
        EXPECT_EQ (p->isAutomatable(), e.kind != Kind::retired);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.start);
        EXPECT_FLOAT_EQ (range.end, e.end);
        EXPECT_FLOAT_EQ (range.interval, e.interval);
        // The other kinds carry a skew of 1 in the table as a filler that nothing compares.
        if (e.kind == Kind::floating)
        {
            EXPECT_FLOAT_EQ (range.skew, e.skew);
        }
        // The default is stored as 0..1, so it is mapped back to plain units first, and that round
        // trip through a skewed range costs some precision. The tolerance therefore grows with the
        // value: about 0.0001 for a default of 1, but 0.0001 + 0.0111 = 0.0112 for lpHz at 11111.
        EXPECT_NEAR (range.convertFrom0to1 (p->getDefaultValue()), e.defaultValue, 1.0e-4f + 1.0e-6f * std::abs (e.defaultValue));

        // The range alone can't tell the classes apart: a switch and a two-entry choice would both
        // run from 0 to 1 in steps of 1.
        switch (e.kind)
        {
            case Kind::floating: EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case Kind::boolean:
            // Shares its check with boolean: turning a retired parameter into another class would
            // fail here.
            case Kind::retired: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
            case Kind::integer: EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr); break;
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
                // A failed ASSERT leaves the whole test, not just this pass, so the parameters
                // after a broken choice row are not checked in that run.
                ASSERT_NE (choice, nullptr);
                // The counts must agree before the loop, which runs to the live count and would
                // otherwise read past the end of the row's texts.
                ASSERT_EQ (choice->choices.size(), (int) e.choices.size());
                // The index in the message counts from 0 while the algorithm texts are numbered
                // from 1, so choice 9 of algo is "10. Vesmer Studio Classics".
                for (int c = 0; c < choice->choices.size(); ++c)
                    EXPECT_EQ (choice->choices[c], juce::String::fromUTF8 (e.choices[(size_t) c])) << "choice " << c;
                break;
            }
        }
    }
}

// The id array is laid out slot by slot, with one id for each style row, so slot * numFxStyleRows
// + row reaches any of them. With five rows to a slot, slot 1 and row 2 give index 7. The
// displayed name is what proves that the id found there belongs to that slot and row.
TEST (ParameterLayout, StyleParameterIdsFollowTheStyleRows)
{
    VesmerReverbAudioProcessor processor;
    for (int slot = 0; slot < 2; ++slot)
        for (int row = 0; row < numFxStyleRows; ++row)
        {
            // An unknown id makes getParameter return null, which the cast passes on, so both a
            // wrong id and a parameter of another class end at the ASSERT below.
            auto* p = dynamic_cast<juce::AudioParameterChoice*> (
                processor.apvts.getParameter (fxStyleParamIds[(size_t) (slot * numFxStyleRows + row)]));
            ASSERT_NE (p, nullptr);
            // The name array leaves out the slot, so both slots share it: "FX 1 Filter Style" is
            // the slot's prefix followed by the row's own name.
            EXPECT_EQ (p->getName (100), juce::String (slot == 0 ? "FX 1 " : "FX 2 ") + fxStyleParamNames[(size_t) row]);
        }
}

// A ValueTree written as XML uses its type name as the tag, so renaming it would make newly
// written state differ from state stored under the earlier name.
TEST (ParameterLayout, StateTreeUsesTheProcessorsType)
{
    VesmerReverbAudioProcessor processor;
    EXPECT_EQ (processor.apvts.state.getType().toString(), "VESMER_REVERB_PARAMETERS");
}

// A host may write any value to a switch; the switch holds its meaning, exactly 0 or 1, so that
// what the host reads, saves and restores is that meaning.
TEST (ParameterLayout, SwitchesHoldExactlyOffOrOn)
{
    VesmerReverbAudioProcessor p;
    int switches = 0;
    for (auto* parameter : p.getParameters())
    {
        // Goes by what the parameter reports to the host, not by the table's kind, so the retired
        // switch is tested along with the live ones.
        if (! parameter->isBoolean())
            continue;
        ++switches;
        // The pairs lie on both sides of the midpoint: 0.5 itself counts as on and 0.49 as off.
        // The held values alternate between 1 and 0, so from the second pair on each write has to
        // flip the switch, and a write that was ignored can't pass.
        for (const auto& [written, held] : { std::pair { 0.663f, 1.0f }, std::pair { 0.3f, 0.0f }, std::pair { 0.5f, 1.0f },
                                            std::pair { 0.49f, 0.0f }, std::pair { 1.0f, 1.0f }, std::pair { 0.0f, 0.0f } })
        {
            parameter->setValueNotifyingHost (written);
            // The comparison is exact, so a parameter that kept 0.663 as written would fail even
            // though it reads as on.
            EXPECT_EQ (parameter->getValue(), held) << parameter->getName (100) << " written " << written;
            // The value tree state keeps its own atomic copy of the value. Code that reads this
            // copy never passes through getValue, so it needs the same exact 0 or 1.
            EXPECT_EQ (p.apvts.getRawParameterValue (coretest::idOf (parameter))->load(), held);
        }
    }
    // The eleven boolean rows of the table plus the retired fxOnly. Without this count the test
    // would pass having checked nothing if no parameter reported itself as boolean.
    EXPECT_EQ (switches, 12);
}
