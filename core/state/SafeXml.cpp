/*
 * Turns XML from a file or a binary envelope into a juce::XmlElement, or returns null when a check
 * fails. The file and envelope readers check kind, size and header, then hand their text to
 * parseXmlTextSafely, which calls JUCE's parser once StrictXmlScanner has passed the same text.
 * The scanner moves one pointer forward; its readers each consume one construct, and malformed
 * input makes them return false, which ends the whole scan. Nesting is limited by the stack of
 * open names, totals by counters that run across the document.
 */
#include "state/SafeXml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info {};
    // lstat does not follow links, so a symbolic link reports itself as a link and is refused even
    // when it points to a regular file. Directories, pipes and devices fail the same test.
    if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return S_ISREG (info.st_mode);
#else
    return file.existsAsFile() && ! file.isSymbolicLink();
#endif
}

namespace
{
bool isXmlSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Names are ASCII here: every name this plug-in writes is, and anything else is refused.
bool isNameStart (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar (char c) noexcept { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool isAllowedCodePoint (std::uint32_t c) noexcept
{
    // The gaps leave out most control characters, the surrogates 0xD800 to 0xDFFF, and 0xFFFE and
    // 0xFFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
           || (c >= 0x10000 && c <= 0x10FFFF);
}

// Reads text the way a strict XML parser does, without recursion: one pass, a stack of open
// element names no deeper than maxDepth, and a refusal at the first thing that is not plain,
// well-formed XML (document type declarations included). Whatever it accepts, JUCE's parser reads
// to the end without an error and recurses no deeper than the nesting seen here.
class StrictXmlScanner
{
public:
    StrictXmlScanner (const char* text, size_t length, int maxDepthIn)
        : p (text), end (text + length), maxDepth (maxDepthIn) {}

    bool scan()
    {
        // The root alone needs one level.
        if (maxDepth < 1)
            return false;
        skipSpace();
        // The character after "<?xml" decides: "<?xml-stylesheet" is no declaration and is left to
        // skipMisc as an ordinary processing instruction.
        if (startsWith ("<?xml") && (p + 5 < end && (isXmlSpace (p[5]) || p[5] == '?')))
            if (! skipPast ("?>", 5))
                return false;
        if (! skipMisc())
            return false;
        if (! (p + 1 < end && *p == '<' && isNameStart (p[1])) || ! readElements())
            return false;
        // Reaching the end is part of the result, so a second root or stray text after the first
        // is refused.
        return skipMisc() && p == end;
    }

private:
    // Next unread character. It never passes end, and after a failed read its position is not used
    // again.
    const char* p;
    const char* const end;
    const int maxDepth;

    struct Name
    {
        // Points into the scanned text without a copy, so the text must stay alive and unchanged
        // during the scan.
        const char* start;
        size_t length;
    };

    std::vector<Name> attributeNames; // of the start tag being read
    // Totals for the whole document, not reset per element, checked against maxXmlElements and
    // maxXmlAttributes.
    int elements = 0;
    int attributes = 0;

    bool startsWith (const char* token) const noexcept
    {
        const auto n = std::strlen (token);
        // The remaining length is tested first, so memcmp does not read past end.
        return static_cast<size_t> (end - p) >= n && std::memcmp (p, token, n) == 0;
    }

    // Moves past the first occurrence of token at or after p + offset; false when there is none.
    bool skipPast (const char* token, size_t offset)
    {
        const auto n = std::strlen (token);
        for (const char* q = p + offset; q + n <= end; ++q)
            if (std::memcmp (q, token, n) == 0)
            {
                p = q + n;
                return true;
            }
        return false;
    }

    bool skipSpace()
    {
        const auto* start = p;
        while (p < end && isXmlSpace (*p))
            ++p;
        return p != start;
    }

    Name readName()
    {
        const auto* start = p;
        if (p < end && isNameStart (*p))
            while (p < end && isNameChar (*p))
                ++p;
        // Length 0 means no name starts here; it is left to the caller to refuse that.
        return { start, static_cast<size_t> (p - start) };
    }

    // "<!--" ... "-->" with no "--" inside.
    bool skipComment()
    {
        // Stepping over the whole opener first keeps "<!-->" from counting as a closed comment.
        p += 4;
        for (; p + 1 < end; ++p)
            if (p[0] == '-' && p[1] == '-')
            {
                if (p + 2 < end && p[2] == '>')
                {
                    p += 3;
                    return true;
                }
                // A "--" that is not followed by ">" fails, so "<!-- a --->" is refused.
                return false;
            }
        return false;
    }

    // "<?" target ... "?>"; the target "xml" is reserved for the declaration at the very start.
    bool skipProcessingInstruction()
    {
        p += 2;
        const auto target = readName();
        if (target.length == 0 || (target.length == 3 && juce::String (target.start, 3).equalsIgnoreCase ("xml")))
            return false;
        // The target must end at whitespace or "?", so "<?a+b?>" is refused.
        if (p < end && ! isXmlSpace (*p) && *p != '?')
            return false;
        return skipPast ("?>", 0);
    }

    // Whitespace, comments and processing instructions, as allowed before and after the root.
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                if (! skipComment())
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipProcessingInstruction())
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    // One character at p, which must be allowed in a document; a reference is checked whole.
    bool readCharacter()
    {
        // The unsigned cast keeps UTF-8 bytes from 0x80 up out of the control character test
        // below; a multi-byte character passes one byte at a time.
        const auto c = static_cast<unsigned char> (*p);
        if (c == '&')
            return readReference();
        if (c < 0x20 && ! isXmlSpace (*p))
            return false;
        ++p;
        return true;
    }

    // "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" or a character reference to an allowed character.
    bool readReference()
    {
        ++p;
        if (p < end && *p == '#')
        {
            ++p;
            const bool hex = p < end && *p == 'x';
            if (hex)
                ++p;
            std::uint32_t code = 0;
            int digits = 0;
            for (; p < end && *p != ';'; ++p, ++digits)
            {
                const int value = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*p));
                // At most seven digits are taken, leading zeros included, so code stays within 28
                // bits and cannot overflow. "&#x41;" gives 4 * 16 + 1 = 65, the letter A.
                if (value < 0 || (! hex && value > 9) || digits >= 7)
                    return false;
                code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t> (value);
            }
            // Reaching end here means the closing ";" was absent; "&#;" fails for having no
            // digits.
            if (p == end || digits == 0 || ! isAllowedCodePoint (code))
                return false;
            ++p;
            return true;
        }
        for (const char* entity : { "lt;", "gt;", "amp;", "quot;", "apos;" })
            if (startsWith (entity))
            {
                p += std::strlen (entity);
                return true;
            }
        return false;
    }

    // Well-formed XML names an attribute once per element; JUCE's parser would keep both and
    // readers would disagree on which one counts.
    bool attributeNamesAreUnique()
    {
        if (attributeNames.size() < 2)
            return true;
        const auto before = [] (const Name& a, const Name& b)
        {
            if (a.length != b.length)
                return a.length < b.length;
            return std::memcmp (a.start, b.start, a.length) < 0;
        };
        // Sorting puts equal names side by side, so comparing neighbours is enough: id, value, id
        // becomes id, id, value. Losing the original order does no harm, as the list is cleared
        // for the next tag.
        std::sort (attributeNames.begin(), attributeNames.end(), before);
        for (size_t i = 1; i < attributeNames.size(); ++i)
            if (! before (attributeNames[i - 1], attributeNames[i]))
                return false;
        return true;
    }

    // From "<" + name to the end of the start tag; sets empty for "/>".
    bool readStartTag (Name& name, bool& empty)
    {
        ++p;
        name = readName();
        attributeNames.clear();
        for (;;)
        {
            // Whitespace is required before each attribute but not before the end of the tag:
            // "<a/>" passes, while two attributes with no space between them fail.
            const bool spaced = skipSpace();
            if (p == end)
                return false;
            if (*p == '>' || (*p == '/' && p + 1 < end && p[1] == '>'))
            {
                empty = *p == '/';
                p += empty ? 2 : 1;
                return attributeNamesAreUnique();
            }
            if (! spaced)
                return false;
            const auto attribute = readName();
            // Limits are tested before the name is stored, so the list does not grow past
            // maxXmlAttributesPerElement. A lone "/" also ends here, as a name of length 0.
            if (attribute.length == 0 || ++attributes > maxXmlAttributes
                || static_cast<int> (attributeNames.size()) >= maxXmlAttributesPerElement)
                return false;
            attributeNames.push_back (attribute);
            skipSpace();
            if (p == end || *p != '=')
                return false;
            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                return false;
            const char quote = *p++;
            // The other kind of quote may appear inside the value, but a bare "<" may not. A
            // successful readCharacter moves p, so the loop always advances.
            while (p < end && *p != quote)
                if (*p == '<' || ! readCharacter())
                    return false;
            if (p == end)
                return false;
            ++p;
        }
    }

    bool readEndTag (const Name& open)
    {
        p += 2;
        const auto name = readName();
        // Names must match exactly, including case. Lengths are compared first so that memcmp
        // stays within both names.
        if (name.length != open.length || std::memcmp (name.start, open.start, name.length) != 0)
            return false;
        skipSpace();
        if (p == end || *p != '>')
            return false;
        ++p;
        return true;
    }

    // The root element and everything inside it.
    bool readElements()
    {
        std::vector<Name> open;
        // The reservation is capped so that a large maxDepth costs no memory up front; the stack
        // can still grow beyond 64.
        open.reserve (static_cast<size_t> (std::min (maxDepth, 64)));
        do
        {
            // The text ended while an element was still open, as in a truncated document.
            if (p == end)
                return false;
            if (*p != '<')
            {
                // A literal "]]>" is not allowed in character data outside a CDATA section.
                if (open.empty() || startsWith ("]]>") || ! readCharacter())
                    return false;
            }
            else if (startsWith ("</"))
            {
                if (open.empty() || ! readEndTag (open.back()))
                    return false;
                open.pop_back();
            }
            else if (startsWith ("<!--"))
            {
                if (! skipComment())
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (open.empty() || ! skipPast ("]]>", 9))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipProcessingInstruction())
                    return false;
            }
            else if (p + 1 < end && isNameStart (p[1]))
            {
                // The stack holds the ancestors of the new element. With maxDepth 2 the root and
                // its children pass, and a grandchild finds two names open and is refused, even if
                // it is empty.
                if (static_cast<int> (open.size()) >= maxDepth || ++elements > maxXmlElements)
                    return false;
                Name name {};
                bool empty = false;
                if (! readStartTag (name, empty))
                    return false;
                if (! empty)
                    open.push_back (name);
            }
            else
            {
                return false; // "<!DOCTYPE", "<!ENTITY", "< name", a lone "<"
            }
        } while (! open.empty());
        // The loop ends when the root closes. An empty root such as "<a/>" is never pushed, so it
        // ends after the first pass.
        return true;
    }
};
} // namespace

bool isPlainXmlWithinDepth (const juce::String& text, int maxDepth)
{
    const auto* utf8 = text.toRawUTF8();
    return StrictXmlScanner (utf8, std::strlen (utf8), maxDepth).scan();
}

std::unique_ptr<juce::XmlElement> parseXmlTextSafely (const juce::String& text, int maxDepth)
{
    if (! isPlainXmlWithinDepth (text, maxDepth))
        return {};
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> readXmlFileSafely (const juce::File& file, int maxDepth, juce::int64 maxBytes)
{
    if (! isRegularFile (file) || file.getSize() > maxBytes)
        return {};
    juce::MemoryBlock bytes;
    // The size is checked again on the loaded bytes, because the file can grow between the first
    // check and the read.
    if (! file.loadFileAsData (bytes) || static_cast<juce::int64> (bytes.getSize()) > maxBytes)
        return {};
    return parseXmlTextSafely (juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize())), maxDepth);
}

std::unique_ptr<juce::XmlElement> readXmlEnvelopeSafely (const void* data, int sizeInBytes, int maxDepth, int maxBytes)
{
    // Magic "VC2!", the text's length, the text and a terminating zero.
    constexpr juce::uint32 magic = 0x21324356;
    // The header takes 8 bytes, so at least one byte of text must follow. This has to come before
    // the header is read.
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxBytes)
        return {};
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};
    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    // A stored length above the int range turns negative in the cast and is refused along with
    // zero.
    if (length <= 0)
        return {};
    // The smaller length wins, so the read stays inside the buffer: 20 bytes that claim a text of
    // 100 yield 12.
    return parseXmlTextSafely (juce::String::fromUTF8 (bytes + 8, std::min (sizeInBytes - 8, length)), maxDepth);
}
