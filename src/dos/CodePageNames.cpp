#include "dos/CodePageNames.h"

#include <array>

namespace reelpack {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// A byte's UTF-8 form; empty for a byte without a character, unless it is to be replaced.
struct EncodedByte {
    std::array<char, maxUtf8Length> bytes{};
    std::size_t length = 0;
};

EncodedByte Utf8OfDosByte(const CodePage& page, unsigned char byte, BytesWithoutCharacter withoutCharacter)
{
    EncodedByte encoded;
    const std::optional<char32_t> codePoint = page.CodePointOf(byte);
    if (codePoint) {
        encoded.length = EncodeUtf8(*codePoint, encoded.bytes);
    } else if (withoutCharacter == BytesWithoutCharacter::Replaced) {
        encoded.length = EncodeUtf8(replacementCharacter, encoded.bytes);
    }
    return encoded;
}

}  // namespace

namespace detail {

DosSpelling DosBytesOfNamePastAscii(const CodePage& page, std::string_view hostName, std::span<char> dosBytes)
{
    // The form is known only once the whole name has been read: a character the page lacks, or one
    // past the room, still leaves the rest to be read, since a name that is no UTF-8 at its end
    // is taken byte for byte from its start.
    std::size_t written = 0;
    DosSpellingOutcome outcome = DosSpellingOutcome::Spelled;
    for (std::size_t position = 0; position < hostName.size();) {
        // The ASCII between the letters beyond it is most of such a name, and needs no decoding.
        const auto first = static_cast<unsigned char>(hostName[position]);
        Utf8Character character{first, 1};
        if (first >= 0x80) character = DecodeUtf8Character(hostName.substr(position));
        if (character.length == 0) {
            if (hostName.size() > dosBytes.size()) return {DosSpellingOutcome::TooLong, HostNameForm::RawBytes, 0};
            std::copy(hostName.begin(), hostName.end(), dosBytes.begin());
            return {DosSpellingOutcome::Spelled, HostNameForm::RawBytes, hostName.size()};
        }
        position += character.length;
        if (outcome != DosSpellingOutcome::Spelled) continue;
        const std::optional<unsigned char> byte = page.ByteOf(character.codePoint);
        if (!byte) {
            outcome = DosSpellingOutcome::CharacterNotInPage;
        } else if (written == dosBytes.size()) {
            outcome = DosSpellingOutcome::TooLong;
        } else {
            dosBytes[written++] = static_cast<char>(*byte);
        }
    }
    if (outcome != DosSpellingOutcome::Spelled) return {outcome, HostNameForm::Utf8, 0};
    return {DosSpellingOutcome::Spelled, HostNameForm::Utf8, written};
}

}  // namespace detail

Utf8Spelling Utf8OfDosBytes(const CodePage& page, std::string_view dosBytes, std::span<char> utf8,
                            BytesWithoutCharacter withoutCharacter)
{
    std::size_t written = 0;
    for (const char byte : dosBytes) {
        const EncodedByte encoded = Utf8OfDosByte(page, static_cast<unsigned char>(byte), withoutCharacter);
        if (encoded.length == 0) return {Utf8SpellingOutcome::ByteWithoutCharacter, 0};
        if (utf8.size() - written < encoded.length) return {Utf8SpellingOutcome::TooLong, 0};
        std::copy_n(encoded.bytes.begin(), encoded.length, utf8.begin() + static_cast<std::ptrdiff_t>(written));
        written += encoded.length;
    }
    return {Utf8SpellingOutcome::Spelled, written};
}

void AppendUtf8OfDosBytes(const CodePage& page, std::string_view dosBytes, std::string& out)
{
    for (const char byte : dosBytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            out += byte;
            continue;
        }
        const EncodedByte encoded = Utf8OfDosByte(page, value, BytesWithoutCharacter::Replaced);
        out.append(encoded.bytes.data(), encoded.length);
    }
}

}  // namespace reelpack
