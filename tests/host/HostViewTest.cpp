#include "Bundle.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// What a host sees of the plug-in's parameters and program, through the bundle, with no editor
// open: what it saved comes back, and a program it selects shows in every parameter at once.

namespace
{
using namespace hosttest;

constexpr int ownParameters = 77; // the wrapper adds bypass and program after these

// A host value that the parameter can hold as it is: any value for a switch (it rounds, which is
// what is tested), a value on the parameter's own grid otherwise (read back from its text).
float hostValueFor (juce::AudioProcessorParameter& p, float random)
{
    if (p.isBoolean())
        return random;
    return p.getValueForText (p.getText (random, 1024));
}

void processAndSettle (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 2; ++b)
    {
        buffer.clear();
        instance.processBlock (buffer, midi);
    }
    settle (300);
}

std::vector<float> hostValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (int i = 0; i < ownParameters; ++i)
        values.push_back (instance.getParameters()[i]->getValue());
    return values;
}

TEST (HostView, StateRoundTripGivesBackEveryHostValueAndTheProgram)
{
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), ownParameters + 2);

    juce::Random random (29);
    auto writeRandomValues = [&] (int program)
    {
        instance->setCurrentProgram (program);
        settle(); // see JuceHostEchoesAProgramsValuesOverLaterEdits
        for (int i = 0; i < ownParameters; ++i)
            params[i]->setValueNotifyingHost (hostValueFor (*params[i], random.nextFloat()));
        processAndSettle (*instance);
    };

    writeRandomValues (37);
    const auto saved = hostValues (*instance);
    for (int i = 0; i < ownParameters; ++i)
    {
        if (params[i]->isBoolean())
        {
            EXPECT_TRUE (juce::approximatelyEqual (saved[(size_t) i], 0.0f) || juce::approximatelyEqual (saved[(size_t) i], 1.0f))
                << params[i]->getName (100) << " shows " << saved[(size_t) i];
        }
    }
    juce::MemoryBlock state;
    instance->getStateInformation (state);

    writeRandomValues (90);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    processAndSettle (*instance);

    const auto restored = hostValues (*instance);
    for (int i = 0; i < ownParameters; ++i)
    {
        // Continuous parameters may differ in the last bit between the host's own normalised
        // value and the one the plug-in computes from the plain value it stored.
        if (params[i]->isDiscrete())
            EXPECT_EQ (restored[(size_t) i], saved[(size_t) i]) << params[i]->getName (100);
        else
            EXPECT_NEAR (restored[(size_t) i], saved[(size_t) i], 1.0e-6f) << params[i]->getName (100);
    }
    EXPECT_EQ (instance->getCurrentProgram(), 37);
}

// Hosts reloading a session may select the last program, or name the track, just before they
// restore the saved state (or just after); the saved state must win either way.
TEST (HostView, ASavedStateWinsOverAProgramOrTheAuxTrackRuleInEitherOrder)
{
    juce::MemoryBlock saved;
    {
        auto source = createInstance (48000.0, 512);
        ASSERT_NE (source, nullptr);
        findByTitle (*source, "Dry Level")->setValueNotifyingHost (0.25f);
        findByTitle (*source, "Decay")->setValueNotifyingHost (0.48117f);
        settle();
        source->getStateInformation (saved);
    }

    juce::AudioProcessor::TrackProperties auxTrack;
    auxTrack.name = "Reverb Return";
    const std::function<void (juce::AudioPluginInstance&)> steps[] {
        [] (juce::AudioPluginInstance& p) { p.setCurrentProgram (82); },
        [&] (juce::AudioPluginInstance& p) { p.updateTrackProperties (auxTrack); },
    };
    for (int k = 0; k < 2; ++k)
        for (bool stateFirst : { false, true })
        {
            SCOPED_TRACE (testing::Message() << (k == 0 ? "program" : "aux track") << (stateFirst ? " after" : " before") << " the state");
            auto instance = createInstance (48000.0, 512);
            ASSERT_NE (instance, nullptr);
            instance->prepareToPlay (48000.0, 512);
            if (! stateFirst)
            {
                steps[k] (*instance);
                settle(); // JUCE's host sends reported values back late: see JuceHostEchoesAProgramsValuesOverLaterEdits
            }
            instance->setStateInformation (saved.getData(), (int) saved.getSize());
            if (stateFirst && k == 1) // a program selected after the state is the user's choice
                steps[k] (*instance);
            processAndSettle (*instance);
            EXPECT_NEAR (findByTitle (*instance, "Dry Level")->getValue(), 0.25f, 1.0e-6f);
            EXPECT_NEAR (findByTitle (*instance, "Decay")->getValue(), 0.48117f, 1.0e-4f);
        }
}

// Programs by number with the algorithm (0..21, the second bank from 11) and position they set.
struct ProgramCase
{
    int program, algorithm, position;
};

TEST (HostView, ASelectedProgramShowsInEveryParameterAtOnce)
{
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    auto* algorithm = findByTitle (*instance, "Algorithm");
    auto* bank = findByTitle (*instance, "Algorithm Bank (Nova 12-22)");
    auto* position = findByTitle (*instance, "Character Position");
    ASSERT_TRUE (algorithm != nullptr && bank != nullptr && position != nullptr);

    for (const auto c : { ProgramCase { 50, 19, 3 }, ProgramCase { 82, 3, 3 }, ProgramCase { 7, 14, 1 },
                          ProgramCase { 111, 15, 2 }, ProgramCase { 59, 4, 2 }, ProgramCase { 0, 9, 3 } })
    {
        SCOPED_TRACE (testing::Message() << "program " << c.program);
        instance->setCurrentProgram (c.program);
        // Read at once: the host has been told before its program write returned.
        EXPECT_EQ (instance->getCurrentProgram(), c.program);
        EXPECT_EQ (juce::roundToInt (algorithm->getValue() * 10.0f), c.algorithm % 11);
        EXPECT_EQ (bank->getValue(), c.algorithm >= 11 ? 1.0f : 0.0f);
        EXPECT_EQ (juce::roundToInt (position->getValue() * 2.0f) + 1, c.position);

        processAndSettle (*instance);
        EXPECT_EQ (juce::roundToInt (algorithm->getValue() * 10.0f), c.algorithm % 11);
        EXPECT_EQ (juce::roundToInt (position->getValue() * 2.0f) + 1, c.position);
    }
}

// Energy of the reverb tail from 0.5 s to 1 s after an impulse.
double tailEnergy (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double energy = 0.0;
    for (int b = 0; b < 94; ++b)
    {
        buffer.clear();
        if (b == 0)
            buffer.setSample (0, 0, 1.0f);
        instance.processBlock (buffer, midi);
        if (b >= 47)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    energy += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    }
    return energy;
}

// A prepared instance on which a host selected program 50 and, when edit is set, moved Decay to
// its longest right after.
std::unique_ptr<juce::AudioPluginInstance> programThenDecay (bool edit)
{
    auto instance = createInstance (48000.0, 512);
    if (instance == nullptr || findByTitle (*instance, "Decay") == nullptr)
        return {};
    instance->prepareToPlay (48000.0, 512);
    instance->setCurrentProgram (50);
    if (edit)
        findByTitle (*instance, "Decay")->setValueNotifyingHost (1.0f);
    return instance;
}

// A host that selects a program and edits a parameter right away, then renders.
TEST (HostView, AnEditRightAfterAProgramChangeIsHeard)
{
    double energy[2] {};
    for (bool edit : { false, true })
    {
        auto instance = programThenDecay (edit);
        ASSERT_NE (instance, nullptr);
        energy[edit ? 1 : 0] = tailEnergy (*instance);
        if (edit)
        {
            EXPECT_EQ (findByTitle (*instance, "Decay")->getValue(), 1.0f);
        }
    }
    EXPECT_GT (energy[1], 2.0 * energy[0]); // 25 s instead of the program's decay
}

// Shows a fault of JUCE 7.0.5's own VST3 hosting, not of the plug-in, so it is not run by
// default (--gtest_also_run_disabled_tests runs it). The plug-in reports a program's values at
// once through the host's component handler, from its own message thread. The JUCE host queues
// each reported value to send back to the plug-in's controller later from its message loop; an
// edit the host makes in the meantime goes straight to the controller, and the queued old value
// then overwrites it.
TEST (HostView, DISABLED_JuceHostEchoesAProgramsValuesOverLaterEdits)
{
    auto instance = programThenDecay (true);
    ASSERT_NE (instance, nullptr);
    auto* decay = findByTitle (*instance, "Decay");
    processAndSettle (*instance); // the host's message loop sends its queue

    // What the plug-in itself holds is in its state.
    const auto stream = componentStateOf (*instance);
    const auto own = juce::AudioProcessor::getXmlFromBinary (stream.getData(), (int) stream.getSize());
    ASSERT_NE (own, nullptr);
    const auto* decayEntry = own->getChildByAttribute ("id", "decay");
    ASSERT_NE (decayEntry, nullptr);
    EXPECT_EQ (decay->getValue(), 1.0f);
    EXPECT_EQ (decayEntry->getDoubleAttribute ("value"), 25.0);
}
} // namespace
