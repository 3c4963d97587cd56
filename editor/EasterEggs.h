#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The maker's web site: the website button's target and the base of every Easter-egg page.
inline constexpr const char* makerWebsiteUrl = "https://www.morvoaudio.com";

struct EasterEggInfo
{
    int number;           // 1..11
    const char* title;
    const char* message;
    const char* pagePath; // below makerWebsiteUrl
};

inline constexpr int numEasterEggs = 11;
extern const std::array<EasterEggInfo, numEasterEggs> easterEggTable;

// The factory programs (in egg order) whose selection shows eggs 1, 2 and 3.
inline constexpr std::array<int, 3> easterEggPrograms { 77, 88, 110 };

// The full address of an egg's page.
juce::String easterEggUrl (const EasterEggInfo& egg);

// The row of egg 1..11, or nullptr.
const EasterEggInfo* findEasterEgg (int number) noexcept;

// The egg the current state shows (0 for none); the first rule that holds wins: the glyph egg, the
// skin-reload egg, decay and an FX LFO both synced to 1.618 bars, preamp slot 5, then the three
// factory programs while they are current under their own name.
int currentEasterEgg (const juce::AudioProcessorValueTreeState& apvts, int currentProgram,
                      const juce::String& currentPresetName, bool glyphEggFound, bool skinReloadEggFound);

// The dialog's title and message for egg 1..11.
juce::String easterEggDialogTitle (const EasterEggInfo& egg);
juce::String easterEggDialogMessage (const EasterEggInfo& egg);
