/*
 * Answers both folder requests from one shared record while an override is active and from JUCE
 * otherwise.
 */
#include "PlatformFolders.h"

namespace platform
{
namespace
{
struct Overrides
{
    bool active = false;
    juce::File documents, commonData;
};

Overrides& overrides()
{
    // Built on first use, so it is ready even for a caller running during static initialisation.
    static Overrides instance;
    return instance;
}
} // namespace

juce::File userDocumentsFolder()
{
    if (overrides().active)
        return overrides().documents;
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File commonApplicationDataFolder()
{
    if (overrides().active)
        return overrides().commonData;
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

ScopedFolderOverride::ScopedFolderOverride (const juce::File& documents, const juce::File& commonData)
    : previousDocuments (overrides().documents),
      previousCommonData (overrides().commonData),
      previousActive (overrides().active)
{
    overrides() = { true, documents, commonData };
}

ScopedFolderOverride::~ScopedFolderOverride()
{
    // Puts back the saved record instead of clearing it, so overrides can nest if they end in
    // reverse order of creation.
    overrides() = { previousActive, previousDocuments, previousCommonData };
}
} // namespace platform
