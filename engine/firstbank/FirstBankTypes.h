#pragma once

#include "primitives/DspPrimitives.h"

#include <cmath>

// Small value types shared by the first-bank algorithms.

// A value that follows a (usually negative) step and, once it hits 0, climbs back to 8 at its own
// rate before following the step again. Used as a slowly wrapping rotation angle.
struct RampAccumulator
{
    float value = 0.0f;
    bool rising = false;

    void advance (float step, float riseStep) noexcept
    {
        if (rising)
        {
            value += riseStep;
            if (value >= 8.0f)
            {
                value = 8.0f;
                rising = false;
            }
            return;
        }

        value += step;
        if (! std::isfinite (value))
            value = 0.0f;
        if (value < 0.0f)
        {
            value = 0.0f;
            rising = true;
        }
        if (value > 8.0f)
            value = 8.0f;
    }
};

struct Quaternion
{
    float w = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Hamilton product q h.
    static Quaternion multiply (const Quaternion& q, const Quaternion& h) noexcept
    {
        return { q.w * h.w - q.x * h.x - q.y * h.y - q.z * h.z,
                 q.w * h.x + q.x * h.w + q.y * h.z - q.z * h.y,
                 q.w * h.y - q.x * h.z + q.y * h.w + q.z * h.x,
                 q.w * h.z + q.x * h.y - q.y * h.x + q.z * h.w };
    }
};

// Filters that run at one setting share its coefficients: the first works them out (only when the
// setting moved, as its own update would) and the rest take them over, so their update check
// finds nothing to do. Saves a coefficient update per filter wherever a setting moves per sample.
inline void shareOnePoleSetting (OnePoleFilter* filters, int count, float frequency, float rate) noexcept
{
    OnePoleFilter& first = filters[0];
    if (dspdetail::differs (frequency, first.lastFrequency) || dspdetail::differs (rate, first.lastSampleRate))
        first.updateCoefficient (frequency, rate);
    for (int k = 1; k < count; ++k)
    {
        filters[k].lastFrequency = first.lastFrequency;
        filters[k].lastSampleRate = first.lastSampleRate;
        filters[k].coefficient = first.coefficient;
    }
}

inline void shareBandPassSetting (StateVariableFilter& first, StateVariableFilter& second, float frequency, float q,
                                  float rate) noexcept
{
    if (dspdetail::differs (frequency, first.lastFrequency) || dspdetail::differs (q, first.lastQ)
        || dspdetail::differs (rate, first.lastSampleRate))
        first.updateCoefficients (frequency, q, rate);
    second.lastFrequency = first.lastFrequency;
    second.lastQ = first.lastQ;
    second.lastSampleRate = first.lastSampleRate;
    second.a1 = first.a1;
    second.a2 = first.a2;
    second.a3 = first.a3;
}

// What the Studio Classics random hall keeps constant over a block, worked out once per block.
struct StudioHallBlock
{
    double spinStep = 0.0;         // the modulation spin's step per sample
    float inputDepth = 0.0f;       // modulation depth of the input diffusers (grows with e squared)
    float inputGain1 = 0.0f;       // gains of the first and second input diffuser pairs
    float inputGain2 = 0.0f;
    float tapBase[12] {};          // early tap delays before modulation: left 0..5, right 6..11
    float lineDepth = 0.0f;        // modulation depth of the tank lines
    float lineBase[8] {};          // tank line delays before modulation
    float allpassGain = 0.0f;
    float dampingCoefficient = 0.0f; // the tank's damping low-pass
    float dcCoefficient = 0.0f;      // the 26 Hz low-pass whose difference blocks DC
};
