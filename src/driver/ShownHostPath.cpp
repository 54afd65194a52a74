/*
 * Consumes the path from the front, one decoded character per turn, copying or masking it until
 * nothing is left.
 */
#include "driver/ShownHostPath.h"

#include <cstddef>

#include "dos/CodePageUtf8.h"

namespace reelpack {

namespace {

constexpr char replacement = '?';

bool IsControlCharacter(char32_t character) { return character < 0x20 || (character >= 0x7F && character <= 0x9F); }

}  // namespace

std::string ShownHostPath(std::string_view path)
{
    std::string shown;
    shown.reserve(path.size());
    while (!path.empty()) {
        const Utf8Character decoded = DecodeUtf8Character(path);
        const std::size_t length = decoded.length;
        // Only one byte is dropped here, so a valid character right after a stray byte is still
        // decoded.
        if (length == 0) {
            shown += replacement;
            path.remove_prefix(1);
            continue;
        }
        // Judged by code point, so the two-byte C1 control C2 85 gives one '?'.
        if (IsControlCharacter(decoded.codePoint)) {
            shown += replacement;
        } else {
            shown.append(path.substr(0, length));
        }
        path.remove_prefix(length);
    }
    return shown;
}

}  // namespace reelpack
