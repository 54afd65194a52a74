#pragma once

// DOS's view of names: the 11-character blank-padded form in which DOS compares names and
// patterns, the characters DOS accepts in a name, and which host names DOS can see at all.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reelpack {

inline constexpr std::size_t fcbBaseLength = 8;
inline constexpr std::size_t fcbExtensionLength = 3;
inline constexpr std::size_t fcbLength = fcbBaseLength + fcbExtensionLength;

// A name or pattern as DOS holds it: base and extension, each padded with blanks.
using FcbName = std::array<char, fcbLength>;

struct ParsedComponent {
    FcbName fcb{};
    bool hasWildcards = false;
    bool isDot = false;     // "."
    bool isDotDot = false;  // ".."
};

// Turns one path component, as a caller typed it, into DOS's padded form: upper-cased, blanks
// before the dot and at the end dropped, `*` filled with `?`, base and extension cut to 8 and 3.
// Returns nothing when the component cannot be a DOS name (no base, a character DOS refuses).
std::optional<ParsedComponent> ParseComponent(std::string_view component);

// What a byte of a host name is to DOS. The character rule lives in this one table, so that the
// quick conversion of a whole listing and the rule for a single name cannot disagree.
enum class NameByte : std::uint8_t {
    Refused,    // no DOS name character (the dot is told apart below)
    Kept,       // a DOS name character that stands as it is
    LowerCase,  // a letter a-z, which DOS shows in upper case
    Dot,        // the dot between base and extension
};

namespace detail {
// The punctuation DOS allows in a name besides letters and digits. Bytes from 80h up are allowed
// too, as DOS allows them; they are compared as they are, since no code page is known here.
inline constexpr std::string_view dosPunctuation = "!#$%&'()-@^_`{}~";

constexpr std::array<NameByte, 256> MakeNameByteTable()
{
    std::array<NameByte, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        NameByte kind = NameByte::Refused;
        if (c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            kind = NameByte::Kept;
        } else if (c >= 'a' && c <= 'z') {
            kind = NameByte::LowerCase;
        } else if (c == '.') {
            kind = NameByte::Dot;
        } else if (dosPunctuation.find(static_cast<char>(c)) != std::string_view::npos) {
            kind = NameByte::Kept;
        }
        table[c] = kind;
    }
    return table;
}
inline constexpr std::array<NameByte, 256> nameByteTable = MakeNameByteTable();
}  // namespace detail

inline NameByte NameByteOf(unsigned char c) { return detail::nameByteTable[c]; }

// True for a byte DOS accepts in a file name (either case of a letter).
inline bool IsDosNameCharacter(unsigned char c)
{
    const NameByte kind = NameByteOf(c);
    return kind == NameByte::Kept || kind == NameByte::LowerCase;
}

// The DOS name ("Q1.SHW") that a host entry shows to DOS, or nothing when the host name is no valid
// 8.3 name and so stays invisible.
std::optional<std::string> VisibleDosName(std::string_view hostName);

// The base and extension of a padded form, blanks dropped: "Q1" and "SHW" from "Q1      SHW",
// "." and "" from ".". Views into `fcb`. A search writes them into its find buffer for every
// match as they stand, without joining them first.
struct DosNameParts {
    std::string_view base;
    std::string_view extension;
};
DosNameParts DosNamePartsOf(const FcbName& fcb);

// "Q1.SHW" from "Q1      SHW"; "." and ".." stay as they are.
std::string DosNameOf(const FcbName& fcb);
FcbName FcbOf(std::string_view dosName);

// DOS's wildcard rule: position by position, `?` matches any character, the padding included.
bool MatchesPattern(const FcbName& pattern, const FcbName& name);

inline char UpperCaseAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string UpperCaseAscii(std::string_view text);

}  // namespace reelpack
