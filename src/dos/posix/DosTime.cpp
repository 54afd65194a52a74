/*
 * Splits a host time into local calendar fields and packs them into two 16-bit words once the year
 * is known to fit.
 */
#include "dos/posix/DosTime.h"

namespace reelpack::posix {

PackedDateTime PackDateTime(std::time_t seconds)
{
    std::tm local{};
    // A time that cannot be converted gets the stamp of one before 1980: month 1, day 1, midnight.
    if (localtime_r(&seconds, &local) == nullptr) return {0, static_cast<std::uint16_t>((1u << 5) | 1u)};
    const int year = local.tm_year + 1900;
    if (year < 1980) return {0, static_cast<std::uint16_t>((1u << 5) | 1u)};
    // Year 2108 would give 128 << 9 = 65536, which wraps to 1980 in 16 bits.
    if (year > 2107) {
        return {static_cast<std::uint16_t>((23u << 11) | (59u << 5) | 29u),
                static_cast<std::uint16_t>((127u << 9) | (12u << 5) | 31u)};
    }
    PackedDateTime packed;
    // Odd seconds are lost: 13:45:31 packs as 26624 + 1440 + 15 = 28079, which reads back as
    // 13:45:30.
    packed.time = static_cast<std::uint16_t>((static_cast<unsigned>(local.tm_hour) << 11) |
                                             (static_cast<unsigned>(local.tm_min) << 5) |
                                             (static_cast<unsigned>(local.tm_sec) / 2u));
    packed.date = static_cast<std::uint16_t>((static_cast<unsigned>(year - 1980) << 9) |
                                             (static_cast<unsigned>(local.tm_mon + 1) << 5) |
                                             static_cast<unsigned>(local.tm_mday));
    return packed;
}

}  // namespace reelpack::posix
