#pragma once

// Drive letters that map archive files: what the drive set-up asks of the archive disk, for a
// regular file that holds no FAT volume.

#include <memory>
#include <string>

#include "dos/Disk.h"

namespace reelpack {

// True when libarchive reads an archive in the file, by its content whatever it is called: a
// look that reads only the start of the file and its first header.
bool LooksLikeArchive(const std::string& path);

// The read-only disk of the archive at `path`. When it cannot be mounted (the file is missing, or
// holds no archive libarchive reads), `status` is 21 and the disk a drive that is not ready.
std::unique_ptr<Disk> OpenArchiveDrive(const std::string& path, DosStatus& status);

}  // namespace reelpack
