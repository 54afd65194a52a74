/*
 * Converts Windows file times to and from seconds and nanoseconds since 1970, and packs them into
 * DOS's 16-bit date and time. The packed form is local time and is clamped to the years 1980 to
 * 2107; the other two conversions know no time zone.
 */
#include "dos/windows/DosTime.h"

namespace reelpack::windows {

namespace {

constexpr std::int64_t ticksPerSecond = 10'000'000;
// Seconds from 1601, where Windows counts from, to 1970.
constexpr std::int64_t secondsBefore1970 = 11'644'473'600;

// 1 January 1980, 00:00:00; the time comes first, then the date.
constexpr PackedDateTime earliestDosTime{0, static_cast<std::uint16_t>((1u << 5) | 1u)};
// 31 December 2107, 23:59:58, with the seconds stored as 29 pairs.
constexpr PackedDateTime latestDosTime{static_cast<std::uint16_t>((23u << 11) | (59u << 5) | 29u),
                                       static_cast<std::uint16_t>((127u << 9) | (12u << 5) | 31u)};

// The high half is widened before the shift, as a 32-bit value cannot be shifted by 32.
std::int64_t TicksOf(const FILETIME& hostTime)
{
    return static_cast<std::int64_t>((std::uint64_t{hostTime.dwHighDateTime} << 32) | hostTime.dwLowDateTime);
}

}  // namespace

FileTime FileTimeOf(const FILETIME& hostTime)
{
    const std::int64_t ticks = TicksOf(hostTime);
    FileTime time;
    time.seconds = ticks / ticksPerSecond - secondsBefore1970;
    // The remainder is below 10,000,000, so the product stays under one second: 5,000,000 ticks
    // give 500,000,000 nanoseconds.
    time.nanoseconds = static_cast<std::uint32_t>(ticks % ticksPerSecond) * 100u;
    return time;
}

FILETIME HostTimeOf(const FileTime& time)
{
    // Times before 1601 cannot be held; the earliest the host can is given instead.
    const std::int64_t seconds = time.seconds + secondsBefore1970;
    const std::uint64_t ticks = seconds < 0
                                    ? 0
                                    : static_cast<std::uint64_t>(seconds) * ticksPerSecond + time.nanoseconds / 100u;
    FILETIME hostTime;
    hostTime.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    hostTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return hostTime;
}

PackedDateTime PackDateTime(const FILETIME& hostTime)
{
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&hostTime, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
        return earliestDosTime;
    }
    // The year is tested in local time, and before the subtraction below, which would wrap for
    // 1979.
    if (local.wYear < 1980) return earliestDosTime;
    if (local.wYear > 2107) return latestDosTime;
    PackedDateTime packed;
    // 13:45:31 becomes 13, 45 and 15, or 0x6DAF; the odd second is lost. The date 2024-03-15
    // becomes 44, 3 and 15, or 0x586F.
    packed.time = static_cast<std::uint16_t>((unsigned{local.wHour} << 11) | (unsigned{local.wMinute} << 5) |
                                             (unsigned{local.wSecond} / 2u));
    packed.date = static_cast<std::uint16_t>((unsigned{local.wYear - 1980u} << 9) | (unsigned{local.wMonth} << 5) |
                                             unsigned{local.wDay});
    return packed;
}

}  // namespace reelpack::windows
