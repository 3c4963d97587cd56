#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <map>

// Skin images: PNG and JPEG files in the user's skin folder that replace parts of the drawn look.
// The folder is read on the message thread when the editor opens and on the hidden reload.

// One FX slot's LED layers as found in the skin folder (each may be null).
struct SkinLedLayers
{
    juce::Image off, on, glow;
};

// Everything one reading of the skin folder yields; null images keep the built-in drawing.
struct SkinImageSet
{
    juce::Image backgroundImage;
    std::array<juce::Image, 22> algoDescImages;
    std::map<juce::String, juce::Image> titleImages;
    juce::Image mainKnobImage, filterKnobImage, duckingKnobImage, algoKnobImage;
    juce::Image preampSliderCapImage, preampSliderTrackImage;
    juce::Image threePosSliderCapImage, threePosSliderTrackImage;
    std::array<SkinLedLayers, 2> ledSkins; // FX 1, FX 2 (generic layers already filled in)

    // What the reading spent: pixels decoded and bytes read whole, of kept and failed files alike.
    juce::int64 decodedPixels = 0, readBytes = 0;
};

// Skin files are outside input: anything larger than this, or declaring a picture larger than the
// limits below in its header, is skipped before it is decoded.
inline constexpr juce::int64 maxSkinFileBytes = 32 * 1024 * 1024;
inline constexpr int maxSkinImageSide = 16384;
inline constexpr juce::int64 maxSkinImagePixels = 64 * 1024 * 1024;

// What one reading of a skin folder may spend, whatever the folder holds: the pixels of every
// picture it decodes together, and the bytes of every file it reads whole. A file that would go
// over either (judged from its header) is skipped like an unreadable one.
struct SkinBudget
{
    juce::int64 pixels = 48 * 1024 * 1024;
    juce::int64 bytes = 192 * 1024 * 1024;
};

// The section titles the main panel draws from skin art; a title file under another name is not
// read. "title_main", "title_3pos" and "title_algo" come first: their files have names of their own.
inline constexpr std::array<const char*, 12> skinTitleKeys = {
    "title_main",  "title_algo",    "title_3pos",  "title_preamp", "title_preamp_drive", "title_hp",
    "title_lp",    "title_width",   "title_decay", "title_predelay", "title_early",      "title_late",
};

bool isSkinTitleKey (const juce::String& key);

// "Morvo Audio/Vesmer Reverb Skin" under the user's Documents folder when it exists, else under the
// application-data folder when that exists, else the Documents one (to be created). An empty File
// when the system names neither base folder, so nothing is ever created relative to the working
// directory.
juce::File skinFolder();

// The role key of a skin file: its file name without the last extension, lower case, trimmed.
juce::String skinImageStem (const juce::File& file);

// Decodes a PNG or JPEG file held in memory into the picture JUCE's own image loader gives for an
// intact file (RGB, or premultiplied ARGB when the file has transparency); with `alwaysArgb` an
// opaque picture comes as the ARGB image convertedToFormat would make of it. A null image when the
// data is anything else, is damaged anywhere, or is not exactly `expectedSize` when one is given.
juce::Image decodeSkinImage (const void* data, size_t size, juce::Point<int> expectedSize = {}, bool alwaysArgb = false);

// Titles: a light or dark flat background is keyed out, then the art is halved while it is more than
// twice the target height and wider than 96 pixels.
juce::Image prepareTitleImage (const juce::Image& image, int targetHeight);

// Knobs lose everything outside their circle (per filmstrip frame) and the dark rim; sliders lose the
// dark margin at both ends of every row.
juce::Image prepareControlImage (const juce::Image& image, bool isKnob);

// Reads a folder's skin images. Each file name selects a role; of several files for one role the
// last in file-name order that decodes wins, and only those files are read. The roles are filled
// in a fixed order (faceplate, knobs, sliders, LEDs, titles, algorithm descriptions) within one
// budget; a role whose file is not needed (a generic layer every specific one replaces) is skipped.
SkinImageSet readSkinImages (const juce::File& folder, SkinBudget budget = {});

// The editor's load: the skin folder (created when missing) read with readSkinImages.
SkinImageSet loadSkinImageSet();
