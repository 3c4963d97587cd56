#pragma once

#include <juce_core/juce_core.h>

// Preset files, FX preset files, preset DNA and host state are outside input. Files are read
// only from regular files (not links, devices or pipes) below a size cap, host state only below a
// size cap of its own, and the text is checked before JUCE parses it: it must be plain,
// well-formed XML with no document type declaration (so no entity can make the parser open
// another file) and no nesting deeper than the document's own structure (JUCE's parser recurses
// once per level and reads on past errors, so it never sees anything that is not well-formed).

constexpr juce::int64 maxPresetFileBytes = 1 << 20;

// Every document read holds far less than these (a parameter state: 78 elements, at most three
// attributes each; an FX preset: one element, about twenty). A document beyond them is refused
// before JUCE's parser builds it, which costs time and memory per element and per attribute name.
constexpr int maxXmlElements = 1024;
constexpr int maxXmlAttributesPerElement = 64;
constexpr int maxXmlAttributes = 4096;

// A real host state is a few kilobytes; anything above this is refused unread.
constexpr int maxHostStateBytes = 1 << 20;

// True when the text is one well-formed XML document (an optional declaration, comments and
// processing instructions, one root element; quoted attributes, each named once per element, the predefined entities and
// character references only; matching end tags; no document type declaration) whose elements
// nest at most maxDepth deep (the root counts as depth 1), within the counts above. Element and
// attribute names must be ASCII.
bool isPlainXmlWithinDepth (const juce::String& text, int maxDepth);

std::unique_ptr<juce::XmlElement> parseXmlTextSafely (const juce::String& text, int maxDepth);

// Null for anything but a readable regular file of at most maxBytes holding such a document.
std::unique_ptr<juce::XmlElement> readXmlFileSafely (const juce::File& file, int maxDepth,
                                                     juce::int64 maxBytes = maxPresetFileBytes);

// Reads JUCE's binary XML envelope (as AudioProcessor::copyXmlToBinary writes it) through the same
// check; null for more than maxBytes, a wrong magic number or length, or text that fails it.
std::unique_ptr<juce::XmlElement> readXmlEnvelopeSafely (const void* data, int sizeInBytes, int maxDepth,
                                                         int maxBytes = maxHostStateBytes);

// A regular file that is not a symbolic link.
bool isRegularFile (const juce::File& file);
