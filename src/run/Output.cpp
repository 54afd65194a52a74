#include "run/Output.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace reelpack {

namespace {

// The host's own line end: a POSIX host ends lines in LF, a Windows host in CR LF, as its tools do.
#ifdef _WIN32
constexpr std::string_view hostLineEnd = "\r\n";
#else
constexpr std::string_view hostLineEnd = "\n";
#endif

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

void Output::Write(std::string_view text)
{
    if (controlBytes_ == ControlBytes::asTheyAre ||
        std::none_of(text.begin(), text.end(), [](char c) { return IsControlByte(static_cast<unsigned char>(c)); })) {
        WriteBytes(text);
        return;
    }
    std::string shown(text);
    for (char& c : shown) {
        if (IsControlByte(static_cast<unsigned char>(c))) c = '?';
    }
    WriteBytes(shown);
}

void Output::WriteBytes(std::string_view text)
{
    if (sink_ == nullptr) {
        collected_.append(text);
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), sink_) != text.size()) NoteFailure();
}

void Output::WriteNumber(std::int16_t value, int width)
{
    const std::string digits = std::to_string(value);
    for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad) WriteChar(' ');
    Write(digits);
}

void Output::EndLine()
{
    WriteBytes(lineEnd_ == LineEnd::crLf ? std::string_view("\r\n") : hostLineEnd);
    // Each finished line reaches the user at once, as on the console.
    if (sink_ != nullptr && std::fflush(sink_) != 0) NoteFailure();
}

void Output::NoteFailure()
{
    // Only the first failure is kept: it is the cause, later ones follow from it.
    if (writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
}

}  // namespace reelpack
