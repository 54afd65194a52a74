#pragma once

// One name of a host directory as DOS sees it, kept small: an archive directory may hold a hundred
// thousand names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dos/DosNames.h"

namespace reelpack::posix {

// What the host's listing said the entry is. A host that does not say (DT_UNKNOWN) leaves it
// Unknown, and whoever needs to know asks the entry itself.
enum class ListedKind : std::uint8_t {
    Unknown = 0,
    RegularFile = 1,
    Directory = 2,
    SymbolicLink = 3,
    Other = 4,
};

// The DOS name, and the host entry it stands for: the host name of a visible entry differs from
// its DOS name only in the case of its letters, which a mask records.
struct ListedEntry {
    std::array<char, 12> name{};  // the DOS name, upper case, the unused bytes zero
    std::uint8_t length = 0;
    std::uint8_t hostVariants = 1;  // host entries DOS sees under this name; stops counting at 255
    // Of the one host entry that stands for the name: bit i is set when its character i is in
    // lower case, and what the host's listing said it is.
    std::uint16_t lowerCase = 0;
    ListedKind kind = ListedKind::Unknown;

    std::string_view DosName() const { return {name.data(), length}; }
    std::string HostName() const;
};

// The entry for a host name DOS can see, or nothing when the name is no valid 8.3 name (the same
// answer as VisibleDosName, without building a string). The kind is left Unknown.
std::optional<ListedEntry> ListedEntryOf(std::string_view hostName);

// Of two host entries that DOS sees under one name (given by their lower-case masks), the one that
// stands for it: the upper-case one, then the lower-case one, else the first in byte order, so
// that every run picks the same file and the two common spellings are found without a listing.
// `letters` marks the name's letters, the mask of its lower-case spelling.
bool PreferredHostForm(std::uint16_t candidate, std::uint16_t current, std::uint16_t letters);

// The mask of the name's letters: its lower-case spelling's mask.
std::uint16_t LettersOf(const ListedEntry& entry);

// Zero bytes after a name sort before every character, so comparing the whole 12 bytes puts the
// names in the byte order of the names themselves.
bool NamesInOrder(const std::array<char, 12>& a, const std::array<char, 12>& b);
bool SameName(const std::array<char, 12>& a, const std::array<char, 12>& b);

// Puts entries in the byte order of their DOS names; entries of one name end up side by side.
void SortByDosName(std::span<ListedEntry> entries);

}  // namespace reelpack::posix
