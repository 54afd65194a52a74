#pragma once

// Files read whole through a handle that has since been closed, kept open with their bytes for a
// while. A copy reads a chart to find the files it links, copies those, and then copies the chart
// itself; its second open then costs one stat instead of an open, a stat and a read. A file the
// program changes, or a directory a search begins in, drops what is kept of it.

#include <cerrno>
#include <string>

#include "dos/posix/Descriptor.h"
#include "dos/posix/DiskState.h"

namespace reelpack::posix {

// Takes over a read-only handle being closed. Returns false, and leaves the handle alone, when its
// window does not hold the whole file; the caller closes it then.
bool KeepClosedFile(DiskState& disk, OpenFile& file);

// The kept file of that entry in the directory held as `directory`, ready to be read from its
// start, or false when none is kept or the entry is no longer the file that was kept: another
// inode, or one changed since (its change time moves with every write).
bool TakeKeptFile(DiskState& disk, int directory, const std::string& directoryPath, const std::string& hostName,
                  OpenFile& file);

// Drops what is kept of that entry, or of every entry of the directory when `hostName` is null.
void ForgetKeptFiles(DiskState& disk, const std::string& directoryPath, const std::string* hostName);

// Drops every kept file; true when there was one.
bool ReleaseKeptFiles(DiskState& disk);

// Makes a host call that gives a new descriptor (or -1 with errno), repeated after a signal. A
// run out of descriptors gives up its kept files and tries once more, so that keeping them never
// costs an open that would otherwise have worked.
template <typename Call>
int OpenMakingRoom(DiskState& disk, Call call)
{
    const int descriptor = RetryAfterSignal(call);
    if (descriptor >= 0 || errno != EMFILE || !ReleaseKeptFiles(disk)) return descriptor;
    return RetryAfterSignal(call);
}

}  // namespace reelpack::posix
