#pragma once

// Reading host directories for DOS. An entry is visible only when its own name is a valid 8.3
// name in code page 437; the 8.3 aliases that some volumes keep for long names are never used,
// since many volumes have none and a tree must look the same on every one. Listings come with
// each entry's attributes, size and time, so a search needs no further host call for them.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelpack::windows {

struct HostEntry {
    std::string dosName;    // upper case, in DOS bytes
    std::wstring hostName;  // the entry's own name
    DWORD attributes = 0;
    FILETIME lastWrite{};
    std::uint64_t size = 0;

    bool IsDirectory() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsLink() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
};

// The entry DOS sees as `dosName` in the host directory `directory` (ERROR_SUCCESS with nothing
// when there is none), or the host's error for a directory that cannot be read. Of entries that
// differ only in case the upper-case one stands for the name, else the first in byte order.
DWORD FindHostEntry(const std::wstring& directory, std::string_view dosName, std::optional<HostEntry>& entry);

// Every entry DOS sees in the directory, sorted by DOS name in byte order.
DWORD ListHostEntries(const std::wstring& directory, std::vector<HostEntry>& entries);

// What a link or junction leads to: `entry` takes its target's attributes, time and size. The
// host's error when it leads nowhere.
DWORD FollowLink(const std::wstring& path, HostEntry& entry);

// The attributes, time and size of what an open handle holds.
bool DescribeHandle(HANDLE handle, HostEntry& entry);

}  // namespace reelpack::windows
