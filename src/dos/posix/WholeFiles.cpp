#include "dos/posix/WholeFiles.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dos/posix/Confinement.h"
#include "dos/posix/HostErrors.h"
#include "dos/posix/TemporaryFiles.h"

namespace reelpack::posix {

namespace {

constexpr int temporaryFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
constexpr int unnamedFlags = O_TMPFILE | O_RDWR | O_CLOEXEC;
constexpr mode_t permissionBits = 07777;

// Names left by an earlier process of the same number are passed over, but not forever.
constexpr int namesTried = 64;

void ForgetTemporary(OpenFile& file)
{
    if (file.temporarySlot) ForgetTemporaryFile(*file.temporarySlot);
    file.temporarySlot.reset();
    file.temporaryName.clear();
}

void RemoveTemporary(OpenFile& file)
{
    if (!file.temporaryName.empty()) unlinkat(file.directory, file.temporaryName.c_str(), 0);
    ForgetTemporary(file);
}

// The answers of a host or file system that has no unnamed files at all.
bool OffersNoUnnamedFiles(int hostError)
{
    return hostError == EOPNOTSUPP || hostError == EISDIR || hostError == EINVAL || hostError == ENOSYS;
}

bool MayTryUnnamed(const DiskState& host, dev_t device)
{
    if (host.unnamedFiles == UnnamedFiles::Never) return false;
    for (const dev_t refused : host.withoutUnnamedFiles) {
        if (refused == device) return false;
    }
    return true;
}

// Gives the unnamed file open as `descriptor` the name `name` in `directory`. Returns 0 or the
// host's error (EEXIST when the name is taken).
int LinkUnnamed(DiskState& host, int descriptor, int directory, const char* name)
{
    if (!host.linksThroughProc) {
        if (linkat(descriptor, "", directory, name, AT_EMPTY_PATH) == 0) return 0;
        // A process without the capability to link a descriptor by itself is told the file is
        // not there; the link through /proc needs none.
        if (errno != ENOENT && errno != EPERM) return errno;
    }
    std::array<char, 32> path{};
    std::snprintf(path.data(), path.size(), "/proc/self/fd/%d", descriptor);
    if (linkat(AT_FDCWD, path.data(), directory, name, AT_SYMLINK_FOLLOW) != 0) return errno;
    host.linksThroughProc = true;
    return 0;
}

// Links an unnamed file under a temporary name of its own, remembered for removal on a signal
// from before the link exists. Returns 0 or the host's error.
int LinkUnderTemporaryName(DiskState& host, OpenFile& file)
{
    for (int attempt = 0; attempt < namesTried; ++attempt) {
        std::string name = TemporaryNameFor(host.processId, ++host.temporarySequence);
        const std::optional<std::size_t> slot = RememberTemporaryFile(file.directory, name);
        if (!slot) return EMFILE;
        const int linked = LinkUnnamed(host, file.descriptor, file.directory, name.c_str());
        if (linked != 0) {
            ForgetTemporaryFile(*slot);
            if (linked == EEXIST) continue;
            return linked;
        }
        file.temporaryName = std::move(name);
        file.temporarySlot = slot;
        return 0;
    }
    return EEXIST;
}

// The extended attributes of the entry `hostName` of `directory`, ACLs among them, given to the
// file open as `target`. Attributes the file system or the process may not set are left out: the
// data matters more than they do.
void CopyExtendedAttributes(int directory, const std::string& hostName, int target)
{
    const std::string path = "/proc/self/fd/" + std::to_string(directory) + "/" + hostName;
    ssize_t size = llistxattr(path.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(size));
    size = llistxattr(path.c_str(), names.data(), names.size());
    if (size <= 0) return;
    std::vector<char> value;
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        const ssize_t length = lgetxattr(path.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        value.resize(static_cast<std::size_t>(length));
        const ssize_t got = lgetxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) fsetxattr(target, name, value.data(), static_cast<std::size_t>(got), 0);
    }
}

// A replaced file keeps its owner, its extended attributes and (at commit) its permission bits.
// Where the owner cannot be kept, the replacement is refused like a directory that takes no new
// name.
int TakeOverOwnership(OpenFile& file, int descriptor, const struct stat* existing)
{
    if (existing == nullptr) return 0;
    file.replacedMode = existing->st_mode & permissionBits;
    file.replacedLinks = static_cast<std::uint64_t>(existing->st_nlink);
    if (fchown(descriptor, existing->st_uid, existing->st_gid) != 0) return errno;
    CopyExtendedAttributes(file.directory, file.hostName, descriptor);
    return 0;
}

// The permission bits a file is committed with: never more open than the file it is a copy of,
// whose read and write bits count with the owner's added (so that a read-only source gives an
// ordinary copy); a replacement keeps its old bits so narrowed, a new file takes them through the
// creation mask.
mode_t CommittedMode(const DiskState& host, const OpenFile& file)
{
    const std::optional<mode_t> widened = file.sourcePermissions
                                              ? std::optional<mode_t>((*file.sourcePermissions | 0600) & 0666)
                                              : std::nullopt;
    if (file.replacedMode) return widened ? *file.replacedMode & *widened : *file.replacedMode;
    return (widened ? *widened : 0666) & ~host.creationMask;
}

// Renames the file's temporary name over its own name. Returns 0 or the host's error.
int RenameOverName(DiskState& host, const OpenFile& file)
{
    host.directories.HiddenChange(file.directoryPath);
    const int renamed = RetryAfterSignal(
        [&] { return renameat(file.directory, file.temporaryName.c_str(), file.directory, file.hostName.c_str()); });
    return renamed == 0 ? 0 : errno;
}

// Gives the file being committed its permission bits, where they are not the ones it has.
int ApplyCommittedMode(const DiskState& host, const OpenFile& file)
{
    const mode_t mode = CommittedMode(host, file);
    // A replacement's bits are set even when equal: copying an ACL may have moved them.
    if (!file.replacedMode && mode == file.createdMode) return 0;
    return fchmod(file.descriptor, mode) == 0 ? 0 : errno;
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

int CreateTemporaryFile(DiskState& host, OpenFile& file, const struct stat* existing, int& descriptor)
{
    if (MayTryUnnamed(host, file.device)) {
        const int created = RetryAfterSignal([&] { return openat(file.directory, ".", unnamedFlags, 0666); });
        if (created >= 0) {
            const int refused = TakeOverOwnership(file, created, existing);
            if (refused != 0) {
                close(created);
                return refused;
            }
            file.temporaryForm = TemporaryForm::Unnamed;
            file.createdMode = 0666 & ~host.creationMask;
            descriptor = created;
            return 0;
        }
        // Any other refusal is met again under a temporary name, which answers it as DOS would
        // (a directory removed meanwhile refuses an unnamed file with EPERM, a name with ENOENT).
        if (OffersNoUnnamedFiles(errno)) host.withoutUnnamedFiles.push_back(file.device);
    }
    for (int attempt = 0; attempt < namesTried; ++attempt) {
        std::string name = TemporaryNameFor(host.processId, ++host.temporarySequence);
        // Remembered before it exists, so that no moment passes in which a signal would leave it.
        const std::optional<std::size_t> slot = RememberTemporaryFile(file.directory, name);
        if (!slot) return EMFILE;
        // Readable by its owner alone while it has a name that others can open; its own bits come
        // at commit.
        const int created = RetryAfterSignal(
            [&] { return openat(file.directory, name.c_str(), temporaryFlags, 0600); });
        if (created < 0) {
            const int hostError = errno;
            ForgetTemporaryFile(*slot);
            if (hostError == EEXIST) continue;
            return hostError;
        }
        host.directories.HiddenChange(file.directoryPath);
        file.temporaryName = std::move(name);
        file.temporarySlot = slot;
        file.temporaryForm = TemporaryForm::Named;
        file.createdMode = 0600;
        const int refused = TakeOverOwnership(file, created, existing);
        if (refused != 0) {
            close(created);
            RemoveTemporary(file);
            return refused;
        }
        descriptor = created;
        return 0;
    }
    return EEXIST;
}

bool ChangedSinceOpened(const OpenFile& file, const struct stat& now)
{
    const struct stat& then = file.infoAtOpen;
    return now.st_dev != then.st_dev || now.st_ino != then.st_ino || now.st_size != then.st_size ||
           now.st_mtim.tv_sec != then.st_mtim.tv_sec || now.st_mtim.tv_nsec != then.st_mtim.tv_nsec;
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
    // Another program wrote the file since it was opened: what is written now would go over its
    // bytes, not over the file that was read.
    if (ChangedSinceOpened(file, original)) return CriticalStatus(CriticalReadFault);
    int temporary = -1;
    const int refused = CreateTemporaryFile(host, file, &original, temporary);
    if (refused != 0) {
        if (MayWriteInPlace(refused, original)) {
            file.writeTarget = WriteTarget::InPlace;
            file.replacedMode = original.st_mode & permissionBits;
            return DosOk;
        }
        return IsDiskFull(refused) ? DosErrorShortTransfer : StatusForHostError(refused, HostActivity::Writing);
    }
    const off_t position = lseek(file.descriptor, 0, SEEK_CUR);
    int hostError = position < 0 ? errno : CopyWholeFile(file.descriptor, temporary);
    if (hostError == 0 && lseek(temporary, position, SEEK_SET) < 0) hostError = errno;
    if (hostError != 0) {
        close(temporary);
        RemoveTemporary(file);
        file.temporaryForm = TemporaryForm::None;
        // Replacing needs room for both copies; where there is none, the file is written where it
        // stands, as DOS wrote it, so that every write that fitted on DOS fits. One with other
        // links would change those too: it keeps its old bytes and the write is short.
        if ((hostError == ENOSPC || hostError == EDQUOT) && original.st_nlink == 1) {
            file.writeTarget = WriteTarget::InPlace;
            return DosOk;
        }
        return IsDiskFull(hostError) ? DosErrorShortTransfer : StatusForHostError(hostError, HostActivity::Writing);
    }
    close(file.descriptor);
    file.descriptor = temporary;
    file.writeTarget = WriteTarget::Replacement;
    file.replacesOpenedFile = true;
    return DosOk;
}

namespace {

// Puts a finished replacement, or a new file whose name another program took meanwhile, under
// its name: a named temporary file is renamed over it, an unnamed one is first linked under a
// temporary name. The descriptor is still open for an unnamed file and closed here; `closeError`
// is what closing a named one answered. Returns 0 or the host's error.
int CommitUnderName(DiskState& host, OpenFile& file, int closeError)
{
    if (file.temporaryForm == TemporaryForm::Unnamed) {
        const int linked = LinkUnderTemporaryName(host, file);
        closeError = close(file.descriptor) == 0 ? 0 : errno;
        file.descriptor = -1;
        if (linked != 0) return linked;
    }
    return closeError != 0 ? closeError : RenameOverName(host, file);
}

// The close that commits a file written through an unnamed file or a temporary name. Returns 0
// or the host's error; whatever stood under the name stays when it fails.
int CommitWrittenFile(DiskState& host, OpenFile& file)
{
    if (file.temporaryForm == TemporaryForm::Unnamed && file.nameIsNew) {
        const int linked = LinkUnnamed(host, file.descriptor, file.directory, file.hostName.c_str());
        if (linked == EEXIST) return CommitUnderName(host, file, 0);
        const int closeError = close(file.descriptor) == 0 ? 0 : errno;
        file.descriptor = -1;
        if (linked != 0) return linked;
        if (closeError != 0) unlinkat(file.directory, file.hostName.c_str(), 0);
        return closeError;
    }
    int closeError = 0;
    if (file.temporaryForm == TemporaryForm::Named) {
        closeError = close(file.descriptor) == 0 ? 0 : errno;
        file.descriptor = -1;
    }
    return CommitUnderName(host, file, closeError);
}

}  // namespace

DosStatus FinishWrittenFile(DiskState& host, OpenFile& file)
{
    if (file.writeTarget != WriteTarget::Replacement) {
        // A file written in place is narrowed like a replacement; failing that, it is kept as it is.
        if (file.writeTarget == WriteTarget::InPlace && file.sourcePermissions && file.replacedMode) {
            static_cast<void>(ApplyCommittedMode(host, file));
        }
        const int closeError = close(file.descriptor) == 0 ? 0 : errno;
        file.descriptor = -1;
        if (file.writeTarget == WriteTarget::InPlace) {
            host.directories.EntryChanged(file.directoryPath, file.dosName);
            NoteDiskWritten(host, file);
        }
        return closeError == 0 ? DosOk : StatusForHostError(closeError, HostActivity::Writing);
    }
    if (file.writeFailed) {
        AbandonWrittenFile(host, file);
        return DosOk;
    }
    if (file.replacesOpenedFile) {
        // The name must still hold the file that was opened; a save of another program's since
        // stays as it was saved. One that lands between this look and the rename is not seen.
        struct stat now {};
        if (fstatat(file.directory, file.hostName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            ChangedSinceOpened(file, now)) {
            AbandonWrittenFile(host, file);
            return CriticalStatus(CriticalReadFault);
        }
    }
    int hostError = ApplyCommittedMode(host, file);
    if (hostError == 0) hostError = CommitWrittenFile(host, file);
    if (file.descriptor >= 0) close(file.descriptor);
    file.descriptor = -1;
    if (hostError != 0) {
        RemoveTemporary(file);
        return StatusForDiskError(host, hostError, HostActivity::Writing);
    }
    if (file.nameIsNew) {
        host.directories.Created(file.directoryPath, file.dosName, file.hostName);
    } else {
        host.directories.EntryChanged(file.directoryPath, file.dosName);
    }
    ForgetTemporary(file);
    NoteDiskWritten(host, file);
    return DosOk;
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

bool MayCommitEarly(const OpenFile& file)
{
    return file.writeTarget == WriteTarget::Replacement && !file.nameIsNew && file.replacedLinks == 1 &&
           !file.writeFailed;
}

DosStatus CommitEarly(DiskState& host, OpenFile& file)
{
    int hostError = ApplyCommittedMode(host, file);
    if (hostError == 0 && file.temporaryForm == TemporaryForm::Unnamed) hostError = LinkUnderTemporaryName(host, file);
    if (hostError == 0) hostError = RenameOverName(host, file);
    if (hostError != 0) return StatusForDiskError(host, hostError, HostActivity::Writing);
    ForgetTemporary(file);
    file.temporaryForm = TemporaryForm::None;
    file.writeTarget = WriteTarget::InPlace;
    host.directories.EntryChanged(file.directoryPath, file.dosName);
    NoteDiskWritten(host, file);
    return DosOk;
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
