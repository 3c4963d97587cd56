#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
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

// A test run's home: a fresh scratch folder that HOME points at, deleted when the run is over.
// Declare it before anything that may still write into the folder while it shuts down.
class ScopedScratchHome
{
public:
    explicit ScopedScratchHome (const juce::String& prefix) : folder (uniqueScratchFolder (prefix))
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedScratchHome() { folder.deleteRecursively(); }

    ScopedScratchHome (const ScopedScratchHome&) = delete;
    ScopedScratchHome& operator= (const ScopedScratchHome&) = delete;

    const juce::File folder;
};
