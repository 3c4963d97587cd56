#include "state/HostState.h"

#include "presets/PresetFolders.h"
#include "state/SafeXml.h"

#include <cmath>
#include <vector>

namespace
{
const juce::Identifier paramTag ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");

void appendParam (juce::ValueTree& tree, const char* id, double value)
{
    juce::ValueTree child (paramTag);
    child.setProperty (idProperty, id, nullptr);
    child.setProperty (valueProperty, value, nullptr);
    tree.appendChild (child, nullptr);
}

bool hasParam (const juce::ValueTree& tree, const char* id) { return findParamChild (tree, id).isValid(); }

double numericValue (const juce::ValueTree& child) { return static_cast<double> (child.getProperty (valueProperty)); }

// Reads a stored value strictly: text holding anything but a plain number ("nan", "inf",
// rubbish) is refused. JUCE's own parser keeps this independent of the host's locale.
bool parseStoredNumber (const juce::var& stored, double& result)
{
    if (stored.isString())
    {
        const auto text = stored.toString().trim();
        if (text.isEmpty() || ! text.containsOnly ("0123456789+-.eE"))
            return false;
        result = text.getDoubleValue();
        return true;
    }
    if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
    {
        result = static_cast<double> (stored);
        return true;
    }
    return false;
}

void setPlainValue (juce::AudioProcessorValueTreeState& apvts, const char* id, float plainValue)
{
    if (auto* parameter = apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Picks, in one pass, the first entry of each of the plug-in's parameters: nothing foreign, no
// second entry for a parameter.
class FirstEntryOfEachParameter
{
public:
    explicit FirstEntryOfEachParameter (const juce::AudioProcessorValueTreeState& s)
        : apvts (s), seen (static_cast<size_t> (s.processor.getParameters().size()), false) {}

    // The parameter when this is its first entry, else null.
    juce::RangedAudioParameter* take (const juce::String& id)
    {
        auto* parameter = apvts.getParameter (id);
        if (parameter == nullptr)
            return nullptr;
        const auto index = static_cast<size_t> (parameter->getParameterIndex());
        if (index >= seen.size() || seen[index])
            return nullptr;
        seen[index] = true;
        return parameter;
    }

    bool taken (const juce::AudioProcessorParameter& parameter) const
    {
        const auto index = static_cast<size_t> (parameter.getParameterIndex());
        return index < seen.size() && seen[index];
    }

private:
    const juce::AudioProcessorValueTreeState& apvts;
    std::vector<bool> seen;
};
} // namespace

juce::ValueTree findParamChild (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.getProperty (idProperty).toString() == id)
            return child;
    return {};
}

void migrateRingModTune (juce::ValueTree& tree)
{
    if (hasParam (tree, "fxRingPitch"))
        return;

    const char* slots[2][2] = { { "fxType", "fxTune" }, { "fx2Type", "fx2Tune" } };
    for (const auto& slot : slots)
    {
        const auto type = findParamChild (tree, slot[0]);
        auto tune = findParamChild (tree, slot[1]);
        if (! type.isValid() || ! tune.isValid() || std::lround (numericValue (type)) != 5)
            continue;
        const double t = numericValue (tune);
        const double snapped = t < 25.0 ? 25.0 : t < 50.0 ? 37.5 : t < 75.0 ? 62.5 : 87.5;
        tune.setProperty (valueProperty, snapped, nullptr);
    }

    appendParam (tree, "fxRingPitch", 0);
    appendParam (tree, "fxRingKey", 9);
    appendParam (tree, "fxRingGlide", 0);
    appendParam (tree, "fxRingBloom", 0);
    appendParam (tree, "fx2RingPitch", 0);
    appendParam (tree, "fx2RingKey", 9);
    appendParam (tree, "fx2RingGlide", 0);
    appendParam (tree, "fx2RingBloom", 0);
}

void addMissingFxStyleParams (juce::ValueTree& tree)
{
    if (hasParam (tree, "fxFilterStyle"))
        return;
    // Gate styles are left out on purpose: they load with their defaults.
    for (const char* id : { "fxFilterStyle", "fxFlangerStyle", "fxChorusStyle", "fxPhaserStyle",
                            "fx2FilterStyle", "fx2FlangerStyle", "fx2ChorusStyle", "fx2PhaserStyle" })
        appendParam (tree, id, 0);
}

void migrateFxTargetsAndFlangerStyle (juce::ValueTree& tree)
{
    if (hasParam (tree, "fxTarget"))
        return;

    for (auto child : tree)
    {
        const auto id = child.getProperty (idProperty).toString();
        if (id != "fxFlangerStyle" && id != "fx2FlangerStyle")
            continue;
        const long v = std::lround (numericValue (child));
        child.setProperty (valueProperty, v < 2 ? 0 : static_cast<int> (std::min (v - 1, 2L)), nullptr);
    }

    appendParam (tree, "fxTarget", 0);
    appendParam (tree, "fx2Target", 0);
}

juce::ValueTree migrateLegacyState (juce::ValueTree tree)
{
    if (! tree.isValid())
        return tree;
    migrateRingModTune (tree);
    addMissingFxStyleParams (tree);
    migrateFxTargetsAndFlangerStyle (tree);
    if (! hasParam (tree, "algoBank"))
        appendParam (tree, "algoBank", 0);
    return tree;
}

MixLevels legacyMixToLevels (float mix) noexcept
{
    // A non-finite mix counts as the old default rather than producing non-finite levels.
    const float m = (std::isfinite (mix) ? juce::jlimit (0.0f, 100.0f, mix) : 44.0f) / 100.0f;
    if (m <= 0.5f)
        return { 100.0f, 200.0f * m };
    return { 100.0f * (1.0f - 2.0f * (m - 0.5f)), 100.0f };
}

juce::ValueTree parameterTreeFromXml (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& apvts)
{
    // One pass over the document: the root's tag and the first PARAM child of each parameter,
    // with its id and value, nothing else, so no later step pays for what a hostile file adds.
    FirstEntryOfEachParameter first (apvts);
    juce::ValueTree tree (xml.getTagName());
    const juce::String paramTagName (paramTag.toString()), idName (idProperty.toString()), valueName (valueProperty.toString());
    for (const auto* child : xml.getChildIterator())
    {
        if (! child->hasTagName (paramTagName))
            continue;
        const auto id = child->getStringAttribute (idName);
        if (first.take (id) == nullptr)
            continue;
        juce::ValueTree param (paramTag);
        param.setProperty (idProperty, id, nullptr);
        param.setProperty (valueProperty, child->getStringAttribute (valueName), nullptr);
        tree.appendChild (param, nullptr);
    }
    return tree;
}

void sanitiseStateForParameters (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& apvts)
{
    if (! tree.isValid())
        return;

    // The clean tree is built anew in one pass rather than by removing from the stored one:
    // only the plug-in's own entries, one PARAM child (the first) per known parameter with just
    // its id and a finite value in range, so nothing foreign is carried into later saves.
    FirstEntryOfEachParameter first (apvts);
    juce::ValueTree clean (tree.getType());
    for (const auto& child : tree)
    {
        if (! child.hasType (paramTag))
            continue;
        const auto id = child.getProperty (idProperty).toString();
        auto* parameter = first.take (id);
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        double v = 0.0;
        if (! parseStoredNumber (child.getProperty (valueProperty), v) || ! std::isfinite (v))
            v = parameter->convertFrom0to1 (parameter->getValue()); // unreadable: keep what it holds
        v = juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), v);
        juce::ValueTree param (paramTag);
        param.setProperty (idProperty, id, nullptr);
        param.setProperty (valueProperty, v, nullptr);
        clean.appendChild (param, nullptr);
    }

    // Parameters the tree does not mention load at their defaults, not at whatever they held.
    for (auto* parameter : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || first.taken (*parameter))
            continue;
        juce::ValueTree param (paramTag);
        param.setProperty (idProperty, ranged->getParameterID(), nullptr);
        param.setProperty (valueProperty, ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
        clean.appendChild (param, nullptr);
    }
    tree = clean;
}

void writeHostState (juce::AudioProcessorValueTreeState& apvts, int program, juce::MemoryBlock& destination)
{
    const auto state = apvts.copyState();
    if (const auto xml = state.createXml())
    {
        // A sound that is no program (after a dice roll) saves none.
        if (program >= 0)
            xml->setAttribute (hostProgramAttribute, program);
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }
}

std::unique_ptr<juce::XmlElement> readHostStateXml (const void* data, int sizeInBytes)
{
    // Same guard as preset files: a size cap, then the nesting and well-formedness check.
    auto xml = readXmlEnvelopeSafely (data, sizeInBytes, presetStateDepth);
    if (xml == nullptr || ! xml->hasTagName (stateTypeName))
        return {};
    return xml;
}

void applyStoredState (juce::AudioProcessorValueTreeState& apvts, const juce::ValueTree& stored)
{
    auto tree = migrateLegacyState (stored.createCopy());
    sanitiseStateForParameters (tree, apvts);
    apvts.replaceState (tree);
}

bool loadHostState (juce::AudioProcessorValueTreeState& apvts,
                    std::atomic<int>& stateChangeCounter,
                    const void* data,
                    int sizeInBytes,
                    int numPrograms,
                    int& storedProgram)
{
    const auto xml = readHostStateXml (data, sizeInBytes);
    if (xml == nullptr)
        return false;

    // Only a program the list holds; anything else leaves the program as it is.
    double program = 0.0;
    if (xml->hasAttribute (hostProgramAttribute)
        && parseStoredNumber (xml->getStringAttribute (hostProgramAttribute), program)
        && program >= 0.0 && program < static_cast<double> (numPrograms)
        && ! std::islessgreater (program, std::floor (program)))
        storedProgram = static_cast<int> (program);

    auto tree = parameterTreeFromXml (*xml, apvts);
    if (! tree.isValid())
        return false;
    const bool hasDryLevel = hasParam (tree, "dryLevel");

    applyStoredState (apvts, tree);
    ++stateChangeCounter;

    if (! hasDryLevel)
    {
        const float mix = apvts.getRawParameterValue ("mix") != nullptr ? apvts.getRawParameterValue ("mix")->load() : 44.0f;
        const auto levels = legacyMixToLevels (mix);
        setPlainValue (apvts, "dryLevel", levels.dryLevel);
        setPlainValue (apvts, "reverbLevel", levels.reverbLevel);
    }
    return true;
}
