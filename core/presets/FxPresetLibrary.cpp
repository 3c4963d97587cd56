// The processor's side of FX presets: capturing, matching, loading and saving one FX slot.
#include "PluginProcessor.h"

#include "presets/FxPresets.h"
#include "presets/PresetFolders.h"
#include "state/SafeXml.h"

#include <cmath>

FxSlotValues VesmerReverbAudioProcessor::captureFxSlot (int slot) const
{
    auto values = noFxSlotValues();
    for (int a = 0; a < numFxPresetAttributes; ++a)
        if (auto* raw = apvts.getRawParameterValue (fxSlotParameterId (slot, a)))
            values[static_cast<size_t> (a)] = raw->load();
    return values;
}

void VesmerReverbAudioProcessor::scanFxPresets()
{
    refreshFxPresets (false);
}

void VesmerReverbAudioProcessor::refreshFxPresets (bool relist)
{
    fxPresets = presetLibrary->list (fxPresetFolder(), fxPresetFilePattern, true, relist);
}

juce::String VesmerReverbAudioProcessor::fxPresetName (int index) const
{
    if (index >= 0 && index < numFactoryFxPresets)
        return juce::String::fromUTF8 (factoryFxPresets[index].name);
    // For a negative or factory index this subtraction wraps to a huge size_t, but the signed test
    // on the next line comes first, so the wrapped value never reaches the list. An index past
    // both ranges gives an empty string.
    const auto user = static_cast<size_t> (index - numFactoryFxPresets);
    if (index >= numFactoryFxPresets && user < fxPresets.size())
        return fxPresets[user].name;
    return {};
}

// Returns the first match in the shared numbering, where user preset k is numFactoryFxPresets + k.
// Factory presets are tried first, so a user preset with the same settings as a factory one is
// reported under the factory index.
int VesmerReverbAudioProcessor::findMatchingFxPreset (int slot) const
{
    const auto current = captureFxSlot (slot);
    for (int i = 0; i < numFactoryFxPresets; ++i)
        if (fxPresetMatches (toFxSlotValues (factoryFxPresets[i].settings), current))
            return i;
    // User presets whose files the background reader has not reached yet are not named.
    if (const auto* listing = fxPresets.get())
        if (const int k = listing->findFxValues ([&] (const FxSlotValues& values) { return fxPresetMatches (values, current); }); k >= 0)
            return numFactoryFxPresets + k;
    return -1;
}

// A NaN entry leaves its parameter as it is. The order comes from fxPresetApplyOrder, which sets
// Type first and Enabled last, and each parameter gets its own change gesture.
void VesmerReverbAudioProcessor::applyFxPreset (int slot, const FxSlotValues& values)
{
    for (int a : fxPresetApplyOrder)
    {
        const float value = values[static_cast<size_t> (a)];
        if (std::isnan (value))
            continue;
        if (auto* p = apvts.getParameter (fxSlotParameterId (slot, a)))
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->convertTo0to1 (value));
            p->endChangeGesture();
        }
    }
}

void VesmerReverbAudioProcessor::loadFxPreset (int slot, int index)
{
    if (index < 0 || index >= numFactoryFxPresets + static_cast<int> (fxPresets.size()))
        return;
    const int s = juce::jlimit (0, 1, slot);
    FxSlotValues values;
    if (index < numFactoryFxPresets)
    {
        values = toFxSlotValues (factoryFxPresets[index].settings);
    }
    else
    {
        // The list holds names only: the file is read now, and one that fails changes nothing.
        const auto k = static_cast<size_t> (index - numFactoryFxPresets);
        if (! readFxPresetFile (fxPresets[k].file, values))
            return;
        // Gives the listing the values just read, for later use by findMatchingFxPreset.
        fxPresets.get()->noteFxValues (k, values);
    }
    values[0] = 1.0f; // loading always switches the slot on
    applyFxPreset (s, values);
    loadedFxPresetIndex[s] = index;
    // Read after the values are applied, so a counter change made during the load itself does not
    // count as a later state change in fxSlotDisplayName.
    loadedFxPresetStamp[s] = stateChangeCounter.load();
}

// A match on the current values wins over the memory of what was loaded. Without one, the loaded
// name gets " *" while the state counter still equals the load's stamp; once it has moved, the
// name is "Custom". indexOut receives the loaded index even in the "Custom" case.
juce::String VesmerReverbAudioProcessor::fxSlotDisplayName (int slot, int* indexOut)
{
    const int s = juce::jlimit (0, 1, slot);
    const int match = findMatchingFxPreset (s);
    if (indexOut != nullptr)
        *indexOut = match >= 0 ? match : loadedFxPresetIndex[s];
    if (match >= 0)
        return fxPresetName (match);
    const int loaded = loadedFxPresetIndex[s];
    if (fxPresetName (loaded).isNotEmpty() && stateChangeCounter.load() == loadedFxPresetStamp[s])
        return fxPresetName (loaded) + " *";
    return "Custom";
}

bool VesmerReverbAudioProcessor::saveFxPreset (int slot, const juce::File& file, juce::String* failure)
{
    const auto target = fxPresetSaveTarget (file);
    const auto values = captureFxSlot (slot);
    const auto result = writeXmlDocument (*fxPresetToXml (values), target);
    if (result.failed())
    {
        if (failure != nullptr)
            *failure = result.getErrorMessage();
        return false;
    }

    // A write of our own can fall in the same tick of the folder's clock as the last listing.
    refreshFxPresets (target.getParentDirectory() == fxPresetFolder());
    // The saved file becomes the slot's loaded preset only if the listing contains it. A file
    // saved outside the listed folder is still a success, but the slot keeps its earlier index and
    // stamp.
    const int s = juce::jlimit (0, 1, slot);
    for (size_t k = 0; k < fxPresets.size(); ++k)
        if (fxPresets[k].file.getFullPathName().equalsIgnoreCase (target.getFullPathName()))
        {
            fxPresets.get()->noteFxValues (k, values);
            loadedFxPresetIndex[s] = numFactoryFxPresets + static_cast<int> (k);
            loadedFxPresetStamp[s] = stateChangeCounter.load();
        }
    return true;
}
