/*
 * Keeps the editor in step with the processor by polling. One timer callback reads the parameters,
 * locks and LFO state, pushes them into the controls and writes the tempo-synced pre-delay and
 * decay back to the host. The order of its steps matters, since later ones use the slot arrays,
 * LFO outputs and gate levels that earlier ones worked out. Button texts and tooltips are compared
 * with their last state before they are set. A hash taken at the very end decides whether the
 * canvas is drawn again.
 */
#include "PluginEditor.h"

#include "FxVocabulary.h"
#include "ParameterMappings.h"
#include "fx/GateExpander.h"
#include "fx/LfoWaves.h"

#include <cmath>
#include <cstring>

namespace
{
// Beats per choice of the pre-delay division, multiplied by 60000 / BPM to get milliseconds. At
// 120 BPM the entry 0.25 gives 125 ms.
constexpr double preDelayDivisionBeats[8] { 0.0625, 0.125, 0.25, 0.333333333, 0.5, 1.0, 1.5, 2.0 };
// Beats per choice of the decay division. At 120 BPM the entry 4.0 gives 2 seconds, which is then
// converted to a knob position.
constexpr double decayDivisionBeats[8] { 1.0, 2.0, 4.0, 6.47213595499958, 8.0, 12.0, 16.0, 20.0 };

constexpr float activeAlpha = 1.0f;
constexpr float offAlpha = 0.45f;      // an FX that is off; a knob replaced by tempo sync
constexpr float disabledAlpha = 0.38f; // a disabled control
constexpr float freeWaveFactor = 0.6f; // a wave-shape button whose LFO runs free

constexpr int fxRingMod = 5, fxChorus = 8, fxGate = 11;

const char* const macroResetLine = "\n(50% = factory neutral | Double-click to reset)";

// First lines of the macro tooltips, by algorithm; algorithm 1 also has its left and right lines.
const char* const algoMacroHeadlines[22][3] {
    { "Gauge Curvature (Space & Geometry)", "Spin Dispersion (Movement & Resonance)", "Hopf Harmonics (Color & Density)" },
    { "Labyrinth Diff (Space & Geometry)", "Choir Formants (Movement & Resonance)", "Dome Coupling (Color & Density)" },
    { "Ricci Flow Rate (Space & Geometry)", "Caustic Focus (Movement & Resonance)", "Surgery Bloom (Color & Density)" },
    { "Chiral Twist (Space & Geometry)", "Symplectic Kick (Movement & Resonance)", "Dynamic Density (Color & Density)" },
    { "Horizon Boost (Space & Geometry)", "Phason Coupling (Movement & Resonance)", "Quasi Dispersion (Color & Density)" },
    { "Series Scaling (Space & Geometry)", "Concrete Slap (Movement & Resonance)", "Atrium Chorus (Color & Density)" },
    { "Shell Geometry (Space & Geometry)", "Nacre Diffusion (Movement & Resonance)", "Chamber Warmth (Color & Density)" },
    { "Coil Tension (Space & Geometry)", "Chirp Dispersion (Movement & Resonance)", "Magnetic Drive (Color & Density)" },
    { "Monolith Bass Q (Space & Geometry)", "Sandstone Mass (Movement & Resonance)", "Crypt Absorption (Color & Density)" },
    { "Gate / Dispersion (Space & Geometry)", "Hold / Iron Drive (Movement & Resonance)", "Hall Wander (Color & Density)" },
    { "Spiral Seed Taps (Space & Geometry)", "Doppler Swirl (Movement & Resonance)", "Nebula Density (Color & Density)" },
    { "Room Scale (Space & Geometry)", "Wall Reflectivity (Color & Density)", "Aperiodic Density (Movement & Resonance)" },
    { "Trap Gradient (Space & Geometry)", "Band Sharpness (Color & Density)", "Slow-Sound Hold (Movement & Resonance)" },
    { "Taper Power (Space & Geometry)", "Damping Layer (Color & Density)", "Tip Reflection (Movement & Resonance)" },
    { "Tide Rate (Movement & Resonance)", "Wave Depth (Color & Density)", "Clearance (Space & Geometry)" },
    { "Interface Period (Movement & Resonance)", "Reflection Level (Space & Geometry)", "Impedance Tilt (Color & Density)" },
    { "Pore Size (Space & Geometry)", "Affinity K (Color & Density)", "Desorption (Movement & Resonance)" },
    { "GW Strain (Movement & Resonance)", "Spectral Drift (Color & Density)", "Array Size (Space & Geometry)" },
    { "Ejecta Cloud (Space & Geometry)", "Half-Life Spread (Movement & Resonance)", "Velocity / Flux (Color & Density)" },
    { "Detector Q (Color & Density)", "Tolerance (Space & Geometry)", "Treg Strength (Movement & Resonance)" },
    { "Quantum Step (Movement & Resonance)", "Barrier Height (Color & Density)", "Well Size (Space & Geometry)" },
    { "Fjord Length (Space & Geometry)", "Seiche Q (Movement & Resonance)", "Condensation (Color & Density)" },
};

// The arrows are written as UTF-8 bytes. A hex escape runs on for as long as hex digits follow, so
// the space or colon after each one has to stay.
const char* const firstAlgorithmMacroSides[3] {
    "\n\xe2\x97\x84 Left: Open, wide reflections\nRight \xe2\x96\xba: Tight, curved focus",
    "\n\xe2\x97\x84 Left: Stationary field\nRight \xe2\x96\xba: Swirling reflection motion",
    "\n\xe2\x97\x84 Left: Clean, transparent tail\nRight \xe2\x96\xba: Thick, saturated bloom",
};

juce::String algoMacroTooltip (int algorithm, int macro)
{
    // An index outside the 22 by 3 table gives an empty tooltip instead of a read past its end.
    if (algorithm < 0 || algorithm >= 22 || macro < 0 || macro >= 3)
        return {};
    juce::String text (algoMacroHeadlines[algorithm][macro]);
    // These lines hold multi-byte characters, so they go through fromUTF8; the plain juce::String
    // constructor expects ASCII.
    if (algorithm == 0)
        text += juce::String::fromUTF8 (firstAlgorithmMacroSides[macro]);
    return text + macroResetLine;
}

// FX knob tooltips by type and knob (Feedback, Tune, Mod, Tone), UTF-8.
#define VESMER_LEFT "\n\xe2\x97\x84 Left: "
// The helper macros expand to string literals, which the compiler joins with their neighbours, so
// each table entry stays one constant string.
#define VESMER_RIGHT "\nRight \xe2\x96\xba: "
#define VESMER_RESET "\n(Double-click to reset to 50%)"
// The fallback texts: updateMacroAndFxTooltips reads this table only when the current style brings
// no text of its own. The rows follow the type index, so a new type needs its row at the same
// position.
const char* const fxTypeKnobTooltips[12][4] {
    { "Vortex Feedback (Feedback / Distance)" VESMER_LEFT "Single echo pass" VESMER_RIGHT "Long orbiting repeats" VESMER_RESET,
      "Tap Spacing (Tune / Bias)" VESMER_LEFT "Tight, rapid taps" VESMER_RIGHT "Wide, rhythmic spacing" VESMER_RESET,
      "3D Orbit Width (Mod / Sway)" VESMER_LEFT "Centered bounce" VESMER_RIGHT "Wide L/R 3D orbits" VESMER_RESET,
      "Vortex Damping (Tone / Air)" VESMER_LEFT "Dark, warm echoes" VESMER_RIGHT "Bright, crisp repeats" VESMER_RESET },
    { "Orbit Distance (Feedback / Distance)" VESMER_RESET, "Elevation Bias (Tune / Bias)" VESMER_RESET,
      "3D Azimuth (Mod / Sway)" VESMER_RESET, "Air Roll-Off (Tone / Air)" VESMER_RESET },
    { "Halo Distance (Feedback / Distance)" VESMER_RESET, "Elevation Bias (Tune / Bias)" VESMER_RESET,
      "Azimuth Sway (Mod / Sway)" VESMER_RESET, "Halo Air (Tone / Air)" VESMER_RESET },
    { "Pump Curve (Feedback / Distance)" VESMER_RESET, "Crossover Hz (Tune / Bias)" VESMER_RESET,
      "Stereo Sway (Mod / Sway)" VESMER_RESET, "High Presence (Tone / Air)" VESMER_RESET },
    { "Filter Resonance (Feedback / Distance)" VESMER_RESET, "Center Cutoff (Tune / Bias)" VESMER_RESET,
      "Sweep Width (Mod / Sway)" VESMER_RESET, "Formant Peak (Tone / Air)" VESMER_RESET },
    { "Ring Drive (Feedback / Distance)" VESMER_RESET,
      "Pitch Ratio (carrier against the note)\nSnapped steps: x1/4 (-2 Oct), x1/3, x1/2 (-1 Oct), x1 (Default), x3/2 (+5th), "
      "x2 (+1 Oct), x3, x4 (+2 Oct), Vesmer Bell\n(Double-click to reset to x1)",
      "Harmonic Mod (Mod / Sway)" VESMER_RESET, "Warmth Filter (Tone / Air)" VESMER_RESET },
    { "Choir Feedback (Feedback / Distance)" VESMER_RESET, "Inhale Swell (Tune / Bias)" VESMER_RESET,
      "3D Choir Width (Mod / Sway)" VESMER_RESET,
      "Vowel Formant (Tone / Air)\nSnapped Vowels: U, O, A (Default), E, I\n(Double-click to reset to A)" },
    { "Flange Regen (Feedback / Distance)" VESMER_RESET, "Manual Anchor (Tune / Bias)" VESMER_RESET,
      "Zero-Cross Span (Mod / Sway)" VESMER_RESET, "Comb Brilliance (Tone / Air)" VESMER_RESET },
    { "BBD Feedback (Feedback / Distance)" VESMER_RESET, "BBD Delay Time (Tune / Bias)" VESMER_RESET,
      "Chorus Depth (Mod / Sway)" VESMER_LEFT "Subtle analog thicken" VESMER_RIGHT "Deep, lush pitch warble\n(Double-click to reset to 16%)",
      "BBD Warmth (Tone / Air)" VESMER_RESET },
    { "Phaser Regen (Feedback / Distance)" VESMER_RESET, "Center Sweep (Tune / Bias)" VESMER_RESET,
      "Ripple Depth (Mod / Sway)" VESMER_RESET, "Notch Sharpness (Tone / Air)" VESMER_RESET },
    { "Orbit Span (Feedback / Distance)" VESMER_RESET, "Orbit Speed (Tune / Bias)" VESMER_RESET,
      "3D Radius (Mod / Sway)" VESMER_RESET, "3D Tone (Tone / Air)" VESMER_RESET },
    { "Threshold (Feedback)\nHow loud your dry signal must be to open the gate (-60 to 0 dB)" VESMER_LEFT "Opens on everything" VESMER_RIGHT
      "Only the loudest hits" VESMER_RESET,
      "Hold (Tune)\nHow long the gate stays open after each hit\n(a hit still louder than the Threshold keeps it open: raise the "
      "Threshold for a tighter cut)\nWith BPM LFO ON (the default): a note value of your song, 1/64 to 1 Bar\nWith BPM LFO: QEL: "
      "20 ms to 2 s\n(Double-click to reset to 1/8)",
      "Release (Mod)\nHow fast it shuts once the Hold is over (5 ms to 1.2 s)" VESMER_LEFT "Slams shut, the 80s sound" VESMER_RIGHT
      "Fades out" VESMER_RESET,
      "Key Filter (Tone)\nWhich part of your dry signal opens the gate" VESMER_LEFT "Only the lows (kick, bass)\nMiddle: everything"
      VESMER_RIGHT "Only the highs (snare, hats, consonants)\n(Double-click to reset to Full Range)" },
};
#undef VESMER_LEFT
#undef VESMER_RIGHT
#undef VESMER_RESET

// 64-bit FNV-style hash over the visible state; it only has to notice change.
struct StateHash
{
    std::uint64_t h = 0x14650FB0739D0383ull;
    static constexpr std::uint64_t prime = 0x100000001B3ull;

    // The multiplication after each xor makes the result depend on the order of the values, so two
    // values that swap places still count as a change.
    void mix (std::uint64_t v) noexcept { h = (h ^ v) * prime; }
    void mixInt (std::int64_t v) noexcept { mix (static_cast<std::uint64_t> (v)); }
    // Hashes the bit pattern, so the smallest change of a value is noticed. Copying with memcpy
    // reads the bits without breaking the aliasing rules. Values that compare equal but differ in
    // bits, such as 0 and -0, merely cost one extra repaint.
    void mixFloat (float f) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        mix (bits);
    }
};

// Turns a raw parameter value into an index that is valid for a table of count entries. The cast
// cuts off the fraction: 2.9 becomes 2, and 9 with a count of 8 becomes 7. The count must be at
// least 1.
int choiceOf (float raw, int count) { return juce::jlimit (0, count - 1, (int) raw); }

// The padlocks of the controls that the FX view covers.
bool hiddenByFxView (PadlockGroup group)
{
    using G = PadlockGroup;
    // A group missing from this list keeps its padlock while the FX view is open, so a control
    // that the view covers has to be added here.
    for (auto covered : { G::algorithm, G::characterPosition, G::mixLevels, G::decay, G::preDelay, G::earlyReflections,
                          G::lateReflections, G::preDelaySync, G::decaySync, G::pan3D })
        if (group == covered)
            return true;
    return false;
}
} // namespace

//==================================================================================================

float VesmerReverbAudioProcessorEditor::fxParamFraction (bool secondSlot, const char* name)
{
    // Builds ids such as fxDepth and fx2Depth from one short name, so both slots share the same
    // calling code.
    const auto id = juce::String (secondSlot ? "fx2" : "fx") + name;
    // Scales percent to a fraction: 50 becomes 0.5. The result is not clamped here; callers that
    // need a range limit it themselves.
    if (auto* value = processorRef.apvts.getRawParameterValue (id))
        return value->load() * 0.01f;
    // An id without a parameter reads as zero.
    return 0.0f;
}

int VesmerReverbAudioProcessorEditor::getCurrentFxStyle (int slot, int fxType)
{
    // A negative row marks a type without styles, which reports style 0.
    const int row = fxStyleRow (fxType);
    if (row < 0)
        return 0;
    // The ids lie in one flat array, all rows of the first slot before those of the second. With 4
    // rows, row 2 of the second slot would be entry 6. Slot values other than 1 read the first
    // slot.
    const int style = (int) rawParameter (fxStyleParamIds[(size_t) ((slot == 1 ? 1 : 0) * numFxStyleRows + row)]);
    // Limits the stored style to what this type offers, because the callers use the result as a
    // table index.
    return juce::jlimit (0, fxStyleCounts[row] - 1, style);
}

void VesmerReverbAudioProcessorEditor::applyComponentFade (juce::Component& component, float alpha)
{
    component.setAlpha (alpha); // ignored when the 8-bit alpha is unchanged
    // Fully opaque and fully transparent controls need no blending, so only alphas in between ask
    // for a buffer.
    const bool buffered = alpha > 0.001f && alpha < 0.999f;
    const auto* cache = component.getCachedComponentImage();
    const bool kept = PictureCanvas::isKeptInFrame (cache);
    // Acts only when the kind of cache has to change. An opaque control kept in the frame counts
    // as not buffered and is left alone; at alpha 0.45 the same control no longer matches and is
    // switched. Later ticks with the same alpha then do nothing, so the buffer is not rebuilt each
    // time.
    if ((cache != nullptr && ! kept) != buffered)
    {
        // A faded control is buffered by JUCE and blended; an opaque one on the canvas is kept in
        // the canvas's frame again.
        component.setCachedComponentImage (nullptr);
        // The old cache has to be gone by now: JUCE creates its own buffer only when no cached
        // image is set, so a kept one would otherwise stay in place.
        component.setBufferedToImage (buffered);
        if (! buffered && component.getParentComponent() == &canvas)
            PictureCanvas::keepInFrame (component);
    }
}

void VesmerReverbAudioProcessorEditor::refreshCanvas()
{
    // Counts the refreshes, whether they come from the timer or from a click.
    ++canvasRefreshCount;
    // A control kept in the frame follows its own repaints and state instead: invalidating it here
    // would draw every control anew at each refresh.
    for (auto* child : canvas.getChildren())
        if (auto* cache = child->getCachedComponentImage(); cache != nullptr && ! PictureCanvas::isKeptInFrame (cache))
            cache->invalidateAll();
    canvas.repaint();
}

void VesmerReverbAudioProcessorEditor::updateMacroAndFxTooltips (int algorithm, int fxType, int fx2Type)
{
    // Setting a tooltip builds strings, so the three macro texts are made again only when the
    // algorithm differs from the last one shown.
    if (algorithm != lastTooltipAlgorithm)
    {
        lastTooltipAlgorithm = algorithm;
        algoMod1Knob.setTooltip (algoMacroTooltip (algorithm, 0));
        algoMod2Knob.setTooltip (algoMacroTooltip (algorithm, 1));
        algoMod3Knob.setTooltip (algoMacroTooltip (algorithm, 2));
    }

    const int types[2] { fxType, fx2Type };
    for (int slot = 0; slot < 2; ++slot)
    {
        const int type = types[slot];
        const int style = getCurrentFxStyle (slot, type);
        // Packs type and style into one number: type 5 with style 2 gives 22. Keys stay distinct
        // only while a type has at most four styles.
        const int key = type * 4 + style;
        if (key == lastTooltipKeys[slot])
            continue;
        lastTooltipKeys[slot] = key;

        const auto* styleInfo = fxStyleName (type, style);
        for (int knob = 0; knob < 4; ++knob)
        {
            // A text of the style itself comes first; the table by type fills in where the style
            // has none or is not found.
            const char* text = styleInfo != nullptr ? styleInfo->knobTooltips[knob] : nullptr;
            if (text == nullptr && type >= 0 && type < 12)
                text = fxTypeKnobTooltips[type][knob];
            fxSlotKnobs[slot][knob]->setTooltip (fxText (text));
            // The value text can change with the type although the slider has not moved, so the
            // knob is told to build it again.
            fxSlotKnobs[slot][knob]->updateText();
        }
        // Double-click targets have to agree with the tooltips. Ring mod returns Tune to 37.5,
        // which its text calls x1, and chorus returns Mod to 16; other types go back to 50.
        fxSlotKnobs[slot][1]->setDoubleClickReturnValue (true, type == fxRingMod ? 37.5 : 50.0);
        fxSlotKnobs[slot][2]->setDoubleClickReturnValue (true, type == fxChorus ? 16.0 : 50.0);

        const int row = fxStyleRow (type);
        if (row >= 0)
        {
            auto tip = juce::String ("Style: how this effect plays. Classic is the sound it had before 1.2.");
            for (int i = 0; i < fxStyleCounts[row]; ++i)
                tip << "\n" << fxText (fxStyleInfos[row][i].name) << " - " << fxText (fxStyleInfos[row][i].description);
            tip << "\nChanging Style while you play fades over smoothly.";
            fxStyleSelectors[slot].setTooltip (tip);
        }
    }
}

std::uint64_t VesmerReverbAudioProcessorEditor::computeUiStateHash()
{
    // Covers what the canvas shows: every parameter plus editor state that is no parameter.
    // Something drawn on the canvas but left out here would show up only with the periodic
    // repaint, unless its own code calls for one.
    StateHash hash;
    for (auto* param : processorRef.getParameters())
        hash.mixFloat (param->getValue());

    hash.mixInt (selectedFxSlot);
    // Each flag has its own bit, so no two combinations share a value: visible padlocks with an
    // open FX view give 9.
    hash.mixInt ((padlocksVisible ? 8 : 0) + (macroPanelOpen ? 4 : 0) + (duckerPanelOpen ? 2 : 0) + (fxViewOpen ? 1 : 0));
    hash.mixInt (getCurrentEasterEgg());
    // Tempo counts in tenths, so jitter below that does not repaint: 120.01 and 120.04 both give
    // 1200.
    hash.mixInt (juce::roundToInt (processorRef.hostBpm.load() * 10.0f));

    hash.mixInt (processorRef.currentPresetName.hashCode64());
    int lockedCount = 0;
    std::int64_t lockBits = 0;
    for (int i = 0; i < numPadlockGroups; ++i)
        if (processorRef.padlocks[i].load())
        {
            // The shift is done in 64 bits so that groups beyond the 31st would still get a bit of
            // their own.
            lockBits |= std::int64_t (1) << i;
            // The output gain lock stays out of the count but keeps its bit in lockBits, so
            // toggling it still changes the hash.
            if (i != padlockIndex (PadlockGroup::outputGain))
                ++lockedCount;
        }
    hash.mixInt (lockedCount);
    hash.mixInt (lockBits);
    hash.mixInt (guiScaleIndex);
    hash.mixFloat (fxHighlight);

    // These lookups matter only for the FX view, so they are skipped while it is closed.
    if (fxViewOpen)
    {
        hash.mixInt (processorRef.findMatchingFxPreset (selectedFxSlot));
        hash.mixInt (processorRef.fxSlotDisplayName (selectedFxSlot, nullptr).hashCode64());
    }
    return hash.h;
}

//==================================================================================================

void VesmerReverbAudioProcessorEditor::timerCallback()
{
    auto& apvts = processorRef.apvts;
    const int algorithm = algorithmIndex (apvts);
    // The parameter counts from 1 and the position from 0: raw 1, 2 and 3 become 0, 1 and 2.
    const int position = juce::jlimit (0, 2, (int) rawParameter ("charMode") - 1);
    // The floor keeps the divisions below finite when the stored tempo is zero or very low. At 20
    // BPM a beat lasts 3 seconds.
    const float bpm = std::max (processorRef.hostBpm.load(), 20.0f);

    // 1. Scale.
    const bool scaleChosenHere = scaleChoice.chosenInEditor.exchange (false);
    const int wantedScale = juce::jlimit (0, 4, (int) rawParameter ("guiScale"));
    // The counter is only compared with the last one seen and guards no other data, so relaxed
    // ordering is enough.
    const auto scaleMoves = scaleChoice.moves.load (std::memory_order_relaxed);
    const bool scaleMoved = scaleMoves != seenScaleMoves;
    seenScaleMoves = scaleMoves;
    // Returning to the scale already shown drops a change that was still waiting.
    if (wantedScale == guiScaleIndex)
    {
        pendingScaleIndex = -1;
    }
    else
    {
        // The wait starts over when the target differs, and also when the parameter moved but
        // landed on the same step. A drag across several scales therefore does not resize the
        // window at each one.
        if (wantedScale != pendingScaleIndex || scaleMoved)
        {
            pendingScaleIndex = wantedScale;
            pendingScaleTicks = 0;
        }
        // A choice made in the editor applies at once, and the short circuit then leaves the tick
        // counter alone. Other changes wait until the target has rested for scaleSettleTicks
        // ticks.
        if (scaleChosenHere || ++pendingScaleTicks >= scaleSettleTicks)
            applyGuiScale();
    }

    // 2. Gain match.
    const bool autoGain = processorRef.autoGainMatch.load();
    if (autoGain)
        processorRef.applyGainMatch (false);
    // Set silently, so that following the processor's state is not taken for a click.
    if (gainMatchButton.getToggleState() != autoGain)
        gainMatchButton.setToggleState (autoGain, juce::dontSendNotification);

    // 3. Preset name.
    if (presetNameButton.getButtonText() != processorRef.currentPresetName)
        presetNameButton.setButtonText (processorRef.currentPresetName);

    // 4. Algorithm numbers of the active bank.
    const int offset = algorithm >= 11 ? 11 : 0;
    // The knob reads the offset from its properties, so it is set and repainted only on a change
    // of bank. Algorithm 10 gives 0 and algorithm 11 gives 11.
    if (offset != shownAlgoNumberOffset)
    {
        shownAlgoNumberOffset = offset;
        algoKnob.getProperties().set ("algoNumberOffset", offset);
        algoKnob.repaint();
    }

    // 5, 6. Tempo-synced pre-delay and decay follow the host tempo, without a gesture.
    const bool preDelaySynced = rawParameter ("syncPreDelay") > 0.5f;
    const bool decaySynced = rawParameter ("syncDecay") > 0.5f;
    if (preDelaySynced)
        if (auto* param = apvts.getParameter ("preDelay"))
        {
            const double beats = preDelayDivisionBeats[choiceOf (rawParameter ("preDelayDiv"), 8)];
            // Long divisions hit the upper limit: at 120 BPM half a beat is exactly 250 ms, and a
            // whole beat of 500 ms is held there too.
            const float ms = (float) juce::jlimit (0.0, 250.0, 60000.0 / bpm * beats);
            const float normalised = param->convertTo0to1 (ms);
            // Compares what the parameter would really store after its own rounding. Comparing the
            // unrounded time could leave a lasting difference and notify the host on every tick.
            if (std::abs (param->convertFrom0to1 (normalised) - rawParameter ("preDelay")) > 0.01f)
                param->setValueNotifyingHost (normalised);
        }
    if (decaySynced)
        if (auto* param = apvts.getParameter ("decay"))
        {
            const double beats = decayDivisionBeats[choiceOf (rawParameter ("decayDiv"), 8)];
            // The knob position for a given time depends on the algorithm and character position,
            // so a change of either moves the knob even at a steady tempo.
            const float knob = decaySecondsToKnob ((float) (60.0 / bpm * beats), algorithm, position);
            // The tolerance absorbs rounding in the conversion, so the host hears of real changes
            // only.
            if (std::abs (knob - rawParameter ("decay")) > 0.02f)
                param->setValueNotifyingHost (param->convertTo0to1 (knob));
        }

    // 7. Knobs replaced by tempo sync.
    preDelayKnob.setEnabled (! preDelaySynced);
    // Of each knob and division box exactly one is usable. The replaced knob stays a little
    // brighter than a disabled box, 0.45 against 0.38.
    applyComponentFade (preDelayKnob, preDelaySynced ? offAlpha : activeAlpha);
    preDelayDivBox.setEnabled (preDelaySynced);
    applyComponentFade (preDelayDivBox, preDelaySynced ? activeAlpha : disabledAlpha);
    decayKnob.setEnabled (! decaySynced);
    applyComponentFade (decayKnob, decaySynced ? offAlpha : activeAlpha);
    decayDivBox.setEnabled (decaySynced);
    applyComponentFade (decayDivBox, decaySynced ? activeAlpha : disabledAlpha);

    // 8. Texts that depend on other parameters.
    const auto refreshText = [] (juce::Slider& knob)
    {
        // A knob being pressed is left out, so the tick does not rewrite its text in the middle of
        // a drag.
        if (! knob.isMouseButtonDown())
            knob.updateText();
    };
    refreshText (decayKnob);
    refreshText (preDelayKnob);
    for (auto& slotKnobs : fxSlotKnobs)
        for (auto* knob : slotKnobs)
            refreshText (*knob);

    // 9. Preamp.
    const bool preampActive = (int) rawParameter ("preampModel") > 0;
    // Model 0 means no preamp, and then neither drive nor dual mono can be used.
    preampDriveSlider.setEnabled (preampActive);
    applyComponentFade (preampDriveSlider, preampActive ? activeAlpha : disabledAlpha);
    dualMonoToggle.setEnabled (preampActive);
    applyComponentFade (dualMonoToggle, preampActive ? activeAlpha : disabledAlpha);

    // 10. FX state.
    // Whole ids, so the tick builds no strings to look them up.
    struct SlotIds { const char *enabled, *lfoSync, *lfoWave, *type, *lfoDiv; };
    static constexpr SlotIds slotIds[2] { { "fxEnabled", "fxLfoSync", "fxLfoWave", "fxType", "fxLfoDiv" },
                                          { "fx2Enabled", "fx2LfoSync", "fx2LfoWave", "fx2Type", "fx2LfoDiv" } };
    bool on[2], synced[2];
    int wave[2], type[2], division[2];
    for (int s = 0; s < 2; ++s)
    {
        const auto& ids = slotIds[s];
        on[s] = rawParameter (ids.enabled) > 0.5f;
        synced[s] = rawParameter (ids.lfoSync) > 0.5f;
        wave[s] = choiceOf (rawParameter (ids.lfoWave), numLfoWaveShapes);
        // The limit of 12 matches the type tables, so the type can index them below without
        // another check.
        type[s] = choiceOf (rawParameter (ids.type), 12);
        division[s] = choiceOf (rawParameter (ids.lfoDiv), numLfoDivisions);
    }
    const bool anyOn = on[0] || on[1];
    // Reduces the selection to 0 or 1 so it can index the slot arrays.
    const int sel = selectedFxSlot == 1 ? 1 : 0;

    // 11. Tooltips that follow the algorithm and the FX types.
    updateMacroAndFxTooltips (algorithm, type[0], type[1]);

    // 12. Switch-on highlight.
    if ((on[0] && ! lastFxOn[0]) || (on[1] && ! lastFxOn[1]))
        fxHighlight = 1.0f;
    else if (lastAnyFxOn && ! anyOn)
        fxHighlight = 0.0f;
    // The old states are stored only after the comparison above; storing them earlier would hide
    // every switch-on.
    lastAnyFxOn = anyOn;
    lastFxOn[0] = on[0];
    lastFxOn[1] = on[1];
    // Fades from 1 to 0 in 67 ticks, the first step in the very tick that started it. The value is
    // part of the state hash, so each step also repaints the canvas.
    if (fxHighlight > 0.001f)
        fxHighlight = std::max (0.0f, fxHighlight - 0.015f);
    // The open view cancels the highlight, so it does not resume when the view closes.
    if (fxViewOpen)
        fxHighlight = 0.0f;

    // 13. Tabs and on/off boxes.
    for (int s = 0; s < 2; ++s)
    {
        const bool selected = s == 0 ? selectedFxSlot != 1 : selectedFxSlot == 1;
        const bool locked = processorRef.padlocks[padlockIndex (s == 0 ? PadlockGroup::fxSlot1 : PadlockGroup::fxSlot2)].load();
        fxSlotTabs[s].setIndicators (selected, on[s], locked);
        fxViewSlotTabs[s].setIndicators (selected, on[s], locked);
        const auto text = "FX " + juce::String (s + 1) + (on[s] ? ": ON" : ": OFF");
        if (fxToggleBoxes[s].getButtonText() != text)
            fxToggleBoxes[s].setButtonText (text);
    }

    // 14, 15. LFO controls and the alphas of the FX column.
    for (int s = 0; s < 2; ++s)
    {
        const float alpha = on[s] ? activeAlpha : offAlpha;
        // A free-running LFO shows entry 12 in both boxes. It is set without notification, so the
        // listeners do not take it for a choice by the user.
        if (! synced[s])
            for (auto* box : { &lfoDivBoxes[s], &lfoDivViewBoxes[s] })
                if (box->getSelectedItemIndex() != 12)
                    box->setSelectedItemIndex (12, juce::dontSendNotification);

        applyComponentFade (fxTypeSelectors[s], alpha);
        applyComponentFade (s == 0 ? fxDepthKnob : fx2DepthKnob, alpha);
        applyComponentFade (s == 0 ? fxDepthViewKnob : fx2DepthViewKnob, alpha);
        for (auto* b : { &lfoSyncButtons[s], &lfoSyncViewButtons[s] })
        {
            const juce::String text (synced[s] ? "BPM LFO: ON" : "BPM LFO: QEL");
            if (b->getButtonText() != text)
                b->setButtonText (text);
            applyComponentFade (*b, alpha);
        }
        // The gate type leaves the division and wave controls disabled even when its sync is on.
        const bool lfoEnabled = synced[s] && type[s] != fxGate;
        for (auto* box : { &lfoDivBoxes[s], &lfoDivViewBoxes[s] })
        {
            box->setEnabled (lfoEnabled);
            applyComponentFade (*box, lfoEnabled ? alpha : disabledAlpha);
        }
        waveShapeButtons[s].setEnabled (lfoEnabled);
        // The wave button dims in proportion instead of taking the fixed disabled alpha: 0.6 when
        // the slot is on, 0.45 * 0.6 = 0.27 when it is off.
        applyComponentFade (waveShapeButtons[s], lfoEnabled ? alpha : alpha * freeWaveFactor);
    }

    // 16. Type tooltips.
    for (int s = 0; s < 2; ++s)
    {
        const std::pair<int, int> key { type[s], division[s] };
        if (key == lastTypeTooltipKeys[s])
            continue;
        lastTypeTooltipKeys[s] = key;
        fxTypeSelectors[s].setTooltip (juce::String (fxTypeNames[(size_t) type[s]]) + "\n\n" + fxText (fxTypeDescriptions[type[s]])
                                       + "\n\n" + fxHelpText (type[s]));
    }

    // 17. LFO clock: the published one while audio runs, the editor's own at 120 BPM while it is idle.
    const double now = juce::Time::getMillisecondCounterHiRes();
    // Limits the step, so a long stall moves the idle clock by at most 0.2 seconds rather than
    // making it leap.
    const float dt = (float) juce::jlimit (0.001, 0.2, (now - lastTickMs) * 0.001);
    lastTickMs = now;
    // Audio counts as idle once 180 ms have passed since the time stamp of the last block.
    const bool audioIdle = juce::Time::getMillisecondCounter() - processorRef.lastBlockTimeMs.load() >= 180u;
    float outputs[2][3] {};
    for (int s = 0; s < 2; ++s)
    {
        auto& lfo = idleLfo[s];
        if (audioIdle)
        {
            // Without sync the idle clock uses wave 17 and division 12, the same entry that the
            // boxes show in that state.
            const int w = synced[s] ? wave[s] : 17;
            const int d = synced[s] ? division[s] : 12;
            // 120 BPM is two beats a second, so a cycle of 4 beats takes 2 seconds and a step of
            // 0.05 s adds 0.025 to the phase.
            lfo.phase += dt * 2.0f / (float) lfoDivisionBeats[(size_t) d];
            if (lfo.phase >= 1.0f)
            {
                lfo.phase -= std::floor (lfo.phase);
                // The seed moves on only when a cycle ends, so it stays constant within one cycle.
                lfo.cycleSeed += 0.6180339f;
            }
            lfo.beatPhase += 2.0f * dt;
            if (lfo.beatPhase >= 1.0f)
                lfo.beatPhase -= std::floor (lfo.beatPhase);
            outputs[s][0] = lfoWaveValue (w, lfo.phase, lfo.cycleSeed);
            // The second and third outputs read the same wave further along. Their phase is not
            // wrapped here: 0.9 becomes about 1.28, so lfoWaveValue has to accept phases above 1.
            outputs[s][1] = lfoWaveValue (w, lfo.phase + 0.38196602f, lfo.cycleSeed + 0.618f);
            outputs[s][2] = lfoWaveValue (w, lfo.phase + 0.618034f, lfo.cycleSeed + 1.236f);
        }
        else
        {
            // The idle clock copies the published state while audio runs, so it carries on from
            // there without a jump when audio stops.
            const auto& published = processorRef.publishedLfo[s];
            lfo.phase = published.phase.load();
            lfo.beatPhase = published.beatPhase.load();
            lfo.cycleSeed = published.cycleSeed.load();
            for (int i = 0; i < 3; ++i)
                outputs[s][i] = published.outputs[i].load();
        }
    }

    // 18. Panner orbit of the 3D FX types.
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        int sources = 0;
        for (int s = 0; s < 2; ++s)
        {
            const float depth = fxParamFraction (s == 1, "Depth");
            const int t = type[s];
            const bool orbitType = t == 0 || t == 1 || t == 2 || t == 10;
            // A slot adds to the orbit only if it is on, has an orbiting type and a depth that is
            // not practically zero.
            if (! (on[s] && orbitType && depth > 0.0005f))
                continue;
            // One bit per slot: 1, 2, or 3 when both move the source.
            sources |= 1 << s;
            // The middle of the knob gives a factor of 1. The ends are limited, so 0% still moves
            // at 0.1 and 100% stops at 1.8 instead of 2.
            const float m = juce::jlimit (0.1f, 1.8f, fxParamFraction (s == 1, "Mod") * 2.0f);
            const float* o = outputs[s];
            if (t == 2)
            {
                // Type 2 assigns the outputs to the axes differently, with the first one driving z
                // and the widest swing there.
                x += depth * o[1] * 0.75f * m;
                y += depth * o[2] * 0.35f * m;
                z += depth * o[0] * 0.95f * m;
            }
            else
            {
                // Offsets of both slots add up. With depth 0.5, Mod at 50% and a first output of
                // 1, this slot moves x by 0.45.
                x += depth * o[0] * 0.9f * m;
                y += depth * o[1] * 0.9f * m;
                z += depth * o[2] * 0.8f * m;
            }
        }
        pannerWidget.orbitSources = sources;
        pannerWidget.orbitActive = sources != 0;
        pannerWidget.orbitOffset.x = x;
        pannerWidget.orbitOffset.y = y;
        pannerWidget.orbitOffset.z = z;
        if (pannerWidget.orbitActive)
        {
            auto& point = pannerWidget.orbitTrail[pannerWidget.orbitTrailHead];
            point.x = x;
            point.y = y;
            point.z = z;
            // The trail is a ring of 28 points: the head wraps to 0 after 27 and the newest point
            // replaces the oldest. Both numbers have to match the size of orbitTrail.
            pannerWidget.orbitTrailHead = (pannerWidget.orbitTrailHead + 1) % 28;
            pannerWidget.orbitTrailCount = std::min (pannerWidget.orbitTrailCount + 1, 28);
        }
        else
        {
            // Resetting the count is enough to empty the trail; the head may stay, since new
            // points are written from wherever it stands.
            pannerWidget.orbitTrailCount = 0;
        }
    }

    // 19. Pan target.
    syncPanTargetButtons (rawParameter ("panDryOnly") > 0.5f ? 1 : (rawParameter ("panReverbOnly") > 0.5f ? 0 : 2));

    // 20. Gate levels fall back slowly after each opening.
    for (int s = 0; s < 2; ++s)
        gateLevels[s] = std::max (gateLevels[s] * 0.72f, processorRef.gateOpenAmount[s].load());

    // 21. LED and wave button of the selected slot.
    lfoLed.isSecondSlot = sel == 1;
    // Wave 17 stands in for the chosen shape while the LFO runs free, as in the idle clock above.
    const int shownWave = synced[sel] ? wave[sel] : 17;
    // With the gate selected the LED shows how far the gate is open, because the LFO controls are
    // disabled for that type.
    if (type[sel] == fxGate)
        lfoLed.setGateLevel (on[sel], gateLevels[sel]);
    else
        lfoLed.setLfoState (on[sel], shownWave, idleLfo[sel].phase, idleLfo[sel].beatPhase, outputs[sel][0], idleLfo[sel].cycleSeed);
    waveShapeButtons[sel].setPhase (idleLfo[sel].phase, idleLfo[sel].cycleSeed);

    // 22. The FX view's displays.
    if (fxViewOpen)
    {
        FxChipState chips[2];
        for (int s = 0; s < 2; ++s)
        {
            chips[s].isOn = on[s];
            chips[s].place = choiceOf (rawParameter (s == 0 ? "fxTarget" : "fx2Target"), 3);
            chips[s].fxType = type[s];
            chips[s].style = getCurrentFxStyle (s, type[s]);
            // Maps the LFO range of -1 to 1 onto a brightness of 0 to 1, so an output of 0 lights
            // the chip halfway.
            chips[s].light = outputs[s][0] * 0.5f + 0.5f;
            chips[s].isLocked = processorRef.padlocks[padlockIndex (s == 0 ? PadlockGroup::fxSlot1 : PadlockGroup::fxSlot2)].load();
        }
        signalPathView.setState (chips[0], chips[1], rawParameter ("fxParallel") > 0.5f, selectedFxSlot);
        lfoScope.setLfoState (shownWave, idleLfo[sel].phase, idleLfo[sel].cycleSeed, on[sel], synced[sel], selectedFxSlot);

        // Stays at its defaults for other types and is still handed to the scope, so the values of
        // a gate shown earlier are replaced.
        GateDisplayState gate;
        if (type[sel] == fxGate)
        {
            const bool second = sel == 1;
            gate.isGate = true;
            gate.isFxOn = on[sel];
            gate.isBpmSync = synced[sel];
            gate.style = choiceOf (rawParameter (second ? "fx2GateStyle" : "fxGateStyle"), 4);
            const float tune = fxParamFraction (second, "Tune");
            // Uses the tempo already limited to at least 20 BPM, so a synced hold never divides by
            // zero.
            gate.holdSeconds = (float) gateHoldSeconds (tune, synced[sel], bpm);
            gate.releaseSeconds = (float) gateReleaseSeconds (fxParamFraction (second, "Mod"));
            // Spreads the knob over -60 to 0 dB: 50% gives -30 dB.
            gate.thresholdDb = juce::jlimit (0.0f, 1.0f, fxParamFraction (second, "Feedback")) * 60.0f - 60.0f;
            const float d = fxParamFraction (second, "Depth");
            // The last tenth of the depth lowers the floor by up to 60 dB more, eased in with a
            // smooth curve. Depth 0.5 gives -30 dB, 0.95 gives -57 - 30 = -87 dB, and 1.0 gives
            // -120 dB.
            const float fade = juce::jlimit (0.0f, 1.0f, (d - 0.9f) * 10.0f);
            gate.floorDb = -60.0f * d - 60.0f * fade * fade * (3.0f - 2.0f * fade);
            gate.openLevel = gateLevels[sel];
            // Nine names cover the knob, so it is rounded to the nearest eighth: 0.5 picks entry
            // 4. Without sync the text shows the computed milliseconds.
            gate.holdText = synced[sel] ? "hold " + juce::String (gateHoldNames[juce::jlimit (0, 8, juce::roundToInt (tune * 8.0f))])
                                        : "hold " + juce::String (juce::roundToInt (gate.holdSeconds * 1000.0f)) + " ms";
        }
        lfoScope.setGateState (gate);

        const int place = chips[sel].place;
        const auto accent = getFxSlotAccentColour (sel);
        for (auto& b : fxPlaceButtons)
        {
            // The buttons act as one group: the one whose place matches is on and the others are
            // off, set silently to keep this from counting as a click.
            if (b.getToggleState() != (b.place == place))
                b.setToggleState (b.place == place, juce::dontSendNotification);
            if (b.accentColour != accent)
            {
                b.accentColour = accent;
                b.repaint();
            }
        }
        const auto presetText = "FX " + juce::String (sel + 1) + ":  " + processorRef.fxSlotDisplayName (sel, nullptr);
        if (fxPresetMenuButton.getButtonText() != presetText)
        {
            fxPresetMenuButton.setButtonText (presetText);
            fxPresetMenuButton.repaint();
        }
    }

    // 23. View rule.
    updateViewVisibility();

    // 24. Padlocks and their badge.
    {
        using G = PadlockGroup;
        const int lockedCount = lockedPadlockCount (processorRef);
        hideLocksBadge.setLockState (padlocksVisible, lockedCount);
        // The badge also stays while the padlocks are hidden but some are closed, so locks are not
        // forgotten.
        hideLocksBadge.setVisible (padlocksVisible || lockedCount > 0);

        const bool anyPanel = duckerPanelOpen || macroPanelOpen;
        for (int i = 0; i < numPadlockGroups; ++i)
        {
            auto& b = *padlocks[i];
            const bool closed = processorRef.padlocks[i].load();
            if (b.getToggleState() != closed)
            {
                b.setToggleState (closed, juce::dontSendNotification);
                b.repaint();
            }
            // The cast relies on the padlock array and the enum having the same order.
            const auto group = static_cast<G> (i);
            // The first matching rule below wins. The padlocks of the two FX slots follow the
            // selected slot alone and ignore padlocksVisible; the output gain padlock is never
            // shown here.
            bool show = padlocksVisible;
            if (group == G::outputGain)
                show = false;
            else if (group == G::fxSlot1)
                show = sel == 0;
            else if (group == G::fxSlot2)
                show = sel == 1;
            else if (fxViewOpen && hiddenByFxView (group))
                show = false;
            else if (anyPanel && (group == G::preDelay || group == G::earlyReflections || group == G::lateReflections
                                  || group == G::preDelaySync))
                show = false;
            b.setVisible (show);
        }
        for (int k = 0; k < 2; ++k)
        {
            auto& b = *fxViewPadlocks[k];
            const bool closed = processorRef.padlocks[padlockIndex (k == 0 ? G::fxSlot1 : G::fxSlot2)].load();
            if (b.getToggleState() != closed)
            {
                b.setToggleState (closed, juce::dontSendNotification);
                b.repaint();
            }
            // The view has its own pair of padlocks, of which only the selected slot's is shown.
            b.setVisible (fxViewOpen && sel == k);
        }
    }

    // 25. Memory slots.
    for (int j = 0; j < 3; ++j)
    {
        auto& b = *memorySlotButtons[j];
        const bool filled = processorRef.memorySlotUsed[j];
        const bool current = processorRef.currentMemorySlot == j;
        // Repaints a slot button only when its look changes. If the current slot is none of the
        // three, no button is marked.
        if (b.isFilled != filled || b.isCurrent != current)
        {
            b.isFilled = filled;
            b.isCurrent = current;
            b.repaint();
        }
    }

    // 26. The panner has its own, smaller hash.
    {
        // The orbit can move at every tick. It is left out of the main hash, so that this movement
        // repaints just the panner and not the whole canvas.
        StateHash hash;
        hash.mixFloat (rawParameter ("panX"));
        hash.mixFloat (rawParameter ("panY"));
        hash.mixFloat (rawParameter ("panZ"));
        hash.mixInt (pannerWidget.orbitSources);
        hash.mixFloat (pannerWidget.orbitOffset.x);
        hash.mixFloat (pannerWidget.orbitOffset.y);
        hash.mixFloat (pannerWidget.orbitOffset.z);
        hash.mixInt (pannerWidget.isMouseOverOrDragging() ? 1 : 0);
        if (hash.h != lastPannerHash)
        {
            lastPannerHash = hash.h;
            pannerWidget.repaint();
        }
    }

    // 27. Repaint the canvas on a change, and about once a second regardless.
    const auto hash = computeUiStateHash();
    // Taken last, so it includes what this tick changed, such as the highlight and the synced
    // times. The counter rises only when the hash is unchanged; the thirtieth such tick in a row
    // falls through and repaints.
    if (hash == lastUiStateHash && ++unchangedTicks < 30)
        return;
    lastUiStateHash = hash;
    unchangedTicks = 0;
    refreshCanvas();
}
