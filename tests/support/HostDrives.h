#pragma once

#include <filesystem>
#include <map>

#include "dos/Dos.h"

namespace reelpack::testing {

// The host set-up for drive letters ('A' to 'Z') mapped onto test directories, with the host's
// current directory at `hostCurrentDirectory`.
inline HostConfig HostConfigFor(const std::map<char, std::filesystem::path>& drives,
                                const std::filesystem::path& hostCurrentDirectory)
{
    HostConfig config;
    for (const auto& [letter, root] : drives) config.driveRoots[static_cast<std::size_t>(letter - 'A')] = root.string();
    config.hostCurrentDirectory = hostCurrentDirectory.string();
    return config;
}

}  // namespace reelpack::testing
