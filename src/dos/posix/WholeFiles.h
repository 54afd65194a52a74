#pragma once

// Files written whole. A file the program creates or replaces is written as an unnamed file of its
// directory where the file system offers one, else under a temporary name beside its own that no
// DOS search sees. Its close commits it unless a write to it failed: a new file is linked under
// its name, a replacement linked under a temporary name and renamed over the old file. A close
// after a failed write drops it, and whatever stood under the name stays. A run cut off by a
// signal therefore leaves each name with its old file or the whole new one, and a run killed
// outright leaves no unnamed file behind.

#include <sys/stat.h>

#include "dos/Dos.h"
#include "dos/posix/DiskState.h"

namespace reelpack::posix {

// Makes the temporary file of `file` in its directory. `existing` is the file it will replace,
// whose permission bits and owner it takes. Returns 0 with the new descriptor, or the host error.
int CreateTemporaryFile(DiskState& host, OpenFile& file, const struct stat* existing, int& descriptor);

// Whether the file open in `file` is no longer what it was when it was opened: another object, or
// another size or time of last change.
bool ChangedSinceOpened(const OpenFile& file, const struct stat& now);

// Where a directory refuses a temporary name, a file that may be written and has no other link
// is written in place instead, as DOS wrote it.
bool MayWriteInPlace(int hostError, const struct stat& existing);

// The first write through a handle that opened an existing file for writing: the whole file is
// copied into a temporary file, and the handle goes on there from the same position.
DosStatus StartReplacement(DiskState& host, OpenFile& file);

// The end of a handle that can write: its descriptor is closed, and a new or replacing file is
// committed, or abandoned when a write to it failed.
DosStatus FinishWrittenFile(DiskState& host, OpenFile& file);

// Removes a replacement that will never be committed, and closes its descriptor.
void AbandonWrittenFile(DiskState& host, OpenFile& file);

// A replacement that runs out of room beside the file it replaces takes that file's place at
// once, which frees the old file's room, and writing goes on in it as DOS wrote in place: so every
// file that fitted on DOS fits. Only a replacement of a file with no other link may.
bool MayCommitEarly(const OpenFile& file);
DosStatus CommitEarly(DiskState& host, OpenFile& file);

// Everything written so far goes to the disk: one flush of each file system the run wrote.
DosStatus FlushWrittenDisks(DiskState& host);

}  // namespace reelpack::posix
