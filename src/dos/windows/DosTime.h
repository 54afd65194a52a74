#pragma once

// Times between Win32 and DOS: a file's time at the host's precision (100 ns since 1601), and
// DOS's packed date and time of a directory entry.

#include <windows.h>

#include <cstdint>

#include "dos/Disk.h"

namespace reelpack::windows {

FileTime FileTimeOf(const FILETIME& hostTime);
FILETIME HostTimeOf(const FileTime& time);

struct PackedDateTime {
    std::uint16_t time = 0;  // hours << 11 | minutes << 5 | seconds / 2
    std::uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
};

// The host time in local time (with the rules of daylight saving time of that date), as DOS
// would have stamped it; times before 1980 become 1 January 1980, times after 2107 the last
// moment DOS can hold.
PackedDateTime PackDateTime(const FILETIME& hostTime);

}  // namespace reelpack::windows
