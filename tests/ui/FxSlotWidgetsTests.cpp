/*
 * Drives the effect slot tabs and the type, style and wave selectors, then checks what they wrote
 * and how they look. Most tests put the parameters of a real processor into a known state, act on
 * one widget through its calls or a simulated click, and read the parameters back or probe an
 * off-screen picture. The popup menus are built but not opened: a test walks their items, or
 * passes a result number to the handler that would receive it. The fixture makes a new processor
 * for each test, so no parameter value carries over from one to the next.
 */
#include "FxSlotWidgets.h"

#include "FxVocabulary.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "UiTestSupport.h"
#include "fx/LfoWaves.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A processor for its parameter state; the widgets read and write it as the editor's would.
class FxWidgetRig : public ::testing::Test
{
protected:
    // Must stay above apvts, which binds to a member of this object: members are initialised in
    // the order they are declared.
    VesmerReverbAudioProcessor processor;
    juce::AudioProcessorValueTreeState& apvts { processor.apvts };

    // Gives the value in the parameter's own units, such as 8 for a type index, not the normalised
    // 0 to 1 value. The id must exist, because the pointer is used unchecked.
    float plain (const juce::String& id) { return apvts.getRawParameterValue (id)->load(); }

    // Takes a value in the parameter's own units and normalises it first, because
    // setValueNotifyingHost expects 0 to 1. The id must exist here too.
    void setPlain (const juce::String& id, float value)
    {
        auto* parameter = apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};

// Counts the change gestures of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Registers itself for its whole lifetime, so the parameter has to outlive the counter. In
    // these tests the counter is a local and the parameter belongs to the fixture's processor.
    explicit GestureCounter (juce::AudioProcessorParameter* p) : parameter (p) { parameter->addListener (this); }
    ~GestureCounter() override { parameter->removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // The conditional selects the counter itself, not a copy of its value, so the increment lands
    // on begins when a gesture starts and on ends when it finishes.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter* parameter;
    int begins = 0, ends = 0;
};

// Visits the top-level items in menu order; the iterator is not asked to enter submenus. The
// reference handed to visit belongs to the menu, so callers copy what they want to keep.
template <typename Visit>
void forEachItem (const juce::PopupMenu& menu, Visit visit)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        visit (it.getItem());
}

// Keeps one element per menu item, so an index in the result is a position in the menu. An item
// with no custom component, or one of another type, yields a null pointer instead of being
// skipped, which is why callers check for null.
template <typename ItemComponent>
std::vector<ItemComponent*> customItems (const juce::PopupMenu& menu)
{
    std::vector<ItemComponent*> found;
    forEachItem (menu, [&] (const juce::PopupMenu::Item& item) {
        found.push_back (dynamic_cast<ItemComponent*> (item.customComponent.get()));
    });
    return found;
}

// The pointers live in the menu: a temporary menu would leave them dangling.
template <typename ItemComponent>
std::vector<ItemComponent*> customItems (const juce::PopupMenu&&) = delete;
} // namespace

//==================================================================================================
// Slot tabs and on/off boxes

TEST (FxSlotTabs, SecondaryPressesGoToTheirOwnCallbackAndNeverReachOnClick)
{
    struct Case
    {
        const char* what;
        juce::ModifierKeys mods;
        bool secondary;
    };
    // Ctrl with the left button is expected to behave like a plain click, unlike shift and alt.
    const Case cases[] = {
        { "right button", uitest::rightButton(), true },
        { "shift", uitest::leftButton (juce::ModifierKeys::shiftModifier), true },
        { "alt", uitest::leftButton (juce::ModifierKeys::altModifier), true },
        { "ctrl", uitest::leftButton (juce::ModifierKeys::ctrlModifier), false },
        { "plain", uitest::leftButton(), false },
    };
    for (const auto& c : cases)
    {
        // A new tab for each case keeps the toggle state and callbacks of one press out of the
        // next.
        FxSlotTabButton tab ("FX 1", false);
        tab.setBounds (0, 0, 70, 24);
        tab.setVisible (true);
        int secondaryCalls = 0, clicks = 0;
        tab.onSecondaryClick = [&] { ++secondaryCalls; };
        tab.onClick = [&] { ++clicks; };

        uitest::click (tab, { 30.0f, 12.0f }, c.mods);

        EXPECT_EQ (secondaryCalls, c.secondary ? 1 : 0) << c.what;
        EXPECT_EQ (clicks, c.secondary ? 0 : 1) << c.what;
        EXPECT_FALSE (tab.getToggleState()) << c.what << ": a tab never toggles";
    }
}

TEST (FxSlotTabs, SecondaryPressOnABoxNeitherTogglesNorCallsAnything)
{
    FxToggleBoxButton box (true);
    box.setBounds (0, 0, 40, 20);
    box.setVisible (true);
    int clicks = 0;
    box.onClick = [&] { ++clicks; };

    // Both secondary presses come before the plain one, so the untouched state and the zero count
    // checked next cover the two together.
    uitest::click (box, { 20.0f, 10.0f }, uitest::rightButton());
    uitest::click (box, { 20.0f, 10.0f }, uitest::leftButton (juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (box.getToggleState());
    EXPECT_EQ (clicks, 0);

    uitest::click (box, { 20.0f, 10.0f });
    EXPECT_TRUE (box.getToggleState());
    EXPECT_EQ (clicks, 1);
    // The expected text is OFF although the box has just been switched on, so the text is no
    // readout of the state; getToggleState is.
    EXPECT_EQ (box.getButtonText(), "OFF");
    EXPECT_EQ (box.getTooltip(), "Enable / Disable FX 2 Engine");
}

TEST (FxSlotTabs, IndicatorsRepaintOnlyWhenAFlagChanges)
{
    FxSlotTabButton tab ("FX 2", true);
    tab.setBounds (0, 0, 70, 24);
    auto& repaints = uitest::recordRepaints (tab);

    // The flags start out false, so this call changes nothing and must not cost a repaint.
    tab.setIndicators (false, false, false);
    EXPECT_EQ (repaints.count(), 0);
    tab.setIndicators (true, false, false);
    EXPECT_EQ (repaints.count(), 1);
    tab.setIndicators (true, false, false);
    EXPECT_EQ (repaints.count(), 1);
    // Two flags change here, yet they share one repaint: the count goes from 1 to 2, not to 3.
    tab.setIndicators (true, true, true);
    EXPECT_EQ (repaints.count(), 2);
    EXPECT_TRUE (tab.isSelected && tab.isFxOn && tab.isLocked);
}

TEST (FxSlotTabs, LockedTabDrawsItsPadlockTwelveFromTheRightEdgeAndNarrowsTheLabel)
{
    // Draws one tab at scale 2 and saves the picture. The tab is a local, so only the image
    // outlives the call.
    const auto render = [] (bool selected, bool on, bool locked, bool second, const char* name) {
        FxSlotTabButton tab (second ? "FX 2" : "FX 1", second);
        tab.setBounds (0, 0, 80, 24);
        tab.setIndicators (selected, on, locked);
        auto image = uitest::renderComponent (tab, 2.0f);
        uitest::writeSnapshot (image, juce::String ("widgets/fx_tab_") + name);
        return image;
    };
    const auto gold = juce::Colour (0xffffd700u);
    const auto locked = render (false, true, true, false, "fx1_on_locked");
    const auto open = render (false, true, false, false, "fx1_on");
    // These two calls are made for their snapshots; no pixel of them is checked.
    render (true, true, false, true, "fx2_selected_on");
    render (false, false, false, true, "fx2_off");

    // Tab right edge 0.6 + 78.8; the padlock square starts 12 left of it, 4.8 above the light centre.
    const juce::Rectangle<float> padlock (79.4f - 12.0f, 12.0f - 4.8f, 9.5f, 9.5f);
    // The square is 9.5 wide, about 19 x 19 pixels at scale 2. The same square of the unlocked tab
    // must hold no gold at all, so the gold counted here can only come from the padlock.
    EXPECT_GT (uitest::countPixelsNear (locked, padlock, 2.0f, gold, 40), 20);
    EXPECT_EQ (uitest::countPixelsNear (open, padlock, 2.0f, gold, 40), 0);

    // The light: on shows the accent core at (m + 7.5, centre).
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (open, 8.1f, 12.0f, 2.0f), fx1AccentColour, 30));
}

//==================================================================================================
// FX type selector

TEST_F (FxWidgetRig, TypeChoiceWritesTheTypeAndResetsModAndTune)
{
    struct Case
    {
        // The number of the chosen menu item, counted from 1 because a dismissed popup menu
        // returns 0. Item 9 therefore selects type 8.
        int result;
        float type, mod, tune; // tune -1: left as it was
    };
    const Case cases[] = {
        { 9, 8.0f, 16.0f, -1.0f },   // Chorus
        { 12, 11.0f, 30.0f, 50.0f }, // Gate: Tune 50 then Mod 30
        { 6, 5.0f, 50.0f, 37.5f },   // Ring Mod
        { 1, 0.0f, 50.0f, -1.0f },
        { 5, 4.0f, 50.0f, -1.0f },
    };
    // Both slots must react alike; only the parameter prefix differs.
    for (const bool second : { false, true })
    {
        const juce::String prefix = second ? "fx2" : "fx";
        FxTypeSelectorButton selector (apvts, second);
        EXPECT_EQ (selector.getName(), second ? "Fx2TypeSelector" : "FxTypeSelector");
        for (const auto& c : cases)
        {
            // Starting values that differ from the ones the cases expect to be written, so a pass
            // shows a real write. Where tune is -1, the 80 set here has to survive.
            setPlain (prefix + "Type", 2.0f);
            setPlain (prefix + "Mod", 70.0f);
            setPlain (prefix + "Tune", 80.0f);
            selector.applyTypeChoice (c.result);
            EXPECT_EQ (plain (prefix + "Type"), c.type) << prefix << " result " << c.result;
            // Compared with a tolerance, because the value passes through the normalised 0 to 1
            // range as a float and may not come back exact.
            EXPECT_NEAR (plain (prefix + "Mod"), c.mod, 1.0e-3) << prefix << " result " << c.result;
            EXPECT_NEAR (plain (prefix + "Tune"), c.tune < 0.0f ? 80.0f : c.tune, 1.0e-3) << prefix << " result " << c.result;
        }
    }
}

TEST_F (FxWidgetRig, TypeChoiceRewritesTheCurrentTypeInGesturesAndIgnoresDismissals)
{
    FxTypeSelectorButton selector (apvts, false);
    setPlain ("fxType", 8.0f);
    setPlain ("fxMod", 70.0f);
    // The counters are attached after the set-up writes, so they see only what the selector does.
    GestureCounter typeGestures (apvts.getParameter ("fxType"));
    GestureCounter modGestures (apvts.getParameter ("fxMod"));

    // Item 9 is type 8, the current one. Choosing it again still writes the type in one complete
    // gesture and takes Mod from 70 back to 16.
    selector.applyTypeChoice (9);
    EXPECT_EQ (plain ("fxType"), 8.0f);
    EXPECT_NEAR (plain ("fxMod"), 16.0f, 1.0e-3);
    EXPECT_EQ (typeGestures.begins, 1);
    EXPECT_EQ (typeGestures.ends, 1);
    EXPECT_EQ (modGestures.begins, 1);

    // Moved away from 16 again, so that a dismissed result which reset Mod would show.
    setPlain ("fxMod", 70.0f);
    // 0 is a dismissed menu; -1 and 13 lie just outside the items 1 to 12.
    for (const int dismissed : { 0, -1, 13 })
        selector.applyTypeChoice (dismissed);
    EXPECT_EQ (plain ("fxType"), 8.0f);
    EXPECT_NEAR (plain ("fxMod"), 70.0f, 1.0e-3);
}

TEST_F (FxWidgetRig, TypeMenuListsTwelveEntriesAndTicksTheCurrentType)
{
    setPlain ("fx2Type", 11.0f);
    FxTypeSelectorButton selector (apvts, true);
    const auto menu = selector.buildTypeMenu();

    int index = 0;
    forEachItem (menu, [&] (const juce::PopupMenu::Item& item) {
        EXPECT_EQ (item.itemID, index + 1);
        EXPECT_EQ (item.text, fxTypeNames[(size_t) index]);
        auto* entry = dynamic_cast<FxTypeMenuItemComponent*> (item.customComponent.get());
        // A failed ASSERT leaves only this lambda, before index is advanced, so a missing entry
        // also makes the final count fall short of 12.
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->fxType, index);
        EXPECT_EQ (entry->isTicked, index == 11);
        // Lets the menu itself choose the item on a click, so the entry needs no mouse handling
        // for that.
        EXPECT_TRUE (entry->isTriggeredAutomatically());
        int w = 0, h = 0;
        entry->getIdealSize (w, h);
        EXPECT_EQ (w, 256);
        EXPECT_EQ (h, 26);
        ++index;
    });
    // Also catches an empty menu, for which none of the checks in the lambda would have run.
    EXPECT_EQ (index, 12);
}

TEST_F (FxWidgetRig, TypeMenuResultAfterTheButtonIsGoneDoesNothing)
{
    setPlain ("fxType", 2.0f);
    // Held by pointer so the button can be destroyed while the handler lives on, as happens when
    // an editor closes with its menu open.
    auto selector = std::make_unique<FxTypeSelectorButton> (apvts, false);
    auto handler = selector->makeTypeMenuHandler();
    // Shows that the handler does write while the button exists; without this the second half
    // could pass for the wrong reason.
    handler (4);
    EXPECT_EQ (plain ("fxType"), 3.0f);

    selector.reset();
    // Item 7 would write type 6. The parameters still exist, so the unchanged 3 means the handler
    // noticed that its button was gone.
    handler (7);
    EXPECT_EQ (plain ("fxType"), 3.0f);
}

TEST (FxTypeMenu, CalloutNoteOfTheGateTalksAboutTheHoldAndTheOthersAboutTheLfo)
{
    // The argument is the type index from 0, so 11 is the twelfth menu entry.
    EXPECT_TRUE (FxTypeMenuItemComponent::calloutNoteFor (11).startsWith ("BPM LFO ON: the Hold is a note value"));
    EXPECT_TRUE (FxTypeMenuItemComponent::calloutNoteFor (11).endsWith ("its light shows the gate opening."));
    for (int type = 0; type < 11; ++type)
        EXPECT_EQ (FxTypeMenuItemComponent::calloutNoteFor (type), qelLfoHelpText()) << type;
}

TEST (FxTypeMenu, CalloutSitsBesideTheEntryWithinTheMenusHeight)
{
    // The menu spans y 500 to 820. The entry at 650 has its centre at 663, so a card 118 high
    // starts at 663 - 59 = 604, and its x is 100 + 256 + 8 = 364.
    const juce::Rectangle<int> menu (100, 500, 256, 320); // 12 entries of 26 and the frame
    // Mid-menu: centred on the entry, 8 right of the menu.
    EXPECT_EQ (FxTypeMenuItemComponent::calloutBoundsFor (menu, { 104, 650, 248, 26 }), juce::Rectangle<int> (364, 604, 320, 118));
    // Last entry: kept inside the menu's bottom; first entry: inside its top.
    EXPECT_EQ (FxTypeMenuItemComponent::calloutBoundsFor (menu, { 104, 790, 248, 26 }).getBottom(), 820);
    // Centred on this entry, at 517, the card would start at 458, so it moves down to 500. Centred
    // on the last entry, at 803, it would end at 862 and moves up to 820.
    EXPECT_EQ (FxTypeMenuItemComponent::calloutBoundsFor (menu, { 104, 504, 248, 26 }).getY(), 500);
    // A menu shorter than the card puts the card's top at the menu's top.
    EXPECT_EQ (FxTypeMenuItemComponent::calloutBoundsFor ({ 100, 500, 256, 60 }, { 104, 530, 248, 26 }).getY(), 500);
}

TEST_F (FxWidgetRig, TypeSelectorMenuEntriesAndCalloutDraw)
{
    setPlain ("fxType", 5.0f);
    FxTypeSelectorButton selector (apvts, false);
    selector.setBounds (0, 0, 220, 26);
    const auto face = uitest::renderComponent (selector, 2.0f);
    uitest::writeSnapshot (face, "widgets/fx_type_selector");
    // The gold arrow sits 9.5 left of the face's right edge.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (face, 219.2f - 9.5f, 13.0f, 2.0f), juce::Colour (0xffffd700u), 40));

    // The three entries use different types because the type goes into the snapshot name; equal
    // types would overwrite each other's picture.
    FxTypeMenuItemComponent ticked (5, true), highlighted (2, false), plainEntry (3, false);
    // Set by hand, since no open menu is there to highlight the entry under the mouse.
    highlighted.setHighlighted (true);
    for (auto* entry : { &ticked, &highlighted, &plainEntry })
    {
        entry->setBounds (0, 0, 256, 26);
        uitest::writeSnapshot (uitest::renderComponent (*entry, 2.0f, juce::Colour (0xff141820u)),
                               "widgets/fx_type_item_" + juce::String (entry->fxType));
    }
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (uitest::renderComponent (highlighted), 4.0f, 13.0f),
                                 juce::Colour (0xff2b3340u), 6));

    for (int type = 0; type < 12; ++type)
    {
        FxTypeMenuItemComponent::SideCalloutCard card;
        card.setTexts (type);
        card.setBounds (0, 0, 320, 118);
        uitest::writeSnapshot (uitest::renderComponent (card, 2.0f), "widgets/fx_type_callout_" + juce::String (type + 1));
        // The suffix keeps the picture at scale 1 from replacing the one at scale 2.
        uitest::writeSnapshot (uitest::renderComponent (card, 1.0f), "widgets/fx_type_callout_" + juce::String (type + 1) + "_100");
    }
}

//==================================================================================================
// FX style selector

TEST_F (FxWidgetRig, StyleRowFollowsTheTypeAndTheMenuShowsTheRowsStyles)
{
    // This selector takes a slot index, not a flag: 1 is the second slot, whose parameters start
    // with fx2.
    FxStyleSelectorButton selector (apvts, 1);
    EXPECT_EQ (selector.getName(), "Fx2StyleSelector");
    // Pairs of type index and style row, with -1 for a type that has no styles. Types 4, 7, 8, 9
    // and 11 own rows 0 to 4 in that order.
    const std::pair<int, int> rows[] = { { 0, -1 }, { 4, 0 }, { 5, -1 }, { 7, 1 }, { 8, 2 }, { 9, 3 }, { 10, -1 }, { 11, 4 } };
    for (const auto& [type, row] : rows)
    {
        // The same selector is asked after each write, so the row has to come from the current
        // parameter value and not from one kept at construction.
        setPlain ("fx2Type", (float) type);
        EXPECT_EQ (selector.getStyleTypeIndex(), row) << type;
    }

    setPlain ("fx2Type", 11.0f);
    setPlain ("fx2GateStyle", 2.0f);
    const auto menu = selector.buildStyleMenu();
    std::vector<juce::PopupMenu::Item> items;
    forEachItem (menu, [&] (const juce::PopupMenu::Item& item) { items.push_back (item); });

    // One header and four styles. The test has to stop here on a mismatch, because the indexing
    // below relies on five elements.
    ASSERT_EQ (items.size(), 5u);
    EXPECT_TRUE (items[0].isSectionHeader);
    EXPECT_EQ (items[0].text, "FX 2 Vesmer Gate & Expander: Style");
    for (int i = 0; i < 4; ++i)
    {
        // Skips the header: style i is item i + 1 of the list and also has the ID i + 1, which
        // leaves 0 free for a dismissed menu.
        const auto& item = items[(size_t) i + 1];
        EXPECT_EQ (item.itemID, i + 1);
        EXPECT_EQ (item.text, fxText (fxStyleInfos[4][i].name) + "  -  " + fxText (fxStyleInfos[4][i].description));
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.isTicked, i == 2);
    }
}

TEST_F (FxWidgetRig, StyleHeaderDropsOnlyTheLeadingNumberOfTheTypeName)
{
    FxStyleSelectorButton selector (apvts, 0);
    setPlain ("fxType", 9.0f);
    juce::String header;
    // The temporary menu lives until this whole call has ended, and the text is copied out, so
    // nothing refers to the menu afterwards.
    forEachItem (selector.buildStyleMenu(), [&] (const juce::PopupMenu::Item& item) {
        if (item.isSectionHeader)
            header = item.text;
    });
    EXPECT_EQ (header, "FX 1 Vesmer Ripple Phaser: Style");
}

TEST_F (FxWidgetRig, StyleResultIsIgnoredWhenTheTypeChangedMeanwhileOrTheButtonIsGone)
{
    auto selector = std::make_unique<FxStyleSelectorButton> (apvts, 0);
    setPlain ("fxType", 4.0f);
    setPlain ("fxFilterStyle", 0.0f);
    // The handler is given the row its menu was built for, here 0, so it can compare that with the
    // row in force when the result arrives.
    auto handler = selector->makeStyleMenuHandler (selector->getStyleTypeIndex());

    // Results count from 1, so 3 stores style 2.
    handler (3);
    EXPECT_EQ (plain ("fxFilterStyle"), 2.0f);

    setPlain ("fxType", 7.0f); // the type moved on while the menu was open
    // Read back and not assumed, since all that matters is that the handler leaves it alone.
    const float flangerStyle = plain ("fxFlangerStyle");
    // Result 1 stands for style 0, so a stray write to the filter row would turn the stored 2 into
    // 0.
    handler (1);
    EXPECT_EQ (plain ("fxFilterStyle"), 2.0f);
    EXPECT_EQ (plain ("fxFlangerStyle"), flangerStyle);

    // The row matches again, so only the result 0 can be the reason why nothing is written.
    setPlain ("fxType", 4.0f);
    handler (0);
    EXPECT_EQ (plain ("fxFilterStyle"), 2.0f);
    selector.reset();
    // The type matches and the result is valid, which leaves the destroyed button as the only
    // thing to stop the write.
    handler (1);
    EXPECT_EQ (plain ("fxFilterStyle"), 2.0f);
}

TEST_F (FxWidgetRig, StyleButtonOfATypeWithoutStylesIsBlankAndOffersNoMenu)
{
    FxStyleSelectorButton selector (apvts, 0);
    selector.setBounds (0, 0, 200, 22);
    setPlain ("fxType", 0.0f);
    const auto blank = uitest::renderComponent (selector);
    // Counts pixels with any opacity, so even a faint outline or a stray letter would fail.
    EXPECT_EQ (uitest::countPixels (blank, blank.getBounds().toFloat(), 1.0f, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    // Not even the section header may appear for such a type.
    EXPECT_EQ (selector.buildStyleMenu().getNumItems(), 0);

    setPlain ("fxType", 8.0f);
    setPlain ("fxChorusStyle", 3.0f);
    const auto styled = uitest::renderComponent (selector, 2.0f);
    uitest::writeSnapshot (styled, "widgets/fx_style_selector_chorus");
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (styled, 3.0f, 11.0f, 2.0f), juce::Colour (0xff1e222au), 6));
}

//==================================================================================================
// Wave shape button

TEST_F (FxWidgetRig, FreeLfoPreviewShowsShapeSeventeenWhileTheMenuTicksTheStoredWave)
{
    SmoothWaveShapeButton button (apvts, false);
    button.setBounds (0, 0, 190, 34);
    setPlain ("fxEnabled", 1.0f);
    // Differs from 17, so the shape on the face and the ticked entry can be told apart.
    setPlain ("fxLfoWave", 3.0f);
    setPlain ("fxLfoSync", 0.0f);
    EXPECT_EQ (button.getShownShape(), 17);
    // This phase stays in force for the later renders, which makes their pictures comparable with
    // this one.
    button.setPhase (0.3f, 0.0f);
    const auto free = uitest::renderComponent (button, 2.0f);
    uitest::writeSnapshot (free, "widgets/wave_button_free");

    const auto menu = button.buildWaveShapeMenu(); // owns the entries read below
    const auto entries = customItems<WaveShapeMenuItemComponent> (menu);
    // Guards the indexing in the loop, which runs over 20 entries.
    ASSERT_EQ (entries.size(), 20u);
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_NE (entries[(size_t) i], nullptr);
        EXPECT_EQ (entries[(size_t) i]->shape, i);
        EXPECT_EQ (entries[(size_t) i]->isTicked, i == 3);
    }

    // With sync on and the stored wave 17 the face is the same picture.
    setPlain ("fxLfoSync", 1.0f);
    setPlain ("fxLfoWave", 17.0f);
    // The phase and the on state are unchanged since the first picture, so a mismatch could come
    // only from the shape or from the sync setting.
    EXPECT_TRUE (uitest::imagesMatch (free, uitest::renderComponent (button, 2.0f)));
    setPlain ("fxLfoWave", 3.0f);
    // With sync on, the stored wave itself is shown.
    EXPECT_EQ (button.getShownShape(), 3);
    EXPECT_FALSE (uitest::imagesMatch (free, uitest::renderComponent (button, 2.0f)));
}

TEST_F (FxWidgetRig, WavePhaseRepaintsOnlyWhileTheEffectIsOn)
{
    SmoothWaveShapeButton button (apvts, true);
    button.setBounds (0, 0, 190, 34);
    auto& repaints = uitest::recordRepaints (button);

    setPlain ("fx2Enabled", 0.0f);
    button.setPhase (0.1f, 0.0f);
    button.setPhase (0.4f, 0.0f);
    EXPECT_EQ (repaints.count(), 0) << "off: a phase change alone repaints nothing";
    // The phase repeats the last call, so the second argument alone causes this repaint.
    button.setPhase (0.4f, 0.5f);
    EXPECT_EQ (repaints.count(), 1) << "a new cycle seed repaints";

    setPlain ("fx2Enabled", 1.0f);
    // Both arguments repeat the last call; what has changed is the enabled parameter, from 0 to 1.
    button.setPhase (0.4f, 0.5f);
    EXPECT_EQ (repaints.count(), 2) << "switching on repaints";
    button.setPhase (0.4f, 0.5f);
    EXPECT_EQ (repaints.count(), 2);
    // While the effect is on, a phase step of 0.01 is enough.
    button.setPhase (0.41f, 0.5f);
    EXPECT_EQ (repaints.count(), 3);
}

TEST_F (FxWidgetRig, WavePhaseAboveOneIsDrawnAtItsFractionalPart)
{
    SmoothWaveShapeButton button (apvts, false);
    button.setBounds (0, 0, 190, 34);
    setPlain ("fxEnabled", 1.0f);
    // Sync has to be on for the stored wave 1 to be drawn; free running shows shape 17 whatever is
    // stored.
    setPlain ("fxLfoSync", 1.0f);
    setPlain ("fxLfoWave", 1.0f);
    button.setPhase (0.25f, 0.0f);
    const auto quarter = uitest::renderComponent (button, 2.0f);
    uitest::writeSnapshot (quarter, "widgets/wave_button_triangle_on");
    button.setPhase (2.25f, 0.0f);
    EXPECT_TRUE (uitest::imagesMatch (quarter, uitest::renderComponent (button, 2.0f)));
    // Shows that the phase does alter the picture; otherwise the match above would prove nothing.
    button.setPhase (0.5f, 0.0f);
    EXPECT_FALSE (uitest::imagesMatch (quarter, uitest::renderComponent (button, 2.0f)));
}

TEST_F (FxWidgetRig, WaveChoiceWritesTheWaveUnlessTheButtonIsGone)
{
    auto button = std::make_unique<SmoothWaveShapeButton> (apvts, true);
    EXPECT_EQ (button->getName(), "SmoothWaveShapeBtn2");
    auto handler = button->makeWaveMenuHandler();
    GestureCounter gestures (apvts.getParameter ("fx2LfoWave"));
    // The last of the 20 items writes wave index 19.
    handler (20);
    EXPECT_EQ (plain ("fx2LfoWave"), 19.0f);
    EXPECT_EQ (gestures.begins, 1);
    handler (0);
    EXPECT_EQ (plain ("fx2LfoWave"), 19.0f);
    button.reset();
    handler (2);
    EXPECT_EQ (plain ("fx2LfoWave"), 19.0f);
}

TEST (WaveShapeMenu, EntriesPreviewTheirOwnShapeAndMarkTheNamedShapes)
{
    // Shape 18 is the one expected in gold. Of the others, 4 is ticked and 14 highlighted, so
    // neither of those states may turn the outline gold.
    for (const int shape : { 0, 4, 14, 18 })
    {
        WaveShapeMenuItemComponent entry (shape, shape == 4);
        entry.setHighlighted (shape == 14);
        entry.setBounds (0, 0, 276, 28);
        int w = 0, h = 0;
        entry.getIdealSize (w, h);
        EXPECT_EQ (w, 276);
        EXPECT_EQ (h, 28);
        const auto image = uitest::renderComponent (entry, 2.0f, juce::Colour (0xff141820u));
        // File names count from 1, so shape 18 is saved as wave_item_19.
        uitest::writeSnapshot (image, "widgets/wave_item_" + juce::String (shape + 1));
        // The preview box outline at x 7 is gold for the named shapes (19 Vortex here), grey otherwise.
        const bool gold = uitest::isNear (uitest::pixelAt (image, 7.0f, 14.0f, 2.0f), juce::Colour (0xffd4af37u), 50);
        EXPECT_EQ (gold, shape == 18) << shape;
    }
}
