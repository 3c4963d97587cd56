/*
 * Holds the built-in FX slot presets and converts slot settings between three forms: the compact
 * table row, an array of floats with one entry per attribute, and an XML file. The array is the
 * common form: table rows and files are both turned into it before they are compared with a slot
 * or applied to one. NaN in an entry means "not given", and the code depends on that throughout:
 * matching accepts it, writing omits it and reading produces it for absent attributes. The
 * attribute names, the apply order and the Attribute enum share one numbering and must change
 * together.
 */
#include "presets/FxPresets.h"

#include "FxVocabulary.h"
#include "presets/PresetFolders.h"
#include "state/SafeXml.h"

#include <cmath>
#include <limits>

// Each name serves twice: as the XML attribute in a preset file and, after the slot prefix, as the
// end of a parameter ID. Renaming one would therefore lose that value from existing files and
// break the parameter lookup. The position is the index into FxSlotValues, so GateStyle sits at
// 19, apart from the other styles at 14 to 17.
const char* const fxPresetAttributes[numFxPresetAttributes] = {
    "Enabled", "Type", "LfoSync", "LfoDiv", "LfoWave", "Depth", "Feedback", "Tune", "Mod", "Tone",
    "RingPitch", "RingKey", "RingGlide", "RingBloom", "FilterStyle", "FlangerStyle", "ChorusStyle", "PhaserStyle",
    "Target", "GateStyle"
};

// A permutation of 0 to 19, so each attribute is applied once. Type (1) goes first, then the five
// style columns (14 to 17 and 19), then the remaining settings, Target (18) and finally Enabled
// (0). Loading a preset into a slot that is off thus switches it on only after its other values
// are in place. A new attribute needs an entry here, or loading will skip it.
const int fxPresetApplyOrder[numFxPresetAttributes] = { 1, 14, 15, 16, 17, 19, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 0 };

// The second field of each factoryFxPresets row indexes this list, so reordering the names would
// move presets to another category. "Endless Jet" has 1, for example, and belongs to "Flanger &
// Phaser".
const char* const fxPresetCategories[7] = { "Chorus & Ensemble", "Flanger & Phaser", "Filters & Sweeps", "Pitch & Ring",
                                            "Space & 3D", "Rhythm & Lo-Fi", "Gates & Dynamics" };

// name, category, { enabled, type, lfoSync, lfoDiv, lfoWave, depth, feedback, tune, mod, tone,
//                   ringPitch, ringKey, ringGlide, ringBloom, style, target }, description
const FactoryFxPreset factoryFxPresets[numFactoryFxPresets] = {
    { "Ensemble", 0, { true, 8, true, 12, 17, 42.0f, 100.0f, 55.0f, 18.0f, 48.0f, 0, 9, 0, 0, 1, 2 },
      "Eight Vesmer Section players before the reverb: one part becomes a section" },
    { "Dream Swirl", 0, { true, 8, true, 12, 17, 50.0f, 100.0f, 60.0f, 30.0f, 55.0f, 0, 9, 0, 0, 1, 0 },
      "A wide section that breathes and never repeats, on the reverb only" },
    { "Vocal Doubler", 0, { true, 8, true, 12, 17, 50.0f, 33.3f, 25.0f, 10.0f, 55.0f, 0, 9, 0, 0, 1, 1 },
      "Four tight players double your dry sound; the reverb hears the clean voice" },
    { "EP Chorus", 0, { true, 8, true, 12, 17, 35.0f, 40.0f, 50.0f, 25.0f, 50.0f, 0, 9, 0, 0, 0, 0 },
      "The classic 3-voice BBD chorus on the reverb, made for electric piano" },
    { "Analog Chorus", 0, { true, 8, true, 11, 0, 45.0f, 35.0f, 45.0f, 30.0f, 45.0f, 0, 9, 0, 0, 0, 2 },
      "Lush BBD chorus as a pedal before the room, for guitars and synths" },
    { "Vesmer Chorus", 0, { true, 8, true, 12, 17, 50.0f, 45.0f, 60.0f, 30.0f, 55.0f, 0, 9, 0, 0, 0, 0 },
      "The classic BBD chorus, deep and slow, swirling the reverb only" },
    { "80s Dimension", 0, { true, 8, true, 12, 17, 50.0f, 55.0f, 66.7f, 20.0f, 60.0f, 0, 9, 0, 0, 2, 0 },
      "Wide, still Dimension chorus straight from an 80s rack, safe in mono" },
    { "Wide Keys", 0, { true, 8, true, 12, 17, 55.0f, 75.0f, 100.0f, 25.0f, 55.0f, 0, 9, 0, 0, 2, 1 },
      "Dimension Mode IV on the dry sound: wide and moving, folds to mono cleanly" },
    { "Endless Jet", 1, { true, 7, true, 11, 0, 50.0f, 60.0f, 50.0f, 50.0f, 60.0f, 0, 9, 0, 0, 1, 0 },
      "A jet flanger on the reverb that climbs an octave every bar, forever" },
    { "Falling Jet", 1, { true, 7, true, 13, 0, 50.0f, 55.0f, 50.0f, 50.0f, 55.0f, 0, 9, 0, 0, 2, 0 },
      "A jet that falls an octave every two bars and never lands" },
    { "Classic Flanger", 1, { true, 7, true, 11, 1, 50.0f, 60.0f, 50.0f, 60.0f, 55.0f, 0, 9, 0, 0, 0, 2 },
      "Through-zero jet sweep before the reverb, for guitars, drums and synths" },
    { "Endless Phaser", 1, { true, 9, true, 13, 0, 60.0f, 55.0f, 55.0f, 50.0f, 50.0f, 0, 9, 0, 0, 1, 0 },
      "A barber-pole phaser on the reverb that climbs an octave every two bars" },
    { "Falling Phaser", 1, { true, 9, true, 13, 0, 55.0f, 60.0f, 50.0f, 50.0f, 60.0f, 0, 9, 0, 0, 2, 1 },
      "Endless falling notches on the dry sound, for leads and pads" },
    { "Vibe Throb", 1, { true, 9, true, 13, 0, 55.0f, 60.0f, 50.0f, 55.0f, 8.0f, 0, 9, 0, 0, 3, 0 },
      "The 60s lamp-and-photocell vibe on the reverb, one slow throb at a time" },
    { "Vibe Pedal", 1, { true, 9, true, 11, 0, 65.0f, 55.0f, 50.0f, 60.0f, 0.0f, 0, 9, 0, 0, 3, 2 },
      "A vibe pedal before the room, throbbing on every beat" },
    { "Dawn Swell", 2, { true, 4, true, 12, 17, 75.0f, 30.0f, 30.0f, 75.0f, 50.0f, 0, 9, 0, 0, 2, 0 },
      "Every chord's reverb opens from dark to bright in a half note" },
    { "Sunrise", 2, { true, 4, true, 12, 17, 80.0f, 25.0f, 20.0f, 85.0f, 87.5f, 0, 9, 0, 0, 2, 0 },
      "A slow sunrise: each new chord's tail opens over two bars" },
    { "Auto Wah", 2, { true, 4, true, 12, 17, 70.0f, 70.0f, 35.0f, 55.0f, 12.5f, 0, 9, 0, 0, 2, 1 },
      "Envelope wah on the dry sound: every note opens with a quick, vocal quack" },
    { "Slow Sweep", 2, { true, 4, true, 13, 1, 70.0f, 55.0f, 50.0f, 60.0f, 50.0f, 0, 9, 0, 0, 0, 0 },
      "A resonant filter sweeps the reverb up and down every two bars" },
    { "Tempo Wah", 2, { true, 4, true, 6, 0, 70.0f, 70.0f, 55.0f, 70.0f, 65.0f, 0, 9, 0, 0, 0, 2 },
      "A resonant wah sweep in quarter notes, before the reverb" },
    { "Talking Filter", 2, { true, 4, true, 9, 12, 65.0f, 65.0f, 50.0f, 65.0f, 85.0f, 0, 9, 0, 0, 0, 2 },
      "Vowel-like formant sweeps that talk in time, before the reverb" },
    { "Octave Bell", 3, { true, 5, true, 12, 17, 45.0f, 40.0f, 62.5f, 30.0f, 60.0f, 0, 9, 0, 2, 0, 0 },
      "The tail rings like a bell an octave above each note you play" },
    { "Sub Octave", 3, { true, 5, true, 11, 0, 50.0f, 45.0f, 25.0f, 0.0f, 45.0f, 0, 9, 1, 0, 0, 0 },
      "An octave-down shadow that follows a mono lead or vocal line" },
    { "Metal Bloom", 3, { true, 5, true, 12, 17, 65.0f, 60.0f, 50.0f, 55.0f, 55.0f, 0, 9, 0, 4, 0, 0 },
      "Clean while you play, then the tail turns to ringing metal in the gaps" },
    { "Vesmer Bell", 3, { true, 5, true, 12, 17, 40.0f, 35.0f, 100.0f, 20.0f, 70.0f, 0, 9, 0, 3, 0, 0 },
      "An inharmonic vesmer-ratio bell that blooms in the tail" },
    { "Overtone Singer", 3, { true, 4, true, 11, 0, 45.0f, 65.0f, 55.0f, 60.0f, 75.0f, 0, 9, 1, 2, 1, 0 },
      "The tail sings the overtones of each note, like a throat singer" },
    { "Overtone Arp", 3, { true, 4, true, 11, 10, 50.0f, 70.0f, 50.0f, 80.0f, 85.0f, 0, 9, 0, 1, 1, 0 },
      "The tail plays your note's harmonics as an arpeggio, eight steps a bar" },
    { "3D Orbit", 4, { true, 10, true, 13, 19, 70.0f, 50.0f, 40.0f, 60.0f, 55.0f, 0, 9, 0, 0, 0, 0 },
      "The reverb circles around your head (best on headphones)" },
    { "Circling Source", 4, { true, 10, true, 13, 19, 60.0f, 50.0f, 40.0f, 50.0f, 55.0f, 0, 9, 0, 0, 0, 1 },
      "Your dry sound circles your head while the reverb stays in place" },
    { "Binaural Orbit", 4, { true, 1, true, 13, 0, 55.0f, 50.0f, 50.0f, 60.0f, 55.0f, 0, 9, 0, 0, 0, 0 },
      "The reverb tail turns a full circle around your head (headphones)" },
    { "Overhead Halo", 4, { true, 2, true, 12, 17, 55.0f, 55.0f, 65.0f, 40.0f, 60.0f, 0, 9, 0, 0, 0, 0 },
      "Lifts the reverb above your head and sways it gently" },
    { "Vortex Echoes", 4, { true, 0, true, 4, 16, 55.0f, 45.0f, 50.0f, 60.0f, 45.0f, 0, 9, 0, 0, 0, 0 },
      "Orbiting echo taps swirl inside the reverb" },
    { "Vortex Into Hall", 4, { true, 0, true, 4, 16, 50.0f, 55.0f, 70.0f, 50.0f, 40.0f, 0, 9, 0, 0, 0, 2 },
      "Orbiting echoes before the reverb, so the hall fills with them" },
    { "Ghost Choir", 4, { true, 6, true, 12, 17, 60.0f, 55.0f, 55.0f, 60.0f, 50.0f, 0, 9, 0, 0, 0, 0 },
      "A ghostly inhaling choir rises from the tail" },
    { "Quarter Pump", 5, { true, 3, true, 6, 7, 80.0f, 70.0f, 40.0f, 40.0f, 50.0f, 0, 9, 0, 0, 0, 0 },
      "The reverb pumps on every quarter note, like a sidechain" },
    { "Dry Pump", 5, { true, 3, true, 6, 7, 70.0f, 60.0f, 30.0f, 20.0f, 50.0f, 0, 9, 0, 0, 0, 1 },
      "Your dry sound pumps on the beat while the reverb flows freely" },
    { "Eighth Gate", 5, { true, 3, true, 3, 4, 80.0f, 80.0f, 50.0f, 20.0f, 50.0f, 0, 9, 0, 0, 0, 2 },
      "A choppy square gate in eighth notes, before the reverb" },
    { "Stepped Filter", 5, { true, 4, true, 1, 14, 65.0f, 60.0f, 55.0f, 70.0f, 50.0f, 0, 9, 0, 0, 0, 2 },
      "Random filter steps in sixteenth notes, before the reverb" },
    { "Tape Wobble", 5, { true, 8, true, 12, 15, 45.0f, 35.0f, 50.0f, 30.0f, 25.0f, 0, 9, 0, 0, 3, 0 },
      "A worn tape with wow and flutter on the reverb" },
    { "Warm Tape", 5, { true, 8, true, 12, 15, 60.0f, 25.0f, 65.0f, 14.0f, 45.0f, 0, 9, 0, 0, 3, 2 },
      "Gentle tape warmth and drift before the reverb, for keys and guitars" },
    { "Worn Cassette", 5, { true, 8, true, 12, 15, 70.0f, 70.0f, 80.0f, 45.0f, 10.0f, 0, 9, 0, 0, 3, 2 },
      "An old cassette before the room: dull, saturated and seasick" },
    { "80s Gated Snare", 6, { true, 11, true, 12, 17, 100.0f, 45.0f, 50.0f, 22.0f, 75.0f, 0, 9, 0, 0, 0, 0 },
      "The famous gated drum reverb: a big room that stops dead an eighth note after each hit" },
    { "Reverse Gate", 6, { true, 11, true, 12, 17, 100.0f, 45.0f, 75.0f, 18.0f, 70.0f, 0, 9, 0, 0, 1, 0 },
      "The reverb swells up backwards for a quarter note after each hit, then cuts" },
    { "Tight Drum Room", 6, { true, 11, true, 12, 17, 85.0f, 50.0f, 25.0f, 35.0f, 60.0f, 0, 9, 0, 0, 0, 0 },
      "A short, punchy room: each hit gets a sixteenth note of reverb" },
    { "Clean Gaps", 6, { true, 11, true, 12, 17, 60.0f, 30.0f, 50.0f, 60.0f, 50.0f, 0, 9, 0, 0, 2, 0 },
      "The reverb lives under your phrases and steps aside in the gaps, smoothly" },
    { "Tail Tightener", 6, { true, 11, true, 12, 17, 75.0f, 35.0f, 50.0f, 45.0f, 50.0f, 0, 9, 0, 0, 3, 0 },
      "A big bloom that clears out fast: the quiet end of the reverb's tail is pulled down" },
    { "Staccato Dry", 6, { true, 11, true, 12, 17, 100.0f, 50.0f, 25.0f, 30.0f, 50.0f, 0, 9, 0, 0, 0, 1 },
      "Your dry hits are cut short while the reverb blooms behind them" },
};

namespace
{
// Must keep the order of fxPresetAttributes, because these values index FxSlotValues while the
// loops over files and parameters use the same positions by name.
enum Attribute
{
    aEnabled, aType, aLfoSync, aLfoDiv, aLfoWave, aDepth, aFeedback, aTune, aMod, aTone,
    aRingPitch, aRingKey, aRingGlide, aRingBloom, aFilterStyle, aFlangerStyle, aChorusStyle, aPhaserStyle,
    aTarget, aGateStyle
};

// Style column of each style row (filter, flanger, chorus, phaser, gate).
constexpr int styleColumns[5] = { aFilterStyle, aFlangerStyle, aChorusStyle, aPhaserStyle, aGateStyle };

// Written as the root element on saving and required, ignoring case, on reading. Changing it would
// make existing preset files unreadable.
const char* const fxPresetRootTag = "VESMER_FX_PRESET";

// The two sides are not interchangeable. A NaN preset value agrees with anything, but a NaN slot
// value agrees with no given preset value, since a comparison with NaN is false. For switches and
// choices a tolerance of 0.5 separates neighbouring whole numbers while forgiving float rounding.
bool agrees (float preset, float slot, float tolerance)
{
    return std::isnan (preset) || std::abs (preset - slot) <= tolerance;
}

// Returns -1 for NaN or infinity, because lround has no defined result for them. Halves round away
// from zero, so 3.5 gives 4.
int nearestInt (float x)
{
    return std::isfinite (x) ? static_cast<int> (std::lround (x)) : -1;
}
} // namespace

// Returns an empty File when there is no presets root. Otherwise the folder is created on first
// use, so even a call that only wants to list presets can write to the disk.
juce::File fxPresetFolder()
{
    const auto root = presetsRootFolder();
    if (root == juce::File())
        return {};
    auto folder = root.getChildFile ("FX Presets");
    if (! folder.exists())
        folder.createDirectory();
    return folder;
}

// Slot 0 uses the prefix "fx" and every other slot number uses "fx2", so attribute 1 gives
// "fxType" or "fx2Type".
juce::String fxSlotParameterId (int slot, int attribute)
{
    return juce::String (slot == 0 ? "fx" : "fx2") + fxPresetAttributes[attribute];
}

// NaN is the marker because 0 is a real value for many attributes, such as a switch that is off or
// the first type.
FxSlotValues noFxSlotValues()
{
    FxSlotValues v;
    v.fill (std::numeric_limits<float>::quiet_NaN());
    return v;
}

FxSlotValues toFxSlotValues (const FxSlotSettings& s)
{
    auto v = noFxSlotValues();
    v[aEnabled] = s.enabled ? 1.0f : 0.0f;
    v[aType] = static_cast<float> (s.type);
    v[aLfoSync] = s.lfoSync ? 1.0f : 0.0f;
    v[aLfoDiv] = static_cast<float> (s.lfoDiv);
    v[aLfoWave] = static_cast<float> (s.lfoWave);
    v[aDepth] = s.depth;
    v[aFeedback] = s.feedback;
    v[aTune] = s.tune;
    v[aMod] = s.mod;
    v[aTone] = s.tone;
    v[aRingPitch] = static_cast<float> (s.ringPitch);
    v[aRingKey] = static_cast<float> (s.ringKey);
    v[aRingGlide] = static_cast<float> (s.ringGlide);
    v[aRingBloom] = static_cast<float> (s.ringBloom);
    // Only the style column that belongs to this type is filled; the others stay NaN, so applying
    // the preset leaves the slot's styles for other effects untouched. A negative style becomes 0
    // and one past the end becomes the last: with four styles in the row, 7 is stored as 3.
    const int row = fxStyleRow (s.type);
    if (row >= 0)
        v[static_cast<size_t> (styleColumns[row])] = s.style < 0 ? 0.0f : static_cast<float> (juce::jmin (s.style, fxStyleCounts[row] - 1));
    v[aTarget] = static_cast<float> (juce::jlimit (0, 2, s.target));
    return v;
}

// Compares only what matters for the slot's current type, and takes p as the preset and s as the
// slot. Enabled is left out, so a slot that is switched off can still match. A preset that gives
// few values matches widely: one holding nothing but Type fits any slot of that type.
bool fxPresetMatches (const FxSlotValues& p, const FxSlotValues& s)
{
    if (! (agrees (p[aType], s[aType], 0.5f) && agrees (p[aLfoSync], s[aLfoSync], 0.5f) && agrees (p[aTarget], s[aTarget], 0.5f)))
        return false;
    // With sync off in the slot, differing LfoDiv and LfoWave values do not prevent a match.
    if (s[aLfoSync] > 0.5f && ! (agrees (p[aLfoDiv], s[aLfoDiv], 0.5f) && agrees (p[aLfoWave], s[aLfoWave], 0.5f)))
        return false;
    // Percent values get a tighter tolerance that still absorbs small rounding. A preset value of
    // 33.3 agrees with a slot at 33.33, a difference of 0.03, but not with one at 33.4.
    for (int a : { aDepth, aFeedback, aTune, aMod, aTone })
        if (! agrees (p[static_cast<size_t> (a)], s[static_cast<size_t> (a)], 0.06f))
            return false;

    const int t = nearestInt (s[aType]);
    const int row = fxStyleRow (t);
    if (row >= 0 && ! agrees (p[static_cast<size_t> (styleColumns[row])], s[static_cast<size_t> (styleColumns[row])], 0.5f))
        return false;
    // The ring values count only for type 5, or for type 4 with filter style 1. "Endless Jet" is
    // type 7, so it matches whatever RingKey the slot holds, although its table row says 9.
    // "Overtone Singer" is type 4 with style 1, so there RingKey must be 9 and RingGlide 1.
    if (t == 5 || (t == 4 && nearestInt (s[aFilterStyle]) == 1))
        for (int a : { aRingPitch, aRingKey, aRingGlide })
            if (! agrees (p[static_cast<size_t> (a)], s[static_cast<size_t> (a)], 0.5f))
                return false;
    if (usesBloomControl (t) && ! agrees (p[aRingBloom], s[aRingBloom], 0.5f))
        return false;
    return true;
}

// NaN entries are omitted rather than written, and fxPresetFromXml turns a missing attribute back
// into NaN, so "not given" survives a save and reload.
std::unique_ptr<juce::XmlElement> fxPresetToXml (const FxSlotValues& values)
{
    auto xml = std::make_unique<juce::XmlElement> (fxPresetRootTag);
    xml->setAttribute ("version", 1);
    for (int a = 0; a < numFxPresetAttributes; ++a)
        if (! std::isnan (values[static_cast<size_t> (a)]))
            xml->setAttribute (fxPresetAttributes[a], static_cast<double> (values[static_cast<size_t> (a)]));
    return xml;
}

// Type is the one required attribute. Both checks come before values is reset, so a rejected
// document leaves the caller's array unchanged. The version attribute is not consulted, and ranges
// are not checked: a finite number is taken as it stands.
bool fxPresetFromXml (const juce::XmlElement& xml, FxSlotValues& values)
{
    if (! xml.getTagName().equalsIgnoreCase (fxPresetRootTag) || ! xml.hasAttribute ("Type"))
        return false;
    if (! std::isfinite (xml.getDoubleAttribute ("Type")))
        return false;
    values = noFxSlotValues();
    for (int a = 0; a < numFxPresetAttributes; ++a)
        if (xml.hasAttribute (fxPresetAttributes[a]))
        {
            // A value that is not a finite number counts as absent.
            const auto value = static_cast<float> (xml.getDoubleAttribute (fxPresetAttributes[a]));
            if (std::isfinite (value))
                values[static_cast<size_t> (a)] = value;
        }
    return true;
}

// Returns false both when no XML could be read and when the XML is not an FX preset; values is
// untouched in either case, which lets loadFxPreset give up without changing the slot.
bool readFxPresetFile (const juce::File& file, FxSlotValues& values)
{
    const auto xml = readXmlFileSafely (file, 1, maxFxPresetFileBytes);
    return xml != nullptr && fxPresetFromXml (*xml, values);
}

// Replaces an existing extension or adds one: both "pad" and "pad.xml" become "pad.vfxpreset".
// saveFxPreset must use this result, not the chosen file, when it looks for the saved preset in
// the listing.
juce::File fxPresetSaveTarget (const juce::File& chosen)
{
    return chosen.withFileExtension (".vfxpreset");
}
