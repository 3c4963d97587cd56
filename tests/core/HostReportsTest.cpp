#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

// What the processor tells its host (JUCE's wrapper listens as an AudioProcessorListener): a
// changed program as one report, and latency only from the thread the host calls on.
namespace
{
using namespace coretest;

struct HostEar : juce::AudioProcessorListener
{
    explicit HostEar (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEar() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        programReports += details.programChanged ? 1 : 0;
        latencyReports += details.latencyChanged ? 1 : 0;
    }

    juce::AudioProcessor& processor;
    int programReports = 0;
    int latencyReports = 0;
};

TEST (HostReports, EveryProgramChangeIsReportedOnceAsAWhole)
{
    VesmerReverbAudioProcessor p;
    const auto presetFile = userPresetFolder().getChildFile ("Host Report.vqrpreset");
    ASSERT_TRUE (p.saveUserPreset (presetFile));
    p.scanUserPresets();
    ASSERT_FALSE (p.userPresets.empty());

    juce::AudioProcessor::TrackProperties plainTrack, auxTrack;
    plainTrack.name = "Vocals";
    auxTrack.name = "Reverb Return";

    struct Step
    {
        const char* what;
        std::function<void (VesmerReverbAudioProcessor&)> act;
        int reports;
    };
    const Step steps[] {
        { "a factory program", [] (auto& q) { q.setCurrentProgram (17); }, 1 },
        { "a user program", [] (auto& q) { q.setCurrentProgram (VesmerReverbAudioProcessor::numFactoryPrograms); }, 1 },
        { "a program out of range", [] (auto& q) { q.setCurrentProgram (q.getNumPrograms()); }, 0 },
        { "a negative program", [] (auto& q) { q.setCurrentProgram (-1); }, 0 },
        { "a preset file", [&] (auto& q) { q.loadPresetFile (presetFile); }, 1 },
        { "a dice roll", [] (auto& q) { q.rollDiceWithSeed (20, 5u); }, 1 },
        { "a plain track name", [&] (auto& q) { q.updateTrackProperties (plainTrack); }, 0 },
        { "an aux track's name", [&] (auto& q) { q.updateTrackProperties (auxTrack); }, 1 },
        { "the aux track's name again", [&] (auto& q) { q.updateTrackProperties (auxTrack); }, 0 },
    };
    for (const auto& step : steps)
    {
        HostEar ear (p);
        step.act (p);
        EXPECT_EQ (ear.programReports, step.reports) << step.what;
    }
}

TEST (HostReports, LatencyReachesTheHostOnlyFromItsOwnThread)
{
    VesmerReverbAudioProcessor p;
    p.prepareToPlay (48000.0, 512); // the host's thread: this one
    ASSERT_EQ (p.getLatencySamples(), 0);
    HostEar ear (p);

    // Automation on another thread (an audio thread) is not reported from there...
    std::thread ([&] { setPlain (p, "oversampling", 2.0f); }).join();
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (ear.latencyReports, 0);

    // ...but at the host's next call on its own thread.
    p.prepareToPlay (48000.0, 512);
    const int fourTimes = p.getLatencySamples();
    EXPECT_GT (fourTimes, 0);
    EXPECT_EQ (ear.latencyReports, 1);

    // A change the host makes on its thread is reported within the call.
    setPlain (p, "oversampling", 1.0f);
    EXPECT_GT (p.getLatencySamples(), 0);
    EXPECT_NE (p.getLatencySamples(), fourTimes);
    EXPECT_EQ (ear.latencyReports, 2);
}
} // namespace
