#include "Bundle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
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
                steps[k] (*instance); // and the state at once after it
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
        // The plug-in holds the program before the host's write returns...
        EXPECT_EQ (instance->getCurrentProgram(), c.program);
        const auto stream = componentStateOf (*instance);
        const auto own = juce::AudioProcessor::getXmlFromBinary (stream.getData(), (int) stream.getSize());
        ASSERT_NE (own, nullptr);
        EXPECT_EQ (own->getIntAttribute ("program", -1), c.program);
        EXPECT_EQ (own->getChildByAttribute ("id", "algo")->getIntAttribute ("value"), c.algorithm % 11);
        EXPECT_EQ (own->getChildByAttribute ("id", "algoBank")->getIntAttribute ("value"), c.algorithm >= 11 ? 1 : 0);
        EXPECT_EQ (own->getChildByAttribute ("id", "charMode")->getIntAttribute ("value"), c.position);

        // ...and the host has read every value again within that write.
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

// JUCE's own hosting queues a value the plug-in reports from a thread other than the host's and
// sends it to the plug-in's controller later, over whatever the host set in the meantime. A
// program's values therefore never travel as single reports: the host sets Decay right after
// the program, and Decay stays where the host put it.
TEST (HostView, AnEditRightAfterAProgramChangeStaysAfterTheHostsMessageLoopRuns)
{
    auto instance = programThenDecay (true);
    ASSERT_NE (instance, nullptr);
    auto* decay = findByTitle (*instance, "Decay");
    processAndSettle (*instance); // the host's message loop sends whatever it queued

    // What the plug-in itself holds is in its state.
    const auto stream = componentStateOf (*instance);
    const auto own = juce::AudioProcessor::getXmlFromBinary (stream.getData(), (int) stream.getSize());
    ASSERT_NE (own, nullptr);
    const auto* decayEntry = own->getChildByAttribute ("id", "decay");
    ASSERT_NE (decayEntry, nullptr);
    EXPECT_EQ (decay->getValue(), 1.0f);
    EXPECT_EQ (decayEntry->getDoubleAttribute ("value"), 25.0);
}

// Runs job on the host's message thread and waits for it, as a validator's test thread does for
// the state calls that VST3 wants on that thread.
void onHostThread (const std::function<void()>& job)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&] { job(); done.signal(); });
    done.wait();
}

// A strict validator's order, from its own test thread while the host's message loop runs, round
// after round with no pause: programs are selected, every parameter (the program included) gets
// a random value, the state is saved at once, every parameter changes again, the saved state is
// restored. Whatever the plug-in reported along the way, the plug-in's own state ends as the
// saved one and the host's values as those of a second instance that loaded it.
TEST (HostView, RestoresWinOverRandomValuesAndProgramsSetJustBefore)
{
    auto instance = createInstance (48000.0, 512);
    auto mirror = createInstance (48000.0, 512);
    ASSERT_TRUE (instance != nullptr && mirror != nullptr);
    instance->prepareToPlay (48000.0, 512);
    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), ownParameters + 2);
    auto* program = params[ownParameters + 1];
    ASSERT_EQ (program->getName (100), "Program");
    const int lastProgram = instance->getNumPrograms() - 1;

    std::atomic<bool> finished { false };
    juce::StringArray faults;
    std::thread validator ([&]
    {
        juce::Random random (38);
        auto setEverything = [&]
        {
            for (auto* p : params)
                if (p != instance->getBypassParameter())
                    p->setValue (p == program ? (float) random.nextInt (lastProgram + 1) / (float) lastProgram
                                              : hostValueFor (*p, random.nextFloat()));
        };

        for (int round = 0; round < 200 && faults.isEmpty(); ++round)
        {
            for (int k = 0; k < 3; ++k)
                instance->setCurrentProgram (random.nextInt (lastProgram + 1));
            setEverything();
            juce::MemoryBlock saved, savedOwn;
            onHostThread ([&] { instance->getStateInformation (saved); savedOwn = componentStateOf (*instance); });

            setEverything();
            onHostThread ([&] { instance->setStateInformation (saved.getData(), (int) saved.getSize()); });

            // Whatever is still on its way has time to land.
            juce::Thread::sleep (10);
            juce::MemoryBlock restoredOwn;
            onHostThread ([&] {
                restoredOwn = componentStateOf (*instance);
                mirror->setStateInformation (saved.getData(), (int) saved.getSize());
            });
            if (! (restoredOwn == savedOwn))
                faults.add ("round " + juce::String (round) + ": the plug-in's state differs from the saved one");
            for (int i = 0; i < params.size(); ++i)
            {
                const float expected = mirror->getParameters()[i]->getValue();
                if (std::abs (params[i]->getValue() - expected) > 1.0e-6f)
                    faults.add ("round " + juce::String (round) + ": " + params[i]->getName (100) + " shows "
                                + juce::String (params[i]->getValue()) + ", saved " + juce::String (expected));
            }
        }

        // And the validator's own loop: one parameter at a time set, the state restored at once,
        // the parameter read back, after a few programs selected from this thread.
        for (int round = 0; round < 3 && faults.isEmpty(); ++round)
        {
            for (int k = 0; k < 5; ++k)
                instance->setCurrentProgram (random.nextInt (lastProgram + 1));
            juce::MemoryBlock original;
            onHostThread ([&] {
                instance->getStateInformation (original);
                mirror->setStateInformation (original.getData(), (int) original.getSize());
            });
            for (int i = 0; i < params.size(); ++i)
            {
                auto* p = params[i];
                if (p == instance->getBypassParameter())
                    continue;
                p->setValue (random.nextFloat());
                onHostThread ([&] { instance->setStateInformation (original.getData(), (int) original.getSize()); });
                const float expected = mirror->getParameters()[i]->getValue();
                if (std::abs (p->getValue() - expected) > 1.0e-6f)
                    faults.add ("one at a time, round " + juce::String (round) + ": " + p->getName (100) + " shows "
                                + juce::String (p->getValue()) + ", saved " + juce::String (expected));
            }
        }
        finished = true;
    });
    while (! finished)
        settle (1);
    validator.join();
    EXPECT_TRUE (faults.isEmpty()) << faults.joinIntoString ("\n");
}

// Two states restored one right after the other, then a few blocks and a save at once: the save
// is always the second state, never a mix with the first.
TEST (HostView, BackToBackRestoresSaveTheLastStateWhole)
{
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    const auto& params = instance->getParameters();

    juce::Random random (39);
    juce::MemoryBlock states[2];
    juce::MemoryBlock ownStates[2];
    for (int k = 0; k < 2; ++k)
    {
        instance->setCurrentProgram (k == 0 ? 14 : 93);
        for (int i = 0; i < ownParameters; ++i)
            params[i]->setValueNotifyingHost (hostValueFor (*params[i], random.nextFloat()));
        processAndSettle (*instance);
        instance->getStateInformation (states[k]);
        ownStates[k] = componentStateOf (*instance);
    }
    ASSERT_FALSE (ownStates[0] == ownStates[1]);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int mixed = 0;
    for (int trial = 0; trial < 1000; ++trial)
    {
        for (const auto& state : states)
            instance->setStateInformation (state.getData(), (int) state.getSize());
        for (int b = 0; b < 8; ++b)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
        }
        if (! (componentStateOf (*instance) == ownStates[1]))
            ++mixed;
    }
    EXPECT_EQ (mixed, 0);
}
} // namespace
