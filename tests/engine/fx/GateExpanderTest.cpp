/*
 * Feeds hand-made key signals to the gate one sample at a time and compares the returned gains,
 * and some of its fields, with values worked out by hand. makeGate prepares a gate, a key vector
 * is filled, and runKey turns the two into a list of gains in which time is the index. A gate
 * carries its state from sample to sample, so cases that must not affect each other build their
 * own.
 */
#include "AllocationGuard.h"
#include "Denormals.h"
#include "fx/GateExpander.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Expected sample counts below are literals worked out at this rate, such as 240 for 5 ms and 1440
// for 30 ms, so they must change with it.
constexpr float rate = 48000.0f;
constexpr float pi = 3.14159265f;

GateExpander makeGate (int style, float threshold, float hold, float release, float tone = 0.5f,
                       bool synced = false, double bpm = 120.0)
{
    GateExpander gate;
    gate.reset();
    gate.setParameters (rate, style, threshold, hold, release, tone, synced, bpm);
    return gate;
}

// Runs a mono key through the gate and returns the gains.
std::vector<float> runKey (GateExpander& gate, const std::vector<float>& key, float depth)
{
    // Sized before the guard starts, so that only the processSample calls run under it.
    std::vector<float> gains (key.size());
    testsupport::ScopedAllocationGuard guard;
    for (std::size_t i = 0; i < key.size(); ++i)
        gains[i] = gate.processSample (key[i], key[i], depth);
    return gains;
}

std::vector<float> sine (float frequency, float amplitude, int samples)
{
    std::vector<float> x (static_cast<std::size_t> (samples));
    for (int i = 0; i < samples; ++i)
        x[static_cast<std::size_t> (i)] = amplitude * std::sin (2.0f * pi * frequency * static_cast<float> (i) / rate);
    return x;
}

// Needs a gain above zero: a fully closed gate would give minus infinity.
float dB (float gain) { return 20.0f * std::log10 (gain); }
} // namespace

TEST (GateHold, SecondsForKnobTempoAndSync)
{
    struct Case
    {
        float knob;
        bool synced;
        double bpm;
        // Worked out in double precision, as the comparison allows an error of only 1e-12.
        double seconds;
    };
    // Unsynced, the hold is 0.02 * 100^knob seconds: 0.75 gives 0.02 * 31.6 = 0.632, the same as
    // 0.2 * sqrt (10). Synced, the knob picks one of nine steps by round (8 * knob), from 1/16 of
    // a beat to four beats: 0.6 picks step 5, three quarters of a beat, which is 0.75 s at 60 BPM.
    const Case cases[] = {
        { 0.5f, false, 77.0, 0.2 },  { 0.0f, false, 120.0, 0.02 }, { 1.0f, false, 120.0, 2.0 },
        { 0.75f, false, 120.0, 0.2 * std::sqrt (10.0) },
        { 0.5f, true, 120.0, 0.25 }, // half a beat at 120
        { 0.0f, true, 120.0, 0.03125 }, { 1.0f, true, 120.0, 2.0 }, { 0.6f, true, 60.0, 0.75 }, // round(4.8) = 5
        { 0.5f, true, 10.0, 1.5 },   // tempo below 20 counts as 20
        { 3.0f, false, 120.0, 2.0 }, { -1.0f, true, 120.0, 0.03125 }, // knob clamped
    };
    for (const auto& c : cases)
        EXPECT_NEAR (gateHoldSeconds (c.knob, c.synced, c.bpm), c.seconds, 1e-12)
            << c.knob << " " << c.synced << " " << c.bpm;

    EXPECT_TRUE (std::isfinite (gateHoldSeconds (std::numeric_limits<float>::quiet_NaN(), false, 120.0)));
    EXPECT_TRUE (std::isfinite (gateHoldSeconds (0.5f, true, std::numeric_limits<double>::quiet_NaN())));
    // An infinite tempo may give a hold of zero, but a NaN would fail this comparison.
    EXPECT_GT (gateHoldSeconds (0.5f, true, std::numeric_limits<double>::infinity()), -1.0);
}

TEST (GateParameters, ThresholdReleaseAndHoldMapping)
{
    // The threshold knob runs linearly in decibels from -60 to 0, so 0 means an open level of
    // 10^(-60/20) = 0.001.
    auto gate = makeGate (0, 0.0f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ (gate.thresholdDb, -60.0f);
    EXPECT_NEAR (gate.openLevel, 0.001f, 1e-7f);
    // Closing about 4 dB below the open level gives hysteresis, so a key hovering at the threshold
    // doesn't make the gate chatter.
    EXPECT_FLOAT_EQ (gate.closeLevel, 0.63f * gate.openLevel);
    EXPECT_EQ (gate.releaseSamples, 240); // 5 ms
    EXPECT_EQ (gate.holdSamples, 9600);   // 0.2 s
    EXPECT_EQ (gate.holdOffSamples, 1440);

    // Changes a gate already set up, without a reset: the derived fields must follow. Style 7 is
    // past the last one and clamps to 3.
    gate.setParameters (rate, 7, 1.0f, 0.5f, 1.0f, 0.5f, false, 120.0);
    EXPECT_EQ (gate.style, 3);
    EXPECT_FLOAT_EQ (gate.thresholdDb, 0.0f);
    EXPECT_FLOAT_EQ (gate.openLevel, 1.0f);
    EXPECT_EQ (gate.releaseSamples, 57600); // 1.2 s
}

TEST (GateDepth, SetsTheFloorTheGateClosesTo)
{
    struct Case
    {
        float depth;
        float gain;
    };
    // The floor is 10^(-3 * depth), so 0.5 gives -30 dB and 0.9 gives -54 dB. Full depth is a
    // special case: it closes to exactly zero, not to the -60 dB the formula would give.
    const Case cases[] = { { 0.0f, 1.0f }, { 0.5f, std::pow (10.0f, -1.5f) }, { 0.9f, std::pow (10.0f, -2.7f) }, { 1.0f, 0.0f } };
    for (int style = 0; style < 4; ++style)
        for (const auto& c : cases)
        {
            auto gate = makeGate (style, 0.5f, 0.0f, 0.0f);
            // Silence keeps every style closed (the expanders after their hold).
            const auto gains = runKey (gate, std::vector<float> (48000, 0.0f), c.depth);
            // The absolute part of the tolerance is needed for the zero gain, where the relative
            // part vanishes.
            EXPECT_NEAR (gains.back(), c.gain, c.gain * 1e-3f + 1e-7f) << "style " << style << " depth " << c.depth;
        }
}

TEST (GateClassic, OpensHoldsWaitsAndReleasesAlongAHalfCosine)
{
    testsupport::ScopedFlushDenormals ftz;
    auto gate = makeGate (0, 0.5f, 0.0f, 0.0f); // -30 dB, 20 ms hold, 5 ms release
    std::vector<float> key (24000, 0.0f);
    for (int i = 0; i < 4800; ++i)
        key[static_cast<std::size_t> (i)] = 0.5f;

    // Written out instead of calling runKey because the key peak is needed after each sample too.
    std::vector<float> gains (key.size()), peaks (key.size());
    {
        testsupport::ScopedAllocationGuard guard;
        for (std::size_t i = 0; i < key.size(); ++i)
        {
            gains[i] = gate.processSample (key[i], key[i], 1.0f);
            peaks[i] = gate.keyPeak;
        }
    }

    EXPECT_EQ (gains[19], 1.0f); // open within 0.4 ms
    EXPECT_LT (gains[10], 1.0f);

    // The detector's peak decays after the key stops at sample 4800, so the fall below the close
    // level is looked up in the recording, not assumed.
    std::size_t below = 4800;
    while (peaks[below] > gate.closeLevel)
        ++below;
    // The sample at below is the first of the 1440 waited for, hence 1439. The wait is longer than
    // the 960-sample hold, so it decides when the release starts.
    const std::size_t releaseStart = below + 1439; // 30 ms after the key fell below the close level
    for (std::size_t i = 20; i < releaseStart; ++i)
        ASSERT_EQ (gains[i], 1.0f) << i;
    // k is 1 on the first release sample, which is already just under full gain; k = 120 gives 0.5
    // and k = 240 gives 0.
    for (int k = 1; k <= 240; ++k)
        ASSERT_NEAR (gains[releaseStart + static_cast<std::size_t> (k) - 1], 0.5f * (1.0f + std::cos (pi * static_cast<float> (k) / 240.0f)), 1e-5f) << k;
    // The release ends at exactly zero instead of creeping towards it.
    EXPECT_EQ (gains[releaseStart + 300], 0.0f);
    EXPECT_EQ (gate.openAmount, 0.0f);
}

TEST (GateClassic, HoldKeepsAShortBurstOpen)
{
    auto gate = makeGate (0, 0.5f, 0.5f, 0.0f); // 0.2 s hold
    std::vector<float> key (12000, 0.0f);
    // A single loud sample is enough to open the gate. The hold counts from that sample, so the
    // release begins on the 9600th, at index 9599, long after the 1440-sample wait has run out.
    key[0] = 0.5f;
    const auto gains = runKey (gate, key, 1.0f);
    EXPECT_EQ (gains[9598], 1.0f);
    EXPECT_LT (gains[9599], 1.0f);
}

TEST (GateReverse, SwellsOverTheHold)
{
    auto gate = makeGate (1, 0.5f, 0.5f, 0.0f); // 9600-sample hold
    // Stops short of the 9600-sample hold, so the gains read are all on the rising curve.
    const auto gains = runKey (gate, std::vector<float> (9000, 0.5f), 1.0f);
    for (int n : { 2400, 4800, 7200 })
    {
        // The 2 ms swell smoothing trails the curve by about 96 samples.
        const float r = static_cast<float> (n - 96) / 9600.0f;
        // The curve is r^1.5: at n = 4800, r is 4704 / 9600 = 0.49 and the gain 0.49 * 0.7 =
        // 0.343.
        EXPECT_NEAR (gains[static_cast<std::size_t> (n)], r * std::sqrt (r), 0.003f) << n;
    }
}

TEST (GateExpanderStyles, RatioBelowThresholdAndSoftKnee)
{
    testsupport::ScopedFlushDenormals ftz;
    const float open = std::pow (10.0f, -1.5f); // threshold knob 0.5: -30 dB
    struct Case
    {
        int style;
        float keyLevel;
        float expectedDb;
    };
    const float nearThreshold = 0.999f * open;
    const float xKnee = 20.0f * std::log10 (nearThreshold) + 30.0f; // just below 0 dB
    // Style 2 loses 1.5 dB of gain per dB below the threshold and style 3 loses 3, so a key 10 dB
    // below gives -15 and -30 dB. Within 3 dB of the threshold a quadratic knee takes over: just
    // below it, style 2 gives about -1.13 dB.
    const Case cases[] = {
        { 2, open * std::pow (10.0f, -0.5f), -15.0f },
        { 3, open * std::pow (10.0f, -0.5f), -30.0f },
        { 2, nearThreshold, -1.5f * (xKnee - 3.0f) * (xKnee - 3.0f) / 12.0f },
        { 3, nearThreshold, -3.0f * (xKnee - 3.0f) * (xKnee - 3.0f) / 12.0f },
        { 2, open * 2.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto gate = makeGate (c.style, 0.5f, 0.0f, 0.0f);
        const auto gains = runKey (gate, std::vector<float> (48000, c.keyLevel), 1.0f);
        EXPECT_NEAR (dB (gains.back()), c.expectedDb, 0.01f) << "style " << c.style << " key " << c.keyLevel;
    }
    // The knee formula for style 2 exactly at the threshold, as plain arithmetic without a gate.
    EXPECT_NEAR (-1.5f * 9.0f / 12.0f, -1.125f, 1e-6f);
}

TEST (GateKeyFilter, ToneShapesWhatOpensTheGate)
{
    struct Case
    {
        float tone;
        float frequency;
        bool opens;
    };
    // The sine peaks 10 dB above the open level, so a case stays shut only if the key filter takes
    // off more than that. Low tones pass the lows, high tones the highs, and 0.5 leaves the key
    // unfiltered.
    const Case cases[] = {
        { 0.5f, 1000.0f, true },  { 0.0f, 1000.0f, false }, { 0.0f, 60.0f, true },
        { 1.0f, 1000.0f, false }, { 1.0f, 15000.0f, true },
    };
    for (const auto& c : cases)
    {
        auto gate = makeGate (0, 0.5f, 0.0f, 0.0f, c.tone); // opens above 0.0316
        const auto gains = runKey (gate, sine (c.frequency, 0.1f, 9600), 1.0f);
        // Gain is exactly 1 only when fully open. Zero crossings of the sine don't close the gate,
        // as even at 60 Hz they are far shorter than the 30 ms wait.
        EXPECT_EQ (vesmer::exactlyEqual (gains.back(), 1.0f), c.opens) << "tone " << c.tone << " at " << c.frequency << " Hz";
    }
    EXPECT_EQ (makeGate (0, 0.5f, 0.0f, 0.0f, 0.5f).keyFilterMode, 0);
    EXPECT_EQ (makeGate (0, 0.5f, 0.0f, 0.0f, 0.2f).keyFilterMode, 1);
    EXPECT_EQ (makeGate (0, 0.5f, 0.0f, 0.0f, 0.8f).keyFilterMode, 2);
}

TEST (GateExpanderBadInput, StaysFiniteAndBounded)
{
    testsupport::ScopedFlushDenormals ftz;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { 0.3f, nan, inf, -inf, 1.0e30f, -1.0f, 1.0e-40f, 0.0f };
    // Includes one style beyond each end of the valid 0 to 3.
    for (int style = -1; style <= 4; ++style)
        for (float knob : values)
        {
            GateExpander gate;
            gate.reset();
            testsupport::ScopedAllocationGuard guard;
            gate.setParameters (rate, style, knob, knob, knob, knob, style % 2 == 0, static_cast<double> (knob));
            for (int i = 0; i < 2000; ++i)
            {
                const float x = values[i % 8];
                // The depth changes every 8 samples while the key changes every sample, so 64
                // samples cover each pairing of the two.
                const float g = gate.processSample (x, -x, values[(i / 8) % 8]);
                ASSERT_TRUE (std::isfinite (g)) << style << " " << i;
                ASSERT_GE (g, 0.0f);
                ASSERT_LE (g, 1.0f);
                ASSERT_TRUE (std::isfinite (gate.openAmount));
            }
        }
}
