/*
 * Times a whole FX slot per type and, separately, the gate per style, both on fixed noise blocks
 * at 48 kHz with denormals flushed. Each benchmark keeps one object alive over all its iterations,
 * so its state carries on from block to block while the input repeats. Per-sample results go into
 * buffers that are passed to DoNotOptimize, which keeps the work from being removed.
 */
#include "BenchSupport.h"
#include "Denormals.h"
#include "fx/FxSlotEngine.h"
#include "fx/GateExpander.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int blockSize = 512;
} // namespace

// One slot running one type (state.range(0)) at 48 kHz with its LFO, as the engine drives it.
static void BM_FxSlotType (benchmark::State& state)
{
    testsupport::ScopedFlushDenormals ftz;
    const int type = static_cast<int> (state.range (0));
    auto slot = std::make_unique<FxSlotEngine>();
    slot->prepare (benchsupport::hostRate);
    const auto left = benchsupport::noiseBlock (1, blockSize), right = benchsupport::noiseBlock (2, blockSize);
    std::vector<float> outL (blockSize), outR (blockSize);

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = static_cast<std::size_t> (i);
            // The key is the mono mean of both inputs, renewed for each sample before the slot
            // runs, and the LFO also steps first.
            slot->keyInput = 0.5f * (left[n] + right[n]);
            slot->advanceLfo (true, 6, 0, 120.0);
            slot->processSample (left[n], right[n], type, true, 0, 0.8f, 0.5f, 0.5f, 0.4f, 0.5f, &outL[n], &outR[n]);
        }
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
    }
    benchsupport::reportAudioSeconds (state, blockSize / benchsupport::hostRate);
}
// DenseRange includes both ends, so this registers twelve runs, types 0 to 11.
BENCHMARK (BM_FxSlotType)->DenseRange (0, 11)->ArgName ("type");

// The gate of one slot in each style (state.range(0)), with its per-block parameter update.
static void BM_GateExpander (benchmark::State& state)
{
    testsupport::ScopedFlushDenormals ftz;
    GateExpander gate;
    gate.reset();
    const auto key = benchsupport::noiseBlock (3, blockSize);
    std::vector<float> gains (blockSize);

    for (auto _ : state)
    {
        // This sits inside the timed loop on purpose: its cost is spread over the 512 samples of
        // the block.
        gate.setParameters (static_cast<float> (benchsupport::hostRate), static_cast<int> (state.range (0)), 0.5f, 0.5f,
                            0.5f, 0.2f, false, 120.0);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = static_cast<std::size_t> (i);
            // The right key is the negated left one: equal in magnitude, but the two cancel if
            // summed.
            gains[n] = gate.processSample (key[n], -key[n], 0.8f);
        }
        benchmark::DoNotOptimize (gains.data());
    }
    benchsupport::reportAudioSeconds (state, blockSize / benchsupport::hostRate);
}
BENCHMARK (BM_GateExpander)->DenseRange (0, 3)->ArgName ("style");
