#include "dos/posix/HandleBuffers.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace reelpack::posix {

namespace {

// Large enough that a chart or a linked file of the usual sizes comes in one host call, small
// enough that the fifteen handles DOS allows stay well inside the memory the program may take.
constexpr std::size_t windowCapacity = 64 * 1024;
constexpr std::size_t heldCapacity = 64 * 1024;

// Writes larger than this gain nothing from being gathered and go straight out.
constexpr std::size_t largestHeldWrite = 8 * 1024;

// The program copies in blocks of this size, and a whole block is always followed by another
// write (the next block, or the short or empty write that ends the copy); so a first write of a
// whole block may begin a run, while any other first write, as a lone write is, goes straight out.
constexpr std::size_t copyBlock = 1024;

// Writes are held only while the disk could take far more than they amount to, so that a disk
// that fills up meets a write that goes straight out and gives DOS's short transfer exactly.
constexpr std::uint64_t roomBeyondHeld = 4 * 1024 * 1024;

// One host read, repeated when a signal interrupts it.
ssize_t ReadOnce(int descriptor, std::uint8_t* target, std::size_t count)
{
    for (;;) {
        const ssize_t result = read(descriptor, target, count);
        if (result >= 0 || errno != EINTR) return result;
    }
}

// Writes are held only where the disk has ample room for them: the room is asked of the host when
// a run of writes begins, so another program filling the disk meanwhile is met within the margin.
bool RoomToHold(const OpenFile& file)
{
    struct statvfs disk {};
    if (fstatvfs(file.descriptor, &disk) != 0 || (disk.f_flag & ST_RDONLY) != 0) return false;
    const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    return free >= heldCapacity + roomBeyondHeld;
}

// DOS's positions are 32 bits, so no DOS file holds more bytes than this.
constexpr std::uint64_t largestDosFile = 0xFFFF'FFFFu;

// How many bytes a read from `hostPosition` may still ask the host for. Reads end at the size the
// file had when it was opened, so a file that another program appends to, or one whose reads
// never end (a device reached through a link, a file of /proc), is read as it stood; a file that
// DOS cannot hold is a read fault past DOS's largest size. -1 with `hostError` set for the fault.
std::ptrdiff_t ReadAllowed(const OpenFile& file, std::uint64_t hostPosition, int& hostError)
{
    const auto size = static_cast<std::uint64_t>(file.infoAtOpen.st_size > 0 ? file.infoAtOpen.st_size : 0);
    const std::uint64_t end = std::min(size, largestDosFile);
    if (hostPosition >= end) {
        if (size > largestDosFile) {
            hostError = EIO;
            return -1;
        }
        return 0;
    }
    return static_cast<std::ptrdiff_t>(
        std::min<std::uint64_t>(end - hostPosition, std::numeric_limits<std::ptrdiff_t>::max()));
}

// Writes the bytes out in as few host calls as the host allows. Returns the bytes written; a
// short count with `hostError` 0 means the disk is full.
std::size_t WriteAll(int descriptor, const std::uint8_t* source, std::size_t count, int& hostError,
                     int* stoppedBy = nullptr)
{
    hostError = 0;
    std::size_t written = 0;
    while (written < count) {
        const ssize_t result = write(descriptor, source + written, count - written);
        if (result > 0) {
            written += static_cast<std::size_t>(result);
        } else if (result == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            if (stoppedBy != nullptr) *stoppedBy = result == 0 ? ENOSPC : errno;
            break;
        } else if (errno != EINTR) {
            hostError = errno;
            break;
        }
    }
    return written;
}

void Hold(OpenFile& file, const std::uint8_t* source, std::size_t count)
{
    HeldWrites& held = file.held;
    if (!held.bytes) held.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(heldCapacity);
    std::memcpy(held.bytes.get() + held.length, source, count);
    held.length += count;
}

}  // namespace

bool ReadsAhead(const OpenFile& file) { return file.canRead && !file.canWrite; }

std::ptrdiff_t ReadThroughWindow(OpenFile& file, std::uint8_t* target, std::size_t count, int& hostError)
{
    ReadWindow& window = file.window;
    std::size_t moved = 0;
    while (moved < count) {
        if (window.cursor < window.length) {
            const std::size_t part = std::min(window.length - window.cursor, count - moved);
            std::memcpy(target + moved, window.bytes.get() + window.cursor, part);
            window.cursor += part;
            moved += part;
            continue;
        }
        // The window ran out within this read, and when it was filled the file ended there: the
        // read ends there too, without asking the host once more. A later read asks again.
        if (moved > 0 && window.endSeen) break;
        const std::size_t wanted = count - moved;
        const std::ptrdiff_t left = ReadAllowed(file, window.start + window.length, hostError);
        if (left < 0) return -1;
        if (left == 0) break;
        const auto allowed = static_cast<std::size_t>(left);
        if (window.endSeen && window.start == 0) {
            // The window holds the whole file and stays, for a later read from the start; what
            // lies past it is asked for straight into the caller's bytes.
            const ssize_t result = ReadOnce(file.descriptor, target + moved, std::min(wanted, allowed));
            if (result < 0) {
                hostError = errno;
                return -1;
            }
            if (result == 0) break;
            window.start = window.length + static_cast<std::uint64_t>(result);
            window.length = 0;
            window.cursor = 0;
            window.endSeen = false;
            moved += static_cast<std::size_t>(result);
            continue;
        }
        window.start += window.length;
        window.length = 0;
        window.cursor = 0;
        if (wanted >= windowCapacity) {
            // A read as large as the window gains nothing from it.
            const ssize_t result = ReadOnce(file.descriptor, target + moved, std::min(wanted, allowed));
            if (result < 0) {
                hostError = errno;
                return -1;
            }
            window.endSeen = false;
            if (result == 0) break;
            window.start += static_cast<std::uint64_t>(result);
            moved += static_cast<std::size_t>(result);
            continue;
        }
        if (!window.bytes) window.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(windowCapacity);
        const ssize_t result = ReadOnce(file.descriptor, window.bytes.get(), std::min(windowCapacity, allowed));
        if (result < 0) {
            hostError = errno;
            return -1;
        }
        window.endSeen = static_cast<std::size_t>(result) < windowCapacity;
        if (result == 0) break;
        window.length = static_cast<std::size_t>(result);
    }
    return static_cast<std::ptrdiff_t>(moved);
}

bool SeekWithinWindow(OpenFile& file, std::uint64_t position)
{
    ReadWindow& window = file.window;
    if (position < window.start || position - window.start > window.length) return false;
    window.cursor = static_cast<std::size_t>(position - window.start);
    return true;
}

void WindowMovedTo(OpenFile& file, std::uint64_t position)
{
    file.window.start = position;
    file.window.length = 0;
    file.window.cursor = 0;
    file.window.endSeen = false;
}

std::uint64_t WindowPosition(const OpenFile& file) { return file.window.start + file.window.cursor; }

int WriteOutHeld(OpenFile& file)
{
    HeldWrites& held = file.held;
    held.lastCount = 0;
    if (held.length == 0) return 0;
    int hostError = 0;
    const std::size_t written = WriteAll(file.descriptor, held.bytes.get(), held.length, hostError);
    const bool complete = written == held.length;
    held.length = 0;
    if (hostError == 0 && complete) return 0;
    file.writeFailed = true;
    return hostError != 0 ? hostError : ENOSPC;
}

WriteOutcome WriteGathered(OpenFile& file, const std::uint8_t* source, std::size_t count)
{
    HeldWrites& held = file.held;
    const bool continuesRun = (count == held.lastCount || (held.lastCount == 0 && count == copyBlock)) &&
                              count <= largestHeldWrite;
    if (!continuesRun && held.length > 0 && held.length + count <= heldCapacity) {
        // The write that ends a run goes out together with what was held, before it returns.
        const std::size_t before = held.length;
        Hold(file, source, count);
        const std::size_t total = held.length;
        held.length = 0;
        held.lastCount = 0;
        WriteOutcome outcome;
        const std::size_t written = WriteAll(file.descriptor, held.bytes.get(), total, outcome.hostError);
        outcome.moved = outcome.hostError == 0 && written > before ? written - before : 0;
        return outcome;
    }
    if (held.length > 0 && (!continuesRun || held.length + count > heldCapacity)) {
        // A full run, or one that this write cannot join: what was held goes out first, and
        // when it does not all reach the disk this write fails with it.
        const int hostError = WriteOutHeld(file);
        if (hostError != 0) return {0, hostError == ENOSPC ? 0 : hostError};
    }
    if (continuesRun && (held.length > 0 || RoomToHold(file))) {
        Hold(file, source, count);
        held.lastCount = count;
        return {count, 0};
    }
    WriteOutcome outcome;
    outcome.moved = WriteAll(file.descriptor, source, count, outcome.hostError, &outcome.stoppedBy);
    if (outcome.hostError != 0) outcome.moved = 0;
    // Only a write that went out whole can begin a run; after a failure every write goes
    // straight out, so that each one meets the host's answer itself.
    held.lastCount = outcome.hostError == 0 && outcome.moved == count ? count : 0;
    return outcome;
}

}  // namespace reelpack::posix
