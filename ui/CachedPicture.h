#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// A drawing kept as a picture at the pixel scale of the device it is shown on, so that showing it
// again copies pixels instead of drawing everything anew. The picture is drawn again when its key
// or the device's scale changes, or after invalidate().
//
// The picture is drawn with the device's own transform and copied back without resampling: it
// gives the very pixels that drawing directly would, provided its area starts at the device's
// origin (a canvas at its window's origin) and the drawing starts with an opaque fill (blending
// translucent drawing into a transparent picture and that onto the device would round
// differently). A picture that covers all its pixels is kept without alpha, so showing it is a
// plain copy. On a vector device, or for a picture too large to keep, it draws directly. Message
// thread only.
class CachedPicture
{
public:
    // Draws into g what `paint` draws inside `area` (both in g's coordinates): from the picture
    // when it is current, else after drawing the picture first.
    void draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
               const std::function<void (juce::Graphics&)>& paint);

    // The two halves of draw: makes the picture current for g (false when no picture can stand
    // for the drawing there: then draw directly), and shows it.
    bool update (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
                 const std::function<void (juce::Graphics&)>& paint);
    void show (juce::Graphics& g) const;

    void invalidate() noexcept { isCurrent = false; }

    // How often the picture was drawn anew (for tests and benchmarks).
    int getRedrawCount() const noexcept { return redrawCount; }

    // The picture's pixels in `area` (g's coordinates) when it is current at `scale`, opaque, and
    // the area falls on whole pixels; else an invalid image.
    juce::Image getOpaquePixels (juce::Rectangle<int> area, float scale) const;

    // Pictures above this many pixels are not kept (a 1160 x 652 canvas at 200 % on a display
    // scaled 200 % is 12 million).
    static constexpr std::int64_t maximumPixels = 16 * 1024 * 1024;

    // While one exists, pictures (canvas frames included) are neither used nor kept: everything
    // draws directly. For comparing pictures with direct drawing.
    struct ScopedDirectDrawing
    {
        ScopedDirectDrawing() noexcept { ++directDrawingDepth; }
        ~ScopedDirectDrawing() { --directDrawingDepth; }
        ScopedDirectDrawing (const ScopedDirectDrawing&) = delete;
        ScopedDirectDrawing& operator= (const ScopedDirectDrawing&) = delete;
    };
    static bool isDrawingDirectly() noexcept { return directDrawingDepth > 0; }

private:
    static inline int directDrawingDepth = 0;

    void redraw (juce::Rectangle<int> area, std::uint64_t key, float scale,
                 const std::function<void (juce::Graphics&)>& paint);

    juce::Image picture;
    juce::Rectangle<int> pictureArea;
    std::uint64_t pictureKey = 0;
    float pictureScale = 0.0f;
    bool isCurrent = false;
    int redrawCount = 0;
};

// A component that keeps the still part of its painting as a CachedPicture (the editor's canvas)
// and lets its children keep pictures of themselves too. A child painted through paintChild is
// drawn once into a frame the size of the canvas, over the still picture's pixels and at its own
// place, with the transform that painting it directly would use, so the frame holds the very
// pixels the window would show; the child then copies its part of the frame at every paint until
// its key changes. The canvas leaves the areas of such children to them. Message thread only.
class PictureCanvas
{
public:
    virtual ~PictureCanvas() = default;

    // For a child's own painting (g in the child's coordinates), `key` mixed from everything that
    // painting reads: through the frame when the child can be kept (see canKeepInFrame), else
    // directly.
    static void paintChild (juce::Graphics& g, const juce::Component& child, std::uint64_t key,
                            const std::function<void (juce::Graphics&)>& paint);

    // Whether a child can be kept in the frame of a canvas painted at `scale`: it is fully opaque
    // and not buffered (JUCE blends a faded component's image) or filtered, not transformed, its bounds fall
    // on whole pixels at that scale and no sibling painted before it overlaps it.
    static bool canKeepInFrame (const juce::Component& child, float scale);

    // How many times children were drawn into the frame (for tests and benchmarks).
    int getChildRedrawCount() const noexcept { return childRedrawCount; }

    // Keeps each child of `canvas` that has no cached image of its own in the frame, with its own
    // children: it is drawn again only after it or one of its children asked to be repainted, or
    // when its plain state (bounds, visibility, value, text, toggle, mouse-over) changed, and
    // draws directly wherever it cannot be kept (see canKeepInFrame).
    static void keepChildrenInFrame (juce::Component& canvas);
    static void keepInFrame (juce::Component& child);
    static bool isKeptInFrame (const juce::CachedComponentImage* image) noexcept;

protected:
    // For the canvas's own painting: shows `still`, current for g and covering the canvas, with
    // the kept children's pixels in place. `canvas` is the component this is.
    void showStill (juce::Graphics& g, const juce::Component& canvas, const CachedPicture& still);

    // To be called once the canvas's children are painted (from paintOverChildren, which JUCE calls
    // even when it skips the canvas's own paint).
    void endPaint() noexcept;

    // Whether the still picture's pixels under `area` (canvas coordinates) are final: nothing is
    // drawn over them at every paint.
    virtual bool isStillArea (juce::Rectangle<int> area) const = 0;

private:
    class FrameImage;

    // Shows a child's drawing from the frame, drawing it there first when its key changed; draws
    // directly when it cannot be kept.
    void paintThroughFrame (juce::Graphics& g, const juce::Component& child, std::uint64_t key,
                            const std::function<void (juce::Graphics&)>& paint);

    struct KeptChild
    {
        juce::WeakReference<juce::Component> child;
        juce::Rectangle<int> area;
        std::uint64_t key = 0;
    };

    KeptChild* findKept (const juce::Component& child);
    void forget (const juce::Component& child);
    void restoreStillPixels (juce::Rectangle<int> area);

    const CachedPicture* stillPicture = nullptr;
    juce::Image frame;
    float frameScale = 0.0f;
    int frameGeneration = -1;
    std::vector<KeptChild> keptChildren;
    int childRedrawCount = 0;
    bool drawingIntoFrame = false;
    bool frameShownInPaint = false; // the whole frame was shown in the paint under way
};

// A key for a picture, mixed from the values its drawing depends on (64-bit FNV-1a style: it
// only has to notice change).
struct PictureKey
{
    std::uint64_t value = 0xcbf29ce484222325ull;

    PictureKey& add (std::uint64_t v) noexcept
    {
        value = (value ^ v) * 0x100000001b3ull;
        return *this;
    }
    PictureKey& add (int v) noexcept { return add ((std::uint64_t) (std::int64_t) v); }
    PictureKey& add (bool v) noexcept { return add ((std::uint64_t) (v ? 1 : 0)); }
    PictureKey& add (float v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return add ((std::uint64_t) bits);
    }
    PictureKey& add (const void* pointer) noexcept { return add ((std::uint64_t) reinterpret_cast<std::uintptr_t> (pointer)); }
};
