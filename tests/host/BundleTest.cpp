/*
 * Loads the built VST3 bundle through JUCE's hosting and checks what a host gets from it: its
 * description, channel layouts, parameter list, tail, latency and audio output. Each test works on
 * its own description or instance, so no plug-in state carries over from one to the next. What
 * they share is the table of expected parameters, which fixes names, default texts and order, and
 * also tells the automation test how many parameters it may move. Audio follows the host's order:
 * prepare, process blocks, release. The latency test also runs the message loop, which relies on
 * the JUCE initialiser in the test program's main.
 */
#include "Bundle.h"
#include "LayoutChecks.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace hosttest;

namespace
{
// Title and the host's text at the default value, for each of the plug-in's own parameters in order.
struct ExpectedParameter
{
    const char* title;
    const char* defaultText;
};

// The position in this table is the host's parameter index, so an entry added, removed or moved
// here must match the same change in the plug-in. The table's length, 77, also serves as the count
// of the plug-in's own parameters. Both strings are read as UTF-8 when compared.
const ExpectedParameter expectedParameters[] {
    { "Algorithm", "2. Notre Taj of Chartres" },
    { "Algorithm Bank (Nova 12-22)", "Off" },
    { "Character Position", "2" },
    { "Mix (Legacy)", "44.0" },
    { "Dry Level", "100.0" },
    { "Reverb Level", "88.0" },
    { "Algo Macro 1", "50.0" },
    { "Algo Macro 2", "50.0" },
    { "Algo Macro 3", "50.0" },
    { "Ducking", "0.0" },
    { "Ducker Threshold", "-18.9" },
    { "Ducker Range", "18.0" },
    { "Ducker Release", "115" },
    { "Decay", "9.86" },
    { "Pre-Delay", "11.0" },
    { "Early Reflections", "71.0" },
    { "Late Reflections", "71.0" },
    { "LowPass 6dB", "11111" },
    { "HighPass 6dB", "111" },
    { "3D Pan Left/Right", "0.0" },
    { "3D Pan Front/Back", "0.0" },
    { "3D Pan Up/Down", "0.0" },
    { "3D Pan Reverb Only", "Off" },
    { "Pan Dry Only", "Off" },
    { "Stereo Preamp", "1. Morvo Vesmer Console Bus" },
    { "Preamp Drive", "33.0" },
    { "Dual Mono", "Off" },
    { "Sync Pre-Delay", "Off" },
    { "Pre-Delay Division", "1/64 (Default)" },
    { "Sync Decay", "Off" },
    { "Decay Division", "1 Bar (Default)" },
    { "Stereo Width", "111.0" },
    { "Output Gain", "0.0" },
    { "FX 1 On/Off", "Off" },
    { "FX 1 Effect", "1. Vesmer Vortex Ping-Pong" },
    { "FX 1 BPM LFO Sync", "On" },
    { "FX 1 LFO Clock Div", "1 Bar (Default)" },
    { "FX 1 LFO Wave Shape", "18. QEL Rounded Vesmer Ratio (1.618)" },
    { "FX 1 Level / Depth", "38.2" },
    { "Retired (was FX Only)", "Off" },
    { "FX 1 Feedback / Resonance", "50.0" },
    { "FX 1 Time / Tune", "50.0" },
    { "FX 1 Mod / Stereo", "16.0" },
    { "FX 1 Tone / Warmth", "50.0" },
    { "FX 2 On/Off", "Off" },
    { "FX 2 Effect", "9. Vesmer Qel-Chorus BBD" },
    { "FX 2 BPM LFO Sync", "On" },
    { "FX 2 LFO Clock Div", "1.618 Bars (Qel)" },
    { "FX 2 LFO Wave Shape", "18. QEL Rounded Vesmer Ratio (1.618)" },
    { "FX 2 Level / Depth", "38.2" },
    { "FX 2 Feedback / Resonance", "50.0" },
    { "FX 2 Time / Tune", "50.0" },
    { "FX 2 Mod / Stereo", "16.0" },
    { "FX 2 Tone / Warmth", "50.0" },
    { "FX Routing (Parallel)", "Off" },
    { "Oversampling", "1x (Off)" },
    { "GUI Size", "100%" },
    { "FX 1 Pitch Mode", "Follow Notes" },
    { "FX 1 Pitch Key", "A" },
    { "FX 1 Pitch Glide", "Off" },
    { "FX 1 Bloom", "Off" },
    { "FX 2 Pitch Mode", "Follow Notes" },
    { "FX 2 Pitch Key", "A" },
    { "FX 2 Pitch Glide", "Off" },
    { "FX 2 Bloom", "Off" },
    { "FX 1 Filter Style", "Dawn" },
    { "FX 1 Flanger Style", "Endless Rise" },
    { "FX 1 Chorus Style", "Vesmer Section" },
    { "FX 1 Phaser Style", "Vibe" },
    { "FX 1 Gate Style", "Classic" },
    { "FX 2 Filter Style", "Dawn" },
    { "FX 2 Flanger Style", "Endless Rise" },
    { "FX 2 Chorus Style", "Vesmer Section" },
    { "FX 2 Phaser Style", "Vibe" },
    { "FX 2 Gate Style", "Classic" },
    { "FX 1 Apply To", "Reverb" },
    { "FX 2 Apply To", "Reverb" },
};

void setOversampling (juce::AudioPluginInstance& instance, int choice)
{
    auto* param = findByTitle (instance, "Oversampling");
    ASSERT_NE (param, nullptr);
    // The host takes a normalised value, so the three choices spread over 0 to 1: choice 0 gives
    // 0.0, 1 gives 0.5 and 2 gives 1.0. Another choice added to the parameter would change the
    // divisor.
    param->setValueNotifyingHost (static_cast<float> (choice) / 2.0f);
}
} // namespace

TEST (Vst3Bundle, DescribesItselfToTheHost)
{
    // A VST3 bundle is a folder, so a missing build stops the test here and prints the path that
    // was looked for.
    ASSERT_TRUE (bundleFile().isDirectory()) << bundleFile().getFullPathName();
    auto desc = describeBundle();
    ASSERT_NE (desc, nullptr);
    EXPECT_EQ (desc->name, "Vesmer Reverb");
    EXPECT_EQ (desc->manufacturerName, "Morvo Audio");
    EXPECT_EQ (desc->version, "1.1.11");
    EXPECT_TRUE (desc->category.contains ("Fx")) << desc->category;
    EXPECT_FALSE (desc->isInstrument);
}

TEST (Vst3Bundle, InstantiatesAndProcessesStereo)
{
    auto desc = describeBundle();
    ASSERT_NE (desc, nullptr);
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*desc, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    // A new AudioBuffer holds undefined samples; without clearing it, the finite check below could
    // fail on garbage input.
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    instance->releaseResources();
}

TEST (Vst3Bundle, AcceptsStereoAndMonoLayoutsOnly)
{
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);

    testsupport::expectStereoAndMonoLayoutsOnly (*instance);
}

TEST (Vst3Bundle, ShowsTheParametersWithTheirDefaultTexts)
{
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);

    const auto& params = instance->getParameters();
    constexpr int ownParameters = (int) std::size (expectedParameters);
    // Stops the test on a wrong count (77 + 2 = 79 expected), because the loop below indexes the
    // host's list by table position.
    ASSERT_EQ (params.size(), ownParameters + 2); // the wrapper adds bypass and program

    for (int i = 0; i < ownParameters; ++i)
    {
        auto* p = params[i];
        const auto& e = expectedParameters[i];
        EXPECT_EQ (p->getName (1024), juce::String::fromUTF8 (e.title)) << i;
        // Asks for the text of the default value rather than the current one, so the result
        // doesn't depend on where the parameter stands now.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), juce::String::fromUTF8 (e.defaultText)) << e.title;
        // The retired parameter still holds its index, which keeps those after it in place, but a
        // host must not offer it for automation.
        EXPECT_EQ (p->isAutomatable(), juce::String (e.title) != "Retired (was FX Only)") << e.title;
    }
}

TEST (Vst3Bundle, ReportsTailAndOversamplingLatency)
{
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 25.0);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The new value reaches the plug-in with the next block; the plug-in reports its latency when
    // prepared again, and the host hears of the change through its message loop.
    auto prepareAndRun = [&]
    {
        instance->prepareToPlay (48000.0, 512);
        buffer.clear();
        instance->processBlock (buffer, midi);
        instance->releaseResources();
        instance->prepareToPlay (48000.0, 512);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    };

    setOversampling (*instance, 0);
    prepareAndRun();
    EXPECT_EQ (instance->getLatencySamples(), 0);

    setOversampling (*instance, 1);
    prepareAndRun();
    // Kept so that choice 2 can be shown to report a latency of its own, not merely one above
    // zero.
    const int twice = instance->getLatencySamples();
    EXPECT_GT (twice, 0);

    setOversampling (*instance, 2);
    prepareAndRun();
    EXPECT_GT (instance->getLatencySamples(), 0);
    EXPECT_NE (instance->getLatencySamples(), twice);
    // Pairs with the second prepareToPlay in prepareAndRun, which leaves the instance prepared.
    instance->releaseResources();
}

TEST (Vst3Bundle, StaysFiniteAtEveryRateAndBlockSizeWhileAutomated)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // One instance serves all five block sizes at a rate, so each later size also tests
        // preparing again after a release.
        auto instance = createInstance (rate, 512);
        ASSERT_NE (instance, nullptr);

        // Everything but the wrapper's own bypass and program parameters.
        juce::Array<juce::AudioProcessorParameter*> automated;
        for (int i = 0; i < (int) std::size (expectedParameters); ++i)
            automated.add (instance->getParameters()[i]);

        for (int block : { 1, 7, 64, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, block " << block);
            instance->prepareToPlay (rate, block);

            // Declared before the thread that captures it by reference, and still alive when that
            // thread is joined.
            std::atomic<bool> running { true };
            std::thread automation ([&]
            {
                // The thread has its own generator, apart from the noise one, so the two threads
                // share no random state.
                juce::Random random (block);
                while (running.load())
                {
                    auto* p = automated[random.nextInt (automated.size())];
                    p->setValueNotifyingHost (random.nextFloat());
                    std::this_thread::yield();
                }
            });

            juce::Random noise (7);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            // About 8192 samples per run, but at least four blocks: size 7 gives 1170, 512 gives
            // 16, and 4096 would give 2 and is raised to 4. The minimum ensures that the NaN
            // block, index 2, is reached and followed by another.
            const int blocks = std::max (4, 8192 / block);
            bool allFinite = true;
            // A bad sample ends the loop through the flag instead of an ASSERT, which would return
            // while the automation thread is still joinable and so terminate the program.
            for (int b = 0; b < blocks && allFinite; ++b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, noise.nextFloat() * 2.0f - 1.0f);
                // One NaN enters the left channel in the third block. The output of that block and
                // of those after it must still pass the check, so the NaN may neither come through
                // nor linger in the reverb.
                if (b == 2)
                    buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
                instance->processBlock (buffer, midi);
                // The flag covers level as well as finiteness: a sample beyond 1.0 in either
                // direction also clears it.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                        allFinite = allFinite && std::isfinite (buffer.getSample (ch, i))
                                    && std::abs (buffer.getSample (ch, i)) <= 1.0f;
            }

            // The automation ends before the resources are released, so no parameter write
            // overlaps the release or the next prepareToPlay.
            running.store (false);
            automation.join();
            EXPECT_TRUE (allFinite);
            instance->releaseResources();
        }
    }
}
