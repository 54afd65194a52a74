#include "dos/host/DriveVariables.h"

namespace reelpack {

HostConfig HostConfigFrom(std::string hostCurrentDirectory,
                          const std::function<std::optional<std::string>(const std::string& name)>& variable)
{
    HostConfig config;
    config.hostCurrentDirectory = std::move(hostCurrentDirectory);
    for (std::size_t drive = 0; drive < config.driveRoots.size(); ++drive) {
        const std::optional<std::string> value = variable(std::string("REELPACK_DRIVE_") + static_cast<char>('A' + drive));
        if (value && !value->empty()) config.driveRoots[drive] = *value;
    }
    constexpr std::size_t driveC = 2;
    if (!config.driveRoots[driveC] && !config.hostCurrentDirectory.empty()) {
        config.driveRoots[driveC] = config.hostCurrentDirectory;
    }
    return config;
}

}  // namespace reelpack
