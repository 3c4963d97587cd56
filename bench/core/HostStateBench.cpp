#include "PluginProcessor.h"
#include "state/SafeXml.h"

#include <benchmark/benchmark.h>

// Loading host states just under the 1 MiB cap: the worst a session can ask of the state path,
// within the checks and beyond them. Each case reports the time of one setStateInformation and
// whether the state was taken.
namespace
{
juce::MemoryBlock envelope (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Pieces repeated until the text is just under 1 MiB, between a real state's PARAMs.
juce::String nearlyOneMebibyte (const juce::String& open, const juce::String& piece, const juce::String& close)
{
    constexpr int budget = (1 << 20) - 64;
    const int room = budget - static_cast<int> ((open + close).getNumBytesAsUTF8());
    return open + juce::String::repeatedString (piece, room / static_cast<int> (piece.getNumBytesAsUTF8())) + close;
}

const juce::String root ("<VESMER_REVERB_PARAMETERS>");
const juce::String rootEnd (R"(<PARAM id="decay" value="3"/></VESMER_REVERB_PARAMETERS>)");

// As many elements and attribute names as the checks let through, the names in no order (JUCE's
// parser keeps each name in a sorted pool).
juce::String mostElementsAndAttributes()
{
    juce::MemoryOutputStream text;
    text << "<VESMER_REVERB_PARAMETERS>";
    juce::Random random (7);
    int spare = maxXmlAttributes - 2 * (maxXmlElements - 1); // beyond each PARAM's id and value
    for (int e = 1; e < maxXmlElements; ++e)
    {
        text << "<PARAM id=\"decay\" value=\"3\"";
        for (int a = 2; a < maxXmlAttributesPerElement && spare > 0; ++a, --spare)
            text << " n" << juce::String::toHexString (random.nextInt()) << "=\"1\"";
        text << "/>";
    }
    text << "</VESMER_REVERB_PARAMETERS>";
    return text.toUTF8();
}

void loadState (benchmark::State& state, const juce::String& text)
{
    const auto block = envelope (text);
    VesmerReverbAudioProcessor processor;
    bool taken = false;
    for (auto _ : state)
        taken = processor.restoreHostState (block.getData(), static_cast<int> (block.getSize()));
    state.counters["bytes"] = static_cast<double> (block.getSize());
    state.counters["taken"] = taken ? 1.0 : 0.0;
}
} // namespace

// Within the checks: the most elements and attribute names, and the rest of the megabyte in one
// value, a comment or text.
static void BM_HostState_MostElementsAndAttributes (benchmark::State& state)
{
    loadState (state, mostElementsAndAttributes());
}
BENCHMARK (BM_HostState_MostElementsAndAttributes)->Unit (benchmark::kMillisecond);

static void BM_HostState_LongValue (benchmark::State& state)
{
    loadState (state, nearlyOneMebibyte (R"(<VESMER_REVERB_PARAMETERS><PARAM id="decay" value="3)", "0", R"("/></VESMER_REVERB_PARAMETERS>)"));
}
BENCHMARK (BM_HostState_LongValue)->Unit (benchmark::kMillisecond);

static void BM_HostState_LongComment (benchmark::State& state)
{
    loadState (state, nearlyOneMebibyte (root + "<!--", "x", "-->" + rootEnd));
}
BENCHMARK (BM_HostState_LongComment)->Unit (benchmark::kMillisecond);

static void BM_HostState_LongText (benchmark::State& state)
{
    loadState (state, nearlyOneMebibyte (root, "x", rootEnd));
}
BENCHMARK (BM_HostState_LongText)->Unit (benchmark::kMillisecond);

// Beyond the checks, refused: what a megabyte of hostile structure costs to turn away.
static void BM_HostState_RefusedUnknownElements (benchmark::State& state)
{
    loadState (state, nearlyOneMebibyte (root, "<U/>", rootEnd));
}
BENCHMARK (BM_HostState_RefusedUnknownElements)->Unit (benchmark::kMillisecond);

static void BM_HostState_RefusedNamesForOneValue (benchmark::State& state)
{
    loadState (state, nearlyOneMebibyte (R"(<VESMER_REVERB_PARAMETERS><PARAM id="gain")", R"( value="1")", "/></VESMER_REVERB_PARAMETERS>"));
}
BENCHMARK (BM_HostState_RefusedNamesForOneValue)->Unit (benchmark::kMillisecond);
