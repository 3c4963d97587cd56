/*
 * Turns a stereo stream into a decaying wash of sound: overlapping frames are taken to spectra,
 * bin energies feed decaying reservoirs, and the stored energy is resynthesised with random
 * phases. processSample fills an input ring, empties an overlap ring and starts a frame every
 * quarter frame; advanceFrame carries that frame through windowing, forward transform, bin work,
 * inverse transform and overlap-add in budgeted slices. Both channels share one complex transform,
 * and its spectrum stays in bit-reversed order, so no reordering pass is needed. init allocates
 * and must come before audio; setFrameSize and the clearing calls reuse that memory. fftPass and
 * stagePosition are the running frame's only cursors.
 */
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

// Energies that decay towards zero would otherwise linger as denormal floats, which are slow on
// many processors. Negative values become zero too.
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
    // Orders 9 to 18 give frames of 512 to 262144 samples. This is the largest frame setFrameSize
    // can later choose, since it does not allocate.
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

    window.assign (un, 0.0f);
    spanCos.assign (un, 0.0f);
    spanSin.assign (un, 0.0f);
    // The twiddles of span h fill entries h to 2h - 1, so a pass finds its own at table + h
    // whatever the frame size, and one table serves the smaller frames as well. Entry 0 is not
    // used.
    for (int h = 1; h < n; h *= 2)
        for (int k = 0; k < h; ++k)
        {
            const double angle = twoPi * k / (2 * h);
            spanCos[static_cast<std::size_t> (h + k)] = static_cast<float> (std::cos (angle));
            spanSin[static_cast<std::size_t> (h + k)] = static_cast<float> (std::sin (angle));
        }
    // Reversal of one byte, from which bitReversed builds whole indices: 6 (00000110) becomes 96
    // (01100000).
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

    // The buffers were just assigned zeros, so the clear() inside setFrameSize can skip its fills.
    isClear = true;
    // Starting rate until setFrameSize is called with another: 48000 up to order 15, then doubling
    // per order, so 16 gives 96000 and 18 gives 384000.
    const float rate = allocOrder >= 16 ? 48000.0f * static_cast<float> (1 << (allocOrder - 15)) : 48000.0f;
    setFrameSize (allocOrder, rate);
}

void SpectralCloudEngine::setFrameSize (int newOrder, float sampleRate) noexcept
{
    // Must come before the sizes change: clearTarget measures by the old frame size, which is the
    // part that may hold old sound. Measured by a smaller new size, the tails would survive and
    // sound again after a later enlargement.
    clear();
    order = newOrder <= 7 ? 8 : std::min (newOrder, allocOrder);
    frameSize = 1 << order;
    halfSize = frameSize / 2;
    hop = frameSize / 4;
    frameMask = frameSize - 1;
    overlapMask = 2 * frameSize - 1;
    // Exactly one frame's work (2N windowed samples, N/2 x order butterflies each way, N/2 bins)
    // per hop of N/4 samples, so a frame ends with its hop and no stretch of the hop idles.
    workPerSample = 8 * sampleWorkUnits + 4 * order * butterflyWorkUnits + 2 * binWorkUnits;
    const float rate = sampleRate > 8000.0f ? sampleRate : 8000.0f; // NaN takes the floor
    framePeriod = static_cast<float> (hop) / rate;

    // The loop below writes entries 0 to halfSize, so the vector needs more than halfSize of them;
    // before init it is empty and the map is left alone.
    if (static_cast<int> (binBand.size()) > halfSize)
    {
        int b = 0;
        for (int j = 0; j <= halfSize; ++j)
        {
            const float f = rate / static_cast<float> (frameSize) * static_cast<float> (j);
            float value = 0.0f;
            if (f >= spectralBandEdge (0))
            {
                // Bin frequencies rise with j, so b carries on from the previous bin and never
                // searches back. It stops at 30 to keep edge b + 1 in the table.
                while (b < 30 && spectralBandEdge (b + 1) <= f)
                    ++b;
                const float lo = spectralBandEdge (b);
                const float hi = spectralBandEdge (b + 1);
                // Whole part is the band, fraction the place between its edges. At 48000 Hz with
                // 4096 samples, bin 2 lies at 23.4 Hz between edges 20 and 25.0, giving about
                // 0.69. Bins above the last edge clamp to 31, those below the first stay at 0.
                value = static_cast<float> (b) + std::clamp ((f - lo) / (hi - lo), 0.0f, 1.0f);
            }
            binBand[static_cast<std::size_t> (j)] = value;
        }
    }

    // Hann window; cos (2 pi i / N) is the twiddle of the widest span.
    if (static_cast<int> (window.size()) >= frameSize)
    {
        // Half a turn on, the cosine only changes sign, so half a table builds both halves: the
        // window is 0 at sample 0 and 1 at halfSize.
        const float* c = spanCos.data() + halfSize;
        for (int i = 0; i < halfSize; ++i)
        {
            window[static_cast<std::size_t> (i)] = 0.5f - 0.5f * c[i];
            window[static_cast<std::size_t> (i + halfSize)] = 0.5f + 0.5f * c[i];
        }
    }

    randomState = seed;
    resetStreaming();
    clearBuffer = 0;
    clearOffset = 0;
}

// Rewinds the rings and drops a frame under way (stage 0 is idle) without touching buffer
// contents, so callers must see to it that the buffers are zero.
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

// Gives the part of buffer index that the current frame size can have written, so clearing a small
// frame in a large allocation stays cheap. clear and clearStep count on exactly twelve indices, 0
// to 11.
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

// Spreads the work of clear() over several calls; budget counts floats and is left at what remains
// unspent. With 4096-sample frames and a budget of 3000, the first call zeroes 3000 of frameRe,
// the second its last 1096 and then 1904 of frameIm. processSample must not run before this
// returns true, as it could write into buffers already passed.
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
        // Reached with the buffer finished or empty; an empty one costs no budget.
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

// Reverses all 32 bits, then shifts the wanted order bits down: with order 9, index 1 becomes 256
// and 3 becomes 384. The max avoids a shift by 32, which C++ leaves undefined, when order is still
// 0.
int SpectralCloudEngine::bitReversed (int index) const noexcept
{
    const auto v = static_cast<uint32_t> (index);
    const uint32_t r = (static_cast<uint32_t> (bitReverse8[v & 255u]) << 24)
                     | (static_cast<uint32_t> (bitReverse8[(v >> 8) & 255u]) << 16)
                     | (static_cast<uint32_t> (bitReverse8[(v >> 16) & 255u]) << 8)
                     | static_cast<uint32_t> (bitReverse8[(v >> 24) & 255u]);
    return static_cast<int> (r >> (32 - std::max (order, 1)));
}

void SpectralCloudEngine::processSample (float inL, float inR, float* outL, float* outR) noexcept
{
    if (order == 0 || ! isAllocated())
    {
        *outL = 0.0f;
        *outR = 0.0f;
        return;
    }

    // Marks the buffers as used from here on, so that the next clear really zeroes them.
    isClear = false;
    inputLeft[static_cast<std::size_t> (inputWrite)] = inL;
    inputRight[static_cast<std::size_t> (inputWrite)] = inR;
    inputWrite = (inputWrite + 1) & frameMask;

    const auto r = static_cast<std::size_t> (outputRead);
    *outL = overlapLeft[r];
    *outR = overlapRight[r];
    // Frames add into the ring rather than overwrite it, so a slot must be emptied once read or
    // its old output would return a lap later.
    overlapLeft[r] = 0.0f;
    overlapRight[r] = 0.0f;
    outputRead = (outputRead + 1) & overlapMask;

    if (++hopCounter >= hop)
    {
        hopCounter = 0;
        // A new frame resets the shared cursors, so work the budget left over is finished first;
        // otherwise the end of the old frame would be missing from the output.
        if (frameStage != 0)
            advanceFrame (INT_MAX);
        // The write position now holds the oldest sample, which is the frame's first. Windowing
        // starts in this same call and its budget covers at least eight samples per incoming one,
        // so it stays ahead of the writes that overwrite the ring.
        frameStart = inputWrite;
        // Output begins a hop ahead of the reader, the time the frame has to finish. Frame sample
        // 0 was written N - 1 samples ago and is read hop + 1 samples from now, a delay of N +
        // N/4. The furthest write is 1.25 N ahead, which the ring of 2N holds.
        frameOutput = (outputRead + hop) & overlapMask;
        frameStage = 1;
        stagePosition = 0;
    }

    // The mask test needs workBatch to be a power of two. It also passes at hopCounter 0, so a new
    // frame gets its first batch at once.
    if (frameStage != 0 && (hopCounter & (workBatch - 1)) == 0)
        advanceFrame (workPerSample * workBatch);
}

namespace
{
// A run of butterflies pairing x[q] with y[q] = x[q + h], twiddles c[q], s[q]. The forward
// transform twiddles after the sum and difference, the inverse before.
void forwardRun (float* __restrict xr, float* __restrict xi, float* __restrict yr, float* __restrict yi,
                 const float* __restrict c, const float* __restrict s, int n) noexcept
{
    // The difference is multiplied by c - i s. Runs never exceed h, so x and y do not overlap, as
    // __restrict demands.
    for (int q = 0; q < n; ++q)
    {
        const float ar = xr[q], ai = xi[q], br = yr[q], bi = yi[q];
        xr[q] = ar + br;
        xi[q] = ai + bi;
        const float dr = ar - br, di = ai - bi;
        yr[q] = dr * c[q] + di * s[q];
        yi[q] = di * c[q] - dr * s[q];
    }
}

// One butterfly with the arithmetic of forwardRun or inverseRun, chosen at compile time, for the
// span of two. The inputs are copied out before the first store, because both results need the old
// values.
template <bool inverse>
void butterflyPair (float* xr, float* xi, float* yr, float* yi, float c, float s) noexcept
{
    if constexpr (inverse)
    {
        const float br = *yr, bi = *yi;
        const float tr = br * c - bi * s;
        const float ti = br * s + bi * c;
        const float ar = *xr, ai = *xi;
        *xr = ar + tr;
        *xi = ai + ti;
        *yr = ar - tr;
        *yi = ai - ti;
    }
    else
    {
        const float ar = *xr, ai = *xi, br = *yr, bi = *yi;
        *xr = ar + br;
        *xi = ai + bi;
        const float dr = ar - br, di = ai - bi;
        *yr = dr * c + di * s;
        *yi = di * c - dr * s;
    }
}

void inverseRun (float* __restrict xr, float* __restrict xi, float* __restrict yr, float* __restrict yi,
                 const float* __restrict c, const float* __restrict s, int n) noexcept
{
    // Multiplying by c + i s undoes the forward rotation, but each pass leaves its pair doubled.
    // Over a whole round trip that makes a factor of N, which overlapAddOutput divides out.
    for (int q = 0; q < n; ++q)
    {
        const float br = yr[q], bi = yi[q];
        const float tr = br * c[q] - bi * s[q];
        const float ti = br * s[q] + bi * c[q];
        const float ar = xr[q], ai = xi[q];
        xr[q] = ar + tr;
        xi[q] = ai + ti;
        yr[q] = ar - tr;
        yi[q] = ai - ti;
    }
}
} // namespace

// Butterflies first .. first + count - 1 of the current pass. Butterfly b pairs
// idx = (b mod h) + (b / h) 2h with idx + h, so runs of equal b / h are contiguous.
template <bool inverse>
void SpectralCloudEngine::butterflies (int first, int count) noexcept
{
    float* re = frameRe.data();
    float* im = frameIm.data();
    const int end = first + count;
    if (fftPass == 0)
    {
        // Neighbours with the twiddle 1: a plain sum and difference, the same in both directions.
        for (int b = first; b < end; ++b)
        {
            const float ar = re[2 * b], br = re[2 * b + 1], ai = im[2 * b], bi = im[2 * b + 1];
            re[2 * b] = ar + br;
            re[2 * b + 1] = ar - br;
            im[2 * b] = ai + bi;
            im[2 * b + 1] = ai - bi;
        }
        return;
    }
    const int h = 1 << fftPass;
    const float* twC = spanCos.data() + h;
    const float* twS = spanSin.data() + h;
    int b = first;
    if (h == 2)
    {
        // Runs of two are too short for the run loop: step through whole groups of four.
        const auto pair = [=] (int i, int k) noexcept
        { butterflyPair<inverse> (re + i, im + i, re + i + 2, im + i + 2, twC[k], twS[k]); };
        // A budgeted stretch may begin in the middle of a group. Odd butterfly b has twiddle 1 and
        // sits at 2b - 1, so b = 3 pairs 5 with 7; after it b is even and whole groups follow.
        if ((b & 1) != 0)
            pair (2 * b - 1, 1), ++b;
        for (; b + 1 < end; b += 2)
        {
            pair (2 * b, 0);
            pair (2 * b + 1, 1);
        }
        if (b < end)
            pair (2 * b, 0), ++b;
        return;
    }
    while (b < end)
    {
        const int k0 = b & (h - 1);
        // Ends at the group's border or the stretch's end, whichever comes first. With h = 8 and b
        // = 13, k0 is 5, the group starts at 16, and up to three butterflies pair 21, 22, 23 with
        // 29, 30, 31.
        const int run = std::min (h - k0, end - b);
        float* xr = re + ((b >> fftPass) << (fftPass + 1)) + k0;
        float* xi = im + (xr - re);
        if constexpr (inverse)
            inverseRun (xr, xi, xr + h, xi + h, twC + k0, twS + k0, run);
        else
            forwardRun (xr, xi, xr + h, xi + h, twC + k0, twS + k0, run);
        b += run;
    }
}

// One budgeted stretch of the in-place transform: the forward passes from the widest span down,
// the inverse passes from the narrowest up.
template <bool inverse>
bool SpectralCloudEngine::transformStep (int& work) noexcept
{
    // The caller sets fftPass to order - 1 (forward) or 0 (inverse) and stagePosition to 0; both
    // then hold the place between calls. A pass must be complete before the next starts, since it
    // reads its results.
    while (inverse ? fftPass < order : fftPass >= 0)
    {
        // At least one butterfly is done even on a spent budget, so a call always makes progress
        // and work may end below zero.
        const int count = std::min (halfSize - stagePosition, std::max (work / butterflyWorkUnits, 1));
        work -= count * butterflyWorkUnits;
        butterflies<inverse> (stagePosition, count);
        stagePosition += count;
        if (stagePosition < halfSize)
            return false;
        stagePosition = 0;
        fftPass += inverse ? 1 : -1;
    }
    return true;
}

bool SpectralCloudEngine::forwardStep (int& work) noexcept { return transformStep<false> (work); }
bool SpectralCloudEngine::inverseStep (int& work) noexcept { return transformStep<true> (work); }

// Transforms the frame buffers in one go and leaves the bins in bit-reversed order. It uses the
// streaming frame's buffers and cursors, so it must not be called with a frame under way.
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

// Expects bins in bit-reversed order, as forwardTransform leaves them, and returns samples in
// natural order, N times too large. The same limit on use during a frame applies.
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
    // Budget left when a stage ends flows into the next stage within the same call; what is left
    // when the frame ends is dropped.
    while (work > 0 && frameStage != 0)
    {
        switch (frameStage)
        {
            case 1:
            {
                const int count = std::min (frameSize - stagePosition, work / sampleWorkUnits);
                const int end = stagePosition + count;
                windowInput (stagePosition, count);
                stagePosition = end;
                work -= count * sampleWorkUnits;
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
                    // Bins 1 to halfSize - 1 each have a separate mirror bin N - j to unpack the
                    // channels with. Bins 0 and N/2 have none, so they are skipped here and zeroed
                    // when the stage ends, or the raw input would leak through.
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
                const int count = std::min (frameSize - stagePosition, work / sampleWorkUnits);
                const int end = stagePosition + count;
                overlapAddOutput (stagePosition, count);
                stagePosition = end;
                work -= count * sampleWorkUnits;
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

// Windowed input samples first .. first + count - 1 into the frame; the input ring wraps at most once.
void SpectralCloudEngine::windowInput (int first, int count) noexcept
{
    const float* __restrict w = window.data();
    float* __restrict re = frameRe.data();
    float* __restrict im = frameIm.data();
    const float* __restrict inL = inputLeft.data();
    const float* __restrict inR = inputRight.data();
    const int end = first + count;
    // First frame index past the ring's end, held within this stretch so that either segment may
    // be empty. With 4096 samples and frameStart 3072 it is 1024: index 1023 reads slot 4095,
    // index 1024 reads slot 0.
    const int wrap = std::clamp (frameSize - frameStart, first, end);
    const auto segment = [=] (int from, int to, int offset) noexcept
    {
        for (int i = from; i < to; ++i)
        {
            re[i] = w[i] * inL[i + offset];
            im[i] = w[i] * inR[i + offset];
        }
    };
    segment (first, wrap, frameStart);
    segment (wrap, end, frameStart - frameSize);
}

// Windowed, normalised output samples first .. first + count - 1 added into the overlap rings;
// the rings wrap at most once.
void SpectralCloudEngine::overlapAddOutput (int first, int count) noexcept
{
    // Removes the factor N of the unscaled transform pair. The window applied again here fades the
    // frame's ends, where random phases would otherwise leave steps.
    const float scale = 1.0f / static_cast<float> (frameSize);
    const float* __restrict w = window.data();
    const float* __restrict re = frameRe.data();
    const float* __restrict im = frameIm.data();
    float* __restrict outL = overlapLeft.data();
    float* __restrict outR = overlapRight.data();
    const int end = first + count;
    const int wrap = std::clamp (2 * frameSize - frameOutput, first, end);
    const auto segment = [=] (int from, int to, int offset) noexcept
    {
        for (int i = from; i < to; ++i)
        {
            const float g = w[i] * scale;
            // Adds, because up to four frames a quarter apart share a slot.
            outL[i + offset] += g * re[i];
            outR[i + offset] += g * im[i];
        }
    };
    segment (first, wrap, frameOutput);
    segment (wrap, end, frameOutput - 2 * frameSize);
}

// Bins are handled a chunk at a time in three passes, so that only the reservoir update, which
// must run bin after bin, stays serial: reading the spectrum (scattered loads) and writing the
// re-phased bins (square roots, scattered stores) have no chain from one bin to the next.
void SpectralCloudEngine::processBins (int first, int count) noexcept
{
    // A chunk fits binScratch, which carries its values between the three passes. Chunks do not
    // disturb each other's spectrum, because writeBins stores only at the positions of its own
    // bins and their mirrors.
    for (int start = first; start < first + count; start += binChunk)
    {
        const int n = std::min (binChunk, first + count - start);
        readBinEnergies (start, n);
        updateReservoirs (start, n);
        writeBins (n);
    }
}

void SpectralCloudEngine::readBinEnergies (int first, int count) noexcept
{
    const SpectralBandSettings& fs = frameSettings;
    const float* re = frameRe.data();
    const float* im = frameIm.data();
    const float cross = fs.crossFeed;
    const float inputGain = fs.inputGain;
    auto& bs = binScratch;

    // Bins j and N - j sit at bit-reversed positions; step both along instead of reversing each.
    const int topBit = halfSize;
    // Only the chunk's first pair is reversed in full. With N = 512, bin 1 sits at 256; the carry
    // clears that bit and sets the next, giving 128 for bin 2. Its mirror goes from 511 to 255.
    int xIndex = bitReversed (first);
    int yIndex = bitReversed (frameSize - first);
    for (int q = 0; q < count; ++q)
    {
        if (q != 0)
        {
            int bit = topBit; // reversed j + 1: carry from the top bit down
            while ((xIndex & bit) != 0)
            {
                xIndex ^= bit;
                bit >>= 1;
            }
            xIndex |= bit;
            bit = topBit; // reversed N - j - 1: borrow from the top bit down
            while ((yIndex & bit) == 0)
            {
                yIndex |= bit;
                bit >>= 1;
            }
            yIndex ^= bit;
        }
        bs.xIndex[q] = xIndex;
        bs.yIndex[q] = yIndex;

        const float xr = re[xIndex], xi = im[xIndex];
        const float yr = re[yIndex], yi = im[yIndex];

        // Unpack the two real channels from the one complex spectrum.
        const float lr = 0.5f * (xr + yr), li = 0.5f * (xi - yi);
        // With Z = L + iR, L is half of Z[j] plus the conjugate of Z[N - j], and R is half their
        // difference divided by i.
        const float rr = 0.5f * (xi + yi), ri = -0.5f * (xr - yr);
        const float pL = lr * lr + li * li;
        const float pR = rr * rr + ri * ri;
        // Crossfeed mixes energies, not waveforms, and keeps their sum: at 0.25, energies 4 and 0
        // become 3 and 1. At 0.5 both channels get the mean.
        bs.energy[0][q] = inputGain * ((1.0f - cross) * pL + cross * pR);
        bs.energy[1][q] = inputGain * ((1.0f - cross) * pR + cross * pL);
    }
}

// Each bin's energy into its reservoirs, bin after bin (octave transfer deposits into later bins,
// and scattered bins read their neighbours as they stand at that moment); leaves the squared
// output amplitude and the random phase of each bin.
void SpectralCloudEngine::updateReservoirs (int first, int count) noexcept
{
    const SpectralBandSettings& fs = frameSettings;
    const int lastBin = halfSize - 1;
    const float onset = fs.onsetEmphasis;
    const float twelfth = fs.twelfthShare;
    auto& bs = binScratch;

    for (int q = 0; q < count; ++q)
    {
        const int j = first + q;
        const auto uj = static_cast<std::size_t> (j);
        const float position = binBand[uj];
        // Capped at 30 because the interpolation reads band b + 1; position 31 then becomes band
        // 30 with fraction 1, exactly the last band's value.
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

        // Two draws per bin whatever the settings, so changing scatter does not shift the random
        // sequence. The phases take the top ten bits, an index from 0 to 1023 into the sine
        // tables; the low bits of such a generator repeat quickly.
        randomState = randomState * 1664525u + 1013904223u;
        const uint32_t r1 = randomState;
        randomState = randomState * 1664525u + 1013904223u;
        const uint32_t r2 = randomState;
        bs.phase[0][q] = r1 >> 22;
        bs.phase[1][q] = r2 >> 22;

        int destination[2] { j, j };
        if (fs.scatter > 0.0f)
        {
            const uint32_t h = r1 * 0x9E3779B1u;
            // The random fraction makes the rounding right on average: bin 10 with scatter 0.25
            // wants 2.5 and gets width 2 or 3 equally often. Both channels share the width but
            // draw their own offsets.
            const int width = static_cast<int> (static_cast<float> (h >> 24) / 256.0f + static_cast<float> (j) * fs.scatter);
            if (width > 0)
            {
                const int64_t span = 2 * static_cast<int64_t> (width) + 1;
                const uint32_t h2 = r2 * 0xFFFBCA6Bu;
                // Scales twelve random bits to 0 .. span - 1 and centres them: width 3 gives
                // offsets -3 to 3. The clamp below keeps the source bin off bins 0 and N/2.
                const int64_t offL = ((static_cast<int64_t> ((h >> 8) & 0xFFFu) * span) >> 12) - width;
                const int64_t offR = ((static_cast<int64_t> ((h2 >> 8) & 0xFFFu) * span) >> 12) - width;
                destination[0] = static_cast<int> (std::clamp<int64_t> (j + offL, 1, lastBin));
                destination[1] = static_cast<int> (std::clamp<int64_t> (j + offR, 1, lastBin));
            }
        }

        for (int c = 0; c < 2; ++c)
        {
            float* acc = accumulator[c].data();
            float* fastE = fastEnergy[c].data();
            float* slowE = slowEnergy[c].data();
            const float e = bs.energy[c][q];

            float released;
            if (onset > 0.0f)
            {
                // Here the accumulator holds the last frame's energy, so only a rise counts: at
                // onset 1, going from 1 to 3 releases 3.5 and a steady level nothing. Lower
                // settings blend the plain energy back in.
                released = onset * 1.75f * std::max (e - acc[j], 0.0f) + e * (1.0f - onset);
                acc[j] = e;
            }
            else
            {
                const float total = acc[j] + e;
                // Here the accumulator is a store that lets out a share per frame: 4 at release
                // 0.25 gives 1 and keeps 3. At release 1 the input passes straight through.
                released = total * release;
                acc[j] = flushTiny (total - released);
            }

            float fast = fastE[j] * fastDecay + released * fastInput;
            float slow = slowE[j] * slowDecay + released * slowInput;

            // From j = 2 the lowest deposit, 2j - 1, lies above j. For j = 1 it would land on bin
            // 1 itself and be overwritten by the store below. The upper test keeps deposits below
            // N/2. Target bins are still to come in this frame, so energy can climb several
            // octaves at once.
            if (transfer > 0.0f && j >= 2 && 2 * j + 1 < halfSize)
            {
                const float movedFast = transfer * fast;
                const float movedSlow = transfer * slow;
                fast -= movedFast;
                slow -= movedSlow;
                const auto deposit = [fastE, slowE] (int centre, float f, float s) noexcept
                {
                    // The shares 1/4, 1/2 and 1/4 add up to 1, so spreading over three bins
                    // neither gains nor loses energy.
                    fastE[centre - 1] += 0.25f * f;
                    fastE[centre] += 0.5f * f;
                    fastE[centre + 1] += 0.25f * f;
                    slowE[centre - 1] += 0.25f * s;
                    slowE[centre] += 0.5f * s;
                    slowE[centre + 1] += 0.25f * s;
                };
                // With halfSize 2048, bin 682 still reaches 2046 and its neighbour 2047. From bin
                // 683 the third harmonic no longer fits, and the octave takes the whole amount so
                // that none is lost.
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

            fast = flushTiny (fast);
            slow = flushTiny (slow);
            fastE[j] = fast;
            slowE[j] = slow;
            // A bin that stays put re-emits what it just stored, without reloading it.
            const int d = destination[c];
            // A scattered bin reads a neighbour's reservoirs without draining them, and the output
            // gain stays that of bin j. Lower neighbours are already updated for this frame,
            // higher ones are not.
            bs.power[c][q] = (d == j ? fast + slow : fastE[d] + slowE[d]) * outputGain;
        }
    }
}

// Random phases: left rides in the real part, right in the imaginary part.
void SpectralCloudEngine::writeBins (int count) noexcept
{
    float* re = frameRe.data();
    float* im = frameIm.data();
    const auto& bs = binScratch;
    for (int q = 0; q < count; ++q)
    {
        // The reservoirs hold energy, so the root gives the amplitude.
        const float aL = std::sqrt (bs.power[0][q]);
        const float aR = std::sqrt (bs.power[1][q]);
        const auto iL = bs.phase[0][q];
        const auto iR = bs.phase[1][q];
        const float lc = aL * cosineTable[iL], ls = aL * sineTable[iL];
        const float rc = aR * cosineTable[iR], rs = aR * sineTable[iR];
        const int x = bs.xIndex[q], y = bs.yIndex[q];
        // Packs L + iR at bin j and conj(L) + i conj(R) at N - j, the reverse of the unpacking in
        // readBinEnergies. This symmetry makes both channels come out real; a wrong sign here
        // would mix left into right.
        re[x] = lc - rs;
        im[x] = ls + rc;
        re[y] = lc + rs;
        im[y] = rc - ls;
    }
}
