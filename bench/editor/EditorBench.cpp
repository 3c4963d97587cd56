#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "platform/PlatformFolders.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// What an open editor costs the message thread, which the host shares with its own UI: one timer
// tick with nothing changed (the editor ticks every 33 ms, so an idle tick must stay far below a
// millisecond), one full repaint of the window at 100 % and 200 % (the idle editor repaints in
// full about once a second), and ten seconds of an idle editor: its timer and every repaint it
// asks for, painted as a window would.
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

    // Sets the GUI size as a host would and lets it settle; false when the window did not take it.
    bool setGuiScale (int percent)
    {
        auto* guiScale = processor->apvts.getParameter ("guiScale");
        guiScale->setValueNotifyingHost (guiScale->convertTo0to1 (percent == 200 ? 4.0f : 1.0f));
        for (int i = 0; i < VesmerReverbAudioProcessorEditor::scaleSettleTicks; ++i)
            editor->timerCallback();
        return editor->getWidth() == VesmerReverbAudioProcessorEditor::canvasWidth * percent / 100;
    }

    juce::Image makeWindowImage() const
    {
        return juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // Constructing the processor writes the factory preset files: keep them out of the real
    // Documents folder.
    juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vesmer-bench", {}, false);
    std::unique_ptr<platform::ScopedFolderOverride> folders;
    std::unique_ptr<VesmerReverbAudioProcessor> processor;
    std::unique_ptr<VesmerReverbAudioProcessorEditor> editor;
};

// Collects the areas the editor asks to repaint, as a window's peer would.
class DirtyAreas : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate ({ 0, 0, 1 << 20, 1 << 20 }); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::RectangleList<int> areas;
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
    if (! open.setGuiScale (percent))
        state.SkipWithError ("the GUI size was not applied");
    auto image = open.makeWindowImage();
    // The window has been painted before: the repaint that counts is the next one.
    {
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        open.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
    state.SetLabel (std::to_string (percent) + " %");
}

// Ten seconds of the idle main view (or of the FX view, with its LFO scope and orb moving): 303
// timer ticks, each followed by the repaint of what the tick asked for. core_fraction is the CPU
// time per second of it (0.01 = 1 % of a core).
void idleTenSeconds (benchmark::State& state, bool fxView)
{
    OpenEditor open;
    const auto percent = (int) state.range (0);
    if (! open.setGuiScale (percent))
        state.SkipWithError ("the GUI size was not applied");
    if (fxView)
    {
        open.editor->fxViewOpen = true;
        open.editor->timerCallback();
    }
    open.editor->setVisible (true);
    auto* dirty = new DirtyAreas();
    open.editor->setCachedComponentImage (dirty); // the editor owns it
    auto image = open.makeWindowImage();
    const auto paintDirtyAreas = [&]
    {
        if (dirty->areas.isEmpty())
            return;
        juce::Graphics g (image);
        g.reduceClipRegion (dirty->areas);
        dirty->areas.clear();
        open.editor->paintEntireComponent (g, true);
    };
    dirty->invalidateAll();
    paintDirtyAreas();

    constexpr int ticks = 303; // 10 s of a 33 ms timer
    for (auto _ : state)
    {
        for (int i = 0; i < ticks; ++i)
        {
            open.editor->timerCallback();
            paintDirtyAreas();
        }
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
    state.counters["core_fraction"] = benchmark::Counter (10.0 * (double) state.iterations(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (std::to_string (percent) + " %");
}

void BM_EditorIdleTenSeconds (benchmark::State& state) { idleTenSeconds (state, false); }
void BM_EditorFxViewIdleTenSeconds (benchmark::State& state) { idleTenSeconds (state, true); }
} // namespace

BENCHMARK (BM_EditorIdleTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EditorFullRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorIdleTenSeconds)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorFxViewIdleTenSeconds)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
