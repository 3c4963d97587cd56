#pragma once

#include <cstddef>
#include <cstdint>

// Decodes skin pictures (PNG and JPEG) from memory. Skin files come from users, so every damaged
// or hostile file ends in a clean failure: the decoders report errors as results, check every
// chunk checksum and stop at the first sign of damage (a cut file, a bad table, a warning from the
// JPEG decoder) instead of producing a partly filled picture. No JUCE here, so the hostile-file
// tests also run in the sanitizer build.
namespace skindecoder
{
enum class ImageKind
{
    none,
    png,
    jpeg
};

// What a file's header declares: its kind and its size in pixels (0 x 0 when it declares none).
struct ImageHeader
{
    ImageKind kind = ImageKind::none;
    int width = 0, height = 0;
};

// Reads the header a decoder would act on. The bytes may be a prefix of the file; a JPEG whose
// frame header lies beyond them is reported with its kind and a size of 0 x 0.
ImageHeader readImageHeader (const std::uint8_t* data, std::size_t size) noexcept;

// Where decoded pixels go. Rows hold straight (not premultiplied) 8-bit R, G, B and, when the
// picture has transparency, A; `rowStride` bytes apart.
class PixelDestination
{
public:
    virtual ~PixelDestination() = default;

    // Called once the decoder knows the picture: the first row, or nullptr to refuse the picture.
    virtual std::uint8_t* prepare (int width, int height, bool hasAlpha, std::size_t& rowStride) = 0;
};

// Decodes a whole PNG or JPEG file held in memory. False when the data is neither, is damaged
// anywhere, or the destination refused it; the destination's rows are then left unspecified.
bool decodeImage (const std::uint8_t* data, std::size_t size, PixelDestination& destination);
} // namespace skindecoder
