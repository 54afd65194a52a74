/*
 * Joins a directory's DOS names into one string key and keeps what the run reached there under it.
 */
#include "dos/posix/KnownDirectories.h"

#include <utility>

namespace reelpack::posix {

std::string KnownDirectories::KeyOf(const std::vector<std::string>& dosNames)
{
    std::string key;
    for (const std::string& name : dosNames) {
        // The separator keeps "AB", "C" (\AB\C) apart from "A", "BC" (\A\BC).
        key += '\\';
        key += name;
    }
    return key;
}

const KnownDirectory* KnownDirectories::Find(const std::vector<std::string>& dosNames)
{
    const auto found = known_.find(KeyOf(dosNames));
    return found == known_.end() ? nullptr : &found->second;
}

const KnownDirectory& KnownDirectories::Remember(const std::vector<std::string>& dosNames, std::string hostPath,
                                                 Descriptor descriptor, dev_t device, LinksOnTheWay links)
{
    // Growth of the map moves no entry, so pointers handed out earlier hold until Forget erases
    // theirs.
    KnownDirectory& known = known_[KeyOf(dosNames)];
    known = KnownDirectory{std::move(hostPath), std::move(descriptor), device, links};
    return known;
}

// Entries for directories below this one stay.
void KnownDirectories::Forget(const std::vector<std::string>& dosNames) { known_.erase(KeyOf(dosNames)); }

}  // namespace reelpack::posix
