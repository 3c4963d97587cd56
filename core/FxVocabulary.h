#pragma once

#include <juce_core/juce_core.h>

// What the editor says about the FX slots beyond the parameter choice lists: short names,
// descriptions, style records, help texts and the two-way mapping between an FX knob's value
// (0..100) and its text. Read-only tables and pure functions for the message thread.
//
// Texts are UTF-8; convert them with fxText() before handing them to JUCE.

struct FxStyleInfo
{
    const char* name;
    const char* description;
    const char* knobLabels[4];   // null: the type's own label
    const char* knobTooltips[4]; // null: the type's own tooltip
};

extern const char* const fxTypeShortNames[12];
extern const char* const fxTypeDescriptions[12];
extern const int styledFxTypes[5];
extern const int fxStyleCounts[5];
extern const FxStyleInfo fxStyleInfos[5][4];
extern const char* const fxStyleShortNames[5][4];

extern const char* const gateHoldNames[9];
extern const char* const ringRatioNames[9];
extern const char* const choirVowelNames[5];
extern const char* const endlessSpeedNames[5];
extern const char* const dimensionModeNames[4];
extern const char* const vibeSpeedNames[5];
extern const char* const dawnTimeNames[9];

inline juce::String fxText (const char* utf8) { return utf8 != nullptr ? juce::String::fromUTF8 (utf8) : juce::String(); }

int fxStyleRow (int type);
const FxStyleInfo* fxStyleName (int type, int style);
bool usesBloomControl (int type);
bool usesRingControls (int type, int style);

juce::String fxKnobTextFromValue (int type, int style, int knob, double value, bool synced);
double fxKnobValueFromText (int type, int style, int knob, const juce::String& text, bool synced);
double fxKnobSnapInterval (int type, int style, int knob, bool synced);

juce::String formatFrequency (double hz);
juce::String formatSeconds (double seconds);

// The gate's key filter from its Tone knob: 0 none, 1 low-pass, 2 high-pass.
int toneFilterFromKnob (float x, float& frequency);
double gateReleaseSeconds (float x);
float gateThresholdDb (float x);
double fractionToPercent (double x);

juce::String qelLfoHelpText();
juce::String fxHelpText (int type);
