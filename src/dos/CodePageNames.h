#pragma once

// Names and texts between the host, which writes UTF-8, and DOS, whose bytes are the run's code
// page. A host name that is well-formed UTF-8 is read as characters; one that is not is taken byte
// for byte, since archives unpacked by old tools hold the code page's own bytes. Nothing here
// allocates but the text for printing, so that a whole directory listing can pass through.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dos/CodePage.h"
#include "dos/CodePageUtf8.h"

namespace reelpack {

// Every character of every page is in the Basic Multilingual Plane, U+FFFD included: room for
// this many UTF-8 bytes a DOS byte always suffices.
inline constexpr std::size_t utf8BytesPerDosByte = 3;

enum class HostNameForm : std::uint8_t {
    Utf8,      // well-formed UTF-8, plain ASCII included: its characters map through the page
    RawBytes,  // no UTF-8: its bytes are taken as the page's own
};

enum class DosSpellingOutcome : std::uint8_t {
    Spelled,
    CharacterNotInPage,  // DOS cannot see the name, as it cannot see a long one
    TooLong,             // more DOS bytes than the room given
};

struct DosSpelling {
    DosSpellingOutcome outcome = DosSpellingOutcome::Spelled;
    HostNameForm form = HostNameForm::Utf8;
    std::size_t length = 0;  // the DOS bytes written, when spelled
};

namespace detail {
DosSpelling DosBytesOfNamePastAscii(const CodePage& page, std::string_view hostName, std::span<char> dosBytes);
}  // namespace detail

// The DOS bytes that a host name spells in the page, as they stand (case is the caller's, through
// CodePage::CapitalOf), written to `dosBytes`.
inline DosSpelling DosBytesOfHostName(const CodePage& page, std::string_view hostName, std::span<char> dosBytes)
{
    // A name with more bytes than four a character cannot fit, whatever its form.
    if (hostName.size() > dosBytes.size() * maxUtf8Length) return {DosSpellingOutcome::TooLong, HostNameForm::Utf8, 0};
    // Nearly every name is plain ASCII, which every page spells as it stands: a listing of such
    // names costs the look at each byte that telling ASCII takes, and no more.
    for (const char c : hostName) {
        if (static_cast<unsigned char>(c) >= 0x80) return detail::DosBytesOfNamePastAscii(page, hostName, dosBytes);
    }
    if (hostName.size() > dosBytes.size()) return {DosSpellingOutcome::TooLong, HostNameForm::Utf8, 0};
    std::copy(hostName.begin(), hostName.end(), dosBytes.begin());
    return {DosSpellingOutcome::Spelled, HostNameForm::Utf8, hostName.size()};
}

// What a byte that the page leaves without a character becomes in UTF-8.
enum class BytesWithoutCharacter : std::uint8_t {
    Refused,   // nothing: a host name made of a guess could name another file
    Replaced,  // U+FFFD, as a terminal shows what it cannot read
};

enum class Utf8SpellingOutcome : std::uint8_t {
    Spelled,
    ByteWithoutCharacter,  // only when such bytes are refused
    TooLong,               // more UTF-8 bytes than the room given
};

struct Utf8Spelling {
    Utf8SpellingOutcome outcome = Utf8SpellingOutcome::Spelled;
    std::size_t length = 0;  // the UTF-8 bytes written, when spelled
};

// The UTF-8 form of DOS bytes (a DOS name, to be a host name), written to `utf8`.
Utf8Spelling Utf8OfDosBytes(const CodePage& page, std::string_view dosBytes, std::span<char> utf8,
                            BytesWithoutCharacter withoutCharacter);

// Appends the UTF-8 form of DOS bytes (a line the DOS form would print) to `out`, a byte without a
// character as U+FFFD.
void AppendUtf8OfDosBytes(const CodePage& page, std::string_view dosBytes, std::string& out);

}  // namespace reelpack
