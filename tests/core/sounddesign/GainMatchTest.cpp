/*
 * Checks how gain match turns two RMS levels, or failing those the mix settings, into a correction
 * in decibels, and how the processor writes it to the "gain" parameter. The processor tests plant
 * levels with setLevels, so no audio has to run, and call applyGainMatch with true for the button
 * or false for the automatic mode. A GainRecorder counts what it hears, so it is attached after
 * the setup writes and before that call.
 */
#include "CoreTestHelpers.h"
#include "presets/FactoryPrograms.h"
#include "sounddesign/GainMatch.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace coretest;

namespace
{
// The gain as the parameter stores it: on its 0.1 dB steps.
float snappedGain (VesmerReverbAudioProcessor& p, float db)
{
    // The trip to 0..1 and back applies the parameter's own range and step, so -6.0206 dB becomes
    // -6.0 and the tables can hold exact decibels.
    auto* gain = p.apvts.getParameter ("gain");
    return gain->convertFrom0to1 (gain->convertTo0to1 (db));
}

void setLevels (VesmerReverbAudioProcessor& p, float input, float output)
{
    p.smoothedInputRms.store (input);
    p.smoothedOutputRms.store (output);
}

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();

// Listens for as long as it lives, so the parameter must outlive it; the tests declare it after
// the processor, which is destroyed later.
struct GainRecorder : juce::AudioProcessorParameter::Listener
{
    explicit GainRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GainRecorder() override { parameter.removeListener (this); }
    // A write before the gesture starts or after it ends still raises changes but not
    // changesInGesture, which is how a wrong order shows.
    void parameterValueChanged (int, float) override { ++changes; changesInGesture += inGesture ? 1 : 0; }
    void parameterGestureChanged (int, bool starting) override { inGesture = starting; gestures += starting ? 1 : 0; }

    juce::AudioProcessorParameter& parameter;
    bool inGesture = false;
    int changes = 0, changesInGesture = 0, gestures = 0;
};
} // namespace

TEST (GainMatch, MeasuredLevelsGiveTheRatioInDecibelsWithinTheGainRange)
{
    struct Case { float input, output; bool measured; float db; };
    // The correction is 20 log10 (input / output): 0.01 / 0.02 is 0.5, hence -6.0206. The two
    // floors differ, as 0.001 is accepted as an output and refused as an input. Where measured is
    // false, db is not read.
    const Case cases[] {
        { 0.01f, 0.02f, true, -6.0206f },
        { 0.02f, 0.01f, true, 6.0206f },
        { 0.3f, 0.3f, true, 0.0f },
        { 1.0f, 0.001f, true, 12.0f },   // +60 dB asked, the gain stops at +12
        { 0.002f, 1.0f, true, -24.0f },  // -54 dB asked, the gain stops at -24
        // Below either floor, or unusable, the levels count as silence.
        { 0.001f, 0.5f, false, 0.0f },
        { 0.5f, 0.0005f, false, 0.0f },
        { 0.0f, 0.0f, false, 0.0f },
        { notANumber, 0.1f, false, 0.0f },
        { 0.1f, infinite, false, 0.0f },
        { infinite, 0.1f, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (hasMeasuredLevels (c.input, c.output), c.measured) << c.input << " / " << c.output;
        if (c.measured)
        {
            EXPECT_NEAR (measuredGainMatchDb (c.input, c.output), c.db, 1.0e-3f) << c.input << " / " << c.output;
        }
    }
}

TEST (GainMatch, EstimateFollowsTheLevelsAndHoldsAFloor)
{
    struct Case { const char* what; float dry, reverb; float db; };
    // The estimate is relative to a level of 1: dry at 50 is 0.5, and 20 log10 (1 / 0.5) is
    // 6.0206. The floor of 0.08 would ask for about +21.9 dB, which the gain range cuts to 12.
    const Case cases[] {
        { "dry only", 100.0f, 0.0f, 0.0f },
        { "half dry only", 50.0f, 0.0f, 6.0206f },
        { "silent mix: floor of 0.08, clamped", 0.0f, 0.0f, 12.0f },
    };

    VesmerReverbAudioProcessor p;
    for (const auto& c : cases)
    {
        setPlain (p, "dryLevel", c.dry);
        setPlain (p, "reverbLevel", c.reverb);
        EXPECT_NEAR (p.estimateGainMatch(), c.db, 1.0e-3f) << c.what;
    }

    // No reflections leave nothing wet, however loud the reverb level.
    GainMatchSettings silentReverb;
    silentReverb.early = 0.0f;
    silentReverb.late = 0.0f;
    silentReverb.reverbLevel = 100.0f;
    silentReverb.dryLevel = 0.0f;
    EXPECT_FLOAT_EQ (estimatedGainMatchDb (silentReverb), 12.0f);

    // More wet signal (a louder reverb, effects that add level) asks for less gain; every
    // algorithm gives a finite answer in range.
    GainMatchSettings s;
    s.early = 60.0f;
    s.late = 80.0f;
    s.width = 100.0f;
    s.dryLevel = 50.0f;
    for (int a = 0; a < 22; ++a)
    {
        s.algorithm = a;
        s.reverbLevel = 40.0f;
        // The previous algorithm's pass left both effects on, and s is shared by all passes, so
        // they go off before the baseline is taken.
        s.fx1On = s.fx2On = false;
        const float quiet = estimatedGainMatchDb (s);
        s.reverbLevel = 100.0f;
        const float loud = estimatedGainMatchDb (s);
        s.fx1On = true;
        s.fx1Depth = 100.0f;
        const float withFx1 = estimatedGainMatchDb (s);
        s.fx2On = true;
        s.fx2Depth = 100.0f;
        const float withBoth = estimatedGainMatchDb (s);

        // The strict comparisons also demand that no two neighbouring answers sit on the same
        // clamp, where they would be equal.
        EXPECT_LT (loud, quiet) << "algorithm " << a;
        EXPECT_LT (withFx1, loud) << "algorithm " << a;
        EXPECT_LT (withBoth, withFx1) << "algorithm " << a;
        EXPECT_GE (withBoth, -24.0f);
        EXPECT_LE (quiet, 12.0f);
    }

    // Algorithms outside the table are held to it rather than read past its end.
    s.algorithm = 99;
    EXPECT_TRUE (std::isfinite (estimatedGainMatchDb (s)));
}

TEST (GainMatch, ButtonWritesTheMeasuredOrEstimatedCorrectionInOneGesture)
{
    VesmerReverbAudioProcessor p;
    auto& gain = *p.apvts.getParameter ("gain");

    struct Case { const char* what; float input, output, dry, reverb; float db; };
    // Dry only would be estimated at 0 dB, so the -6.0206 of the first row can come only from the
    // levels; the zero levels in the other rows lead to the estimate.
    const Case cases[] {
        { "louder out", 0.01f, 0.02f, 100.0f, 0.0f, -6.0206f },
        { "audio stopped, dry only", 0.0f, 0.0f, 100.0f, 0.0f, 0.0f },
        { "audio stopped, silent mix", 0.0f, 0.0f, 0.0f, 0.0f, 12.0f },
        // The same value again is still written, inside its gesture.
        { "repeat", 0.0f, 0.0f, 0.0f, 0.0f, 12.0f },
    };
    for (const auto& c : cases)
    {
        setPlain (p, "dryLevel", c.dry);
        setPlain (p, "reverbLevel", c.reverb);
        setLevels (p, c.input, c.output);

        GainRecorder recorder (gain);
        p.applyGainMatch (true);
        EXPECT_FLOAT_EQ (plain (p, "gain"), snappedGain (p, c.db)) << c.what;
        EXPECT_EQ (recorder.gestures, 1) << c.what;
        EXPECT_EQ (recorder.changes, 1) << c.what;
        EXPECT_EQ (recorder.changesInGesture, 1) << c.what;
        EXPECT_FALSE (recorder.inGesture) << c.what;
    }
}

TEST (GainMatch, AutomaticModeSkipsChangesBelowATenthOfADecibel)
{
    VesmerReverbAudioProcessor p;
    auto& gain = *p.apvts.getParameter ("gain");

    struct Case { float changeDb; bool written; };
    // 0.099 and 0.1005 stay just off the 0.1 dB limit, so float rounding in the powers and
    // logarithms does not decide the outcome.
    const Case cases[] {
        { 0.05f, false },
        { -0.05f, false },
        { 0.099f, false },
        { 0.1005f, true },
        { -0.1005f, true },
        { 2.0f, true },
    };
    for (const auto& c : cases)
    {
        setPlain (p, "gain", 3.0f);
        const float current = plain (p, "gain");
        const float target = current + c.changeDb;
        // Inverts the measured formula so that the match comes out at target: for 5 dB, 0.1 *
        // 10^0.25 is about 0.178 against an output of 0.1.
        setLevels (p, 0.1f * std::pow (10.0f, target / 20.0f), 0.1f);

        GainRecorder recorder (gain);
        p.applyGainMatch (false);
        EXPECT_FLOAT_EQ (plain (p, "gain"), c.written ? snappedGain (p, target) : current) << c.changeDb;
        EXPECT_EQ (recorder.changes, c.written ? 1 : 0) << c.changeDb;
        EXPECT_EQ (recorder.gestures, 0) << "the automatic mode writes without a gesture";
    }
}

TEST (GainMatch, ClosedOutputGainPadlockBlocksBothModes)
{
    VesmerReverbAudioProcessor p;
    setPlain (p, "gain", -3.0f);
    // A ratio of 10 asks for +20 dB, held to +12, so a gain still at -3 shows that nothing was
    // written. The same levels serve the last call of the test.
    setLevels (p, 0.5f, 0.05f);
    p.padlocks[padlockIndex (PadlockGroup::outputGain)].store (true);

    GainRecorder recorder (*p.apvts.getParameter ("gain"));
    p.applyGainMatch (true);
    p.applyGainMatch (false);
    EXPECT_FLOAT_EQ (plain (p, "gain"), -3.0f);
    EXPECT_EQ (recorder.changes + recorder.gestures, 0);

    // Every other padlock leaves gain match alone.
    for (int group = 0; group < numPadlockGroups; ++group)
        p.padlocks[group].store (group != padlockIndex (PadlockGroup::outputGain));
    p.applyGainMatch (false);
    EXPECT_FLOAT_EQ (plain (p, "gain"), 12.0f);
}
