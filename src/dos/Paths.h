#pragma once

// DOS path names: a drive letter or the current drive, `\` or `/` between names, `.` and `..`
// taken on the DOS path, relative to the drive's current directory, never above the drive's
// root, at most 67 characters for a directory, every name in DOS's padded form.

#include <cstddef>
#include <string>
#include <string_view>

#include "dos/Disk.h"
#include "dos/Dos.h"
#include "dos/DosState.h"

namespace reelpack {

// DOS's limit for a full directory path: drive, colon, backslash and directories.
inline constexpr std::size_t maximumDirectoryPathLength = 67;

// What DOS would see of a caller's name: the characters up to the first zero byte.
std::string_view DosView(const PathString& path);

// An existing directory as DOS reaches it.
struct DirectoryLocation {
    std::size_t drive = 0;
    DirectoryNames names;
    bool IsRoot() const { return names.empty(); }
};

// A name in an existing directory: the directory and the last component, not yet looked up. Most
// names have no directory of their own: they stand in the drive's current directory, whose names
// are then not copied, since every file and search service locates a name. The location is valid
// while the path it was given and the drive's current directory stay as they are.
struct NameLocation {
    NameLocation() = default;
    NameLocation(const NameLocation&) = delete;
    NameLocation& operator=(const NameLocation&) = delete;

    std::size_t drive = 0;
    const DirectoryNames* directory = &namedDirectory;  // the current directory, or namedDirectory
    DirectoryNames namedDirectory;                      // the directory the path names, if any
    std::string_view lastComponent;                     // as the caller wrote it, within the path
    bool InRoot() const { return directory->empty(); }
};

// The drive a path names (its letter, or the current drive), or false for a character before the
// colon that is no drive letter.
bool DriveOfPath(const DosState& state, std::string_view path, std::size_t& drive);

// The disk of a drive letter, or null for a letter that is no drive.
Disk* DiskOf(DosServices& dos, std::size_t drive);

// The directory a whole path leads to (a change of directory). Failures: 3 for anything that does
// not lead to a directory DOS can reach, 21 for a drive that is not ready.
DosStatus ResolveDirectory(DosServices& dos, std::string_view path, DirectoryLocation& location);

// Whether resolving a name looks at its directory itself, or leaves that to the disk operation
// that follows, which meets a directory that is not there as 3 all the same.
enum class DirectoryCheck : std::uint8_t { Now, ByTheDisk };

// The directory part of a file name and its last component; a path that ends in a separator or
// names only a drive has no last component (3).
DosStatus ResolveName(DosServices& dos, std::string_view path, NameLocation& location,
                      DirectoryCheck check = DirectoryCheck::Now);

// The full DOS path of a location: C:\SHOWS\Q1, or C:\ at a root.
std::string FullDosPath(const DirectoryLocation& location);

}  // namespace reelpack
