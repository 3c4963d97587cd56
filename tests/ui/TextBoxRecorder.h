#pragma once

// A graphics context that paints like JUCE's software renderer and notes, for every glyph drawn,
// where its ink lands and which text box it belongs to, so that a test can find text outside its
// box and texts over each other in whatever the widgets and the editor paint.
//
// The box of a text is the area its drawing asks clipRegionIntersects about just before the
// glyphs: JUCE's drawText and drawFittedText do so, and so do the plug-in's own text helpers. The
// glyphs that follow belong to that box until the next such question or until the state that was
// current is restored; glyphs drawn with no box at all are kept as boxes without an area.
//
// This is the only test code that depends on the JUCE version: JUCE 8 draws glyphs in runs, gives
// outlines per metrics kind and adds a few drawing calls to the context interface.

#include "Fonts.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <vector>

namespace texttest
{
struct TextBox
{
    juce::String scene;                         // what was being painted (set by the test)
    bool hasArea = false;
    juce::Rectangle<float> area;                // the box, in image pixels
    juce::Rectangle<float> visibleArea;         // the box within the clip region at the time
    std::vector<int> glyphs;                    // glyph numbers, in drawing order
    std::vector<juce::Rectangle<float>> ink;    // ink bounds of each glyph (empty for spaces)
    juce::Rectangle<float> inkBounds;           // union of the glyphs' ink
};

class TextBoxRecorder : public juce::LowLevelGraphicsContext
{
public:
    explicit TextBoxRecorder (const juce::Image& image) : inner (image) {}

    std::vector<TextBox> boxes;
    juce::String scene;

    bool isVectorDevice() const override { return false; }

    void setOrigin (juce::Point<int> origin) override
    {
        inner.setOrigin (origin);
        top().transform = juce::AffineTransform::translation (origin.toFloat()).followedBy (top().transform);
    }

    void addTransform (const juce::AffineTransform& t) override
    {
        inner.addTransform (t);
        top().transform = t.followedBy (top().transform);
    }

#if JUCE_MAJOR_VERSION >= 8
    float getPhysicalPixelScaleFactor() const override { return inner.getPhysicalPixelScaleFactor(); }
    uint64_t getFrameId() const override { return inner.getFrameId(); }
#else
    float getPhysicalPixelScaleFactor() override { return inner.getPhysicalPixelScaleFactor(); }
#endif

    bool clipToRectangle (const juce::Rectangle<int>& r) override { return inner.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return inner.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { inner.excludeClipRectangle (r); }
    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.clipToPath (p, t); }
    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { inner.clipToImageAlpha (i, t); }

    bool clipRegionIntersects (const juce::Rectangle<int>& r) override
    {
        const auto result = inner.clipRegionIntersects (r);
        top().pendingArea = toImage (r.toFloat());
        top().pendingVisible = toImage (inner.getClipBounds().toFloat()).getIntersection (top().pendingArea);
        top().hasPending = true;
        top().currentBox = -1;
        return result;
    }

    juce::Rectangle<int> getClipBounds() const override { return inner.getClipBounds(); }
    bool isClipEmpty() const override { return inner.isClipEmpty(); }

    void saveState() override
    {
        inner.saveState();
        stack.push_back (top());
    }

    void restoreState() override
    {
        inner.restoreState();
        if (stack.size() > 1)
            stack.pop_back();
        top().currentBox = -1; // a box ends with the state it was drawn in
        top().hasPending = false;
    }

    void beginTransparencyLayer (float opacity) override
    {
        inner.beginTransparencyLayer (opacity);
        stack.push_back (top());
    }

    void endTransparencyLayer() override
    {
        inner.endTransparencyLayer();
        if (stack.size() > 1)
            stack.pop_back();
        top().currentBox = -1;
        top().hasPending = false;
    }

    void setFill (const juce::FillType& f) override { inner.setFill (f); }
    void setOpacity (float o) override { inner.setOpacity (o); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { inner.setInterpolationQuality (q); }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override { inner.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { inner.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { inner.fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { inner.fillPath (p, t); }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { inner.drawImage (i, t); }
    void drawLine (const juce::Line<float>& l) override { inner.drawLine (l); }

    void setFont (const juce::Font& f) override
    {
        inner.setFont (f);
        top().font = f;
    }
    const juce::Font& getFont() override { return inner.getFont(); }

#if JUCE_MAJOR_VERSION >= 8
    void drawRect (const juce::Rectangle<float>& r, float t) override { inner.drawRect (r, t); }
    void strokePath (const juce::Path& p, const juce::PathStrokeType& s, const juce::AffineTransform& t) override { inner.strokePath (p, s, t); }
    void drawLineWithThickness (const juce::Line<float>& l, float t) override { inner.drawLineWithThickness (l, t); }
    void drawRoundedRectangle (const juce::Rectangle<float>& r, float c, float t) override { inner.drawRoundedRectangle (r, c, t); }
    void fillRoundedRectangle (const juce::Rectangle<float>& r, float c) override { inner.fillRoundedRectangle (r, c); }
    void drawEllipse (const juce::Rectangle<float>& r, float t) override { inner.drawEllipse (r, t); }
    void fillEllipse (const juce::Rectangle<float>& r) override { inner.fillEllipse (r); }

    void drawGlyphs (juce::Span<const uint16_t> glyphs, juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& t) override
    {
        inner.drawGlyphs (glyphs, positions, t);
        for (size_t i = 0; i < glyphs.size(); ++i)
            note (glyphs[i], juce::AffineTransform::translation (positions[i]).followedBy (t));
    }
#else
    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        inner.drawGlyph (glyph, t);
        note (glyph, t);
    }
#endif

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::Font font = makeFont (12.0f); // replaced by the first setFont
        bool hasPending = false;
        juce::Rectangle<float> pendingArea, pendingVisible;
        int currentBox = -1;
    };

    State& top() { return stack.back(); }
    juce::Rectangle<float> toImage (juce::Rectangle<float> r) const { return r.transformedBy (stack.back().transform); }

    void note (int glyph, const juce::AffineTransform& t)
    {
        auto& state = top();
        if (state.currentBox < 0)
        {
            TextBox box;
            box.scene = scene;
            box.hasArea = state.hasPending;
            box.area = state.pendingArea;
            box.visibleArea = state.pendingVisible;
            boxes.push_back (box);
            state.currentBox = (int) boxes.size() - 1;
            state.hasPending = false;
        }

        juce::Path outline;
        if (auto typeface = state.font.getTypefacePtr())
        {
#if JUCE_MAJOR_VERSION >= 8
            typeface->getOutlineForGlyph (state.font.getMetricsKind(), glyph, outline);
#else
            typeface->getOutlineForGlyph (glyph, outline);
#endif
        }
        const auto height = state.font.getHeight();
        const auto full = juce::AffineTransform::scale (height * state.font.getHorizontalScale(), height)
                              .followedBy (t)
                              .followedBy (state.transform);
        const auto ink = outline.isEmpty() ? juce::Rectangle<float>() : outline.getBoundsTransformed (full);

        auto& box = boxes[(size_t) state.currentBox];
        box.glyphs.push_back (glyph);
        box.ink.push_back (ink);
        if (! ink.isEmpty())
            box.inkBounds = box.inkBounds.isEmpty() ? ink : box.inkBounds.getUnion (ink);
    }

    juce::LowLevelGraphicsSoftwareRenderer inner;
    std::vector<State> stack { State {} };
};

// Paints with a drawing function into an image at a scale through a recorder and returns what it
// recorded; the image is kept for a snapshot.
struct Recording
{
    juce::Image image;
    std::vector<TextBox> boxes;
};

template <typename Paint>
Recording record (int width, int height, float scale, const juce::String& scene, Paint&& paint)
{
    Recording result;
    result.image = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) width * scale)),
                                juce::jmax (1, juce::roundToInt ((float) height * scale)), true, juce::SoftwareImageType());
    TextBoxRecorder recorder (result.image);
    recorder.scene = scene;
    {
        juce::Graphics g (recorder);
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
    }
    result.boxes = std::move (recorder.boxes);
    return result;
}

// ------------------------------------------------------------------------------------------------
// Findings

// Is one box the other's drop shadow: the same glyphs, every one moved by the same small offset?
inline bool isShadowPair (const TextBox& a, const TextBox& b, float scale)
{
    if (a.glyphs != b.glyphs || a.ink.size() != b.ink.size())
        return false;
    bool first = true;
    juce::Point<float> offset;
    for (size_t i = 0; i < a.ink.size(); ++i)
    {
        if (a.ink[i].isEmpty() != b.ink[i].isEmpty())
            return false;
        if (a.ink[i].isEmpty())
            continue;
        const auto d = b.ink[i].getPosition() - a.ink[i].getPosition();
        if (first)
            offset = d;
        first = false;
        if (d.getDistanceFrom (offset) > 0.1f * scale)
            return false;
    }
    return std::abs (offset.x) <= 1.6f * scale && std::abs (offset.y) <= 1.6f * scale;
}

inline juce::String describe (const TextBox& box, float scale)
{
    const auto r = [scale] (juce::Rectangle<float> x)
    {
        x = x / scale;
        return "(" + juce::String (x.getX(), 1) + ", " + juce::String (x.getY(), 1) + ", " + juce::String (x.getWidth(), 1)
               + " x " + juce::String (x.getHeight(), 1) + ")";
    };
    juce::String s;
    s << box.scene << ": " << (int) box.glyphs.size() << " glyphs, ink " << r (box.inkBounds);
    s << (box.hasArea ? ", box " + r (box.area) : juce::String (", no box"));
    if (box.hasArea && box.visibleArea != box.area)
        s << ", visible " << r (box.visibleArea);
    return s;
}

// Texts whose ink leaves their box (or the part of it inside the clip region) by more than
// `tolerance` design units, and glyphs drawn with no box.
inline std::vector<juce::String> textsOutsideTheirBoxes (const std::vector<TextBox>& boxes, float scale, float tolerance = 0.5f)
{
    std::vector<juce::String> found;
    for (const auto& box : boxes)
    {
        if (box.inkBounds.isEmpty())
            continue;
        if (! box.hasArea)
        {
            found.push_back ("unboxed text, " + describe (box, scale));
            continue;
        }
        if (! box.visibleArea.expanded (tolerance * scale).contains (box.inkBounds))
            found.push_back ("outside its box, " + describe (box, scale));
    }
    return found;
}

// Pairs of texts of the same scene whose glyphs overlap by more than `tolerance` design units both
// ways (a drop shadow and its text excepted).
inline std::vector<juce::String> overlappingTexts (const std::vector<TextBox>& boxes, float scale, float tolerance = 0.5f)
{
    std::vector<juce::String> found;
    const auto overlap = [&] (juce::Rectangle<float> a, juce::Rectangle<float> b)
    {
        const auto i = a.getIntersection (b);
        return i.getWidth() > tolerance * scale && i.getHeight() > tolerance * scale;
    };
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
        {
            const auto& a = boxes[i];
            const auto& b = boxes[j];
            if (a.scene != b.scene || ! overlap (a.inkBounds, b.inkBounds) || isShadowPair (a, b, scale))
                continue;
            bool hit = false;
            for (const auto& x : a.ink)
                for (const auto& y : b.ink)
                    hit = hit || (! x.isEmpty() && ! y.isEmpty() && overlap (x, y));
            if (hit)
                found.push_back ("overlap: " + describe (a, scale) + "  WITH  " + describe (b, scale));
        }
    return found;
}
} // namespace texttest
