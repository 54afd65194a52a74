#include "dos/posix/KnownDirectories.h"

namespace reelpack::posix {

std::string KnownDirectories::KeyOf(const std::vector<std::string>& dosNames)
{
    std::string key;
    for (const std::string& name : dosNames) {
        key += '\\';
        key += name;
    }
    return key;
}

const KnownDirectory* KnownDirectories::Find(const std::vector<std::string>& dosNames, struct stat& info)
{
    const auto found = known_.find(KeyOf(dosNames));
    if (found == known_.end()) return nullptr;
    const KnownDirectory& directory = found->second;
    // The directory is still there and still the same one: every directory above it is there too,
    // the drive's root included, so the drive is ready.
    if (stat(directory.hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == directory.device &&
        info.st_ino == directory.inode) {
        return &directory;
    }
    known_.erase(found);
    return nullptr;
}

void KnownDirectories::Remember(const std::vector<std::string>& dosNames, const std::string& hostPath,
                                const struct stat& info)
{
    known_[KeyOf(dosNames)] = KnownDirectory{hostPath, info.st_dev, info.st_ino};
}

}  // namespace reelpack::posix
