#pragma once

// DOS path names on the host: a drive letter or the current drive, `\` or `/` between names,
// `.` and `..`, relative to the drive's current directory, never above the drive's root, and
// every name looked up as DOS looks it up.

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dos/Dos.h"
#include "dos/posix/HostState.h"

namespace reelpack::posix {

// DOS's limit for a full directory path: drive, colon, backslash and directories.
inline constexpr std::size_t maximumDirectoryPathLength = 67;

// What DOS would see of a caller's name: the characters up to the first zero byte.
std::string_view DosView(const PathString& path);

// An existing directory as DOS reaches it.
struct DirectoryLocation {
    std::size_t drive = 0;
    std::vector<std::string> dosNames;  // below the root, upper case
    std::string hostPath;
    // The host's stat of `hostPath`, taken when the path was resolved, so that the service that
    // resolved it can check its view of the directory without asking the host again. It belongs
    // to that one service call.
    struct stat hostInfo {};
    bool IsRoot() const { return dosNames.empty(); }
    const struct stat* FreshInfo() const { return &hostInfo; }
};

// A name in an existing directory: the directory and the last component, not yet looked up.
struct NameLocation {
    DirectoryLocation directory;
    std::string lastComponent;  // as the caller wrote it
};

// The drive a path names (its letter, or the current drive), or false for a character before the
// colon that is no drive letter.
bool DriveOfPath(const HostState& host, std::string_view path, std::size_t& drive);

// The directory a whole path leads to (a change of directory). Failures: 3 for anything that does
// not lead to a directory DOS can reach, 21 (through the critical-error mark) for a drive that is
// not ready.
DosStatus ResolveDirectory(DosServices& dos, std::string_view path, DirectoryLocation& location);

// The directory part of a file name and its last component; a path that ends in a separator or
// names only a drive has no last component (3).
DosStatus ResolveName(DosServices& dos, std::string_view path, NameLocation& location);

// DOS's drive probe: 0 for a mapped drive whose root is there, 21 through the critical-error mark
// for one whose root is gone, 3 for a letter that is no drive.
DosStatus ProbeDrive(DosServices& dos, std::size_t drive);

// The directory one level up from a location below a root.
DosStatus ParentOf(DosServices& dos, const DirectoryLocation& location, DirectoryLocation& parent);

// The full DOS path of a location: C:\SHOWS\Q1, or C:\ at a root.
std::string FullDosPath(const DirectoryLocation& location);

std::string HostEntryPath(const std::string& directory, const std::string& hostName);

// True when both host paths lead (through any links) to one and the same file or directory.
bool SameHostObject(const std::string& first, const std::string& second);

}  // namespace reelpack::posix
