#pragma once

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "ScratchFolder.h"
#include "UiTestSupport.h"
#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// A processor with its editor open, the timer stepped by hand (the tests run no message loop, so
// the editor's own timer never fires), and helpers to set parameters and render the window.
namespace editortest
{
inline void setPlain (VesmerReverbAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

inline float raw (VesmerReverbAudioProcessor& p, const char* id)
{
    auto* value = p.apvts.getRawParameterValue (id);
    EXPECT_NE (value, nullptr) << id;
    return value != nullptr ? value->load() : 0.0f;
}

// Counts what a host would see of the processor's parameter traffic.
struct HostSpy : juce::AudioProcessorListener
{
    int valueChanges = 0, gestureBegins = 0, gestureEnds = 0;
    juce::StringArray changedIds;
    VesmerReverbAudioProcessor* processor = nullptr;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        ++valueChanges;
        if (processor != nullptr)
            if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor->getParameters()[index]))
                changedIds.add (p->paramID);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestureBegins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestureEnds; }
    void reset() { valueChanges = gestureBegins = gestureEnds = 0; changedIds.clear(); }
};

// Folders and desktop of a test's own: Documents and application data in a scratch folder (no user
// presets, no skin; removed afterwards), the clipboard's text kept here and every web address or
// folder the code opens listed. Make it before the processor and drop it after.
struct ScratchDesktop
{
    juce::File scratch = uniqueScratchFolder ("vesmer-editor");
    platform::ScopedFolderOverride folders { scratch.getChildFile ("Documents"), scratch.getChildFile ("AppData") };
    juce::String clipboard;
    std::vector<juce::String> opened;
    platform::ScopedDesktopOverride desktop {
        [this] (const juce::String& t) { clipboard = t; }, [this] (const juce::String& a) { opened.push_back (a); },
        [this] { return clipboard; }, [this] (const juce::File& f) { opened.push_back (f.getFullPathName()); }
    };

    ScratchDesktop() { scratch.createDirectory(); }
    ~ScratchDesktop() { scratch.deleteRecursively(); }
    ScratchDesktop (const ScratchDesktop&) = delete;
    ScratchDesktop& operator= (const ScratchDesktop&) = delete;
};

class EditorFixture : public ::testing::Test
{
protected:
    std::unique_ptr<VesmerReverbAudioProcessor> processor = std::make_unique<VesmerReverbAudioProcessor>();
    std::unique_ptr<VesmerReverbAudioProcessorEditor> editor;
    HostSpy spy;

    void SetUp() override
    {
        spy.processor = processor.get();
        processor->addListener (&spy);
    }

    void TearDown() override
    {
        editor.reset();
        processor->removeListener (&spy);
    }

    VesmerReverbAudioProcessorEditor& open()
    {
        editor = std::make_unique<VesmerReverbAudioProcessorEditor> (*processor);
        editor->stopTimer(); // the tests step the timer themselves
        return *editor;
    }

    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->timerCallback();
    }

    void set (const char* id, float plain) { setPlain (*processor, id, plain); }
    float get (const char* id) { return raw (*processor, id); }

    juce::Image render() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

};
} // namespace editortest
