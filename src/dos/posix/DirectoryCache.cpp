#include "dos/posix/DirectoryCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "dos/posix/Descriptor.h"
#include "dos/posix/ListingReader.h"

namespace reelpack::posix {

namespace {

bool KeyOf(std::string_view dosName, NameKey& key)
{
    key.fill('\0');
    if (dosName.size() > key.size()) return false;
    std::copy(dosName.begin(), dosName.end(), key.begin());
    return true;
}

bool NameBefore(const ListedEntry& entry, const NameKey& key) { return NamesInOrder(entry.name, key); }
bool KeyBefore(const NameKey& key, const ListedEntry& entry) { return NamesInOrder(key, entry.name); }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Host file systems stamp directories with a clock that advances in ticks (a few milliseconds; whole
// seconds, or two, on file systems without sub-second times). A change in the same tick as the
// read would leave the stamp unchanged, so a view read within that reach of the directory's last
// change is not trusted the next time.
bool ChangedTooRecently(const timespec& modified, const timespec& readStart)
{
    const long long tick = modified.tv_nsec == 0 ? 2'000'000'000LL : 20'000'000LL;
    const long long elapsed = (static_cast<long long>(readStart.tv_sec) - modified.tv_sec) * 1'000'000'000LL +
                              (readStart.tv_nsec - modified.tv_nsec);
    return elapsed < tick;
}

enum class CaseSpelling : std::uint8_t { Upper, Lower };

// Turns an upper-case DOS name into its lower-case spelling; false when it has no letter, so that
// both spellings are one.
bool SpellInLowerCase(std::string& name)
{
    bool changed = false;
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            changed = true;
        }
    }
    return changed;
}

void AddVariant(ListedEntry& kept, const ListedEntry& another)
{
    if (kept.hostVariants < 255) ++kept.hostVariants;
    if (PreferredHostForm(another.lowerCase, kept.lowerCase, LettersOf(kept))) {
        kept.lowerCase = another.lowerCase;
        kept.kind = another.kind;
    }
}

}  // namespace

std::size_t NameKeyHash::operator()(const NameKey& key) const noexcept
{
    std::uint64_t high = 0;
    std::uint32_t low = 0;
    std::memcpy(&high, key.data(), sizeof high);
    std::memcpy(&low, key.data() + sizeof high, sizeof low);
    // Two multiplications spread the bytes of both parts over the whole word.
    return static_cast<std::size_t>((high * 0x9E3779B97F4A7C15ULL) ^
                                    (static_cast<std::uint64_t>(low) * 0xC2B2AE3D27D4EB4FULL));
}

DirectoryCache::Directory& DirectoryCache::DirectoryOf(const std::string& directory) { return directories_[directory]; }

DirectoryListing::const_iterator DirectoryListing::Find(std::string_view dosName) const
{
    NameKey key;
    if (!KeyOf(dosName, key)) return entries_.end();
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), key, NameBefore);
    return found != entries_.end() && found->name == key ? found : entries_.end();
}

DirectoryListing::const_iterator DirectoryListing::UpperBound(std::string_view dosName) const
{
    NameKey key;
    if (!KeyOf(dosName, key)) return entries_.end();
    return std::upper_bound(entries_.begin(), entries_.end(), key, KeyBefore);
}

DirectoryCache::View* DirectoryCache::Rebuild(Directory& known, int descriptor, int& hostError)
{
    timespec readStart{};
    clock_gettime(CLOCK_REALTIME, &readStart);
    known.view.reset();
    // The entries' stats may be as old as the listing that is being replaced.
    known.entries.clear();
    const int listed = RetryAfterSignal([&] { return openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (listed < 0) {
        hostError = errno;
        return nullptr;
    }
    struct stat info {};
    if (fstat(listed, &info) != 0 || info.st_nlink == 0) {
        // A directory that was removed lists as empty; it is a directory that is not there.
        hostError = info.st_nlink == 0 ? ENOENT : errno;
        close(listed);
        return nullptr;
    }
    DIR* stream = fdopendir(listed);
    if (stream == nullptr) {
        hostError = errno;
        close(listed);
        return nullptr;
    }
    ++directoryReads_;
    std::vector<ListedEntry> entries;
    const int readError = ReadSortedListing(stream, 0, entries);
    closedir(stream);
    if (readError != 0) {
        hostError = readError;
        return nullptr;
    }
    // Host entries that differ only in case stand next to each other now; each name keeps one.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept > 0 && SameName(entries[kept - 1].name, entries[i].name)) {
            AddVariant(entries[kept - 1], entries[i]);
        } else {
            entries[kept++] = entries[i];
        }
    }
    entries.resize(kept);
    if (entries.capacity() > 2 * entries.size() + 64) entries.shrink_to_fit();

    known.view = View{};
    View& view = *known.view;
    view.device = info.st_dev;
    view.inode = info.st_ino;
    view.modified = info.st_mtim;
    view.racy = ChangedTooRecently(info.st_mtim, readStart);
    view.listing.entries_ = std::move(entries);
    return &view;
}

DirectoryLookup DirectoryCache::Lookup(const std::string& directory, int descriptor, std::string_view dosName)
{
    DirectoryLookup result;
    Directory& known = DirectoryOf(directory);
    NameKey key;
    const bool keyed = KeyOf(dosName, key);
    // A name the run has already looked at is answered whole from its entry.
    if (const auto entry = keyed ? known.entries.find(key) : known.entries.end(); entry != known.entries.end()) {
        result.hostName = entry->second.hostName;
        result.listedKind = entry->second.listedKind;
        result.entryInfo = &entry->second.info;
        return result;
    }
    if (!known.view) {
        // The upper-case spelling wins by the case rule whatever else the directory holds, and the
        // lower-case one wins when there is no upper-case one; so a name in either common spelling
        // is answered by a stat or two without reading the directory.
        std::string spelling(dosName);
        for (const CaseSpelling form : {CaseSpelling::Upper, CaseSpelling::Lower}) {
            if (form == CaseSpelling::Lower && !SpellInLowerCase(spelling)) break;
            struct stat info {};
            if (fstatat(descriptor, spelling.c_str(), &info, 0) != 0) continue;
            result.hostName = spelling;
            if (keyed) {
                KnownEntry& entry = known.entries[key];
                entry = KnownEntry{info, spelling, std::nullopt};
                result.entryInfo = &entry.info;
            }
            return result;
        }
        if (Rebuild(known, descriptor, result.hostError) == nullptr) return result;
    }
    const auto found = known.view->listing.Find(dosName);
    if (found != known.view->listing.end()) {
        result.hostName = found->HostName();
        result.listedKind = found->kind;
    }
    return result;
}

const DirectoryListing* DirectoryCache::Listing(const std::string& directory, int descriptor, ViewCheck check,
                                                int& hostError)
{
    hostError = 0;
    Directory& known = DirectoryOf(directory);
    if (check == ViewCheck::SearchBegins) known.entries.clear();
    if (known.view && check == ViewCheck::SearchBegins && !known.view->changedByProgram) {
        const View& view = *known.view;
        struct stat info {};
        if (fstat(descriptor, &info) != 0) {
            hostError = errno;
            return nullptr;
        }
        if (view.racy || info.st_dev != view.device || info.st_ino != view.inode ||
            !SameTime(info.st_mtim, view.modified)) {
            known.view.reset();
        }
    }
    if (known.view) return &known.view->listing;
    View* view = Rebuild(known, descriptor, hostError);
    return view == nullptr ? nullptr : &view->listing;
}

const struct stat* DirectoryCache::EntryInfo(const std::string& directory, std::string_view dosName)
{
    NameKey key;
    if (!KeyOf(dosName, key)) return nullptr;
    const Directory& known = DirectoryOf(directory);
    const auto entry = known.entries.find(key);
    return entry == known.entries.end() ? nullptr : &entry->second.info;
}

void DirectoryCache::RememberEntry(const std::string& directory, std::string_view dosName, std::string_view hostName,
                                   const struct stat& info)
{
    NameKey key;
    if (!KeyOf(dosName, key)) return;
    Directory& known = DirectoryOf(directory);
    KnownEntry& entry = known.entries[key];
    entry.info = info;
    entry.hostName = hostName;
    // What the listing says of the entry goes with it, so that a look-up answered from the entry
    // tells the same.
    entry.listedKind.reset();
    if (known.view) {
        const auto listed = known.view->listing.Find(dosName);
        if (listed != known.view->listing.end()) entry.listedKind = listed->kind;
    }
}

void DirectoryCache::EntryChanged(const std::string& directory, std::string_view dosName)
{
    NameKey key;
    if (KeyOf(dosName, key)) DirectoryOf(directory).entries.erase(key);
}

void DirectoryCache::HiddenChange(const std::string& directory)
{
    Directory& known = DirectoryOf(directory);
    if (known.view) known.view->changedByProgram = true;
}

std::optional<DirectoryCache::View>* DirectoryCache::ViewChangedAt(const std::string& directory,
                                                                   std::string_view dosName)
{
    Directory& known = DirectoryOf(directory);
    NameKey key;
    if (KeyOf(dosName, key)) known.entries.erase(key);
    if (!known.view) return nullptr;
    known.view->changedByProgram = true;
    return &known.view;
}

void DirectoryCache::Created(const std::string& directory, std::string_view dosName, std::string_view hostName)
{
    std::optional<View>* changed = ViewChangedAt(directory, dosName);
    if (changed == nullptr) return;
    std::optional<View>& view = *changed;
    std::vector<ListedEntry>& entries = view->listing.entries_;
    NameKey key;
    std::optional<ListedEntry> entry = ListedEntryOf(hostName);
    if (!KeyOf(dosName, key) || !entry || entry->name != key) {
        view.reset();
        return;
    }
    entry->kind = ListedKind::RegularFile;
    const auto position = std::lower_bound(entries.begin(), entries.end(), key, NameBefore);
    if (position != entries.end() && position->name == key) {
        AddVariant(*position, *entry);
    } else {
        entries.insert(position, *entry);
    }
}

void DirectoryCache::Deleted(const std::string& directory, std::string_view dosName)
{
    std::optional<View>* changed = ViewChangedAt(directory, dosName);
    if (changed == nullptr) return;
    std::optional<View>& view = *changed;
    std::vector<ListedEntry>& entries = view->listing.entries_;
    NameKey key;
    if (!KeyOf(dosName, key)) return;
    const auto position = std::lower_bound(entries.begin(), entries.end(), key, NameBefore);
    if (position == entries.end() || position->name != key) return;
    if (position->hostVariants == 1) {
        entries.erase(position);
    } else {
        // Another host entry of the same name ignoring case now stands for it; which one is
        // known only by reading the directory again.
        view.reset();
    }
}

}  // namespace reelpack::posix
