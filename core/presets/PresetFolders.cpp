#include "presets/PresetFolders.h"

#include "platform/PlatformFolders.h"
#include "state/SafeXml.h"

const char* const factoryPresetStampText = "Morvo Vesmer Reverb 1.2.0 - 122 factory presets";

juce::File presetsRootFolder()
{
    // Without a Documents folder there is no preset tree: nothing is ever written at the file
    // system's root or into the working directory.
    const auto documents = platform::userDocumentsFolder();
    if (documents == juce::File() || documents.getParentDirectory() == documents)
        return {};

    auto root = documents.getChildFile ("Morvo Audio").getChildFile ("Vesmer Reverb").getChildFile ("Presets");
    if (! root.exists())
        root.createDirectory();
    return root;
}

juce::File userPresetFolder()
{
    const auto root = presetsRootFolder();
    if (root == juce::File())
        return {};

    auto folder = root.getChildFile ("05. User Presets");
    if (folder.exists())
        return folder;

    folder.createDirectory();
    // Only what the preset reader would open is copied: regular files within its size cap.
    const auto older = root.getChildFile ("04. User Presets");
    if (older.isDirectory())
        for (const auto& file : presetFilesIn (older, "*.vqrpreset;*.xml"))
        {
            const auto target = folder.getChildFile (file.getFileName());
            if (isRegularFile (file) && file.getSize() <= maxPresetFileBytes && ! target.exists())
                file.copyFileTo (target);
        }
    return folder;
}

juce::File factoryPresetStampFile()
{
    const auto root = presetsRootFolder();
    return root == juce::File() ? juce::File() : root.getChildFile (".presets_v15_factory_1_2_0.stamp");
}

juce::Array<juce::File> presetFilesIn (const juce::File& folder, const juce::String& pattern)
{
    // Preset names are matched without regard to case on every system, as the folder tree is
    // shared with systems whose file names ignore case.
    juce::Array<juce::File> files;
    if (folder == juce::File())
        return files;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName().matchesWildcard (pattern.upToFirstOccurrenceOf (";", false, false), true)
            || file.getFileName().matchesWildcard (pattern.fromFirstOccurrenceOf (";", false, false), true))
            files.add (file);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

juce::String numberedFileName (int number, const juce::String& name)
{
    return juce::String (number).paddedLeft ('0', 2) + ". " + juce::File::createLegalFileName (name);
}

bool writeXmlDocument (const juce::XmlElement& xml, const juce::File& file)
{
    return xml.writeTo (file, juce::XmlElement::TextFormat());
}
