#include "CoreTestHelpers.h"
#include "presets/FxPresets.h"

#include <gtest/gtest.h>

// An attribute named twice makes a file that is not well-formed XML, and readers would disagree on
// which value counts: preset files, user programs and FX presets holding one are refused whole,
// as host states and preset DNA are.
using namespace coretest;

TEST_F (ScratchFolders, FilesWithAnAttributeNamedTwiceAreRefusedWhole)
{
    VesmerReverbAudioProcessor p;
    setAllNormalised (p, 0.41f);
    const auto write = [] (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        return file.replaceWithText (text);
    };
    const juce::String twice = R"(<VESMER_REVERB_PARAMETERS><PARAM id="gain" value="24" value="0.9"/></VESMER_REVERB_PARAMETERS>)";
    ASSERT_TRUE (write (userPresetFolder().getChildFile ("Twice.vqrpreset"), twice));
    ASSERT_TRUE (write (fxPresetFolder().getChildFile ("Twice.vfxpreset"), R"(<VESMER_FX_PRESET version="1" Type="3.0" Type="8.0"/>)"));
    p.scanUserPresets();
    p.scanFxPresets();
    const auto before = snapshot (p);
    const int program = p.getCurrentProgram();

    EXPECT_FALSE (p.loadPresetFile (userPresetFolder().getChildFile ("Twice.vqrpreset")));
    for (size_t k = 0; k < p.userPresets.size(); ++k)
        if (p.userPresets[k].name == "Twice")
            p.setCurrentProgram (VesmerReverbAudioProcessor::numFactoryPrograms + static_cast<int> (k));
    for (size_t k = 0; k < p.fxPresets.size(); ++k)
        if (p.fxPresets[k].name == "Twice")
            p.loadFxPreset (0, numFactoryFxPresets + static_cast<int> (k));

    EXPECT_EQ (snapshot (p), before);
    EXPECT_EQ (p.getCurrentProgram(), program);
    FxSlotValues values;
    EXPECT_FALSE (readFxPresetFile (fxPresetFolder().getChildFile ("Twice.vfxpreset"), values));
}
