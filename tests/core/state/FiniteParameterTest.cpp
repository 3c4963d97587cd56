/*
 * Sends NaN and both infinities to each parameter, by the host's route and by the audio thread's,
 * and checks that the values and the snapshot stay unchanged and the saved state stays finite.
 */
#include "AllocationGuard.h"
#include "CoreTestHelpers.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace coretest;

TEST (FiniteParameters, ParametersKeepTheirValueWhenSentNonFiniteValues)
{
    VesmerReverbAudioProcessor p;
    setAllNormalised (p, 0.37f);
    const auto before = snapshot (p);
    // Filled in the order of getParameters, so getParameterIndex finds each entry again below.
    juce::Array<float> normalised;
    for (auto* parameter : p.getParameters())
        normalised.add (parameter->getValue());

    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (auto* parameter : p.getParameters())
    {
        // As the host's controller does it (message thread)...
        parameter->setValueNotifyingHost (nan);
        parameter->setValueNotifyingHost (inf);
        // ...and as the wrapper applies the audio thread's queue: store, then notify. Neither may
        // allocate there.
        EXPECT_NO_ALLOCATION ({
            static_cast<juce::AudioProcessorParameter*> (parameter)->setValue (-inf);
            parameter->sendValueChangedMessageToListeners (-inf);
        });
    }

    for (auto* parameter : p.getParameters())
        EXPECT_EQ (parameter->getValue(), normalised[parameter->getParameterIndex()]) << idOf (parameter);
    EXPECT_EQ (snapshot (p), before);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    for (auto* child : xml->getChildIterator())
    {
        const auto text = child->getStringAttribute ("value");
        // The words "nan" and "inf" contain letters outside this set, so either one in a saved
        // value fails here; e is allowed for exponents.
        EXPECT_TRUE (text.containsOnly ("0123456789+-.e")) << child->toString();
        EXPECT_TRUE (std::isfinite (text.getDoubleValue())) << child->toString();
    }

    // A finite value after that is taken as usual.
    setPlain (p, "decay", 4.0f);
    // The tolerance covers the trip through the normalised range, which need not give 4 back
    // exactly.
    EXPECT_NEAR (plain (p, "decay"), 4.0f, 1.0e-3f);
}
