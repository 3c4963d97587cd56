#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// How the plug-in's own parameter changes reach the host. JUCE's VST3 wrapper tells the host
// about a change at once (through the host's component handler, as for the editor's edits) only
// when the change is made on the plug-in's message thread. Made on any other thread, it is queued
// and reported with a later process call, or not at all while the wrapper is applying a host
// write. On Linux the plug-in's message thread is JUCE's own, so a host calling from its thread
// would see changes made in that call late, after its own newer edits or a restored state.

// Runs job on the message thread and waits for it; runs it at once when called there or when
// there is no message loop. Should the message thread not take the job within a few seconds
// (it may itself be waiting on the caller's host), the job runs on the calling thread instead.
void runOnMessageThreadAndWait (std::function<void()> job);

// A switch rounds an in-between value a host writes (see SwitchParameter); the host still shows
// what it wrote. This reports the rounded value back from the message thread. Listener calls
// come from any thread, the audio thread included, and only set flags.
class RoundedSwitchEcho : private juce::AudioProcessorParameter::Listener
{
public:
    explicit RoundedSwitchEcho (juce::AudioProcessor& processor);
    ~RoundedSwitchEcho() override;

    // Message thread: tells the host the value of every switch rounded since the last call.
    void flush();

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    std::vector<juce::AudioProcessorParameter*> switches; // by parameter index; null for others
    std::unique_ptr<std::atomic<bool>[]> rounded;
    std::atomic<bool> anyRounded { false };
};

// After a host restores a state, it may still hold values the plug-in reported just before, and
// send them back later: a program the host selected first (some hosts do that on every session
// load), or the aux-track switch (whose track name can arrive before the state). The wrapper
// tells the host nothing while it restores. So the restored values are set once more and reported
// from the message thread right after the restore, and the saved state has the last word.
class RestoredStateEcho : private juce::AsyncUpdater
{
public:
    explicit RestoredStateEcho (juce::AudioProcessor& processor);
    ~RestoredStateEcho() override;

    // Any thread: takes the values the parameters now hold and schedules their report.
    void stateRestored();

    // Brackets the processor's own restore: the wrapper drops every report made while it is
    // restoring, so the report waits until the restore has returned.
    struct RestoreScope
    {
        explicit RestoreScope (RestoredStateEcho& e) : echo (e) { ++echo.restoresInProgress; }
        ~RestoreScope() { --echo.restoresInProgress; }
        RestoredStateEcho& echo;
    };

private:
    void handleAsyncUpdate() override;

    std::atomic<int> restoresInProgress { 0 };

    juce::Array<juce::AudioProcessorParameter*> parameters;
    std::unique_ptr<std::atomic<float>[]> restored;
};
