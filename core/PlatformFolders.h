#pragma once

#include <juce_core/juce_core.h>

// The few operating-system folders the plug-in uses, behind one small layer so that every
// platform resolves them the same way and tests can redirect them to a scratch folder.
namespace platform
{
// The current user's Documents folder (an empty File when the system names none).
juce::File userDocumentsFolder();

// The machine-wide application data folder.
juce::File commonApplicationDataFolder();

// Redirects both folders for as long as it lives. For tests: the real folders stay untouched.
class ScopedFolderOverride
{
public:
    ScopedFolderOverride (const juce::File& documents, const juce::File& commonData);
    ~ScopedFolderOverride();
    ScopedFolderOverride (const ScopedFolderOverride&) = delete;
    ScopedFolderOverride& operator= (const ScopedFolderOverride&) = delete;

private:
    juce::File previousDocuments, previousCommonData;
    bool previousActive;
};
} // namespace platform
