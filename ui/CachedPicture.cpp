/*
 * Keeps painted pixels between paints so that unchanged parts are copied to the screen instead of
 * drawn again. CachedPicture renders a paint callback into an image at the device's scale and
 * renders it again only when key, scale or area changes. PictureCanvas copies an opaque still
 * picture into a frame, draws children into that frame and repairs it from the still picture when
 * a child changes or drops out. In one paint, showStill comes first, since it prepares the frame
 * and copies it out, then the children go through paintThroughFrame, and endPaint closes the
 * round. Children reach paintThroughFrame either by calling paintChild themselves or through a
 * FrameImage in their cached-image slot.
 */
#include "CachedPicture.h"

#include "primitives/ExactCompare.h"

#include <algorithm>
#include <cmath>

namespace
{
// The picture without its alpha channel when every pixel is opaque, else the picture itself.
juce::Image withoutAlphaWhenOpaque (const juce::Image& picture)
{
    // The pixels are read as PixelARGB, so the picture must be in ARGB format, as redraw creates
    // it. The RGB format of the result later serves getOpaquePixels as the proof that no pixel is
    // translucent.
    const int width = picture.getWidth(), height = picture.getHeight();
    const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* row = source.getLinePointer (y);
        for (int x = 0; x < width; ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (row + x * source.pixelStride)->getAlpha() != 0xff)
                return picture;
    }

    // The new image need not be cleared, because the loop below writes each of its pixels.
    juce::Image opaque (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData target (opaque, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* from = source.getLinePointer (y);
        auto* to = target.getLinePointer (y);
        for (int x = 0; x < width; ++x)
            reinterpret_cast<juce::PixelRGB*> (to + x * target.pixelStride)
                ->set (*reinterpret_cast<const juce::PixelARGB*> (from + x * source.pixelStride));
    }
    return opaque;
}

// Rounds up so that a partly covered last pixel still gets room. The 0.001 absorbs float error:
// 100 units at 1.1f give about 110.000002, which would otherwise round up to 111 instead of 110.
std::int64_t devicePixels (int designUnits, float scale)
{
    return (std::int64_t) std::ceil ((double) designUnits * (double) scale - 0.001);
}

// Tells whether a length or position lands on a pixel boundary, within a small tolerance for float
// scales. At 1.25, 8 units give 10 pixels and pass, while 10 units give 12.5 and fail.
bool isWholeAtScale (int designUnits, float scale)
{
    const auto pixels = (double) designUnits * (double) scale;
    return std::abs (pixels - std::round (pixels)) < 1.0e-4;
}

// The device pixels of an area that falls on whole pixels at a scale.
juce::Rectangle<int> pixelsOf (juce::Rectangle<int> area, float scale)
{
    return (area.toFloat() * scale).toNearestInt();
}

float physicalScaleOf (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

// Copies an image (pixels already on the device's grid) to g's area, scaled back by the device's
// own factor: the renderer copies the pixels instead of resampling them.
void copyToDevice (juce::Graphics& g, const juce::Image& pixels, juce::Rectangle<int> area, float scale)
{
    // The saved state confines the opacity change to this copy. Full opacity is set because a
    // value left over in g would otherwise blend the image with what lies below.
    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (pixels, juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY()));
}
} // namespace

//==================================================================================================
void CachedPicture::draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
                          const std::function<void (juce::Graphics&)>& paint)
{
    if (update (g, area, key, paint))
        show (g);
    else
        paint (g);
}

// Returns false when no picture can be used, and then the caller has to paint by itself, as draw
// does. The sizes are 64-bit so that their product can be compared with the limit without
// overflowing an int. On true, the stored picture matches key, scale and area and show may follow.
bool CachedPicture::update (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
                            const std::function<void (juce::Graphics&)>& paint)
{
    auto& context = g.getInternalContext();
    const auto scale = context.getPhysicalPixelScaleFactor();
    const auto width = devicePixels (area.getWidth(), scale), height = devicePixels (area.getHeight(), scale);
    if (isDrawingDirectly() || context.isVectorDevice() || ! (scale > 0.0f) || width <= 0 || height <= 0
        || width * height > maximumPixels)
        return false;

    // The key stands for everything the callback's output depends on besides scale and area: a
    // change that leaves the key as it was keeps the old picture on screen.
    if (! isCurrent || key != pictureKey || ! vesmer::exactlyEqual (scale, pictureScale) || area != pictureArea)
        redraw (area, key, scale, paint);
    return true;
}

// Draws whatever is stored without checking it, so it belongs after an update that returned true.
void CachedPicture::show (juce::Graphics& g) const
{
    copyToDevice (g, picture, pictureArea, pictureScale);
}

// Lends a part of the picture, with area in the same coordinates as pictureArea. The result is a
// null image when the picture is not current, has alpha, was made for another scale, or when the
// area is off the pixel grid or reaches outside it. The returned image shares its pixels with the
// picture, so a caller that wants to draw on them must copy first.
juce::Image CachedPicture::getOpaquePixels (juce::Rectangle<int> area, float scale) const
{
    if (! isCurrent || ! vesmer::exactlyEqual (scale, pictureScale) || picture.getFormat() != juce::Image::RGB)
        return {};
    // With the picture at x = 10 and the area at x = 30, the local x is 20, which is pixel 30 at
    // scale 1.5.
    const auto local = area - pictureArea.getPosition();
    for (auto v : { local.getX(), local.getY(), local.getWidth(), local.getHeight() })
        if (! isWholeAtScale (v, scale))
            return {};
    const auto pixels = pixelsOf (local, scale);
    if (pixels.isEmpty() || ! picture.getBounds().contains (pixels))
        return {};
    return picture.getClippedImage (pixels);
}

void CachedPicture::redraw (juce::Rectangle<int> area, std::uint64_t key, float scale,
                            const std::function<void (juce::Graphics&)>& paint)
{
    // Starts fully transparent, so any spot the callback leaves unpainted keeps the result in ARGB
    // and getOpaquePixels then refuses it.
    juce::Image drawing (juce::Image::ARGB, (int) devicePixels (area.getWidth(), scale),
                         (int) devicePixels (area.getHeight(), scale), true, juce::SoftwareImageType());
    {
        juce::Graphics pictureGraphics (drawing);
        // Moves the area's corner to the origin before scaling, so the callback can draw in its
        // usual coordinates and its top left corner lands on pixel (0, 0).
        pictureGraphics.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY())
                                          .scaled (scale));
        paint (pictureGraphics);
    }
    picture = withoutAlphaWhenOpaque (drawing);

    pictureKey = key;
    pictureScale = scale;
    pictureArea = area;
    isCurrent = true;
    // PictureCanvas compares this count with the one its frame was copied at to notice that the
    // frame is out of date.
    ++redrawCount;
}

//==================================================================================================
bool PictureCanvas::canKeepInFrame (const juce::Component& child, float scale)
{
    // A child qualifies only if its frame pixels can equal what painting it in place would give:
    // no alpha, effect, transform or foreign cached image, and bounds on whole pixels.
    auto* parent = child.getParentComponent();
    const auto* cache = child.getCachedComponentImage();
    if (parent == nullptr || child.getAlpha() < 1.0f || (cache != nullptr && ! isKeptInFrame (cache))
        || child.getComponentEffect() != nullptr || child.isTransformed())
        return false;

    const auto area = child.getBounds();
    for (auto v : { area.getX(), area.getY(), area.getWidth(), area.getHeight() })
        if (! isWholeAtScale (v, scale))
            return false;

    // A sibling painted before it would show through its translucent pixels.
    for (auto* sibling : parent->getChildren())
    {
        // Children are listed from back to front, so the siblings after this one are painted above
        // it and do not matter here.
        if (sibling == &child)
            break;
        if (sibling->isVisible() && sibling->getBounds().intersects (area))
            return false;
    }
    return true;
}

// Brings the frame up to date and draws it as the canvas's background. It has to run before the
// children paint, because paintThroughFrame falls back to plain painting while there is no valid
// frame.
void PictureCanvas::showStill (juce::Graphics& g, const juce::Component& canvas, const CachedPicture& still)
{
    const auto scale = physicalScaleOf (g);
    const auto stillPixels = still.getOpaquePixels (canvas.getLocalBounds(), scale);
    if (! stillPixels.isValid())
    {
        // A translucent still picture (a skin with alpha) has no pixels to lend.
        frame = {};
        keptChildren.clear();
        still.show (g);
        return;
    }

    // Only the address is kept, and restoreStillPixels reads through it later, so the still
    // picture must outlive its use by this canvas.
    stillPicture = &still;
    if (! frame.isValid() || frameGeneration != still.getRedrawCount() || ! vesmer::exactlyEqual (frameScale, scale))
    {
        // A real copy is needed: the lent pixels belong to the still picture, and drawing children
        // on them would spoil the source used for repairs. The kept children are dropped as well,
        // since the fresh frame contains none of them.
        frame = stillPixels.createCopy();
        frameScale = scale;
        frameGeneration = still.getRedrawCount();
        keptChildren.clear();
    }

    // Children that can no longer be kept give their area back to the still picture.
    for (auto it = keptChildren.begin(); it != keptChildren.end();)
    {
        auto* child = it->child.get();
        if (child != nullptr && child->isVisible() && child->getParentComponent() == &canvas && child->getBounds() == it->area
            && canKeepInFrame (*child, scale) && isStillArea (it->area))
        {
            ++it;
        }
        else
        {
            // This happens before the frame is copied out, so a child that was hidden, moved or
            // deleted leaves no trace on screen.
            restoreStillPixels (it->area);
            it = keptChildren.erase (it);
        }
    }

    // The frame is the still picture with the kept children in place: one copy shows them all.
    copyToDevice (g, frame, canvas.getLocalBounds(), scale);
    frameShownInPaint = true;
}

void PictureCanvas::endPaint() noexcept
{
    // From here on, a kept child painted without a preceding showStill copies its pixels itself
    // instead of relying on the canvas having shown them.
    frameShownInPaint = false;
}

void PictureCanvas::paintChild (juce::Graphics& g, const juce::Component& child, std::uint64_t key,
                                const std::function<void (juce::Graphics&)>& paint)
{
    auto* canvas = dynamic_cast<PictureCanvas*> (child.getParentComponent());
    // A child kept as a whole is being drawn into the frame: this part of it goes with it.
    if (canvas == nullptr || canvas->drawingIntoFrame)
        paint (g);
    else
        canvas->paintThroughFrame (g, child, key, paint);
}

// Draws the child into the frame if its key or area changed, then copies its part of the frame to
// g. When the frame cannot serve this child or this device, the child is painted straight to g.
void PictureCanvas::paintThroughFrame (juce::Graphics& g, const juce::Component& child, std::uint64_t key,
                                       const std::function<void (juce::Graphics&)>& paint)
{
    if (CachedPicture::isDrawingDirectly())
    {
        paint (g);
        return;
    }

    const auto scale = physicalScaleOf (g);
    const auto area = child.getBounds();
    if (! frame.isValid() || ! vesmer::exactlyEqual (frameScale, scale) || g.getInternalContext().isVectorDevice()
        || ! canKeepInFrame (child, scale) || ! isStillArea (area))
    {
        // Takes the child's old pixels out of the frame, as they would otherwise be shown under
        // its next direct painting.
        forget (child);
        paint (g);
        return;
    }

    auto* kept = findKept (child);
    if (kept == nullptr || kept->key != key || kept->area != area)
    {
        // Both the old and the new area go back to the still picture. Without the second step,
        // translucent parts of the child would be blended over its previous drawing and grow
        // denser with each redraw.
        if (kept != nullptr)
            restoreStillPixels (kept->area);
        restoreStillPixels (area);
        {
            // The transform that painting the child in place gives: the canvas's scale, then the
            // child's place.
            juce::Graphics frameGraphics (frame);
            frameGraphics.addTransform (juce::AffineTransform::scale (scale));
            if (frameGraphics.reduceClipRegion (area))
            {
                frameGraphics.setOrigin (area.getPosition());
                // While this is set, paintChild and FrameImage paint directly for children of this
                // canvas. Otherwise painting a kept child could re-enter this method, and change
                // keptChildren while kept still points into it.
                const juce::ScopedValueSetter<bool> intoFrame (drawingIntoFrame, true);
                paint (frameGraphics);
            }
        }
        if (kept == nullptr)
            kept = &keptChildren.emplace_back();
        kept->child = const_cast<juce::Component*> (&child);
        kept->area = area;
        kept->key = key;
        ++childRedrawCount;
    }
    else if (frameShownInPaint && ! child.isOpaque())
    {
        // The canvas showed these very pixels in this paint, wherever the child may paint now (JUCE
        // keeps only opaque children out of the canvas's own painting).
        return;
    }

    // The frame is addressed in canvas coordinates but g has its origin at the child. An area of
    // (20, 10, 40, 30) at scale 1.5 is read from pixels (30, 15, 60, 45) and drawn at the child's
    // (0, 0).
    copyToDevice (g, frame.getClippedImage (pixelsOf (area, scale)), child.getLocalBounds(), scale);
}

//==================================================================================================
// A child's slot for a cached image, used to keep the child in its canvas's frame. JUCE tells it of
// every repaint the child or one of its children asks for, and paints through it instead of
// painting the child.
class PictureCanvas::FrameImage final : public juce::CachedComponentImage
{
public:
    explicit FrameImage (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics& g) override
    {
        auto* canvas = dynamic_cast<PictureCanvas*> (owner.getParentComponent());
        if (canvas == nullptr || canvas->drawingIntoFrame)
        {
            // Paints the owner and its children without consulting the owner's cached image, so
            // this does not call itself again.
            owner.paintEntireComponent (g, false);
            return;
        }
        PictureKey key;
        // Counting the requests gives a new key after each repaint, even when none of the state
        // added below has changed.
        key.add ((std::uint64_t) repaintRequests);
        addPlainState (key, owner);
        canvas->paintThroughFrame (g, owner, key.value, [this] (juce::Graphics& target) { owner.paintEntireComponent (target, false); });
    }

    bool invalidateAll() override
    {
        ++repaintRequests;
        // True lets JUCE carry on with the normal repaint of the window, which is what brings the
        // child back to paint.
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override {}

private:
    // What the common controls show, for those changed without a repaint of their own.
    static void addPlainState (PictureKey& key, const juce::Component& c)
    {
        // Works down through the visible children. A hidden child adds nothing, so showing or
        // hiding one changes the sequence of values and with it the key.
        const auto bounds = c.getBounds();
        key.add (bounds.getX()).add (bounds.getY()).add (bounds.getWidth()).add (bounds.getHeight());
        key.add (c.isVisible()).add (c.isEnabled()).add (c.getAlpha()).add (c.isMouseOverOrDragging());
        if (auto* button = dynamic_cast<const juce::Button*> (&c))
            key.add (button->getToggleState()).add ((int) button->getState()).add ((std::uint64_t) button->getButtonText().hashCode64());
        else if (auto* slider = dynamic_cast<const juce::Slider*> (&c))
            key.add ((float) slider->getValue());
        else if (auto* label = dynamic_cast<const juce::Label*> (&c))
            key.add ((std::uint64_t) label->getText().hashCode64()).add (label->isBeingEdited());
        else if (auto* box = dynamic_cast<const juce::ComboBox*> (&c))
            key.add ((std::uint64_t) box->getText().hashCode64()).add (box->isPopupActive());
        for (auto* child : c.getChildren())
            if (child->isVisible())
                addPlainState (key, *child);
    }

    juce::Component& owner;
    std::uint32_t repaintRequests = 0;
};

// Covers only the children present at the time of the call, and leaves those with a cached image
// of their own untouched.
void PictureCanvas::keepChildrenInFrame (juce::Component& canvas)
{
    for (auto* child : canvas.getChildren())
        if (child->getCachedComponentImage() == nullptr)
            keepInFrame (*child);
}

// Replaces any other kind of cached image. The child takes ownership of the FrameImage, whose
// reference to it therefore stays valid. An existing FrameImage stays, along with its repaint
// count.
void PictureCanvas::keepInFrame (juce::Component& child)
{
    if (! isKeptInFrame (child.getCachedComponentImage()))
        child.setCachedComponentImage (new FrameImage (child));
}

bool PictureCanvas::isKeptInFrame (const juce::CachedComponentImage* image) noexcept
{
    return dynamic_cast<const FrameImage*> (image) != nullptr;
}

// The pointer leads into keptChildren and holds only until that list changes.
PictureCanvas::KeptChild* PictureCanvas::findKept (const juce::Component& child)
{
    for (auto& kept : keptChildren)
        if (kept.child.get() == &child)
            return &kept;
    return nullptr;
}

void PictureCanvas::forget (const juce::Component& child)
{
    for (auto it = keptChildren.begin(); it != keptChildren.end(); ++it)
        if (it->child.get() == &child)
        {
            restoreStillPixels (it->area);
            keptChildren.erase (it);
            // Leaves at once because the erase invalidates the iterator. One match is enough, as
            // paintThroughFrame adds an entry only when findKept finds none.
            return;
        }
}

// Puts the still picture's pixels back over an area given in canvas coordinates. It leaves the
// frame unchanged when there is no still picture, no frame, or no opaque pixels for that area.
void PictureCanvas::restoreStillPixels (juce::Rectangle<int> area)
{
    if (stillPicture == nullptr || ! frame.isValid())
        return;
    const auto pixels = stillPicture->getOpaquePixels (area, frameScale);
    if (! pixels.isValid())
        return;
    const auto target = pixelsOf (area, frameScale);
    const juce::Image::BitmapData from (pixels, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (frame, target.getX(), target.getY(), target.getWidth(), target.getHeight(),
                                      juce::Image::BitmapData::writeOnly);
    // Whole rows can be copied as bytes because the frame began as a copy of the same picture and
    // so has the same pixel format. Rows are copied one by one since each image has its own line
    // stride.
    for (int y = 0; y < target.getHeight(); ++y)
        std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (target.getWidth() * to.pixelStride));
}
