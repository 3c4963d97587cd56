#include "AllocationGuard.h"
#include "Denormals.h"
#include "fx/FxSlotEngine.h"
#include "fx/FxSlotTestSupport.h"
#include "primitives/ExactCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace fxtest;

namespace
{
constexpr int filterType = static_cast<int> (FxType::filter);
constexpr int flangerType = static_cast<int> (FxType::flanger);
constexpr int chorusType = static_cast<int> (FxType::chorus);
constexpr int phaserType = static_cast<int> (FxType::phaser);

struct Style
{
    int type;
    int style;
    const char* name;
};

const Style allStyles[] = {
    { filterType, 1, "overtone" },       { filterType, 2, "dawn" },
    { flangerType, 1, "endless rise" },  { flangerType, 2, "endless fall" },
    { chorusType, 1, "section" },        { chorusType, 2, "dimension" },
    { chorusType, 3, "tape" },           { phaserType, 1, "endless rise" },
    { phaserType, 2, "endless fall" },   { phaserType, 3, "vibe" },
};

std::unique_ptr<FxSlotEngine> makeSlot (Style s, double sampleRate = rate)
{
    auto slot = std::make_unique<FxSlotEngine>();
    slot->prepare (sampleRate);
    slot->filterStyle = s.type == filterType ? s.style : 0;
    slot->flangerStyle = s.type == flangerType ? s.style : 0;
    slot->chorusStyle = s.type == chorusType ? s.style : 0;
    slot->phaserStyle = s.type == phaserType ? s.style : 0;
    return slot;
}

// How the LFO runs: free at its own pace, synced to 120 BPM, or frozen at whatever the test wrote.
enum class Lfo { free, synced, frozen };

// Runs the slot at full depth as the engine does: key input, one sample, one LFO step. The
// observer, when given, sees the slot after every sample.
template <typename Observer>
Stereo runSlot (FxSlotEngine& slot, int type, Knobs k, const Stereo& in, Lfo lfo, int wave, Observer&& observe)
{
    Stereo out (in.size());
    const bool sync = lfo == Lfo::synced;
    testsupport::ScopedAllocationGuard guard;
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        slot.keyInput = 0.5f * (in.left[i] + in.right[i]);
        slot.processSample (in.left[i], in.right[i], type, sync, wave, 1.0f, k.feedback, k.tune, k.mod, k.tone,
                            &out.left[i], &out.right[i]);
        if (lfo != Lfo::frozen)
            slot.advanceLfo (sync, 6, wave, 120.0);
        observe (slot);
    }
    return out;
}

Stereo runSlot (FxSlotEngine& slot, int type, Knobs k, const Stereo& in, Lfo lfo = Lfo::free, int wave = 17)
{
    return runSlot (slot, type, k, in, lfo, wave, [] (const FxSlotEngine&) {});
}
} // namespace

//==============================================================================================
// Every style with extreme knobs, loud noise, impulses and broken samples (NaN, infinities, huge and
// denormal values) stays finite and within the tanh bound, allocation-free, with flush-to-zero.
TEST (FxStyles, EveryStyleStaysFiniteAndBounded)
{
    testsupport::ScopedFlushDenormals ftz;
    const Knobs knobSets[] = { { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, { 1, 0, 1, 0 }, { 0, 1, 0, 1 } };

    const Stereo loud = noise (9600, 6.0f, 3);
    Stereo impulses (9600);
    for (std::size_t i = 0; i < impulses.size(); i += 1200)
        impulses.left[i] = impulses.right[i] = 1.0f;
    Stereo broken = noise (9600, 1.0f, 5);
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 1.0e30f, 1.0e-42f };
    for (std::size_t i = 0; i < broken.size(); i += 5)
    {
        broken.left[i] = bad[(i / 5) % 5];
        broken.right[(i + 2) % broken.size()] = bad[(i / 5 + 2) % 5];
    }
    const Stereo* signals[] = { &loud, &impulses, &broken };
    const Lfo lfos[] = { Lfo::free, Lfo::synced, Lfo::synced };
    const int waves[] = { 17, 4, 16 };

    for (const auto& s : allStyles)
    {
        auto slot = makeSlot (s);
        for (const auto& k : knobSets)
            for (std::size_t n = 0; n < 3; ++n)
            {
                SCOPED_TRACE (testing::Message() << "type " << s.type << " " << s.name << " signal " << n << " knobs "
                                                 << k.feedback << k.tune << k.mod << k.tone);
                const auto out = runSlot (*slot, s.type, k, *signals[n], lfos[n], waves[n]);
                for (std::size_t i = 0; i < out.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
                    ASSERT_LE (std::abs (out.left[i]), 1.0f);
                    ASSERT_LE (std::abs (out.right[i]), 1.0f);
                }
            }
        // After a reset and silence, no style keeps sounding.
        slot->reset();
        const auto quiet = runSlot (*slot, s.type, knobSets[1], Stereo (9600));
        EXPECT_LT (rms (quiet.left, 4800, 9600) + rms (quiet.right, 4800, 9600), 1.0e-4) << s.name;
    }
}

// Each style makes a sound of its own rather than falling back to the Classic form.
TEST (FxStyles, EachStyleDiffersFromClassic)
{
    testsupport::ScopedFlushDenormals ftz;
    const Stereo in = noise (9600, 0.3f, 9);
    for (const auto& s : allStyles)
    {
        auto styled = makeSlot (s);
        auto classic = makeSlot ({ s.type, 0, "classic" });
        const auto a = runSlot (*styled, s.type, {}, in);
        const auto b = runSlot (*classic, s.type, {}, in);
        double difference = 0.0;
        for (std::size_t i = 4800; i < in.size(); ++i)
            difference += std::abs (a.left[i] - b.left[i]);
        EXPECT_GT (difference / 4800.0, 0.01) << s.name;
    }
}

TEST (FxStyles, SpeedMultiplierSteps)
{
    const std::pair<float, float> cases[] = { { 0.0f, 1.0f }, { 0.1f, 1.0f }, { 0.25f, 2.0f }, { 0.5f, 4.0f },
                                              { 0.75f, 8.0f }, { 1.0f, 16.0f }, { -1.0f, 1.0f }, { 3.0f, 16.0f } };
    for (const auto& [knob, expected] : cases)
        EXPECT_EQ (FxSlotEngine::speedMultiplier (knob), expected) << knob;
}

//==============================================================================================
// Overtone: the window centre follows tune, the width follows tone; tune 0.5 and mod 0 centre on
// harmonic 6.75, and at tone 1 (width 0.75) only harmonic 7 sounds.
TEST (FxOvertone, WindowCentreAndWidth)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        float tone;
        std::vector<int> sounding; // harmonics 1..12
    };
    const Case cases[] = { { 1.0f, { 7 } }, { 0.5f, { 6, 7, 8 } }, { 0.0f, { 5, 6, 7, 8, 9 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tone);
        auto slot = makeSlot (allStyles[0]);
        slot->ringPitchMode = static_cast<int> (RingPitchMode::fixedNote);
        slot->ringKey = 9; // 220 Hz
        runSlot (*slot, filterType, { 0.5f, 0.5f, 0.0f, c.tone }, Stereo (64));
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            double sumSquares = 0.0;
            for (int h = 1; h <= 12; ++h)
            {
                const float g = slot->overtone.gains[ch][static_cast<std::size_t> (h - 1)];
                const bool expected = std::find (c.sounding.begin(), c.sounding.end(), h) != c.sounding.end();
                if (expected)
                    EXPECT_GT (g, 0.01f) << "harmonic " << h;
                else
                    EXPECT_LT (g, 1.0e-6f) << "harmonic " << h;
                sumSquares += static_cast<double> (g) * g;
            }
            EXPECT_NEAR (sumSquares, 1.0, 1.0e-3); // normalised window
        }
        // The window is a squared cosine: harmonic 6 (0.75 from the centre) against 7 (0.25 away).
        if (vesmer::exactlyEqual (c.tone, 0.5f))
        {
            const float width = 2.6f - 1.85f * 0.5f;
            const auto weight = [width] (float d) { const float w = std::cos (1.5707963f * d / width); return w * w; };
            const float ratio = slot->overtone.gains[0][5] / slot->overtone.gains[0][6];
            EXPECT_NEAR (ratio, weight (0.75f) / weight (0.25f), 1.0e-3f);
        }
    }
}

// Harmonics at or above min(0.42 rate, 16 kHz) are switched off, strictly: at 2 kHz the eighth
// harmonic lands exactly on 16 kHz and is off.
TEST (FxOvertone, HarmonicLimitIsStrict)
{
    struct Case
    {
        double rate;
        float frequency;
        int highestEnabled;
    };
    const Case cases[] = { { 44100.0, 2000.0f, 7 }, { 44100.0, 1999.0f, 8 }, { 48000.0, 2000.0f, 7 },
                           { 32000.0, 2000.0f, 6 }, { 96000.0, 110.0f, 12 }, { 8000.0, 400.0f, 8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " / " << c.frequency);
        auto slot = makeSlot (allStyles[0], c.rate);
        slot->updateOvertoneBands (c.frequency, 8.0f);
        for (int h = 1; h <= 12; ++h)
            EXPECT_EQ (slot->overtone.bandEnabled[static_cast<std::size_t> (h - 1)], h <= c.highestEnabled) << h;
    }
}

// The make-up gain target is (input / output power)^0.35, clamped to 0.35..5.6, and only moves
// while the input plays near its recent peak.
TEST (FxOvertone, MakeUpGainTarget)
{
    EXPECT_NEAR (FxSlotEngine::overtoneGainTarget (1.0f, 1.0f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (FxSlotEngine::overtoneGainTarget (2.0f, 1.0f), std::pow (2.0f, 0.35f), 1.0e-5f);
    EXPECT_EQ (FxSlotEngine::overtoneGainTarget (1.0f, 1.0e-9f), 5.6f);
    EXPECT_EQ (FxSlotEngine::overtoneGainTarget (1.0e-3f, 10.0f), 0.35f);
    EXPECT_EQ (FxSlotEngine::overtoneGainTarget (0.0f, 0.0f), 1.0f);

    testsupport::ScopedFlushDenormals ftz;
    const auto settle = [] (double frequency, float q, FxSlotEngine& slot)
    {
        slot.ringPitchMode = static_cast<int> (RingPitchMode::fixedNote);
        slot.ringKey = 9; // 220 Hz
        // tune 0: window centred on harmonic 1.5, covering harmonics 1 and 2 equally.
        runSlot (slot, filterType, { q, 0.0f, 0.0f, 0.5f }, sine (48000, frequency, 0.3f));
    };
    {
        // On the first harmonic, half the power passes (two equal bands, each at 1/sqrt 2).
        auto slot = makeSlot (allStyles[0]);
        settle (220.0, 0.0f, *slot);
        EXPECT_NEAR (slot->overtone.gainTarget, std::pow (2.0f, 0.35f), 0.1f);

        // A tail at a tenth of the level (1 % of the power): once the power has fallen below a
        // fifth of its peak, the target holds.
        runSlot (*slot, filterType, { 0.0f, 0.0f, 0.0f, 0.5f }, sine (48000, 220.0, 0.03f));
        const float held = slot->overtone.gainTarget;
        runSlot (*slot, filterType, { 0.0f, 0.0f, 0.0f, 0.5f }, sine (48000, 220.0, 0.03f));
        EXPECT_EQ (slot->overtone.gainTarget, held);
    }
    {
        // Between the harmonics with narrow bands almost nothing passes: the target clamps at 5.6.
        auto slot = makeSlot (allStyles[0]);
        settle (330.0, 1.0f, *slot);
        EXPECT_EQ (slot->overtone.gainTarget, 5.6f);
        EXPECT_GT (slot->overtone.outputGain, 5.0f);
    }
}

//==============================================================================================
namespace
{
// Quiet noise, then a loud onset: returns the samples the filter took to close and to reopen.
struct DawnTimes
{
    int closing = 0, opening = 0;
};

DawnTimes dawnAfterOnset (bool sync, float tone, double seconds)
{
    auto slot = makeSlot (allStyles[1]);
    const auto n = static_cast<std::size_t> (rate * (0.4 + seconds));
    Stereo in = noise (n, 0.5f, 4);
    for (std::size_t i = 0; i < static_cast<std::size_t> (0.3 * rate); ++i)
    {
        in.left[i] *= 0.02f;
        in.right[i] *= 0.02f;
    }
    DawnTimes t;
    bool closed = false;
    runSlot (*slot, filterType, { 0.5f, 0.5f, 0.5f, tone }, in, sync ? Lfo::synced : Lfo::free, 17,
             [&] (const FxSlotEngine& s)
             {
                 if (s.dawn.dawnClosing)
                     ++t.closing;
                 else if (vesmer::exactlyEqual (s.dawn.dawnOpen, 0.0f))
                     closed = true;
                 if (closed && s.dawn.dawnOpen < 1.0f)
                     ++t.opening;
             });
    return t;
}
} // namespace

// Dawn closes over 30 ms on an onset and opens over its opening time: 2 beats at 120 BPM with sync
// and tone 0.5, 50 ms free at tone 0, 6 s free at tone 1.
TEST (FxDawn, ClosesOnAnOnsetAndOpensOverItsTime)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        bool sync;
        float tone;
        double seconds;
    };
    for (const auto& c : { Case { true, 0.5f, 1.0 }, Case { false, 0.0f, 0.05 }, Case { true, 0.0f, 0.0625 } })
    {
        SCOPED_TRACE (testing::Message() << "sync " << c.sync << " tone " << c.tone);
        const auto t = dawnAfterOnset (c.sync, c.tone, c.seconds);
        EXPECT_NEAR (t.closing, 0.03 * rate, 2.0);
        // Single-precision steps of 1 / (time x rate) may end a few hundredths of a percent early.
        EXPECT_NEAR (t.opening, c.seconds * rate, std::max (3.0, 0.001 * c.seconds * rate));
    }
}

// A sustained note keeps Dawn open; a new note (no change of level) closes and reopens it once four
// analyses have confirmed it.
TEST (FxDawn, StaysOpenOnASustainedNoteAndClosesOnANewOne)
{
    testsupport::ScopedFlushDenormals ftz;
    auto slot = makeSlot (allStyles[1]);
    float lowest = 1.0f;
    const auto watch = [&lowest] (const FxSlotEngine& s) { lowest = std::min (lowest, s.dawn.dawnOpen); };
    const Knobs k { 0.5f, 0.5f, 0.5f, 0.0f };
    runSlot (*slot, filterType, k, sine (48000, 220.0, 0.3f), Lfo::free, 17, watch);
    EXPECT_EQ (lowest, 1.0f);

    // The same level, a fifth up: only the note changes.
    Stereo next (24000);
    for (std::size_t i = 0; i < next.size(); ++i)
        next.left[i] = next.right[i] = 0.3f * static_cast<float> (std::sin (twoPi * 330.0 * static_cast<double> (i + 48000) / rate));
    runSlot (*slot, filterType, k, next, Lfo::free, 17, watch);
    EXPECT_EQ (lowest, 0.0f);
    EXPECT_EQ (slot->dawn.dawnOpen, 1.0f); // open again 50 ms later
    EXPECT_NEAR (slot->dawn.lastDawnNote, 64.0f, 0.1f);
}

// With mod 0 the cutoff stays at its base whatever the envelope: the sound right after an onset
// equals the sound with the filter open.
TEST (FxDawn, ModZeroKeepsTheBaseCutoff)
{
    testsupport::ScopedFlushDenormals ftz;
    auto slot = makeSlot (allStyles[1]);
    const Knobs k { 0.3f, 0.5f, 0.0f, 1.0f };
    runSlot (*slot, filterType, k, noise (4800, 0.1f, 2));
    const auto open = slot->dawn.saturatingCoefficients[0];
    slot->dawn.dawnOpen = 0.0f;
    runSlot (*slot, filterType, k, noise (64, 0.1f, 2));
    EXPECT_EQ (slot->dawn.saturatingCoefficients[0].a1, open.a1);
    EXPECT_EQ (slot->dawn.saturatingCoefficients[0].a2, open.a2);
}

//==============================================================================================
// The endless flanger's voices move lfoRate / 4 positions per second, times the speed multiplier of
// mod; falling runs the other way; each channel's voice gains sum to one.
TEST (FxEndlessFlanger, SweepSpeed)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        int style;
        float mod;
        double positionsPerSecond;
    };
    for (const auto& c : { Case { 1, 0.0f, 0.0772542 }, Case { 1, 1.0f, 16 * 0.0772542 }, Case { 2, 0.0f, -0.0772542 },
                           Case { 2, 0.5f, -4 * 0.0772542 } })
    {
        SCOPED_TRACE (testing::Message() << "style " << c.style << " mod " << c.mod);
        auto slot = makeSlot ({ flangerType, c.style, "" });
        slot->lfoRate = 0.309017f;
        runSlot (*slot, flangerType, { 0.5f, 0.5f, c.mod, 0.5f }, Stereo (16), Lfo::frozen);
        const double start = slot->endlessFlanger.flangerPosition;
        runSlot (*slot, flangerType, { 0.5f, 0.5f, c.mod, 0.5f }, noise (48000, 0.2f, 1), Lfo::frozen);
        double moved = slot->endlessFlanger.flangerPosition - start;
        if (c.positionsPerSecond * moved < 0.0)
            moved += c.positionsPerSecond > 0.0 ? 6.0 : -6.0; // wrapped once
        EXPECT_NEAR (moved, c.positionsPerSecond, 1.0e-3 * std::abs (c.positionsPerSecond));
        EXPECT_GE (slot->endlessFlanger.flangerPosition, 0.0);
        EXPECT_LT (slot->endlessFlanger.flangerPosition, 6.0);
        for (std::size_t ch = 0; ch < 2; ++ch)
        {
            float sum = 0.0f;
            for (const float g : slot->endlessFlanger.gains[ch])
                sum += g;
            EXPECT_NEAR (sum, 1.0f, 0.01f);
        }
    }
}

//==============================================================================================
// Section chorus: feedback sets how many players sound (2, 4 or 8), each at 1.35 / sqrt(pairs)
// give or take its 10 % level sway.
TEST (FxSectionChorus, FeedbackSetsThePlayerCount)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        float feedback;
        int players;
    };
    for (const auto& c : { Case { 0.0f, 2 }, Case { 1.0f / 3.0f, 4 }, Case { 2.0f / 3.0f, 6 }, Case { 1.0f, 8 } })
    {
        SCOPED_TRACE (c.feedback);
        auto slot = makeSlot (allStyles[4]);
        runSlot (*slot, chorusType, { c.feedback, 0.5f, 0.16f, 0.5f }, noise (4800, 0.2f, 6));
        int sounding = 0;
        const float level = 1.35f / std::sqrt (static_cast<float> (c.players / 2));
        for (const auto& player : slot->section.players)
        {
            if (player.gain > 1.0e-3f)
            {
                ++sounding;
                EXPECT_GT (player.gain, 0.89f * level);
                EXPECT_LT (player.gain, 1.11f * level);
            }
            EXPECT_GE (player.delay, 0.008f * rate);
            EXPECT_LE (player.delay, 0.05f * rate);
        }
        EXPECT_EQ (sounding, c.players);
    }
}

// The random generator is not reset with the style: each restart of the section draws new players.
TEST (FxSectionChorus, EachStartDrawsNewPlayers)
{
    testsupport::ScopedFlushDenormals ftz;
    auto slot = makeSlot (allStyles[4]);
    runSlot (*slot, chorusType, {}, Stereo (32));
    const float firstPhase = slot->section.players[0].vibratoPhase;
    slot->clearStyleStates();
    runSlot (*slot, chorusType, {}, Stereo (32));
    EXPECT_NE (slot->section.players[0].vibratoPhase, firstPhase);
}

//==============================================================================================
// Dimension: tune picks one of four modes of delay, depth and speed; mod 0 stops the movement.
TEST (FxDimensionChorus, ModesFollowTune)
{
    testsupport::ScopedFlushDenormals ftz;
    struct Case
    {
        float tune;
        float delayMs, depthMs, rateScale;
    };
    for (const auto& c : { Case { 0.0f, 4.6f, 0.3f, 1.0f }, Case { 0.3f, 5.4f, 0.55f, 1.0f }, Case { 0.5f, 6.2f, 0.85f, 1.0f },
                           Case { 1.0f, 7.0f, 1.25f, 1.6f } })
    {
        SCOPED_TRACE (c.tune);
        auto slot = makeSlot (allStyles[5]);
        slot->lfoRate = 0.5f;
        runSlot (*slot, chorusType, { 0.5f, c.tune, 0.16f, 0.5f }, Stereo (1), Lfo::frozen);
        const double phase0 = slot->dimension.dimensionPhase;
        runSlot (*slot, chorusType, { 0.5f, c.tune, 0.16f, 0.5f }, noise (4800, 0.2f, 3), Lfo::frozen);
        EXPECT_NEAR (slot->dimension.dimensionDelay, c.delayMs * 48.0f, 1.0e-3f);
        EXPECT_NEAR (slot->dimension.dimensionDepth, c.depthMs * 48.0f, 1.0e-3f);
        EXPECT_NEAR (slot->dimension.dimensionPhase - phase0, 4800.0 * 0.5 * c.rateScale / 48000.0, 1.0e-6);
    }
    auto still = makeSlot (allStyles[5]);
    runSlot (*still, chorusType, { 0.5f, 1.0f, 0.0f, 0.5f }, noise (4800, 0.2f, 3));
    EXPECT_EQ (still->dimension.dimensionDepth, 0.0f);
}

//==============================================================================================
// Tape: at feedback 0 and mod 0 the delay still flutters around 4 ms, by about 0.6 cent of pitch;
// with full wow the delay stays within 4 ms .. 4 ms + 2 x 12 ms (plus the flutter).
TEST (FxTapeChorus, FlutterAndWowDepths)
{
    testsupport::ScopedFlushDenormals ftz;
    {
        auto slot = makeSlot (allStyles[6]);
        float lowest = 1.0e9f, highest = 0.0f, steepest = 0.0f;
        runSlot (*slot, chorusType, { 0.0f, 0.5f, 0.0f, 0.5f }, noise (48000, 0.2f, 8), Lfo::free, 17,
                 [&] (const FxSlotEngine& s)
                 {
                     lowest = std::min (lowest, s.tape.delays[0]);
                     highest = std::max (highest, s.tape.delays[0]);
                     steepest = std::max (steepest, std::abs (s.tape.delaySteps[0]));
                 });
        const float flutter = static_cast<float> ((std::exp2 (0.6 / 1200.0) - 1.0) / 38.95575 * rate);
        EXPECT_NEAR (0.5f * (lowest + highest), 192.0f, 0.1f);
        EXPECT_GT (highest - lowest, 1.2f * flutter);
        EXPECT_LE (highest - lowest, 2.0f * flutter + 1.0e-3f);
        const double cents = 1200.0 * std::log2 (1.0 + steepest);
        EXPECT_GT (cents, 0.4);
        EXPECT_LT (cents, 0.8);
    }
    {
        auto slot = makeSlot (allStyles[6]);
        float lowest = 1.0e9f, highest = 0.0f;
        runSlot (*slot, chorusType, { 0.0f, 0.5f, 1.0f, 0.5f }, noise (4 * 48000, 0.2f, 8), Lfo::free, 17,
                 [&] (const FxSlotEngine& s)
                 {
                     lowest = std::min (lowest, s.tape.delays[1]);
                     highest = std::max (highest, s.tape.delays[1]);
                 });
        const float flutter = static_cast<float> ((std::exp2 (0.6 / 1200.0) - 1.0) / 38.95575 * rate);
        EXPECT_GE (lowest, 0.004f * rate - flutter);
        EXPECT_LE (highest, 0.028f * rate + flutter);
        EXPECT_GT (highest - lowest, 0.01f * rate); // the wow does move it
    }
}

//==============================================================================================
// Endless phaser: mod 0.5 (four times) at a 0.5 Hz LFO moves half a notch position per second.
TEST (FxEndlessPhaser, SweepSpeed)
{
    testsupport::ScopedFlushDenormals ftz;
    for (const int style : { 1, 2 })
    {
        auto slot = makeSlot ({ phaserType, style, "" });
        slot->lfoRate = 0.5f;
        runSlot (*slot, phaserType, { 0.5f, 0.5f, 0.5f, 0.5f }, Stereo (1), Lfo::frozen);
        const double start = slot->endlessPhaser.phaserPosition;
        runSlot (*slot, phaserType, { 0.5f, 0.5f, 0.5f, 0.5f }, noise (48000, 0.2f, 1), Lfo::frozen);
        double moved = slot->endlessPhaser.phaserPosition - start;
        if (style == 2 && moved > 0.0)
            moved -= 8.0;
        EXPECT_NEAR (moved, style == 1 ? 0.5 : -0.5, 1.0e-4) << style;
    }
}

//==============================================================================================
// Vibe: tone 1 gives the allpass output alone (flat in level at every frequency); tone 0 the
// average of input and allpass output, which passes low notes and notches where the stages turn
// the phase half a cycle.
TEST (FxVibe, ToneBlendsFromChorusToVibrato)
{
    testsupport::ScopedFlushDenormals ftz;
    const auto gainAt = [] (double frequency, float tone)
    {
        auto slot = makeSlot (allStyles[9]);
        slot->lfoRate = 0.02f; // the lamp barely moves during the measurement
        const auto out = runSlot (*slot, phaserType, { 0.0f, 0.0f, 0.0f, tone }, sine (24000, frequency, 0.02f), Lfo::frozen);
        return rms (out.left, 9600, 24000) / (0.02 / std::sqrt (2.0));
    };
    for (const double f : { 40.0, 200.0, 1000.0, 6000.0 })
        EXPECT_NEAR (gainAt (f, 1.0f), 1.17, 0.03) << f;

    EXPECT_NEAR (gainAt (10.0, 0.0f), 1.17, 0.08);
    double deepest = 10.0;
    for (double f = 40.0; f < 3000.0; f *= 1.1)
        deepest = std::min (deepest, gainAt (f, 0.0f));
    EXPECT_LT (deepest, 0.3);
}
