#pragma once

// Sound fingerprint: fixed scenes rendered through the engine and reduced to what a listener
// hears rather than to exact samples: the level in each octave band (125 Hz..8 kHz) per 100 ms
// window, left and right, over the first 3 s, and the decay time of each band after a noise
// burst. Rounding differences (another compiler, library or a rewrite of a formula) leave it in
// place; a changed constant moves it.
//
// Shared by the table-writing tool in bench/tools and the test that compares against the table.

#include "Denormals.h"
#include "EngineProcessArgs.h"
#include "ReverbEngine.h"
#include "primitives/ExactCompare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace fingerprint
{
constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;
constexpr double renderSeconds = 3.0;
constexpr int numBands = 7;
constexpr std::array<double, numBands> bandCentres { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };
constexpr int numWindows = 30;       // 100 ms each
constexpr double burstStart = 0.4;   // the burst, seconds
constexpr double burstEnd = 0.9;
constexpr float floorDb = -120.0f;

struct Fingerprint
{
    float levels[2][numBands][numWindows] {};  // dB per channel, band and window
    float rt60[numBands] {};                   // seconds; 0 when the band has no measurable decay
};

// What a scene feeds the engine: an impulse on each side, then a burst from burstStart to
// burstEnd (noise, or notes of a harmonic tone for the pitch trackers to follow), then silence.
enum class Burst
{
    noise,
    tone
};

// One scene: its engine arguments, optionally changed before each host block.
struct Scene
{
    std::string id;  // letters, digits and underscores: it names the test case
    int factor = 1;  // working rate = 48 kHz x factor
    std::function<void (EngineProcessArgs&)> setUp;
    std::function<void (EngineProcessArgs&, double seconds)> perBlock;
    // What the audio callback writes into the engine beside the process arguments (FX styles,
    // placements, the ring modulator's pitch settings), once the engine is prepared.
    std::function<void (ReverbEngine&)> engineSettings {};
    int block = hostBlock;   // host block size
    Burst burst = Burst::noise;
    float inputGain = 1.0f;  // scales the whole input
};

// Input: an impulse on each side, then the burst, then silence, all scaled by `gain`. To measure
// how far rounding carries, `perturbation` 1 moves the first impulse by one ulp, 2 the first burst
// sample, and 3 every sample that is not silent up or down at random (as a rewrite that rounds
// differently moves every sample).
class Input
{
public:
    Input (double sampleRate, int perturbationMode, Burst burstKind = Burst::noise, float gain = 1.0f)
        : rate (sampleRate), perturbation (perturbationMode), burst (burstKind), scale (gain)
    {
    }

    void fill (float* left, float* right, int numSamples)
    {
        const auto burstFrom = static_cast<int64_t> (burstStart * rate);
        const auto burstTo = static_cast<int64_t> (burstEnd * rate);
        const auto rightImpulse = static_cast<int64_t> (0.01 * rate);
        const float up = std::numeric_limits<float>::max();
        for (int i = 0; i < numSamples; ++i, ++n)
        {
            float l = 0.0f, r = 0.0f;
            if (n == 0)
                l = 0.9f;
            if (n == rightImpulse)
                r = -0.9f;
            const bool inBurst = n >= burstFrom && n < burstTo;
            if (inBurst && burst == Burst::noise)
            {
                l = noise();
                r = noise();
            }
            else if (inBurst)
            {
                l = r = tone (n - burstFrom);
            }
            l *= scale;
            r *= scale;
            if ((n == 0 && perturbation == 1) || (n == burstFrom && perturbation == 2))
                l = std::nextafter (l, up);
            if (perturbation == 3)
            {
                // Rounding noise: each sample one ulp up or down, by a generator of its own.
                jitter = jitter * 1664525u + 1013904223u;
                const float big = 1.0f, small = -1.0f;
                l = vesmer::exactlyEqual (l, 0.0f) ? l : std::nextafter (l, (jitter & 0x10000u) != 0 ? big : small);
                r = vesmer::exactlyEqual (r, 0.0f) ? r : std::nextafter (r, (jitter & 0x20000u) != 0 ? big : small);
            }
            left[i] = l;
            right[i] = r;
        }
    }

private:
    float noise()
    {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f) * 0.4f;
    }

    // Three notes of six harmonics, a sixth of a second each: A3, then C#4 and F4 each 30 cents
    // sharp, so that following notes, a major or a minor key and following exactly each give
    // other notes.
    float tone (int64_t k) const
    {
        const double t = static_cast<double> (k) / rate;
        const double third = (burstEnd - burstStart) / 3.0;
        const double note = t < third ? 57.0 : t < 2.0 * third ? 61.3 : 65.3;
        const double f = 440.0 * std::exp2 ((note - 69.0) / 12.0);
        double sum = 0.0;
        for (int h = 1; h <= 6; ++h)
            sum += std::sin (2.0 * 3.141592653589793 * h * f * t + 0.5) / h;
        return static_cast<float> (0.2 * sum);
    }

    double rate;
    int perturbation;
    Burst burst;
    float scale;
    int64_t n = 0;
    std::uint32_t seed = 12345u;
    std::uint32_t jitter = 777u;
};

struct Render
{
    double rate = hostRate;
    std::vector<float> left, right;
};

inline Render render (const Scene& scene, int perturbation = 0)
{
    // The plug-in's audio callback flushes denormals; so does every render here.
    testsupport::ScopedFlushDenormals flush;

    Render out;
    out.rate = hostRate * scene.factor;
    auto engine = std::make_unique<ReverbEngine>();
    engine->prepare (4.0 * hostRate);
    engine->setSampleRate (out.rate);

    if (scene.engineSettings)
        scene.engineSettings (*engine);

    EngineProcessArgs args;
    if (scene.setUp)
        scene.setUp (args);

    const int block = scene.block * scene.factor;
    const int blocks = static_cast<int> (std::ceil (renderSeconds * hostRate / scene.block));
    out.left.resize (static_cast<std::size_t> (block * blocks));
    out.right.resize (out.left.size());
    Input input (out.rate, perturbation, scene.burst, scene.inputGain);
    for (int b = 0; b < blocks; ++b)
    {
        if (scene.perBlock)
            scene.perBlock (args, b * scene.block / hostRate);
        float* l = out.left.data() + static_cast<std::ptrdiff_t> (b) * block;
        float* r = out.right.data() + static_cast<std::ptrdiff_t> (b) * block;
        input.fill (l, r, block);
        processEngine (*engine, l, r, block, args);
    }
    return out;
}

// Octave band-pass: two cascaded second-order sections, worked out in double.
class OctaveBand
{
public:
    OctaveBand (double centre, double rate)
    {
        const double w = 2.0 * 3.141592653589793 * centre / rate;
        const double alpha = std::sin (w) * std::sinh (0.5 * std::log (2.0) * 1.0 * w / std::sin (w));
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double process (double x)
    {
        for (auto& s : stages)
        {
            const double y = b0 * x + s.z1;
            s.z1 = -a1 * y + s.z2;
            s.z2 = -b0 * x - a2 * y;
            x = y;
        }
        return x;
    }

private:
    struct Stage
    {
        double z1 = 0.0, z2 = 0.0;
    };
    Stage stages[2];
    double b0 = 0.0, a1 = 0.0, a2 = 0.0;
};

inline float toDb (double meanSquare)
{
    return meanSquare > 1.0e-12 ? static_cast<float> (10.0 * std::log10 (meanSquare)) : floorDb;
}

// Decay time from the band's level in 10 ms frames after the burst: a straight line fitted to the
// stretch from 5 dB below the start of the decay to 35 dB below it (or to 100 dB below full
// scale, whichever comes first), extended to 60 dB.
inline float decayTime (const std::vector<double>& frameEnergy, double frameSeconds)
{
    std::vector<double> db;
    for (double e : frameEnergy)
        db.push_back (e > 1.0e-12 ? 10.0 * std::log10 (e) : -120.0);
    if (db.empty())
        return 0.0f;
    const double start = *std::max_element (db.begin(), db.begin() + std::min<std::ptrdiff_t> (5, static_cast<std::ptrdiff_t> (db.size())));
    const double top = start - 5.0, bottom = std::max (start - 35.0, -100.0);
    std::size_t first = 0;
    while (first < db.size() && db[first] > top)
        ++first;
    std::size_t last = first;
    while (last < db.size() && db[last] > bottom)
        ++last;
    if (last < first + 10 || top - bottom < 10.0)
        return 0.0f;

    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    const double count = static_cast<double> (last - first);
    for (std::size_t i = first; i < last; ++i)
    {
        const double x = static_cast<double> (i) * frameSeconds;
        sx += x;
        sy += db[i];
        sxx += x * x;
        sxy += x * db[i];
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return slope < -0.5 ? static_cast<float> (-60.0 / slope) : 0.0f;
}

inline Fingerprint reduce (const Render& audio)
{
    Fingerprint f;
    const auto window = static_cast<std::size_t> (std::lround (0.1 * audio.rate));
    const auto frame = static_cast<std::size_t> (std::lround (0.01 * audio.rate));
    const auto tailFrom = static_cast<std::size_t> (std::lround (burstEnd * audio.rate));
    const std::size_t total = std::min (audio.left.size(), window * numWindows);

    for (int band = 0; band < numBands; ++band)
    {
        std::vector<double> tail ((total - tailFrom) / frame, 0.0);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& x = ch == 0 ? audio.left : audio.right;
            OctaveBand filter (bandCentres[static_cast<std::size_t> (band)], audio.rate);
            double sum = 0.0;
            for (std::size_t i = 0; i < total; ++i)
            {
                const double y = filter.process (x[i]);
                sum += y * y;
                if (i >= tailFrom && (i - tailFrom) / frame < tail.size())
                    tail[(i - tailFrom) / frame] += y * y / static_cast<double> (2 * frame);
                if ((i + 1) % window == 0)
                {
                    f.levels[ch][band][i / window] = toDb (sum / static_cast<double> (window));
                    sum = 0.0;
                }
            }
        }
        f.rt60[band] = decayTime (tail, 0.01);
    }
    return f;
}

// How far two fingerprints differ: per window, the largest level difference over the bands and
// channels where either is above -60 dB; per band, the relative difference of the decay times (1
// when one of them has none and the other has).
constexpr float comparedAboveDb = -60.0f;

struct Difference
{
    std::array<float, numWindows> levelDb {};
    std::array<float, numBands> rt60 {};

    float largestLevelDb (int windows = numWindows) const
    {
        return *std::max_element (levelDb.begin(), levelDb.begin() + windows);
    }
    float largestRt60() const { return *std::max_element (rt60.begin(), rt60.end()); }
};

inline Difference difference (const Fingerprint& a, const Fingerprint& b)
{
    Difference d;
    for (int ch = 0; ch < 2; ++ch)
        for (int band = 0; band < numBands; ++band)
            for (int w = 0; w < numWindows; ++w)
            {
                const float x = a.levels[ch][band][w], y = b.levels[ch][band][w];
                if (std::max (x, y) > comparedAboveDb)
                    d.levelDb[static_cast<std::size_t> (w)] = std::max (d.levelDb[static_cast<std::size_t> (w)], std::abs (x - y));
            }
    for (int band = 0; band < numBands; ++band)
    {
        const float x = a.rt60[band], y = b.rt60[band];
        auto& r = d.rt60[static_cast<std::size_t> (band)];
        if (x > 0.0f && y > 0.0f)
            r = std::abs (y / x - 1.0f);
        else if (x > 0.0f || y > 0.0f)
            r = 1.0f;
    }
    return d;
}

inline Difference largerOf (const Difference& a, const Difference& b)
{
    Difference d;
    for (std::size_t w = 0; w < a.levelDb.size(); ++w)
        d.levelDb[w] = std::max (a.levelDb[w], b.levelDb[w]);
    for (std::size_t band = 0; band < a.rt60.size(); ++band)
        d.rt60[band] = std::max (a.rt60[band], b.rt60[band]);
    return d;
}
} // namespace fingerprint
