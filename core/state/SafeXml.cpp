#include "state/SafeXml.h"

#include <cstring>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info {};
    if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return S_ISREG (info.st_mode);
#else
    return file.existsAsFile() && ! file.isSymbolicLink();
#endif
}

bool isPlainXmlWithinDepth (const juce::String& text, int maxDepth)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return false;

    const auto* p = text.getCharPointer().getAddress(); // UTF-8: markup is ASCII
    const auto* end = p + text.getNumBytesAsUTF8();
    int depth = 0;
    const auto startsWith = [&] (const char* at, const char* token)
    {
        const auto n = std::strlen (token);
        return static_cast<size_t> (end - at) >= n && std::memcmp (at, token, n) == 0;
    };
    const auto skipPast = [&] (const char* from, const char* token) -> const char*
    {
        for (const auto n = std::strlen (token); from + n <= end; ++from)
            if (std::memcmp (from, token, n) == 0)
                return from + n;
        return end;
    };

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        if (startsWith (p, "<!--")) { p = skipPast (p + 4, "-->"); continue; }
        if (startsWith (p, "<![CDATA[")) { p = skipPast (p + 9, "]]>"); continue; }
        if (startsWith (p, "<?")) { p = skipPast (p + 2, "?>"); continue; }
        if (startsWith (p, "<!")) { p = skipPast (p + 2, ">"); continue; }

        const bool closing = p + 1 < end && p[1] == '/';
        // Find the end of the tag, stepping over quoted attribute values.
        const char* q = p + 1;
        char quote = 0;
        for (; q < end; ++q)
        {
            if (quote != 0) { if (*q == quote) quote = 0; }
            else if (*q == '"' || *q == '\'') quote = *q;
            else if (*q == '>') break;
        }
        const bool selfClosing = q < end && q[-1] == '/';
        if (closing)
            --depth;
        else if (! selfClosing && ++depth > maxDepth)
            return false;
        else if (selfClosing && depth + 1 > maxDepth)
            return false;
        p = q < end ? q + 1 : end;
    }
    return true;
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
    if (! file.loadFileAsData (bytes) || static_cast<juce::int64> (bytes.getSize()) > maxBytes)
        return {};
    return parseXmlTextSafely (juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize())), maxDepth);
}
