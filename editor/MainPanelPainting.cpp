/*
 * Paints the whole editor panel on a canvas of 1160 by 652: background, header, left column and
 * either the reverb view or, through the FX view painters, the FX view. The still layer is drawn
 * first and can be kept as a picture for as long as panelPictureKey stays the same. The live layer
 * goes over it, and livePanelAreas lists the rectangles it may touch. These functions depend on
 * each other: new state used by the still layer belongs in the key, and a new live item must lie
 * inside a listed area. Both layers return early when the FX view is open, after the left column
 * is done.
 */
#include "PaintHelpers.h"
#include "PluginEditor.h"
#include "SkinImages.h"

#include "AlgorithmCatalogue.h"
#include "ParameterMappings.h"

#include <cmath>

namespace
{
// Rows follow the algorithm index and columns the three macro knobs. The caller limits the index
// by numAlgorithms, not by this table, so a new algorithm needs a row here.
const char* const algoMacroNames[22][3] {
    { "Gauge Curvature", "Spin Dispersion", "Hopf Harmonics" },
    { "Labyrinth Diff", "Choir Formants", "Dome Coupling" },
    { "Ricci Flow Rate", "Caustic Focus", "Surgery Bloom" },
    { "Chiral Twist", "Symplectic Kick", "Dynamic Density" },
    { "Horizon Boost", "Phason Coupling", "Quasi Dispersion" },
    { "Series Scaling", "Concrete Slap", "Atrium Chorus" },
    { "Shell Geometry", "Nacre Diffusion", "Chamber Warmth" },
    { "Coil Tension", "Chirp Dispersion", "Magnetic Drive" },
    { "Monolith Bass Q", "Sandstone Mass", "Crypt Absorption" },
    { "Gate / Dispersion", "Hold / Iron Drive", "Hall Wander" },
    { "Spiral Seed Taps", "Doppler Swirl", "Nebula Density" },
    { "Room Scale", "Wall Reflectivity", "Aperiodic Density" },
    { "Trap Gradient", "Band Sharpness", "Slow-Sound Hold" },
    { "Taper Power", "Damping Layer", "Tip Reflection" },
    { "Tide Rate", "Wave Depth", "Clearance" },
    { "Interface Period", "Reflection Level", "Impedance Tilt" },
    { "Pore Size", "Affinity (K)", "Desorption" },
    { "GW Strain", "Spectral Drift", "Array Size" },
    { "Ejecta Cloud", "Half-Life Spread", "Velocity / Flux" },
    { "Detector Q", "Tolerance", "Treg Strength" },
    { "Quantum Step", "Barrier Height", "Well Size" },
    { "Fjord Length", "Seiche Q", "Condensation" },
};

// Indexed by fxTarget or fx2Target, in the order that setFxPlace writes.
const char* const fxStatusTargetLabels[3] { "REVERB ONLY", "DRY SIGNAL ONLY", "DRY SIGNAL & REVERB" };

const juce::Colour plateOutline { 0x66d4af37 };

void drawPanelPlate (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour outline)
{
    paint::gradientPlate (g, area, juce::Colour (0xf2161a22), juce::Colour (0xf2101319), outline, 9.0f);
}

// Colour::withAlpha expects a value from 0 to 1, and the highlight computes its alphas from
// animated factors.
float clampAlpha (float a) { return juce::jlimit (0.0f, 1.0f, a); }
} // namespace

// Draws the skin's picture for a title when one is loaded and valid, otherwise the given text.
// Font height and colour affect only the text form, so a picture has to carry its own colours.
void VesmerReverbAudioProcessorEditor::drawSectionTitle (juce::Graphics& g, const juce::String& key, juce::Rectangle<int> area,
                                                         const juce::String& text, float fontHeight, juce::Colour colour,
                                                         juce::Justification justification)
{
    jassert (isSkinTitleKey (key.toLowerCase())); // the skin loader reads only the titles listed there
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Images are drawn with the opacity of the current colour; without this reset a translucent
    // colour set earlier would fade the title.
    g.setOpacity (1.0f);
    const auto found = titleImages.find (key.toLowerCase());
    if (found != titleImages.end() && found->second.isValid())
    {
        // Justification and RectanglePlacement use the same flag values for their alignments, so
        // the picture is aligned like the text would be and keeps its proportions.
        g.drawImage (found->second, area.toFloat(), juce::RectanglePlacement (justification.getFlags()));
        return;
    }
    g.setFont (paint::font (fontHeight, true));
    paint::shadowedText (g, text, area, colour, justification);
}

// The panel is painted in two parts: the still part, which changes only with the view, the
// selected FX slot, the Easter egg badge, the padlocks, the algorithm and the skin
// (panelPictureKey), and the live part, which shows the other parameters and the processor. Each live item is drawn where no still
// item is drawn after it, so still-then-live gives the pixels of painting everything in order; the
// canvas keeps the still part as a picture.
void VesmerReverbAudioProcessorEditor::paintMainPanel (juce::Graphics& g)
{
    // This order is required, since the plates of the still layer would cover the live texts.
    paintPanelStill (g);
    paintPanelLive (g);
}

// Everything read here must be covered by panelPictureKey or by the reload of the skin, otherwise
// the stored picture stays on screen after a change.
void VesmerReverbAudioProcessorEditor::paintPanelStill (juce::Graphics& g)
{
    const auto left = juce::Justification::centredLeft;
    const auto centred = juce::Justification::centred;
    const auto right = juce::Justification::centredRight;

    // 1. Background.
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, juce::Rectangle<float> (0.0f, 0.0f, 1160.0f, 652.0f), juce::RectanglePlacement::stretchToFit);
    else
    {
        // Without a background image, a vertical gradient fills the same area, so the still layer
        // covers the whole canvas either way.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff141820), 0.0f, 0.0f, juce::Colour (0xff090b0e), 0.0f, 652.0f, false));
        g.fillRect (0, 0, 1160, 652);
    }

    // 2. Header band.
    g.setColour (juce::Colour (0xcc0d1016));
    g.fillRect (0, 38, 1160, 50);
    g.setColour (juce::Colour (0x77d4af37));
    g.drawHorizontalLine (38, 0.0f, 1160.0f);
    g.drawHorizontalLine (88, 0.0f, 1160.0f);

    // 3. Easter egg badge.
    if (getCurrentEasterEgg() > 0)
    {
        // Drawn before the main title, which overlaps it and has to stay readable on top.
        const juce::Rectangle<float> badge (36.0f, 40.0f, 238.0f, 46.0f);
        g.setColour (juce::Colour (0x44ffd700));
        g.fillRoundedRectangle (badge, 6.0f);
        g.setColour (brightGoldColour);
        g.drawRoundedRectangle (badge, 6.0f, 1.5f);
    }

    // 4, 5. Header title and box captions.
    drawSectionTitle (g, "title_main", { 38, 39, 234, 48 }, "Morvo Audio", 22.0f, juce::Colours::white, left);
    g.setFont (paint::font (11.0f, true));
    g.setColour (paleTextColour);
    g.drawText ("OVERSAMPLE:", juce::Rectangle<int> (668, 53, 78, 26), right, true);
    g.drawText ("SIZE:", juce::Rectangle<int> (854, 53, 42, 26), right, true);

    // 6, 7. Plates.
    const int sel = selectedFxSlot == 1 ? 1 : 0;
    drawPanelPlate (g, { 36.0f, 232.0f, 264.0f, 72.0f }, plateOutline);
    // The outline shows which slot the column belongs to, one of the reasons why the selected slot
    // is part of the picture key.
    drawPanelPlate (g, { 36.0f, 426.0f, 264.0f, 178.0f }, sel == 1 ? juce::Colour (0x882dd4bf) : plateOutline);
    // These plates belong to the reverb view. In the FX view a single large plate takes up the
    // same region.
    if (! fxViewOpen)
    {
        drawPanelPlate (g, { 332.0f, 92.0f, 320.0f, 346.0f }, plateOutline);
        drawPanelPlate (g, { 662.0f, 92.0f, 260.0f, 114.0f }, plateOutline);
        drawPanelPlate (g, { 974.0f, 476.0f, 150.0f, 128.0f }, plateOutline);
        g.setFont (paint::font (10.0f, true));
        g.setColour (alertRedColour);
        g.drawText ("OUTPUT GAIN:", juce::Rectangle<int> (978, 482, 82, 15), centred, true);
        g.setFont (paint::font (9.0f, true));
        g.setColour (creamColour);
        g.drawText ("AUTO LVL:", juce::Rectangle<int> (1056, 482, 64, 15), centred, true);
    }

    // 8. Left column titles.
    drawSectionTitle (g, "title_preamp", { 44, 96, 160, 22 }, "PREAMP", 13.5f, creamColour, left);
    drawSectionTitle (g, "title_preamp_drive", { 44, 148, 160, 20 }, "PREAMP DRIVE", 13.0f, creamColour, left);
    drawSectionTitle (g, "title_hp", { 40, 304, 62, 22 }, "HPF", 13.0f, creamColour, centred);
    drawSectionTitle (g, "title_lp", { 124, 304, 62, 22 }, "LPF", 13.0f, creamColour, centred);
    drawSectionTitle (g, "title_width", { 206, 304, 64, 22 }, "WIDTH", 12.5f, creamColour, centred);

    // 12. The FX view takes the centre and the right.
    if (fxViewOpen)
    {
        // Steps 1 to 8 are common to both views, so the left column is complete before this exit.
        // Steps 9 to 11 are live and found in paintPanelLive.
        paintFxViewStill (g);
        return;
    }

    // 13. Reverb selection.
    drawSectionTitle (g, "title_algo", { 342, 96, 280, 34 }, "REVERB SELECTION", 22.0f, brightGoldColour, centred);

    // 14. Algorithm description box.
    const int n = juce::jlimit (0, numAlgorithms - 1, algorithmIndex (processorRef.apvts));
    const auto& info = algorithmInfoTable[(size_t) n];
    const juce::Rectangle<float> descBox (342.0f, 350.0f, 300.0f, 78.0f);
    // A skin image replaces the box and both of its texts; the drawn version below appears only
    // when the image is missing.
    if (algoDescImages[n].isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (algoDescImages[n], descBox, juce::RectanglePlacement::stretchToFit);
        // The eleventh algorithm gets its blue frame over the image too, inset by one pixel so the
        // stroke stays within the box.
        if (n == 10)
        {
            g.setColour (juce::Colour (0xaa38bdf8));
            g.drawRoundedRectangle (descBox.reduced (1.0f), 10.0f, 1.8f);
        }
    }
    else
    {
        // Index 10 belongs to the first bank as well, so the colour choices below test for it
        // first. Indices 0 to 9 are gold, 10 is blue, and 11 upwards are cyan.
        const bool eleventh = n == 10, firstBank = n < 11;
        g.setColour (juce::Colour (eleventh ? 0xdd0b1528 : (firstBank ? 0xdd12100b : 0xdd06181e)));
        g.fillRoundedRectangle (descBox, 10.0f);
        g.setColour (juce::Colour (eleventh ? 0xff38bdf8 : (firstBank ? 0xaaffd700 : 0xcc22d3ee)));
        g.drawRoundedRectangle (descBox, 10.0f, eleventh ? 1.8f : 1.2f);
        g.setFont (paint::font (13.5f, true));
        g.setColour (eleventh ? juce::Colour (0xff38bdf8) : (firstBank ? brightGoldColour : juce::Colour (0xff22d3ee)));
        g.drawText (juce::String::fromUTF8 (info.name).toUpperCase(), juce::Rectangle<int> (350, 355, 284, 18), centred, true);
        g.setFont (paint::font (10.2f, false));
        g.setColour (eleventh ? juce::Colour (0xffbae6fd) : paleTextColour);
        drawFittedLines (g, juce::String::fromUTF8 (info.description), { 352, 376, 280, 46 }, centred, 3);
    }

    // 15. Character position heading.
    drawSectionTitle (g, "title_3pos", padlocksVisible ? juce::Rectangle<int> (342, 444, 268, 30) : juce::Rectangle<int> (356, 444, 268, 30),
                      "ALGO MODIFICATIONS", 19.0f, brightGoldColour, centred);

    // 16. Character position box (its texts are live).
    const juce::Rectangle<float> posBox (332.0f, 536.0f, 320.0f, 68.0f);
    // Only the empty box is still. Its texts include the host tempo, which can change at any time.
    g.setColour (juce::Colour (0xee080b10));
    g.fillRoundedRectangle (posBox, 8.0f);
    g.setColour (juce::Colour (0xcca6892c));
    g.drawRoundedRectangle (posBox, 8.0f, 1.3f);

    // 17, 18. Knob labels and the decay heading.
    g.setFont (paint::font (12.0f, true));
    paint::shadowedText (g, "DRY LEVEL", { 668, 94, 104, 18 }, creamColour, centred);
    paint::shadowedText (g, "REVERB LEVEL", { 792, 94, 108, 18 }, creamColour, centred);
    g.setFont (paint::font (11.0f, true));
    paint::shadowedText (g, "DUCKING", { 739, 212, 90, 16 }, creamColour, centred);
    drawSectionTitle (g, "title_decay", { 946, 94, 164, 26 }, "Decay", 14.5f, creamColour, centred);
}

// Draws the items that change with parameters, tempo or animation, without clearing anything
// first. It relies on the still layer having been put back underneath; otherwise new text would
// land on old text.
void VesmerReverbAudioProcessorEditor::paintPanelLive (juce::Graphics& g)
{
    const auto centred = juce::Justification::centred;
    const int sel = selectedFxSlot == 1 ? 1 : 0;

    // 9. FX status of the selected slot.
    const auto accent = getFxSlotAccentColour (sel);
    const bool slotOn = rawParameter (sel == 0 ? "fxEnabled" : "fx2Enabled") > 0.5f;
    if (slotOn)
    {
        g.setFont (paint::font (8.5f, true));
        g.setColour (creamColour.withAlpha (0.72f));
        drawFittedLines (g, "FX APPLIED ON:", { 144, 568, 118, 12 }, centred, 1, 0.85f);
        // Limited to 0 to 2 because it picks one of three labels.
        const int target = juce::jlimit (0, 2, (int) rawParameter (sel == 0 ? "fxTarget" : "fx2Target"));
        g.setFont (paint::font (9.6f, true));
        g.setColour (accent);
        drawFittedLines (g, fxStatusTargetLabels[target], { 144, 581, 118, 14 }, centred, 1, 0.85f);
    }
    else
    {
        g.setFont (paint::font (9.2f, true));
        g.setColour (dimSlateColour);
        drawFittedLines (g, "FX " + juce::String (sel + 1) + " IS OFF", { 144, 574, 118, 14 }, centred, 1, 0.85f);
    }

    // 10. Level text.
    g.setFont (paint::font (9.5f, true));
    // The level stays readable when the slot is off and is only dimmed.
    g.setColour (slotOn ? creamColour : creamColour.withAlpha (0.45f));
    g.drawText ("LEVEL " + juce::String (juce::roundToInt (rawParameter (sel == 0 ? "fxDepth" : "fx2Depth"))) + " %",
                juce::Rectangle<int> (214, 547, 84, 13), centred, true);

    // 11. Switch-on highlight around the selected slot's level knob.
    const float f = fxHighlight;
    if (f > 0.001f)
    {
        const auto knob = (sel == 1 ? fx2DepthKnob : fxDepthKnob).getBounds().toFloat();
        const float cx = knob.getCentreX(), cy = knob.getCentreY();
        // Knob-sized unit for the rings and dots, so the effect scales with the control.
        const float L = 0.48f * knob.getHeight();
        const float q = 1.0f - f;
        // A pulse between 0 and 1 that makes three and a half swings while f falls from 1 to 0. It
        // starts in the middle, at 0.5.
        const float P = 0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * 3.5f * q);
        for (int k = 0; k < 2; ++k)
        {
            // The two rings run half a cycle apart and start over when they pass 1. At q = 0.5 the
            // first has 1.2, which wraps to 0.2, and the second has 1.7, which wraps to 0.7.
            const float o = std::fmod (0.5f * (float) k + 2.4f * q, 1.0f);
            const float radius = (0.9f + 0.55f * o) * L;
            // The factor 1 - o makes a ring transparent by the time it is widest, so its jump back
            // to the small radius is not seen.
            g.setColour ((k == 0 ? hoverYellowColour : accent).withAlpha (clampAlpha ((1.0f - o) * f * 0.85f)));
            g.drawEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, 2.4f - 1.2f * o);
        }
        for (int i = 0; i < 6; ++i)
        {
            // The dots are spaced by the golden angle, about 137.5 degrees, which keeps six of
            // them from bunching up. The second term turns them all together by 9 radians over the
            // animation.
            const float a = 2.3999631f * (float) i + 9.0f * q;
            const float d = (1.04f + 0.14f * std::sin (2.0f * a)) * L;
            const float px = cx + d * std::cos (a), py = cy + d * std::sin (a);
            // The size pulses with P and shrinks to nothing with f. The accent halo, 1.8 times as
            // large, is drawn first so that the bright core sits on it.
            const float z = (0.6f + 0.4f * P) * 2.4f * f;
            g.setColour (accent.withAlpha (clampAlpha (0.7f * f)));
            g.fillEllipse (px - 1.8f * z, py - 1.8f * z, 3.6f * z, 3.6f * z);
            g.setColour (hoverYellowColour.withAlpha (clampAlpha (f)));
            g.fillEllipse (px - z, py - z, 2.0f * z, 2.0f * z);
        }
        // This frame surrounds the level text of step 10 and pulses in time with the dots.
        g.setColour (hoverYellowColour.withAlpha (clampAlpha ((0.45f + 0.45f * P) * f)));
        g.drawRoundedRectangle ({ 216.0f, 546.0f, 80.0f, 15.0f }, 4.0f, 1.6f);
    }

    // 12. The FX view takes the centre and the right.
    if (fxViewOpen)
    {
        // The FX status, level and highlight above belong to both views, so they are drawn before
        // this exit.
        paintFxViewLive (g);
        return;
    }

    // 16. In the character position box: the position with the host tempo, its name and description.
    const int n = juce::jlimit (0, numAlgorithms - 1, algorithmIndex (processorRef.apvts));
    const auto& info = algorithmInfoTable[(size_t) n];
    // charMode counts from 1 to 3, hence the p - 1 in the table lookups below.
    const int p = juce::jlimit (1, 3, (int) rawParameter ("charMode"));
    g.setFont (paint::font (9.5f, true));
    g.setColour (goldColour);
    g.drawText ("POSITION " + juce::String (p) + " OF 3  |  HOST: " + juce::String (processorRef.hostBpm.load(), 1) + " BPM",
                juce::Rectangle<int> (340, 540, 304, 13), centred, true);
    g.setFont (paint::font (12.0f, true));
    g.setColour (juce::Colours::white);
    g.drawText (juce::String::fromUTF8 (info.positionNames[(size_t) p - 1]), juce::Rectangle<int> (340, 554, 304, 16), centred, true);
    // A position may have no description; the null check turns that into an empty text.
    const char* positionText = info.positionDescriptions[(size_t) p - 1];
    drawCachedTextLayout (g, algoDescriptionLayout, positionText != nullptr ? juce::String::fromUTF8 (positionText) : juce::String(),
                          { 340.0f, 572.0f, 304.0f, 28.0f }, paint::font (10.0f, false), paleTextColour, centred, 2, 8.5f, true);

    // 19. Labels of the lower right row, which changes with the panels.
    const juce::Rectangle<int> rowBoxes[3] { { 661, 300, 140, 26 }, { 813, 300, 152, 26 }, { 967, 300, 152, 26 } };
    // The FX view has already returned, so only the panel flags matter here. If both are set, the
    // ducker labels win, as in updateViewVisibility, which keeps the labels matched to the visible
    // knobs.
    if (duckerPanelOpen || macroPanelOpen)
    {
        const char* const duckerLabels[3] { "Ducker Threshold", "Ducker Range", "Ducker Release" };
        g.setFont (paint::font (13.0f, true));
        for (int i = 0; i < 3; ++i)
            paint::shadowedText (g, duckerPanelOpen ? duckerLabels[i] : algoMacroNames[n][i], rowBoxes[i],
                                 duckerPanelOpen ? fx1AccentColour : brightGoldColour, centred);
    }
    else
    {
        drawSectionTitle (g, "title_predelay", { 662, 300, 140, 26 }, "Pre-Delay", 13.5f, creamColour, centred);
        drawSectionTitle (g, "title_early", { 814, 300, 152, 26 }, "Early Reflections", 13.5f, creamColour, centred);
        drawSectionTitle (g, "title_late", { 968, 300, 152, 26 }, "Late Reflections", 13.5f, creamColour, centred);
    }
}

std::uint64_t VesmerReverbAudioProcessorEditor::panelPictureKey()
{
    // What the still part depends on besides the skin (a reload invalidates the picture).
    const auto algorithm = fxViewOpen ? 0 : juce::jlimit (0, numAlgorithms - 1, algorithmIndex (processorRef.apvts));
    // Packs the state into separate bits: view 1, slot 2, padlocks 4, badge 8, and the algorithm
    // from bit 4 up. The second slot with padlocks visible and algorithm 10 gives 2 + 4 + 160 =
    // 166. In the FX view the algorithm counts as 0, because nothing drawn there depends on it and
    // a change need not renew the picture. A further flag needs a bit of its own, which means
    // shifting the algorithm higher.
    return (std::uint64_t) (fxViewOpen ? 1 : 0) | (std::uint64_t) (selectedFxSlot == 1 ? 2 : 0)
           | (std::uint64_t) (padlocksVisible ? 4 : 0) | (std::uint64_t) (getCurrentEasterEgg() > 0 ? 8 : 0)
           | ((std::uint64_t) algorithm << 4);
}

// Each rectangle must enclose what the live painters draw there, with some margin, as drawing
// outside the list could be cut off or left behind. The list follows the same fxViewOpen split as
// the painters.
juce::RectangleList<int> VesmerReverbAudioProcessorEditor::livePanelAreas() const
{
    juce::RectangleList<int> areas;
    areas.add ({ 140, 472, 160, 128 }); // FX status, level text and the switch-on highlight
    if (fxViewOpen)
    {
        areas.add ({ 344, 260, 280, 28 });  // slot badge and FX name
        // Step labels stand around the knobs, well below the row of knob names, so this area is
        // much taller than the names alone would need.
        areas.add ({ 344, 292, 776, 124 }); // knob labels and step labels
        areas.add ({ 348, 444, 304, 28 });  // "LFO" or "GATE" and the period or hold time
        areas.add ({ 976, 444, 144, 28 });  // FX level heading
        areas.add ({ 672, 472, 292, 128 }); // matching FX preset and the description
    }
    else
    {
        areas.add ({ 336, 536, 312, 64 }); // position, host tempo and position description
        // Covers the three row boxes, which span x 661 to 1119 and y 300 to 326, for the standard,
        // ducker and macro labels alike.
        areas.add ({ 660, 296, 460, 32 }); // labels of the lower right row
    }
    return areas;
}
