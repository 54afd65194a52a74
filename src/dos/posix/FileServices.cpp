// Opening, creating, closing and deleting files.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "dos/Dos.h"
#include "dos/posix/Confinement.h"
#include "dos/posix/Descriptor.h"
#include "dos/posix/DosNames.h"
#include "dos/posix/HandleBuffers.h"
#include "dos/posix/Handles.h"
#include "dos/posix/HostErrors.h"
#include "dos/posix/HostState.h"
#include "dos/posix/PathResolution.h"
#include "dos/posix/WholeFiles.h"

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

std::uint16_t KeepOpen(HostState& host, std::uint16_t handle, OpenFile&& file)
{
    host.handles[handle - firstFileHandle] = std::move(file);
    return handle;
}

// The entry about to be opened for reading, looked at before the open: a regular file, reached
// through a symbolic link if need be. `entry` is what the host says it is.
DosStatus CheckBeforeRead(DosServices& dos, const std::string& hostPath, const KnownEntry& known, struct stat& entry)
{
    if (known.info) {
        entry = *known.info;
    } else if (lstat(hostPath.c_str(), &entry) != 0) {
        return StatusForHostError(dos, errno, HostActivity::Other);
    }
    if (S_ISLNK(entry.st_mode) && stat(hostPath.c_str(), &entry) != 0) {
        return StatusForHostError(dos, errno, HostActivity::Other);
    }
    return S_ISREG(entry.st_mode) ? DosOk : DosErrorAccessDenied;
}

// Opens an existing regular file for reading. Only a plain file is opened at all: a directory,
// FIFO, socket or device is refused before the open, so that opening never blocks and never has
// the side effects a device open can have; the descriptor is checked again after the open in case
// the entry was swapped in between. What an up-to-date listing shows as a regular file is not
// looked at before: the check after the open refuses anything else all the same.
DosStatus OpenForReading(DosServices& dos, const std::string& hostPath, const KnownEntry& known, int& descriptor,
                         timespec& modifiedAtOpen)
{
    const bool lookFirst = known.info || !known.listedAsRegularFile;
    struct stat entry {};
    if (lookFirst) {
        const DosStatus looked = CheckBeforeRead(dos, hostPath, known, entry);
        if (looked != DosOk) return looked;
    }
    descriptor = open(hostPath.c_str(), O_RDONLY | noSurprises);
    if (descriptor < 0) return StatusForHostError(dos, errno, HostActivity::Reading);
    struct stat opened {};
    const bool seen = fstat(descriptor, &opened) == 0;
    const bool swapped = lookFirst && (opened.st_ino != entry.st_ino || opened.st_dev != entry.st_dev);
    if (!seen || !S_ISREG(opened.st_mode) || swapped) {
        close(descriptor);
        descriptor = -1;
        return DosErrorAccessDenied;
    }
    modifiedAtOpen = opened.st_mtim;
    return DosOk;
}

// An existing entry that is to be written, looked at where it stands without following a link:
// only a regular file that is not read-only may be. Writing never goes through a symbolic link,
// which could lead out of the mapped drives.
DosStatus CheckWritableEntry(DosServices& dos, int directory, const std::string& hostName, struct stat& entry)
{
    if (fstatat(directory, hostName.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return StatusForHostError(dos, errno, HostActivity::Other);
    }
    return S_ISREG(entry.st_mode) && !IsReadOnly(entry) ? DosOk : DosErrorAccessDenied;
}

// Opens the existing file itself for reading and writing, relative to its directory, and checks
// that it is still the regular file that was looked at. Read access serves a write-only handle
// too: its first write copies the whole file.
DosStatus OpenInPlace(DosServices& dos, const OpenFile& file, const struct stat& entry, int& descriptor)
{
    descriptor = RetryAfterSignal(
        [&] { return openat(file.directory.Get(), file.hostName.c_str(), O_RDWR | noSurprises | O_NOFOLLOW); });
    if (descriptor < 0) {
        const int hostError = errno;
        return hostError == ELOOP ? DosErrorAccessDenied : StatusForHostError(dos, hostError, HostActivity::Other);
    }
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || IsReadOnly(opened) ||
        opened.st_ino != entry.st_ino || opened.st_dev != entry.st_dev) {
        close(descriptor);
        descriptor = -1;
        return DosErrorAccessDenied;
    }
    return DosOk;
}

// What a handle that writes is opened for: an update of an existing file (DOS's open for
// writing), or new content from nothing (DOS's create).
enum class WriteOpening : std::uint8_t { Update, Create };

// Prepares a handle that can write: its directory, opened beneath the drive's root and held, and
// its descriptor. An update opens the file itself and replaces it on its first write; a create
// starts a temporary file at once.
DosStatus OpenForWriting(DosServices& dos, const FoundEntry& found, WriteOpening opening, bool canRead, OpenFile& file)
{
    DosStatus status = OpenDirectoryForWriting(dos, found.location.directory, file.directory);
    if (status != DosOk) return status;
    file.device = found.location.directory.hostInfo.st_dev;
    file.directoryPath = found.location.directory.hostPath;
    file.dosName = found.dosName;
    file.hostName = found.hostName.value_or(found.dosName);
    file.canRead = canRead;
    file.canWrite = true;

    struct stat existing {};
    bool exists = false;
    if (found.hostName) {
        status = CheckWritableEntry(dos, file.directory.Get(), file.hostName, existing);
        // An entry that went since the look-up is a name to create like any other.
        if (status == DosErrorFileNotFound && opening == WriteOpening::Create) {
            status = DosOk;
        } else if (status != DosOk) {
            return status;
        } else {
            exists = true;
        }
    }
    if (opening == WriteOpening::Update) {
        status = OpenInPlace(dos, file, existing, file.descriptor);
        if (status == DosOk) file.writeTarget = WriteTarget::ReplaceOnWrite;
        return status;
    }

    file.nameIsNew = !exists;
    const int refused = CreateTemporaryFile(*dos.host, file, exists ? &existing : nullptr, file.descriptor,
                                            found.location.directory.FreshInfo());
    if (refused == 0) {
        file.writeTarget = WriteTarget::Replacement;
        return DosOk;
    }
    if (!exists || !MayWriteInPlace(refused, existing)) return StatusForHostError(dos, refused, HostActivity::Other);
    status = OpenInPlace(dos, file, existing, file.descriptor);
    if (status != DosOk) return status;
    if (ftruncate(file.descriptor, 0) != 0) {
        status = StatusForHostError(dos, errno, HostActivity::Writing);
        close(file.descriptor);
        file.descriptor = -1;
        return status;
    }
    file.writeTarget = WriteTarget::InPlace;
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
    OpenFile file;
    if (access != DosOpenRead) {
        // On a write-protected disk an open for writing is refused with the critical error.
        status = OpenForWriting(dos, found, WriteOpening::Update, access == DosOpenReadWrite, file);
        if (status != DosOk) return status;
        handle = KeepOpen(*dos.host, *free, std::move(file));
        return DosOk;
    }
    timespec modifiedAtOpen{};
    status = OpenForReading(dos, found.hostPath, found.known, file.descriptor, modifiedAtOpen);
    if (status != DosOk) return status;
    file.canRead = true;
    // DOS answers a file's time from what it read when the file was opened; nothing written
    // through a handle that cannot write changes it.
    file.timeAtOpen = modifiedAtOpen;
    handle = KeepOpen(*dos.host, *free, std::move(file));
    return DosOk;
}

DosStatus CreateFileNamed(DosServices& dos, const PathString& name, OpenFile& file, std::uint16_t& handle)
{
    FoundEntry found;
    DosStatus status = FindEntry(dos, name, true, found);
    if (status != DosOk) return status;
    // DOS takes a handle before it touches the disk, so a full table changes no file.
    const std::optional<std::uint16_t> free = FreeHandle(*dos.host);
    if (!free) return DosErrorTooManyOpenFiles;
    handle = *free;
    // A new file takes its upper-case DOS name; an existing one keeps the host's name for it.
    return OpenForWriting(dos, found, WriteOpening::Create, true, file);
}

DosStatus DeleteFileNamed(DosServices& dos, const PathString& name)
{
    FoundEntry found;
    DosStatus status = FindEntry(dos, name, false, found);
    if (status != DosOk) return status;
    if (!found.hostName) return DosErrorFileNotFound;
    Descriptor directory;
    status = OpenDirectoryForWriting(dos, found.location.directory, directory);
    if (status != DosOk) return status;
    // A symbolic link is refused rather than removed, like every other change through a link.
    struct stat entry {};
    status = CheckWritableEntry(dos, directory.Get(), *found.hostName, entry);
    if (status != DosOk) return status;
    DirectoryCache& directories = dos.host->directories;
    const std::string& directoryPath = found.location.directory.hostPath;
    directories.BeginChange(directoryPath, found.location.directory.FreshInfo());
    if (unlinkat(directory.Get(), found.hostName->c_str(), 0) != 0) {
        return StatusForHostError(dos, errno, HostActivity::Other);
    }
    directories.EndDelete(directoryPath, found.dosName);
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
    OpenFile file;
    std::uint16_t newHandle = 0;
    const DosStatus status = CreateFileNamed(dos, name, file, newHandle);
    if (status != DosOk) {
        AbandonWrittenFile(*dos.host, file);
        return TakeCriticalErrorOr(dos, status);
    }
    if (dos.pendingCriticalError != 0) {
        // The file was made but the disk complained on the way: it goes again and no handle is
        // handed out, so nothing stays open behind the caller's back.
        AbandonWrittenFile(*dos.host, file);
        return DosTakeCriticalError(dos);
    }
    handle = KeepOpen(*dos.host, newHandle, std::move(file));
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
    const int closeError = close(file->descriptor) == 0 ? 0 : errno;
    file->descriptor = -1;
    DosStatus finished = DosOk;
    if (file->canWrite) {
        finished = FinishWrittenFile(dos, *file, closeError);
    } else if (closeError != 0) {
        finished = StatusForHostError(dos, closeError, HostActivity::Other);
    }
    if (status == DosOk) status = finished;
    ReleaseHandle(*dos.host, handle);
    return TakeCriticalErrorOr(dos, status);
}


DosStatus DosFlushDisks(DosServices& dos)
{
    RunBeforeServiceHook(dos, "DosFlushDisks");
    dos.pendingCriticalError = 0;
    return TakeCriticalErrorOr(dos, FlushWrittenDisks(dos));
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
