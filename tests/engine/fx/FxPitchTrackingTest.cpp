#include "AllocationGuard.h"
#include "Denormals.h"
#include "fx/FxSlotEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr int followNotes = static_cast<int> (RingPitchMode::followNotes);
constexpr int majorKey = static_cast<int> (RingPitchMode::majorKey);
constexpr int minorKey = static_cast<int> (RingPitchMode::minorKey);
constexpr int followExact = static_cast<int> (RingPitchMode::followExact);
constexpr int fixedNote = static_cast<int> (RingPitchMode::fixedNote);

std::unique_ptr<FxSlotEngine> makeSlot (double rate = 48000.0)
{
    auto slot = std::make_unique<FxSlotEngine>();
    slot->prepare (rate);
    return slot;
}

float frequencyOf (float note) { return 440.0f * std::exp2 ((note - 69.0f) / 12.0f); }

// Feeds a sine of the given frequency into the tracker, sample by sample, under the guard.
void trackSine (FxSlotEngine& slot, double frequency, double seconds, float amplitude = 0.5f, bool guardOctaves = false)
{
    const auto n = static_cast<int> (seconds * slot.sampleRate);
    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < n; ++i)
        slot.trackPitch (amplitude * static_cast<float> (std::sin (twoPi * frequency * i / slot.sampleRate)), guardOctaves);
}

void trackSilence (FxSlotEngine& slot, int samples)
{
    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < samples; ++i)
        slot.trackPitch (0.0f, false);
}
} // namespace

//==============================================================================================
// The detector's decimation, lags, window and hop follow the rate, so its cost per second of
// audio stays the same when the slot runs oversampled.
TEST (FxPitchDetector, ParametersFollowTheRate)
{
    struct Case
    {
        double rate;
        int decimation, minLag, maxLag, window, hop;
    };
    const Case cases[] = {
        { 48000.0, 4, 7, 316, 158, 48 },
        { 96000.0, 8, 7, 316, 158, 48 },
        { 192000.0, 16, 7, 316, 158, 48 },
        { 44100.0, 4, 6, 291, 145, 44 },
        { 8000.0, 1, 4, 211, 105, 32 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto slot = makeSlot (c.rate);
        const auto& d = slot->pitchDetector;
        EXPECT_EQ (d.decimation, c.decimation);
        EXPECT_EQ (d.minLag, c.minLag);
        EXPECT_EQ (d.maxLag, c.maxLag);
        EXPECT_EQ (d.window, c.window);
        EXPECT_EQ (d.hop, c.hop);
        EXPECT_FLOAT_EQ (d.decimatedRate, static_cast<float> (c.rate / c.decimation));
    }
}

// The two pre-filters form a fourth-order Butterworth low-pass at 2 kHz: -3 dB there, flat well
// below, and steep above.
TEST (FxPitchDetector, PreFiltersAreAFourthOrderLowPassAt2kHz)
{
    const double rate = 48000.0;
    const auto gainAt = [rate] (double frequency)
    {
        BiquadFilter a, b;
        a.setLowPass (rate, 2000.0, 0.5412);
        b.setLowPass (rate, 2000.0, 1.3066);
        double in = 0.0, out = 0.0;
        for (int i = 0; i < 48000; ++i)
        {
            const auto x = static_cast<float> (std::sin (twoPi * frequency * i / rate));
            const float y = b.process (a.process (x));
            if (i >= 24000)
            {
                in += static_cast<double> (x) * x;
                out += static_cast<double> (y) * y;
            }
        }
        return std::sqrt (out / in);
    };
    EXPECT_NEAR (gainAt (200.0), 1.0, 0.01);
    EXPECT_NEAR (gainAt (2000.0), std::sqrt (0.5), 0.01);
    EXPECT_LT (gainAt (8000.0), 0.01); // four poles: about -48 dB two octaves up
}

// A sine of known pitch is found across the detector's range and at several rates.
TEST (FxPitchDetector, FindsTheFrequencyOfASine)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        double rate, frequency;
    };
    const Case cases[] = { { 48000.0, 55.0 },  { 48000.0, 110.0 },  { 48000.0, 220.0 }, { 48000.0, 440.0 },
                           { 48000.0, 987.77 }, { 48000.0, 1500.0 }, { 44100.0, 220.0 }, { 96000.0, 329.63 },
                           { 8000.0, 146.83 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz rate, " << c.frequency << " Hz sine");
        auto slot = makeSlot (c.rate);
        slot->ringPitchMode = followExact;
        trackSine (*slot, c.frequency, 0.5);
        EXPECT_NEAR (slot->pitchDetector.frequency, c.frequency, 0.003 * c.frequency);
        EXPECT_GT (slot->pitchDetector.confidence, 0.95f);
        EXPECT_NEAR (slot->trackedFrequency, c.frequency, 0.003 * c.frequency);
    }
}

// The analysis is spread over the samples of each hop and stops searching once its pick is
// settled; it must give exactly what one whole analysis of the same samples gives: on a tone (a
// dip under the threshold), on noise (no such dip: the deepest one) and through a fade to a level
// too quiet to analyse.
TEST (FxPitchDetector, SpreadAnalysisMatchesTheOneShotAnalysis)
{
    for (const double rate : { 48000.0, 44100.0, 8000.0, 17999.0 })
    {
        SCOPED_TRACE (rate);
        PitchDetector detector;
        detector.setSampleRate (rate);
        int analyses = 0, voiced = 0, unvoiced = 0, silent = 0;
        unsigned seed = 7;
        const int length = static_cast<int> (1.2 * rate);
        for (int i = 0; i < length; ++i)
        {
            // A gliding, slightly noisy tone, so every analysis sees different data; then noise;
            // then the tone again, fading out.
            const double t = i / rate;
            const double phase = twoPi * (180.0 * t + 150.0 * t * t);
            const double tone = 0.4 * std::sin (phase) + 0.1 * std::sin (3.1 * phase + 0.3);
            seed = seed * 1664525u + 1013904223u;
            const double noise = static_cast<double> (seed >> 8) / 8388608.0 - 1.0;
            const double x = t < 0.4 ? tone : t < 0.8 ? 0.3 * noise : tone * std::exp (-30.0 * (t - 0.8));
            if (detector.process (static_cast<float> (x)))
            {
                ++analyses;
                auto oneShot = std::make_unique<PitchDetector> (detector);
                oneShot->analyse();
                ASSERT_EQ (oneShot->frequency, detector.frequency);
                ASSERT_EQ (oneShot->confidence, detector.confidence);
                const bool dip = detector.confidence > 1.0f - 0.15f;
                (! (detector.frequency > 0.0f) ? silent : dip ? voiced : unvoiced) += 1;
            }
        }
        EXPECT_EQ (analyses, detector.analysisCount);
        EXPECT_GT (voiced, 50);
        EXPECT_GT (unvoiced, 20);
        EXPECT_GT (silent, 5);
    }
}

//==============================================================================================
// The quantiser on single detections (one detection each, from a fresh slot).
TEST (FxPitchQuantiser, PicksTheNearestNoteOfTheScale)
{
    struct Case
    {
        int mode, key;
        float detectedNote, expectedTarget;
    };
    const Case cases[] = {
        { majorKey, 0, 61.4f, 62.0f },  // 61 is not in C major; 62 lies nearer than 60
        { majorKey, 0, 60.8f, 60.0f },  // 61 excluded, 60 at 0.8 beats 62 at 1.2
        { minorKey, 9, 68.0f, 67.0f },  // G sharp is not in A minor; a tie goes to the lower note
        { minorKey, 9, 68.2f, 69.0f },
        { followNotes, 0, 57.4f, 57.008f }, // plus 2 % of its 0.4 detuning
        { followExact, 0, 57.4f, 57.4f },
        { majorKey, 7, 65.0f, 64.0f },  // F is not in G major (F sharp is): E and F sharp tie
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " key " << c.key << " note " << c.detectedNote);
        auto slot = makeSlot();
        slot->ringPitchMode = c.mode;
        slot->ringKey = c.key;
        slot->quantiseNote (frequencyOf (c.detectedNote), 0.95f);
        EXPECT_NEAR (slot->targetNote, c.expectedTarget, 1.0e-3f);
    }
}

TEST (FxPitchQuantiser, ScaleMasks)
{
    const int major[] = { 0, 2, 4, 5, 7, 9, 11 };
    const int minor[] = { 0, 2, 3, 5, 7, 8, 10 };
    for (int degree = 0; degree < 12; ++degree)
    {
        const bool inMajor = std::find (std::begin (major), std::end (major), degree) != std::end (major);
        const bool inMinor = std::find (std::begin (minor), std::end (minor), degree) != std::end (minor);
        for (const int key : { 0, 5, 11 })
            for (const int octave : { -24, 0, 36 })
            {
                const int note = key + degree + octave;
                EXPECT_EQ (isNoteInScale (note, majorKey, key), inMajor) << note;
                EXPECT_EQ (isNoteInScale (note, minorKey, key), inMinor) << note;
                EXPECT_TRUE (isNoteInScale (note, followNotes, key));
            }
    }
}

// Weak or empty detections change nothing.
TEST (FxPitchQuantiser, IgnoresWeakDetections)
{
    auto slot = makeSlot();
    slot->quantiseNote (220.0f, 0.79f);
    slot->quantiseNote (0.0f, 1.0f);
    slot->quantiseNote (-5.0f, 1.0f);
    EXPECT_FALSE (slot->hasNote);
    EXPECT_EQ (slot->targetNote, 45.0f);
}

// A note holds against small wobbles (hysteresis of 0.2 semitone), and a jump of 1.5 semitones or
// more needs a second detection within 0.6 semitone of the first.
TEST (FxPitchQuantiser, HysteresisAndJumpConfirmation)
{
    auto slot = makeSlot();
    slot->ringPitchMode = followNotes;
    const auto detect = [&slot] (float note) { slot->quantiseNote (frequencyOf (note), 0.95f); };

    detect (60.0f);
    EXPECT_EQ (slot->currentNote, 60.0f);
    detect (60.55f); // 61 is 0.45 away, not 0.2 nearer than 60
    EXPECT_EQ (slot->currentNote, 60.0f);
    detect (60.75f);
    EXPECT_EQ (slot->currentNote, 61.0f);

    detect (67.0f); // a jump: waits
    EXPECT_EQ (slot->currentNote, 61.0f);
    detect (71.0f); // another jump elsewhere: still waits, now for 71
    EXPECT_EQ (slot->currentNote, 61.0f);
    detect (71.4f); // confirmed
    EXPECT_EQ (slot->currentNote, 71.0f);
}

// A singer 0.3 semitone sharp: the offset creeps towards 0.3 by 2 % per detection and the target
// follows the detuned pitch.
TEST (FxPitchQuantiser, FollowsASteadyDetuning)
{
    auto slot = makeSlot();
    slot->ringPitchMode = majorKey;
    slot->ringKey = 0;
    for (int k = 1; k <= 200; ++k)
    {
        slot->quantiseNote (frequencyOf (64.3f), 0.95f);
        if (k == 1 || k == 50 || k == 200)
        {
            const float expected = 0.3f * (1.0f - std::pow (0.98f, static_cast<float> (k)));
            EXPECT_NEAR (slot->tuningOffset, expected, 1.0e-3f) << k;
            EXPECT_NEAR (slot->targetNote, 64.0f + expected, 1.0e-3f) << k;
        }
    }
}

//==============================================================================================
// The octave guard: after ten steady detections an octave-like jump must repeat 38 times within
// 0.6 semitone; before that, or for other intervals, it is an ordinary two-detection jump.
TEST (FxPitchOctaveGuard, OctaveJumpsNeedALongRun)
{
    const auto detect = [] (FxSlotEngine& slot, float note) { slot.guardOctaveJump (frequencyOf (note), 0.95f); };
    struct Case
    {
        int steadyDetections;
        float jumpTo;
        int detectionsToMove;
    };
    const Case cases[] = {
        { 12, 72.0f, 38 },    // an octave after a steady note
        { 12, 79.02f, 38 },   // an octave and a fifth
        { 12, 84.0f, 38 },    // two octaves
        { 5, 72.0f, 2 },      // not steady long enough: an ordinary jump
        { 12, 67.0f, 2 },     // a fifth is not octave-like
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.steadyDetections << " steady, jump to " << c.jumpTo);
        auto slot = makeSlot();
        slot->ringPitchMode = followNotes;
        for (int i = 0; i < c.steadyDetections; ++i)
            detect (*slot, 60.0f); // 15 semitones from the note after a clear: not octave-like
        ASSERT_EQ (slot->currentNote, 60.0f);
        for (int i = 1; i < c.detectionsToMove; ++i)
        {
            detect (*slot, c.jumpTo);
            ASSERT_EQ (slot->currentNote, 60.0f) << "moved after " << i;
        }
        detect (*slot, c.jumpTo);
        EXPECT_NEAR (slot->currentNote, std::round (c.jumpTo), 1.0e-4f);
    }
}

// Once an octave jump went through, jumping back is also guarded (octave mode), and a broken run
// starts counting again.
TEST (FxPitchOctaveGuard, OctaveModeAndBrokenRuns)
{
    auto slot = makeSlot();
    slot->ringPitchMode = followNotes;
    const auto detect = [&slot] (float note) { slot->guardOctaveJump (frequencyOf (note), 0.95f); };
    for (int i = 0; i < 12; ++i)
        detect (60.0f);
    for (int i = 0; i < 38; ++i)
        detect (72.0f);
    ASSERT_EQ (slot->currentNote, 72.0f);
    EXPECT_TRUE (slot->octaveMode);
    EXPECT_EQ (slot->stableCount, 0);

    // Back down at once: octave mode still guards it.
    for (int i = 0; i < 20; ++i)
        detect (60.0f);
    EXPECT_EQ (slot->currentNote, 72.0f);
    detect (60.7f); // still octave-like, but more than 0.6 away from the run: it restarts
    EXPECT_EQ (slot->jumpCount, 1);
    for (int i = 0; i < 36; ++i)
        detect (60.7f);
    EXPECT_EQ (slot->currentNote, 72.0f);
    detect (60.7f);
    EXPECT_EQ (slot->currentNote, 61.0f);
}

//==============================================================================================
// Glide: a big move takes the chosen glide time; a small move with no glide running takes 5 ms;
// a small correction during a running glide keeps the remaining time.
TEST (FxPitchGlide, TakesTheChosenTime)
{
    auto slot = makeSlot();
    slot->ringGlide = 4; // 500 ms
    slot->updateGlideTimes();
    EXPECT_EQ (slot->ringGlideSamples, 24000);
    EXPECT_EQ (slot->ringFineGlideSamples, 240);

    slot->ringPitchMode = fixedNote;
    slot->ringKey = 0; // C3, note 48
    trackSilence (*slot, 30000);
    ASSERT_EQ (slot->glideNote, 48.0f);

    slot->ringKey = 7; // a fifth up
    trackSilence (*slot, 12000);
    EXPECT_NEAR (slot->glideNote, 51.5f, 0.05f); // single-precision steps drift a little
    trackSilence (*slot, 11999);
    EXPECT_EQ (slot->glideRemaining, 1);
    EXPECT_NEAR (slot->glideNote, 55.0f, 0.05f);
    trackSilence (*slot, 1);
    EXPECT_EQ (slot->glideNote, 55.0f);
    EXPECT_FLOAT_EQ (slot->trackedFrequency, frequencyOf (55.0f));

    // A small move with no glide running: 5 ms.
    slot->ringPitchMode = followExact; // silent key: the target stays where it is put
    slot->targetNote = 55.2f;
    trackSilence (*slot, 239);
    EXPECT_EQ (slot->glideRemaining, 1);
    trackSilence (*slot, 1);
    EXPECT_EQ (slot->glideNote, 55.2f);

    // A small correction during a big glide keeps its end time.
    slot->targetNote = 60.0f;
    trackSilence (*slot, 10000);
    slot->targetNote = 60.2f;
    trackSilence (*slot, 13999);
    EXPECT_EQ (slot->glideRemaining, 1);
    trackSilence (*slot, 1);
    EXPECT_EQ (slot->glideNote, 60.2f);
}

TEST (FxPitchGlide, GlideTimesFollowTheRate)
{
    const float seconds[] = { 0.005f, 0.03f, 0.08f, 0.2f, 0.5f };
    for (const double rate : { 44100.0, 96000.0 })
        for (int glide = 0; glide < 5; ++glide)
        {
            auto slot = makeSlot (rate);
            slot->ringGlide = glide;
            slot->updateGlideTimes();
            EXPECT_EQ (slot->ringGlideSamples, static_cast<int> (std::lround (seconds[glide] * rate)));
            EXPECT_EQ (slot->ringFineGlideSamples, static_cast<int> (std::lround (0.005 * rate)));
        }
}

//==============================================================================================
// Fixed note ignores the input; the note modes find the played note; silence keeps it.
TEST (FxPitchTracking, ModesOnASteadyNoteAndSilence)
{
    testsupport::ScopedFlushDenormals ftz;
    {
        auto slot = makeSlot();
        slot->ringPitchMode = fixedNote;
        slot->ringKey = 9;
        trackSine (*slot, 330.0, 0.3);
        EXPECT_EQ (slot->glideNote, 57.0f);
        EXPECT_FLOAT_EQ (slot->trackedFrequency, 220.0f);
    }
    for (const int mode : { followNotes, followExact, majorKey })
    {
        SCOPED_TRACE (mode);
        auto slot = makeSlot();
        slot->ringPitchMode = mode;
        slot->ringKey = 0;
        trackSine (*slot, 220.0, 0.5);
        EXPECT_NEAR (slot->trackedFrequency, 220.0f, 0.5f);
        if (mode != followExact)
        {
            EXPECT_NEAR (slot->currentNote, 57.0f, 1.0e-3f);
        }

        // Once the sine's end has left the analysis window, nothing moves any more.
        trackSilence (*slot, 4800);
        EXPECT_NEAR (slot->trackedFrequency, 220.0f, 0.5f);
        const float held = slot->trackedFrequency;
        trackSilence (*slot, 96000);
        EXPECT_EQ (slot->pitchDetector.frequency, 0.0f);
        EXPECT_EQ (slot->trackedFrequency, held);
    }
}

// Ring Mod's carrier follows the detected note of the key signal.
TEST (FxPitchTracking, RingModFollowsTheKeyPitch)
{
    testsupport::ScopedFlushDenormals ftz;
    auto slot = makeSlot();
    slot->ringPitchMode = followNotes;
    const auto ringMod = static_cast<int> (FxType::ringMod);
    testsupport::ScopedAllocationGuard guard;
    for (int i = 0; i < 24000; ++i)
    {
        const auto x = 0.4f * static_cast<float> (std::sin (twoPi * 329.63 * i / 48000.0));
        float l = 0.0f, r = 0.0f;
        slot->keyInput = x;
        slot->processSample (x, x, ringMod, false, 17, 1.0f, 0.5f, 0.5f, 0.2f, 0.5f, &l, &r);
        slot->advanceLfo (false, 0, 17, 120.0);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
    }
    EXPECT_NEAR (slot->trackedFrequency, 329.63f, 0.5f);
}

//==============================================================================================
// Bloom 0 leaves the effect in full; bloom 1 on a sustained note pushes it out, and it returns as
// the note decays below its recent peak.
TEST (FxBloom, RecedesWhileLoudAndReturnsInTheTail)
{
    testsupport::ScopedFlushDenormals ftz;
    const auto sine = [] (int i, float amplitude) { return amplitude * static_cast<float> (std::sin (twoPi * 220.0 * i / 48000.0)); };
    {
        auto slot = makeSlot();
        slot->ringBloom = 0.0f;
        testsupport::ScopedAllocationGuard guard;
        for (int i = 0; i < 48000; ++i)
            ASSERT_EQ (slot->bloomEnvelope (sine (i, 0.5f)), 1.0f);
    }
    for (const float amount : { 0.5f, 1.0f })
    {
        SCOPED_TRACE (amount);
        auto slot = makeSlot();
        slot->ringBloom = amount;
        testsupport::ScopedAllocationGuard guard;
        float b = 1.0f;
        for (int i = 0; i < 24000; ++i)
            b = slot->bloomEnvelope (sine (i, 0.5f));
        EXPECT_NEAR (b, 1.0f - amount, 0.02f);

        // The note fades to 2 % over half a second: the effect blooms back.
        for (int i = 0; i < 24000; ++i)
            b = slot->bloomEnvelope (sine (i, 0.5f * std::pow (0.02f, i / 24000.0f)));
        for (int i = 0; i < 24000; ++i)
            b = slot->bloomEnvelope (sine (i, 0.01f));
        EXPECT_GT (b, 0.98f);
    }
}

//==============================================================================================
// Through the slot: the harmonic filter holds its note through a short octave jump of the input
// (about 150 ms of analyses must agree first), while Ring Mod follows it within a few analyses.
TEST (FxPitchTracking, OvertoneGuardsOctavesRingModDoesNot)
{
    testsupport::ScopedFlushDenormals ftz;
    const auto run = [] (FxSlotEngine& slot, int type, double frequency, int samples, int offset)
    {
        testsupport::ScopedAllocationGuard guard;
        for (int i = 0; i < samples; ++i)
        {
            const auto x = 0.4f * static_cast<float> (std::sin (twoPi * frequency * (i + offset) / 48000.0));
            float l = 0.0f, r = 0.0f;
            slot.keyInput = x;
            slot.processSample (x, x, type, false, 17, 1.0f, 0.5f, 0.5f, 0.2f, 0.5f, &l, &r);
            slot.advanceLfo (false, 0, 17, 120.0);
        }
    };
    const int filter = static_cast<int> (FxType::filter);
    const int ringMod = static_cast<int> (FxType::ringMod);

    auto overtone = makeSlot();
    overtone->filterStyle = static_cast<int> (FilterStyle::overtone);
    run (*overtone, filter, 220.0, 24000, 0);
    ASSERT_NEAR (overtone->trackedFrequency, 220.0f, 0.5f);
    run (*overtone, filter, 440.0, 4800, 24000); // 100 ms an octave up
    // Frames that straddle the change may nudge the note by a semitone, but not by the octave.
    EXPECT_LT (overtone->trackedFrequency, 250.0f);
    EXPECT_GT (overtone->jumpCount, 5);
    run (*overtone, filter, 440.0, 14400, 28800); // 300 ms more: the jump is real
    EXPECT_NEAR (overtone->trackedFrequency, 440.0f, 1.0f);

    auto ring = makeSlot();
    run (*ring, ringMod, 220.0, 24000, 0);
    ASSERT_NEAR (ring->trackedFrequency, 220.0f, 0.5f);
    run (*ring, ringMod, 440.0, 4800, 24000);
    EXPECT_NEAR (ring->trackedFrequency, 440.0f, 1.0f);
}
