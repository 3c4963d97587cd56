#include "EditorMenus.h"
#include "platform/PlatformFolders.h"
#include "PluginProcessor.h"
#include "presets/FxPresets.h"
#include "presets/PresetFolders.h"
#include "presets/PresetLibrary.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

// A large preset library: a Documents folder per library size (built once, kept in the temporary
// folder), holding that many user presets, or that many FX presets, beside the factory files.
// Cases report the time of one operation; the instance cases also report the heap (glibc only).
namespace
{
enum class Kind
{
    userPresets,
    fxPresets
};

juce::File libraryDocuments (Kind kind, int count)
{
    static std::map<std::pair<int, int>, juce::File> made;
    const auto key = std::pair { static_cast<int> (kind), count };
    if (const auto it = made.find (key); it != made.end())
        return it->second;

    const auto documents = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("vesmer-preset-bench")
                               .getChildFile ((kind == Kind::userPresets ? "user-" : "fx-") + juce::String (count));
    const auto complete = documents.getChildFile ("library complete");
    if (! complete.existsAsFile())
    {
        documents.deleteRecursively();
        platform::ScopedFolderOverride folders (documents, documents);
        VesmerReverbAudioProcessor writer; // installs the factory files
        if (kind == Kind::userPresets)
        {
            auto xml = writer.apvts.copyState().createXml();
            const auto bytes = xmlDocumentBytes (*xml);
            const auto folder = userPresetFolder();
            for (int i = 0; i < count; ++i)
                folder.getChildFile ("User Preset " + juce::String (i).paddedLeft ('0', 5) + ".vqrpreset")
                    .replaceWithData (bytes.getData(), bytes.getSize());
        }
        else
        {
            const auto folder = fxPresetFolder();
            for (int i = 0; i < count; ++i)
            {
                auto values = writer.captureFxSlot (0);
                values[5] = 1.0f + static_cast<float> (i % 9000) * 0.01f; // Depth
                fxPresetToXml (values)->writeTo (folder.getChildFile ("FX Preset " + juce::String (i).paddedLeft ('0', 5) + ".vfxpreset"));
            }
        }
        complete.create();
    }
    made[key] = documents;
    return documents;
}

std::size_t heapInUse()
{
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

Kind kindOf (const benchmark::State& state) { return state.range (0) == 0 ? Kind::userPresets : Kind::fxPresets; }

// A new instance (args: kind 0 = user presets, 1 = FX presets; library size; 1 when the folder
// changed since it was last listed, as for the first instance in a process, 0 when an instance
// listed it already). "heap_mb_per_instance": the heap the new instance takes, its listing
// included when it makes one.
void BM_NewInstance (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto kind = kindOf (state);
    platform::ScopedFolderOverride folders (libraryDocuments (kind, static_cast<int> (state.range (1))), {});
    const bool folderChanged = state.range (2) != 0;
    const bool fx = kind == Kind::fxPresets;
    const auto folder = fx ? fxPresetFolder() : userPresetFolder();
    const auto pattern = fx ? fxPresetFilePattern : userPresetFilePattern;
    juce::SharedResourcePointer<PresetLibrary> library;

    auto folderTime = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1.0);
    const auto changeFolder = [&] {
        folderTime = folderTime - juce::RelativeTime::seconds (1.0);
        folder.setLastModificationTime (folderTime);
    };

    {
        const auto previous = library->list (folder, pattern, fx); // kept, so a new listing shows in full
        if (folderChanged)
            changeFolder();
        const auto before = heapInUse();
        const auto measured = std::make_unique<VesmerReverbAudioProcessor>();
        state.counters["heap_mb_per_instance"] = static_cast<double> (heapInUse() - before) / (1024.0 * 1024.0);
    }

    for (auto _ : state)
    {
        if (folderChanged)
        {
            state.PauseTiming();
            changeFolder();
            state.ResumeTiming();
        }
        auto processor = std::make_unique<VesmerReverbAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
}
BENCHMARK (BM_NewInstance)
    ->Args ({ 0, 0, 1 })
    ->Args ({ 0, 20000, 1 })
    ->Args ({ 0, 20000, 0 })
    ->Args ({ 1, 20000, 1 })
    ->Args ({ 1, 20000, 0 })
    ->Unit (benchmark::kMillisecond);

// One press of ">" over 20000 user presets, from the last factory program into the list: the
// list is checked against its folder and the next user preset's file is read.
void BM_StepThroughUserPresets (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    platform::ScopedFolderOverride folders (libraryDocuments (Kind::userPresets, 20000), {});
    VesmerReverbAudioProcessor processor;
    processor.setCurrentProgram (VesmerReverbAudioProcessor::numFactoryPrograms);
    for (auto _ : state)
        stepHostProgram (processor, +1);
}
BENCHMARK (BM_StepThroughUserPresets)->Unit (benchmark::kMicrosecond);

// Building the preset menu with 20000 user presets.
void BM_PresetMenu (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    platform::ScopedFolderOverride folders (libraryDocuments (Kind::userPresets, 20000), {});
    VesmerReverbAudioProcessor processor;
    for (auto _ : state)
    {
        auto menu = buildPresetMenu (processor);
        benchmark::DoNotOptimize (menu.getNumItems());
    }
}
BENCHMARK (BM_PresetMenu)->Unit (benchmark::kMillisecond);

// Listing 20000 user presets after their folder changed (the cost of the first instance's list).
void BM_ListUserPresets (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    platform::ScopedFolderOverride folders (libraryDocuments (Kind::userPresets, 20000), {});
    juce::SharedResourcePointer<PresetLibrary> library;
    for (auto _ : state)
        benchmark::DoNotOptimize (library->list (userPresetFolder(), userPresetFilePattern, false, true).size());
}
BENCHMARK (BM_ListUserPresets)->Unit (benchmark::kMillisecond);

// Reading the values of 20000 FX presets: the background reader's work after a new listing.
void BM_ReadAllFxPresets (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    platform::ScopedFolderOverride folders (libraryDocuments (Kind::fxPresets, 20000), {});
    juce::SharedResourcePointer<PresetLibrary> library;
    const auto list = library->list (fxPresetFolder(), fxPresetFilePattern, true);
    for (auto _ : state)
        for (const auto& preset : list)
        {
            FxSlotValues values;
            benchmark::DoNotOptimize (readFxPresetFile (preset.file, values));
        }
}
BENCHMARK (BM_ReadAllFxPresets)->Unit (benchmark::kMillisecond)->Iterations (3);

// The FX preset bar with 20000 FX presets, all read: ">" (which loads the next preset's file),
// the menu, and naming a slot that matches no preset (every editor tick does this).
void BM_FxPresetBar (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    platform::ScopedFolderOverride folders (libraryDocuments (Kind::fxPresets, 20000), {});
    VesmerReverbAudioProcessor processor;
    juce::SharedResourcePointer<PresetLibrary> library;
    library->waitForFxValues (processor.fxPresets);
    processor.loadFxPreset (0, numFactoryFxPresets);
    const int what = static_cast<int> (state.range (0));
    if (what == 2)
        processor.apvts.getParameter ("fxTone")->setValueNotifyingHost (0.123f);
    for (auto _ : state)
    {
        if (what == 0)
            stepFxPreset (processor, 0, +1);
        else if (what == 1)
            benchmark::DoNotOptimize (buildFxPresetMenu (processor, 0).getNumItems());
        else
            benchmark::DoNotOptimize (processor.fxSlotDisplayName (0, nullptr));
    }
}
BENCHMARK (BM_FxPresetBar)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
} // namespace
