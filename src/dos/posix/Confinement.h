#pragma once

// Nothing outside a drive's root is ever created, truncated, written, renamed or deleted. Every
// operation that writes works in a directory opened beneath the root's own descriptor (taken once,
// when the run starts), and on the entry itself only through calls relative to that directory
// that do not follow a final symbolic link. A link to a directory met on the way is followed only
// when it ends beneath the root; one that leads out, or a directory swapped for such a link while
// the run goes on, refuses the operation with 5.

#include "dos/Dos.h"
#include "dos/posix/Descriptor.h"
#include "dos/posix/DiskState.h"

namespace reelpack::posix {

// Opens the disk's root when it is there, following a root that is itself a symbolic link once, now.
void OpenRoot(DiskState& disk);

// The host directory `hostPath` (below the disk's root, as the disk reached it), opened beneath
// the root for an operation that writes.
DosStatus OpenDirectoryForWriting(DiskState& disk, const std::string& hostPath, Descriptor& directory);

}  // namespace reelpack::posix
