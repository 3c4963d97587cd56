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
        for (const auto& file : presetFilesIn (older, userPresetFilePattern))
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
        if (matchesPresetPattern (file.getFileName(), pattern))
            files.add (file);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

bool matchesPresetPattern (const juce::String& fileName, const juce::String& pattern)
{
    return fileName.matchesWildcard (pattern.upToFirstOccurrenceOf (";", false, false), true)
           || fileName.matchesWildcard (pattern.fromFirstOccurrenceOf (";", false, false), true);
}

juce::String numberedFileName (int number, const juce::String& name)
{
    return juce::String (number).paddedLeft ('0', 2) + ". " + juce::File::createLegalFileName (name);
}

juce::File userPresetSaveTarget (const juce::File& chosen)
{
    if (chosen.hasFileExtension ("vqrpreset") || chosen.hasFileExtension ("xml"))
        return chosen;
    return chosen.withFileExtension (".vqrpreset");
}

juce::MemoryBlock xmlDocumentBytes (const juce::XmlElement& xml)
{
    juce::MemoryOutputStream out;
    xml.writeTo (out, juce::XmlElement::TextFormat());
    return out.getMemoryBlock();
}

namespace
{
ScopedPresetWriterOverride::Writer& writerOverride()
{
    static ScopedPresetWriterOverride::Writer writer;
    return writer;
}
} // namespace

juce::Result writeFileReplacing (const juce::File& file, const juce::MemoryBlock& bytes)
{
    if (writerOverride())
        return writerOverride() (file, bytes);

    if (file == juce::File())
        return juce::Result::fail ("No folder to write to.");
    if (file.isDirectory())
        return juce::Result::fail ("A folder of that name is in the way.");
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        if (const auto made = folder.createDirectory(); made.failed())
            return made;

    // A hidden name no preset list matches, so a write cut short leaves no stray preset behind.
    const auto temporary = folder.getNonexistentChildFile ("." + file.getFileName(), ".tmp", false);
    const juce::TemporaryFile replacement (file, temporary);
    {
        // A tiny buffer: writes go to the system at once, so a short write is seen as one.
        juce::FileOutputStream out (temporary, 16);
        if (out.failedToOpen())
            return out.getStatus();
        const bool written = out.write (bytes.getData(), bytes.getSize());
        out.flush();
        if (out.getStatus().failed())
            return out.getStatus();
        if (! written)
            return juce::Result::fail ("Only part of the file could be written.");
    }
    if (! replacement.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("The new file could not take the old one's place.");
    return juce::Result::ok();
}

juce::Result writeXmlDocument (const juce::XmlElement& xml, const juce::File& file)
{
    return writeFileReplacing (file, xmlDocumentBytes (xml));
}

ScopedPresetWriterOverride::ScopedPresetWriterOverride (Writer writer) : previous (writerOverride())
{
    writerOverride() = std::move (writer);
}

ScopedPresetWriterOverride::~ScopedPresetWriterOverride()
{
    writerOverride() = previous;
}
