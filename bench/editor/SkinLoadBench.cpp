/*
 * Builds folders of PNG files under the system's temporary folder and times readSkinImages over
 * them, then decodeSkinImage on one file already in memory. Each folder function looks for one
 * marker file and writes its images only when that is missing, so later runs reuse what an earlier
 * one left on disk. The building happens before the timed loops and does not count towards the
 * results.
 */
#include "SkinImages.h"

#include <benchmark/benchmark.h>

#include <functional>

// What reading a skin folder costs the message thread when the editor opens: folders that fill the
// whole pixel budget (all spent on the faceplate and two knobs, or on two titles), a hostile folder
// whose files are all too large or named for nothing, and, for comparison, decoding alone.
namespace
{
juce::File writePng (const juce::File& file, int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    // Cleared to black, so what the painter leaves untouched is defined.
    juce::Image image (juce::Image::RGB, width, height, true);
    {
        // The inner scope ends the Graphics before the image is encoded, so all drawing has
        // reached the pixels.
        juce::Graphics g (image);
        paint (g);
    }
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

void black (juce::Graphics&) {}

void bands (juce::Graphics& g)
{
    // 64 stripes at a pitch of 64 pixels span 4096; a 64-pixel image gets just the first, with
    // black beside it.
    for (int i = 0; i < 64; ++i)
    {
        g.setColour (juce::Colour::fromHSV (static_cast<float> (i) / 64.0f, 0.5f, 0.8f, 1.0f));
        g.fillRect (i * 64, 0, 32, 4096);
    }
}

struct Folder
{
    explicit Folder (const char* name)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vesmer-skin-bench").getChildFile (name))
    {
    }

    juce::File folder;
};

const juce::File& fullBudgetFolder()
{
    static const Folder f ("full-budget");
    if (! f.folder.getChildFile ("knob_filter.png").existsAsFile())
    {
        writePng (f.folder.getChildFile ("faceplate.png"), 4096, 4096, bands);
        writePng (f.folder.getChildFile ("knob.png"), 4096, 4096, bands);
        writePng (f.folder.getChildFile ("knob_filter.png"), 4096, 4096, bands);
        writePng (f.folder.getChildFile ("knob_ducking.png"), 64, 64, bands); // over the budget by then
    }
    return f.folder;
}

const juce::File& titleFolder()
{
    static const Folder f ("titles");
    if (! f.folder.getChildFile ("title_decay.png").existsAsFile())
    {
        writePng (f.folder.getChildFile ("title_main.png"), 4096, 4096, black);
        writePng (f.folder.getChildFile ("title_decay.png"), 4096, 4096, bands);
    }
    return f.folder;
}

const juce::File& hostileFolder()
{
    static const Folder f ("hostile");
    // The last file written serves as the marker: an interrupted build lacks it and is done again.
    if (! f.folder.getChildFile ("title_x199.png").existsAsFile())
    {
        // Encoded once and then copied under the other names: 1 + 7 + 22 + 200 = 230 files.
        const auto big = writePng (f.folder.getChildFile ("faceplate.png"), 8192, 8192, black);
        for (const char* name : { "knob", "knob_filter", "knob_ducking", "knob_algo", "title_main", "led_on", "slider" })
            big.copyFileTo (f.folder.getChildFile (juce::String (name) + ".png"));
        for (int i = 1; i <= 22; ++i)
            big.copyFileTo (f.folder.getChildFile ("algo_desc_" + juce::String (i) + ".png"));
        for (int i = 0; i < 200; ++i)
            big.copyFileTo (f.folder.getChildFile ("title_x" + juce::String (i) + ".png"));
    }
    return f.folder;
}

void BM_ReadSkinFolder (benchmark::State& state)
{
    // All three folders are built here whichever one is measured, so the first case run bears the
    // wait, outside its timing.
    const juce::File* folders[] = { &fullBudgetFolder(), &titleFolder(), &hostileFolder() };
    const char* labels[] = { "48 Mpx: faceplate and two knobs", "32 Mpx: two titles", "230 files over the budget or unused" };
    const auto which = static_cast<size_t> (state.range (0));
    juce::int64 pixels = 0;
    for (auto _ : state)
        pixels = readSkinImages (*folders[which]).decodedPixels;
    state.SetLabel (labels[which]);
    // Mega means 1024 * 1024 here, so one 4096 x 4096 image counts as exactly 16.
    state.counters["decoded_megapixels"] = static_cast<double> (pixels) / (1024.0 * 1024.0);
}

void BM_DecodeSkinImageOnly (benchmark::State& state)
{
    juce::MemoryBlock data;
    // Loaded before the loop, which leaves file access out of the time.
    fullBudgetFolder().getChildFile ("knob.png").loadFileAsData (data);
    for (auto _ : state)
        benchmark::DoNotOptimize (decodeSkinImage (data.getData(), data.getSize()).getWidth());
    state.SetLabel ("one 16 Mpx PNG of the first folder");
}
} // namespace

// The range indexes both arrays in the function, so a new folder needs a path, a label and a
// higher upper bound.
BENCHMARK (BM_ReadSkinFolder)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_DecodeSkinImageOnly)->Unit (benchmark::kMillisecond)->Iterations (3);
