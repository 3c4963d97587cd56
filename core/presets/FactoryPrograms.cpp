/*
 * Builds the table of factory programs at compile time and writes a chosen program into an
 * AudioProcessorValueTreeState. Table rows go through program() and fxOn(), which fill in the
 * values that rows share; applyFactoryProgram then sends the result to the parameters, and all its
 * writes end in setPlainValue. A write that belongs to a padlock group is skipped while that
 * padlock is closed. Algorithm and character position have to be written before the decay, whose
 * knob value is computed from the ones read back. padlockGroupOfParameter gives the same grouping
 * by parameter id, so the two must stay in step.
 */
#include "presets/FactoryPrograms.h"

#include "FxVocabulary.h"
#include "ParameterLayout.h"
#include "ParameterMappings.h"

#include <algorithm>
#include <cmath>

namespace
{
// Groups the four ducking numbers so that a table row can name them as one argument; program()
// spreads them over the separate ducking fields of FactoryProgram.
struct Ducker
{
    // Rows fill these by position, so the order is part of the table's format: Ducker { 30.0f,
    // -24.0f, 10.0f, 250.0f } means amount 30, threshold -24, range 10 and release 250.
    float amount, threshold, range, release;
};

// Amount 0 with a full set of other values, because applyFactoryProgram writes all four in any
// case. Going from "Pumping Hall" (range 14, release 180) to a program with noDuck therefore
// brings range back to 18 and release to 115 instead of leaving the old numbers behind.
constexpr Ducker noDuck { 0.0f, -18.9f, 18.0f, 115.0f };

// An FX slot that is off carries the slot defaults.
constexpr FxSlotSettings fxOff { false, 8, true, 12, 17, 38.2f, 50.0f, 50.0f, 16.0f, 50.0f, 0, 9, 0, 0, 0, 0 };

// Settings of a slot that is switched on, with its LFO synced. The argument order is that of the
// table rows and differs from the order of the struct: style comes second here but near the end
// there, and ringPitch comes last here but before the other ring values there. For example fxOn
// (8, 1, 12, 17, 40, 25, 50, 55, 55, 0, 0, 2, 0) in "Ensemble Strings" is type 8, style 1,
// division 12, wave 17, and near its end target 2.
constexpr FxSlotSettings fxOn (int32_t type, int32_t style, int32_t lfoDiv, int32_t lfoWave,
                               float depth, float feedback, float tune, float mod, float tone,
                               int32_t ringGlide, int32_t ringBloom, int32_t target, int32_t ringPitch)
{
    // Filled by position, so a member added to or moved in FxSlotSettings needs the same change
    // here and in fxOff. The fixed 9 is the ring key, the same as in fxOff, so switching between
    // programs does not change it.
    return { true, type, true, lfoDiv, lfoWave, depth, feedback, tune, mod, tone,
             ringPitch, 9, ringGlide, ringBloom, style, target };
}

// Every program pans the reverb only with the panner centred, runs a free decay, keeps dual mono
// off, FX in series and FX slot 2 off; the table lists what differs between programs.
constexpr FactoryProgram program (const char* name, int32_t category, int32_t algorithm, int32_t position,
                                  float dry, float reverb, float decaySeconds, float preDelayMs,
                                  float early, float late, float lpHz, float hpHz,
                                  float macro1, float macro2, float macro3,
                                  int32_t preampModel, float preampDrive, float width, float gainDb,
                                  Ducker ducker, int32_t preDelayDivision, FxSlotSettings fx1)
{
    // Also filled by position, following the members of FactoryProgram. Of the fixed values, the 1
    // after the three zero pan coordinates is the pan mode that applyFactoryProgram turns into
    // "panReverbOnly", and the -1 after the pre-delay division is the decay division, where a
    // negative number means not synced. The last false keeps the two FX slots in series.
    return { name, category, algorithm, position, dry, reverb, decaySeconds, preDelayMs, early, late,
             lpHz, hpHz, macro1, macro2, macro3, preampModel, preampDrive, width, gainDb, false,
             ducker.amount, ducker.threshold, ducker.range, ducker.release,
             0.0f, 0.0f, 0.0f, 1, preDelayDivision, -1, fx1, fxOff, false };
}
} // namespace

// The category number of a table row is an index into this list, so the order matters.
// installFactoryPresets makes one folder per entry and numbers them from 1: category 0, "Vocals",
// gets number 1. Program files are counted within their category in table order, so a row inserted
// in the middle renumbers the files after it in that category. The first row is the exception: its
// category is 7, but its file goes straight into "Factory Presets" with number 00.
const std::array<const char*, numFactoryProgramCategories> factoryProgramCategories {
    "Vocals",
    "Drums",
    "Guitars & Bass",
    "Keys & Piano",
    "Strings & Choir",
    "Synths & Pads",
    "Rooms & Ambience",
    "Halls & Churches",
    "Plates & Springs",
    "Cinematic & Ambient",
    "Creative FX"
};

// FX slot 1 when on: fxOn (type, style, LFO division, LFO wave, depth, feedback, tune, mod, tone,
//                          ring glide, ring bloom, target, ring pitch mode)
const std::array<FactoryProgram, numFactoryPrograms> factoryPrograms { {
    //       name                      cat alg pos  dry    reverb  decay s  pre ms early  late       lpHz    hpHz  macro1 macro2 macro3 pre drive  width   gain  ducker (amount, thresh, range, release), pre-delay division, FX 1
    program ("Vesmer Hall",              7,  9, 3, 89.9f, 100.0f,  2.4f, 18.0f, 60.0f, 80.0f,  9000.0f, 150.0f, 50.0f, 50.0f, 55.0f, 1, 15.0f,  85.3f, 0.9f, noDuck, -1, fxOff),
    program ("Vocal Plate",              0,  9, 2, 88.0f, 100.0f,  1.9f, 25.0f, 45.0f, 85.0f,  9500.0f, 180.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 100.0f, 0.8f, noDuck, -1, fxOff),
    program ("Lead Vocal Hall",          0, 19, 1, 90.0f, 100.0f,  2.6f, 35.0f, 40.0f, 85.0f,  8500.0f, 200.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 1.0f, Ducker { 30.0f, -24.0f, 10.0f, 250.0f }, -1, fxOff),
    program ("Ballad Vocal Hall",        0, 17, 2, 86.0f, 100.0f,  3.4f, 40.0f, 40.0f, 88.0f,  8000.0f, 180.0f, 50.0f, 55.0f, 50.0f, 0,  0.0f, 115.0f, 1.0f, Ducker { 25.0f, -26.0f, 9.0f, 350.0f }, -1, fxOff),
    program ("Pop Vocal Room",           0,  6, 2, 92.0f, 100.0f,  1.1f, 12.0f, 60.0f, 70.0f, 10000.0f, 200.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 100.0f, 0.6f, noDuck, -1, fxOff),
    program ("Close Vocal Ambience",     0,  6, 1, 95.0f, 90.0f,  0.6f, 5.0f, 70.0f, 55.0f,  9000.0f, 220.0f, 45.0f, 50.0f, 50.0f, 0,  0.0f,  90.0f, 0.4f, noDuck, -1, fxOff),
    program ("Bright Vocal Chamber",     0, 11, 1, 90.0f, 100.0f,  1.4f, 15.0f, 55.0f, 75.0f, 12500.0f, 250.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 105.0f, 0.7f, noDuck, -1, fxOff),
    program ("Overtone Vocal Hall",      0, 14, 1, 84.8f, 100.0f,  3.5f, 30.0f, 35.0f, 85.0f,  8000.0f, 220.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 100.0f, 1.4f, Ducker { 35.0f, -26.0f, 10.0f, 300.0f }, -1, fxOn (4, 1, 11, 0, 45.0f, 65.0f, 55.0f, 60.0f, 75.0f, 1, 2, 0, 0)),
    program ("Rap Vocal Room",           0,  5, 1, 95.0f, 85.0f,  0.7f, 8.0f, 65.0f, 55.0f,  9000.0f, 250.0f, 45.0f, 50.0f, 50.0f, 0,  0.0f,  95.0f, 0.5f, Ducker { 40.0f, -22.0f, 12.0f, 150.0f }, -1, fxOff),
    program ("Backing Vocal Wash",       0,  1, 2, 78.0f, 100.0f,  4.2f, 45.0f, 35.0f, 90.0f,  7500.0f, 200.0f, 55.0f, 55.0f, 50.0f, 0,  0.0f, 130.0f, 1.2f, noDuck, -1, fxOff),
    program ("60s Vocal Spring",         0,  7, 2, 88.0f, 100.0f,  1.6f, 20.0f, 40.0f, 80.0f,  6000.0f, 250.0f, 50.0f, 50.0f, 50.0f, 2, 25.0f,  95.0f, 0.8f, noDuck, -1, fxOff),
    program ("Reverse Vocal Swell",      0, 15, 1, 80.0f, 100.0f,  4.0f, 0.0f, 25.0f, 90.0f,  8000.0f, 200.0f, 60.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 1.2f, noDuck, -1, fxOff),
    program ("Drum Room",                1, 11, 1, 100.0f, 80.0f,  0.9f, 4.0f, 75.0f, 55.0f, 11000.0f,  80.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.3f, noDuck, -1, fxOff),
    program ("Big Drum Room",            1,  6, 2, 100.0f, 90.0f,  1.8f, 8.0f, 70.0f, 70.0f, 10000.0f,  70.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 0.5f, noDuck, -1, fxOff),
    program ("Snare Plate",              1,  9, 2, 95.0f, 100.0f,  1.5f, 10.0f, 45.0f, 80.0f,  9500.0f, 200.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 105.0f, 0.6f, noDuck, -1, fxOff),
    program ("80s Gated Snare",          1,  9, 1, 95.0f, 100.0f,  0.4f, 5.0f, 70.0f, 80.0f, 10000.0f, 180.0f, 60.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.5f, noDuck, -1, fxOff),
    program ("Tight Drum Ambience",      1,  4, 1, 100.0f, 75.0f,  0.5f, 3.0f, 75.0f, 45.0f, 11000.0f, 100.0f, 45.0f, 50.0f, 50.0f, 0,  0.0f, 100.0f, 0.2f, noDuck, -1, fxOff),
    program ("Concrete Drum Slap",       1,  5, 1, 100.0f, 80.0f,  0.6f, 2.0f, 80.0f, 45.0f,  9500.0f, 120.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 100.0f, 0.2f, noDuck, -1, fxOff),
    program ("Punchy Drum Space",        1, 16, 1, 100.0f, 85.0f,  1.2f, 6.0f, 60.0f, 65.0f, 10000.0f,  90.0f, 60.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.4f, noDuck, -1, fxOff),
    program ("Warm Tom Room",            1,  8, 1, 100.0f, 85.0f,  1.1f, 6.0f, 65.0f, 65.0f,  7000.0f,  60.0f, 50.0f, 50.0f, 50.0f, 3, 20.0f, 105.0f, 0.4f, noDuck, -1, fxOff),
    program ("Percussion Stage",         1,  4, 2, 95.0f, 95.0f,  1.6f, 12.0f, 60.0f, 70.0f, 11500.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 125.0f, 0.6f, noDuck, -1, fxOff),
    program ("Lo-Fi Drum Room",          1,  8, 2, 100.0f, 85.0f,  0.9f, 5.0f, 70.0f, 55.0f,  4500.0f, 200.0f, 50.0f, 50.0f, 50.0f, 5, 45.0f,  80.0f, 0.8f, noDuck, -1, fxOff),
    program ("Arena Drum Hall",          1, 11, 2, 95.0f, 100.0f,  3.2f, 20.0f, 50.0f, 80.0f,  9000.0f, 100.0f, 50.0f, 55.0f, 50.0f, 0,  0.0f, 130.0f, 0.8f, noDuck, -1, fxOff),
    program ("Clean Guitar Spring",      2,  7, 2, 90.0f, 100.0f,  1.7f, 10.0f, 40.0f, 80.0f,  6500.0f, 150.0f, 50.0f, 50.0f, 50.0f, 2, 20.0f, 100.0f, 0.8f, noDuck, -1, fxOff),
    program ("Surf Spring",              2,  7, 1, 85.0f, 100.0f,  1.0f, 0.0f, 35.0f, 90.0f,  8500.0f, 200.0f, 65.0f, 50.0f, 50.0f, 0,  0.0f,  95.0f, 1.0f, noDuck, -1, fxOff),
    program ("Acoustic Guitar Room",     2,  6, 2, 95.0f, 95.0f,  1.3f, 10.0f, 60.0f, 70.0f, 11000.0f, 120.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.5f, noDuck, -1, fxOff),
    program ("Fingerstyle Hall",         2, 19, 1, 92.0f, 100.0f,  2.4f, 25.0f, 45.0f, 80.0f,  9000.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.8f, noDuck, -1, fxOff),
    program ("Electric Guitar Plate",    2,  9, 2, 90.0f, 100.0f,  1.8f, 15.0f, 45.0f, 80.0f,  8000.0f, 200.0f, 50.0f, 50.0f, 50.0f, 4, 25.0f, 105.0f, 0.7f, noDuck, -1, fxOff),
    program ("Ambient Guitar Wash",      2,  0, 1, 75.0f, 100.0f,  6.5f, 60.0f, 30.0f, 95.0f,  7500.0f, 220.0f, 60.0f, 55.0f, 50.0f, 0,  0.0f, 140.0f, 1.4f, noDuck, -1, fxOff),
    program ("Ducked Solo Hall",         2,  3, 1, 90.0f, 100.0f,  3.0f, 40.0f, 40.0f, 85.0f,  8000.0f, 200.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 1.0f, Ducker { 55.0f, -22.0f, 15.0f, 400.0f }, -1, fxOff),
    program ("Vibe Guitar Hall",         2, 11, 2, 88.0f, 100.0f,  3.0f, 25.0f, 40.0f, 85.0f,  8000.0f, 180.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 1.0f, noDuck, -1, fxOn (9, 3, 9, 0, 45.0f, 40.0f, 45.0f, 50.0f, 55.0f, 0, 0, 0, 0)),
    program ("Dreamy Guitar Swirl",      2,  3, 2, 80.0f, 100.0f,  4.5f, 35.0f, 35.0f, 90.0f,  7500.0f, 200.0f, 60.0f, 60.0f, 50.0f, 0,  0.0f, 135.0f, 1.2f, noDuck, -1, fxOn (8, 1, 12, 17, 50.0f, 30.0f, 50.0f, 60.0f, 55.0f, 0, 0, 0, 0)),
    program ("Bass Ambience",            2,  6, 1, 100.0f, 70.0f,  0.5f, 4.0f, 70.0f, 45.0f,  5000.0f, 250.0f, 45.0f, 50.0f, 50.0f, 0,  0.0f,  70.0f, 0.3f, noDuck, -1, fxOff),
    program ("Dub Spring",               2,  7, 3, 82.0f, 100.0f,  3.5f, 30.0f, 30.0f, 90.0f,  4500.0f, 180.0f, 60.0f, 50.0f, 50.0f, 3, 35.0f, 110.0f, 1.3f, noDuck, -1, fxOff),
    program ("Grand Piano Hall",         3, 19, 1, 90.0f, 100.0f,  2.8f, 25.0f, 45.0f, 85.0f,  9500.0f,  80.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 0.8f, noDuck, -1, fxOff),
    program ("Piano Room",               3, 11, 1, 95.0f, 90.0f,  1.2f, 10.0f, 60.0f, 65.0f, 10000.0f,  80.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.5f, noDuck, -1, fxOff),
    program ("Felt Piano Chamber",       3,  6, 3, 92.0f, 100.0f,  2.2f, 15.0f, 50.0f, 75.0f,  6000.0f, 100.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.7f, noDuck, -1, fxOff),
    program ("Ballad Piano Plate",       3,  9, 2, 88.0f, 100.0f,  2.6f, 30.0f, 40.0f, 85.0f,  8500.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.9f, noDuck, -1, fxOff),
    program ("Chorus EP Plate",          3,  9, 2, 88.0f, 100.0f,  2.0f, 20.0f, 40.0f, 80.0f,  8000.0f, 180.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.8f, noDuck, -1, fxOn (8, 0, 11, 0, 45.0f, 25.0f, 45.0f, 50.0f, 60.0f, 0, 0, 0, 0)),
    program ("Organ Church",             3,  1, 3, 80.0f, 100.0f,  6.0f, 30.0f, 40.0f, 90.0f,  7000.0f,  60.0f, 50.0f, 50.0f, 55.0f, 0,  0.0f, 130.0f, 1.2f, noDuck, -1, fxOff),
    program ("Soft Keys Ambience",       3,  2, 1, 92.0f, 95.0f,  1.8f, 15.0f, 50.0f, 70.0f,  8000.0f, 120.0f, 45.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.6f, noDuck, -1, fxOff),
    program ("Piano Sparkle",            3, 16, 2, 88.0f, 100.0f,  3.5f, 25.0f, 40.0f, 85.0f, 12000.0f, 150.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 1.0f, noDuck, -1, fxOff),
    program ("Vintage Keys Spring",      3,  7, 2, 90.0f, 100.0f,  1.5f, 10.0f, 40.0f, 80.0f,  6000.0f, 150.0f, 50.0f, 50.0f, 50.0f, 3, 25.0f, 100.0f, 0.8f, noDuck, -1, fxOff),
    program ("Cinematic Piano Hall",     3, 17, 2, 80.0f, 100.0f,  5.5f, 40.0f, 35.0f, 90.0f,  8000.0f, 100.0f, 50.0f, 55.0f, 50.0f, 0,  0.0f, 135.0f, 1.2f, noDuck, -1, fxOn (4, 2, 13, 0, 40.0f, 45.0f, 45.0f, 45.0f, 55.0f, 0, 0, 0, 0)),
    program ("Bell Keys",                3,  9, 2, 85.0f, 100.0f,  2.8f, 20.0f, 40.0f, 85.0f, 10000.0f, 200.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 1.0f, noDuck, -1, fxOn (5, 0, 12, 17, 35.0f, 40.0f, 62.5f, 40.0f, 70.0f, 0, 1, 0, 0)),
    program ("Scoring Stage",            4, 11, 2, 92.0f, 100.0f,  2.2f, 20.0f, 55.0f, 75.0f, 10000.0f,  60.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 125.0f, 0.7f, noDuck, -1, fxOff),
    program ("Concert Hall",             4, 17, 2, 88.0f, 100.0f,  3.0f, 28.0f, 45.0f, 85.0f,  8500.0f,  60.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 125.0f, 0.9f, noDuck, -1, fxOff),
    program ("String Section Hall",      4, 19, 1, 88.0f, 100.0f,  2.8f, 30.0f, 40.0f, 85.0f,  8500.0f,  80.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 125.0f, 0.9f, noDuck, -1, fxOff),
    program ("Solo Strings Chamber",     4,  6, 3, 92.0f, 100.0f,  2.0f, 15.0f, 55.0f, 75.0f,  8000.0f, 100.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.6f, noDuck, -1, fxOff),
    program ("Choir Cathedral",          4,  1, 2, 78.0f, 100.0f,  5.5f, 35.0f, 35.0f, 90.0f,  7800.0f, 100.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 130.0f, 1.3f, noDuck, -1, fxOff),
    program ("Ensemble Strings",         4, 19, 3, 85.0f, 100.0f,  3.5f, 30.0f, 40.0f, 88.0f,  8500.0f,  80.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 130.0f, 1.0f, noDuck, -1, fxOn (8, 1, 12, 17, 40.0f, 25.0f, 50.0f, 55.0f, 55.0f, 0, 0, 2, 0)),
    program ("Brass Stage",              4,  4, 2, 92.0f, 100.0f,  2.0f, 20.0f, 55.0f, 75.0f,  9000.0f,  80.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 0.7f, noDuck, -1, fxOff),
    program ("Woodwind Room",            4, 11, 1, 95.0f, 90.0f,  1.3f, 12.0f, 60.0f, 65.0f, 10000.0f, 120.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.5f, noDuck, -1, fxOff),
    program ("Epic Film Hall",           4, 11, 3, 80.0f, 100.0f,  5.0f, 35.0f, 40.0f, 90.0f,  7500.0f,  60.0f, 50.0f, 55.0f, 50.0f, 0,  0.0f, 140.0f, 1.2f, noDuck, -1, fxOff),
    program ("Harp & Pizzicato",         4,  9, 2, 90.0f, 100.0f,  2.4f, 20.0f, 45.0f, 85.0f, 10500.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 0.8f, noDuck, -1, fxOff),
    program ("Choir Bloom",              4,  2, 3, 78.0f, 100.0f,  5.5f, 40.0f, 30.0f, 92.0f,  8000.0f, 150.0f, 55.0f, 55.0f, 55.0f, 0,  0.0f, 135.0f, 1.3f, noDuck, -1, fxOff),
    program ("Lush Pad Hall",            5,  0, 1, 75.0f, 100.0f,  6.0f, 40.0f, 30.0f, 95.0f,  8000.0f, 150.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 140.0f, 1.4f, noDuck, -1, fxOff),
    program ("Synth Lead Plate",         5,  9, 2, 88.0f, 100.0f,  2.2f, 30.0f, 40.0f, 85.0f,  9000.0f, 200.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.9f, Ducker { 40.0f, -24.0f, 12.0f, 250.0f }, -1, fxOff),
    program ("80s Chorus Hall",          5,  3, 1, 85.0f, 100.0f,  3.2f, 30.0f, 40.0f, 85.0f,  8000.0f, 180.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 125.0f, 1.0f, noDuck, -1, fxOn (8, 2, 11, 0, 55.0f, 20.0f, 50.0f, 65.0f, 60.0f, 0, 0, 0, 0)),
    program ("Arp Space",                5,  4, 2, 90.7f, 100.0f, 1.75f, 40.0f, 50.0f, 80.0f,  8000.0f, 250.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 100.0f, 0.9f, Ducker { 30.0f, -24.0f, 10.0f, 200.0f }, 2, fxOff),
    program ("Synth Pluck Room",         5,  6, 2, 92.0f, 95.0f,  1.4f, 15.0f, 60.0f, 70.0f, 10000.0f, 180.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.6f, noDuck, -1, fxOff),
    program ("Shimmer Pad",              5, 18, 3, 70.0f, 100.0f,  9.0f, 40.0f, 20.0f, 95.0f, 10000.0f, 200.0f, 50.0f, 60.0f, 50.0f, 0,  0.0f, 140.0f, 1.6f, noDuck, -1, fxOff),
    program ("Evolving Pad",             5, 14, 2, 72.0f, 100.0f,  9.0f, 30.0f, 25.0f, 95.0f,  8000.0f, 150.0f, 60.0f, 60.0f, 50.0f, 0,  0.0f, 140.0f, 1.5f, noDuck, -1, fxOff),
    program ("Prism Pad",                5, 12, 1, 75.0f, 100.0f,  6.0f, 25.0f, 25.0f, 95.0f,  9000.0f, 150.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 135.0f, 1.4f, noDuck, -1, fxOff),
    program ("Sub Octave Lead",          5,  4, 2, 85.0f, 100.0f,  2.5f, 25.0f, 40.0f, 85.0f,  8000.0f, 120.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.9f, noDuck, -1, fxOn (5, 0, 12, 17, 45.0f, 45.0f, 25.0f, 40.0f, 50.0f, 1, 0, 0, 0)),
    program ("Supersaw Hall",            5, 10, 2, 82.0f, 100.0f,  4.0f, 30.0f, 35.0f, 90.0f,  9000.0f, 180.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 140.0f, 1.2f, noDuck, -1, fxOff),
    program ("Endless Phaser Pad",       5, 17, 3, 72.0f, 100.0f, 10.0f, 35.0f, 25.0f, 95.0f,  7500.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 140.0f, 1.6f, noDuck, -1, fxOn (9, 1, 15, 0, 55.0f, 55.0f, 50.0f, 60.0f, 55.0f, 0, 0, 0, 0)),
    program ("Small Room",               6, 11, 1, 100.0f, 80.0f,  0.6f, 3.0f, 75.0f, 50.0f, 10000.0f, 120.0f, 45.0f, 50.0f, 50.0f, 0,  0.0f, 100.0f, 0.3f, noDuck, -1, fxOff),
    program ("Medium Room",              6,  6, 2, 100.0f, 85.0f,  1.0f, 8.0f, 70.0f, 60.0f,  9500.0f, 100.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.4f, noDuck, -1, fxOff),
    program ("Live Room",                6,  4, 1, 100.0f, 85.0f,  1.0f, 6.0f, 70.0f, 60.0f, 11000.0f,  90.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.4f, noDuck, -1, fxOff),
    program ("Warm Wood Room",           6,  6, 2, 100.0f, 85.0f,  1.1f, 8.0f, 65.0f, 60.0f,  6500.0f,  90.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.5f, noDuck, -1, fxOff),
    program ("Stone Room",               6,  8, 1, 100.0f, 90.0f,  1.5f, 10.0f, 65.0f, 65.0f,  6000.0f,  90.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.5f, noDuck, -1, fxOff),
    program ("Concrete Room",            6,  5, 1, 100.0f, 85.0f,  1.0f, 5.0f, 75.0f, 55.0f,  9000.0f, 120.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 105.0f, 0.4f, noDuck, -1, fxOff),
    program ("Studio Booth",             6,  6, 1, 100.0f, 70.0f, 0.35f, 2.0f, 80.0f, 40.0f, 10000.0f, 150.0f, 45.0f, 50.0f, 50.0f, 0,  0.0f,  95.0f, 0.2f, noDuck, -1, fxOff),
    program ("Mix Glue Ambience",        6, 11, 1, 100.0f, 55.0f,  0.8f, 8.0f, 60.0f, 50.0f,  9000.0f, 200.0f, 50.0f, 50.0f, 50.0f, 1, 20.0f, 120.0f, 0.3f, noDuck, -1, fxOff),
    program ("Bright Atrium",            6,  5, 2, 95.0f, 100.0f,  2.0f, 15.0f, 60.0f, 75.0f, 13000.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 125.0f, 0.7f, noDuck, -1, fxOff),
    program ("Tiled Bathroom",           6, 11, 1, 100.0f, 95.0f,  1.3f, 3.0f, 80.0f, 70.0f, 12000.0f, 200.0f, 60.0f, 50.0f, 50.0f, 0,  0.0f, 100.0f, 0.5f, noDuck, -1, fxOff),
    program ("Vesmer Spiral Room",       6, 10, 1, 95.0f, 95.0f,  1.5f, 10.0f, 60.0f, 70.0f,  9500.0f, 120.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 125.0f, 0.6f, noDuck, -1, fxOff),
    program ("Small Hall",               7,  9, 3, 92.0f, 100.0f,  1.6f, 15.0f, 55.0f, 75.0f,  9000.0f, 120.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.7f, noDuck, -1, fxOff),
    program ("Medium Hall",              7, 11, 2, 90.0f, 100.0f,  2.4f, 22.0f, 50.0f, 80.0f,  8500.0f, 100.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 0.8f, noDuck, -1, fxOff),
    program ("Large Hall",               7, 17, 2, 85.0f, 100.0f,  4.0f, 35.0f, 40.0f, 90.0f,  8000.0f,  80.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 130.0f, 1.1f, noDuck, -1, fxOff),
    program ("Bright Hall",              7,  4, 2, 88.0f, 100.0f,  2.8f, 25.0f, 45.0f, 85.0f, 13000.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 125.0f, 0.9f, noDuck, -1, fxOff),
    program ("Dark Hall",                7,  3, 3, 88.0f, 100.0f,  3.5f, 30.0f, 40.0f, 88.0f,  4500.0f, 100.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 1.1f, noDuck, -1, fxOff),
    program ("Smooth Hall",              7, 19, 1, 88.0f, 100.0f,  3.0f, 28.0f, 40.0f, 88.0f,  8000.0f, 100.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 125.0f, 0.9f, noDuck, -1, fxOff),
    program ("Small Chapel",             7,  1, 1, 85.0f, 100.0f,  2.8f, 20.0f, 50.0f, 80.0f,  7500.0f, 100.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.9f, noDuck, -1, fxOff),
    program ("Cathedral",                7,  1, 3, 78.0f, 100.0f,  8.0f, 45.0f, 35.0f, 92.0f,  7000.0f,  80.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 135.0f, 1.4f, noDuck, -1, fxOff),
    program ("Basilica",                 7, 11, 3, 78.0f, 100.0f,  7.0f, 45.0f, 35.0f, 92.0f,  6800.0f,  80.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 135.0f, 1.4f, noDuck, -1, fxOff),
    program ("Arena",                    7,  5, 3, 82.0f, 100.0f,  4.5f, 50.0f, 45.0f, 88.0f,  8000.0f, 100.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 140.0f, 1.1f, noDuck, -1, fxOff),
    program ("Vesmer Chorus Hall",       7,  9, 3, 86.0f, 100.0f,  3.0f, 25.0f, 45.0f, 85.0f,  8500.0f, 150.0f, 50.0f, 50.0f, 55.0f, 0,  0.0f, 125.0f, 1.0f, noDuck, -1, fxOn (8, 0, 12, 17, 45.0f, 25.0f, 50.0f, 55.0f, 55.0f, 0, 0, 0, 0)),
    program ("Classic Plate",            8,  9, 2, 88.0f, 100.0f,  2.2f, 15.0f, 40.0f, 85.0f,  9000.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.8f, noDuck, -1, fxOff),
    program ("Bright Plate",             8,  9, 2, 88.0f, 100.0f,  1.8f, 10.0f, 40.0f, 85.0f, 14000.0f, 250.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.8f, noDuck, -1, fxOff),
    program ("Dark Plate",               8,  9, 2, 88.0f, 100.0f,  2.6f, 15.0f, 40.0f, 85.0f,  4500.0f, 120.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 110.0f, 0.9f, noDuck, -1, fxOff),
    program ("Short Plate",              8,  9, 2, 92.0f, 100.0f,  0.9f, 5.0f, 50.0f, 75.0f, 10000.0f, 180.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 105.0f, 0.5f, noDuck, -1, fxOff),
    program ("Long Plate",               8,  9, 2, 85.0f, 100.0f,  4.8f, 20.0f, 35.0f, 90.0f,  8500.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 1.1f, noDuck, -1, fxOff),
    program ("Tube Plate",               8,  9, 2, 88.0f, 100.0f,  2.4f, 15.0f, 40.0f, 85.0f,  7500.0f, 150.0f, 50.0f, 50.0f, 50.0f, 2, 40.0f, 110.0f, 0.6f, noDuck, -1, fxOff),
    program ("Vintage Spring",           8,  7, 2, 88.0f, 100.0f,  1.8f, 10.0f, 35.0f, 85.0f,  6000.0f, 180.0f, 50.0f, 50.0f, 50.0f, 2, 30.0f, 100.0f, 0.9f, noDuck, -1, fxOff),
    program ("Bright Spring",            8,  7, 1, 88.0f, 100.0f,  1.0f, 5.0f, 35.0f, 85.0f, 10000.0f, 250.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 100.0f, 0.8f, noDuck, -1, fxOff),
    program ("Dark Spring Coil",         8,  7, 3, 85.0f, 100.0f,  3.2f, 15.0f, 30.0f, 90.0f,  3500.0f, 120.0f, 50.0f, 50.0f, 50.0f, 4, 35.0f, 105.0f, 1.1f, noDuck, -1, fxOff),
    program ("Modulated Plate",          8,  0, 1, 86.0f, 100.0f,  3.0f, 15.0f, 40.0f, 85.0f,  9000.0f, 150.0f, 65.0f, 60.0f, 50.0f, 0,  0.0f, 125.0f, 0.9f, noDuck, -1, fxOff),
    program ("Gated Plate",              8,  9, 1, 92.0f, 100.0f, 0.45f, 3.0f, 60.0f, 85.0f, 10000.0f, 150.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 115.0f, 0.6f, noDuck, -1, fxOff),
    program ("Endless Cloud",            9, 18, 2, 70.0f, 100.0f, 20.0f, 40.0f, 15.0f, 98.0f,  8000.0f, 150.0f, 55.0f, 55.0f, 50.0f, 0,  0.0f, 145.0f, 1.8f, noDuck, -1, fxOff),
    program ("Deep Space",               9, 10, 3, 70.0f, 100.0f, 15.0f, 60.0f, 20.0f, 95.0f,  6500.0f, 100.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 150.0f, 1.6f, noDuck, -1, fxOff),
    program ("Glacier",                  9, 17, 3, 70.0f, 100.0f, 20.0f, 50.0f, 20.0f, 95.0f,  7000.0f, 120.0f, 45.0f, 50.0f, 50.0f, 0,  0.0f, 150.0f, 1.8f, noDuck, -1, fxOff),
    program ("Black Hole",               9, 13, 2, 72.0f, 100.0f,  5.0f, 30.0f, 25.0f, 95.0f,  6000.0f, 120.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 140.0f, 1.6f, noDuck, -1, fxOff),
    program ("Drone in A",               9, 21, 3, 65.0f, 100.0f, 16.0f, 20.0f, 15.0f, 98.0f,  5200.0f, 100.0f, 33.3f, 50.0f, 50.0f, 0,  0.0f, 140.0f, 1.6f, noDuck, -1, fxOff),
    program ("Fjord",                    9, 21, 1, 70.0f, 100.0f, 12.0f, 30.0f, 20.0f, 95.0f,  6800.0f, 100.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 140.0f, 1.5f, noDuck, -1, fxOff),
    program ("Ocean Tides",              9, 14, 3, 72.0f, 100.0f, 11.0f, 35.0f, 20.0f, 95.0f,  7000.0f, 120.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 150.0f, 1.5f, noDuck, -1, fxOff),
    program ("Sunrise",                  9, 12, 2, 72.0f, 100.0f,  7.5f, 30.0f, 20.0f, 95.0f,  8500.0f, 150.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 140.0f, 1.5f, noDuck, -1, fxOff),
    program ("Cavern",                   9,  8, 3, 75.0f, 100.0f, 10.0f, 40.0f, 35.0f, 92.0f,  5000.0f,  60.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 135.0f, 1.4f, noDuck, -1, fxOff),
    program ("Vesmer Shimmer",           9, 18, 3, 70.0f, 100.0f,  9.5f, 45.0f, 15.0f, 98.0f, 11000.0f, 250.0f, 55.0f, 60.0f, 50.0f, 0,  0.0f, 150.0f, 1.7f, noDuck, -1, fxOff),
    program ("Vesmer Marble Dome",       9,  1, 3, 75.0f, 100.0f, 12.0f, 50.0f, 35.0f, 92.0f,  7500.0f,  80.0f, 50.0f, 50.0f, 55.0f, 0,  0.0f, 140.0f, 1.5f, noDuck, -1, fxOff),
    program ("Ring Mod Bloom",          10, 15, 2, 75.6f, 100.0f,  4.5f, 10.0f, 30.0f, 90.0f,  9000.0f, 200.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 107.7f, 2.4f, noDuck, -1, fxOn (5, 0, 12, 17, 65.0f, 60.0f, 50.0f, 55.0f, 55.0f, 0, 4, 0, 0)),
    program ("Mirror Cloud",            10, 15, 3, 75.0f, 100.0f,  7.0f, 20.0f, 20.0f, 95.0f,  8500.0f, 150.0f, 55.0f, 55.0f, 50.0f, 0,  0.0f, 140.0f, 1.5f, noDuck, -1, fxOff),
    program ("Stepped Decay",           10, 20, 1, 80.0f, 100.0f,  5.0f, 15.0f, 30.0f, 90.0f,  7400.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 1.2f, noDuck, -1, fxOff),
    program ("Left-Right Exchange",     10, 20, 2, 80.0f, 100.0f,  7.0f, 15.0f, 30.0f, 90.0f,  8000.0f, 150.0f, 55.0f, 50.0f, 50.0f, 0,  0.0f, 150.0f, 1.2f, noDuck, -1, fxOff),
    program ("Pumping Hall",            10, 11, 2, 82.0f, 100.0f,  3.5f, 20.0f, 40.0f, 88.0f,  9000.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 130.0f, 1.2f, Ducker { 45.0f, -22.0f, 14.0f, 180.0f }, -1, fxOn (3, 0, 6, 6, 70.0f, 50.0f, 50.0f, 30.0f, 50.0f, 0, 0, 0, 0)),
    program ("Sweeping Filter Hall",    10, 17, 2, 80.0f, 100.0f,  4.0f, 25.0f, 35.0f, 90.0f,  9000.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 130.0f, 1.4f, noDuck, -1, fxOn (4, 0, 13, 0, 60.0f, 55.0f, 50.0f, 55.0f, 60.0f, 0, 0, 0, 0)),
    program ("3D Orbit",                10,  0, 1, 80.0f, 100.0f,  3.5f, 25.0f, 35.0f, 90.0f,  9000.0f, 150.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 1.2f, noDuck, -1, fxOn (10, 0, 13, 0, 70.0f, 40.0f, 50.0f, 70.0f, 55.0f, 0, 0, 0, 0)),
    program ("Ping-Pong Hall",          10, 11, 2, 82.0f, 100.0f,  3.0f, 30.0f, 40.0f, 88.0f,  8500.0f, 180.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 130.0f, 1.2f, noDuck, -1, fxOn (0, 0, 4, 17, 50.0f, 55.0f, 50.0f, 30.0f, 55.0f, 0, 0, 0, 0)),
    program ("Ghost Choir",             10,  1, 2, 75.0f, 100.0f,  6.0f, 40.0f, 30.0f, 92.0f,  7500.0f, 200.0f, 55.0f, 55.0f, 50.0f, 0,  0.0f, 135.0f, 1.5f, noDuck, -1, fxOn (6, 0, 12, 17, 60.0f, 50.0f, 50.0f, 50.0f, 50.0f, 0, 0, 0, 0)),
    program ("Endless Jet Plate",       10,  9, 2, 82.0f, 100.0f,  3.0f, 15.0f, 40.0f, 88.0f, 10000.0f, 200.0f, 50.0f, 50.0f, 50.0f, 0,  0.0f, 120.0f, 1.2f, noDuck, -1, fxOn (7, 1, 15, 0, 55.0f, 60.0f, 50.0f, 55.0f, 55.0f, 0, 0, 0, 0)),
    program ("Lo-Fi Radio",             10,  8, 2, 85.0f, 100.0f,  1.5f, 10.0f, 55.0f, 75.0f,  3500.0f, 400.0f, 50.0f, 50.0f, 50.0f, 5, 55.0f,  60.0f, 1.5f, noDuck, -1, fxOn (8, 3, 11, 15, 50.0f, 20.0f, 45.0f, 50.0f, 35.0f, 0, 0, 0, 0)),
} };

//==============================================================================
namespace
{
// True when the padlock of the group is closed and its parameters must keep their values. A null
// array means that there are no padlocks, so nothing is held back.
bool isClosed (const std::atomic<bool>* padlocks, PadlockGroup group) noexcept
{
    // The null test has to come first, since the array is indexed right after it. A non-null
    // pointer must lead to an array with an entry for each padlock group, as ScratchParameters has
    // with its numPadlockGroups entries.
    return padlocks != nullptr && padlocks[padlockIndex (group)].load();
}

// Writes one parameter in its own units (Hz, ms, a choice index, 0 or 1 for a switch) and tells
// the host. It does not look at padlocks; callers check them first or write parameters that have
// none.
void setPlainValue (juce::AudioProcessorValueTreeState& apvts, const juce::String& parameterId, float plainValue)
{
    // An id that the layout does not have is passed over without a message, so a misspelt id shows
    // up only as a value that never changes. The conversion is needed because
    // setValueNotifyingHost takes a normalised 0 to 1 value: a plain 9000 for "lpHz" has to be
    // mapped through the parameter's range first.
    if (auto* parameter = apvts.getParameter (parameterId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Reads a parameter's current value in its own units, the counterpart of setPlainValue. A value
// set just before is already visible here, which the decay conversion in applyFactoryProgram
// depends on.
float rawValue (juce::AudioProcessorValueTreeState& apvts, const char* parameterId, float fallback)
{
    // The tree hands out a pointer to an atomic float that follows the parameter, or null when the
    // id is unknown.
    if (auto* value = apvts.getRawParameterValue (parameterId))
        return value->load();
    // Reached only for an unknown id, so the caller's fallback should be a valid value of the
    // parameter.
    return fallback;
}

// Writes all settings of one FX slot, 0 for the first and 1 for the second, or none of them when
// the slot's padlock is closed. Both the common settings and the style parameters of the slot are
// covered.
void applyFxSlot (juce::AudioProcessorValueTreeState& apvts, const std::atomic<bool>* padlocks,
                  const FxSlotSettings& fx, int slot)
{
    // The slot has a single padlock for all its parameters, unlike the main section, where groups
    // are checked parameter by parameter.
    const auto group = slot == 0 ? PadlockGroup::fxSlot1 : PadlockGroup::fxSlot2;
    // Checked once up front, so the setPlainValue calls below can go without a check of their own
    // and the slot is taken over as a whole.
    if (isClosed (padlocks, group))
        return;

    // The ids of the two slots differ only in this prefix: "Depth" becomes "fxDepth" for slot 0
    // and "fx2Depth" for slot 1. padlockGroupOfParameter sorts the ids into slots by the same two
    // prefixes.
    const juce::String prefix = slot == 0 ? "fx" : "fx2";
    // Joins prefix and suffix into the full id. The suffixes below must match the ids of the
    // parameter layout exactly, because setPlainValue ignores an id it cannot find.
    const auto set = [&] (const char* suffix, float value) { setPlainValue (apvts, prefix + suffix, value); };

    // A slot that is off still gets every value below. That resets it to the slot defaults of
    // fxOff, so switching the slot on by hand after such a program does not bring back the sound
    // of the program before.
    set ("Enabled", fx.enabled ? 1.0f : 0.0f);
    // The type is written for an off slot too (8 in fxOff), which is why the style loop below has
    // to test the enabled flag as well as the type.
    set ("Type", static_cast<float> (fx.type));
    set ("LfoSync", fx.lfoSync ? 1.0f : 0.0f);
    set ("LfoDiv", static_cast<float> (fx.lfoDiv));
    set ("LfoWave", static_cast<float> (fx.lfoWave));
    set ("Depth", fx.depth);
    set ("Feedback", fx.feedback);
    set ("Tune", fx.tune);
    set ("Mod", fx.mod);
    set ("Tone", fx.tone);
    // Target is a choice of three, and the clamp keeps a number outside 0 to 2 from reaching the
    // parameter: 5 would be written as 2, -1 as 0.
    set ("Target", static_cast<float> (std::clamp (fx.target, 0, 2)));
    set ("RingPitch", static_cast<float> (fx.ringPitch));
    // The same key, 9, comes from fxOn and fxOff, so each program in the table resets it unless
    // the slot is locked.
    set ("RingKey", static_cast<float> (fx.ringKey));
    set ("RingGlide", static_cast<float> (fx.ringGlide));
    set ("RingBloom", static_cast<float> (fx.ringBloom));

    // The active type's row takes the program's style; every other row goes back to its default.
    for (int row = 0; row < numFxStyleRows; ++row)
    {
        // Starting from the default matters because styles are kept per effect type in separate
        // parameters. Without it, a style chosen earlier for another type would stay stored and
        // return when the user selects that type.
        int style = defaultFxStyles[static_cast<std::size_t> (row)];
        // With the slot off no row matches, even though an off slot carries a type, and all rows
        // end up at their defaults. A type without a row in styledFxTypes matches nothing either,
        // and its style number is not used.
        if (fx.enabled && fx.type == styledFxTypes[row])
            style = fx.style < 0 ? 0 : std::min (fx.style, fxStyleCounts[row] - 1);
        // The style ids of both slots lie in one array, first all rows of slot 0, then all rows of
        // slot 1, so row 0 of the second slot is at index numFxStyleRows. The style was limited to
        // its row before: for a row with 4 styles, 7 would become 3 and -2 would become 0.
        setPlainValue (apvts, fxStyleParamIds[static_cast<std::size_t> (slot * numFxStyleRows + row)],
                       static_cast<float> (style));
    }
}
} // namespace

// Gives the padlock index that governs a parameter, or -1 when no padlock does. Ids of the main
// section are looked up in a table and FX ids are recognised by their prefix. The groups must
// agree with the ones applyFactoryProgram passes for the same ids; otherwise a padlock would hold
// a parameter in one place and not in the other.
int padlockGroupOfParameter (const juce::String& id)
{
    using G = PadlockGroup;
    // One exact parameter id with its group. Several ids may share a group, such as the five
    // algorithm parameters.
    struct Entry
    {
        // Compared as a whole and with case, so "mix" does not match a longer id that begins with
        // it.
        const char* id;
        // Turned into an index only on a match, by the same padlockIndex that isClosed uses to
        // read the array.
        G group;
    };
    // A new main parameter with a padlock needs an entry here as well as its group in
    // applyFactoryProgram. Left out, it falls through to -1 and counts as having no padlock.
    static const Entry entries[] = {
        { "algo", G::algorithm }, { "algoBank", G::algorithm }, { "algoMod1", G::algorithm },
        { "algoMod2", G::algorithm }, { "algoMod3", G::algorithm },
        { "charMode", G::characterPosition },
        { "mix", G::mixLevels }, { "dryLevel", G::mixLevels }, { "reverbLevel", G::mixLevels },
        { "decay", G::decay }, { "preDelay", G::preDelay },
        { "early", G::earlyReflections }, { "late", G::lateReflections },
        { "lpHz", G::lowPass }, { "hpHz", G::highPass },
        { "preampModel", G::preampModel }, { "preampDrive", G::preampDrive }, { "dualMono", G::dualMono },
        { "syncPreDelay", G::preDelaySync }, { "preDelayDiv", G::preDelaySync },
        { "syncDecay", G::decaySync }, { "decayDiv", G::decaySync },
        { "width", G::stereoWidth }, { "gain", G::outputGain },
        { "panX", G::pan3D }, { "panY", G::pan3D }, { "panZ", G::pan3D },
        { "panReverbOnly", G::pan3D }, { "panDryOnly", G::pan3D },
    };
    // A plain linear search is enough for so few entries. Each id occurs once, so the order of the
    // entries has no effect on the result.
    for (const auto& e : entries)
        if (id == e.id)
            return padlockIndex (e.group);

    // These two begin with "fx" but concern both slots, so they have to be taken out before the
    // prefix tests, which would otherwise give them to slot 1. Although "fxParallel" has no
    // padlock of its own, applyFactoryProgram writes it only while both slot padlocks are open.
    if (id == "fxOnly" || id == "fxParallel")
        return -1;
    // Must come before the test for "fx": "fx2Depth" begins with both prefixes and would be
    // counted as slot 1 if the order were turned round.
    if (id.startsWith ("fx2"))
        return padlockIndex (G::fxSlot2);
    // Whatever still begins with "fx" here belongs to the first slot, for example "fxDepth".
    if (id.startsWith ("fx"))
        return padlockIndex (G::fxSlot1);
    // No padlock: this is where the ducking parameters end up, in line with applyFactoryProgram,
    // which writes them without asking for a group.
    return -1;
}

// Writes one program value unless the padlock of its group is closed. The group is taken as given
// and not looked up from the id, so the caller has to pass the one padlockGroupOfParameter would
// return.
void setProgramParameterUnlessLocked (juce::AudioProcessorValueTreeState& apvts,
                                      const std::atomic<bool>* padlocks,
                                      const juce::String& parameterId,
                                      float plainValue,
                                      PadlockGroup group)
{
    // A closed padlock leaves the parameter entirely alone, so the host is not notified of a
    // change either.
    if (isClosed (padlocks, group))
        return;
    // The value is still in the parameter's own units here; setPlainValue does the mapping to 0 to
    // 1.
    setPlainValue (apvts, parameterId, plainValue);
}

// Applies a whole program to the given parameter state, group by group. Parameters behind a closed
// padlock keep their values, and so do the ones a program does not cover, such as "fxOnly". The
// same code serves ScratchParameters, which passes its own state, open padlocks and counter to
// produce the preset files, so a change to what is written here also changes the bytes of those
// files.
void applyFactoryProgram (juce::AudioProcessorValueTreeState& apvts,
                          const std::atomic<bool>* padlocks,
                          std::atomic<int>& stateChangeCounter,
                          const FactoryProgram& p)
{
    using G = PadlockGroup;
    // Carries the padlock check for each main parameter below. Code that calls setPlainValue
    // directly goes round the check, as the ducking lines and "fxParallel" do on purpose.
    const auto set = [&] (const char* id, float value, G group)
    { setProgramParameterUnlessLocked (apvts, padlocks, id, value, group); };
    // Switches are float parameters to the tree, with 1 for on and 0 for off.
    const auto onOff = [] (bool on) { return on ? 1.0f : 0.0f; };

    // Raised once per applied program and before the first parameter is written, however many
    // padlocks are closed.
    ++stateChangeCounter;

    // The table numbers the algorithms 0 to 21 in one run, while the parameters hold them as two
    // banks of 11. The clamp keeps both numbers derived from it within their ranges.
    const int a = std::clamp (p.algorithm, 0, 21);
    // The place within the bank. Algorithm 19 gives 19 % 11 = 8, algorithm 9 stays 9, and 21 gives
    // 10.
    set ("algo", static_cast<float> (a % 11), G::algorithm);
    // Off for 0 to 10 and on for 11 to 21, so 19 is stored as place 8 with the bank switch on.
    // Both parts share one padlock group; with separate ones, a single closed padlock could
    // combine the old bank with the new place and select a third algorithm.
    set ("algoBank", onOff (a >= 11), G::algorithm);
    // The three macros belong to the algorithm's padlock as well, so locking the algorithm also
    // keeps its macro settings.
    set ("algoMod1", p.macro1, G::algorithm);
    set ("algoMod2", p.macro2, G::algorithm);
    set ("algoMod3", p.macro3, G::algorithm);

    // Positions count from 1 in the table and in the parameter; the decay conversion below shifts
    // them to start from 0.
    set ("charMode", static_cast<float> (std::clamp (p.characterPosition, 1, 3)), G::characterPosition);

    // Derives one mix value from the two levels. With the dry level at full, the mix lies at or
    // below the middle and follows the reverb: "Drum Room" has dry 100 and reverb 80, giving 40.
    // With a lower dry level it lies above the middle and follows the dry level alone: 89.9 for
    // "Vesmer Hall" gives 100 - 44.95 = 55.05. Both branches meet at 50 when both levels are 100.
    // Comparing with 99.9 instead of 100 leaves room for rounding.
    const float mix = p.dryLevel >= 99.9f ? p.reverbLevel / 2.0f : 100.0f - p.dryLevel / 2.0f;
    set ("mix", mix, G::mixLevels);
    // Both levels are stored next to the mix, since the mix cannot carry them fully: for "Close
    // Vocal Ambience" (dry 95, reverb 90) it is 52.5, which says nothing about the 90.
    set ("dryLevel", p.dryLevel, G::mixLevels);
    set ("reverbLevel", p.reverbLevel, G::mixLevels);

    // The ducker has no padlock.
    setPlainValue (apvts, "ducking", p.ducking);
    // Written even when the amount is 0, so the values of the previous program do not linger in
    // the knobs.
    setPlainValue (apvts, "duckThresh", p.duckThresh);
    setPlainValue (apvts, "duckRange", p.duckRange);
    setPlainValue (apvts, "duckRelease", p.duckRelease);

    // Seconds become a knob value through the algorithm and position now in force, so a locked
    // algorithm or position keeps governing the conversion.
    const int algorithmNow = algorithmIndex (apvts);
    // Read back from the parameter and not taken from the program, since a closed padlock may have
    // kept another position. The fallback of 2 stands for the middle position.
    const int charModeNow = static_cast<int> (rawValue (apvts, "charMode", 2.0f));
    // From 1 to 3 in the parameter to 0 to 2 for the conversion: position 3 of "Vesmer Hall"
    // becomes 2.
    const int positionNow = std::clamp (charModeNow - 1, 0, 2);
    // Has to stay below the algorithm and position writes; moved above them, it would convert with
    // the settings of the previous program. With both padlocks open, "Vesmer Hall" converts 2.4
    // seconds for algorithm 9 and position index 2. With the algorithm locked to 7, the same 2.4
    // seconds are converted for 7. If the decay itself is locked, the result is dropped.
    set ("decay", decaySecondsToKnob (p.decaySeconds, algorithmNow, positionNow), G::decay);

    // A negative division means a free decay, so the sync switch goes off. Decay time and decay
    // sync have separate padlocks and can be kept independently.
    set ("syncDecay", onOff (p.decayDivision >= 0), G::decaySync);
    // A free decay leaves the stored division as it is, because -1 is not a valid choice to write.
    // The table has no synced decay, so "decayDiv" keeps its value through all of these programs.
    if (p.decayDivision >= 0)
        set ("decayDiv", static_cast<float> (p.decayDivision), G::decaySync);

    // The time is written for a synced program too: "Arp Space" stores 40 ms along with its
    // division, and those 40 ms remain in the knob when sync is switched off.
    set ("preDelay", p.preDelayMs, G::preDelay);
    set ("syncPreDelay", onOff (p.preDelayDivision >= 0), G::preDelaySync);
    // Only a synced program replaces the division. When installFactoryPresets applies the table in
    // order to one scratch state, the 2 from "Arp Space" therefore stays in the files of the
    // programs after it, while the files before it hold the division of the running instance.
    if (p.preDelayDivision >= 0)
        set ("preDelayDiv", static_cast<float> (p.preDelayDivision), G::preDelaySync);

    // Early and late levels have a padlock each, as have the two filters below, so one of a pair
    // can be kept while the other follows the program.
    set ("early", p.early, G::earlyReflections);
    set ("late", p.late, G::lateReflections);
    set ("lpHz", p.lpHz, G::lowPass);
    set ("hpHz", p.hpHz, G::highPass);

    // The three coordinates and the two switches below share one padlock, so a locked panner keeps
    // its position together with what it acts on.
    set ("panX", p.panX, G::pan3D);
    set ("panY", p.panY, G::pan3D);
    set ("panZ", p.panZ, G::pan3D);
    // Mode 1 turns on this switch, mode 2 the next one, and other modes leave both off. Writing
    // both each time ensures that a program never leaves the two on together.
    set ("panReverbOnly", onOff (p.panMode == 1), G::pan3D);
    set ("panDryOnly", onOff (p.panMode == 2), G::pan3D);

    // Limited to the six models, 0 to 5. Model and drive have separate padlocks: with the model
    // locked, "Tube Plate" still sets the drive to 40 for whichever model was kept.
    set ("preampModel", static_cast<float> (std::clamp (p.preampModel, 0, 5)), G::preampModel);
    set ("preampDrive", p.preampDrive, G::preampDrive);
    set ("width", p.width, G::stereoWidth);
    set ("gain", p.gainDb, G::outputGain);
    // Written although the table always has it off, so that a program also ends a dual mono
    // setting the user made, unless that is locked.
    set ("dualMono", onOff (p.dualMono), G::dualMono);

    // Each slot checks its own padlock inside applyFxSlot, so one may be kept while the other
    // takes the program's settings.
    applyFxSlot (apvts, padlocks, p.fx1, 0);
    applyFxSlot (apvts, padlocks, p.fx2, 1);
    // The routing affects both slots, so it changes only when neither is locked; one closed slot
    // padlock is enough to keep the current series or parallel setting. Written without this test,
    // a program could reroute a slot the user wanted to keep.
    if (! isClosed (padlocks, G::fxSlot1) && ! isClosed (padlocks, G::fxSlot2))
        setPlainValue (apvts, "fxParallel", onOff (p.fxParallel));
}
