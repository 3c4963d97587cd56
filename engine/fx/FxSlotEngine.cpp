#include "fx/FxSlotEngine.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float activeDepth = 0.0005f;
constexpr float cycleSeedStep = 0.6180339f;
constexpr float cycleSeedWrap = 618.0339f;

// Level the crossfade and the bloom move towards: with the caller's mix
// (depth * wet + (1 - 0.65 depth) * in) a wet signal of 0.65 * in gives back the input exactly.
constexpr float neutralWet = 0.65f;

// Sample rates outside this range are treated as its nearest end (a non-finite one as 48 kHz),
// so line sizes stay sane whatever a host reports.
double safeRate (double rate) noexcept
{
    if (! std::isfinite (rate))
        return 48000.0;
    return std::clamp (rate, 8000.0, 3072000.0);
}

float onePole (double seconds, double rate) noexcept
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (seconds * rate)));
}

float cornerCoefficient (double hz, double rate) noexcept
{
    return static_cast<float> (1.0 - std::exp (-twoPi * hz / rate));
}

float knobValue (float x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, 0.0f, 1.0f) : 0.0f;
}

float smoothstep (float g) noexcept { return g * g * (3.0f - 2.0f * g); }

// Index into activeStyles for a styled type, -1 for the others.
int styleSlotOf (int type) noexcept
{
    switch (type)
    {
        case static_cast<int> (FxType::filter): return 0;
        case static_cast<int> (FxType::flanger): return 1;
        case static_cast<int> (FxType::chorus): return 2;
        case static_cast<int> (FxType::phaser): return 3;
        default: return -1;
    }
}
} // namespace

FxSlotEngine::FxSlotEngine()
{
    // Coefficients for the default rate, so an unprepared slot still behaves (its lines stay silent).
    setSampleRate (sampleRate);
}

//==============================================================================================
void FxSlotEngine::prepare (double maxSampleRate)
{
    const double r = safeRate (maxSampleRate);
    const auto mainLength = std::max<int32_t> (512, 272 + static_cast<int32_t> (3.6 * r));
    const auto phaserLength = std::max<int32_t> (512, 80 + static_cast<int32_t> (0.025 * r));

    for (auto& line : mainLines)
        line.setSize (mainLength);
    for (auto& channel : phaserLines)
        for (auto& line : channel)
            line.setSize (phaserLength);
    for (auto& voice : voices)
        voice.prepare (r);
    for (auto& group : voiceLanes)
        group.prepare (r);
    voicePair.prepare (r);

    prepareTypes (r);
    setSampleRate (r);
    reset();
}

void FxSlotEngine::setSampleRate (double rate) noexcept
{
    sampleRate = std::isfinite (rate) ? std::max (rate, 8000.0) : 48000.0;
    for (auto& voice : voices)
        voice.setSampleRate (sampleRate);
    for (auto& group : voiceLanes)
        group.setSampleRate (sampleRate);
    voicePair.setSampleRate (sampleRate);
    setTypesSampleRate();

    lfoSmoothing = cornerCoefficient (24.0, sampleRate);
    lfoSlowSmoothing = cornerCoefficient (1.8, sampleRate);

    setupPitchTracking();
    updateGlideTimes();
    updateTimeConstants();
}

void FxSlotEngine::updateTimeConstants() noexcept
{
    const double r = sampleRate;

    knobSmoothing = onePole (0.03, r);
    slowSmoothing = onePole (0.3, r);
    overtoneLoudnessSmoothing = onePole (0.3, r);
    overtoneGainSmoothing = onePole (0.2, r);
    overtonePeakDecay = static_cast<float> (std::exp (-1.0 / (3.0 * r)));

    dawnFastPower = onePole (0.01, r);
    dawnSlowRise = onePole (0.25, r);
    dawnSlowFall = onePole (0.6, r);
    dawnShortGap = static_cast<int> (0.08 * r);
    dawnLongGap = static_cast<int> (0.25 * r);
    dawnCloseStep = static_cast<float> (1.0 / (0.03 * r));

    // The vibe runs its lamp and photocell on control ticks of 8 samples.
    vibeLampAttack = static_cast<float> (1.0 - std::exp (-8.0 / (0.01 * r)));
    vibePhotocellAttack = static_cast<float> (1.0 - std::exp (-8.0 / (0.006 * r)));

    // Tape chorus: the 90 Hz head bump and the 0.6 Hz wander, whose filter steps every 16 samples.
    const double bump = twoPi * 90.0 / r;
    headBumpCoefficient = static_cast<float> (bump / (bump + 1.0));
    tapeWanderCoefficient = static_cast<float> (1.0 - std::exp (-twoPi * 0.6 * 16.0 / r));

    holdSamples = std::max (1, static_cast<int> (0.08 * r));
    clearSamples = static_cast<int> (0.1 * r);
    fadeOutStep = static_cast<float> (1.0 / (0.012 * r));
    fadeInStep = static_cast<float> (1.0 / (0.03 * r));
}

void FxSlotEngine::reset() noexcept
{
    for (auto& line : mainLines)
        line.clear();
    for (auto& channel : phaserLines)
        for (auto& line : channel)
            line.clear();
    clearState();
}

void FxSlotEngine::clearState() noexcept
{
    for (auto& voice : voices)
        voice.clear();
    for (auto& group : voiceLanes)
        group.clear();
    voicePair.clear();
    clearTypeStates();

    lfoPhase = 0.0f;
    lfoBeatPhase = 0.0f;
    lfoCycleSeed = 0.0f;
    lfoOutputs = { 0.0f, 0.0f, 0.0f };
    lfoSlowOutput = 0.0f;
    lfoAtControlRate = false;
    lfoControl = {};
    trackedFrequency = 110.0f;

    clearPitchStates();
    clearStyleStates();

    crossfadeState = static_cast<int> (FadeSwitchState::steady);
    holdCounter = 0;
    runningCode = -1;
    crossfadeGain = 1.0f;
}

bool FxSlotEngine::clearStep (int& budget) noexcept
{
    bool allClear = true;
    for (auto& line : mainLines)
        allClear = line.clearStep (budget) && allClear;
    for (auto& channel : phaserLines)
        for (auto& line : channel)
            allClear = line.clearStep (budget) && allClear;
    return allClear;
}

void FxSlotEngine::resetForChange (int type) noexcept
{
    clearStyleStates();
    styleKnobsReset = true;

    // Only the recent history goes: enough to stop the old type's echo, cheap enough per sample.
    for (auto& line : mainLines)
        line.clearRecent (clearSamples);

    if (type == static_cast<int> (FxType::phaser) && activeStyles[3] == static_cast<int> (PhaserStyle::classic))
        for (auto& channel : phaserLines)
            for (auto& line : channel)
                line.clear();
}

//==============================================================================================
int FxSlotEngine::requestedCode (int type) const noexcept
{
    type = std::clamp (type, 0, numFxTypes - 1);
    int style = 0;
    switch (styleSlotOf (type))
    {
        case 0: style = std::clamp (filterStyle, 0, 2); break;
        case 1: style = std::clamp (flangerStyle, 0, 2); break;
        case 2: style = std::clamp (chorusStyle, 0, 3); break;
        case 3: style = std::clamp (phaserStyle, 0, 3); break;
        default: break;
    }
    return type * 4 + style;
}

LfoUse FxSlotEngine::lfoUse (int type) const noexcept
{
    if (crossfadeState != static_cast<int> (FadeSwitchState::steady) || runningCode < 0
        || requestedCode (type) != runningCode)
        return LfoUse::outputs;
    constexpr auto code = [] (FxType t, auto style) { return static_cast<int> (t) * 4 + static_cast<int> (style); };
    switch (runningCode)
    {
        // These take only the LFO's rate; their own clocks and random drifts do the moving.
        case code (FxType::flanger, FlangerStyle::endlessRise):
        case code (FxType::flanger, FlangerStyle::endlessFall):
        case code (FxType::chorus, ChorusStyle::vesmerSection):
        case code (FxType::chorus, ChorusStyle::dimension):
        case code (FxType::phaser, PhaserStyle::endlessRise):
        case code (FxType::phaser, PhaserStyle::endlessFall):
            return LfoUse::rate;
        // These read the clock's phase or cycle seed on their control ticks and work out their
        // own wave values there.
        case code (FxType::chorus, ChorusStyle::classic):
        case code (FxType::phaser, PhaserStyle::vibe):
            return LfoUse::clock;
        default:
            return LfoUse::outputs;
    }
}

std::array<int, 4> FxSlotEngine::requestedStyles() const noexcept
{
    return { std::clamp (filterStyle, 0, 2), std::clamp (flangerStyle, 0, 2), std::clamp (chorusStyle, 0, 3),
             std::clamp (phaserStyle, 0, 3) };
}

int FxSlotEngine::updateTypeCrossfade (int type, bool active) noexcept
{
    type = std::clamp (type, 0, numFxTypes - 1);
    return stepTypeCrossfade (type, requestedCode (type), requestedStyles(), active);
}

int FxSlotEngine::stepTypeCrossfade (int type, int code, const std::array<int, 4>& styles, bool active) noexcept
{
    const auto takeStyles = [this, &styles]() noexcept { activeStyles = styles; };

    constexpr int steady = static_cast<int> (FadeSwitchState::steady);
    constexpr int fadingOut = static_cast<int> (FadeSwitchState::fadingOut);
    constexpr int holding = static_cast<int> (FadeSwitchState::holding);
    constexpr int fadingIn = static_cast<int> (FadeSwitchState::fadingIn);

    if (runningCode < 0)
    {
        takeStyles();
        runningCode = code;
        runningType = type;
        styleKnobsReset = true;
        return type;
    }

    if (crossfadeState == steady)
    {
        if (code == runningCode)
        {
            takeStyles();
            return type;
        }
        if (! active)
        {
            // Nothing audible to fade: switch at once.
            takeStyles();
            resetForChange (type);
            runningCode = code;
            runningType = type;
            return type;
        }
        crossfadeState = fadingOut;
    }
    else if (crossfadeState == fadingIn && code != runningCode)
    {
        crossfadeState = fadingOut; // fade out again from the current gain
    }

    if (crossfadeState == fadingOut)
    {
        crossfadeGain -= fadeOutStep;
        if (crossfadeGain > 0.0f)
            return runningType;
        crossfadeGain = 0.0f;
        crossfadeState = holding;
    }

    if (crossfadeState == holding)
    {
        if (code != runningCode)
        {
            takeStyles();
            resetForChange (type);
            holdCounter = holdSamples;
            runningCode = code;
            runningType = type;
        }
        if (--holdCounter <= 0)
            crossfadeState = fadingIn;
        return type;
    }

    // Fading in with an unchanged code.
    takeStyles();
    crossfadeGain += fadeInStep;
    if (crossfadeGain >= 1.0f)
    {
        crossfadeGain = 1.0f;
        crossfadeState = steady;
    }
    return type;
}

//==============================================================================================
int FxSlotEngine::setLfoClock (bool sync, int division, int wave, double hostBpm) noexcept
{
    // A broken tempo must not stop or explode the clock: non-finite counts as the default tempo,
    // an absurdly high one is capped (the rate clamp below makes the cap inaudible).
    if (! std::isfinite (hostBpm))
        hostBpm = 120.0;
    bpm = hostBpm;
    lfoSync = sync;
    const double beatsPerSecond = std::clamp (hostBpm, 20.0, 100000.0) / 60.0;

    double rate;
    if (sync)
    {
        division = std::clamp (division, 0, numLfoDivisions - 1);
        wave = std::clamp (wave, 0, numLfoWaveShapes - 1);
        rate = beatsPerSecond / lfoDivisionBeats[static_cast<std::size_t> (division)];
    }
    else
    {
        wave = 17;
        rate = 1.0 / (0.5 * lfoDivisionBeats[12]);
    }
    lfoRate = std::clamp (static_cast<float> (rate), 0.02f, 18.0f);
    lfoBeatIncrement = sync ? static_cast<float> (beatsPerSecond) : std::max (2.0f * lfoRate, 0.5f);
    return wave;
}

namespace
{
// The LFO clock's phase steps per sample at the slot's rate.
struct LfoClockSteps
{
    float beat, wave;
};

LfoClockSteps lfoClockSteps (float beatIncrement, float rate, double sampleRate) noexcept
{
    const auto sr = static_cast<float> (sampleRate);
    return { beatIncrement / sr, rate / sr };
}

// A wave phase moved on by a fixed offset, back within one cycle.
float wrapOffset (float phase, float offset) noexcept
{
    const float p = phase + offset;
    return p >= 1.0f ? p - 1.0f : p;
}

// One sample of the clock: the beat and wave phases move on; each wrap of the wave draws a new
// cycle seed.
void stepClock (float& beatPhase, float& wavePhase, float& cycleSeed, LfoClockSteps steps) noexcept
{
    beatPhase += steps.beat;
    if (beatPhase >= 1.0f)
        beatPhase -= std::floor (beatPhase);

    wavePhase += steps.wave;
    if (wavePhase >= 1.0f)
    {
        wavePhase -= std::floor (wavePhase);
        cycleSeed += cycleSeedStep;
        if (cycleSeed >= cycleSeedWrap)
            cycleSeed -= cycleSeedWrap;
    }
}
} // namespace

namespace
{
constexpr float lfoOffset1 = 0.381966f; // the second and third outputs' phase offsets
constexpr float lfoOffset2 = 0.618034f;

// The sine and the Vesmer Ratio wave (the shapes most programs run) for the three outputs at
// once: one sine-and-cosine pair of the clock's phase gives the three phases' sines by the angle
// sum, and the Vesmer Ratio wave's second harmonic comes from its fundamental's pair, so three to
// nine library sines become one to four sine-and-cosine pairs. The values agree with
// lfoWaveValue's to a few units in the last place.
bool fastLfoTargets (int wave, float phase, std::array<float, 3>& out) noexcept
{
    if (wave != 0 && wave != 17)
        return false;
    constexpr float turn = 6.2831855f; // 2 pi, as lfoWaveValue rounds it
    // cos and sin of 2 pi times each offset (the two offsets add up to one cycle).
    constexpr float cosOffset = -0.73736883f, sinOffset = 0.67549035f;
    const float s = std::sin (turn * phase), c = std::cos (turn * phase);
    const std::array<float, 3> sines { s, s * cosOffset + c * sinOffset, s * cosOffset - c * sinOffset };
    if (wave == 0)
    {
        out = sines;
        return true;
    }
    // 0.381966 clamp (0.89 (0.236068 sin (4 pi q - 0.618034) + sin (2 pi q))), q = p - 0.145 sin (2 pi p)
    constexpr float cosShift = 0.81501920f, sinShift = 0.57943395f; // of 0.618034 radians
    const std::array<float, 3> phases { phase, phase + lfoOffset1, phase + lfoOffset2 };
    for (std::size_t k = 0; k < 3; ++k)
    {
        const float p = phases[k] >= 1.0f ? phases[k] - 1.0f : phases[k];
        const float q = p - 0.145f * sines[k];
        const float sq = std::sin (turn * q), cq = std::cos (turn * q);
        const float second = 2.0f * sq * cq * cosShift - (1.0f - 2.0f * sq * sq) * sinShift;
        const float v = 0.89f * (0.236068f * second + sq);
        out[k] = 0.381966f * std::clamp (v, -1.0f, 1.0f);
    }
    return true;
}

// The three outputs' wave values at a clock phase and cycle seed.
std::array<float, 3> lfoWavesAt (int wave, float phase, float seed) noexcept
{
    std::array<float, 3> fast;
    if (fastLfoTargets (wave, phase, fast))
        return fast;
    return { lfoWaveValue (wave, phase, seed),
             lfoWaveValue (wave, wrapOffset (phase, lfoOffset1), seed + 0.6180339f),
             lfoWaveValue (wave, wrapOffset (phase, lfoOffset2), seed + 1.2360679f) };
}
} // namespace

std::array<float, 3> FxSlotEngine::lfoTargets (int wave) const noexcept
{
    return lfoWavesAt (wave, lfoPhase, lfoCycleSeed);
}

std::array<float, 3> FxSlotEngine::glidedLfoTargets (int wave) noexcept
{
    if (lfoControl.due())
    {
        // A fresh run starts on this sample's values and arrives in the steps left.
        float stepsLeft = static_cast<float> (ControlRun::length);
        if (lfoControl.fresh)
        {
            lfoGlidedTargets = lfoTargets (wave);
            stepsLeft -= 1.0f;
        }
        // The wave values at the run's last sample: the clock stepped on that far on copies, so
        // the phase and cycle seed are the ones it will reach.
        const LfoClockSteps steps = lfoClockSteps (lfoBeatIncrement, lfoRate, sampleRate);
        float beatPhase = lfoBeatPhase, wavePhase = lfoPhase, cycleSeed = lfoCycleSeed;
        for (int i = 1; i < ControlRun::length; ++i)
            stepClock (beatPhase, wavePhase, cycleSeed, steps);
        const auto runEnd = lfoWavesAt (wave, wavePhase, cycleSeed);
        for (std::size_t k = 0; k < 3; ++k)
        {
            lfoTargetSteps[k] = (runEnd[k] - lfoGlidedTargets[k]) / stepsLeft;
            if (lfoControl.fresh)
                lfoGlidedTargets[k] -= lfoTargetSteps[k];
        }
        lfoControl.fresh = false;
    }
    for (std::size_t k = 0; k < 3; ++k)
        lfoGlidedTargets[k] += lfoTargetSteps[k];
    return lfoGlidedTargets;
}

void FxSlotEngine::advanceLfo (bool sync, int division, int wave, double hostBpm) noexcept
{
    prepareLfoClock (sync, division, wave, hostBpm);
    advancePreparedLfo();
}

void FxSlotEngine::advanceLfoClock (bool sync, int division, int wave, double hostBpm) noexcept
{
    prepareLfoClock (sync, division, wave, hostBpm);
    advancePreparedLfoClock();
}

void FxSlotEngine::prepareLfoClock (bool sync, int division, int wave, double hostBpm) noexcept
{
    preparedLfoWave = setLfoClock (sync, division, wave, hostBpm);
    const LfoClockSteps steps = lfoClockSteps (lfoBeatIncrement, lfoRate, sampleRate);
    lfoBeatStep = steps.beat;
    lfoWaveStep = steps.wave;
}

void FxSlotEngine::advancePreparedLfo() noexcept
{
    advancePreparedLfoClock();
    const int wave = preparedLfoWave;
    const auto targets = lfoAtControlRate ? glidedLfoTargets (wave) : lfoTargets (wave);
    const float c = lfoSmoothing;
    for (std::size_t k = 0; k < 3; ++k)
        lfoOutputs[k] += c * (targets[k] - lfoOutputs[k]);
}

void FxSlotEngine::glideUnplayedLfo() noexcept
{
    if (! lfoAtControlRate)
    {
        lfoAtControlRate = true;
        lfoControl = {};
    }
}

void FxSlotEngine::advancePreparedLfoClock() noexcept
{
    stepClock (lfoBeatPhase, lfoPhase, lfoCycleSeed, { lfoBeatStep, lfoWaveStep });
}

void FxSlotEngine::settleLfoOutputs (bool sync, int division, int wave, double hostBpm, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    wave = setLfoClock (sync, division, wave, hostBpm);
    glideLfoOutputs (wave, numSamples);
}

void FxSlotEngine::glideLfoOutputs (int wave, int numSamples) noexcept
{
    const auto targets = lfoTargets (wave);
    const float glide = 1.0f - std::pow (1.0f - lfoSmoothing, static_cast<float> (numSamples));
    for (std::size_t k = 0; k < 3; ++k)
        lfoOutputs[k] += glide * (targets[k] - lfoOutputs[k]);
}

void FxSlotEngine::advanceLfoBlock (bool sync, int division, int wave, double hostBpm, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    lfoControl = {}; // the next glided run starts fresh from where the block leaves the clock
    wave = setLfoClock (sync, division, wave, hostBpm);
    // The steps hold for the block: divided once instead of on every sample (the same quotients).
    const LfoClockSteps steps = lfoClockSteps (lfoBeatIncrement, lfoRate, sampleRate);
    float beatPhase = lfoBeatPhase, wavePhase = lfoPhase, cycleSeed = lfoCycleSeed;
    for (int i = 0; i < numSamples; ++i)
        stepClock (beatPhase, wavePhase, cycleSeed, steps);
    lfoBeatPhase = beatPhase;
    lfoPhase = wavePhase;
    lfoCycleSeed = cycleSeed;
    glideLfoOutputs (wave, numSamples);
}

//==============================================================================================
bool FxSlotEngine::readsLfoGently (int run) const noexcept
{
    // The ring modulator's vibrato and filters; the voices' positions and delays of Choir and the
    // orbits of Ping-Pong, Binaural and Halo (smoothed again where they are read); the Overtone and
    // Dawn filters and the tape chorus read the outputs only on their control ticks.
    switch (run)
    {
        case static_cast<int> (FxType::ringMod):
        case static_cast<int> (FxType::choir):
        case static_cast<int> (FxType::pingPong):
        case static_cast<int> (FxType::binaural):
        case static_cast<int> (FxType::halo): return true;
        case static_cast<int> (FxType::filter):
            return activeStyles[0] == static_cast<int> (FilterStyle::overtone)
                   || activeStyles[0] == static_cast<int> (FilterStyle::dawn);
        case static_cast<int> (FxType::chorus): return activeStyles[2] == static_cast<int> (ChorusStyle::tape);
        default: return false;
    }
}

FxKnobs FxSlotEngine::knobsFor (const std::array<float, 4>& knobs, int waveUsed) noexcept
{
    // 6. Knob curves.
    if (! vesmer::exactlyEqual (knobs[1], tuneGainKey))
    {
        tuneGainKey = knobs[1];
        tuneGain = std::exp2 ((knobs[1] - 0.5f) * 1.5f);
    }
    if (! vesmer::exactlyEqual (knobs[3], toneGainKey))
    {
        toneGainKey = knobs[3];
        toneGain = std::exp2 ((knobs[3] - 0.5f) * 2.0f);
    }

    FxKnobs typeKnobs;
    typeKnobs.feedback = knobs[0];
    typeKnobs.tune = knobs[1];
    typeKnobs.mod = knobs[2];
    typeKnobs.tone = knobs[3];
    typeKnobs.fb = std::clamp (2.0f * knobs[0], 0.0f, 1.35f);
    typeKnobs.md = std::clamp (2.0f * knobs[2], 0.0f, 1.85f);
    typeKnobs.tuneGain = tuneGain;
    typeKnobs.toneGain = toneGain;
    typeKnobs.wave = waveUsed;
    return typeKnobs;
}

void FxSlotEngine::prepareControls (int type, bool lfoSyncFlag, int wave, float depth, float feedback, float tune,
                                    float mod, float tone) noexcept
{
    auto& p = prepared;
    p.type = std::clamp (type, 0, numFxTypes - 1);
    p.code = requestedCode (p.type);
    p.styles = requestedStyles();
    p.depth = std::isfinite (depth) ? depth : 0.0f;

    // 1. Wave. Quieter wave shapes are scaled up where the styles use them.
    p.waveUsed = lfoSyncFlag ? std::clamp (wave, 0, numLfoWaveShapes - 1) : 17;
    depthScale = p.waveUsed == 16 ? 2.5f : p.waveUsed == 17 ? 2.618034f : p.waveUsed == 19 ? 1.295f : 1.0f;

    p.knobs = { knobValue (feedback), knobValue (tune), knobValue (mod), knobValue (tone) };
    p.typeKnobs = knobsFor (p.knobs, p.waveUsed);
}

void FxSlotEngine::processSample (float inL, float inR, int type, bool lfoSyncFlag, int wave, float depth,
                                  float feedback, float tune, float mod, float tone, float* outL, float* outR) noexcept
{
    prepareControls (type, lfoSyncFlag, wave, depth, feedback, tune, mod, tone);
    processPreparedSample (inL, inR, outL, outR);
}

bool FxSlotEngine::playsPreparedRuns() const noexcept
{
    // The steps of processPreparedSample that would hold still over the run: the type fully in,
    // unstyled, no bloom, the LFO read per sample.
    const auto& p = prepared;
    return p.depth > activeDepth && runningCode >= 0 && p.code == runningCode
           && crossfadeState == static_cast<int> (FadeSwitchState::steady) && p.type == static_cast<int> (FxType::chorus)
           && p.styles[2] == static_cast<int> (ChorusStyle::classic) && ! (ringBloom > 0.0f) && ! lfoAtControlRate;
}

void FxSlotEngine::processPreparedRun (const float* inL, const float* inR, float* outL, float* outR, int n,
                                       LfoStep lfo) noexcept
{
    const auto& p = prepared;
    // What processPreparedSample's steps 2-6 would leave, the same for every sample here.
    stepTypeCrossfade (p.type, p.code, p.styles, true);
    heldKnobs = p.knobs;
    for (int start = 0; start < n; start += ControlRun::length)
    {
        const int count = std::min (ControlRun::length, n - start);
        processChorusRun (inL + start, inR + start, p.typeKnobs, outL + start, outR + start, count, lfo);
    }
}

void FxSlotEngine::processPreparedSample (float inL, float inR, float* outL, float* outR) noexcept
{
    const auto& p = prepared;
    inL = sanitizeSample (inL);
    inR = sanitizeSample (inR);

    // 2. The type to run this sample.
    const bool active = p.depth > activeDepth;
    const int run = stepTypeCrossfade (p.type, p.code, p.styles, active);
    const bool lfoReadGently = active && readsLfoGently (run)
                               && crossfadeState == static_cast<int> (FadeSwitchState::steady);
    if (lfoReadGently != lfoAtControlRate)
    {
        lfoAtControlRate = lfoReadGently;
        lfoControl = {};
    }

    // 3. Knobs freeze while the old type fades out, so the fade does not sweep its sound.
    const bool knobsHeld = crossfadeState == static_cast<int> (FadeSwitchState::fadingOut);
    const std::array<float, 4> knobs = knobsHeld ? heldKnobs : p.knobs;
    if (! knobsHeld)
        heldKnobs = knobs;

    // 4. Styled knobs.
    const int styleSlot = styleSlotOf (run);
    const bool styled = styleSlot >= 0 && activeStyles[static_cast<std::size_t> (styleSlot)] != 0;
    bool restoreTimeConstants = false;
    if (styled)
    {
        if (styleKnobsReset)
        {
            knobSmoothing = 1.0f;
            slowSmoothing = 1.0f;
            restoreTimeConstants = true;
        }
        for (std::size_t k = 0; k < 4; ++k)
            smoothedKnobs[k] += knobSmoothing * (knobs[k] - smoothedKnobs[k]);
    }

    // 5. Pass-through: inaudible slot, or a type that makes no sound here.
    if (! active || run > 9)
    {
        float gain = 1.0f;
        if (crossfadeState != static_cast<int> (FadeSwitchState::steady) && active)
            gain = neutralWet + (1.0f - neutralWet) * smoothstep (crossfadeGain);
        *outL = inL * gain;
        *outR = inR * gain;
        return;
    }

    // 6. The renderers' knobs: the block's, worked out once, unless held.
    const FxKnobs typeKnobs = knobsHeld ? knobsFor (knobs, p.waveUsed) : p.typeKnobs;

    // 7. Slow LFO output.
    lfoSlowOutput += lfoSlowSmoothing * (lfoOutputs[0] - lfoSlowOutput);

    // 8. Render.
    float wetL = 0.0f, wetR = 0.0f;
    if (styled)
    {
        FxKnobs styleKnobs = typeKnobs;
        styleKnobs.feedback = std::clamp (smoothedKnobs[0], 0.0f, 1.0f);
        styleKnobs.tune = std::clamp (smoothedKnobs[1], 0.0f, 1.0f);
        styleKnobs.mod = std::clamp (smoothedKnobs[2], 0.0f, 1.0f);
        styleKnobs.tone = std::clamp (smoothedKnobs[3], 0.0f, 1.0f);
        processStyled (run, inL, inR, styleKnobs, &wetL, &wetR);
    }
    else
    {
        processType (run, inL, inR, typeKnobs, &wetL, &wetR);
    }

    // 9. Bloom: the effect gives way to the input while it plays loud.
    if (ringBloom > 0.0f && styleSlot >= 0)
    {
        const float b = bloomEnvelope (keyInput);
        wetL = neutralWet * inL * (1.0f - b) + b * wetL;
        wetR = neutralWet * inR * (1.0f - b) + b * wetR;
    }

    // 10. Restore the smoothing after a jump of the styled knobs.
    if (restoreTimeConstants)
    {
        styleKnobsReset = false;
        updateTimeConstants();
    }

    // 11. Type crossfade towards the neutral level.
    if (crossfadeState != static_cast<int> (FadeSwitchState::steady))
    {
        const float s = smoothstep (crossfadeGain);
        wetL = neutralWet * inL * (1.0f - s) + s * wetL;
        wetR = neutralWet * inR * (1.0f - s) + s * wetR;
    }

    *outL = wetL;
    *outR = wetR;
}
