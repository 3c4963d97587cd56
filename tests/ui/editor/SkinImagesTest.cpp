#include "ScratchFolder.h"
#include "SkinImages.h"

#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>

namespace
{
// A scratch folder per test; skin files are written into it as the user would.
struct SkinFolderTest : ::testing::Test
{
    juce::File folder = uniqueScratchFolder ("vesmer-skin");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    static juce::Image solid (int w, int h, juce::Colour c)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), c);
        return image;
    }

    void writePng (const juce::String& name, const juce::Image& image) const
    {
        juce::MemoryOutputStream out;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (out.getData(), out.getDataSize()));
    }

    // A distinct small picture per role, so each destination can be told apart by its size.
    void writeTagged (const juce::String& name, int tag) const { writePng (name, solid (tag, 3, juce::Colours::white)); }
};

juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
} // namespace

TEST (SkinImageStem, KeysComeFromTheFileNameLowerCasedAndTrimmed)
{
    const struct { const char* name; const char* key; } cases[] = {
        { "Title_Main .PNG", "title_main" },
        { "algo_desc_07.png", "algo_desc_07" },
        { "knob.filmstrip.jpg", "knob.filmstrip" },
        { "faceplate", "faceplate" },
    };
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    for (const auto& c : cases)
        EXPECT_EQ (skinImageStem (base.getChildFile (c.name)), juce::String (c.key)) << c.name;
}

TEST_F (SkinFolderTest, EachFileNameFillsItsRole)
{
    writeTagged ("algo_desc_07.png", 7);
    writeTagged ("AlgoDesc_22.PNG", 22);
    writeTagged ("algo_desc_23.png", 23);
    writeTagged ("algo_desc_0.png", 1);
    writeTagged ("algo_desc_x7.png", 2);
    writeTagged ("Title_Main .png", 4);
    writeTagged ("title_modifications.png", 5);
    writeTagged ("reverb_selection.png", 6);
    writeTagged ("title_drive.png", 8);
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

    ASSERT_EQ (set.titleImages.size(), 4u);
    EXPECT_EQ (set.titleImages.at ("title_main").getWidth(), 4);
    EXPECT_EQ (set.titleImages.at ("title_3pos").getWidth(), 5);
    EXPECT_EQ (set.titleImages.at ("title_algo").getWidth(), 6);
    EXPECT_EQ (set.titleImages.at ("title_drive").getWidth(), 8);

    EXPECT_EQ (set.backgroundImage.getWidth(), 12); // "panel" sorts after "bg" and replaces it
    EXPECT_EQ (set.filterKnobImage.getWidth(), 13);
    EXPECT_EQ (set.duckingKnobImage.getWidth(), 14);
    EXPECT_EQ (set.mainKnobImage.getWidth(), 15);
    EXPECT_EQ (set.algoKnobImage.getWidth(), 16);
    EXPECT_EQ (set.preampSliderCapImage.getWidth(), 17);
    EXPECT_FALSE (set.threePosSliderCapImage.isValid());
    EXPECT_EQ (set.preampSliderTrackImage.getWidth(), 18); // the generic track fills both tracks
    EXPECT_EQ (set.threePosSliderTrackImage.getWidth(), 18);
}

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

    folder.getChildFile ("led_on.png").deleteFile();
    folder.getChildFile ("led_off.png").deleteFile();
    writeTagged ("led_fx1_on.png", 5);
    writeTagged ("led_fx2_glow.png", 6); // glow alone does not make an FX 2 set of its own
    writeTagged ("led_fx1_blink.png", 7);
    const auto set = readSkinImages (folder);
    EXPECT_EQ (set.ledSkins[0].on.getWidth(), 5);
    EXPECT_EQ (set.ledSkins[1].on.getWidth(), 5);
    EXPECT_FALSE (set.ledSkins[1].glow.isValid());
    EXPECT_EQ (set.ledSkins[0].on.getFormat(), juce::Image::ARGB);
}

TEST_F (SkinFolderTest, OversizedTruncatedAndUndecodableFilesAreSkipped)
{
    // A PNG header declaring 20000 x 20000 pixels, followed by nothing a decoder would need.
    const juce::uint8 hugeHeader[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                       0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20, 8, 6, 0, 0, 0 };
    EXPECT_EQ (declaredImageSize (hugeHeader, sizeof (hugeHeader)), juce::Point<int> (20000, 20000));
    folder.getChildFile ("knob.png").replaceWithData (hugeHeader, sizeof (hugeHeader));
    folder.getChildFile ("faceplate.png").replaceWithText ("not a picture");
    folder.getChildFile ("bg.jpg").replaceWithData ("\xff\xd8\xff", 3);

    const auto set = readSkinImages (folder);
    EXPECT_FALSE (set.mainKnobImage.isValid());
    EXPECT_FALSE (set.backgroundImage.isValid());
}

TEST (DeclaredImageSize, ReadsPngAndJpegHeaders)
{
    juce::Image image (juce::Image::RGB, 37, 21, true);
    juce::MemoryOutputStream png, jpeg;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, png));
    ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (image, jpeg));
    EXPECT_EQ (declaredImageSize (png.getData(), png.getDataSize()), juce::Point<int> (37, 21));
    EXPECT_EQ (declaredImageSize (jpeg.getData(), jpeg.getDataSize()), juce::Point<int> (37, 21));
    EXPECT_EQ (declaredImageSize ("GIF89a", 6), juce::Point<int>());
    EXPECT_EQ (declaredImageSize (png.getData(), 20), juce::Point<int>());
}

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

TEST (PrepareControlImage, KnobFilmstripsAreMaskedFramePerFrame)
{
    const auto grey = juce::Colour (0xff808080);
    juce::Image strip (juce::Image::ARGB, 64, 4096, true);
    strip.clear (strip.getBounds(), grey);
    const auto knob = prepareControlImage (strip, true);
    ASSERT_EQ (knob.getHeight(), 4096);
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
    EXPECT_EQ (pixel (one, 32, 19).getAlpha(), 0);   // d = 31
    EXPECT_EQ (pixel (one, 32, 50 + 29), grey);
}

TEST (PrepareControlImage, DarkKnobRimAndSliderMarginsBecomeTransparent)
{
    juce::Image knob (juce::Image::ARGB, 100, 100, true);
    knob.clear (knob.getBounds(), juce::Colour (0xff101010));
    const auto masked = prepareControlImage (knob, true);
    EXPECT_EQ (pixel (masked, 50, 50 - 45).getAlpha(), 0); // d = 45 in the rim (0.88 R .. R), dark
    EXPECT_EQ (pixel (masked, 50, 50 - 40).getAlpha(), 255);

    juce::Image slider (juce::Image::ARGB, 10, 2, true);
    slider.clear (slider.getBounds(), juce::Colour (0xff000000));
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

TEST (PrepareTitleImage, HalvesTallArtAndKeysOutFlatBackgrounds)
{
    juce::Image tall (juce::Image::RGB, 800, 400, true);
    tall.clear (tall.getBounds(), juce::Colours::red);
    const auto title = prepareTitleImage (tall, 40);
    EXPECT_EQ (title.getHeight(), 50);
    EXPECT_EQ (title.getWidth(), 100);

    juce::Image narrow (juce::Image::RGB, 150, 400, true);
    EXPECT_EQ (prepareTitleImage (narrow, 40).getHeight(), 200); // stops once the width is 96 or less

    juce::Image light (juce::Image::ARGB, 3, 1, true);
    light.setPixelAt (0, 0, juce::Colour (0xfffafafa));
    light.setPixelAt (1, 0, juce::Colour (0xffdcdcdc));
    light.setPixelAt (2, 0, juce::Colour (0xff2040a0));
    const auto keyed = prepareTitleImage (light, 40);
    EXPECT_EQ (pixel (keyed, 0, 0).getAlpha(), 0);
    EXPECT_EQ (pixel (keyed, 1, 0).getAlpha(), 148); // 255 x (248 - 220) / 48, cut
    EXPECT_EQ (pixel (keyed, 2, 0).getAlpha(), 255);

    juce::Image dark (juce::Image::ARGB, 2, 1, true);
    dark.setPixelAt (0, 0, juce::Colour (0xff050505));
    dark.setPixelAt (1, 0, juce::Colour (0xff181818));
    const auto darkKeyed = prepareTitleImage (dark, 40);
    EXPECT_EQ (pixel (darkKeyed, 0, 0).getAlpha(), 0);
    EXPECT_EQ (pixel (darkKeyed, 1, 0).getAlpha(), 255);

    EXPECT_FALSE (prepareTitleImage ({}, 40).isValid());
    EXPECT_FALSE (prepareControlImage ({}, true).isValid());
}

TEST_F (SkinFolderTest, SkinFolderPrefersDocumentsThenApplicationDataAndNeverARelativePath)
{
    const auto documents = folder.getChildFile ("Documents"), appData = folder.getChildFile ("AppData");
    const auto inDocuments = documents.getChildFile ("Morvo Audio").getChildFile ("Vesmer Reverb Skin");
    const auto inAppData = appData.getChildFile ("Morvo Audio").getChildFile ("Vesmer Reverb Skin");
    {
        platform::ScopedFolderOverride folders (documents, appData);
        EXPECT_EQ (skinFolder(), inDocuments);
        ASSERT_TRUE (inAppData.createDirectory());
        EXPECT_EQ (skinFolder(), inAppData);
        ASSERT_TRUE (inDocuments.createDirectory());
        EXPECT_EQ (skinFolder(), inDocuments);
    }
    {
        platform::ScopedFolderOverride folders (juce::File(), appData);
        EXPECT_EQ (skinFolder(), inAppData);
    }
    {
        platform::ScopedFolderOverride none { juce::File(), juce::File() };
        EXPECT_EQ (skinFolder(), juce::File());
        const auto set = loadSkinImageSet(); // nothing to read, nothing created
        EXPECT_FALSE (set.backgroundImage.isValid());
    }
}

TEST_F (SkinFolderTest, LoadingCreatesTheMissingSkinFolder)
{
    const auto documents = folder.getChildFile ("Documents");
    platform::ScopedFolderOverride folders (documents, folder.getChildFile ("AppData"));
    loadSkinImageSet();
    EXPECT_TRUE (documents.getChildFile ("Morvo Audio").getChildFile ("Vesmer Reverb Skin").isDirectory());
}
