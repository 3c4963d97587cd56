#pragma once

#include <juce_core/juce_core.h>

// Preset files, FX preset files and preset DNA are outside input. They are read only from
// regular files (not links, devices or pipes) below a size cap, into a string that is checked
// before JUCE parses it: no document type declaration (so no entity can make the parser open
// another file) and no nesting deeper than the document's own structure (the parser recurses).

constexpr juce::int64 maxPresetFileBytes = 1 << 20;

// True when the text has no DOCTYPE/ENTITY declaration and its elements nest at most maxDepth
// deep (the root counts as depth 1).
bool isPlainXmlWithinDepth (const juce::String& text, int maxDepth);

std::unique_ptr<juce::XmlElement> parseXmlTextSafely (const juce::String& text, int maxDepth);

// Null for anything but a readable regular file of at most maxBytes holding such a document.
std::unique_ptr<juce::XmlElement> readXmlFileSafely (const juce::File& file, int maxDepth,
                                                     juce::int64 maxBytes = maxPresetFileBytes);

// A regular file that is not a symbolic link.
bool isRegularFile (const juce::File& file);
