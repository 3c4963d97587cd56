#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The few operating-system folders the plug-in uses, behind one small layer so that every
// platform resolves them the same way and tests can redirect them to a scratch folder.
namespace platform
{
// The current user's Documents folder (an empty File when the system names none).
juce::File userDocumentsFolder();

// The application data folder: machine-wide on Windows, the user's own elsewhere.
juce::File commonApplicationDataFolder();

// The system clipboard and the default web browser. The browser gets the address as one argument
// of its own, never through a shell command line.
void copyTextToClipboard (const juce::String& text);
juce::String clipboardText();
void openInBrowser (const juce::String& address);

// Shows a folder in the system's file browser (the folder's path as one argument, no shell).
void openFolder (const juce::File& folder);

// Sends clipboard text, browser addresses and folders to the given functions (and reads the
// clipboard from one) instead of the desktop, for as long as it lives (tests).
class ScopedDesktopOverride
{
public:
    ScopedDesktopOverride (std::function<void (const juce::String&)> clipboard,
                           std::function<void (const juce::String&)> browser,
                           std::function<juce::String()> clipboardReader = {},
                           std::function<void (const juce::File&)> folderOpener = {});
    ~ScopedDesktopOverride();
    ScopedDesktopOverride (const ScopedDesktopOverride&) = delete;
    ScopedDesktopOverride& operator= (const ScopedDesktopOverride&) = delete;

private:
    std::function<void (const juce::String&)> previousClipboard, previousBrowser;
    std::function<juce::String()> previousClipboardReader;
    std::function<void (const juce::File&)> previousFolderOpener;
};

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
