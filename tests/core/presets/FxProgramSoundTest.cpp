// The factory programs that run an FX slot, played through the whole processor, against the engine
// fingerprint rows of their scenes: each scene is its program as the plug-in plays it, and a
// program whose mapping to the engine changes the sound fails here.

#include "CoreTestHelpers.h"
#include "fingerprint/FingerprintScenes.h"
#include "fingerprint/FingerprintTable.h"
#include "presets/FactoryPrograms.h"

#include <gtest/gtest.h>

namespace fingerprint
{
// A test case's parameter as its program's name, not its bytes.
inline void PrintTo (const FxProgramScene& scene, std::ostream* os)
{
    *os << scene.name;
}
} // namespace fingerprint

namespace
{
using namespace fingerprint;

// The scene's input through prepareToPlay and processBlock at 48 kHz, in host blocks of 512.
Render renderThroughProcessor (int program)
{
    VesmerReverbAudioProcessor processor;
    processor.setCurrentProgram (program);
    processor.prepareToPlay (hostRate, hostBlock);

    Render out;
    const int blocks = static_cast<int> (std::ceil (renderSeconds * hostRate / hostBlock));
    out.left.resize (static_cast<std::size_t> (hostBlock * blocks));
    out.right.resize (out.left.size());
    Input input (hostRate, 0);
    juce::AudioBuffer<float> buffer (2, hostBlock);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        input.fill (buffer.getWritePointer (0), buffer.getWritePointer (1), hostBlock);
        processor.processBlock (buffer, midi);
        const auto offset = static_cast<std::size_t> (b * hostBlock);
        std::copy_n (buffer.getReadPointer (0), hostBlock, out.left.begin() + static_cast<std::ptrdiff_t> (offset));
        std::copy_n (buffer.getReadPointer (1), hostBlock, out.right.begin() + static_cast<std::ptrdiff_t> (offset));
    }
    return out;
}

TEST (FxProgramScenes, CoverEveryFactoryProgramWithAnFxSlot)
{
    for (int i = 0; i < numFactoryPrograms; ++i)
    {
        const auto& program = factoryPrograms[static_cast<std::size_t> (i)];
        if (! program.fx1.enabled && ! program.fx2.enabled)
            continue;
        const bool found = std::any_of (fxProgramScenes.begin(), fxProgramScenes.end(),
                                        [i] (const FxProgramScene& scene) { return scene.program == i; });
        EXPECT_TRUE (found) << program.name << " (program " << i << ") has no fingerprint scene";
    }
}

class FxProgramSound : public ::testing::TestWithParam<FxProgramScene>
{
};

TEST_P (FxProgramSound, PlaysAsItsFingerprintScene)
{
    const auto& scene = GetParam();
    const auto id = "FxProgram" + threeDigits (scene.program) + "_" + scene.name;
    const auto* entry = findTableEntry (id);
    ASSERT_NE (entry, nullptr) << id << " has no row in the fingerprint table";

    const auto verdict = judge (*entry, reduce (renderThroughProcessor (scene.program)));
    EXPECT_TRUE (verdict.within) << factoryPrograms[static_cast<std::size_t> (scene.program)].name << ": "
                                 << verdict.levelDb << " dB from its scene (tolerance " << entry->toleranceDb()
                                 << "), decay times " << verdict.rt60 << " (tolerance " << entry->toleranceRt60() << ")";
}

INSTANTIATE_TEST_SUITE_P (Programs, FxProgramSound, ::testing::ValuesIn (fxProgramScenes),
                          [] (const ::testing::TestParamInfo<FxProgramScene>& paramInfo) { return std::string (paramInfo.param.name); });
} // namespace
