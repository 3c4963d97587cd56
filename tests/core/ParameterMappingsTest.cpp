/*
 * Checks the conversions between parameter values and the values behind them: algorithm choice and
 * bank switch into one index, and decay seconds to and from a knob running from 0.1 to 25. The
 * index is tested on loose floats, then through a live processor's state. The decay tests walk
 * each algorithm and position for row ends and round trip, then try arguments that are out of
 * range or not finite.
 */
#include "ParameterMappings.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (AlgorithmIndex, CombinesChoiceAndBank)
{
    struct Case { float algo, bank; int expected; };
    // The choice is cut to a whole number and held within 0..10, then 11 is added when the bank is
    // on: 2.9 gives 2, and 14 gives 10. A choice that is not finite counts as 0, so NaN with the
    // bank on gives 11.
    const Case cases[] = {
        { 10.0f, 1.0f, 21 }, { 3.0f, 0.4f, 3 }, { 0.0f, 0.6f, 11 }, { 2.9f, 0.0f, 2 },
        { 14.0f, 0.0f, 10 }, { -3.0f, 1.0f, 11 },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f, 11 },
        { std::numeric_limits<float>::infinity(), 0.0f, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (algorithmIndex (c.algo, c.bank), c.expected) << c.algo << " / " << c.bank;
}

TEST (AlgorithmIndex, ReadsTheParameterState)
{
    VesmerReverbAudioProcessor processor;
    auto set = [&] (const char* id, float plain)
    {
        auto* p = processor.apvts.getParameter (id);
        // The setter takes 0..1, so the plain value is normalised first.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("algo", 10.0f);
    set ("algoBank", 1.0f);
    EXPECT_EQ (algorithmIndex (processor.apvts), 21);
    set ("algo", 3.0f);
    set ("algoBank", 0.0f);
    EXPECT_EQ (algorithmIndex (processor.apvts), 3);
}

TEST (DecayMapping, SecondsToKnobCases)
{
    // Program 0's decay: 2.4 s on "10. Vesmer Studio Classics" in its third position.
    EXPECT_NEAR (decaySecondsToKnob (2.4f, 9, 2), 8.80f, 0.01f);
    // Its first position spans 0.23..0.5 s, so 10 s is far past the top.
    EXPECT_FLOAT_EQ (decaySecondsToKnob (10.0f, 9, 0), 25.0f);

    for (int algorithm = 0; algorithm < numDecayRangeAlgorithms; ++algorithm)
        for (int position = 0; position < 3; ++position)
            EXPECT_FLOAT_EQ (decaySecondsToKnob (0.05f, algorithm, position), 0.1f) << algorithm << "/" << position;
}

TEST (DecayMapping, KnobToSecondsSpansEachRowAndInvertsBack)
{
    for (int algorithm = 0; algorithm < numDecayRangeAlgorithms; ++algorithm)
        for (int position = 0; position < 3; ++position)
        {
            SCOPED_TRACE (testing::Message() << algorithm << "/" << position);
            const float* row = decayRanges[algorithm][position];
            EXPECT_FLOAT_EQ (decayKnobToSeconds (0.1f, algorithm, position), row[0]);
            EXPECT_NEAR (decayKnobToSeconds (25.0f, algorithm, position), row[1], 1.0e-4f);
            for (float knob : { 0.5f, 3.0f, 9.86f, 17.0f, 24.5f })
                EXPECT_NEAR (decaySecondsToKnob (decayKnobToSeconds (knob, algorithm, position), algorithm, position), knob, 2.0e-3f);
        }
}

TEST (DecayMapping, OutOfRangeArgumentsAreClampedNotRejected)
{
    // Algorithm 40 is taken as 21 and position 7 as 2, the last of each; negative ones become 0.
    EXPECT_FLOAT_EQ (decaySecondsToKnob (2.4f, 40, 7), decaySecondsToKnob (2.4f, 21, 2));
    EXPECT_FLOAT_EQ (decaySecondsToKnob (2.4f, -5, -1), decaySecondsToKnob (2.4f, 0, 0));
    EXPECT_FLOAT_EQ (decayKnobToSeconds (40.0f, -5, 9), decayRanges[0][2][1]);
    EXPECT_FLOAT_EQ (decayKnobToSeconds (-1.0f, 3, 1), decayRanges[3][1][0]);
    // Non-finite input still gives a knob value the engine can use.
    EXPECT_FLOAT_EQ (decaySecondsToKnob (std::numeric_limits<float>::quiet_NaN(), 3, 1), 0.1f);
    EXPECT_FLOAT_EQ (decaySecondsToKnob (std::numeric_limits<float>::infinity(), 3, 1), 25.0f);
    EXPECT_TRUE (std::isfinite (decayKnobToSeconds (std::numeric_limits<float>::quiet_NaN(), 3, 1)));
}
