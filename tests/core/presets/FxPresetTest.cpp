/*
 * Checks FX slot presets: the built-in table, the comparison of a preset with a slot, and the
 * scanning, loading and saving of preset files through a whole processor. A preset's settings
 * become a row of floats, in which NaN marks a value the preset does not set. Preset numbers run
 * from the built-in ones, 0 to 46, on to the scanned files from 47, so a file has a number only
 * once it is in the list. Slot 0 owns the parameters that start with fx, slot 1 those with fx2.
 */
#include "CoreTestHelpers.h"
#include "presets/FxPresets.h"
#include "platform/PlatformFolders.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
class FxPresetFixture : public coretest::ScratchFolders
{
protected:
    VesmerReverbAudioProcessor p;

    float value (const char* id) { return coretest::plain (p, id); }
    void set (const char* id, float plain) { coretest::setPlain (p, id, plain); }

    juce::File writePreset (const juce::String& fileName, const juce::String& xml)
    {
        const auto file = fxPresetFolder().getChildFile (fileName);
        file.replaceWithText (xml);
        return file;
    }
};
} // namespace

TEST (FxPresetTables, BuiltInPresetsAreConsistent)
{
    for (const auto& preset : factoryFxPresets)
    {
        const auto v = toFxSlotValues (preset.settings);
        EXPECT_TRUE (preset.settings.enabled && preset.settings.lfoSync) << preset.name;
        EXPECT_EQ (v[0], 1.0f);
        // NaN is unequal to itself, so a row with unset values matches itself only because the
        // comparison passes over them.
        EXPECT_TRUE (fxPresetMatches (v, v)) << preset.name;
        EXPECT_GE (preset.category, 0);
        EXPECT_LT (preset.category, 7);
        EXPECT_NE (juce::String (preset.description), juce::String());
    }
    EXPECT_STREQ (factoryFxPresets[38].name, "Tape Wobble");
    EXPECT_STREQ (factoryFxPresets[46].description, "Your dry hits are cut short while the reverb blooms behind them");
    // Only the styled row's column is set; styles beyond the row are clamped.
    FxSlotSettings flanger = factoryFxPresets[8].settings;
    flanger.style = 9;
    const auto v = toFxSlotValues (flanger);
    // Style 9 comes out as 2.0 in column 15. The unset columns need isnan, since NaN equals
    // nothing.
    EXPECT_EQ (v[15], 2.0f);
    EXPECT_TRUE (std::isnan (v[14]) && std::isnan (v[16]) && std::isnan (v[17]) && std::isnan (v[19]));
}

TEST (FxPresetTables, MatchingToleratesWhatTheKnobsCannotShow)
{
    const auto preset = toFxSlotValues (factoryFxPresets[0].settings);
    auto slot = preset;
    // The two steps put the limit between 0.05, still a match, and 0.1, no longer one.
    slot[5] += 0.05f;
    EXPECT_TRUE (fxPresetMatches (preset, slot));
    slot[5] += 0.05f;
    EXPECT_FALSE (fxPresetMatches (preset, slot));

    // With the LFO free-running, division and wave are not compared.
    slot = preset;
    slot[2] = 0.0f;
    auto freePreset = preset;
    freePreset[2] = 0.0f;
    slot[3] = 2.0f;
    slot[4] = 5.0f;
    EXPECT_TRUE (fxPresetMatches (freePreset, slot));
    // Entries 3 and 4 still differ from the steps above; only entry 2 changes, on both sides, and
    // that alone makes the difference count.
    slot[2] = 1.0f;
    freePreset[2] = 1.0f;
    EXPECT_FALSE (fxPresetMatches (freePreset, slot));
}

TEST_F (FxPresetFixture, LoadingAppliesTheSlotAndSwitchesItOn)
{
    set ("fx2Enabled", 0.0f);
    p.loadFxPreset (1, 38); // "Tape Wobble"
    EXPECT_EQ (value ("fx2Enabled"), 1.0f);
    EXPECT_EQ (value ("fx2Type"), 8.0f);
    EXPECT_EQ (value ("fx2ChorusStyle"), 3.0f);
    EXPECT_EQ (p.findMatchingFxPreset (1), 38);
    int index = -2;
    EXPECT_EQ (p.fxSlotDisplayName (1, &index), "Tape Wobble");
    EXPECT_EQ (index, 38);

    // One changed value breaks the match with the table, but the slot still knows what was loaded:
    // it keeps number 38 and gets a star after the name.
    set ("fx2Tone", 91.0f);
    EXPECT_EQ (p.fxSlotDisplayName (1, &index), "Tape Wobble *");
    EXPECT_EQ (index, 38);
    // The counter marks a change of the whole state. Once it has moved since the load, the
    // remembered preset no longer counts, and a slot that matches nothing is named Custom.
    p.stateChangeCounter++;
    EXPECT_EQ (p.fxSlotDisplayName (1, nullptr), "Custom");

    // Out-of-range indices do nothing.
    const auto before = value ("fxType");
    p.loadFxPreset (0, -1);
    p.loadFxPreset (0, 47);
    EXPECT_EQ (value ("fxType"), before);
}

TEST_F (FxPresetFixture, FilesAreReadStrictlyButTheRootWithoutCase)
{
    writePreset ("Only Type.vfxpreset", "<VESMER_FX_PRESET version=\"1\" Type=\"8.0\"/>");
    writePreset ("lower.vfxpreset", "<vesmer_fx_preset version=\"1\" Type=\"3.0\" Depth=\"12.0\"/>");
    // Attribute names are compared with case: type is not Type, which leaves this file without a
    // type, and it is refused.
    writePreset ("wrong attr.vfxpreset", "<VESMER_FX_PRESET version=\"1\" type=\"3.0\"/>");
    writePreset ("broken.vfxpreset", "<VESMER_FX_PRESET");
    writePreset ("other.vfxpreset", "<SOMETHING Type=\"1.0\"/>");
    p.scanFxPresets();
    // Listed by file name; a file is read when it is loaded, and one that is no FX preset is
    // refused then.
    const char* const names[] = { "broken", "lower", "Only Type", "other", "wrong attr" };
    // The order ignores case; by character code Only Type would come before broken and lower.
    ASSERT_EQ (p.fxPresets.size(), std::size (names));
    for (size_t k = 0; k < std::size (names); ++k)
        EXPECT_EQ (p.fxPresets[k].name, names[k]);
    EXPECT_EQ (p.fxPresetName (49), "Only Type");
    EXPECT_EQ (p.fxPresetName (52), juce::String());

    set ("fxEnabled", 0.0f);
    const auto depth = value ("fxDepth");
    p.loadFxPreset (0, 49);
    EXPECT_EQ (value ("fxType"), 8.0f);
    EXPECT_EQ (value ("fxEnabled"), 1.0f);
    EXPECT_EQ (value ("fxDepth"), depth);
    EXPECT_EQ (p.fxSlotDisplayName (0, nullptr), "Only Type");

    // Off again, so that a refused load which still switched the slot on would show. 47 is broken,
    // 50 is other and 51 is wrong attr.
    set ("fxEnabled", 0.0f);
    for (int refused : { 47, 50, 51 })
    {
        p.loadFxPreset (0, refused);
        EXPECT_EQ (value ("fxType"), 8.0f);
        EXPECT_EQ (value ("fxEnabled"), 0.0f);
        EXPECT_EQ (p.loadedFxPresetIndex[0], 49);
    }
}

TEST_F (FxPresetFixture, SavingWritesTheSlotAndNamesIt)
{
    p.loadFxPreset (0, 3);
    // This takes the slot away from built-in preset 3, whose name would otherwise win over the
    // file's further down.
    set ("fxFeedback", 12.345f);
    ASSERT_TRUE (p.saveFxPreset (0, fxPresetFolder().getChildFile ("Shimmer.txt")));
    const auto file = fxPresetFolder().getChildFile ("Shimmer.vfxpreset");
    ASSERT_TRUE (file.existsAsFile());
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VESMER_FX_PRESET");
    EXPECT_EQ (xml->getAttributeName (0), "version");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    EXPECT_EQ (xml->getStringAttribute ("Type"), "8.0");
    EXPECT_EQ (xml->getNumAttributes(), 21);
    EXPECT_EQ (p.fxSlotDisplayName (0, nullptr), "Shimmer");

    // Saving again overwrites; a user preset equal to a built-in one is never named.
    ASSERT_TRUE (p.saveFxPreset (0, fxPresetFolder().getChildFile ("Shimmer")));
    EXPECT_EQ (p.fxPresets.size(), 1u);
    // Copy holds exactly what built-in preset 5 holds, and the built-in name is the one shown.
    p.loadFxPreset (0, 5);
    ASSERT_TRUE (p.saveFxPreset (0, fxPresetFolder().getChildFile ("Copy")));
    EXPECT_EQ (p.fxSlotDisplayName (0, nullptr), "Vesmer Chorus");
}

TEST_F (FxPresetFixture, BuiltInPresetsAreWrittenTypeFirstAndEnabledLast)
{
    // The callback gets only a parameter's index, so the names are filled in beforehand. It runs
    // within the write itself, which makes the recorded order the order of the writes.
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        juce::StringArray ids;
        void parameterValueChanged (int index, float) override { ids.add (names[index]); }
        void parameterGestureChanged (int, bool) override {}
        std::map<int, juce::String> names;
    } recorder;
    for (auto* param : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
            if (withId->paramID.startsWith ("fx2"))
            {
                recorder.names[param->getParameterIndex()] = withId->paramID;
                param->addListener (&recorder);
            }

    // Move every slot parameter away from the preset first, so that each write is a change.
    for (int a = 0; a < numFxPresetAttributes; ++a)
        if (auto* param = p.apvts.getParameter (fxSlotParameterId (1, a)))
            param->setValueNotifyingHost (param->getValue() < 0.5f ? 1.0f : 0.0f);
    recorder.ids.clear();

    p.loadFxPreset (1, 0); // "Ensemble": a chorus with a style
    ASSERT_GE (recorder.ids.size(), 3);
    EXPECT_EQ (recorder.ids[0], "fx2Type");
    EXPECT_EQ (recorder.ids[1], "fx2ChorusStyle");
    // With the switch written last, the slot comes on only when its other values are in place.
    EXPECT_EQ (recorder.ids[recorder.ids.size() - 1], "fx2Enabled");
    // The recorder ends with this test body while the processor lives on in the fixture, so a
    // listener left behind would point at a dead object.
    for (auto* param : p.getParameters())
        param->removeListener (&recorder);
}

TEST_F (FxPresetFixture, HostileFilesAreRefused)
{
    const auto folder = fxPresetFolder();
    writePreset ("entity.vfxpreset", "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><VESMER_FX_PRESET Type=\"&e;\"/>");
    writePreset ("nested.vfxpreset", "<VESMER_FX_PRESET Type=\"1.0\"><X/></VESMER_FX_PRESET>");
    writePreset ("quote.vfxpreset", "<VESMER_FX_PRESET><x '>" + juce::String::repeatedString ("<b>", 40000) + "'/></VESMER_FX_PRESET>");
    writePreset ("nan.vfxpreset", "<VESMER_FX_PRESET Type=\"nan\"/>");
    writePreset ("huge.vfxpreset", "<VESMER_FX_PRESET Type=\"1.0\" Depth=\"" + juce::String::repeatedString ("1", 100000) + "\"/>");
    // The one file here that loads: the infinite Depth is passed over and Type still applies.
    const auto real = writePreset ("real.vfxpreset", "<VESMER_FX_PRESET Type=\"2.0\" Depth=\"inf\"/>");
    ASSERT_TRUE (real.createSymbolicLink (folder.getChildFile ("link.vfxpreset"), true));
    folder.getChildFile ("folder.vfxpreset").createDirectory();
    p.scanFxPresets();
    ASSERT_EQ (p.fxPresets.size(), 6u); // neither the link nor the folder
    EXPECT_EQ (p.fxPresets[5].name, "real");

    const auto before = p.captureFxSlot (0);
    // Sorted by name, the files are entity, huge, nan, nested, quote and real, so real is the
    // sixth and the five others are tried.
    for (int k = 0; k < 6; ++k)
        if (p.fxPresets[(size_t) k].name != "real")
            p.loadFxPreset (0, numFactoryFxPresets + k);
    for (size_t a = 0; a < before.size(); ++a)
        EXPECT_EQ (p.captureFxSlot (0)[a], before[a]) << fxPresetAttributes[a];

    const auto depth = value ("fxDepth");
    p.loadFxPreset (0, numFactoryFxPresets + 5);
    EXPECT_EQ (value ("fxType"), 2.0f);
    EXPECT_EQ (value ("fxDepth"), depth); // a non-finite value counts as absent
}
