#include "dos/posix/ListedEntry.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "dos/DosNames.h"

namespace reelpack::posix {

namespace {

constexpr std::size_t nameBytes = 12;

}  // namespace

std::string ListedEntry::HostName() const
{
    std::string host(name.data(), length);
    for (std::size_t i = 0; i < host.size(); ++i) {
        if ((lowerCase >> i) & 1u) host[i] = static_cast<char>(host[i] - 'A' + 'a');
    }
    return host;
}

std::optional<ListedEntry> ListedEntryOf(std::string_view hostName)
{
    if (hostName.empty() || hostName.size() > nameBytes) return std::nullopt;
    ListedEntry entry;
    std::size_t dot = nameBytes;
    unsigned lowerCase = 0;
    // A whole listing goes through here, so the common bytes take no branch of their own.
    for (std::size_t i = 0; i < hostName.size(); ++i) {
        const auto c = static_cast<unsigned char>(hostName[i]);
        const NameByte kind = NameByteOf(c);
        if (kind == NameByte::Refused) return std::nullopt;
        if (kind == NameByte::Dot) {
            // One dot, after a base of one to eight characters; a second dot is no name character.
            if (dot != nameBytes || i == 0) return std::nullopt;
            dot = i;
            entry.name[i] = '.';
            continue;
        }
        if (dot == nameBytes && i >= fcbBaseLength) return std::nullopt;
        const unsigned lower = kind == NameByte::LowerCase ? 1u : 0u;
        entry.name[i] = static_cast<char>(c - lower * ('a' - 'A'));
        lowerCase |= lower << i;
    }
    if (dot != nameBytes) {
        const std::size_t extension = hostName.size() - dot - 1;
        if (extension == 0 || extension > fcbExtensionLength) return std::nullopt;
    }
    entry.length = static_cast<std::uint8_t>(hostName.size());
    entry.lowerCase = static_cast<std::uint16_t>(lowerCase);
    return entry;
}

std::uint16_t LettersOf(const ListedEntry& entry)
{
    unsigned letters = 0;
    for (std::size_t i = 0; i < entry.length; ++i) {
        if (entry.name[i] >= 'A' && entry.name[i] <= 'Z') letters |= 1u << i;
    }
    return static_cast<std::uint16_t>(letters);
}

bool PreferredHostForm(std::uint16_t candidate, std::uint16_t current, std::uint16_t letters)
{
    // Both host names spell the same DOS name, so they differ only where one has a lower-case
    // letter and the other the upper-case one; the first such character decides the byte order,
    // and the name with the upper-case letter there comes first. An all upper-case name comes
    // first against any other, and then an all lower-case one.
    const unsigned differing = static_cast<unsigned>(candidate) ^ current;
    if (differing == 0) return false;
    if (candidate == 0 || current == 0) return candidate == 0;
    if (candidate == letters || current == letters) return candidate == letters;
    const unsigned first = differing & (~differing + 1u);
    return (candidate & first) == 0;
}

// Zero bytes after a name sort before every character, so comparing the whole 12 bytes (as
// unsigned bytes, which memcmp does) puts the names in the byte order of the names themselves.
namespace {

// The name's bytes as two unsigned numbers whose order is the byte order of the bytes, so that a
// sort of a hundred thousand names compares two numbers rather than calling memcmp each time.
template <typename Number>
Number InByteOrder(const char* bytes)
{
    Number number = 0;
    std::memcpy(&number, bytes, sizeof number);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof number == 8) {
            number = __builtin_bswap64(number);
        } else {
            number = __builtin_bswap32(number);
        }
    }
    return number;
}

}  // namespace

bool NamesInOrder(const std::array<char, 12>& a, const std::array<char, 12>& b)
{
    const auto aHigh = InByteOrder<std::uint64_t>(a.data());
    const auto bHigh = InByteOrder<std::uint64_t>(b.data());
    if (aHigh != bHigh) return aHigh < bHigh;
    return InByteOrder<std::uint32_t>(a.data() + 8) < InByteOrder<std::uint32_t>(b.data() + 8);
}

bool SameName(const std::array<char, 12>& a, const std::array<char, 12>& b) { return a == b; }

void SortByDosName(std::span<ListedEntry> entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return NamesInOrder(a.name, b.name); });
}

}  // namespace reelpack::posix
