#pragma once

// The names of the temporary files that files written whole go through, on every host directory
// disk: no DOS search can see one (it begins with a dot, which no 8.3 name does), and each is
// unique to its process: its id and a number that grows with each file.

#include <cstddef>
#include <string>

namespace reelpack {

std::string TemporaryNameFor(long processId, std::size_t sequence);

}  // namespace reelpack
