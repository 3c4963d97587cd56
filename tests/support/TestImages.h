#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// PNG and JPEG files made on the spot for the skin tests (through libpng and TurboJPEG, no JUCE),
// and the tools to damage them chunk by chunk.
namespace testimages
{
using Bytes = std::vector<std::uint8_t>;

enum class PngColour
{
    grey,
    greyAlpha,
    rgb,
    rgba,
    palette
};

struct PngOptions
{
    PngColour colour = PngColour::rgba;
    int bitDepth = 8;               // 1, 2, 4 for grey and palette; 16 for all but palette
    bool interlaced = false;
    bool transparentColour = false; // a tRNS chunk (grey, rgb, palette)
    bool ancillaryChunks = true;    // gAMA, tEXt and pHYs around the pixels
};

// A picture of gradients, hard edges and (where the format has it) graded transparency, the same
// for the same size and options.
Bytes makePng (int width, int height, const PngOptions& options = {});

enum class JpegKind
{
    baseline444,
    baseline422,
    baseline420,
    progressive420,
    grey
};

Bytes makeJpeg (int width, int height, JpegKind kind, int quality = 85);

// Straight RGB pixels of the picture makeJpeg encodes (for comparing with what comes back).
std::vector<std::uint8_t> jpegSourcePixels (int width, int height);

// An all-zero grey PNG: a small file that decodes to many pixels.
Bytes makeBlankPng (int width, int height);

// A chunk of a PNG file: where its length field starts, its data length and its type.
struct PngChunk
{
    std::size_t offset;
    std::uint32_t length;
    std::string type;
};

std::vector<PngChunk> pngChunks (const Bytes& png);

// Makes a chunk's stored checksum wrong, or right again after its data was edited.
void breakChunkCrc (Bytes& png, const PngChunk& chunk);
void fixChunkCrc (Bytes& png, const PngChunk& chunk);

// A PNG's IHDR with another declared size (its checksum made right, so the size is the only fault).
Bytes withDeclaredSize (Bytes png, std::uint32_t width, std::uint32_t height);

// The offset of the first JPEG segment with this marker (the 0xFF byte), or 0.
std::size_t findJpegSegment (const Bytes& jpeg, std::uint8_t marker);

std::uint32_t readBigEndian32 (const std::uint8_t* p);
void writeBigEndian32 (std::uint8_t* p, std::uint32_t value);
} // namespace testimages
