// The second bank's room and chain algorithms: the hat monotile room (image-source early taps,
// diffusers and an eight-line network), the rainbow band traps and the black-hole allpass chain.

#include "secondbank/NovaAlgorithmHelpers.h"
#include "secondbank/NovaBankEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace novaalgo;

namespace
{
struct Point
{
    double x, y;
};

Point operator- (Point a, Point b) noexcept { return { a.x - b.x, a.y - b.y }; }
Point operator+ (Point a, Point b) noexcept { return { a.x + b.x, a.y + b.y }; }
Point operator* (Point a, double s) noexcept { return { a.x * s, a.y * s }; }
// Zero when the vectors are parallel, which is how segmentHitsWall recognises a path that never
// meets its wall.
double cross (Point a, Point b) noexcept { return a.x * b.y - a.y * b.x; }
double dot (Point a, Point b) noexcept { return a.x * b.x + a.y * b.y; }
double length (Point a) noexcept { return std::sqrt (dot (a, a)); }

// The 13-sided hat (positions I and III) and the 14-sided spectre (position II), in tile units.
constexpr Point hatOutline[] = {
    { 0.0, 0.0 },       { -1.5, -0.8660254 }, { -1.0, -1.7320508 }, { 1.0, -1.7320508 },
    { 1.5, -0.8660254 }, { 3.0, -1.7320508 },  { 4.5, -0.8660254 },  { 4.0, 0.0 },
    { 3.0, 0.0 },       { 3.0, 1.7320508 },   { 1.5, 2.5980761 },   { 1.0, 1.7320508 },
    { 0.0, 1.7320508 },
};

// Neither outline repeats its first corner; setupHatEarlyTaps closes it by wrapping the index. The
// corner counts of 13 and 14 are written out there and have to match these tables.
constexpr Point spectreOutline[] = {
    { 0.0, 0.0 },                 { 1.0, 0.0 },                 { 1.5, -0.8660254 },
    { 2.3660254, -0.3660254 },    { 2.3660254, 0.6339746 },     { 3.3660254, 0.6339746 },
    { 3.8660254, 1.5 },           { 3.3660254, 2.3660254 },     { 2.3660254, 2.3660254 },
    { 1.8660254, 3.2320509 },     { 0.8660254, 3.2320509 },     { 0.3660254, 2.3660254 },
    { -0.6339746, 2.3660254 },    { -0.1339746, 1.5 },
};

// One side of the outline. The order of its ends makes no difference to the mirror or the hit
// test.
struct Wall
{
    Point a, b;
};

// Mirror image of p across the line through the wall.
Point mirrorAcross (Point p, const Wall& w) noexcept
{
    // Drops a perpendicular from p to the wall's line and goes the same distance beyond its foot.
    // For a wall along the x axis, p = (2, 3) has its foot at (2, 0) and its image at (2, -3).
    const Point d = w.b - w.a;
    const double dd = dot (d, d);
    // A wall without length has no direction to mirror across, so the point comes back unchanged
    // instead of dividing by zero.
    if (dd < 1.0e-18)
        return p;
    // The foot may lie beyond the wall's ends; whether the reflection really touches the wall is
    // left to segmentHitsWall.
    const Point foot = w.a + d * (dot (p - w.a, d) / dd);
    return foot * 2.0 - p;
}

// Where the segment from -> to crosses the wall: strictly inside the path, anywhere on the wall
// including its ends, and not parallel to it.
bool segmentHitsWall (Point from, Point to, const Wall& w, Point* hit) noexcept
{
    // Solves from + s * r = w.a + u * q with cross products. From (0, -1) to (0, 1) over a wall
    // from (-1, 0) to (1, 0), the denominator is -4 and both s and u are 0.5.
    const Point r = to - from;
    const Point q = w.b - w.a;
    const double denominator = cross (r, q);
    // The negated comparison also rejects a NaN, as does the range test below.
    if (! (std::abs (denominator) >= 1.0e-6))
        return false;
    const Point offset = w.a - from;
    const double s = cross (offset, q) / denominator;
    const double u = cross (offset, r) / denominator;
    if (! (s > 0.0 && s < 1.0 && u >= 0.0 && u <= 1.0))
        return false;
    // The crossing point is written just on a hit; on a miss the caller's point keeps its value.
    if (hit != nullptr)
        *hit = from + r * s;
    return true;
}
} // namespace

//==============================================================================
void NovaBankEngine::setupHatEarlyTaps() noexcept
{
    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    const float scale0 = params.macroScale[0];
    const float scale1 = params.macroScale[1];
    const float scale2 = params.macroScale[2];

    // Every quantised input keeps its own digits, so two different settings never share a key.
    const int64_t rateKey = static_cast<int64_t> (rate / 1000.0f);
    // Each setting gets its own decimal field. At 48 kHz in position 1 with all three scales at 1,
    // the key is 481, then 1000, 100 and 09, or 481100010009, which needs 64 bits.
    const int64_t key = ((((position + 10 * rateKey) * 10000 + static_cast<int64_t> (1000.0f * scale0)) * 1000
                          + static_cast<int64_t> (100.0f * scale1))
                         * 100)
                        + static_cast<int64_t> (9.0f * scale2);
    // With an unchanged key the tap tables from the last call stay in force, and the search over
    // wall pairs below is skipped.
    if (key == algo.hatTapKey)
        return;
    algo.hatTapKey = key;

    const bool spectre = position == 1;
    const Point* outline = spectre ? spectreOutline : hatOutline;
    const int wallCount = spectre ? 14 : 13;
    Wall walls[14];
    // The modulo joins the last corner back to the first.
    for (int k = 0; k < wallCount; ++k)
        walls[k] = { outline[k], outline[(k + 1) % wallCount] };

    const Point source = spectre ? Point { 1.9, 1.2 } : Point { 2.2, 0.35 };
    const Point ears[2] = { spectre ? Point { 0.8, 1.05 } : Point { 0.66, -0.7 },
                            spectre ? Point { 1.4, 0.95 } : Point { 1.34, -0.8 } };

    // The share of level kept per bounce, 0.8 at a macroScale[1] of 1. The limits keep a
    // reflection audible but always weaker than what hit the wall.
    const double reflection = std::clamp ((static_cast<double> (scale1) * 0.25 + 0.75) * 0.8, 0.45, 0.97);
    const double metresPerUnit = (static_cast<double> (scale0) * 0.45 + 0.55) * (position == 0 ? 1.5 : position == 1 ? 3.1 : 6.4);
    // Caps the second-order taps per ear at 26 in position 2, and otherwise at 10 to 20 as
    // macro[2] goes from 0 to 1.
    const int secondOrderLimit = position == 2 ? 26 : static_cast<int> (params.macro[2] * 10.0f + 10.0f);

    // A tap must stay inside the history line, whatever rate the block arrives at.
    const int64_t historyLimit = std::min (historyLines[0].mask, historyLines[1].mask);
    const int64_t delayLimit = std::max<int64_t> (1, std::min<int64_t> (static_cast<int64_t> (2.3 * rate), historyLimit));

    for (int ear = 0; ear < 2; ++ear)
    {
        const Point listener = ears[ear];
        // Tap delays and levels are relative to this path. The direct sound itself gets no tap.
        const double direct = length (listener - source);
        int count = 0;

        // Turns a path length in tile units into a delay in samples and a gain, and appends both
        // to this ear's tables.
        auto addTap = [&] (double pathLength, double gainFactor) noexcept
        {
            // Once the tables are full, further taps are dropped. First-order reflections are
            // added first, so they take precedence.
            if (count >= NovaAlgorithmState::maxHatTaps)
                return;
            // The extra distance over the speed of sound: 2 units at 1.5 m each are 3 m, or 8.7
            // ms, which is 419 samples at 48 kHz. The minimum of 0.05 m keeps a tap from
            // coinciding with the direct sound.
            const double seconds = std::max ((pathLength - direct) * metresPerUnit, 0.05) / 343.0;
            int64_t delay = static_cast<int64_t> (seconds * rate);
            if (delay <= 0)
                delay = 1;
            delay = std::min (delay, delayLimit);
            // The farther a path goes beyond the direct one, the quieter it is. The added metre
            // keeps the ratio mild for small rooms.
            const double spread = std::clamp ((direct * metresPerUnit + 1.0) / (pathLength * metresPerUnit + 1.0), 0.05, 1.0);
            algo.hatTapDelay[ear][count] = static_cast<int> (delay);
            algo.hatTapGain[ear][count] = static_cast<float> (gainFactor * spread);
            ++count;
        };

        for (int k = 0; k < wallCount; ++k)
        {
            // The straight line from the mirrored source to the ear is as long as the path bounced
            // off the wall, and the reflection exists if that line crosses the wall itself and not
            // just its extension.
            const Point image = mirrorAcross (source, walls[k]);
            if (segmentHitsWall (image, listener, walls[k], nullptr))
                addTap (length (listener - image), reflection);
        }

        int secondOrderFound = 0;
        // Both loops stop at the limit, so pairs found early in wall order are kept, not the
        // loudest ones.
        for (int a = 0; a < wallCount && secondOrderFound < secondOrderLimit; ++a)
        {
            for (int b = 0; b < wallCount && secondOrderFound < secondOrderLimit; ++b)
            {
                // Mirroring twice in the same wall gives back the source, which isn't a
                // reflection.
                if (a == b)
                    continue;
                const Point image1 = mirrorAcross (source, walls[a]);
                const Point image2 = mirrorAcross (image1, walls[b]);
                Point hit {};
                // Worked backwards from the ear: the last bounce must lie on wall b, and the path
                // from there towards the first image must then cross wall a. That second test
                // needs the point found by the first.
                if (! segmentHitsWall (image2, listener, walls[b], &hit))
                    continue;
                if (! segmentHitsWall (image1, hit, walls[a], nullptr))
                    continue;
                ++secondOrderFound;
                addTap (length (listener - image2), reflection * reflection * 0.92);
            }
        }

        double energy = 0.0;
        for (int j = 0; j < count; ++j)
            energy += static_cast<double> (algo.hatTapGain[ear][j]) * algo.hatTapGain[ear][j];
        if (energy > 1.0e-6)
        {
            // Brings the sum of squared gains to 0.55 squared, so the early level stays the same
            // however many taps were found. An energy of 1.21 gives a factor of 0.5. With no taps
            // or next to no energy the gains are left alone.
            const double normaliser = 0.55 / std::sqrt (energy);
            for (int j = 0; j < count; ++j)
                algo.hatTapGain[ear][j] = static_cast<float> (algo.hatTapGain[ear][j] * normaliser);
        }
        algo.hatTapCount[ear] = count;
    }
}

void NovaBankEngine::setupHatMonotileRoom() noexcept
{
    static constexpr float lineMs[8] = { 7.196f, 6.732f, 9.928f, 10.464f, 12.66f, 14.196f, 16.392f, 17.928f };
    static constexpr float sizeByPosition[3] = { 2.1f, 3.6f, 5.6f };
    static constexpr float dampingByPosition[3] = { 7800.0f, 6600.0f, 5200.0f };

    const int position = std::clamp (params.position, 0, 2);
    // Room size multiplies the line times: in position 2 at a macroScale[0] of 1 the 17.928 ms
    // line becomes about 100 ms.
    const float size = (params.macroScale[0] * 0.45f + 0.55f) * sizeByPosition[position];
    const float damping = std::max ((params.macroScale[1] * 0.4f + 0.6f) * dampingByPosition[position], 5.0f);
    const float lowCut = std::min (22.0f, 0.45f * sampleRate);
    for (int i = 0; i < 8; ++i)
        setupNovaLine (i, size * lineMs[i] * 0.001f * sampleRate, damping, lowCut);
    compensateDamping (0, 8);

    const float earlyTone = (params.macroScale[1] * 0.3f + 0.7f) * 9500.0f;
    // Filters 16 and 17 colour the left and right early taps and are separate from the loop
    // filters 0..7.
    dampingFilters[16].setCutoff (earlyTone, sampleRate);
    dampingFilters[17].setCutoff (earlyTone, sampleRate);

    // Cheap on most parameter changes that leave the geometry alone, as it returns early on an
    // unchanged key.
    setupHatEarlyTaps();
}

void NovaBankEngine::processHatMonotileRoom (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                             float* lateL, float* lateR, int n) noexcept
{
    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    const float h = std::clamp (params.macroScale[2] * 0.13f + 0.5f, 0.3f, 0.72f);
    // Diffusers: lines 0, 2 (and 4) in series on the left, 1, 3 (and 5) on the right.
    const float diffuserDelay[6] = { 0.0031f * rate, 0.00537f * rate, 0.0093f * rate, 0.0161f * rate, 0.0279f * rate, 0.0483f * rate };
    // The second pair has opposite signs on left and right, as does the third, so the two sides
    // smear the same sound differently.
    const float diffuserGain[6] = { h, h, 0.9f * h, -0.9f * h, 0.55f, -0.55f };
    const std::size_t diffusers = position == 2 ? 6 : 4;

    // Every read is far further back than a run (diffusers from 3.1 ms, loops from 15 ms, which the
    // LFO moves by at most 5.1 samples at 48 kHz), and the history holds every early tap for a
    // whole run, so each stage runs over the run before the next.
    const float swing = 5.1f * rateRatio + 1.0f;
    int longest = PowerOfTwoDelayLine::maxRun;
    for (std::size_t k = 0; k < diffusers; ++k)
        longest = std::min (longest, shortLines[k].runLimit (diffuserDelay[k]));
    for (std::size_t k = 0; k < 8; ++k)
        longest = std::min (longest, longLines[k].runLimit (delayLength[k] - swing));
    // The stored counts are bounded again by the table size before they index it.
    const int tapCount[2] = { std::min (algo.hatTapCount[0], NovaAlgorithmState::maxHatTaps),
                              std::min (algo.hatTapCount[1], NovaAlgorithmState::maxHatTaps) };
    for (int ear = 0; ear < 2; ++ear)
        for (int j = 0; j < tapCount[ear]; ++j)
            longest = std::min (longest, historyLines[static_cast<size_t> (ear)].size() - algo.hatTapDelay[ear][j]);
    // At least one sample per run, or the loop below would not advance.
    longest = std::max (longest, 1);

    for (int start = 0; start < n; start += longest)
    {
        const int count = std::min (longest, n - start);

        // Early reflections: the input written to the histories, then each image-source tap added
        // over the run, then their tone filter sample by sample.
        float early[2][PowerOfTwoDelayLine::maxRun] {};
        // Has to come before the taps, which read from these lines and add to early; that is why
        // early starts at zero.
        historyLines[0].writeRun (inL + start, count);
        historyLines[1].writeRun (inR + start, count);
        for (int ear = 0; ear < 2; ++ear)
            for (int j = 0; j < tapCount[ear]; ++j)
                historyLines[static_cast<size_t> (ear)].addTapRun (algo.hatTapDelay[ear][j], algo.hatTapGain[ear][j], count,
                                                                   early[ear]);
        float dL[PowerOfTwoDelayLine::maxRun];
        float dR[PowerOfTwoDelayLine::maxRun];
        for (int i = 0; i < count; ++i)
        {
            const float filteredL = onePoleLow (dampingFilters[16], early[0][i]);
            const float filteredR = onePoleLow (dampingFilters[17], early[1][i]);
            earlyL[start + i] = filteredL;
            earlyR[start + i] = filteredR;
            // The diffusers get the filtered reflections plus a quarter of the dry input, so the
            // late hall grows out of the early pattern.
            dL[i] = 0.25f * inL[start + i] + filteredL;
            dR[i] = 0.25f * inR[start + i] + filteredR;
        }

        // The diffusers, stage by stage.
        for (std::size_t k = 0; k < diffusers; ++k)
        {
            // Even stages work on the left and odd ones on the right, in place, so stage 2 takes
            // what stage 0 left behind.
            float* side = (k & 1) == 0 ? dL : dR;
            shortLines[k].processAllpassRun (side, diffuserDelay[k], diffuserGain[k], count, side);
        }

        // The loops' slow swing, sample by sample, then the loops over the run.
        HallRun delays;
        for (int i = 0; i < count; ++i)
        {
            // One step per sample whatever the run length, so the sweep doesn't depend on how the
            // block is cut up.
            const float w = std::sin (twoPi * advancePhase (algo.hatLfoPhase, 0.071f / rate));
            for (std::size_t k = 0; k < 8; ++k)
            {
                const float loopSwing = ((k & 1) != 0 ? w : -w) * 3.0f * rateRatio * (1.0f + 0.1f * static_cast<float> (k));
                delays.lines[k][i] = delayLength[k] + loopSwing;
            }
        }
        runHallLoops (
            0, count,
            [&] (int i, float* y) {
                float outL = networkTap (y, 0);
                float outR = networkTap (y, 1);
                // Position 1 slowly turns the stereo image between -0.15 and 0.85 radians. The
                // rotation phase advances in this position alone.
                if (position == 1)
                    rotateStereo (outL, outR, 0.5f * std::sin (twoPi * advancePhase (algo.hatRotationPhase, 0.043f / rate)) + 0.35f);
                lateL[start + i] = outL;
                lateR[start + i] = outR;

                householderReflect (y, 8);
                for (std::size_t k = 0; k < 8; ++k)
                {
                    const float injection = (k < 4 ? 0.42f : 0.3f) * ((k & 1) == 0 ? dL[i] : dR[i]);
                    y[k] = softKneeClip (y[k] * feedbackGain[k] + injection, 2.4f);
                }
            },
            &delays);
    }
}

//==============================================================================
void NovaBankEngine::setupRainbowMetamaterial() noexcept
{
    static constexpr float bandHz[6] = { 160.0f, 350.0f, 760.0f, 1650.0f, 3600.0f, 7800.0f };
    static constexpr float lineMs[8] = { 41.3f, 47.9f, 55.1f, 62.3f, 70.9f, 79.7f, 88.1f, 97.3f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    const float q = params.macroScale[1] * 1.05f + 0.75f;
    const float panDirection = position == 1 ? -1.0f : 1.0f;
    for (int j = 0; j < 6; ++j)
    {
        algo.rainbowBands.setCutoff (j, bandHz[j], q, rate);
        // Spreads the bands from 0.31 at one end to 0.69 at the other; position 1 reverses the
        // direction.
        algo.rainbowPan[j] = (static_cast<float> (j) / 5.0f - 0.5f) * 0.38f * panDirection + 0.5f;
        // In position 1 the highest band is held longest; in the others the lowest is.
        const float order = static_cast<float> (position == 1 ? j : 5 - j);
        // The longest trap is 0.3 s at a macroScale[0] of 1. The band with order 0 gets the floor
        // of 2 samples, which rainbowSample takes as no trap at all.
        algo.rainbowTrapDelay[j] = std::max (2.0f, order / 5.0f * (params.macroScale[0] * 0.3f) * rate);
        // From 11 ms for the lowest band to 37.5 ms for the highest.
        algo.rainbowTrapAllpassDelay[j] = (5.3f * static_cast<float> (j) + 11.0f) * 0.001f * rate;
    }

    const float ring = position == 2 ? 1.25f : 1.0f;
    const float stretch = params.decayAmount * 0.4f + 0.8f;
    for (int i = 0; i < 8; ++i)
        setupNovaLine (i, ring * lineMs[i] * stretch * 0.001f * rate, std::min (7200.0f, 0.45f * rate), 24.0f);
    compensateDamping (0, 8);
}

void NovaBankEngine::processRainbowMetamaterial (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                                 float* lateL, float* lateR, int n) noexcept
{
    // The traps step sample by sample; the hall's loops 0..7 keep their lengths for the block, so
    // they go as runs.
    runLoopsBySample<&NovaBankEngine::rainbowSample> (0, inL, inR, earlyL, earlyR, lateL, lateR, n);
}

// Splits the mono input into six bands, holds each in its trap and pans the results to the early
// output. They also feed the eight loops in y, either as a mixed network or, in position 2, as a
// one-way ring. On return y holds the next loop inputs.
void NovaBankEngine::rainbowSample (float inL, float inR, float* y, float& earlyL, float& earlyR, float& lateL,
                                    float& lateR) noexcept
{
    const int position = std::clamp (params.position, 0, 2);
    const float mono = 0.5f * (inL + inR);
    const float trapFeedback = std::clamp (params.macroScale[2] * 0.34f, 0.0f, 0.62f);

    // The traps' reads (lines 8..13 and their allpasses on short lines 0..5) come before any write.
    float trapRead[6];
    float trapAllpassRead[6];
    readCubicLanes<6> (longLines.data() + 8, algo.rainbowTrapDelay, trapRead);
    readCubicLanes<6> (shortLines.data(), algo.rainbowTrapAllpassDelay, trapAllpassRead);

    const float monoInput[6] = { mono, mono, mono, mono, mono, mono };
    float kBand[6];
    algo.rainbowBands.tickBand (0, 6, monoInput, kBand);

    float band[6];
    float sumL = 0.0f;
    float sumR = 0.0f;
    for (int j = 0; j < 6; ++j)
    {
        const float b = kBand[j];
        float g = b;
        // The limit of 2.5 lies just above the floor of 2 set in setupRainbowMetamaterial, so a
        // floored band passes straight through and its trap isn't written.
        if (algo.rainbowTrapDelay[j] > 2.5f)
        {
            PowerOfTwoDelayLine& trap = longLines[static_cast<size_t> (8 + j)];
            const float t = trapRead[j];
            const float ap = shortLines[static_cast<size_t> (j)].processAllpassWithRead (t, trapAllpassRead[j], 0.55f);
            // The trap feeds back through its allpass, which smears the echo a little more on each
            // pass, while the fresh band joins in unsmeared.
            trap.write (softKneeClip (ap * trapFeedback + b, 2.0f));
            g = 0.6f * t + 0.4f * ap;
        }
        band[j] = g;
        const float pan = algo.rainbowPan[j];
        // Linear panning; the factor of 1.4 gives a centred band 0.7 on each side.
        sumL += (1.0f - pan) * g * 1.4f;
        sumR += pan * g * 1.4f;
    }

    // The bands come from the mono sum, so a little of the left and right difference is added back
    // to keep some width.
    const float side = 0.3f * 0.5f * (inL - inR);
    earlyL = 0.7f * (sumL + side);
    earlyR = 0.7f * (sumR - side);

    if (position != 2)
    {
        lateL = networkTap (y, 0);
        lateR = networkTap (y, 1);
        // Follows the taps, since it mixes y in place.
        householderReflect (y, 8);
        for (int i = 0; i < 8; ++i)
        {
            const float injection = (i & 1) == 0 ? 0.3f * sumL + 0.06f * inL : 0.3f * sumR + 0.06f * inR;
            y[i] = softKneeClip (y[i] * feedbackGain[static_cast<size_t> (i)] + injection, 2.4f);
        }
        return;
    }

    // One-way ring: each line is fed from the mixed output of the line before it.
    static constexpr float ringAngle[8] = { 0.0f, 0.785f, 1.571f, 2.356f, 3.142f, 3.927f, 4.712f, 5.498f };
    float outL = 0.0f;
    float outR = 0.0f;
    float mixed[8];
    for (int i = 0; i < 8; ++i)
    {
        const float a = 0.5f * std::sin (ringAngle[i]) + 0.5f;
        outL += (1.0f - a) * y[i];
        outR += a * y[i];
        // The copy is mixed so that y can be overwritten line by line without losing a value the
        // next line needs.
        mixed[i] = y[i];
    }
    lateL = 0.6f * outL;
    lateR = 0.6f * outR;
    householderReflect (mixed, 8);
    for (int i = 0; i < 8; ++i)
    {
        const float injection = i < 6 ? 0.55f * band[i] : (i == 6 ? 0.25f * sumL : 0.25f * sumR);
        y[i] = softKneeClip (mixed[(i + 7) & 7] * feedbackGain[static_cast<size_t> (i)] + injection, 2.4f);
    }
}

//==============================================================================
void NovaBankEngine::setupAcousticBlackHole() noexcept
{
    static constexpr float firstDelayMs[3] = { 34.0f, 27.0f, 30.0f };
    static constexpr float growthByPosition[3] = { 1.25f, 1.48f, 1.36f };
    static constexpr float firstDampingHz[3] = { 9000.0f, 7000.0f, 8000.0f };

    const int position = std::clamp (params.position, 0, 2);
    const float rate = sampleRate;
    // No stage gets longer than 1.15 s, however large the growth.
    const float longest = 1.15f * rate;
    float delay = firstDelayMs[position] * 0.001f * rate;
    float damping = firstDampingHz[position];
    // Stage lengths form a geometric series. Position 1 at a macroScale[0] of 1 gives 27, 40, 59,
    // 88, 130 and 192 ms; at 0 the growth is 1 and all stages are alike.
    const float growth = (growthByPosition[position] - 1.0f) * params.macroScale[0] + 1.0f;
    // The factor by which each stage's cutoff falls: 0.8 at a macroScale[1] of 1, so 7000 Hz is
    // followed by 5600 Hz.
    const float darkening = (2.0f - params.macroScale[1]) * 0.18f + 0.62f;

    for (int i = 0; i < 6; ++i)
    {
        delayLength[static_cast<size_t> (i)] = std::min (longest, delay);
        delayLength[static_cast<size_t> (6 + i)] = std::min (longest, 1.043f * delay);
        // The ring time of a stage rises from 0.2 to 0.625 of the decay along the chain, but is
        // never under 0.12 s.
        const float t = std::max ((0.085f * static_cast<float> (i) + 0.2f) * params.decaySeconds, 0.12f);
        // Used as an allpass coefficient in blackHoleSample, so it has to stay below 1; the cap of
        // 0.9 holds even for very long decays.
        feedbackGain[static_cast<size_t> (i)] = std::min (std::pow (10.0f, -3.0f * delayLength[static_cast<size_t> (i)] / (t * rate)), 0.9f);
        feedbackGain[static_cast<size_t> (6 + i)] = std::min (std::pow (10.0f, -3.0f * delayLength[static_cast<size_t> (6 + i)] / (t * rate)), 0.9f);
        dampingFilters[static_cast<size_t> (i)].setCutoff (damping, rate);
        dampingFilters[static_cast<size_t> (6 + i)].setCutoff (0.96f * damping, rate);
        algo.blackHoleDiffuserDelay[i] = (2.7f * static_cast<float> (i) + 6.0f) * 0.001f * rate;
        // Delay and cutoff move on after use, so the first stage gets the starting values. The
        // delay keeps growing past the cap, which leaves later stages all at the cap.
        delay *= growth;
        damping *= darkening;
    }
}

void NovaBankEngine::processAcousticBlackHole (const float* inL, const float* inR, float* earlyL, float* earlyR,
                                               float* lateL, float* lateR, int n) noexcept
{
    constexpr int maxRun = PowerOfTwoDelayLine::maxRun;
    const bool swirl = params.position == 2;

    // Every allpass of the chain reads its line far further back than a run (stages from 27 ms,
    // diffusers from 6 ms; the swirl moves a stage by at most 5.1 samples at 48 kHz), so a run's 24
    // reads are taken before its first sample and its 24 writes after its last: long lines 0..5
    // left and 6..11 right, short lines likewise.
    const float swing = swirl ? 5.1f * rateRatio + 1.0f : 0.0f;
    int longest = maxRun;
    // The run is bounded by the shortest read of any of the 24 lines, taken at the swirl's nearest
    // point.
    for (std::size_t k = 0; k < 12; ++k)
        longest = std::min ({ longest, longLines[k].runLimit (delayLength[k] - swing),
                              shortLines[k].runLimit (blackHoleDiffuserDelay (k)) });

    for (int start = 0; start < n; start += longest)
    {
        const int count = std::min (longest, n - start);
        // Each line's reads for the run, which become its writes sample by sample.
        float stages[12][maxRun];
        float diffusers[12][maxRun];
        // Also moves the swirl's phase on by count samples, so it must be called exactly once per
        // run.
        readBlackHoleStages (count, stages);
        for (std::size_t k = 0; k < 12; ++k)
            shortLines[k].readCubicRun (blackHoleDiffuserDelay (k), count, diffusers[k]);

        for (int i = 0; i < count; ++i)
        {
            const int at = start + i;
            blackHoleSample (inL[at], inR[at], i, stages, diffusers, earlyL[at], earlyR[at], lateL[at], lateR[at]);
        }

        // Written once the run is finished: blackHoleSample has replaced each read in the two
        // arrays with the value its line is due.
        for (std::size_t k = 0; k < 12; ++k)
        {
            longLines[k].writeRun (stages[k], count);
            shortLines[k].writeRun (diffusers[k], count);
        }
    }
}

// The right-hand diffusers are 7% longer than the left. The run limit and the reads both get their
// delay here, so they agree.
float NovaBankEngine::blackHoleDiffuserDelay (std::size_t line) const noexcept
{
    return line < 6 ? algo.blackHoleDiffuserDelay[line] : 1.07f * algo.blackHoleDiffuserDelay[line - 6];
}

// Fills the reads of the twelve stages for one run, with fixed delays or, in position 2, with a
// delay for each sample. The lines themselves aren't changed.
void NovaBankEngine::readBlackHoleStages (int count, float (*stages)[PowerOfTwoDelayLine::maxRun]) noexcept
{
    // The swirl's LFO steps every sample, in every position.
    if (params.position != 2)
    {
        for (int i = 0; i < count; ++i)
            advancePhase (algo.blackHoleLfoPhase, 0.13f / sampleRate);
        for (std::size_t k = 0; k < 12; ++k)
            longLines[k].readCubicRun (delayLength[k], count, stages[k]);
        return;
    }

    // The swirl turns the stages' delays against each other, left longer where right is shorter.
    float delays[12][PowerOfTwoDelayLine::maxRun];
    for (int i = 0; i < count; ++i)
    {
        // One phase step per sample shared by all twelve stages, which keeps their movements
        // locked together.
        const float u = std::sin (twoPi * advancePhase (algo.blackHoleLfoPhase, 0.13f / sampleRate));
        for (std::size_t k = 0; k < 6; ++k)
        {
            // The swing grows along the chain from 0.6 samples at the first stage to 5.1 at the
            // sixth, before rateRatio.
            const float d = (0.9f * static_cast<float> (k) + 0.6f) * u * rateRatio;
            delays[k][i] = delayLength[k] + d;
            delays[6 + k][i] = delayLength[6 + k] - d;
        }
    }
    for (std::size_t k = 0; k < 12; ++k)
        longLines[k].readCubicRun (delays[k], count, stages[k]);
}

// Sends one sample of each channel through six stages, each an allpass, a low-pass and a short
// diffusing allpass. It works on the prefetched arrays and must run with i in rising order, as the
// filters and the carry hold state from the sample before.
void NovaBankEngine::blackHoleSample (float inL, float inR, int i, float (*stages)[PowerOfTwoDelayLine::maxRun],
                                      float (*diffusers)[PowerOfTwoDelayLine::maxRun], float& earlyL, float& earlyR,
                                      float& lateL, float& lateR) noexcept
{
    static constexpr float tapGain[6] = { 0.55f, 0.6f, 0.62f, 0.6f, 0.55f, 0.5f };

    const bool swirl = params.position == 2;
    // The carry limit of 0.55 keeps the loop round the whole chain well below unity.
    const float carry = std::clamp (params.macroScale[2] * 0.22f, 0.0f, 0.55f);

    float xL = carry * algo.blackHoleCarry[0] + 0.6f * inL;
    float xR = carry * algo.blackHoleCarry[1] + 0.6f * inR;
    float eL = 0.0f, eR = 0.0f, lL = 0.0f, lR = 0.0f;

    // Each allpass takes its read from the run and leaves the value its line takes in its place.
    for (std::size_t k = 0; k < 6; ++k)
    {
        float& stageL = stages[k][i];
        float& stageR = stages[6 + k][i];
        float& diffuserL = diffusers[k][i];
        float& diffuserR = diffusers[6 + k][i];
        // The low-pass sits after the allpass and not inside its loop, so darkening adds up along
        // the chain: what leaves the sixth stage has been through six filters.
        const float a = onePoleLow (dampingFilters[k], PowerOfTwoDelayLine::allpassStep (xL, stageL, feedbackGain[k], stageL));
        const float c = onePoleLow (dampingFilters[6 + k], PowerOfTwoDelayLine::allpassStep (xR, stageR, feedbackGain[6 + k], stageR));
        const float left = PowerOfTwoDelayLine::allpassStep (a, diffuserL, 0.5f, diffuserL);
        const float right = PowerOfTwoDelayLine::allpassStep (c, diffuserR, 0.5f, diffuserR);

        // The first two stages make up the early output and the other four the late one, so the
        // split follows the position in the chain.
        if (k < 2)
        {
            eL += tapGain[k] * left;
            eR += tapGain[k] * right;
        }
        else
        {
            lL += tapGain[k] * left;
            lR += tapGain[k] * right;
        }

        // With the swirl on, the channels change places after stages 1, 3 and 5, so a sound on one
        // side works its way across. The taps above are taken before the swap.
        const bool cross = swirl && (k & 1) != 0;
        xL = cross ? right : left;
        xR = cross ? left : right;
    }

    earlyL = eL * 0.664f;
    earlyR = eR * 0.664f;
    lateL = lL * 0.6225f;
    lateR = lR * 0.6225f;
    // The end of the chain returns inverted at the input of the next sample, scaled by the carry.
    // After a swirl the sides are those left by the last swap.
    algo.blackHoleCarry[0] = -xL;
    algo.blackHoleCarry[1] = -xR;
}
