// Moving data through open handles, the file position, and the file's time.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "dos/Dos.h"
#include "dos/posix/HandleBuffers.h"
#include "dos/posix/Handles.h"
#include "dos/posix/HostErrors.h"
#include "dos/posix/HostState.h"
#include "dos/posix/WholeFiles.h"

namespace reelpack {

using namespace posix;

namespace {

// DOS moves what it can and reports how much; a read that reaches the end of the file or a
// write that fills the disk is a short transfer, not an error.
DosStatus FinishTransfer(DosServices& dos, TransferBlock& block, std::size_t moved)
{
    block.done = static_cast<std::uint16_t>(moved);
    const DosStatus critical = DosTakeCriticalError(dos);
    if (critical != DosOk) return critical;
    return block.done == block.count ? DosOk : DosErrorShortTransfer;
}

// Held writes that could not all be written out: a full disk is the short transfer DOS gives for
// it, anything else the host's error as a write meets it.
DosStatus StatusForHeldWrites(DosServices& dos, int hostError)
{
    return hostError == ENOSPC ? DosErrorShortTransfer : StatusForHostError(dos, hostError, HostActivity::Writing);
}

DosStatus FailTransfer(DosServices& dos, TransferBlock& block, DosStatus status)
{
    block.done = 0;
    return TakeCriticalErrorOr(dos, status);
}

// The open file a read or write works on; null when the transfer is refused, with its status in
// `status`. Handles 0 to 4 are DOS's own devices and are refused without touching anything.
OpenFile* FileForTransfer(DosServices& dos, TransferBlock& block, bool writing, DosStatus& status)
{
    if (block.handle < firstFileHandle) {
        block.done = 0;
        status = DosErrorInvalidHandle;
        return nullptr;
    }
    dos.pendingCriticalError = 0;
    OpenFile* file = FileOfHandle(*dos.host, block.handle);
    if (file == nullptr) {
        status = FailTransfer(dos, block, DosErrorInvalidHandle);
        return nullptr;
    }
    if (writing ? !file->canWrite : !file->canRead) {
        status = FailTransfer(dos, block, DosErrorAccessDenied);
        return nullptr;
    }
    return file;
}

DosStatus WriteThrough(DosServices& dos, OpenFile& file, TransferBlock& block)
{
    if (file.writeTarget == WriteTarget::ReplaceOnWrite) {
        const DosStatus started = StartReplacement(dos, file);
        if (started != DosOk) return FailTransfer(dos, block, started);
    }
    if (block.count == 0) {
        const int heldError = WriteOutHeld(file);
        if (heldError != 0) return FailTransfer(dos, block, StatusForHeldWrites(dos, heldError));
        // DOS's write of nothing sets the file's length to the current position.
        const off_t position = lseek(file.descriptor, 0, SEEK_CUR);
        if (position < 0 || ftruncate(file.descriptor, position) != 0) {
            return FailTransfer(dos, block, StatusForHostError(dos, errno, HostActivity::Writing));
        }
        file.writtenSinceTimeKept = true;
        return FinishTransfer(dos, block, 0);
    }
    const WriteOutcome outcome = WriteGathered(file, block.buffer, block.count);
    file.writtenSinceTimeKept = true;
    if (outcome.hostError != 0) {
        return FailTransfer(dos, block, StatusForHostError(dos, outcome.hostError, HostActivity::Writing));
    }
    return FinishTransfer(dos, block, outcome.moved);
}

}  // namespace

DosStatus DosRead(DosServices& dos, TransferBlock& block)
{
    RunBeforeServiceHook(dos, "DosRead");
    DosStatus refused = DosOk;
    OpenFile* file = FileForTransfer(dos, block, false, refused);
    if (file == nullptr) return refused;
    if (ReadsAhead(*file)) {
        int hostError = 0;
        const std::ptrdiff_t moved = ReadThroughWindow(*file, block.buffer, block.count, hostError);
        if (moved < 0) return FailTransfer(dos, block, StatusForHostError(dos, hostError, HostActivity::Reading));
        return FinishTransfer(dos, block, static_cast<std::size_t>(moved));
    }
    const int heldError = WriteOutHeld(*file);
    if (heldError != 0) return FailTransfer(dos, block, StatusForHeldWrites(dos, heldError));
    std::size_t moved = 0;
    while (moved < block.count) {
        const ssize_t result = read(file->descriptor, block.buffer + moved, block.count - moved);
        if (result > 0) {
            moved += static_cast<std::size_t>(result);
        } else if (result == 0) {
            break;
        } else if (errno != EINTR) {
            return FailTransfer(dos, block, StatusForHostError(dos, errno, HostActivity::Reading));
        }
    }
    return FinishTransfer(dos, block, moved);
}

DosStatus DosWrite(DosServices& dos, TransferBlock& block)
{
    RunBeforeServiceHook(dos, "DosWrite");
    DosStatus refused = DosOk;
    OpenFile* file = FileForTransfer(dos, block, true, refused);
    if (file == nullptr) return refused;
    const DosStatus status = WriteThrough(dos, *file, block);
    // A replacement that met a failed or short write is abandoned when it is closed, so that the
    // name keeps its old file.
    if (status != DosOk) file->writeFailed = true;
    return status;
}

DosStatus DosSeek(DosServices& dos, std::uint16_t handle, std::uint32_t position)
{
    RunBeforeServiceHook(dos, "DosSeek");
    if (handle < firstFileHandle) return DosErrorInvalidHandle;
    dos.pendingCriticalError = 0;
    OpenFile* file = FileOfHandle(*dos.host, handle);
    if (file == nullptr) return TakeCriticalErrorOr(dos, DosErrorInvalidHandle);
    if (ReadsAhead(*file) && SeekWithinWindow(*file, position)) return DosOk;
    const int heldError = WriteOutHeld(*file);
    if (heldError != 0) return TakeCriticalErrorOr(dos, StatusForHeldWrites(dos, heldError));
    if (lseek(file->descriptor, static_cast<off_t>(position), SEEK_SET) < 0) {
        return TakeCriticalErrorOr(dos, StatusForHostError(dos, errno, HostActivity::Other));
    }
    if (ReadsAhead(*file)) WindowMovedTo(*file, position);
    return DosOk;
}

DosStatus DosTell(DosServices& dos, std::uint16_t handle, std::uint32_t& position)
{
    if (handle < firstFileHandle) return DosErrorInvalidHandle;
    dos.pendingCriticalError = 0;
    OpenFile* file = FileOfHandle(*dos.host, handle);
    if (file == nullptr) return TakeCriticalErrorOr(dos, DosErrorInvalidHandle);
    const int heldError = WriteOutHeld(*file);
    if (heldError != 0) return TakeCriticalErrorOr(dos, StatusForHeldWrites(dos, heldError));
    const off_t current = ReadsAhead(*file) ? static_cast<off_t>(WindowPosition(*file))
                                            : lseek(file->descriptor, 0, SEEK_CUR);
    if (current < 0) return TakeCriticalErrorOr(dos, StatusForHostError(dos, errno, HostActivity::Other));
    // A host file can be longer than DOS's 32-bit positions reach; such a position is not
    // answered with a wrong number.
    if (current > static_cast<off_t>(std::numeric_limits<std::uint32_t>::max())) return DosErrorAccessDenied;
    position = static_cast<std::uint32_t>(current);
    return DosOk;
}

DosStatus DosCopyFileTime(DosServices& dos, std::uint16_t source, std::uint16_t target)
{
    RunBeforeServiceHook(dos, "DosCopyFileTime");
    // DOS answers this service's errors straight away, without the critical-error handler.
    OpenFile* sourceFile = FileOfHandle(*dos.host, source);
    OpenFile* targetFile = FileOfHandle(*dos.host, target);
    if (sourceFile == nullptr || targetFile == nullptr) return DosErrorInvalidHandle;
    // The held writes go out first, or writing them would move the time just set.
    const int heldError = WriteOutHeld(*targetFile);
    if (heldError != 0) return heldError == ENOSPC ? DosErrorShortTransfer : DirectStatusForHostError(heldError, HostActivity::Writing);
    timespec sourceTime{};
    if (sourceFile->timeAtOpen) {
        sourceTime = *sourceFile->timeAtOpen;
    } else {
        struct stat info {};
        if (fstat(sourceFile->descriptor, &info) != 0) return DirectStatusForHostError(errno, HostActivity::Other);
        sourceTime = info.st_mtim;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, sourceTime};
    if (futimens(targetFile->descriptor, times) != 0) return DirectStatusForHostError(errno, HostActivity::Other);
    targetFile->keptModificationTime = sourceTime;
    targetFile->writtenSinceTimeKept = false;
    return DosOk;
}

}  // namespace reelpack
