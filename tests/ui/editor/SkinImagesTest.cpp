/*
 * Checks how a folder of picture files becomes the set of images the editor draws with. Small
 * pictures are written into a scratch folder, readSkinImages() turns them into roles, and the
 * width of the picture found in a role tells which file won it. Further tests compare
 * decodeSkinImage() with JUCE's own loader pixel for pixel, probe single pixels of what
 * prepareControlImage() and prepareTitleImage() return, and follow skinFolder() through its search
 * order. File order, the pixel and byte budget and damaged input decide which file fills a role,
 * so most folders here are built to make two files compete.
 */
#include "ScratchFolder.h"
#include "SkinImages.h"
#include "TestImages.h"

#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// A scratch folder per test; skin files are written into it as the user would.
struct SkinFolderTest : ::testing::Test
{
    // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
    juce::File folder = uniqueScratchFolder ("vesmer-skin");

    // A fatal failure here makes GoogleTest skip the test body, so nothing is written or read
    // without the folder.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // The image is ARGB even for opaque colours, so the PNG written from it has an alpha channel.
    static juce::Image solid (int w, int h, juce::Colour c)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), c);
        return image;
    }

    // The assertions return only from this helper, not from the calling test; a file that could
    // not be written shows up there as a role left empty.
    void writePng (const juce::String& name, const juce::Image& image) const
    {
        juce::MemoryOutputStream out;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (out.getData(), out.getDataSize()));
    }

    // A distinct small picture per role, so each destination can be told apart by its size.
    void writeTagged (const juce::String& name, int tag) const { writePng (name, solid (tag, 3, juce::Colours::white)); }
};

// JUCE returns transparent black for a position outside the image, which looks the same as a
// masked pixel, so the coordinates must lie inside the picture.
juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
} // namespace

// Only the last extension is dropped, so "knob.filmstrip.jpg" keeps its inner dot. For "Title_Main
// .PNG" the blank before the dot must go as well, or the name would match no role.
TEST (SkinImageStem, KeysComeFromTheFileNameLowerCasedAndTrimmed)
{
    const struct { const char* name; const char* key; } cases[] = {
        { "Title_Main .PNG", "title_main" },
        { "algo_desc_07.png", "algo_desc_07" },
        { "knob.filmstrip.jpg", "knob.filmstrip" },
        { "faceplate", "faceplate" },
    };
    // The files need not exist, as the key is taken from the name alone. A real folder is used as
    // the base because juce::File wants absolute paths.
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const auto& c : cases)
        EXPECT_EQ (skinImageStem (base.getChildFile (c.name)), juce::String (c.key)) << c.name;
}

// All files lie in the folder together, so the test covers both the names that fill a role and
// those that must not disturb one. Each tag is the width of the picture, and the checks look for
// that number.
TEST_F (SkinFolderTest, EachFileNameFillsItsRole)
{
    // Descriptions are numbered from 1 in the names and from 0 in the array: 07 goes to index 6
    // and 22 to index 21. The numbers 23 and 0 lie outside the 22 descriptions and x7 is no
    // number, so those three files fill nothing.
    writeTagged ("algo_desc_07.png", 7);
    writeTagged ("AlgoDesc_22.PNG", 22);
    writeTagged ("algo_desc_23.png", 23);
    writeTagged ("algo_desc_0.png", 1);
    writeTagged ("algo_desc_x7.png", 2);
    writeTagged ("Title_Main .png", 4);
    // This name and the next are other spellings: they end up under the keys title_3pos and
    // title_algo.
    writeTagged ("title_modifications.png", 5);
    writeTagged ("reverb_selection.png", 6);
    writeTagged ("title_decay.png", 8);
    writeTagged ("title_drive.png", 3); // a title the panel never draws
    // A longer name must not pass for title_3pos, where width 5 is expected and 9 would mean that
    // this file got in.
    writeTagged ("title_3pos_extra.png", 9);
    writeTagged ("title_5pos.png", 10);
    writeTagged ("bg.png", 11);
    writeTagged ("panel.png", 12);
    writeTagged ("knob_hp_lp.png", 13);
    writeTagged ("knobducking.png", 14);
    writeTagged ("filmstrip.png", 15);
    writeTagged ("algo_knob.png", 16);
    writeTagged ("slider_preamp.png", 17);
    writeTagged ("track.png", 18);
    writeTagged ("notes.txt.png", 19);

    const auto set = readSkinImages (folder);

    EXPECT_EQ (set.algoDescImages[6].getWidth(), 7);
    EXPECT_EQ (set.algoDescImages[21].getWidth(), 22);
    for (size_t i = 0; i < set.algoDescImages.size(); ++i)
        if (i != 6 && i != 21)
        {
            EXPECT_FALSE (set.algoDescImages[i].isValid()) << "description " << i + 1;
        }

    // Exactly four entries: a title with an unknown name must not even leave an empty image in the
    // map.
    ASSERT_EQ (set.titleImages.size(), 4u);
    EXPECT_EQ (set.titleImages.at ("title_main").getWidth(), 4);
    EXPECT_EQ (set.titleImages.at ("title_3pos").getWidth(), 5);
    EXPECT_EQ (set.titleImages.at ("title_algo").getWidth(), 6);
    EXPECT_EQ (set.titleImages.at ("title_decay").getWidth(), 8);

    EXPECT_EQ (set.backgroundImage.getWidth(), 12); // "panel" sorts after "bg" and replaces it
    EXPECT_EQ (set.filterKnobImage.getWidth(), 13);
    EXPECT_EQ (set.duckingKnobImage.getWidth(), 14);
    EXPECT_EQ (set.mainKnobImage.getWidth(), 15);
    EXPECT_EQ (set.algoKnobImage.getWidth(), 16);
    EXPECT_EQ (set.preampSliderCapImage.getWidth(), 17);
    // The preamp cap has a name of its own and is not lent to the three-position slider, in
    // contrast to the track below.
    EXPECT_FALSE (set.threePosSliderCapImage.isValid());
    EXPECT_EQ (set.preampSliderTrackImage.getWidth(), 18); // the generic track fills both tracks
    EXPECT_EQ (set.threePosSliderTrackImage.getWidth(), 18);
}

// Layers are chosen as a set per slot, not one by one: an FX 2 without a set of its own takes all
// its layers from FX 1, and slots without any set use the generic files.
TEST_F (SkinFolderTest, LedLayersFallBackToTheGenericSetAndFx2ToFx1)
{
    writeTagged ("led_on.png", 3);
    writeTagged ("led_off.png", 4);
    {
        const auto set = readSkinImages (folder);
        for (const auto& slot : set.ledSkins)
        {
            EXPECT_EQ (slot.on.getWidth(), 3);
            EXPECT_EQ (slot.off.getWidth(), 4);
            EXPECT_FALSE (slot.glow.isValid());
        }
    }

    // The generic files must go first, or they would still be there to fill the layers that the
    // slot files leave open.
    folder.getChildFile ("led_on.png").deleteFile();
    folder.getChildFile ("led_off.png").deleteFile();
    writeTagged ("led_fx1_on.png", 5);
    writeTagged ("led_fx2_glow.png", 6); // glow alone does not make an FX 2 set of its own
    writeTagged ("led_fx1_blink.png", 7);
    const auto set = readSkinImages (folder);
    EXPECT_EQ (set.ledSkins[0].on.getWidth(), 5);
    EXPECT_EQ (set.ledSkins[1].on.getWidth(), 5);
    // FX 2 borrows FX 1's set whole. FX 1 has no glow, so FX 2 has none either, although
    // led_fx2_glow.png exists.
    EXPECT_FALSE (set.ledSkins[1].glow.isValid());
    EXPECT_EQ (set.ledSkins[0].on.getFormat(), juce::Image::ARGB);
}

// JUCE's loader is the reference for each colour type, bit depth and chroma layout, first in the
// natural format and then decoded directly to ARGB.
TEST (DecodeSkinImage, IntactFilesGiveTheSamePixelsAsJucesOwnLoader)
{
    using testimages::PngColour;
    // The sizes are chosen to be awkward. At 1 bit a row of 37 pixels ends 3 bits short of a full
    // byte, and 67 x 35 leaves 3 pixels over in both directions after 16-pixel JPEG blocks, so the
    // handling of row ends and partial blocks is covered as well.
    const struct { const char* name; testimages::Bytes data; } cases[] = {
        { "rgba", testimages::makePng (53, 31) },
        { "rgb", testimages::makePng (53, 31, { PngColour::rgb, 8, false, false, true }) },
        { "rgb, transparent colour", testimages::makePng (53, 31, { PngColour::rgb, 8, false, true, true }) },
        { "rgb 16-bit", testimages::makePng (40, 20, { PngColour::rgb, 16, false, false, true }) },
        { "rgba 16-bit", testimages::makePng (40, 20, { PngColour::rgba, 16, false, false, true }) },
        { "grey 1-bit", testimages::makePng (37, 9, { PngColour::grey, 1, false, false, true }) },
        { "grey 2-bit, transparent grey", testimages::makePng (37, 9, { PngColour::grey, 2, false, true, false }) },
        { "grey 4-bit", testimages::makePng (37, 9, { PngColour::grey, 4, false, false, true }) },
        { "grey", testimages::makePng (37, 9, { PngColour::grey, 8, false, false, true }) },
        { "grey, transparent grey", testimages::makePng (37, 9, { PngColour::grey, 8, false, true, true }) },
        { "grey 16-bit", testimages::makePng (37, 9, { PngColour::grey, 16, false, false, true }) },
        { "grey-alpha", testimages::makePng (37, 9, { PngColour::greyAlpha, 8, false, false, true }) },
        { "grey-alpha 16-bit", testimages::makePng (37, 9, { PngColour::greyAlpha, 16, false, false, true }) },
        { "palette 1-bit", testimages::makePng (45, 13, { PngColour::palette, 1, false, false, true }) },
        { "palette 4-bit", testimages::makePng (45, 13, { PngColour::palette, 4, false, false, true }) },
        { "palette", testimages::makePng (45, 13, { PngColour::palette, 8, false, false, true }) },
        { "palette, transparency", testimages::makePng (45, 13, { PngColour::palette, 8, false, true, true }) },
        { "interlaced rgba", testimages::makePng (29, 23, { PngColour::rgba, 8, true, false, true }) },
        { "interlaced 2-bit palette", testimages::makePng (29, 23, { PngColour::palette, 2, true, true, false }) },
        { "jpeg 4:4:4", testimages::makeJpeg (67, 35, testimages::JpegKind::baseline444) },
        { "jpeg 4:2:2", testimages::makeJpeg (67, 35, testimages::JpegKind::baseline422) },
        { "jpeg 4:2:0", testimages::makeJpeg (67, 35, testimages::JpegKind::baseline420) },
        { "jpeg progressive", testimages::makeJpeg (67, 35, testimages::JpegKind::progressive420) },
        { "jpeg grey", testimages::makeJpeg (67, 35, testimages::JpegKind::grey) },
    };

    for (const auto& c : cases)
    {
        const auto ours = decodeSkinImage (c.data.data(), c.data.size());
        const auto juces = juce::ImageFileFormat::loadFrom (c.data.data(), c.data.size());
        // These four are fatal on purpose: the loop below reads raw memory from both images with
        // one row length, which holds only if both are valid and agree in format and size.
        ASSERT_TRUE (ours.isValid()) << c.name;
        ASSERT_TRUE (juces.isValid()) << c.name;
        ASSERT_EQ (ours.getFormat(), juces.getFormat()) << c.name;
        ASSERT_EQ (ours.getBounds(), juces.getBounds()) << c.name;

        const juce::Image::BitmapData a (ours, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (juces, juce::Image::BitmapData::readOnly);
        // Only the bytes of real pixels are compared. A line may be padded at its end, for
        // instance from 159 to 160 bytes for 53 pixels of 3 bytes, and the content of that padding
        // means nothing.
        const auto rowBytes = static_cast<size_t> (ours.getWidth() * a.pixelStride);
        // Differing rows are counted instead of checked one by one, so a bad case gives a single
        // message with its extent.
        int differentRows = 0;
        for (int y = 0; y < ours.getHeight(); ++y)
            differentRows += std::memcmp (a.getLinePointer (y), b.getLinePointer (y), rowBytes) != 0 ? 1 : 0;
        EXPECT_EQ (differentRows, 0) << c.name;

        // Opaque art that is converted to ARGB anyway can be decoded straight into ARGB.
        const auto argb = decodeSkinImage (c.data.data(), c.data.size(), {}, true);
        // The reference takes the long way: decoded as it is, then converted. The direct route
        // must give the same bytes, including the alpha of opaque pictures.
        const auto converted = juces.convertedToFormat (juce::Image::ARGB);
        ASSERT_EQ (argb.getFormat(), juce::Image::ARGB) << c.name;
        const juce::Image::BitmapData x (argb, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData z (converted, juce::Image::BitmapData::readOnly);
        int differentArgbRows = 0;
        for (int y = 0; y < argb.getHeight(); ++y)
            differentArgbRows += std::memcmp (x.getLinePointer (y), z.getLinePointer (y), static_cast<size_t> (argb.getWidth() * 4)) != 0 ? 1 : 0;
        EXPECT_EQ (differentArgbRows, 0) << c.name;
    }

    // Any size other than the one the header promised is refused.
    const auto png = testimages::makePng (53, 31);
    EXPECT_TRUE (decodeSkinImage (png.data(), png.size(), { 53, 31 }).isValid());
    // Width and height swapped give the same 1643 pixels, so this proves that the two sides are
    // compared and not just the area.
    EXPECT_FALSE (decodeSkinImage (png.data(), png.size(), { 31, 53 }).isValid());
    EXPECT_FALSE (decodeSkinImage (nullptr, 0).isValid());
}

// Each case puts an intact bg.png of width 11 next to a damaged panel file, which sorts later and
// would win if it were accepted. A width of 61 or 96 instead of 11 would mean that damaged data
// got through.
TEST_F (SkinFolderTest, DamagedFilesAreSkippedAndTheRolesEarlierFileStays)
{
    const auto png = testimages::makePng (61, 37);
    const auto jpeg = testimages::makeJpeg (96, 64, testimages::JpegKind::baseline420);
    const auto chunks = testimages::pngChunks (png);
    // Breaks the checksum of each chunk of the given type in a copy. If the picture had no such
    // chunk the copy would stay intact, load, and fail the case, so a mistyped name cannot go
    // unnoticed.
    const auto withBadChecksum = [&] (const char* type) {
        auto damaged = png;
        for (const auto& chunk : chunks)
            if (chunk.type == type)
                testimages::breakChunkCrc (damaged, chunk);
        return damaged;
    };
    // The size must not exceed the length of the data, as the end iterator is computed from it
    // unchecked.
    const auto cut = [] (const testimages::Bytes& data, size_t size) {
        return testimages::Bytes (data.begin(), data.begin() + static_cast<std::ptrdiff_t> (size));
    };
    // In a JPEG Huffman segment the marker (2 bytes), the length (2) and the table's class and
    // number (1) come first, hence the 5. The 16 bytes after them count the codes of each length;
    // all at 255 they claim 4080 codes, far more than a table can hold.
    auto badHuffman = jpeg;
    std::fill_n (badHuffman.begin() + static_cast<std::ptrdiff_t> (testimages::findJpegSegment (jpeg, 0xc4) + 5), 16, 0xff);

    // The bar is stricter than whether the picture could still be shown: a bad checksum on IEND or
    // tEXt leaves the pixels untouched, and cutting 2 bytes from the JPEG removes only its end
    // marker, yet all of them must be refused.
    const struct { const char* name; const char* file; testimages::Bytes data; } cases[] = {
        { "PNG with a bad checksum on IEND only", "panel.png", withBadChecksum ("IEND") },
        { "PNG with a bad checksum on IDAT", "panel.png", withBadChecksum ("IDAT") },
        { "PNG with a bad checksum on tEXt", "panel.png", withBadChecksum ("tEXt") },
        { "PNG cut at 3/16", "panel.png", cut (png, png.size() * 3 / 16) },
        { "PNG cut at 15/16", "panel.png", cut (png, png.size() * 15 / 16) },
        { "PNG declaring a zero width", "panel.png", testimages::withDeclaredSize (png, 0, 37) },
        { "PNG declaring more rows than it has", "panel.png", testimages::withDeclaredSize (png, 61, 3000) },
        { "JPEG cut to 300 bytes", "panel.jpg", cut (jpeg, 300) },
        { "JPEG cut before its end marker", "panel.jpeg", cut (jpeg, jpeg.size() - 2) },
        { "JPEG with a damaged Huffman table", "panel.jpg", badHuffman },
    };

    for (const auto& c : cases)
    {
        // The cases use panel.png, panel.jpg and panel.jpeg, so without this a file of an earlier
        // case would stay and compete in the next one.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            f.deleteFile();
        writeTagged ("bg.png", 11);
        ASSERT_TRUE (folder.getChildFile (c.file).replaceWithData (c.data.data(), c.data.size()));

        const auto set = readSkinImages (folder);
        EXPECT_EQ (set.backgroundImage.getWidth(), 11) << c.name; // the later, damaged file is passed over
        // Only a lower bound, since it is left open whether the bytes of a refused file count as
        // read.
        EXPECT_GE (set.readBytes, static_cast<juce::int64> (folder.getChildFile ("bg.png").getSize())) << c.name;
    }
}

// Pixels and bytes are limited over all files together. A file that would go over is passed by,
// and reading goes on with smaller ones, so one big picture does not cost the others their place.
TEST_F (SkinFolderTest, OneBudgetCoversTheWholeFolder)
{
    writePng ("faceplate.png", solid (20, 20, juce::Colours::red));   // 400
    writePng ("knob.png", solid (20, 20, juce::Colours::grey));       // 800
    writePng ("knob_filter.png", solid (20, 20, juce::Colours::grey)); // over, so...
    writePng ("filter_knob.png", solid (10, 10, juce::Colours::grey)); // ...the role's earlier file: 900
    writePng ("title_main.png", solid (10, 10, juce::Colours::blue));  // 1000
    writePng ("algo_desc_1.png", solid (1, 1, juce::Colours::white));  // over
    {
        // The numbers beside the files are the running total, in reading order rather than by
        // name: algo_desc_1 sorts first but is read last. Within a role the later name is tried
        // first, so knob_filter (800 + 400 = 1200) is refused before filter_knob (800 + 100 = 900)
        // gets its turn.
        const auto set = readSkinImages (folder, { 1000, 1 << 20 });
        EXPECT_EQ (set.backgroundImage.getWidth(), 20);
        EXPECT_EQ (set.mainKnobImage.getWidth(), 20);
        EXPECT_EQ (set.filterKnobImage.getWidth(), 10);
        EXPECT_EQ (set.titleImages.count ("title_main"), 1u);
        EXPECT_FALSE (set.algoDescImages[0].isValid());
        // Landing exactly on the limit is allowed, after which even a single pixel is too much.
        EXPECT_EQ (set.decodedPixels, 1000);
    }

    // The bytes read whole count too: after the faceplate nothing else fits.
    const auto faceplateBytes = folder.getChildFile ("faceplate.png").getSize();
    // The pixel limit is now out of reach and 10 bytes remain after the faceplate. A PNG's
    // signature alone takes 8 and its header chunk 25 more, so no other file can fit.
    const auto set = readSkinImages (folder, { 1 << 20, faceplateBytes + 10 });
    EXPECT_TRUE (set.backgroundImage.isValid());
    EXPECT_FALSE (set.mainKnobImage.isValid());
    // A file refused for its size adds nothing to the count.
    EXPECT_EQ (set.readBytes, faceplateBytes);
}

// The counters show what was read, not just what was kept: a file without a use must cost nothing
// of the budget, however many of them lie in the folder.
TEST_F (SkinFolderTest, NamesTheEditorDoesNotShowAndLayersItDoesNotNeedAreNeverRead)
{
    for (int i = 0; i < 200; ++i)
        writeTagged ("title_x" + juce::String (i) + ".png", 1);
    for (const char* unused : { "title_3pos_extra.png", "title_5pos.png", "led_fx1_blink.png", "algo_desc_23.png", "knob.gif", "readme.png" })
        writeTagged (unused, 1);
    {
        const auto set = readSkinImages (folder);
        EXPECT_EQ (set.decodedPixels, 0);
        EXPECT_EQ (set.readBytes, 0);
        EXPECT_TRUE (set.titleImages.empty());
    }

    // Every FX set has all three LED layers and both sliders their own cap: the generic files
    // would be replaced everywhere, so they are not read.
    for (const char* name : { "led_fx1_off.png", "led_fx1_on.png", "led_fx1_glow.png", "led_fx2_off.png", "led_fx2_on.png",
                              "led_fx2_glow.png", "slider_preamp_cap.png", "slider_3pos_cap.png" })
        writePng (name, solid (2, 2, juce::Colours::white));
    // These are 3 x 3 while the specific files are 2 x 2, so a generic file that gets read shows
    // both in the pixel count and in the widths.
    for (const char* name : { "led_off.png", "led_on.png", "led_glow.png", "slider.png" })
        writePng (name, solid (3, 3, juce::Colours::white));
    const auto set = readSkinImages (folder);
    // Eight specific files of 4 pixels make 32; a single generic one would add 9. The unused files
    // from the first half are still in the folder and must still count for nothing.
    EXPECT_EQ (set.decodedPixels, 8 * 4);
    EXPECT_EQ (set.ledSkins[1].glow.getWidth(), 2);
    EXPECT_EQ (set.threePosSliderCapImage.getWidth(), 2);
    EXPECT_FALSE (set.preampSliderTrackImage.isValid());
}

// The size must be judged from the header before any pixel memory is allocated: 8192 x 8192 is
// 67,108,864 pixels, which at 4 bytes each would take 256 MB.
TEST_F (SkinFolderTest, APictureBombOverTheBudgetIsSkippedFromItsHeader)
{
    // 64 megapixels of zeros, within the per-file limits, in a file of a few hundred kilobytes.
    const auto bomb = testimages::makeBlankPng (8192, 8192);
    ASSERT_TRUE (folder.getChildFile ("faceplate.png").replaceWithData (bomb.data(), bomb.size()));
    // Guards the premise of the test. If the default budget were raised above this picture, the
    // refusal below would no longer be about the budget.
    ASSERT_GT (8192LL * 8192LL, SkinBudget().pixels);

    const auto set = readSkinImages (folder);
    EXPECT_FALSE (set.backgroundImage.isValid());
    EXPECT_EQ (set.decodedPixels, 0);
    // Zero means the file was not read whole; the look at its header does not count.
    EXPECT_EQ (set.readBytes, 0);
}

// Three kinds of useless file: one with an enormous declared size, one whose content does not
// match its extension, and one that starts like a JPEG and ends at once.
TEST_F (SkinFolderTest, OversizedAndUndecodableFilesAreSkipped)
{
    // A PNG header declaring 20000 x 20000 pixels, followed by nothing a decoder would need.
    const juce::uint8 hugeHeader[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                       0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20, 8, 6, 0, 0, 0 };
    // 0x4e20 is 20000, so the header promises 400 million pixels while the file holds just 29
    // bytes.
    folder.getChildFile ("knob.png").replaceWithData (hugeHeader, sizeof (hugeHeader));
    folder.getChildFile ("faceplate.png").replaceWithText ("not a picture");
    folder.getChildFile ("bg.jpg").replaceWithData ("\xff\xd8\xff", 3);

    const auto set = readSkinImages (folder);
    EXPECT_FALSE (set.mainKnobImage.isValid());
    EXPECT_FALSE (set.backgroundImage.isValid());
    EXPECT_EQ (set.decodedPixels, 0);
}

// Each call must describe the folder as it is now. An image carried over from the previous call
// would keep a skin on screen after its files were deleted.
TEST_F (SkinFolderTest, ReloadingAnEmptiedFolderRestoresTheBuiltInDrawing)
{
    writeTagged ("faceplate.png", 9);
    writeTagged ("knob.png", 9);
    writeTagged ("led_fx2_on.png", 9);
    ASSERT_TRUE (readSkinImages (folder).backgroundImage.isValid());

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        f.deleteFile();
    const auto set = readSkinImages (folder);
    EXPECT_FALSE (set.backgroundImage.isValid());
    EXPECT_FALSE (set.mainKnobImage.isValid());
    EXPECT_FALSE (set.ledSkins[1].on.isValid());
    EXPECT_TRUE (set.titleImages.empty());
}

// A tall strip is treated as square frames, each with a circle of its own. 4096 / 64 gives 64
// frames, and one circle over the whole strip would wipe out nearly all of them.
TEST (PrepareControlImage, KnobFilmstripsAreMaskedFramePerFrame)
{
    const auto grey = juce::Colour (0xff808080);
    juce::Image strip (juce::Image::ARGB, 64, 4096, true);
    strip.clear (strip.getBounds(), grey);
    const auto knob = prepareControlImage (strip, true);
    ASSERT_EQ (knob.getHeight(), 4096);
    // First, an inner and the last frame: frame 10 starts at row 640 with its centre at row 672,
    // and frame 63 ends exactly at the bottom edge.
    for (int frame : { 0, 10, 63 })
    {
        const int top = frame * 64;
        EXPECT_EQ (pixel (knob, 0, top).getAlpha(), 0) << frame;     // corner: outside the circle
        EXPECT_EQ (pixel (knob, 32, top + 32), grey) << frame;        // centre untouched
        EXPECT_EQ (pixel (knob, 32, top + 1).getAlpha(), 0) << frame; // d = 31 > 0.94 x 32: 64-high frames
    }

    // 64 x 100 is one frame: radius 0.94 x 32 = 30.08 around (32, 50).
    juce::Image single (juce::Image::ARGB, 64, 100, true);
    single.clear (single.getBounds(), grey);
    const auto one = prepareControlImage (single, true);
    EXPECT_EQ (pixel (one, 32, 20), grey);           // d = 30
    // This row tells one frame from several. If the picture were cut into frames 64 high, row 19
    // would be only 13 from a centre at row 32 and would stay visible.
    EXPECT_EQ (pixel (one, 32, 19).getAlpha(), 0);   // d = 31
    EXPECT_EQ (pixel (one, 32, 50 + 29), grey);
}

// Dark pixels are removed only where they count as background: in the rim of a knob, and outside
// the bright part of each slider row.
TEST (PrepareControlImage, DarkKnobRimAndSliderMarginsBecomeTransparent)
{
    juce::Image knob (juce::Image::ARGB, 100, 100, true);
    knob.clear (knob.getBounds(), juce::Colour (0xff101010));
    // The whole picture has one dark colour, so only the distance from the centre can tell the two
    // pixels below apart. At 40 the rim has not begun, and dark art there must stay.
    const auto masked = prepareControlImage (knob, true);
    EXPECT_EQ (pixel (masked, 50, 50 - 45).getAlpha(), 0); // d = 45 in the rim (0.88 R .. R), dark
    EXPECT_EQ (pixel (masked, 50, 50 - 40).getAlpha(), 255);

    juce::Image slider (juce::Image::ARGB, 10, 2, true);
    slider.clear (slider.getBounds(), juce::Colour (0xff000000));
    // The bright pixels at 3 and 6 mark the ends of the slider in row 0. Columns 0 to 2 and 7 to 9
    // are margin and disappear, while what lies between is kept whatever its colour.
    slider.setPixelAt (3, 0, juce::Colour (0xff404040));
    slider.setPixelAt (6, 0, juce::Colour (0xff404040));
    slider.setPixelAt (5, 0, juce::Colour (0xff000000));
    const auto trimmed = prepareControlImage (slider, false);
    EXPECT_EQ (pixel (trimmed, 2, 0).getAlpha(), 0);
    EXPECT_EQ (pixel (trimmed, 3, 0).getAlpha(), 255);
    EXPECT_EQ (pixel (trimmed, 5, 0).getAlpha(), 255); // dark, but between the two bright ends
    EXPECT_EQ (pixel (trimmed, 7, 0).getAlpha(), 0);
    EXPECT_EQ (pixel (trimmed, 5, 1).getAlpha(), 0);   // an all-dark row disappears
}

// Two steps of the title preparation are checked: shrinking by halves toward the asked height, and
// turning a near-white or near-black background into transparency.
TEST (PrepareTitleImage, HalvesTallArtAndKeysOutFlatBackgrounds)
{
    juce::Image tall (juce::Image::RGB, 800, 400, true);
    tall.clear (tall.getBounds(), juce::Colours::red);
    const auto title = prepareTitleImage (tall, 40);
    // 800 x 400 is halved three times: 400 x 200, 200 x 100, 100 x 50. A fourth time would give a
    // height of 25, less than the 40 asked for.
    EXPECT_EQ (title.getHeight(), 50);
    EXPECT_EQ (title.getWidth(), 100);

    juce::Image narrow (juce::Image::RGB, 150, 400, true);
    // One halving gives 75 x 200. The width is then under the limit, so the title stays much
    // taller than asked.
    EXPECT_EQ (prepareTitleImage (narrow, 40).getHeight(), 200); // stops once the width is 96 or less

    // The three pixels are near-white background (250), a soft edge (220) and coloured art. Alpha
    // falls from full at 200 to nothing at 248, so edges fade instead of turning jagged.
    juce::Image light (juce::Image::ARGB, 3, 1, true);
    light.setPixelAt (0, 0, juce::Colour (0xfffafafa));
    light.setPixelAt (1, 0, juce::Colour (0xffdcdcdc));
    light.setPixelAt (2, 0, juce::Colour (0xff2040a0));
    const auto keyed = prepareTitleImage (light, 40);
    EXPECT_EQ (pixel (keyed, 0, 0).getAlpha(), 0);
    EXPECT_EQ (pixel (keyed, 1, 0).getAlpha(), 148); // 255 x (248 - 220) / 48, cut
    EXPECT_EQ (pixel (keyed, 2, 0).getAlpha(), 255);

    // On the dark side a grey of 5 disappears while 24 is already kept in full.
    juce::Image dark (juce::Image::ARGB, 2, 1, true);
    dark.setPixelAt (0, 0, juce::Colour (0xff050505));
    dark.setPixelAt (1, 0, juce::Colour (0xff181818));
    const auto darkKeyed = prepareTitleImage (dark, 40);
    EXPECT_EQ (pixel (darkKeyed, 0, 0).getAlpha(), 0);
    EXPECT_EQ (pixel (darkKeyed, 1, 0).getAlpha(), 255);

    // A missing picture passes through as a missing picture, so callers may prepare a role that no
    // file has filled.
    EXPECT_FALSE (prepareTitleImage ({}, 40).isValid());
    EXPECT_FALSE (prepareControlImage ({}, true).isValid());
}

// Both folders lie inside the scratch folder, so the user's own skin folder is neither read nor
// changed. Each override lasts until the end of its block.
TEST_F (SkinFolderTest, SkinFolderPrefersDocumentsThenApplicationDataAndNeverARelativePath)
{
    const auto documents = folder.getChildFile ("Documents"), appData = folder.getChildFile ("AppData");
    const auto inDocuments = documents.getChildFile ("Morvo Audio").getChildFile ("Vesmer Reverb Skin");
    const auto inAppData = appData.getChildFile ("Morvo Audio").getChildFile ("Vesmer Reverb Skin");
    {
        platform::ScopedFolderOverride folders (documents, appData);
        // Neither folder exists yet, so the answer is the place where a skin should go, not one
        // that was found.
        EXPECT_EQ (skinFolder(), inDocuments);
        ASSERT_TRUE (inAppData.createDirectory());
        // An existing folder beats a preferred one that is missing; once both exist, Documents
        // wins again.
        EXPECT_EQ (skinFolder(), inAppData);
        ASSERT_TRUE (inDocuments.createDirectory());
        EXPECT_EQ (skinFolder(), inDocuments);
    }
    {
        // An empty juce::File stands for a Documents folder the system could not name. Its path
        // under application data must be used then, even though the Documents one from above is
        // still on disk.
        platform::ScopedFolderOverride folders (juce::File(), appData);
        EXPECT_EQ (skinFolder(), inAppData);
    }
    {
        platform::ScopedFolderOverride none { juce::File(), juce::File() };
        // With no base folder the result must be empty. A path built from the folder names alone
        // would be relative and depend on the current directory of the host.
        EXPECT_EQ (skinFolder(), juce::File());
        const auto set = loadSkinImageSet(); // nothing to read, nothing created
        EXPECT_FALSE (set.backgroundImage.isValid());
    }
}

// The counterpart to the empty case above: with a usable Documents path, loading makes the folder
// so that the user finds where to put the files. Documents itself does not exist yet either, so
// the parent folders must be created too.
TEST_F (SkinFolderTest, LoadingCreatesTheMissingSkinFolder)
{
    const auto documents = folder.getChildFile ("Documents");
    platform::ScopedFolderOverride folders (documents, folder.getChildFile ("AppData"));
    loadSkinImageSet();
    EXPECT_TRUE (documents.getChildFile ("Morvo Audio").getChildFile ("Vesmer Reverb Skin").isDirectory());
}
