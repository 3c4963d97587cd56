/*
 * Turns the whole parameter state into one line of text and back. Encoding writes the state as
 * XML, compresses it, converts it to Base64 and puts a short readable header in front. Decoding
 * accepts that form, or a compact form whose six digits set a few parameters directly, and changes
 * no parameter until the text has passed its checks. Sharing reuses the encoded text, for the
 * clipboard and for a web address. The state lives in the parameter tree passed in, so nothing is
 * kept between calls.
 */
#include "presets/PresetDna.h"

#include "state/HostState.h"
#include "ParameterMappings.h"
#include "platform/PlatformFolders.h"
#include "state/SafeXml.h"

#include <cmath>

const char* const presetDnaPrefix = "MORVO-VR1-";
const char* const presetShareBaseUrl = "https://www.morvoaudio.com/vesmer-reverb/share";

namespace
{
constexpr int maxDnaTextLength = 100000;
// Reached after 64 full chunks in inflateLimited. A short compressed text can expand enormously,
// so the length limit on the text alone does not bound memory.
constexpr int maxInflatedBytes = 262144;
const char* const stateRootTag = "VESMER_REVERB_PARAMETERS";
constexpr int stateXmlDepth = 2; // the root and its PARAM children

// Truncates the plain value, so 2.9 gives 2. An unknown ID or a non-finite value gives lo.
int parameterAsInt (juce::AudioProcessorValueTreeState& apvts, const char* id, int lo, int hi)
{
    const auto* value = apvts.getRawParameterValue (id);
    if (value == nullptr)
        return lo;
    const float v = value->load();
    if (! std::isfinite (v))
        return lo;
    return juce::jlimit (lo, hi, static_cast<int> (v));
}

// The host expects a normalised value, hence the conversion; the gesture marks the change as one
// complete edit. An unknown ID is ignored.
void setWithGesture (juce::AudioProcessorValueTreeState& apvts, const char* id, float plainValue)
{
    if (auto* p = apvts.getParameter (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
        p->endChangeGesture();
    }
}

// True for an empty string too, so the caller has to check the length as well.
bool allDigits (const juce::String& s)
{
    for (auto c : s)
        if (! juce::CharacterFunctions::isDigit (c))
            return false;
    return true;
}

juce::String withoutPrefixes (juce::String name, std::initializer_list<const char*> prefixes)
{
    name = name.trim();
    for (auto* prefix : prefixes)
    {
        // Remove every occurrence, whatever its letter case.
        for (int at = name.indexOfIgnoreCase (prefix); at >= 0; at = name.indexOfIgnoreCase (prefix))
            name = name.replaceSection (at, juce::String (prefix).length(), {});
    }
    return name.trim();
}

// Inflates a zlib stream, refusing anything that grows beyond the limit.
bool inflateLimited (const juce::MemoryBlock& compressed, juce::MemoryBlock& out)
{
    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    char chunk[4096];
    for (;;)
    {
        const int got = inflater.read (chunk, static_cast<int> (sizeof (chunk)));
        if (got <= 0)
            break;
        out.append (chunk, static_cast<size_t> (got));
        // Checked after each chunk, so out passes the limit by at most one chunk before the stream
        // is refused.
        if (out.getSize() > static_cast<size_t> (maxInflatedBytes))
            return false;
    }
    return out.getSize() > 0;
}
} // namespace

juce::String encodePresetDna (juce::AudioProcessorValueTreeState& apvts, const juce::String& presetName)
{
    const auto tree = apvts.copyState();
    auto xml = tree.createXml();
    if (xml == nullptr)
        return {};

    // An empty name is left out of the XML, and decodePresetDna then supplies its own default.
    const auto name = withoutPrefixes (presetName, { "User: " });
    if (name.isNotEmpty())
        xml->setAttribute ("presetName", name);

    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    juce::MemoryOutputStream compressed;
    {
        // The inner scope ends the compressor, and with it the zlib stream, before the bytes are
        // read below.
        juce::GZIPCompressorOutputStream zlib (compressed, 9);
        zlib.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1); // keep the terminating zero
        zlib.flush();
    }

    // 0 means the effect is off, so type 3 is written as F04. Decoding the full form steps over
    // this header and takes its values from the XML.
    const int fx = parameterAsInt (apvts, "fxEnabled", 0, 1) != 0 ? parameterAsInt (apvts, "fxType", 0, 11) + 1 : 0;
    const auto header = juce::String::formatted ("MORVO-VR1-A%02dP%02dF%02d-",
                                                 algorithmIndex (apvts) + 1,
                                                 parameterAsInt (apvts, "preampModel", 0, 5),
                                                 fx);
    return header + juce::Base64::toBase64 (compressed.getData(), compressed.getDataSize());
}

bool decodePresetDna (juce::AudioProcessorValueTreeState& apvts, const juce::String& text, juce::String& nameOut)
{
    // Outside input: the length is checked before any other work (a little room is left for the
    // white space that trimming removes).
    if (text.length() > 2 * maxDnaTextLength)
        return false;
    const auto t = text.trim();
    if (! t.startsWithIgnoreCase (presetDnaPrefix) || t.length() > maxDnaTextLength)
        return false;

    // The prefix holds the first two dashes, so d3 ends the header or the compact form's name.
    // Base64 has no dash, which leaves d4 at -1 for the full form.
    const int d1 = t.indexOfChar ('-');
    const int d2 = t.indexOfChar (d1 + 1, '-');
    const int d3 = d2 >= 0 ? t.indexOfChar (d2 + 1, '-') : -1;
    if (d3 < 0)
        return false;
    const int d4 = t.indexOfChar (d3 + 1, '-');

    // Compact form: in a text ending "Hall-120301-x" the digits give aa 12, pp 3 and ff 1. Then a
    // is 11, which sets algo 0 in bank 1, preamp 3, and the effect on with type 0.
    if (d4 == d3 + 7 && allDigits (t.substring (d3 + 1, d4)))
    {
        const int aa = t.substring (d3 + 1, d3 + 3).getIntValue();
        const int pp = t.substring (d3 + 3, d3 + 5).getIntValue();
        const int ff = t.substring (d3 + 5, d3 + 7).getIntValue();
        const int a = juce::jlimit (0, 21, aa - 1);
        setWithGesture (apvts, "algo", static_cast<float> (a % 11));
        setWithGesture (apvts, "algoBank", a >= 11 ? 1.0f : 0.0f);
        setWithGesture (apvts, "preampModel", static_cast<float> (juce::jlimit (0, 5, pp)));
        setWithGesture (apvts, "fxEnabled", ff > 0 ? 1.0f : 0.0f);
        if (ff > 0)
            setWithGesture (apvts, "fxType", static_cast<float> (juce::jmin (ff - 1, 10)));
        const auto name = t.substring (d2 + 1, d3);
        nameOut = "DNA: " + (name.isEmpty() ? juce::String ("Vault Preset") : name);
        return true;
    }

    const auto payload = t.substring (d3 + 1).trim();
    juce::MemoryOutputStream decoded;
    if (payload.isEmpty() || ! juce::Base64::convertFromBase64 (decoded, payload))
        return false;

    juce::MemoryBlock inflated;
    if (! inflateLimited (decoded.getMemoryBlock(), inflated))
        return false;

    // The text ends at its terminating zero byte.
    const auto* bytes = static_cast<const char*> (inflated.getData());
    // Bounded by the buffer size, so data without a zero byte is taken whole.
    size_t length = 0;
    while (length < inflated.getSize() && bytes[length] != 0)
        ++length;
    const auto xmlText = juce::String::fromUTF8 (bytes, static_cast<int> (length));

    auto xml = parseXmlTextSafely (xmlText, stateXmlDepth);
    if (xml == nullptr || ! xml->hasTagName (stateRootTag))
        return false;

    const auto name = xml->getStringAttribute ("presetName").trim();
    // The name only travels with the state, so it is removed before the element is turned into
    // parameters.
    xml->removeAttribute ("presetName");

    // Every refusal of the full form comes before this point, so a bad text leaves the current
    // sound alone.
    applyStoredState (apvts, parameterTreeFromXml (*xml, apvts));

    nameOut = "DNA: " + (name.isEmpty() ? juce::String ("Custom Patch") : name);
    return true;
}

juce::String presetShareLink (const juce::String& dna, const juce::String& presetName)
{
    auto name = withoutPrefixes (presetName, { "User: ", "DNA: " });
    if (name.isEmpty())
        name = "Custom Vesmer Patch";
    // Base64 can contain +, / and =, which have their own meaning in a query, so both values are
    // escaped.
    return juce::String (presetShareBaseUrl) + "/?preset=" + juce::URL::addEscapeChars (dna, true)
           + "&name=" + juce::URL::addEscapeChars (name, true);
}

void openPresetShareLink (juce::AudioProcessorValueTreeState& apvts, const juce::String& presetName)
{
    const auto dna = encodePresetDna (apvts, presetName);
    if (dna.isEmpty())
        return;
    platform::copyTextToClipboard (dna);
    platform::openInBrowser (presetShareLink (dna, presetName));
}
