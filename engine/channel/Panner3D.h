#pragma once

#include "channel/FloatSaturation.h"
#include "primitives/DspPrimitives.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <array>
#include <vector>

// Binaural placement around the listener's head.
// Coordinates: x left (-1) .. right (+1), y back (-1) .. front (+1), z down (-1) .. up (+1).

// The engine's 3D panner (one on the reverb, one on the dry path). Per sample it renders an
// interaural delay, head shadow on the far ear, front/back shading and resonances, a moving
// elevation resonance and an equal-power level difference. The position glides at 12 Hz.
struct Panner3D
{
    struct Point
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    double sampleRate = 48000.0;
    DelayLine delayLeft;
    DelayLine delayRight;
    StateVariableFilter backNotch[2];
    StateVariableFilter backBody[2];
    OnePoleFilter shadowLow[2];
    OnePoleFilter backShade[2];
    StateVariableFilter elevationPeak[2];
    StateVariableFilter frontPresence[2];
    float smoothX = 0.0f;
    float smoothY = 0.0f;
    float smoothZ = 0.0f;
    float smoothing = 0.0f;

    // At rest in the centre the four band-pass stages of each ear add nothing, so they pause and
    // their input is kept here; when the position moves they catch up over what they missed (the
    // last `restHistoryLength` samples at most, beyond which their state has decayed to rounding).
    std::vector<float> restHistory[2];
    int32_t restHistoryLength = 0;
    int32_t restHistoryPos = 0;
    int32_t restSamples = 0;   // samples paused so far, capped at restHistoryLength + 1

    // What the position sets: the far ear's time difference in samples and its head shadow, both
    // signed by side (above 0 the left ear is the far one, below 0 the right, so a glide through
    // the front or back passes 0 where the ears swap), and each ear's output gain and elevation
    // resonance (index 0 left, 1 right).
    struct EarShape
    {
        float itd = 0.0f;
        float shadow = 0.0f;
        float gain[2] { 1.0f, 1.0f };
        SvfGains elevation[2] {};
    };

    // The ear shape in use. While the position moves it is worked out every ControlRun::length
    // samples, for where the glide will be at the run's last sample, and glided to in equal steps
    // (the position moves far slower than that). A position that holds still uses the shape worked
    // out exactly for it, kept in `settledShape` (for position shapeX, shapeY, shapeZ) and reused
    // while it stays put.
    EarShape shape;
    EarShape shapeStep;
    int32_t shapeStepsLeft = 0;
    bool shapeExactRun = false; // this run works the shape out on every sample
    bool shapeValid = false;
    float shapeX = 0.0f, shapeY = 0.0f, shapeZ = 0.0f;
    EarShape settledShape;

    // Where the glide will be at a run's last sample, from where it is (p) and where it heads (t),
    // if the target keeps moving by s a sample: t + (p - t) runDecay + s runRamp. The glide of
    // n = ControlRun::length - 1 steps of coefficient c gives runDecay = (1 - c)^n and
    // runRamp = n - (1 - c) (1 - runDecay) / c. The pace s is the smaller of the target's last two
    // steps when they go the same way, else 0, so a jump of the target is not taken for a pace.
    float runDecay = 0.0f;
    float runRamp = 0.0f;
    Point lastTarget, lastTargetStep;

    // The fixed-frequency stages' coefficients at the working rate (index 0 left, 1 right where the
    // ears differ), and the elevation resonance's in the centre.
    float shadowLowCoefficient = 0.0f;
    float backShadeCoefficient = 0.0f;
    SvfGains backNotchGains, backBodyGains, frontPresenceGains[2], centreElevationGains[2];

    Panner3D() noexcept;

    // Sizes both lines for the highest rate (8 ms), takes that rate and resets. Allocates.
    void prepare (double maxSampleRate);

    // New working rate (floored at 8000) and its 12 Hz smoothing coefficient; allocation-free.
    void setSampleRate (double rate) noexcept;

    // Clears both lines, every filter state and the smoothed position.
    void reset() noexcept;

    // One sample pair in place, towards the target position (x, y, z), each clamped to -1..1.
    void processSample (float& left, float& right, float x, float y, float z) noexcept;

    // Whether the panner sits at rest in the centre and a target of (x, y, z) keeps it there: then
    // processSample gives exactly what processAtRest does.
    bool restsAt (float x, float y, float z) const noexcept
    {
        return restHistoryLength > 0 && isCentre (x, y, z) && isCentre (smoothX, smoothY, smoothZ);
    }

    // One sample pair at rest in the centre: every shaping stage passes its input on unchanged (up
    // to rounding), so the ears hear the input two samples late through the output curve. The
    // stages pause and keep their input for catching up once the position moves.
    void processAtRest (float& left, float& right) noexcept
    {
        delayAtRest (left, right);
        left = 1.052f * tanhFloat (0.95f * left);
        right = 1.052f * tanhFloat (0.95f * right);
    }

    // processAtRest over n sample pairs in place, the output curve four samples at a time.
    void processAtRestBlock (float* left, float* right, int n) noexcept
    {
        if (delayLeft.isReady() && delayRight.isReady() && delayLeft.length >= 3 && delayRight.length >= 3)
        {
            delayLeft.writeBlockReadTwoBack (left, n);
            delayRight.writeBlockReadTwoBack (right, n);
            for (int c = 0; c < 2; ++c)
            {
                const float* v = c == 0 ? left : right;
                float* history = restHistory[c].data();
                if (n <= restHistoryLength)
                {
                    copyIntoCircle (v, n, history, restHistoryLength, restHistoryPos);
                    continue;
                }
                int32_t p = restHistoryPos;
                for (int i = 0; i < n; ++i)
                {
                    history[p] = v[i];
                    if (++p >= restHistoryLength)
                        p = 0;
                }
            }
            restHistoryPos = (restHistoryPos + n) % restHistoryLength;
            restSamples = std::min (restSamples + n, restHistoryLength + 1);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                delayAtRest (left[i], right[i]);
        }
        saturateBlock (left, n, 0.95f, 1.052f);
        saturateBlock (right, n, 0.95f, 1.052f);
    }

    // 1 - exp(-2 pi 12 / rate).
    static float smoothingForRate (double rate) noexcept;

    // The ear shape at smoothed position (x, y, z) and this rate, worked out exactly.
    static EarShape earShapeAt (float x, float y, float z, float rate) noexcept;

private:
    // Runs the paused band-pass stages over the kept input, then resumes normal running.
    void catchUpFromRest() noexcept;

    // The working rate's coefficients: the fixed stages', the glide's run decay, and the ear shape
    // at the current position.
    void updateRateCoefficients() noexcept;

    // The ear shape for this sample: the smoothed position is now at `now` and was at `last` the
    // sample before; the glide heads for `target`.
    void updateShape (Point now, Point last, Point target) noexcept;

    // The glide's coordinate at the run's last sample, now at p heading for t; the target was at
    // tLast the sample before, after a step of stepLast.
    float runEnd (float p, float t, float tLast, float stepLast) const noexcept
    {
        const float step = t - tLast;
        float pace = 0.0f;
        if (step > 0.0f && stepLast > 0.0f)
            pace = std::min (step, stepLast);
        else if (step < 0.0f && stepLast < 0.0f)
            pace = std::max (step, stepLast);
        return std::clamp (t + (p - t) * runDecay + pace * runRamp, -1.0f, 1.0f);
    }

    // Keeps this sample's target for the next sample's pace.
    void noteTarget (Point t) noexcept
    {
        lastTargetStep = { t.x - lastTarget.x, t.y - lastTarget.y, t.z - lastTarget.z };
        lastTarget = t;
    }

    static bool isCentre (float x, float y, float z) noexcept
    {
        return vesmer::exactlyEqual (x, 0.0f) && vesmer::exactlyEqual (y, 0.0f) && vesmer::exactlyEqual (z, 0.0f);
    }

    // The rest step before the output curve: the pair goes into the lines and comes back two
    // samples late (already sanitised by the lines), kept for catching up.
    void delayAtRest (float& left, float& right) noexcept
    {
        delayLeft.write (left);
        delayRight.write (right);
        left = twoSamplesBack (delayLeft);
        right = twoSamplesBack (delayRight);
        restHistory[0][static_cast<std::size_t> (restHistoryPos)] = left;
        restHistory[1][static_cast<std::size_t> (restHistoryPos)] = right;
        if (++restHistoryPos >= restHistoryLength)
            restHistoryPos = 0;
        if (restSamples <= restHistoryLength)
            ++restSamples;
    }

    // The sample written two samples before the latest: the line's read at a delay of exactly 2.
    static float twoSamplesBack (const DelayLine& line) noexcept
    {
        if (! line.isReady())
            return 0.0f;
        int32_t p = line.writePos - 3;
        if (p < 0)
            p += line.length;
        return line.buffer[static_cast<std::size_t> (p)];
    }
};

// A lighter binaural voice used inside the FX slots: time difference, distance-dependent shadow,
// a pinna resonance that follows elevation, and a constant-power pan. Glides at 35 Hz.
struct BinauralOrbitVoice
{
    double sampleRate = 48000.0;
    DelayLine delayLeft;
    DelayLine delayRight;
    OnePoleFilter shadow[2];
    StateVariableFilter pinna[2];
    float smoothAzimuth = 0.0f;
    float smoothElevation = 0.3f;
    float smoothing = 0.0f;

    // The ear filters' coefficients follow the smoothed position at control rate: worked out every
    // ControlRun::length samples and glided to in equal steps over the next run (the position moves
    // far slower than that). Index 0 left, 1 right.
    ControlRun control;
    float shadowCoefficient[2] {}, shadowStep[2] {};
    SvfGains pinnaGains[2] {}, pinnaSteps[2] {};

    BinauralOrbitVoice() noexcept;

    // Sizes both lines for the highest rate (5 ms), takes that rate and clears. Allocates.
    void prepare (double maxSampleRate);

    // New working rate (floored at 8000) and its 35 Hz smoothing coefficient; allocation-free.
    void setSampleRate (double rate) noexcept;

    // Clears both lines, the filter states and the smoothed position (elevation back to 0.3).
    void clear() noexcept;

    // Clears the filter states and the smoothed position but not the lines.
    void clearFilters() noexcept;

    // One sample: azimuth -1..1, elevation 0..1, distance 0 (close) .. 1 (far).
    void process (float inL, float inR, float azimuth, float elevation, float distance, float* outL, float* outR) noexcept;

    // 1 - exp(-2 pi 35 / rate).
    static float smoothingForRate (double rate) noexcept;

    // The ear filters' coefficients at smoothed position (a, v) and distance d: the far-ear
    // shadow low-pass of each ear and the pinna band-pass of each ear (index 0 left, 1 right).
    struct EarTargets
    {
        float shadow[2];
        SvfGains pinna[2];
    };
    static EarTargets earTargets (float a, float v, float d, float rate) noexcept;

private:
    // A control tick: the ear filters' coefficients at the current smoothed position.
    void updateEarCoefficients (float a, float v, float d) noexcept;
};

// Four orbit voices side by side, one per lane: what four BinauralOrbitVoice give, each lane's
// samples equal to its single voice's, at little more than the cost of one. For the FX types that
// run several voices at once; a lane with silent input and a still position costs the same and
// stays silent.
struct BinauralVoiceLanes
{
    static constexpr int lanes = 4;

    double sampleRate = 48000.0;
    // The lanes' time-difference lines of each ear, one after another: position k of lane j at
    // j (lineLength + 3) + k + 1, with the last position copied before the first and the first two
    // after the last, so the four points of any read lie side by side without wrapping. The
    // positions and the arithmetic that locates a read are DelayLine's for a line of lineLength
    // positions.
    std::vector<float> lines[2];
    int32_t lineLength = 0;
    int32_t writePos = 0;
    float smoothing = 0.0f;
    ControlRun control;

    alignas (16) float smoothAzimuth[lanes] {};
    alignas (16) float smoothElevation[lanes] {};

    // One ear's filter states and the coefficients gliding between control ticks, per lane.
    struct Ear
    {
        alignas (16) float shadowState[lanes] {};
        alignas (16) float shadowCoefficient[lanes] {};
        alignas (16) float shadowStep[lanes] {};
        alignas (16) float pinnaState1[lanes] {};
        alignas (16) float pinnaState2[lanes] {};
        alignas (16) float pinnaA1[lanes] {};
        alignas (16) float pinnaA2[lanes] {};
        alignas (16) float pinnaA3[lanes] {};
        alignas (16) float pinnaStep1[lanes] {};
        alignas (16) float pinnaStep2[lanes] {};
        alignas (16) float pinnaStep3[lanes] {};
    };
    Ear ears[2]; // left, right

    BinauralVoiceLanes() noexcept;

    // As BinauralOrbitVoice's, for every lane.
    void prepare (double maxSampleRate);
    void setSampleRate (double rate) noexcept;
    void clear() noexcept;

    // One sample of every lane: each argument holds one value per lane (as the single voice's
    // process takes them); outL and outR receive one value per lane.
    void process (const float* inL, const float* inR, const float* azimuth, const float* elevation,
                  const float* distance, float* outL, float* outR) noexcept;

    // The same for voices that stay close (distance 0), the arguments and results held as lanes,
    // with only the first `voices` lanes' ear coefficients worked out: what process gives in those
    // lanes, bit for bit, for a caller that keeps the other lanes silent and leaves their outputs
    // unread.
    void processClose (FloatLanes inL, FloatLanes inR, FloatLanes azimuth, FloatLanes elevation, int voices,
                       FloatLanes& outL, FloatLanes& outR) noexcept;
};

// Two orbit voices with both ears side by side: lanes (voice 0 left, voice 1 left, voice 0 right,
// voice 1 right), each voice's position held twice. What BinauralOrbitVoice gives for each voice,
// bit for bit, with the ears' lines, reads and filters in one vector instead of two half-empty
// groups of BinauralVoiceLanes. For an odd pair of voices beside a group of four.
struct BinauralVoicePair
{
    static constexpr int voices = 2;
    static constexpr int lanes = 4;

    double sampleRate = 48000.0;
    // Each lane's time-difference line, laid out as BinauralVoiceLanes lays out one ear's.
    std::vector<float> lines;
    int32_t lineLength = 0;
    int32_t writePos = 0;
    float smoothing = 0.0f;
    ControlRun control;

    alignas (16) float smoothAzimuth[lanes] {};
    alignas (16) float smoothElevation[lanes] {};

    // The ear filters' states and gliding coefficients, per lane.
    BinauralVoiceLanes::Ear ears;

    BinauralVoicePair() noexcept;

    // As BinauralOrbitVoice's, for both voices.
    void prepare (double maxSampleRate);
    void setSampleRate (double rate) noexcept;
    void clear() noexcept;

    // One sample of both voices: each argument holds one value per voice (two), as the single
    // voice's process takes them; outL and outR receive one value per voice.
    void process (const float* inL, const float* inR, const float* azimuth, const float* elevation,
                  const float* distance, float* outL, float* outR) noexcept;
};

// One voice step's arguments, as BinauralVoiceLanes::process and BinauralVoicePair::process take
// them.
struct VoiceInputs
{
    const float* inL;
    const float* inR;
    const float* azimuth;
    const float* elevation;
    const float* distance;
    float* outL;
    float* outR;
};

// group.process and pair.process of their arguments, each value as the two calls give it, with
// the two sets of voices' steps side by side.
void processVoiceGroupAndPair (BinauralVoiceLanes& group, const VoiceInputs& groupIn, BinauralVoicePair& pair,
                               const VoiceInputs& pairIn) noexcept;
