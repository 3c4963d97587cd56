#pragma once

#include "presets/FxPresets.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The preset folders as lists of file names, shared by every instance in the process.
//
// A list is built from the folder's entries alone: no preset file is opened until the preset is
// loaded, so a library of many thousand presets costs one directory listing and a few bytes per
// file. A folder is listed again only when it changed (its modification time moved), and every
// instance listing the same folder gets the same list. The values of FX presets, which the FX
// view needs to name a slot's sound, are read by a background thread after the list is made.

// One preset file of a list: its name (the file name without extension, as on disk) and the file.
struct PresetFileEntry
{
    juce::String name;
    juce::File file;
};

// What one listing of a folder found, in list order (full paths compared without regard to case).
// Immutable once made, apart from the FX values read into it later.
class PresetFolderListing
{
public:
    std::vector<PresetFileEntry> entries;

    // FX listings: calls visit (values) for every entry whose values have been read, in list
    // order, until visit returns true; returns that entry's index, or -1.
    template <typename Visit>
    int findFxValues (Visit&& visit) const
    {
        const std::lock_guard<std::mutex> hold (fxLock);
        for (size_t k = 0; k < fxKnown.size(); ++k)
            if (fxKnown[k] == known && visit (fxTable[k]))
                return static_cast<int> (k);
        return -1;
    }

    // Values read by a load or written by a save, so the list names the slot at once.
    void noteFxValues (size_t k, const FxSlotValues& values) const;

private:
    friend class PresetLibrary;

    enum : std::uint8_t { unread = 0, known = 1, unreadable = 2 };

    juce::File folder;
    juce::String pattern;
    juce::Time folderModified, listedAt;
    bool readsFxValues = false;
    std::vector<juce::int64> sizes;
    std::vector<juce::Time> modified;

    mutable std::mutex fxLock;
    mutable std::vector<FxSlotValues> fxTable;
    mutable std::vector<std::uint8_t> fxKnown;
    mutable std::atomic<size_t> fxNextToRead { 0 };
};

// A processor's view of one listing, used like a vector of entries.
class PresetList
{
public:
    size_t size() const noexcept { return listing != nullptr ? listing->entries.size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    const PresetFileEntry& operator[] (size_t k) const { return listing->entries[k]; }
    const PresetFileEntry* begin() const noexcept { return empty() ? nullptr : listing->entries.data(); }
    const PresetFileEntry* end() const noexcept { return begin() + size(); }

    // Null while nothing was listed.
    const PresetFolderListing* get() const noexcept { return listing.get(); }

    bool sameListingAs (const PresetList& other) const noexcept { return listing == other.listing; }

private:
    friend class PresetLibrary;
    std::shared_ptr<const PresetFolderListing> listing;
};

// The listings of the process. Hold it through juce::SharedResourcePointer: its reader thread
// lives as long as one instance does. The listings themselves stay for the life of the process,
// so a host that makes and drops instances (to scan the plug-in, or the wrapper's temporary one)
// finds the folders listed already.
class PresetLibrary
{
public:
    PresetLibrary();
    ~PresetLibrary();

    // The regular files directly in folder matching pattern ("*.vqrpreset;*.xml"), listed anew
    // only when the folder changed since the last listing or `relist` is set (after a write of
    // our own). FX listings (readFxValues) have their files' values read in the background.
    PresetList list (const juce::File& folder, const juce::String& pattern, bool readFxValues, bool relist = false);

    // Waits until every FX value of the listing is read (tests and benchmarks).
    void waitForFxValues (const PresetList& list);

private:
    class Reader;

    static std::shared_ptr<const PresetFolderListing> makeListing (const juce::File& folder, const juce::String& pattern,
                                                                   bool readFxValues, const PresetFolderListing* previous);
    static bool stillCurrent (const PresetFolderListing& listing, const juce::File& folder);
    void readInBackground (const std::shared_ptr<const PresetFolderListing>& listing);

    std::mutex readerLock;
    std::unique_ptr<Reader> reader;

    JUCE_DECLARE_NON_COPYABLE (PresetLibrary)
};

// The user presets and the FX presets are lists of preset files.
using UserPreset = PresetFileEntry;
using FxPreset = PresetFileEntry;
