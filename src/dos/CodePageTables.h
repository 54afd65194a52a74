#pragma once

// The code pages' tables as the build writes them (tools/make_codepages.cpp, from glibc's iconv and
// towupper); CodePage is how the program reads them.

#include <array>
#include <cstdint>
#include <span>

namespace reelpack::detail {

struct CodePointByte {
    char32_t codePoint;
    std::uint8_t byte;
};

struct CodePageTable {
    std::uint16_t number;
    // The characters of bytes 80h-FFh; 0 where the page gives a byte none.
    std::array<char32_t, 128> upperHalf;
    // Each byte's capital in the same page, for all 256 bytes.
    std::array<std::uint8_t, 256> capitals;
    // The upper half's characters in code point order; the first `charactersCount` are in use.
    std::array<CodePointByte, 128> byCodePoint;
    std::uint8_t charactersCount;
};

// Every page the build has, in ascending number.
std::span<const CodePageTable> CodePageTables();

}  // namespace reelpack::detail
