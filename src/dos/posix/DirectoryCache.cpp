#include "dos/posix/DirectoryCache.h"

#include <dirent.h>

#include <cerrno>
#include <ctime>

#include "dos/posix/DosNames.h"

namespace reelpack::posix {

namespace {

// Enough directories for any run of this program (a source, a destination and the way to them);
// a directory pushed out is simply read again when it is next needed.
constexpr std::size_t maximumCachedDirectories = 64;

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

std::string EntryPath(const std::string& directory, const std::string& name)
{
    return directory == "/" ? "/" + name : directory + "/" + name;
}

// Two host entries that DOS sees under one name: the upper-case one wins, else the first in byte
// order, so that every run picks the same file.
bool Preferred(const std::string& candidate, const std::string& current, const std::string& dosName)
{
    if (current == dosName) return false;
    if (candidate == dosName) return true;
    return candidate < current;
}

}  // namespace

DirectoryCache::View* DirectoryCache::ValidView(const std::string& directory, int& hostError)
{
    auto found = views_.find(directory);
    if (found == views_.end()) return nullptr;
    View& view = found->second;
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0) {
        hostError = errno;
        views_.erase(found);
        return nullptr;
    }
    if (view.racy || info.st_dev != view.device || info.st_ino != view.inode ||
        !SameTime(info.st_mtim, view.modified)) {
        return nullptr;
    }
    view.lastUse = ++useClock_;
    return &view;
}

void DirectoryCache::EvictIfFull()
{
    if (views_.size() < maximumCachedDirectories) return;
    auto oldest = views_.begin();
    for (auto it = views_.begin(); it != views_.end(); ++it) {
        if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    views_.erase(oldest);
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
    DirectoryListing entries;
    errno = 0;
    while (const dirent* entry = readdir(stream)) {
        const std::string hostName = entry->d_name;
        if (hostName == "." || hostName == "..") continue;
        std::optional<std::string> dosName = VisibleDosName(hostName);
        if (!dosName) continue;
        auto [position, inserted] = entries.emplace(*dosName, ListedEntry{hostName, 1});
        if (inserted) continue;
        ++position->second.hostVariants;
        if (Preferred(hostName, position->second.hostName, *dosName)) position->second.hostName = hostName;
    }
    const int readError = errno;
    closedir(stream);
    if (readError != 0) {
        hostError = readError;
        views_.erase(directory);
        return nullptr;
    }
    auto existing = views_.find(directory);
    if (existing == views_.end()) {
        EvictIfFull();
        existing = views_.emplace(directory, View{}).first;
    }
    View& view = existing->second;
    view.device = info.st_dev;
    view.inode = info.st_ino;
    view.modified = info.st_mtim;
    view.racy = ChangedTooRecently(info.st_mtim, readStart);
    view.trustedForChange = false;
    view.lastUse = ++useClock_;
    view.entries = std::move(entries);
    return &view;
}

DirectoryLookup DirectoryCache::Lookup(const std::string& directory, const std::string& dosName)
{
    DirectoryLookup result;
    if (View* view = ValidView(directory, result.hostError)) {
        auto found = view->entries.find(dosName);
        if (found != view->entries.end()) result.hostName = found->second.hostName;
        return result;
    }
    if (result.hostError != 0) return result;
    // When the upper-case name itself exists it wins by the case rule, whatever else the directory
    // holds, so one stat answers without reading the directory.
    struct stat info {};
    if (lstat(EntryPath(directory, dosName).c_str(), &info) == 0) {
        result.hostName = dosName;
        return result;
    }
    View* view = Rebuild(directory, result.hostError);
    if (view == nullptr) return result;
    auto found = view->entries.find(dosName);
    if (found != view->entries.end()) result.hostName = found->second.hostName;
    return result;
}

const DirectoryListing* DirectoryCache::Listing(const std::string& directory, int& hostError)
{
    hostError = 0;
    View* view = ValidView(directory, hostError);
    if (view == nullptr && hostError == 0) view = Rebuild(directory, hostError);
    return view == nullptr ? nullptr : &view->entries;
}

void DirectoryCache::BeginChange(const std::string& directory)
{
    int hostError = 0;
    const bool valid = ValidView(directory, hostError) != nullptr;
    auto found = views_.find(directory);
    if (found != views_.end()) found->second.trustedForChange = valid;
}

void DirectoryCache::EndChange(const std::string& directory, bool created, const std::string& dosName,
                               const std::string& hostName)
{
    auto found = views_.find(directory);
    if (found == views_.end()) return;
    View& view = found->second;
    struct stat info {};
    if (!view.trustedForChange || stat(directory.c_str(), &info) != 0 || info.st_ino != view.inode ||
        info.st_dev != view.device) {
        views_.erase(found);
        return;
    }
    // The view matched the host right before this change, so after it the directory holds what the
    // view holds plus this one change; its new stamp is taken as the view's own.
    view.trustedForChange = false;
    view.modified = info.st_mtim;
    if (created) {
        auto [position, inserted] = view.entries.emplace(dosName, ListedEntry{hostName, 1});
        if (!inserted) {
            ++position->second.hostVariants;
            if (Preferred(hostName, position->second.hostName, dosName)) position->second.hostName = hostName;
        }
        return;
    }
    auto entry = view.entries.find(dosName);
    if (entry == view.entries.end()) return;
    if (entry->second.hostVariants == 1) {
        view.entries.erase(entry);
    } else {
        // Another host entry of the same name ignoring case now stands for it; which one is
        // known only by reading the directory again.
        views_.erase(found);
    }
}

void DirectoryCache::EndCreate(const std::string& directory, const std::string& dosName, const std::string& hostName)
{
    EndChange(directory, true, dosName, hostName);
}

void DirectoryCache::EndDelete(const std::string& directory, const std::string& dosName)
{
    EndChange(directory, false, dosName, {});
}

}  // namespace reelpack::posix
