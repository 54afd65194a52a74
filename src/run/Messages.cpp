/*
 * Turns a status code into one line of text and prints the usage screen, both through the caller's
 * Output. A code is looked up in a fixed table and printed as a number when no entry matches;
 * usage lines are padded with blanks to a common width.
 */
#include "run/Messages.h"

#include <array>
#include <string_view>

namespace reelpack {

namespace {

struct StatusMessage {
    std::int16_t code;
    std::string_view text;
};

constexpr std::array<StatusMessage, 8> statusMessages{{
    {2, "File not found."},
    {3, "Path not found."},
    {5, "Can't access file."},
    {14, "Slide Show not completely transferred."},
    {15, "Disk full."},
    {19, "Disk is write protected."},
    {21, "Drive not ready."},
    {80, "File already exists."},
}};

constexpr std::size_t usageWidth = 57;

constexpr std::array<std::string_view, 13> usageLines{
    "",
    "",
    "Invalid parameter list.",
    "",
    "",
    "The accepted forms are:",
    "",
    "    REELPACK [path]showname [destination-path] [/s] [/u]",
    "",
    "    REELPACK VERIFY [destination-path] [/s]",
    "",
    "    REELPACK CREATE [destination-path] [/s]",
    "",
};

}  // namespace

void ReportError(Output& out, DosStatus code)
{
    // The code is looked at as a signed 16-bit value, as the message table was written for.
    const auto signedCode = static_cast<std::int16_t>(code);
    // Noted before the search, so the early return on a match and the numeric fallback both leave
    // the mark.
    out.NoteErrorLine();
    for (const StatusMessage& message : statusMessages) {
        if (message.code == signedCode) {
            out.Write(message.text);
            out.EndLine();
            return;
        }
    }
    out.Write("Error code: ");
    // The default width of 14 applies: code 4 prints as 13 blanks and the digit.
    out.WriteNumber(signedCode);
    out.EndLine();
}

void ShowUsage(Output& out)
{
    for (std::string_view line : usageLines) {
        out.Write(line);
        // The longest line has 56 characters and gets one blank; an empty one gets 57.
        WriteBlanks(out, static_cast<std::int16_t>(usageWidth - line.size()));
        out.EndLine();
    }
}

void WriteBlanks(Output& out, std::int16_t count)
{
    for (std::int16_t i = 0; i < count; ++i) out.WriteChar(' ');
}

}  // namespace reelpack
