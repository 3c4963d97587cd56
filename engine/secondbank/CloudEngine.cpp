#include "secondbank/CloudEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr float tinyEnergy = 1.0e-30f;

struct BandEdgeTable
{
    std::array<float, spectralBandCount> edge {};
    BandEdgeTable()
    {
        for (int b = 0; b < spectralBandCount; ++b)
            edge[static_cast<std::size_t> (b)] = static_cast<float> (20.0 * std::pow (1000.0, b / 31.0));
    }
};

inline float flushTiny (float x) noexcept { return x < tinyEnergy ? 0.0f : x; }
} // namespace

float spectralBandEdge (int band) noexcept
{
    static const BandEdgeTable table; // built once, on the preparing thread (init touches it)
    return table.edge[static_cast<std::size_t> (std::clamp (band, 0, spectralBandCount - 1))];
}

SpectralCloudEngine::SpectralCloudEngine() = default;

void SpectralCloudEngine::init (int newOrder, uint32_t newSeed)
{
    allocOrder = std::clamp (newOrder, 9, 18);
    seed = newSeed;
    const int n = 1 << allocOrder;
    const auto un = static_cast<std::size_t> (n);
    const auto bins = static_cast<std::size_t> (n / 2 + 2);

    frameRe.assign (un, 0.0f);
    frameIm.assign (un, 0.0f);
    inputLeft.assign (un, 0.0f);
    inputRight.assign (un, 0.0f);
    overlapLeft.assign (2 * un, 0.0f);
    overlapRight.assign (2 * un, 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        accumulator[c].assign (bins, 0.0f);
        fastEnergy[c].assign (bins, 0.0f);
        slowEnergy[c].assign (bins, 0.0f);
    }
    binBand.assign (bins, 0.0f);

    twiddleCos.resize (un / 2);
    twiddleSin.resize (un / 2);
    for (int i = 0; i < n / 2; ++i)
    {
        const double angle = twoPi * i / n;
        twiddleCos[static_cast<std::size_t> (i)] = static_cast<float> (std::cos (angle));
        twiddleSin[static_cast<std::size_t> (i)] = static_cast<float> (std::sin (angle));
    }
    for (int i = 0; i < 256; ++i)
    {
        int r = 0;
        for (int bit = 0; bit < 8; ++bit)
            if ((i >> bit) & 1)
                r |= 1 << (7 - bit);
        bitReverse8[static_cast<std::size_t> (i)] = static_cast<uint8_t> (r);
    }
    for (int i = 0; i < 1024; ++i)
    {
        const double angle = twoPi * i / 1024.0;
        sineTable[static_cast<std::size_t> (i)] = static_cast<float> (std::sin (angle));
        cosineTable[static_cast<std::size_t> (i)] = static_cast<float> (std::cos (angle));
    }
    (void) spectralBandEdge (0);

    isClear = true;
    const float rate = allocOrder >= 16 ? 48000.0f * static_cast<float> (1 << (allocOrder - 15)) : 48000.0f;
    setFrameSize (allocOrder, rate);
}

void SpectralCloudEngine::setFrameSize (int newOrder, float sampleRate) noexcept
{
    clear();
    order = newOrder <= 7 ? 8 : std::min (newOrder, allocOrder);
    frameSize = 1 << order;
    halfSize = frameSize / 2;
    hop = frameSize / 4;
    frameMask = frameSize - 1;
    overlapMask = 2 * frameSize - 1;
    strideShift = allocOrder - order;
    workPerSample = 5 * order + 28;
    // A bin costs far more than a butterfly or a windowed sample, so it is counted as the largest
    // share that still lets a frame's work (2N + 2 x N/2 x order + N/2 x bin units) finish inside
    // its hop: the cost then spreads over the whole hop instead of bunching up in the bins' blocks.
    binWorkUnits = (order + 20) / 2;
    const float rate = sampleRate > 8000.0f ? sampleRate : 8000.0f; // NaN takes the floor
    framePeriod = static_cast<float> (hop) / rate;

    if (static_cast<int> (binBand.size()) > halfSize)
    {
        int b = 0;
        for (int j = 0; j <= halfSize; ++j)
        {
            const float f = rate / static_cast<float> (frameSize) * static_cast<float> (j);
            float value = 0.0f;
            if (f >= spectralBandEdge (0))
            {
                while (b < 30 && spectralBandEdge (b + 1) <= f)
                    ++b;
                const float lo = spectralBandEdge (b);
                const float hi = spectralBandEdge (b + 1);
                value = static_cast<float> (b) + std::clamp ((f - lo) / (hi - lo), 0.0f, 1.0f);
            }
            binBand[static_cast<std::size_t> (j)] = value;
        }
    }

    randomState = seed;
    resetStreaming();
    clearBuffer = 0;
    clearOffset = 0;
}

void SpectralCloudEngine::resetStreaming() noexcept
{
    inputWrite = 0;
    outputRead = 0;
    hopCounter = 0;
    frameStart = 0;
    frameOutput = 0;
    frameStage = 0;
    stagePosition = 0;
    fftPass = 0;
}

float* SpectralCloudEngine::clearTarget (int index, int& length) noexcept
{
    std::vector<float>* v = nullptr;
    int wanted = 0;
    switch (index)
    {
        case 0: v = &frameRe; wanted = frameSize; break;
        case 1: v = &frameIm; wanted = frameSize; break;
        case 2: v = &inputLeft; wanted = frameSize; break;
        case 3: v = &inputRight; wanted = frameSize; break;
        case 4: v = &overlapLeft; wanted = 2 * frameSize; break;
        case 5: v = &overlapRight; wanted = 2 * frameSize; break;
        case 6: v = &accumulator[0]; wanted = halfSize + 2; break;
        case 7: v = &accumulator[1]; wanted = halfSize + 2; break;
        case 8: v = &fastEnergy[0]; wanted = halfSize + 2; break;
        case 9: v = &fastEnergy[1]; wanted = halfSize + 2; break;
        case 10: v = &slowEnergy[0]; wanted = halfSize + 2; break;
        default: v = &slowEnergy[1]; wanted = halfSize + 2; break;
    }
    // Before init the vectors are empty: nothing to zero.
    length = std::min (wanted, static_cast<int> (v->size()));
    return v->data();
}

void SpectralCloudEngine::clear() noexcept
{
    if (! isClear)
    {
        for (int k = 0; k < 12; ++k)
        {
            int length = 0;
            float* data = clearTarget (k, length);
            std::fill_n (data, length, 0.0f);
        }
        isClear = true;
    }
    randomState = seed;
    resetStreaming();
    clearBuffer = 0;
    clearOffset = 0;
}

bool SpectralCloudEngine::clearStep (int& budget) noexcept
{
    if (isClear)
        return true;

    while (clearBuffer < 12)
    {
        int length = 0;
        float* data = clearTarget (clearBuffer, length);
        const int remaining = length - clearOffset;
        if (remaining > 0)
        {
            if (budget <= 0)
                return false;
            const int count = std::min (remaining, budget);
            std::fill_n (data + clearOffset, count, 0.0f);
            clearOffset += count;
            budget -= count;
            if (clearOffset < length)
                return false;
        }
        ++clearBuffer;
        clearOffset = 0;
    }

    isClear = true;
    randomState = seed;
    resetStreaming();
    clearBuffer = 0;
    clearOffset = 0;
    return true;
}

int SpectralCloudEngine::bitReversed (int index) const noexcept
{
    const auto v = static_cast<uint32_t> (index);
    const uint32_t r = (static_cast<uint32_t> (bitReverse8[v & 255u]) << 24)
                     | (static_cast<uint32_t> (bitReverse8[(v >> 8) & 255u]) << 16)
                     | (static_cast<uint32_t> (bitReverse8[(v >> 16) & 255u]) << 8)
                     | static_cast<uint32_t> (bitReverse8[(v >> 24) & 255u]);
    return static_cast<int> (r >> (32 - std::max (order, 1)));
}

float SpectralCloudEngine::hannWeight (int i) const noexcept
{
    if (i < halfSize)
        return 0.5f - 0.5f * twiddleCos[static_cast<std::size_t> (i << strideShift)];
    return 0.5f + 0.5f * twiddleCos[static_cast<std::size_t> ((i - halfSize) << strideShift)];
}

void SpectralCloudEngine::processSample (float inL, float inR, float* outL, float* outR) noexcept
{
    if (order == 0 || ! isAllocated())
    {
        *outL = 0.0f;
        *outR = 0.0f;
        return;
    }

    isClear = false;
    inputLeft[static_cast<std::size_t> (inputWrite)] = inL;
    inputRight[static_cast<std::size_t> (inputWrite)] = inR;
    inputWrite = (inputWrite + 1) & frameMask;

    const auto r = static_cast<std::size_t> (outputRead);
    *outL = overlapLeft[r];
    *outR = overlapRight[r];
    overlapLeft[r] = 0.0f;
    overlapRight[r] = 0.0f;
    outputRead = (outputRead + 1) & overlapMask;

    if (++hopCounter >= hop)
    {
        hopCounter = 0;
        if (frameStage != 0)
            advanceFrame (INT_MAX);
        frameStart = inputWrite;
        frameOutput = (outputRead + hop) & overlapMask;
        frameStage = 1;
        stagePosition = 0;
    }

    if (frameStage != 0)
        advanceFrame (workPerSample);
}

// One budgeted stretch of the in-place transform. Both directions walk the same butterfly pairs:
// the forward passes from the widest span down (twiddle after the sum and difference), the inverse
// passes from the narrowest up (twiddle before).
template <bool inverse>
bool SpectralCloudEngine::transformStep (int& work) noexcept
{
    float* re = frameRe.data();
    float* im = frameIm.data();
    const float* twC = twiddleCos.data();
    const float* twS = twiddleSin.data();
    while (inverse ? fftPass < order : fftPass >= 0)
    {
        const int h = 1 << fftPass;
        const int twShift = allocOrder - fftPass - 1;
        int remaining = std::min (halfSize - stagePosition, work);
        work -= remaining;
        // Butterfly b pairs idx = (b mod h) + (b / h) 2h with idx + h; runs of equal b / h are contiguous.
        while (remaining > 0)
        {
            const int k0 = stagePosition & (h - 1);
            const int run = std::min (h - k0, remaining);
            float* xr = re + ((stagePosition >> fftPass) << (fftPass + 1)) + k0;
            float* xi = im + (xr - re);
            float* yr = xr + h;
            float* yi = xi + h;
            for (int q = 0; q < run; ++q)
            {
                const int t = (k0 + q) << twShift;
                const float c = twC[t], s = twS[t];
                if constexpr (inverse)
                {
                    const float br = yr[q], bi = yi[q];
                    const float tr = br * c - bi * s;
                    const float ti = br * s + bi * c;
                    const float ar = xr[q], ai = xi[q];
                    xr[q] = ar + tr;
                    xi[q] = ai + ti;
                    yr[q] = ar - tr;
                    yi[q] = ai - ti;
                }
                else
                {
                    const float ar = xr[q], ai = xi[q], br = yr[q], bi = yi[q];
                    xr[q] = ar + br;
                    xi[q] = ai + bi;
                    const float dr = ar - br, di = ai - bi;
                    yr[q] = dr * c + di * s;
                    yi[q] = di * c - dr * s;
                }
            }
            stagePosition += run;
            remaining -= run;
        }
        if (stagePosition < halfSize)
            return false;
        stagePosition = 0;
        fftPass += inverse ? 1 : -1;
    }
    return true;
}

bool SpectralCloudEngine::forwardStep (int& work) noexcept { return transformStep<false> (work); }
bool SpectralCloudEngine::inverseStep (int& work) noexcept { return transformStep<true> (work); }

void SpectralCloudEngine::forwardTransform() noexcept
{
    if (order == 0 || ! isAllocated())
        return;
    fftPass = order - 1;
    stagePosition = 0;
    int work = INT_MAX;
    forwardStep (work);
    stagePosition = 0;
}

void SpectralCloudEngine::inverseTransform() noexcept
{
    if (order == 0 || ! isAllocated())
        return;
    fftPass = 0;
    stagePosition = 0;
    int work = INT_MAX;
    inverseStep (work);
    stagePosition = 0;
}

void SpectralCloudEngine::advanceFrame (int work) noexcept
{
    while (work > 0 && frameStage != 0)
    {
        switch (frameStage)
        {
            case 1:
            {
                const int count = std::min (frameSize - stagePosition, work);
                const int end = stagePosition + count;
                for (int i = stagePosition; i < end; ++i)
                {
                    const float w = hannWeight (i);
                    const auto src = static_cast<std::size_t> ((i + frameStart) & frameMask);
                    frameRe[static_cast<std::size_t> (i)] = w * inputLeft[src];
                    frameIm[static_cast<std::size_t> (i)] = w * inputRight[src];
                }
                stagePosition = end;
                work -= count;
                if (stagePosition >= frameSize)
                {
                    frameStage = 2;
                    fftPass = order - 1;
                    stagePosition = 0;
                }
                break;
            }
            case 2:
                if (forwardStep (work))
                {
                    frameSettings = settings; // one frame sees one consistent set
                    frameStage = 3;
                    stagePosition = 1;
                }
                break;
            case 3:
            {
                const int bins = std::max (work / binWorkUnits, 1);
                const int count = std::min (bins, halfSize - stagePosition);
                processBins (stagePosition, count);
                stagePosition += count;
                work -= binWorkUnits * count;
                if (stagePosition >= halfSize)
                {
                    // DC and Nyquist sit at bit-reversed positions 0 and 1.
                    frameRe[0] = frameIm[0] = 0.0f;
                    frameRe[1] = frameIm[1] = 0.0f;
                    frameStage = 4;
                    fftPass = 0;
                    stagePosition = 0;
                }
                break;
            }
            case 4:
                if (inverseStep (work))
                {
                    frameStage = 5;
                    stagePosition = 0;
                }
                break;
            default:
            {
                const float scale = 1.0f / static_cast<float> (frameSize);
                const int count = std::min (frameSize - stagePosition, work);
                const int end = stagePosition + count;
                for (int i = stagePosition; i < end; ++i)
                {
                    const float w = hannWeight (i) * scale;
                    const auto dst = static_cast<std::size_t> ((i + frameOutput) & overlapMask);
                    overlapLeft[dst] += w * frameRe[static_cast<std::size_t> (i)];
                    overlapRight[dst] += w * frameIm[static_cast<std::size_t> (i)];
                }
                stagePosition = end;
                work -= count;
                if (stagePosition >= frameSize)
                {
                    frameStage = 0;
                    stagePosition = 0;
                }
                break;
            }
        }
    }
}

void SpectralCloudEngine::processBins (int first, int count) noexcept
{
    const SpectralBandSettings& fs = frameSettings;
    float* re = frameRe.data();
    float* im = frameIm.data();
    const int lastBin = halfSize - 1;
    const float cross = fs.crossFeed;
    const float inputGain = fs.inputGain;
    const float onset = fs.onsetEmphasis;
    const float twelfth = fs.twelfthShare;

    for (int j = first; j < first + count; ++j)
    {
        const auto uj = static_cast<std::size_t> (j);
        const float position = binBand[uj];
        const int b = std::min (static_cast<int> (position), 30);
        const float frac = position - static_cast<float> (b);
        const auto ub = static_cast<std::size_t> (b);
        const auto lerp = [ub, frac] (const std::array<float, spectralBandCount>& a) noexcept
        { return a[ub] + frac * (a[ub + 1] - a[ub]); };

        const float fastDecay = lerp (fs.fastDecay);
        const float slowDecay = lerp (fs.slowDecay);
        const float fastInput = lerp (fs.fastInput);
        const float slowInput = lerp (fs.slowInput);
        const float release = lerp (fs.release);
        const float outputGain = lerp (fs.outputGain);
        const float transfer = lerp (fs.octaveTransfer);

        const int xIndex = bitReversed (j);
        const int yIndex = bitReversed (frameSize - j);
        const float xr = re[xIndex], xi = im[xIndex];
        const float yr = re[yIndex], yi = im[yIndex];

        // Unpack the two real channels from the one complex spectrum.
        const float lr = 0.5f * (xr + yr), li = 0.5f * (xi - yi);
        const float rr = 0.5f * (xi + yi), ri = -0.5f * (xr - yr);
        const float pL = lr * lr + li * li;
        const float pR = rr * rr + ri * ri;
        const float energy[2] { inputGain * ((1.0f - cross) * pL + cross * pR),
                                inputGain * ((1.0f - cross) * pR + cross * pL) };

        randomState = randomState * 1664525u + 1013904223u;
        const uint32_t r1 = randomState;
        randomState = randomState * 1664525u + 1013904223u;
        const uint32_t r2 = randomState;

        int destination[2] { j, j };
        if (fs.scatter > 0.0f)
        {
            const uint32_t h = r1 * 0x9E3779B1u;
            const int width = static_cast<int> (static_cast<float> (h >> 24) / 256.0f + static_cast<float> (j) * fs.scatter);
            if (width > 0)
            {
                const int64_t span = 2 * static_cast<int64_t> (width) + 1;
                const uint32_t h2 = r2 * 0xFFFBCA6Bu;
                const int64_t offL = ((static_cast<int64_t> ((h >> 8) & 0xFFFu) * span) >> 12) - width;
                const int64_t offR = ((static_cast<int64_t> ((h2 >> 8) & 0xFFFu) * span) >> 12) - width;
                destination[0] = static_cast<int> (std::clamp<int64_t> (j + offL, 1, lastBin));
                destination[1] = static_cast<int> (std::clamp<int64_t> (j + offR, 1, lastBin));
            }
        }

        float amplitude[2];
        for (int c = 0; c < 2; ++c)
        {
            float* acc = accumulator[c].data();
            float* fastE = fastEnergy[c].data();
            float* slowE = slowEnergy[c].data();
            const float e = energy[c];

            float released;
            if (onset > 0.0f)
            {
                released = onset * 1.75f * std::max (e - acc[j], 0.0f) + e * (1.0f - onset);
                acc[j] = e;
            }
            else
            {
                const float total = acc[j] + e;
                released = total * release;
                acc[j] = flushTiny (total - released);
            }

            float fast = fastE[j] * fastDecay + released * fastInput;
            float slow = slowE[j] * slowDecay + released * slowInput;

            if (transfer > 0.0f && j >= 2 && 2 * j + 1 < halfSize)
            {
                const float movedFast = transfer * fast;
                const float movedSlow = transfer * slow;
                fast -= movedFast;
                slow -= movedSlow;
                const auto deposit = [fastE, slowE] (int centre, float f, float s) noexcept
                {
                    fastE[centre - 1] += 0.25f * f;
                    fastE[centre] += 0.5f * f;
                    fastE[centre + 1] += 0.25f * f;
                    slowE[centre - 1] += 0.25f * s;
                    slowE[centre] += 0.5f * s;
                    slowE[centre + 1] += 0.25f * s;
                };
                if (3 * j + 1 < halfSize)
                {
                    deposit (2 * j, movedFast * (1.0f - twelfth), movedSlow * (1.0f - twelfth));
                    deposit (3 * j, movedFast * twelfth, movedSlow * twelfth);
                }
                else
                {
                    deposit (2 * j, movedFast, movedSlow);
                }
            }

            fastE[j] = flushTiny (fast);
            slowE[j] = flushTiny (slow);
            const int d = destination[c];
            amplitude[c] = std::sqrt ((fastE[d] + slowE[d]) * outputGain);
        }

        // Random phases: left rides in the real part, right in the imaginary part.
        const auto iL = static_cast<std::size_t> (r1 >> 22);
        const auto iR = static_cast<std::size_t> (r2 >> 22);
        const float lc = amplitude[0] * cosineTable[iL], ls = amplitude[0] * sineTable[iL];
        const float rc = amplitude[1] * cosineTable[iR], rs = amplitude[1] * sineTable[iR];
        re[xIndex] = lc - rs;
        im[xIndex] = ls + rc;
        re[yIndex] = lc + rs;
        im[yIndex] = rc - ls;
    }
}
