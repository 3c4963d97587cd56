/*
 * Turns a key signal into a gliding frequency and a separate gain-like envelope value. trackPitch
 * passes each detector estimate to quantiseNote, directly or through guardOctaveJump, which sets
 * targetNote; the glide then moves glideNote there and converts it to hertz. Notes are fractional
 * semitone numbers with 69 at 440 Hz. Both setupPitchTracking and updateGlideTimes read
 * sampleRate, so it must be set first, and glide lengths are counted in calls, one per sample.
 */
#include "fx/FxSlotEngine.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <cmath>

// Pitch tracking and the bloom envelope of the FX slot: a YIN detector on the key signal, a note
// quantiser with key and scale, an octave-jump guard for the harmonic filter, and a glide.

namespace
{
constexpr std::array<float, 5> ringGlideSeconds { 0.005f, 0.03f, 0.08f, 0.2f, 0.5f };
constexpr float noteAfterClear = 45.0f; // A2, 110 Hz
constexpr float minimumConfidence = 0.8f;
constexpr int octaveConfirmations = 38;

float noteOf (float frequency) noexcept
{
    return 12.0f * std::log2 (frequency / 440.0f) + 69.0f;
}
} // namespace

bool isNoteInScale (int note, int mode, int key) noexcept
{
    // The second modulo keeps the degree in 0 to 11 when note is below key, where C++ remainders
    // are negative. Each mask has one bit per degree: note 46 in key 0 gives degree 10, which is
    // clear in 2741 but set in 1453.
    const int degree = ((note - key) % 12 + 12) % 12;
    if (mode == static_cast<int> (RingPitchMode::majorKey))
        return ((2741 >> degree) & 1) != 0;
    if (mode == static_cast<int> (RingPitchMode::minorKey))
        return ((1453 >> degree) & 1) != 0;
    return true;
}

bool isOctaveLikeJump (float x) noexcept
{
    // Frequency ratios of 2, 3 and 4 lie 12, 19.02 and 24 semitones apart. The caller passes an
    // absolute distance, so upward and downward jumps both match.
    return std::abs (x - 12.0f) < 0.8f || std::abs (x - 19.02f) < 0.8f || std::abs (x - 24.0f) < 0.8f;
}

//==============================================================================================
void FxSlotEngine::setupPitchTracking() noexcept
{
    pitchDetector.setSampleRate (sampleRate);

    const double r = sampleRate;
    bloomAttack = static_cast<float> (1.0 - std::exp (-1.0 / (0.004 * r)));
    bloomRelease = static_cast<float> (1.0 - std::exp (-1.0 / (0.15 * r)));
    // Unlike the other three, this is a per-sample multiplier rather than a smoothing fraction, so
    // it sits just below 1.
    bloomPeakDecay = static_cast<float> (std::exp (-1.0 / (2.0 * r)));
    bloomOpenSmoothing = static_cast<float> (1.0 - std::exp (-1.0 / (0.06 * r)));
}

void FxSlotEngine::clearPitchStates() noexcept
{
    pitchDetector.reset();
    lastNote = pendingNote = currentNote = targetNote = glideTarget = glideNote = noteAfterClear;
    glideRemaining = 0;
    glideStep = 0.0f;
    tuningOffset = 0.0f;
    pendingCount = 0;
    hasNote = false;
    // No real note equals this, so the next trackPitch call must recompute trackedFrequency.
    glideFrequencyKey = -1000.0f;
    bloomLevel = 0.0f;
    bloomPeak = 0.0f;
    bloomOpen = 0.0f;
}

void FxSlotEngine::updateGlideTimes() noexcept
{
    const auto seconds = ringGlideSeconds[static_cast<std::size_t> (std::clamp (ringGlide, 0, 4))];
    // At least one sample, because trackPitch divides by this count.
    ringGlideSamples = std::max (1, static_cast<int> (std::round (seconds * sampleRate)));
    ringFineGlideSamples = std::max (1, static_cast<int> (std::round (0.005 * sampleRate)));
}

//==============================================================================================
float FxSlotEngine::trackPitch (float key, bool guardOctaves) noexcept
{
    const int mode = std::clamp (ringPitchMode, 0, 4);
    if (mode == static_cast<int> (RingPitchMode::fixedNote))
    {
        // Gives notes 48 to 59 without running the detector; ringKey 9 gives 57, which is 220 Hz.
        targetNote = static_cast<float> (std::clamp (ringKey, 0, 11) + 48);
    }
    else if (pitchDetector.process (key))
    {
        if (guardOctaves)
            guardOctaveJump (pitchDetector.frequency, pitchDetector.confidence);
        else
            quantiseNote (pitchDetector.frequency, pitchDetector.confidence);
    }

    if (! vesmer::exactlyEqual (targetNote, glideTarget))
    {
        const bool big = std::abs (targetNote - glideTarget) > 0.3f;
        glideTarget = targetNote;
        // A small correction during a running glide keeps its remaining time.
        if (big || glideRemaining == 0)
            glideRemaining = big ? ringGlideSamples : ringFineGlideSamples;
        // Starts from the present glideNote, not the old target, so retargeting in mid-glide
        // causes no step in pitch.
        glideStep = (targetNote - glideNote) / static_cast<float> (glideRemaining);
    }

    if (glideRemaining > 0)
    {
        glideNote += glideStep;
        // Landing exactly on the target removes the rounding error summed over the steps.
        if (--glideRemaining == 0)
            glideNote = glideTarget;
    }

    // Skips the exp2 while the note stands still.
    if (! vesmer::exactlyEqual (glideNote, glideFrequencyKey))
    {
        glideFrequencyKey = glideNote;
        trackedFrequency = 440.0f * std::exp2 ((glideNote - 69.0f) / 12.0f);
    }
    return trackedFrequency;
}

void FxSlotEngine::quantiseNote (float f, float c) noexcept
{
    // The negated comparisons also reject NaN, which would pass a plain "less than" test.
    if (! (f > 0.0f) || ! (c >= minimumConfidence))
        return;
    const float n = noteOf (f);

    // A jump of a semitone and a half or more must be seen twice before it counts.
    if (hasNote && ! (std::abs (n - lastNote) < 1.5f))
    {
        // A second estimate within 0.6 semitones of the pending one confirms the jump; a different
        // one replaces it and the wait begins again.
        if (! (pendingCount > 0 && std::abs (n - pendingNote) < 0.6f))
        {
            pendingNote = n;
            pendingCount = 1;
            return;
        }
    }
    hasNote = true;
    lastNote = n;
    pendingCount = 0;

    const int mode = std::clamp (ringPitchMode, 0, 4);
    if (mode == static_cast<int> (RingPitchMode::followExact))
    {
        targetNote = n;
        return;
    }

    const int key = std::clamp (ringKey, 0, 11);
    // Removing the learned detuning first lets a steadily sharp or flat voice be compared with
    // whole notes.
    const float a = n - tuningOffset;
    const int centre = static_cast<int> (std::round (a));
    int best = centre;
    float bestDistance = 1.0e9f;
    for (int candidate = centre - 6; candidate <= centre + 6; ++candidate)
    {
        const float distance = std::abs (a - static_cast<float> (candidate));
        // The strict comparison gives ties to the lower note. In major with key 0, 61.2 skips 61
        // and picks 62, at 0.8, over 60, at 1.2.
        if (distance < bestDistance && isNoteInScale (candidate, mode, key))
        {
            best = candidate;
            bestDistance = distance;
        }
    }

    // Hysteresis: a note in the scale holds until another is clearly nearer.
    const bool currentInScale = isNoteInScale (static_cast<int> (std::round (currentNote)), mode, key);
    // With 60 held and all semitones allowed, 60.55 stays, since 0.45 + 0.2 exceeds 0.55, while
    // 60.65 moves to 61.
    if (! (currentInScale && bestDistance + 0.2f > std::abs (a - currentNote)))
        currentNote = static_cast<float> (best);

    // Follow a singer's steady detuning.
    if (std::abs (lastNote - currentNote) < 0.5f)
        tuningOffset = std::clamp (tuningOffset + 0.02f * ((lastNote - currentNote) - tuningOffset), -0.5f, 0.5f);

    targetNote = currentNote + tuningOffset;
}

void FxSlotEngine::guardOctaveJump (float f, float c) noexcept
{
    // Kept from before quantiseNote can change lastNote, so the end of the method can measure the
    // accepted move.
    const float previous = lastNote;
    if (f > 0.0f && c >= minimumConfidence && hasNote)
    {
        const float n = noteOf (f);
        const float x = std::abs (n - previous);
        if (x < 1.5f)
        {
            stableCount = std::min (stableCount + 1, 1048576);
            jumpCount = 0;
            quantiseNote (f, c);
        }
        else if ((stableCount >= 10 || octaveMode) && isOctaveLikeJump (x))
        {
            // An octave error of the detector looks like this too: wait for a long run of it.
            if (jumpCount > 0 && std::abs (n - jumpNote) < 0.6f)
            {
                jumpNote = n;
                ++jumpCount;
                // Drops any candidate left in quantiseNote, so the run counted here alone decides
                // the jump.
                pendingCount = 0;
                if (jumpCount >= octaveConfirmations)
                {
                    jumpCount = 0;
                    // Called twice because quantiseNote only stores a large jump as pending the
                    // first time and accepts it the second.
                    quantiseNote (f, c);
                    quantiseNote (f, c);
                    stableCount = 0;
                    // Keeps the guard active for the jump back, even before ten stable estimates
                    // have built up again. The early return skips the update at the end, so both
                    // fields are set here.
                    octaveMode = true;
                }
            }
            else
            {
                jumpNote = n;
                jumpCount = 1;
                pendingCount = 0;
            }
            return;
        }
        else
        {
            jumpCount = 0;
            quantiseNote (f, c);
        }
    }
    else
    {
        quantiseNote (f, c);
    }

    const float moved = std::abs (lastNote - previous);
    if (moved >= 1.5f)
    {
        stableCount = 0;
        octaveMode = isOctaveLikeJump (moved);
    }
}

//==============================================================================================
float FxSlotEngine::bloomEnvelope (float key) noexcept
{
    const float level = std::abs (sanitizeSample (key));
    bloomLevel += (level > bloomLevel ? bloomAttack : bloomRelease) * (level - bloomLevel);
    bloomPeak = std::max (bloomPeak * bloomPeakDecay, bloomLevel);
    // The level is judged relative to its recent peak, so quiet and loud input open alike: a ratio
    // of 0.12 gives 0, 0.32 gives 0.5 and 0.52 or more gives 1. The floor avoids dividing by zero
    // and keeps near-silence closed.
    const float open = bloomPeak > 0.0003f ? std::clamp ((bloomLevel / bloomPeak - 0.12f) * 2.5f, 0.0f, 1.0f) : 0.0f;
    bloomOpen += bloomOpenSmoothing * (open - bloomOpen);
    // Returns 1 at rest and falls towards 1 minus ringBloom as the envelope opens.
    return 1.0f - bloomOpen * std::clamp (ringBloom, 0.0f, 1.0f);
}
