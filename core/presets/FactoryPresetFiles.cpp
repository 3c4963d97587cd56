// Writing the factory programs out as preset files, and clearing the ones an earlier installation
// left behind without losing anything the user changed.
#include "PluginProcessor.h"
#include "StandaloneParameters.h"

#include "presets/FactoryPrograms.h"
#include "presets/PresetFolders.h"
#include "state/HostState.h"
#include "state/SafeXml.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cmath>
#include <algorithm>
#include <set>
#include <vector>

namespace
{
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

// The program a file in a category folder is named after: two digits, ". ", the legal name of one
// of the category's programs and ".vqrpreset" (a factory file of this release, or of one that
// numbered the category differently). -1 for any other name.
int factoryProgramNamedBy (int category, const juce::String& fileName)
{
    const juce::String extension (".vqrpreset");
    if (! fileName.endsWith (extension))
        return -1;
    const auto stem = fileName.dropLastCharacters (extension.length());
    if (stem.length() < 5 || ! juce::CharacterFunctions::isDigit (stem[0]) || ! juce::CharacterFunctions::isDigit (stem[1])
        || stem.substring (2, 4) != ". ")
        return -1;
    const auto name = stem.substring (4);
    for (int k = 1; k < numFactoryPrograms; ++k)
    {
        const auto& program = factoryPrograms[static_cast<size_t> (k)];
        if (categoryOf (program) == category && legalProgramName (program) == name)
            return k;
    }
    return -1;
}

//==================================================================================================
// A parameter state of its own, apart from the running one, on which the factory programs are
// applied to make their files: the live parameters, the audio and the host see none of it.
class ScratchParameters final : public StandaloneParameters
{
public:
    void apply (const FactoryProgram& program)
    {
        applyFactoryProgram (apvts, openPadlocks, changes, program);
    }

    juce::MemoryBlock documentBytes()
    {
        const auto xml = apvts.copyState().createXml();
        return xml != nullptr ? xmlDocumentBytes (*xml) : juce::MemoryBlock();
    }

    // Takes a stored state whose PARAM children are exactly one {id, value} per parameter, with
    // each value written as the parameter holds it. False, changing nothing, for anything else.
    bool takeExactState (const juce::XmlElement& xml)
    {
        if (! xml.hasTagName (stateTypeName) || xml.getNumAttributes() != 0
            || xml.getNumChildElements() != getParameters().size())
            return false;
        std::set<juce::String> seen;
        for (const auto* child : xml.getChildIterator())
        {
            if (! child->hasTagName ("PARAM") || child->getNumAttributes() != 2 || child->getAttributeName (0) != "id"
                || child->getAttributeName (1) != "value" || child->getNumChildElements() != 0)
                return false;
            const auto id = child->getStringAttribute ("id");
            auto* parameter = apvts.getParameter (id);
            if (parameter == nullptr || ! seen.insert (id).second)
                return false;
            // A number in range, written as a stored float is written (as every save writes it).
            const auto text = child->getStringAttribute ("value");
            const auto value = static_cast<float> (text.getDoubleValue());
            const auto& range = parameter->getNormalisableRange();
            if (! std::isfinite (value) || value < range.start || value > range.end
                || juce::var (static_cast<double> (value)).toString() != text)
                return false;
        }
        apvts.replaceState (juce::ValueTree::fromXml (xml));
        return true;
    }

private:
    std::atomic<bool> openPadlocks[numPadlockGroups] {};
    std::atomic<int> changes { 0 };
};

// True when bytes are a file an installation wrote for `program` over some state: the state they
// hold, with the program applied to it once more, is written out as the very same bytes.
bool isInstalledProgramFile (ScratchParameters& scratch, const juce::MemoryBlock& bytes, const FactoryProgram& program)
{
    const auto xml = parseXmlTextSafely (juce::String::createStringFromData (bytes.getData(), static_cast<int> (bytes.getSize())),
                                         presetStateDepth);
    if (xml == nullptr || ! scratch.takeExactState (*xml))
        return false;
    scratch.apply (program);
    return scratch.documentBytes() == bytes;
}

//==================================================================================================
// What every installation wrote, this release's and earlier ones': per file (its path below the
// presets root) the hash of its bytes. Kept beside the stamp, so that a factory file is known
// even after the programs changed, and a file whose bytes moved on since is known as the user's.
class WrittenFilesRecord
{
public:
    explicit WrittenFilesRecord (const juce::File& presetsRoot) : root (presetsRoot)
    {
        juce::MemoryBlock bytes;
        const auto file = recordFile();
        if (! isRegularFile (file) || file.getSize() > maxBytes || ! file.loadFileAsData (bytes))
            return;
        for (const auto& line : juce::StringArray::fromLines (bytes.toString()))
        {
            const auto hash = line.upToFirstOccurrenceOf ("\t", false, false);
            const auto path = line.fromFirstOccurrenceOf ("\t", false, false);
            if (hash.length() == 64 && hash.containsOnly ("0123456789abcdef") && path.isNotEmpty())
                set (path, hash);
        }
    }

    static juce::String hashOf (const juce::MemoryBlock& bytes) { return juce::SHA256 (bytes).toHexString(); }

    // Bytes an installation wrote: the bytes of a recorded file, or, for a file of a path no
    // installation recorded (one from before the record was kept), the bytes `regenerate` says.
    template <typename Regenerate>
    bool wroteBytes (const juce::File& file, const juce::MemoryBlock& bytes, Regenerate&& regenerate) const
    {
        if (std::find (hashes.begin(), hashes.end(), hashOf (bytes)) != hashes.end())
            return true;
        return std::find (paths.begin(), paths.end(), pathOf (file)) == paths.end() && regenerate();
    }

    void wrote (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        set (pathOf (file), hashOf (bytes));
        changed = true;
    }

    void save() const
    {
        if (! changed)
            return;
        juce::String text;
        const auto first = paths.size() > maxEntries ? paths.size() - maxEntries : 0;
        for (size_t i = first; i < paths.size(); ++i)
            text << hashes[i] << "\t" << paths[i] << "\n";
        const auto file = recordFile();
        if (! file.exists() || isRegularFile (file))
            writeFileReplacing (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

private:
    static constexpr size_t maxEntries = 4096;
    static constexpr juce::int64 maxBytes = 1 << 20;

    juce::File recordFile() const { return root.getChildFile (".presets_factory_files.sha256"); }

    juce::String pathOf (const juce::File& file) const
    {
        return file.getRelativePathFrom (root).replaceCharacter ('\\', '/');
    }

    // The newest entry of a path goes last: the oldest are the first to go.
    void set (const juce::String& path, const juce::String& hash)
    {
        if (const auto it = std::find (paths.begin(), paths.end(), path); it != paths.end())
        {
            hashes.erase (hashes.begin() + (it - paths.begin()));
            paths.erase (it);
        }
        paths.push_back (path);
        hashes.push_back (hash);
    }

    juce::File root;
    std::vector<juce::String> paths, hashes;
    bool changed = false;
};

// Moves a preset file into the user preset folder under its own name, or with " (2)", " (3)" ...
// before the extension when that name is taken. False when it could not be moved.
bool moveToUserPresets (const juce::File& file)
{
    const auto folder = userPresetFolder();
    if (folder == juce::File() || ! folder.isDirectory())
        return false;
    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    for (int n = 1; n < 10000; ++n)
    {
        const auto target = folder.getChildFile (n == 1 ? stem + extension : stem + " (" + juce::String (n) + ")" + extension);
        if (! target.exists() && ! target.isSymbolicLink())
            return file.moveFileTo (target);
    }
    return false;
}
} // namespace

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

    // Every file as this installation writes it: the programs applied in table order over the
    // running state, so the parameters no program sets keep the running instance's values.
    ScratchParameters scratch;
    scratch.apvts.replaceState (apvts.copyState());
    std::vector<juce::MemoryBlock> programBytes;
    for (const auto& program : factoryPrograms)
    {
        scratch.apply (program);
        programBytes.push_back (scratch.documentBytes());
    }

    // A file of the factory tree is removed only when it is, byte for byte, a factory file that
    // an installation wrote; one the user changed moves to the user presets.
    WrittenFilesRecord record (root);
    const auto clearAway = [&] (const juce::File& file, int program) {
        juce::MemoryBlock bytes;
        const bool readable = file.getSize() <= maxPresetFileBytes && file.loadFileAsData (bytes);
        if (readable && record.wroteBytes (file, bytes, [&] { return isInstalledProgramFile (scratch, bytes, factoryPrograms[(size_t) program]); }))
            return file.deleteFile();
        return moveToUserPresets (file);
    };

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
        // Files named like a factory file of this or an earlier numbering make way; the user's
        // own names stay.
        for (const auto& old : presetFilesIn (categoryFolders[i], "*.vqrpreset"))
            if (const int program = factoryProgramNamedBy (i, old.getFileName()); program > 0 && isRegularFile (old))
                clearAway (old, program);
    }
    if (factoryCheck == FolderCheck::plainFolder)
        if (const auto defaultFile = factoryFolder.getChildFile (fileNames[0].fileName); isRegularFile (defaultFile))
            clearAway (defaultFile, 0);

    bool allWritten = true;
    for (int k = 0; k < numFactoryPrograms; ++k)
    {
        const auto& bytes = programBytes[(size_t) k];
        const auto [folder, check] = k == 0 ? std::pair { factoryFolder, factoryCheck }
                                            : std::pair { categoryFolders[fileNames[(size_t) k].category],
                                                          categoryChecks[fileNames[(size_t) k].category] };
        if (check == FolderCheck::linked)
            continue;
        // Only a free name is written: a file that could not be moved aside, a link or a folder
        // of that name stays, and the installation is tried again at the next start.
        const auto file = folder.getChildFile (fileNames[(size_t) k].fileName);
        const bool free = check == FolderCheck::plainFolder && ! file.exists() && ! file.isSymbolicLink();
        const bool ok = free && bytes.getSize() > 0 && writeFileReplacing (file, bytes).wasOk();
        if (ok)
            record.wrote (file, bytes);
        allWritten = ok && allWritten;
    }
    record.save();

    // A partly failed installation is tried again at the next start.
    if (allWritten)
        stamp.replaceWithText (factoryPresetStampText);
}
