#pragma once

// Nothing outside a drive's root is ever created, truncated, written, renamed or deleted. Every
// operation that writes works in a directory opened beneath the root's own descriptor (taken once,
// when the run starts), and on the entry itself only through calls relative to that directory
// that do not follow a final symbolic link. A link to a directory met on the way is followed only
// when it ends beneath the root; one that leads out, or a directory swapped for such a link while
// the run goes on, refuses the operation with 5.

#include <sys/stat.h>

#include "dos/Dos.h"
#include "dos/posix/Descriptor.h"
#include "dos/posix/DiskState.h"

namespace reelpack::posix {

// Opens the disk's root when it is there, following a root that is itself a symbolic link once, now.
void OpenRoot(DiskState& disk);

// The host directory `hostPath` (below the disk's root, as the disk reached it, with the host's
// stat of it then), opened beneath the root for an operation that writes. The disk holds the
// descriptor for the run: a directory written in once costs nothing more to write in again, as long
// as the path still leads to it.
DosStatus OpenDirectoryForWriting(DiskState& disk, const std::string& hostPath, const struct stat& reached,
                                  int& directory);

}  // namespace reelpack::posix
