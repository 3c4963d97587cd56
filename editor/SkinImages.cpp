#include "SkinImages.h"

#include "platform/PlatformFolders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr const char* skinMakerFolder = "Morvo Audio";
constexpr const char* skinFolderName = "Vesmer Reverb Skin";

int readBigEndian16 (const juce::uint8* p) noexcept { return (p[0] << 8) | p[1]; }

juce::int64 readBigEndian32 (const juce::uint8* p) noexcept
{
    return (static_cast<juce::int64> (p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

bool isJpegFrameMarker (int marker) noexcept
{
    // Start-of-frame markers carry the picture size; C4, C8 and CC are other tables.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool hasImageExtension (const juce::File& file)
{
    // Names are matched without regard to case, as on the file systems skins are made on.
    const auto extension = file.getFileExtension().toLowerCase();
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

bool startsWithAny (const juce::String& key, std::initializer_list<const char*> prefixes)
{
    return std::any_of (prefixes.begin(), prefixes.end(), [&] (const char* p) { return key.startsWith (p); });
}

bool isAnyOf (const juce::String& key, std::initializer_list<const char*> names)
{
    return std::any_of (names.begin(), names.end(), [&] (const char* n) { return key == n; });
}

void clearPixel (juce::Image::BitmapData& pixels, int x, int y)
{
    pixels.setPixelColour (x, y, juce::Colours::transparentBlack);
}

int maxChannel (juce::Colour c) noexcept
{
    return std::max ({ static_cast<int> (c.getRed()), static_cast<int> (c.getGreen()), static_cast<int> (c.getBlue()) });
}

void maskKnobFrame (juce::Image::BitmapData& pixels, int width, int top, int frameHeight)
{
    const float cx = static_cast<float> (width) / 2.0f;
    const float cy = static_cast<float> (frameHeight) / 2.0f;
    const float radius = 0.94f * std::min (cx, cy);

    for (int y = 0; y < frameHeight; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const float dx = static_cast<float> (x) - cx;
            const float dy = static_cast<float> (y) - cy;
            const float d = std::sqrt (dx * dx + dy * dy);

            if (d > radius)
                clearPixel (pixels, x, top + y);
            else if (d > 0.88f * radius && maxChannel (pixels.getPixelColour (x, top + y)) < 28)
                clearPixel (pixels, x, top + y);
        }
    }
}

void trimSliderRows (juce::Image::BitmapData& pixels, int width, int height)
{
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width && maxChannel (pixels.getPixelColour (x, y)) <= 32; ++x)
            clearPixel (pixels, x, y);

        for (int x = width - 1; x >= 0 && maxChannel (pixels.getPixelColour (x, y)) <= 32; --x)
            clearPixel (pixels, x, y);
    }
}

void fillMissingLayers (SkinLedLayers& set, const SkinLedLayers& generic)
{
    if (! set.off.isValid()) set.off = generic.off;
    if (! set.on.isValid()) set.on = generic.on;
    if (! set.glow.isValid()) set.glow = generic.glow;
}

juce::Image decodeSkinFile (const juce::File& file)
{
    const auto size = file.getSize();
    if (size <= 0 || size > maxSkinFileBytes)
        return {};

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || static_cast<juce::int64> (data.getSize()) != size)
        return {};

    const auto declared = declaredImageSize (data.getData(), data.getSize());
    if (declared.x <= 0 || declared.y <= 0 || declared.x > maxSkinImageSide || declared.y > maxSkinImageSide
        || static_cast<juce::int64> (declared.x) * declared.y > maxSkinImagePixels)
        return {};

    return juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
}

void storeLedLayer (SkinLedLayers& set, const juce::String& key, const juce::Image& image)
{
    const auto argb = image.convertedToFormat (juce::Image::ARGB);
    if (key.endsWith ("_off"))
        set.off = argb;
    else if (key.endsWith ("_on"))
        set.on = argb;
    else if (key.endsWith ("_glow"))
        set.glow = argb;
}
} // namespace

juce::File skinFolder()
{
    const auto documents = platform::userDocumentsFolder();
    const auto appData = platform::commonApplicationDataFolder();
    const auto documentsSkin = documents.getFullPathName().isNotEmpty()
                                   ? documents.getChildFile (skinMakerFolder).getChildFile (skinFolderName)
                                   : juce::File();
    const auto appDataSkin = appData.getFullPathName().isNotEmpty()
                                 ? appData.getChildFile (skinMakerFolder).getChildFile (skinFolderName)
                                 : juce::File();

    if (documentsSkin != juce::File() && documentsSkin.exists())
        return documentsSkin;
    if (appDataSkin != juce::File() && appDataSkin.exists())
        return appDataSkin;
    return documentsSkin;
}

juce::String skinImageStem (const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    return (dot >= 0 ? name.substring (0, dot) : name).toLowerCase().trim();
}

juce::Point<int> declaredImageSize (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    static constexpr juce::uint8 pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

    if (bytes == nullptr)
        return {};

    if (size >= 24 && std::equal (std::begin (pngSignature), std::end (pngSignature), bytes)
        && std::memcmp (bytes + 12, "IHDR", 4) == 0)
    {
        const auto w = readBigEndian32 (bytes + 16), h = readBigEndian32 (bytes + 20);
        if (w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
            return { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() };
        return { static_cast<int> (w), static_cast<int> (h) };
    }

    if (size >= 4 && bytes[0] == 0xff && bytes[1] == 0xd8)
    {
        size_t pos = 2;
        while (pos + 4 <= size)
        {
            if (bytes[pos] != 0xff)
                return {};
            const int marker = bytes[pos + 1];
            if (marker == 0xff) { ++pos; continue; }                  // fill byte
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9)) // markers without a length
            {
                pos += 2;
                continue;
            }

            const auto length = static_cast<size_t> (readBigEndian16 (bytes + pos + 2));
            if (length < 2)
                return {};
            if (isJpegFrameMarker (marker))
            {
                if (pos + 9 > size || length < 7)
                    return {};
                return { readBigEndian16 (bytes + pos + 7), readBigEndian16 (bytes + pos + 5) };
            }
            pos += 2 + length;
        }
    }

    return {};
}

juce::Image prepareTitleImage (const juce::Image& image, int targetHeight)
{
    if (! image.isValid())
        return {};

    auto img = image.convertedToFormat (juce::Image::ARGB);
    const int width = img.getWidth(), height = img.getHeight();

    {
        juce::Image::BitmapData pixels (img, juce::Image::BitmapData::readWrite);
        const auto corner = width > 0 && height > 0 ? pixels.getPixelColour (0, 0) : juce::Colour();
        const int a = corner.getAlpha(), r = corner.getRed(), g = corner.getGreen(), b = corner.getBlue();
        const bool light = a >= 201 && r >= 236 && g >= 236 && b >= 236;
        const bool dark = a >= 201 && r <= 19 && g <= 19 && b <= 19;

        if (light || dark)
        {
            for (int y = 0; y < height; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    const auto c = pixels.getPixelColour (x, y);
                    const int mx = maxChannel (c);
                    if (light)
                    {
                        const int mn = std::min ({ static_cast<int> (c.getRed()), static_cast<int> (c.getGreen()),
                                                   static_cast<int> (c.getBlue()) });
                        if (mn > 200 && mx - mn < 38)
                        {
                            const float fade = juce::jlimit (0.0f, 1.0f, static_cast<float> (248 - mn) / 48.0f);
                            pixels.setPixelColour (x, y, c.withAlpha (static_cast<juce::uint8> (static_cast<int> (255.0f * fade))));
                        }
                    }
                    else if (mx < 22)
                    {
                        clearPixel (pixels, x, y);
                    }
                }
            }
        }
    }

    int w = width, h = height;
    while (targetHeight * 2 < h && w > 96)
    {
        w /= 2;
        h /= 2;
        img = img.rescaled (w, h, juce::Graphics::highResamplingQuality);
    }
    return img;
}

juce::Image prepareControlImage (const juce::Image& image, bool isKnob)
{
    if (! image.isValid())
        return {};

    auto img = image.convertedToFormat (juce::Image::ARGB);
    const int width = img.getWidth(), height = img.getHeight();
    juce::Image::BitmapData pixels (img, juce::Image::BitmapData::readWrite);

    if (isKnob)
    {
        const bool filmstrip = 2 * width < height;
        const int frameHeight = filmstrip ? width : height;
        const int frames = filmstrip ? height / width : 1;
        for (int f = 0; f < frames; ++f)
            maskKnobFrame (pixels, width, f * frameHeight, frameHeight);
    }
    else
    {
        trimSliderRows (pixels, width, height);
    }
    return img;
}

SkinImageSet readSkinImages (const juce::File& folder)
{
    SkinImageSet set;
    if (folder == juce::File() || ! folder.isDirectory())
        return set;

    SkinLedLayers fx1, fx2, generic;
    juce::Image genericCap, genericTrack;

    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    // A stable order, so that of two files for one role the later name always wins.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    for (const auto& file : files)
    {
        if (! hasImageExtension (file) || file.isDirectory())
            continue;

        const auto key = skinImageStem (file);
        const auto image = decodeSkinFile (file);
        if (! image.isValid())
            continue;

        if (startsWithAny (key, { "algo_desc_", "algodesc_" }))
        {
            const int n = key.substring (key.lastIndexOfChar ('_') + 1).getIntValue();
            if (n >= 1 && n <= 22)
                set.algoDescImages[static_cast<size_t> (n - 1)] = image;
        }
        else if (key == "title_main")
            set.titleImages["title_main"] = prepareTitleImage (image, 72);
        else if (isAnyOf (key, { "title_3pos", "algo_modifications", "title_algo_modifications", "title_modifications" }))
            set.titleImages["title_3pos"] = prepareTitleImage (image, 40);
        else if (isAnyOf (key, { "title_algo", "title_reverb", "title_reverb_selection", "reverb_selection" }))
            set.titleImages["title_algo"] = prepareTitleImage (image, 44);
        else if (key.startsWith ("title_"))
        {
            if (! startsWithAny (key, { "title_3pos_", "title_5pos" }))
                set.titleImages[key] = prepareTitleImage (image, 40);
        }
        else if (key.startsWith ("led_"))
            storeLedLayer (key.startsWith ("led_fx1_") ? fx1 : key.startsWith ("led_fx2_") ? fx2 : generic, key, image);
        else if (isAnyOf (key, { "faceplate", "background", "bg", "panel" }))
            set.backgroundImage = image;
        else if (isAnyOf (key, { "knob_algo", "algo_knob", "knobalgo" }))
            set.algoKnobImage = prepareControlImage (image, true);
        else if (isAnyOf (key, { "knob_ducking", "ducking_knob", "knobducking" }))
            set.duckingKnobImage = prepareControlImage (image, true);
        else if (isAnyOf (key, { "knob_filter", "filter_knob", "knobfilter", "knob_hp_lp" }))
            set.filterKnobImage = prepareControlImage (image, true);
        else if (isAnyOf (key, { "knob", "knobs", "knob_main", "filmstrip" }))
            set.mainKnobImage = prepareControlImage (image, true);
        else if (isAnyOf (key, { "slider_preamp_cap", "preamp_slider_cap", "slider_preamp" }))
            set.preampSliderCapImage = prepareControlImage (image, false);
        else if (isAnyOf (key, { "slider_preamp_track", "preamp_slider_track" }))
            set.preampSliderTrackImage = prepareControlImage (image, false);
        else if (isAnyOf (key, { "slider_3pos_cap", "3pos_slider_cap", "slider_3pos" }))
            set.threePosSliderCapImage = prepareControlImage (image, false);
        else if (isAnyOf (key, { "slider_3pos_track", "3pos_slider_track" }))
            set.threePosSliderTrackImage = prepareControlImage (image, false);
        else if (isAnyOf (key, { "slider", "sliders", "slider_cap", "thumb" }))
            genericCap = prepareControlImage (image, false);
        else if (isAnyOf (key, { "slider_track", "track" }))
            genericTrack = prepareControlImage (image, false);
    }

    fillMissingLayers (fx1, generic);
    fillMissingLayers (fx2, generic);
    set.ledSkins[0] = fx1;
    set.ledSkins[1] = (fx2.off.isValid() || fx2.on.isValid()) ? fx2 : fx1;

    if (! set.preampSliderCapImage.isValid()) set.preampSliderCapImage = genericCap;
    if (! set.threePosSliderCapImage.isValid()) set.threePosSliderCapImage = genericCap;
    if (! set.preampSliderTrackImage.isValid()) set.preampSliderTrackImage = genericTrack;
    if (! set.threePosSliderTrackImage.isValid()) set.threePosSliderTrackImage = genericTrack;
    return set;
}

SkinImageSet loadSkinImageSet()
{
    const auto folder = skinFolder();
    if (folder != juce::File() && ! folder.exists())
        folder.createDirectory(); // a user looking for where skins go finds the folder; failure is harmless
    return readSkinImages (folder);
}
