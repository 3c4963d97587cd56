/*
 * Paints the FX view for the selected slot in two layers. paintFxViewStill draws the plates and
 * fixed headings, which depend only on the slot, and paintFxViewLive draws on top what follows the
 * slot's parameters, the host tempo and the FX presets. paintPanelStill and paintPanelLive call
 * them when the view is open, so an item belongs in the live layer as soon as it reads a
 * parameter. The step numbers in the comments run across both functions and give the overall
 * drawing order.
 */
#include "PaintHelpers.h"
#include "PluginEditor.h"

#include "FxVocabulary.h"
#include "fx/GateExpander.h"
#include "fx/LfoWaves.h"

#include <cmath>

namespace
{
// Rows are FX types and columns are knobs from left to right. A label given by the current style
// takes precedence over the one here.
const char* const fxDefaultKnobLabels[12][4] {
    { "Vortex Feedback", "Tap Spacing", "3D Orbit Width", "Vortex Damping" },
    { "Orbit Distance", "Elevation Bias", "3D Azimuth", "Air Roll-Off" },
    { "Halo Distance", "Elevation Bias", "Azimuth Sway", "Halo Air" },
    { "Pump Curve", "Crossover Hz", "Stereo Sway", "High Presence" },
    { "Filter Resonance", "Center Cutoff", "Sweep Width", "Formant Peak" },
    { "Ring Drive", "Pitch Ratio", "Harmonic Mod", "Warmth Filter" },
    { "Choir Feedback", "Inhale Swell", "3D Choir Width", "Vowel Formant" },
    { "Flange Regen", "Manual Anchor", "Zero-Cross Span", "Comb Brilliance" },
    { "BBD Feedback", "BBD Delay Time", "Chorus Depth", "BBD Warmth" },
    { "Phaser Regen", "Center Sweep", "Ripple Depth", "Notch Sharpness" },
    { "Orbit Span", "Orbit Speed", "3D Radius", "3D Tone" },
    { "Threshold", "Hold", "Release", "Key Filter" },
};

// The callers pass the length of these arrays as a literal count, so adding or removing a label
// means changing that count too; a count that is too large would read past the end.
const juce::String ringRatioLabels[] { "1/4", "1/3", "1/2", "1", "3/2", "2", "3", "4", "Bell" };
const juce::String chorusModeLabels[] { "I", "II", "III", "IV" };
const juce::String phaserSpeedLabels[] { "x1", "x2", "x4", "x8", "x16" };
const juce::String rateLabels[] { "1/4", "1/2", "1", "2", "4" };
const juce::String gateHoldLabels[] { "1/64", "1/32", "1/16", "1/8T", "1/8", "1/8.", "1/4", "1/2", "1" };
// One label is not plain ASCII and therefore has to be built through fromUTF8.
const juce::String dawnTimeLabels[] { "1/32", "1/16", "1/8", "1/4", "1/2", "1", juce::String::fromUTF8 ("\xcf\xa1"), "2", "4" };

// Shared by the step labels and the vowel labels, which are both placed relative to the knob
// centres.
constexpr float knobRowCentreY = 369.5f;
const juce::Colour stepShadowColour { 0xee000000 };
const juce::Colour stepIdleColour { 0xaa94a3b8 };

// Step labels on an arc around one knob of the FX knob row.
void drawKnobStepLabels (juce::Graphics& g, float centreX, const juce::String* labels, int count, float value)
{
    // Finds the step nearest to a value of 0 to 100. With nine labels, 60 gives 0.6 * 8 = 4.8,
    // which rounds to index 5. The count must be at least 2, since count - 1 is a divisor here and
    // below.
    const int sel = juce::jlimit (0, count - 1, juce::roundToInt (value * 0.01f * (float) (count - 1)));
    g.setFont (paint::font (10.5f, true));
    for (int i = 0; i < count; ++i)
    {
        // Zero degrees points straight up and the labels span -128 to 128 degrees. Five labels are
        // therefore 64 degrees apart, with the third at the top.
        const float angle = juce::degreesToRadians ((float) i * 256.0f / (float) (count - 1) - 128.0f);
        // The radius grows from 48.5 at the top to 55.5 at the sides, where a label's width, not
        // its height, points towards the knob.
        const float r = 48.5f + 7.0f * std::abs (std::sin (angle));
        // Subtracting 14 and 7 centres the 28 by 14 box on the arc point.
        const int left = (int) (centreX + r * std::sin (angle) - 14.0f);
        const int top = (int) (knobRowCentreY - r * std::cos (angle) - 7.0f);
        // The dark copy goes first, one pixel down and right, so the label lies on top of it.
        g.setColour (stepShadowColour);
        g.drawText (labels[i], juce::Rectangle<int> (left + 1, top + 1, 28, 14), juce::Justification::centred, false);
        g.setColour (i == sel ? brightGoldColour : stepIdleColour);
        g.drawText (labels[i], juce::Rectangle<int> (left, top, 28, 14), juce::Justification::centred, false);
    }
}

} // namespace

juce::String VesmerReverbAudioProcessorEditor::fxTimeText (int type, float tune, bool synced, int division, double bpm)
{
    // Keeps the divisions below finite when the tempo is zero or very low.
    bpm = std::max (bpm, 20.0);
    if (type == 11)
    {
        // The hold knob runs from 0 to 100, while gateHoldSeconds is given a fraction.
        const double hold = gateHoldSeconds (tune * 0.01f, synced, bpm);
        // Below the limit the text is in whole milliseconds and reaches at most 995 ms; longer
        // times switch to seconds. So 0.25 gives "hold 250 ms" and 1.5 gives "hold 1.50 s".
        return hold < 0.995 ? "hold " + juce::String (juce::roundToInt (hold * 1000.0)) + " ms" : "hold " + juce::String (hold, 2) + " s";
    }
    if (! synced)
        return "0.31 Hz";
    // Converts beats to seconds: 4 beats at 120 BPM last 4 * 60 / 120 = 2 seconds, shown as "2.00
    // s". From 10 seconds on one decimal is dropped, which keeps the text short.
    const double seconds = lfoDivisionBeats[(size_t) juce::jlimit (0, 16, division)] * 60.0 / bpm;
    return juce::String (seconds, seconds < 10.0 ? 2 : 1) + " s";
}

// The canvas keeps this layer as a picture, and in the FX view only a few things renew it, the
// selected slot among them. A parameter read here would go on showing its old value.
void VesmerReverbAudioProcessorEditor::paintFxViewStill (juce::Graphics& g)
{
    const int s = selectedFxSlot == 1 ? 1 : 0;
    const auto accent = getFxSlotAccentColour (s);
    const auto left = juce::Justification::centredLeft;
    const auto centred = juce::Justification::centred;
    const auto right = juce::Justification::centredRight;

    // 1-4. Plate and headings.
    paint::gradientPlate (g, { 332.0f, 92.0f, 792.0f, 512.0f }, juce::Colour (0xf2161a22), juce::Colour (0xf20e1117),
                          accent.withAlpha (0.55f), 10.0f);
    g.setFont (paint::font (21.0f, true));
    paint::shadowedFittedText (g, "FX CONTROL", { 346, 98, 134, 28 }, brightGoldColour, left, 0.85f);
    g.setFont (paint::font (9.5f, true));
    g.setColour (creamColour.withAlpha (0.75f));
    drawFittedLines (g, "FX PRESET", { 614, 100, 58, 24 }, right, 1, 0.8f);
    g.setFont (paint::font (12.5f, true));
    paint::shadowedFittedText (g, "Choose if you apply the effect on the Dry signal only, on the reverb only or on Both",
                               { 340, 128, 776, 18 }, brightGoldColour, centred, 0.85f);

    // 7. The place caption.
    g.setFont (paint::font (9.5f, true));
    g.setColour (creamColour.withAlpha (0.75f));
    g.drawText ("APPLY TO", juce::Rectangle<int> (800, 262, 72, 24), right, true);

    // 10. Lower panels.
    paint::gradientPlate (g, { 340.0f, 442.0f, 316.0f, 156.0f }, juce::Colour (0xff0f131b), juce::Colour (0xff0b0e14), juce::Colour (0x38ffd700), 8.0f);
    paint::gradientPlate (g, { 664.0f, 442.0f, 304.0f, 156.0f }, juce::Colour (0xff0f131b), juce::Colour (0xff0b0e14), juce::Colour (0x38ffd700), 8.0f);
    paint::gradientPlate (g, { 976.0f, 442.0f, 140.0f, 156.0f }, juce::Colour (0xff15111a), juce::Colour (0xff0e0b11), juce::Colour (0x61f87171), 8.0f);

    // 14. About this FX.
    g.setFont (paint::font (12.5f, true));
    g.setColour (brightGoldColour);
    g.drawText ("ABOUT THIS FX", juce::Rectangle<int> (674, 448, 240, 22), left, true);
}

void VesmerReverbAudioProcessorEditor::paintFxViewLive (juce::Graphics& g)
{
    const int s = selectedFxSlot == 1 ? 1 : 0;
    const juce::String prefix (s == 0 ? "fx" : "fx2");
    // Builds the parameter name from the slot prefix, so "Type" reads fxType or fx2Type. The
    // joined string lives until the call returns, which keeps the raw pointer valid for it.
    auto fxParamValue = [this, &prefix] (const char* name) { return rawParameter ((prefix + name).toRawUTF8()); };

    const bool on = fxParamValue ("Enabled") > 0.5f;
    const bool synced = fxParamValue ("LfoSync") > 0.5f;
    // Clamped because the type indexes the name, label and description tables.
    const int type = juce::jlimit (0, 11, (int) fxParamValue ("Type"));
    const float tune = fxParamValue ("Tune"), mod = fxParamValue ("Mod"), tone = fxParamValue ("Tone");
    const int division = juce::jlimit (0, 16, (int) fxParamValue ("LfoDiv"));
    const int style = getCurrentFxStyle (s, type);
    // Can be null, in which case the knob labels and the description fall back to the type's own
    // texts.
    const auto* styleInfo = fxStyleName (type, style);
    const double bpm = std::max ((double) processorRef.hostBpm.load(), 20.0);
    const auto accent = getFxSlotAccentColour (s);
    const auto left = juce::Justification::centredLeft;
    const auto centred = juce::Justification::centred;
    const auto right = juce::Justification::centredRight;

    // 5. Slot badge.
    const juce::Rectangle<float> badge (346.0f, 263.0f, 46.0f, 22.0f);
    g.setColour (on ? accent : juce::Colour (0xff334155));
    g.fillRoundedRectangle (badge, 5.0f);
    g.setFont (paint::font (11.0f, true));
    g.setColour (juce::Colour (on ? 0xff0a0d12 : 0xffcbd5e1));
    g.drawText ("FX " + juce::String (s + 1), badge.toNearestInt(), centred, true);

    // 6. FX name.
    const juce::String typeName (fxTypeNames[(size_t) type]);
    // Drops the part up to the first ". ", so a name of the form "N. Name" is shown as "Name". A
    // name without that separator leaves an empty text.
    const int dot = typeName.indexOf (". ");
    auto name = dot >= 0 ? typeName.substring (dot + 2) : juce::String();
    if (! on)
        name += "  (off)";
    g.setFont (fitFontToWidth (name, 201.0f, 14.0f, 11.0f, juce::Font::bold));
    g.setColour (on ? juce::Colours::white : slateColour);
    drawFittedLines (g, name, { 421, 262, 201, 24 }, left, 1, 0.8f);

    // 8. Knob labels.
    g.setFont (paint::font (13.0f, true));
    // The columns are 194 pixels apart and 180 wide, which puts their centres at 437, 631, 825 and
    // 1019. The step labels below use the same centres, so moving a column means changing both.
    const int labelX[4] { 347, 541, 735, 929 };
    for (int i = 0; i < 4; ++i)
    {
        // The fallback works knob by knob, so a style may rename just some of the four.
        const char* label = styleInfo != nullptr && styleInfo->knobLabels[i] != nullptr ? styleInfo->knobLabels[i]
                                                                                        : fxDefaultKnobLabels[type][i];
        paint::shadowedText (g, fxText (label), { labelX[i], 296, 180, 20 }, accent, centred);
    }

    // 9. Step labels of the stepped knobs.
    if (type == 5)
        drawKnobStepLabels (g, 631.0f, ringRatioLabels, 9, tune);
    else if (type == 8 && style == 2)
        drawKnobStepLabels (g, 631.0f, chorusModeLabels, 4, tune);
    else if (type == 9 && style == 3)
        drawKnobStepLabels (g, 631.0f, phaserSpeedLabels, 5, tune);
    else if ((type == 9 && (style == 1 || style == 2)) || (type == 7 && style >= 1))
        drawKnobStepLabels (g, 825.0f, rateLabels, 5, mod);
    else if (type == 11 && synced)
        drawKnobStepLabels (g, 631.0f, gateHoldLabels, 9, tune);
    else if (type == 4 && style == 2 && synced)
        drawKnobStepLabels (g, 1019.0f, dawnTimeLabels, 9, tone);
    else if (type == 6)
    {
        const char* const vowels[5] { "U", "O", "A", "E", "I" };
        // Offsets from the knob centre, clockwise from the lower left, in the same order as the
        // vowels.
        const float offsets[5][2] { { -48.0f, 33.5f }, { -54.0f, -19.5f }, { 0.0f, -48.5f }, { 54.0f, -19.5f }, { 48.0f, 33.5f } };
        // Picks the nearest of five points at 0, 25, 50, 75 and 100: a tone of 40 lies between
        // 37.5 and 62.5 and selects "A".
        const int selected = tone < 12.5f ? 0 : tone < 37.5f ? 1 : tone < 62.5f ? 2 : tone < 87.5f ? 3 : 4;
        g.setFont (paint::font (11.5f, true));
        for (int i = 0; i < 5; ++i)
        {
            const juce::Rectangle<int> box ((int) (1019.0f + offsets[i][0] - 11.0f), (int) (knobRowCentreY + offsets[i][1] - 8.0f), 22, 16);
            g.setColour (stepShadowColour);
            g.drawText (vowels[i], box.translated (1, 1), centred, false);
            g.setColour (i == selected ? brightGoldColour : stepIdleColour);
            g.drawText (vowels[i], box, centred, false);
        }
    }

    // 11, 12. Headings of the lower panels.
    g.setFont (paint::font (12.5f, true));
    paint::shadowedText (g, "FX " + juce::String (s + 1) + " LEVEL", { 976, 448, 140, 22 },
                         on ? alertRedColour : alertRedColour.withAlpha (0.55f), centred);
    g.setColour (brightGoldColour);
    g.drawText (type == 11 ? "GATE" : "LFO", juce::Rectangle<int> (350, 448, 40, 22), left, true);

    // 13. LFO period or gate hold.
    g.setFont (paint::font (9.5f, false));
    g.setColour (slateColour);
    // The gate text starts with "hold", so it gets a box 10 pixels wider that ends at the same
    // right edge.
    g.drawText (fxTimeText (type, tune, synced, division, bpm),
                type == 11 ? juce::Rectangle<int> (592, 448, 56, 22) : juce::Rectangle<int> (602, 448, 46, 22), right, true);

    // 15, 16. About this FX: the matching FX preset, then the description.
    const int height = (type == 5 || (type == 4 && style == 1)) ? 58 : ((type == 4 || type == 7 || type == 8 || type == 9) ? 86 : 116);
    // The height follows the boxes shown by updateViewVisibility: 58 when the pitch boxes are
    // visible, 86 when only the fourth box is, and 116 otherwise. A change to those rules needs
    // the same change here.
    juce::Rectangle<int> descArea (674, 474, 286, height);
    const int p = processorRef.findMatchingFxPreset (s);
    if (p >= 0)
    {
        juce::String note;
        // Preset numbers run through the factory presets first and then the user's own, so the
        // user index is p minus the factory count. The second test keeps a number beyond the
        // stored presets from being looked up.
        if (p < numFactoryFxPresets)
            note = processorRef.fxPresetName (p) + ": " + fxText (factoryFxPresets[p].description);
        else if (p - numFactoryFxPresets < (int) processorRef.fxPresets.size())
            note = processorRef.fxPresetName (p) + ": Your own FX preset";
        g.setFont (paint::font (10.5f, true));
        g.setColour (brightGoldColour.withAlpha (0.9f));
        drawFittedLines (g, note, { 674, 474, 286, 28 }, juce::Justification::topLeft, 2, 1.0f);
        // The preset note takes the top 28 pixels, so a description area of 86 shrinks to 58.
        descArea = { 674, 502, 286, height - 28 };
    }
    const auto description = styleInfo != nullptr ? fxText (styleInfo->name) + ": " + fxText (styleInfo->description) + "."
                                                  : fxText (fxTypeDescriptions[type]);
    // Allows one line per 13 pixels, rounded down: 58 gives 4 lines, and 30, the smallest area,
    // gives 2.
    drawCachedTextLayout (g, fxDescriptionLayout, description, descArea.toFloat(), paint::font (10.5f, false),
                          paleTextColour.withAlpha (on ? 0.95f : 0.6f), juce::Justification::topLeft,
                          std::max (1, descArea.getHeight() / 13), 9.0f, false);
}
