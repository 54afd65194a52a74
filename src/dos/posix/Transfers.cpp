// Moving data through open handles, the file position, and the file's time.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "dos/Dos.h"
#include "dos/posix/Handles.h"
#include "dos/posix/HostErrors.h"
#include "dos/posix/HostState.h"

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

DosStatus FailTransfer(DosServices& dos, TransferBlock& block, DosStatus status)
{
    block.done = 0;
    return TakeCriticalErrorOr(dos, status);
}

}  // namespace

DosStatus DosRead(DosServices& dos, TransferBlock& block)
{
    if (block.handle < firstFileHandle) {
        block.done = 0;
        return DosErrorInvalidHandle;
    }
    dos.pendingCriticalError = 0;
    OpenFile* file = FileOfHandle(*dos.host, block.handle);
    if (file == nullptr) return FailTransfer(dos, block, DosErrorInvalidHandle);
    if (!file->canRead) return FailTransfer(dos, block, DosErrorAccessDenied);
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
    if (block.handle < firstFileHandle) {
        block.done = 0;
        return DosErrorInvalidHandle;
    }
    dos.pendingCriticalError = 0;
    OpenFile* file = FileOfHandle(*dos.host, block.handle);
    if (file == nullptr) return FailTransfer(dos, block, DosErrorInvalidHandle);
    if (!file->canWrite) return FailTransfer(dos, block, DosErrorAccessDenied);
    if (block.count == 0) {
        // DOS's write of nothing sets the file's length to the current position.
        const off_t position = lseek(file->descriptor, 0, SEEK_CUR);
        if (position < 0 || ftruncate(file->descriptor, position) != 0) {
            return FailTransfer(dos, block, StatusForHostError(dos, errno, HostActivity::Writing));
        }
        file->writtenSinceTimeKept = true;
        return FinishTransfer(dos, block, 0);
    }
    std::size_t moved = 0;
    while (moved < block.count) {
        const ssize_t result = write(file->descriptor, block.buffer + moved, block.count - moved);
        if (result > 0) {
            moved += static_cast<std::size_t>(result);
        } else if (result == 0 || IsDiskFull(errno)) {
            break;
        } else if (errno != EINTR) {
            return FailTransfer(dos, block, StatusForHostError(dos, errno, HostActivity::Writing));
        }
    }
    file->writtenSinceTimeKept = true;
    return FinishTransfer(dos, block, moved);
}

DosStatus DosSeek(DosServices& dos, std::uint16_t handle, std::uint32_t position)
{
    if (handle < firstFileHandle) return DosErrorInvalidHandle;
    dos.pendingCriticalError = 0;
    OpenFile* file = FileOfHandle(*dos.host, handle);
    if (file == nullptr) return TakeCriticalErrorOr(dos, DosErrorInvalidHandle);
    if (lseek(file->descriptor, static_cast<off_t>(position), SEEK_SET) < 0) {
        return TakeCriticalErrorOr(dos, StatusForHostError(dos, errno, HostActivity::Other));
    }
    return DosOk;
}

DosStatus DosTell(DosServices& dos, std::uint16_t handle, std::uint32_t& position)
{
    if (handle < firstFileHandle) return DosErrorInvalidHandle;
    dos.pendingCriticalError = 0;
    OpenFile* file = FileOfHandle(*dos.host, handle);
    if (file == nullptr) return TakeCriticalErrorOr(dos, DosErrorInvalidHandle);
    const off_t current = lseek(file->descriptor, 0, SEEK_CUR);
    if (current < 0) return TakeCriticalErrorOr(dos, StatusForHostError(dos, errno, HostActivity::Other));
    // A host file can be longer than DOS's 32-bit positions reach; such a position is not
    // answered with a wrong number.
    if (current > static_cast<off_t>(std::numeric_limits<std::uint32_t>::max())) return DosErrorAccessDenied;
    position = static_cast<std::uint32_t>(current);
    return DosOk;
}

DosStatus DosCopyFileTime(DosServices& dos, std::uint16_t source, std::uint16_t target)
{
    // DOS answers this service's errors straight away, without the critical-error handler.
    OpenFile* sourceFile = FileOfHandle(*dos.host, source);
    OpenFile* targetFile = FileOfHandle(*dos.host, target);
    if (sourceFile == nullptr || targetFile == nullptr) return DosErrorInvalidHandle;
    struct stat info {};
    if (fstat(sourceFile->descriptor, &info) != 0) return DirectStatusForHostError(errno, HostActivity::Other);
    const timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    if (futimens(targetFile->descriptor, times) != 0) return DirectStatusForHostError(errno, HostActivity::Other);
    targetFile->keptModificationTime = info.st_mtim;
    targetFile->writtenSinceTimeKept = false;
    return DosOk;
}

}  // namespace reelpack
