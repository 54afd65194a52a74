#pragma once

// Nothing outside a drive's root is ever created, truncated, written, renamed or deleted. Every
// operation that writes works in a directory opened beneath the root's own descriptor (taken once,
// when the run starts), and on the entry itself only through calls relative to that directory
// that do not follow a final symbolic link. A link to a directory met on the way is followed only
// when it ends beneath the root; one that leads out, or a directory swapped for such a link while
// the run goes on, refuses the operation with 5.

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "dos/Dos.h"
#include "dos/posix/Descriptor.h"
#include "dos/posix/DiskState.h"
#include "dos/posix/HostErrors.h"

namespace reelpack::posix {

// Opens the disk's root when it is there, following a root that is itself a symbolic link once, now.
void OpenRoot(DiskState& disk);

// The directory the disk holds as `heldDescriptor`, reached as `hostPath`, for an operation that
// writes. A directory reached through real directories alone is beneath the root and is used as
// it is. One reached through a link is opened beneath the root once and held for the run, and
// refused with 5 where the link leads out.
DosStatus OpenDirectoryForWriting(DiskState& disk, const std::string& hostPath, int heldDescriptor, LinksOnTheWay links,
                                  int& directory);

// The DOS status for a host error met in `directory`, a directory the disk holds (or none): an
// entry missing because the whole drive's root was removed is a drive that is not ready, one
// missing because its directory was removed is a path not found.
DosStatus StatusForDiskError(const DiskState& disk, int hostError, HostActivity activity,
                             bool missingIsLastComponent = true, int directory = -1);

// The drive's root, or the directory held as `directory`, was removed from the host (the
// descriptor keeps it in being). A root never opened counts as removed.
bool RootRemoved(const DiskState& disk);
bool DirectoryRemoved(int directory);

}  // namespace reelpack::posix
