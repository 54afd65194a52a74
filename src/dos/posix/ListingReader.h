#pragma once

// Reading a host directory into DOS's sorted view of it. Listing a large directory is the host's
// slowest answer, so for one of many entries the entries are converted and sorted by a second
// thread while the host is still producing the next ones; a small directory is read on one.

#include <dirent.h>

#include <cstddef>
#include <vector>

#include "dos/posix/ListedEntry.h"

namespace reelpack::posix {

// From how many expected entries a directory is read with a second thread.
inline constexpr std::size_t overlappedListingEntries = 16'384;

// Reads every entry of the open directory stream, keeps those DOS can see, and leaves them in
// `entries` sorted by DOS name (case twins side by side). `expectedEntries` is a guess of how many
// there are, for the room to reserve and the choice of one thread or two. Returns 0, or the
// host's error from reading the directory, in which case `entries` is empty.
int ReadSortedListing(DIR* stream, std::size_t expectedEntries, std::vector<ListedEntry>& entries);

}  // namespace reelpack::posix
