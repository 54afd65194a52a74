// Opening, creating, closing and deleting files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "dos/Dos.h"
#include "dos/posix/DosNames.h"
#include "dos/posix/HandleBuffers.h"
#include "dos/posix/Handles.h"
#include "dos/posix/HostErrors.h"
#include "dos/posix/HostState.h"
#include "dos/posix/PathResolution.h"

namespace reelpack {

using namespace posix;

namespace {

constexpr std::uint8_t dosOpenWrite = 1;
constexpr std::uint8_t dosAccessMask = 0x07;
constexpr DosStatus dosErrorInvalidAccessCode = 12;
constexpr mode_t anyWritePermission = S_IWUSR | S_IWGRP | S_IWOTH;
// The non-blocking flag guards the open itself against an entry swapped for a FIFO or device
// after it was checked; on the regular file that every descriptor kept here is, it changes
// nothing, so it is left on rather than cleared with two more host calls per open.
constexpr int noSurprises = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// A file with no write permission bit is DOS's read-only file; the program refuses to change it
// itself, so that running as root does not overrule it.
bool IsReadOnly(const struct stat& info) { return (info.st_mode & anyWritePermission) == 0; }

// What a look-up already learnt of the entry it found, so that opening it asks the host no more
// than it must.
struct KnownEntry {
    std::optional<struct stat> info;   // the entry's lstat, taken in this same service call
    bool listedAsRegularFile = false;  // so the directory's up-to-date listing shows it
};

// A file name looked up in its directory.
struct FoundEntry {
    NameLocation location;
    std::string dosName;
    std::optional<std::string> hostName;  // none when no entry has the name
    std::string hostPath;                 // of the entry, or of the name to create
    KnownEntry known;
};

// Finds the entry a file operation works on. `dot` and `..` name directories, which no file
// operation accepts; a name with wildcards belongs to searches only.
DosStatus FindEntry(DosServices& dos, const PathString& name, bool creating, FoundEntry& found)
{
    DosStatus status = ResolveName(dos, DosView(name), found.location);
    if (status != DosOk) return status;
    const std::optional<ParsedComponent> parsed = ParseComponent(found.location.lastComponent);
    // No entry can carry a name that is no DOS name; creating one is refused like a bad path.
    if (!parsed) return creating ? DosErrorPathNotFound : DosErrorFileNotFound;
    if (parsed->hasWildcards) return DosErrorPathNotFound;
    if (parsed->isDot || parsed->isDotDot) {
        return parsed->isDotDot && found.location.directory.IsRoot() ? DosErrorPathNotFound : DosErrorAccessDenied;
    }
    found.dosName = DosNameOf(parsed->fcb);
    const DirectoryLookup lookup = dos.host->directories.Lookup(found.location.directory.hostPath, found.dosName,
                                                                found.location.directory.FreshInfo());
    if (lookup.hostError != 0) return StatusForHostError(dos, lookup.hostError, HostActivity::Other, false);
    found.hostName = lookup.hostName;
    found.hostPath = HostEntryPath(found.location.directory.hostPath, found.hostName.value_or(found.dosName));
    found.known.info = lookup.entryInfo;
    found.known.listedAsRegularFile = lookup.listedKind == ListedKind::RegularFile;
    return DosOk;
}

std::uint16_t KeepOpen(HostState& host, std::uint16_t handle, int descriptor, bool canRead, bool canWrite)
{
    OpenFile file;
    file.descriptor = descriptor;
    file.canRead = canRead;
    file.canWrite = canWrite;
    host.handles[handle - firstFileHandle] = std::move(file);
    return handle;
}

// The entry about to be opened, looked at before the open: a regular file, not written through a
// symbolic link, not read-only when it is to be written. `entry` is what the host says it is.
DosStatus CheckBeforeOpen(DosServices& dos, const std::string& hostPath, bool canWrite, const KnownEntry& known,
                          struct stat& entry)
{
    if (known.info) {
        entry = *known.info;
    } else if (lstat(hostPath.c_str(), &entry) != 0) {
        return StatusForHostError(dos, errno, HostActivity::Other);
    }
    if (S_ISLNK(entry.st_mode)) {
        if (canWrite) return DosErrorAccessDenied;
        if (stat(hostPath.c_str(), &entry) != 0) return StatusForHostError(dos, errno, HostActivity::Other);
    }
    if (!S_ISREG(entry.st_mode)) return DosErrorAccessDenied;
    if (canWrite && IsReadOnly(entry)) return DosErrorAccessDenied;
    return DosOk;
}

// Opens an existing regular file. Only a plain file is opened at all: a directory, FIFO, socket
// or device is refused before the open, so that opening never blocks and never has the side
// effects a device open can have; the descriptor is checked again after the open in case the
// entry was swapped in between. Writing never goes through a symbolic link, which could lead out
// of the mapped drives. An open for reading of what an up-to-date listing shows as a regular file
// is not looked at before: the check after the open refuses anything else all the same.
DosStatus OpenExisting(DosServices& dos, const std::string& hostPath, bool canRead, bool canWrite, bool truncate,
                       int& descriptor, const KnownEntry& known = {}, timespec* modifiedAtOpen = nullptr)
{
    const bool lookFirst = known.info || canWrite || !known.listedAsRegularFile;
    struct stat entry {};
    if (lookFirst) {
        const DosStatus looked = CheckBeforeOpen(dos, hostPath, canWrite, known, entry);
        if (looked != DosOk) return looked;
    }

    const int access = canWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    const int flags = access | noSurprises | (canWrite ? O_NOFOLLOW : 0);
    descriptor = open(hostPath.c_str(), flags);
    if (descriptor < 0) {
        return StatusForHostError(dos, errno, canWrite ? HostActivity::Other : HostActivity::Reading);
    }
    struct stat opened {};
    const bool seen = fstat(descriptor, &opened) == 0;
    const bool swapped = lookFirst && (opened.st_ino != entry.st_ino || opened.st_dev != entry.st_dev);
    if (!seen || !S_ISREG(opened.st_mode) || swapped || (canWrite && IsReadOnly(opened))) {
        close(descriptor);
        descriptor = -1;
        return DosErrorAccessDenied;
    }
    if (modifiedAtOpen != nullptr) *modifiedAtOpen = opened.st_mtim;
    if (truncate && ftruncate(descriptor, 0) != 0) {
        const DosStatus status = StatusForHostError(dos, errno, HostActivity::Writing);
        close(descriptor);
        descriptor = -1;
        return status;
    }
    return DosOk;
}

DosStatus OpenFileNamed(DosServices& dos, const PathString& name, std::uint8_t mode, std::uint16_t& handle)
{
    // The high bits of the mode are DOS's sharing and inheritance flags, which mean nothing to a
    // single program on this host.
    const std::uint8_t access = mode & dosAccessMask;
    if (access != DosOpenRead && access != dosOpenWrite && access != DosOpenReadWrite) return dosErrorInvalidAccessCode;
    FoundEntry found;
    DosStatus status = FindEntry(dos, name, false, found);
    if (status != DosOk) return status;
    if (!found.hostName) return DosErrorFileNotFound;
    const std::optional<std::uint16_t> free = FreeHandle(*dos.host);
    if (!free) return DosErrorTooManyOpenFiles;
    const bool canRead = access != dosOpenWrite;
    const bool canWrite = access != DosOpenRead;
    int descriptor = -1;
    timespec modifiedAtOpen{};
    // On a write-protected disk an open for writing is refused with the critical error, so a show
    // there cannot be loaded even only to be read: the package's programs open shows for update.
    status = OpenExisting(dos, found.hostPath, canRead, canWrite, false, descriptor, found.known, &modifiedAtOpen);
    if (status != DosOk) return status;
    handle = KeepOpen(*dos.host, *free, descriptor, canRead, canWrite);
    // DOS answers a file's time from what it read when the file was opened; nothing written
    // through a handle that cannot write changes it.
    if (!canWrite) FileOfHandle(*dos.host, handle)->timeAtOpen = modifiedAtOpen;
    return DosOk;
}

DosStatus CreateFileNamed(DosServices& dos, const PathString& name, int& descriptor, std::uint16_t& handle)
{
    FoundEntry found;
    DosStatus status = FindEntry(dos, name, true, found);
    if (status != DosOk) return status;
    // DOS takes a handle before it touches the disk, so a full table changes no file.
    const std::optional<std::uint16_t> free = FreeHandle(*dos.host);
    if (!free) return DosErrorTooManyOpenFiles;
    handle = *free;
    if (found.hostName) return OpenExisting(dos, found.hostPath, true, true, true, descriptor);

    // A new file takes its upper-case DOS name. O_EXCL with O_NOFOLLOW never creates through a
    // symbolic link, even a dangling one.
    DirectoryCache& directories = dos.host->directories;
    const std::string& directory = found.location.directory.hostPath;
    directories.BeginChange(directory, found.location.directory.FreshInfo());
    descriptor = open(found.hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | noSurprises | O_NOFOLLOW, 0666);
    if (descriptor < 0) {
        const int hostError = errno;
        // Someone made the entry since the look-up: it is then an existing file like any other.
        if (hostError == EEXIST) return OpenExisting(dos, found.hostPath, true, true, true, descriptor);
        return StatusForHostError(dos, hostError, HostActivity::Other);
    }
    directories.EndCreate(directory, found.dosName, found.dosName);
    return DosOk;
}

DosStatus DeleteFileNamed(DosServices& dos, const PathString& name)
{
    FoundEntry found;
    DosStatus status = FindEntry(dos, name, false, found);
    if (status != DosOk) return status;
    if (!found.hostName) return DosErrorFileNotFound;
    struct stat entry {};
    if (lstat(found.hostPath.c_str(), &entry) != 0) return StatusForHostError(dos, errno, HostActivity::Other);
    // A symbolic link is refused rather than removed, like every other change through a link.
    if (!S_ISREG(entry.st_mode) || IsReadOnly(entry)) return DosErrorAccessDenied;
    DirectoryCache& directories = dos.host->directories;
    const std::string& directory = found.location.directory.hostPath;
    directories.BeginChange(directory, found.location.directory.FreshInfo());
    if (unlink(found.hostPath.c_str()) != 0) return StatusForHostError(dos, errno, HostActivity::Other);
    directories.EndDelete(directory, found.dosName);
    return DosOk;
}

}  // namespace

DosStatus DosOpen(DosServices& dos, const PathString& name, std::uint8_t mode, std::uint16_t& handle)
{
    RunBeforeServiceHook(dos, "DosOpen", name.View());
    dos.pendingCriticalError = 0;
    const DosStatus status = OpenFileNamed(dos, name, mode, handle);
    if (status == DosOk) {
        // A successful open does not take the mark: it is cleared and the handle returned.
        dos.pendingCriticalError = 0;
        return DosOk;
    }
    return TakeCriticalErrorOr(dos, status);
}

DosStatus DosCreate(DosServices& dos, const PathString& name, std::uint16_t& handle)
{
    RunBeforeServiceHook(dos, "DosCreate", name.View());
    dos.pendingCriticalError = 0;
    int descriptor = -1;
    std::uint16_t newHandle = 0;
    const DosStatus status = CreateFileNamed(dos, name, descriptor, newHandle);
    if (status != DosOk) {
        if (descriptor >= 0) close(descriptor);
        return TakeCriticalErrorOr(dos, status);
    }
    if (dos.pendingCriticalError != 0) {
        // The file was made but the disk complained on the way: close it again and hand out no
        // handle, so nothing stays open behind the caller's back.
        close(descriptor);
        return DosTakeCriticalError(dos);
    }
    handle = KeepOpen(*dos.host, newHandle, descriptor, true, true);
    return DosOk;
}

DosStatus DosDelete(DosServices& dos, const PathString& name)
{
    RunBeforeServiceHook(dos, "DosDelete", name.View());
    dos.pendingCriticalError = 0;
    return TakeCriticalErrorOr(dos, DeleteFileNamed(dos, name));
}

DosStatus DosClose(DosServices& dos, std::uint16_t handle)
{
    RunBeforeServiceHook(dos, "DosClose");
    if (handle < firstFileHandle) return DosErrorInvalidHandle;
    dos.pendingCriticalError = 0;
    OpenFile* file = FileOfHandle(*dos.host, handle);
    if (file == nullptr) return TakeCriticalErrorOr(dos, DosErrorInvalidHandle);
    DosStatus status = DosOk;
    const int heldError = WriteOutHeld(*file);
    if (heldError != 0) {
        status = heldError == ENOSPC ? DosErrorShortTransfer
                                     : StatusForHostError(dos, heldError, HostActivity::Writing);
    }
    // DOS stamps a file whose time was set with that time when it closes, whatever was written
    // after the time was set.
    if (file->keptModificationTime && file->writtenSinceTimeKept) {
        const timespec times[2] = {{0, UTIME_OMIT}, *file->keptModificationTime};
        if (futimens(file->descriptor, times) != 0 && status == DosOk) {
            status = StatusForHostError(dos, errno, HostActivity::Other);
        }
    }
    // The descriptor is gone after close whatever it answers, so the handle is free either way.
    const int descriptor = file->descriptor;
    ReleaseHandle(*dos.host, handle);
    if (close(descriptor) != 0 && status == DosOk) status = StatusForHostError(dos, errno, HostActivity::Other);
    return TakeCriticalErrorOr(dos, status);
}


bool DosSameFile(DosServices& dos, const PathString& first, const PathString& second)
{
    // A question, not a service DOS has: it leaves the critical-error mark as it found it.
    const std::uint8_t pending = dos.pendingCriticalError;
    FoundEntry firstEntry;
    FoundEntry secondEntry;
    bool same = false;
    // The second name is looked up first: it is the one that is usually not there yet (a copy's
    // target), which answers the question without looking up the first.
    if (FindEntry(dos, second, false, secondEntry) == DosOk && secondEntry.hostName &&
        FindEntry(dos, first, false, firstEntry) == DosOk && firstEntry.hostName) {
        same = SameHostObject(firstEntry.hostPath, secondEntry.hostPath);
    }
    dos.pendingCriticalError = pending;
    return same;
}

}  // namespace reelpack
