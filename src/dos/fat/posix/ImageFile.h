#pragma once

// A disk image that is a host file. The only part of the FAT engine that speaks POSIX.

#include <chrono>
#include <memory>
#include <string>

#include "dos/fat/ImageAccess.h"

namespace reelpack::fat::posix {

// How long a run waits for another that holds the image.
inline constexpr std::chrono::milliseconds defaultLockWait{30'000};

// Opens the image file for the run: for reading and writing when it can, else for reading only
// (a file with no write permission bit at all, also for root, or one on a read-only file system:
// the image is then a write-protected disk). The whole file is locked until the image is closed,
// so that a second run on it waits; after `lockWait` it gives up with 21. A missing file, or one
// that is no regular file, is a drive that is not ready (21) as well.
[[nodiscard]] DosStatus OpenImageFile(const std::string& path, std::chrono::milliseconds lockWait,
                                      std::unique_ptr<ImageAccess>& image);

}  // namespace reelpack::fat::posix
