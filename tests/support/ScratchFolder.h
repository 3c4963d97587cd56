#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <unistd.h>

// A scratch folder under the temporary directory that no other test process can pick too: ctest
// runs many test processes at once, and each deletes its folder when done.
inline juce::File uniqueScratchFolder (const juce::String& prefix)
{
    static std::atomic<int> counter { 0 };
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getNonexistentChildFile (prefix + "-" + juce::String (static_cast<int> (getpid())) + "-"
                                      + juce::String (counter++),
                                  {}, false);
}
