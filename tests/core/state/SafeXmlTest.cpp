/*
 * Tests the strict check that XML must pass before JUCE's recursive parser may build a tree from
 * it. A table of small documents goes through isPlainXmlWithinDepth, through JUCE's parser and
 * through parseXmlTextSafely, and the three answers are compared. The other tests push the limits
 * on nesting, block size, element count and attribute count, and readXmlEnvelopeSafely is checked
 * with good and damaged binary headers. Very deep documents go only to the checked functions,
 * since parsing them directly could overflow the stack.
 */
#include "state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
// The verdict holds for a depth limit of 2; another limit would change some of them.
struct XmlCase
{
    const char* name;
    std::string text;
    bool accepted;
};

std::string repeated (const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Strings at namespace scope are built from top to bottom in a file. This one must stay above the
// two that join it into tags, or they would read a string that does not exist yet.
const std::string root = "VESMER_REVERB_PARAMETERS";
const std::string stateOpen = "<" + root + ">";
const std::string stateClose = "</" + root + ">";

// Inputs a parser may read differently from a quick scan, each with the verdict at depth 2.
const std::vector<XmlCase>& tricky()
{
    // Built on the first call, when the strings above are ready. Depth counts the root as 1, so a
    // PARAM inside it is at 2 and the X in the \"too deep\" cases is at 3. The control character
    // case splits its literal in two because a hex escape takes in every hex digit that follows,
    // and the b would become part of it.
    static const std::vector<XmlCase> cases {
        { "plain state", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + stateOpen + "<PARAM id=\"algo\" value=\"5\"/>" + stateClose, true },
        { "empty root", "<" + root + "/>", true },
        { "single quotes", stateOpen + "<PARAM id='algo' value='5'/>" + stateClose, true },
        { "quote of the other kind inside a value", stateOpen + "<PARAM id=\"it's\" value='say \"x\"'/>" + stateClose, true },
        { "> inside a value", stateOpen + "<PARAM id=\"a>b\" value=\"1\"/>" + stateClose, true },
        { "/> inside a value", stateOpen + "<PARAM id=\"a/>\" value=\"1\"/>" + stateClose, true },
        { "entities and character references", stateOpen + "<PARAM id=\"&lt;&amp;&#65;&#x42;\" value=\"1\"/>x &gt; y" + stateClose, true },
        { "comment holding tags", stateOpen + "<!-- <a><b><c> -->" + stateClose, true },
        { "comment before and after the root", "<!-- a --><?pi x?>" + stateOpen + stateClose + "<!-- b -->\n", true },
        { "CDATA holding tags", stateOpen + "<![CDATA[<a><b><c>]]>" + stateClose, true },
        { "processing instruction holding tags", stateOpen + "<?pi <a><b><c>?>" + stateClose, true },
        { "text holding >", stateOpen + "1 > 0" + stateClose, true },
        { "spaces around = and before >", stateOpen + "<PARAM id = \"a\"  value=\"1\" ></PARAM >" + stateClose, true },
        { "names differing in case or length", stateOpen + "<PARAM id=\"a\" ID=\"b\" idx=\"c\" value=\"1\"/>" + stateClose, true },

        { "value named twice", stateOpen + "<PARAM id=\"gain\" value=\"24\" value=\"0.9\"/>" + stateClose, false },
        { "id named twice", stateOpen + "<PARAM id=\"mix\" id=\"width\" value=\"56\"/>" + stateClose, false },
        { "attribute named twice far apart", stateOpen + "<PARAM a=\"1\" b=\"2\" c=\"3\" d=\"4\" a=\"5\"/>" + stateClose, false },
        { "attribute named twice on the root", "<" + root + " program=\"1\" program=\"2\">" + stateClose, false },
        { "attribute named twice in an open tag", stateOpen + "<PARAM id=\"a\" id=\"a\"></PARAM>" + stateClose, false },
        { "lone quote in a tag (the quote trick)", stateOpen + "<x '>" + repeated ("<b>", 5) + "'/>" + stateClose, false },
        { "unquoted value", stateOpen + "<PARAM id=algo value=\"5\"/>" + stateClose, false },
        { "attribute without value", stateOpen + "<PARAM id/>" + stateClose, false },
        { "attributes not separated", stateOpen + "<PARAM id=\"a\"value=\"1\"/>" + stateClose, false },
        { "< inside a value", stateOpen + "<PARAM id=\"a<b\"/>" + stateClose, false },
        { "unterminated value", stateOpen + "<PARAM id=\"a/>" + stateClose, false },
        { "mismatched end tag", stateOpen + "<a></b>" + stateClose, false },
        { "end tag without start", stateClose, false },
        { "unclosed root", stateOpen + "<PARAM/>", false },
        { "two roots", stateOpen + stateClose + stateOpen + stateClose, false },
        { "text before the root", "x" + stateOpen + stateClose, false },
        { "text after the root", stateOpen + stateClose + "x", false },
        { "empty document", "", false },
        { "only a declaration", "<?xml version=\"1.0\"?>", false },
        { "declaration after content", "<!-- a --><?xml version=\"1.0\"?>" + stateOpen + stateClose, false },
        { "document type declaration", "<!DOCTYPE x [<!ENTITY e \"y\">]>" + stateOpen + "&e;" + stateClose, false },
        { "entity declaration inside", stateOpen + "<!ENTITY e \"y\">" + stateClose, false },
        { "unknown entity", stateOpen + "&e;" + stateClose, false },
        { "bare ampersand", stateOpen + "a & b" + stateClose, false },
        { "reference to NUL", stateOpen + "&#0;" + stateClose, false },
        { "reference to a surrogate", stateOpen + "&#xD800;" + stateClose, false },
        { "reference beyond Unicode", stateOpen + "&#x110000;" + stateClose, false },
        { "reference without digits", stateOpen + "&#;" + stateClose, false },
        { "unterminated comment", stateOpen + "<!-- " + stateClose, false },
        { "double hyphen in a comment", stateOpen + "<!-- a -- b -->" + stateClose, false },
        { "unterminated CDATA", stateOpen + "<![CDATA[ " + stateClose, false },
        { "CDATA outside the root", "<![CDATA[x]]>" + stateOpen + stateClose, false },
        { "]]> in text", stateOpen + "a ]]> b" + stateClose, false },
        { "unterminated processing instruction", stateOpen + "<?pi " + stateClose, false },
        { "processing instruction without target", stateOpen + "<? x ?>" + stateClose, false },
        { "space after <", stateOpen + "< PARAM/>" + stateClose, false },
        { "lone <", stateOpen + "a < b" + stateClose, false },
        { "name starting with a digit", stateOpen + "<1a/>" + stateClose, false },
        { "control character", stateOpen + "a\x01" "b" + stateClose, false },
        { "too deep", stateOpen + "<PARAM><X/></PARAM>" + stateClose, false },
        { "too deep, empty", stateOpen + "<PARAM><X></X></PARAM>" + stateClose, false },
    };
    return cases;
}
} // namespace

TEST (SafeXml, ReadsTrickyInputsAsAStrictParserDoes)
{
    for (const auto& c : tricky())
    {
        // The length is given explicitly, so the conversion covers the whole std::string and does
        // not look for a terminator.
        const auto text = juce::String::fromUTF8 (c.text.data(), (int) c.text.size());
        EXPECT_EQ (isPlainXmlWithinDepth (text, 2), c.accepted) << c.name;

        // Whatever passes, JUCE's parser reads without an error into the same root. (Only shallow
        // inputs are handed to it, so its recursion is no risk here.)
        juce::XmlDocument document (text);
        // This has to run before getLastParseError, which reports on the most recent parse.
        const auto parsed = document.getDocumentElement();
        // The demand goes one way only: what the check accepts, JUCE must read. JUCE may well be
        // more lenient and read inputs that the check refuses.
        if (c.accepted)
        {
            EXPECT_NE (parsed, nullptr) << c.name;
            EXPECT_TRUE (document.getLastParseError().isEmpty()) << c.name << ": " << document.getLastParseError();
            // EXPECT_NE lets the test go on after a failure, so the pointer needs its own guard
            // before it is used.
            if (parsed != nullptr)
            {
                EXPECT_EQ (parsed->getTagName(), juce::String (root)) << c.name;
            }
        }
        // Asks the same from the other side and without the table's verdict, so a wrong entry in
        // the accepted column can't hide an input that the check passes and JUCE fails on.
        if (parsed == nullptr || document.getLastParseError().isNotEmpty())
        {
            EXPECT_FALSE (isPlainXmlWithinDepth (text, 2)) << c.name;
        }

        // The tree must be null exactly when the verdict is a refusal, so the parsing function and
        // the plain check cannot drift apart.
        const auto safe = parseXmlTextSafely (text, 2);
        EXPECT_EQ (safe != nullptr, c.accepted) << c.name;
    }
}

TEST (SafeXml, CountsNestingAsTheParserWould)
{
    // The quote trick hides deep nesting from a scan that skips quoted runs; the parser would
    // recurse once per element and overflow the stack.
    const auto trick = stateOpen + "<x '>" + repeated ("<b>", 40000) + "'/>" + stateClose;
    // A scan that takes the lone quote in the x tag as the start of a value would skip to the
    // quote before the closing slash and count none of the 40000 elements in between. The strict
    // reading refuses the tag at once, because a quote can't stand where an attribute name
    // belongs.
    EXPECT_FALSE (isPlainXmlWithinDepth (juce::String (trick), 2));
    EXPECT_EQ (parseXmlTextSafely (juce::String (trick), 2), nullptr);

    // Plain deep nesting: refused just past the limit, accepted at it.
    const auto nested = [] (int depth)
    { return juce::String (repeated ("<a>", depth) + repeated ("</a>", depth)); };
    // The outermost element counts as depth 1, so nested (1) just fits a limit of 1 and nested (2)
    // does not.
    EXPECT_TRUE (isPlainXmlWithinDepth (nested (1), 1));
    EXPECT_FALSE (isPlainXmlWithinDepth (nested (2), 1));
    EXPECT_TRUE (isPlainXmlWithinDepth (nested (64), 64));
    EXPECT_FALSE (isPlainXmlWithinDepth (nested (65), 64));
    EXPECT_FALSE (isPlainXmlWithinDepth (nested (30000), 2));
    // With a limit of 0 even a lone root is too deep.
    EXPECT_FALSE (isPlainXmlWithinDepth (nested (1), 0));
}

TEST (SafeXml, HostStateEnvelopeIsCheckedAndCapped)
{
    // Builds the layout the reader expects: magic, length, text, closing zero. The length leaves
    // out the zero byte.
    const auto envelope = [] (const std::string& text)
    {
        juce::MemoryOutputStream out;
        // Written in little-endian order, this number gives the bytes 56 43 32 21, which are the
        // characters VC2!.
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    const auto read = [] (const juce::MemoryBlock& block)
    { return readXmlEnvelopeSafely (block.getData(), (int) block.getSize(), 2); };

    const std::string state = stateOpen + "<PARAM id=\"algo\" value=\"5\"/>" + stateClose;
    const auto good = read (envelope (state));
    // Must stop the test when null, since the tree is used on the next line and written out again
    // below.
    ASSERT_NE (good, nullptr);
    EXPECT_EQ (good->getChildElement (0)->getStringAttribute ("id"), "algo");

    // What JUCE itself writes reads back.
    juce::MemoryBlock written;
    juce::AudioProcessor::copyXmlToBinary (*good, written);
    EXPECT_NE (read (written), nullptr);

    // The header is correct in both blocks, so the refusal comes from the nesting and from the
    // malformed tag.
    EXPECT_EQ (read (envelope (stateOpen + repeated ("<a>", 30000) + repeated ("</a>", 30000) + stateClose)), nullptr);
    EXPECT_EQ (read (envelope (stateOpen + "<x '>" + repeated ("<b>", 1000) + "'/>" + stateClose)), nullptr);

    // Anything above the cap is refused before it is read, however plain.
    const std::string padded = "<" + root + " pad=\"" + std::string ((size_t) maxHostStateBytes, 'x') + "\"/>";
    // The attribute value alone is as long as the cap, so the tag and header around it push the
    // block over. The document is otherwise well formed and one level deep, which leaves its size
    // as the only reason to refuse it.
    EXPECT_EQ (read (envelope (padded)), nullptr);

    // Every damaged block starts from the same good state and changes a single byte, so that byte
    // alone decides the result.
    auto badMagic = envelope (state);
    static_cast<char*> (badMagic.getData())[0] = 'X';
    EXPECT_EQ (read (badMagic), nullptr);
    auto badLength = envelope (state);
    // Bytes 4 to 7 hold the length with the highest byte last, so setting the top bit of byte 7
    // makes the signed value negative.
    static_cast<juce::uint8*> (badLength.getData())[7] = 0x80; // negative length
    EXPECT_EQ (read (badLength), nullptr);
    EXPECT_EQ (readXmlEnvelopeSafely (nullptr, 100, 2), nullptr);
    // Eight bytes are just enough for a header and leave no room for text, and these begin with
    // the root tag instead of the magic.
    EXPECT_EQ (readXmlEnvelopeSafely (state.data(), 8, 2), nullptr);
}

TEST (SafeXml, RefusesMoreElementsOrAttributesThanAnyDocumentItReadsHolds)
{
    // The root counts as one of the elements, so the loop starts at 1: document (3, 2) gives R
    // with two P children of two attributes each. Attribute names are numbered so that the rule
    // against repeated names can't be what refuses a document.
    const auto document = [] (int elements, int attributesEach)
    {
        juce::String text ("<R>");
        for (int e = 1; e < elements; ++e)
        {
            text << "<P";
            for (int a = 0; a < attributesEach; ++a)
                text << " a" << a << "=\"1\"";
            text << "/>";
        }
        return text + "</R>";
    };
    struct Case
    {
        const char* what;
        int elements, attributesEach;
        bool accepted;
    };
    // The last two cases spread 32 attributes over each child and add one element for the root. If
    // maxXmlAttributes is a multiple of 32, the first holds exactly that many and the second 32
    // more. The limits depend on each other here: 32 must not exceed the limit for one element,
    // and the number of elements needed must stay within maxXmlElements, or the accepted case
    // fails for another reason.
    for (const auto c : { Case { "as many elements as allowed", maxXmlElements, 1, true },
                          Case { "one element more", maxXmlElements + 1, 1, false },
                          Case { "as many attributes on one element as allowed", 2, maxXmlAttributesPerElement, true },
                          Case { "one attribute more on one element", 2, maxXmlAttributesPerElement + 1, false },
                          Case { "as many attributes as allowed", maxXmlAttributes / 32 + 1, 32, true },
                          Case { "more attributes than allowed", maxXmlAttributes / 32 + 2, 32, false } })
        EXPECT_EQ (isPlainXmlWithinDepth (document (c.elements, c.attributesEach), 2), c.accepted) << c.what;
}
