#include "driver/ShownHostPath.h"

#include <cstddef>
#include <cstdint>

namespace reelpack {

namespace {

constexpr char replacement = '?';

bool IsContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

// The length of the valid UTF-8 sequence at the front of `text` and the character it encodes,
// or a length of 0 when the first byte begins none (overlong forms, surrogates and characters
// past U+10FFFF included).
std::size_t SequenceAt(std::string_view text, std::uint32_t& character)
{
    const auto first = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    std::uint32_t lowest = 0;
    if (first < 0x80u) {
        character = first;
        return 1;
    }
    if ((first & 0xE0u) == 0xC0u) {
        length = 2;
        lowest = 0x80;
        character = first & 0x1Fu;
    } else if ((first & 0xF0u) == 0xE0u) {
        length = 3;
        lowest = 0x800;
        character = first & 0x0Fu;
    } else if ((first & 0xF8u) == 0xF0u) {
        length = 4;
        lowest = 0x10000;
        character = first & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(next)) return 0;
        character = (character << 6) | (next & 0x3Fu);
    }
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    if (character < lowest || character > 0x10FFFF || surrogate) return 0;
    return length;
}

bool IsControlCharacter(std::uint32_t character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

}  // namespace

std::string ShownHostPath(std::string_view path)
{
    std::string shown;
    shown.reserve(path.size());
    while (!path.empty()) {
        std::uint32_t character = 0;
        const std::size_t length = SequenceAt(path, character);
        if (length == 0) {
            shown += replacement;
            path.remove_prefix(1);
            continue;
        }
        if (IsControlCharacter(character)) {
            shown += replacement;
        } else {
            shown.append(path.substr(0, length));
        }
        path.remove_prefix(length);
    }
    return shown;
}

}  // namespace reelpack
