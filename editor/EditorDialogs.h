#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>

// Everything the editor opens on top of itself and answers later: pop-up menus, file choosers, the
// invalid-DNA alert, the save alerts and the Easter-egg dialog. The editor owns one of these; tests put in their own
// to see what would open and to deliver the answers themselves, also after the editor has closed.
// The callbacks given here must check that the editor still exists: every one may run late.
class EditorDialogs
{
public:
    virtual ~EditorDialogs() = default;

    // The chosen menu item ID, 0 when the menu was dismissed.
    virtual void showMenu (juce::PopupMenu menu, juce::Component* anchor, std::function<void (int)> onResult) = 0;

    // The chosen file, or an empty File when the chooser was cancelled.
    virtual void launchFileChooser (const juce::String& title, const juce::File& start, const juce::String& pattern,
                                    bool save, std::function<void (const juce::File&)> onResult) = 0;

    virtual void showInvalidDnaAlert() = 0;

    // Before a save replaces an existing file: true when the user chose to replace it.
    virtual void confirmReplace (const juce::File& file, std::function<void (bool)> onResult) = 0;

    // A save that failed, and why.
    virtual void showSaveFailedAlert (const juce::String& title, const juce::String& message) = 0;

    // Two buttons: "Log in Morvo Account" (1, Return) and "Later" (0, Escape).
    virtual void showEggDialog (const juce::String& title, const juce::String& message,
                                std::function<void (int)> onResult) = 0;
};

// Wraps a handler of a late answer so that it runs only while `component` still exists: a host may
// close the editor while a menu, chooser or dialog is open, and the answer must then do nothing.
template <typename ComponentType, typename Handler>
auto whileAlive (ComponentType& component, Handler handler)
{
    return [safe = juce::Component::SafePointer<ComponentType> (&component), handler] (auto&&... args) {
        if (auto* c = safe.getComponent())
            handler (*c, std::forward<decltype (args)> (args)...);
    };
}

// The desktop's own: asynchronous JUCE menus anchored at their component, native file choosers kept
// alive in `chooserSlot` (a new chooser replaces the previous one) and asynchronous alert windows.
std::unique_ptr<EditorDialogs> makeDesktopEditorDialogs (std::unique_ptr<juce::FileChooser>& chooserSlot);
