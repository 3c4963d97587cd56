// Engine probe: renders fixed scenes through the engine so that a code change can be checked for
// an unchanged sound, and gives callgrind a short, repeatable run.
//
//   vesmer_engine_probe render FILE        writes every scene's output (raw float32) to FILE
//   vesmer_engine_probe perturbed FILE     the same with one input sample moved by one ulp, which
//                                          shows how far each scene amplifies rounding differences
//   vesmer_engine_probe compare A B        largest absolute difference per scene of two renders
//   vesmer_engine_probe run FACTOR SECONDS [ALGORITHM POSITION]
//                                          the default sound (or the given algorithm) at 48 kHz x
//                                          FACTOR, for profiling
//
// Every scene feeds deterministic noise with impulses and silent stretches, in 512-sample host
// blocks (512 x factor at the working rate).

#include "EngineProcessArgs.h"
#include "ReverbEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;

// One render with its settings. setUp runs once on fresh arguments; perBlock then edits those same
// arguments before each block, so whatever it does not touch keeps its last value. Either function
// may be empty.
struct Scene
{
    std::string name;
    int factor = 1;
    // Cut down to whole host blocks: 3.0 s is 281.25 blocks of 512 samples at 48 kHz, so 281 are
    // rendered.
    double seconds = 3.0;
    std::function<void (EngineProcessArgs&)> setUp;
    // Called before each block with the block index, for automation.
    std::function<void (EngineProcessArgs&, int)> perBlock;
};

// The plug-in's default sound: the first factory program's algorithm, third position, FX off.
void defaultSound (EngineProcessArgs& a)
{
    a.algorithm = 9;
    a.position = 2;
}

// The order and length of the scenes are part of the file format: render stores no names, and
// compare calls this function again to pair the data with its scenes by position. Inserting,
// removing or reordering a scene makes earlier files unusable for comparison; appending one makes
// compare stop there on an older file.
std::vector<Scene> makeScenes()
{
    std::vector<Scene> scenes;
    for (int factor : { 1, 2, 4 })
        scenes.push_back ({ "default x" + std::to_string (factor), factor, 3.0, defaultSound, nullptr });

    for (int algorithm = 0; algorithm < 22; ++algorithm)
        for (int position = 0; position < 3; ++position)
        {
            // From algorithm 11 on only the two outer positions are rendered, which gives 11 x 3 +
            // 11 x 2 = 55 scenes.
            if (algorithm >= 11 && position == 1)
                continue;
            // Every third algorithm (0, 3, 6 and so on) runs at twice the rate, so the sweep
            // covers both rates without doubling its length.
            scenes.push_back ({ "algorithm " + std::to_string (algorithm) + " position " + std::to_string (position),
                                algorithm % 3 == 0 ? 2 : 1, 1.5,
                                [algorithm, position] (EngineProcessArgs& a)
                                {
                                    a.algorithm = algorithm;
                                    a.position = position;
                                },
                                nullptr });
        }

    scenes.push_back ({ "ducker, panner, preamp 3", 1, 2.0,
                        [] (EngineProcessArgs& a)
                        {
                            defaultSound (a);
                            a.ducking = 0.7f;
                            a.panX = 0.4f;
                            a.panY = -0.3f;
                            a.panZ = 0.2f;
                            a.preampModel = 3;
                            a.preampDrive = 0.8f;
                        },
                        nullptr });
    scenes.push_back ({ "pan reverb only, dual mono, preamp off", 2, 2.0,
                        [] (EngineProcessArgs& a)
                        {
                            defaultSound (a);
                            a.panReverbOnly = true;
                            a.panX = -0.6f;
                            a.dualMono = true;
                            a.preampModel = 0;
                        },
                        nullptr });
    scenes.push_back ({ "pan dry only", 1, 1.5,
                        [] (EngineProcessArgs& a)
                        {
                            // defaultSound is not called here, so algorithm and position keep the
                            // defaults of EngineProcessArgs.
                            a.panDryOnly = true;
                            a.panZ = 0.7f;
                        },
                        nullptr });
    scenes.push_back ({ "pan leaves the centre early", 1, 1.5, defaultSound,
                        [] (EngineProcessArgs& a, int b)
                        {
                            // The first four blocks, about 43 ms, are centred; after that the
                            // position jumps in one step.
                            a.panX = b < 4 ? 0.0f : 0.5f;
                            a.panZ = b < 4 ? 0.0f : -0.7f;
                        } });
    scenes.push_back ({ "pan leaves the centre late and returns", 2, 5.0, defaultSound,
                        [] (EngineProcessArgs& a, int b)
                        {
                            // Two excursions, of 30 blocks and of 10. The scene has 468 blocks, so
                            // the return at block 410 is still followed by 58 centred ones.
                            const bool away = (b >= 100 && b < 130) || (b >= 400 && b < 410);
                            a.panX = away ? -0.5f : 0.0f;
                            a.panY = away ? -0.6f : 0.0f;
                            a.panZ = away ? 0.3f : 0.0f;
                        } });
    scenes.push_back ({ "automation", 1, 3.0, defaultSound,
                        [] (EngineProcessArgs& a, int b)
                        {
                            // A ramp from 0 to 1 over 97 blocks that drops straight back to 0, so
                            // the parameters see slow sweeps as well as hard jumps. At b = 48, t
                            // is 0.5 and the decay is 10.5.
                            const float t = static_cast<float> (b % 97) / 96.0f;
                            a.decay = 0.5f + 20.0f * t;
                            a.lpHz = 400.0f + 15000.0f * t;
                            a.hpHz = 20.0f + 500.0f * (1.0f - t);
                            a.width = 2.0f * t;
                            a.dryLevel = 1.0f - t;
                            a.reverbLevel = 0.3f + t;
                            a.preDelay = 100.0f * t;
                            a.algoMod1 = t;
                            a.algoMod2 = 1.0f - t;
                            a.algoMod3 = 0.5f * t;
                            // The ducking and pan switches use periods of 50 and 80 blocks, which
                            // drift against the 97-block ramp and so meet it at different values.
                            a.ducking = b % 50 < 25 ? 0.0f : 0.6f;
                            a.panX = (b / 40) % 2 == 0 ? 0.0f : 0.5f;
                            a.preampDrive = t;
                            // Setting the algorithm once is enough because the arguments persist:
                            // 9 from the start, 4 from block 150, 15 from block 220 to the end at
                            // 281.
                            if (b == 150)
                                a.algorithm = 4;
                            if (b == 220)
                                a.algorithm = 15;
                        } });
    scenes.push_back ({ "fx slots on", 1, 2.0,
                        [] (EngineProcessArgs& a)
                        {
                            defaultSound (a);
                            a.fxEnabled = true;
                            a.fxType = 1;
                            a.fx2Enabled = true;
                            a.fx2Type = 5;
                        },
                        nullptr });
    scenes.push_back ({ "fx parallel orbit", 1, 2.0,
                        [] (EngineProcessArgs& a)
                        {
                            defaultSound (a);
                            a.fxEnabled = true;
                            a.fxType = 2;
                            a.fx2Enabled = true;
                            a.fx2Type = 0;
                            a.fxParallel = true;
                        },
                        nullptr });
    scenes.push_back ({ "fx switched off mid-run", 1, 2.0, defaultSound,
                        [] (EngineProcessArgs& a, int b)
                        {
                            // The slot goes off after 60 of 187 blocks, which leaves most of the
                            // scene to show what follows the switch.
                            a.fxEnabled = b < 60;
                            a.fxType = 3;
                        } });
    return scenes;
}

// Noise from a fixed linear congruential generator, bursts, impulses and silence.
void fillInput (std::vector<float>& left, std::vector<float>& right, std::uint32_t& seed, int64_t start)
{
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // The pattern depends on the absolute sample position, not on the block, so it continues
        // across block borders. Its period is 48000 working-rate samples: one second at 1x, a
        // quarter of a second at 4x.
        const int64_t n = start + static_cast<int64_t> (i);
        const int64_t phase = n % 48000;
        float l = 0.0f, r = 0.0f;
        if (phase < 20000)
        {
            // The caller keeps the seed, so each burst continues the sequence instead of repeating
            // the last one. Left and right take alternate values. The 24-bit value over 2^23,
            // minus 1, lies in [-1, 1), scaled to 0.4.
            seed = seed * 1664525u + 1013904223u;
            l = (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f) * 0.4f;
            seed = seed * 1664525u + 1013904223u;
            r = (static_cast<float> (seed >> 8) / 8388608.0f - 1.0f) * 0.4f;
        }
        // Both impulses fall in the silent part after sample 20000, one per channel and 500
        // samples apart, so each response starts without noise on top.
        if (phase == 30000)
            l = 0.9f;
        if (phase == 30500)
            r = -0.9f;
        left[i] = l;
        right[i] = r;
    }
}

// Renders a scene on a new engine and returns the output as interleaved left and right samples at
// the working rate. The new engine and the fixed seed mean that nothing carries over from the
// scene before. With perturb set, a single input sample is changed.
std::vector<float> renderScene (const Scene& scene, bool perturb = false)
{
    auto engine = std::make_unique<ReverbEngine>();
    // Prepared for the highest rate, 4x, whatever the scene's factor; the actual working rate is
    // set afterwards.
    engine->prepare (4.0 * hostRate);
    engine->setSampleRate (hostRate * scene.factor);

    EngineProcessArgs args;
    if (scene.setUp)
        scene.setUp (args);

    const int block = hostBlock * scene.factor;
    // Counted in host blocks, so the factor changes the samples per block but not the duration.
    // The 3 s scene at 1x gives 281 x 512 x 2 = 287744 floats.
    const int blocks = static_cast<int> (scene.seconds * hostRate / hostBlock);
    std::vector<float> left (static_cast<std::size_t> (block)), right (static_cast<std::size_t> (block));
    std::vector<float> out;
    out.reserve (static_cast<std::size_t> (2 * block * blocks));
    std::uint32_t seed = 12345u;
    for (int b = 0; b < blocks; ++b)
    {
        if (scene.perBlock)
            scene.perBlock (args, b);
        fillInput (left, right, seed, static_cast<int64_t> (b) * block);
        // Block 1, sample 7 lies inside the first noise burst at each factor used by the scenes
        // (sample 519 at 1x, 2055 at 4x). Moving it towards 1 by one representable step is the
        // smallest change possible.
        if (perturb && b == 1)
            left[7] = std::nextafter (left[7], 1.0f);
        // The engine works in place, so the input buffers hold the output from here on and must be
        // refilled before the next block.
        processEngine (*engine, left.data(), right.data(), block, args);
        for (int i = 0; i < block; ++i)
        {
            out.push_back (left[static_cast<std::size_t> (i)]);
            out.push_back (right[static_cast<std::size_t> (i)]);
        }
    }
    return out;
}

// Writes the scenes one after another, each as a 64-bit count of floats followed by the floats, in
// the machine's own byte order. Returns 1 if the file cannot be opened.
int render (const char* path, bool perturb)
{
    FILE* f = std::fopen (path, "wb");
    if (f == nullptr)
        return 1;
    for (const auto& scene : makeScenes())
    {
        const auto out = renderScene (scene, perturb);
        const std::uint64_t n = out.size();
        std::fwrite (&n, sizeof n, 1, f);
        std::fwrite (out.data(), sizeof (float), out.size(), f);
    }
    std::fclose (f);
    return 0;
}

// Reads two renders in step, one scene at a time, so neither file is held in memory whole. Returns
// 1 if a file cannot be opened and 2 if a count or the data cannot be read or the lengths differ.
// Differences in the sound appear only in the printed lines; the status is then still 0.
int compare (const char* pathA, const char* pathB)
{
    FILE* a = std::fopen (pathA, "rb");
    FILE* b = std::fopen (pathB, "rb");
    if (a == nullptr || b == nullptr)
        return 1;
    double worst = 0.0;
    for (const auto& scene : makeScenes())
    {
        std::uint64_t na = 0, nb = 0;
        // Comparison ends at the first mismatch in length, because the scenes after it could no
        // longer be paired reliably.
        if (std::fread (&na, sizeof na, 1, a) != 1 || std::fread (&nb, sizeof nb, 1, b) != 1 || na != nb)
        {
            std::printf ("%-40s length differs\n", scene.name.c_str());
            return 2;
        }
        std::vector<float> va (na), vb (nb);
        if (std::fread (va.data(), sizeof (float), na, a) != na || std::fread (vb.data(), sizeof (float), nb, b) != nb)
            return 2;
        double diff = 0.0, peak = 0.0;
        std::size_t unequal = 0;
        for (std::size_t i = 0; i < na; ++i)
        {
            // Widened to double before subtracting, so the difference itself is not rounded to
            // float. The peak is taken from the first file alone and gives a scale for judging the
            // difference.
            diff = std::max (diff, std::abs (static_cast<double> (va[i]) - vb[i]));
            peak = std::max (peak, std::abs (static_cast<double> (va[i])));
            // Bits are compared as well as values: 0.0 and -0.0 have a difference of 0 but still
            // count as unequal here.
            if (std::memcmp (&va[i], &vb[i], sizeof (float)) != 0)
                ++unequal;
        }
        worst = std::max (worst, diff);
        std::printf ("%-40s peak %.4f  max diff %.3g  unequal samples %zu\n", scene.name.c_str(), peak, diff, unequal);
    }
    std::printf ("largest difference %.3g\n", worst);
    std::fclose (a);
    std::fclose (b);
    return 0;
}

// Renders a single scene for a profiler. A negative algorithm means the default sound, and
// position is then ignored.
int run (int factor, double seconds, int algorithm, int position)
{
    // A factor below 1, including the 0 that atoi returns for text that is not a number, is raised
    // to 1 so that the block is never empty.
    Scene scene { "run", std::max (1, factor), seconds,
                  [algorithm, position] (EngineProcessArgs& a)
                  {
                      defaultSound (a);
                      if (algorithm >= 0)
                      {
                          a.algorithm = algorithm;
                          a.position = position;
                      }
                  },
                  nullptr };
    const auto out = renderScene (scene);
    // The mean absolute level condenses the whole output into one number, a quick sign of whether
    // two profiling runs rendered the same sound.
    double sum = 0.0;
    for (float x : out)
        sum += std::abs (x);
    std::printf ("mean abs %.6g\n", sum / static_cast<double> (out.size()));
    return 0;
}
} // namespace

// Picks the mode from the first argument and returns its result as the exit status. An unknown
// mode or too few arguments fall through to the usage text and status 1.
int main (int argc, char** argv)
{
    if (argc >= 3 && std::strcmp (argv[1], "render") == 0)
        return render (argv[2], false);
    if (argc >= 3 && std::strcmp (argv[1], "perturbed") == 0)
        return render (argv[2], true);
    if (argc >= 4 && std::strcmp (argv[1], "compare") == 0)
        return compare (argv[2], argv[3]);
    // Algorithm and position count only as a pair: with just one of them given, argc is 5 and the
    // default sound is used.
    if (argc >= 4 && std::strcmp (argv[1], "run") == 0)
        return run (std::atoi (argv[2]), std::atof (argv[3]), argc >= 6 ? std::atoi (argv[4]) : -1,
                    argc >= 6 ? std::atoi (argv[5]) : 0);
    std::fprintf (stderr, "usage: %s render FILE | perturbed FILE | compare A B | run FACTOR SECONDS [ALGORITHM POSITION]\n", argv[0]);
    return 1;
}
