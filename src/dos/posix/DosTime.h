#pragma once

// DOS's packed date and time of a directory entry.

#include <cstdint>
#include <ctime>

namespace reelpack::posix {

struct PackedDateTime {
    std::uint16_t time = 0;  // hours << 11 | minutes << 5 | seconds / 2
    std::uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
};

// The host time in local time, as DOS would have stamped it; times before 1980 become
// 1 January 1980, times after 2107 the last moment DOS can hold.
PackedDateTime PackDateTime(std::time_t seconds);

}  // namespace reelpack::posix
