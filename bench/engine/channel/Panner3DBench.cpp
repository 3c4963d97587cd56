#include "BenchSupport.h"
#include "Denormals.h"
#include "channel/Panner3D.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;
} // namespace

// One 3D panner at 48 kHz on noise. Mode (state.range(0)) 0: the position orbits as the orbiting
// FX types move it (a new target every sample, 0.4 Hz around the head, rising and falling);
// 1: settled off the centre; 2: at rest in the centre.
static void BM_Panner3D (benchmark::State& state)
{
    testsupport::ScopedFlushDenormals ftz;
    const int mode = static_cast<int> (state.range (0));
    Panner3D panner;
    panner.prepare (benchsupport::hostRate);
    const auto left = benchsupport::noiseBlock (1, blockSize), right = benchsupport::noiseBlock (2, blockSize);
    std::vector<float> outL (blockSize), outR (blockSize);
    // The orbit's sines by rotation, so the bench's own work stays small beside the panner's.
    const double step = 6.283185307179586 * 0.4 / benchsupport::hostRate;
    const double stepCos = std::cos (step), stepSin = std::sin (step);
    const double halfCos = std::cos (0.5 * step), halfSin = std::sin (0.5 * step);
    double s1 = 0.0, c1 = 1.0, s2 = 0.0, c2 = 1.0;

    const auto target = [&] (float& x, float& y, float& z)
    {
        x = mode == 1 ? 0.6f : 0.0f;
        y = mode == 1 ? -0.3f : 0.0f;
        z = mode == 1 ? 0.2f : 0.0f;
        if (mode == 0)
        {
            x = static_cast<float> (0.8 * s1);
            y = static_cast<float> (0.8 * c1);
            z = static_cast<float> (0.5 * s2);
            const double n1 = s1 * stepCos + c1 * stepSin, n2 = s2 * halfCos + c2 * halfSin;
            c1 = c1 * stepCos - s1 * stepSin;
            c2 = c2 * halfCos - s2 * halfSin;
            s1 = n1;
            s2 = n2;
        }
    };
    for (int i = 0; i < 48000; ++i) // let the glide settle where it settles
    {
        float x, y, z, l = 0.0f, r = 0.0f;
        target (x, y, z);
        panner.processSample (l, r, x, y, z);
    }

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto n = static_cast<std::size_t> (i);
            float x, y, z;
            target (x, y, z);
            outL[n] = left[n];
            outR[n] = right[n];
            panner.processSample (outL[n], outR[n], x, y, z);
        }
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
    }
    benchsupport::reportAudioSeconds (state, blockSize / benchsupport::hostRate);
}
BENCHMARK (BM_Panner3D)->DenseRange (0, 2)->ArgName ("mode");
