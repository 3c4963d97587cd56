/*
 * Turns a folder of picture files into the images that replace parts of the drawn interface.
 * readSkinImages sorts the files by name, maps their names to numbered slots through skinImageStem
 * and slotFor, and asks one BudgetedReader for the slots it needs. The reader checks file size and
 * header before decoding, and ImageDestination takes the decoder's rows and rewrites them in place
 * as JUCE pixels. prepareControlImage and prepareTitleImage then clean up the control and title
 * art. The reader's totals run across all loads, so the order of the load calls decides which
 * slots still get budget.
 */
#include "SkinImages.h"

#include "SkinDecoder.h"
#include "platform/PlatformFolders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
constexpr const char* skinMakerFolder = "Morvo Audio";
constexpr const char* skinFolderName = "Vesmer Reverb Skin";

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

// Skin art is prepared pixel by pixel, on pictures of up to the whole budget: the loops work on
// the rows of an ARGB image directly and read each pixel's straight (unpremultiplied) colour, as
// juce::Image::BitmapData::getPixelColour gives it.
juce::PixelARGB* argbRow (const juce::Image::BitmapData& pixels, int y)
{
    // The cast holds only for ARGB images with four bytes per pixel, so callers convert to ARGB
    // before they open the BitmapData.
    return reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
}

void clearPixel (juce::PixelARGB& pixel) noexcept
{
    // Colour goes to zero along with alpha: the pixels are premultiplied, and a colour channel may
    // not exceed its alpha.
    pixel.setARGB (0, 0, 0, 0);
}

// Takes the pixel by value, so undoing the premultiplication never touches the image. A faint
// pixel is judged by its real colour: a stored red of 20 under alpha 40 counts as 127, not 20. A
// fully transparent pixel gives 0 and so counts as dark.
int maxChannel (juce::PixelARGB pixel) noexcept
{
    pixel.unpremultiply();
    return std::max ({ static_cast<int> (pixel.getRed()), static_cast<int> (pixel.getGreen()), static_cast<int> (pixel.getBlue()) });
}

// Works on one frame that starts at row `top`, so a strip is masked by one call per frame. For a
// 100 x 100 frame the centre is 50, 50 and the radius 47: pixels farther out are cleared whatever
// their colour, and between about 41.4 and 47 only those whose brightest channel is below 28 go.
// Dark pixels nearer the centre belong to the knob and stay.
void maskKnobFrame (const juce::Image::BitmapData& pixels, int width, int top, int frameHeight)
{
    const float cx = static_cast<float> (width) / 2.0f;
    const float cy = static_cast<float> (frameHeight) / 2.0f;
    const float radius = 0.94f * std::min (cx, cy);

    for (int y = 0; y < frameHeight; ++y)
    {
        auto* row = argbRow (pixels, top + y);
        for (int x = 0; x < width; ++x)
        {
            const float dx = static_cast<float> (x) - cx;
            const float dy = static_cast<float> (y) - cy;
            const float d = std::sqrt (dx * dx + dy * dy);

            if (d > radius)
                clearPixel (row[x]);
            else if (d > 0.88f * radius && maxChannel (row[x]) < 28)
                clearPixel (row[x]);
        }
    }
}

void trimSliderRows (const juce::Image::BitmapData& pixels, int width, int height)
{
    // Both scans stop at the first pixel brighter than 32, so dark detail between two bright
    // pixels survives. A row of 10, 40, 5, 50, 20 loses the 10 and the 20 and keeps the 5. A row
    // that is dark throughout is cleared completely by the first scan.
    for (int y = 0; y < height; ++y)
    {
        auto* row = argbRow (pixels, y);
        for (int x = 0; x < width && maxChannel (row[x]) <= 32; ++x)
            clearPixel (row[x]);

        for (int x = width - 1; x >= 0 && maxChannel (row[x]) <= 32; --x)
            clearPixel (row[x]);
    }
}

void fillMissingLayers (SkinLedLayers& set, const SkinLedLayers& generic)
{
    if (! set.off.isValid()) set.off = generic.off;
    if (! set.on.isValid()) set.on = generic.on;
    if (! set.glow.isValid()) set.glow = generic.glow;
}

// Every place a skin file can go, numbered in the order the budget is spent on them.
namespace slot
{
constexpr int background = 0;
constexpr int firstKnob = 1;   // main, filter, ducking, algorithm
constexpr int firstSlider = 5; // preamp cap, preamp track, 3-position cap, 3-position track
constexpr int genericCap = 9, genericTrack = 10;
constexpr int firstLed = 11; // FX 1, FX 2, generic; each off, on, glow
constexpr int firstTitle = 20;
// Derived from the title table, so adding a title key moves the descriptions along: 20 + 12 puts
// them at 32 and the count at 54. The 22 has to agree with the range check in slotFor and with the
// size of algoDescImages, or a description would index outside the candidate lists.
constexpr int firstDescription = firstTitle + static_cast<int> (skinTitleKeys.size());
constexpr int count = firstDescription + 22;
} // namespace slot

// The position in skinTitleKeys is the offset within the title slots, and readSkinImages uses the
// same index to find the key again, so both depend on the order of that one table.
int titleSlot (const juce::String& key)
{
    for (size_t i = 0; i < skinTitleKeys.size(); ++i)
        if (key == skinTitleKeys[i])
            return slot::firstTitle + static_cast<int> (i);
    return -1;
}

// The slot a file's key fills, or -1. Names the editor never shows select no slot, so their files
// are not even opened.
int slotFor (const juce::String& key)
{
    if (startsWithAny (key, { "algo_desc_", "algodesc_" }))
    {
        // Only the text after the last underscore counts. algo_desc_7 and algodesc_07 both give 7
        // and slot 38; a name ending in the underscore or in a word gives 0 and is refused by the
        // range check, as is 23.
        const int n = key.substring (key.lastIndexOfChar ('_') + 1).getIntValue();
        return n >= 1 && n <= 22 ? slot::firstDescription + n - 1 : -1;
    }
    if (key == "title_main")
        return titleSlot ("title_main");
    // Several names lead to one slot. Their files then compete in one candidate list, where the
    // file name decides and not the order of the aliases here.
    if (isAnyOf (key, { "title_3pos", "algo_modifications", "title_algo_modifications", "title_modifications" }))
        return titleSlot ("title_3pos");
    if (isAnyOf (key, { "title_algo", "title_reverb", "title_reverb_selection", "reverb_selection" }))
        return titleSlot ("title_algo");
    if (key.startsWith ("title_"))
        return startsWithAny (key, { "title_3pos_", "title_5pos" }) ? -1 : titleSlot (key);
    if (key.startsWith ("led_"))
    {
        // A name with neither FX prefix belongs to the generic set. led_fx2_on gives 11 + 3 * 1 +
        // 1 = 15, and led_off gives 11 + 3 * 2 + 0 = 17. The layer comes from the ending alone,
        // and a name without a known ending selects no slot.
        const int set = key.startsWith ("led_fx1_") ? 0 : key.startsWith ("led_fx2_") ? 1 : 2;
        const int layer = key.endsWith ("_off") ? 0 : key.endsWith ("_on") ? 1 : key.endsWith ("_glow") ? 2 : -1;
        return layer < 0 ? -1 : slot::firstLed + 3 * set + layer;
    }
    if (isAnyOf (key, { "faceplate", "background", "bg", "panel" }))
        return slot::background;
    if (isAnyOf (key, { "knob", "knobs", "knob_main", "filmstrip" }))
        return slot::firstKnob;
    if (isAnyOf (key, { "knob_filter", "filter_knob", "knobfilter", "knob_hp_lp" }))
        return slot::firstKnob + 1;
    if (isAnyOf (key, { "knob_ducking", "ducking_knob", "knobducking" }))
        return slot::firstKnob + 2;
    if (isAnyOf (key, { "knob_algo", "algo_knob", "knobalgo" }))
        return slot::firstKnob + 3;
    if (isAnyOf (key, { "slider_preamp_cap", "preamp_slider_cap", "slider_preamp" }))
        return slot::firstSlider;
    if (isAnyOf (key, { "slider_preamp_track", "preamp_slider_track" }))
        return slot::firstSlider + 1;
    if (isAnyOf (key, { "slider_3pos_cap", "3pos_slider_cap", "slider_3pos" }))
        return slot::firstSlider + 2;
    if (isAnyOf (key, { "slider_3pos_track", "3pos_slider_track" }))
        return slot::firstSlider + 3;
    if (isAnyOf (key, { "slider", "sliders", "slider_cap", "thumb" }))
        return slot::genericCap;
    if (isAnyOf (key, { "slider_track", "track" }))
        return slot::genericTrack;
    return -1;
}

int titleTargetHeight (const juce::String& key)
{
    // The heights are in pixels and feed the halving loop of prepareTitleImage, which stops once
    // the art is at most twice as high.
    return key == "title_main" ? 72 : key == "title_algo" ? 44 : 40;
}

// Receives the decoder's rows straight in a juce::Image of the size the header declared, then
// turns them into JUCE's pixel layout in place, as JUCE's own loaders do. An opaque picture meant
// to become ARGB anyway is decoded into an ARGB image's rows and widened there, which spares a
// conversion of the whole picture afterwards.
class ImageDestination final : public skindecoder::PixelDestination
{
public:
    ImageDestination (juce::Point<int> expected, bool argb) : expectedSize (expected), alwaysArgb (argb) {}

    std::uint8_t* prepare (int width, int height, bool hasAlpha, std::size_t& rowStride) override
    {
        // A default 0 x 0 point means the caller expects no particular size. The limits are tested
        // here as well because decodeSkinImage can be called without the reader's header checks.
        // The product is taken in 64 bits so that it cannot overflow.
        if ((expectedSize != juce::Point<int>() && expectedSize != juce::Point<int> (width, height))
            || width > maxSkinImageSide || height > maxSkinImageSide
            || static_cast<juce::int64> (width) * height > maxSkinImagePixels)
            return nullptr;

        decodedAlpha = hasAlpha;
        // The new image is not cleared, so its pixels are undefined until the decoder has written
        // every row. That is why decodeSkinImage calls finish only after a successful decode.
        image = juce::Image (hasAlpha || alwaysArgb ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
        pixels = std::make_unique<juce::Image::BitmapData> (image, juce::Image::BitmapData::writeOnly);
        // Rows may be padded, so the decoder has to step by this stride and not by width times the
        // pixel size.
        rowStride = static_cast<std::size_t> (pixels->lineStride);
        return pixels->data;
    }

    // Converts what the decoder wrote and hands the image over. Valid once, after a successful
    // decode; without a prepared picture, or on a second call, it returns a null image.
    juce::Image finish()
    {
        if (pixels == nullptr)
            return {};

        const int width = image.getWidth(), height = image.getHeight();
        for (int y = 0; y < height; ++y)
        {
            auto* row = pixels->getLinePointer (y);
            if (decodedAlpha)
            {
                for (int x = 0; x < width; ++x)
                {
                    auto* p = row + 4 * x;
                    juce::PixelARGB argb;
                    // The decoder's order is R, G, B, A, so alpha is the fourth byte. All four
                    // bytes are read into a local pixel before the copy overwrites them.
                    argb.setARGB (p[3], p[0], p[1], p[2]);
                    argb.premultiply();
                    std::memcpy (p, &argb, sizeof (argb));
                }
            }
            else if (image.getFormat() == juce::Image::ARGB)
            {
                // With four pixels the last one is read from bytes 9 to 11 and written to bytes 12
                // to 15. Going from the left, pixel 0 would fill bytes 0 to 3 and destroy byte 3,
                // the red of pixel 1.
                for (int x = width; --x >= 0;) // from the right: each wider pixel lands on bytes already read
                {
                    const auto* p = row + 3 * x;
                    juce::PixelARGB argb;
                    argb.setARGB (0xff, p[0], p[1], p[2]);
                    std::memcpy (row + 4 * x, &argb, sizeof (argb));
                }
            }
            else
            {
                for (int x = 0; x < width; ++x)
                {
                    auto* p = row + 3 * x;
                    juce::PixelRGB rgb;
                    // PixelRGB stores no alpha, so the first argument has no effect. The pixel
                    // size stays at three bytes and only the channel order can change, so the
                    // direction of the loop does not matter here.
                    rgb.setARGB (0, p[0], p[1], p[2]);
                    std::memcpy (p, &rgb, sizeof (rgb));
                }
            }
        }
        // Ends the direct access to the pixels before the image is handed out.
        pixels.reset();
        return image;
    }

private:
    juce::Point<int> expectedSize;
    bool alwaysArgb, decodedAlpha = false;
    juce::Image image;
    // Declared after the image so that it is destroyed before it when a decode fails and finish is
    // never called.
    std::unique_ptr<juce::Image::BitmapData> pixels;
};

// Reads skin files against one budget: for each slot the newest file that is intact, within the
// per-file limits and within what is left of the budget.
class BudgetedReader
{
public:
    explicit BudgetedReader (SkinBudget budgetToSpend) : budget (budgetToSpend) {}

    // Newest means last in the list, which readSkinImages has sorted by file name; file dates play
    // no part. A file that fails falls back to the one before it, but what the failed file spent
    // is not given back.
    juce::Image newestDecodable (const juce::Array<juce::File>& files, bool alwaysArgb)
    {
        for (int i = files.size(); --i >= 0;)
            if (auto image = read (files.getReference (i), alwaysArgb); image.isValid())
                return image;
        return {};
    }

    juce::int64 pixelsSpent = 0, bytesSpent = 0;

private:
    // Enough for every PNG header and for the frame header of nearly every JPEG; a JPEG with more
    // metadata ahead of its frame is read whole to find it.
    static constexpr juce::int64 headerBytes = 64 * 1024;

    SkinBudget budget;

    bool spendBytes (juce::int64 bytes)
    {
        // Compares with what is left, so a refused file changes nothing and a smaller one can
        // still fit later. With 180 of 192 MiB spent, a 20 MiB file is refused and a 10 MiB file
        // after it is accepted.
        if (bytes > budget.bytes - bytesSpent)
            return false;
        bytesSpent += bytes;
        return true;
    }

    // Grows the block to `end` bytes and continues where the earlier read stopped, so the header
    // bytes are not read twice. When the block already has that size the loop does not run and the
    // call succeeds. False means the stream ended early, for instance because the file shrank; the
    // tail of the block is then undefined and the caller must drop it.
    static bool readUpTo (juce::InputStream& in, juce::MemoryBlock& data, juce::int64 end)
    {
        auto done = data.getSize();
        data.setSize (static_cast<size_t> (end));
        while (done < data.getSize())
        {
            const int got = in.read (static_cast<char*> (data.getData()) + done, static_cast<int> (data.getSize() - done));
            if (got <= 0)
                return false;
            done += static_cast<size_t> (got);
        }
        return true;
    }

    // Goes from cheap to costly checks: file size, header, budget, whole file, decode. The first
    // 64 KiB are not charged to the byte budget, so a file refused by its header usually costs
    // nothing.
    juce::Image read (const juce::File& file, bool alwaysArgb)
    {
        // A pipe or a device reports no size and is never opened.
        const auto size = file.getSize();
        if (size <= 0 || size > maxSkinFileBytes)
            return {};

        juce::FileInputStream in (file);
        juce::MemoryBlock data;
        if (in.failedToOpen() || ! readUpTo (in, data, std::min (size, headerBytes)))
            return {};

        auto header = skindecoder::readImageHeader (static_cast<const std::uint8_t*> (data.getData()), data.getSize());
        bool spent = false;
        // Only a JPEG that is longer than the block can still reveal its frame header. Its bytes
        // are charged here, and `spent` keeps the later step from charging them again.
        if (header.kind == skindecoder::ImageKind::jpeg && header.width == 0 && header.height == 0
            && static_cast<juce::int64> (data.getSize()) < size)
        {
            if (! spendBytes (size) || ! readUpTo (in, data, size))
                return {};
            header = skindecoder::readImageHeader (static_cast<const std::uint8_t*> (data.getData()), data.getSize());
            spent = true;
        }

        // The cast comes before the multiplication, so even two sides at the top of the int range
        // fit in 64 bits although the limits are tested only afterwards.
        const auto pixels = static_cast<juce::int64> (header.width) * header.height;
        // A header that still declares 0 x 0 ends here. Both limits are needed: 16384 x 16384
        // passes the side limit but has four times the allowed pixels.
        if (header.width <= 0 || header.height <= 0 || header.width > maxSkinImageSide || header.height > maxSkinImageSide
            || pixels > maxSkinImagePixels || pixels > budget.pixels - pixelsSpent)
            return {};
        if ((! spent && ! spendBytes (size)) || ! readUpTo (in, data, size))
            return {};

        // Charged before decoding, because a damaged file can cost as much work as an intact one.
        // Passing the header's size on makes the destination refuse a picture whose decoded size
        // differs from the one charged.
        pixelsSpent += pixels;
        return decodeSkinImage (data.getData(), data.getSize(), { header.width, header.height }, alwaysArgb);
    }
};

// Returns a reference into the set, so callers can assign through it. An index other than 0 or 1
// selects the glow.
juce::Image& layer (SkinLedLayers& set, int index)
{
    return index == 0 ? set.off : index == 1 ? set.on : set.glow;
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
    // Only the last dot splits the name: "Knob.Main.PNG" gives "knob.main", and ".png" gives an
    // empty key that matches no slot. Trimming also drops a blank left before the dot.
    return (dot >= 0 ? name.substring (0, dot) : name).toLowerCase().trim();
}

juce::Image prepareTitleImage (const juce::Image& image, int targetHeight)
{
    if (! image.isValid())
        return {};

    // An image that is already ARGB comes back as a handle to the same pixels, so the keying below
    // is then visible through the caller's image too.
    auto img = image.convertedToFormat (juce::Image::ARGB);
    const int width = img.getWidth(), height = img.getHeight();

    {
        // The surrounding block closes this access before the halving loop replaces the image.
        juce::Image::BitmapData pixels (img, juce::Image::BitmapData::readWrite);
        // The top left pixel stands for the whole background. If it is fairly transparent or
        // neither nearly white nor nearly black, the art is taken as it is and only the halving
        // applies.
        auto corner = width > 0 && height > 0 ? argbRow (pixels, 0)[0] : juce::PixelARGB();
        corner.unpremultiply();
        const int a = corner.getAlpha(), r = corner.getRed(), g = corner.getGreen(), b = corner.getBlue();
        const bool light = a >= 201 && r >= 236 && g >= 236 && b >= 236;
        const bool dark = a >= 201 && r <= 19 && g <= 19 && b <= 19;

        if (light || dark)
        {
            for (int y = 0; y < height; ++y)
            {
                auto* row = argbRow (pixels, y);
                for (int x = 0; x < width; ++x)
                {
                    auto c = row[x];
                    c.unpremultiply();
                    const int mx = std::max ({ static_cast<int> (c.getRed()), static_cast<int> (c.getGreen()), static_cast<int> (c.getBlue()) });
                    if (light)
                    {
                        const int mn = std::min ({ static_cast<int> (c.getRed()), static_cast<int> (c.getGreen()),
                                                   static_cast<int> (c.getBlue()) });
                        // Only pale, nearly grey pixels fade, so coloured lettering stays. The
                        // alpha falls as the darkest channel rises: 201 gives 249, 224 gives 127
                        // and 248 or more gives 0, which leaves soft edges where letters meet the
                        // background.
                        if (mn > 200 && mx - mn < 38)
                        {
                            // The pixel's own colour under a new alpha.
                            const float fade = juce::jlimit (0.0f, 1.0f, static_cast<float> (248 - mn) / 48.0f);
                            c.setAlpha (static_cast<juce::uint8> (static_cast<int> (255.0f * fade)));
                            c.premultiply();
                            row[x] = c;
                        }
                    }
                    else if (mx < 22)
                    {
                        // Dark backgrounds are cut without a fade: a brightest channel of 21 is
                        // cleared and 22 is kept unchanged.
                        clearPixel (row[x]);
                    }
                }
            }
        }
    }

    int w = width, h = height;
    // For a target of 72, art of 600 x 400 becomes 300 x 200 and then 150 x 100, where 144 is no
    // longer below the height. Repeated halving keeps the fine strokes better than one large step,
    // and the final fit is left to whoever draws the title.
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
    const juce::Image::BitmapData pixels (img, juce::Image::BitmapData::readWrite);

    if (isKnob)
    {
        // A strip has to be more than twice as high as wide and is read as square frames from the
        // top. 100 x 3000 gives 30 frames; 100 x 250 gives two, and its last 50 rows stay
        // untouched. Exactly 100 x 200 is still a single frame.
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

juce::Image decodeSkinImage (const void* data, size_t size, juce::Point<int> expectedSize, bool alwaysArgb)
{
    ImageDestination destination (expectedSize, alwaysArgb);
    // On failure the partly written image goes away with the destination and is never returned.
    if (data == nullptr || ! skindecoder::decodeImage (static_cast<const std::uint8_t*> (data), size, destination))
        return {};
    return destination.finish();
}

bool isSkinTitleKey (const juce::String& key)
{
    // Matches the table's own keys only; an alias that slotFor accepts, such as title_reverb,
    // gives false.
    return titleSlot (key) >= 0;
}

SkinImageSet readSkinImages (const juce::File& folder, SkinBudget budget)
{
    SkinImageSet set;
    if (folder == juce::File() || ! folder.isDirectory())
        return set;

    // Subfolders are not searched.
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    // A stable order, so that of two files for one role the later name always wins.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    // One list per slot. Files are added in sorted order, which newestDecodable relies on when it
    // starts from the end.
    std::array<juce::Array<juce::File>, slot::count> candidates;
    for (const auto& file : files)
        if (hasImageExtension (file))
            if (const int s = slotFor (skinImageStem (file)); s >= 0)
                candidates[static_cast<size_t> (s)].add (file);

    // One reader serves all the loads below, so moving a load call changes which pictures are
    // dropped when the budget runs short.
    BudgetedReader reader (budget);
    // The faceplate and the descriptions are kept as read; everything else becomes ARGB.
    const auto loadAsRead = [&] (int s) { return reader.newestDecodable (candidates[static_cast<size_t> (s)], false); };
    const auto load = [&] (int s) { return reader.newestDecodable (candidates[static_cast<size_t> (s)], true); };

    set.backgroundImage = loadAsRead (slot::background);

    set.mainKnobImage = prepareControlImage (load (slot::firstKnob), true);
    set.filterKnobImage = prepareControlImage (load (slot::firstKnob + 1), true);
    set.duckingKnobImage = prepareControlImage (load (slot::firstKnob + 2), true);
    set.algoKnobImage = prepareControlImage (load (slot::firstKnob + 3), true);

    set.preampSliderCapImage = prepareControlImage (load (slot::firstSlider), false);
    set.preampSliderTrackImage = prepareControlImage (load (slot::firstSlider + 1), false);
    set.threePosSliderCapImage = prepareControlImage (load (slot::firstSlider + 2), false);
    set.threePosSliderTrackImage = prepareControlImage (load (slot::firstSlider + 3), false);
    // The generic cap and track stand in for whichever specific ones are missing.
    if (! set.preampSliderCapImage.isValid() || ! set.threePosSliderCapImage.isValid())
    {
        // Read once even when both sliders lack a cap. The two members then share the same pixels,
        // so the second use costs no budget.
        const auto cap = prepareControlImage (load (slot::genericCap), false);
        if (! set.preampSliderCapImage.isValid()) set.preampSliderCapImage = cap;
        if (! set.threePosSliderCapImage.isValid()) set.threePosSliderCapImage = cap;
    }
    if (! set.preampSliderTrackImage.isValid() || ! set.threePosSliderTrackImage.isValid())
    {
        const auto track = prepareControlImage (load (slot::genericTrack), false);
        if (! set.preampSliderTrackImage.isValid()) set.preampSliderTrackImage = track;
        if (! set.threePosSliderTrackImage.isValid()) set.threePosSliderTrackImage = track;
    }

    // LED layers: a generic layer fills whichever FX set lacks it, and FX 2 shows its own set once
    // it has an off or an on layer (its own or a generic one), FX 1's otherwise.
    SkinLedLayers fx1, fx2, generic;
    const auto loadLed = [&] (int setIndex, int layerIndex) {
        return load (slot::firstLed + 3 * setIndex + layerIndex);
    };
    for (int l = 0; l < 3; ++l)
        layer (fx1, l) = loadLed (0, l);
    // The FX 2 glow waits until it is known whether FX 2 shows a set of its own; a glow alone does
    // not make one and would be read for nothing.
    fx2.off = loadLed (1, 0);
    fx2.on = loadLed (1, 1);
    for (int l = 0; l < 2; ++l)
        if (! layer (fx1, l).isValid() || ! layer (fx2, l).isValid())
            layer (generic, l) = loadLed (2, l);
    // Generic layers count because fillMissingLayers is about to copy them into FX 2. With
    // led_fx1_off, led_fx1_on and led_on in the folder, FX 2 lacks an on layer, the generic one is
    // loaded, and FX 2 gets its own set from it.
    const bool fx2HasItsOwnSet = fx2.off.isValid() || fx2.on.isValid() || generic.off.isValid() || generic.on.isValid();
    if (fx2HasItsOwnSet)
        fx2.glow = loadLed (1, 2);
    // Needed when FX 1 has no glow, or when FX 2 has its own set but no glow; otherwise the
    // generic glow would go unused.
    if (! fx1.glow.isValid() || (fx2HasItsOwnSet && ! fx2.glow.isValid()))
        generic.glow = loadLed (2, 2);
    fillMissingLayers (fx1, generic);
    fillMissingLayers (fx2, generic);
    set.ledSkins[0] = fx1;
    set.ledSkins[1] = fx2HasItsOwnSet ? fx2 : fx1;

    // Only titles that decoded enter the map, so a missing key means there is no art for that
    // title.
    for (size_t i = 0; i < skinTitleKeys.size(); ++i)
        if (const auto image = load (slot::firstTitle + static_cast<int> (i)); image.isValid())
            set.titleImages[skinTitleKeys[i]] = prepareTitleImage (image, titleTargetHeight (skinTitleKeys[i]));

    for (size_t i = 0; i < set.algoDescImages.size(); ++i)
        set.algoDescImages[i] = loadAsRead (slot::firstDescription + static_cast<int> (i));

    set.decodedPixels = reader.pixelsSpent;
    set.readBytes = reader.bytesSpent;
    return set;
}

SkinImageSet loadSkinImageSet()
{
    const auto folder = skinFolder();
    if (folder != juce::File() && ! folder.exists())
        folder.createDirectory(); // a user looking for where skins go finds the folder; failure is harmless
    // If the folder could not be created, readSkinImages finds no directory and returns an empty
    // set.
    return readSkinImages (folder);
}
