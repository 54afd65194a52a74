#pragma once

// DOS's view of names: the 11-character blank-padded form in which DOS compares names and
// patterns, the characters DOS accepts in a name, and which host names DOS can see at all.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace reelpack::posix {

inline constexpr std::size_t fcbBaseLength = 8;
inline constexpr std::size_t fcbExtensionLength = 3;
inline constexpr std::size_t fcbLength = fcbBaseLength + fcbExtensionLength;

// A name or pattern as DOS holds it: base and extension, each padded with blanks.
using FcbName = std::array<char, fcbLength>;

struct ParsedComponent {
    FcbName fcb{};
    bool hasWildcards = false;
    bool isDot = false;        // "."
    bool isDotDot = false;     // ".."
};

// Turns one path component, as a caller typed it, into DOS's padded form: upper-cased, blanks
// before the dot and at the end dropped, `*` filled with `?`, base and extension cut to 8 and 3.
// Returns nothing when the component cannot be a DOS name (no base, a character DOS refuses).
std::optional<ParsedComponent> ParseComponent(std::string_view component);

// True for a byte DOS accepts in a file name (either case of a letter).
bool IsDosNameCharacter(unsigned char c);

// The DOS name ("Q1.SHW") that a host entry shows to DOS, or nothing when the host name is no valid
// 8.3 name and so stays invisible.
std::optional<std::string> VisibleDosName(std::string_view hostName);

// "Q1.SHW" from "Q1      SHW"; "." and ".." stay as they are.
std::string DosNameOf(const FcbName& fcb);
FcbName FcbOf(std::string_view dosName);

// DOS's wildcard rule: position by position, `?` matches any character, the padding included.
bool MatchesPattern(const FcbName& pattern, const FcbName& name);

char UpperCaseAscii(char c);
std::string UpperCaseAscii(std::string_view text);

}  // namespace reelpack::posix
