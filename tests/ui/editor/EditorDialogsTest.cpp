/*
 * Drives the editor's menus, file choosers, alerts and egg dialogs without showing any, and checks
 * what each answer does to the processor, the files and the editor. The fixture replaces the
 * editor's dialogs object with a recorder that puts each request, together with its callback if it
 * has one, into a log owned by the test. A test then calls a button's handler, looks at the
 * recorded request and gives the answer when it likes, even after the editor is gone. The editor's
 * timer is stopped in open, so a test that needs a tick calls timerCallback itself.
 */
#include "EditorTestSupport.h"

#include "EasterEggs.h"
#include "EditorDialogs.h"
#include "EditorMenus.h"
#include "ParameterMappings.h"
#include "SkinImages.h"
#include "platform/PlatformFolders.h"
#include "presets/FactoryPrograms.h"
#include "presets/FxPresets.h"
#include "presets/PresetFolders.h"

#include <vector>

// The editor's menus, choosers and dialogs: what opens where, what each answer does, and that an
// answer arriving after the editor has closed does nothing.

namespace
{
// What the editor opened, with the answers the test can give later.
struct DialogLog
{
    struct Menu
    {
        juce::PopupMenu menu;
        // Not owned: it points at a component of the editor, so it may be compared only while that
        // editor is open.
        juce::Component* anchor;
        std::function<void (int)> answer;
    };
    struct Chooser
    {
        juce::String title;
        juce::File start;
        juce::String pattern;
        // True for a save chooser, false for a load chooser.
        bool save;
        std::function<void (const juce::File&)> answer;
    };
    struct Egg
    {
        juce::String title, message;
        std::function<void (int)> answer;
    };
    std::vector<Menu> menus;
    std::vector<Chooser> choosers;
    struct Replace
    {
        juce::File file;
        std::function<void (bool)> answer;
    };
    struct Failure
    {
        juce::String title, message;
    };
    std::vector<Egg> eggs;
    std::vector<Replace> replaceQuestions;
    std::vector<Failure> failedSaves;
    int invalidDnaAlerts = 0;
};

// Lives inside the editor; what it records outlives the editor in the test's log.
struct RecordingDialogs final : EditorDialogs
{
    explicit RecordingDialogs (DialogLog& l) : log (l) {}

    void showMenu (juce::PopupMenu menu, juce::Component* anchor, std::function<void (int)> onResult) override
    {
        log.menus.push_back ({ std::move (menu), anchor, std::move (onResult) });
    }
    void launchFileChooser (const juce::String& title, const juce::File& start, const juce::String& pattern, bool save,
                            std::function<void (const juce::File&)> onResult) override
    {
        // The callback stays in the log after it has been called, so a test can answer one chooser
        // several times, for example first with a cancel and then with a file.
        log.choosers.push_back ({ title, start, pattern, save, std::move (onResult) });
    }
    // This alert hands back no answer, so counting it is enough.
    void showInvalidDnaAlert() override { ++log.invalidDnaAlerts; }
    void confirmReplace (const juce::File& file, std::function<void (bool)> onResult) override
    {
        log.replaceQuestions.push_back ({ file, std::move (onResult) });
    }
    void showSaveFailedAlert (const juce::String& title, const juce::String& message) override
    {
        log.failedSaves.push_back ({ title, message });
    }
    void showEggDialog (const juce::String& title, const juce::String& message, std::function<void (int)> onResult) override
    {
        log.eggs.push_back ({ title, message, std::move (onResult) });
    }

    // Owned by the fixture, while this object belongs to the editor. The log therefore has to
    // outlive the editor.
    DialogLog& log;
};

// Looks through submenus too and passes over section headers. The result is null when no item has
// the id; otherwise it points into the given menu and must not be used once that menu is gone.
const juce::PopupMenu::Item* itemWithId (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == id && ! it.getItem().isSectionHeader)
            return &it.getItem();
    return nullptr;
}

// Taken before and after an answer to see whether it touched any parameter. The floats are
// compared exactly, so even a tiny difference counts as a change.
std::vector<float> allValues (VesmerReverbAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}

// An editor over a processor with its own Documents folder (no user presets, no skin), its dialogs
// recorded, and clipboard and browser kept in the test.
struct EditorDialogsTest : ::testing::Test
{
    // Declared first, so that the scratch folders are in place before the processor is built and
    // stay until it has been destroyed. The three references below point into it.
    editortest::ScratchDesktop desk;
    juce::String& clipboard = desk.clipboard;
    std::vector<juce::String>& browsed = desk.opened;
    const juce::File& scratch = desk.scratch;
    std::unique_ptr<VesmerReverbAudioProcessor> processor = std::make_unique<VesmerReverbAudioProcessor>();
    std::unique_ptr<VesmerReverbAudioProcessorEditor> editor;
    DialogLog log;

    // Members are destroyed in reverse order, so log would go before the editor, whose recorder
    // still refers to it. Closing the editor here keeps the order right.
    void TearDown() override { editor.reset(); }

    VesmerReverbAudioProcessorEditor& open()
    {
        // On a second call the new editor is built before the old one is destroyed, so for a
        // moment both belong to the same processor. References to the old editor or its buttons
        // are dead afterwards.
        editor = std::make_unique<VesmerReverbAudioProcessorEditor> (*processor);
        // With the timer stopped nothing changes between two steps by itself, so an effect seen in
        // a test comes from the call just made.
        editor->stopTimer();
        // The recorder goes in after the constructor has run, so it sees the dialogs asked for
        // from here on.
        editor->dialogs = std::make_unique<RecordingDialogs> (log);
        return *editor;
    }

    DialogLog::Menu& lastMenu()
    {
        EXPECT_FALSE (log.menus.empty());
        // The reference holds until the next menu is recorded, since the vector may then move its
        // elements.
        return log.menus.back();
    }
};
} // namespace

TEST_F (EditorDialogsTest, AnswersArrivingAfterTheEditorClosedDoNothing)
{
    auto& e = open();
    e.showPresetMenu();
    e.showFxPresetMenu();
    e.subtleDieButton->onSecondaryClick();
    e.showPadlockMenu (&e.hideLocksBadge);
    e.memorySlotButtons[0]->onSlotClick (0, true);
    e.openPresetFileChooser (false);
    e.openSaveFxPresetChooser();
    e.algo11EggButton.onClick();
    // The order of the calls above fixes the indexes used below: 0 is the preset menu, 1 the FX
    // preset menu, 2 the dice menu, 3 the padlock menu and 4 the memory slot menu.
    ASSERT_EQ (log.menus.size(), 5u);
    ASSERT_EQ (log.choosers.size(), 2u);
    ASSERT_EQ (log.eggs.size(), 1u);

    // This prepares something for the late answers to disturb: a closed padlock that unlocking
    // would open, and a preset file that exists, so that the load could succeed.
    processor->padlocks[padlockIndex (PadlockGroup::decay)] = true;
    const auto values = allValues (*processor);
    const auto name = processor->currentPresetName;
    const juce::File userFile = userPresetFolder().getChildFile ("Late.vqrpreset");
    ASSERT_TRUE (processor->saveUserPreset (userFile));
    const auto program = processor->getCurrentProgram();
    // Read after the save, because saving a preset also changes the current name.
    const auto savedName = processor->currentPresetName;

    // The callbacks in the log now belong to a deleted editor and have to find that out before
    // they touch it.
    editor.reset();

    // Each answer would act on the processor (and on the editor) if the editor were still there.
    log.menus[0].answer (2);                            // factory program 1
    // Menu ids are the index plus one, because JUCE reports 0 for a menu that was dismissed.
    log.menus[1].answer (1);                            // FX preset 0
    log.menus[2].answer (dicemenu::rollId);
    log.menus[3].answer (padlockmenu::unlockAllId);
    log.menus[4].answer (slotmenu::storeId);
    log.choosers[0].answer (userFile);
    log.choosers[1].answer (scratch.getChildFile ("late.vfxpreset"));
    log.eggs[0].answer (1);

    EXPECT_EQ (allValues (*processor), values);
    EXPECT_EQ (processor->getCurrentProgram(), program);
    EXPECT_EQ (processor->currentPresetName, savedName);
    EXPECT_TRUE (processor->padlocks[padlockIndex (PadlockGroup::decay)].load());
    EXPECT_FALSE (processor->memorySlotUsed[0]);
    // The save chooser's late answer must not create its file either.
    EXPECT_FALSE (scratch.getChildFile ("late.vfxpreset").exists());
    EXPECT_TRUE (browsed.empty());
    juce::ignoreUnused (name);
}

TEST_F (EditorDialogsTest, InvalidPasteShowsTheAlertAndChangesNothingWhileAValidOneRestoresTheSound)
{
    auto& e = open();
    e.presetNameButton.onClick();
    EXPECT_EQ (lastMenu().anchor, &e.presetNameButton);
    lastMenu().answer (presetmenu::copyDnaId);
    EXPECT_EQ (e.presetNameButton.getButtonText(), "Preset DNA Copied!");
    const auto dna = clipboard;
    ASSERT_TRUE (dna.startsWith ("MORVO-VR1-")) << dna;

    // Moves the sound away from the copied one, so that pasting the copy back has something to
    // restore.
    editortest::setPlain (*processor, "decay", 7.5f);
    const auto values = allValues (*processor);
    const auto name = processor->currentPresetName;
    // The button still shows the copied notice here and not the preset name, so a refused paste
    // must leave even that text alone.
    const auto shown = e.presetNameButton.getButtonText();
    const auto counter = processor->stateChangeCounter.load();

    // Text without the prefix and text with the prefix but no usable body are refused in the same
    // way. One alert for each of the four entries gives the count of 4 below.
    for (const auto* junk : { "", "hello", "MORVO-VR1-!!!!", "MORVO-VR1-" })
    {
        clipboard = junk;
        e.showPresetMenu();
        lastMenu().answer (presetmenu::pasteDnaId);
        EXPECT_EQ (allValues (*processor), values) << junk;
        EXPECT_EQ (processor->currentPresetName, name) << junk;
        EXPECT_EQ (e.presetNameButton.getButtonText(), shown) << junk;
        // An unchanged counter shows that the text was refused before any state was applied, and
        // not applied and then put back.
        EXPECT_EQ (processor->stateChangeCounter.load(), counter) << junk;
    }
    EXPECT_EQ (log.invalidDnaAlerts, 4);

    clipboard = dna;
    e.showPresetMenu();
    lastMenu().answer (presetmenu::pasteDnaId);
    EXPECT_EQ (log.invalidDnaAlerts, 4);
    EXPECT_NE (allValues (*processor), values);
    EXPECT_EQ (e.presetNameButton.getButtonText(), processor->currentPresetName);
    EXPECT_GT (processor->stateChangeCounter.load(), counter);
}

TEST_F (EditorDialogsTest, StepsAfterADiceRollStartFromProgramZero)
{
    auto& e = open();
    e.subtleDieButton->onClick();
    EXPECT_EQ (processor->getCurrentProgram(), 0); // a rolled sound is reported as program 0
    EXPECT_TRUE (e.padlocksVisible);
    e.nextPresetButton.onClick();
    // The step starts from the reported 0 and not from a program that was loaded before the roll.
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_EQ (e.presetNameButton.getButtonText(), processor->currentPresetName);

    e.mediumDieButton->onClick();
    e.prevPresetButton.onClick();
    // One step back from program 0 wraps round to the last factory program.
    EXPECT_EQ (processor->getCurrentProgram(), numFactoryPrograms - 1);
    EXPECT_EQ (e.presetNameButton.getButtonText(), processor->currentPresetName);
}

TEST_F (EditorDialogsTest, TheDiceFxTipShowsOnceAfterTheFirstRollWhenAnFxSlotIsOff)
{
    auto& e = open();
    // Both slots are set explicitly, since whether the tip appears depends on one of them being
    // off.
    editortest::setPlain (*processor, "fxEnabled", 1.0f);
    editortest::setPlain (*processor, "fx2Enabled", 0.0f);
    e.extremeDieButton->onClick();
    EXPECT_TRUE (processor->diceFxTipShown);
    EXPECT_TRUE (e.diceFxTipOverlay.isVisible());
    EXPECT_EQ (e.diceFxTipOverlay.phase, 1);
    EXPECT_TRUE (e.diceFxTipOverlay.fx1On);
    EXPECT_FALSE (e.diceFxTipOverlay.fx2On);

    // Not again for this processor, also not in a new editor.
    e.diceFxTipOverlay.setVisible (false);
    e.diceFxTipOverlay.phase = 0;
    // The flag for the shown tip sits in the processor, so a new editor finds it already set. From
    // this call on e refers to the destroyed first editor, which is why the rest of the test uses
    // the member.
    open();
    editor->extremeDieButton->onClick();
    EXPECT_FALSE (editor->diceFxTipOverlay.isVisible());

    // With both slots on the tip is never shown, but the first roll still uses it up.
    editor.reset();
    // A new processor comes with the flag unset. The editor had to close first because it refers
    // to the processor being replaced.
    processor = std::make_unique<VesmerReverbAudioProcessor>();
    open();
    editortest::setPlain (*processor, "fxEnabled", 1.0f);
    editortest::setPlain (*processor, "fx2Enabled", 1.0f);
    editor->subtleDieButton->onClick();
    EXPECT_TRUE (processor->diceFxTipShown);
    EXPECT_FALSE (editor->diceFxTipOverlay.isVisible());
}

TEST_F (EditorDialogsTest, FxPresetBarStepsWrapsAndSwapsThroughTheMenu)
{
    auto& e = open();
    e.selectedFxSlot = 0;
    e.showFxPresetMenu();
    EXPECT_EQ (lastMenu().anchor, &e.fxPresetMenuButton);
    lastMenu().answer (numFactoryFxPresets); // the last built-in preset
    EXPECT_EQ (processor->findMatchingFxPreset (0), numFactoryFxPresets - 1);
    // From the last index the next step wraps to 0, and the step back from 0 wraps to the last
    // index again.
    e.nextFxPresetButton.onClick();
    EXPECT_EQ (processor->findMatchingFxPreset (0), 0);
    e.prevFxPresetButton.onClick();
    EXPECT_EQ (processor->findMatchingFxPreset (0), numFactoryFxPresets - 1);

    e.selectedFxSlot = 1;
    e.showFxPresetMenu();
    e.selectedFxSlot = 0; // the answer goes to the slot the menu was opened for
    lastMenu().answer (11);
    // Id 11 stands for index 10. It has to turn up in slot 1, although slot 0 was the selected one
    // when the answer came.
    EXPECT_EQ (processor->findMatchingFxPreset (1), 10);

    const auto first = processor->captureFxSlot (0), second = processor->captureFxSlot (1);
    // Swapping twice has to give back exactly what was captured from both slots, so a value lost
    // on the way would show.
    for (int swaps = 1; swaps <= 2; ++swaps)
    {
        e.showFxPresetMenu();
        lastMenu().answer (fxpresetmenu::swapSlotsId);
    }
    EXPECT_EQ (processor->captureFxSlot (0), first);
    EXPECT_EQ (processor->captureFxSlot (1), second);

    // "Save" in the menu opens the save chooser with the loaded preset's name proposed.
    e.showFxPresetMenu();
    lastMenu().answer (fxpresetmenu::saveId);
    ASSERT_EQ (log.choosers.size(), 1u);
    EXPECT_EQ (log.choosers[0].title, "Save FX 1 as an FX preset");
    EXPECT_EQ (log.choosers[0].pattern, "*.vfxpreset");
    EXPECT_TRUE (log.choosers[0].save);
    EXPECT_EQ (log.choosers[0].start.getParentDirectory(), fxPresetFolder());
    // A preset name may hold characters that a file name cannot, so the proposal is compared with
    // the cleaned name.
    EXPECT_EQ (log.choosers[0].start.getFileName(),
               juce::File::createLegalFileName (proposedFxPresetName (*processor, 0)) + ".vfxpreset");
    fxPresetFolder().createDirectory();
    log.choosers[0].answer (log.choosers[0].start);
    EXPECT_TRUE (log.choosers[0].start.existsAsFile());
    log.choosers[0].answer ({}); // a cancel does nothing
}

TEST_F (EditorDialogsTest, PresetFileChoosersLoadAndSaveAndIgnoreACancel)
{
    auto& e = open();
    e.savePresetButton.onClick();
    ASSERT_EQ (log.choosers.size(), 1u);
    EXPECT_EQ (log.choosers[0].title, "Save Vesmer Reverb Preset");
    EXPECT_EQ (log.choosers[0].start, userPresetFolder());
    EXPECT_EQ (log.choosers[0].pattern, "*.vqrpreset;*.xml");
    EXPECT_TRUE (log.choosers[0].save);

    // A marker text that no code would set, so that any refresh of the button by the cancelled
    // save would show.
    e.presetNameButton.setButtonText ("unchanged");
    // An empty File is what a chooser returns when it is cancelled.
    log.choosers[0].answer ({});
    EXPECT_EQ (e.presetNameButton.getButtonText(), "unchanged");

    const auto file = userPresetFolder().getChildFile ("Wide Night.vqrpreset");
    log.choosers[0].answer (file);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (e.presetNameButton.getButtonText(), processor->currentPresetName);
    // The preset takes its name from the file, without the extension.
    EXPECT_EQ (processor->currentPresetName, "Wide Night");

    // The load chooser writes the factory preset files again first when their stamp is gone.
    ASSERT_TRUE (factoryPresetStampFile().existsAsFile());
    ASSERT_TRUE (factoryPresetStampFile().deleteFile());
    e.loadPresetButton.onClick();
    EXPECT_TRUE (factoryPresetStampFile().existsAsFile());
    ASSERT_EQ (log.choosers.size(), 2u);
    EXPECT_EQ (log.choosers[1].title, "Load Vesmer Reverb Preset");
    EXPECT_EQ (log.choosers[1].start, presetsRootFolder());
    EXPECT_FALSE (log.choosers[1].save);
    // Steps away from the saved preset, so that the load at the end has a different name to
    // replace.
    e.nextPresetButton.onClick();
    e.presetNameButton.setButtonText ("unchanged");
    log.choosers[1].answer (scratch.getChildFile ("missing.vqrpreset")); // a failed load shows nothing
    EXPECT_EQ (e.presetNameButton.getButtonText(), "unchanged");
    log.choosers[1].answer (file);
    EXPECT_EQ (processor->currentPresetName, e.presetNameButton.getButtonText());
}

// The chooser warns about the name it returns; a save that adds the extension asks itself about
// the file it is going to replace.
TEST_F (EditorDialogsTest, SavingOverAnExistingFileAsksFirstOnTheFinalName)
{
    struct Case
    {
        const char* what;
        // Opens the save chooser of the case, so that presets and FX presets go through the same
        // steps.
        std::function<void (VesmerReverbAudioProcessorEditor&)> openChooser;
        juce::File existing;
    };
    const Case cases[] = {
        { "preset", [] (VesmerReverbAudioProcessorEditor& e) { e.savePresetButton.onClick(); },
          userPresetFolder().getChildFile ("Song Mix.vqrpreset") },
        { "FX preset", [] (VesmerReverbAudioProcessorEditor& e) { e.saveFxPresetButton.onClick(); },
          fxPresetFolder().getChildFile ("Song Mix.vfxpreset") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Emptied for each case, so that index 0 below is the chooser of this case and not that of
        // the one before.
        log = {};
        auto& e = open();
        // Plain text in place of a real preset, so a look at the content tells whether the file
        // was overwritten.
        c.existing.replaceWithText ("the user's");
        const auto typed = c.existing.withFileExtension ({}); // "Song Mix"

        c.openChooser (e);
        ASSERT_EQ (log.choosers.size(), 1u);
        log.choosers[0].answer (typed);
        ASSERT_EQ (log.replaceQuestions.size(), 1u);
        EXPECT_EQ (log.replaceQuestions[0].file, c.existing);
        log.replaceQuestions[0].answer (false);
        EXPECT_EQ (c.existing.loadFileAsString(), "the user's");

        // The same chooser is answered again. The refusal must not be remembered, so a second
        // question comes, and this time yes replaces the file.
        log.choosers[0].answer (typed);
        ASSERT_EQ (log.replaceQuestions.size(), 2u);
        log.replaceQuestions[1].answer (true);
        EXPECT_NE (c.existing.loadFileAsString(), "the user's");

        // The final name itself: the chooser has asked already. A new name: nothing to ask.
        c.existing.replaceWithText ("the user's");
        log.choosers[0].answer (c.existing);
        log.choosers[0].answer (typed.getSiblingFile ("Brand New"));
        // Still the two questions from before, so neither of the last two saves asked anything.
        EXPECT_EQ (log.replaceQuestions.size(), 2u);
        EXPECT_NE (c.existing.loadFileAsString(), "the user's");
        // The name was given without an extension, so the save must have added the one that
        // belongs to this kind of preset.
        EXPECT_TRUE (c.existing.getSiblingFile ("Brand New" + c.existing.getFileExtension()).existsAsFile());

        // An answer after the editor closed replaces nothing.
        log.choosers[0].answer (typed);
        ASSERT_EQ (log.replaceQuestions.size(), 3u);
        // The text is put back after the question was recorded, so the late answer is the one
        // thing left that could overwrite it.
        c.existing.replaceWithText ("the user's");
        editor.reset();
        log.replaceQuestions[2].answer (true);
        EXPECT_EQ (c.existing.loadFileAsString(), "the user's");
        EXPECT_TRUE (log.failedSaves.empty());
    }
}

TEST_F (EditorDialogsTest, AFailedSaveShowsAnAlertThatSaysWhy)
{
    auto& e = open();
    e.presetNameButton.setButtonText ("unchanged");
    {
        // Stands in for the function that writes preset bytes as long as this block lasts, so both
        // saves fail with a known reason. The case with the blocked folder comes after the block
        // and meets the real writer.
        ScopedPresetWriterOverride full ([] (const juce::File&, const juce::MemoryBlock&) { return juce::Result::fail ("No space left on device"); });
        e.savePresetButton.onClick();
        log.choosers.back().answer (userPresetFolder().getChildFile ("Full Disk"));
        e.saveFxPresetButton.onClick();
        log.choosers.back().answer (fxPresetFolder().getChildFile ("Full Disk"));
    }
    ASSERT_EQ (log.failedSaves.size(), 2u);
    EXPECT_EQ (log.failedSaves[0].title, "Preset Not Saved");
    EXPECT_EQ (log.failedSaves[1].title, "FX Preset Not Saved");
    // The message gives the final file name with its added extension, then the folder, a blank
    // line and the writer's own reason.
    EXPECT_EQ (log.failedSaves[0].message, "\"Full Disk.vqrpreset\" could not be saved in\n" + userPresetFolder().getFullPathName()
                                              + "\n\nNo space left on device");
    EXPECT_TRUE (log.failedSaves[1].message.startsWith ("\"Full Disk.vfxpreset\" could not be saved in"));
    EXPECT_TRUE (log.failedSaves[1].message.endsWith ("No space left on device"));
    // A save that failed must not put the new name on the button.
    EXPECT_EQ (e.presetNameButton.getButtonText(), "unchanged");

    // A folder that cannot be made (a file stands in its place): the system's reason is shown.
    const auto blocker = scratch.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    e.savePresetButton.onClick();
    // The parent of this path is a plain file, so the folder for the preset cannot be created.
    log.choosers.back().answer (blocker.getChildFile ("Song"));
    ASSERT_EQ (log.failedSaves.size(), 3u);
    EXPECT_TRUE (log.failedSaves[2].message.startsWith ("\"Song.vqrpreset\" could not be saved in\n" + blocker.getFullPathName() + "\n\n"));
    // The wording of the reason depends on the system, so it is enough that more than three
    // characters follow the last line break.
    EXPECT_GT (log.failedSaves[2].message.fromLastOccurrenceOf ("\n", false, false).length(), 3);
    EXPECT_TRUE (log.replaceQuestions.empty());
}

TEST_F (EditorDialogsTest, UnlockAllFromEitherMenuOpensEveryPadlockAndItsButton)
{
    const struct
    {
        const char* menu;
        int unlockId;
    } cases[] { { "dice", dicemenu::unlockAllId }, { "padlock", padlockmenu::unlockAllId } };

    auto& e = open();
    for (const auto& c : cases)
    {
        // Three padlocks are closed, one of them the output gain's, so the menu text has to say 2.
        for (auto group : { PadlockGroup::decay, PadlockGroup::outputGain, PadlockGroup::fxSlot2 })
        {
            processor->padlocks[padlockIndex (group)] = true;
            // The timer is stopped, so the button would not pick up the flag by itself. It has to
            // show closed before the menu can be seen to open it.
            e.padlocks[padlockIndex (group)]->syncFromLockFlag();
        }
        // Comparing with a juce::String compares the text and not the two pointers. The cast is
        // needed because both branches of the conditional must have one pointer type.
        juce::Component* anchor = c.menu == juce::String ("dice") ? static_cast<juce::Component*> (e.mediumDieButton.get())
                                                                  : e.padlocks[padlockIndex (PadlockGroup::decay)].get();
        if (anchor == e.mediumDieButton.get())
            e.mediumDieButton->onSecondaryClick();
        else
            e.padlocks[padlockIndex (PadlockGroup::decay)]->onRightClick (anchor);
        EXPECT_EQ (lastMenu().anchor, anchor) << c.menu;

        const auto* item = itemWithId (lastMenu().menu, c.unlockId);
        ASSERT_NE (item, nullptr) << c.menu;
        EXPECT_EQ (item->text, "Unlock All Parameters (2 Locked)") << c.menu; // the output gain's is not counted
        EXPECT_TRUE (item->isEnabled) << c.menu;

        // No tick runs here, so a higher count means that the answer itself asked for the redraw.
        const auto refreshes = e.canvasRefreshCount;
        lastMenu().answer (c.unlockId);
        // The loop goes over all groups: the output-gain padlock is missing from the number in the
        // menu, but it is opened with the rest.
        for (int i = 0; i < numPadlockGroups; ++i)
        {
            EXPECT_FALSE (processor->padlocks[i].load()) << c.menu << " " << i;
            EXPECT_FALSE (e.padlocks[i]->getToggleState()) << c.menu << " " << i;
        }
        EXPECT_GT (e.canvasRefreshCount, refreshes) << c.menu;
    }

    // The first item of both menus shows or hides the padlocks.
    e.padlocksVisible = false;
    e.showPadlockMenu (&e.hideLocksBadge);
    EXPECT_EQ (itemWithId (lastMenu().menu, padlockmenu::togglePadlocksId)->text, "Show All Padlocks");
    lastMenu().answer (padlockmenu::togglePadlocksId);
    EXPECT_TRUE (e.padlocksVisible);
    e.showDiceMenu (20, e.extremeDieButton.get());
    // The text names what choosing the item would do next, so it changed with the padlocks shown a
    // moment ago.
    EXPECT_EQ (itemWithId (lastMenu().menu, dicemenu::togglePadlocksId)->text, "Hide Parameter Padlocks");
    lastMenu().answer (dicemenu::togglePadlocksId);
    EXPECT_FALSE (e.padlocksVisible);
    // A dismissed menu answers 0, which must not toggle anything.
    lastMenu().answer (0);
    EXPECT_FALSE (e.padlocksVisible);
}

TEST_F (EditorDialogsTest, DiceMenuUndoesTheLastRollAndRollsAgain)
{
    auto& e = open();
    e.showDiceMenu (6, e.mediumDieButton.get());
    // The pointer leads into the recorded menu, so it is used up before the next menu is added to
    // the log.
    const auto* undo = itemWithId (lastMenu().menu, dicemenu::undoId);
    ASSERT_NE (undo, nullptr);
    EXPECT_EQ (undo->text, "Undo Last Roll (No Previous Roll Yet)");
    EXPECT_FALSE (undo->isEnabled);

    // Undo has to bring back exactly these values.
    const auto before = allValues (*processor);
    lastMenu().answer (dicemenu::rollId);
    EXPECT_NE (allValues (*processor), before);
    EXPECT_TRUE (e.padlocksVisible);

    // The menu is opened afresh because the state of its undo item is fixed when it is built, and
    // the first one was built before the roll.
    e.showDiceMenu (6, e.mediumDieButton.get());
    EXPECT_TRUE (itemWithId (lastMenu().menu, dicemenu::undoId)->isEnabled);
    lastMenu().answer (dicemenu::undoId);
    EXPECT_EQ (allValues (*processor), before);
    EXPECT_EQ (e.presetNameButton.getButtonText(), processor->currentPresetName);
}

TEST_F (EditorDialogsTest, MemorySlotClicksStoreThenRecallAndTheMenuClears)
{
    auto& e = open();
    // The second argument tells a secondary click from a plain one. A plain click on an empty slot
    // stores the current sound, and a secondary click opens the slot's menu.
    e.memorySlotButtons[1]->onSlotClick (1, false);
    EXPECT_TRUE (processor->memorySlotUsed[1]);
    EXPECT_EQ (e.presetNameButton.getButtonText(), processor->currentPresetName);

    e.memorySlotButtons[1]->onSlotClick (1, true);
    EXPECT_EQ (lastMenu().anchor, e.memorySlotButtons[1].get());
    EXPECT_NE (itemWithId (lastMenu().menu, slotmenu::clearAllId), nullptr);
    // Makes the slot the current one by hand, so that clearing it also has to reset the current
    // slot to -1.
    processor->currentMemorySlot = 1;
    lastMenu().answer (slotmenu::clearId);
    EXPECT_FALSE (processor->memorySlotUsed[1]);
    EXPECT_EQ (processor->currentMemorySlot, -1);

    const auto menus = log.menus.size();
    // The slots are numbered 0 to 2, so 3 is the first index past the end.
    e.showMemorySlotMenu (3); // no such slot: nothing opens
    EXPECT_EQ (log.menus.size(), menus);
}

TEST_F (EditorDialogsTest, TheEleventhRollInARowOfOneDieRaisesItsEgg)
{
    const struct
    {
        int sides, egg;
    } cases[] { { 4, 6 }, { 6, 7 }, { 20, 8 } };

    for (const auto& c : cases)
    {
        log = {};
        open();
        for (int roll = 1; roll <= 10; ++roll)
            editor->handleDiceRoll (c.sides);
        EXPECT_TRUE (log.eggs.empty()) << c.sides;
        editor->handleDiceRoll (c.sides);
        ASSERT_EQ (log.eggs.size(), 1u) << c.sides;
        EXPECT_EQ (log.eggs[0].title, easterEggDialogTitle (*findEasterEgg (c.egg)));
        // The dialog text begins with the message of the egg's own table row, and more text may
        // follow.
        EXPECT_TRUE (log.eggs[0].message.startsWith (findEasterEgg (c.egg)->message));
        for (int roll = 1; roll <= 10; ++roll) // the run starts again
            editor->handleDiceRoll (c.sides);
        // The egg has set the count back, so ten further rolls stop one short of raising it a
        // second time.
        EXPECT_EQ (log.eggs.size(), 1u) << c.sides;
    }

    // Another die in between starts a new run.
    log = {};
    open();
    for (int roll = 1; roll <= 10; ++roll)
        editor->handleDiceRoll (4);
    editor->handleDiceRoll (6);
    // This is the eleventh roll of the four-sided die in total, but the six-sided one has broken
    // the run, so no egg may appear.
    editor->handleDiceRoll (4);
    EXPECT_TRUE (log.eggs.empty());
}

TEST_F (EditorDialogsTest, EggDialogsClearTheClickEggsAndOpenThePageOnlyWhenAsked)
{
    const struct
    {
        const char* name;
        // A pointer to member names the button without needing an editor, since each case opens
        // its own editor later.
        juce::TextButton VesmerReverbAudioProcessorEditor::*area; // clicked before the website button
        int egg;
        int answer;
    } cases[] {
        { "glyph, Later", &VesmerReverbAudioProcessorEditor::glyphEggButton, 11, 0 },
        { "glyph, Log in", &VesmerReverbAudioProcessorEditor::glyphEggButton, 11, 1 },
        { "skin, Later", &VesmerReverbAudioProcessorEditor::skinReloadButton, 10, 0 },
        { "skin, Log in", &VesmerReverbAudioProcessorEditor::skinReloadButton, 10, 1 },
    };

    for (const auto& c : cases)
    {
        log = {};
        // The list of opened addresses belongs to the scratch desktop and outlives each editor, so
        // it is emptied by hand.
        browsed.clear();
        auto& e = open();
        (e.*c.area).onClick();
        EXPECT_TRUE (log.eggs.empty()) << c.name; // found quietly, shown by the website button
        EXPECT_EQ (e.getCurrentEasterEgg(), c.egg) << c.name;

        e.websiteButton.onClick();
        ASSERT_EQ (log.eggs.size(), 1u) << c.name;
        EXPECT_EQ (log.eggs[0].title, easterEggDialogTitle (*findEasterEgg (c.egg))) << c.name;
        EXPECT_TRUE (browsed.empty()) << c.name;

        log.eggs[0].answer (c.answer);
        // Both answers clear the egg. They differ only in whether the page is opened.
        EXPECT_EQ (e.getCurrentEasterEgg(), 0) << c.name;
        EXPECT_FALSE (e.glyphEggFound || e.skinReloadEggFound) << c.name;
        if (c.answer == 1)
            EXPECT_EQ (browsed, std::vector<juce::String> { easterEggUrl (*findEasterEgg (c.egg)) }) << c.name;
        else
            EXPECT_TRUE (browsed.empty()) << c.name;
    }

    // With no egg the website button opens the maker's home page; the algorithm-11 area opens its
    // dialog at once.
    log = {};
    browsed.clear();
    auto& e = open();
    e.websiteButton.onClick();
    EXPECT_EQ (browsed, std::vector<juce::String> { makerWebsiteUrl });
    EXPECT_TRUE (log.eggs.empty());
    e.algo11EggButton.onClick();
    ASSERT_EQ (log.eggs.size(), 1u);
    EXPECT_EQ (log.eggs[0].title, easterEggDialogTitle (*findEasterEgg (5)));
    log.eggs[0].answer (0);
    // The one address is the home page from before; the answer 0 added nothing.
    EXPECT_EQ (browsed.size(), 1u);
    // Numbers 12 and 0 lie just outside the table of eggs 1 to 11, so no dialog opens and the
    // count stays at 1.
    e.showEasterEggDialog (12);
    e.showEasterEggDialog (0);
    EXPECT_EQ (log.eggs.size(), 1u);
}

namespace
{
// Encodes the picture in memory first and then writes the file in one go. A failed ASSERT is
// reported but ends this helper alone, not the test that called it.
void writeSkinPng (const juce::File& folder, const juce::String& name, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    ASSERT_TRUE (folder.getChildFile (name).replaceWithData (out.getData(), out.getDataSize()));
}

juce::Image paintedImage (int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    paint (g);
    // juce::Image is a handle to shared pixels, so returning it by value does not copy the
    // picture.
    return image;
}
} // namespace

TEST_F (EditorDialogsTest, SkinReloadFillsTheEditorAndAnEmptiedFolderRestoresTheBuiltInDrawing)
{
    // Colours that differ clearly from one another, so that a pixel tells which skin picture was
    // drawn there.
    const juce::Colour faceplate (0xff1f5f4f), description (0xffd02090), knob (0xffff8c1a);
    auto& e = open();
    // With the timer stopped, one tick by hand brings the controls up to date before the reference
    // picture is taken. The same is done before the two later pictures.
    e.timerCallback();
    const auto plain = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);

    const auto folder = skinFolder();
    ASSERT_TRUE (folder.isDirectory()); // made when the editor opened
    writeSkinPng (folder, "faceplate.png", paintedImage (1160, 652, [&] (juce::Graphics& g) {
                      g.fillAll (faceplate);
                      g.setColour (faceplate.brighter (0.4f));
                      // Each stripe runs 652 pixels to the right while it climbs 652, so the first
                      // has to start at -652 for the upper left corner to be striped as well.
                      for (int x = -652; x < 1160; x += 48)
                          g.drawLine ((float) x, 652.0f, (float) x + 652.0f, 0.0f, 6.0f);
                  }));
    const int algorithm = juce::jlimit (0, 21, algorithmIndex (processor->apvts));
    // The file names count algorithms from 1 and the index from 0, so the picture for index 0 is
    // algo_desc_1.png.
    writeSkinPng (folder, "algo_desc_" + juce::String (algorithm + 1) + ".png",
                  paintedImage (300, 78, [&] (juce::Graphics& g) { g.fillAll (description); }));
    writeSkinPng (folder, "Knob.png", paintedImage (64, 64, [&] (juce::Graphics& g) {
                      g.setColour (knob);
                      g.fillEllipse (2.0f, 2.0f, 60.0f, 60.0f);
                      g.setColour (juce::Colours::white);
                      g.fillRect (30.0f, 4.0f, 4.0f, 20.0f);
                  }));
    writeSkinPng (folder, "title_main.png", paintedImage (234, 48, [&] (juce::Graphics& g) {
                      g.fillAll (juce::Colours::black);
                      g.setColour (juce::Colours::gold);
                      g.fillRoundedRectangle (4.0f, 8.0f, 226.0f, 32.0f, 8.0f);
                  }));
    writeSkinPng (folder, "led_on.png", paintedImage (32, 32, [] (juce::Graphics& g) { g.fillAll (juce::Colours::lime); }));

    e.lfoLed.layerCache[0].image = juce::Image (juce::Image::ARGB, 4, 4, true);
    // A made-up cached layer, so that the checks after the reload can tell whether the cache was
    // really cleared.
    e.lfoLed.layerCache[0].size = 4;
    e.skinReloadButton.onClick();
    EXPECT_TRUE (e.backgroundImage.isValid());
    EXPECT_TRUE (e.algoDescImages[algorithm].isValid());
    EXPECT_TRUE (e.whiteBlueLookAndFeel.mainKnobImage.isValid());
    // Knob.png fills the main knob alone; no filter knob picture was written, so that one stays
    // empty.
    EXPECT_TRUE (e.whiteBlueLookAndFeel.filterKnobImage.isNull());
    EXPECT_EQ (e.titleImages.count ("title_main"), 1u);
    EXPECT_TRUE (e.lfoLed.skins[0].on.isValid());
    EXPECT_TRUE (e.lfoLed.skins[1].on.isValid()); // FX 2 shows FX 1's (generic) layers
    EXPECT_TRUE (e.lfoLed.layerCache[0].image.isNull());
    EXPECT_EQ (e.lfoLed.layerCache[0].size, 0);
    // The same click also counts as finding the skin egg, whose glow is still on in the next
    // picture.
    EXPECT_EQ (e.getCurrentEasterEgg(), 10);

    e.timerCallback();
    const auto skinned = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    uitest::writeSnapshot (skinned, "editor_skinned");
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (skinned, 4, 640), faceplate, 60)) << uitest::pixelAt (skinned, 4, 640).toString();
    // The rectangle lies inside the algorithm-11 click area, which starts at 342, 352, where the
    // description picture is expected.
    EXPECT_TRUE (uitest::isNear (uitest::averageColour (skinned, { 350, 356, 40, 20 }), description, 60));

    // Removes the files but keeps the folder, because the case under test is a reload from an
    // empty one.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        f.deleteFile();
    e.skinReloadButton.onClick();
    // Pictures from the previous load must not linger when their files are gone, as the built-in
    // drawing would then stay covered.
    EXPECT_TRUE (e.backgroundImage.isNull());
    EXPECT_TRUE (e.algoDescImages[algorithm].isNull());
    EXPECT_TRUE (e.whiteBlueLookAndFeel.mainKnobImage.isNull());
    EXPECT_TRUE (e.titleImages.empty());
    EXPECT_TRUE (e.lfoLed.skins[0].on.isNull() && e.lfoLed.skins[1].on.isNull());

    e.skinReloadEggFound = false; // the egg glow aside, the window is drawn as before any skin
    e.timerCallback();
    const auto restored = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    uitest::writeSnapshot (restored, "editor_skin_removed");
    // The comparison is with the picture taken before any skin was loaded, so anything the skin
    // left behind beyond the tolerance shows up.
    EXPECT_TRUE (uitest::imagesMatch (restored, plain, 8));
}
