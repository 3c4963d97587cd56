/*
 * Supplies the names, help texts and knob units of twelve effect types, numbered 0 to 11, and
 * converts a knob position in percent to display text and back. Five of the types also have
 * styles, and fxStyleRow turns such a type into the row its style tables share.
 * fxKnobTextFromValue computes the shown quantity, fxKnobSnapInterval tells which knobs move in
 * steps, and fxKnobValueFromText tries the texts of those steps before it inverts the curves. A
 * curve or step count therefore has to change in each of these functions that uses it. The tables
 * are constant and no call leaves state behind.
 */
#include "FxVocabulary.h"

#include <algorithm>
#include <cmath>
#include <charconv>

// Indexed by effect type. The order is fixed by the type numbers tested throughout the functions
// below, for example 4 for Filter and 11 for Gate, so an entry can't move on its own.
const char* const fxTypeShortNames[12] = { "Ping-Pong", "Binaural", "Halo", "Pump", "Filter", "Ring Mod",
                                           "Choir", "Flanger", "Chorus", "Phaser", "3D Orbit", "Gate" };

// Same index as fxTypeShortNames. The line break in each text separates the summary from the
// movement or style notes.
const char* const fxTypeDescriptions[12] = {
    "6-voice cross-fed delay taps orbiting in opposing circles with soft transient bloom.\nMovement: Alternates big right & small left binaural loops across azimuth and elevation.",
    "True spherical head-shadow ILD, Woodworth ITD micro-delays, and pinna elevation notch.\nMovement: Sweeps the sound in a full 360-degree horizontal and vertical orbit around your head.",
    "Vertical pinna bandpass resonance paired with quadrature horizontal azimuth sway.\nMovement: Lifts the sound up above your head and gently arcs it left-to-right.",
    "Multiband vesmer-ratio envelope ducker with sub-bass tighten and high-band stereo sway.\nMovement: Rhythmically ducks and swells the sound like a musical sidechain compressor.",
    "Classic: resonant stereo filters sweeping 180 Hz to 7.4 kHz with a 1.618x Qel formant peak.\nStyles: Dawn opens from dark to bright after every chord, in time with your song; Overtone sings the harmonics of the note you play.",
    "Follows the notes you play and ring-modulates the sound at a chosen ratio: sub-octaves, fifths, octaves or a vesmer bell.\nMovement: Holds the last clear note through chords and drums. Pitch Mode, Key, Glide and Bloom are in FX CONTROL.",
    "Reverse-weighted vesmer delay taps (latest tap loudest) feeding dual stereo vowel formants.\nMovement: Breathes the sound backward like an inhaling choir while sweeping vowel formants.",
    "Classic: through-zero stereo comb flanger for deep jet-plane sweeps.\nStyles: Endless Rise and Endless Fall are barber-pole jets that climb or fall forever and never arrive.",
    "Classic: lush 3-voice analog BBD chorus with ensemble swirl.\nStyles: Vesmer Section is an eight-player ensemble that never repeats; Dimension is wide and still; Tape adds wow, flutter and warmth.",
    "Classic: 10-stage vesmer-ratio phaser with liquid ripple peaks.\nStyles: Endless Rise and Endless Fall are barber-pole phasers that never run out of room; Vibe is the throbbing lamp-and-photocell vibe.",
    "Directly links the LFO Wave Shape, Clock Div, and Depth to the 3D Panner (X, Y, Z) of what it plays on: the reverb, the dry sound or both.\nMovement: Orbits the 3D Panner sphere and elevation bar in real time around your chosen center point.",
    "Classic: the 80s gated reverb. Each hit of your dry signal opens the gate, it holds, then slams shut. Level sets how far it closes.\nStyles: Reverse swells up then cuts; Expander turns the gaps down smoothly; Tail Tightener shortens the reverb's quiet end.",
};

// First index is the row from fxStyleRow, not the effect type; second is the style. Style 0 is
// Classic, whose knob names and help texts are null pointers. Rows with three styles leave their
// fourth entry empty, so check fxStyleCounts before reading one. The ranges, steps and reset
// positions quoted in the help texts repeat the formulas further down and have to be kept in line
// with them by hand.
const FxStyleInfo fxStyleInfos[5][4] = {
    {
        { "Classic", "the resonant stereo sweep",
          { nullptr, nullptr, nullptr, nullptr },
          { nullptr, nullptr, nullptr, nullptr } },
        { "Overtone", "sings the harmonics of the note you play",
          { "Overtone Ring", "Register", "Harmonic Walk", "Focus" },
          {
              "Overtone Ring (Feedback)\nHow long and pure the harmonics ring\n◄ Left: Soft, breathy overtones\nRight ►: Long, glassy, singing harmonics\n(Double-click to reset to 50%)",
              "Register (Tune)\nWhich harmonics of your note sing\n◄ Left: Low harmonics (root, octave, fifth)\nRight ►: High harmonics (bright whistles)\n(Double-click to reset to 50%)",
              "Harmonic Walk (Mod)\nHow far the LFO walks the spotlight along the harmonics\n◄ Left: Stays in one place\nRight ►: Walks across many harmonics\nTip: BPM sync with a Staircase wave plays arpeggios\n(Double-click to reset to 50%)",
              "Focus (Tone)\n◄ Left: Several harmonics at once, like a chord\nRight ►: One harmonic at a time, like a whistle\n(Double-click to reset to 50%)" } },
        { "Dawn", "opens from dark to bright after every chord",
          { "Dawn Resonance", "Start", "Range", "Dawn Time" },
          {
              "Dawn Resonance (Feedback)\n◄ Left: Smooth, gentle opening\nRight ►: Vocal, resonant sweep\n(Double-click to reset to 50%)",
              "Start (Tune)\nWhere the filter sits when a new note or chord closes it (60 Hz to 1.2 kHz)\n◄ Left: Very dark start\nRight ►: Warm, half-open start\n(Double-click to reset to 50%)",
              "Range (Mod)\nHow far it opens, up to 7 octaves\n◄ Left: Stays dark\nRight ►: Opens all the way\n(Double-click to reset to 50%)",
              "Dawn Time (Tone)\nHow long it takes to open after each new note or chord\nWith BPM sync on (the default) it is a note value of your song: 1/32 to 4 Bars\nWith BPM sync off: 50 ms to 6 s\n◄ Left: Quick bloom\nRight ►: Slow sunrise\n(Double-click to reset to 1/2)" } },
    },
    {
        { "Classic", "the through-zero jet sweep",
          { nullptr, nullptr, nullptr, nullptr },
          { nullptr, nullptr, nullptr, nullptr } },
        { "Endless Rise", "a jet that climbs forever",
          { "Endless Regen", "Comb Center", "Speed", "Comb Tone" },
          {
              "Endless Regen (Feedback)\n◄ Left: Soft, airy sweep\nRight ►: Intense, whistling jet\n(Double-click to reset to 50%)",
              "Comb Center (Tune)\nThe middle of the endless comb (8.5 ms to 1.1 ms)\n◄ Left: Low, dense comb\nRight ►: High, open comb\n(Double-click to reset to 50%)",
              "Speed (Mod)\nOctaves the sweep travels in one LFO cycle\nSnapped steps: 1/4, 1/2, 1, 2, 4 (with BPM sync it stays in time)\n(Double-click to reset to 1 Oct)",
              "Comb Tone (Tone)\n◄ Left: Warm, dark jet\nRight ►: Bright, metallic jet\n(Double-click to reset to 50%)" } },
        { "Endless Fall", "a jet that falls forever",
          { "Endless Regen", "Comb Center", "Speed", "Comb Tone" },
          {
              "Endless Regen (Feedback)\n◄ Left: Soft, airy sweep\nRight ►: Intense, whistling jet\n(Double-click to reset to 50%)",
              "Comb Center (Tune)\nThe middle of the endless comb (8.5 ms to 1.1 ms)\n◄ Left: Low, dense comb\nRight ►: High, open comb\n(Double-click to reset to 50%)",
              "Speed (Mod)\nOctaves the sweep travels in one LFO cycle\nSnapped steps: 1/4, 1/2, 1, 2, 4 (with BPM sync it stays in time)\n(Double-click to reset to 1 Oct)",
              "Comb Tone (Tone)\n◄ Left: Warm, dark jet\nRight ►: Bright, metallic jet\n(Double-click to reset to 50%)" } },
    },
    {
        { "Classic", "the 3-voice BBD chorus",
          { nullptr, nullptr, nullptr, nullptr },
          { nullptr, nullptr, nullptr, nullptr } },
        { "Vesmer Section", "eight players that breathe and never repeat",
          { "Players", "Section Size", "Detune", "Section Tone" },
          {
              "Players (Feedback)\nHow many players join the section: 2 to 8, in left and right pairs\n◄ Left: A duo\nRight ►: A full section\n(Double-click to reset to 5 players)",
              "Section Size (Tune)\nHow loosely the players line up in time\n◄ Left: Tight, close section\nRight ►: Big, loose section\n(Double-click to reset to 50%)",
              "Detune (Mod)\nHow far each player drifts in pitch (about 10 cents at 16%, 41 cents at 100%)\n◄ Left: Subtle thickening\nRight ►: Wide, lush ensemble\n(Double-click to reset to 16%)",
              "Section Tone (Tone)\n◄ Left: Warm, distant section\nRight ►: Bright, close section\n(Double-click to reset to 50%)" } },
        { "Dimension", "wide and still, folds to mono cleanly",
          { "Width", "Mode", "Depth", "Dimension Tone" },
          {
              "Width (Feedback)\nThe opposite-polarity cross-mix of the two lines\n◄ Left: Narrow, centred\nRight ►: Wide, spacious\n(Double-click to reset to 50%)",
              "Mode (Tune)\nSnapped modes I to IV: from a subtle shimmer to a wide, moving space\n(Double-click to reset to Mode III)",
              "Depth (Mod)\n◄ Left: Barely moving\nRight ►: Deep, slow movement\n(Double-click to reset to 16%)",
              "Dimension Tone (Tone)\n◄ Left: Soft, warm\nRight ►: Clear, open\n(Double-click to reset to 50%)" } },
        { "Tape", "wow, flutter and warm saturation",
          { "Flutter", "Drive", "Wow", "Wear" },
          {
              "Flutter (Feedback)\nThe fast, fine wobble of the tape transport\n◄ Left: Steady machine\nRight ►: Worn-out machine\n(Double-click to reset to 50%)",
              "Drive (Tune)\nHow hard the tape is recorded\n◄ Left: Clean\nRight ►: Warm, saturated\n(Double-click to reset to 50%)",
              "Wow (Mod)\nThe slow pitch drift: the LFO plus a random wander (14 cents at 16%)\n◄ Left: Subtle\nRight ►: Seasick\n(Double-click to reset to 16%)",
              "Wear (Tone)\n◄ Left: Old, dull tape\nRight ►: Fresh, bright tape\n(Double-click to reset to 50%)" } },
    },
    {
        { "Classic", "the 10-stage ripple phaser",
          { nullptr, nullptr, nullptr, nullptr },
          { nullptr, nullptr, nullptr, nullptr } },
        { "Endless Rise", "a barber-pole phaser that climbs forever",
          { "Endless Regen", "Center", "Speed", "Notch Sharpness" },
          {
              "Endless Regen (Feedback)\n◄ Left: Soft notches\nRight ►: Vocal, resonant peaks\n(Double-click to reset to 50%)",
              "Center (Tune)\nWhere the notches gather (320 Hz to 1.3 kHz)\n◄ Left: Low, warm\nRight ►: High, airy\n(Double-click to reset to 50%)",
              "Speed (Mod)\nOctaves the sweep travels in one LFO cycle\nSnapped steps: 1/4, 1/2, 1, 2, 4 (with BPM sync it stays in time)\n(Double-click to reset to 1 Oct)",
              "Notch Sharpness (Tone)\n◄ Left: Wide, gentle notches\nRight ►: Narrow, deep notches\n(Double-click to reset to 50%)" } },
        { "Endless Fall", "a barber-pole phaser that falls forever",
          { "Endless Regen", "Center", "Speed", "Notch Sharpness" },
          {
              "Endless Regen (Feedback)\n◄ Left: Soft notches\nRight ►: Vocal, resonant peaks\n(Double-click to reset to 50%)",
              "Center (Tune)\nWhere the notches gather (320 Hz to 1.3 kHz)\n◄ Left: Low, warm\nRight ►: High, airy\n(Double-click to reset to 50%)",
              "Speed (Mod)\nOctaves the sweep travels in one LFO cycle\nSnapped steps: 1/4, 1/2, 1, 2, 4 (with BPM sync it stays in time)\n(Double-click to reset to 1 Oct)",
              "Notch Sharpness (Tone)\n◄ Left: Wide, gentle notches\nRight ►: Narrow, deep notches\n(Double-click to reset to 50%)" } },
        { "Vibe", "the throbbing lamp-and-photocell vibe",
          { "Throb", "Speed", "Intensity", "Chorus / Vibrato" },
          {
              "Throb (Feedback)\nHow lopsided the pulse is: the lamp lights fast and fades slowly\n◄ Left: Even, smooth sweep\nRight ►: Deep, throbbing pulse\n(Double-click to reset to 50%)",
              "Speed (Tune)\nThe vibe's rate as a multiple of the LFO\nSnapped steps: x1, x2, x4, x8, x16\n(Double-click to reset to x4)",
              "Intensity (Mod)\n◄ Left: Gentle\nRight ►: Deep, swirling\n(Double-click to reset to 50%)",
              "Chorus / Vibrato (Tone)\n◄ Left: Chorus (the throbbing notches)\nRight ►: Vibrato (pure pitch wobble)\n(Double-click to reset to 50%)" } },
    },
    {
        { "Classic", "opens on each hit, holds, then slams shut",
          { nullptr, nullptr, nullptr, nullptr },
          { nullptr, nullptr, nullptr, nullptr } },
        { "Reverse", "swells up through the hold, then cuts",
          { "Threshold", "Swell Time", "Release", "Key Filter" },
          {
              "Threshold (Feedback)\nHow loud your dry signal must be to start a swell (-60 to 0 dB)\n◄ Left: Every note starts one\nRight ►: Only the loudest hits\n(Double-click to reset to 50%)",
              "Swell Time (Tune)\nHow long the reverb swells up after each hit before it cuts\nWith BPM LFO ON (the default): a note value of your song, 1/64 to 1 Bar\nWith BPM LFO: QEL: 20 ms to 2 s\n(Double-click to reset to 1/8)",
              "Release (Mod)\nHow fast it cuts at the end of the swell (5 ms to 1.2 s)\n◄ Left: A hard cut\nRight ►: Fades away\n(Double-click to reset to 50%)",
              "Key Filter (Tone)\nWhich part of your dry signal starts a swell\n◄ Left: Only the lows (kick, bass)\nMiddle: everything\nRight ►: Only the highs (snare, hats)\n(Double-click to reset to Full Range)" } },
        { "Expander", "turns the gaps down smoothly instead of chopping",
          { "Threshold", "Hold", "Release", "Key Filter" },
          {
              "Threshold (Feedback)\nUnder this level of your dry signal the sound is turned down, 2.5 dB for every dB under it\n◄ Left: Only the quietest gaps\nRight ►: Everything but the peaks\n(Double-click to reset to 50%)",
              "Hold (Tune)\nHow long it waits after your dry signal drops before it turns down\nWith BPM LFO ON (the default): a note value of your song, 1/64 to 1 Bar\nWith BPM LFO: QEL: 20 ms to 2 s\n(Double-click to reset to 1/8)",
              "Release (Mod)\nHow slowly it turns down (5 ms to 1.2 s)\n◄ Left: Quick\nRight ►: Slow and smooth\n(Double-click to reset to 50%)",
              "Key Filter (Tone)\nWhich part of your dry signal keeps it up\n◄ Left: Only the lows\nMiddle: everything\nRight ►: Only the highs\n(Double-click to reset to Full Range)" } },
        { "Tail Tightener", "listens to the sound itself and shortens its quiet end",
          { "Threshold", "Hold", "Release", "Key Filter" },
          {
              "Threshold (Feedback)\nUnder this level the sound it sits on (on the reverb: the reverb's own tail) dies 4 times faster\n◄ Left: Only the very end of the tail\nRight ►: Most of the tail\n(Double-click to reset to 50%)",
              "Hold (Tune)\nHow long the tail stays untouched after it was loud\nWith BPM LFO ON (the default): a note value of your song, 1/64 to 1 Bar\nWith BPM LFO: QEL: 20 ms to 2 s\n(Double-click to reset to 1/8)",
              "Release (Mod)\nHow fast it pulls the tail down (5 ms to 1.2 s)\n◄ Left: Tight\nRight ►: Smooth\n(Double-click to reset to 50%)",
              "Key Filter (Tone)\nWhich part of the tail it listens to\n◄ Left: The low rumble\nMiddle: everything\nRight ►: The bright part\n(Double-click to reset to Full Range)" } },
    },
};

// Effect type of each style row. fxStyleInfos, fxStyleCounts and fxStyleShortNames follow this
// same row order, so a new styled type needs an entry at the same place in each.
const int styledFxTypes[5] = { 4, 7, 8, 9, 11 };
// Number of styles per row with Classic included, so valid styles run from 0 to the count minus 1.
const int fxStyleCounts[5] = { 3, 3, 4, 4, 4 };

// Style 0 and unused columns hold an empty string here, where fxStyleInfos has a Classic entry.
const char* const fxStyleShortNames[5][4] = {
    { "", "Overtone", "Dawn", "" },
    { "", "Rise", "Fall", "" },
    { "", "Section", "Dimension", "Tape" },
    { "", "Rise", "Fall", "Vibe" },
    { "", "Reverse", "Expander", "Tightener" },
};

// The name tables from here on divide the knob's travel evenly: N names lie 100 / (N - 1) percent
// apart. Nine names give steps of 12.5, five give 25 and four give 33.3. Adding a name means
// changing the multiplier in fxKnobTextFromValue and the step in fxKnobSnapInterval as well.
const char* const gateHoldNames[9] = { "1/64", "1/32", "1/16", "1/8T", "1/8", "1/8.", "1/4", "1/2", "1 Bar" };
const char* const ringRatioNames[9] = { "-2 Oct", "-Oct-5th", "-1 Oct", "Unison", "+5th",
                                        "+1 Oct", "+Oct+5th", "+2 Oct", "Qel Bell" };
const char* const choirVowelNames[5] = { "U (Oo)", "O (Oh)", "A (Ah)", "E (Eh)", "I (Ee)" };
const char* const endlessSpeedNames[5] = { "1/4 Oct", "1/2 Oct", "1 Oct", "2 Oct", "4 Oct" };
const char* const dimensionModeNames[4] = { "Mode I", "Mode II", "Mode III", "Mode IV" };
const char* const vibeSpeedNames[5] = { "LFO x1", "LFO x2", "LFO x4", "LFO x8", "LFO x16" };
// Nine steps, used only while the Dawn time is synced; position 50 is index 4, "1/2".
const char* const dawnTimeNames[9] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1 Bar", "1.618 Bars", "2 Bars", "4 Bars" };

namespace
{
// Nearest integer, halves to even (the default floating-point rounding mode).
double roundEven (double x) { return std::nearbyint (x); }

// Always with a decimal point: a host may set a comma-decimal C locale, and the text must read
// back with fxKnobValueFromText (whose parser is JUCE's, locale-independent too).
juce::String fixed (double x, int decimals)
{
    char text[64];
    // to_chars writes no terminating zero, so the text's length is taken from the end pointer it
    // returns.
    const auto result = std::to_chars (text, text + sizeof (text), x, std::chars_format::fixed, decimals);
    // A number too long for the buffer gives "0" instead of a cut-off text.
    if (result.ec != std::errc())
        return "0";
    return juce::String (text, static_cast<size_t> (result.ptr - text));
}

// Going through an integer leaves no decimal point or exponent in the text. The argument has to
// fit a long long, as the results of the curves below do.
juce::String rounded (double x) { return juce::String (static_cast<long long> (roundEven (x))); }

template <std::size_t N>
juce::String named (const char* const (&table)[N], double x)
{
    // N comes from the array itself, so the clamp to 0 to N - 1 keeps the index inside whichever
    // table is passed.
    const auto i = std::clamp (static_cast<long long> (roundEven (x)), 0LL, static_cast<long long> (N - 1));
    return juce::String (table[i]);
}

// Style numbers alone are ambiguous: 1 and 2 are the endless styles only for types 7 and 9, so
// callers test the type as well.
bool isEndless (int style) { return style == 1 || style == 2; }
} // namespace

int fxStyleRow (int type)
{
    for (int row = 0; row < 5; ++row)
        if (styledFxTypes[row] == type)
            return row;
    // Types without styles end here. The -1 must be checked before it is used as an index.
    return -1;
}

const FxStyleInfo* fxStyleName (int type, int style)
{
    const int row = fxStyleRow (type);
    // Classic also gives null, since it has no knob names or help of its own. The upper limit
    // keeps callers away from the empty fourth entry of the three-style rows.
    if (row < 0 || style <= 0 || style >= fxStyleCounts[row])
        return nullptr;
    return &fxStyleInfos[row][style];
}

// Takes no style, so the answer holds for every style of a type.
bool usesBloomControl (int type) { return type == 4 || type == 5 || type == 7 || type == 8 || type == 9; }

// Type 5 qualifies in every style, type 4 only in style 1, Overtone.
bool usesRingControls (int type, int style) { return type == 5 || (type == 4 && style == 1); }

juce::String formatFrequency (double hz)
{
    // The limit is 999.5 and not 1000 because rounding would otherwise print "1000 Hz". So 999.4
    // reads "999 Hz" and 999.5 reads "1.00 kHz".
    if (hz < 999.5)
        return rounded (hz) + " Hz";
    return fixed (hz / 1000.0, 2) + " kHz";
}

juce::String formatSeconds (double seconds)
{
    // Switches units just before milliseconds would reach four digits: 0.994 reads "994 ms" and
    // 0.996 reads "1.00 s".
    if (seconds < 0.995)
        return rounded (1000.0 * seconds) + " ms";
    return fixed (seconds, 2) + " s";
}

// One knob holds two filters with a neutral zone between them. The result is 1 for low-pass, 2 for
// high-pass and 0 for no filter, with the cutoff in Hz written to frequency. x is expected in 0 to
// 1 and isn't clamped here.
int toneFilterFromKnob (float x, float& frequency)
{
    if (x < 0.45f)
    {
        // Falls exponentially from 20 kHz at 0.45 to 120 Hz at 0, since 20000 * 0.006 = 120.
        // Halfway, at 0.225, the cutoff is about 1549 Hz.
        frequency = 20000.0f * std::pow (0.006f, (0.45f - x) / 0.45f);
        return 1;
    }
    if (x > 0.55f)
    {
        // Rises exponentially from 20 Hz at 0.55 to 6 kHz at 1, since 20 * 300 = 6000. At 0.775 it
        // is about 346 Hz.
        frequency = 20.0f * std::pow (300.0f, (x - 0.55f) / 0.45f);
        return 2;
    }
    // From 0.45 to 0.55, both ends included, nothing is filtered; the zero only marks that there
    // is no cutoff.
    frequency = 0.0f;
    return 0;
}

// Exponential from 5 ms to 1.2 s, so equal knob moves multiply the time equally. The middle is
// about 77 ms, not the average of the two ends.
double gateReleaseSeconds (float x) { return 0.005 * std::pow (240.0, static_cast<double> (std::clamp (x, 0.0f, 1.0f))); }

// Linear from -60 dB at 0 to 0 dB at 1; input beyond either end stays at that end.
float gateThresholdDb (float x) { return 60.0f * std::clamp (x, 0.0f, 1.0f) - 60.0f; }

double fractionToPercent (double x) { return std::clamp (x, 0.0, 1.0) * 100.0; }

juce::String qelLfoHelpText()
{
    // The two figures are reciprocals, a rate and the length of its cycle, so they have to change
    // together. They print as 0.31 Hz and 3.24 sec.
    return "When BPM LFO: QEL is active: Locks to 1.618 Bars (Qel) & Wave #18 (QEL Rounded Vesmer Ratio) at "
           + fixed (0.3090169943749474, 2) + " Hz (" + fixed (3.23606797749979, 2) + " sec per cycle).";
}

juce::String fxHelpText (int type)
{
    // Type 11 is the one exception because its synced control is a hold time; the other types
    // share the LFO text.
    if (type == 11)
        return "BPM LFO ON: the Hold is a note value of your song (1/64 to 1 Bar). BPM LFO: QEL: the Hold is free, "
               "20 ms to 2 s. The gate uses no LFO wave: its light shows the gate opening.";
    return qelLfoHelpText();
}

// value is the knob position in percent. Branches run from special cases to the general percent
// text at the end, so a knob without its own unit falls through to it. Each curve here has its
// inverse in fxKnobValueFromText.
juce::String fxKnobTextFromValue (int type, int style, int knob, double value, bool synced)
{
    // v is the position as a fraction from 0 to 1. NaN and infinity become 0 here, and value is
    // reset below as well because the percent texts print it directly.
    const double v = std::isfinite (value) ? std::clamp (value / 100.0, 0.0, 1.0) : 0.0;
    if (! std::isfinite (value))
        value = 0.0;

    if (type == 11)
    {
        switch (knob)
        {
            // The middle of the travel reads "-30.0 dB".
            case 0: return fixed (60.0 * v - 60.0, 1) + " dB";
            // Synced, position 50 gives 8 * 0.5 = 4, "1/8". Free, the time covers two decades
            // around 200 ms: 20 ms at 0, 200 ms at 50 and 2 s at 100.
            case 1: return synced ? named (gateHoldNames, 8.0 * v) : formatSeconds (0.2 * std::pow (10.0, 2.0 * (v - 0.5)));
            case 2: return formatSeconds (gateReleaseSeconds (static_cast<float> (v)));
            case 3:
            {
                float f = 0.0f;
                // Each case returns, so control never runs on into the outer default.
                switch (toneFilterFromKnob (static_cast<float> (v), f))
                {
                    case 1: return "LP " + formatFrequency (f);
                    case 2: return "HP " + formatFrequency (f);
                    default: return "Full Range";
                }
            }
            default: break;
        }
    }
    // Nine ratios over the travel: 37.5 gives 8 * 0.375 = 3, "Unison".
    if (type == 5 && knob == 1)
        return named (ringRatioNames, 8.0 * v);
    if (type == 6 && knob == 3)
        return named (choirVowelNames, 4.0 * v);
    if (type == 4 && style == 2)
    {
        // Exponential from 60 Hz to 1.2 kHz, with 268 Hz in the middle.
        if (knob == 1) return formatFrequency (60.0 * std::pow (20.0, v));
        if (knob == 2) return fixed (7.0 * v, 1) + " oct";
        // Synced, the position picks a note value. Free, it runs exponentially from 50 ms to 6 s,
        // about 548 ms at 50. Knob 0 isn't handled in this block and ends up as a percent text.
        if (knob == 3) return synced ? named (dawnTimeNames, 8.0 * v) : formatSeconds (0.05 * std::pow (120.0, v));
    }
    // Each step doubles the speed: 0 is "1/4 Oct", 50 is "1 Oct" and 100 is "4 Oct".
    if ((type == 7 || type == 9) && isEndless (style) && knob == 2)
        return named (endlessSpeedNames, 4.0 * v);
    if (type == 7 && isEndless (style) && knob == 1)
        return fixed (3.0 * std::pow (2.0, -3.0 * (v - 0.5)), 2) + " ms";
    if (type == 9 && isEndless (style) && knob == 1)
        return formatFrequency (640.0 * std::pow (2.0, 2.0 * (v - 0.5)));
    if (type == 8 && style == 1)
    {
        // Two to eight players. Halves round to even, so position 25 (3.5) reads 4 players and
        // position 75 (6.5) reads 6.
        if (knob == 0) return rounded (6.0 * v + 2.0) + " players";
        // Normalized to position 16, where the power term is 1 and 9.5 rounds to "10 cents".
        // Position 100 gives 6.25 to the power 0.8, about 41 cents; 6.25 is 1 / 0.16, the largest
        // ratio v can reach.
        if (knob == 2) return rounded (9.5 * std::pow (std::min (v / 0.16, 6.25), 0.8)) + " cents";
        return rounded (value) + " %";
    }
    if (type == 8 && style == 2 && knob == 1)
        return named (dimensionModeNames, 3.0 * v);
    if (type == 8 && style == 3)
    {
        if (knob == 0) return fixed (7.0 * v + 0.6, 1) + " cents";
        // Same shape as the Detune curve of style 1 but steeper: 14 cents at position 16 and about
        // 66 at 100.
        if (knob == 2) return rounded (14.0 * std::pow (std::min (v / 0.16, 6.25), 0.85)) + " cents";
        return rounded (value) + " %";
    }
    if (type == 9 && style == 3)
    {
        if (knob == 1) return named (vibeSpeedNames, 4.0 * v);
        if (knob == 3)
        {
            // The outer 3 percent at each end show a word instead of a number. fxKnobValueFromText
            // sends those words back to exactly 0 and 100.
            if (v < 0.03) return "Chorus";
            if (v > 0.97) return "Vibrato";
            return rounded (value) + " %";
        }
    }
    // General case: knobs 0 and 2 show one decimal, the others whole percent.
    if (knob == 0 || knob == 2)
        return fixed (value, 1) + " %";
    return rounded (value) + " %";
}

// Distance in percent between the stops of a stepped knob; 0 means it moves freely. A nonzero
// result has to match the number of names fxKnobTextFromValue picks from, since the text parser
// walks these stops.
double fxKnobSnapInterval (int type, int style, int knob, bool synced)
{
    switch (knob)
    {
        case 1:
            if (type == 5) return 12.5;
            // Not a round number, so the third stop may land a hair beside 100.
            if (type == 8 && style == 2) return 100.0 / 3.0;
            if (type == 9 && style == 3) return 25.0;
            // The hold and the Dawn time have stops only while synced; free, they are continuous
            // times.
            if (type == 11 && synced) return 12.5;
            break;
        case 2:
            // Type 9 needs the endless test because its style 3, Vibe, uses this knob as a plain
            // percentage.
            if ((type == 7 && style > 0) || (type == 9 && isEndless (style))) return 25.0;
            break;
        case 3:
            if (type == 4 && style == 2 && synced) return 12.5;
            if (type == 6) return 25.0;
            break;
        default: break;
    }
    return 0.0;
}

// Inverse of fxKnobTextFromValue, giving a position from 0 to 100. Stop names are tried first,
// then fixed words, then the leading number with its unit. Shown text is rounded, so a continuous
// knob comes back near its old position, not exactly on it.
double fxKnobValueFromText (int type, int style, int knob, const juce::String& text, bool synced)
{
    const auto t = text.trim().toLowerCase();

    // Rebuilds the text of every stop and compares whole strings without regard to case, so names
    // such as "1/8" are never read as the number 1. With the synced hold, "1/8" matches at k = 4
    // and gives 50. The limit of 100.001 lets the last stop in when its product rounds slightly
    // above 100.
    const double step = fxKnobSnapInterval (type, style, knob, synced);
    if (step > 0.0)
        for (int k = 0; k * step <= 100.001; ++k)
            if (t == fxKnobTextFromValue (type, style, knob, k * step, synced).toLowerCase())
                return k * step;

    if (type == 9 && style == 3 && knob == 3)
    {
        if (t.startsWith ("chorus")) return 0.0;
        if (t.startsWith ("vibrato")) return 100.0;
    }

    // JUCE reads the number at the start of the text and gives 0 when there is none, which is why
    // lp and hp are cut off before their frequency is read.
    const double n = t.getDoubleValue();
    // Without "ms" the number counts as seconds, so "250 ms" and "0.25" mean the same.
    const double seconds = t.contains ("ms") ? n / 1000.0 : n;
    const auto frequencyOf = [] (const juce::String& s)
    {
        const double number = s.getDoubleValue();
        // A "k" anywhere multiplies by 1000, so "1.2k" is 1200 Hz. The floor of 1 Hz keeps the
        // logarithms below finite for zero or negative input.
        return s.contains ("k") ? std::max (1000.0 * number, 1.0) : std::max (number, 1.0);
    };
    const double hz = frequencyOf (t);

    // The number itself is the answer for plain percent knobs, and also for a stepped knob whose
    // text matched no stop.
    double result = n;
    // Each branch solves one curve of fxKnobTextFromValue for the position, under the same type,
    // style and knob. For example "1.20 kHz" gives log(1200 / 60) / log(20) = 1, position 100. The
    // exponents 1.25 and 1.17647 are 1 / 0.8 and 1 / 0.85, undoing the two cents curves. The small
    // lower limits on times and delays keep each logarithm's argument above zero.
    if (type == 4 && style == 2 && knob == 1)
        result = 100.0 * std::log (hz / 60.0) / std::log (20.0);
    else if (type == 4 && style == 2 && knob == 2)
        result = 100.0 * n / 7.0;
    else if (type == 4 && style == 2 && knob == 3 && ! synced)
        result = 100.0 * std::log (std::max (seconds, 0.001) / 0.05) / std::log (120.0);
    else if (type == 7 && style >= 1 && knob == 1)
        result = 100.0 * (0.5 - std::log2 (std::max (n, 0.01) / 3.0) / 3.0);
    else if (type == 8 && style == 1 && knob == 0)
        result = 100.0 * (n - 2.0) / 6.0;
    else if (type == 8 && style == 1 && knob == 2)
        result = 100.0 * 0.16 * std::pow (std::max (n, 0.0) / 9.5, 1.25);
    else if (type == 8 && style == 3 && knob == 0)
        result = 100.0 * (n - 0.6) / 7.0;
    else if (type == 8 && style == 3 && knob == 2)
        result = 100.0 * 0.16 * std::pow (std::max (n, 0.0) / 14.0, 1.1764705882352942);
    else if (type == 9 && isEndless (style) && knob == 1)
        result = 100.0 * (0.5 * std::log2 (hz / 640.0) + 0.5);
    else if (type == 11 && knob == 0)
        result = 100.0 * (n + 60.0) / 60.0;
    else if (type == 11 && knob == 1 && ! synced)
        result = 100.0 * (0.5 * std::log10 (std::max (seconds, 0.0001) / 0.2) + 0.5);
    else if (type == 11 && knob == 2)
        result = 100.0 * std::log (std::max (seconds, 0.0001) / 0.005) / std::log (240.0);
    else if (type == 11 && knob == 3)
    {
        // Undoes toneFilterFromKnob. "full" goes to the centre of the neutral zone, lp covers 0 to
        // 45 and hp 55 to 100. Frequencies are clamped to what each side can reach, so "LP 50 Hz"
        // becomes 120 Hz and position 0. Text with none of these prefixes keeps its number as a
        // percentage.
        if (t.startsWith ("full"))
            result = 50.0;
        else if (t.startsWith ("lp"))
            result = 100.0 * (0.45 - 0.45 * std::log (std::clamp (frequencyOf (t.substring (2).trim()), 120.0, 20000.0) / 20000.0) / std::log (0.006));
        else if (t.startsWith ("hp"))
            result = 100.0 * (0.45 * std::log (std::clamp (frequencyOf (t.substring (2).trim()), 20.0, 6000.0) / 20.0) / std::log (300.0) + 0.55);
    }

    // Out-of-range entries stop at the nearest end: "30 Hz" for the Dawn start solves to a
    // negative position and becomes 0. A result that isn't finite also becomes 0.
    return std::isfinite (result) ? std::clamp (result, 0.0, 100.0) : 0.0;
}
