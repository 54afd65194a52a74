#pragma once

// Nothing outside a drive's root is ever created, truncated, written, renamed or deleted. Every
// operation that writes works in a directory opened beneath the root's own descriptor (taken once,
// when the run starts), and on the entry itself only through calls relative to that directory
// that do not follow a final symbolic link. A link to a directory met on the way is followed only
// when it ends beneath the root; one that leads out, or a directory swapped for such a link while
// the run goes on, refuses the operation with 5.

#include "dos/Dos.h"
#include "dos/posix/Descriptor.h"
#include "dos/posix/PathResolution.h"

namespace reelpack::posix {

// Opens the root of each mapped drive whose root is there, following a root that is itself a
// symbolic link once, now.
void OpenDriveRoots(HostState& host);

// The directory of `location`, opened beneath its drive's root for an operation that writes.
DosStatus OpenDirectoryForWriting(DosServices& dos, const DirectoryLocation& location, Descriptor& directory);

}  // namespace reelpack::posix
