#pragma once

// DOS's view of host directories, kept in memory. Looking a name up without regard to case means
// reading the whole host directory, which is the program's real cost, so each directory is read
// once and answered from memory while it stays the same; one stat of the directory tells whether
// someone else has changed it since.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace reelpack::posix {

// One name as DOS sees it: the host entry it stands for, and how many host entries DOS sees
// under that name (they differ only in case).
struct ListedEntry {
    std::string hostName;
    std::uint32_t hostVariants = 1;
};

// The DOS names of one directory in byte order.
using DirectoryListing = std::map<std::string, ListedEntry>;

struct DirectoryLookup {
    int hostError = 0;                   // the directory could not be read
    std::optional<std::string> hostName;  // the entry found, if any
};

class DirectoryCache {
public:
    // Finds the host entry that DOS sees as `dosName` (upper case, a valid 8.3 name).
    DirectoryLookup Lookup(const std::string& directory, const std::string& dosName);

    // The whole listing of a directory, up to date; null with `hostError` set when it cannot be read.
    // Valid until the next call on this cache.
    const DirectoryListing* Listing(const std::string& directory, int& hostError);

    // The program's own changes keep a directory's view true without reading it again. Call
    // BeginChange right before the host call that changes the directory and EndChange right after
    // it succeeded.
    void BeginChange(const std::string& directory);
    void EndCreate(const std::string& directory, const std::string& dosName, const std::string& hostName);
    void EndDelete(const std::string& directory, const std::string& dosName);

    // How many times a host directory was read in full; for checks of the cache itself.
    std::size_t DirectoryReads() const { return directoryReads_; }

private:
    struct View {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        // The directory changed so shortly before it was read that a later change could carry
        // the same time stamp; such a view is read again instead of trusted.
        bool racy = true;
        // Checked against the host right before the program's own change began.
        bool trustedForChange = false;
        std::uint64_t lastUse = 0;
        DirectoryListing entries;
    };

    View* ValidView(const std::string& directory, int& hostError);
    View* Rebuild(const std::string& directory, int& hostError);
    void EndChange(const std::string& directory, bool created, const std::string& dosName, const std::string& hostName);
    void EvictIfFull();

    std::unordered_map<std::string, View> views_;
    std::uint64_t useClock_ = 0;
    std::size_t directoryReads_ = 0;
};

}  // namespace reelpack::posix
