#include "CachedPicture.h"

#include "primitives/ExactCompare.h"

#include <cmath>

namespace
{
// The picture without its alpha channel when every pixel is opaque, else the picture itself.
juce::Image withoutAlphaWhenOpaque (const juce::Image& picture)
{
    const int width = picture.getWidth(), height = picture.getHeight();
    const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* row = source.getLinePointer (y);
        for (int x = 0; x < width; ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (row + x * source.pixelStride)->getAlpha() != 0xff)
                return picture;
    }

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

std::int64_t devicePixels (int designUnits, float scale)
{
    return (std::int64_t) std::ceil ((double) designUnits * (double) scale - 0.001);
}

bool isWholeAtScale (int designUnits, float scale)
{
    const auto pixels = (double) designUnits * (double) scale;
    return std::abs (pixels - std::round (pixels)) < 1.0e-4;
}

// Whether a picture can stand for the drawing on this context at all.
bool canKeepPictures (juce::LowLevelGraphicsContext& context, juce::Rectangle<int> area, float scale)
{
    const auto width = devicePixels (area.getWidth(), scale), height = devicePixels (area.getHeight(), scale);
    return ! context.isVectorDevice() && scale > 0.0f && width > 0 && height > 0
           && width * height <= CachedPicture::maximumPixels;
}
} // namespace

bool CachedPicture::isCurrentFor (juce::Rectangle<int> area, std::uint64_t key, float scale) const noexcept
{
    return isCurrent && key == pictureKey && vesmer::exactlyEqual (scale, pictureScale) && area == pictureArea;
}

void CachedPicture::draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
                          const std::function<void (juce::Graphics&)>& paint,
                          const std::function<juce::RectangleList<int>()>& notShown)
{
    auto& context = g.getInternalContext();
    const auto scale = context.getPhysicalPixelScaleFactor();
    if (! canKeepPictures (context, area, scale))
    {
        paint (g);
        return;
    }

    if (! isCurrentFor (area, key, scale))
        redraw (area, key, scale, {}, paint);
    show (g, notShown ? notShown() : juce::RectangleList<int>());
}

void CachedPicture::drawComponent (juce::Graphics& g, const juce::Component& component, std::uint64_t key,
                                   const std::function<void (juce::Graphics&)>& paint)
{
    auto& context = g.getInternalContext();
    const auto scale = context.getPhysicalPixelScaleFactor();
    const auto bounds = component.getLocalBounds();
    juce::Rectangle<int> area;
    std::uint64_t backdropKey = 0;
    juce::Image backdrop;
    auto* behind = canKeepPictures (context, bounds, scale) ? canShowOverBackdrop (component, scale, area) : nullptr;
    if (behind != nullptr)
        backdrop = behind->getBackdropPixels (area, scale, backdropKey);

    if (! backdrop.isValid())
    {
        if (auto* parentBackdrop = dynamic_cast<PictureBackdrop*> (component.getParentComponent()))
            parentBackdrop->noteCoveringChild (component, false);
        paint (g);
        return;
    }
    behind->noteCoveringChild (component, true);

    const auto fullKey = PictureKey().add (key).add (backdropKey).add (area.getX()).add (area.getY()).value;
    if (! isCurrentFor (bounds, fullKey, scale))
        redraw (bounds, fullKey, scale, backdrop, paint);
    show (g);
}

juce::Image CachedPicture::getOpaquePixels (juce::Rectangle<int> area, float scale) const
{
    if (! isCurrent || ! vesmer::exactlyEqual (scale, pictureScale) || picture.getFormat() != juce::Image::RGB)
        return {};
    const auto local = area - pictureArea.getPosition();
    for (auto v : { local.getX(), local.getY(), local.getWidth(), local.getHeight() })
        if (! isWholeAtScale (v, scale))
            return {};
    const auto pixels = (local.toFloat() * scale).toNearestInt();
    if (! picture.getBounds().contains (pixels) || pixels.isEmpty())
        return {};
    return picture.getClippedImage (pixels);
}

void CachedPicture::redraw (juce::Rectangle<int> area, std::uint64_t key, float scale, juce::Image startingPixels,
                            const std::function<void (juce::Graphics&)>& paint)
{
    const auto width = (int) devicePixels (area.getWidth(), scale), height = (int) devicePixels (area.getHeight(), scale);
    const bool overBackdrop = startingPixels.isValid() && startingPixels.getWidth() == width
                              && startingPixels.getHeight() == height;
    // Drawn over opaque pixels the picture stays opaque: no alpha to keep.
    auto drawing = overBackdrop ? startingPixels.convertedToFormat (juce::Image::RGB).createCopy()
                                : juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics pictureGraphics (drawing);
        pictureGraphics.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY())
                                          .scaled (scale));
        paint (pictureGraphics);
    }
    picture = overBackdrop ? drawing : withoutAlphaWhenOpaque (drawing);

    pictureKey = key;
    pictureScale = scale;
    pictureArea = area;
    isCurrent = true;
    ++redrawCount;
}

void CachedPicture::show (juce::Graphics& g, const juce::RectangleList<int>& notShown) const
{
    // Scaled back by the device's own factor, the picture's pixels land on whole device pixels:
    // the renderer copies them instead of resampling.
    const juce::Graphics::ScopedSaveState state (g);
    for (const auto& area : notShown)
        g.excludeClipRegion (area);
    g.setOpacity (1.0f);
    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / pictureScale)
                                         .translated ((float) pictureArea.getX(), (float) pictureArea.getY()));
}

PictureBackdrop* canShowOverBackdrop (const juce::Component& component, float scale, juce::Rectangle<int>& area)
{
    auto* parent = component.getParentComponent();
    auto* backdrop = dynamic_cast<PictureBackdrop*> (parent);
    if (backdrop == nullptr || component.getAlpha() < 1.0f || component.getCachedComponentImage() != nullptr
        || component.isTransformed())
        return nullptr;

    area = component.getBounds();
    for (auto v : { area.getX(), area.getY(), area.getWidth(), area.getHeight() })
        if (! isWholeAtScale (v, scale))
            return nullptr;

    // A sibling painted before it would show through its translucent pixels.
    for (auto* sibling : parent->getChildren())
    {
        if (sibling == &component)
            break;
        if (sibling->isVisible() && sibling->getBounds().intersects (area))
            return nullptr;
    }
    return backdrop;
}

juce::RectangleList<int> PictureBackdrop::getAreasCoveredByChildren (float scale)
{
    juce::RectangleList<int> covered;
    for (const auto& child : coveringChildren)
    {
        juce::Rectangle<int> area;
        std::uint64_t key = 0;
        if (child != nullptr && child->isVisible() && canShowOverBackdrop (*child, scale, area) == this
            && getBackdropPixels (area, scale, key).isValid())
            covered.add (area);
    }
    return covered;
}

void PictureBackdrop::noteCoveringChild (const juce::Component& child, bool covers)
{
    coveringChildren.erase (std::remove_if (coveringChildren.begin(), coveringChildren.end(),
                                            [&child] (const auto& c) { return c == nullptr || c.get() == &child; }),
                            coveringChildren.end());
    if (covers)
        coveringChildren.emplace_back (const_cast<juce::Component*> (&child));
}
