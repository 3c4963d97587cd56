/*
 * Implements the controls of two effect slots: slot tab, on/off box, and selectors for effect
 * type, style and LFO wave, with their custom menu entries. The selectors keep no copy of the
 * choice: they read the parameter state when painting or building a menu, and write the choice
 * back as change gestures. Menus open asynchronously, so their result handlers hold a safe pointer
 * to the button and do nothing once it is gone. Menu IDs are the zero-based choice plus one, which
 * leaves 0 for a dismissed menu. The tab and the wave button's moving dot are instead fed from
 * outside through setters that repaint on a change.
 */
#include "FxSlotWidgets.h"

#include "DiceAndPadlocks.h"
#include "FittedText.h"
#include "Fonts.h"
#include "FxVocabulary.h"
#include "FxViewButtons.h"
#include "ParameterLayout.h"
#include "fx/LfoWaves.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// An unknown ID reads as 0, which the callers below take as the first choice or as switched off.
float rawValue (const juce::AudioProcessorValueTreeState& apvts, const juce::String& id)
{
    if (auto* value = apvts.getRawParameterValue (id))
        return value->load();
    return 0.0f;
}

// A write that answers a click: one change gesture per parameter.
void writeInGesture (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float plainValue)
{
    // Takes the value in the parameter's own units and normalises it, as setValueNotifyingHost
    // expects 0 to 1. The begin and end calls let a host record the click as one complete change.
    // An unknown ID is ignored.
    if (auto* parameter = apvts.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

// A menu of one custom item per title (IDs 1..N), the entry `current` ticked.
template <typename ItemComponent, size_t numItems>
juce::PopupMenu customItemMenu (const std::array<const char*, numItems>& titles, int current)
{
    // ItemComponent must be constructible from a zero-based index and a tick flag. The title goes
    // along as the item's text because the component draws itself.
    juce::PopupMenu menu;
    for (int i = 0; i < (int) numItems; ++i)
        menu.addCustomItem (i + 1, std::make_unique<ItemComponent> (i, i == current), nullptr, titles[(size_t) i]);
    return menu;
}

// A menu result handler that reaches its widget only while the widget still exists.
template <typename Widget, typename Apply>
std::function<void (int)> whileWidgetExists (Widget* widget, Apply apply)
{
    // The result is passed on even when it is 0, so each apply function has to reject a dismissed
    // menu itself.
    return [safe = juce::Component::SafePointer<Widget> (widget), apply] (int result) {
        if (auto* w = safe.getComponent())
            apply (*w, result);
    };
}

juce::Colour slotAccent (bool isSecondSlot) { return getFxSlotAccentColour (isSecondSlot ? 1 : 0); }

// Down-pointing chevron through three points, as the selectors draw it.
void strokeChevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c,
                    juce::Colour colour, float thickness)
{
    // Screen y grows downwards, so the middle point needs the larger y for the chevron to point
    // down.
    juce::Path chevron;
    chevron.startNewSubPath (a);
    chevron.lineTo (b);
    chevron.lineTo (c);
    g.setColour (colour);
    g.strokePath (chevron, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
// The face of a custom menu entry: gold-framed while highlighted, a quieter frame while ticked.
void drawMenuEntryFace (juce::Graphics& g, juce::Rectangle<float> entry, bool highlighted, bool ticked,
                        juce::Colour tickedOutline)
{
    // Highlighting wins over the tick; an entry that is neither gets no face, and the menu's
    // background shows through.
    if (highlighted)
    {
        g.setColour (juce::Colour (0xff2b3340u));
        g.fillRoundedRectangle (entry, 4.0f);
        g.setColour (juce::Colour (0xffffd700u));
        g.drawRoundedRectangle (entry, 4.0f, 1.2f);
    }
    else if (ticked)
    {
        g.setColour (juce::Colour (0xff1d2430u));
        g.fillRoundedRectangle (entry, 4.0f);
        g.setColour (tickedOutline);
        g.drawRoundedRectangle (entry, 4.0f, 1.0f);
    }
}
} // namespace

//==================================================================================================
FxSlotTabButton::FxSlotTabButton (const juce::String& labelText, bool secondSlot)
    : juce::Button (labelText), label (labelText), isSecondSlot (secondSlot)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (isSecondSlot ? "FX 2 Slot (Independent LFO & Effect):\n- Left-Click: Edit FX 2 controls & FX 2 Level\n- Right-Click: Quick-toggle FX 2 ON/OFF"
                             : "FX 1 Slot:\n- Left-Click: Edit FX 1 controls & FX 1 Level\n- Right-Click: Quick-toggle FX 1 ON/OFF");
}

void FxSlotTabButton::setIndicators (bool selected, bool fxOn, bool locked)
{
    // Makes repeated calls with the same state free of repaints, so a caller may pass the state on
    // a timer.
    if (selected == isSelected && fxOn == isFxOn && locked == isLocked)
        return;
    isSelected = selected;
    isFxOn = fxOn;
    isLocked = locked;
    repaint();
}

void FxSlotTabButton::mouseDown (const juce::MouseEvent& e)
{
    // A secondary press must not reach the base class, which would arm the button and count the
    // release as a normal click as well.
    if (! takeSecondaryPress (e, onSecondaryClick))
        juce::Button::mouseDown (e);
}

void FxSlotTabButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto accent = slotAccent (isSecondSlot);
    const auto tab = pressableFace (*this, isDown, 0.6f, 1.1f, 1.0f);
    // m serves as both the left and the top inset below, so the light and label line up only while
    // the face is inset equally on both sides.
    const float m = tab.getX(), h = tab.getHeight();

    if (isSelected)
    {
        // The selected tab is marked by its fill and a full accent outline. An unselected one
        // whose effect is on keeps a fainter accent outline (alpha 140 of 255), so both facts stay
        // readable together.
        g.setColour (juce::Colour (isSecondSlot ? 0xff102a2eu : 0xff14243du));
        g.fillRoundedRectangle (tab, 4.0f);
        g.setColour (accent);
        g.drawRoundedRectangle (tab, 4.0f, 1.4f);
    }
    else
    {
        g.setColour (juce::Colour (isHighlighted ? 0xff1f2633u : 0xff11151du));
        g.fillRoundedRectangle (tab, 4.0f);
        g.setColour (isFxOn ? accent.withAlpha ((juce::uint8) 140) : juce::Colour (0xff3b4454u));
        g.drawRoundedRectangle (tab, 4.0f, 1.0f);
    }

    // Centre of the status light, shared by its discs: a translucent halo with a bright core when
    // the effect is on, one small grey disc when it is off.
    const juce::Point<float> light (m + 7.5f, m + h / 2.0f);
    auto disc = [&] (float diameter, juce::Colour colour) {
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (light));
    };
    if (isFxOn)
    {
        disc (10.26f, accent.withAlpha ((juce::uint8) 115));
        disc (5.4f, accent);
    }
    else
    {
        disc (4.59f, juce::Colour (0xff334155u));
    }

    // A locked tab gives up 9 pixels on the right for the padlock, so the centred label moves 4.5
    // pixels to the left.
    const float right = tab.getRight() - (isLocked ? 9.0f : 0.0f);
    const auto labelArea = juce::Rectangle<float>::leftTopRightBottom (m + 11.0f, m, right, m + h);
    g.setFont (makeFont (fontHeight, juce::Font::bold));
    g.setColour (isSelected ? juce::Colours::white : (isFxOn ? accent : juce::Colour (0xff94a3b8u)));
    g.drawText (label, labelArea.toNearestInt(), juce::Justification::centred, false);

    if (isLocked)
        drawPadlockIcon (g, tab.getRight() - 12.0f, light.y - 4.8f, 9.5f, juce::Colour (0xffffd700u));
}

//==================================================================================================
FxToggleBoxButton::FxToggleBoxButton (bool secondSlot) : isSecondSlot (secondSlot)
{
    // The click itself flips the toggle state, which paintButton() reads to choose between its two
    // looks.
    setClickingTogglesState (true);
    // Just the starting caption: painting shows the button text as it is, so whoever changes the
    // state has to set the matching text too.
    setButtonText ("OFF");
    setTooltip (isSecondSlot ? "Enable / Disable FX 2 Engine" : "Enable / Disable FX 1 Engine");
}

void FxToggleBoxButton::mouseDown (const juce::MouseEvent& e)
{
    // Skipping the base class here also keeps a secondary press from flipping the toggle state.
    if (! takeSecondaryPress (e, onSecondaryClick))
        juce::TextButton::mouseDown (e);
}

void FxToggleBoxButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto box = pressableFace (*this, isDown, 0.8f, 1.4f, 1.2f);
    const auto whole = getLocalBounds();
    g.setFont (makeFont (9.8f, juce::Font::bold));

    // The "on" look is a gradient in the slot's colour with white text; hovering turns the gold
    // outline white.
    if (getToggleState())
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (isSecondSlot ? 0xff14b8a6u : 0xff2563ebu), box.getY(),
                                                           juce::Colour (isSecondSlot ? 0xff0f766eu : 0xff1d4ed8u), box.getBottom()));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (isHighlighted ? juce::Colours::white : juce::Colour (0xffffd700u));
        g.drawRoundedRectangle (box, 4.0f, 1.3f);
        g.setColour (juce::Colours::white);
        g.drawText (getButtonText(), whole, juce::Justification::centred, false);
    }
    else
    {
        g.setColour (juce::Colour (0xff141821u));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (isHighlighted ? juce::Colours::white : juce::Colour (0xffffea00u));
        g.drawRoundedRectangle (box, 4.0f, 1.6f);
        // The dark copy one pixel down and right is a shadow, so it has to be drawn before the
        // yellow text.
        g.setColour (juce::Colour (0xee000000u));
        g.drawText (getButtonText(), whole.translated (1, 1), juce::Justification::centred, false);
        g.setColour (juce::Colour (0xffffea00u));
        g.drawText (getButtonText(), whole, juce::Justification::centred, false);
    }
}

//==================================================================================================
FxTypeMenuItemComponent::FxTypeMenuItemComponent (int type, bool ticked)
    : juce::PopupMenu::CustomComponent (true), fxType (juce::jlimit (0, 11, type)), isTicked (ticked)
{
    // Polls the highlight about 30 times a second; timerCallback() opens, moves and closes the
    // callout from it.
    startTimer (33);
}

FxTypeMenuItemComponent::~FxTypeMenuItemComponent()
{
    // The callout is a desktop window of its own and not a child of this item, so it has to be
    // taken down here when the menu closes.
    stopTimer();
    hideCallout();
}

juce::String FxTypeMenuItemComponent::calloutNoteFor (int type)
{
    // Type 11 has a note of its own because its controls work differently; the other types share
    // one help text.
    if (type == 11)
        return "BPM LFO ON: the Hold is a note value of your song (1/64 to 1 Bar). BPM LFO: QEL: the Hold is free, "
               "20 ms to 2 s. The gate uses no LFO wave: its light shows the gate opening.";
    return qelLfoHelpText();
}

void FxTypeMenuItemComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 256;
    idealHeight = 26;
}

void FxTypeMenuItemComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The max calls keep the sizes from going negative while the item is smaller than its margins.
    const juce::Rectangle<float> entry (2.0f, 1.5f, std::max (w - 4.0f, 0.0f), std::max (h - 3.0f, 0.0f));
    const bool highlighted = isItemHighlighted();

    drawMenuEntryFace (g, entry, highlighted, isTicked, juce::Colour (0x88d4af37u));

    g.setFont (makeFont (11.5f, juce::Font::bold));
    g.setColour (juce::Colour (highlighted ? 0xffffea00u : (isTicked ? 0xffffd700u : 0xffffffffu)));
    g.drawText (fxTypeNames[(size_t) fxType],
                juce::Rectangle<float> (10.0f, 4.0f, std::max (w - 20.0f, 0.0f), std::max (h - 7.0f, 0.0f)).toNearestInt(),
                juce::Justification::centredLeft, true);
}

void FxTypeMenuItemComponent::timerCallback()
{
    // An item can stay highlighted while it is no longer on screen, so both conditions are needed
    // for the callout to be open.
    const bool wanted = isItemHighlighted() && isShowing();
    if (wanted != isCalloutShown)
    {
        // The remembered state makes opening and closing happen once per change instead of at each
        // tick.
        isCalloutShown = wanted;
        if (wanted)
            showCallout();
        else
            hideCallout();
    }
    else if (wanted && callout != nullptr)
    {
        // Repeated at each tick while the card is open, so it follows the item if the menu scrolls
        // or moves.
        positionCallout();
    }
}

void FxTypeMenuItemComponent::showCallout()
{
    if (callout == nullptr)
    {
        // Created on first need, so a menu does not open a window for each of its entries.
        callout = std::make_unique<SideCalloutCard>();
        callout->setOpaque (false);
        callout->setAlwaysOnTop (true);
        // The card must stay passive: if it caught the mouse or the keyboard, it would disturb the
        // menu it belongs to. The window flags below ask the same of the native window.
        callout->setInterceptsMouseClicks (false, false);
        callout->setTexts (fxType);
        callout->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks
                               | juce::ComponentPeer::windowIgnoresKeyPresses);
    }
    // Placed before it becomes visible, so it does not flash up at a wrong position.
    positionCallout();
    callout->setVisible (true);
    // Passing false raises the card without taking the keyboard focus from the menu.
    callout->toFront (false);
}

void FxTypeMenuItemComponent::positionCallout()
{
    if (callout == nullptr || ! isShowing())
        return;
    // Both rectangles are in screen coordinates, as the card is placed on the desktop. The
    // top-level component stands for the menu's window.
    callout->setBounds (calloutBoundsFor (getTopLevelComponent()->getScreenBounds(), getScreenBounds()));
}

juce::Rectangle<int> FxTypeMenuItemComponent::calloutBoundsFor (juce::Rectangle<int> menu, juce::Rectangle<int> item)
{
    // Centres the 118 high card on the item (59 is half of it) and keeps it within the menu's
    // height. For a menu from y 100 to 412, a 26 high item at 100 gives 54, raised to 100; one at
    // 386 gives 340, lowered to 294. The inner max keeps the range valid for a menu lower than the
    // card.
    const int y = juce::jlimit (menu.getY(), std::max (menu.getY(), menu.getBottom() - 118),
                                item.getY() + item.getHeight() / 2 - 59);
    return { menu.getRight() + 8, y, 320, 118 };
}

void FxTypeMenuItemComponent::hideCallout()
{
    // May be called when no card exists, as the destructor does for an item that was never
    // highlighted.
    if (callout == nullptr)
        return;
    callout->setVisible (false);
    callout->removeFromDesktop();
    callout.reset();
}

void FxTypeMenuItemComponent::SideCalloutCard::setTexts (int fxType)
{
    // Clamped because the value indexes the name and description tables.
    const auto type = juce::jlimit (0, 11, fxType);
    title = fxTypeNames[(size_t) type];
    description = fxText (fxTypeDescriptions[type]);
    note = calloutNoteFor (type);
}

void FxTypeMenuItemComponent::SideCalloutCard::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> card (1.5f, 1.5f, std::max (w - 3.0f, 0.0f), std::max (h - 3.0f, 0.0f));
    g.setColour (juce::Colour (0xf50b0f17u));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (juce::Colour (0xffffd700u));
    g.drawRoundedRectangle (card, 6.0f, 1.5f);

    // At the card's 320 by 118 this leaves 297 by 99. Title 18, gap 7, description 52 and gap 4
    // are taken off the top, and the last 18 go to the note, so changing one height changes the
    // room for the note.
    auto area = juce::Rectangle<int> (12, 10, std::max (getWidth() - 23, 0), std::max (getHeight() - 19, 0));

    const auto titleArea = area.removeFromTop (18);
    g.setFont (makeFont (12.5f, juce::Font::bold));
    g.setColour (juce::Colour (0xffffea00u));
    g.drawText (title, titleArea, juce::Justification::centredLeft, true);

    if (area.getWidth() > 0)
    {
        // The rule lies inside the 7 pixel gap that is removed next: the title ends at y 28, the
        // rule is at 30 and the description starts at 35.
        g.setColour (juce::Colour (0x55ffd700u));
        g.fillRect (area.getX(), titleArea.getBottom() + 2, area.getWidth(), 1);
    }

    area.removeFromTop (7);
    const auto descriptionArea = area.removeFromTop (52);
    g.setFont (makeFont (11.2f, juce::Font::plain));
    g.setColour (juce::Colours::white);
    // Four lines in 52 pixels leave 13 each, so the 11.2 font keeps its size; longer text is
    // squeezed to 95 % at most and then cut.
    drawFittedLines (g, description, descriptionArea, juce::Justification::topLeft, 4, 0.95f);

    area.removeFromTop (4);
    g.setFont (makeFont (10.5f, juce::Font::bold));
    g.setColour (juce::Colour (0xff38bdf8u));
    // Two lines share 18 pixels, so a note that needs both is drawn 9 high instead of 10.5.
    drawFittedLines (g, note, area, juce::Justification::bottomLeft, 2, 0.95f);
}

//==================================================================================================
FxTypeSelectorButton::FxTypeSelectorButton (juce::AudioProcessorValueTreeState& state, bool secondSlot)
    : juce::Button (secondSlot ? "Fx2TypeSelector" : "FxTypeSelector"), apvts (state), isSecondSlot (secondSlot)
{
}

int FxTypeSelectorButton::getCurrentType() const
{
    // The clamp keeps an out-of-range parameter value from indexing past the twelve names.
    return juce::jlimit (0, 11, (int) rawValue (apvts, isSecondSlot ? "fx2Type" : "fxType"));
}

juce::PopupMenu FxTypeSelectorButton::buildTypeMenu() const
{
    // Ticks the type that is current when the menu is built; a change made while it is open does
    // not move the tick.
    return customItemMenu<FxTypeMenuItemComponent> (fxTypeNames, getCurrentType());
}

std::function<void (int)> FxTypeSelectorButton::makeTypeMenuHandler()
{
    return whileWidgetExists (this, [] (FxTypeSelectorButton& button, int result) { button.applyTypeChoice (result); });
}

void FxTypeSelectorButton::applyTypeChoice (int result)
{
    // Rejects 0, the result of a dismissed menu, and anything above the twelve entries.
    if (result < 1 || result > 12)
        return;
    const int type = result - 1;
    const juce::String typeId = isSecondSlot ? "fx2Type" : "fxType";
    const juce::String modId = isSecondSlot ? "fx2Mod" : "fxMod";
    const juce::String tuneId = isSecondSlot ? "fx2Tune" : "fxTune";

    writeInGesture (apvts, typeId, (float) type);
    // Choosing a type also resets its modulation to a starting value, even if that type was
    // already active: 16 for type 8, 50 for the others, with type 11 corrected below.
    writeInGesture (apvts, modId, type == 8 ? 16.0f : 50.0f);
    if (type == 11)
    {
        // This has to follow the general write above: picking entry 12 sets the modulation to 50
        // first and then to 30, and the tune to 50.
        writeInGesture (apvts, tuneId, 50.0f);
        writeInGesture (apvts, modId, 30.0f);
    }
    else if (type == 5)
    {
        // Only types 5 and 11 reset the tune; the others keep the value the user had.
        writeInGesture (apvts, tuneId, 37.5f);
    }
    repaint();
}

void FxTypeSelectorButton::clicked()
{
    // Returns at once; the choice arrives later in the handler.
    buildTypeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), makeTypeMenuHandler());
}

void FxTypeSelectorButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const juce::Rectangle<float> face (0.8f, 0.8f, std::max ((float) getWidth() - 1.6f, 0.0f),
                                       std::max ((float) getHeight() - 1.6f, 0.0f));
    g.setColour (juce::Colour (0xff1e222au));
    g.fillRoundedRectangle (face, 4.0f);
    g.setColour (juce::Colour (isHighlighted ? 0xffffe57fu : (isSecondSlot ? 0xff2e6b6bu : 0xff5a6578u)));
    g.drawRoundedRectangle (face, 4.0f, 1.2f);

    g.setFont (makeFont (11.5f, juce::Font::bold));
    g.setColour (juce::Colours::white);
    // The type is read at each paint, so a change made elsewhere shows at the next repaint. The
    // width leaves room for the arrow on the right.
    g.drawText (fxTypeNames[(size_t) getCurrentType()],
                juce::Rectangle<int> (9, 1, juce::roundToInt (std::max (face.getWidth() - 28.0f, 0.0f)),
                                      juce::roundToInt (face.getHeight())),
                juce::Justification::centredLeft, true);

    const float ax = face.getRight() - 9.5f, cy = face.getCentreY();
    juce::Path arrow;
    arrow.addTriangle (ax - 3.8f, cy - 2.2f, ax + 3.8f, cy - 2.2f, ax, cy + 3.0f);
    g.setColour (juce::Colour (isSecondSlot ? 0xff2dd4bfu : 0xffffd700u));
    g.fillPath (arrow);
}

//==================================================================================================
FxStyleSelectorButton::FxStyleSelectorButton (juce::AudioProcessorValueTreeState& state, int slotIndex)
    : juce::Button (slotIndex == 1 ? "Fx2StyleSelector" : "Fx1StyleSelector"), apvts (state), slot (slotIndex == 1 ? 1 : 0)
{
}

int FxStyleSelectorButton::getStyleTypeIndex() const
{
    // Maps an effect type to its row in the style tables, or -1 for a type without styles. The
    // order must agree with styledFxTypes, fxStyleCounts, fxStyleInfos and the parameter IDs,
    // which are all indexed by this row.
    switch ((int) rawValue (apvts, slot == 1 ? "fx2Type" : "fxType"))
    {
        case 4: return 0;
        case 7: return 1;
        case 8: return 2;
        case 9: return 3;
        case 11: return 4;
        default: return -1;
    }
}

int FxStyleSelectorButton::getCurrentStyle (int row) const
{
    if (row < 0 || row >= numFxStyleRows)
        return 0;
    // The parameter IDs form one flat list, all rows of the first slot and then those of the
    // second, so row 2 of slot 1 is found at numFxStyleRows + 2.
    const int style = (int) rawValue (apvts, fxStyleParamIds[(size_t) (slot * numFxStyleRows + row)]);
    // Held between 0 and the row's last style, since the result indexes fxStyleInfos.
    return style < 0 ? 0 : std::min (style, fxStyleCounts[row] - 1);
}

juce::PopupMenu FxStyleSelectorButton::buildStyleMenu() const
{
    juce::PopupMenu menu;
    const int row = getStyleTypeIndex();
    // An empty menu stands for a type without styles; clicked() checks the same condition before
    // showing one.
    if (row < 0)
        return menu;

    const int current = getCurrentStyle (row);
    const juce::String typeName (fxTypeNames[(size_t) styledFxTypes[row]]);
    // Cuts a leading number off the type name for the header: for a name like "7. Name", the dot
    // is found at 1 and the text from 3 on is kept. A name without ". " is left out of the header.
    const int dot = typeName.indexOf (". ");
    menu.addSectionHeader (juce::String (slot == 1 ? "FX 2 " : "FX 1 ") + (dot >= 0 ? typeName.substring (dot + 2) : juce::String())
                           + ": Style");
    for (int i = 0; i < fxStyleCounts[row]; ++i)
    {
        const auto& info = fxStyleInfos[row][i];
        menu.addItem (i + 1, fxText (info.name) + "  -  " + fxText (info.description), true, i == current);
    }
    return menu;
}

std::function<void (int)> FxStyleSelectorButton::makeStyleMenuHandler (int row)
{
    // Remembers the row the menu was built for, because the effect type can change before the user
    // chooses.
    return whileWidgetExists (this, [row] (FxStyleSelectorButton& button, int result) { button.applyStyleChoice (row, result); });
}

void FxStyleSelectorButton::applyStyleChoice (int row, int result)
{
    // Drops a dismissed menu and a choice whose effect type is no longer the current one; the
    // number would otherwise be stored for a style list that is not in use any more.
    if (result <= 0 || row < 0 || getStyleTypeIndex() != row)
        return;
    writeInGesture (apvts, fxStyleParamIds[(size_t) (slot * numFxStyleRows + row)], (float) (result - 1));
    repaint();
}

void FxStyleSelectorButton::clicked()
{
    const int row = getStyleTypeIndex();
    if (row < 0)
        return;
    buildStyleMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), makeStyleMenuHandler (row));
}

void FxStyleSelectorButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    // With no styles to choose from the button draws nothing, in step with clicked(), which then
    // does nothing either.
    const int row = getStyleTypeIndex();
    if (row < 0)
        return;

    const float W = (float) getWidth(), H = (float) getHeight();
    const juce::Rectangle<float> face (0.5f, 0.5f, std::max (W - 1.0f, 0.0f), std::max (H - 1.0f, 0.0f));
    g.setColour (juce::Colour (0xff1e222au));
    g.fillRoundedRectangle (face, 3.0f);
    g.setColour (juce::Colour (isHighlighted ? 0xffffe57fu : 0xffb89a2eu));
    g.drawRoundedRectangle (face, 3.0f, 1.0f);

    g.setFont (makeFont (11.5f, juce::Font::bold));
    g.setColour (juce::Colours::white);
    // A single line that may be squeezed to 85 % before it is cut. The text starts at 6 and ends
    // 24 pixels before the right edge, clear of the chevron, which begins at W - 18.
    drawFittedLines (g, "Style: " + fxText (fxStyleInfos[row][getCurrentStyle (row)].name),
                      juce::Rectangle<int> (6, 0, std::max (std::max (getWidth() - 6, 0) - 24, 0), getHeight()),
                      juce::Justification::centredLeft, 1, 0.85f);

    strokeChevron (g, { W - 18.0f, H / 2.0f - 2.0f }, { W - 14.0f, H / 2.0f + 2.5f }, { W - 10.0f, H / 2.0f - 2.0f },
                   juce::Colour (0xe6ffd700u), 2.0f);
}

//==================================================================================================
WaveShapeMenuItemComponent::WaveShapeMenuItemComponent (int shapeIndex, bool ticked)
    : juce::PopupMenu::CustomComponent (true), shape (juce::jlimit (0, numLfoWaveShapes - 1, shapeIndex)), isTicked (ticked)
{
}

void WaveShapeMenuItemComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 276;
    idealHeight = 28;
}

void WaveShapeMenuItemComponent::paint (juce::Graphics& g)
{
    // Width and height of the entry's frame; the preview and text positions below derive from
    // them, so they follow the item's size.
    const float c = std::max ((float) getWidth() - 4.0f, 0.0f);
    const float d = std::max ((float) getHeight() - 3.0f, 0.0f);
    const juce::String name (lfoWaveNames[(size_t) shape]);
    // The gold look is chosen by the name's text, so renaming a wave can change how its entry is
    // drawn.
    const bool accent = name.contains (juce::String (juce::CharPointer_UTF8 ("\xcf\x99"))) || name.contains ("Vesmer")
                        || name.contains ("Vortex") || name.contains ("Lissajous");
    const bool highlighted = isItemHighlighted();

    const juce::Rectangle<float> entry (2.0f, 1.5f, c, d);
    drawMenuEntryFace (g, entry, highlighted, isTicked, juce::Colour (0x99d4af37u));

    const juce::Rectangle<float> preview (7.0f, 4.0f, 56.0f, d - 5.0f);
    g.setColour (juce::Colour (0xff07090du));
    g.fillRoundedRectangle (preview, 3.0f);
    g.setColour (juce::Colour (accent ? 0xffd4af37u : 0x665a6578u));
    g.drawRoundedRectangle (preview, 3.0f, 1.0f);

    const float mid = (d - 5.0f) / 2.0f + 4.0f;
    g.setColour (juce::Colour (0x22ffffffu));
    // The centre line is rounded to a whole pixel to stay crisp, while the curve uses the exact
    // middle.
    g.fillRect (juce::Rectangle<float> (9.0f, (float) juce::roundToInt ((d - 5.0f) / 2.0f + 4.0f), 52.0f, 1.0f));

    juce::Path wave;
    // 65 points cover one cycle from x 10.5 to 59.5. At the ideal height of 28 the middle is at 14
    // and a value of 1 lies 7.2 above it; the minus sign makes positive values go up. The seed is
    // fixed at 0, so the picture in the menu does not vary.
    for (int i = 0; i <= 64; ++i)
    {
        const juce::Point<float> p (10.5f + 49.0f * (float) i / 64.0f,
                                    mid - 0.36f * (d - 5.0f) * lfoWaveValue (shape, (float) i / 64.0f, 0.0f));
        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }
    g.setColour (juce::Colour (0xffffc83du));
    g.strokePath (wave, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setFont (makeFont (11.2f, juce::Font::bold));
    g.setColour (juce::Colour (accent ? 0xffffd700u : (highlighted ? 0xffffffffu : 0xffe2e8f0u)));
    // At the ideal width of 276 the name gets 197 pixels, from 71 to 268.
    g.drawText (name, juce::Rectangle<float> (71.0f, 2.0f, std::max (c + 2.0f - 71.0f - 6.0f, 0.0f), d).toNearestInt(),
                juce::Justification::centredLeft, true);
}

//==================================================================================================
SmoothWaveShapeButton::SmoothWaveShapeButton (juce::AudioProcessorValueTreeState& state, bool secondSlot)
    : juce::Button (secondSlot ? "SmoothWaveShapeBtn2" : "SmoothWaveShapeBtn"), apvts (state), isSecondSlot (secondSlot)
{
    setTooltip (isSecondSlot ? "Select FX 2 LFO Wave Shape (1-20) with independent live animated phase preview"
                             : "Select FX 1 LFO Wave Shape (1-20) with live animated phase preview");
}

bool SmoothWaveShapeButton::isEffectOn() const
{
    return rawValue (apvts, isSecondSlot ? "fx2Enabled" : "fxEnabled") > 0.5f;
}

int SmoothWaveShapeButton::getShownShape() const
{
    // With sync off the chosen wave is not the one playing, so the preview and the name show the
    // fixed shape while the stored choice stays untouched.
    if (rawValue (apvts, isSecondSlot ? "fx2LfoSync" : "fxLfoSync") <= 0.5f)
        return 17; // the free-running LFO always plays this shape
    return juce::jlimit (0, numLfoWaveShapes - 1, (int) rawValue (apvts, isSecondSlot ? "fx2LfoWave" : "fxLfoWave"));
}

void SmoothWaveShapeButton::setPhase (float newPhase, float newSeed)
{
    const bool effectOn = isEffectOn();
    // Must be worked out before the fields are overwritten. While the effect is off the phase is
    // ignored, as the dot is not drawn then; a new seed still counts, because it can change the
    // curve itself.
    const bool unchanged = effectOn == wasFxOn && vesmer::exactlyEqual (newSeed, cycleSeed) && (! effectOn || vesmer::exactlyEqual (newPhase, phase));
    // Stored even without a repaint, so the dot starts from the latest phase when the effect is
    // switched on.
    phase = newPhase;
    cycleSeed = newSeed;
    wasFxOn = effectOn;
    if (! unchanged)
        repaint();
}

juce::PopupMenu SmoothWaveShapeButton::buildWaveShapeMenu() const
{
    // Ticks the stored choice and not getShownShape(), so with sync off the tick can differ from
    // the wave on the button.
    return customItemMenu<WaveShapeMenuItemComponent> (lfoWaveNames,
                                                        (int) rawValue (apvts, isSecondSlot ? "fx2LfoWave" : "fxLfoWave"));
}

std::function<void (int)> SmoothWaveShapeButton::makeWaveMenuHandler()
{
    return whileWidgetExists (this, [] (SmoothWaveShapeButton& button, int result) { button.applyWaveChoice (result); });
}

void SmoothWaveShapeButton::applyWaveChoice (int result)
{
    // 0 means the menu was dismissed; the other IDs are the wave index plus one.
    if (result < 1)
        return;
    writeInGesture (apvts, isSecondSlot ? "fx2LfoWave" : "fxLfoWave", (float) (result - 1));
    repaint();
}

void SmoothWaveShapeButton::showWaveShapeMenu (juce::Component* target)
{
    auto options = juce::PopupMenu::Options();
    // Without a target the menu opens at the mouse position, JUCE's default.
    if (target != nullptr)
        options = options.withTargetComponent (target);
    buildWaveShapeMenu().showMenuAsync (options, makeWaveMenuHandler());
}

void SmoothWaveShapeButton::clicked()
{
    showWaveShapeMenu (this);
}

void SmoothWaveShapeButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float w = std::max (W - 1.6f, 0.0f), h = std::max (H - 1.6f, 0.0f);
    const auto accent = slotAccent (isSecondSlot);
    const bool effectOn = isEffectOn();
    const int shape = getShownShape();

    const juce::Rectangle<float> face (0.8f, 0.8f, w, h);
    g.setColour (juce::Colour (isDown ? 0xff141820u : (isHighlighted ? 0xff282d38u : 0xff1e222au)));
    g.fillRoundedRectangle (face, 4.0f);
    g.setColour (juce::Colour (isHighlighted ? 0xffffd700u : (isSecondSlot ? 0xff476b6bu : 0xff64748bu)));
    g.drawRoundedRectangle (face, 4.0f, 1.2f);

    const juce::Rectangle<float> preview (7.8f, 4.8f, 38.0f, h - 8.0f);
    g.setColour (juce::Colour (0xff0b0e14u));
    g.fillRoundedRectangle (preview, 2.5f);
    g.setColour (accent.withAlpha ((juce::uint8) 71));
    g.drawRoundedRectangle (preview, 2.5f, 0.8f);

    // Middle and amplitude are shared by the curve and the dot. For a button 25.6 high, h is 24,
    // the preview 16, the middle 12.8 and the amplitude about 6.1.
    const float mid = (h - 8.0f) / 2.0f + 4.8f;
    const float amplitude = (h - 8.0f) * 0.38f;
    juce::Path wave;
    // 33 points across 34 pixels, drawn with the current seed so that the curve matches the cycle
    // reported through setPhase().
    for (int i = 0; i <= 32; ++i)
    {
        const juce::Point<float> p (9.8f + 34.0f * (float) i / 32.0f,
                                    mid - amplitude * lfoWaveValue (shape, (float) i / 32.0f, cycleSeed));
        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }
    g.setColour (effectOn ? accent : juce::Colour (0xff64748bu));
    g.strokePath (wave, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (effectOn)
    {
        // Keeps the fractional part, so a phase of 1.25 or -0.75 gives 0.25 and the dot sits at x
        // 18.3. It uses the curve's own formula and seed, which keeps it on the line.
        const float p = phase - std::floor (phase);
        g.setColour (juce::Colour (0xffffea00u));
        g.fillEllipse (juce::Rectangle<float> (5.2f, 5.2f).withCentre ({ 9.8f + 34.0f * p, mid - amplitude * lfoWaveValue (shape, p, cycleSeed) }));
    }

    // The name takes the room between the preview and the chevron, from x 51 to 20 pixels before
    // the right edge.
    drawCachedTextLayout (g, nameLayout, lfoWaveNames[(size_t) shape], { 51.0f, 1.0f, W - 71.0f, H - 2.0f },
                          makeFont (10.0f, juce::Font::bold), juce::Colours::white.withAlpha (isEnabled() ? 0.95f : 0.75f),
                          juce::Justification::centredLeft, 2, 8.5f, true);

    // The chevron is centred 11.8 pixels from the right edge and half way down the face; the 0.8
    // is the face's inset.
    const float x0 = w + 0.8f - 11.0f, y0 = h / 2.0f + 0.8f;
    strokeChevron (g, { x0 - 3.5f, y0 - 2.0f }, { x0, y0 + 2.2f }, { x0 + 3.5f, y0 - 2.0f }, juce::Colour (0xffffea00u), 1.6f);
}
