/*
 * Brings a written file under its real name in one step, the rename of a finished temporary file.
 * StartReplacement copies the old file into a temporary one and moves the handle over to it;
 * FinishWrittenFile, called once the descriptor is closed, renames that file or removes it. A file
 * whose directory refuses the temporary name may be written in place instead, and such writes
 * cannot be taken back. The file systems written to are gathered in the disk state until
 * FlushWrittenDisks syncs them.
 */
#include "dos/posix/WholeFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "dos/posix/Confinement.h"
#include "dos/posix/HostErrors.h"
#include "dos/posix/KeptFiles.h"
#include "dos/posix/TemporaryFiles.h"

namespace reelpack::posix {

namespace {

// O_EXCL makes a name that is already taken fail with EEXIST instead of opening it, which is what
// lets CreateTemporaryFile pass on to the next name. Reading is allowed as well, because the
// descriptor takes the place of the handle's own.
constexpr int temporaryFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
constexpr mode_t permissionBits = 07777;

// Names left by an earlier process of the same number are passed over, but not forever.
constexpr int namesTried = 64;

void ForgetTemporary(OpenFile& file)
{
    if (file.temporarySlot) ForgetTemporaryFile(*file.temporarySlot);
    file.temporarySlot.reset();
    file.temporaryName.clear();
}

// The file is unlinked while its slot is still held. A signal between the two steps merely tries
// to remove a name that is already gone, whereas the other order could leave the file behind.
void RemoveTemporary(OpenFile& file)
{
    unlinkat(file.directory, file.temporaryName.c_str(), 0);
    ForgetTemporary(file);
}

// The whole of `source` into `target`, from the start, leaving both positions where they were.
int CopyWholeFile(int source, int target)
{
    // Explicit offsets keep the descriptors' own positions out of the copy. They also carry over
    // to the second loop: if the kernel copied 1 GiB before it gave up, the buffered copy goes on
    // from there.
    off_t in = 0;
    off_t out = 0;
    for (;;) {
        const ssize_t moved = RetryAfterSignal(
            [&] { return copy_file_range(source, &in, target, &out, std::size_t{1} << 30, 0); });
        if (moved == 0) return 0;
        if (moved > 0) continue;
        // These errors mean that the kernel cannot do this copy, so the buffered loop takes over.
        // Others, such as a full disk, would meet that loop too and are returned.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
        break;
    }
    // A host that cannot copy between these files in the kernel is given the bytes one buffer at
    // a time.
    std::array<std::uint8_t, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = RetryAfterSignal([&] { return pread(source, buffer.data(), buffer.size(), in); });
        if (got < 0) return errno;
        if (got == 0) return 0;
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(got)) {
            const ssize_t put = RetryAfterSignal(
                [&] { return pwrite(target, buffer.data() + written, static_cast<std::size_t>(got) - written, out); });
            if (put < 0) return errno;
            // A write that moves nothing and reports no error would repeat forever, so it counts
            // as a full disk.
            if (put == 0) return ENOSPC;
            written += static_cast<std::size_t>(put);
            out += put;
        }
        in += got;
    }
}

// One directory descriptor for each device is enough, as syncfs flushes the whole file system it
// lies on.
void NoteDiskWritten(DiskState& host, const OpenFile& file)
{
    for (const auto& [device, descriptor] : host.writtenDisks) {
        if (device == file.device) return;
    }
    // The directory is held as a path descriptor, which cannot be flushed; the flush needs one
    // opened for reading.
    Descriptor kept(RetryAfterSignal([&] { return openat(file.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (kept.IsOpen()) host.writtenDisks.emplace_back(file.device, std::move(kept));
}

}  // namespace

// Only a name already taken leads to another attempt, each with a new sequence number; other
// errors end the search at once. `descriptor` is set on success alone, and on failure neither a
// file nor a slot is left.
int CreateTemporaryFile(DiskState& host, OpenFile& file, const struct stat* existing, int& descriptor)
{
    for (int attempt = 0; attempt < namesTried; ++attempt) {
        std::string name = TemporaryNameFor(host.processId, ++host.temporarySequence);
        // Remembered before it exists, so that no moment passes in which a signal would leave it.
        const std::optional<std::size_t> slot = RememberTemporaryFile(file.directory, name);
        if (!slot) return EMFILE;
        const int created = OpenMakingRoom(host,
                                           [&] { return openat(file.directory, name.c_str(), temporaryFlags, 0666); });
        if (created < 0) {
            // Saved before the next call can change errno.
            const int hostError = errno;
            ForgetTemporaryFile(*slot);
            if (hostError == EEXIST) continue;
            return hostError;
        }
        host.directories.HiddenChange(file.directoryPath);
        // The name and slot go into `file` before the owner and permissions are set, since
        // RemoveTemporary needs both if that fails.
        file.temporaryName = std::move(name);
        file.temporarySlot = slot;
        // A replaced file keeps its permission bits and its owner. Where the owner cannot be kept,
        // the replacement is refused like a directory that takes no new name.
        if (existing != nullptr && (fchmod(created, existing->st_mode & permissionBits) != 0 ||
                                    fchown(created, existing->st_uid, existing->st_gid) != 0)) {
            const int hostError = errno;
            close(created);
            RemoveTemporary(file);
            return hostError;
        }
        descriptor = created;
        return 0;
    }
    return EEXIST;
}

// With a second link, writing in place would change the file under its other name as well. So
// EACCES allows it for a link count of 1 but not for 2, and EEXIST allows it for neither.
bool MayWriteInPlace(int hostError, const struct stat& existing)
{
    const bool refusedName = hostError == EACCES || hostError == EPERM || hostError == ENOSPC || hostError == EDQUOT;
    return refusedName && existing.st_nlink == 1;
}

DosStatus StartReplacement(DiskState& host, OpenFile& file)
{
    struct stat original {};
    if (fstat(file.descriptor, &original) != 0) return StatusForHostError(errno, HostActivity::Writing);
    int temporary = -1;
    const int refused = CreateTemporaryFile(host, file, &original, temporary);
    if (refused != 0) {
        if (MayWriteInPlace(refused, original)) {
            // The handle keeps its descriptor, and its writes go straight into the existing file.
            file.writeTarget = WriteTarget::InPlace;
            return DosOk;
        }
        return IsDiskFull(refused) ? DosErrorShortTransfer : StatusForHostError(refused, HostActivity::Writing);
    }
    const off_t position = lseek(file.descriptor, 0, SEEK_CUR);
    int hostError = position < 0 ? errno : CopyWholeFile(file.descriptor, temporary);
    if (hostError == 0 && lseek(temporary, position, SEEK_SET) < 0) hostError = errno;
    if (hostError != 0) {
        // Replacing needs room for both copies; where there is none the old file is kept whole.
        close(temporary);
        RemoveTemporary(file);
        return IsDiskFull(hostError) ? DosErrorShortTransfer : StatusForHostError(hostError, HostActivity::Writing);
    }
    // The old descriptor is given up only now that the copy is complete and stands at the same
    // position. A failure before this point leaves the handle on the old file.
    close(file.descriptor);
    file.descriptor = temporary;
    file.writeTarget = WriteTarget::Replacement;
    return DosOk;
}

// Runs after the close because a close can still report a lost write, and the rename must not
// happen then. A write that failed earlier removes the replacement without an error here; the
// status of that write has already told the caller.
DosStatus FinishWrittenFile(DiskState& host, OpenFile& file, int closeError)
{
    DosStatus status = DosOk;
    if (file.writeTarget == WriteTarget::Replacement) {
        if (file.writeFailed || closeError != 0) {
            RemoveTemporary(file);
        } else {
            const int renamed = RetryAfterSignal([&] {
                return renameat(file.directory, file.temporaryName.c_str(), file.directory, file.hostName.c_str());
            });
            if (renamed != 0) {
                status = StatusForDiskError(host, errno, HostActivity::Writing);
                RemoveTemporary(file);
            } else {
                if (file.nameIsNew) {
                    host.directories.Created(file.directoryPath, file.dosName, file.hostName);
                } else {
                    host.directories.EntryChanged(file.directoryPath, file.dosName);
                }
                // Forgotten only after the rename, when the temporary name no longer exists and a
                // signal handler finds nothing to remove.
                ForgetTemporary(file);
                NoteDiskWritten(host, file);
            }
        }
    } else if (file.writeTarget == WriteTarget::InPlace) {
        // Done even after a failed write or close, as part of the data may already be in the file.
        host.directories.EntryChanged(file.directoryPath, file.dosName);
        NoteDiskWritten(host, file);
    }
    if (closeError != 0 && status == DosOk) status = StatusForHostError(closeError, HostActivity::Writing);
    return status;
}

// Unlike FinishWrittenFile, this closes the descriptor itself. Setting it to -1 keeps a second
// call from closing a number that has since been given to another file.
void AbandonWrittenFile(DiskState& host, OpenFile& file)
{
    if (file.descriptor >= 0) close(file.descriptor);
    file.descriptor = -1;
    if (file.writeTarget == WriteTarget::Replacement) RemoveTemporary(file);
    if (file.writeTarget == WriteTarget::InPlace) host.directories.EntryChanged(file.directoryPath, file.dosName);
}

DosStatus FlushWrittenDisks(DiskState& host)
{
    DosStatus status = DosOk;
    for (auto& [device, directory] : host.writtenDisks) {
        // An error does not stop the loop: the remaining file systems are still flushed, and the
        // first error is the one returned.
        if (syncfs(directory.Get()) != 0 && status == DosOk) {
            status = StatusForHostError(errno, HostActivity::Writing);
        }
    }
    host.writtenDisks.clear();
    return status;
}

}  // namespace reelpack::posix
