#pragma once

#include <string>
#include <vector>

namespace reelpack::testing {

// Lines as the host forms print them: each ended in LF alone.
inline std::string HostLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace reelpack::testing
