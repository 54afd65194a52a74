#include "dos/posix/ListedEntry.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "dos/DosNames.h"

namespace reelpack::posix {

namespace {

constexpr std::size_t nameBytes = 12;

// The 12 bytes as two numbers with the first byte highest: two integer comparisons order two
// names, which sorting a hundred thousand of them does far faster than comparing bytes.
template <typename Word>
Word BigEndianWordAt(const std::array<char, 12>& name, std::size_t offset)
{
    Word word = 0;
    std::memcpy(&word, name.data() + offset, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
#if defined(__GNUC__)
        if constexpr (sizeof(Word) == 8) {
            word = __builtin_bswap64(word);
        } else {
            word = __builtin_bswap32(word);
        }
#else
        Word swapped = 0;
        for (std::size_t i = 0; i < sizeof word; ++i) swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFFu);
        word = swapped;
#endif
    }
    return word;
}
std::uint64_t HighWord(const std::array<char, 12>& name) { return BigEndianWordAt<std::uint64_t>(name, 0); }
std::uint32_t LowWord(const std::array<char, 12>& name) { return BigEndianWordAt<std::uint32_t>(name, 8); }

unsigned ByteAt(const ListedEntry& entry, std::size_t position)
{
    return static_cast<unsigned char>(entry.name[position]);
}

// Below this many entries a range is sorted by comparisons rather than split further.
constexpr std::size_t smallRange = 32;

// A most-significant-byte-first radix sort: each range is split into 256 buckets by its byte at
// `position` (through `scratch`, as large as the range), and each bucket is sorted by the bytes
// after it. Names share long stretches ("O00", ".DAT"), so a byte that every name of a range
// shares costs one counting pass and no moves.
void SortFrom(ListedEntry* first, ListedEntry* scratch, std::size_t count, std::size_t position)
{
    for (;;) {
        if (count < 2 || position == nameBytes) return;
        if (count <= smallRange) {
            std::sort(first, first + count,
                      [](const ListedEntry& a, const ListedEntry& b) { return NamesInOrder(a.name, b.name); });
            return;
        }
        std::array<std::size_t, 256> sizes{};
        for (std::size_t i = 0; i < count; ++i) ++sizes[ByteAt(first[i], position)];
        const unsigned firstByte = ByteAt(first[0], position);
        if (sizes[firstByte] == count) {
            // A zero byte ends every name of the range, and so do all bytes after it: they are
            // all the same name.
            if (firstByte == 0) return;
            ++position;
            continue;
        }
        std::array<std::size_t, 256> next{};
        std::size_t start = 0;
        for (std::size_t bucket = 0; bucket < 256; ++bucket) {
            next[bucket] = start;
            start += sizes[bucket];
        }
        for (std::size_t i = 0; i < count; ++i) scratch[next[ByteAt(first[i], position)]++] = first[i];
        std::copy(scratch, scratch + count, first);
        // Bucket 0 holds names that have ended, all of them the same.
        std::size_t bucketStart = sizes[0];
        for (std::size_t bucket = 1; bucket < 256; ++bucket) {
            if (sizes[bucket] > 1) {
                SortFrom(first + bucketStart, scratch + bucketStart, sizes[bucket], position + 1);
            }
            bucketStart += sizes[bucket];
        }
        return;
    }
}

}  // namespace

std::string ListedEntry::HostName() const
{
    std::string host(name.data(), length);
    const std::uint16_t lowerCase = LowerCase();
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
    entry.hostForm = static_cast<std::uint16_t>(lowerCase);
    return entry;
}

bool PreferredHostForm(std::uint16_t candidate, std::uint16_t current)
{
    // Both host names spell the same DOS name, so they differ only where one has a lower-case
    // letter and the other the upper-case one; the first such character decides the byte order,
    // and the name with the upper-case letter there comes first. An all upper-case name comes
    // first against any other.
    const unsigned differing = (static_cast<unsigned>(candidate) ^ current) & ListedEntry::lowerCaseBits;
    if (differing == 0) return false;
    const unsigned first = differing & (~differing + 1u);
    return (candidate & first) == 0;
}

bool NamesInOrder(const std::array<char, 12>& a, const std::array<char, 12>& b)
{
    const std::uint64_t highA = HighWord(a);
    const std::uint64_t highB = HighWord(b);
    return highA != highB ? highA < highB : LowWord(a) < LowWord(b);
}

ListedPattern::ListedPattern(const FcbName& pattern)
{
    for (std::size_t i = 0; i < fcbLength; ++i) {
        const bool fixed = pattern[i] != '?';
        const std::uint64_t byte = fixed ? static_cast<unsigned char>(pattern[i]) : 0u;
        const std::uint64_t mask = fixed ? 0xFFu : 0u;
        if (i < fcbBaseLength) {
            base_ = (base_ << 8) | byte;
            baseMask_ = (baseMask_ << 8) | mask;
        } else {
            extension_ = static_cast<std::uint32_t>((extension_ << 8) | byte);
            extensionMask_ = static_cast<std::uint32_t>((extensionMask_ << 8) | mask);
        }
    }
}

bool ListedPattern::Matches(const ListedEntry& entry) const
{
    constexpr std::uint64_t blanks = 0x2020202020202020u;
    // A valid name has its dot after a base of one to eight characters, or none; without one the
    // whole name is the base.
    std::size_t dot = 1;
    while (dot < entry.length && entry.name[dot] != '.') ++dot;
    const std::uint64_t kept = dot >= fcbBaseLength ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> (8 * dot));
    const std::uint64_t base = (HighWord(entry.name) & kept) | (blanks & ~kept);
    if (((base ^ base_) & baseMask_) != 0) return false;
    // The three bytes after the dot (or after the name's end); the zero bytes past the name's end
    // are the padding, which is blank.
    std::uint32_t extension = 0;
    for (std::size_t i = dot + 1; i < dot + 1 + fcbExtensionLength; ++i) {
        const auto byte = static_cast<unsigned char>(entry.name[i]);
        extension = (extension << 8) | (byte == 0 ? 0x20u : byte);
    }
    return ((extension ^ extension_) & extensionMask_) == 0;
}

bool SameName(const std::array<char, 12>& a, const std::array<char, 12>& b)
{
    return HighWord(a) == HighWord(b) && LowWord(a) == LowWord(b);
}

void SortByDosName(std::span<ListedEntry> entries)
{
    if (entries.size() < 2) return;
    std::vector<ListedEntry> scratch(entries.size());
    SortFrom(entries.data(), scratch.data(), entries.size(), 0);
}

}  // namespace reelpack::posix
