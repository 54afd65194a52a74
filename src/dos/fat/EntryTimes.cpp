/*
 * Converts between seconds since 1970 and the packed local date and time words of a directory
 * entry. StampOf and TimeOf reverse each other through localtime_r and mktime, so both follow the
 * host's time zone. A round trip drops the odd second and the nanoseconds.
 */
#include "dos/fat/EntryTimes.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace reelpack::fat {

namespace {

constexpr int firstYear = 1980;
constexpr int lastYear = firstYear + 127;  // the date word keeps the year in seven bits

// Nothing is masked, so fields must arrive in range; 13:45:31 packs as 13 << 11 | 45 << 5 | 15, or
// 6DAFh.
DosTimestamp Pack(int year, int month, int day, int hour, int minute, int second)
{
    const auto field = [](int value, int shift) { return static_cast<unsigned>(value) << shift; };
    return {static_cast<std::uint16_t>(field(hour, 11) | field(minute, 5) | field(second / 2, 0)),
            static_cast<std::uint16_t>(field(year - firstYear, 9) | field(month, 5) | field(day, 0))};
}

const DosTimestamp earliestStamp = Pack(firstYear, 1, 1, 0, 0, 0);
const DosTimestamp latestStamp = Pack(lastYear, 12, 31, 23, 59, 58);

}  // namespace

DosTimestamp StampOf(const FileTime& time)
{
    const auto seconds = static_cast<std::time_t>(time.seconds);
    std::tm local{};
    // The call fails when the year overflows tm_year, so the sign tells which end to clamp to.
    if (localtime_r(&seconds, &local) == nullptr) return time.seconds < 0 ? earliestStamp : latestStamp;
    const int year = local.tm_year + 1900;
    if (year < firstYear) return earliestStamp;
    if (year > lastYear) return latestStamp;
    // A leap second is the last second of its minute.
    return Pack(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
}

FileTime TimeOf(DosTimestamp stamp)
{
    std::tm local{};
    local.tm_year = firstYear - 1900 + (stamp.date >> 9);
    // Months 13 to 15 fit the four bits and count as December.
    local.tm_mon = std::clamp((stamp.date >> 5) & 0x0F, 1, 12) - 1;
    // A 31 April passes through, and mktime carries it to 1 May.
    local.tm_mday = std::max(stamp.date & 0x1F, 1);
    local.tm_hour = stamp.time >> 11;
    local.tm_min = (stamp.time >> 5) & 0x3F;
    local.tm_sec = (stamp.time & 0x1F) * 2;
    local.tm_isdst = -1;  // the host's rules of summer time decide, as they did when it was written
    return {static_cast<std::int64_t>(std::mktime(&local)), 0};
}

FileTime CurrentTime()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Floor, unlike a truncating cast, keeps the nanosecond remainder from going negative before
    // 1970.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    return {static_cast<std::int64_t>(seconds.count()),
            static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds).count())};
}

}  // namespace reelpack::fat
