/*
 * Checks the padlocks, the badge that hides them, the dice, the memory slots and the FX tip one
 * widget at a time, with no editor around them. Most tests follow one path: build the widget, give
 * it bounds, send it simulated clicks or set its state, then compare callbacks, texts or rendered
 * pixels. Sample points are given in widget units along with the scale of the image, so the same
 * point holds at each render scale. Bounds must come before a click or a render, and the click
 * tests make their buttons visible first. The snapshots written on the way are for looking at; the
 * pass or fail comes from the pixel checks.
 */
#include "DiceAndPadlocks.h"
#include "UiTestSupport.h"
#include "WidgetTestRig.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// Calls paintButton directly, so a test picks the hover and pressed states as arguments instead of
// moving a mouse. The template takes the concrete button type because juce::Button itself declares
// paintButton protected. The transform lets the button draw in its own units on the enlarged
// image.
template <typename ButtonType>
juce::Image paintButtonImage (ButtonType& button, bool highlighted, bool down, float scale)
{
    auto image = uitest::makeImage (button.getWidth(), button.getHeight(), scale);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    button.paintButton (g, highlighted, down);
    return image;
}

// A pixel counts as painted as soon as its alpha is above 0, so even black or a very faint tint
// makes the image not blank. The bounds are already in image pixels, hence the scale of 1 whatever
// scale the image was rendered at.
bool isBlank (const juce::Image& image)
{
    return uitest::countPixels (image, image.getBounds().toFloat(), 1.0f, [] (juce::Colour c) { return c.getAlpha() != 0; }) == 0;
}

//==================================================================================================
TEST (PadlockButton, LeftClickTogglesTheFlagRightClickOnlyOpensTheMenu)
{
    // Declared before the button, which works on it through the pointer, so that the flag is
    // destroyed after the button.
    std::atomic<bool> flag { false };
    auto padlock = makePadlockButton (&flag);
    padlock->setBounds (0, 0, 20, 20);
    padlock->setVisible (true); // buttons only click while visible
    EXPECT_EQ (padlock->getName(), "Padlock");
    EXPECT_EQ (padlock->getTooltip(), "Left-Click: Lock/Unlock parameter during Dice Rolls\nRight-Click: Hide Padlocks or Unlock All");

    juce::Component* menuAt = nullptr;
    int clicks = 0;
    padlock->onRightClick = [&] (juce::Component* c) { menuAt = c; };
    padlock->onClick = [&] { ++clicks; };

    // The state is checked after each right-click: two wrong toggles would cancel out and a single
    // check at the end would miss them.
    for (int i = 0; i < 2; ++i)
    {
        uitest::rightClick (*padlock, { 10.0f, 10.0f });
        EXPECT_FALSE (flag.load());
        EXPECT_FALSE (padlock->getToggleState());
    }
    EXPECT_EQ (menuAt, padlock.get());
    EXPECT_EQ (clicks, 0);

    uitest::click (*padlock, { 10.0f, 10.0f });
    EXPECT_TRUE (flag.load());
    uitest::click (*padlock, { 10.0f, 10.0f });
    EXPECT_FALSE (flag.load());
    // One onClick for each left-click, with the earlier right-clicks adding none. The flag is
    // switched by the button itself, as the bound callback only counts.
    EXPECT_EQ (clicks, 2);

    // Right-click with no menu bound does nothing at all.
    padlock->onRightClick = nullptr;
    // Calling an empty std::function throws, so the button has to test the callback before it uses
    // it.
    uitest::rightClick (*padlock, { 10.0f, 10.0f });
    EXPECT_FALSE (flag.load());
}

TEST (PadlockButton, DrawsTheFlagEvenBeforeTheToggleStateCatchesUp)
{
    std::atomic<bool> flag { false };
    PadlockButton padlock (&flag);
    padlock.setBounds (0, 0, 20, 20);
    padlock.setVisible (true);

    const auto open = uitest::renderComponent (padlock, 4.0f);
    uitest::writeSnapshotOnPanel (open, "widgets/padlock_open");

    flag = true; // closed behind the button's back, as the aux-track switch does
    const auto closedByFlag = uitest::renderComponent (padlock, 4.0f);
    uitest::writeSnapshotOnPanel (closedByFlag, "widgets/padlock_closed");
    // The toggle state still says open while the picture has changed, which shows that painting
    // reads the flag and not the toggle state.
    EXPECT_FALSE (padlock.getToggleState());
    EXPECT_FALSE (uitest::imagesMatch (open, closedByFlag));

    // The plate: 88FFD700 closed, 42FFD54F open.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (closedByFlag, 3.0f, 3.0f, 4.0f), juce::Colour (0x88ffd700), 6));
    // The colours are ARGB: the closed plate has alpha 0x88 (136) and the open one 0x42 (66). With
    // a gap of 70, a tolerance of 6 cannot take one for the other.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (open, 3.0f, 3.0f, 4.0f), juce::Colour (0x42ffd54f), 6));

    // Syncing copies the flag into the toggle state. The picture must stay the same, since it
    // followed the flag already.
    padlock.syncFromLockFlag();
    EXPECT_TRUE (padlock.getToggleState());
    EXPECT_TRUE (uitest::imagesMatch (closedByFlag, uitest::renderComponent (padlock, 4.0f)));

    uitest::click (padlock, { 10.0f, 10.0f }); // the next click opens it
    EXPECT_FALSE (flag.load());

    // Hovering brightens only an open plate.
    const auto hoverOpen = paintButtonImage (padlock, true, false, 4.0f);
    // The click above left the padlock open, so this is the hovered open plate: its alpha goes up
    // from 0x42 (66) to 0x66 (102).
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (hoverOpen, 3.0f, 3.0f, 4.0f), juce::Colour (0x66ffd700), 6));
}

TEST (PadlockButton, ANullFlagPaintsOpenAndClicksSafely)
{
    PadlockButton padlock (nullptr);
    padlock.setBounds (0, 0, 16, 16);
    padlock.setVisible (true);
    uitest::click (padlock, { 8.0f, 8.0f });
    // Whatever the click did to the toggle state, a button without a flag must read as open after
    // the sync.
    padlock.syncFromLockFlag();
    EXPECT_FALSE (padlock.getToggleState());
    // The image is dropped on purpose: the point is that painting gets through without a flag to
    // read.
    uitest::renderComponent (padlock);
}

//==================================================================================================
TEST (HideLocksBadge, TextsAndTooltipsFollowShownAndCount)
{
    struct Case
    {
        bool shown;
        int count;
        const char* text;
        const char* tooltipStart;
    };

    // While the padlocks are shown the count goes in brackets, and while they are hidden it leads
    // the text. Only a count of 1 takes the singular "parameter is"; 0 takes the plural and still
    // has a tooltip, although its badge text is empty.
    const Case cases[] {
        { true, 0, "HIDE LOCKS", "Click to hide all Dice Padlocks (locked parameters stay active).\nRight-click to Unlock All." },
        { true, 3, "HIDE (3)", "Click to hide all Dice Padlocks" },
        { false, 1, "1 LOCKED", "1 parameter is currently locked during Dice Rolls.\nLeft-Click: Show Padlocks  |  Right-Click: Unlock All" },
        { false, 2, "2 LOCKED", "2 parameters are currently locked during Dice Rolls.\nLeft-Click: Show Padlocks  |  Right-Click: Unlock All" },
        { false, 0, "", "0 parameters are currently locked" },
        { false, 18, "18 LOCKED", "18 parameters are" },
    };

    // One badge goes through all the rows, so each row also tests the change from the state before
    // it.
    HideLocksBadgeButton badge;
    badge.setBounds (0, 0, 74, 19);
    EXPECT_EQ (badge.getName(), "HideLocksBadge");

    for (const auto& c : cases)
    {
        badge.setLockState (c.shown, c.count);
        EXPECT_EQ (badge.getBadgeText(), c.text) << c.shown << " " << c.count;
        // Only the beginning is compared, which lets the later rows check just the number and the
        // singular or plural.
        EXPECT_TRUE (badge.getTooltip().startsWith (c.tooltipStart)) << badge.getTooltip();

        const auto image = uitest::renderComponent (badge, 3.0f);
        uitest::writeSnapshotOnPanel (image, "widgets/badge_" + juce::String (c.shown ? "shown_" : "hidden_") + juce::String (c.count));
        // Blank is expected exactly when the padlocks are hidden and nothing is locked. Of the
        // rows above only { false, 0 } meets both: { true, 0 } still has to show its label.
        EXPECT_EQ (isBlank (image), c.count < 1 && ! c.shown) << c.shown << " " << c.count;
    }
}

TEST (HideLocksBadge, HiddenWithNothingLockedPaintsNothingButStillClicks)
{
    HideLocksBadgeButton badge;
    badge.setBounds (0, 0, 74, 19);
    badge.setVisible (true);
    // Two different states in a row make the second call a real change whatever state the badge
    // starts in, because repeating the current state leaves the badge as it is.
    badge.setLockState (true, 0);
    badge.setLockState (false, 0);

    // All four mixes of hover and press are tried, as a highlight drawn on its own would give away
    // the invisible badge.
    for (bool highlighted : { false, true })
        for (bool down : { false, true })
            EXPECT_TRUE (isBlank (paintButtonImage (badge, highlighted, down, 2.0f)));

    int clicks = 0;
    juce::Component* menuAt = nullptr;
    badge.onClick = [&] { ++clicks; };
    badge.onRightClick = [&] (juce::Component* c) { menuAt = c; };
    uitest::click (badge, { 30.0f, 9.0f });
    EXPECT_EQ (clicks, 1);
    uitest::rightClick (badge, { 30.0f, 9.0f });
    // Still 1: a right-click goes to onRightClick alone and does not count as a click too.
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (menuAt, &badge);
}

TEST (HideLocksBadge, SameStateChangesNothing)
{
    HideLocksBadgeButton badge;
    badge.setLockState (false, 2);
    // A foreign tooltip serves as a marker: if the repeated state below rebuilt the texts, the
    // marker would be overwritten.
    badge.setTooltip ("set by someone else");
    badge.setLockState (false, 2);
    EXPECT_EQ (badge.getTooltip(), "set by someone else");
}

//==================================================================================================
TEST (PolyhedralDie, ColourSetsBySides)
{
    struct Case
    {
        int sides;
        juce::uint32 light, face, base, dark;
    };

    const Case cases[] {
        { 4, 0xffbfdbfe, 0xff60a5fa, 0xff2563eb, 0xff1e3a8a },
        { 6, 0xfffef08a, 0xfffacc15, 0xffca8a04, 0xff713f12 },
        { 20, 0xfffecaca, 0xfff87171, 0xffdc2626, 0xff7f1d1d },
        { 8, 0xfffecaca, 0xfff87171, 0xffdc2626, 0xff7f1d1d }, // any other count is drawn as a D20
    };

    for (const auto& c : cases)
    {
        // These are compared bit for bit against literal values. The drawing test further down
        // takes its expected pixels from dieColoursFor, so a wrong colour in the table would slip
        // through there and has to be caught here.
        const auto colours = dieColoursFor (c.sides);
        EXPECT_EQ (colours.light.getARGB(), c.light) << c.sides;
        EXPECT_EQ (colours.face.getARGB(), c.face) << c.sides;
        EXPECT_EQ (colours.base.getARGB(), c.base) << c.sides;
        EXPECT_EQ (colours.dark.getARGB(), c.dark) << c.sides;
    }
}

TEST (PolyhedralDie, NamesAndTooltips)
{
    const std::tuple<int, const char*, const char*> cases[] {
        { 4, "Subtle", "Roll D4 (Subtle - Generates a randomized Short Reverb preset)" },
        { 6, "Medium", "Roll D6 (Medium - Generates a randomized Medium Reverb preset)" },
        { 20, "Extreme", "Roll D20 (Extreme - Generates a randomized Long Reverb preset)" },
    };

    for (const auto& [sides, nickname, tooltip] : cases)
    {
        // Short, Medium or Long Reverb is not passed in, so the button has to work it out from the
        // two arguments it gets.
        auto die = makePolyhedralDieButton (sides, nickname);
        EXPECT_EQ (die->getName(), "D" + juce::String (sides));
        EXPECT_EQ (die->getTooltip(), tooltip);
    }
}

TEST (PolyhedralDie, SecondaryPressesOpenTheMenuAndNeverRoll)
{
    PolyhedralDieButton die (6, "Medium");
    die.setBounds (0, 0, 68, 66);
    die.setVisible (true);
    int rolls = 0, menus = 0;
    die.onClick = [&] { ++rolls; };
    die.onSecondaryClick = [&] { ++menus; };

    // The three presses that count as secondary: the right button, and the left button with Shift
    // or with Alt.
    const juce::ModifierKeys secondary[] { uitest::rightButton(), uitest::leftButton (juce::ModifierKeys::shiftModifier),
                                           uitest::leftButton (juce::ModifierKeys::altModifier) };

    for (const auto& mods : secondary)
        uitest::click (die, { 34.0f, 30.0f }, mods);

    EXPECT_EQ (menus, 3);
    EXPECT_EQ (rolls, 0);

    uitest::click (die, { 34.0f, 30.0f });
    // Ctrl with the left button is an ordinary roll. JUCE's isPopupMenu() also reports Ctrl-clicks
    // on macOS, so deciding by that alone would open the menu there.
    uitest::click (die, { 34.0f, 30.0f }, uitest::leftButton (juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (rolls, 2);
    EXPECT_EQ (menus, 3);

    die.onSecondaryClick = nullptr; // nothing bound: a secondary press does nothing
    uitest::click (die, { 34.0f, 30.0f }, uitest::rightButton());
    // An unbound secondary press must not fall back to a roll, so the count stays at 2.
    EXPECT_EQ (rolls, 2);
}

TEST (PolyhedralDie, FacesTakeTheirColoursAndHoverBrightensThem)
{
    // A 68 x 66 button: die area 3.5 + 61 x 44, centre (34, 25.5), radius 0.47 x 44 = 20.68.
    const float cx = 34.0f, cy = 25.5f, r = 20.68f;
    // The sample points below are steps of the radius from the centre, in button units. The first
    // one is (34 + 0.3 x 20.68, 25.5 - 0.55 x 20.68) = (40.2, 14.1), which is about pixel (121,
    // 42) at this scale.
    constexpr float scale = 3.0f;

    PolyhedralDieButton d6 (6, "Medium");
    d6.setBounds (0, 0, 68, 66);
    const auto plain = paintButtonImage (d6, false, false, scale);
    const auto hover = paintButtonImage (d6, true, false, scale);
    uitest::writeSnapshotOnPanel (plain, "widgets/die_d6");
    uitest::writeSnapshotOnPanel (hover, "widgets/die_d6_hover");

    const auto colours = dieColoursFor (6);
    // Top face (yellow) above the centre, right face (dark) to the lower right, left face (base).
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (plain, cx + 0.3f * r, cy - 0.55f * r, scale), colours.face, 8));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (plain, cx + 0.55f * r, cy + 0.6f * r, scale), colours.dark, 8));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (plain, cx - 0.55f * r, cy + 0.6f * r, scale), colours.base, 8));
    // Hovering brightens the top face, while the dark right face in the next check has to keep its
    // plain colour.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (hover, cx + 0.3f * r, cy - 0.55f * r, scale), colours.face.brighter (0.2f), 8));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (hover, cx + 0.55f * r, cy + 0.6f * r, scale), colours.dark, 8));

    PolyhedralDieButton d4 (4, "Subtle");
    d4.setBounds (0, 0, 68, 66);
    const auto d4Image = paintButtonImage (d4, false, false, scale);
    uitest::writeSnapshotOnPanel (d4Image, "widgets/die_d4");
    // The D4 shows two faces side by side, so the two points mirror each other about the centre
    // line: (23.7, 36.9) on the lit face and (44.3, 36.9) on the dark one.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (d4Image, cx - 0.5f * r, cy + 0.55f * r, scale), dieColoursFor (4).face, 8));
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (d4Image, cx + 0.5f * r, cy + 0.55f * r, scale), dieColoursFor (4).dark, 8));

    PolyhedralDieButton d20 (20, "Extreme");
    d20.setBounds (0, 0, 68, 66);
    const auto d20Image = paintButtonImage (d20, false, false, scale);
    const auto d20Pressed = paintButtonImage (d20, false, true, scale);
    uitest::writeSnapshotOnPanel (d20Image, "widgets/die_d20");
    uitest::writeSnapshotOnPanel (d20Pressed, "widgets/die_d20_pressed");
    // Upper left triangle (P5, P0, T) in face.brighter(0.1); pressed shrinks the die to 0.92.
    EXPECT_TRUE (uitest::isNear (uitest::pixelAt (d20Image, cx - 0.3f * r, cy - 0.62f * r, scale), dieColoursFor (20).face.brighter (0.1f), 8));
    // This point is at y = 25.5 - 0.97 x 20.68 = 5.4, just inside the top corner. Pressed, the
    // corner comes down to about 25.5 - 0.92 x 20.68 = 6.5 and the point falls outside. The loose
    // alpha limits leave room for smoothed edges.
    EXPECT_GT (uitest::pixelAt (d20Image, cx, cy - 0.97f * r, scale).getAlpha(), 200);
    EXPECT_LT (uitest::pixelAt (d20Pressed, cx, cy - 0.97f * r, scale).getAlpha(), 40);
}

//==================================================================================================
TEST (DiceMemorySlot, NamesTooltipsAndClicks)
{
    const char* labels[] { "I", "II", "III" };

    for (int slot = 0; slot < 3; ++slot)
    {
        auto button = makeDiceMemorySlotButton (slot, labels[slot]);
        button->setBounds (0, 0, 36, 19);
        button->setVisible (true);
        EXPECT_EQ (button->getName(), "DiceMem_" + juce::String (labels[slot]));
        EXPECT_EQ (button->getTooltip(), "Roll Memory Slot " + juce::String (labels[slot]) + ":\n- Left-Click: Store (if empty) or Recall Slot "
                                             + labels[slot] + "\n- Right-Click (or Shift/Opt+Click): Open Slot " + labels[slot]
                                             + " Menu (Store, Overwrite, Clear)");

        std::vector<std::pair<int, bool>> calls;
        // Records the slot index and the menu flag of each call in order, so a missing, doubled or
        // swapped call shows up in the comparison.
        button->onSlotClick = [&] (int s, bool menu) { calls.emplace_back (s, menu); };

        uitest::click (*button, { 18.0f, 9.0f });
        uitest::click (*button, { 18.0f, 9.0f }, uitest::leftButton (juce::ModifierKeys::shiftModifier));
        uitest::click (*button, { 18.0f, 9.0f }, uitest::rightButton());
        uitest::click (*button, { 18.0f, 9.0f }, uitest::leftButton (juce::ModifierKeys::altModifier));

        // Only the plain left-click stores or recalls; Shift, the right button and Alt ask for the
        // menu. There must be exactly one call for each press.
        const std::vector<std::pair<int, bool>> expected { { slot, false }, { slot, true }, { slot, true }, { slot, true } };
        EXPECT_EQ (calls, expected) << slot;
    }
}

TEST (DiceMemorySlot, ClickedWithModifiersAsksForTheMenu)
{
    DiceMemorySlotButton button (1, "II");
    std::vector<bool> menus;
    button.onSlotClick = [&] (int, bool menu) { menus.push_back (menu); };

    // clicked() is called directly, past the mouse handling, so the answer depends on the
    // modifiers passed in and nothing else.
    button.clicked (juce::ModifierKeys());
    button.clicked (juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    button.clicked (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    // Ctrl counts as a plain click here, as it does for the dice. The outer parentheses keep the
    // macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ (menus, (std::vector<bool> { false, true, false }));
}

TEST (DiceMemorySlot, StatusDotAndLabelShowEmptyFilledAndCurrent)
{
    DiceMemorySlotButton button (2, "III");
    button.setBounds (0, 0, 36, 19);
    constexpr float scale = 4.0f;
    // This gives 9.5, the middle of the 19-high button, where the status dot is sampled.
    const auto m = 17.0f / 2.0f + 1.0f;

    struct Case
    {
        bool filled, current;
        juce::uint32 dot;
        const char* name;
    };

    // A slot that is both filled and current shows the current colour, so that flag has to win
    // over the filled one.
    const Case cases[] {
        { false, false, 0xff334155, "empty" },
        { true, false, 0xffffd700, "filled" },
        { true, true, 0xff38bdf8, "current" },
    };

    for (const auto& c : cases)
    {
        button.isFilled = c.filled;
        button.isCurrent = c.current;
        const auto image = uitest::renderComponent (button, scale);
        uitest::writeSnapshotOnPanel (image, juce::String ("widgets/memory_slot_") + c.name);
        EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 7.5f, m, scale), juce::Colour (c.dot), 10)) << c.name;
    }
}

//==================================================================================================
TEST (DiceFxTip, SentenceDependsOnWhichFxAreOn)
{
    struct Case
    {
        bool fx1, fx2;
        const char* text;
        const char* colouredWord;
        juce::uint32 colour;
    };

    const Case cases[] {
        { true, false, "Turn on FX 2 as well and the D20 will roll it too.", "FX 2", 0xff2dd4bf },
        { false, true, "Turn on FX 1 as well and the dice will roll it too.", "FX 1", 0xff38bdf8 },
        { false, false, "Turn on FX 1 or FX 2 (or both!) and the dice will roll them too.", "FX 1", 0xff38bdf8 },
    };

    for (const auto& c : cases)
    {
        const auto sentence = DiceFxTipOverlay::makeSentence (c.fx1, c.fx2);
        EXPECT_EQ (sentence.getText(), c.text);
        // An assertion that ends the test, because attribute 1 is read below. The number of
        // coloured runs differs between sentences, hence a minimum.
        ASSERT_GE (sentence.getNumAttributes(), 2);
        EXPECT_EQ (sentence.getAttribute (0).colour.getARGB(), 0xfff5e6c4u);
        // The second run is the highlighted name. In the first sentence "Turn on " takes
        // characters 0 to 7, so the run goes from 8 up to, but not including, 12 and reads "FX 2".
        EXPECT_EQ (sentence.getText().substring (sentence.getAttribute (1).range.getStart(), sentence.getAttribute (1).range.getEnd()),
                   c.colouredWord);
        EXPECT_EQ (sentence.getAttribute (1).colour.getARGB(), c.colour);
        EXPECT_NEAR (sentence.getAttribute (0).font.getHeight(), 15.5f, 1.0e-4f);
        EXPECT_TRUE (sentence.getAttribute (0).font.isBold());
    }

    const auto footer = DiceFxTipOverlay::makeFooter();
    EXPECT_EQ (footer.getText(), "D4 and D6 roll FX 1.   The D20 rolls FX 1 and FX 2.");
    // The footer opens in the same blue as the D4's face colour in dieColoursFor.
    EXPECT_EQ (footer.getAttribute (0).colour.getARGB(), 0xff60a5fau);
    EXPECT_EQ (footer.getAttribute (1).colour.getARGB(), 0xc0cbd5e1u);
}

// GoogleTest builds a new fixture for each test, so each one starts with a hidden tip in phase 0.
struct DiceFxTipTest : ::testing::Test
{
    DiceFxTipTest() { tip.setBounds (0, 0, 636, 186); }

    // Plays the timer by hand, so no test waits for real time. It returns 0 if the phase is
    // already reached. The limit of 1000 ends the loop if the phase never comes, and a test that
    // compares the count then fails instead of hanging.
    int ticksUntil (int phase)
    {
        int ticks = 0;
        while (tip.phase != phase && ticks < 1000)
        {
            tip.timerCallback();
            ++ticks;
        }
        return ticks;
    }

    DiceFxTipOverlay tip;
};

TEST_F (DiceFxTipTest, FadesInHoldsAndFadesOut)
{
    EXPECT_FALSE (tip.isVisible());
    EXPECT_EQ (tip.phase, 0);

    tip.show (true, false);
    EXPECT_TRUE (tip.isVisible());
    EXPECT_EQ (tip.getAlpha(), 0.0f);
    EXPECT_EQ (tip.getTimerInterval(), 33);

    // Six ticks bring the alpha to about 0.9, and the seventh passes 1 and is held there. At 33 ms
    // a tick the fade-in takes about 0.23 s.
    EXPECT_EQ (ticksUntil (2), 7); // 0.15 a tick
    EXPECT_EQ (tip.getAlpha(), 1.0f);
    // The hold is one long timer interval, so a single callback ends it.
    EXPECT_EQ (tip.getTimerInterval(), 5500);

    tip.timerCallback(); // the hold ends
    EXPECT_EQ (tip.phase, 3);
    EXPECT_EQ (tip.getTimerInterval(), 33);

    // Twelve ticks take off 0.96, and the thirteenth would go below 0 and stops there. That is
    // about 0.43 s.
    EXPECT_EQ (ticksUntil (0), 13); // 0.08 a tick
    EXPECT_EQ (tip.getAlpha(), 0.0f);
    EXPECT_FALSE (tip.isVisible());
    EXPECT_FALSE (tip.isTimerRunning());

    tip.timerCallback(); // a stray tick while hidden only stops the timer
    EXPECT_EQ (tip.phase, 0);
}

TEST_F (DiceFxTipTest, AClickWhileFadingInOrHoldingStartsTheFadeOut)
{
    // After 2 ticks the card is still fading in at an alpha of about 0.3; after 7 it is fully
    // shown and holding.
    for (int holdTicks : { 2, 7 })
    {
        tip.show (false, false);
        for (int i = 0; i < holdTicks; ++i)
            tip.timerCallback();
        const auto alpha = tip.getAlpha();

        uitest::click (tip, { 300.0f, 90.0f });
        EXPECT_EQ (tip.phase, 3);
        EXPECT_EQ (tip.getTimerInterval(), 33);
        EXPECT_EQ (tip.getAlpha(), alpha); // the fade-out starts from where the card is

        tip.timerCallback();
        EXPECT_LT (tip.getAlpha(), alpha);
        // Runs the fade-out to its end, so that the next round starts from a hidden card.
        ticksUntil (0);
        EXPECT_FALSE (tip.isVisible());
    }

    uitest::click (tip, { 300.0f, 90.0f }); // hidden: nothing
    EXPECT_EQ (tip.phase, 0);
    EXPECT_FALSE (tip.isTimerRunning());
}

TEST_F (DiceFxTipTest, CardSnapshotsForEachSentence)
{
    const std::tuple<bool, bool, const char*> states[] { { true, false, "fx1_on" }, { false, true, "fx2_on" }, { false, false, "none_on" } };

    for (const auto& [fx1, fx2, name] : states)
    {
        // The flags are set directly because show() would put the card's alpha to 0 for the
        // fade-in.
        tip.fx1On = fx1;
        tip.fx2On = fx2;
        // The first sample below is at y = 93, half of the 186-high card, where an even mix of the
        // two fill colours is expected: about (20, 24, 34) in RGB.
        const auto image = uitest::renderComponent (tip, 1.5f, juce::Colour (0xff1e222a));
        uitest::writeSnapshotOnPanel (image, juce::String ("widgets/dice_fx_tip_") + name);

        // The card's fill near its left edge, the gold title text somewhere in the title row.
        EXPECT_TRUE (uitest::isNear (uitest::pixelAt (image, 30.0f, 93.0f, 1.5f), juce::Colour (0xff1e2333).interpolatedWith (juce::Colour (0xff0b0d12), 0.5f), 16));
        // Counts over the whole title row instead of testing one point, since where the letter
        // strokes fall depends on the font.
        EXPECT_GT (uitest::countPixelsNear (image, { 162.0f, 20.0f, 426.0f, 60.0f }, 1.5f, juce::Colour (0xffffd700), 30), 50);
    }
}
} // namespace
