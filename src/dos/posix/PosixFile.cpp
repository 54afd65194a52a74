#include "dos/posix/PosixFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "dos/posix/HandleBuffers.h"
#include "dos/posix/HostErrors.h"
#include "dos/posix/WholeFiles.h"

namespace reelpack::posix {

namespace {

// Held writes that could not all be written out: a full disk is the short transfer DOS gives for
// it, anything else the host's error as a write meets it.
DosStatus StatusForHeldWrites(int hostError)
{
    return hostError == ENOSPC ? DosErrorShortTransfer : StatusForHostError(hostError, HostActivity::Writing);
}

}  // namespace

PosixFile::PosixFile(DiskState& disk, OpenFile&& file) : disk_(disk), file_(std::move(file)) {}

PosixFile::~PosixFile()
{
    if (file_.descriptor >= 0) AbandonWrittenFile(disk_, file_);
}

DosStatus PosixFile::StartWriting()
{
    if (file_.writeTarget != WriteTarget::ReplaceOnWrite) return DosOk;
    return StartReplacement(disk_, file_);
}

DosStatus PosixFile::Read(std::span<std::uint8_t> bytes, std::size_t& done)
{
    done = 0;
    if (ReadsAhead(file_)) {
        int hostError = 0;
        const std::ptrdiff_t moved = ReadThroughWindow(file_, bytes.data(), bytes.size(), hostError);
        if (moved < 0) return StatusForHostError(hostError, HostActivity::Reading);
        done = static_cast<std::size_t>(moved);
        return DosOk;
    }
    const int heldError = WriteOutHeld(file_);
    if (heldError != 0) return StatusForHeldWrites(heldError);
    while (done < bytes.size()) {
        const ssize_t result = read(file_.descriptor, bytes.data() + done, bytes.size() - done);
        if (result > 0) {
            done += static_cast<std::size_t>(result);
        } else if (result == 0) {
            break;
        } else if (errno != EINTR) {
            const int hostError = errno;
            done = 0;
            return StatusForHostError(hostError, HostActivity::Reading);
        }
    }
    return DosOk;
}

DosStatus PosixFile::Write(std::span<const std::uint8_t> bytes, std::size_t& done)
{
    done = 0;
    const DosStatus started = StartWriting();
    // Replacing needs room for the whole old file first; a disk without it takes nothing.
    if (started == DosErrorShortTransfer) return DosOk;
    if (started != DosOk) return started;
    const WriteOutcome outcome = WriteGathered(file_, bytes.data(), bytes.size());
    if (outcome.hostError != 0) return StatusForHostError(outcome.hostError, HostActivity::Writing);
    done = outcome.moved;
    const bool outOfRoom = outcome.stoppedBy == ENOSPC || outcome.stoppedBy == EDQUOT;
    if (done < bytes.size() && outOfRoom && MayCommitEarly(file_) && CommitEarly(disk_, file_) == DosOk) {
        const WriteOutcome rest = WriteGathered(file_, bytes.data() + done, bytes.size() - done);
        if (rest.hostError != 0) return StatusForHostError(rest.hostError, HostActivity::Writing);
        done += rest.moved;
    }
    return DosOk;
}

DosStatus PosixFile::EndHere()
{
    DosStatus status = StartWriting();
    if (status != DosOk) return status;
    const int heldError = WriteOutHeld(file_);
    if (heldError != 0) return StatusForHeldWrites(heldError);
    const off_t position = lseek(file_.descriptor, 0, SEEK_CUR);
    if (position < 0 || ftruncate(file_.descriptor, position) != 0) {
        return StatusForHostError(errno, HostActivity::Writing);
    }
    return DosOk;
}

DosStatus PosixFile::Seek(std::uint32_t position)
{
    if (ReadsAhead(file_) && SeekWithinWindow(file_, position)) return DosOk;
    const int heldError = WriteOutHeld(file_);
    if (heldError != 0) return StatusForHeldWrites(heldError);
    if (lseek(file_.descriptor, static_cast<off_t>(position), SEEK_SET) < 0) {
        return StatusForHostError(errno, HostActivity::Other);
    }
    if (ReadsAhead(file_)) WindowMovedTo(file_, position);
    return DosOk;
}

DosStatus PosixFile::Tell(std::uint32_t& position)
{
    const int heldError = WriteOutHeld(file_);
    if (heldError != 0) return StatusForHeldWrites(heldError);
    const off_t current = ReadsAhead(file_) ? static_cast<off_t>(WindowPosition(file_))
                                            : lseek(file_.descriptor, 0, SEEK_CUR);
    if (current < 0) return StatusForHostError(errno, HostActivity::Other);
    // A host file can be longer than DOS's 32-bit positions reach; such a position is not
    // answered with a wrong number.
    if (current > static_cast<off_t>(std::numeric_limits<std::uint32_t>::max())) return DosErrorAccessDenied;
    position = static_cast<std::uint32_t>(current);
    return DosOk;
}

DosStatus PosixFile::GetTime(FileTime& time)
{
    // DOS answers a file's time from what it read when the file was opened; nothing written
    // through a handle that cannot write changes it.
    timespec stamp{};
    if (file_.timeAtOpen) {
        stamp = *file_.timeAtOpen;
    } else {
        struct stat info {};
        if (fstat(file_.descriptor, &info) != 0) return StatusForHostError(errno, HostActivity::Other);
        stamp = info.st_mtim;
    }
    time.seconds = stamp.tv_sec;
    time.nanoseconds = static_cast<std::uint32_t>(stamp.tv_nsec);
    return DosOk;
}

DosStatus PosixFile::SetTime(const FileTime& time)
{
    // The held writes go out first, or writing them would move the time just set.
    const int heldError = WriteOutHeld(file_);
    if (heldError != 0) return StatusForHeldWrites(heldError);
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(time.seconds), static_cast<long>(time.nanoseconds)}};
    if (futimens(file_.descriptor, times) != 0) return StatusForHostError(errno, HostActivity::Other);
    return DosOk;
}

std::optional<std::uint32_t> PosixFile::HostPermissions() const
{
    if (file_.canWrite) return std::nullopt;
    return static_cast<std::uint32_t>(file_.infoAtOpen.st_mode & 07777);
}

void PosixFile::LimitAccessTo(std::optional<std::uint32_t> sourcePermissions)
{
    if (file_.canWrite && sourcePermissions) file_.sourcePermissions = static_cast<mode_t>(*sourcePermissions);
}

std::optional<FileStamp> PosixFile::Stamp() const
{
    // Stamps are compared only with stamps, so they have a space of their own.
    static constexpr char versions = 0;
    const struct stat& info = file_.infoAtOpen;
    if (info.st_ino == 0 && info.st_dev == 0) return std::nullopt;
    FileStamp stamp;
    stamp.id = DiskObjectId{&versions, static_cast<std::uint64_t>(info.st_dev),
                            static_cast<std::uint64_t>(info.st_ino)};
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.time = FileTime{info.st_mtim.tv_sec, static_cast<std::uint32_t>(info.st_mtim.tv_nsec)};
    return stamp;
}

DosStatus PosixFile::Close(CloseAction action)
{
    DosStatus status = DosOk;
    const int heldError = WriteOutHeld(file_);
    if (heldError != 0) status = StatusForHeldWrites(heldError);
    if (action == CloseAction::Abandon) file_.writeFailed = true;
    if (file_.canWrite) {
        const DosStatus finished = FinishWrittenFile(disk_, file_);
        return status != DosOk ? status : finished;
    }
    // The descriptor is gone after close whatever it answers.
    const int closeError = close(file_.descriptor) == 0 ? 0 : errno;
    file_.descriptor = -1;
    return closeError == 0 ? DosOk : StatusForHostError(closeError, HostActivity::Other);
}

}  // namespace reelpack::posix
