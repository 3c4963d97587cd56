/*
 * Estimates the pitch of a key signal by finding the delay at which a window of it best matches
 * itself. Each input sample passes two low-pass filters, and the samples kept after decimation go
 * both to a ring and to the frame being built. Between hops, process() sums and searches lags of
 * that frame; at a hop it completes the search, publishes frequency and confidence, and seeds the
 * next frame from the ring. The one-shot path, analyse() with conclude(), uses the same frame and
 * difference arrays. setSampleRate() has to run before other rates are processed, since every
 * length derives from it.
 */
#include "fx/PitchDetector.h"

#include "primitives/DspPrimitives.h"
#include "primitives/FloatLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
// A dip below this ends the search early, so a pitch found that way has a confidence above 0.85.
constexpr float threshold = 0.15f;
} // namespace

//==============================================================================================
void BiquadFilter::setLowPass (double sampleRate, double frequency, double q) noexcept
{
    // The cap keeps w at or below 0.9 pi, where the sine is still positive, so alpha stays
    // positive for a positive q.
    const double w = twoPi * std::min (frequency, 0.45 * sampleRate) / sampleRate;
    const double cosW = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    b0 = static_cast<float> ((1.0 - cosW) / 2.0 / a0);
    b1 = static_cast<float> ((1.0 - cosW) / a0);
    b2 = b0;
    a1 = static_cast<float> (-2.0 * cosW / a0);
    a2 = static_cast<float> ((1.0 - alpha) / a0);
}

//==============================================================================================
void PitchDetector::setSampleRate (double rate) noexcept
{
    // At 48000 Hz this gives 4, so analysis runs at 12000 Hz; 44100 Hz also gives 4, for 11025 Hz.
    // Rates that round to 0 or 1 are not decimated, which also avoids dividing by zero below.
    decimation = static_cast<int> (std::round (rate / 12000.0));
    if (decimation < 2)
        decimation = 1;
    decimatedRate = static_cast<float> (rate / decimation);

    // Lags span periods from about 1700 Hz down to 38 Hz: 7 to 316 at 12000 Hz, with a window of
    // 158 and a hop of 48. The upper clamp keeps each lag inside the difference and normalised
    // arrays.
    maxLag = std::clamp (static_cast<int> (std::ceil (decimatedRate / 38.0)), 32, maxLagLimit);
    minLag = std::max (2, static_cast<int> (std::floor (decimatedRate / 1700.0)));
    window = std::max (32, maxLag / 2);
    hop = std::max (8, static_cast<int> (std::round (0.004 * decimatedRate)));

    // Enough lags per input sample to finish within one hop; the last few wait for their samples.
    const int samplesPerHop = hop * decimation;
    // Rounded up: 316 lags over 48 * 4 = 192 input samples gives 2 per sample.
    lagsPerSample = (maxLag + samplesPerHop - 1) / samplesPerHop;

    // These two Q values make the pair a fourth-order Butterworth low-pass. It runs at the full
    // rate, ahead of decimation, to limit aliasing.
    preFilter1.setLowPass (rate, 2000.0, 0.5412);
    preFilter2.setLowPass (rate, 2000.0, 1.3066);
    // Comes last because reset() sets up a frame from the new lengths.
    reset();
}

void PitchDetector::reset() noexcept
{
    frequency = 0.0f;
    confidence = 0.0f;
    analysisCount = 0;
    ring.fill (0.0f);
    frame.fill (0.0f);
    difference.fill (0.0f);
    normalised.fill (0.0f);
    preFilter1.clear();
    preFilter2.clear();
    writeIndex = 0;
    decimationCounter = 0;
    hopCounter = 0;
    filled = 0;
    // Needs the cleared ring and write index, from which it copies the kept part of the frame.
    startNextFrame();
}

bool PitchDetector::process (float key) noexcept
{
    const float y = preFilter2.process (preFilter1.process (sanitizeSample (key)));

    if (++decimationCounter >= decimation)
    {
        decimationCounter = 0;
        ring[static_cast<std::size_t> (writeIndex)] = y;
        writeIndex = (writeIndex + 1) & (ringSize - 1);
        filled = std::min (filled + 1, ringSize);
        if (frameCount < frameLength())
            frame[static_cast<std::size_t> (frameCount++)] = y;

        if (++hopCounter >= hop)
        {
            hopCounter = 0;
            bool analysed = false;
            // After a reset no result appears until the ring holds a full frame. With 474 samples
            // per frame and a hop of 48, that is the tenth hop.
            if (filled >= frameLength())
            {
                checkEnergy();
                // Ends because each run advances lagsDone, and the search settles at maxLag at the
                // latest.
                while (! settled)
                    sumAndSearchRun (lagsPerRun);
                finishFrame();
                ++analysisCount;
                analysed = true;
            }
            // Also runs when nothing was analysed, so the frame stays aligned with the ring.
            startNextFrame();
            return analysed;
        }
    }

    if (settled)
        return false;
    if (! energyChecked && frameCount >= window)
        checkEnergy();

    // A lag can be summed once the newest frame sample it compares against has arrived. The lags
    // due so far are summed a whole run of lanes at a time, so the lanes stay full.
    const int available = std::min (frameCount - window, maxLag);
    // Lag L reads frame samples up to window - 1 + L, hence the cap. A frame starting with 426
    // samples and a window of 158 has 268 lags available at once; the other 48 follow as samples
    // arrive.
    lagsDue = std::min (lagsDue + lagsPerSample, available);
    if (! settled && lagsDue - lagsDone >= lagsPerRun)
        sumAndSearchRun (lagsPerRun);
    return false;
}

// Overwrites the frame and difference arrays but leaves the incremental progress counters and
// analysisCount as they are.
void PitchDetector::analyse() noexcept
{
    const int n = frameLength();
    int index = writeIndex - n;
    if (index < 0)
        index += ringSize;
    for (int i = 0; i < n; ++i)
    {
        frame[static_cast<std::size_t> (i)] = ring[static_cast<std::size_t> (index)];
        index = (index + 1) & (ringSize - 1);
    }
    sumLags (1, maxLag + 1);
    conclude();
}

void PitchDetector::startNextFrame() noexcept
{
    // The next frame starts with the newest samples that it shares with this one.
    const int keep = frameLength() - hop;
    int index = writeIndex - keep;
    if (index < 0)
        index += ringSize;
    for (int i = 0; i < keep; ++i)
    {
        frame[static_cast<std::size_t> (i)] = ring[static_cast<std::size_t> (index)];
        index = (index + 1) & (ringSize - 1);
    }
    frameCount = keep;
    lagsDone = 0;
    lagsDue = 0;
    lagsSearched = 0;
    runningSum = 0.0f;
    dipLag = -1;
    settled = false;
    quiet = false;
    energyChecked = false;
}

bool PitchDetector::frameIsQuiet() const noexcept
{
    float energy = 0.0f;
    for (int j = 0; j < window; ++j)
        energy += frame[static_cast<std::size_t> (j)] * frame[static_cast<std::size_t> (j)];
    // Compares the mean square with 1e-8, an RMS level of 1e-4 or about -80 dB.
    return energy < static_cast<float> (window) * 1.0e-8f;
}

void PitchDetector::checkEnergy() noexcept
{
    if (energyChecked)
        return;
    energyChecked = true;
    quiet = frameIsQuiet();
    if (quiet)
        settled = true;
}

void PitchDetector::sumAndSearchRun (int lags) noexcept
{
    const int to = std::min (lagsDone + lags, maxLag);
    sumLags (lagsDone + 1, to + 1);
    lagsDone = to;
    searchLags();
}

void PitchDetector::searchLags() noexcept
{
    const auto d = [this] (int lag) noexcept { return difference[static_cast<std::size_t> (lag)]; };
    for (int lag = lagsSearched + 1; lag <= lagsDone; ++lag)
    {
        runningSum += d (lag);
        // Divides the difference by its mean over lags 1 to this one. A sum near zero yields 1,
        // which avoids a zero division and never counts as a dip.
        const float dn = runningSum > 1.0e-20f ? static_cast<float> (lag) * d (lag) / runningSum : 1.0f;
        normalised[static_cast<std::size_t> (lag)] = dn;
        lagsSearched = lag;
        if (lag < minLag)
            continue;
        // The first dip under the threshold, followed down while each next lag lies lower.
        if (dipLag < 0)
        {
            if (dn < threshold)
                dipLag = lag;
        }
        else if (dn < normalised[static_cast<std::size_t> (dipLag)])
        {
            dipLag = lag;
        }
        else
        {
            // With values 0.20, 0.12, 0.09, 0.11 the dip moves to the third lag and settles on the
            // fourth. An equal value also stops it. The lag after the dip has therefore been
            // summed, as pick() needs.
            settled = true;
            return;
        }
    }
    if (lagsSearched >= maxLag)
        settled = true;
}

void PitchDetector::finishFrame() noexcept
{
    if (quiet)
    {
        frequency = 0.0f;
        confidence = 0.0f;
        return;
    }
    int lag = dipLag;
    // Without a dip the search ran through maxLag, so every value compared here belongs to this
    // frame.
    if (lag < 0)
        lag = deepestLag();
    pick (lag);
}

void PitchDetector::sumLags (int fromLag, int toLag) noexcept
{
    // Lags run side by side on lanes, sixteen per pass over the window: each lane still sums its
    // own terms in window order (so every lag's sum is the one a plain loop gives), and the four
    // independent accumulators keep the adds from waiting on one another.
    const float* f = frame.data();
    const int w = window;
    int lag = fromLag;
    // For lags 1 to 316, nineteen passes cover 1 to 304 and three passes of four cover the rest,
    // leaving none for the scalar loop.
    for (; lag + 15 < toLag; lag += 16)
    {
        FloatLanes s0 = FloatLanes::splat (0.0f), s1 = s0, s2 = s0, s3 = s0;
        const float* g = f + lag;
        for (int j = 0; j < w; ++j)
        {
            const FloatLanes x = FloatLanes::splat (f[j]);
            const FloatLanes d0 = x - FloatLanes::load (g + j);
            const FloatLanes d1 = x - FloatLanes::load (g + j + 4);
            const FloatLanes d2 = x - FloatLanes::load (g + j + 8);
            const FloatLanes d3 = x - FloatLanes::load (g + j + 12);
            s0 = s0 + d0 * d0;
            s1 = s1 + d1 * d1;
            s2 = s2 + d2 * d2;
            s3 = s3 + d3 * d3;
        }
        float* out = difference.data() + lag;
        s0.store (out);
        s1.store (out + 4);
        s2.store (out + 8);
        s3.store (out + 12);
    }
    for (; lag + 3 < toLag; lag += 4)
    {
        FloatLanes s = FloatLanes::splat (0.0f);
        const float* g = f + lag;
        for (int j = 0; j < w; ++j)
        {
            const FloatLanes d = FloatLanes::splat (f[j]) - FloatLanes::load (g + j);
            s = s + d * d;
        }
        s.store (difference.data() + lag);
    }
    for (; lag < toLag; ++lag)
    {
        float s = 0.0f;
        for (int j = 0; j < w; ++j)
        {
            const float d = f[j] - f[j + lag];
            s += d * d;
        }
        difference[static_cast<std::size_t> (lag)] = s;
    }
}

void PitchDetector::conclude() noexcept
{
    if (frameIsQuiet())
    {
        frequency = 0.0f;
        confidence = 0.0f;
        return;
    }

    const auto d = [this] (int lag) noexcept { return difference[static_cast<std::size_t> (lag)]; };
    const auto dn = [this] (int lag) noexcept { return normalised[static_cast<std::size_t> (lag)]; };

    float sum = 0.0f;
    normalised[0] = 1.0f;
    for (int lag = 1; lag <= maxLag; ++lag)
    {
        sum += d (lag);
        normalised[static_cast<std::size_t> (lag)] = sum > 1.0e-20f ? static_cast<float> (lag) * d (lag) / sum : 1.0f;
    }

    // First dip under the threshold, followed down to its bottom; else the deepest dip.
    int lag = -1;
    // Uses the same strict comparisons as searchLags(), so both paths choose the same lag.
    for (int l = minLag; l <= maxLag; ++l)
    {
        if (dn (l) < threshold)
        {
            lag = l;
            while (lag + 1 <= maxLag && dn (lag + 1) < dn (lag))
                ++lag;
            break;
        }
    }
    if (lag < 0)
        lag = deepestLag();
    pick (lag);
}

int PitchDetector::deepestLag() const noexcept
{
    const auto dn = [this] (int lag) noexcept { return normalised[static_cast<std::size_t> (lag)]; };
    int lag = minLag;
    // On a tie the shorter lag wins.
    for (int l = minLag + 1; l <= maxLag; ++l)
        if (dn (l) < dn (lag))
            lag = l;
    return lag;
}

void PitchDetector::pick (int lag) noexcept
{
    const auto d = [this] (int l) noexcept { return difference[static_cast<std::size_t> (l)]; };
    float refined = static_cast<float> (lag);
    if (lag > 1 && lag < maxLag)
    {
        // Fits a parabola through the raw differences around the lag. Differences 4, 1, 2 give u =
        // 4 and a shift of 0.25, so lag 100 becomes 100.25, about 119.7 Hz at 12000 Hz. End lags
        // and flat or downward curves keep the whole lag.
        const float u = d (lag - 1) - 2.0f * d (lag) + d (lag + 1);
        if (u > 1.0e-20f)
            refined += std::clamp (0.5f * (d (lag - 1) - d (lag + 1)) / u, -0.5f, 0.5f);
    }

    frequency = decimatedRate / refined;
    // The normalised value can exceed 1, so it is clamped to keep confidence in 0..1.
    confidence = 1.0f - std::clamp (normalised[static_cast<std::size_t> (lag)], 0.0f, 1.0f);
}
