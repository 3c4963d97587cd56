#include "presets/PresetLibrary.h"

#include "presets/PresetFolders.h"
#include "state/SafeXml.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <dirent.h>
 #include <sys/stat.h>
#endif

namespace
{
// Folder times may be as coarse as two seconds (FAT; one second through JUCE on Linux). A listing
// made this soon after the folder's last change may have missed a change in the same tick, so it
// is not trusted: the next request lists the folder again.
const juce::RelativeTime timestampMargin = juce::RelativeTime::seconds (3.0);

// FX preset files read on the thread that asks for a new listing before the rest goes to the
// background: every ordinary library is then named completely from the start.
constexpr size_t fxValuesReadAtOnce = 256;

struct FoundFile
{
    juce::String sortKey; // the file name in capitals: the order of compareIgnoreCase
    PresetFileEntry entry;
    juce::int64 size = 0;
    juce::Time modified;
};

// The regular files directly in a folder (not links, pipes, devices or folders) whose names match
// the pattern, with their sizes and times when `withDetails` is set.
std::vector<FoundFile> regularFilesIn (const juce::File& folder, const juce::String& pattern, bool withDetails)
{
    std::vector<FoundFile> found;
    const auto wildcards = juce::StringArray::fromTokens (pattern, ";", {});
    const auto matches = [&wildcards] (const juce::String& name) {
        return std::any_of (wildcards.begin(), wildcards.end(), [&] (const juce::String& w) { return name.matchesWildcard (w, true); });
    };
    const auto add = [&] (const juce::String& name, const juce::File& file, juce::int64 size, juce::Time modified) {
        found.push_back ({ name.toUpperCase(), { file.getFileNameWithoutExtension(), file }, size, modified });
    };
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // The directory's own entry types, so a large folder costs no call per file; the file's
    // details are asked for only where they are needed.
    DIR* dir = opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return found;
    while (const auto* item = readdir (dir))
    {
        const auto name = juce::String::fromUTF8 (item->d_name);
        if (item->d_type != DT_REG && item->d_type != DT_UNKNOWN)
            continue;
        if (name == "." || name == ".." || ! matches (name))
            continue;
        const auto file = folder.getChildFile (name);
        struct stat info {};
        if ((item->d_type == DT_UNKNOWN || withDetails) && (lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode)))
            continue;
        add (name, file, static_cast<juce::int64> (info.st_size), juce::Time (static_cast<juce::int64> (info.st_mtime) * 1000));
    }
    closedir (dir);
#else
    for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (matches (item.getFile().getFileName()) && isRegularFile (item.getFile()))
            add (item.getFile().getFileName(), item.getFile(), item.getFileSize(), item.getModificationTime());
#endif
    return found;
}
// The newest listing of each folder and pattern, for the life of the process.
struct ListingStore
{
    std::mutex lock;
    std::vector<std::shared_ptr<const PresetFolderListing>> listings;
};

ListingStore& listingStore()
{
    static ListingStore store;
    return store;
}
} // namespace

//==================================================================================================
void PresetFolderListing::noteFxValues (size_t k, const FxSlotValues& values) const
{
    const std::lock_guard<std::mutex> hold (fxLock);
    if (k >= fxKnown.size())
        return;
    fxTable[k] = values;
    fxKnown[k] = known;
}

//==================================================================================================
// Reads the values of FX listings' files in list order, one file at a time, for as long as the
// library lives. Listings that were listed anew since are dropped unread.
class PresetLibrary::Reader final : public juce::Thread
{
public:
    Reader() : juce::Thread ("Vesmer FX preset reader") {}

    ~Reader() override { stopThread (10000); }

    void add (const std::shared_ptr<const PresetFolderListing>& listing)
    {
        {
            const std::lock_guard<std::mutex> hold (queueLock);
            for (const auto& queued : queue)
                if (queued.lock() == listing)
                    return;
            queue.push_back (listing);
        }
        notify();
    }

    // Reads entries of one listing on the calling thread, from the first unread one, until
    // `count` were read or the listing is done. True when something is left.
    static bool readSome (const PresetFolderListing& listing, size_t count)
    {
        const auto total = listing.entries.size();
        for (size_t n = 0; n < count; ++n)
        {
            size_t k = listing.fxNextToRead.load();
            while (true)
            {
                if (k >= total)
                    return false;
                if (listing.fxNextToRead.compare_exchange_weak (k, k + 1))
                    break;
            }
            bool alreadyKnown;
            {
                const std::lock_guard<std::mutex> hold (listing.fxLock);
                alreadyKnown = listing.fxKnown[k] != PresetFolderListing::unread;
            }
            if (alreadyKnown)
                continue;
            FxSlotValues values;
            const bool ok = readFxPresetFile (listing.entries[k].file, values);
            const std::lock_guard<std::mutex> hold (listing.fxLock);
            if (listing.fxKnown[k] == PresetFolderListing::unread)
            {
                if (ok)
                    listing.fxTable[k] = values;
                listing.fxKnown[k] = ok ? PresetFolderListing::known : PresetFolderListing::unreadable;
            }
        }
        return listing.fxNextToRead.load() < total;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::shared_ptr<const PresetFolderListing> next;
            {
                const std::lock_guard<std::mutex> hold (queueLock);
                while (! queue.empty() && next == nullptr)
                {
                    next = queue.front().lock();
                    if (next == nullptr || next->fxNextToRead.load() >= next->entries.size())
                    {
                        queue.pop_front();
                        next = nullptr;
                    }
                }
            }
            if (next == nullptr)
            {
                wait (-1);
                continue;
            }
            while (! threadShouldExit() && readSome (*next, 16))
                ;
        }
    }

    std::mutex queueLock;
    std::deque<std::weak_ptr<const PresetFolderListing>> queue;
};

//==================================================================================================
PresetLibrary::PresetLibrary() = default;

PresetLibrary::~PresetLibrary()
{
    reader.reset();
}

bool PresetLibrary::stillCurrent (const PresetFolderListing& listing, const juce::File& folder)
{
    return folder.getLastModificationTime() == listing.folderModified
           && listing.folderModified < listing.listedAt - timestampMargin;
}

std::shared_ptr<const PresetFolderListing> PresetLibrary::makeListing (const juce::File& folder, const juce::String& pattern,
                                                                      bool readFxValues,
                                                                      const PresetFolderListing* previous)
{
    auto listing = std::make_shared<PresetFolderListing>();
    listing->folder = folder;
    listing->pattern = pattern;
    listing->readsFxValues = readFxValues;
    listing->listedAt = juce::Time::getCurrentTime();
    listing->folderModified = folder.getLastModificationTime();

    std::vector<FoundFile> found;
    if (folder != juce::File() && folder.isDirectory())
        found = regularFilesIn (folder, pattern, readFxValues);
    // One folder: comparing the names orders the full paths alike, without regard to case.
    std::sort (found.begin(), found.end(), [] (const FoundFile& a, const FoundFile& b)
               { return a.sortKey.compare (b.sortKey) < 0; });

    listing->entries.reserve (found.size());
    for (auto& f : found)
        listing->entries.push_back (std::move (f.entry));
    if (! readFxValues)
        return listing;

    listing->sizes.reserve (found.size());
    listing->modified.reserve (found.size());
    for (const auto& f : found)
    {
        listing->sizes.push_back (f.size);
        listing->modified.push_back (f.modified);
    }
    listing->fxTable.resize (found.size());
    listing->fxKnown.assign (found.size(), PresetFolderListing::unread);

    // Files the previous listing already read keep their values while they look the same.
    if (previous != nullptr && previous->readsFxValues)
    {
        std::unordered_map<juce::String, size_t> before;
        before.reserve (previous->entries.size());
        for (size_t k = 0; k < previous->entries.size(); ++k)
            before.emplace (previous->entries[k].file.getFullPathName(), k);
        const std::lock_guard<std::mutex> hold (previous->fxLock);
        for (size_t k = 0; k < listing->entries.size(); ++k)
        {
            const auto it = before.find (listing->entries[k].file.getFullPathName());
            if (it == before.end())
                continue;
            const auto j = it->second;
            if (previous->fxKnown[j] != PresetFolderListing::unread && previous->sizes[j] == listing->sizes[k]
                && previous->modified[j] == listing->modified[k])
            {
                listing->fxTable[k] = previous->fxTable[j];
                listing->fxKnown[k] = previous->fxKnown[j];
            }
        }
    }
    Reader::readSome (*listing, fxValuesReadAtOnce);
    return listing;
}

PresetList PresetLibrary::list (const juce::File& folder, const juce::String& pattern, bool readFxValues, bool relist)
{
    auto& store = listingStore();
    const auto sameKind = [&] (const std::shared_ptr<const PresetFolderListing>& l)
    { return l->folder.getFullPathName() == folder.getFullPathName() && l->pattern == pattern && l->readsFxValues == readFxValues; };

    std::shared_ptr<const PresetFolderListing> previous;
    {
        const std::lock_guard<std::mutex> hold (store.lock);
        const auto it = std::find_if (store.listings.begin(), store.listings.end(), sameKind);
        if (it != store.listings.end())
            previous = *it;
    }

    PresetList result;
    if (previous != nullptr && ! relist && stillCurrent (*previous, folder))
    {
        result.listing = previous;
    }
    else
    {
        result.listing = makeListing (folder, pattern, readFxValues, previous.get());
        const std::lock_guard<std::mutex> hold (store.lock);
        const auto it = std::find_if (store.listings.begin(), store.listings.end(), sameKind);
        if (it != store.listings.end())
            *it = result.listing;
        else
            store.listings.push_back (result.listing);
    }

    if (readFxValues && result.listing->fxNextToRead.load() < result.listing->entries.size())
        readInBackground (result.listing);
    return result;
}

void PresetLibrary::readInBackground (const std::shared_ptr<const PresetFolderListing>& listing)
{
    const std::lock_guard<std::mutex> hold (readerLock);
    if (reader == nullptr)
    {
        reader = std::make_unique<Reader>();
        reader->startThread();
    }
    reader->add (listing);
}

void PresetLibrary::waitForFxValues (const PresetList& list)
{
    const auto* listing = list.get();
    if (listing == nullptr)
        return;
    while (Reader::readSome (*listing, 64))
        ;
    // The reader may still be on the last files it took.
    const auto allRead = [listing] {
        const std::lock_guard<std::mutex> hold (listing->fxLock);
        return std::find (listing->fxKnown.begin(), listing->fxKnown.end(), PresetFolderListing::unread) == listing->fxKnown.end();
    };
    while (! allRead())
        juce::Thread::sleep (1);
}
