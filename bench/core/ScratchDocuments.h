#pragma once

#include "platform/PlatformFolders.h"

#include <juce_core/juce_core.h>

// A new processor writes the factory preset files: a benchmark keeps them in a scratch folder,
// removed afterwards, never in the real Documents folder. Declare it before the processors.
struct ScratchDocuments
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vesmer-bench", {}, false);
    platform::ScopedFolderOverride folders { folder, folder };

    ~ScratchDocuments() { folder.deleteRecursively(); }
};
