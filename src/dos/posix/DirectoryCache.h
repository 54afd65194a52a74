#pragma once

// DOS's view of host directories, kept in memory. Looking a name up without regard to case means
// reading the whole host directory, which is the program's real cost, so each directory is read
// once and answered from memory while it stays the same; one stat of the directory tells whether
// someone else has changed it since.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/posix/ListedEntry.h"

namespace reelpack::posix {

// The DOS names of one directory in byte order.
class DirectoryListing {
public:
    using const_iterator = std::vector<ListedEntry>::const_iterator;
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }

    // The entry of that DOS name, or end().
    const_iterator Find(std::string_view dosName) const;
    // The first entry after that DOS name.
    const_iterator UpperBound(std::string_view dosName) const;

private:
    friend class DirectoryCache;
    std::vector<ListedEntry> entries_;
};

struct DirectoryLookup {
    int hostError = 0;                    // the directory could not be read
    std::optional<std::string> hostName;  // the entry found, if any
    // The entry's own lstat, when the look-up had to take one to answer.
    std::optional<struct stat> entryInfo;
    // What the directory's listing says the entry is, when the answer came from a listing that is
    // up to date; a regular file there needs no lstat of its own before it is opened.
    std::optional<ListedKind> listedKind;
};

class DirectoryCache {
public:
    // `current`, where given, is the host's stat of the directory taken a moment before in the
    // same service call (while its path was resolved); the view is checked against it instead of
    // asking the host once more.

    // Finds the host entry that DOS sees as `dosName` (upper case, a valid 8.3 name).
    DirectoryLookup Lookup(const std::string& directory, std::string_view dosName,
                           const struct stat* current = nullptr);

    // The whole listing of a directory, up to date; null with `hostError` set when it cannot be read.
    // Valid until the next call on this cache.
    const DirectoryListing* Listing(const std::string& directory, int& hostError, const struct stat* current = nullptr);

    // The program's own changes keep a directory's view true without reading it again. Call
    // BeginChange right before the host call that changes the directory and EndChange right after
    // it succeeded.
    void BeginChange(const std::string& directory, const struct stat* current = nullptr);
    // The program creates only regular files, and the view records the new entry as one.
    void EndCreate(const std::string& directory, std::string_view dosName, std::string_view hostName);
    void EndDelete(const std::string& directory, std::string_view dosName);
    // A change that no DOS name shows: a temporary file made or removed, a file renamed over its
    // own name.
    void EndHiddenChange(const std::string& directory);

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
        DirectoryListing listing;
    };

    View* ValidView(const std::string& directory, int& hostError, const struct stat* current);
    View* Rebuild(const std::string& directory, int& hostError);
    enum class ChangeKind : std::uint8_t { Created, Deleted, Hidden };
    void EndChange(const std::string& directory, ChangeKind kind, std::string_view dosName, std::string_view hostName);

    std::unordered_map<std::string, View> views_;
    std::size_t directoryReads_ = 0;
    // Each directory's stamp right after the program's own last change to it.
    std::unordered_map<std::string, timespec> ownStamps_;
};

}  // namespace reelpack::posix
