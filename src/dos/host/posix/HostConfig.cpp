#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/Dos.h"

namespace reelpack {

namespace {

std::string HostCurrentDirectory()
{
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// One digit, 1 to 4, names a partition; a setting left out or empty is the first FAT partition;
// anything else names none, so that a mistyped number never writes some other volume.
int PartitionSetting(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || *value == '\0') return 0;
    if (value[0] >= '1' && value[0] <= '4' && value[1] == '\0') return value[0] - '0';
    return -1;
}

}  // namespace

HostConfig HostConfig::FromEnvironment()
{
    HostConfig config;
    config.hostCurrentDirectory = HostCurrentDirectory();
    for (std::size_t drive = 0; drive < config.driveRoots.size(); ++drive) {
        const std::string name = std::string("REELPACK_DRIVE_") + static_cast<char>('A' + drive);
        const char* value = std::getenv(name.c_str());
        if (value != nullptr && *value != '\0') config.driveRoots[drive] = std::string(value);
        config.drivePartitions[drive] = PartitionSetting(std::string("REELPACK_PARTITION_") + static_cast<char>('A' + drive));
    }
    constexpr std::size_t driveC = 2;
    if (!config.driveRoots[driveC] && !config.hostCurrentDirectory.empty()) {
        config.driveRoots[driveC] = config.hostCurrentDirectory;
    }
    return config;
}

}  // namespace reelpack
