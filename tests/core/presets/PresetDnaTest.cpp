/*
 * Checks the text form in which a preset is passed on: encoding, decoding and the share link. A
 * full text is a prefix, nine header characters and the parameter state, deflated and in Base64; a
 * compact one carries only a name and six digits. Decoding either accepts a text or returns false
 * and leaves the parameters and the name as they were.
 */
#include "CoreTestHelpers.h"
#include "PluginProcessor.h"
#include "platform/PlatformFolders.h"
#include "presets/PresetDna.h"

#include <gtest/gtest.h>

using namespace coretest;

namespace
{
// Makes the payload of a full text from any content, so the tests can hand the decoder states the
// encoder would not write. Padding adds zero bytes before compression, which lets a short text
// inflate to a large size.
juce::String deflatedBase64 (const juce::String& text, size_t padToBytes = 0)
{
    juce::MemoryBlock raw (text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (padToBytes > raw.getSize())
        raw.setSize (padToBytes, true);
    juce::MemoryOutputStream compressed;
    {
        // The stream has its own block because its destructor writes out the rest of the data;
        // read earlier, the compressed bytes would be incomplete.
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        zlib.write (raw.getData(), raw.getSize());
    }
    return juce::Base64::toBase64 (compressed.getData(), compressed.getDataSize());
}
} // namespace

TEST (PresetDna, FullFormRoundTripsEveryParameter)
{
    VesmerReverbAudioProcessor source;
    source.setCurrentProgram (44); // a program with the ring modulator on
    const auto dna = encodePresetDna (source.apvts, "User: Bell Keys");
    ASSERT_TRUE (dna.startsWith ("MORVO-VR1-A"));
    // The prefix MORVO-VR1- has 10 characters and the header after it 9, so the next dash is at
    // position 19.
    EXPECT_EQ (dna.substring (19, 20), "-");
    EXPECT_FALSE (dna.containsChar ('\n'));

    VesmerReverbAudioProcessor target;
    juce::String name = "untouched";
    // Blanks and line ends around the text and the case of the prefix do not matter. Only the
    // first 10 characters are lowered here, as Base64 tells upper from lower case.
    ASSERT_TRUE (decodePresetDna (target.apvts, "  " + dna.toLowerCase().substring (0, 10) + dna.substring (10) + "\n", name));
    EXPECT_EQ (name, "DNA: Bell Keys");
    for (auto* param : source.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param);
        ASSERT_NE (withId, nullptr);
        EXPECT_FLOAT_EQ (target.apvts.getParameter (withId->paramID)->getValue(), param->getValue()) << withId->paramID;
    }
}

TEST (PresetDna, HeaderSummarisesTheSound)
{
    VesmerReverbAudioProcessor p; // factory program 0
    const auto dna = encodePresetDna (p.apvts, {});
    EXPECT_TRUE (dna.startsWith ("MORVO-VR1-A10P01F00-")) << dna.substring (0, 20);
}

TEST (PresetDna, CompactFormSetsOnlyItsSixDigits)
{
    // The digits are three pairs. The first counts algorithm and bank together, 11 to a bank: 12
    // gives 12 - 1 = 11, so bank 1 and algorithm 0, and 22 gives bank 1 and algorithm 10. The
    // second is the preamp model, where 99 is limited to 5. The third is the FX type plus one,
    // with 00 for off; 11 and 12 both end at type 10. A type of -1 in the table means the
    // parameter keeps its value.
    struct Case { const char* text; float algo, bank, preamp, fxOn, fxType; const char* name; };
    const Case cases[] = {
        { "MORVO-VR1-WarmHall-120311-", 0, 1, 3, 1, 10, "DNA: WarmHall" },
        { "MORVO-VR1-WarmHall-120312-xyz", 0, 1, 3, 1, 10, "DNA: WarmHall" },
        { "MORVO-VR1--010000-", 0, 0, 0, 0, -1, "DNA: Vault Preset" },
        { "morvo-vr1-Big-229902-", 10, 1, 5, 1, 1, "DNA: Big" },
    };
    for (const auto& c : cases)
    {
        VesmerReverbAudioProcessor p;
        const auto decayBefore = plain (p, "decay");
        const auto fxTypeBefore = plain (p, "fxType");
        juce::String name;
        ASSERT_TRUE (decodePresetDna (p.apvts, c.text, name)) << c.text;
        EXPECT_EQ (name, c.name);
        EXPECT_EQ (plain (p, "algo"), c.algo) << c.text;
        EXPECT_EQ (plain (p, "algoBank"), c.bank) << c.text;
        EXPECT_EQ (plain (p, "preampModel"), c.preamp) << c.text;
        EXPECT_EQ (plain (p, "fxEnabled"), c.fxOn) << c.text;
        EXPECT_EQ (plain (p, "fxType"), c.fxType < 0 ? fxTypeBefore : c.fxType) << c.text;
        EXPECT_EQ (plain (p, "decay"), decayBefore);
    }
}

TEST (PresetDna, RefusedTextsChangeNothing)
{
    const juce::String oversized = "MORVO-VR1-A01P00F00-"
                                   + deflatedBase64 ("<VESMER_REVERB_PARAMETERS/>", 300000);
    const juce::String otherRoot = "MORVO-VR1-A01P00F00-" + deflatedBase64 ("<OTHER/>");
    const juce::String notXml = "MORVO-VR1-A01P00F00-" + deflatedBase64 ("<<<");
    const juce::String tooLong = "MORVO-VR1-A01P00F00-" + juce::String::repeatedString ("A", 100000);
    // A few hundred characters that inflate into a deeply nested document.
    const juce::String deep = "MORVO-VR1-A01P00F00-"
                              + deflatedBase64 ("<VESMER_REVERB_PARAMETERS>" + juce::String::repeatedString ("<a>", 60000));
    const juce::String quoted = "MORVO-VR1-A01P00F00-"
                                + deflatedBase64 ("<VESMER_REVERB_PARAMETERS><x '>" + juce::String::repeatedString ("<b>", 40000)
                                                  + "'/></VESMER_REVERB_PARAMETERS>");
    const juce::String entity = "MORVO-VR1-A01P00F00-"
                                + deflatedBase64 ("<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><VESMER_REVERB_PARAMETERS>&e;</VESMER_REVERB_PARAMETERS>");
    const juce::String namedTwice = "MORVO-VR1-A01P00F00-"
                                    + deflatedBase64 (R"(<VESMER_REVERB_PARAMETERS><PARAM id="decay" value="8.05" value="50"/></VESMER_REVERB_PARAMETERS>)");
    const juce::String cases[] = {
        "", "hello", "MORVO-VR1-", "MORVO-VR1-A01P00F00", "MORVO-VR1-A01P00F00-!!!not base64!!!", namedTwice,
        "MORVO-VR1-A01P00F00-QUJD", oversized, otherRoot, notXml, tooLong, "MORVO-VR1-x-12a456-", deep, quoted, entity,
        "VESMER-VR1-A01P00F00-" + deflatedBase64 ("<VESMER_REVERB_PARAMETERS/>"),
    };
    VesmerReverbAudioProcessor p;
    // Any program but 0, so that a reset to the defaults would show as well as a partly applied
    // text.
    p.setCurrentProgram (7);
    const auto before = p.apvts.copyState().toXmlString();
    for (const auto& text : cases)
    {
        juce::String name = "untouched";
        EXPECT_FALSE (decodePresetDna (p.apvts, text, name)) << text.substring (0, 60);
        EXPECT_EQ (name, "untouched");
    }
    EXPECT_EQ (p.apvts.copyState().toXmlString(), before);
    // Both texts are short, so their length cannot be the reason they are refused; what they
    // inflate to is.
    EXPECT_LT (deep.length(), 1000);
    EXPECT_LT (quoted.length(), 1000);
}

TEST (PresetDna, OldStatesAreMigrated)
{
    // A state from before the FX targets existed: both slots play on the reverb afterwards.
    juce::String legacy = "<VESMER_REVERB_PARAMETERS presetName=\"Old One\"><PARAM id=\"algo\" value=\"4\"/>"
                          "<PARAM id=\"dryLevel\" value=\"80\"/></VESMER_REVERB_PARAMETERS>";
    VesmerReverbAudioProcessor p;
    juce::String name;
    ASSERT_TRUE (decodePresetDna (p.apvts, "MORVO-VR1-A05P00F00-" + deflatedBase64 (legacy), name));
    EXPECT_EQ (name, "DNA: Old One");
    EXPECT_EQ (plain (p, "algo"), 4.0f);
    EXPECT_EQ (plain (p, "fxTarget"), 0.0f);
    EXPECT_EQ (plain (p, "fx2Target"), 0.0f);
}

TEST (PresetDna, SharingCopiesTheTextAndOpensTheLink)
{
    // Declared before the override, whose callbacks write to them by reference until it ends.
    juce::StringArray clipboard, browser;
    platform::ScopedDesktopOverride desktop ([&] (const juce::String& t) { clipboard.add (t); },
                                             [&] (const juce::String& t) { browser.add (t); });
    VesmerReverbAudioProcessor p;
    openPresetShareLink (p.apvts, "User: Night");
    ASSERT_EQ (clipboard.size(), 1);
    ASSERT_EQ (browser.size(), 1);
    EXPECT_TRUE (clipboard[0].startsWith ("MORVO-VR1-A10P01F00-"));
    EXPECT_EQ (browser[0], presetShareLink (clipboard[0], "User: Night"));
    EXPECT_TRUE (browser[0].endsWith ("&name=Night"));
}

TEST (PresetDna, ShareLinkEscapesAndNames)
{
    // Base64 can contain +, / and =. They are escaped because a plain + in a query is commonly
    // read as a blank.
    const auto base = juce::String (presetShareBaseUrl) + "/?preset=MORVO-VR1-A01P00F00-ab%2B%2F%3D&name=";
    // Leading User: and DNA: marks are taken off one after the other, and an & left plain would
    // end the name.
    EXPECT_EQ (presetShareLink ("MORVO-VR1-A01P00F00-ab+/=", " user: DNA: Warm & Wide "), base + "Warm%20%26%20Wide");
    EXPECT_EQ (presetShareLink ("MORVO-VR1-A01P00F00-ab+/=", "  "), base + "Custom%20Vesmer%20Patch");
}
