#include "dos/posix/DirectoryCache.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "dos/posix/ListingReader.h"

namespace reelpack::posix {

namespace {

// No reservation beyond what a FAT directory can hold; a larger host directory just grows.
constexpr std::size_t largestReservation = 65'536;

using NameKey = std::array<char, 12>;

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

std::string EntryPath(const std::string& directory, std::string_view name)
{
    std::string path = directory == "/" ? std::string() : directory;
    path += '/';
    path += name;
    return path;
}

// Room for the entries a directory of that size holds, judged by the host's size of the
// directory: about 20 bytes an entry on the common file systems (ext4's records of 8.3 names,
// tmpfs's fixed 20, btrfs's twice the name), so the vector rarely grows while it is filled. The
// pages of room that no entry fills are never touched, and a view keeps no more than twice the
// room it needs (Rebuild).
std::size_t ExpectedEntries(const struct stat& directoryInfo)
{
    constexpr off_t bytesPerEntry = 20;
    constexpr std::size_t fewest = 16;
    if (directoryInfo.st_size <= 0) return fewest;
    const auto expected = static_cast<std::size_t>(directoryInfo.st_size / bytesPerEntry);
    return std::clamp(expected, fewest, largestReservation);
}

void AddVariant(ListedEntry& kept, const ListedEntry& another)
{
    if (kept.hostVariants < 255) ++kept.hostVariants;
    if (PreferredHostForm(another.lowerCase, kept.lowerCase)) {
        kept.lowerCase = another.lowerCase;
        kept.kind = another.kind;
    }
}

void AnswerFrom(const DirectoryListing& listing, std::string_view dosName, DirectoryLookup& result)
{
    const auto found = listing.Find(dosName);
    if (found == listing.end()) return;
    result.hostName = found->HostName();
    result.listedKind = found->kind;
}

}  // namespace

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

DirectoryCache::View* DirectoryCache::ValidView(const std::string& directory, int& hostError,
                                                const struct stat* current)
{
    auto found = views_.find(directory);
    if (found == views_.end()) return nullptr;
    View& view = found->second;
    struct stat info {};
    if (current != nullptr) {
        info = *current;
    } else if (stat(directory.c_str(), &info) != 0) {
        hostError = errno;
        views_.erase(found);
        return nullptr;
    }
    if (view.racy || info.st_dev != view.device || info.st_ino != view.inode ||
        !SameTime(info.st_mtim, view.modified)) {
        return nullptr;
    }
    return &view;
}

DirectoryCache::View* DirectoryCache::Rebuild(const std::string& directory, int& hostError)
{
    timespec readStart{};
    clock_gettime(CLOCK_REALTIME, &readStart);
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0) {
        hostError = errno;
        views_.erase(directory);
        return nullptr;
    }
    DIR* stream = opendir(directory.c_str());
    if (stream == nullptr) {
        hostError = errno;
        views_.erase(directory);
        return nullptr;
    }
    ++directoryReads_;
    std::vector<ListedEntry> entries;
    const int readError = ReadSortedListing(stream, ExpectedEntries(info), entries);
    closedir(stream);
    if (readError != 0) {
        hostError = readError;
        views_.erase(directory);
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

    View& view = views_[directory];
    view.device = info.st_dev;
    view.inode = info.st_ino;
    view.modified = info.st_mtim;
    // A stamp the program's own change left is no sign of a change by someone else; a change by
    // someone else in the same tick as the program's own would go unseen either way, as it does
    // when the program's change keeps the view (EndChange).
    const auto own = ownStamps_.find(directory);
    const bool ownChangeLast = own != ownStamps_.end() && SameTime(own->second, info.st_mtim);
    view.racy = !ownChangeLast && ChangedTooRecently(info.st_mtim, readStart);
    view.trustedForChange = false;
    view.listing.entries_ = std::move(entries);
    return &view;
}

DirectoryLookup DirectoryCache::Lookup(const std::string& directory, std::string_view dosName,
                                       const struct stat* current)
{
    DirectoryLookup result;
    if (View* view = ValidView(directory, result.hostError, current)) {
        AnswerFrom(view->listing, dosName, result);
        return result;
    }
    if (result.hostError != 0) return result;
    // When the upper-case name itself exists it wins by the case rule, whatever else the directory
    // holds, so one stat answers without reading the directory.
    struct stat info {};
    if (lstat(EntryPath(directory, dosName).c_str(), &info) == 0) {
        result.hostName = std::string(dosName);
        result.entryInfo = info;
        return result;
    }
    View* view = Rebuild(directory, result.hostError);
    if (view != nullptr) AnswerFrom(view->listing, dosName, result);
    return result;
}

const DirectoryListing* DirectoryCache::Listing(const std::string& directory, int& hostError,
                                                const struct stat* current)
{
    hostError = 0;
    View* view = ValidView(directory, hostError, current);
    if (view == nullptr && hostError == 0) view = Rebuild(directory, hostError);
    return view == nullptr ? nullptr : &view->listing;
}

void DirectoryCache::BeginChange(const std::string& directory, const struct stat* current)
{
    struct stat info {};
    if (current == nullptr && stat(directory.c_str(), &info) == 0) current = &info;
    int hostError = 0;
    const bool valid = current != nullptr && ValidView(directory, hostError, current) != nullptr;
    auto found = views_.find(directory);
    if (found != views_.end()) found->second.trustedForChange = valid;
}

void DirectoryCache::EndChange(const std::string& directory, ChangeKind kind, std::string_view dosName,
                               std::string_view hostName)
{
    struct stat info {};
    const bool seen = stat(directory.c_str(), &info) == 0;
    if (seen) ownStamps_[directory] = info.st_mtim;
    auto found = views_.find(directory);
    if (found == views_.end()) return;
    View& view = found->second;
    if (!seen || info.st_ino != view.inode || info.st_dev != view.device) {
        views_.erase(found);
        return;
    }
    if (!view.trustedForChange) {
        views_.erase(found);
        return;
    }
    // The view matched the host right before this change, so after it the directory holds what the
    // view holds plus this one change; its new stamp is taken as the view's own.
    view.trustedForChange = false;
    view.modified = info.st_mtim;
    if (kind == ChangeKind::Hidden) return;
    std::vector<ListedEntry>& entries = view.listing.entries_;
    NameKey key;
    if (!KeyOf(dosName, key)) {
        views_.erase(found);
        return;
    }
    const auto position = std::lower_bound(entries.begin(), entries.end(), key, NameBefore);
    const bool listed = position != entries.end() && position->name == key;
    if (kind == ChangeKind::Created) {
        std::optional<ListedEntry> entry = ListedEntryOf(hostName);
        if (entry) entry->kind = ListedKind::RegularFile;
        if (!entry || entry->name != key) {
            views_.erase(found);
        } else if (listed) {
            AddVariant(*position, *entry);
        } else {
            entries.insert(position, *entry);
        }
        return;
    }
    if (!listed) return;
    if (position->hostVariants == 1) {
        entries.erase(position);
    } else {
        // Another host entry of the same name ignoring case now stands for it; which one is
        // known only by reading the directory again.
        views_.erase(found);
    }
}

void DirectoryCache::EndCreate(const std::string& directory, std::string_view dosName, std::string_view hostName)
{
    EndChange(directory, ChangeKind::Created, dosName, hostName);
}

void DirectoryCache::EndDelete(const std::string& directory, std::string_view dosName)
{
    EndChange(directory, ChangeKind::Deleted, dosName, {});
}

void DirectoryCache::EndHiddenChange(const std::string& directory) { EndChange(directory, ChangeKind::Hidden, {}, {}); }

}  // namespace reelpack::posix
