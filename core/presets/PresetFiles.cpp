// The user preset list, and saving and loading preset files.
#include "PluginProcessor.h"

#include "presets/FactoryPrograms.h"
#include "state/HostState.h"
#include "presets/PresetFolders.h"
#include "state/SafeXml.h"

#include <utility>

namespace
{
// Ignores letter case, as the preset listing does. Two empty files compare equal, so a caller that
// may hold one has to test for it.
bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}
} // namespace

// The counter goes up after the new state is applied, once for each replacement.
void VesmerReverbAudioProcessor::replaceWholeState (const juce::ValueTree& stored)
{
    applyStoredState (apvts, stored);
    ++stateChangeCounter;
}

void VesmerReverbAudioProcessor::scanUserPresets()
{
    refreshUserPresets (false);
}

void VesmerReverbAudioProcessor::refreshUserPresets (bool relist)
{
    // An unchanged listing returns early, which leaves the list and the program number untouched.
    auto fresh = presetLibrary->list (userPresetFolder(), userPresetFilePattern, false, relist);
    if (fresh.sameListingAs (userPresets))
        return;

    // Host program numbers follow the list: the current user program keeps its file, wherever
    // the file now stands; a program whose file is gone leaves the sound as it is, unnamed.
    if (currentProgram >= numFactoryPrograms)
    {
        // The position is looked up in the old list, so this must run before fresh replaces it. If
        // the third user file moves up to second place, the program goes from numFactoryPrograms +
        // 2 to numFactoryPrograms + 1. A position beyond the old list gives an empty file and so
        // ends at -1.
        const auto k = static_cast<size_t> (currentProgram - numFactoryPrograms);
        const auto file = k < userPresets.size() ? userPresets[k].file : juce::File();
        currentProgram = -1;
        for (size_t j = 0; j < fresh.size(); ++j)
            if (file != juce::File() && samePath (fresh[j].file, file))
            {
                currentProgram = numFactoryPrograms + static_cast<int> (j);
                break;
            }
    }
    userPresets = std::move (fresh);
}

juce::ValueTree readPresetState (const juce::File& file, const juce::AudioProcessorValueTreeState& apvts)
{
    if (file == juce::File() || ! file.existsAsFile())
        return {};
    auto xml = readXmlFileSafely (file, presetStateDepth);
    if (xml == nullptr)
        return {};
    // The user list also takes in *.xml, so a well-formed document of another kind can arrive here
    // and is turned away by its root tag.
    if (! xml->hasTagName (stateTypeName))
        return {};
    return parameterTreeFromXml (*xml, apvts);
}

// The failure text is optional and is written only when saving fails; in that case the list, name
// and program stay as they were.
bool VesmerReverbAudioProcessor::saveUserPreset (const juce::File& requested, juce::String* failure)
{
    const auto file = userPresetSaveTarget (requested);
    const auto xml = apvts.copyState().createXml();
    const auto result = xml != nullptr ? writeXmlDocument (*xml, file) : juce::Result::fail ("The settings could not be copied.");
    if (result.failed())
    {
        if (failure != nullptr)
            *failure = result.getErrorMessage();
        return false;
    }

    // A write of our own can fall in the same tick of the folder's clock as the last listing.
    refreshUserPresets (file.getParentDirectory() == userPresetFolder());
    // The name comes from the file really written, whose extension may differ from the requested
    // one.
    currentPresetName = file.getFileNameWithoutExtension();
    // The program number can be found only after the refresh above, since a new file shifts those
    // sorted after it.
    for (size_t k = 0; k < userPresets.size(); ++k)
        if (samePath (userPresets[k].file, file))
        {
            currentProgram = numFactoryPrograms + static_cast<int> (k);
            break;
        }
    reportProgramChange();
    return true;
}

bool VesmerReverbAudioProcessor::loadPresetFile (const juce::File& file)
{
    const auto tree = readPresetState (file, apvts);
    // Tested before anything is replaced, so an unreadable file keeps the current sound.
    if (! tree.isValid())
        return false;

    replaceWholeState (tree);

    const auto stem = file.getFileNameWithoutExtension();
    currentPresetName = stem;

    auto stripped = stem;
    // Undoes the numbering of preset files: "07. Hall (Default)" becomes "Hall". The minimum
    // length of 5 leaves at least one character after the four that are cut.
    if (stem.length() >= 5 && juce::CharacterFunctions::isDigit (stem[0]) && juce::CharacterFunctions::isDigit (stem[1])
        && stem.substring (2, 4) == ". ")
        stripped = stem.substring (4);
    const int defaultMark = stripped.lastIndexOfIgnoreCase (" (Default)");
    if (defaultMark >= 0)
        stripped = stripped.substring (0, defaultMark);

    // Factory names are tried first, so a match here wins over a user preset of the same name. The
    // sound still comes from the file; only the number and the displayed spelling come from the
    // table.
    for (int k = 0; k < numFactoryPrograms; ++k)
    {
        const auto name = juce::String::fromUTF8 (factoryPrograms[static_cast<size_t> (k)].name);
        // A file name cannot hold every character a program name can, so "A/B" has to be
        // recognised as "AB" too.
        const auto legal = juce::File::createLegalFileName (name);
        if (stem.equalsIgnoreCase (name) || stripped.equalsIgnoreCase (name) || stripped.equalsIgnoreCase (legal))
        {
            currentProgram = k;
            currentPresetName = name;
            reportProgramChange();
            return true;
        }
    }

    // The list is brought up to date first, because the number given below is a position in it.
    scanUserPresets();
    for (size_t j = 0; j < userPresets.size(); ++j)
        if (samePath (userPresets[j].file, file) || userPresets[j].name.equalsIgnoreCase (stem))
        {
            currentProgram = numFactoryPrograms + static_cast<int> (j);
            break;
        }
    reportProgramChange();
    return true;
}
