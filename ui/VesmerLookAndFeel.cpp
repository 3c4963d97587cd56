/*
 * Draws buttons, combo boxes, labels, tooltips, knobs and linear sliders for JUCE in one dark
 * style with gold accents. Text is measured first, and its font is shrunk down to a floor when it
 * is too wide. Tooltips take two calls that share tooltipLayout and tooltipLayoutKey:
 * getTooltipBounds lays the text out and sizes the card, then drawTooltip paints that layout,
 * rebuilding it if the text differs. Knobs pass from drawRotarySlider, which gathers a key of
 * their inputs, to drawKnob, which draws a ring and then a body. Knob bodies and slider parts come
 * from images, with drawn shapes as the fallback.
 */
#include "VesmerLookAndFeel.h"

#include "FittedText.h"
#include "Fonts.h"
#include "Palette.h"

#include <cmath>

namespace
{
constexpr juce::juce_wchar leftPointer = 0x25c4;
constexpr juce::juce_wchar rightPointer = 0x25ba;

// Colours that mark the invisible stand-ins of the tooltip pointers (alpha 0: the "M" only keeps
// the space; drawTooltipArrows finds the runs by these exact values).
const juce::Colour leftArrowMarker { 0x00ff0001 };
const juce::Colour rightArrowMarker { 0x00ff0002 };
const juce::Colour tooltipTextColour { 0xfff8fafc };

bool isDisabled (const juce::Component& c) { return ! c.isEnabled(); } // isEnabled() covers the parents

// A layout of one attributed string, no height limit.
juce::TextLayout layOutTooltip (const juce::AttributedString& text, float width)
{
    juce::TextLayout layout;
    layout.createLayout (text, width, 10000000.0f);
    return layout;
}

// The range counts characters of the string that was laid out, so text must match that string
// position for position. makeTooltipLine keeps this true by swapping one pointer for one "M".
juce::String lineText (const juce::String& text, const juce::TextLayout::Line& line)
{
    return text.substring (line.stringRange.getStart(), line.stringRange.getEnd());
}
} // namespace

VesmerWhiteBlueLookAndFeel::VesmerWhiteBlueLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme())
{
    // The base constructor has already applied the dark scheme, so these calls override it, and
    // any colour ID not set here keeps the scheme's value.
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxBackgroundColourId, panelColour);
    setColour (juce::Slider::textBoxOutlineColourId, outlineColour);
    setColour (juce::Slider::textBoxHighlightColourId, goldColour);
    setColour (juce::Label::textColourId, juce::Colours::white);
    setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    setColour (juce::Label::backgroundWhenEditingColourId, darkPanelColour);
    setColour (juce::ToggleButton::textColourId, creamColour);
    setColour (juce::ToggleButton::tickColourId, brightGoldColour);
    setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff8a99ad));
    setColour (juce::TextButton::buttonColourId, panelColour);
    setColour (juce::TextButton::buttonOnColourId, royalBlueColour);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ComboBox::backgroundColourId, panelColour);
    setColour (juce::ComboBox::textColourId, juce::Colours::white);
    setColour (juce::ComboBox::outlineColourId, outlineColour);
    setColour (juce::ComboBox::arrowColourId, brightGoldColour);
    setColour (juce::PopupMenu::backgroundColourId, darkPanelColour);
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::headerTextColourId, brightGoldColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, goldColour);
    // The highlighted row is gold, so its text is near black to stay readable.
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff0a1018));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xf20d1117));
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    setColour (juce::TooltipWindow::outlineColourId, brightGoldColour);
}

VesmerWhiteBlueLookAndFeel::~VesmerWhiteBlueLookAndFeel() = default;

//==============================================================================
// Text widths

float VesmerWhiteBlueLookAndFeel::getCachedTextWidth (const juce::Font& font, const juce::String& text)
{
    // The key holds the font properties that tell one measurement from another, with the text
    // last, so that a "|" inside the text cannot shift the other fields.
    juce::String key;
    key << font.getHeight() << "|" << font.getAscent() << "|" << font.getStyleFlags() << "|" << font.getTypefaceName()
        << "|" << text;
    if (auto found = textWidthCache.find (key); found != textWidthCache.end())
        return found->second;

    // Button labels and combo items recur from paint to paint, but changing label texts would let
    // the map grow without end. Emptying it past 600 entries costs a few new measurements and
    // keeps no record of age.
    if (textWidthCache.size() > 600)
        textWidthCache.clear();
    // This must come after the clearing above, and the key is moved from on the next line, so it
    // cannot be read after that.
    const auto width = measureTextWidth (font, text);
    textWidthCache.emplace (std::move (key), width);
    return width;
}

// Combo boxes opt in through the "shortClosedText" property; "Plate (bright)" then shows as
// "Plate". getComboBoxFont measures this form and drawLabel draws it, so the two must go on using
// the same function. The stored item text is not changed.
juce::String getShortClosedText (const juce::Component& comboBox, const juce::String& text)
{
    if (! static_cast<bool> (comboBox.getProperties().getWithDefault ("shortClosedText", false)))
        return text;
    const auto cut = text.indexOf (" (");
    return cut < 0 ? text : text.substring (0, cut);
}

//==============================================================================
// Buttons

juce::Font VesmerWhiteBlueLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    auto font = juce::LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
    const auto text = button.getButtonText();
    // Labels of one or two characters, and labels with their own line breaks, keep the base font:
    // a single-line width says nothing useful about a text of several lines.
    if (text.length() <= 2 || text.containsChar ('\n'))
        return font;

    const auto c = font.getHeight();
    // This mirrors the unconnected side indents of drawButtonText, so the room measured here
    // matches the room used there. For a 60 by 24 button and a 14 point font it is min(8, 24 / 4 +
    // 2) = 8, which leaves 44 pixels for text.
    const int indent = juce::jmin (juce::roundToInt (0.6f * c), juce::jmin (button.getWidth(), button.getHeight()) / 4 + 2);
    const int available = button.getWidth() - 2 * indent;
    const auto width = getCachedTextWidth (font, text);
    // Scales the height by the ratio of room to text, less one percent for rounding. With 44
    // pixels for a 50 pixel text, 14 becomes about 12.2; the floor is 0.72 of the base height,
    // here about 10.1. The test for positive room avoids a zero or negative height on tiny
    // buttons.
    if ((float) available < width && available > 0)
        font = font.withHeight (juce::jmax (c * (float) available / width * 0.99f, 0.72f * c));
    return font;
}

void VesmerWhiteBlueLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The geometry of juce::LookAndFeel_V2::drawButtonText, which is the same on every JUCE version.
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Takes at most 4 pixels off the top and the bottom, and less on buttons too low to spare
    // them.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // A side joined to a neighbour has no rounded corner to keep clear of, so its indent is
    // smaller. With a cornerSize of 12 it is 2 + 12 / 4 = 5 rather than 2 + 12 / 2 = 8, unless the
    // font's own limit is lower.
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    // Up to two lines are allowed, so text still too wide at the smallest font from
    // getTextButtonFont can wrap.
    if (textWidth > 0)
        drawFittedLines (g, button.getButtonText(), { leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2 },
                         juce::Justification::centred, 2);
}

void VesmerWhiteBlueLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                   bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    // The box is 15 pixels square whatever the button's height, centred vertically. The tick's
    // points below are fixed offsets into it, so they must change along with its size.
    const juce::Rectangle<float> box (2.0f, h * 0.5f - 7.5f, 15.0f, 15.0f);
    const auto on = button.getToggleState();

    g.setColour (on ? goldColour : panelColour);
    g.fillRoundedRectangle (box, 3.5f);
    g.setColour (shouldDrawButtonAsHighlighted ? lightGoldColour : goldColour);
    g.drawRoundedRectangle (box, 3.5f, 1.5f);

    if (on)
    {
        juce::Path tick;
        tick.startNewSubPath (5.2f, box.getY() + 7.5f);
        tick.lineTo (9.0f, box.getY() + 11.5f);
        tick.lineTo (14.0f, box.getY() + 3.2f);
        g.setColour (juce::Colour (0xff0a1420));
        g.strokePath (tick, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Text starts 6 pixels after the box, which ends at 17. On a button narrower than 23 pixels
    // the width is held at zero instead of going negative.
    const juce::Rectangle<float> textArea (23.0f, 0.0f, juce::jmax (w - 23.0f, 0.0f), h);
    g.setFont (makeBoldFont (12.0f));
    // The dark copy, one pixel down and right, goes first so that the white text lies on top of it
    // as on a shadow.
    g.setColour (juce::Colour (0xdd000000));
    g.drawText (button.getButtonText(), textArea.translated (1.0f, 1.0f), juce::Justification::centredLeft, true);
    g.setColour (juce::Colours::white);
    g.drawText (button.getButtonText(), textArea, juce::Justification::centredLeft, true);
}

//==============================================================================
// Combo boxes and labels

juce::Font VesmerWhiteBlueLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The 25 or 30 pixels are what positionComboBoxText takes away: 19 or 24 for the arrow, plus 6
    // for the label's left and right borders. Change these numbers together, or the font will be
    // fitted to the wrong width.
    const auto available = (float) (box.getWidth() - (box.getHeight() <= 22 ? 25 : 30));
    const auto font = makeBoldFont (11.5f);
    float widest = 0.0f;
    // Measures all items and not just the selected one, so the size does not jump when the
    // selection changes.
    for (int i = 0; i < box.getNumItems(); ++i)
        widest = juce::jmax (widest, getCachedTextWidth (font, getShortClosedText (box, box.getItemText (i))));

    // An empty box has a widest of zero and leaves here or through the second test, so the
    // division below never has a zero divisor.
    if (available >= widest || available <= 0.0f)
        return font;
    // With 75 pixels free and a widest item of 80, the size is 75 * 11.5 / 80 * 0.99, about 10.7.
    // Below 9.5 it stops shrinking here, and drawLabel may then reduce the font further for the
    // text it shows.
    return makeBoldFont (juce::jmax (available * 11.5f / widest * 0.99f, 9.5f));
}

void VesmerWhiteBlueLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Height 22 is the limit between small and large boxes here, in getComboBoxFont and in
    // drawComboBox. The label ends 18 or 23 pixels from the right edge, 3 pixels before the arrow
    // begins.
    const int arrowSpace = box.getHeight() <= 22 ? 19 : 24;
    label.setBounds (1, 1, juce::jmax (box.getWidth() - arrowSpace, 0), box.getHeight() - 2);
    // The order is top, left, bottom, right, so 5 + 1 = 6 pixels of width go to the borders.
    label.setBorderSize ({ 1, 5, 1, 1 });
    label.setFont (getComboBoxFont (box));
}

void VesmerWhiteBlueLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                               juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The half-pixel inset puts the one-pixel line on whole pixels instead of blurring it over
    // two.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 3.0f, 1.0f);

    const bool small = height <= 22;
    const auto a = small ? 10.0f : 14.0f;
    // Scales the arrow's vertical offsets with its width, so the small arrow keeps the shape of
    // the 14 pixel one.
    const auto s = a / 14.0f;
    const auto left = (float) width - (small ? 5.0f : 6.0f) - a;
    const auto cy = (float) (height / 2);
    juce::Path arrow;
    arrow.startNewSubPath (left, cy - 2.0f * s);
    arrow.lineTo (left + a * 0.5f, cy + 3.0f * s);
    arrow.lineTo (left + a, cy - 2.0f * s);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (isDisabled (box) ? 0.2f : 0.9f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

void VesmerWhiteBlueLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // During editing the label's text editor shows the text, so drawing it here as well would put
    // two copies on top of each other.
    if (label.isBeingEdited())
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    auto text = label.getText();
    // A label whose parent is a combo box is its closed display, which may use the short text. The
    // label's own text is left as it is.
    if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
        text = getShortClosedText (*box, text);

    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto alpha = isDisabled (label) ? 0.5f : 1.0f;

    auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // Counts whole lines at the unshrunk font height. An area lower than one line gives 0, which
    // maxLines raises to 1.
    const int lines = (int) std::floor ((float) area.getHeight() / font.getHeight());
    const int maxLines = juce::jmax (1, lines);

    // Only text limited to one line is shrunk, since taller labels can wrap instead. A width below
    // 1 is left out because it would scale the font to zero or less.
    if (lines <= 1 && area.getWidth() >= 1 && ! text.containsChar ('\n'))
    {
        const auto width = getCachedTextWidth (font, text);
        // A 12 point text 72 pixels wide in a 60 pixel area becomes 12 * 60 / 72 * 0.99 = 9.9,
        // just above the floor of 9. Text that is still too wide is left to drawFittedLines and
        // the label's minimum horizontal scale.
        if (width > (float) area.getWidth())
            font = font.withHeight (juce::jmax (font.getHeight() * (float) area.getWidth() / width * 0.99f,
                                                0.75f * font.getHeight()));
    }

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);
    drawFittedLines (g, text, area, label.getJustificationType(), maxLines, label.getMinimumHorizontalScale());

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

juce::Label* VesmerWhiteBlueLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class creates the label and colours it from the slider, so the settings below must
    // follow it to take effect. The slider takes ownership of the returned pointer.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (makeBoldFont (11.5f));
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::Label::backgroundColourId, panelColour);
    label->setColour (juce::Label::outlineColourId, outlineColour);
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff12151c));
    return label;
}

//==============================================================================
// Tooltips

juce::AttributedString makeTooltipLine (const juce::String& text, float fontHeight)
{
    juce::AttributedString line;
    line.setJustification (juce::Justification::topLeft);
    line.setWordWrap (juce::AttributedString::byWord);
    const auto font = makeBoldFont (fontHeight);
    line.setColour (tooltipTextColour);

    juce::String run;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c != leftPointer && c != rightPointer)
        {
            run += juce::String::charToString (c);
            continue;
        }
        if (run.isNotEmpty())
            line.append (run, font, tooltipTextColour);
        run.clear();
        line.append ("M", font, c == leftPointer ? leftArrowMarker : rightArrowMarker);
    }
    // The loop flushes only at a pointer, so text after the last one is still waiting here.
    if (run.isNotEmpty())
        line.append (run, font, tooltipTextColour);
    return line;
}

// Returns the paragraph with line breaks put in, so that its lines come out about equally long. It
// takes the line count needed at maxWidth, then finds the narrowest width that still gives no more
// lines, which avoids a last line of one short word. The paragraph must not contain a line break
// of its own.
juce::String layoutTooltipText (const juce::String& paragraph, float fontHeight, float maxWidth)
{
    if (paragraph.isEmpty())
        return paragraph;

    const auto attributed = makeTooltipLine (paragraph, fontHeight);
    auto layout = layOutTooltip (attributed, maxWidth);
    const auto lines = layout.getNumLines();
    if (lines <= 1)
        return paragraph;

    // Halves the interval ten times. hi starts at maxWidth and moves only to widths that keep the
    // line count, so it is usable whenever the loop stops. For a maxWidth of 470 the interval
    // shrinks from 329 pixels to about a third of a pixel.
    auto lo = 0.3f * maxWidth, hi = maxWidth;
    for (int step = 0; step < 10; ++step)
    {
        const auto mid = 0.5f * (lo + hi);
        if (layOutTooltip (attributed, mid).getNumLines() > lines)
            lo = mid;
        else
            hi = mid;
    }
    // The last width tried may have been too narrow, so the text is laid out again at hi before
    // its lines are read.
    layout = layOutTooltip (attributed, hi);

    juce::StringArray result;
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        auto text = lineText (paragraph, layout.getLine (i));
        // Drops the space at which a line was wrapped, since a line break now stands there. The
        // last line keeps its trailing spaces.
        result.add (i + 1 < layout.getNumLines() ? text.trimEnd() : text);
    }
    return result.joinIntoString ("\n");
}

float VesmerWhiteBlueLookAndFeel::layoutTooltip (const juce::String& text, float fontHeight, float maxWidth)
{
    // This runs before any measuring, because the breaks found below are cut from the prepared
    // text.
    const auto prepared = keepUnitsWithNumbers (text);

    // Balance each paragraph by breaking its lines in the text itself, so that the final layout at
    // full width keeps those breaks.
    juce::StringArray paragraphs;
    // Runs once more after the last line break, so a text without any gives one paragraph. Blank
    // paragraphs are kept, and with them the empty lines between blocks of text.
    for (int start = 0;;)
    {
        const auto end = prepared.indexOfChar (start, '\n');
        paragraphs.add (layoutTooltipText (prepared.substring (start, end < 0 ? prepared.length() : end), fontHeight,
                                           maxWidth));
        if (end < 0)
            break;
        start = end + 1;
    }
    const auto joined = paragraphs.joinIntoString ("\n");
    const auto attributed = makeTooltipLine (joined, fontHeight);
    // The extra pixel keeps rounding from wrapping again a line that just fitted. This replaces
    // the shared layout but not tooltipLayoutKey, which callers must set afterwards to the
    // unprepared text they passed in.
    tooltipLayout = layOutTooltip (attributed, maxWidth + 1.0f);

    // Measured on the text as laid out (pointers as their "M" stand-ins), trailing spaces dropped.
    auto width = tooltipLayout.getWidth();
    const auto font = makeBoldFont (fontHeight);
    for (int i = 0; i < tooltipLayout.getNumLines(); ++i)
    {
        juce::GlyphArrangement glyphs;
        // The widest result counts, from the layout itself or from the glyphs, so the card is not
        // narrower than either measurement. In getBoundingBox, -1 takes in all glyphs.
        glyphs.addLineOfText (font, lineText (attributed.getText(), tooltipLayout.getLine (i)).trimEnd(), 0.0f, 0.0f);
        width = juce::jmax (width, glyphs.getBoundingBox (0, -1, true).getRight());
    }
    return width;
}

juce::Rectangle<int> VesmerWhiteBlueLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                                   juce::Rectangle<int> parentArea)
{
    // A parent 400 pixels wide allows 368, one of 800 is held at 470, and a very narrow one still
    // gets 80.
    const auto maxWidth = (float) juce::jlimit (80, 470, parentArea.getWidth() - 32);
    auto fontHeight = 16.0f;
    auto width = layoutTooltip (tipText, fontHeight, maxWidth);
    // Lowers the font one point at a time from 16 until text and margins fit the parent's height
    // less 8. It stops at 11 even if the text is still too tall. The last pass leaves its layout
    // in tooltipLayout, so the size returned and the text drawn belong together.
    while (tooltipLayout.getHeight() + 16.0f > (float) (parentArea.getHeight() - 8) && fontHeight > 11.0f)
    {
        fontHeight = juce::jmax (fontHeight - 1.0f, 11.0f);
        width = layoutTooltip (tipText, fontHeight, maxWidth);
    }
    // Tells drawTooltip that the stored layout is for this text, which keeps a reduced font height
    // from being replaced by 16 again.
    tooltipLayoutKey = tipText;

    // Adds 12 pixels on the left and right and 8 above and below, matching the (12, 8) origin in
    // drawTooltip.
    const int w = (int) std::ceil (width) + 24;
    const int h = (int) std::ceil (tooltipLayout.getHeight()) + 16;
    const int centreX = parentArea.getX() + parentArea.getWidth() / 2;
    const int centreY = parentArea.getY() + parentArea.getHeight() / 2;
    // The card opens towards the middle of the parent. With a parent from 0 to 800 and a card 224
    // wide, a pointer at 600 gives x = 600 - 224 - 12 = 364, and one at 100 gives 118.
    const int x = screenPos.x > centreX ? screenPos.x - w - 12 : screenPos.x + 18;
    const int y = screenPos.y > centreY ? screenPos.y - h - 8 : screenPos.y + 18;
    // Moves the card back inside the parent, and cuts its size if it is larger than the parent.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void VesmerWhiteBlueLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Handles a text that getTooltipBounds did not lay out last. The width given includes the
    // margins, so 24 comes off, and at least 40 pixels are kept for the text.
    if (text != tooltipLayoutKey)
    {
        layoutTooltip (text, 16.0f, (float) juce::jmax (width - 24, 40));
        tooltipLayoutKey = text;
    }

    g.setColour (juce::Colour (0xf60a0e17));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
    g.setColour (brightGoldColour);
    g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0), 6.0f, 1.8f);

    // The text's box is the card inside its margins (asked of the clip region first, as every
    // text drawing here does).
    if (! g.clipRegionIntersects ({ 12, 8, juce::jmax (width - 24, 0), juce::jmax (height - 16, 0) }))
        return;
    tooltipLayout.draw (g, { 12.0f, 8.0f, tooltipLayout.getWidth(), tooltipLayout.getHeight() });
    // The origin must equal the corner the layout was just drawn at, or the triangles would miss
    // the gaps left for them.
    drawTooltipArrows (g, tooltipLayout, { 12.0f, 8.0f });
}

void drawTooltipArrows (juce::Graphics& g, const juce::TextLayout& layout, juce::Point<float> origin)
{
    g.setColour (brightGoldColour);
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const auto& line = layout.getLine (i);
        for (auto* run : line.runs)
        {
            const bool left = run->colour == leftArrowMarker;
            if (! left && run->colour != rightArrowMarker)
                continue;

            const auto fh = run->font.getHeight();
            for (const auto& glyph : run->glyphs)
            {
                // The anchor lies on the baseline at the glyph's left edge. Half the glyph's width
                // centres the triangle in the gap, and 0.31 of the font height lifts it to the
                // middle of the letters, about 5 pixels at 16 points.
                const auto cx = origin.x + line.lineOrigin.x + glyph.anchor.x + glyph.width * 0.5f;
                const auto cy = origin.y + line.lineOrigin.y + glyph.anchor.y - 0.31f * fh;
                // The sign turns the triangle: at 16 points the tip is 4.3 pixels left or right of
                // the centre, and the base lies as far on the other side.
                const auto apex = left ? -0.27f * fh : 0.27f * fh;
                juce::Path triangle;
                triangle.addTriangle (cx + apex, cy, cx - apex, cy - 0.28f * fh, cx - apex, cy + 0.28f * fh);
                g.fillPath (triangle);
            }
        }
    }
}

//==============================================================================
// Knobs

namespace
{
// glow is a translucent colour stroked under the value arc, arcStart and arcEnd are the ends of
// the arc's gradient, and litTick marks the ticks the value has reached.
struct KnobColours
{
    juce::Colour glow, arcStart, arcEnd, litTick;
};

// Roles without an entry of their own, such as "main", "filter" or "aux", get the amber set at the
// end.
KnobColours knobColoursFor (const juce::String& role)
{
    if (role == "blueGain")
        return { juce::Colour (0x4438bdf8), juce::Colour (0xff2563eb), juce::Colour (0xff38bdf8), juce::Colour (0xff38bdf8) };
    if (role == "tealGain")
        return { juce::Colour (0x442dd4bf), juce::Colour (0xff0f766e), juce::Colour (0xff2dd4bf), juce::Colour (0xff2dd4bf) };
    if (role == "redGain")
        return { juce::Colour (0x55ef4444), juce::Colour (0xffdc2626), juce::Colour (0xfff87171), juce::Colour (0xfff87171) };
    return { juce::Colour (0x44ffb300), juce::Colour (0xffe5b822), juce::Colour (0xffffe54c), juce::Colour (0xffffdf4f) };
}

// The order of the list is the order of preference. The result points at the caller's image and
// not into the list, so it stays usable after the list is gone; it is null when no image is valid.
const juce::Image* firstValid (std::initializer_list<const juce::Image*> images)
{
    for (auto* image : images)
        if (image->isValid())
            return image;
    return nullptr;
}

// Angles are in radians, clockwise from the top, as JUCE uses them for rotary sliders and centred
// arcs. start and end bound the travel, and angle is the current position between them.
struct KnobGeometry
{
    float cx, cy, radius, start, end, angle;

    // Angle 0 gives the point straight above the centre and a quarter turn the point to its right.
    // The cosine is subtracted because y grows downwards.
    juce::Point<float> at (float q, float a) const { return { cx + q * std::sin (a), cy - q * std::cos (a) }; }

    juce::Path arc (float q, float from, float to) const
    {
        juce::Path p;
        p.addCentredArc (cx, cy, q, q, 0.0f, from, to, true);
        return p;
    }
};

void drawValueRing (juce::Graphics& g, const KnobGeometry& k, float sliderPos, const KnobColours& colours)
{
    const auto R = k.radius;
    // The ring gets no thinner than 3.5 pixels: a radius of 40 would give 2.7 and is raised, while
    // a radius of 60 gives about 4.1.
    const auto t = juce::jmax (0.068f * R, 3.5f);
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle rounded = juce::PathStrokeType::rounded;

    g.setColour (juce::Colour (0xdd10141a));
    // The strokes share one centre line and go from back to front: the dark groove over the whole
    // travel, then the glow, then the thinner coloured arc. Another order would cover the arc.
    g.strokePath (k.arc (0.8f * R, k.start, k.end), juce::PathStrokeType (t + 1.4f, curved, rounded));

    // Close to zero the arc would be little more than its two rounded ends, which would look like
    // a value already set.
    if (sliderPos > 0.002f)
    {
        const auto value = k.arc (0.8f * R, k.start, k.angle);
        g.setColour (colours.glow);
        g.strokePath (value, juce::PathStrokeType (t + 3.2f, curved, rounded));
        g.setGradientFill (juce::ColourGradient (colours.arcStart, k.cx - 0.8f * R, k.cy + 0.8f * R, colours.arcEnd,
                                                 k.cx + 0.8f * R, k.cy - 0.8f * R, false));
        g.strokePath (value, juce::PathStrokeType (t, curved, rounded));
    }

    g.setColour (juce::Colour (0x26ffffff));
    g.strokePath (k.arc (0.91f * R, k.start, k.end), juce::PathStrokeType (0.8f));

    for (int i = 0; i <= 14; ++i)
    {
        const auto f = (float) i / 14.0f;
        const auto a = k.start + f * (k.end - k.start);
        const bool major = i == 0 || i == 7 || i == 14;
        // The small allowance lights a tick that rounding leaves just out of reach. At 0.5, ticks
        // 0 to 7 are lit, the middle one included.
        g.setColour (sliderPos + 0.005f >= f ? colours.litTick : juce::Colour (0x668a99ad));
        g.drawLine ({ k.at (0.88f * R, a), k.at ((major ? 0.96f : 0.935f) * R, a) }, major ? 2.2f : 1.4f);
    }
}

// Draws eleven numbered positions instead of a value arc. With an offset of 0 they read 1 to 11,
// and a positive offset shifts the numbers and changes the highlight colour.
void drawAlgoRing (juce::Graphics& g, const KnobGeometry& k, float sliderPos, int numberOffset)
{
    const auto R = k.radius;
    const auto selectedColour = numberOffset > 0 ? juce::Colour (0xff22d3ee) : brightGoldColour;
    g.setFont (makeBoldFont (12.5f));
    for (int i = 0; i <= 10; ++i)
    {
        const auto f = (float) i / 10.0f;
        const auto a = k.start + f * (k.end - k.start);
        // Positions are 0.1 apart and the tolerance is less than half of that, so two can never be
        // selected together. At 0.3 the fourth number lights up; at 0.25 none does.
        const bool selected = std::abs (f - sliderPos) < 0.045f;

        g.setColour (selected ? selectedColour : juce::Colour (0xaa8a99ad));
        g.drawLine ({ k.at (0.87f * R, a), k.at (0.96f * R, a) }, selected ? 3.2f : 1.8f);

        const auto p = k.at (0.77f * R, a);
        const auto number = juce::String (numberOffset + i + 1);
        // The dark copy, one pixel right and down, is drawn first to keep the number readable over
        // the knob.
        g.setColour (juce::Colour (0xee000000));
        g.drawText (number, juce::Rectangle<int> ((int) (p.x - 10.0f), (int) (p.y - 7.0f), 22, 16), juce::Justification::centred, true);
        g.setColour (selected ? selectedColour : juce::Colours::white);
        g.drawText (number, juce::Rectangle<int> ((int) (p.x - 11.0f), (int) (p.y - 8.0f), 22, 16), juce::Justification::centred, true);
    }
}

void drawImageBody (juce::Graphics& g, const juce::Image& image, const KnobGeometry& k, float r, float sliderPos,
                    float rotation)
{
    // Images are drawn with the current opacity, which a translucent ring colour may have left
    // below 1.
    g.setOpacity (1.0f);
    const int w = image.getWidth(), h = image.getHeight();
    // An image more than twice as tall as wide is a strip of square frames, one below the other,
    // and rotation is not used for it. A 64 by 1984 strip has 31 frames; at 0.5 it shows frame 15,
    // read from y = 960. The limit keeps positions outside 0 to 1 within the strip.
    if (h > 2 * w)
    {
        const int frames = h / w;
        const int frame = juce::jlimit (0, frames - 1, (int) std::round ((float) (frames - 1) * sliderPos));
        g.drawImage (image, juce::roundToInt (k.cx - r), juce::roundToInt (k.cy - r), juce::roundToInt (2.0f * r),
                     juce::roundToInt (2.0f * r), 0, frame * w, w, w);
        return;
    }
    // The order matters: the image's centre goes to the origin, then it is scaled to a diameter of
    // 2r and turned about that centre, and last it moves to the knob. Turning it before the move
    // home would otherwise swing it around the wrong point.
    const auto transform = juce::AffineTransform::translation (-0.5f * (float) w, -0.5f * (float) h)
                               .scaled (2.0f * r / (float) w, 2.0f * r / (float) h)
                               .rotated (rotation)
                               .translated (k.cx, k.cy);
    g.drawImageTransformed (image, transform);
}

void drawVectorBody (juce::Graphics& g, const KnobGeometry& k, float r)
{
    const auto cx = k.cx, cy = k.cy;
    g.setColour (juce::Colour (0x44000000));
    g.fillEllipse (cx - r + 2.0f, cy - r + 3.5f, 2.0f * r, 2.0f * r);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe5c158), cx - 0.4f * r, cy - 0.4f * r,
                                             juce::Colour (0xff7a5c14), cx + 0.6f * r, cy + 0.6f * r, false));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xff121820));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 2.0f);

    // The pointer is built around the origin, pointing up with its tip 3 pixels inside the rim, so
    // that one rotation about the origin sets it to the knob's angle.
    juce::Path pointer;
    pointer.addRoundedRectangle (-2.2f, 3.0f - r, 4.4f, 0.54f * r, 1.5f);
    g.fillPath (pointer, juce::AffineTransform::rotation (k.angle).translated (cx, cy));
}

void drawAuxBody (juce::Graphics& g, const KnobGeometry& k, float r)
{
    const auto cx = k.cx, cy = k.cy;
    g.setColour (juce::Colour (0x66000000));
    g.fillEllipse (cx - r + 1.5f, cy - r + 3.0f, 2.0f * r, 2.0f * r);
    g.setColour (juce::Colour (0xff14181f));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    for (int i = 0; i < 18; ++i)
    {
        // Eighteen steps of 20 degrees make a full turn. Starting from the knob's angle makes the
        // grip marks turn with it.
        const auto a = k.angle + (float) i * 0.34906587f;
        g.setColour (i % 2 == 0 ? juce::Colour (0x88d4af37) : juce::Colour (0xff0a0d12));
        g.drawLine ({ k.at (0.78f * r, a), k.at (0.97f * r, a) }, 1.5f);
    }

    g.setColour (goldColour);
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.4f);

    // The cap ends at 0.75r and the grip marks begin at 0.78r, so a larger cap would cover their
    // inner ends.
    const auto c = 0.75f * r;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffe885), cx - 0.45f * c, cy - 0.45f * c,
                                             juce::Colour (0xff7d5a10), cx + 0.65f * c, cy + 0.65f * c, false));
    g.fillEllipse (cx - c, cy - c, 2.0f * c, 2.0f * c);
    g.setColour (juce::Colour (0x99fff8d6));
    g.drawEllipse (cx - c + 1.0f, cy - c + 1.0f, 2.0f * (c - 1.0f), 2.0f * (c - 1.0f), 1.0f);

    const auto toKnob = juce::AffineTransform::rotation (k.angle).translated (cx, cy);
    juce::Path slot, pointer;
    // The pointer is narrower and shorter than the slot and is filled after it, leaving a dark
    // edge around it.
    slot.addRoundedRectangle (-2.5f, 2.0f - c, 5.0f, 1.1f * c, 2.0f);
    pointer.addRoundedRectangle (-1.4f, 3.0f - c, 2.8f, 0.52f * c, 1.2f);
    g.setColour (juce::Colour (0xff161a22));
    g.fillPath (slot, toKnob);
    g.setColour (hoverYellowColour);
    g.fillPath (pointer, toKnob);
}
} // namespace

void VesmerWhiteBlueLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Everything the knob's drawing reads.
    PictureKey key;
    // An input that drawKnob starts to read must be added here too, or two different pictures
    // would share one key. The property defaults have to match those in drawKnob for the same
    // reason.
    key.add (x).add (y).add (width).add (height).add (sliderPos).add (rotaryStartAngle).add (rotaryEndAngle);
    key.add ((std::uint64_t) slider.getProperties().getWithDefault ("knobRole", "main").toString().hashCode64());
    key.add ((int) slider.getProperties().getWithDefault ("algoNumberOffset", 0));
    // Images enter by the address of their pixel data, so a replaced image changes the key without
    // its pixels being read.
    for (auto* image : { &mainKnobImage, &filterKnobImage, &duckingKnobImage, &algoKnobImage })
        key.add (image->getPixelData());
    // The lambda holds references to this call's arguments, so it is valid only until this method
    // returns.
    PictureCanvas::paintChild (g, slider, key.value, [&] (juce::Graphics& target)
    { drawKnob (target, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider); });
}

void VesmerWhiteBlueLookAndFeel::drawKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const auto role = slider.getProperties().getWithDefault ("knobRole", "main").toString();
    // Leaves a 2 pixel margin on each side. The radius follows the shorter side, so the knob stays
    // round and centred in a rectangle.
    const auto w = (float) juce::jmax (width - 4, 0), h = (float) juce::jmax (height - 4, 0);
    const KnobGeometry k { (float) x + 2.0f + 0.5f * w, (float) y + 2.0f + 0.5f * h, 0.5f * juce::jmin (w, h),
                           rotaryStartAngle, rotaryEndAngle,
                           rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle) };

    float r = 0.0f;
    if (role == "algo")
    {
        // The ring comes first and the body over it. At a radius of 50 the body here reaches 33,
        // clear of the numbers centred at 38.5; the other knobs reach 34, inside their value ring
        // at 40.
        drawAlgoRing (g, k, sliderPos, (int) slider.getProperties().getWithDefault ("algoNumberOffset", 0));
        r = 0.66f * k.radius;
    }
    else
    {
        drawValueRing (g, k, sliderPos, knobColoursFor (role));
        r = 0.68f * k.radius;
    }

    // This role has a drawn body in all cases, so it leaves before an image is chosen.
    if (role == "aux")
    {
        drawAuxBody (g, k, r);
        return;
    }

    // Each role tries its own image first and then falls back towards the main one; null leads to
    // the vector body below.
    const juce::Image* image = nullptr;
    if (role == "algo")
        image = firstValid ({ &algoKnobImage, &mainKnobImage });
    else if (role == "ducking")
        image = firstValid ({ &duckingKnobImage, &filterKnobImage, &mainKnobImage });
    else if (role == "filter")
        image = firstValid ({ &filterKnobImage, &mainKnobImage });
    else
        image = firstValid ({ &mainKnobImage });

    if (image == nullptr)
    {
        drawVectorBody (g, k, r);
        return;
    }

    // The algorithm knob's image turns by its share of the ring only, so its pointer sits between
    // the numbers rather than over them.
    const auto rotation = role == "algo" ? (rotaryEndAngle - rotaryStartAngle) * (sliderPos - 0.045f) * 0.935f : k.angle;
    // For the algorithm knob with a travel of 5 radians, sliderPos 0.5 gives 5 * 0.455 * 0.935,
    // about 2.13 radians from the image's own position. The start angle is not added, unlike in
    // k.angle for the other knobs.
    drawImageBody (g, *image, k, r, sliderPos, rotation);
}

//==============================================================================
// Linear sliders: the preamp fader and the three-position character switch

void VesmerWhiteBlueLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                                   float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);

    // The position arguments JUCE passes are left unnamed; both branches work out the cap's place
    // from the slider's value.
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    const auto cy = fy + fh * 0.5f;
    const auto stretch = juce::RectanglePlacement::stretchToFit;

    if (slider.getProperties().getWithDefault ("sliderRole", "preamp").toString() == "3pos")
    {
        if (threePosSliderTrackImage.isValid())
            g.drawImage (threePosSliderTrackImage, { fx, fy, fw, fh }, stretch);
        else
        {
            const juce::Rectangle<float> track (fx, cy - 5.0f, fw, 10.0f);
            g.setColour (juce::Colour (0xff161c24));
            g.fillRoundedRectangle (track, 5.0f);
            g.setColour (goldColour);
            g.drawRoundedRectangle (track, 5.0f, 1.2f);
        }

        // The stops are fractions of the track's width for the values 1, 2 and 3, and they are not
        // evenly spaced, so the cap is placed between neighbouring stops. A value of 2.5 gives t =
        // 1.5 and 0.499 + 0.3725 * 0.5, about 0.685 of the width.
        static constexpr float stops[] = { 0.1205f, 0.499f, 0.8715f };
        const auto t = (float) juce::jlimit (1.0, 3.0, slider.getValue()) - 1.0f;
        const int i = juce::jlimit (0, 2, (int) std::floor (t));
        // At value 3, i is already 2; holding j at 2 keeps the index inside the array and the cap
        // on the last stop.
        const int j = juce::jmin (i + 1, 2);
        const auto capX = fx + fw * (stops[i] + (stops[j] - stops[i]) * (t - (float) i));
        // The cap sits lower when the track is an image than on the drawn track, where it is
        // centred. This depends on the track image alone, whichever cap is used.
        const auto capY = fy + fh * (threePosSliderTrackImage.isValid() ? 0.782f : 0.5f);

        if (threePosSliderCapImage.isValid())
            g.drawImage (threePosSliderCapImage, { capX - 24.0f, capY - 13.0f, 48.0f, 26.0f }, stretch);
        else
        {
            g.setColour (juce::Colour (0x88000000));
            g.fillRoundedRectangle (capX - 19.0f, capY - 10.0f, 40.0f, 24.0f, 4.5f);
            const juce::Rectangle<float> cap (capX - 20.0f, capY - 12.0f, 40.0f, 24.0f);
            g.setColour (juce::Colour (0xffe5c158));
            g.fillRoundedRectangle (cap, 4.5f);
            g.setColour (juce::Colour (0xff121820));
            g.drawRoundedRectangle (cap, 4.5f, 1.8f);
        }
        return;
    }

    const juce::Rectangle<float> track (fx, cy - 5.25f, fw, 10.5f);
    if (preampSliderTrackImage.isValid())
        g.drawImage (preampSliderTrackImage, track, stretch);
    else
    {
        g.setColour (darkPanelColour);
        g.fillRoundedRectangle (track, 4.5f);
        g.setColour (juce::Colour (0xffc59b27));
        g.drawRoundedRectangle (track, 4.5f, 1.3f);
    }

    // The conversion goes through the slider's own range and skew, so the cap follows a non-linear
    // scale correctly.
    const auto p = (float) slider.valueToProportionOfLength (slider.getValue());
    // The cap's centre travels from 17 pixels inside the left end to 17 inside the right, and 18
    // is half its width. On a 200 pixel slider the middle gives left = 17 + 83 - 18 = 82, a centre
    // of 100. The minimum of 1 keeps the travel positive on very narrow sliders.
    const auto left = fx + 17.0f + (float) juce::jmax (width - 34, 1) * p - 18.0f;
    const auto top = cy - 11.0f;
    if (preampSliderCapImage.isValid())
    {
        g.drawImage (preampSliderCapImage, { left, top, 36.0f, 22.0f }, stretch);
        return;
    }

    // Without a cap image the cap is built from back to front: shadow, body, outline, then the
    // character in the outline's gold.
    g.setColour (juce::Colour (0x88000000));
    g.fillRoundedRectangle (left + 1.0f, top + 2.0f, 36.0f, 22.0f, 4.0f);
    g.setColour (juce::Colour (0xff1a1e26));
    g.fillRoundedRectangle (left, top, 36.0f, 22.0f, 4.0f);
    g.setColour (goldColour);
    g.drawRoundedRectangle (left, top, 36.0f, 22.0f, 4.0f, 1.3f);
    g.setFont (makeBoldFont (14.5f));
    g.drawText (juce::String::charToString (0x03d9),
                juce::Rectangle<int> (juce::roundToInt (left), juce::roundToInt (top), 36, 22),
                juce::Justification::centred, false);
}
