/*
 * Keeps read-only files open with their bytes after their handles close, so that a later open of
 * the same entry is answered from memory. KeepClosedFile moves a handle's state and descriptor
 * into disk.keptFiles, and TakeKeptFile moves them back out once a stat shows the entry unchanged.
 * Entries dropped instead return their window buffer to disk.buffers.
 */
#include "dos/posix/KeptFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace reelpack::posix {

namespace {

// A chart and the six files it links, with room to spare; each keeps a descriptor and a window.
constexpr std::size_t filesKept = 16;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Closes a kept file (its descriptor goes with it) and gives its buffer back for the next handle.
// Returns the kept file after it.
std::deque<KeptFile>::iterator Drop(DiskState& disk, std::deque<KeptFile>::iterator kept)
{
    disk.buffers.Give(std::move(kept->file.window.bytes));
    return disk.keptFiles.erase(kept);
}

}  // namespace

bool KeepClosedFile(DiskState& disk, OpenFile& file)
{
    const ReadWindow& window = file.window;
    // Start 0 with the end seen means the window holds the whole file; one that exactly fills the
    // window has not shown its end and is refused.
    if (file.canWrite || window.start != 0 || !window.endSeen || !window.bytes) return false;
    // New entries go to the back, so the front is the file closed longest ago.
    if (disk.keptFiles.size() == filesKept) Drop(disk, disk.keptFiles.begin());
    KeptFile kept;
    kept.descriptor = Descriptor(file.descriptor);
    // The descriptor has one owner from here on; a number left behind could be closed twice.
    file.descriptor = -1;
    kept.file = std::move(file);
    disk.keptFiles.push_back(std::move(kept));
    return true;
}

bool TakeKeptFile(DiskState& disk, int directory, const std::string& directoryPath, const std::string& hostName,
                  OpenFile& file)
{
    const auto found = std::find_if(disk.keptFiles.begin(), disk.keptFiles.end(), [&](const KeptFile& kept) {
        return kept.file.hostName == hostName && kept.file.directoryPath == directoryPath;
    });
    if (found == disk.keptFiles.end()) return false;
    const struct stat& then = found->file.infoAtOpen;
    struct stat now {};
    const bool same = fstatat(directory, hostName.c_str(), &now, 0) == 0 && now.st_ino == then.st_ino &&
                      now.st_dev == then.st_dev && now.st_size == then.st_size && SameTime(now.st_mtim, then.st_mtim) &&
                      SameTime(now.st_ctim, then.st_ctim);
    if (!same) {
        Drop(disk, found);
        return false;
    }
    file = std::move(found->file);
    file.descriptor = found->descriptor.Release();
    // The host's position still stands at the window's end, so rewinding the cursor is enough to
    // read from the start again.
    file.window.cursor = 0;
    disk.keptFiles.erase(found);
    return true;
}

void ForgetKeptFiles(DiskState& disk, const std::string& directoryPath, const std::string* hostName)
{
    // The loop goes on after a match, since a file open on two handles can be kept twice.
    for (auto kept = disk.keptFiles.begin(); kept != disk.keptFiles.end();) {
        const bool named = kept->file.directoryPath == directoryPath &&
                           (hostName == nullptr || kept->file.hostName == *hostName);
        if (!named) {
            ++kept;
            continue;
        }
        disk.buffers.Give(std::move(kept->file.window.bytes));
        kept = disk.keptFiles.erase(kept);
    }
}

bool ReleaseKeptFiles(DiskState& disk)
{
    if (disk.keptFiles.empty()) return false;
    for (auto kept = disk.keptFiles.begin(); kept != disk.keptFiles.end();) kept = Drop(disk, kept);
    return true;
}

}  // namespace reelpack::posix
