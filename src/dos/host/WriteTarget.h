#pragma once

// How the data written through a handle of a host directory disk reaches the file's name: the
// same four ways on every host, since files are written whole on each.

#include <cstdint>

namespace reelpack {

enum class WriteTarget : std::uint8_t {
    None,            // the handle cannot write
    ReplaceOnWrite,  // an existing file opened for writing: its first write starts a replacement
    Replacement,     // a temporary file that the close renames over the name
    InPlace,         // the file itself, where the directory refuses a temporary name
};

}  // namespace reelpack
