#include "CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

// Real saved states, mutated the ways damaged or hostile sessions are (bit flips, inserted and
// removed bytes, cuts, splices of two states), thousands of times from a fixed seed. Whatever a
// mutation does, the plug-in either keeps its sound or takes the new one, every value finite and
// in range, and what it then saves loads back to the same bytes.
using namespace coretest;

namespace
{
juce::MemoryBlock stateOf (VesmerReverbAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock mutate (const juce::MemoryBlock& a, const juce::MemoryBlock& b, juce::Random& random)
{
    juce::MemoryBlock out (a);
    auto* bytes = static_cast<unsigned char*> (out.getData());
    const auto size = static_cast<int> (out.getSize());
    switch (random.nextInt (5))
    {
        case 0: // a few bits flipped
            for (int i = random.nextInt ({ 1, 9 }); --i >= 0;)
                bytes[random.nextInt (size)] ^= static_cast<unsigned char> (1 << random.nextInt (8));
            break;
        case 1: // bytes inserted: random ones, or a copy of a run of the state itself
        {
            const int at = random.nextInt (size + 1);
            juce::MemoryBlock insert;
            if (random.nextBool())
            {
                insert.setSize (static_cast<size_t> (random.nextInt ({ 1, 64 })));
                random.fillBitsRandomly (insert.getData(), insert.getSize());
            }
            else
            {
                const int from = random.nextInt (size);
                insert.append (bytes + from, static_cast<size_t> (random.nextInt ({ 1, size - from + 1 })));
            }
            out.insert (insert.getData(), insert.getSize(), static_cast<size_t> (at));
            break;
        }
        case 2: // a run removed
        {
            const int from = random.nextInt (size);
            out.removeSection (static_cast<size_t> (from), static_cast<size_t> (random.nextInt ({ 1, size - from + 1 })));
            break;
        }
        case 3: // cut short
            out.setSize (static_cast<size_t> (random.nextInt (size)));
            break;
        default: // the start of one state and the end of another
        {
            const int cutA = random.nextInt (size);
            const int cutB = random.nextInt (static_cast<int> (b.getSize()));
            out.setSize (static_cast<size_t> (cutA));
            out.append (static_cast<const char*> (b.getData()) + cutB, b.getSize() - static_cast<size_t> (cutB));
            break;
        }
    }
    return out;
}

bool everyValueFiniteAndInRange (VesmerReverbAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        const float v = parameter->getValue();
        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            return false;
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const float raw = plain (p, ranged->getParameterID());
            const auto& range = ranged->getNormalisableRange();
            if (! std::isfinite (raw) || raw < range.start || raw > range.end)
                return false;
        }
    }
    return true;
}
} // namespace

TEST (HostStateFuzz, MutatedStatesKeepOrTakeASoundWholeAndRoundTripStably)
{
    VesmerReverbAudioProcessor a, b;
    a.setCurrentProgram (57);
    setPlain (a, "decay", 11.5f);
    b.setCurrentProgram (102);
    setPlain (b, "dryLevel", 25.0f);
    const auto stateA = stateOf (a), stateB = stateOf (b);

    VesmerReverbAudioProcessor p, reloaded;
    juce::Random random (0x39);
    int taken = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        const auto mutated = mutate (random.nextBool() ? stateA : stateB, random.nextBool() ? stateA : stateB, random);
        const auto before = stateOf (p);
        const bool took = p.restoreHostState (mutated.getData(), static_cast<int> (mutated.getSize()));
        taken += took ? 1 : 0;

        const auto after = stateOf (p);
        if (! took)
        {
            ASSERT_EQ (after, before) << "trial " << trial << ": a refused state changed the sound";
        }
        ASSERT_TRUE (everyValueFiniteAndInRange (p)) << "trial " << trial;

        loadState (reloaded, after);
        ASSERT_EQ (stateOf (reloaded), after) << "trial " << trial << ": the save does not load back the same";
    }
    // Both ways are exercised: some mutations leave a readable state, most do not.
    EXPECT_GT (taken, 100);
    EXPECT_LT (taken, 2900);
}
