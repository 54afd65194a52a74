#pragma once

// Directories the run has reached, each held by a descriptor for the rest of the run. A program
// that copies six hundred files between two directories names the same two paths thousands of
// times; a directory reached once costs nothing to reach again, and one that another program moves
// elsewhere while the run holds it is followed where it went.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dos/posix/Descriptor.h"

namespace reelpack::posix {

// Whether a symbolic link was followed on the way from the root to a directory.
enum class LinksOnTheWay : std::uint8_t { None, Followed };

struct KnownDirectory {
    std::string hostPath;  // as the run reached it, which names its view in the directory cache
    Descriptor descriptor;
    dev_t device = 0;
    LinksOnTheWay links = LinksOnTheWay::None;
};

class KnownDirectories {
public:
    // The directory that DOS reached as these names below the disk's root, if it did.
    const KnownDirectory* Find(const std::vector<std::string>& dosNames);

    const KnownDirectory& Remember(const std::vector<std::string>& dosNames, std::string hostPath,
                                   Descriptor descriptor, dev_t device, LinksOnTheWay links);

    void Forget(const std::vector<std::string>& dosNames);

private:
    static std::string KeyOf(const std::vector<std::string>& dosNames);

    std::unordered_map<std::string, KnownDirectory> known_;
};

}  // namespace reelpack::posix
