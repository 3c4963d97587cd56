#include "BenchSupport.h"
#include "BurstSource.h"
#include "presets/FactoryPrograms.h"
#include "PluginProcessor.h"
#include "ScratchDocuments.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

// Whether a cost outlives its cause: every factory program played in turn in one instance, each
// against the same program in a new instance, both through the whole audio callback at 48 kHz in
// 512-sample blocks. A program should cost what it costs in a new instance, whatever ran before.
namespace
{
constexpr int hostBlock = 512;
constexpr int settleBlocks = 94;   // about a second: switches, fades and glides have ended
constexpr int measuredBlocks = 24; // one measurement
constexpr int rounds = 21;         // measurements per instance, alternating; the least counts

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

struct Player
{
    std::unique_ptr<VesmerReverbAudioProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, hostBlock };
    juce::MidiBuffer midi;

    void play (const juce::AudioBuffer<float>& source, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.makeCopyOf (source, true);
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    // CPU seconds of one block, over one measurement.
    double measure (const juce::AudioBuffer<float>& source)
    {
        const double start = threadSeconds();
        play (source, measuredBlocks);
        return (threadSeconds() - start) / measuredBlocks;
    }
};

std::unique_ptr<VesmerReverbAudioProcessor> newInstance (int program)
{
    auto p = std::make_unique<VesmerReverbAudioProcessor>();
    p->setCurrentProgram (program);
    p->prepareToPlay (benchsupport::hostRate, hostBlock);
    return p;
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}
} // namespace

// One run plays all 122 programs; it prints each program's cost per second of audio in a new
// instance and in the instance that played every program before it, and their ratio. The counters
// are the ratios' median and largest, over all programs and over those with both FX slots off.
static void BM_ProgramsPlayedInTurn (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchDocuments documents;
    const auto source = burstSource (hostBlock);
    const double blockSeconds = hostBlock / benchsupport::hostRate;

    std::vector<double> ratios, fxOffRatios;
    double largestSpread = 1.0;
    for (auto _ : state)
    {
        ratios.clear();
        fxOffRatios.clear();
        largestSpread = 1.0;
        Player used;
        used.processor = newInstance (0);
        std::printf ("program                              FX    new   in turn  ratio  new/new\n");
        for (int program = 0; program < numFactoryPrograms; ++program)
        {
            const auto& p = factoryPrograms[static_cast<std::size_t> (program)];
            used.processor->setCurrentProgram (program);
            used.play (source, settleBlocks);

            // Two new instances: where their buffers land in memory alone moves a program's cost by
            // a few percent, so the in-turn cost is held against the cheaper of the two, and their
            // own difference is printed as the spread to expect.
            Player fresh[2];
            for (auto& f : fresh)
            {
                f.processor = newInstance (program);
                f.play (source, settleBlocks);
            }

            double freshCosts[2] { 1.0e9, 1.0e9 }, usedCost = 1.0e9;
            for (int r = 0; r < rounds; ++r)
            {
                freshCosts[0] = std::min (freshCosts[0], fresh[0].measure (source));
                usedCost = std::min (usedCost, used.measure (source));
                freshCosts[1] = std::min (freshCosts[1], fresh[1].measure (source));
            }
            const double freshCost = std::min (freshCosts[0], freshCosts[1]);
            const double spread = std::max (freshCosts[0], freshCosts[1]) / freshCost;
            const double ratio = usedCost / freshCost;
            largestSpread = std::max (largestSpread, spread);
            const bool fxOn = p.fx1.enabled || p.fx2.enabled;
            ratios.push_back (ratio);
            if (! fxOn)
                fxOffRatios.push_back (ratio);
            std::printf ("%3d %-32s %-3s %7.4f %7.4f %6.3f  %6.3f%s\n", program, p.name, fxOn ? "on" : "off",
                         freshCost / blockSeconds, usedCost / blockSeconds, ratio, spread, ratio > 1.05 ? "  over 5 %" : "");
        }
    }

    state.counters["median_ratio"] = median (ratios);
    state.counters["largest_ratio"] = ratios.empty() ? 0.0 : *std::max_element (ratios.begin(), ratios.end());
    state.counters["fx_off_median_ratio"] = median (fxOffRatios);
    state.counters["largest_new_new"] = largestSpread;
    state.counters["over_5_percent"] = static_cast<double> (
        std::count_if (ratios.begin(), ratios.end(), [] (double r) { return r > 1.05; }));
}
BENCHMARK (BM_ProgramsPlayedInTurn)->Iterations (1)->Unit (benchmark::kSecond);
