// Files and sessions a hostile or unlucky user may hand the plug-in, through the built bundle.
#include "Bundle.h"
#include "TestImages.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace hosttest;

namespace
{
// The loaded plug-in's own VST3 component, reached through JUCE's extensions visitor.
Steinberg::Vst::IComponent* vst3Component (juce::AudioPluginInstance& instance)
{
    // getExtensions calls back the method that matches the instance's format, and it does so
    // before it returns. For an instance that is not VST3 the override is never called and
    // component stays null, so callers check the result first.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };
    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

// A home folder of its own for one test, so the plug-in starts from the preset tree it sets up.
class ScopedHome
{
public:
    // The member order matters: previous is initialised before home, which is built from it. It
    // holds a copy of the variable's text, because the setenv below may overwrite what getenv
    // pointed to.
    explicit ScopedHome (const char* name)
        : previous (std::getenv ("HOME")), home (juce::File (previous).getChildFile (name))
    {
        // A run that was cut short may have left its folder behind, and old presets or stamps
        // would change what the plug-in finds.
        home.deleteRecursively();
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    // Tests declare the home before the instance, so the instance is destroyed first and this
    // never deletes files under a running plug-in.
    ~ScopedHome()
    {
        setenv ("HOME", previous.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // A copy would restore HOME and delete the folder a second time, while the other object still
    // relies on both.
    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

    juce::File presets() const { return home.getChildFile ("Documents/Morvo Audio/Vesmer Reverb/Presets"); }
    // Beside the Documents tree but still below the test's home, so the destructor removes it too.
    juce::File outside() const { return home.getChildFile ("Elsewhere"); }

private:
    juce::String previous;
    juce::File home;
};

// ASSERT_TRUE needs a function that returns void, and it leaves only this helper: after a failed
// write the calling test is marked as failed but runs on.
void writeText (const juce::File& file, const std::string& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (juce::String::fromUTF8 (text.data(), (int) text.size())));
}

std::string repeated (const char* piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// The plug-in's host-state envelope ("VC2!", length, text, zero) around text as it is.
juce::MemoryBlock pluginState (const std::string& text)
{
    // The length counts the bytes of the text without the closing zero: 10 bytes of text give 4 +
    // 4 + 10 + 1 = 19 bytes. The text is not checked, so a test can wrap malformed XML in a
    // correct envelope.
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

const std::string stateOpen = "<VESMER_REVERB_PARAMETERS>", stateClose = "</VESMER_REVERB_PARAMETERS>";
} // namespace

TEST (HostileInput, AQuoteTrickPresetInTheUserFolderIsRefusedWhenSelected)
{
    ScopedHome home ("quote-trick");
    const auto user = home.presets().getChildFile ("05. User Presets");
    // The lone quote can be read in two ways. A reader that honours it skips to the second quote
    // and sees one tag; a reader that ends the tag at the first > meets 40,000 nested elements
    // that are never closed.
    writeText (user.getChildFile ("Trick.vqrpreset"), stateOpen + "<x '>" + repeated ("<b>", 40000) + "'/>" + stateClose);
    writeText (user.getChildFile ("Good.vqrpreset"), stateOpen + R"(<PARAM id="decay" value="3"/>)" + stateClose);

    // Listed by name; the file is read only when the host selects it.
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    // Numbers start at 0, so the two user files take the last places, 122 and 123. They are
    // ordered by name and not by when they were written: Good comes before Trick.
    ASSERT_EQ (instance->getNumPrograms(), 124);
    EXPECT_EQ (instance->getProgramName (122), "Good");
    EXPECT_EQ (instance->getProgramName (123), "Trick");
    auto* decay = findByTitle (*instance, "Decay");
    ASSERT_NE (decay, nullptr);
    const auto before = decay->getValue();

    instance->setCurrentProgram (123);
    settle();
    EXPECT_EQ (decay->getValue(), before);
    // Selecting the good file after the refused one shows that a refusal does not block later
    // selections.
    instance->setCurrentProgram (122);
    settle();
    // getValue is normalised, so the stored 3 has to go through the range and its skew: ((3 - 0.1)
    // / 24.9) ^ 0.45 is about 0.38.
    EXPECT_NEAR (decay->getValue(), juce::NormalisableRange<float> (0.1f, 25.0f, 0.01f, 0.45f).convertTo0to1 (3.0f), 1.0e-4f);
}

TEST (HostileInput, DeepAndOversizedSessionsAreRefused)
{
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    const auto before = componentStateOf (*instance);
    // The signature and the length alone take 8 bytes. Without this check two empty states would
    // compare as equal and the test would prove nothing.
    ASSERT_GT (before.getSize(), 8u);

    const std::string param = R"(<PARAM id="decay" value="3"/>)";
    // Each text carries a valid decay value as well, so that a load which stops halfway can show
    // in the comparison. The first is well formed but 30,000 levels deep, the second uses the lone
    // quote, and the third is flat with an attribute of 4 MiB (4 << 20 bytes).
    const std::string cases[] = {
        stateOpen + param + repeated ("<a>", 30000) + repeated ("</a>", 30000) + stateClose,
        stateOpen + param + "<x '>" + repeated ("<b>", 40000) + "'/>" + stateClose,
        "<VESMER_REVERB_PARAMETERS pad=\"" + std::string (4u << 20, 'x') + "\">" + param + stateClose,
    };
    for (const auto& text : cases)
    {
        setPluginState (*instance, pluginState (text));
        // The baseline is never taken again, so a change made by one case also fails the cases
        // after it. Only the first 60 characters are printed, since the texts run to megabytes.
        EXPECT_EQ (componentStateOf (*instance), before) << text.substr (0, 60);
    }
}

TEST (HostileInput, ProcessingBeforeActivationIsSilentAtEveryOversampling)
{
    for (int oversampling : { 0, 1, 2 })
    {
        SCOPED_TRACE (oversampling);
        auto instance = createInstance (48000.0, 512);
        ASSERT_NE (instance, nullptr);
        setPluginState (*instance, pluginState (stateOpen + "<PARAM id=\"oversampling\" value=\"" + std::to_string (oversampling)
                                                + "\"/>" + stateClose));

        // What some hosts do: set up processing, then process without ever activating.
        auto* component = vst3Component (*instance);
        ASSERT_NE (component, nullptr);
        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        // A successful queryInterface adds a reference, which the release after the last block
        // gives back. The checks in between are EXPECTs, because an ASSERT would return early and
        // skip that release.
        ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)),
                   Steinberg::kResultOk);
        Steinberg::Vst::ProcessSetup setup { Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 48000.0 };
        EXPECT_EQ (processor->setupProcessing (setup), Steinberg::kResultOk);

        juce::AudioBuffer<float> in (2, 512), out (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                in.setSample (ch, i, 0.5f * std::sin (0.05f * (float) i));
        out.clear();
        Steinberg::Vst::AudioBusBuffers inBus, outBus;
        inBus.numChannels = outBus.numChannels = 2;
        // The bus holds a pointer to this array and not to the samples, so the arrays and the
        // buffers must live until the last process call.
        float* inChannels[] { in.getWritePointer (0), in.getWritePointer (1) };
        float* outChannels[] { out.getWritePointer (0), out.getWritePointer (1) };
        inBus.channelBuffers32 = inChannels;
        outBus.channelBuffers32 = outChannels;
        // Just the audio fields are filled in; parameter changes, events and context keep the null
        // defaults of the constructor.
        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = 512;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        for (int block = 0; block < 4; ++block)
            processor->process (data);
        processor->release();

        // The reference is already released, so ASSERT may return at the first bad sample instead
        // of reporting up to 1024 of them.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    }
}

TEST (HostileInput, ReinstallingFactoryPresetsKeepsUserFilesAndLinkTargets)
{
    struct Setup
    {
        const char* what;
        const char* linkedFolder; // below the presets root
    };
    const Setup setups[] = { { "a category folder is a link", "Factory Presets/01. Vocals" },
                             { "the factory folder is a link", "Factory Presets" } };
    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.what);
        ScopedHome home ("reinstall");
        const auto mine = home.presets().getChildFile ("Factory Presets/05. Strings & Choir/My Own Strings.vqrpreset");
        const auto linked = home.presets().getChildFile (setup.linkedFolder);
        // These lie where a write through a link would land. With the whole factory folder linked,
        // for example, "Factory Presets/05. Strings & Choir/02. Concert Hall.vqrpreset" leads to
        // the third file.
        const juce::File outsideFiles[] = { home.outside().getChildFile ("01. Vocal Plate.vqrpreset"),
                                            home.outside().getChildFile ("00. Vesmer Hall (Default).vqrpreset"),
                                            home.outside().getChildFile ("05. Strings & Choir/02. Concert Hall.vqrpreset") };
        for (const auto& f : outsideFiles)
            writeText (f, "mine");
        // When the factory folder itself is to be the link, writing this file would first create a
        // real folder in its place.
        if (juce::String (setup.linkedFolder) != "Factory Presets")
            writeText (mine, "my own");
        linked.getParentDirectory().createDirectory();
        // The object is the target and the argument is the link to create. The link's parent must
        // exist by then; in the second setup nothing else has made the presets folder yet.
        ASSERT_TRUE (home.outside().createSymbolicLink (linked, true));
        // The contents alone would not reveal a new file written through the link. The count is 4
        // here: three files and one subfolder.
        const int filesOutside = home.outside().findChildFiles (juce::File::findFilesAndDirectories, true).size();

        // No stamp: the first start after an update.
        auto instance = createInstance (48000.0, 512);
        ASSERT_NE (instance, nullptr);

        for (const auto& f : outsideFiles)
            EXPECT_EQ (f.loadFileAsString(), "mine") << f.getFullPathName();
        EXPECT_EQ (home.outside().findChildFiles (juce::File::findFilesAndDirectories, true).size(), filesOutside);
        EXPECT_TRUE (linked.isSymbolicLink());
        if (juce::String (setup.linkedFolder) != "Factory Presets")
        {
            EXPECT_EQ (mine.loadFileAsString(), "my own");
            // Shows that the install did run beside the link; a start that installed nothing would
            // pass the other checks too.
            EXPECT_TRUE (home.presets().getChildFile ("Factory Presets/02. Drums/01. Drum Room.vqrpreset").existsAsFile());
        }
    }
}

TEST (HostileInput, ReinstallingMovesFilesTheUserChangedToTheUserPresets)
{
    ScopedHome home ("reinstall-edited");
    const auto vocals = home.presets().getChildFile ("Factory Presets/01. Vocals");
    {
        // The inner scope destroys this instance before the files are changed, so the second one
        // starts afresh.
        auto first = createInstance (48000.0, 512); // installs the factory files
        ASSERT_NE (first, nullptr);
    }
    // A factory file under an earlier release's number, whose sound the user changed, and a
    // user's own file named like a factory file.
    const auto edited = vocals.getChildFile ("07. Lead Vocal Hall.vqrpreset");
    ASSERT_TRUE (vocals.getChildFile ("02. Lead Vocal Hall.vqrpreset").copyFileTo (edited));
    auto text = edited.loadFileAsString();
    // 18 is the length of the searched text, so at is the first character of the value. The next
    // line keeps everything before it, inserts 5.0 and goes on from the closing quote, however
    // long the old value was.
    const int at = text.indexOf ("id=\"decay\" value=\"") + 18;
    text = text.substring (0, at) + "5.0" + text.substring (text.indexOf (at, "\""));
    writeText (edited, text.toStdString());
    const auto own = vocals.getChildFile ("99. Vocal Plate.vqrpreset");
    writeText (own, stateOpen + R"(<PARAM id="decay" value="4"/>)" + stateClose);
    const auto ownText = own.loadFileAsString();
    // With the stamp still in place the second start would have no cause to install again.
    ASSERT_TRUE (home.presets().getChildFile (".presets_v15_factory_1_2_0.stamp").deleteFile());

    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    const auto user = home.presets().getChildFile ("05. User Presets");
    EXPECT_FALSE (edited.exists());
    EXPECT_FALSE (own.exists());
    EXPECT_EQ (user.getChildFile ("07. Lead Vocal Hall.vqrpreset").loadFileAsString(), text);
    EXPECT_EQ (user.getChildFile ("99. Vocal Plate.vqrpreset").loadFileAsString(), ownText);
    // The edited copy moved out under its old number, while the factory file with the current
    // number must remain.
    EXPECT_TRUE (vocals.getChildFile ("02. Lead Vocal Hall.vqrpreset").existsAsFile());
    ASSERT_EQ (instance->getNumPrograms(), 124);
    EXPECT_EQ (instance->getProgramName (122), "07. Lead Vocal Hall");
    EXPECT_EQ (instance->getProgramName (123), "99. Vocal Plate");
}

TEST (HostileInput, NonFiniteParameterValuesNeverReachTheSavedState)
{
    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // The plug-in's own parameters (the wrapper's bypass and program parameters come last), each
    // written through the audio thread's queue (the next block) and the controller (the message
    // loop).
    const auto& parameters = instance->getParameters();
    // The first block delivers what was queued for the audio thread, the message loop then runs
    // for 200 ms, and the second block picks up whatever the loop passed on. A save taken after
    // this has seen both routes.
    const auto writeAll = [&] (float value)
    {
        for (int i = 0; i < parameters.size() - 2; ++i)
            parameters[i]->setValueNotifyingHost (value);
        buffer.clear();
        instance->processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        instance->processBlock (buffer, midi);
    };
    // Maps each id to its value as text. If the state cannot be decoded the result is empty, which
    // the size check after the first save catches.
    const auto savedValues = [&]
    {
        juce::StringPairArray values;
        const auto component = componentStateOf (*instance);
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize()))
            for (auto* child : xml->getChildIterator())
                values.set (child->getStringAttribute ("id"), child->getStringAttribute ("value"));
        return values;
    };

    // A value inside the range, so that a continuous parameter pushed to either end differs from
    // the baseline.
    writeAll (0.37f);
    const auto before = savedValues();
    ASSERT_GT (before.size(), 70);

    // NaN changes nothing. (Infinities the wrapper's controller clamps to the range's ends before
    // the plug-in sees them; they must at least never be stored.)
    writeAll (std::numeric_limits<float>::quiet_NaN());
    // Read before the infinities are written, because those may move a parameter to an end of its
    // range and would spoil the comparison with the baseline.
    const auto afterNaN = savedValues();
    writeAll (std::numeric_limits<float>::infinity());
    writeAll (-std::numeric_limits<float>::infinity());
    const auto afterInfinities = savedValues();
    instance->releaseResources();

    for (const auto& id : before.getAllKeys())
    {
        EXPECT_EQ (afterNaN[id], before[id]) << id;
        // The character set shuts out words such as nan and inf but allows an exponent, as in
        // 1.0e-05. The second test covers digits that give a number too large for a double.
        for (const auto& text : { afterNaN[id], afterInfinities[id] })
            EXPECT_TRUE (text.containsOnly ("0123456789+-.e") && std::isfinite (text.getDoubleValue())) << id << " " << text;
    }
}

TEST (HostileInput, DamagedSkinPicturesLeaveTheEditorToItsOwnDrawing)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display; scripts/test starts a virtual one";

    // Each of these took the host down when the editor opened, before the skin decoder had error
    // handling of its own; the bomb is a valid picture larger than the whole skin budget.
    ScopedHome home ("damaged-skin");
    const auto skin = home.presets().getParentDirectory().getSiblingFile ("Vesmer Reverb Skin");
    const auto png = testimages::makePng (24, 24);
    const auto jpeg = testimages::makeJpeg (320, 200, testimages::JpegKind::baseline420);
    auto badEnd = png;
    // The last chunk of a PNG is its end marker, so the picture data before it stays intact and
    // the error comes only at the very end.
    testimages::breakChunkCrc (badEnd, testimages::pngChunks (png).back());
    auto badTable = jpeg;
    // Five bytes into a Huffman table segment, after marker (2), length (2) and table number (1),
    // stand 16 counts of codes. Set to 255 each they declare 4080 codes, where a table holds at
    // most 256.
    std::fill_n (badTable.begin() + static_cast<std::ptrdiff_t> (testimages::findJpegSegment (jpeg, 0xc4) + 5), 16, 0xff);
    const struct { const char* name; testimages::Bytes data; } files[] = {
        { "faceplate.png", badEnd },
        { "knob.jpg", testimages::Bytes (jpeg.begin(), jpeg.begin() + 300) },
        { "knob_filter.jpg", badTable },
        { "title_main.png", testimages::Bytes (png.begin(), png.begin() + static_cast<std::ptrdiff_t> (png.size() / 2)) },
        { "algo_desc_1.png", testimages::makeBlankPng (8192, 8192) },
    };
    // The files must be in place before the instance and its editor are created, or the editor
    // would open without meeting them.
    for (const auto& f : files)
    {
        skin.createDirectory();
        ASSERT_TRUE (skin.getChildFile (f.name).replaceWithData (f.data.data(), f.data.size()));
    }

    auto instance = createInstance (48000.0, 512);
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1160);
    // JUCE expects the processor to hear of this before the editor is destroyed. The unique_ptr,
    // declared after the instance, then deletes the editor while its processor is still alive.
    instance->editorBeingDeleted (editor.get());
}
