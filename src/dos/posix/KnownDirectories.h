#pragma once

// Directories the run has already walked down to. Resolving a path stats every directory from the
// drive's root down, for every service call; a program that copies six hundred files between two
// directories walks the same two paths thousands of times. A directory reached before is taken
// again after one stat of it shows the same host directory still there; anything else walks the
// path afresh.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace reelpack::posix {

struct KnownDirectory {
    std::string hostPath;
    dev_t device = 0;
    ino_t inode = 0;
};

class KnownDirectories {
public:
    // The host directory that DOS reached as these names below the disk's root, when it is
    // still the same directory; its fresh stat goes to `info`.
    const KnownDirectory* Find(const std::vector<std::string>& dosNames, struct stat& info);

    void Remember(const std::vector<std::string>& dosNames, const std::string& hostPath, const struct stat& info);

private:
    static std::string KeyOf(const std::vector<std::string>& dosNames);

    std::unordered_map<std::string, KnownDirectory> known_;
};

}  // namespace reelpack::posix
