#pragma once

// DOS's view of host directories, kept in memory for the run. Looking a name up without regard to
// case means reading the whole host directory, and a copy asks for the same few hundred names
// again and again, so each directory is read once, each entry's stat taken once, and both are
// answered from memory afterwards. The program's own changes are written into the view as they
// are made. Another program's changes are seen when a search of the directory begins: the
// entries' stats are taken afresh then, and the directory's time stamp is compared, so that a
// view it no longer matches is read again. A directory the program has itself changed since it
// read it carries the program's stamp, which tells nothing of others; its view is kept.

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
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

// A DOS name as its 12 bytes, the unused ones zero.
using NameKey = std::array<char, 12>;
struct NameKeyHash {
    std::size_t operator()(const NameKey& key) const noexcept;
};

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
    // What the entry leads to (a symbolic link followed), when the run has already asked; kept by
    // the cache until its next change.
    const struct stat* entryInfo = nullptr;
    // What the directory's listing says the entry is; a regular file there needs no stat of its
    // own before it is opened.
    std::optional<ListedKind> listedKind;
};

// When a directory's view is compared with the host again.
enum class ViewCheck : std::uint8_t {
    Held,          // the view stands as the run keeps it
    SearchBegins,  // a search is starting: the directory's time stamp is compared first
};

// Every call names a directory twice: by the host path the disk reached it by, which keys its
// view, and by the descriptor the disk holds for it, which the host calls go through.
class DirectoryCache {
public:
    // Finds the host entry that DOS sees as `dosName` (upper case, a valid 8.3 name).
    DirectoryLookup Lookup(const std::string& directory, int descriptor, std::string_view dosName);

    // The whole listing of a directory; null with `hostError` set when it cannot be read. Valid
    // until the next call on this cache.
    const DirectoryListing* Listing(const std::string& directory, int descriptor, ViewCheck check, int& hostError);

    // What the entry that stands for a DOS name leads to, as the run last saw it, and the stat to
    // keep.
    const struct stat* EntryInfo(const std::string& directory, std::string_view dosName);
    void RememberEntry(const std::string& directory, std::string_view dosName, std::string_view hostName,
                       const struct stat& info);

    // The program's own changes, made right after the host call that made them succeeded. The
    // program creates only regular files, and the view records the new entry as one; a changed
    // entry's stat is taken afresh when next it is needed.
    void Created(const std::string& directory, std::string_view dosName, std::string_view hostName);
    void Deleted(const std::string& directory, std::string_view dosName);
    void EntryChanged(const std::string& directory, std::string_view dosName);
    // A change that no DOS name shows (a temporary file made), which moves the directory's stamp.
    void HiddenChange(const std::string& directory);

    // How many times a host directory was read in full; for checks of the cache itself.
    std::size_t DirectoryReads() const { return directoryReads_; }

private:
    struct View {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        // The directory changed so shortly before it was read that a later change could carry
        // the same time stamp; the next search reads it again instead of trusting the stamp.
        bool racy = true;
        bool changedByProgram = false;
        DirectoryListing listing;
    };
    // An entry the run has asked about: its stat, the host entry that stands for its DOS name and
    // what the listing said of it.
    struct KnownEntry {
        struct stat info {};
        std::string hostName;
        std::optional<ListedKind> listedKind;
    };
    struct Directory {
        std::optional<View> view;
        // By DOS name.
        std::unordered_map<NameKey, KnownEntry, NameKeyHash> entries;
    };

    View* Rebuild(Directory& known, int descriptor, int& hostError);
    Directory& DirectoryOf(const std::string& directory);
    // Records a change of the program's own to an entry; the directory's view, if it has one.
    std::optional<View>* ViewChangedAt(const std::string& directory, std::string_view dosName);

    // Node-based and never erased from, so that a record handed out stays where it is.
    std::unordered_map<std::string, Directory> directories_;
    std::size_t directoryReads_ = 0;
};

}  // namespace reelpack::posix
