// Writes the sound fingerprint table the engine tests compare against, or checks the current
// engine against it.
//
//   vesmer_fingerprint write FILE    renders every scene, measures how far one-ulp changes of the
//                                    input move its fingerprint, and writes the table to FILE
//                                    (tests/engine/fingerprint/fingerprints.inc)
//   vesmer_fingerprint add FILE      the same for the scenes FILE has no row for, appended to it;
//                                    the rows already there stay as they are
//   vesmer_fingerprint check         each scene's distance from the checked-in table, against its
//                                    tolerance
//   vesmer_fingerprint detail SCENE  where a one-ulp change of the input moves one scene most
//   vesmer_fingerprint render SCENE  renders one scene only, for profiling, with a checksum of
//                                    its output bits (the same for an exactly kept sound)
//
// Regenerating the table accepts the engine's current sound: do it only for a deliberate change
// of sound, and say so in the commit. A new scene needs only `add`.

#include "fingerprint/FingerprintTable.h"
#include "fingerprint/FingerprintScenes.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
using namespace fingerprint;

void writeFloat (FILE* f, float v)
{
    std::fprintf (f, "%.2ff,", static_cast<double> (v));
}

// Renders a scene, measures its spread and writes its row.
void writeRow (FILE* f, const Scene& scene)
{
    const auto reference = reduce (render (scene));
    Difference spread;
    for (int perturbation : { 1, 2, 3 })
        spread = largerOf (spread, difference (reference, reduce (render (scene, perturbation))));

    // Windows from the first one that rounding alone moves beyond what may be pinned are left
    // out; so are decay times rounding moves too far.
    int windows = 0;
    while (windows < numWindows && spread.levelDb[static_cast<std::size_t> (windows)] * spreadHeadroom <= mostToleranceDb)
        ++windows;
    const bool rt60Compared = spread.largestRt60() * spreadHeadroom <= mostToleranceRt60;
    const float spreadDb = spread.largestLevelDb (windows);
    const float spreadRt = rt60Compared ? spread.largestRt60() : 0.0f;
    std::printf ("%-40s spread %.4f dB (all windows %.4f) %.4f (all bands %.4f)  windows %d%s\n", scene.id.c_str(),
                 static_cast<double> (spreadDb), static_cast<double> (spread.largestLevelDb()),
                 static_cast<double> (spreadRt), static_cast<double> (spread.largestRt60()),
                 windows, rt60Compared ? "" : ", decay times not compared");

    std::fprintf (f, "{ \"%s\", %.5ff, %.5ff, %d, %s, { {", scene.id.c_str(), static_cast<double> (spreadDb),
                  static_cast<double> (spreadRt), windows, rt60Compared ? "true" : "false");
    for (int ch = 0; ch < 2; ++ch)
    {
        std::fprintf (f, ch == 0 ? " {" : "\n  {");
        for (int band = 0; band < numBands; ++band)
        {
            std::fprintf (f, "\n   {");
            for (int w = 0; w < numWindows; ++w)
                writeFloat (f, reference.levels[ch][band][w]);
            std::fprintf (f, "},");
        }
        std::fprintf (f, " },");
    }
    std::fprintf (f, " },\n  {");
    for (int band = 0; band < numBands; ++band)
        std::fprintf (f, "%.4ff,", static_cast<double> (reference.rt60[band]));
    std::fprintf (f, "} } },\n");
}

int write (const char* path)
{
    FILE* f = std::fopen (path, "w");
    if (f == nullptr)
        return 1;
    std::fprintf (f, "// Written by vesmer_fingerprint (bench/tools/FingerprintTool.cpp); regenerate only for a\n"
                     "// deliberate change of sound. Per scene: id, dB spread, decay-time spread, compared\n"
                     "// windows, decay times compared, levels[channel][band][window] in dB, decay time per band in s.\n");
    for (const auto& scene : makeScenes())
        writeRow (f, scene);
    std::fclose (f);
    return 0;
}

// Appends rows for the scenes the table file does not hold yet.
int add (const char* path)
{
    std::string table;
    if (FILE* in = std::fopen (path, "r"))
    {
        char buffer[65536];
        for (std::size_t got; (got = std::fread (buffer, 1, sizeof (buffer), in)) > 0;)
            table.append (buffer, got);
        std::fclose (in);
    }
    else
    {
        return 1;
    }

    FILE* f = std::fopen (path, "a");
    if (f == nullptr)
        return 1;
    for (const auto& scene : makeScenes())
        if (table.find ("{ \"" + scene.id + "\",") == std::string::npos)
            writeRow (f, scene);
    std::fclose (f);
    return 0;
}

int check()
{
    int status = 0;
    for (const auto& scene : makeScenes())
    {
        const auto* entry = findTableEntry (scene.id);
        if (entry == nullptr)
        {
            std::printf ("%-40s not in the table\n", scene.id.c_str());
            status = 2;
            continue;
        }
        const auto v = judge (*entry, reduce (render (scene)));
        std::printf ("%-40s %.4f of %.3f dB  %.4f of %.4f%s\n", scene.id.c_str(), static_cast<double> (v.levelDb),
                     static_cast<double> (entry->toleranceDb()), static_cast<double> (v.rt60),
                     static_cast<double> (entry->toleranceRt60()), v.within ? "" : "  OUTSIDE");
        if (! v.within)
            status = 2;
    }
    return status;
}

// Where a one-ulp change of the input moves one scene's fingerprint most.
int detail (const char* id)
{
    for (const auto& scene : makeScenes())
    {
        if (scene.id != id)
            continue;
        const auto reference = reduce (render (scene));
        for (int perturbation : { 1, 2, 3 })
        {
            const auto moved = reduce (render (scene, perturbation));
            for (int ch = 0; ch < 2; ++ch)
                for (int band = 0; band < numBands; ++band)
                    for (int w = 0; w < numWindows; ++w)
                    {
                        const float x = reference.levels[ch][band][w], y = moved.levels[ch][band][w];
                        if (std::max (x, y) > comparedAboveDb && std::abs (x - y) > 0.05f)
                            std::printf ("perturbation %d channel %d band %4.0f Hz window %2d: %.2f -> %.2f dB\n", perturbation, ch,
                                         bandCentres[static_cast<std::size_t> (band)], w, static_cast<double> (x), static_cast<double> (y));
                    }
            for (int band = 0; band < numBands; ++band)
                std::printf ("perturbation %d band %4.0f Hz decay %.3f -> %.3f s\n", perturbation, bandCentres[static_cast<std::size_t> (band)],
                             static_cast<double> (reference.rt60[band]), static_cast<double> (moved.rt60[band]));
        }
        return 0;
    }
    return 1;
}
// Renders one scene without reducing it, for profilers (callgrind counts the engine alone).
int renderOnly (const char* id)
{
    for (const auto& scene : makeScenes())
        if (scene.id == id)
        {
            const auto out = render (scene);
            double sum = 0.0;
            for (float x : out.left)
                sum += std::abs (x);
            // A checksum of both channels' bits: a change meant to keep the sound exactly shows
            // the same one.
            std::uint64_t hash = 14695981039346656037ull;
            for (const auto* channel : { &out.left, &out.right })
                for (float x : *channel)
                {
                    std::uint32_t bits;
                    std::memcpy (&bits, &x, sizeof bits);
                    hash = (hash ^ bits) * 1099511628211ull;
                }
            std::printf ("%s mean abs %.6g bits %016llx\n", id, sum / static_cast<double> (out.left.size()),
                         static_cast<unsigned long long> (hash));
            return 0;
        }
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 3 && std::strcmp (argv[1], "write") == 0)
        return write (argv[2]);
    if (argc >= 3 && std::strcmp (argv[1], "add") == 0)
        return add (argv[2]);
    if (argc >= 2 && std::strcmp (argv[1], "check") == 0)
        return check();
    if (argc >= 3 && std::strcmp (argv[1], "render") == 0)
        return renderOnly (argv[2]);
    if (argc >= 3 && std::strcmp (argv[1], "detail") == 0)
        return detail (argv[2]);
    std::fprintf (stderr, "usage: %s write FILE | add FILE | check | detail SCENE | render SCENE\n", argv[0]);
    return 1;
}
