/*
 * Opens menus, file choosers, alerts and the egg dialog through JUCE's asynchronous calls. The
 * methods return at once, and where there is an answer it arrives later through the callback
 * handed over. The only state is a reference to a file-chooser pointer that belongs to the caller
 * and must outlive the object makeDesktopEditorDialogs returns.
 */
#include "EditorDialogs.h"

#include "EditorMenus.h"

namespace
{
class DesktopEditorDialogs final : public EditorDialogs
{
public:
    explicit DesktopEditorDialogs (std::unique_ptr<juce::FileChooser>& slot) : chooserSlot (slot) {}

    void showMenu (juce::PopupMenu menu, juce::Component* anchor, std::function<void (int)> onResult) override
    {
        // The callback is moved into JUCE because it is called after this method has returned.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (anchor), std::move (onResult));
    }

    void launchFileChooser (const juce::String& title, const juce::File& start, const juce::String& pattern, bool save,
                            std::function<void (const juce::File&)> onResult) override
    {
        // The chooser has to stay alive until its answer comes, so it is kept in the caller's slot
        // and not in a local. Assigning a new one destroys the chooser held there before.
        chooserSlot = std::make_unique<juce::FileChooser> (title, start, pattern, true);
        // Neither set of flags allows multiple selection, so the single file from getResult below
        // is the whole answer.
        const int flags = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                     | juce::FileBrowserComponent::warnAboutOverwriting
                               : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        chooserSlot->launchAsync (flags, [onResult = std::move (onResult)] (const juce::FileChooser& chooser) {
            onResult (chooser.getResult());
        });
    }

    void showInvalidDnaAlert() override
    {
        // With one button there is nothing to decide, so no callback is given.
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle (presetmenu::invalidDnaTitle)
                                          .withMessage (presetmenu::invalidDnaMessage)
                                          .withButton ("OK"),
                                      nullptr);
    }

    // Reduces the button number to a bool: 1 gives true and any other result gives false, so
    // leaving by Escape does not count as consent.
    void confirmReplace (const juce::File& file, std::function<void (bool)> onResult) override
    {
        // The first button answers 1 (Return), the second 0 (Escape).
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                          .withTitle (savedialog::replaceTitle)
                                          .withMessage (savedialog::replaceMessage (file))
                                          .withButton (savedialog::replaceButton)
                                          .withButton ("Cancel"),
                                      [onResult = std::move (onResult)] (int result) { onResult (result == 1); });
    }

    void showSaveFailedAlert (const juce::String& title, const juce::String& message) override
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle (title)
                                          .withMessage (message)
                                          .withButton ("OK"),
                                      nullptr);
    }

    void showEggDialog (const juce::String& title, const juce::String& message, std::function<void (int)> onResult) override
    {
        // Nothing owns this window until enterModalState below takes it over, so no early return
        // may come in between.
        auto* window = new juce::AlertWindow (title, message, juce::MessageBoxIconType::InfoIcon, nullptr);
        window->addButton ("Log in Morvo Account", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Later", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The modal manager deletes the window once the callback has run.
        window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
    }

private:
    std::unique_ptr<juce::FileChooser>& chooserSlot;
};
} // namespace

std::unique_ptr<EditorDialogs> makeDesktopEditorDialogs (std::unique_ptr<juce::FileChooser>& chooserSlot)
{
    return std::make_unique<DesktopEditorDialogs> (chooserSlot);
}
