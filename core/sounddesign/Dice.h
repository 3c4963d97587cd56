#pragma once

#include "presets/FactoryPrograms.h"

#include <cstdint>
#include <random>

class VesmerReverbAudioProcessor;

// The dice: one roll draws a whole new reverb (and new effects for the FX slots that are on) from
// the ranges of a short, medium or long space, leaving every padlocked group alone. Message thread
// only. A fresh engine serves each roll and is thrown away afterwards.

// Seed of a roll: the low 32 bits of the high-resolution millisecond counter.
std::uint32_t diceSeedFromClock();

// Uniform in lo..hi inclusive: multiply-shift of one engine output, redrawn when it lands in the
// biased remainder. hi < lo gives lo without drawing.
int randomIntInclusive (std::mt19937& engine, int lo, int hi);

// One engine output as a float in [0, 1) with 24 bits of resolution.
float randomUnit (std::mt19937& engine);

// A float in [lo, hi).
float randomInRange (std::mt19937& engine, float lo, float hi);

// Writes a plain value inside a change gesture, unless the group's padlock is closed or no
// parameter has that ID.
void setParameterUnlessLocked (VesmerReverbAudioProcessor& processor, const char* parameterId,
                               float value, PadlockGroup group);

// New settings for one FX slot (0 or 1) of the given type, drawn from the given ranges; every write
// goes through the slot's padlock.
void rollFxSlot (VesmerReverbAudioProcessor& processor, std::mt19937& engine, int slot, int fxType,
                 int lfoDivMin, int lfoDivMax, float depthMin, float depthMax,
                 float feedbackMin, float feedbackMax, float modMin, float modMax);
