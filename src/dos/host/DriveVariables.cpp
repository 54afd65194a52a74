#include "dos/host/DriveVariables.h"

namespace reelpack {

namespace {

// One digit, 1 to 4, names a partition; a setting left out or empty is the first FAT partition;
// anything else names none, so that a mistyped number never writes some other volume.
int PartitionSetting(const std::optional<std::string>& value)
{
    if (!value || value->empty()) return 0;
    if (value->size() == 1 && (*value)[0] >= '1' && (*value)[0] <= '4') return (*value)[0] - '0';
    return -1;
}

}  // namespace

HostConfig HostConfigFrom(std::string hostCurrentDirectory,
                          const std::function<std::optional<std::string>(const std::string& name)>& variable)
{
    HostConfig config;
    config.hostCurrentDirectory = std::move(hostCurrentDirectory);
    for (std::size_t drive = 0; drive < config.driveRoots.size(); ++drive) {
        const std::optional<std::string> value = variable(std::string("REELPACK_DRIVE_") +
                                                          static_cast<char>('A' + drive));
        if (value && !value->empty()) config.driveRoots[drive] = *value;
        config.drivePartitions[drive] = PartitionSetting(
            variable(std::string("REELPACK_PARTITION_") + static_cast<char>('A' + drive)));
    }
    constexpr std::size_t driveC = 2;
    if (!config.driveRoots[driveC] && !config.hostCurrentDirectory.empty()) {
        config.driveRoots[driveC] = config.hostCurrentDirectory;
    }
    return config;
}

}  // namespace reelpack
