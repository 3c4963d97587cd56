/*
 * Saves and loads whole processor states and checks what reaches the parameters. States come
 * either from getStateInformation or from handwritten XML that envelopeOf wraps in the binary
 * header, and they go back in through loadState. Parameters are usually moved to known positions
 * before a load, so that a value left alone, a default and a loaded value can be told apart. Where
 * a test must know whether a state was applied at all, it also compares stateChangeCounter before
 * and after. Each test builds its own processors, so no test depends on another.
 */
#include "CoreTestHelpers.h"
#include "state/HostState.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace coretest;

// The expected values are read back from the source after setting them, so they already include
// whatever rounding the parameters apply to 0.37.
TEST (HostState, RoundTripRestoresEveryParameterAndCountsOnce)
{
    VesmerReverbAudioProcessor source;
    setAllNormalised (source, 0.37f);
    const auto saved = snapshot (source);
    // The final loop checks only the entries in this snapshot, so the count makes sure that none
    // has dropped out of it. A new parameter changes this number and the child count below.
    ASSERT_EQ (saved.size(), 77u);

    juce::MemoryBlock block;
    source.getStateInformation (block);
    // The header takes eight bytes, four of magic and four of length, so the comparison below
    // stays inside the block.
    ASSERT_GT (block.getSize(), 8u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    // JUCE's own reader is used here, which ties the saved format to the standard JUCE envelope
    // and not just to the plug-in's own loader.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VESMER_REVERB_PARAMETERS"));
    EXPECT_EQ (xml->getNumChildElements(), 77);
    EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("id"), "algo");

    VesmerReverbAudioProcessor target;
    // Read just before loading, because only the step of one matters and not the absolute count.
    const int before = target.stateChangeCounter.load();
    loadState (target, block);
    EXPECT_EQ (target.stateChangeCounter.load(), before + 1);
    for (const auto& [id, value] : saved)
        EXPECT_NEAR (plain (target, id), value, 1.0e-4f) << id;
}

TEST (HostState, LegacyStatesMigrateOnLoad)
{
    // The list names just the parameters a case is about; the others are not checked.
    struct Case
    {
        const char* what;
        const char* xml;
        std::vector<std::pair<const char*, float>> expected;
    };
    // Each state leaves out the entries that mark a newer one, which is what triggers a step. With
    // mix at 75 and no dryLevel, the dry level becomes 2 * (100 - 75) = 50. A tune of 40 on type 5
    // lies between 25 and 50 and snaps to 37.5. Flanger styles 3 and 2 become 2 and 1 because no
    // target is stored; in the case that stores fxTarget, the missing styles arrive as 0.
    const Case cases[] = {
        { "mix without dryLevel becomes levels",
          R"(<VESMER_REVERB_PARAMETERS><PARAM id="mix" value="75"/></VESMER_REVERB_PARAMETERS>)",
          { { "dryLevel", 50.0f }, { "reverbLevel", 100.0f }, { "mix", 75.0f } } },
        { "no mix and no dryLevel: the default mix gives 100 / 88",
          R"(<VESMER_REVERB_PARAMETERS><PARAM id="algo" value="3"/></VESMER_REVERB_PARAMETERS>)",
          { { "dryLevel", 100.0f }, { "reverbLevel", 88.0f }, { "algo", 3.0f } } },
        { "a stored dryLevel is kept as it is",
          R"(<VESMER_REVERB_PARAMETERS><PARAM id="mix" value="75"/><PARAM id="dryLevel" value="20"/><PARAM id="reverbLevel" value="60"/></VESMER_REVERB_PARAMETERS>)",
          { { "dryLevel", 20.0f }, { "reverbLevel", 60.0f } } },
        { "old ring-mod tune snaps and ring settings arrive",
          R"(<VESMER_REVERB_PARAMETERS><PARAM id="fxType" value="5"/><PARAM id="fxTune" value="40"/></VESMER_REVERB_PARAMETERS>)",
          { { "fxTune", 37.5f }, { "fxRingKey", 9.0f }, { "fxRingPitch", 0.0f } } },
        { "tune of another type is kept",
          R"(<VESMER_REVERB_PARAMETERS><PARAM id="fxType" value="4"/><PARAM id="fxTune" value="40"/></VESMER_REVERB_PARAMETERS>)",
          { { "fxTune", 40.0f }, { "fxRingKey", 9.0f } } },
        { "old flanger style renumbered, targets on the reverb",
          R"(<VESMER_REVERB_PARAMETERS><PARAM id="fxFilterStyle" value="1"/><PARAM id="fxFlangerStyle" value="3"/><PARAM id="fx2FlangerStyle" value="2"/></VESMER_REVERB_PARAMETERS>)",
          { { "fxFlangerStyle", 2.0f }, { "fx2FlangerStyle", 1.0f }, { "fxFilterStyle", 1.0f }, { "fxTarget", 0.0f }, { "fx2Target", 0.0f } } },
        { "missing styles come in as Classic, gate styles at their default",
          R"(<VESMER_REVERB_PARAMETERS><PARAM id="fxTarget" value="2"/></VESMER_REVERB_PARAMETERS>)",
          { { "fxFilterStyle", 0.0f }, { "fxPhaserStyle", 0.0f }, { "fx2ChorusStyle", 0.0f }, { "fxGateStyle", 0.0f }, { "fxTarget", 2.0f } } },
        { "missing algoBank loads the first bank",
          R"(<VESMER_REVERB_PARAMETERS><PARAM id="algo" value="7"/><PARAM id="dryLevel" value="90"/></VESMER_REVERB_PARAMETERS>)",
          { { "algoBank", 0.0f }, { "algo", 7.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VesmerReverbAudioProcessor p;
        // These three start away from 0, so an expected 0 must come from the load and cannot be
        // left over from a new processor.
        setPlain (p, "algoBank", 1.0f);
        setPlain (p, "fxTarget", 1.0f);
        setPlain (p, "fx2Target", 2.0f);
        loadState (p, envelopeOf (c.xml));
        for (const auto& [id, value] : c.expected)
            EXPECT_NEAR (plain (p, id), value, 1.0e-3f) << id;
    }
}

// All parameters are moved to 0.81 first, so the defaults found afterwards were set by the load. A
// parameter absent from the state does not keep its current value. The migration adds no gate
// styles, so the 0 for fxGateStyle is the parameter's own default.
TEST (HostState, ParametersMissingFromAStateTakeTheirDefaults)
{
    VesmerReverbAudioProcessor p;
    setAllNormalised (p, 0.81f);
    loadState (p, envelopeOf (R"(<VESMER_REVERB_PARAMETERS><PARAM id="dryLevel" value="70"/></VESMER_REVERB_PARAMETERS>)"));
    EXPECT_NEAR (plain (p, "dryLevel"), 70.0f, 1.0e-4f);
    EXPECT_NEAR (plain (p, "decay"), 9.86f, 1.0e-3f);
    EXPECT_NEAR (plain (p, "lpHz"), 11111.0f, 1.0e-2f);
    EXPECT_NEAR (plain (p, "width"), 111.0f, 1.0e-3f);
    EXPECT_NEAR (plain (p, "fxDepth"), 38.2f, 1.0e-3f);
    EXPECT_NEAR (plain (p, "fxGateStyle"), 0.0f, 1.0e-4f);
}

// A damaged state is refused as a whole: neither the parameters nor the change counter may move.
TEST (HostState, CorruptStatesLeaveTheStateAlone)
{
    // Saved at 0.63 while the processors under test sit at 0.29, so even a partly applied half of
    // this state would show in the snapshot.
    VesmerReverbAudioProcessor reference;
    setAllNormalised (reference, 0.63f);
    juce::MemoryBlock valid;
    reference.getStateInformation (valid);

    const auto bytes = [] (const void* data, std::size_t size) { return juce::MemoryBlock (data, size); };
    // Writes magic, little-endian length, text and a closing zero byte. The length is passed
    // separately from the text so that a case can state a wrong one.
    const auto withHeader = [] (const char* magic, juce::uint32 length, const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.write (magic, 4);
        out.writeInt (static_cast<int> (length));
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    // The header is correct here, so these cases can only be refused for the XML itself or its
    // size.
    const auto withText = [&] (const juce::String& text)
    { return withHeader ("VC2!", static_cast<juce::uint32> (text.getNumBytesAsUTF8()), text); };
    const auto repeated = [] (const char* piece, int times) { return juce::String::repeatedString (piece, times); };
    const juce::String stateOpen ("<VESMER_REVERB_PARAMETERS>"), stateClose ("</VESMER_REVERB_PARAMETERS>");
    const juce::String param (R"(<PARAM id="decay" value="3"/>)");
    const juce::String foreign = R"(<OTHER_PLUGIN><PARAM id="decay" value="3"/></OTHER_PLUGIN>)";
    const juce::String ours = R"(<VESMER_REVERB_PARAMETERS><PARAM id="decay" value="3"/></VESMER_REVERB_PARAMETERS>)";
    const unsigned char garbage[] = { 0x13, 0x37, 0xde, 0xad, 0xbe, 0xef, 0x00, 0xff, 0x42, 0x10, 0x99, 0x01, 0x02 };

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };
    // Many cases carry a well-formed decay entry beside the damage, so a reader that applied what
    // it understood before noticing the fault would be caught. The length 0xfffffff0 is -16 when
    // read as a signed int. The truncated state still announces its full length. The repeated
    // UNKNOWN element is ten characters long, so 200000 of them make 2,000,000 bytes.
    const Case cases[] = {
        { "empty", {} },
        { "eight bytes of header", bytes ("VC2!\x05\0\0\0", 8) },
        { "garbage", bytes (garbage, sizeof (garbage)) },
        { "another plug-in's root", envelopeOf (foreign) },
        { "our XML without the envelope", bytes (ours.toRawUTF8(), ours.getNumBytesAsUTF8()) },
        { "wrong magic", withHeader ("VC1!", static_cast<juce::uint32> (ours.getNumBytesAsUTF8()), ours) },
        { "zero length", withHeader ("VC2!", 0, ours) },
        { "negative length", withHeader ("VC2!", 0xfffffff0u, ours) },
        { "truncated in the middle", bytes (valid.getData(), valid.getSize() / 2) },
        { "unclosed root", withHeader ("VC2!", 60, R"(<VESMER_REVERB_PARAMETERS><PARAM id="decay" value="3"/>)") },
        // Nesting that would overflow the parser's stack, and sizes no real state comes near.
        { "30000 nested elements", withText (stateOpen + param + repeated ("<a>", 30000) + repeated ("</a>", 30000) + stateClose) },
        { "nesting hidden behind a lone quote", withText (stateOpen + param + "<x '>" + repeated ("<b>", 40000) + "'/>" + stateClose) },
        { "a valid state with a 2 MB attribute", withText ("<VESMER_REVERB_PARAMETERS pad=\"" + repeated ("x", 2 << 20) + "\">" + param + stateClose) },
        { "2 MB of unknown elements", withText (stateOpen + param + repeated ("<UNKNOWN/>", 200000) + stateClose) },
        // An attribute named twice: readers would disagree on which one counts.
        { "value named twice", withText (stateOpen + R"(<PARAM id="gain" value="24" value="0.9"/>)" + stateClose) },
        { "value named twice, out of range second", withText (stateOpen + R"(<PARAM id="decay" value="8.05" value="50"/>)" + stateClose) },
        { "id named twice", withText (stateOpen + R"(<PARAM id="mix" id="width" value="56"/>)" + stateClose) },
        { "the program named twice", withText (R"(<VESMER_REVERB_PARAMETERS program="3" program="4">)" + param + stateClose) },
        { "209,097 names for one value", withText (stateOpen + "<PARAM id=\"gain\"" + repeated (" value=\"1\"", 209097) + "/>" + stateClose) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VesmerReverbAudioProcessor p;
        // A new processor for each case keeps one wrongly accepted state from spoiling the cases
        // after it.
        setAllNormalised (p, 0.29f);
        const auto before = snapshot (p);
        const int counter = p.stateChangeCounter.load();
        loadState (p, c.data);
        // An unchanged counter shows that the state was refused, which equal values alone would
        // not prove.
        EXPECT_EQ (p.stateChangeCounter.load(), counter);
        // Compared exactly, without a tolerance, since a refused load must not even write the same
        // values back with rounding.
        EXPECT_EQ (snapshot (p), before);
    }

    VesmerReverbAudioProcessor p;
    const auto before = snapshot (p);
    // The size claims 100 bytes, so the null pointer itself has to be noticed before anything is
    // read.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (snapshot (p), before);
}

// An entry whose value can't be read differs from a missing entry: the first keeps the current
// value, the second takes the default. Numbers that can be read but lie outside the range go to
// the nearest end.
TEST (HostState, UnreadableValuesKeepTheCurrentValueAndOutOfRangeValuesAreClamped)
{
    VesmerReverbAudioProcessor p;
    setAllNormalised (p, 0.41f);
    const auto before = snapshot (p);

    // Every parameter present, none of them readable.
    const char* unreadable[] = { "nan", "inf", "-inf", "banana", "", "1.5x" };
    juce::String xml ("<VESMER_REVERB_PARAMETERS>");
    // Cycles through the six strings, so neighbouring parameters get different kinds of bad value.
    // The divisor in the loop must match the length of the array.
    int k = 0;
    for (const auto& [id, value] : before)
        xml << "<PARAM id=\"" << id << "\" value=\"" << unreadable[k++ % 6] << "\"/>";
    xml << "</VESMER_REVERB_PARAMETERS>";
    loadState (p, envelopeOf (xml));
    for (const auto& [id, value] : before)
        EXPECT_EQ (plain (p, id), value) << id;

    loadState (p, envelopeOf (R"(<VESMER_REVERB_PARAMETERS>
        <PARAM id="dryLevel" value="1e30"/><PARAM id="decay" value="1000"/><PARAM id="algo" value="40"/>
        <PARAM id="gain" value="-1e9"/><PARAM id="charMode" value="-7"/><PARAM id="fxType" value="99"/>
        </VESMER_REVERB_PARAMETERS>)"));
    // Each value ends at the limit on its own side: 1000 becomes 25 for decay, and -1e9 becomes
    // -24 for gain. The range of charMode starts at 1, so -7 gives 1 and not 0.
    EXPECT_EQ (plain (p, "dryLevel"), 100.0f);
    EXPECT_EQ (plain (p, "decay"), 25.0f);
    EXPECT_EQ (plain (p, "algo"), 10.0f);
    EXPECT_EQ (plain (p, "gain"), -24.0f);
    EXPECT_EQ (plain (p, "charMode"), 1.0f);
    EXPECT_EQ (plain (p, "fxType"), 11.0f);
    // Covers the parameters not named in the state as well, which the checks above leave out.
    for (const auto& [id, value] : snapshot (p))
        EXPECT_TRUE (std::isfinite (value)) << id;
}

// Foreign attributes, elements and text do not make a state invalid. They are ignored on load and
// must not come back when the state is saved again.
TEST (HostState, OnlyThePluginsOwnEntriesAreKept)
{
    VesmerReverbAudioProcessor p;
    loadState (p, envelopeOf (R"(<VESMER_REVERB_PARAMETERS junk="1" presetName="x">)"
                               R"(<PARAM id="decay" value="3" extra="y">inner</PARAM>)"
                               R"(<PARAM id="decay" value="7"/><PARAM id="noSuchParameter" value="1"/>)"
                               R"(<FOREIGN a="1"/>text</VESMER_REVERB_PARAMETERS>)"));
    // When two entries share an id the first one counts, so 3 wins over 7. That differs from an
    // attribute named twice within one tag, which gets the whole state refused.
    EXPECT_NEAR (plain (p, "decay"), 3.0f, 1.0e-4f);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 1); // the host program number alone
    EXPECT_TRUE (xml->hasAttribute ("program"));
    EXPECT_EQ (xml->getNumChildElements(), numHostParameters);
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_EQ (child->getNumAttributes(), 2) << child->toString();
        // JUCE counts text as a child element, so this also shows that the text inside the decay
        // entry is gone.
        EXPECT_EQ (child->getNumChildElements(), 0);
        ids.addIfNotAlreadyThere (child->getStringAttribute ("id"));
    }
    // Only distinct ids are collected, so together with the equal child count this proves that no
    // id is saved twice.
    EXPECT_EQ (ids.size(), numHostParameters);
}

TEST (HostState, TheProgramNumberComesBackWithoutApplyingTheProgram)
{
    VesmerReverbAudioProcessor source;
    source.setCurrentProgram (82);
    // Set after the program is chosen, so the saved sound is the program plus an edit. Applying
    // program 82 again on load could lose that edit.
    setPlain (source, "dryLevel", 25.0f);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("program", -100), 82);

    VesmerReverbAudioProcessor target;
    // Starts from another program, so the 82 found below must come from the state.
    target.setCurrentProgram (5);
    loadState (target, saved);
    EXPECT_EQ (target.getCurrentProgram(), 82);
    EXPECT_NEAR (plain (target, "dryLevel"), 25.0f, 1.0e-4f);
    EXPECT_EQ (values (target), values (source));

    // States without the number (older versions) or with one that names no program keep the
    // current program.
    for (const char* root : { "<VESMER_REVERB_PARAMETERS>", R"(<VESMER_REVERB_PARAMETERS program="9999">)",
                              R"(<VESMER_REVERB_PARAMETERS program="2.5">)", R"(<VESMER_REVERB_PARAMETERS program="x">)",
                              R"(<VESMER_REVERB_PARAMETERS program="-1">)", R"(<VESMER_REVERB_PARAMETERS program="100000">)" })
    {
        // Put back before each state, so a number wrongly accepted in one round can't affect the
        // next.
        target.setCurrentProgram (5);
        loadState (target, envelopeOf (juce::String (root) + R"(<PARAM id="dryLevel" value="60"/></VESMER_REVERB_PARAMETERS>)"));
        EXPECT_EQ (target.getCurrentProgram(), 5) << root;
        // A program number that can't be used is dropped on its own; the parameters in the same
        // state still load.
        EXPECT_NEAR (plain (target, "dryLevel"), 60.0f, 1.0e-4f) << root;
    }
}

// A rolled sound is no program: its state names none, and loading it keeps the program shown.
TEST (HostState, ARolledSoundSavesNoProgram)
{
    VesmerReverbAudioProcessor source;
    // The seed is passed in, so the test does not depend on chance.
    source.rollDiceWithSeed (20, 11u);
    ASSERT_EQ (source.getCurrentProgram(), 0); // what hosts see of "no program"
    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), static_cast<int> (saved.getSize()));
    ASSERT_NE (xml, nullptr);
    // Hosts see 0 both for the first program and for no program, so only the missing attribute
    // tells the two apart in a saved state.
    EXPECT_FALSE (xml->hasAttribute ("program"));

    // Saved again after loading, the same bytes.
    loadState (source, saved);
    juce::MemoryBlock again;
    source.getStateInformation (again);
    // Writing a program number after the load, or a parameter value shifted by the round trip,
    // would make these bytes differ.
    EXPECT_EQ (again, saved);
}
