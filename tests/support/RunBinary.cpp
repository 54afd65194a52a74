#include "support/RunBinary.h"

#include <stdexcept>

namespace reelpack::testing {

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace reelpack::testing

// Starting the program is the host's own: fork and exec, or CreateProcessW.
#ifdef _WIN32
#include "support/windows/RunBinary.inc"
#else
#include "support/posix/RunBinary.inc"
#endif

#include "driver/Banner.h"

namespace reelpack::testing {

std::string BannerLines() { return Lines({"", std::string(BannerTitle), std::string(BannerNotice), ""}); }

}  // namespace reelpack::testing
