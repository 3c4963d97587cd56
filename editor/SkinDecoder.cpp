#include "SkinDecoder.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace skindecoder
{
namespace
{
std::uint32_t readBigEndian16 (const std::uint8_t* p) noexcept
{
    return (static_cast<std::uint32_t> (p[0]) << 8) | p[1];
}

std::uint32_t readBigEndian32 (const std::uint8_t* p) noexcept
{
    return (static_cast<std::uint32_t> (p[0]) << 24) | (static_cast<std::uint32_t> (p[1]) << 16)
           | (static_cast<std::uint32_t> (p[2]) << 8) | p[3];
}

int clampedSide (std::uint32_t side) noexcept
{
    return static_cast<int> (std::min<std::uint32_t> (side, INT_MAX));
}

bool isJpegFrameMarker (std::uint32_t marker) noexcept
{
    // Start-of-frame markers carry the picture size; C4, C8 and CC are other tables.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

ImageHeader readJpegHeader (const std::uint8_t* bytes, std::size_t size) noexcept
{
    ImageHeader header { ImageKind::jpeg, 0, 0 };
    std::size_t pos = 2;
    while (pos + 4 <= size)
    {
        if (bytes[pos] != 0xff)
            return {};
        const auto marker = static_cast<std::uint32_t> (bytes[pos + 1]);
        if (marker == 0xff) // fill byte
        {
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9)) // markers without a length
        {
            pos += 2;
            continue;
        }

        const std::size_t length = readBigEndian16 (bytes + pos + 2);
        if (length < 2)
            return {};
        if (isJpegFrameMarker (marker))
        {
            if (length < 7)
                return {};
            if (pos + 9 > size)
                return header; // the frame header lies beyond the bytes at hand
            header.height = static_cast<int> (readBigEndian16 (bytes + pos + 5));
            header.width = static_cast<int> (readBigEndian16 (bytes + pos + 7));
            return header;
        }
        pos += 2 + length;
    }
    return header;
}

//==============================================================================
// PNG through libpng's own reader. libpng reports a fatal error by calling the error function,
// which must not return: it jumps back to the setjmp of the reading step that was running. Each
// step lives in a function of its own that holds nothing needing destruction, so the jump skips
// no destructor.
struct PngSource
{
    const std::uint8_t* data;
    std::size_t size, position;
};

void readFromMemory (png_structp png, png_bytep out, std::size_t length)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));
    if (length > source->size - source->position)
        png_error (png, "file cut short");
    std::memcpy (out, source->data + source->position, length);
    source->position += length;
}

[[noreturn]] void stopAtError (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void ignoreWarning (png_structp, png_const_charp) {}

struct PngLayout
{
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
};

// Reads up to the first image data and sets the conversions to 8-bit RGB, or RGBA when the file
// has an alpha channel or a transparent colour: the pixels JUCE's own PNG reader gives.
bool readPngHeader (png_structp png, png_infop info, PngLayout& layout)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_info (png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    png_bytep transparentAlpha = nullptr;
    png_color_16p transparentColour = nullptr;
    int transparentCount = 0;
    png_get_tRNS (png, info, &transparentAlpha, &transparentCount, &transparentColour);
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentCount != 0;

    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand (png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);
    if (png_get_valid (png, info, PNG_INFO_tRNS) != 0)
        png_set_expand (png);
    if (hasAlpha)
        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling (png);
    png_read_update_info (png, info);

    if (png_get_rowbytes (png, info) != static_cast<std::size_t> (width) * (hasAlpha ? 4u : 3u))
        return false;

    layout = { width, height, hasAlpha };
    return true;
}

// Reads every row, then the rest of the file up to its end chunk, so that damage after the
// pixels is found too.
bool readPngRows (png_structp png, png_bytepp rows)
{
    if (setjmp (png_jmpbuf (png)) != 0)
        return false;

    png_read_image (png, rows);
    png_read_end (png, nullptr);
    return true;
}

bool decodePng (const std::uint8_t* data, std::size_t size, PixelDestination& destination)
{
    struct Reader
    {
        png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, stopAtError, ignoreWarning);
        png_infop info = png != nullptr ? png_create_info_struct (png) : nullptr;

        Reader() = default;
        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;
        ~Reader()
        {
            if (png != nullptr)
                png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
        }
    } reader;

    if (reader.info == nullptr)
        return false;

    PngSource source { data, size, 0 };
    png_set_read_fn (reader.png, &source, readFromMemory);
    // A damaged checksum in any chunk, ancillary ones included, means a damaged file.
    png_set_crc_action (reader.png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);

    PngLayout layout;
    if (! readPngHeader (reader.png, reader.info, layout))
        return false;
    if (layout.width == 0 || layout.height == 0 || layout.width > INT_MAX || layout.height > INT_MAX)
        return false;

    std::size_t rowStride = 0;
    auto* first = destination.prepare (static_cast<int> (layout.width), static_cast<int> (layout.height),
                                       layout.hasAlpha, rowStride);
    if (first == nullptr || rowStride < static_cast<std::size_t> (layout.width) * (layout.hasAlpha ? 4u : 3u))
        return false;

    std::vector<png_bytep> rows (layout.height);
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = first + y * rowStride;
    return readPngRows (reader.png, rows.data());
}

//==============================================================================
// JPEG through TurboJPEG, which reports errors as return values. Warnings count as errors: the
// decoder warns about a cut file or damaged entropy data and would otherwise fill in grey.
bool decodeJpeg (const std::uint8_t* data, std::size_t size, PixelDestination& destination)
{
    struct Handle
    {
        tjhandle handle = tjInitDecompress();

        Handle() = default;
        Handle (const Handle&) = delete;
        Handle& operator= (const Handle&) = delete;
        ~Handle()
        {
            if (handle != nullptr)
                tjDestroy (handle);
        }
    } decompressor;

    if (decompressor.handle == nullptr || size > ULONG_MAX)
        return false;

    const auto jpegSize = static_cast<unsigned long> (size);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3 (decompressor.handle, data, jpegSize, &width, &height, &subsampling, &colourspace) != 0
        || width <= 0 || height <= 0)
        return false;

    std::size_t rowStride = 0;
    auto* first = destination.prepare (width, height, false, rowStride);
    if (first == nullptr || rowStride < static_cast<std::size_t> (width) * 3u || rowStride > INT_MAX)
        return false;

    return tjDecompress2 (decompressor.handle, data, jpegSize, first, width, static_cast<int> (rowStride), height,
                          TJPF_RGB, TJFLAG_ACCURATEDCT | TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS)
           == 0;
}
} // namespace

ImageHeader readImageHeader (const std::uint8_t* data, std::size_t size) noexcept
{
    static constexpr std::uint8_t pngSignature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

    if (data == nullptr)
        return {};

    if (size >= 24 && std::equal (std::begin (pngSignature), std::end (pngSignature), data)
        && std::memcmp (data + 12, "IHDR", 4) == 0)
        return { ImageKind::png, clampedSide (readBigEndian32 (data + 16)), clampedSide (readBigEndian32 (data + 20)) };

    if (size >= 4 && data[0] == 0xff && data[1] == 0xd8)
        return readJpegHeader (data, size);

    return {};
}

bool decodeImage (const std::uint8_t* data, std::size_t size, PixelDestination& destination)
{
    switch (readImageHeader (data, size).kind)
    {
        case ImageKind::png: return decodePng (data, size, destination);
        case ImageKind::jpeg: return decodeJpeg (data, size, destination);
        case ImageKind::none: break;
    }
    return false;
}
} // namespace skindecoder
