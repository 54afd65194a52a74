#include "driver/messages/Output.h"

#include <string>

namespace reelpack {

void Output::Write(std::string_view text)
{
    if (sink_ != nullptr) {
        std::fwrite(text.data(), 1, text.size(), sink_);
    } else {
        collected_.append(text);
    }
}

void Output::WriteNumber(std::int16_t value, int width)
{
    const std::string digits = std::to_string(value);
    for (int pad = width - static_cast<int>(digits.size()); pad > 0; --pad) WriteChar(' ');
    Write(digits);
}

void Output::EndLine()
{
    Write("\r\n");
    // Each finished line reaches the user at once, as on the console.
    if (sink_ != nullptr) std::fflush(sink_);
}

}  // namespace reelpack
