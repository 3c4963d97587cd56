#include "BenchSupport.h"

#include <cmath>
#include <vector>

// Reference point: the cost of merely touching a stereo block, so engine figures have a floor.
static void BM_TouchStereoBlock (benchmark::State& state)
{
    std::vector<float> left (512, 0.1f), right (512, 0.1f);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            left[i] *= 0.999f;
            right[i] *= 0.999f;
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    benchsupport::reportAudioSeconds (state, 512.0 / benchsupport::hostRate);
}
BENCHMARK (BM_TouchStereoBlock);
