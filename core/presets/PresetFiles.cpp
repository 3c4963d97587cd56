// Factory preset installation, the user preset list, and saving and loading preset files.
#include "PluginProcessor.h"

#include "presets/FactoryPrograms.h"
#include "state/HostState.h"
#include "presets/PresetFolders.h"
#include "state/SafeXml.h"

#include <utility>
#include <vector>

namespace
{
const char* const presetPattern = "*.vqrpreset;*.xml";

bool samePath (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}

enum class FolderCheck
{
    plainFolder, // a directory, and no folder from the presets root down to it is a link
    linked,      // reached through a link: left alone
    unusable     // missing or not a directory: its files fail
};

FolderCheck folderBelowRoot (const juce::File& root, const juce::File& folder)
{
    for (auto f = folder;; f = f.getParentDirectory())
    {
        if (f.isSymbolicLink())
            return FolderCheck::linked;
        if (f == root)
            break;
        if (f == f.getParentDirectory())
            return FolderCheck::unusable;
    }
    return folder.isDirectory() ? FolderCheck::plainFolder : FolderCheck::unusable;
}

int categoryOf (const FactoryProgram& program)
{
    return juce::jlimit (0, numFactoryProgramCategories - 1, static_cast<int> (program.category));
}

juce::String legalProgramName (const FactoryProgram& program)
{
    return juce::File::createLegalFileName (juce::String::fromUTF8 (program.name));
}

struct FactoryFile
{
    int category; // folder of every program but the first, which goes into "Factory Presets"
    juce::String fileName;
};

// The file of each factory program, in table order.
std::vector<FactoryFile> factoryPresetFileNames()
{
    std::vector<FactoryFile> files;
    int counters[numFactoryProgramCategories] {};
    for (int k = 0; k < numFactoryPrograms; ++k)
    {
        const auto& program = factoryPrograms[static_cast<size_t> (k)];
        const int category = categoryOf (program);
        if (k == 0)
            files.push_back ({ category, "00. " + legalProgramName (program) + " (Default).vqrpreset" });
        else
            files.push_back ({ category, numberedFileName (++counters[category], legalProgramName (program)) + ".vqrpreset" });
    }
    return files;
}

// Two digits, ". ", the legal name of one of the category's programs and ".vqrpreset": a factory
// file of this release or of one that numbered the category differently.
bool isFactoryPresetFileName (int category, const juce::String& fileName)
{
    const juce::String extension (".vqrpreset");
    if (! fileName.endsWith (extension))
        return false;
    const auto stem = fileName.dropLastCharacters (extension.length());
    if (stem.length() < 5 || ! juce::CharacterFunctions::isDigit (stem[0]) || ! juce::CharacterFunctions::isDigit (stem[1])
        || stem.substring (2, 4) != ". ")
        return false;
    const auto name = stem.substring (4);
    for (int k = 1; k < numFactoryPrograms; ++k)
    {
        const auto& program = factoryPrograms[static_cast<size_t> (k)];
        if (categoryOf (program) == category && legalProgramName (program) == name)
            return true;
    }
    return false;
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

    // Nothing is deleted or written through a link: a linked presets root, "Factory Presets" or
    // category folder is left alone (and counts as done, so it is not tried at every start).
    if (folderBelowRoot (root, root) != FolderCheck::plainFolder)
        return;
    const auto factoryFolder = root.getChildFile ("Factory Presets");
    if (! factoryFolder.exists() && ! factoryFolder.isSymbolicLink())
        factoryFolder.createDirectory();
    const auto factoryCheck = folderBelowRoot (root, factoryFolder);

    const auto fileNames = factoryPresetFileNames();
    juce::File categoryFolders[numFactoryProgramCategories];
    FolderCheck categoryChecks[numFactoryProgramCategories];
    for (int i = 0; i < numFactoryProgramCategories; ++i)
    {
        categoryFolders[i] = factoryFolder.getChildFile (numberedFileName (i + 1, factoryProgramCategories[static_cast<size_t> (i)]));
        categoryChecks[i] = factoryCheck;
        if (factoryCheck != FolderCheck::plainFolder)
            continue;
        if (! categoryFolders[i].exists() && ! categoryFolders[i].isSymbolicLink())
            categoryFolders[i].createDirectory();
        categoryChecks[i] = folderBelowRoot (root, categoryFolders[i]);
        if (categoryChecks[i] != FolderCheck::plainFolder)
            continue;
        // Factory files of this or an earlier numbering go; the user's own files stay.
        for (const auto& old : presetFilesIn (categoryFolders[i], "*.vqrpreset"))
            if (isRegularFile (old) && isFactoryPresetFileName (i, old.getFileName()))
                old.deleteFile();
    }

    const auto savedState = apvts.copyState();
    bool savedPadlocks[numPadlocks];
    for (int i = 0; i < numPadlocks; ++i)
        savedPadlocks[i] = padlocks[i].exchange (false);

    bool allWritten = true;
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

        const auto [folder, check] = k == 0 ? std::pair { factoryFolder, factoryCheck }
                                            : std::pair { categoryFolders[fileNames[(size_t) k].category],
                                                          categoryChecks[fileNames[(size_t) k].category] };
        if (check == FolderCheck::linked)
            continue;
        // Only a missing file or a regular one is replaced, never a link or a folder of that name.
        const auto file = folder.getChildFile (fileNames[(size_t) k].fileName);
        const bool replaceable = check == FolderCheck::plainFolder && (! file.exists() || isRegularFile (file)) && ! file.isSymbolicLink();
        allWritten = replaceable && writeXmlDocument (*xml, file) && allWritten;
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
