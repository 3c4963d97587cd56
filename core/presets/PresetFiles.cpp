// Factory preset installation, the user preset list, and saving and loading preset files.
#include "PluginProcessor.h"

#include "presets/FactoryPrograms.h"
#include "state/HostState.h"
#include "presets/PresetFolders.h"
#include "state/SafeXml.h"

namespace
{
const char* const presetPattern = "*.vqrpreset;*.xml";

bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}
} // namespace

void VesmerReverbAudioProcessor::replaceWholeState (const juce::ValueTree& stored)
{
    applyStoredState (apvts, stored);
    ++stateChangeCounter;
}

void VesmerReverbAudioProcessor::installFactoryPresets()
{
    const auto root = presetsRootFolder();
    if (root == juce::File())
        return;
    userPresetFolder();

    const auto stamp = factoryPresetStampFile();
    if (stamp.existsAsFile())
        return;

    const auto factoryFolder = root.getChildFile ("Factory Presets");
    factoryFolder.createDirectory();
    juce::File categoryFolders[numFactoryProgramCategories];
    for (int i = 0; i < numFactoryProgramCategories; ++i)
    {
        categoryFolders[i] = factoryFolder.getChildFile (numberedFileName (i + 1, factoryProgramCategories[static_cast<size_t> (i)]));
        categoryFolders[i].createDirectory();
        // Old files go, but never anything reached through a link.
        if (! categoryFolders[i].isSymbolicLink())
            for (const auto& old : presetFilesIn (categoryFolders[i], "*.vqrpreset"))
                if (isRegularFile (old))
                    old.deleteFile();
    }

    const auto savedState = apvts.copyState();
    bool savedPadlocks[numPadlocks];
    for (int i = 0; i < numPadlocks; ++i)
        savedPadlocks[i] = padlocks[i].exchange (false);

    bool allWritten = true;
    int counters[numFactoryProgramCategories] {};
    for (int k = 0; k < numFactoryPrograms; ++k)
    {
        const auto& program = factoryPrograms[static_cast<size_t> (k)];
        applyFactoryProgram (apvts, padlocks, stateChangeCounter, program);
        auto xml = apvts.copyState().createXml();
        if (xml == nullptr)
        {
            allWritten = false;
            continue;
        }

        const auto legalName = juce::File::createLegalFileName (juce::String::fromUTF8 (program.name));
        juce::File file;
        if (k == 0)
        {
            file = factoryFolder.getChildFile ("00. " + legalName + " (Default).vqrpreset");
        }
        else
        {
            const int category = juce::jlimit (0, numFactoryProgramCategories - 1, static_cast<int> (program.category));
            file = categoryFolders[category].getChildFile (numberedFileName (++counters[category], legalName) + ".vqrpreset");
        }
        allWritten = writeXmlDocument (*xml, file) && allWritten;
    }

    // A partly failed installation is tried again at the next start.
    if (allWritten)
        stamp.replaceWithText (factoryPresetStampText);

    apvts.replaceState (savedState);
    for (int i = 0; i < numPadlocks; ++i)
        padlocks[i].store (savedPadlocks[i]);
}

void VesmerReverbAudioProcessor::scanUserPresets()
{
    userPresets.clear();
    for (const auto& file : presetFilesIn (userPresetFolder(), presetPattern))
    {
        // A file whose root is not a parameter state could never be applied: leave it out.
        auto xml = readXmlFileSafely (file, presetStateDepth);
        if (xml == nullptr || ! xml->hasTagName (apvts.state.getType().toString()))
            continue;
        auto tree = juce::ValueTree::fromXml (*xml);
        if (tree.isValid())
            userPresets.push_back ({ file.getFileNameWithoutExtension(), tree, file });
    }
}

bool VesmerReverbAudioProcessor::saveUserPreset (const juce::File& requested)
{
    auto file = requested;
    if (! (file.hasFileExtension ("vqrpreset") || file.hasFileExtension ("xml")))
        file = file.withFileExtension (".vqrpreset");
    file.getParentDirectory().createDirectory();

    auto xml = apvts.copyState().createXml();
    if (xml == nullptr || ! writeXmlDocument (*xml, file))
        return false;

    scanUserPresets();
    currentPresetName = file.getFileNameWithoutExtension();
    for (size_t k = 0; k < userPresets.size(); ++k)
        if (samePath (userPresets[k].file, file))
        {
            currentProgram = numFactoryPrograms + static_cast<int> (k);
            break;
        }
    return true;
}

bool VesmerReverbAudioProcessor::loadPresetFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return false;

    auto xml = readXmlFileSafely (file, presetStateDepth);
    if (xml == nullptr)
        return false;
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || tree.getType() != apvts.state.getType())
        return false;

    replaceWholeState (tree);

    const auto stem = file.getFileNameWithoutExtension();
    currentPresetName = stem;

    auto stripped = stem;
    if (stem.length() >= 5 && juce::CharacterFunctions::isDigit (stem[0]) && juce::CharacterFunctions::isDigit (stem[1])
        && stem.substring (2, 4) == ". ")
        stripped = stem.substring (4);
    const int defaultMark = stripped.lastIndexOfIgnoreCase (" (Default)");
    if (defaultMark >= 0)
        stripped = stripped.substring (0, defaultMark);

    for (int k = 0; k < numFactoryPrograms; ++k)
    {
        const auto name = juce::String::fromUTF8 (factoryPrograms[static_cast<size_t> (k)].name);
        const auto legal = juce::File::createLegalFileName (name);
        if (stem.equalsIgnoreCase (name) || stripped.equalsIgnoreCase (name) || stripped.equalsIgnoreCase (legal))
        {
            currentProgram = k;
            currentPresetName = name;
            return true;
        }
    }

    scanUserPresets();
    for (size_t j = 0; j < userPresets.size(); ++j)
        if (samePath (userPresets[j].file, file) || userPresets[j].name.equalsIgnoreCase (stem))
        {
            currentProgram = numFactoryPrograms + static_cast<int> (j);
            break;
        }
    return true;
}
