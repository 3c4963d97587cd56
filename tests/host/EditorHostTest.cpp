#include "X11Click.h"
#include "X11Screen.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <thread>

// The editor as a host opens it: through JUCE's VST3 hosting, the plug-in's own view in a real
// top-level window on an X display (scripts/test starts a virtual one when none is set).
namespace
{
juce::File bundleFile() { return juce::File (VESMER_VST3_BINARY_DIR).getParentDirectory().getParentDirectory(); }

std::unique_ptr<juce::AudioPluginInstance> loadBundle (double rate, int block)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundleFile().getFullPathName());
    if (found.isEmpty())
        return {};
    juce::String error;
    return format.createInstanceFromDescription (*found[0], rate, block, error);
}

juce::AudioProcessorParameter* parameterTitled (juce::AudioProcessor& p, const juce::String& title)
{
    for (auto* param : p.getParameters())
        if (param->getName (1024) == title)
            return param;
    return nullptr;
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Lets the message loop run until the editor window has the wanted size (the plug-in's timer
// notices a scale change within 33 ms and asks the host to resize).
bool waitForSize (juce::Component& window, int width, int height)
{
    for (int i = 0; i < 80 && (window.getWidth() != width || window.getHeight() != height); ++i)
        pump (25);
    return window.getWidth() == width && window.getHeight() == height;
}

// Feeds the plug-in blocks of noise from its own thread, as a host's audio thread does.
struct AudioThread
{
    explicit AudioThread (juce::AudioPluginInstance& p) : instance (p), thread ([this] { run(); }) {}
    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);
        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, random.nextFloat() * 0.2f - 0.1f);
            instance.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

struct OpenWindow
{
    explicit OpenWindow (juce::AudioPluginInstance& p) : instance (p), editor (p.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // As a host closes it: the plug-in's view is told first (the editor's destructor detaches it),
    // while the window it lives in still exists; the window goes with the editor.
    ~OpenWindow()
    {
        if (editor == nullptr)
            return;
        instance.editorBeingDeleted (editor.get());
        editor.reset();
    }

    juce::AudioPluginInstance& instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST (Vst3Editor, OpensResizesWithTheGuiScaleAndSurvivesReopeningWhileAudioRuns)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display; scripts/test starts a virtual one";

    auto instance = loadBundle (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    auto* guiScale = parameterTitled (*instance, "GUI Size");
    ASSERT_NE (guiScale, nullptr);
    instance->prepareToPlay (48000.0, 256);

    {
        AudioThread audio (*instance);
        {
            OpenWindow window (*instance);
            ASSERT_NE (window.editor, nullptr);
            pump (100);
            EXPECT_EQ (window.editor->getWidth(), 1160);
            EXPECT_EQ (window.editor->getHeight(), 652);

            guiScale->setValueNotifyingHost (1.0f); // 200 %
            EXPECT_TRUE (waitForSize (*window.editor, 2320, 1304)) << window.editor->getBounds().toString();
            guiScale->setValueNotifyingHost (0.0f); // 75 %
            EXPECT_TRUE (waitForSize (*window.editor, 870, 489)) << window.editor->getBounds().toString();
            guiScale->setValueNotifyingHost (0.25f); // back to 100 %
            EXPECT_TRUE (waitForSize (*window.editor, 1160, 652)) << window.editor->getBounds().toString();
            pump (250); // the host side's answers to the last resize (see below) run before it closes
        }

        // Closed and opened again, each time at another moment of the plug-in's 33 ms timer (some
        // with a tick pending), while the audio thread keeps going. Each window stays open long
        // enough for the host side to take in the plug-in window's configure events: the X
        // embedding of JUCE 7.0.5's hosting answers them with an asynchronous call on a raw
        // pointer, which crashes the host if its window is already gone when that call runs.
        for (int round = 0; round < 10; ++round)
        {
            OpenWindow window (*instance);
            ASSERT_NE (window.editor, nullptr) << "round " << round;
            pump (100 + 7 * round);
            EXPECT_EQ (window.editor->getWidth(), 1160) << "round " << round;
        }
        pump (50);
        EXPECT_GT (audio.blocks.load(), 10);
    }
    instance->releaseResources();
}

// An editor left alone stops asking for frames (its window sleeps until something is drawn);
// every change after such a pause must still reach the screen, not only the first.
TEST (Vst3Editor, AWindowLeftIdleStillShowsEachChange)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display; scripts/test starts a virtual one";

    auto instance = loadBundle (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    auto* algorithm = parameterTitled (*instance, "Algorithm");
    ASSERT_NE (algorithm, nullptr);
    instance->prepareToPlay (48000.0, 256);

    OpenWindow window (*instance);
    ASSERT_NE (window.editor, nullptr);
    // Off the corner where the other editor tests open theirs (they may run at the same time).
    constexpr int left = 1300, top = 760;
    window.editor->setTopLeftPosition (left, top);
    const int width = window.editor->getWidth(), height = window.editor->getHeight();

    // What the screen shows there, with this window raised above any other test's window.
    auto shown = [&]
    {
        raiseWindow ((unsigned long) (juce::pointer_sized_uint) window.editor->getWindowHandle());
        pump (60);
        return screenPixels (left, top, width, height);
    };
    auto changedPixels = [] (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
    {
        size_t n = 0;
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            n += a[i] != b[i] ? 1u : 0u;
        return n;
    };

    pump (400);
    auto before = shown();
    if (before.empty())
        GTEST_SKIP() << "the display is too small for the window at " << left << ", " << top
                     << " (scripts/test starts a 2600x1500 one)";
    ASSERT_EQ (before.size(), (size_t) width * (size_t) height);

    // Three changes, each after longer than any idle grace a window might keep.
    for (const float value : { 0.5f, 0.9f, 0.2f })
    {
        pump (1200);
        algorithm->setValueNotifyingHost (value);
        pump (300);
        auto after = shown();
        EXPECT_GT (changedPixels (before, after), (size_t) 500) << "algorithm " << algorithm->getCurrentValueAsText();
        before = std::move (after);
    }
    instance->releaseResources();
}

// A program chosen in the editor, as a user does it (a click on its ">" button): the host's
// program parameter follows, and so does every value, as when the host selects that program.
TEST (Vst3Editor, AProgramChosenInTheEditorReachesTheHostsProgramAndEveryValue)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display; scripts/test starts a virtual one";

    auto expected = loadBundle (48000.0, 256);
    auto instance = loadBundle (48000.0, 256);
    ASSERT_TRUE (expected != nullptr && instance != nullptr);
    expected->setCurrentProgram (1);
    instance->prepareToPlay (48000.0, 256);
    ASSERT_EQ (instance->getCurrentProgram(), 0);

    {
        OpenWindow window (*instance);
        ASSERT_NE (window.editor, nullptr);
        pump (300);
        // The ">" button sits at (526, 53, 24, 26) on the editor's canvas, shown at 100 %. On a
        // busy machine the window may not take the first click yet: click again only while the
        // program has not moved.
        const auto origin = window.editor->getScreenPosition();
        for (int attempt = 0; attempt < 3 && instance->getCurrentProgram() == 0; ++attempt)
        {
            ASSERT_TRUE (clickOnScreen (origin.x + 538, origin.y + 66)) << "no XTEST extension on this display";
            for (int i = 0; i < 80 && instance->getCurrentProgram() == 0; ++i)
                pump (25);
        }
        pump (100);
    }

    EXPECT_EQ (instance->getCurrentProgram(), 1);
    const auto& params = instance->getParameters();
    for (int i = 0; i < params.size(); ++i)
        EXPECT_NEAR (params[i]->getValue(), expected->getParameters()[i]->getValue(), 1.0e-6f) << params[i]->getName (100);
    instance->releaseResources();
}
