#pragma once

// Files written whole. A file the program creates or replaces is written under a temporary name
// beside its own, and its close renames it over the name unless a write to it failed; then the
// close removes it and whatever stood under the name stays. A run cut off by a signal therefore
// leaves each name with its old file or the whole new one.

#include <sys/stat.h>

#include "dos/Dos.h"
#include "dos/posix/DiskState.h"

namespace reelpack::posix {

// Makes the temporary file of `file` in its directory. `existing` is the file it will replace,
// whose permission bits and owner it takes. Returns 0 with the new descriptor, or the host error.
int CreateTemporaryFile(DiskState& host, OpenFile& file, const struct stat* existing, int& descriptor);

// Where a directory refuses a temporary name, a file that may be written and has no other link
// is written in place instead, as DOS wrote it.
bool MayWriteInPlace(int hostError, const struct stat& existing);

// The first write through a handle that opened an existing file for writing: the whole file is
// copied into a temporary file, and the handle goes on there from the same position.
DosStatus StartReplacement(DiskState& host, OpenFile& file);

// The end of a handle that can write, after its descriptor was closed with `closeError` (0 when
// it closed cleanly): a replacement is committed, or abandoned when a write to it failed.
DosStatus FinishWrittenFile(DiskState& host, OpenFile& file, int closeError);

// Removes a replacement that will never be committed, and closes its descriptor.
void AbandonWrittenFile(DiskState& host, OpenFile& file);

// Everything written so far goes to the disk: one flush of each file system the run wrote.
DosStatus FlushWrittenDisks(DiskState& host);

}  // namespace reelpack::posix
