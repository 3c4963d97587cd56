#pragma once

#include "primitives/DspPrimitives.h"
#include "firstbank/FirstBankTypes.h"
#include "fx/FxSlotEngine.h"
#include "fx/GateExpander.h"
#include "secondbank/NovaBankEngine.h"
#include "channel/Panner3D.h"
#include "channel/StereoPreamp.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

// Values the first bank reads for a whole block, computed once per block by process().
struct FirstBankBlockValues
{
    float r = 48000.0f;     // working rate
    float e = 1.0f;         // r / 48000: lengths given at 48 kHz are scaled by it
    float M1 = 1.0f;        // 0.25 + 1.5 x macro 1
    float M2 = 1.0f;
    float M3 = 1.0f;
    float dn = 0.0f;        // normalised decay 0..1
    float G = 1.0f;         // 1.618034^(2.618034 dn - 1)
    float fb = 0.5f;        // loop gain for the decay read as seconds
    float decay = 1.0f;     // decay parameter value, read as seconds
    int32_t v = 0;          // position variant 0..4
    int32_t position = 0;   // character position 0..2
};

// One engine LFO output of the current sample. The sine is worked out on the first read of the
// sample, since several algorithms never read some of these; reads give exactly the value an
// eager evaluation would. Assigning a value (test rigs do) sets it directly.
class EngineLfoOutput
{
public:
    // New argument for this sample: sine of it, or cosine when `cosine`.
    void setArgument (float argument, bool cosine) noexcept
    {
        arg = argument;
        useCosine = cosine;
        ready = false;
    }

    EngineLfoOutput& operator= (float v) noexcept
    {
        value = v;
        ready = true;
        return *this;
    }

    operator float() const noexcept
    {
        if (! ready)
        {
            value = useCosine ? std::cos (arg) : std::sin (arg);
            ready = true;
        }
        return value;
    }

private:
    float arg = 0.0f;
    bool useCosine = false;
    mutable bool ready = true;
    mutable float value = 0.0f;
};

// Ducker constants of one block.
struct DuckerBlock
{
    float amount = 0.0f;          // ducking 0..1
    float threshold = -18.9f;     // dB, -36..-0.5
    float range = 18.0f;          // dB, 0..36
    float rate = 48000.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    float referenceDecay = 0.0f;
    int32_t holdSamples = 0;
};

// The whole audio engine. Plain object: prepare() is the only call that allocates; process() runs
// on the audio thread and never allocates, locks or throws.
class ReverbEngine
{
public:
    ReverbEngine() noexcept;
    ~ReverbEngine() = default;
    ReverbEngine (const ReverbEngine&) = delete;
    ReverbEngine& operator= (const ReverbEngine&) = delete;

    // Sizes every line for the highest rate the engine will run at, then setSampleRate + reset.
    void prepare (double maxSampleRate);

    // Working rate (host rate x oversampling factor). No line is resized.
    void setSampleRate (double rate) noexcept;

    void reset() noexcept;
    void resetState() noexcept;
    void resetTankState() noexcept;

    // One slice of clearing the 40 first-bank lines; true when all are clear.
    bool clearAllLinesStep (int& budget) noexcept;

    // Budgeted re-initialisation; false while lines are still being cleared.
    bool reinitialiseStep (int numSamples, double rate) noexcept;

    // Per-block clearing budget: about two hundred million samples per second of audio.
    static int clearingBudget (int numSamples, double rate) noexcept;

    // Key that tells whether two algorithm/position pairs share one structure.
    static int algorithmSwitchKey (int algorithm, int position) noexcept;

    // Algorithm switch state machine; algorithm and position are in-out. Returns the block's fade
    // mode: 0 running, 1 fading out, 2 fading in, 3 silent.
    int updateAlgorithmSwitch (int& algorithm, int& position, int numSamples, double rate) noexcept;

    void process (float* left, float* right, int numSamples,
                  int algorithm, int position,
                  float dryLevel, float reverbLevel, float fxDepth,
                  float decay, float preDelay, float early, float late,
                  float lpHz, float hpHz,
                  int preampModel, float preampDrive, bool dualMono,
                  float width, float gain,
                  bool fxEnabled, int fxType, bool fxLfoSync, int fxLfoDiv, int fxLfoWave,
                  double bpm, float ducking,
                  float panX, float panY, float panZ,
                  float fxFeedback, float fxTune, float fxMod, float fxTone,
                  float duckThresh, float duckRange, float duckRelease,
                  float algoMod1, float algoMod2, float algoMod3,
                  bool panReverbOnly, bool panDryOnly,
                  bool fx2Enabled, int fx2Type, bool fx2LfoSync, int fx2LfoDiv, int fx2LfoWave,
                  float fx2Depth, float fx2Feedback, float fx2Tune, float fx2Mod, float fx2Tone,
                  bool fxParallel) noexcept;

    // Placement switch of FX slot k, once per sample.
    void updateFxPlacement (int slot, bool active) noexcept;

    // FX slots and gates that sit at placement 2 (both) or 1 (dry), on one sample pair.
    void processFxAtPlacement (int placement, float& left, float& right) noexcept;
    void processGateAtPlacement (int placement, float& left, float& right) noexcept;

    // Preamp on the reverb feed, level-matched to its input.
    void processPreamp (float& left, float& right, int model, float drive) noexcept;
    // The same over n sample pairs in place, once the preamp is prepared for a model and drive it
    // does not bypass; `scale` is preampScale (drive).
    void processPreparedPreamp (float* left, float* right, int n, int model, float scale) noexcept;
    static float preampScale (float drive) noexcept;

    // The ducker's gain computer: reduction in dB (<= 0) for a level `over` dB above the
    // threshold, ratio 6.5:1 with a 6 dB soft knee, before scaling by the amount.
    static float duckGainReductionDb (float over) noexcept;
    static DuckerBlock makeDuckerBlock (float rate, float ducking, float thresholdDb, float rangeDb,
                                        float releaseMs) noexcept;
    // Detector on the dry pair: writes the low- and high-band gains, returns the reduction in dB.
    float duckerDetect (const DuckerBlock& duck, float xL, float xR, float& gLow, float& gHigh) noexcept;
    // What duckerDetect does over numSamples samples while the ducker is off.
    void relaxIdleDucker (int numSamples) noexcept;
    // Applies the two band gains to the reverb pair.
    void duckerApply (const DuckerBlock& duck, float gLow, float gHigh, float& oL, float& oR) noexcept;

    //==========================================================================================
    // First-bank dispatch: per-block set-up and one sample of the running first-bank algorithm.
    void prepareFirstBankBlock (int engineCase, const FirstBankBlockValues& values) noexcept;
    void processFirstBank (int engineCase, float inL, float inR,
                           float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // One sample of one first-bank algorithm on a finite feed within +-8; outputs it does not
    // write stay as they are.
    using FirstBankStep = void (ReverbEngine::*) (float, float, float&, float&, float&, float&) noexcept;
    // The algorithm an engine case and position run (nullptr past the first bank).
    static FirstBankStep firstBankStepFor (int engineCase, int position) noexcept;
    // A first-bank algorithm over a stretch of n samples at once, on a feed not yet sanitised (run is
    // nullptr where the algorithm runs sample by sample). Most do not follow the engine LFOs, so they
    // advance over the stretch first; one that reads them per sample advances them itself.
    using FirstBankStretch = void (ReverbEngine::*) (const float*, const float*, float*, float*, float*, float*, int) noexcept;
    struct FirstBankStretchStep
    {
        FirstBankStretch run = nullptr;
        bool advancesLfosItself = false;
    };
    static FirstBankStretchStep firstBankStretchFor (int engineCase, int position) noexcept;
    // State of the first bank beyond the members below, reset with them on every switch.
    void resetFirstBankState() noexcept;

    // ---- first bank ----
    // Derived per-block values that only one algorithm needs.
    float classicsMobiusLogGain = 0.0f;   // -ln of the Mobius Cascade loop gain
    float classicsGateRelease = 1.0f;     // per-sample release factor of the Studio Classics gate

    // The eight-line modulated feedback tank on the tank lines, shared by six algorithms.
    void processClassicsTank (float a, float b, float& outL, float& outR, float size, float feedback,
                              float damping, float modDepth, float modOdd, float modEven) noexcept;
    MovingReads<8> classicsTankReads; // its reads of the eight tank lines, set up every block
    // The same tank over a run of four samples: its reads for the next four samples (modulation
    // modOdd[m], modEven[m] at sample m) taken ahead into classicsTankRuns, false where they must be
    // taken sample by sample; then the damping (with a roll-off on lines 6 and 7's states, unless
    // null) and the feed, writes and outputs, inputs a and b and loop gain as lanes of samples.
    // A run starting `from` samples into the stretch: beginClassicsTankStretch before a stretch of n
    // samples lets its runs take their reads without checks where the whole stretch lies clear
    // (from -1: a run checked on its own).
    bool takeClassicsTankRun (float size, float modDepth, const float (&modOdd)[4], const float (&modEven)[4],
                              int from = -1) noexcept;
    void beginClassicsTankStretch (int n, float size, float modDepth) noexcept;
    void dampClassicsTankRun (float damping, TankRollOff* rollOff) noexcept;
    void finishClassicsTankRun (FloatLanes a, FloatLanes b, FloatLanes feedback, FloatLanes& outL, FloatLanes& outR) noexcept;
    void classicsTankRun (FloatLanes a, FloatLanes b, FloatLanes feedback, float damping, FloatLanes& outL,
                          FloatLanes& outR) noexcept;
    ClassicsTankRuns classicsTankRuns;
    // Advances the engine LFOs over the next count samples (up to four), noting their outputs on the
    // lane sine from their phases (places from count on repeat the last); their outputs at the
    // current phases in every place, the same way (sine 2 only where secondSine).
    EngineLfoRun advanceEngineLfosForRun (int count, bool secondSine) noexcept;
    EngineLfoRun engineLfosNow (bool secondSine) const noexcept;
    // A stretch of n samples in runs of four where it can, for an algorithm that follows the engine
    // LFOs (secondSine: also the second one's sine): run (io, i, lfo) works samples i .. i + 3 at once
    // at the LFOs' values over them and returns false, having changed nothing, where their reads
    // cannot be taken ahead; sample (inL, inR, lfo, m, ...) works one sample alone, sanitised, at the
    // LFOs' values of place m. The last samples of a stretch that make no run of four go alone.
    using FirstBankRunStep = bool (ReverbEngine::*) (const FirstBankStretchIo&, int, const EngineLfoRun&) noexcept;
    using FirstBankLfoSampleStep = void (ReverbEngine::*) (float, float, const EngineLfoRun&, int, float&, float&, float&,
                                                           float&) noexcept;
    void runStretchWithLfos (const FirstBankStretchIo& io, int n, bool secondSine, FirstBankRunStep run,
                             FirstBankLfoSampleStep sample) noexcept;

    // The damping and DC stages of the eight-line tanks on dampingFilters, over y in place.
    void dampTankLines (float (&y)[8], float lowCoefficient, float dcCoefficient) noexcept;
    // Writes an eight-line tank's feed (kept as tankFeedback), soft-limited at limit only when some
    // lane was found above it, since the limit leaves every value within it as it is.
    void writeTankFeed (float (&feed)[8], bool anyLimited, float limit) noexcept;
    // The same with one low-pass coefficient for lines 0..3 and another for lines 4..7.
    void dampTankLines (float (&y)[8], float lowFirstHalf, float lowSecondHalf, float dcCoefficient) noexcept;

    // Metric-weighted mix of four of the Indigo Pine Cone loop outputs.
    float mixDelayEnergies (const float* outputs, int i0, int i1, int i2, int i3,
                            float w0, float w1, float w2, float w3) const noexcept;

    // Smooth pseudo-random wave in -1..1 of the Studio Classics random hall, offset by `a`.
    float quasiRandomLfo (float a) const noexcept;
    static float quasiRandomLfoAt (float a, double spin) noexcept;
    // The hall's four waves (offsets 0, 1.618, 3.236, 4.854) at the current spin; spinStep is
    // the spin's step per sample.
    HallWaves hallModulation (double spinStep) noexcept;
    // Starts a straight-line segment of the waves from spin `from` to `end`.
    void startHallSegment (double from, double end) noexcept;
    // The four waves at the current segment's samples segmentSample .. segmentSample + 3, lane m
    // for segmentSample + m (segmentSample + 3 within the segment).
    std::array<FloatLanes, 4> hallModulationAhead (int32_t segmentSample) const noexcept;

    void processConchShell (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // The conch shell at one sample at the engine LFOs' values of place m of lfo; over a run of four
    // samples whose reads can be taken ahead (false, nothing changed, where they cannot); over a
    // stretch (see FirstBankStretch; it advances the LFOs).
    void processConchShellSample (float inL, float inR, const EngineLfoRun& lfo, int m, float& earlyL, float& earlyR,
                                  float& lateL, float& lateR) noexcept;
    bool conchShellRun (const FirstBankStretchIo& io, int i, const EngineLfoRun& lfo) noexcept;
    void processConchShellStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                   float* lateR, int n) noexcept;
    void processIndigoPineCone (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // Indigo Pine Cone over a stretch of n samples, the engine LFOs advanced over it first: runs
    // of four where it can take their reads ahead, single samples elsewhere.
    void processIndigoPineConeStretch (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                       float* lateL, float* lateR, int n) noexcept;
    void indigoStretchPiece (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL, float* lateR,
                             int n) noexcept; // n up to IndigoPineConeBlock::longestPiece
    void prepareIndigoPineConeBlock() noexcept; // fills indigoBlock from firstBankBlock
    // One sample on its own, at the given engine LFO values (sine 1, cosine 1); false from a run
    // of four that cannot be taken ahead (its samples then go alone), which leaves every state as
    // it was.
    void indigoSampleAlone (float inL, float inR, float lfoS, float lfoC, float& earlyL, float& earlyR,
                            float& lateL, float& lateR) noexcept;
    // A run of four samples starting at sample `from` of the stretch, its reads taken ahead, at
    // the engine LFO values lfoS[m], lfoC[m].
    bool indigoRunOfFour (const float (&inL)[4], const float (&inR)[4], const float* lfoS, const float* lfoC, int from, const IndigoClearReads& clear, float* earlyL, float* earlyR, float* lateL,
                          float* lateR) noexcept;
    // Which groups of reads lie clear for StretchReads over a stretch of n samples.
    IndigoClearReads indigoReadsClear (int n) noexcept;
    // Indigo Pine Cone's stages, in the order the sound flows.
    void stepIndigoMetric (float (&m)[8]) const noexcept; // one smoothing step toward targetMetric
    // The reads' delays (see IndigoPineConeBlock) over lanes of samples, from each region's metric
    // regionMetric[j] and the engine LFO, and the opposite lines' unless null; reads 14 and 15,
    // which only repeat 12 and 13 for MovingReads, are left out.
    void indigoReadDelays (const float (*regionMetric)[4], const float* lfoS, const float* lfoC, float (*delays)[4],
                           float (*opposite)[4]) const noexcept;
    // The early taps and allpasses over lanes of samples (lane m for the run's sample m): taps[k][m]
    // and allpassReads[k][m] their reads, regionMetric[j][m] the metric.
    void indigoEarlyStage (const float (*taps)[4], const float (*allpassReads)[4], const float (*regionMetric)[4],
                           FloatLanes& eL, FloatLanes& eR, IndigoPineConeBlock::Written& written) noexcept;
    // The loop over a run of count samples (1 or 4; with 1 every lane holds the sample): its late
    // outputs (lateL[m], lateR[m]) and what it writes back (written[j][m]). The curvature flow may
    // come at the run's last sample only, at the metric held in `metric`.
    void indigoLoop (const IndigoLoopRun& run, int count, IndigoPineConeBlock::Written& written, float* lateL,
                     float* lateR) noexcept;
    void indigoLateAllpasses (const IndigoLoopRun& run, const float (&blendBefore)[4], FloatLanes (&o)[8],
                              IndigoPineConeBlock::Written& written) const noexcept;
    // The curvature flow (every eighth sample) and the pinch envelope over the run; the crossfade's
    // blend after each sample's step.
    void stepIndigoPinch (const FloatLanes (&o)[8], int count, float (&blendAfter)[4]) noexcept;
    void setIndigoTargets (const float (&o)[8]) noexcept; // the flow's new targets, and any pinch
    IndigoResonance indigoResonators (const FloatLanes (&o)[8], FloatLanes focus, const IndigoLoopRun& run,
                                      const float (&blendAfter)[4], int count) noexcept;
    void indigoFeedback (const FloatLanes (&o)[8], FloatLanes feedL, FloatLanes feedR, const float (&blendAfter)[4],
                         const IndigoLoopRun& run, int count, IndigoPineConeBlock::Written& written) noexcept;
    void processSpiralSpring (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // The spiral spring at one sample at the engine LFOs' values of place m of lfo; over a run of four
    // samples whose reads can be taken ahead (false, nothing changed, where they cannot); over a
    // stretch (see FirstBankStretch; it advances the LFOs). The pickups step once a sample on the two
    // coil reads, leaving the feedback in tankFeedback[0..1].
    void processSpiralSpringSample (float inL, float inR, const EngineLfoRun& lfo, int m, float& earlyL, float& earlyR,
                                    float& lateL, float& lateR) noexcept;
    bool spiralSpringRun (const FirstBankStretchIo& io, int i, const EngineLfoRun& lfo) noexcept;
    void processSpiralSpringStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                     float* lateR, int n) noexcept;
    void stepSpringPickups (float coilL, float coilR) noexcept;
    void processBrutalistModulor (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    void processStudioGate (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // The gate at one sample, its tank moved by the engine LFO's values of place m of lfo; over a run
    // of four samples whose reads can be taken ahead (false, nothing changed, where they cannot);
    // over a stretch (see FirstBankStretch; it advances the engine LFOs). The envelope steps once a
    // sample on the sample's peak and gives its new level.
    void processStudioGateSample (float inL, float inR, const EngineLfoRun& lfo, int m, float& earlyL, float& earlyR,
                                  float& lateL, float& lateR) noexcept;
    bool studioGateRun (const FirstBankStretchIo& io, int i, const EngineLfoRun& lfo) noexcept;
    void processStudioGateStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                   float* lateR, int n) noexcept;
    float stepGateEnvelope (float peak) noexcept;
    void processStudioPlate (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // The plate at one sample, its tank moved by the engine LFO's values modOdd (lfoSin1) and
    // modEven (lfoCos1).
    void processStudioPlateSample (float inL, float inR, float modOdd, float modEven, float& earlyL, float& earlyR,
                                   float& lateL, float& lateR) noexcept;
    // Takes the plate's reads for the next four samples, the LFO at those samples given; false if
    // they must be taken sample by sample.
    bool takeStudioPlateRuns (const float (&modOdd)[4], const float (&modEven)[4]) noexcept;
    // The plate over n samples, the engine LFOs advanced within: runs of four where it can take
    // their reads ahead, single samples elsewhere.
    void processStudioPlateStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                    float* lateR, int n) noexcept;
    // The plate's stages over lanes of samples: a run of four, or one sample in lane 0 (count 1).
    void plateInput (FloatLanes inL, FloatLanes inR, int count, FloatLanes& xL, FloatLanes& xR) noexcept;
    void plateDispersion (const FloatLanes (&reads)[12], int count, FloatLanes& pL, FloatLanes& pR) noexcept;
    void plateTank (const FloatLanes (&reads)[12], int count, FloatLanes pL, FloatLanes pR, float* lateL,
                    float* lateR) noexcept;
    void processStudioHall (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    void prepareStudioHallBlock() noexcept; // fills studioHallBlock from firstBankBlock
    // Takes the random hall's reads for the run of four samples from segmentSample on; false if
    // they must be taken sample by sample.
    bool takeStudioHallRuns (int32_t segmentSample) noexcept;
    // Whether the next four samples run as one run (waves on a straight segment, reads taken
    // ahead); if so, the spin and the segment move on past them.
    bool beginStudioHallRun() noexcept;
    void advanceHallSpin() noexcept;
    // The random hall over n samples, runs of four where it can (see FirstBankStretch).
    void processStudioHallStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                   float* lateR, int n) noexcept;
    // The hall's stages over lanes of samples: a run of four, or one sample in lane 0 (count 1).
    void hallInputDiffusion (FloatLanes inL, FloatLanes inR, const FloatLanes (&reads)[4], int count, FloatLanes& x,
                             FloatLanes& y) noexcept;
    // reads: the tank lines 0..7, then their allpasses 8..15.
    void hallTank (const FloatLanes (&reads)[16], int count, FloatLanes x, FloatLanes y, FloatLanes eL, FloatLanes eR,
                   float* lateL, float* lateR) noexcept;
    void prepareStudioGateBlock() noexcept; // fills studioGateBlock from firstBankBlock
    void prepareStudioPlateBlock() noexcept; // fills studioPlateBlock from firstBankBlock
    void processMobiusCascade (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // Mobius cascade over a stretch of n samples (see FirstBankStretch; it advances the engine LFOs).
    void processMobiusStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                               float* lateR, int n) noexcept;
    // Its stages: the steering (envelope, chirality, angles) from the input alone, and the rest of
    // a sample with its reads taken and writes made there.
    MobiusSteer steerMobius (float inL, float inR) noexcept;
    void mobiusSampleAfterSteer (const MobiusSteer& steer, float inL, float inR, float& earlyL, float& earlyR,
                                 float& lateL, float& lateR) noexcept;
    // The rest of a run of four samples from its reads taken ahead (read k at sample m in
    // taps[k][m] and lines[k - lateRead][m]), its writes' values left in mobius.runs.written and its
    // inputs taken from there; only the first `count` samples step the damping (a single sample
    // runs in every lane with count 1).
    void finishMobiusRun (const MobiusSteer (&steer)[4], const float (*taps)[4], const float (*lines)[4], float* earlyL,
                          float* earlyR, float* lateL, float* lateR, int count) noexcept;
    void processSunflowerGalaxy (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // The sunflower galaxy at one sample, its tank moved by the engine LFO's values of place m of lfo;
    // over a run of four samples whose reads can be taken ahead (false, nothing changed, where they
    // cannot); over a stretch (see FirstBankStretch; it advances the engine LFOs).
    void processSunflowerGalaxySample (float inL, float inR, const EngineLfoRun& lfo, int m, float& earlyL, float& earlyR,
                                       float& lateL, float& lateR) noexcept;
    bool sunflowerGalaxyRun (const FirstBankStretchIo& io, int i, const EngineLfoRun& lfo) noexcept;
    void processSunflowerGalaxyStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                        float* lateR, int n) noexcept;
    void processEdfuSanctum (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // The Edfu sanctum at one sample, its tank moved by the engine LFO's values of place m of lfo; over
    // a run of four samples whose reads can be taken ahead (false, nothing changed, where they
    // cannot); over a stretch (see FirstBankStretch; it advances the engine LFOs).
    void processEdfuSanctumSample (float inL, float inR, const EngineLfoRun& lfo, int m, float& earlyL, float& earlyR,
                                   float& lateL, float& lateR) noexcept;
    bool edfuSanctumRun (const FirstBankStretchIo& io, int i, const EngineLfoRun& lfo) noexcept;
    void processEdfuSanctumStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                    float* lateR, int n) noexcept;
    void processPenroseHyperbolic (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // Penrose hyperbolic over a stretch (see FirstBankStretch), in runs of four samples whose reads
    // are taken ahead.
    void processPenroseStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                float* lateR, int n) noexcept;
    void penroseRun (PenroseRun& run) noexcept;
    void penroseRunControl (PenroseRun& run) noexcept; // levels, phason and the reads' delays
    bool penroseRunReads (PenroseRun& run) noexcept;   // all reads ahead, if none reaches into the run
    void penroseSampleReads (PenroseRun& run, int m) noexcept; // sample m's reads, now
    void penroseRunStages (PenroseRun& run, int first, int count) noexcept; // samples first .. first + count - 1
    void processBerryHolonomy (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // Berry holonomy over a stretch (see FirstBankStretch); it advances the engine LFOs itself.
    void processBerryHolonomyStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                      float* lateR, int n) noexcept;
    // Berry holonomy's steps: the ramps' turn from the input features and the first engine LFO
    // (their half angles out), each read's delay at four samples, the loop once the sample's reads
    // are taken, for a run of count samples as lanes (its line writes kept in writes), a sample
    // with its reads and writes, a run of four samples with its reads taken ahead, without checks
    // where the stretch's reads are clear (false, with nothing done, where they cannot be taken).
    void turnBerryRamps (float inL, float inR, float lfo, float (&halfAngle)[3]) noexcept;
    void berryReadDelays (const BerryRotation& q, float (&delays)[BerryHolonomyBlock::readCount][4]) const noexcept;
    void berryLoop (const BerryRotation& q, FloatLanes inL, FloatLanes inR, const float (&read)[BerryHolonomyBlock::readCount][4],
                    int count, BerryRunWrites& writes, BerryRunOutputs& out) noexcept;
    void berrySampleReadingNow (const BerrySample& s, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // Whether the reads of the stretch's first n samples (whole runs) lie clear for StretchReads.
    bool berryReadsClear (const BerryStretch& s, int n) noexcept;
    bool berryRunOfFour (const BerryStretch& s, int i, bool clear, float* earlyL, float* earlyR, float* lateL,
                         float* lateR) noexcept;
    void prepareBerryHolonomyBlock() noexcept; // fills berryBlock from firstBankBlock
    // Berry holonomy's four modal resonators on the late lines y over a run of count samples (lanes),
    // at f and q: modes 0, 1 left, 2, 3 right.
    void stepBerryModes (const FloatLanes (&y)[8], FloatLanes f, FloatLanes q, int count, FloatLanes (&modes)[4]) noexcept;
    void processNotreTaj (float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    void prepareNotreTajBlock() noexcept; // fills notreTajBlock from firstBankBlock
    // Notre Taj over a stretch (see FirstBankStretch; it advances the engine LFOs itself): its front
    // in runs of four samples whose reads are taken ahead, then its tank.
    void processNotreTajStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                                 float* lateR, int n) noexcept;
    // Its steps: each moving read's delay at four samples' LFO values (sine 1, cosine 1), the front
    // over a run of count samples as lanes with its reads taken (its writes left in front.written),
    // the front at one sample with its reads and writes, whether the stretch's first n samples
    // (whole runs) read clear for StretchReads, and a run of four with its reads taken ahead (false,
    // with nothing done, where they cannot be).
    void notreTajReadDelays (FloatLanes lfoSine, FloatLanes lfoCosine, float (&delays)[NotreTajBlock::movingCount][4]) const noexcept;
    void notreTajFront (const float (&reads)[NotreTajBlock::readCount][4], FloatLanes inL, FloatLanes inR, int count,
                        NotreTajFront& front) noexcept;
    void notreTajFrontAlone (float inL, float inR, float lfoSine, float lfoCosine, float& earlyL, float& earlyR,
                             float& feedL, float& feedR) noexcept;
    bool notreTajReadsClear (const NotreTajStretch& s, int n) noexcept;
    bool notreTajRunOfFour (NotreTajStretch& s, int i, bool clear, float* earlyL, float* earlyR) noexcept;
    // Per-block constants of the conch shell, spiral spring, Edfu sanctum and sunflower galaxy.
    void prepareShellSpringBlock (int engineCase) noexcept;
    ShellSpringBlock shellSpring {};
    void preparePenroseBlock() noexcept; // fills penrose from firstBankBlock
    PenroseBlock penrose {};
    void prepareBrutalistBlock() noexcept; // fills brutalist from firstBankBlock
    BrutalistBlock brutalist {};
    IndigoPineConeBlock indigoBlock {};
    void prepareMobiusBlock() noexcept; // fills mobius from firstBankBlock
    MobiusBlock mobius {};
    // Angle A as the cascade left it and its sine: the next sample's coupling needs sin A again.
    float mobiusAngleA = 0.0f;
    float mobiusSineA = 0.0f;
    NotreTajBlock notreTajBlock {};
    // ---- end first bank ----

    //==========================================================================================
    int32_t fxTarget[2] {};
    int32_t activeFxTarget[2] {};
    int32_t placementState[2] {};
    int32_t placementWait[2] {};
    float placementGain[2] { 1.0f, 1.0f };
    float wetPannerEngage = -1.0f;
    float dryPannerEngage = -1.0f;
    RampAccumulator berryRamps[3] {};
    int32_t switchState = 0;
    float fadeInGain = 1.0f;
    float fadeOutGain = 1.0f;
    int32_t currentAlgorithm = -1;
    int32_t currentPosition = 0;
    bool needsReinitialise = false;
    // Every block with an FX slot, gate or FX LFO in the audio path runs sample by sample when
    // set: the stretch paths must match that bit for bit, and tests compare them with it.
    bool sampleBySampleOnly = false;
    EngineCoefficients coefficients {};
    double sampleRate = 48000.0;
    ParamSmoother smoothers[6] {};
    DelayLine predelayLeft, predelayRight;
    DelayLine earlyLines[16];
    DelayLine diffuserLines[16];
    DelayLine tankLines[8];
    float tankFeedback[8] {};
    OnePoleFilter dampingFilters[16] {};
    ResonatorBank resonatorsLeft {}, resonatorsRight {};
    Panner3D wetPanner, dryPanner;
    FxSlotEngine fxSlots[2];
    GateExpander gates[2];
    int32_t gateStyle[2] {};
    float gateMix[2] {};
    float gateOpenMeter[2] {};
    StereoPreamp preamp {};
    NovaBankEngine novaBank;
    OnePoleFilter outputFilters[6] {};
    alignas (16) float metric[8] { 1, 1, 1, 1, 1, 1, 1, 1 };
    alignas (16) float indigoLow[8] {};   // Indigo Pine Cone's damping low-pass per loop line ...
    alignas (16) float indigoDc[8] {};    // ... and the low-pass behind its DC block
    float targetMetric[8] { 1, 1, 1, 1, 1, 1, 1, 1 };
    int32_t metricCounter = 0;
    float lfoPhases[2] { 0.0f, 0.381966f };
    float penroseFastLevel = 0.0f;
    float penrosePhase = 0.0f;
    float penroseSlowLevel = 0.0f;
    float sharedEnvelope = 0.0f;
    float sharedBlend = 0.0f;
    float duckFastEnvelope = 0.0f;
    float duckSlowEnvelope = 0.0f;
    float duckReference = 0.025f;
    int32_t duckHoldSamples = 0;
    OnePoleFilter duckCrossover {};
    float preampInputRms = 0.0f;
    float preampOutputRms = 0.0f;
    float classicGateEnvelope = 0.0f;
    float classicGateHold = 0.0f;
    // Kept in double: in float its per-sample step falls below the rounding step long before the
    // 618 wrap (near 256 at 48 kHz), and the hall's modulation would stop.
    double hallSpin = 0.0;
    // Straight-line segments of the hall's waves; a new one starts every 16 samples, after a reset
    // and at every block (the spin's step may have changed).
    static constexpr int32_t hallSegmentLength = 16;
    int32_t hallSegmentIndex = hallSegmentLength;
    float hallSegmentStart[4] {};
    float hallSegmentSlope[4] {};

    // Per-block values handed to the first bank, and the engine LFOs of the current sample.
    FirstBankBlockValues firstBankBlock {};
    // The block values the Studio Classics' block set-up (taps, read lines, gains) was last worked
    // out for; it is redone only when they change, or after preparation or a reset.
    FirstBankBlockValues studioClassicsPreparedFor {};
    bool studioClassicsPrepared = false;
    StudioHallBlock studioHallBlock {};
    StudioHallRuns studioHallRuns {};
    StudioGateBlock studioGateBlock {};
    StudioPlateBlock studioPlateBlock {};
    StudioPlateRuns studioPlateRuns {};
    BerryHolonomyBlock berryBlock {};
    EngineLfoOutput lfoSin1;
    EngineLfoOutput lfoCos1;
    EngineLfoOutput lfoSin2;

private:
    // What the placement and gate steps need for the current block and sample.
    struct BlockContext
    {
        bool slotActive[2] {};      // runs the slot engine with depth above 0.0005
        bool gateRunning[2] {};
        bool gateRequested[2] {};
        int slotType[2] {};
        bool slotLfoSync[2] {};
        int slotWave[2] {};
        float slotDepth[2] {};
        float slotKnobs[2][4] {};   // feedback, tune, mod, tone
        bool parallel = false;
        float effectiveDepth[2] {};
        float keyL = 0.0f, keyR = 0.0f;
        bool modulatesPanners[2] {};  // an orbiting FX type moves the panners
        float panX = 0.0f, panY = 0.0f, panZ = 0.0f;
        bool panReverbOnly = false, panDryOnly = false;
        float engageStep = 0.0f;      // panner engage fade per sample
        bool pannersResting = false;  // see pannersRestThisBlock
        int slotLfoDivision[2] {};
        double bpm = 120.0;
        bool anySlotActive = false;
        bool anyGateRunning = false;
        bool placementActive[2] {};   // a placement switch fades the slot's output
        bool lfoHeard[2] {};          // the slot's LFO advances sample by sample
        bool lfoClockOnly[2] {};      // ... its clock only, the outputs settled after the block
        bool lfoInFront[2] {};        // ... in the steps before the reverb (its slot runs there)
        bool fxInFront = false;       // a slot or gate runs at the reverb's input, over a stretch
        float gateStep = 0.0f;        // gate engage fade per sample

        // The sample steps' own per-block values.
        int engineCase = 0;
        float fadeStep = 0.0f;        // algorithm switch fade per sample
        float levelTargets[6] {};     // dry, reverb, gain, width, early, late
        bool levelsSettled = false;   // every level smoother sits on its target
        float smoothing = 0.0f;
        int preampModel = 0;
        bool preampOn = false;        // the model and drive shape the feed (not bypassed)
        float preampScale = 1.0f;     // 1 / (1.35 drive + 1)
        bool placementMoving = false; // a placement switch is under way or due
        DuckerBlock duck {};
        bool duckerIdle = true;
        float lfoStep[2] {};          // engine LFO phase steps
        float preDelay = 0.0f, preDelayRight = 0.0f;  // in samples
        float trim = 1.0f;            // the algorithm's output trim
    };
    BlockContext block {};

    // What the host asks of one FX slot for a block.
    struct FxSlotRequest
    {
        bool enabled = false;
        int type = 0;
        bool lfoSync = false;
        int lfoDivision = 0;
        int lfoWave = 0;
        float depth = 0.0f;
        float knobs[4] {};   // feedback, tune, mod, tone
    };

    // The block preparation's steps, in the order process() takes them. Per-block values for the
    // first bank, the pre-delay, the output trim, the smoothing and the engine LFO steps:
    FirstBankBlockValues prepareBlockValues (int algorithm, int position, float decay, float preDelay, bool dualMono,
                                             const float (&macros)[3]) noexcept;
    void prepareDucker (float ducking, float thresholdDb, float rangeDb, float releaseMs, int numSamples) noexcept;
    // Level targets (and whether the smoothers have reached them) and the output filters' cut-offs.
    void prepareLevels (float dryLevel, float reverbLevel, float gain, float width, float early, float late,
                        float lpHz, float hpHz) noexcept;
    void prepareFxSlotsAndGates (const FxSlotRequest (&slots)[2], double bpm, bool parallel) noexcept;
    void preparePreamp (int model, float drive, bool dualMono) noexcept;
    void prepareBanks (int algorithm, int position, float decay, const FirstBankBlockValues& values,
                       const float (&macros)[3], double bpm, int numSamples, bool coldStart) noexcept;
    void preparePanners (float panX, float panY, float panZ, bool panReverbOnly, bool panDryOnly) noexcept;
    // FX LFOs that no sample reads this block move on by the whole block at once.
    void advanceUnheardFxLfos (bool slot2Enabled, int numSamples) noexcept;

    // What the first sample steps (input to width) hand to the rest.
    struct SampleFront
    {
        float xL = 0.0f, xR = 0.0f;   // dry pair
        float wL = 0.0f, wR = 0.0f;   // reverb pair
        float gLow = 1.0f, gHigh = 1.0f;  // ducker gains
        float dry = 0.0f, rev = 0.0f, gain = 0.0f;  // smoothed levels
    };
    // Steps 1-17 of one sample: levels, input, FX on both paths, preamp, ducker detector, engine
    // LFOs, pre-delay, algorithm, early/late mix, output filters, width.
    SampleFront processSampleFront (float inL, float inR, int& mode) noexcept;
    // Steps 18-28 of one sample: FX LFOs, panners, FX on the dry path and the reverb, gates, soft
    // clip, ducker, output.
    void processSampleBack (SampleFront& f, float& outL, float& outR) noexcept;
    // Steps 26-28 of one sample, from the reverb pair after its FX and gates.
    void finishSample (const SampleFront& f, float oL, float oR, float& outL, float& outR) noexcept;
    // Steps 1-17 over a stretch of samples: the slots and gates at the reverb's input sample by
    // sample (when block.fxInFront), the reverb and what feeds it over the stretch.
    struct StretchFront
    {
        static constexpr int length = 64;
        alignas (16) float xL[length], xR[length];          // dry pair
        alignas (16) float keyL[length], keyR[length];      // the input before the FX: the gates' key
        alignas (16) float fL[length], fR[length];          // the algorithm's input (after preamp, pre-delay)
        alignas (16) float earlyL[length], earlyR[length], lateL[length], lateR[length];
        alignas (16) float wL[length], wR[length];          // reverb pair
        alignas (16) float gLow[length], gHigh[length];     // ducker gains
        alignas (16) float level[6][length];                // dry, reverb, gain, width, early, late
    };
    void processStretchFront (const float* inL, const float* inR, int n, int& mode, StretchFront& s) noexcept;
    // Steps 3-6 of n samples: the slots and gates at the reverb's input, on the dry pair x (the
    // gates' key kept in key), each slot's LFO stepped behind its sample.
    void processFxInFront (float* xL, float* xR, float* keyL, float* keyR, int n) noexcept;
    // Step 18 for slot k: its LFO, or only its clock, one sample on.
    void advanceHeardFxLfo (int k) noexcept;
    // Step 3 for gate k: its engage fade one sample on.
    void stepGateFade (int k) noexcept;
    // The block's samples when no FX slot, gate or FX LFO is in the audio path behind the reverb:
    // steps 1-17 (see processStretchFront), then the rest over the stretch too.
    void processPlainSamples (float* left, float* right, int numSamples, int& mode) noexcept;
    // Whether this block's reverb can run over stretches with slots or gates in the path: nothing
    // at the reverb's input reads what the reverb gives (no orbit there moves the panners by the
    // LFO it steps), no placement switch is under way, and no algorithm fade unless nothing behind
    // the reverb follows its key.
    bool reverbRunsInStretches (int mode) const noexcept;
    // The block's samples then: steps 1-17 over stretches (the FX at the reverb's input sample by
    // sample first), the rest sample by sample.
    void processFxInStretches (float* left, float* right, int numSamples, int& mode) noexcept;
    // The slot that plays this stretch over runs of its own, or -1: the only slot playing, on the
    // reverb, no gate running, moving no panner, and a sound that takes runs.
    int slotPlayingRuns() const noexcept;
    // Steps 18-28 of a stretch with slot k playing over runs (see slotPlayingRuns).
    void processBackInRuns (int k, const StretchFront& s, const float* keyL, const float* keyR, float* outL, float* outR,
                            int n) noexcept;
    // Whether no slot, gate or FX LFO is heard behind the reverb.
    bool nothingRunsBehindTheReverb() const noexcept;

    void processDryOnlyBlock (float* left, float* right, int numSamples, float dryLevel, float gain,
                              float panX, float panY, float panZ,
                              bool panReverbOnly, bool panDryOnly) noexcept;
    void runSlot (int slot, float inL, float inR, float& outL, float& outR) noexcept;
    // Whether FX slot k's placement switch is under way or due (its target moved).
    bool placementMoves (int k) const noexcept;
    // One sample of the running algorithm; `mode` is the block's fade mode (see
    // updateAlgorithmSwitch) and moves on when a fade completes.
    void runAlgorithm (int engineCase, int& mode, float fadeStep, float inL, float inR,
                       float& earlyL, float& earlyR, float& lateL, float& lateR) noexcept;
    // runAlgorithm over n samples, each after its engine LFO step; the outputs start at zero.
    void runAlgorithmStretch (const float* inL, const float* inR, float* earlyL, float* earlyR, float* lateL,
                              float* lateR, int n, int& mode) noexcept;
    // Step 13 after a stretch in which no slot reads it: the slots' reverb key from its last sample.
    void setReverbKey (float lastInL, float lastInR) noexcept;
    // Step 9: the engine LFOs' phases move on one sample and their outputs take the new arguments.
    void advanceEngineLfos() noexcept;
    // The same over n samples in which nothing reads the outputs; firstPhases, unless null, takes
    // the first LFO's phase at each of them.
    void advanceEngineLfosOver (int n, float* firstPhases = nullptr) noexcept;
    // Steps 15-17 on n samples: early/late mix at the smoothed levels, output filters, width.
    void reverbPairsOut (const float* earlyL, const float* earlyR, const float* lateL, const float* lateR,
                         const float* widthS, const float* earlyS, const float* lateS, float* wL, float* wR,
                         int n) noexcept;
    // Step 16 on n samples held as (left, right) pairs: each side's output high-pass, then its low-pass.
    void filterOutputPairs (const float* in, float* out, int n) noexcept;
    // One sample of both panners: the reverb pair w and the dry pair x, with the FX orbits.
    void panSample (float& wL, float& wR, float& xL, float& xR) noexcept;
    // Whether, for the whole block, no FX orbit moves the panners, both engagements sit where
    // they are wanted and each engaged panner rests in the centre at its target.
    bool pannersRestThisBlock() const noexcept;
    // The FX slots on the reverb pair mixed with it at reverb level `rev`.
    void mixFxIntoReverb (float wL, float wR, float rev, float& oL, float& oR) noexcept;
    // Step 24's mix with slot k alone on the reverb, from its output sL, sR.
    void mixOneSlotIntoReverb (int k, float wL, float wR, float rev, float sL, float sR, float& oL, float& oR) const noexcept;
};
