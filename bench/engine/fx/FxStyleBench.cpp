#include "BenchSupport.h"
#include "Denormals.h"
#include "fx/FxSlotEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Cost of every FX style, and of Ring Mod with its pitch tracker, per second of 48 kHz stereo
// audio, together with the cost of single blocks: the pitch detector finishes one analysis every
// 192 samples, and no block may pay for a whole analysis at once. Blocks are 64 samples, so
// every third block holds the end of an analysis.
namespace
{
constexpr int blockSize = 64;
constexpr int signalLength = 48000;

// A played note with a little noise, so the tracker and the onset detector have work to do.
std::vector<float> musicalSignal()
{
    std::vector<float> x (signalLength);
    uint32_t seed = 7;
    for (int i = 0; i < signalLength; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double t = i / benchsupport::hostRate;
        const double note = i < signalLength / 2 ? 220.0 : 329.63;
        x[static_cast<std::size_t> (i)] = static_cast<float> (0.4 * std::sin (6.283185307179586 * note * t))
                                          + 0.02f * (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

struct StyleCase
{
    int type, style;
    const char* name;
};

const StyleCase cases[] = {
    { 5, 0, "ring mod, tracking" },    { 4, 1, "filter overtone" },      { 4, 2, "filter dawn" },
    { 7, 1, "flanger endless rise" },  { 7, 2, "flanger endless fall" }, { 8, 1, "chorus section" },
    { 8, 2, "chorus dimension" },      { 8, 3, "chorus tape" },          { 9, 1, "phaser endless rise" },
    { 9, 2, "phaser endless fall" },   { 9, 3, "phaser vibe" },
};
} // namespace

static void BM_FxStyle (benchmark::State& state)
{
    const auto& c = cases[static_cast<std::size_t> (state.range (0))];
    testsupport::ScopedFlushDenormals ftz;
    auto slot = std::make_unique<FxSlotEngine>();
    slot->prepare (benchsupport::hostRate);
    slot->filterStyle = c.type == 4 ? c.style : 0;
    slot->flangerStyle = c.type == 7 ? c.style : 0;
    slot->chorusStyle = c.type == 8 ? c.style : 0;
    slot->phaserStyle = c.type == 9 ? c.style : 0;
    slot->ringPitchMode = 0;
    slot->ringBloom = 0.5f; // the bloom envelope runs too

    const auto signal = musicalSignal();
    std::vector<double> blockMicroseconds;
    blockMicroseconds.reserve (1 << 20);

    std::size_t position = 0;
    float sink = 0.0f;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < blockSize; ++i)
        {
            const float x = signal[position];
            position = position + 1 < signal.size() ? position + 1 : 0;
            float outL = 0.0f, outR = 0.0f;
            slot->keyInput = x;
            slot->processSample (x, x, c.type, false, 17, 1.0f, 0.6f, 0.5f, 0.4f, 0.5f, &outL, &outR);
            slot->advanceLfo (false, 0, 17, 120.0);
            sink += outL + outR;
        }
        const auto end = std::chrono::steady_clock::now();
        if (blockMicroseconds.size() < blockMicroseconds.capacity())
            blockMicroseconds.push_back (std::chrono::duration<double, std::micro> (end - start).count());
        benchmark::DoNotOptimize (sink);
    }

    benchsupport::reportAudioSeconds (state, blockSize / benchsupport::hostRate);
    if (blockMicroseconds.size() >= 300)
    {
        // The shared machine pre-empts now and then, so the worst block mostly measures the
        // scheduler. Blocks repeat with the analysis period of three blocks: the median of each of
        // the three phases shows whether one of them pays for the detector.
        std::vector<double> phase[3];
        for (std::size_t i = 0; i < blockMicroseconds.size(); ++i)
            phase[i % 3].push_back (blockMicroseconds[i]);
        double dearest = 0.0, sum = 0.0;
        for (auto& p : phase)
        {
            std::nth_element (p.begin(), p.begin() + static_cast<std::ptrdiff_t> (p.size() / 2), p.end());
            const double median = p[p.size() / 2];
            dearest = std::max (dearest, median);
            sum += median;
        }
        std::sort (blockMicroseconds.begin(), blockMicroseconds.end());
        state.counters["block_median_us"] = sum / 3.0;
        state.counters["dearest_phase_over_median"] = dearest / (sum / 3.0);
        state.counters["block_p999_us"] = blockMicroseconds[static_cast<std::size_t> (0.999 * static_cast<double> (blockMicroseconds.size() - 1))];
        state.counters["block_worst_us"] = blockMicroseconds.back();
    }
    state.SetLabel (c.name);
}
BENCHMARK (BM_FxStyle)->DenseRange (0, static_cast<int> (std::size (cases)) - 1);

// What one whole analysis would cost if it ran at once: compare with a block's mean above.
static void BM_PitchAnalysisAtOnce (benchmark::State& state)
{
    testsupport::ScopedFlushDenormals ftz;
    auto detector = std::make_unique<PitchDetector>();
    detector->setSampleRate (benchsupport::hostRate);
    const auto signal = musicalSignal();
    for (int i = 0; i < 24000; ++i)
        detector->process (signal[static_cast<std::size_t> (i)]);
    for (auto _ : state)
    {
        detector->analyse();
        benchmark::DoNotOptimize (detector->frequency);
    }
    state.counters["analysis_us"] = benchmark::Counter (static_cast<double> (state.iterations()) * 1.0e-6,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_PitchAnalysisAtOnce);
