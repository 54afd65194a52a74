#pragma once

// A file's time as a FAT directory entry holds it: DOS's time and date words, in the host's local
// time (TZ) as DOS kept the clock, to the even second, from 1980 to 2107.

#include "dos/Disk.h"
#include "dos/fat/Volume.h"

namespace reelpack::fat {

// The words DOS writes for a time: rounded down to 2 seconds; a time before 1980 is 1 January
// 1980, one after 2107 the last moment the words can hold.
DosTimestamp StampOf(const FileTime& time);

// The time the words stand for. A month or day of 0, which no DOS wrote but damaged entries hold,
// counts as the first, so that a stamp never reads as a time before 1980.
FileTime TimeOf(DosTimestamp stamp);

// The host's clock now, for a file written without a time of its own.
FileTime CurrentTime();

}  // namespace reelpack::fat
