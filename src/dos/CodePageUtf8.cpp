/*
 * Converts between UTF-8 bytes and code points, six bits to each continuation byte. Decoding takes
 * the length from the lead byte, gathers the remaining bits and judges the value only once it is
 * complete; validation repeats that decoding until the text is used up or a length of 0 stops it.
 */
#include "dos/CodePageUtf8.h"

namespace reelpack {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

}  // namespace

Utf8Character DecodeUtf8Character(std::string_view text)
{
    if (text.empty()) return {};
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) return {first, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    // The smallest value that needs this length: C0 80 gathers to 0, below 0x80, and is refused as
    // overlong.
    char32_t lowest = 0;
    if ((first & 0xE0u) == 0xC0u) {
        length = 2;
        codePoint = first & 0x1Fu;
        lowest = 0x80;
    } else if ((first & 0xF0u) == 0xE0u) {
        length = 3;
        codePoint = first & 0x0Fu;
        lowest = 0x800;
    } else if ((first & 0xF8u) == 0xF0u) {
        length = 4;
        codePoint = first & 0x07u;
        lowest = 0x10000;
    } else {
        return {};
    }
    // Must precede the loop, which would otherwise read past a text cut off mid-character.
    if (text.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(next)) return {};
        // E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return {};
    return {codePoint, length};
}

bool IsValidUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = DecodeUtf8Character(text).length;
        if (length == 0) return false;
        // A length here is at least 1, so the loop always ends.
        text.remove_prefix(length);
    }
    return true;
}

std::size_t EncodeUtf8(char32_t codePoint, std::span<char, maxUtf8Length> out)
{
    const auto byte = [](char32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
    if (codePoint < 0x80) {
        out[0] = byte(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = byte(0xC0u | codePoint >> 6);
        out[1] = byte(0x80u | (codePoint & 0x3Fu));
        return 2;
    }
    // Tested before the three-byte branch, whose range would take surrogates in.
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    if (codePoint < 0x10000) {
        out[0] = byte(0xE0u | codePoint >> 12);
        out[1] = byte(0x80u | (codePoint >> 6 & 0x3Fu));
        out[2] = byte(0x80u | (codePoint & 0x3Fu));
        return 3;
    }
    if (codePoint > 0x10FFFF) return 0;
    out[0] = byte(0xF0u | codePoint >> 18);
    out[1] = byte(0x80u | (codePoint >> 12 & 0x3Fu));
    out[2] = byte(0x80u | (codePoint >> 6 & 0x3Fu));
    out[3] = byte(0x80u | (codePoint & 0x3Fu));
    return 4;
}

}  // namespace reelpack
