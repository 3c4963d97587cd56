#pragma once

// A parameter tree with the plug-in's real layout on a bare processor (no engine, no preset
// files), for widgets that read and write parameters, and a listener that records every value
// change and change gesture the widgets cause, in order.

#include "StandaloneParameters.h"
#include "UiTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace uitest
{
// Writes a snapshot of a widget painted on a transparent image over the editor's panel colour,
// so that light and translucent parts show as they would in the editor.
inline void writeSnapshotOnPanel (const juce::Image& image, const juce::String& name)
{
    juce::Image composed (juce::Image::ARGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (composed);
        g.fillAll (juce::Colour (0xff1e222a));
        g.drawImageAt (image, 0, 0);
    }
    writeSnapshot (composed, name);
}

class ParameterRig : public StandaloneParameters
{
public:
    juce::RangedAudioParameter& parameter (const char* id) { return *apvts.getParameter (id); }
    float value (const char* id) { return apvts.getRawParameterValue (id)->load(); }

    // Sets a plain value, as a host would (inside a gesture), as set-up for a test.
    void set (const char* id, float plain)
    {
        auto& p = parameter (id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
        p.endChangeGesture();
    }
};

// Records, in order, what the host would see of the parameters of a processor.
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    enum class Kind { begin, change, end };

    struct Event
    {
        Kind kind;
        juce::String id;
        float value; // normalised, for changes
    };

    explicit GestureRecorder (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ~GestureRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void clear() { events.clear(); }

    int count (Kind kind, const juce::String& id = {}) const
    {
        int n = 0;
        for (const auto& e : events)
            n += (e.kind == kind && (id.isEmpty() || e.id == id)) ? 1 : 0;
        return n;
    }

    int changes (const juce::String& id = {}) const { return count (Kind::change, id); }

    // Value changes that arrived while no gesture of their parameter was open, and whether every
    // gesture that began also ended.
    int changesOutsideGesture() const
    {
        std::map<juce::String, bool> open;
        int outside = 0;
        for (const auto& e : events)
        {
            if (e.kind == Kind::begin)
                open[e.id] = true;
            else if (e.kind == Kind::end)
                open[e.id] = false;
            else if (! open[e.id])
                ++outside;
        }
        return outside;
    }

    bool gesturesBalanced() const
    {
        std::map<juce::String, int> depth;
        for (const auto& e : events)
        {
            depth[e.id] += e.kind == Kind::begin ? 1 : (e.kind == Kind::end ? -1 : 0);
            if (depth[e.id] < 0 || depth[e.id] > 1)
                return false;
        }
        for (const auto& [id, d] : depth)
            if (d != 0)
                return false;
        return true;
    }

    std::vector<Event> events;

private:
    juce::String idOf (int index) const
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return withId->paramID;
        return juce::String (index);
    }

    void parameterValueChanged (int index, float newValue) override { events.push_back ({ Kind::change, idOf (index), newValue }); }

    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ({ starting ? Kind::begin : Kind::end, idOf (index), 0.0f });
    }

    juce::AudioProcessor& processor;
};
} // namespace uitest
