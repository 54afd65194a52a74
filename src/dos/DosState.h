#pragma once

// What DOS keeps in its own tables for one run: the drives and their current directories, the
// open handles, and the searches in progress.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "dos/Disk.h"
#include "dos/Dos.h"
#include "dos/DosNames.h"

namespace reelpack {

inline constexpr std::size_t driveCount = 26;
inline constexpr std::size_t defaultDrive = 2;  // C:, where DOS stands when nothing else is known

struct DriveState {
    // The disk behind the letter; none for a letter that is no drive.
    std::unique_ptr<Disk> disk;
    DirectoryNames currentDirectory;
};

// One open DOS handle.
struct OpenHandle {
    std::unique_ptr<DiskFile> file;
    bool canRead = false;
    bool canWrite = false;
    // A write failed or fell short: the close abandons the file, so that the name keeps what it had.
    bool writeFailed = false;
    // A time given by DosCopyFileTime; DOS keeps it through later writes and sets it at close.
    std::optional<FileTime> keptTime;
    bool writtenSinceTimeKept = false;
};

// DOS's process handle table has 20 entries, the first five taken by the standard handles.
inline constexpr std::uint16_t firstFileHandle = 5;
inline constexpr std::uint16_t handleTableSize = 20;

// The directory and pattern of a wildcard search, kept here because a find buffer has no room for
// both the pattern and the position of the search.
struct SearchKey {
    std::size_t drive = 0;
    DirectoryNames directory;
    FcbName pattern{};
    bool operator<(const SearchKey& other) const
    {
        if (drive != other.drive) return drive < other.drive;
        if (directory != other.directory) return directory < other.directory;
        return pattern < other.pattern;
    }
};

struct DosState {
    std::array<DriveState, driveCount> drives{};
    std::size_t currentDrive = defaultDrive;
    std::array<std::optional<OpenHandle>, handleTableSize - firstFileHandle> handles{};
    std::vector<SearchKey> searchKeys;
    std::map<SearchKey, std::uint16_t> searchKeyIds;
};

// The open handle behind a number, or null for one that is not open.
OpenHandle* HandleOf(DosState& state, std::uint16_t handle);

// The lowest free handle, as DOS hands them out; none when the table is full.
std::optional<std::uint16_t> FreeHandle(const DosState& state);

// How many handles are open, for checks that nothing is left open.
std::size_t OpenHandleCount(const DosState& state);

}  // namespace reelpack
