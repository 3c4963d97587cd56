#pragma once

#include "primitives/DspPrimitives.h"
#include "primitives/MovingReads.h"
#include "fx/LfoWaves.h"
#include "channel/Panner3D.h"
#include "fx/PitchDetector.h"

#include <array>
#include <limits>
#include <cstdint>

// FX slot types, the value of the slot's type parameter. orbit3D and gate make no sound of their
// own in the slot (the engine's panners and the GateExpander do their work), so the slot passes
// its input through for them.
enum class FxType : int
{
    pingPong = 0,
    binaural = 1,
    halo = 2,
    pump = 3,
    filter = 4,
    ringMod = 5,
    choir = 6,
    flanger = 7,
    chorus = 8,
    phaser = 9,
    orbit3D = 10,
    gate = 11
};

constexpr int numFxTypes = 12;

enum class FilterStyle : int { classic = 0, overtone = 1, dawn = 2 };
enum class FlangerStyle : int { classic = 0, endlessRise = 1, endlessFall = 2 };
enum class ChorusStyle : int { classic = 0, vesmerSection = 1, dimension = 2, tape = 3 };
enum class PhaserStyle : int { classic = 0, endlessRise = 1, endlessFall = 2, vibe = 3 };

// How much of an FX slot's LFO its sound reads (see FxSlotEngine::lfoUse).
enum class LfoUse : int { outputs = 0, clock = 1, rate = 2 };

// How the pitch tracker turns a detection into the note it follows.
enum class RingPitchMode : int { followNotes = 0, majorKey = 1, minorKey = 2, followExact = 3, fixedNote = 4 };

// Whether a MIDI note belongs to the key's major or natural minor scale (every note does in the
// other modes).
bool isNoteInScale (int note, int mode, int key) noexcept;
// An octave, an octave and a fifth or two octaves, within 0.8 semitone.
bool isOctaveLikeJump (float semitones) noexcept;

// States of the fade-out / hold / fade-in switches (type changes here, placement changes in the
// engine).
enum class FadeSwitchState : int { steady = 0, fadingOut = 1, holding = 2, fadingIn = 3 };

// Knob values handed to a type's renderer: the raw 0..1 knobs and their shared curves.
struct FxKnobs
{
    float feedback = 0.5f; // raw knobs 0..1
    float tune = 0.5f;
    float mod = 0.16f;
    float tone = 0.5f;
    float fb = 1.0f;       // clamp(2 feedback, 0, 1.35)
    float md = 0.32f;      // clamp(2 mod, 0, 1.85)
    float tuneGain = 1.0f; // 2^((tune - 0.5) * 1.5)
    float toneGain = 1.0f; // 2^((tone - 0.5) * 2)
    int wave = 17;         // the wave shape in use
};

// The effect processor of one FX slot. Everything but construction, prepare and destruction runs
// on the audio thread and is allocation-free.
struct FxSlotEngine
{
    FxSlotEngine();

    //==========================================================================================
    // Life cycle
    void prepare (double maxSampleRate);   // sizes every line (allocates), then setSampleRate + reset
    void setSampleRate (double rate) noexcept;
    void reset() noexcept;                 // clears every line and state
    void clearState() noexcept;            // clears every state but not the lines
    bool clearStep (int& budget) noexcept; // one budgeted slice of clearing the lines
    void resetForChange (int type) noexcept;

    // Type/style crossfade; returns the type to run this sample.
    int updateTypeCrossfade (int type, bool active) noexcept;

    // What of the LFO the slot's sound reads while it runs steadily, with `type` and the style
    // settings as they stand: its outputs (advanceLfo every sample), only its clock (advanceLfoClock
    // every sample, settleLfoOutputs after the block) or only its rate (advanceLfoBlock once). Any
    // switch under way or asked for reads the outputs.
    LfoUse lfoUse (int type) const noexcept;

    // Advances the LFO clock by one sample.
    void advanceLfo (bool sync, int division, int wave, double hostBpm) noexcept;

    // The LFO settings of a block (as advanceLfo takes them) worked out once, for callers that
    // then move the LFO sample by sample with advancePreparedLfo / advancePreparedLfoClock: the
    // same steps advanceLfo / advanceLfoClock take, without redoing the block's rate and wave.
    void prepareLfoClock (bool sync, int division, int wave, double hostBpm) noexcept;
    void advancePreparedLfo() noexcept;
    void advancePreparedLfoClock() noexcept;
    // Runs the LFO at control rate (see lfoAtControlRate) while the slot itself plays nothing: for
    // an orbit whose outputs only move the engine's panners.
    void glideUnplayedLfo() noexcept;

    // Advances only the clock by one sample, for a sound that reads no outputs: they wait for
    // settleLfoOutputs, which glides them after a block of such samples as advanceLfoBlock does.
    void advanceLfoClock (bool sync, int division, int wave, double hostBpm) noexcept;
    void settleLfoOutputs (bool sync, int division, int wave, double hostBpm, int numSamples) noexcept;

    // Advances the LFO clock by a whole block while nothing in the audio path reads the outputs
    // (the slot is off): the clock moves exactly as sample by sample, the waves are worked out once
    // at the end of the block and the outputs glide toward them as their smoothing would.
    void advanceLfoBlock (bool sync, int division, int wave, double hostBpm, int numSamples) noexcept;

    // One stereo sample. depth and the four knobs are 0..1. Writes the slot's wet signal.
    void processSample (float inL, float inR, int type, bool lfoSync, int wave, float depth,
                        float feedback, float tune, float mod, float tone, float* outL, float* outR) noexcept;

    // The settings processSample takes beside the audio, worked out once for a block whose
    // samples all run with them (and with the style settings as they stand); processPreparedSample
    // is then processSample with those settings.
    void prepareControls (int type, bool lfoSync, int wave, float depth, float feedback, float tune, float mod,
                          float tone) noexcept;
    void processPreparedSample (float inL, float inR, float* outL, float* outR) noexcept;

    // How the engine moves the LFO before each sample: not at all, the clock only, or in full.
    enum class LfoStep { none, clock, full };
    // Whether the block's next samples can go through processPreparedRun: the classic chorus
    // playing steadily (no fade, no bloom), which reads ahead over short runs.
    bool playsPreparedRuns() const noexcept;
    // n samples of processPreparedSample, each after the LFO step the engine would take before it;
    // the same outputs and states, sample for sample. Only while playsPreparedRuns().
    void processPreparedRun (const float* inL, const float* inR, float* outL, float* outR, int n, LfoStep lfo) noexcept;

    void updateTimeConstants() noexcept;

private:
    // type * 4 + style for `type` and the style settings as they stand.
    int requestedCode (int type) const noexcept;
    // The style settings as they stand, each clamped to its row.
    std::array<int, 4> requestedStyles() const noexcept;
    // updateTypeCrossfade for a clamped type, its code and the styles asked for.
    int stepTypeCrossfade (int type, int code, const std::array<int, 4>& styles, bool active) noexcept;
    // Whether the sound `run` (with the styles in use) reads the LFO's outputs only gently: as a
    // slight vibrato, or once per control tick of its own. Its LFO then runs at control rate.
    bool readsLfoGently (int run) const noexcept;
    // The knobs handed to the renderers for the raw (clamped) knobs and the wave in use.
    FxKnobs knobsFor (const std::array<float, 4>& knobs, int waveUsed) noexcept;

    // What prepareControls leaves for the samples.
    struct PreparedControls
    {
        int type = 0;     // clamped
        int code = 0;     // requestedCode (type)
        std::array<int, 4> styles { 0, 0, 0, 0 };
        int waveUsed = 17;
        float depth = 0.0f;
        std::array<float, 4> knobs { 0.5f, 0.5f, 0.16f, 0.5f }; // clamped feedback, tune, mod, tone
        FxKnobs typeKnobs {};
    };
    PreparedControls prepared {};
    // Rate and wave for this tempo and setting; advances the clock by one sample.
    int setLfoClock (bool sync, int division, int wave, double hostBpm) noexcept;
    // The three wave values at the clock's current phase.
    std::array<float, 3> lfoTargets (int wave) const noexcept;
    // The outputs after numSamples samples toward the wave at the clock's phase.
    void glideLfoOutputs (int wave, int numSamples) noexcept;
    // The wave values glided at control rate, one sample on.
    std::array<float, 3> glidedLfoTargets (int wave) noexcept;

public:

    //==========================================================================================
    // Per-sample inputs and requested settings (written by the engine / audio callback)
    float keyInput = 0.0f;
    bool lfoSync = false;
    double bpm = 120.0;

    std::array<int, 4> activeStyles { 0, 0, 0, 0 }; // filter, flanger, chorus, phaser style in use
    int filterStyle = 0;
    int flangerStyle = 0;
    int chorusStyle = 0;
    int phaserStyle = 0;

    // Type crossfade
    int crossfadeState = 0; // FadeSwitchState
    int holdCounter = 0;
    int runningType = 0;
    int runningCode = -1; // type * 4 + style; -1 = none yet
    int holdSamples = 3840;
    int clearSamples = 4800;
    float crossfadeGain = 1.0f;
    float fadeOutStep = 0.0f;
    float fadeInStep = 0.0f;

    std::array<float, 4> heldKnobs { 0.5f, 0.5f, 0.16f, 0.5f }; // feedback, tune, mod, tone
    bool styleKnobsReset = true;
    float depthScale = 1.0f;
    float lfoRate = 0.309017f;
    float lfoBeatIncrement = 0.0f;  // beat clock step per second, set with the rate
    // What prepareLfoClock leaves for the samples: the wave in use and the clock's steps per sample.
    int preparedLfoWave = 17;
    float lfoBeatStep = 0.0f;
    float lfoWaveStep = 0.0f;

    // Octave-jump guard of the pitch tracker
    int jumpCount = 0;
    int stableCount = 0;
    float jumpNote = 0.0f;
    bool octaveMode = false;

    int controlCounter = 0;
    std::array<float, 4> smoothedKnobs { 0.5f, 0.5f, 0.5f, 0.5f }; // feedback, tune, mod, tone
    float knobSmoothing = 0.0f;
    float slowSmoothing = 0.0f;
    uint32_t randomSeed = 0x9E3779B9u;

    // Rate-derived time constants of the styles
    float overtoneLoudnessSmoothing = 0.0f;
    float overtoneGainSmoothing = 0.0f;
    float overtonePeakDecay = 0.0f;
    float dawnFastPower = 0.0f;
    float dawnSlowRise = 0.0f;
    float dawnSlowFall = 0.0f;
    int dawnShortGap = 0;
    int dawnLongGap = 0;
    float dawnCloseStep = 0.0f;
    float vibeLampAttack = 0.0f;
    float vibePhotocellAttack = 0.0f;

    double sampleRate = 48000.0;

    std::array<DelayLine, 2> mainLines {};                      // left, right
    std::array<std::array<DelayLine, 10>, 2> phaserLines {};    // classic phaser allpasses
    std::array<BinauralOrbitVoice, 1> voices {};      // the single voice of Binaural, Halo and Chorus
    std::array<BinauralVoiceLanes, 1> voiceLanes {};  // Ping-Pong's first four taps, Choir's three voices
    BinauralVoicePair voicePair;                      // Ping-Pong's last two taps
    // The Ping-Pong taps' reads from mainLines (left taps 0-3, right taps 0-3, left 4-5, right
    // 4-5), noted again whenever a line's buffer or length is not the one noted.
    MovingReads<12> pingPongReads;

    // LFO clock
    float lfoPhase = 0.0f;
    float lfoBeatPhase = 0.0f;
    float lfoCycleSeed = 0.0f;
    std::array<float, 3> lfoOutputs { 0.0f, 0.0f, 0.0f };
    float lfoSlowOutput = 0.0f;
    float lfoSmoothing = 0.0f;     // 24 Hz
    float lfoSlowSmoothing = 0.0f; // 1.8 Hz
    // While the slot runs only a sound that reads its LFO gently (see readsLfoGently), the wave
    // values are worked out every 16 samples for the run's last sample and glided to in equal
    // steps; the smoothing still runs on every sample.
    bool lfoAtControlRate = false;
    ControlRun lfoControl;
    std::array<float, 3> lfoGlidedTargets { 0.0f, 0.0f, 0.0f };
    std::array<float, 3> lfoTargetSteps { 0.0f, 0.0f, 0.0f };

    // Pitch settings, written by the audio callback before each block
    float trackedFrequency = 110.0f;
    int ringPitchMode = 0;
    int ringKey = 0;
    int ringGlide = 0;
    float ringBloom = 0.0f;
    int ringGlideSamples = 240;
    int ringFineGlideSamples = 240;

    // Pitch detector, note quantiser and glide (MIDI note numbers as float; 69 = A 440 Hz)
    PitchDetector pitchDetector;
    int pendingCount = 0;
    bool hasNote = false;
    float glideTarget = 45.0f;
    float glideStep = 0.0f;
    int glideRemaining = 0;
    float lastNote = 45.0f;    // the last accepted detection
    float pendingNote = 45.0f; // a jump waiting for confirmation
    float currentNote = 45.0f; // the quantised note
    float tuningOffset = 0.0f; // the input's detuning, -0.5..0.5
    float targetNote = 45.0f;
    float glideNote = 45.0f;
    float glideFrequencyKey = -1000.0f; // glideNote whose frequency trackedFrequency holds

    // Bloom envelope
    float bloomLevel = 0.0f;
    float bloomPeak = 0.0f;
    float bloomOpen = 0.0f;
    float bloomAttack = 0.0f;
    float bloomRelease = 0.0f;
    float bloomPeakDecay = 0.0f;
    float bloomOpenSmoothing = 0.0f;

    // Cached knob curves; the keys start out of range so the first sample computes them.
    float tuneGainKey = -1000.0f;
    float tuneGain = 1.0f;
    float toneGainKey = -1000.0f;
    float toneGain = 1.0f;

    //==========================================================================================
    // Pitch tracking and bloom (the slot's key follower)
    float trackPitch (float key, bool guardOctaves) noexcept;
    void quantiseNote (float frequency, float confidence) noexcept;
    void guardOctaveJump (float frequency, float confidence) noexcept;
    float bloomEnvelope (float key) noexcept;
    void updateGlideTimes() noexcept;
    void setupPitchTracking() noexcept;
    void clearPitchStates() noexcept;

    // Styles of the filter, flanger, chorus and phaser
    void clearStyleStates() noexcept;
    void processStyled (int type, float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;

    // ---- fx styles ----
    void processOvertone (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processDawn (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processEndlessFlanger (float direction, float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processSectionChorus (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processDimensionChorus (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processTapeChorus (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processEndlessPhaser (float direction, float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processVibe (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;

    // Overtone: the twelve harmonic bands for a note and a Q (coefficients, and which are on).
    void updateOvertoneBands (float frequency, float q) noexcept;
    // Overtone make-up gain target from input and output power.
    static float overtoneGainTarget (float inputPower, float outputPower) noexcept;
    // 1, 2, 4, 8 or 16 from a 0..1 knob.
    static float speedMultiplier (float knob) noexcept;
    // Next value of the styles' random generator, uniform in 0..1.
    float nextRandom() noexcept;

    // Coefficients and states of a trapezoidal state-variable stage.
    struct TptCoefficients { float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f; };
    struct TptState { float s1 = 0.0f, s2 = 0.0f; };

    // A sweeping style's speed (direction x rate x scale x speedMultiplier (knob), per second) and
    // its step per sample, worked out again only when one of them moved.
    struct SweepStep
    {
        float speed = 0.0f;
        double perSample = 0.0;
        float directionKey = 0.0f, rateKey = -1.0f, scaleKey = -1.0f, knobKey = -1.0f;
        double sampleRateKey = 0.0;
        // Called every sample; the keys seldom move, so only their check is inline.
        void update (float direction, float rate, float scale, float knob, double sampleRate) noexcept
        {
            if (! (vesmer::exactlyEqual (direction, directionKey) && vesmer::exactlyEqual (rate, rateKey)
                   && vesmer::exactlyEqual (scale, scaleKey) && vesmer::exactlyEqual (knob, knobKey)
                   && vesmer::exactlyEqual (sampleRate, sampleRateKey)))
                recompute (direction, rate, scale, knob, sampleRate);
        }
        void recompute (float direction, float rate, float scale, float knob, double sampleRate) noexcept;
    };

    // A one-pole low-pass whose coefficient is cached against its cutoff.
    struct StyleLowPass
    {
        float state = 0.0f;
        float frequencyKey = -1.0f;
        float coefficient = 0.0f;
    };

    // The bands' coefficients and states as one array per quantity, so four bands step together
    // on lanes. The enabled bands are always the lowest ones (a harmonic's frequency grows with
    // its number), enabledBands of them.
    struct OvertoneStates
    {
        alignas (16) std::array<float, 12> a1 {};
        alignas (16) std::array<float, 12> a2 {};
        alignas (16) std::array<float, 12> a3 {};
        alignas (16) std::array<float, 12> damping {};
        alignas (16) std::array<std::array<float, 12>, 2> s1 {};        // per channel
        alignas (16) std::array<std::array<float, 12>, 2> s2 {};        // per channel
        alignas (16) std::array<std::array<float, 12>, 2> gains {};     // per channel
        alignas (16) std::array<std::array<float, 12>, 2> gainSteps {}; // per channel
        std::array<bool, 12> bandEnabled {};
        int enabledBands = 0;
        float lastHarmonicFrequency = -1.0f;
        float lastHarmonicQ = -1.0f;
        float inputPower = 0.0f;
        float outputPower = 0.0f;
        float outputGain = 1.0f;
        float gainTarget = 1.0f;
        float inputPeak = 0.0f;
    };

    struct DawnStates
    {
        float fastPower = 0.0f;
        float slowPower = 0.0f;
        float dawnOpen = 1.0f;
        bool dawnClosing = false;
        bool dawnArmed = false;
        bool newNotePending = false;
        bool quietSeen = false;
        int samplesSinceTrigger = 0;
        int confirmCount = 0;
        int lastAnalysisCount = 0;
        float dawnTime = 0.55f;
        float lastDawnNote = 45.0f;
        float damping = 1.0f;
        // Values that follow only the knobs, the tempo or the glided opening time, worked out
        // again when what they follow changes (NaN keys: not worked out yet).
        float openTimeToneKey = std::numeric_limits<float>::quiet_NaN();
        double openTimeBpmKey = std::numeric_limits<double>::quiet_NaN();
        bool openTimeSyncKey = false;
        float openTime = 0.55f;
        float openStepSamplesKey = std::numeric_limits<float>::quiet_NaN(); // opening time in samples
        float openStep = 0.0f;
        float baseTuneKey = std::numeric_limits<float>::quiet_NaN();
        float base = 60.0f;
        float resonanceFeedbackKey = std::numeric_limits<float>::quiet_NaN();
        float resonance = 0.7f;
        std::array<TptCoefficients, 2> saturatingCoefficients {}; // per channel
        std::array<TptCoefficients, 2> plainCoefficients {};
        // The two stages of both sides step as lanes: states (s1 left, s1 right, s2 left, s2
        // right); the coefficients above as a1, a2, a3 lanes (left, right, left, right).
        alignas (16) float saturating[4] {};
        alignas (16) float plain[4] {};
        alignas (16) float saturatingLanes[3][4] {};
        alignas (16) float plainLanes[3][4] {};
    };

    struct EndlessFlangerStates
    {
        double flangerPosition = 0.0; // double: slow sweeps must not stall on float steps
        SweepStep sweep {};
        float flangerBaseDelay = 144.0f;
        std::array<std::array<float, 6>, 2> delays {};      // per channel, per voice
        std::array<std::array<float, 6>, 2> gains {};
        std::array<std::array<float, 6>, 2> delaySteps {};
        std::array<std::array<float, 6>, 2> gainSteps {};
        std::array<StyleLowPass, 2> feedbackTone {};
    };

    struct SectionPlayer
    {
        float vibratoPhase = 0.0f;
        float levelPhase = 0.0f;
        float slowTarget = 0.0f;
        float slow1 = 0.0f;
        float slow2 = 0.0f;
        int slowTicks = 0;
        float fastTarget = 0.0f;
        float fast1 = 0.0f;
        float fast2 = 0.0f;
        int fastTicks = 0;
        float delay = 0.0f;
        float delayStep = 0.0f;
        float gain = 0.0f;
        float gainStep = 0.0f;
    };

    struct SectionStates
    {
        std::array<SectionPlayer, 8> players {};
        bool sectionInitialised = false;
        float sectionTune = 0.0f;
        float sectionSpread = 0.0f;
        float spreadKey = -1.0f; // mod value the spread target was computed for
        float spreadTarget = 0.0f;
        std::array<StyleLowPass, 2> tone {};
    };

    struct DimensionStates
    {
        double dimensionPhase = 0.0;
        float dimensionDelay = 0.0f;
        float dimensionDepth = 0.0f;
        float dimensionCross = 0.0f;
        std::array<StyleLowPass, 2> tone {};
    };

    struct TapeStates
    {
        float tapeTarget = 0.0f;
        std::array<float, 2> tapeWander {};
        float tapeWow = 0.0f;
        int tapeTicks = 0;
        float flutterPhase1 = 0.0f;
        float flutterPhase2 = 0.0f;
        std::array<float, 2> delays {};     // per channel
        std::array<float, 2> delaySteps {};
        std::array<StyleLowPass, 2> tone1 {};
        std::array<StyleLowPass, 2> tone2 {};
        std::array<float, 2> headBump {};
        std::array<StyleLowPass, 2> dcBlock {};
    };

    // Per notch, four lanes: left, right and two that stay silent, so both channels step together.
    struct EndlessPhaserStates
    {
        double phaserPosition = 0.0;
        SweepStep sweep {};
        float phaserTune = 0.0f;
        float damping = 1.0f;
        alignas (16) std::array<std::array<float, 4>, 8> a1 {};
        alignas (16) std::array<std::array<float, 4>, 8> a2 {};
        alignas (16) std::array<std::array<float, 4>, 8> a3 {};
        alignas (16) std::array<std::array<float, 4>, 8> depths {};     // damping x weight
        alignas (16) std::array<std::array<float, 4>, 8> throughs {};   // 1 - a2 x depth
        alignas (16) std::array<std::array<float, 4>, 8> s1 {};
        alignas (16) std::array<std::array<float, 4>, 8> s2 {};
        std::array<float, 2> feedback {};
    };

    struct VibeStates
    {
        double vibePhase = 0.0;
        SweepStep sweep {};
        std::array<float, 2> lamp {};
        std::array<float, 2> cell {};
        // Per stage, four lanes: left, right and two that stay silent.
        alignas (16) std::array<std::array<float, 4>, 4> allpassCoefficients {};
        // Each stage's output as 2 c - 1 times its input plus 2 (1 - c) times its state.
        alignas (16) std::array<std::array<float, 4>, 4> inputGains {};
        alignas (16) std::array<std::array<float, 4>, 4> stateGains {};
        alignas (16) std::array<std::array<float, 4>, 4> allpassStates {};
        std::array<float, 2> feedback {};
        float vibeMix = 0.0f;
        // The lamp's and the cell's falls, kept with the body knob and rate they came from.
        float lampFall = 0.0f, cellFall = 0.0f;
        float fallBodyKey = -1.0f, fallRateKey = 0.0f;
    };

    OvertoneStates overtone {};
    DawnStates dawn {};
    EndlessFlangerStates endlessFlanger {};
    SectionStates section {};
    DimensionStates dimension {};
    TapeStates tape {};
    EndlessPhaserStates endlessPhaser {};
    VibeStates vibe {};
    float headBumpCoefficient = 0.0f; // 90 Hz one-pole of the tape chorus
    float tapeWanderCoefficient = 0.0f;
    // ---- end fx styles ----

    // ---- fx types ----
    // The sound of each type (and the Classic form of the styled ones), one renderer per type.
    void processPingPong (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processBinaural (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processHalo (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processPump (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processFilter (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processRingMod (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processChoir (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processFlanger (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    void processChorus (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;
    // The classic chorus in parts. What a sample needs before its reads (the level follower, the
    // shimmer and LFO sweeps, the voices' delays), worked out with no reference to the feedback:
    struct ChorusFront
    {
        FloatLanes delays; // in the reads' lanes
        float level;       // sqrt (1.8 e + 0.18) of the follower's level e
        float azimuth, elevation;
    };
    // What the knobs and rate make of the chorus's settings, the same for every sample they hold.
    struct ChorusSettings
    {
        float rate, msToSamples, shimmerStep;
        float sweepScale; // the LFO sweep's depth before the follower deepens it
        float shimmerDepth, feedback, toneFrequency;
        FloatLanes bases;                          // the voices' base delays in the reads' lanes (ms)
        FloatLanes splitCoefficients, dcCoefficients; // left, right
    };
    ChorusSettings chorusSettings (const FxKnobs& knobs) noexcept;
    ChorusFront chorusFront (float inL, float inR, const FxKnobs& knobs, const ChorusSettings& settings) noexcept;
    // The lines' drive from the input and the last sample's feedback, before its saturation.
    FloatLanes chorusPush (float inL, float inR, float level, const ChorusSettings& settings) const noexcept;
    // The voices' reads as they stand (after this sample's writes).
    FloatLanes chorusReads (FloatLanes delays) noexcept;
    // Notes the lines the reads come from again, should they have moved.
    void noteChorusLines() noexcept;
    // From the reads on: the voice, tone filter, feedback split and DC block. Sets the feedback
    // and gives the output before its saturation (left, right in lanes 0 and 1).
    FloatLanes chorusBack (FloatLanes reads, const ChorusFront& front, const ChorusSettings& settings) noexcept;
    // A run of the chorus (n up to ControlRun::length) with its reads taken ahead where it can.
    void processChorusRun (const float* inL, const float* inR, const FxKnobs& knobs, float* outL, float* outR, int n,
                           LfoStep lfo) noexcept;
    void stepLfoAndSlowOutput (LfoStep lfo) noexcept;
    void processPhaser (float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;

    // Renders type 0..9 in its Classic / unstyled form.
    void processType (int type, float inL, float inR, const FxKnobs& knobs, float* outL, float* outR) noexcept;

    // Type states: sized in prepare, re-rated in setSampleRate, zeroed by clearState.
    void prepareTypes (double maxSampleRate);
    void setTypesSampleRate() noexcept;
    void clearTypeStates() noexcept;

    // Binaural and Halo: voice 0 and the output tone filter.
    void renderOrbitVoice (float inL, float inR, float azimuth, float elevation, float distance,
                           const FxKnobs& knobs, float* outL, float* outR) noexcept;

    // Filter states of the types (left, right); each type keeps its own, so a type switch never
    // inherits another type's state. Default values are the cleared states.
    // The taps' positions and pan gains follow the LFO at control rate: worked out every 16
    // samples for the run's last sample and glided to in equal steps (the first run starts on them).
    // Tap i in lane i, as the voice lanes take them: two groups of four, the last two lanes at 0.
    struct PingPongTapControl
    {
        alignas (16) float azimuth[8] {};
        alignas (16) float elevation[8] {};
        alignas (16) float distance[8] {};
        alignas (16) float panLeft[8] {};
        alignas (16) float panRight[8] {};
    };
    struct PingPongStates
    {
        OnePoleFilter tone[2];
        OnePoleFilter feedbackSplit[2];
        ControlRun control;
        PingPongTapControl taps {}, tapSteps {};
    };
    struct OrbitStates { OnePoleFilter tone[2]; };
    struct PumpStates { OnePoleFilter lowSplit[2]; };
    // The Filter's four trapezoidal filters side by side: the saturating sweep of the left and
    // right side, then the plain band-pass edge of each (lanes 0..3).
    struct FilterStates
    {
        alignas (16) float s1[4] {};
        alignas (16) float s2[4] {};
    };
    // The filters that follow the LFO (input tone, body resonance) at control rate: worked out
    // every 16 samples and glided to in equal steps over the next 16 (the first run starts on
    // them). The second oscillator's frequency stays sample by sample: its phase adds up what a
    // glide would lag.
    struct RingModStates
    {
        OnePoleFilter tone[2];
        StateVariableFilter body[2];
        OnePoleFilter dcBlock[2];
        ControlRun control;
        float toneCoefficient = 0.0f, toneStep = 0.0f;
        SvfGains bodyGains {}, bodySteps {};
        float ratioTuneKey = std::numeric_limits<float>::quiet_NaN(); // the tune knob ratio is worked out for
        float ratio = 1.0f;
    };
    // The formants follow the LFO at control rate: their gains worked out every 16 samples and
    // glided to in equal steps over the next 16 (the first run starts on them). Each side's three
    // band-pass filters run as lanes 0..2 of one vector; lane 3 has no gains and stays silent.
    struct ChoirFormantLanes
    {
        alignas (16) float state1[4] {};
        alignas (16) float state2[4] {};
        alignas (16) float a1[4] {};
        alignas (16) float a2[4] {};
        alignas (16) float a3[4] {};
        alignas (16) float step1[4] {};
        alignas (16) float step2[4] {};
        alignas (16) float step3[4] {};
    };
    struct ChoirStates
    {
        ChoirFormantLanes formants[2]; // left, right
        ControlRun control;
        // The voices' reads from mainLines, one group per line (voices 0-2, the fourth lane
        // repeating voice 0), noted again whenever a line's buffer or length is not the one noted.
        MovingReads<4> reads[2];
    };
    struct FlangerStates { OnePoleFilter tone[2]; OnePoleFilter feedbackSplit[2]; };
    // The three voices' LFO and shimmer values at control rate: worked out every 16 samples for
    // the run's last sample and glided to in equal steps (the first run starts on them).
    struct ChorusStates
    {
        SaturatingStateVariableFilter tone[2];
        // The feedback split's and DC block's low-passes keep their coefficients here and their
        // states side by side (left, right), stepped on lanes.
        OnePoleFilter feedbackSplit[2];
        OnePoleFilter dcBlock[2];
        alignas (16) float splitStates[4] {};
        alignas (16) float dcStates[4] {};
        ControlRun control;
        // The LFO values in the reads' lanes (voice 0, 2, 1, 1), then the shimmer values likewise.
        alignas (16) float sweeps[8] {};
        alignas (16) float sweepSteps[8] {};
        // The voices' reads from mainLines (left, right, left, right), noted again whenever a
        // line's buffer or length is not the one noted.
        MovingReads<4> reads;
    };
    struct PhaserStates { OnePoleFilter tone[2]; OnePoleFilter feedbackSplit[2]; StateVariableFilter peak[2]; };
    struct TypeStates
    {
        PingPongStates pingPong;
        OrbitStates orbit;
        PumpStates pump;
        FilterStates filter;
        RingModStates ringMod;
        ChoirStates choir;
        FlangerStates flanger;
        ChorusStates chorus;
        PhaserStates phaser;
    };
    TypeStates typeStates {};

    std::array<float, 2> feedbackState { 0.0f, 0.0f }; // left, right
    float carrierPhase = 0.0f;   // Ring Mod carrier; the Classic chorus's shimmer phase
    float ringSecondPhase = 0.0f;
    // The oscillators' phase steps multiply by it: a division on every sample would wait longer.
    float ringInverseRate = 1.0f / 48000.0f;
    float inputEnvelope = 0.0f;  // level follower of the Classic chorus and phaser
    // ---- end fx types ----
};
