/*
 * Makes PNG and JPEG files in memory from a computed pattern, and finds or alters parts of such
 * files so that tests can damage them precisely. The encoders share patternChannel, which lets a
 * test work out the expected pixels instead of storing them. On the PNG side pngChunks supplies
 * the offsets that the checksum and size helpers rely on, so those need a list taken from the same
 * bytes.
 */
#include "TestImages.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace testimages
{
namespace
{
// libpng calls this for each piece of output; the io pointer is the Bytes object handed to
// png_set_write_fn.
void appendBytes (png_structp png, png_bytep data, std::size_t length)
{
    auto* out = static_cast<Bytes*> (png_get_io_ptr (png));
    out->insert (out->end(), data, data + length);
}

// The vector needs no flushing, but passing null instead would make libpng use its stdio flush on
// a pointer that is no FILE.
void flushNothing (png_structp) {}

// A palette pixel is a single index, hence one channel.
int channelsOf (PngColour colour)
{
    switch (colour)
    {
        case PngColour::grey: return 1;
        case PngColour::greyAlpha: return 2;
        case PngColour::rgb: return 3;
        case PngColour::rgba: return 4;
        case PngColour::palette: return 1;
    }
    return 1;
}

int pngColourType (PngColour colour)
{
    switch (colour)
    {
        case PngColour::grey: return PNG_COLOR_TYPE_GRAY;
        case PngColour::greyAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
        case PngColour::rgb: return PNG_COLOR_TYPE_RGB;
        case PngColour::rgba: return PNG_COLOR_TYPE_RGB_ALPHA;
        case PngColour::palette: return PNG_COLOR_TYPE_PALETTE;
    }
    return PNG_COLOR_TYPE_GRAY;
}

// The 8-bit red, green, blue and alpha of the pattern at (x, y): gradients, a checkerboard of hard
// edges and an alpha that runs through every value, 0 and 255 included.
std::uint8_t patternChannel (int x, int y, int width, int height, int channel)
{
    switch (channel)
    {
        // The last column reaches exactly 255. The max keeps a picture one pixel wide from
        // dividing by zero.
        case 0: return static_cast<std::uint8_t> (x * 255 / std::max (1, width - 1));
        case 1: return static_cast<std::uint8_t> (y * 255 / std::max (1, height - 1));
        // Squares of 8 pixels: (8, 0) gives 1 + 0, odd, so 220; (8, 8) gives 1 + 1, even, so 30.
        case 2: return ((x / 8 + y / 8) & 1) != 0 ? 220 : 30;
        default: return static_cast<std::uint8_t> ((x * 7 + y * 3) & 0xff);
    }
}

// The CRC-32 that PNG uses, computed bit by bit without a table.
std::uint32_t crc32Of (const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial
        // is applied only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// Owns the libpng structures and the output they write to. libpng keeps the address of out, so a
// writer must not be copied. The order of the fields matters: info is created from png.
struct PngWriter
{
    Bytes out;
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);

    PngWriter() { png_set_write_fn (png, &out, appendBytes, flushNothing); }

    // The strings are taken by value because png_text wants writable pointers; libpng copies the
    // text, so they may end with this call.
    void addText (std::string key, std::string text)
    {
        png_text entry {};
        entry.compression = PNG_TEXT_COMPRESSION_NONE;
        entry.key = key.data();
        entry.text = text.data();
        png_set_text (png, info, &entry, 1);
    }
    PngWriter (const PngWriter&) = delete;
    PngWriter& operator= (const PngWriter&) = delete;
    ~PngWriter() { png_destroy_write_struct (&png, &info); }
};
} // namespace

// Each byte is widened before the shift: a plain byte would become an int, and 0x80 or more
// shifted by 24 would reach the sign bit.
std::uint32_t readBigEndian32 (const std::uint8_t* p)
{
    return (static_cast<std::uint32_t> (p[0]) << 24) | (static_cast<std::uint32_t> (p[1]) << 16)
           | (static_cast<std::uint32_t> (p[2]) << 8) | p[3];
}

void writeBigEndian32 (std::uint8_t* p, std::uint32_t value)
{
    p[0] = static_cast<std::uint8_t> (value >> 24);
    p[1] = static_cast<std::uint8_t> (value >> 16);
    p[2] = static_cast<std::uint8_t> (value >> 8);
    p[3] = static_cast<std::uint8_t> (value);
}

// Builds the whole picture in libpng's order: header, palette, transparency and extra chunks
// first, then the pixels, then the end. The depth must be one that PNG allows for the colour type.
Bytes makePng (int width, int height, const PngOptions& options)
{
    const int channels = channelsOf (options.colour);
    const int depth = options.bitDepth;
    // One entry per possible index: 4 at depth 2, 256 at depth 8.
    const int paletteSize = std::min (256, 1 << std::min (depth, 8));

    PngWriter writer;
    png_set_IHDR (writer.png, writer.info, static_cast<png_uint_32> (width), static_cast<png_uint_32> (height), depth,
                  pngColourType (options.colour), options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);

    if (options.colour == PngColour::palette)
    {
        std::vector<png_color> palette (static_cast<size_t> (paletteSize));
        // The products wrap at 256, and as the multipliers are odd no two entries share a colour.
        for (int i = 0; i < paletteSize; ++i)
            palette[static_cast<size_t> (i)] = { static_cast<png_byte> (i * 37), static_cast<png_byte> (i * 91),
                                                 static_cast<png_byte> (i * 53) };
        png_set_PLTE (writer.png, writer.info, palette.data(), paletteSize);
    }

    std::vector<png_byte> transparentAlpha;
    if (options.transparentColour)
    {
        png_color_16 colour {};
        if (options.colour == PngColour::palette)
        {
            // Alphas rise from 0 to 15 * 17 = 255 over the first 16 entries; palette entries
            // beyond the list count as opaque.
            for (int i = 0; i < std::min (paletteSize, 16); ++i)
                transparentAlpha.push_back (static_cast<png_byte> (i * 17));
        }
        else
        {
            // The colour of the top-left pixel, so the picture really has transparent pixels.
            colour.gray = 0;
            colour.red = 0;
            colour.green = 0;
            colour.blue = patternChannel (0, 0, width, height, 2);
            if (depth == 16)
                colour.blue = static_cast<png_uint_16> (colour.blue << 8);
        }
        // Palette images use the alpha list and ignore the colour; grey and RGB images use the
        // colour and have no list.
        png_set_tRNS (writer.png, writer.info, transparentAlpha.empty() ? nullptr : transparentAlpha.data(),
                      static_cast<int> (transparentAlpha.size()), &colour);
    }

    if (options.ancillaryChunks)
    {
        png_set_gAMA_fixed (writer.png, writer.info, PNG_FP_1); // linear: a reader that applied gamma would change pixels
        png_set_pHYs (writer.png, writer.info, 2835, 2835, PNG_RESOLUTION_METER);
        writer.addText ("Comment", "made for a test");
    }
    png_write_info (writer.png, writer.info);

    // Rounded up to whole bytes: 50 pixels of 2 bits are 100 bits, so 13 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t> (width) * static_cast<std::size_t> (channels * depth) + 7) / 8;
    // Starts zeroed, which the OR for packed pixels below depends on.
    std::vector<png_byte> pixels (rowBytes * static_cast<std::size_t> (height));
    for (int y = 0; y < height; ++y)
    {
        auto* row = pixels.data() + rowBytes * static_cast<std::size_t> (y);
        for (int x = 0; x < width; ++x)
        {
            if (depth < 8)
            {
                const int levels = 1 << depth;
                const int value = options.colour == PngColour::palette ? (x / 3 + y * 5) % std::min (levels, paletteSize)
                                                                       : (x + 2 * y) % levels;
                const int bit = x * depth;
                // Pixels fill a byte from its high bits. At depth 2, x = 1 starts at bit 2 and is
                // shifted left by 8 - 2 - 2 = 4. Depths 1, 2 and 4 divide 8, so a pixel never
                // straddles two bytes.
                row[bit / 8] = static_cast<png_byte> (row[bit / 8] | (value << (8 - depth - bit % 8)));
                continue;
            }

            for (int c = 0; c < channels; ++c)
            {
                int channel = c;
                // Grey takes the horizontal gradient, and its second channel must be the pattern's
                // alpha, not the vertical gradient; -1 marks a palette index.
                if (options.colour == PngColour::grey || options.colour == PngColour::greyAlpha)
                    channel = c == 0 ? 0 : 3;
                else if (options.colour == PngColour::palette)
                    channel = -1;

                const int value8 = channel < 0 ? (x / 3 + y * 5) % paletteSize : patternChannel (x, y, width, height, channel);
                if (depth == 16)
                {
                    // 16-bit samples are stored high byte first. The high byte is the 8-bit
                    // pattern, so a reader that drops the low byte gets the same values as from an
                    // 8-bit file; the low byte varies so that it is not simply zero.
                    row[(x * channels + c) * 2] = static_cast<png_byte> (value8);
                    row[(x * channels + c) * 2 + 1] = static_cast<png_byte> ((x * 13 + y * 7 + c) & 0xff);
                }
                else
                {
                    row[x * channels + c] = static_cast<png_byte> (value8);
                }
            }
        }
    }

    // These point into pixels, which must stay alive and keep its size until the image is written.
    std::vector<png_bytep> rows (static_cast<std::size_t> (height));
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.data() + rowBytes * y;
    // The rows stay complete and in normal order; libpng picks the pixels of each pass out of
    // them.
    if (options.interlaced)
        png_set_interlace_handling (writer.png);
    png_write_image (writer.png, rows.data());

    if (options.ancillaryChunks)
    {
        // The header chunks are already out, so png_write_end writes this text behind the pixel
        // data, which gives readers a chunk to handle there too.
        writer.addText ("Software", "skin tests"); // written after the pixels
    }
    png_write_end (writer.png, writer.info);
    // A member is not moved implicitly on return, so without std::move the whole file would be
    // copied.
    return std::move (writer.out);
}

Bytes makeBlankPng (int width, int height)
{
    PngWriter writer;
    png_set_IHDR (writer.png, writer.info, static_cast<png_uint_32> (width), static_cast<png_uint_32> (height), 8,
                  PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_filter (writer.png, 0, PNG_FILTER_NONE);
    png_write_info (writer.png, writer.info);
    // A single zero row serves for each line, so 8192 x 8192 pixels need only 8192 bytes here and
    // compress to a tiny file.
    std::vector<png_byte> row (static_cast<std::size_t> (width), 0);
    for (int y = 0; y < height; ++y)
        png_write_row (writer.png, row.data());
    png_write_end (writer.png, writer.info);
    return std::move (writer.out);
}

// Packed red, green, blue with no row padding: channel c of (x, y) is at (y * width + x) * 3 + c.
// Tests compare decoded pictures with this.
std::vector<std::uint8_t> jpegSourcePixels (int width, int height)
{
    std::vector<std::uint8_t> rgb (static_cast<std::size_t> (width) * static_cast<std::size_t> (height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<std::size_t> (y) * static_cast<std::size_t> (width) + static_cast<std::size_t> (x)) * 3
                    + static_cast<std::size_t> (c)] = patternChannel (x, y, width, height, c);
    return rgb;
}

Bytes makeJpeg (int width, int height, JpegKind kind, int quality)
{
    const auto rgb = jpegSourcePixels (width, height);
    int subsampling = TJSAMP_444;
    int flags = 0;
    switch (kind)
    {
        case JpegKind::baseline444: subsampling = TJSAMP_444; break;
        case JpegKind::baseline422: subsampling = TJSAMP_422; break;
        case JpegKind::baseline420: subsampling = TJSAMP_420; break;
        case JpegKind::progressive420: subsampling = TJSAMP_420; flags = TJFLAG_PROGRESSIVE; break;
        case JpegKind::grey: subsampling = TJSAMP_GRAY; break;
    }

    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Pitch 0 means packed rows. The null buffer makes TurboJPEG allocate the output, which
    // therefore goes back through tjFree.
    const int result = tjCompress2 (handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, subsampling, quality, flags);
    Bytes out;
    if (result == 0)
        out.assign (jpeg, jpeg + size);
    // Both are released before the throw below, so a failed encode does not leak them.
    tjFree (jpeg);
    tjDestroy (handle);
    if (result != 0)
        throw std::runtime_error ("could not encode a test JPEG");
    return out;
}

// Expects a well-formed PNG, since each chunk's declared length is trusted to find the next one.
std::vector<PngChunk> pngChunks (const Bytes& png)
{
    std::vector<PngChunk> chunks;
    // Skips the 8-byte signature. A chunk is 4 bytes of length, 4 of type, the data and 4 of
    // checksum, so an IHDR at 8 with 13 data bytes puts the next chunk at 8 + 12 + 13 = 33.
    std::size_t pos = 8;
    while (pos + 12 <= png.size())
    {
        const auto length = readBigEndian32 (png.data() + pos);
        chunks.push_back ({ pos, length, std::string (reinterpret_cast<const char*> (png.data() + pos + 4), 4) });
        pos += 12 + length;
    }
    return chunks;
}

// Changes the first checksum byte only; a second call on the same chunk restores it.
void breakChunkCrc (Bytes& png, const PngChunk& chunk)
{
    png[chunk.offset + 8 + chunk.length] ^= 0x5a;
}

void fixChunkCrc (Bytes& png, const PngChunk& chunk)
{
    // The checksum covers the type and the data but not the length field, hence the start at
    // offset + 4 and the 4 extra bytes.
    writeBigEndian32 (png.data() + chunk.offset + 8 + chunk.length, crc32Of (png.data() + chunk.offset + 4, chunk.length + 4));
}

// Works on its own copy. The checksum is renewed so that a refusal must come from the size and not
// from a bad IHDR.
Bytes withDeclaredSize (Bytes png, std::uint32_t width, std::uint32_t height)
{
    const auto header = pngChunks (png).front();
    writeBigEndian32 (png.data() + header.offset + 8, width);
    writeBigEndian32 (png.data() + header.offset + 12, height);
    fixChunkCrc (png, header);
    return png;
}

// Returns the offset of the marker's 0xff byte, or 0 when there is none; 0 cannot be a real result
// because the search starts behind the two-byte start marker.
std::size_t findJpegSegment (const Bytes& jpeg, std::uint8_t marker)
{
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xff)
    {
        // Compared before the stop at 0xda, so that the scan header itself can be found.
        if (jpeg[pos + 1] == marker)
            return pos;
        if (jpeg[pos + 1] == 0xda) // the entropy-coded data follows
            break;
        // The stored length includes its own two bytes but not the marker: a segment at 2 with
        // length 16 is followed by one at 20.
        pos += 2 + ((static_cast<std::size_t> (jpeg[pos + 2]) << 8) | jpeg[pos + 3]);
    }
    return 0;
}
} // namespace testimages
