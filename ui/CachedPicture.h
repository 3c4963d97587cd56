#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

// What a component paints behind its children, lent to them so that they can keep pictures of
// themselves over it (the editor's canvas). Message thread only.
class PictureBackdrop
{
public:
    virtual ~PictureBackdrop() = default;

    // The finished, opaque pixels behind `area` (the backdrop component's coordinates) at a device
    // scale, and a key that changes whenever they do; an invalid image where there are none to
    // lend (not drawn at that scale, not opaque, or drawn anew at every paint).
    virtual juce::Image getBackdropPixels (juce::Rectangle<int> area, float scale, std::uint64_t& key) = 0;

    // The areas that children will cover with opaque pictures of themselves when painted at this
    // scale now: the backdrop need not show its own pixels there. A child counts once it has
    // shown such a picture, and for as long as it still can.
    juce::RectangleList<int> getAreasCoveredByChildren (float scale);

private:
    friend class CachedPicture;
    void noteCoveringChild (const juce::Component& child, bool covers);

    std::vector<juce::WeakReference<juce::Component>> coveringChildren;
};

// A drawing kept as a picture at the pixel scale of the device it is shown on, so that showing it
// again copies pixels instead of drawing everything anew. The picture is drawn again when its key
// or the device's scale changes, or after invalidate().
//
// The picture is drawn with the device's own scale and copied back without resampling: it gives
// the very pixels that drawing directly would, provided it starts on a whole device pixel and the
// drawing starts from opaque pixels (an opaque fill, or a backdrop's pixels; blending translucent
// drawing into a transparent picture and that onto the device would round differently). A picture
// that covers all its pixels is kept without alpha, so showing it is a plain copy. On a vector
// device, or for a picture too large to keep, it draws directly. Message thread only.
class CachedPicture
{
public:
    // Draws into g what `paint` draws inside `area` (both in g's coordinates), whose top-left
    // corner falls on a whole device pixel (a canvas at its window's origin): from the picture
    // when it is current, else after drawing the picture first. Pixels in `notShown` are left
    // alone (others cover them).
    void draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
               const std::function<void (juce::Graphics&)>& paint,
               const std::function<juce::RectangleList<int>()>& notShown = {});

    // For a component's own painting (g in its coordinates): over its backdrop's pixels into a
    // picture of its bounds when it can (see canShowOverBackdrop), else directly.
    void drawComponent (juce::Graphics& g, const juce::Component& component, std::uint64_t key,
                        const std::function<void (juce::Graphics&)>& paint);

    void invalidate() noexcept { isCurrent = false; }

    // How often the picture was drawn anew (for tests and benchmarks).
    int getRedrawCount() const noexcept { return redrawCount; }

    // The picture's pixels in `area` when it is current at `scale`, drawn over opaque pixels and
    // opaque there; else an invalid image. (For a PictureBackdrop built on this picture.)
    juce::Image getOpaquePixels (juce::Rectangle<int> area, float scale) const;

    // Pictures above this many pixels are not kept (a 1160 x 652 canvas at 200 % on a display
    // scaled 200 % is 12 million).
    static constexpr std::int64_t maximumPixels = 16 * 1024 * 1024;

private:
    bool isCurrentFor (juce::Rectangle<int> area, std::uint64_t key, float scale) const noexcept;
    void redraw (juce::Rectangle<int> area, std::uint64_t key, float scale, juce::Image startingPixels,
                 const std::function<void (juce::Graphics&)>& paint);
    void show (juce::Graphics& g, const juce::RectangleList<int>& notShown = {}) const;

    juce::Image picture;
    juce::Rectangle<int> pictureArea;
    std::uint64_t pictureKey = 0;
    float pictureScale = 0.0f;
    bool isCurrent = false;
    int redrawCount = 0;
};

// A component can be painted as a picture over the backdrop behind it when the backdrop is its
// parent, it is fully opaque and not buffered (JUCE blends a faded component's image), no sibling
// below it overlaps it, and its place falls on whole device pixels at that scale; then returns
// the backdrop and sets `area` to the component's bounds in it.
PictureBackdrop* canShowOverBackdrop (const juce::Component& component, float scale, juce::Rectangle<int>& area);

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
