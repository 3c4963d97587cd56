#pragma once

#include "presets/FxPresets.h"
#include "ParameterLayout.h"
#include "presets/PresetFolders.h"
#include "presets/PresetLibrary.h"
#include "EngineProcessArgs.h"
#include "ReverbEngine.h"
#include "state/FiniteParameterGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

// What the audio thread publishes of one FX slot's LFO after every block, for the editor.
struct PublishedLfoState
{
    std::atomic<float> phase { 0.0f };
    std::atomic<float> beatPhase { 0.0f };
    std::atomic<float> outputs[3] { 0.0f, 0.0f, 0.0f };
    std::atomic<float> cycleSeed { 0.0f };
};

class VesmerReverbAudioProcessor : public juce::AudioProcessor,
                                   private juce::Timer
{
public:
    static constexpr int numFactoryPrograms = ::numFactoryPrograms;
    static constexpr int numPadlocks = numPadlockGroups;

    VesmerReverbAudioProcessor();
    ~VesmerReverbAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================================
    // Host interface
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The double-precision overload stays JUCE's: hosts get 32-bit processing only.
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // setStateInformation, telling whether the state was taken (false: refused, nothing changed).
    bool restoreHostState (const void* data, int sizeInBytes);
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================================
    // Undo, memory slots, dice and gain match (message thread; UndoAndSlots.cpp, Dice.cpp,
    // GainMatch.cpp).
    void takeUndoSnapshot();
    bool undoLastChange();
    void storeMemorySlot (int slot);
    bool recallMemorySlot (int slot);
    void rollDice (int die);
    void rollDiceWithSeed (int die, std::uint32_t seed); // the same roll from a given seed, repeatable
    float estimateGainMatch();
    void applyGainMatch (bool withGesture);

    //==============================================================================================
    // Instance state shared with the editor (message thread unless atomic).
    std::atomic<bool> padlocks[numPadlocks] {};
    bool diceFxTipShown = false;
    PresetList userPresets;              // host programs 122 and up, listed by file name
    juce::String currentPresetName { "Vesmer Hall" };
    PresetList fxPresets;                // FX preset indices 47 and up
    int loadedFxPresetIndex[2] { -1, -1 };
    int loadedFxPresetStamp[2] { -1, -1 };
    std::atomic<int> stateChangeCounter { 0 };
    juce::ValueTree memorySlotStates[3];
    bool memorySlotUsed[3] {};
    juce::String memorySlotNames[3];
    int currentMemorySlot = -1;
    juce::ValueTree undoState;
    juce::String undoName;
    bool undoAvailable = false;

    juce::AudioProcessorValueTreeState apvts;

    //==============================================================================================
    // Replaces the whole parameter state by a stored tree (migrated and made safe first) and
    // bumps stateChangeCounter. Padlocks are not consulted.
    void replaceWholeState (const juce::ValueTree& stored);

    // Preset files (message thread)
    void installFactoryPresets();
    void scanUserPresets();
    // A failed save returns false and, when asked, says why (the system's words).
    bool saveUserPreset (const juce::File& file, juce::String* failure = nullptr);
    bool loadPresetFile (const juce::File& file);

    // FX presets for one slot (0 = FX 1, 1 = FX 2; message thread)
    FxSlotValues captureFxSlot (int slot) const;
    void scanFxPresets();
    juce::String fxPresetName (int index) const;
    int findMatchingFxPreset (int slot) const;
    void applyFxPreset (int slot, const FxSlotValues& values);
    void loadFxPreset (int slot, int index);
    juce::String fxSlotDisplayName (int slot, int* indexOut);
    bool saveFxPreset (int slot, const juce::File& file, juce::String* failure = nullptr);

    // Published by the audio thread after every processed chunk.
    std::atomic<float> hostBpm { 120.0f };
    PublishedLfoState publishedLfo[2];
    std::atomic<float> gateOpenAmount[2] { 0.0f, 0.0f };
    std::atomic<juce::uint32> lastBlockTimeMs { 0 };
    std::atomic<float> smoothedInputRms { 0.0f };
    std::atomic<float> smoothedOutputRms { 0.0f };

    std::atomic<bool> autoGainMatch { false };

private:
    // The preset lists are views of listings shared by every instance (PresetLibrary.h); a list
    // is made anew only when its folder changed, or after a write of our own when `relist` is set.
    void refreshUserPresets (bool relist);
    void refreshFxPresets (bool relist);
    juce::SharedResourcePointer<PresetLibrary> presetLibrary;

    void timerCallback() override;
    void noteHostThread() noexcept;
    void reportLatencyOnHostThread();
    void reportProgramChange();
    void rollDiceValues (int die, std::uint32_t seed);
    void processChunk (juce::AudioBuffer<float>& buffer);
    bool workingPair (juce::AudioBuffer<float>& buffer, float*& left, float*& right) noexcept;
    static float cleanInput (float* left, float* right, int n) noexcept;
    double readHostTempo() noexcept;
    void followOversampling() noexcept;
    void runEngine (float* left, float* right, int n, const EngineProcessArgs& args);
    float limitOutput (float* left, float* right, int n, float linearGain) noexcept;
    void followLoudness (float inputRms, float outputRms, int n) noexcept;
    void publishReadouts() noexcept;
    void applyFxSlotSettings() noexcept;
    EngineProcessArgs readEngineArgs (double bpm, float linearGain) const noexcept;

    // A parameter as the audio thread reads it: the raw value with the range it must stay in and
    // the value that replaces anything non-finite.
    struct CachedParameter
    {
        std::atomic<float>* value = nullptr;
        float start = 0.0f;
        float end = 1.0f;
        float fallback = 0.0f;
    };

    float readParameter (int index) const noexcept;
    int readIndex (int index, int lo, int hi) const noexcept;
    bool readSwitch (int index) const noexcept;

    ReverbEngine engine;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversamplers[2];
    juce::AudioBuffer<float> monoScratchBuffer;
    double currentSampleRate = 48000.0;
    int maxChunkSize = 4096;
    int oversamplingIndex = 0;
    int currentProgram = 0;
    float limiterGain = 1.0f;
    float limiterRelease = 0.0f;  // the limiter's 50 ms release per sample, set with the rate
    // The output gain's last value in dB and as a factor: worked out again only when it changes.
    float outputGainDb = 0.0f;
    float outputGainFactor = 1.0f;
    bool prepared = false; // set by a successful prepareToPlay; audio is silent until then
    bool hostStateRestored = false;
    bool auxTrackDetected = false;

    std::array<CachedParameter, numHostParameters> cachedParameters {};

    // The thread the host makes its calls on (preparation, state, programs). Latency reaches the
    // wrapper only from there: on Linux the plug-in's own message thread is not the host's unless
    // an editor is open, and the wrapper's latency report is not safe from a second thread.
    std::atomic<std::thread::id> hostThread {};

    // Reports a new oversampling latency at once when the host, or the editor on the host's
    // thread, changes the choice.
    struct OversamplingListener : juce::AudioProcessorValueTreeState::Listener
    {
        explicit OversamplingListener (VesmerReverbAudioProcessor& p) : owner (p) {}
        void parameterChanged (const juce::String&, float) override { owner.reportLatencyOnHostThread(); }
        VesmerReverbAudioProcessor& owner;
    };
    OversamplingListener oversamplingListener { *this };

    // After apvts, so that it is the parameters' last listener and acts first.
    FiniteParameterGuard finiteParameterGuard { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VesmerReverbAudioProcessor)
};
