/*
 * Gives the plug-in its base folders and its desktop actions (clipboard, browser, file manager),
 * each of which first looks for a replacement and otherwise goes to the system. The replacements
 * live in two function-local statics shared by the whole process, one for folders and one for
 * desktop actions. The two scoped classes save what was there, install their own and put the old
 * back when destroyed, so nested scopes must end in reverse order. No lock guards the statics.
 */
#include "platform/PlatformFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace platform
{
namespace
{
struct Overrides
{
    // A flag of its own, so that an overriding folder counts even when it is an empty File.
    bool active = false;
    juce::File documents, commonData;
};

Overrides& overrides()
{
    static Overrides instance;
    return instance;
}

struct DesktopSinks
{
    std::function<void (const juce::String&)> clipboard, browser;
    std::function<juce::String()> clipboardReader;
    std::function<void (const juce::File&)> folderOpener;
};

DesktopSinks& desktopSinks()
{
    static DesktopSinks instance;
    return instance;
}

#if JUCE_LINUX || JUCE_BSD
// Starts the desktop's opener with the address as its only argument, detached from this
// process (the intermediate child exits at once, so no zombie is left behind).
void launchOpener (const juce::String& address)
{
    // Taken before the fork, so the child only has to pass a ready pointer on. No shell is
    // involved, so spaces or quotes in the address need no escaping.
    const juce::CharPointer_UTF8 target = address.toUTF8();
    const pid_t child = fork();
    if (child == 0)
    {
        setsid();
        if (fork() == 0)
        {
            char opener[] = "xdg-open";
            char* const argv[] = { opener, const_cast<char*> (target.getAddress()), nullptr };
            execvp (opener, argv);
        }
        // Reached by the intermediate child, and by the grandchild if execvp fails. _exit skips
        // the exit handlers and stream flushing that belong to the host process.
        _exit (0);
    }
    // A failed fork gives -1: nothing opens and the caller is not told.
    if (child > 0)
        waitpid (child, nullptr, 0);
}
#endif
} // namespace

void copyTextToClipboard (const juce::String& text)
{
    if (desktopSinks().clipboard)
        desktopSinks().clipboard (text);
    else
        juce::SystemClipboard::copyTextToClipboard (text);
}

void openInBrowser (const juce::String& address)
{
    if (desktopSinks().browser)
    {
        desktopSinks().browser (address);
        return;
    }
#if JUCE_LINUX || JUCE_BSD
    launchOpener (address);
#else
    juce::URL (address).launchInDefaultBrowser();
#endif
}

ScopedDesktopOverride::ScopedDesktopOverride (std::function<void (const juce::String&)> clipboard,
                                              std::function<void (const juce::String&)> browser,
                                              std::function<juce::String()> clipboardReader,
                                              std::function<void (const juce::File&)> folderOpener)
    : previousClipboard (desktopSinks().clipboard), previousBrowser (desktopSinks().browser),
      previousClipboardReader (desktopSinks().clipboardReader), previousFolderOpener (desktopSinks().folderOpener)
{
    // Filled in declaration order; clipboard and browser share a type, so swapping them would
    // still compile. An empty function sends that action to the system, even inside an outer
    // override that had set it.
    desktopSinks() = { std::move (clipboard), std::move (browser), std::move (clipboardReader), std::move (folderOpener) };
}

ScopedDesktopOverride::~ScopedDesktopOverride()
{
    desktopSinks() = { previousClipboard, previousBrowser, previousClipboardReader, previousFolderOpener };
}

juce::String clipboardText()
{
    if (desktopSinks().clipboardReader)
        return desktopSinks().clipboardReader();
    return juce::SystemClipboard::getTextFromClipboard();
}

void openFolder (const juce::File& folder)
{
    if (desktopSinks().folderOpener)
    {
        desktopSinks().folderOpener (folder);
        return;
    }
#if JUCE_LINUX || JUCE_BSD
    launchOpener (folder.getFullPathName());
#else
    folder.startAsProcess();
#endif
}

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
#if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
#else
    // Elsewhere the machine-wide folder belongs to the administrator; the user's own one is where a
    // user can put files for the plug-in.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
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
    // With scope B inside scope A, B's end brings back A's folders with active true, and A's end
    // brings back false.
    overrides() = { previousActive, previousDocuments, previousCommonData };
}
} // namespace platform
