#include "PluginProcessor.h"
#include "PluginEditor.h"

#include "AuxTrack.h"
#include "EngineProcessArgs.h"
#include "presets/FactoryPrograms.h"
#include "state/HostState.h"
#include "FxVocabulary.h"
#include "fx/LfoWaves.h"
#include "ParameterMappings.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

namespace
{
// Beats per tempo-synced pre-delay and decay division, indexed by the division choices.
constexpr double preDelayDivisionBeats[8] { 0.0625, 0.125, 0.25, 0.333333333, 0.5, 1.0, 1.5, 2.0 };
constexpr double decayDivisionBeats[8] { 1.0, 2.0, 4.0, 6.47213595499958, 8.0, 12.0, 16.0, 20.0 };

// Ring modulator glide per glide choice; "Off" still glides over 5 ms to avoid clicks.
constexpr float ringGlideSeconds[5] { 0.005f, 0.03f, 0.08f, 0.2f, 0.5f };

constexpr double minSampleRate = 8000.0;

// The highest host rate served. The engine sizes its lines for four times the host rate (4x
// oversampling), some 320 to 360 bytes per hertz of that: about 500 MB here, and without bound
// above. The memory check before preparing asks for a little more than that.
constexpr double maxSampleRate = 384000.0;
constexpr double engineBytesPerHertz = 400.0;
constexpr double defaultBpm = 120.0;
constexpr float limiterCeiling = 0.98f;

// Keeps absurd host block sizes from overflowing the chunk arithmetic; real blocks stay far below.
constexpr int largestChunkSize = 1 << 20;
} // namespace

//==================================================================================================
// Construction

VesmerReverbAudioProcessor::VesmerReverbAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "VESMER_REVERB_PARAMETERS", createParameterLayout())
{
    for (auto& padlock : padlocks)
        padlock.store (false);

    for (int k = 0; k < 2; ++k)
        oversamplers[k] = std::make_unique<juce::dsp::Oversampling<float>> (
            2, static_cast<size_t> (k + 1), juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);

    for (int i = 0; i < numHostParameters; ++i)
    {
        auto* parameter = apvts.getParameter (hostParameterIds[(size_t) i]);
        jassert (parameter != nullptr);
        auto& cached = cachedParameters[(size_t) i];
        cached.value = apvts.getRawParameterValue (hostParameterIds[(size_t) i]);
        const auto& range = parameter->getNormalisableRange();
        cached.start = range.start;
        cached.end = range.end;
        cached.fallback = range.convertFrom0to1 (parameter->getDefaultValue());
    }

    installFactoryPresets();
    scanUserPresets();
    scanFxPresets();

    currentProgram = 0;
    currentPresetName = "Vesmer Hall";
    applyFactoryProgram (apvts, padlocks, stateChangeCounter, factoryPrograms[0]);

    apvts.addParameterListener ("oversampling", &oversamplingListener);
    startTimer (100);
}

VesmerReverbAudioProcessor::~VesmerReverbAudioProcessor()
{
    stopTimer();
    apvts.removeParameterListener ("oversampling", &oversamplingListener);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VesmerReverbAudioProcessor();
}

//==================================================================================================
// Host interface

const juce::String VesmerReverbAudioProcessor::getName() const { return "Vesmer Reverb"; }

double VesmerReverbAudioProcessor::getTailLengthSeconds() const { return 25.0; }

juce::AudioProcessorEditor* VesmerReverbAudioProcessor::createEditor()
{
    return new VesmerReverbAudioProcessorEditor (*this);
}

bool VesmerReverbAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    return (out == stereo && (in == stereo || in == mono)) || (in == mono && out == mono);
}

void VesmerReverbAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    noteHostThread();

    // Until a preparation succeeds the callback puts out silence. JUCE gives prepareToPlay no way
    // to report a failure, so a rate above the highest served, or memory the system cannot give,
    // leaves the plug-in silent rather than letting an allocation failure escape into the host.
    prepared = false;
    if (std::isfinite (sampleRate) && sampleRate > maxSampleRate)
        return;
    currentSampleRate = std::isfinite (sampleRate) ? std::max (sampleRate, minSampleRate) : 48000.0;
    {
        const auto engineBytes = static_cast<std::size_t> (engineBytesPerHertz * 4.0 * currentSampleRate);
        const std::unique_ptr<std::byte[]> probe (new (std::nothrow) std::byte[engineBytes]);
        if (probe == nullptr)
            return;
    }
    maxChunkSize = std::max (4096, std::min (largestChunkSize / 4, std::max (samplesPerBlock, 0)) * 4);

    for (auto& os : oversamplers)
    {
        os->initProcessing (static_cast<size_t> (maxChunkSize));
        os->reset();
    }

    monoScratchBuffer.setSize (2, maxChunkSize);
    monoScratchBuffer.clear();

    engine.prepare (4.0 * currentSampleRate);
    oversamplingIndex = readIndex (ParamIndex::oversampling, 0, 2);
    engine.setSampleRate (static_cast<double> (1 << oversamplingIndex) * currentSampleRate);
    limiterGain = 1.0f;
    limiterRelease = 1.0f - std::exp (-1.0f / (0.05f * static_cast<float> (currentSampleRate)));
    prepared = true;

    timerCallback();
}

void VesmerReverbAudioProcessor::noteHostThread() noexcept
{
    hostThread.store (std::this_thread::get_id());
}

void VesmerReverbAudioProcessor::timerCallback()
{
    // Where the host calls from the message thread (as on Linux while an editor is open), a
    // change of the oversampling choice made by automation reaches the host within a tick.
    reportLatencyOnHostThread();
}

void VesmerReverbAudioProcessor::reportLatencyOnHostThread()
{
    if (hostThread.load() != std::this_thread::get_id())
        return;

    // Reads the parameter rather than oversamplingIndex so the host hears of a new latency even
    // before the next audio block switches the engine over.
    const int k = readIndex (ParamIndex::oversampling, 0, 2);
    const int latency = k == 0 ? 0 : juce::roundToInt (oversamplers[k - 1]->getLatencyInSamples());
    setLatencySamples (latency);
}

// JUCE's VST3 wrapper answers a program change by having the host read every value and the
// program number again, at once and in one go, rather than value by value.
void VesmerReverbAudioProcessor::reportProgramChange()
{
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

//==================================================================================================
// Host programs

int VesmerReverbAudioProcessor::getNumPrograms()
{
    return numFactoryPrograms + static_cast<int> (userPresets.size());
}

int VesmerReverbAudioProcessor::getCurrentProgram()
{
    return currentProgram < 0 ? 0 : currentProgram;
}

// Applied within the call, on the caller's thread: the host's (through the wrapper's program
// parameter) or the editor's. The host hears of the change as a whole (reportProgramChange).
void VesmerReverbAudioProcessor::setCurrentProgram (int index)
{
    if (index < 0)
        return;

    if (index < numFactoryPrograms)
    {
        noteHostThread();
        currentProgram = index;
        currentPresetName = factoryPrograms[(size_t) index].name;
        applyFactoryProgram (apvts, padlocks, stateChangeCounter, factoryPrograms[(size_t) index]);
        reportProgramChange();
        reportLatencyOnHostThread();
        return;
    }

    // The list holds names only: the file is read now, and one that fails changes nothing.
    const auto k = static_cast<size_t> (index - numFactoryPrograms);
    const auto state = k < userPresets.size() ? readPresetState (userPresets[k].file, apvts) : juce::ValueTree();
    if (! state.isValid())
        return;
    noteHostThread();
    currentProgram = index;
    replaceWholeState (state);
    currentPresetName = "User: " + userPresets[k].name;
    reportProgramChange();
    reportLatencyOnHostThread();
}

const juce::String VesmerReverbAudioProcessor::getProgramName (int index)
{
    if (index >= 0 && index < numFactoryPrograms)
        return factoryPrograms[(size_t) index].name;
    const auto k = static_cast<size_t> (index - numFactoryPrograms);
    if (index >= numFactoryPrograms && k < userPresets.size())
        return userPresets[k].name;
    return {};
}

//==================================================================================================
// Host state

void VesmerReverbAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeHostState (apvts, currentProgram, destData);
}

void VesmerReverbAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreHostState (data, sizeInBytes);
}

bool VesmerReverbAudioProcessor::restoreHostState (const void* data, int sizeInBytes)
{
    noteHostThread();
    int storedProgram = currentProgram;
    if (! loadHostState (apvts, stateChangeCounter, data, sizeInBytes, getNumPrograms(), storedProgram))
        return false;

    // The saved program number comes back as the host's program, without applying that program:
    // the parameters are the state's own.
    if (storedProgram >= 0)
    {
        currentProgram = storedProgram;
        currentPresetName = storedProgram < numFactoryPrograms ? juce::String (factoryPrograms[(size_t) storedProgram].name)
                                                               : "User: " + getProgramName (storedProgram);
    }
    releaseAuxMixPadlockAfterRestore (apvts, padlocks, auxTrackDetected, hostStateRestored);
    hostStateRestored = true;
    // The wrapper reads the restored values back into its controller itself.
    reportLatencyOnHostThread();
    return true;
}

// The wrapper calls this within the host's own call, on its thread; an aux track's values are
// reported as a whole, like a program's, so none of them can reach the host after a state it
// restores next.
void VesmerReverbAudioProcessor::updateTrackProperties (const TrackProperties& properties)
{
    const bool detectedBefore = auxTrackDetected;
    handleTrackName (apvts, padlocks, auxTrackDetected, hostStateRestored, trackNameText (properties.name));
    if (auxTrackDetected != detectedBefore)
        reportProgramChange();
}

//==================================================================================================
// Audio callback

float VesmerReverbAudioProcessor::readParameter (int index) const noexcept
{
    const auto& p = cachedParameters[(size_t) index];
    const float v = p.value->load (std::memory_order_relaxed);
    return std::isfinite (v) ? std::clamp (v, p.start, p.end) : p.fallback;
}

int VesmerReverbAudioProcessor::readIndex (int index, int lo, int hi) const noexcept
{
    // readParameter is finite and bounded, so the conversion is always defined.
    return std::clamp (static_cast<int> (readParameter (index)), lo, hi);
}

bool VesmerReverbAudioProcessor::readSwitch (int index) const noexcept
{
    return readParameter (index) > 0.5f;
}

void VesmerReverbAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
        return;

    // Hosts may process before activating (VST3 allows setupProcessing then process without
    // setActive); nothing is sized yet, so the output is silence.
    if (! prepared)
    {
        buffer.clear();
        return;
    }

    if (numSamples <= maxChunkSize)
    {
        processChunk (buffer);
        return;
    }

    // Longer blocks than prepared for: work through views of the host's memory, never copies.
    for (int start = 0; start < numSamples; start += maxChunkSize)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), numChannels, start,
                                        std::min (maxChunkSize, numSamples - start));
        processChunk (chunk);
    }
}

// One chunk, in the order the sound flows: the host's channels to a working pair, clean input,
// the engine (oversampled or not), the safety limiter, then what the editor and gain match read.
void VesmerReverbAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    float* left = nullptr;
    float* right = nullptr;
    if (! workingPair (buffer, left, right))
        return;

    const float inputRms = cleanInput (left, right, n);
    const double bpm = readHostTempo();

    // Output gain: the engine applies it; the limiter measures as if it were 0 dB.
    const float gainDb = readParameter (ParamIndex::gain);
    if (! vesmer::exactlyEqual (gainDb, outputGainDb))
    {
        outputGainDb = gainDb;
        outputGainFactor = gainDb > -96.0f ? std::pow (10.0f, 0.05f * gainDb) : 0.0f;
    }
    const float linearGain = outputGainFactor;

    applyFxSlotSettings();
    followOversampling();

    // One snapshot per chunk: every engine call of the chunk gets the same values.
    runEngine (left, right, n, readEngineArgs (bpm, linearGain));

    const float outputRms = limitOutput (left, right, n, linearGain);
    followLoudness (inputRms, outputRms, n);

    if (buffer.getNumChannels() == 1)
    {
        float* out = buffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            out[i] = (left[i] + right[i]) * 0.5f;
    }

    publishReadouts();
}

// Fixes up the buses (a mono input feeds both sides; unused outputs are silent) and points left and
// right at the pair to process: the host's first two channels, or the scratch copy of a mono-only
// buffer. False when there is nothing to process.
bool VesmerReverbAudioProcessor::workingPair (juce::AudioBuffer<float>& buffer, float*& left, float*& right) noexcept
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    if (n < 1 || outs < 1 || channels < 1)
        return false;

    if (ins == 1 && outs >= 2 && channels >= 2)
    {
        buffer.copyFrom (1, 0, buffer, 0, 0, n);
        for (int ch = 2; ch < std::min (outs, channels); ++ch)
            buffer.clear (ch, 0, n);
    }
    else
    {
        for (int ch = std::max (ins, 0); ch < std::min (outs, channels); ++ch)
            buffer.clear (ch, 0, n);
    }

    if (channels == 1)
    {
        if (monoScratchBuffer.getNumChannels() < 2 || monoScratchBuffer.getNumSamples() < n)
            return false;
        left = monoScratchBuffer.getWritePointer (0);
        right = monoScratchBuffer.getWritePointer (1);
        juce::FloatVectorOperations::copy (left, buffer.getReadPointer (0), n);
        juce::FloatVectorOperations::copy (right, buffer.getReadPointer (0), n);
    }
    else
    {
        left = buffer.getWritePointer (0);
        right = buffer.getWritePointer (1);
    }
    return true;
}

// Non-finite input samples become silence; returns the input's loudness for gain match.
float VesmerReverbAudioProcessor::cleanInput (float* left, float* right, int n) noexcept
{
    double inSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        if (! std::isfinite (left[i]))
            left[i] = 0.0f;
        if (! std::isfinite (right[i]))
            right[i] = 0.0f;
        inSum += (static_cast<double> (left[i]) * left[i] + static_cast<double> (right[i]) * right[i]) * 0.5;
    }
    return static_cast<float> (std::sqrt (inSum / n));
}

// The host's tempo where it gives a usable one, published for the editor.
double VesmerReverbAudioProcessor::readHostTempo() noexcept
{
    double bpm = defaultBpm;
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto hostTempo = position->getBpm())
                if (std::isfinite (*hostTempo))
                    bpm = std::clamp (*hostTempo, 20.0, 400.0);
    hostBpm.store (static_cast<float> (bpm));
    return bpm;
}

// Oversampling follows its parameter at chunk boundaries.
void VesmerReverbAudioProcessor::followOversampling() noexcept
{
    const int requestedOversampling = readIndex (ParamIndex::oversampling, 0, 2);
    if (requestedOversampling == oversamplingIndex)
        return;
    oversamplingIndex = requestedOversampling;
    if (oversamplingIndex > 0)
        oversamplers[oversamplingIndex - 1]->reset();
    engine.setSampleRate (static_cast<double> (1 << oversamplingIndex) * currentSampleRate);
    engine.needsReinitialise = true;
}

void VesmerReverbAudioProcessor::runEngine (float* left, float* right, int n, const EngineProcessArgs& args)
{
    if (oversamplingIndex == 0)
    {
        processEngine (engine, left, right, n, args);
        return;
    }

    auto& os = *oversamplers[oversamplingIndex - 1];
    float* pair[2] { left, right };
    for (int start = 0; start < n; start += maxChunkSize)
    {
        const int m = std::min (maxChunkSize, n - start);
        juce::dsp::AudioBlock<float> block (pair, 2, static_cast<size_t> (start), static_cast<size_t> (m));
        auto up = os.processSamplesUp (block);
        processEngine (engine, up.getChannelPointer (0), up.getChannelPointer (1), static_cast<int> (up.getNumSamples()), args);
        os.processSamplesDown (block);
    }
}

// Safety limiter at the host rate. It measures the output as if the gain were 0 dB and returns that
// loudness for gain match. A non-finite output sample is silenced and has the engine start afresh.
float VesmerReverbAudioProcessor::limitOutput (float* left, float* right, int n, float linearGain) noexcept
{
    const float release = limiterRelease;
    const float inverseGain = 1.0f / std::max (linearGain, 0.001f);
    bool metNonFinite = false;
    double outSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        float l = left[i];
        float r = right[i];
        if (! std::isfinite (l) || ! std::isfinite (r))
        {
            l = r = 0.0f;
            limiterGain = 1.0f;
            metNonFinite = true;
        }

        const double ql = static_cast<double> (l * inverseGain);
        const double qr = static_cast<double> (r * inverseGain);
        outSum += (ql * ql + qr * qr) * 0.5;

        const float peak = std::max (std::abs (l), std::abs (r));
        const float target = peak > limiterCeiling ? limiterCeiling / peak : 1.0f;
        if (limiterGain > target)
            limiterGain = target;
        else
            limiterGain += (target - limiterGain) * release;

        left[i] = std::clamp (l * limiterGain, -1.0f, 1.0f);
        right[i] = std::clamp (r * limiterGain, -1.0f, 1.0f);
    }

    if (metNonFinite)
    {
        engine.needsReinitialise = true;
        if (oversamplingIndex > 0)
            oversamplers[oversamplingIndex - 1]->reset();
    }
    return static_cast<float> (std::sqrt (outSum / n));
}

// Smoothed loudness for gain match, only while there is signal to measure.
void VesmerReverbAudioProcessor::followLoudness (float inputRms, float outputRms, int n) noexcept
{
    if (! (inputRms > 0.0005f && outputRms > 0.0002f))
        return;
    const float c = 1.0f - std::exp (-static_cast<float> (n) / (0.25f * static_cast<float> (currentSampleRate)));
    const float storedIn = smoothedInputRms.load();
    smoothedInputRms.store (storedIn <= 0.0005f ? inputRms : storedIn + (inputRms - storedIn) * c);
    const float storedOut = smoothedOutputRms.load();
    smoothedOutputRms.store (storedOut <= 0.0002f ? outputRms : storedOut + (outputRms - storedOut) * c);
}

// Meters and LFO positions for the editor.
void VesmerReverbAudioProcessor::publishReadouts() noexcept
{
    for (int s = 0; s < 2; ++s)
    {
        gateOpenAmount[s].store (engine.gateOpenMeter[s]);
        engine.gateOpenMeter[s] = 0.0f;

        const auto& slot = engine.fxSlots[s];
        auto& published = publishedLfo[s];
        published.phase.store (static_cast<float> (slot.lfoPhase));
        published.beatPhase.store (static_cast<float> (slot.lfoBeatPhase));
        for (int k = 0; k < 3; ++k)
            published.outputs[k].store (static_cast<float> (slot.lfoOutputs[(size_t) k]));
        published.cycleSeed.store (static_cast<float> (slot.lfoCycleSeed));
    }

    lastBlockTimeMs.store (juce::Time::getMillisecondCounter());
}

// Ring modulator, style and placement settings of both FX slots, which the engine reads as members.
void VesmerReverbAudioProcessor::applyFxSlotSettings() noexcept
{
    using namespace ParamIndex;

    const int ringIds[2][4] { { fxRingPitch, fxRingKey, fxRingBloom, fxRingGlide },
                              { fx2RingPitch, fx2RingKey, fx2RingBloom, fx2RingGlide } };
    for (int s = 0; s < 2; ++s)
    {
        auto& slot = engine.fxSlots[s];
        slot.ringPitchMode = readIndex (ringIds[s][0], 0, 4);
        slot.ringKey = readIndex (ringIds[s][1], 0, 11);
        slot.ringBloom = static_cast<float> (readIndex (ringIds[s][2], 0, 4)) * 0.25f;
        const int glide = readIndex (ringIds[s][3], 0, 4);
        if (glide != slot.ringGlide)
        {
            slot.ringGlide = glide;
            slot.ringGlideSamples = std::max (1, static_cast<int> (std::lround (ringGlideSeconds[glide] * slot.sampleRate)));
            slot.ringFineGlideSamples = std::max (1, static_cast<int> (std::lround (slot.sampleRate * 0.005)));
        }
    }

    for (int s = 0; s < 2; ++s)
    {
        const int base = fxFilterStyle + s * numFxStyleRows;
        auto& slot = engine.fxSlots[s];
        slot.filterStyle = readIndex (base + 0, 0, fxStyleCounts[0] - 1);
        slot.flangerStyle = readIndex (base + 1, 0, fxStyleCounts[1] - 1);
        slot.chorusStyle = readIndex (base + 2, 0, fxStyleCounts[2] - 1);
        slot.phaserStyle = readIndex (base + 3, 0, fxStyleCounts[3] - 1);
        engine.gateStyle[s] = readIndex (base + 4, 0, fxStyleCounts[4] - 1);
    }

    engine.fxTarget[0] = readIndex (fxTarget, 0, 2);
    engine.fxTarget[1] = readIndex (fx2Target, 0, 2);
}

// Every parameter in engine units, the tempo-synced times worked out at `bpm`.
EngineProcessArgs VesmerReverbAudioProcessor::readEngineArgs (double bpm, float linearGain) const noexcept
{
    using namespace ParamIndex;

    const int algorithm = algorithmIndex (readParameter (algo), readParameter (algoBank));
    const int position = readIndex (charMode, 1, 3) - 1;

    float preDelayMs = readParameter (preDelay);
    if (readSwitch (syncPreDelay))
        preDelayMs = static_cast<float> (60000.0 / bpm * preDelayDivisionBeats[readIndex (preDelayDiv, 0, 7)]);

    float decayKnob = readParameter (decay);
    if (readSwitch (syncDecay))
        decayKnob = decaySecondsToKnob (static_cast<float> (60.0 / bpm * decayDivisionBeats[readIndex (decayDiv, 0, 7)]),
                                        algorithm, position);

    EngineProcessArgs args;
    args.algorithm = algorithm;
    args.position = position;
    args.dryLevel = readParameter (dryLevel) / 100.0f;
    args.reverbLevel = readParameter (reverbLevel) / 100.0f;
    args.fxDepth = readParameter (fxDepth) / 100.0f;
    args.decay = decayKnob;
    args.preDelay = preDelayMs;
    args.early = readParameter (early) / 100.0f;
    args.late = readParameter (late) / 100.0f;
    args.lpHz = readParameter (lpHz);
    args.hpHz = readParameter (hpHz);
    args.preampModel = readIndex (preampModel, 0, (int) preampModelNames.size() - 1);
    args.preampDrive = readParameter (preampDrive) / 100.0f;
    args.dualMono = readSwitch (dualMono);
    args.width = readParameter (width) / 100.0f;
    args.gain = linearGain;
    args.fxEnabled = readSwitch (fxEnabled);
    args.fxType = readIndex (fxType, 0, (int) fxTypeNames.size() - 1);
    args.fxLfoSync = readSwitch (fxLfoSync);
    args.fxLfoDiv = readIndex (fxLfoDiv, 0, (int) lfoClockDivisionNames.size() - 1);
    args.fxLfoWave = readIndex (fxLfoWave, 0, numLfoWaveShapes - 1);
    args.bpm = bpm;
    args.ducking = readParameter (ducking) / 100.0f;
    args.panX = readParameter (panX) / 100.0f;
    args.panY = readParameter (panY) / 100.0f;
    args.panZ = readParameter (panZ) / 100.0f;
    args.fxFeedback = readParameter (fxFeedback) / 100.0f;
    args.fxTune = readParameter (fxTune) / 100.0f;
    args.fxMod = readParameter (fxMod) / 100.0f;
    args.fxTone = readParameter (fxTone) / 100.0f;
    args.duckThresh = readParameter (duckThresh);
    args.duckRange = readParameter (duckRange);
    args.duckRelease = readParameter (duckRelease);
    args.algoMod1 = readParameter (algoMod1) / 100.0f;
    args.algoMod2 = readParameter (algoMod2) / 100.0f;
    args.algoMod3 = readParameter (algoMod3) / 100.0f;
    args.panReverbOnly = readSwitch (panReverbOnly);
    args.panDryOnly = readSwitch (panDryOnly);
    args.fx2Enabled = readSwitch (fx2Enabled);
    args.fx2Type = readIndex (fx2Type, 0, (int) fxTypeNames.size() - 1);
    args.fx2LfoSync = readSwitch (fx2LfoSync);
    args.fx2LfoDiv = readIndex (fx2LfoDiv, 0, (int) lfoClockDivisionNames.size() - 1);
    args.fx2LfoWave = readIndex (fx2LfoWave, 0, numLfoWaveShapes - 1);
    args.fx2Depth = readParameter (fx2Depth) / 100.0f;
    args.fx2Feedback = readParameter (fx2Feedback) / 100.0f;
    args.fx2Tune = readParameter (fx2Tune) / 100.0f;
    args.fx2Mod = readParameter (fx2Mod) / 100.0f;
    args.fx2Tone = readParameter (fx2Tone) / 100.0f;
    args.fxParallel = readSwitch (fxParallel);
    return args;
}
