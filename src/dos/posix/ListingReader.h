#pragma once

// Reading a host directory into DOS's sorted view of it.

#include <dirent.h>

#include <cstddef>
#include <vector>

#include "dos/posix/ListedEntry.h"

namespace reelpack::posix {

// Reads every entry of the open directory stream, keeps those DOS can see, and leaves them in
// `entries` sorted by DOS name (case twins side by side). `expectedEntries` is a guess of how many
// there are, for the room to reserve. Returns 0, or the host's error from reading the directory,
// in which case `entries` is empty.
int ReadSortedListing(DIR* stream, std::size_t expectedEntries, std::vector<ListedEntry>& entries);

}  // namespace reelpack::posix
