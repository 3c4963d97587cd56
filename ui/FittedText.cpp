/*
 * Breaks a text into lines that fit a box and keeps finished layouts for repeated drawing. Drawing
 * goes through a cache keyed by text, font, box size and limits; a miss runs the layout, which
 * splits the text into paragraphs of measured words, wraps them greedily and then chooses font
 * height, horizontal scale and line breaks. Widths stay in the caller's font throughout: a smaller
 * font or a tighter squeeze is expressed as a wider wrapping limit. Glyphs are set at the very
 * end, relative to the box corner, so a layout can be reused at another position.
 */
#include "FittedText.h"

#include "Fonts.h"
#include "Palette.h"

#include <algorithm>
#include <bit>
#include <list>
#include <memory>
#include <vector>

namespace
{
// Below this height a text is not spread over more lines (JUCE's own fitting stops there too).
constexpr float smallestWrappedFontHeight = 8.0f;
// Appended as one character, so its width is measured once and reserved as a whole when a line is
// cut.
constexpr juce::juce_wchar ellipsisCharacter = 0x2026;

// Widths are measured once, in the caller's font; a line at font height h and horizontal scale s
// is then (h / font height) * s times as wide. Lines are rebuilt by joining words with one space.
struct Measure
{
    // Measures the space and the ellipsis up front, because the wrapping and cutting sums below
    // use them again and again.
    explicit Measure (const juce::Font& f)
        : font (f), space (measureTextWidth (f, " ")), ellipsis (measureTextWidth (f, juce::String::charToString (ellipsisCharacter)))
    {
        // A font that reports no width for a lone space would let words join at no cost; a quarter
        // of the height stands in, for example 4 for a font 16 high.
        if (space <= 0.0f)
            space = 0.25f * f.getHeight();
    }

    float width (const juce::String& text) const { return measureTextWidth (font, text); }

    // The caller's font at its original height and scale; every width in Word and Line refers to
    // it, so widths from different trials can be compared directly.
    juce::Font font;
    float space, ellipsis;
};

// A word with its width kept beside it, so the repeated wrapping trials add up numbers instead of
// setting glyphs again.
struct Word
{
    juce::String text;
    float width = 0.0f;
};

using Paragraph = std::vector<Word>;

// One wrapped line. Its words stay separate, so that the ellipsis code can drop them from the end
// one at a time.
struct Line
{
    juce::StringArray pieces;
    float width = 0.0f; // in the measuring font, pieces joined by single spaces
    // Index of the source paragraph; balance() counts a paragraph's lines by it.
    int paragraph = 0;
};

// Turns all line break styles into "\n" first. The trim removes breaks at both ends, while an
// empty line in the middle survives as a paragraph without words.
std::vector<Paragraph> splitIntoParagraphs (const juce::String& text, const Measure& measure)
{
    const auto normalised = text.replace ("\r\n", "\n").replaceCharacter ('\r', '\n').trim();
    std::vector<Paragraph> paragraphs;
    for (const auto& paragraphText : juce::StringArray::fromTokens (normalised, "\n", {}))
    {
        Paragraph words;
        // Runs of spaces and tabs give empty tokens, which are skipped, so they collapse to the
        // single space used when lines are joined. Other space characters are not separators and
        // stay inside their word.
        for (const auto& word : juce::StringArray::fromTokens (paragraphText, " \t", {}))
            if (word.isNotEmpty())
                words.push_back ({ word, measure.width (word) });
        paragraphs.push_back (std::move (words));
    }
    return paragraphs;
}

// The longest start of a word (at least one character) that is at most `limit` wide.
int fittingPrefixLength (const juce::String& word, float wordWidth, float limit, const Measure& measure)
{
    // Needs a word of at least two characters, which both callers check: the result lies between 1
    // and length - 1, so something is left over and the caller's loop moves forward.
    const int length = word.length();
    // First guess by proportion, corrected by measuring: 10 characters 100 wide with a limit of 45
    // start at 4, then the loops step down or up to the real boundary. This takes far fewer
    // measurements than trying each length from 1.
    int take = juce::jlimit (1, length - 1, (int) ((float) length * limit / wordWidth));
    while (take > 1 && measure.width (word.substring (0, take)) > limit)
        --take;
    while (take + 1 < length && measure.width (word.substring (0, take + 1)) <= limit)
        ++take;
    return take;
}

// Greedy wrapping of one paragraph at `limit` (in the measuring font); an empty paragraph is one
// empty line.
void wrapParagraph (const Paragraph& words, int paragraphIndex, float limit, const Measure& measure,
                    std::vector<Line>& lines)
{
    Line current;
    current.paragraph = paragraphIndex;
    for (const auto& word : words)
    {
        if (! current.pieces.isEmpty())
        {
            // With a space of 5 and a limit of 100, words of 40 and 50 make 95 and share a line; a
            // third of 30 would make 130 and starts the next one.
            const auto grown = current.width + measure.space + word.width;
            if (grown <= limit)
            {
                current.pieces.add (word.text);
                current.width = grown; // the same sum as tested, so wrapping at a line's width keeps it whole
                continue;
            }
            // The width is not reset here: with no pieces it is not read, and it is set again once
            // the word is placed.
            lines.push_back (current);
            current.pieces.clear();
        }

        auto rest = word.text;
        auto restWidth = word.width;
        // A word wider than a whole line is cut into full-width heads, each a line of its own. The
        // remainder becomes the start of the current line, so following words can still join it. A
        // single character is kept even when it is wider than the limit, otherwise the loop could
        // not end.
        while (restWidth > limit && rest.length() > 1)
        {
            const auto take = fittingPrefixLength (rest, restWidth, limit, measure);
            const auto head = rest.substring (0, take);
            lines.push_back ({ juce::StringArray (head), measure.width (head), paragraphIndex });
            rest = rest.substring (take);
            restWidth = measure.width (rest);
        }
        current.pieces.add (rest);
        current.width = restWidth;
    }
    // Pushes the last line, which is also the one empty line of a paragraph without words.
    lines.push_back (current);
}

std::vector<Line> wrapAll (const std::vector<Paragraph>& paragraphs, float limit, const Measure& measure)
{
    std::vector<Line> lines;
    for (size_t i = 0; i < paragraphs.size(); ++i)
        wrapParagraph (paragraphs[i], (int) i, limit, measure, lines);
    return lines;
}

// Each paragraph that takes several lines is wrapped again at the narrowest width that keeps its
// number of lines.
std::vector<Line> balance (const std::vector<Paragraph>& paragraphs, const std::vector<Line>& lines, float limit,
                           const Measure& measure)
{
    std::vector<Line> result;
    for (size_t i = 0; i < paragraphs.size(); ++i)
    {
        // The number of lines to keep, taken from the wrapping that the caller has already
        // accepted.
        const auto count = std::count_if (lines.begin(), lines.end(), [i] (const Line& l) { return l.paragraph == (int) i; });
        float widest = 0.0f, total = 0.0f;
        for (const auto& word : paragraphs[i])
        {
            widest = std::max (widest, word.width);
            total += word.width + measure.space;
        }

        auto narrowest = limit;
        // A single line has nothing to even out, and a paragraph with a word broken inside is
        // wrapped at the given limit again.
        if (count > 1 && widest <= limit)
        {
            const auto linesAt = [&] (float width)
            {
                std::vector<Line> trial;
                wrapParagraph (paragraphs[i], (int) i, width, measure, trial);
                return (long) trial.size();
            };
            // No width below this can work: count lines must hold all words and the spaces between
            // them, and the widest word must fit whole. Words of 40, 50 and 30 with spaces of 5 on
            // two lines give 135 / 2 - 5 = 62.5.
            auto lo = std::max (widest, total / (float) count - measure.space);
            auto hi = limit;
            // If the lower bound already keeps the line count, it is the answer and the search
            // below is skipped.
            if (lo < hi && linesAt (lo) <= count)
                hi = lo;
            // Bisection in which hi keeps the line count and lo does not. In the example above
            // with a limit of 100 it closes in on 85, turning lines of 95 and 30 into 40 and 85.
            // Twelve halvings leave 1/4096 of the starting range.
            for (int step = 0; step < 12 && lo < hi; ++step)
            {
                const auto mid = 0.5f * (lo + hi);
                if (linesAt (mid) <= count)
                    hi = mid;
                else
                    lo = mid;
            }
            // Takes hi rather than the midpoint, because hi is the end known to keep the line
            // count.
            narrowest = hi;
        }
        wrapParagraph (paragraphs[i], (int) i, narrowest, measure, result);
    }
    return result;
}

// Cuts a line so that it and an ellipsis after it are at most `limit` wide (punctuation before
// the ellipsis goes too).
juce::String withEllipsis (const Line& line, float limit, const Measure& measure)
{
    // Whole words go first: with a limit of 100 and an ellipsis of 10, a line of 40 + 5 + 50 needs
    // 105, so the last word is dropped.
    auto pieces = line.pieces;
    auto width = line.width;
    while (pieces.size() > 1 && width + measure.ellipsis > limit)
    {
        width -= measure.space + measure.width (pieces[pieces.size() - 1]);
        pieces.remove (pieces.size() - 1);
    }

    auto text = pieces.joinIntoString (" ");
    // One word is left and still too wide, so it is cut by characters. The limit is held at 0 or
    // more for a box narrower than the ellipsis; at least one character then remains.
    if (measure.width (text) + measure.ellipsis > limit && text.length() > 1)
        text = text.substring (0, fittingPrefixLength (text, measure.width (text), juce::jmax (limit - measure.ellipsis, 0.0f), measure));
    return text.trimCharactersAtEnd (" .,;:") + juce::String::charToString (ellipsisCharacter);
}

float widestOf (const std::vector<Line>& lines)
{
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max (widest, line.width);
    return widest;
}
} // namespace

FittedText layoutFittedText (const juce::String& text, const juce::Font& font, float boxWidth, float boxHeight,
                             juce::Justification justification, int maxLines, float minimumHorizontalScale)
{
    FittedText result;
    // An unusable text, box or font gives an empty result, so the divisions by width and height
    // below have positive operands.
    if (text.trim().isEmpty() || boxWidth <= 0.0f || boxHeight <= 0.0f || font.getHeight() <= 0.0f)
        return result;

    const auto minScale = minimumHorizontalScale > 0.0f ? juce::jmin (minimumHorizontalScale, 1.0f)
                                                        : juce::Font::getDefaultMinimumHorizontalScaleFactor();
    const Measure measure (font);
    const auto paragraphs = splitIntoParagraphs (keepUnitsWithNumbers (text), measure);
    const auto baseHeight = font.getHeight();
    // A box 20 high allows 2 lines, one 52 high allows 6 before maxLines is applied. The outer
    // jmax keeps one line for a box lower than 8.
    const auto mostLines = juce::jmax (1, juce::jmin (maxLines, (int) (boxHeight / smallestWrappedFontHeight)));
    // One line keeps the font's own height even if the box is lower; more lines share the box, so
    // 52 over 4 lines allows 13 and a font of 11.2 is not shrunk.
    const auto heightFor = [&] (int lines) { return lines <= 1 ? baseHeight : juce::jmin (baseHeight, boxHeight / (float) lines); };

    std::vector<Line> lines;
    auto height = baseHeight;
    auto scale = 1.0f;
    bool cut = false, wrapped = false;

    // The huge limit yields one line per paragraph, which gives the unwrapped width. The text is
    // not blank here, so front() exists.
    const auto oneLine = wrapAll (paragraphs, 1.0e9f, measure);
    if (paragraphs.size() == 1 && oneLine.front().width * minScale <= boxWidth)
    {
        lines = oneLine;
        // A text 110 wide in a box of 100 gets a scale of about 0.91; a narrower one stays at 1,
        // as text is not stretched to fill the box.
        scale = juce::jmin (1.0f, boxWidth / juce::jmax (oneLine.front().width, 1.0e-6f));
    }
    else
    {
        bool found = false;
        // Starts at the paragraph count, since fewer lines cannot hold them. With more paragraphs
        // than mostLines the loop does not run and the squeezing below takes over.
        for (int n = (int) paragraphs.size(); n <= mostLines && ! found; ++n)
        {
            height = heightFor (n);
            // The limit is converted to the measuring font: a box of 130 with the font shrunk from
            // 16 to 13 holds what measures 160 at full size.
            lines = wrapAll (paragraphs, boxWidth * baseHeight / height, measure);
            found = (int) lines.size() <= n;
        }

        if (! found)
        {
            height = heightFor (mostLines);
            // Squeezing widens the limit in the same way: at scale 0.8 a box of 100 takes lines
            // measuring 125.
            const auto limitAt = [&] (float s) { return boxWidth * baseHeight / height / s; };
            lines = wrapAll (paragraphs, limitAt (minScale), measure);
            if ((int) lines.size() <= mostLines)
            {
                // Here lo stays at a scale known to fit, so wrapping at lo after the loop cannot
                // exceed mostLines.
                auto lo = minScale, hi = 1.0f; // the widest scale at which the lines still fit
                for (int step = 0; step < 12; ++step)
                {
                    const auto mid = 0.5f * (lo + hi);
                    if ((int) wrapAll (paragraphs, limitAt (mid), measure).size() <= mostLines)
                        lo = mid;
                    else
                        hi = mid;
                }
                lines = wrapAll (paragraphs, limitAt (lo), measure);
            }
            else
            {
                cut = true;
                // Drops the surplus lines, then marks the last remaining one with an ellipsis even
                // if it is short, because text after it is gone.
                lines.resize ((size_t) mostLines);
                auto& last = lines.back();
                last.pieces = juce::StringArray (withEllipsis (last, limitAt (minScale), measure));
                last.width = measure.width (last.pieces[0]);
            }
        }
        wrapped = ! cut;
    }

    // Cut text must not come through here: balance() wraps from the full paragraphs and would
    // bring the dropped words back.
    if (wrapped)
        lines = balance (paragraphs, lines, widestOf (lines), measure);
    // The final scale follows from the widest line after balancing, so lines that became narrower
    // are squeezed less or not at all. The one-line case has set its own scale above.
    if (lines.size() > 1 || wrapped || cut)
        scale = juce::jlimit (minScale, 1.0f, boxWidth * baseHeight / height / juce::jmax (widestOf (lines), 1.0e-6f));

    // Place the lines: each measured again as drawn, so the box holds them exactly.
    const auto drawFont = font.withHeight (height).withHorizontalScale (font.getHorizontalScale() * scale);
    const auto lineHeight = drawFont.getHeight();
    const auto blockHeight = lineHeight * (float) lines.size();
    // Becomes negative for a single line taller than the box, which then sticks out equally above
    // and below.
    auto top = (boxHeight - blockHeight) * 0.5f;
    if (justification.testFlags (juce::Justification::top))
        top = 0.0f;
    else if (justification.testFlags (juce::Justification::bottom))
        top = boxHeight - blockHeight;

    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto lineText = lines[i].pieces.joinIntoString (" ");
        result.lines.add (lineText);
        // All lines share one glyph arrangement, so start and count mark this line's glyphs for
        // the stretching and moving below.
        const auto start = result.glyphs.getNumGlyphs();
        result.glyphs.addLineOfText (drawFont, lineText, 0.0f, top + lineHeight * (float) i + drawFont.getAscent());
        const auto count = result.glyphs.getNumGlyphs() - start;
        // An empty line adds no glyphs to place, yet keeps its height in the block because top is
        // computed from i.
        if (count <= 0)
            continue;

        auto bounds = result.glyphs.getBoundingBox (start, count, true);
        // Corrects what the scaled estimate missed, since glyphs set at the final height and scale
        // need not be exactly proportional. It also squeezes a single character wider than the
        // box.
        if (bounds.getWidth() > boxWidth)
        {
            result.glyphs.stretchRangeOfGlyphs (start, count, boxWidth / bounds.getWidth());
            bounds = result.glyphs.getBoundingBox (start, count, true);
        }

        // Cancels the line's own left offset first, so that each justification starts from x = 0.
        auto dx = -bounds.getX();
        if (justification.testFlags (juce::Justification::horizontallyCentred))
            dx += (boxWidth - bounds.getWidth()) * 0.5f;
        else if (justification.testFlags (juce::Justification::right))
            dx += boxWidth - bounds.getWidth();
        result.glyphs.moveRangeOfGlyphs (start, count, dx, 0.0f);
    }

    result.fontHeight = height;
    result.horizontalScale = scale;
    result.isCut = cut;
    return result;
}

namespace
{
// The layouts drawn lately, most recent first. Message thread only; emptied at JUCE's shutdown.
class FittedTextCache : public juce::DeletedAtShutdown
{
public:
    // Clears the static instance pointer, which would otherwise be left pointing at the deleted
    // cache.
    ~FittedTextCache() override { clearSingletonInstance(); }

    // The returned reference belongs to the cache and holds until its entry is pushed out by later
    // calls, so use it at once and don't store it.
    const FittedText& get (const juce::String& text, const juce::Font& font, juce::Rectangle<int> area,
                           juce::Justification justification, int maxLines, float minimumHorizontalScale)
    {
        const auto hash = text.hash();
        for (auto it = entries.begin(); it != entries.end(); ++it)
        {
            // Cheap comparisons come first and the full text last; equal hashes alone do not prove
            // equal texts. The area's position is left out on purpose, as layouts are relative to
            // the corner.
            if (it->hash == hash && it->width == area.getWidth() && it->height == area.getHeight()
                && it->justification == justification.getFlags() && it->maxLines == maxLines
                && std::bit_cast<juce::uint32> (it->minimumScale) == std::bit_cast<juce::uint32> (minimumHorizontalScale) && it->font == font && it->text == text)
            {
                // Splicing relinks the list node without copying the entry and keeps the order by
                // last use.
                if (it != entries.begin())
                    entries.splice (entries.begin(), entries, it);
                return *entries.front().layout;
            }
        }

        // Removes the entry unused for longest before adding one, so the list never holds more
        // than 96.
        if (entries.size() >= capacity)
            entries.pop_back();
        entries.push_front ({ text, hash, font, area.getWidth(), area.getHeight(), justification.getFlags(), maxLines,
                              minimumHorizontalScale,
                              std::make_unique<FittedText> (layoutFittedText (text, font, (float) area.getWidth(),
                                                                              (float) area.getHeight(), justification,
                                                                              maxLines, minimumHorizontalScale)) });
        return *entries.front().layout;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (FittedTextCache)

private:
    struct Entry
    {
        juce::String text;
        size_t hash;
        juce::Font font;
        int width, height, justification, maxLines;
        float minimumScale;
        std::unique_ptr<FittedText> layout;
    };

    static constexpr size_t capacity = 96;
    std::list<Entry> entries;
};

JUCE_IMPLEMENT_SINGLETON (FittedTextCache)
} // namespace

void drawFittedLines (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                      juce::Justification justification, int maxLines, float minimumHorizontalScale)
{
    // Returning before the lookup keeps texts outside the clip region from pushing visible ones
    // out of the cache.
    if (text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    const auto& fitted = FittedTextCache::getInstance()->get (text, g.getCurrentFont(), area, justification, maxLines,
                                                              minimumHorizontalScale);
    // The colour comes from the context at this point, so one cached layout serves a text in
    // several colours.
    fitted.glyphs.draw (g, juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));
}
