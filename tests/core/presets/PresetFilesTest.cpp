#include "CoreTestHelpers.h"
#include "presets/FactoryPrograms.h"
#include "platform/PlatformFolders.h"
#include "PluginProcessor.h"
#include "presets/PresetFolders.h"
#include "state/SafeXml.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets its own Documents folder, so installation and scans start from nothing.
class PresetFiles : public coretest::ScratchFolders
{
protected:
    juce::File root() const { return documents.getChildFile ("Morvo Audio/Vesmer Reverb/Presets"); }
    juce::File factory() const { return root().getChildFile ("Factory Presets"); }
    juce::File user() const { return root().getChildFile ("05. User Presets"); }

    static float value (VesmerReverbAudioProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }
};

void writeText (const juce::File& f, const juce::String& text)
{
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text);
}
} // namespace

TEST_F (PresetFiles, ConstructionInstallsEveryFactoryProgramOnce)
{
    VesmerReverbAudioProcessor p;
    const auto stamp = root().getChildFile (".presets_v15_factory_1_2_0.stamp");
    ASSERT_TRUE (stamp.existsAsFile());
    juce::MemoryBlock stampBytes;
    stamp.loadFileAsData (stampBytes);
    EXPECT_EQ (stampBytes.toString(), "Morvo Vesmer Reverb 1.2.0 - 122 factory presets");
    EXPECT_EQ (stampBytes.getSize(), 47u);

    EXPECT_TRUE (factory().getChildFile ("00. Vesmer Hall (Default).vqrpreset").existsAsFile());
    const auto vocals = factory().getChildFile ("01. Vocals");
    EXPECT_TRUE (vocals.getChildFile ("01. Vocal Plate.vqrpreset").existsAsFile());
    int total = 0;
    for (int i = 0; i < numFactoryProgramCategories; ++i)
    {
        const auto folder = factory().getChildFile (numberedFileName (i + 1, factoryProgramCategories[(size_t) i]));
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
        total += folder.getNumberOfChildFiles (juce::File::findFiles, "*.vqrpreset");
    }
    EXPECT_EQ (total, 121);

    // A written file is XML with a declaration, CRLF line ends and the parameter root.
    const auto text = vocals.getChildFile ("01. Vocal Plate.vqrpreset").loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("<VESMER_REVERB_PARAMETERS"));

    // Installing put the running state back: program 0 is still what the instance holds.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.currentPresetName, "Vesmer Hall");
    EXPECT_TRUE (user().isDirectory());
}

TEST_F (PresetFiles, StampDecidesWhetherFilesAreRewritten)
{
    {
        VesmerReverbAudioProcessor p;
    }
    const auto vocals = factory().getChildFile ("01. Vocals");
    const auto plate = vocals.getChildFile ("01. Vocal Plate.vqrpreset");
    const auto extra = vocals.getChildFile ("Mine.vqrpreset");
    const auto keptXml = vocals.getChildFile ("Mine.xml");
    ASSERT_TRUE (plate.deleteFile());
    writeText (extra, "x");
    writeText (keptXml, "x");

    {
        VesmerReverbAudioProcessor p; // stamp present: nothing written or deleted
        p.installFactoryPresets();
    }
    EXPECT_FALSE (plate.exists());
    EXPECT_TRUE (extra.exists());

    // A folder in the stamp's place counts as no stamp.
    const auto stamp = root().getChildFile (".presets_v15_factory_1_2_0.stamp");
    ASSERT_TRUE (stamp.deleteFile());
    ASSERT_TRUE (stamp.createDirectory());
    {
        VesmerReverbAudioProcessor p;
    }
    EXPECT_TRUE (plate.existsAsFile());
    EXPECT_TRUE (extra.exists()); // not a factory file's name: the user's own
    EXPECT_TRUE (keptXml.exists());
}

TEST_F (PresetFiles, ReinstallingDeletesOnlyFactoryFiles)
{
    {
        VesmerReverbAudioProcessor p;
    }
    const auto strings = factory().getChildFile ("05. Strings & Choir");
    const auto vocals = factory().getChildFile ("01. Vocals");
    struct Case
    {
        juce::File file;
        bool kept;
    };
    const Case cases[] = {
        { strings.getChildFile ("My Own Strings.vqrpreset"), true },
        { strings.getChildFile ("01. My Own Strings.vqrpreset"), true },
        { strings.getChildFile ("07. Vocal Plate.vqrpreset"), true },    // another category's program
        { strings.getChildFile ("12. Vocal Plate copy.vqrpreset"), true },
        { vocals.getChildFile ("07. Vocal Plate.vqrpreset"), false },    // an older numbering of a factory file
        { vocals.getChildFile ("99. Rap Vocal Room.vqrpreset"), false },
    };
    for (const auto& c : cases)
        writeText (c.file, "<VESMER_REVERB_PARAMETERS/>");
    const auto concert = strings.getChildFile ("02. Concert Hall.vqrpreset");
    writeText (concert, "stale");

    ASSERT_TRUE (root().getChildFile (".presets_v15_factory_1_2_0.stamp").deleteFile());
    {
        VesmerReverbAudioProcessor p;
    }
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.file.exists(), c.kept) << c.file.getFullPathName();
        if (c.kept)
        {
            EXPECT_EQ (c.file.loadFileAsString(), "<VESMER_REVERB_PARAMETERS/>");
        }
    }
    EXPECT_TRUE (concert.loadFileAsString().contains ("VESMER_REVERB_PARAMETERS")); // rewritten
}

TEST_F (PresetFiles, NothingIsDeletedOrWrittenThroughALink)
{
    // Folders outside the preset tree, each holding what a factory file of the linked folder
    // would be called and a file of the user's.
    const auto outside = documents.getChildFile ("Elsewhere");
    const juce::File mine[] = { outside.getChildFile ("01. Vocals/01. Vocal Plate.vqrpreset"),
                                outside.getChildFile ("01. Vocals/Mine.vqrpreset"),
                                outside.getChildFile ("00. Vesmer Hall (Default).vqrpreset"),
                                outside.getChildFile ("Strings/02. Concert Hall.vqrpreset") };
    for (const auto& f : mine)
        writeText (f, "mine");
    const auto outsideCount = [&] { return outside.findChildFiles (juce::File::findFilesAndDirectories, true).size(); };
    const int filesOutside = outsideCount();

    // "Factory Presets" itself a link.
    root().createDirectory();
    ASSERT_TRUE (outside.createSymbolicLink (factory(), true));
    {
        VesmerReverbAudioProcessor p;
    }
    for (const auto& f : mine)
        EXPECT_EQ (f.loadFileAsString(), "mine") << f.getFullPathName();
    EXPECT_EQ (outsideCount(), filesOutside);

    // A real "Factory Presets" with one category folder a link, and a factory file's name a link.
    ASSERT_TRUE (factory().deleteFile());
    ASSERT_TRUE (root().getChildFile (".presets_v15_factory_1_2_0.stamp").deleteFile());
    ASSERT_TRUE (factory().createDirectory());
    ASSERT_TRUE (outside.getChildFile ("Strings").createSymbolicLink (factory().getChildFile ("05. Strings & Choir"), true));
    const auto plateLink = factory().getChildFile ("01. Vocals/01. Vocal Plate.vqrpreset");
    plateLink.getParentDirectory().createDirectory();
    ASSERT_TRUE (mine[0].createSymbolicLink (plateLink, true));
    {
        VesmerReverbAudioProcessor p;
    }
    for (const auto& f : mine)
        EXPECT_EQ (f.loadFileAsString(), "mine") << f.getFullPathName();
    EXPECT_EQ (outsideCount(), filesOutside);
    EXPECT_TRUE (plateLink.isSymbolicLink());
    EXPECT_TRUE (factory().getChildFile ("02. Drums/01. Drum Room.vqrpreset").existsAsFile());
}

TEST_F (PresetFiles, OlderUserFolderIsCopiedOnceOnly)
{
    const auto older = root().getChildFile ("04. User Presets");
    writeText (older.getChildFile ("a.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    writeText (older.getChildFile ("b.xml"), "<VESMER_REVERB_PARAMETERS/>");
    writeText (older.getChildFile ("c.txt"), "no");
    writeText (older.getChildFile ("sub/d.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    // Larger than the preset reader takes, and a link: neither is copied.
    {
        juce::FileOutputStream big (older.getChildFile ("big.vqrpreset"));
        big.writeRepeatedByte (' ', static_cast<size_t> (maxPresetFileBytes) + 1);
    }
    ASSERT_TRUE (older.getChildFile ("a.vqrpreset").createSymbolicLink (older.getChildFile ("link.vqrpreset"), true));

    const auto folder = userPresetFolder();
    EXPECT_TRUE (folder.getChildFile ("a.vqrpreset").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("b.xml").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("c.txt").exists());
    EXPECT_FALSE (folder.getChildFile ("sub").exists());
    EXPECT_FALSE (folder.getChildFile ("big.vqrpreset").exists());
    EXPECT_FALSE (folder.getChildFile ("link.vqrpreset").exists());
    EXPECT_TRUE (older.getChildFile ("a.vqrpreset").existsAsFile());

    writeText (older.getChildFile ("late.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    userPresetFolder();
    EXPECT_FALSE (folder.getChildFile ("late.vqrpreset").exists());
}

TEST_F (PresetFiles, ScanSortsWithoutCaseAndSkipsWhatCannotBeApplied)
{
    VesmerReverbAudioProcessor p;
    writeText (user().getChildFile ("b.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    writeText (user().getChildFile ("A.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    writeText (user().getChildFile ("C.XML"), "<VESMER_REVERB_PARAMETERS/>");
    writeText (user().getChildFile ("broken.vqrpreset"), "this is not xml");
    writeText (user().getChildFile ("foreign.xml"), "<SOMETHING_ELSE/>");
    writeText (user().getChildFile ("notes.txt"), "<VESMER_REVERB_PARAMETERS/>");
    p.scanUserPresets();
    ASSERT_EQ (p.userPresets.size(), 3u);
    EXPECT_EQ (p.userPresets[0].name, "A");
    EXPECT_EQ (p.userPresets[1].name, "b");
    EXPECT_EQ (p.userPresets[2].name, "C");
    EXPECT_EQ (p.getNumPrograms(), 125);
    EXPECT_EQ (p.getProgramName (123), "b");

    p.setCurrentProgram (123);
    EXPECT_EQ (p.getCurrentProgram(), 123);
    EXPECT_EQ (p.currentPresetName, "User: b");
    p.setCurrentProgram (125); // past the list: nothing happens
    EXPECT_EQ (p.getCurrentProgram(), 123);
}

// Preset files are outside input: none of these may load, and none may crash the scan or the load.
TEST_F (PresetFiles, HostileFilesAreRefused)
{
    VesmerReverbAudioProcessor p;
    const auto secret = documents.getChildFile ("secret.txt");
    writeText (secret, "<PARAM id=\"algo\" value=\"5\"/>");
    juce::String deep;
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    struct Case { const char* name; juce::String text; };
    const Case cases[] = {
        { "entity.vqrpreset", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"" + secret.getFullPathName()
                                  + "\">]><VESMER_REVERB_PARAMETERS>&e;</VESMER_REVERB_PARAMETERS>" },
        { "zero.vqrpreset", "<!DOCTYPE x [<!ENTITY z SYSTEM \"/dev/zero\">]><VESMER_REVERB_PARAMETERS>&z;</VESMER_REVERB_PARAMETERS>" },
        { "deep.vqrpreset", "<VESMER_REVERB_PARAMETERS>" + deep + "</VESMER_REVERB_PARAMETERS>" },
        { "quote.vqrpreset", "<VESMER_REVERB_PARAMETERS><x '>" + juce::String::repeatedString ("<b>", 40000) + "'/></VESMER_REVERB_PARAMETERS>" },
        { "nested.vqrpreset", "<VESMER_REVERB_PARAMETERS><PARAM id=\"algo\" value=\"5\"><X/></PARAM></VESMER_REVERB_PARAMETERS>" },
        { "huge.vqrpreset", "<VESMER_REVERB_PARAMETERS>" + juce::String::repeatedString (" ", 2 << 20) + "</VESMER_REVERB_PARAMETERS>" },
    };
    p.setCurrentProgram (2);
    const auto before = p.apvts.copyState().toXmlString();
    for (const auto& c : cases)
    {
        const auto file = user().getChildFile (c.name);
        writeText (file, c.text);
        EXPECT_FALSE (p.loadPresetFile (file)) << c.name;
    }
    // A link inside the folder and a device are not regular files.
    const auto link = user().getChildFile ("link.vqrpreset");
    ASSERT_TRUE (secret.createSymbolicLink (link, true));
    EXPECT_FALSE (p.loadPresetFile (link));
    EXPECT_FALSE (p.loadPresetFile (juce::File ("/dev/zero")));

    EXPECT_EQ (p.apvts.copyState().toXmlString(), before);
    p.scanUserPresets();
    EXPECT_TRUE (p.userPresets.empty());
}

TEST_F (PresetFiles, NoDocumentsFolderMeansNoFiles)
{
    platform::ScopedFolderOverride none { juce::File(), juce::File() };
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const int before = cwd.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    VesmerReverbAudioProcessor p;
    EXPECT_EQ (presetsRootFolder(), juce::File());
    EXPECT_TRUE (p.userPresets.empty());
    EXPECT_FALSE (cwd.getChildFile ("Morvo Audio").exists());
    EXPECT_EQ (cwd.getNumberOfChildFiles (juce::File::findFilesAndDirectories), before);
    EXPECT_EQ (p.currentPresetName, "Vesmer Hall");
}

TEST_F (PresetFiles, FailedInstallationIsRetried)
{
    // A file where a category folder belongs makes that category's writes fail.
    writeText (factory().getChildFile ("01. Vocals"), "in the way");
    {
        VesmerReverbAudioProcessor p;
    }
    const auto stamp = root().getChildFile (".presets_v15_factory_1_2_0.stamp");
    EXPECT_FALSE (stamp.exists());
    EXPECT_TRUE (factory().getChildFile ("02. Drums/01. Drum Room.vqrpreset").existsAsFile());

    ASSERT_TRUE (factory().getChildFile ("01. Vocals").deleteFile());
    {
        VesmerReverbAudioProcessor p;
    }
    EXPECT_TRUE (stamp.existsAsFile());
    EXPECT_TRUE (factory().getChildFile ("01. Vocals/01. Vocal Plate.vqrpreset").existsAsFile());
    EXPECT_TRUE (factory().getChildFile ("08. Halls & Churches/01. Small Hall.vqrpreset").existsAsFile());
}

TEST_F (PresetFiles, SavingChoosesTheExtensionAndSelectsTheNewProgram)
{
    VesmerReverbAudioProcessor p;
    struct Case { const char* requested; const char* written; };
    const Case cases[] = {
        { "My Hall", "My Hall.vqrpreset" },
        { "Shimmer.txt", "Shimmer.vqrpreset" },
        { "Loud.XML", "Loud.XML" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (p.saveUserPreset (user().getChildFile (c.requested))) << c.requested;
        const auto written = user().getChildFile (c.written);
        EXPECT_TRUE (written.existsAsFile()) << c.written;
        EXPECT_EQ (p.currentPresetName, written.getFileNameWithoutExtension());
        ASSERT_GE (p.getCurrentProgram(), 122);
        EXPECT_EQ (p.userPresets[(size_t) p.getCurrentProgram() - 122].file.getFullPathName(), written.getFullPathName());
    }

    // Saved outside the user folder: written, but the program number stays.
    const int before = p.getCurrentProgram();
    ASSERT_TRUE (p.saveUserPreset (documents.getChildFile ("elsewhere/Outside")));
    EXPECT_EQ (p.getCurrentProgram(), before);
}

TEST_F (PresetFiles, LoadingRestoresStateAndFindsTheProgram)
{
    VesmerReverbAudioProcessor p;
    p.setCurrentProgram (1); // "Vocal Plate"
    const auto plateState = value (p, "algo");
    const auto plateFile = documents.getChildFile ("vocal plate.xml");
    ASSERT_TRUE (p.saveUserPreset (plateFile));

    p.setCurrentProgram (12);
    const int counter = p.stateChangeCounter.load();
    ASSERT_TRUE (p.loadPresetFile (plateFile));
    EXPECT_EQ (p.getCurrentProgram(), 1);
    EXPECT_EQ (p.currentPresetName, "Vocal Plate");
    EXPECT_EQ (value (p, "algo"), plateState);
    EXPECT_EQ (p.stateChangeCounter.load(), counter + 1);

    ASSERT_TRUE (p.loadPresetFile (factory().getChildFile ("00. Vesmer Hall (Default).vqrpreset")));
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.currentPresetName, "Vesmer Hall");

    // A numbered user file whose rest names no program keeps its whole stem.
    const auto numbered = user().getChildFile ("07. Night Drive.vqrpreset");
    ASSERT_TRUE (p.saveUserPreset (numbered));
    p.setCurrentProgram (5);
    ASSERT_TRUE (p.loadPresetFile (numbered));
    EXPECT_EQ (p.currentPresetName, "07. Night Drive");
    ASSERT_GE (p.getCurrentProgram(), 122);
    EXPECT_EQ (p.userPresets[(size_t) p.getCurrentProgram() - 122].file, numbered);
}

TEST_F (PresetFiles, RefusedFilesChangeNothing)
{
    VesmerReverbAudioProcessor p;
    p.setCurrentProgram (3);
    const auto name = p.currentPresetName;
    const auto algo = value (p, "algo");
    const int counter = p.stateChangeCounter.load();

    const auto foreign = documents.getChildFile ("foreign.vqrpreset");
    writeText (foreign, "<OTHER_ROOT><PARAM id=\"algo\" value=\"2\"/></OTHER_ROOT>");
    const auto garbage = documents.getChildFile ("garbage.vqrpreset");
    writeText (garbage, "\x01\x02 not xml");
    for (const auto& f : { foreign, garbage, documents.getChildFile ("missing.vqrpreset"), juce::File() })
    {
        EXPECT_FALSE (p.loadPresetFile (f)) << f.getFullPathName();
        EXPECT_EQ (p.currentPresetName, name);
        EXPECT_EQ (p.getCurrentProgram(), 3);
        EXPECT_EQ (value (p, "algo"), algo);
        EXPECT_EQ (p.stateChangeCounter.load(), counter);
    }
}

TEST_F (PresetFiles, LoadedValuesAreSanitised)
{
    VesmerReverbAudioProcessor p;
    const auto file = documents.getChildFile ("odd.vqrpreset");
    writeText (file, "<VESMER_REVERB_PARAMETERS><PARAM id=\"decay\" value=\"nan\"/>"
                     "<PARAM id=\"dryLevel\" value=\"1e30\"/></VESMER_REVERB_PARAMETERS>");
    ASSERT_TRUE (p.loadPresetFile (file));
    const auto decay = value (p, "decay");
    EXPECT_TRUE (std::isfinite (decay));
    const auto* dry = p.apvts.getParameter ("dryLevel");
    EXPECT_LE (dry->getValue(), 1.0f);
}
