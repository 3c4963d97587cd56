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
};

// Skin files are outside input: anything larger than this, or declaring a picture larger than the
// limits below in its header, is skipped before it is decoded.
inline constexpr juce::int64 maxSkinFileBytes = 32 * 1024 * 1024;
inline constexpr int maxSkinImageSide = 16384;
inline constexpr juce::int64 maxSkinImagePixels = 64 * 1024 * 1024;

// "Morvo Audio/Vesmer Reverb Skin" under the user's Documents folder when it exists, else under the
// application-data folder when that exists, else the Documents one (to be created). An empty File
// when the system names neither base folder, so nothing is ever created relative to the working
// directory.
juce::File skinFolder();

// The role key of a skin file: its file name without the last extension, lower case, trimmed.
juce::String skinImageStem (const juce::File& file);

// Width and height declared in a PNG or JPEG header; {0, 0} when the data is neither or is cut short.
juce::Point<int> declaredImageSize (const void* data, size_t size);

// Titles: a light or dark flat background is keyed out, then the art is halved while it is more than
// twice the target height and wider than 96 pixels.
juce::Image prepareTitleImage (const juce::Image& image, int targetHeight);

// Knobs lose everything outside their circle (per filmstrip frame) and the dark rim; sliders lose the
// dark margin at both ends of every row.
juce::Image prepareControlImage (const juce::Image& image, bool isKnob);

// Reads every skin image of a folder in file-name order and sorts them into their roles.
SkinImageSet readSkinImages (const juce::File& folder);

// The editor's load: the skin folder (created when missing) read with readSkinImages.
SkinImageSet loadSkinImageSet();
