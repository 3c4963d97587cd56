/*
 * Checks how preset files are installed, listed, loaded and saved, with real files in a scratch
 * Documents folder. Constructing a processor is itself a step in many tests: it installs the
 * factory files unless the stamp file is there, so deleting the stamp and constructing another
 * instance stands for a new installation. Program numbers 0 to 121 are the factory programs, and
 * the files of the user folder follow from 122 in list order. Where something must be refused or
 * left alone, the state or the files are read before and compared afterwards.
 */
#include "CoreTestHelpers.h"
#include "presets/FactoryPrograms.h"
#include "presets/FxPresets.h"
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
    // 47 is exactly the length of that text, so nothing follows it, not even a line end.
    EXPECT_EQ (stampBytes.getSize(), 47u);

    EXPECT_TRUE (factory().getChildFile ("00. Vesmer Hall (Default).vqrpreset").existsAsFile());
    const auto vocals = factory().getChildFile ("01. Vocals");
    EXPECT_TRUE (vocals.getChildFile ("01. Vocal Plate.vqrpreset").existsAsFile());
    int total = 0;
    for (int i = 0; i < numFactoryProgramCategories; ++i)
    {
        // Category folders are numbered from 1, as 00 belongs to the default program, which lies
        // directly in the factory folder.
        const auto folder = factory().getChildFile (numberedFileName (i + 1, factoryProgramCategories[(size_t) i]));
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
        total += folder.getNumberOfChildFiles (juce::File::findFiles, "*.vqrpreset");
    }
    // 121 files in the categories and the default one outside them make the 122 the stamp names.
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
    // A factory file the user deleted does not come back as long as the stamp is there.
    EXPECT_FALSE (plate.exists());
    EXPECT_TRUE (extra.exists());

    // A folder in the stamp's place counts as no stamp.
    const auto stamp = root().getChildFile (".presets_v15_factory_1_2_0.stamp");
    ASSERT_TRUE (stamp.deleteFile());
    ASSERT_TRUE (stamp.createDirectory());
    {
        VesmerReverbAudioProcessor p;
    }
    // This time the missing file is written again, and the two added files beside it stay.
    EXPECT_TRUE (plate.existsAsFile());
    EXPECT_TRUE (extra.exists()); // not a factory file's name: the user's own
    EXPECT_TRUE (keptXml.exists());
}

TEST_F (PresetFiles, ReinstallingRemovesFactoryFilesAndMovesChangedOnesToTheUserPresets)
{
    {
        VesmerReverbAudioProcessor p;
    }
    const auto strings = factory().getChildFile ("05. Strings & Choir");
    const auto vocals = factory().getChildFile ("01. Vocals");
    const auto leadHall = vocals.getChildFile ("02. Lead Vocal Hall.vqrpreset");
    const auto plate = vocals.getChildFile ("01. Vocal Plate.vqrpreset");
    // Read before anything is changed, for use as a factory file's exact bytes under another
    // number and for the comparison at the end.
    const auto plateBytes = plate.loadFileAsString();
    {
        // The user opens this release's file of a program, changes it and saves it in place.
        VesmerReverbAudioProcessor p;
        ASSERT_TRUE (p.loadPresetFile (leadHall));
        coretest::setPlain (p, "decay", 7.0f);
        ASSERT_TRUE (p.saveUserPreset (leadHall));
    }

    // One file placed among the factory files and what the next installation does to it: kept
    // leaves it untouched, deleted removes it, and moved puts it in the user folder under the name
    // in movedAs. A file is dealt with when its name without the number is a program of that same
    // folder; its bytes then decide between deleting and moving.
    struct Case
    {
        juce::File file;
        juce::String text;
        enum { kept, deleted, moved } fate;
        const char* movedAs = nullptr;
    };
    const juce::String mine ("<VESMER_REVERB_PARAMETERS/>");
    const Case cases[] = {
        { strings.getChildFile ("My Own Strings.vqrpreset"), mine, Case::kept },
        { strings.getChildFile ("01. My Own Strings.vqrpreset"), mine, Case::kept },
        { strings.getChildFile ("07. Vocal Plate.vqrpreset"), mine, Case::kept },      // another category's program
        { strings.getChildFile ("12. Vocal Plate copy.vqrpreset"), mine, Case::kept },
        { vocals.getChildFile ("07. Lead Vocal Hall.vqrpreset"), mine, Case::moved, "07. Lead Vocal Hall.vqrpreset" },
        { vocals.getChildFile ("99. Vocal Plate.vqrpreset"), mine, Case::moved, "99. Vocal Plate (2).vqrpreset" },
        { vocals.getChildFile ("98. Vocal Plate.vqrpreset"), plateBytes, Case::deleted }, // a factory file's bytes
        // This release's file of a program, edited: its place is taken by the factory file again.
        { leadHall, leadHall.loadFileAsString(), Case::moved, "02. Lead Vocal Hall.vqrpreset" },
        { factory().getChildFile ("00. Vesmer Hall (Default).vqrpreset"), mine, Case::moved, "00. Vesmer Hall (Default).vqrpreset" },
    };
    // The table has already read the edited Lead Vocal Hall, so for that file this only puts back
    // what is there.
    for (const auto& c : cases)
        writeText (c.file, c.text);
    // A user preset already holds one of the names: the moved file takes the next free one.
    writeText (user().getChildFile ("99. Vocal Plate.vqrpreset"), "already here");

    ASSERT_TRUE (root().getChildFile (".presets_v15_factory_1_2_0.stamp").deleteFile());
    {
        VesmerReverbAudioProcessor p;
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        if (c.fate == Case::kept)
        {
            EXPECT_EQ (c.file.loadFileAsString(), c.text);
        }
        else if (c.fate == Case::deleted)
        {
            EXPECT_FALSE (c.file.exists());
        }
        else
        {
            EXPECT_EQ (user().getChildFile (c.movedAs).loadFileAsString(), c.text);
            if (c.file.exists()) // this release's own name: written again
            {
                // The name is free again once the user's file has been moved, and the factory file
                // takes it, so the text there has to be another.
                EXPECT_NE (c.file.loadFileAsString(), c.text);
            }
        }
    }
    EXPECT_EQ (user().getChildFile ("99. Vocal Plate.vqrpreset").loadFileAsString(), "already here");
    EXPECT_EQ (plate.loadFileAsString(), plateBytes);
    EXPECT_TRUE (leadHall.existsAsFile());
}

TEST_F (PresetFiles, FactoryFilesOfAnEarlierInstallationAreKnownByTheirBytes)
{
    // Files an installation wrote over some running state: other values where no program sets any.
    {
        // The first installation, in the constructor, runs with the default values. The second,
        // asked for by hand, runs with the two changed ones, so the files then carry those.
        VesmerReverbAudioProcessor p;
        coretest::setPlain (p, "oversampling", 2.0f);
        coretest::setPlain (p, "guiScale", 3.0f);
        ASSERT_TRUE (root().getChildFile (".presets_v15_factory_1_2_0.stamp").deleteFile());
        p.installFactoryPresets();
    }
    const auto vocals = factory().getChildFile ("01. Vocals");
    // The record of what installations wrote, which lets a later one tell a factory file from one
    // edited since.
    const auto record = root().getChildFile (".presets_factory_files.sha256");
    ASSERT_TRUE (record.existsAsFile());
    const auto written = vocals.getChildFile ("01. Vocal Plate.vqrpreset");
    const auto oldNumbering = vocals.getChildFile ("07. Vocal Plate.vqrpreset");
    // The same bytes under a number this release does not give the program, as a file from an
    // earlier numbering would look.
    ASSERT_TRUE (written.copyFileTo (oldNumbering));

    // With the record: a file whose bytes an installation wrote goes, one changed since moves,
    // even where the change is in a value no program sets.
    const auto edited = vocals.getChildFile ("03. Ballad Vocal Hall.vqrpreset");
    const auto editedText = edited.loadFileAsString().replace ("id=\"oversampling\" value=\"2.0\"", "id=\"oversampling\" value=\"1.0\"");
    // If the replacement found nothing, the rest would test an unchanged file, so the test stops
    // here.
    ASSERT_NE (editedText, edited.loadFileAsString());
    writeText (edited, editedText);
    ASSERT_TRUE (root().getChildFile (".presets_v15_factory_1_2_0.stamp").deleteFile());
    {
        VesmerReverbAudioProcessor p;
    }
    EXPECT_FALSE (oldNumbering.exists());
    EXPECT_TRUE (user().getChildFile ("03. Ballad Vocal Hall.vqrpreset").existsAsFile());
    // Exactly one file has moved. The other factory files differ from what this instance, with
    // default values, would write, yet they are known by the record and none is taken for the
    // user's.
    EXPECT_EQ (user().getNumberOfChildFiles (juce::File::findFiles), 1);

    // Without it (files from before it was kept): the bytes are recognised by writing the named
    // program over the state the file holds; a hand-made file is not.
    ASSERT_TRUE (record.deleteFile());
    ASSERT_TRUE (written.copyFileTo (oldNumbering));
    const auto handMade = vocals.getChildFile ("08. Vocal Plate.vqrpreset");
    // 1.0 and 1 are the same value to a reader of the state, but the bytes differ, and the bytes
    // decide.
    const auto handText = written.loadFileAsString().replace ("id=\"guiScale\" value=\"1.0\"", "id=\"guiScale\" value=\"1\"");
    ASSERT_NE (handText, written.loadFileAsString());
    writeText (handMade, handText);
    ASSERT_TRUE (root().getChildFile (".presets_v15_factory_1_2_0.stamp").deleteFile());
    {
        VesmerReverbAudioProcessor p;
    }
    EXPECT_FALSE (oldNumbering.exists());
    EXPECT_TRUE (user().getChildFile ("08. Vocal Plate.vqrpreset").existsAsFile());
    EXPECT_EQ (user().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (PresetFiles, InstallingLeavesTheRunningStateAlone)
{
    VesmerReverbAudioProcessor p;
    // Not the default program, so that a state put back to the defaults would show.
    p.setCurrentProgram (40);
    const auto before = coretest::snapshot (p);
    // Installing goes through the running state to write the files. The counter must not move on
    // the way, since an FX slot forgets which preset it was loaded from when it does.
    const int counter = p.stateChangeCounter.load();
    ASSERT_TRUE (root().getChildFile (".presets_v15_factory_1_2_0.stamp").deleteFile());
    p.installFactoryPresets();
    EXPECT_EQ (coretest::snapshot (p), before);
    EXPECT_EQ (p.stateChangeCounter.load(), counter);
    EXPECT_EQ (p.getCurrentProgram(), 40);
}

TEST_F (PresetFiles, NothingIsDeletedOrWrittenThroughALink)
{
    // Folders outside the preset tree, each holding what a factory file of the linked folder
    // would be called and a file of the user's.
    const auto outside = documents.getChildFile ("Elsewhere");
    // The names are chosen to meet the factory files: reached through a link, the first, third and
    // fourth would be taken for files to delete, move or write over.
    const juce::File mine[] = { outside.getChildFile ("01. Vocals/01. Vocal Plate.vqrpreset"),
                                outside.getChildFile ("01. Vocals/Mine.vqrpreset"),
                                outside.getChildFile ("00. Vesmer Hall (Default).vqrpreset"),
                                outside.getChildFile ("Strings/02. Concert Hall.vqrpreset") };
    for (const auto& f : mine)
        writeText (f, "mine");
    // Files and folders are counted at every depth, so anything new made behind a link shows up.
    const auto outsideCount = [&] { return outside.findChildFiles (juce::File::findFilesAndDirectories, true).size(); };
    const int filesOutside = outsideCount();

    // "Factory Presets" itself a link.
    root().createDirectory();
    // The link is made at the path given as the argument and leads to the file it is called on:
    // Factory Presets now leads to Elsewhere.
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
    // Made as a real folder, so that the only link on the way to the plate is the file itself.
    plateLink.getParentDirectory().createDirectory();
    ASSERT_TRUE (mine[0].createSymbolicLink (plateLink, true));
    {
        VesmerReverbAudioProcessor p;
    }
    for (const auto& f : mine)
        EXPECT_EQ (f.loadFileAsString(), "mine") << f.getFullPathName();
    EXPECT_EQ (outsideCount(), filesOutside);
    EXPECT_TRUE (plateLink.isSymbolicLink());
    // A link stops only what lies behind it: another category is installed as usual.
    EXPECT_TRUE (factory().getChildFile ("02. Drums/01. Drum Room.vqrpreset").existsAsFile());
}

TEST_F (PresetFiles, OlderUserFolderIsCopiedOnceOnly)
{
    // No processor is made in this test; the copying is done by the first call of
    // userPresetFolder.
    const auto older = root().getChildFile ("04. User Presets");
    writeText (older.getChildFile ("a.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    writeText (older.getChildFile ("b.xml"), "<VESMER_REVERB_PARAMETERS/>");
    writeText (older.getChildFile ("c.txt"), "no");
    writeText (older.getChildFile ("sub/d.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    // Larger than the preset reader takes, and a link: neither is copied.
    {
        juce::FileOutputStream big (older.getChildFile ("big.vqrpreset"));
        // One byte over the limit, the smallest size that is left out. The block closes the
        // stream, so the whole file is on disk before the copying.
        big.writeRepeatedByte (' ', static_cast<size_t> (maxPresetFileBytes) + 1);
    }
    ASSERT_TRUE (older.getChildFile ("a.vqrpreset").createSymbolicLink (older.getChildFile ("link.vqrpreset"), true));

    const auto folder = userPresetFolder();
    EXPECT_TRUE (folder.getChildFile ("a.vqrpreset").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("b.xml").existsAsFile());
    // Only preset files directly in the folder are taken: not other extensions and not subfolders.
    EXPECT_FALSE (folder.getChildFile ("c.txt").exists());
    EXPECT_FALSE (folder.getChildFile ("sub").exists());
    EXPECT_FALSE (folder.getChildFile ("big.vqrpreset").exists());
    EXPECT_FALSE (folder.getChildFile ("link.vqrpreset").exists());
    EXPECT_TRUE (older.getChildFile ("a.vqrpreset").existsAsFile());

    // If every call copied, a preset the user deleted from the new folder would come back from the
    // older one.
    writeText (older.getChildFile ("late.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    userPresetFolder();
    EXPECT_FALSE (folder.getChildFile ("late.vqrpreset").exists());
}

TEST_F (PresetFiles, ListSortsByNameWithoutCaseAndReadsAFileOnlyWhenItIsSelected)
{
    VesmerReverbAudioProcessor p;
    const juce::String state ("<VESMER_REVERB_PARAMETERS><PARAM id=\"decay\" value=\"6.5\"/></VESMER_REVERB_PARAMETERS>");
    // The content is at odds with the names on purpose: notes.txt holds a valid state and is left
    // out, while broken and foreign hold none and are listed.
    writeText (user().getChildFile ("b.vqrpreset"), state);
    writeText (user().getChildFile ("A.vqrpreset"), state);
    writeText (user().getChildFile ("C.XML"), state);
    writeText (user().getChildFile ("broken.vqrpreset"), "this is not xml");
    writeText (user().getChildFile ("foreign.xml"), "<SOMETHING_ELSE/>");
    writeText (user().getChildFile ("notes.txt"), state);
    user().getChildFile ("folder.vqrpreset").createDirectory();
    p.scanUserPresets();
    const char* const names[] = { "A", "b", "broken", "C", "foreign" };
    ASSERT_EQ (p.userPresets.size(), std::size (names));
    for (size_t k = 0; k < std::size (names); ++k)
        EXPECT_EQ (p.userPresets[k].name, names[k]);
    EXPECT_EQ (p.getNumPrograms(), 127);
    EXPECT_EQ (p.getProgramName (123), "b");

    p.setCurrentProgram (123);
    EXPECT_EQ (p.getCurrentProgram(), 123);
    EXPECT_EQ (p.currentPresetName, "User: b");
    EXPECT_NEAR (value (p, "decay"), 6.5f, 1.0e-4f);

    // A listed file that does not hold a state is refused when it is selected: nothing changes.
    p.setCurrentProgram (5);
    const auto before = coretest::snapshot (p);
    // 124 is broken, 126 is foreign and 127 is one past the last. 125 is C, which is valid and
    // would load.
    for (int program : { 124, 126, 127 })
    {
        p.setCurrentProgram (program);
        EXPECT_EQ (p.getCurrentProgram(), 5);
        EXPECT_EQ (p.currentPresetName, juce::String (factoryPrograms[5].name));
        EXPECT_EQ (coretest::snapshot (p), before);
    }
}

TEST_F (PresetFiles, InstancesShareOneListingMadeAgainOnlyWhenTheFolderChanges)
{
    // Sets the folder's modification time by hand, the mark by which a listing is judged to be
    // still good. That lets the test hide a change or announce one without waiting for the clock.
    const auto settle = [this] (juce::Time when) { EXPECT_TRUE (user().setLastModificationTime (when)); };
    // Far from now, because a listing made right after a change is not relied on, as the end of
    // this test shows.
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1.0);
    VesmerReverbAudioProcessor first;
    writeText (user().getChildFile ("One.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    settle (anHourAgo);
    first.scanUserPresets();
    ASSERT_EQ (first.userPresets.size(), 1u);

    VesmerReverbAudioProcessor second;
    EXPECT_TRUE (second.userPresets.sameListingAs (first.userPresets));

    // A file added behind the folder's back (its time put back) is not seen: nothing was listed.
    writeText (user().getChildFile ("Two.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    settle (anHourAgo);
    second.scanUserPresets();
    EXPECT_EQ (second.userPresets.size(), 1u);

    // The folder's time moves on with a change: the next use lists it again, once for all.
    settle (anHourAgo + juce::RelativeTime::minutes (1.0));
    second.scanUserPresets();
    EXPECT_EQ (second.userPresets.size(), 2u);
    first.scanUserPresets();
    EXPECT_TRUE (first.userPresets.sameListingAs (second.userPresets));

    // Changed within the clock tick of the listing: not trusted, so the next use lists again.
    writeText (user().getChildFile ("Three.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    first.scanUserPresets();
    // The folder's time after Three was added. Put back after Four, it looks as if nothing had
    // changed since the listing, and still all 4 files are found.
    const auto now = user().getLastModificationTime();
    writeText (user().getChildFile ("Four.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    settle (now);
    first.scanUserPresets();
    EXPECT_EQ (first.userPresets.size(), 4u);
}

TEST_F (PresetFiles, TheCurrentUserProgramFollowsItsFileWhenTheListChanges)
{
    VesmerReverbAudioProcessor p;
    for (const char* name : { "B", "D" })
        ASSERT_TRUE (p.saveUserPreset (user().getChildFile (name)));
    // B is 122 and D is 123. With A and C added the order is A, B, C, D, so D becomes 122 + 3 =
    // 125 and the current number has to follow it.
    p.setCurrentProgram (123); // "D"
    writeText (user().getChildFile ("A.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    writeText (user().getChildFile ("C.vqrpreset"), "<VESMER_REVERB_PARAMETERS/>");
    p.scanUserPresets();
    EXPECT_EQ (p.getCurrentProgram(), 125);
    EXPECT_EQ (p.getProgramName (125), "D");

    // Its file gone, the sound stays and is no program any more.
    ASSERT_TRUE (user().getChildFile ("D.vqrpreset").deleteFile());
    p.scanUserPresets();
    // Number 0 stands in here for a sound that belongs to no program. Three files are left, which
    // gives 122 + 3 = 125 programs.
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getNumPrograms(), 125);
}

// Preset files are outside input: none of these may load, and none may crash the scan or the load.
TEST_F (PresetFiles, HostileFilesAreRefused)
{
    VesmerReverbAudioProcessor p;
    const auto secret = documents.getChildFile ("secret.txt");
    // Holds an element that would set algo to 5 if the entity were read in, so a file that got
    // through would show in the state.
    writeText (secret, "<PARAM id=\"algo\" value=\"5\"/>");
    juce::String deep;
    for (int i = 0; i < 5000; ++i)
        deep << "<a>";
    struct Case { const char* name; juce::String text; };
    // The entity in zero names a source that never ends, and quote puts its tags between quote
    // marks, where a depth count that skips quoted text would not see them. huge is well-formed
    // and is refused although it holds nothing but 2097152 blanks.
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
    // The device has no end, so a reader that waits for one would hang the test.
    EXPECT_FALSE (p.loadPresetFile (juce::File ("/dev/zero")));

    EXPECT_EQ (p.apvts.copyState().toXmlString(), before);

    // Listed by name (the link is not: it is no regular file), refused when selected.
    p.scanUserPresets();
    EXPECT_EQ (p.userPresets.size(), std::size (cases));
    // The same files again, this time by number, the way a host selects them: 122 is the first of
    // the list.
    for (int k = 0; k < static_cast<int> (p.userPresets.size()); ++k)
        p.setCurrentProgram (122 + k);
    EXPECT_EQ (p.apvts.copyState().toXmlString(), before);
    EXPECT_EQ (p.getCurrentProgram(), 2);
}

TEST_F (PresetFiles, NoDocumentsFolderMeansNoFiles)
{
    // Two empty files stand for a system that names no such folders. The override lasts until the
    // end of the test.
    platform::ScopedFolderOverride none { juce::File(), juce::File() };
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A path built on an empty folder could end up relative to the working directory, so its
    // entries are counted before and after.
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
    // One failed category is enough to withhold the stamp, and that is what makes the next
    // instance try again.
    EXPECT_FALSE (stamp.exists());
    // The failure does not stop the category that comes after it.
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
    // A name without an extension and one with a foreign extension both get .vqrpreset; .xml is
    // accepted, also in capitals, and stays as it was typed.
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
        // Right after saving, the name is the bare stem; choosing a user file by program number
        // puts User: in front of it.
        EXPECT_EQ (p.currentPresetName, written.getFileNameWithoutExtension());
        ASSERT_GE (p.getCurrentProgram(), 122);
        // The new file must already be in the list for its number to be found, so saving has to
        // bring the list up to date first.
        EXPECT_EQ (p.userPresets[(size_t) p.getCurrentProgram() - 122].file.getFullPathName(), written.getFullPathName());
    }

    // Saved outside the user folder: written, but the program number stays.
    const int before = p.getCurrentProgram();
    ASSERT_TRUE (p.saveUserPreset (documents.getChildFile ("elsewhere/Outside")));
    EXPECT_EQ (p.getCurrentProgram(), before);
}

TEST_F (PresetFiles, AFailedSaveSaysWhyAndLeavesTheOldFileAsItWas)
{
    VesmerReverbAudioProcessor p;
    p.setCurrentProgram (4);
    const auto existing = user().getChildFile ("Song Mix.vqrpreset");
    // Text that a started write would destroy, so an emptied or half-written file would show.
    writeText (existing, "before");
    const auto existingFx = fxPresetFolder().getChildFile ("Song Mix.vfxpreset");
    writeText (existingFx, "before");

    {
        // A full disk, as the writer reports it.
        ScopedPresetWriterOverride full ([] (const juce::File&, const juce::MemoryBlock&) { return juce::Result::fail ("No space left on device"); });
        // Both kinds of save go through the replaced writer and pass its message on unchanged. The
        // override ends with the block, so the saves below write again.
        juce::String why, fxWhy;
        EXPECT_FALSE (p.saveUserPreset (user().getChildFile ("Song Mix"), &why));
        EXPECT_EQ (why, "No space left on device");
        EXPECT_FALSE (p.saveFxPreset (0, fxPresetFolder().getChildFile ("Song Mix"), &fxWhy));
        EXPECT_EQ (fxWhy, "No space left on device");
    }
    EXPECT_EQ (existing.loadFileAsString(), "before");
    EXPECT_EQ (existingFx.loadFileAsString(), "before");
    EXPECT_EQ (p.getCurrentProgram(), 4);
    EXPECT_EQ (p.currentPresetName, juce::String (factoryPrograms[4].name));

    // Where no file can go: a file stands where the folder would be, or a folder has the name.
    writeText (documents.getChildFile ("blocker"), "x");
    user().getChildFile ("Folder.vqrpreset").createDirectory();
    // Song would need blocker to be a folder, and Folder becomes Folder.vqrpreset, which is a
    // folder already.
    for (const auto& target : { documents.getChildFile ("blocker/Song"), user().getChildFile ("Folder") })
    {
        juce::String why;
        EXPECT_FALSE (p.saveUserPreset (target, &why)) << target.getFullPathName();
        EXPECT_TRUE (why.isNotEmpty());
    }

    // A save that works leaves nothing beside the preset.
    const int before = user().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
    ASSERT_TRUE (p.saveUserPreset (user().getChildFile ("Fine")));
    EXPECT_EQ (user().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), before + 1);
}

TEST_F (PresetFiles, LoadingRestoresStateAndFindsTheProgram)
{
    VesmerReverbAudioProcessor p;
    p.setCurrentProgram (1); // "Vocal Plate"
    const auto plateState = value (p, "algo");
    // Lower case and another extension: the stem is matched with the program names without regard
    // to case.
    const auto plateFile = documents.getChildFile ("vocal plate.xml");
    ASSERT_TRUE (p.saveUserPreset (plateFile));

    p.setCurrentProgram (12);
    const int counter = p.stateChangeCounter.load();
    ASSERT_TRUE (p.loadPresetFile (plateFile));
    EXPECT_EQ (p.getCurrentProgram(), 1);
    // The program's own spelling, not the file's.
    EXPECT_EQ (p.currentPresetName, "Vocal Plate");
    EXPECT_EQ (value (p, "algo"), plateState);
    // One load counts as one change, however many parameters it sets.
    EXPECT_EQ (p.stateChangeCounter.load(), counter + 1);

    // Both the number in front and the (Default) mark behind are left out of account when the
    // program is looked up.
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
    // Two files with the wrong content, one that does not exist and an empty path: all four have
    // to end in the same refusal.
    for (const auto& f : { foreign, garbage, documents.getChildFile ("missing.vqrpreset"), juce::File() })
    {
        EXPECT_FALSE (p.loadPresetFile (f)) << f.getFullPathName();
        EXPECT_EQ (p.currentPresetName, name);
        EXPECT_EQ (p.getCurrentProgram(), 3);
        EXPECT_EQ (value (p, "algo"), algo);
        // A refused file is no change, so whatever goes by the counter must not be told of one.
        EXPECT_EQ (p.stateChangeCounter.load(), counter);
    }
}

TEST_F (PresetFiles, LoadedValuesAreSanitised)
{
    VesmerReverbAudioProcessor p;
    const auto file = documents.getChildFile ("odd.vqrpreset");
    // The file as a whole is valid and loads; only the values in it are unusable. nan has to
    // become a finite number, and 1e30 has to end within the parameter's range, which is 1.0 at
    // most in normalised form.
    writeText (file, "<VESMER_REVERB_PARAMETERS><PARAM id=\"decay\" value=\"nan\"/>"
                     "<PARAM id=\"dryLevel\" value=\"1e30\"/></VESMER_REVERB_PARAMETERS>");
    ASSERT_TRUE (p.loadPresetFile (file));
    const auto decay = value (p, "decay");
    EXPECT_TRUE (std::isfinite (decay));
    const auto* dry = p.apvts.getParameter ("dryLevel");
    EXPECT_LE (dry->getValue(), 1.0f);
}
