#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "platform/PlatformFolders.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// What an open editor costs the message thread, which the host shares with its own UI: one timer
// tick with nothing changed (the editor ticks every 33 ms, so an idle tick must stay far below a
// millisecond) and one full repaint of the window at 100 % and 200 %.
namespace
{
struct OpenEditor
{
    OpenEditor()
    {
        folders = std::make_unique<platform::ScopedFolderOverride> (scratch, scratch);
        processor = std::make_unique<VesmerReverbAudioProcessor>();
        editor = std::make_unique<VesmerReverbAudioProcessorEditor> (*processor);
        editor->stopTimer(); // ticked by hand
        editor->timerCallback();
    }

    ~OpenEditor()
    {
        editor.reset();
        processor.reset();
        folders.reset();
        scratch.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // Constructing the processor writes the factory preset files: keep them out of the real
    // Documents folder.
    juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vesmer-bench", {}, false);
    std::unique_ptr<platform::ScopedFolderOverride> folders;
    std::unique_ptr<VesmerReverbAudioProcessor> processor;
    std::unique_ptr<VesmerReverbAudioProcessorEditor> editor;
};

void BM_EditorIdleTick (benchmark::State& state)
{
    OpenEditor open;
    for (auto _ : state)
        open.editor->timerCallback();
    benchmark::DoNotOptimize (open.editor->lastUiStateHash);
}

void BM_EditorFullRepaint (benchmark::State& state)
{
    OpenEditor open;
    const auto percent = (int) state.range (0);
    auto* guiScale = open.processor->apvts.getParameter ("guiScale");
    guiScale->setValueNotifyingHost (guiScale->convertTo0to1 (percent == 200 ? 4.0f : 1.0f));
    open.editor->timerCallback();
    juce::Image image (juce::Image::ARGB, open.editor->getWidth(), open.editor->getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
    state.SetLabel (std::to_string (percent) + " %");
}
} // namespace

BENCHMARK (BM_EditorIdleTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorFullRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
