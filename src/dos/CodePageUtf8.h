#pragma once

// UTF-8, in which host names and the host forms' output are written: one character read from a
// text, or one written. Only well-formed UTF-8 is a character: overlong forms, surrogates and code
// points beyond U+10FFFF are not, so that no two byte sequences read as one name.

#include <cstddef>
#include <span>
#include <string_view>

namespace reelpack {

inline constexpr std::size_t maxUtf8Length = 4;

struct Utf8Character {
    char32_t codePoint = 0;
    std::size_t length = 0;  // 0: no well-formed character starts the text
};

// The character at the start of `text`.
Utf8Character DecodeUtf8Character(std::string_view text);

bool IsValidUtf8(std::string_view text);

// Writes the character's UTF-8 form and returns its length, or 0 for a surrogate or a code point
// beyond U+10FFFF, which have none.
std::size_t EncodeUtf8(char32_t codePoint, std::span<char, maxUtf8Length> out);

}  // namespace reelpack
