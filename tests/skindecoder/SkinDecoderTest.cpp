// The skin decoder against damaged and hostile files. This suite also runs in the sanitizer build.
#include "SkinDecoder.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

using namespace testimages;

namespace
{
// Rows with a stride wider than the pixels (as a juce::Image may have) and a guard zone after the
// last row: the codecs are system libraries the sanitizer does not watch, so a write past the
// rows shows up as a changed guard byte instead.
class GuardedPixels final : public skindecoder::PixelDestination
{
public:
    // The default limit is 16,777,216 pixels, room for each intact sample but not for the huge
    // sizes the damaged ones declare.
    explicit GuardedPixels (long long maxPixels = 4096 * 4096) : limit (maxPixels) {}

    // Called by the decoder once it knows the picture's size; returning null refuses that size.
    // The call is counted even when refused, so tests can tell a refusal here from a decode that
    // failed earlier.
    std::uint8_t* prepare (int w, int h, bool alpha, std::size_t& rowStride) override
    {
        ++prepareCalls;
        // Widened before multiplying: 65535 x 65535 is about 4.29 billion, which overflows an int.
        if (static_cast<long long> (w) * h > limit)
            return nullptr;
        width = w;
        height = h;
        hasAlpha = alpha;
        // The 5 extra bytes make the stride differ from the packed row size: 61 RGBA pixels take
        // 244 bytes but the stride is 249, so a decoder that ignores rowStride puts its second row
        // in the wrong place.
        stride = static_cast<std::size_t> (w) * (alpha ? 4u : 3u) + 5u;
        memory.assign (stride * static_cast<std::size_t> (h) + guardBytes, guardByte);
        rowStride = stride;
        return memory.data();
    }

    // Looks only at the zone after the last row, not at the padding between rows. Before a
    // successful prepare the memory is empty, the range is empty too, and the answer is true.
    bool guardIntact() const
    {
        return std::all_of (memory.end() - static_cast<std::ptrdiff_t> (std::min (memory.size(), guardBytes)), memory.end(),
                            [] (std::uint8_t b) { return b == guardByte; });
    }

    // Needs a successful prepare first and a position inside the picture; nothing is
    // range-checked.
    const std::uint8_t* pixel (int x, int y) const
    {
        return memory.data() + stride * static_cast<std::size_t> (y) + static_cast<std::size_t> (x) * (hasAlpha ? 4u : 3u);
    }

    int width = 0, height = 0, prepareCalls = 0;
    bool hasAlpha = false;

private:
    static constexpr std::size_t guardBytes = 4096;
    static constexpr std::uint8_t guardByte = 0xa5;
    long long limit;
    std::size_t stride = 0;
    std::vector<std::uint8_t> memory;
};

// The decodes in these tests go through here, apart from one direct call on a GIF header, so the
// guard zone is checked after refused files as well as accepted ones.
bool decodes (const Bytes& data, GuardedPixels& pixels)
{
    const bool ok = skindecoder::decodeImage (data.data(), data.size(), pixels);
    EXPECT_TRUE (pixels.guardIntact());
    return ok;
}

bool decodes (const Bytes& data)
{
    GuardedPixels pixels;
    return decodes (data, pixels);
}

// The name serves only to identify the file in a failure message.
struct Sample
{
    std::string name;
    Bytes data;
};

// Between them these cover palette, interlaced, 16-bit and sub-byte rows. The 2-bit sample is 50
// pixels wide, so a row is 100 bits and ends halfway through its 13th byte.
std::vector<Sample> intactPngs()
{
    return {
        { "rgba", makePng (61, 37) },
        { "palette with transparency", makePng (45, 29, { PngColour::palette, 8, false, true, true }) },
        { "interlaced 16-bit grey-alpha", makePng (33, 41, { PngColour::greyAlpha, 16, true, false, true }) },
        { "2-bit grey with a transparent grey", makePng (50, 9, { PngColour::grey, 2, false, true, false }) },
    };
}

std::vector<Sample> intactJpegs()
{
    return {
        { "4:2:0", makeJpeg (96, 64, JpegKind::baseline420) },
        { "progressive", makeJpeg (80, 48, JpegKind::progressive420) },
        { "grey", makeJpeg (40, 40, JpegKind::grey) },
    };
}

// A size beyond the end gives a whole copy, and size 0 gives an empty one.
Bytes cut (const Bytes& data, std::size_t size)
{
    return Bytes (data.begin(), data.begin() + static_cast<std::ptrdiff_t> (std::min (size, data.size())));
}

// Writes the high byte first, as JPEG headers store numbers: 4000 is 0x0fa0 and becomes 0x0f,
// 0xa0. Both pos and pos + 1 must lie inside the data.
void setBigEndian16 (Bytes& data, std::size_t pos, int value)
{
    data[pos] = static_cast<std::uint8_t> (value >> 8);
    data[pos + 1] = static_cast<std::uint8_t> (value);
}
} // namespace

TEST (SkinDecoder, IntactFilesDecodeIntoTheDestinationRows)
{
    for (const auto& sample : intactPngs())
    {
        GuardedPixels pixels;
        EXPECT_TRUE (decodes (sample.data, pixels)) << sample.name;
        EXPECT_EQ (pixels.prepareCalls, 1) << sample.name;
    }
    for (const auto& sample : intactJpegs())
        EXPECT_TRUE (decodes (sample.data)) << sample.name;

    // Straight RGBA comes back as written, in R, G, B, A order.
    GuardedPixels rgba;
    ASSERT_TRUE (decodes (makePng (61, 37), rgba));
    EXPECT_EQ (rgba.width, 61);
    EXPECT_EQ (rgba.height, 37);
    EXPECT_TRUE (rgba.hasAlpha);
    // At (17, 9) the expected red is 17 * 255 / 60 = 72 and the alpha is 119 + 27 = 146.
    // Premultiplied output would give a red near 41 there, so this point proves the alpha is
    // straight. The points (0, 0) and (36, 1) have alpha 0 and 255.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 60, 36 }, { 17, 9 }, { 36, 1 } })
    {
        const auto* p = rgba.pixel (x, y);
        EXPECT_EQ (p[0], x * 255 / 60);
        EXPECT_EQ (p[1], y * 255 / 36);
        EXPECT_EQ (p[3], (x * 7 + y * 3) & 0xff) << x << ", " << y;
    }

    // A JPEG of hard edges comes back close to its source.
    GuardedPixels jpeg;
    // Full chroma resolution and top quality keep the loss small; with 4:2:0 the colour edges of
    // the checkerboard would be averaged with their neighbours and break the tolerance below.
    ASSERT_TRUE (decodes (makeJpeg (96, 64, JpegKind::baseline444, 100), jpeg));
    EXPECT_FALSE (jpeg.hasAlpha);
    const auto source = jpegSourcePixels (96, 64);
    // Largest difference of one channel over the whole picture, so a single misplaced pixel is
    // enough to fail.
    int worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max (worst, std::abs (jpeg.pixel (x, y)[c] - source[static_cast<std::size_t> ((y * 96 + x) * 3 + c)]));
    EXPECT_LE (worst, 8);
}

TEST (SkinDecoder, EveryDamagedPngIsRefused)
{
    // Cases are gathered first and decoded in one loop at the end, each with a name that tells the
    // base picture and the damage.
    std::vector<Sample> cases;
    for (const auto& base : intactPngs())
    {
        int index = 0;
        for (const auto& chunk : pngChunks (base.data))
        {
            // A fresh copy for each chunk, so exactly one checksum is wrong per case. Ancillary
            // chunks count too: damage there must refuse the file even though the pixels are
            // intact.
            auto damaged = base.data;
            breakChunkCrc (damaged, chunk);
            cases.push_back ({ base.name + ": bad checksum on " + chunk.type + " #" + std::to_string (index++), damaged });
        }
        // Step 0 is an empty file and step 15 lacks about the last sixteenth, so the cuts fall in
        // the headers as well as in the pixel data.
        for (std::size_t sixteenths = 0; sixteenths < 16; ++sixteenths)
            cases.push_back ({ base.name + ": cut at " + std::to_string (sixteenths) + "/16",
                               cut (base.data, base.data.size() * sixteenths / 16) });
        // This byte belongs to the checksum of the closing IEND chunk, so all pixels are present
        // and only the end of the file is incomplete.
        cases.push_back ({ base.name + ": last byte missing", cut (base.data, base.data.size() - 1) });

        // Pixel data damaged under a correct checksum: the compressed stream itself is broken.
        auto scrambled = base.data;
        // The chunk list is a separate copy of offsets and lengths, so it stays valid while the
        // bytes are changed in place.
        for (const auto& chunk : pngChunks (scrambled))
            if (chunk.type == "IDAT")
            {
                // Starts at 2 to leave the two-byte zlib header readable, so the failure comes
                // from the compressed data. The 8 skips the chunk's length and type fields.
                for (std::uint32_t i = 2; i < chunk.length; i += 3)
                    scrambled[chunk.offset + 8 + i] ^= 0xff;
                fixChunkCrc (scrambled, chunk);
            }
        cases.push_back ({ base.name + ": scrambled pixel data", scrambled });

        // The sizes fail for different reasons: two have an empty side, 20000 x 20000 is 400
        // million pixels and over the destination's limit, while 61 x 1000 would fit but asks for
        // far more rows than the file holds.
        for (const auto& [w, h] : { std::pair { 0u, 37u }, { 61u, 0u }, { 0x7fffffffu, 1u }, { 20000u, 20000u }, { 61u, 1000u } })
            cases.push_back ({ base.name + ": declares " + std::to_string (w) + " x " + std::to_string (h),
                               withDeclaredSize (base.data, w, h) });
    }

    for (const auto& c : cases)
    {
        GuardedPixels pixels;
        EXPECT_FALSE (decodes (c.data, pixels)) << c.name;
    }
}

TEST (SkinDecoder, EveryDamagedJpegIsRefused)
{
    std::vector<Sample> cases;
    for (const auto& base : intactJpegs())
    {
        for (std::size_t sixteenths = 0; sixteenths < 16; ++sixteenths)
            cases.push_back ({ base.name + ": cut at " + std::to_string (sixteenths) + "/16",
                               cut (base.data, base.data.size() * sixteenths / 16) });
        cases.push_back ({ base.name + ": cut to 300 bytes", cut (base.data, 300) });
        // The last two bytes are the end-of-image marker. JPEG libraries tend to treat its absence
        // as a mere warning, so the decoder has to be stricter than that.
        cases.push_back ({ base.name + ": end marker missing", cut (base.data, base.data.size() - 2) });

        const auto table = findJpegSegment (base.data, 0xc4);
        // 0 means not found, and going on would overwrite bytes near the start of the file, so the
        // test stops here.
        ASSERT_NE (table, 0u) << base.name;
        auto overfull = base.data; // code counts for more codes than a table can hold
        // From the segment's start, 2 marker bytes, 2 length bytes and 1 table id come before the
        // 16 code counts. Setting each to 255 claims 4080 codes where a table holds at most 256.
        std::fill_n (overfull.begin() + static_cast<std::ptrdiff_t> (table + 5), 16, 0xff);
        cases.push_back ({ base.name + ": Huffman table with too many codes", overfull });
        auto badSymbols = base.data; // a DC table whose symbols are out of range
        // The symbols follow the 16 counts, at 5 + 16 = 21. A DC symbol is a number of bits, and
        // 0xee would mean 238 of them.
        for (std::size_t i = table + 21; i < table + 21 + 12 && i < badSymbols.size(); ++i)
            badSymbols[i] = 0xee;
        cases.push_back ({ base.name + ": Huffman table with bad symbols", badSymbols });

        // Baseline files have a 0xc0 frame header and progressive ones 0xc2; the rest of the
        // layout used below is the same.
        const auto frame = findJpegSegment (base.data, 0xc0) != 0 ? findJpegSegment (base.data, 0xc0)
                                                                   : findJpegSegment (base.data, 0xc2);
        ASSERT_NE (frame, 0u) << base.name;
        // 65535 x 65535 exceeds the destination's limit, while 96 x 4000 is only 384,000 pixels
        // and must be refused because the scan data ends too early.
        for (const auto& [w, h] : { std::pair { 0, 64 }, { 96, 0 }, { 65535, 65535 }, { 96, 4000 } })
        {
            auto resized = base.data;
            // After marker, length and a precision byte the frame header stores height first, then
            // width, and then the component count at offset 9.
            setBigEndian16 (resized, frame + 5, h);
            setBigEndian16 (resized, frame + 7, w);
            cases.push_back ({ base.name + ": declares " + std::to_string (w) + " x " + std::to_string (h), resized });
        }
        auto noComponents = base.data;
        noComponents[frame + 9] = 0;
        cases.push_back ({ base.name + ": frame without components", noComponents });

        auto scan = base.data; // the scan names a component the frame does not have
        const auto start = findJpegSegment (scan, 0xda);
        ASSERT_NE (start, 0u) << base.name;
        // Marker, length and the scan's component count take 5 bytes, so this is the id of the
        // first component in the scan.
        scan[start + 5] = 0x7f;
        cases.push_back ({ base.name + ": scan of an unknown component", scan });
    }

    for (const auto& c : cases)
    {
        GuardedPixels pixels;
        EXPECT_FALSE (decodes (c.data, pixels)) << c.name;
    }
}

TEST (SkinDecoder, RandomDamageNeverCrashesAndNeverPassesAPngChecksum)
{
    // The fixed seed repeats the same damage on each run of a build, so a reported round can be
    // reproduced.
    std::mt19937 random (20240);
    auto samples = intactPngs();
    const auto jpegs = intactJpegs();
    const auto pngCount = samples.size();
    // PNGs stay in front, which lets s < pngCount tell the two formats apart below.
    samples.insert (samples.end(), jpegs.begin(), jpegs.end());

    for (std::size_t s = 0; s < samples.size(); ++s)
    {
        const auto& base = samples[s].data;
        for (int round = 0; round < 150; ++round)
        {
            auto damaged = base;
            // Cycles through 1, 2, 3 and 4 hits: round 0 has one, round 3 has four, round 4 has
            // one again.
            const int hits = 1 + round % 4;
            for (int k = 0; k < hits; ++k)
            {
                const auto at = std::uniform_int_distribution<std::size_t> (0, damaged.size() - 1) (random);
                // The mask lies between 1 and 255, never 0, so each hit really changes the byte it
                // lands on.
                damaged[at] = static_cast<std::uint8_t> (damaged[at] ^ (1u + random() % 255u));
            }
            GuardedPixels pixels;
            const bool ok = decodes (damaged, pixels);
            // JPEG carries no checksum, so a damaged one may still decode; for those the test asks
            // only that the decoder returns and leaves the guard zone alone.
            if (s < pngCount)
            {
                EXPECT_FALSE (ok) << samples[s].name << ", round " << round;
            }
        }
    }
}

TEST (SkinDecoder, ADestinationThatRefusesTheSizeStopsTheDecodeBeforeAnyPixel)
{
    // A bomb: a few hundred kilobytes that declare 8192 x 8192 intact pixels.
    const auto bomb = makeBlankPng (8192, 8192);
    EXPECT_LT (bomb.size(), 512u * 1024u);
    // Allows 1,048,576 pixels, one sixty-fourth of what the file declares.
    GuardedPixels small (1024 * 1024);
    EXPECT_FALSE (decodes (bomb, small));
    // One call shows that the refusal came from the destination and that the decoder did not ask
    // again.
    EXPECT_EQ (small.prepareCalls, 1);

    GuardedPixels jpegLimit (100);
    EXPECT_FALSE (decodes (makeJpeg (96, 64, JpegKind::baseline420), jpegLimit));
    EXPECT_EQ (jpegLimit.prepareCalls, 1);
}

TEST (SkinDecoder, HeadersDeclareKindAndSize)
{
    const auto png = makePng (37, 21);
    const auto jpeg = makeJpeg (37, 21, JpegKind::baseline420);
    const auto pngHeader = skindecoder::readImageHeader (png.data(), png.size());
    EXPECT_EQ (pngHeader.kind, skindecoder::ImageKind::png);
    EXPECT_EQ (pngHeader.width, 37);
    EXPECT_EQ (pngHeader.height, 21);
    const auto jpegHeader = skindecoder::readImageHeader (jpeg.data(), jpeg.size());
    EXPECT_EQ (jpegHeader.kind, skindecoder::ImageKind::jpeg);
    EXPECT_EQ (jpegHeader.width, 37);
    EXPECT_EQ (jpegHeader.height, 21);

    // A prefix that stops before the JPEG's frame header: a JPEG of unknown size.
    const auto frame = findJpegSegment (jpeg, 0xc0);
    // Four bytes cover just the frame's marker and length, so the prefix ends before the height
    // and width.
    const auto early = skindecoder::readImageHeader (jpeg.data(), frame + 4);
    EXPECT_EQ (early.kind, skindecoder::ImageKind::jpeg);
    EXPECT_EQ (early.width, 0);

    const auto huge = withDeclaredSize (png, 0xffffffffu, 20000u);
    // A width that does not fit a signed int is reported as the largest int rather than as a
    // negative number.
    EXPECT_EQ (skindecoder::readImageHeader (huge.data(), huge.size()).width, 0x7fffffff);
    // 20 bytes hold the signature, the chunk's length and type and the width, but not the height.
    // Unlike the shortened JPEG, such a PNG is reported as no image at all.
    EXPECT_EQ (skindecoder::readImageHeader (png.data(), 20).kind, skindecoder::ImageKind::none);
    const std::uint8_t gif[] = { 'G', 'I', 'F', '8', '9', 'a' };
    EXPECT_EQ (skindecoder::readImageHeader (gif, sizeof (gif)).kind, skindecoder::ImageKind::none);
    EXPECT_EQ (skindecoder::readImageHeader (nullptr, 0).kind, skindecoder::ImageKind::none);
    GuardedPixels pixels;
    EXPECT_FALSE (skindecoder::decodeImage (gif, sizeof (gif), pixels));
}
