#include "dos/posix/PosixDisk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>

#include "dos/posix/Confinement.h"
#include "dos/posix/DosTime.h"
#include "dos/posix/HostErrors.h"
#include "dos/posix/ListedEntry.h"
#include "dos/posix/PosixFile.h"
#include "dos/posix/WholeFiles.h"

namespace reelpack::posix {

namespace {

constexpr mode_t anyWritePermission = S_IWUSR | S_IWGRP | S_IWOTH;
// The non-blocking flag guards the open itself against an entry swapped for a FIFO or device
// after it was checked; on the regular file that every descriptor kept here is, it changes
// nothing, so it is left on rather than cleared with two more host calls per open.
constexpr int noSurprises = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Every host directory disk shares one space of identities: two letters mapped onto one host
// directory, or a file reached through a link, are one object.
constexpr char hostObjects = 0;

// The steps of a search of a host directory: "." and ".." come first, as they stand first in
// every DOS subdirectory (a root has neither), then the names in order.
constexpr std::uint8_t searchDot = 0;
constexpr std::uint8_t searchDotDot = 1;
constexpr std::uint8_t searchNames = 2;

// A file with no write permission bit is DOS's read-only file; the program refuses to change it
// itself, so that running as root does not overrule it.
bool IsReadOnly(const struct stat& info) { return (info.st_mode & anyWritePermission) == 0; }

DiskEntry EntryOf(const FcbName& name, const struct stat& info, StampMemo& stamps)
{
    DiskEntry entry;
    entry.name = name;
    if (S_ISDIR(info.st_mode)) {
        entry.attributes = DosAttributeDirectory;
    } else if (IsReadOnly(info)) {
        entry.attributes = DosAttributeReadOnly;
    }
    // Turning a time into local time is most of what a look-up answered from memory costs, and
    // the files of one archive mostly share a handful of times.
    if (!stamps.seconds || *stamps.seconds != info.st_mtim.tv_sec) {
        stamps.seconds = info.st_mtim.tv_sec;
        stamps.packed = PackDateTime(info.st_mtim.tv_sec);
    }
    const PackedDateTime stamp = stamps.packed;
    entry.time = stamp.time;
    entry.date = stamp.date;
    if (!S_ISDIR(info.st_mode) && info.st_size > 0) {
        // DOS sizes are 32 bits; a larger host file shows the largest DOS can hold.
        const auto maximum = static_cast<off_t>(std::numeric_limits<std::uint32_t>::max());
        entry.size = static_cast<std::uint32_t>(info.st_size > maximum ? maximum : info.st_size);
    }
    return entry;
}

// What an entry leads to, a symbolic link followed. An entry that has vanished, or a link that
// leads nowhere, is no match (2).
DosStatus StatEntry(const DiskState& disk, int directory, const std::string& hostName, struct stat& info)
{
    if (fstatat(directory, hostName.c_str(), &info, 0) == 0) return DosOk;
    if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) {
        return errno == ENOENT && RootRemoved(disk) ? CriticalStatus(CriticalDriveNotReady) : DosErrorFileNotFound;
    }
    return StatusForHostError(errno, HostActivity::Other);
}

// An existing entry that is to be written, looked at where it stands without following a link:
// only a regular file that is not read-only may be. Writing never goes through a symbolic link,
// which could lead out of the mapped drives.
DosStatus CheckWritableEntry(int directory, const std::string& hostName, struct stat& entry)
{
    if (fstatat(directory, hostName.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return StatusForHostError(errno, HostActivity::Other);
    }
    return S_ISREG(entry.st_mode) && !IsReadOnly(entry) ? DosOk : DosErrorAccessDenied;
}

// Opens the existing file itself for reading and writing, relative to its directory, and checks
// that it is still the regular file that was looked at. Read access serves a write-only handle
// too: its first write copies the whole file.
DosStatus OpenInPlace(OpenFile& file, const struct stat& entry, int& descriptor)
{
    descriptor = RetryAfterSignal(
        [&] { return openat(file.directory, file.hostName.c_str(), O_RDWR | noSurprises | O_NOFOLLOW); });
    if (descriptor < 0) {
        const int hostError = errno;
        return hostError == ELOOP ? DosErrorAccessDenied : StatusForHostError(hostError, HostActivity::Other);
    }
    struct stat opened {};
    if (fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || IsReadOnly(opened) ||
        opened.st_ino != entry.st_ino || opened.st_dev != entry.st_dev) {
        close(descriptor);
        descriptor = -1;
        return DosErrorAccessDenied;
    }
    file.infoAtOpen = opened;
    return DosOk;
}

// REELPACK_UNNAMED_FILES=0 writes every file under a temporary name, as on a file system that
// offers no unnamed files.
UnnamedFiles UnnamedFilesFromEnvironment()
{
    const char* setting = std::getenv("REELPACK_UNNAMED_FILES");
    return setting != nullptr && std::string_view(setting) == "0" ? UnnamedFiles::Never : UnnamedFiles::WhereOffered;
}

}  // namespace

PosixDisk::PosixDisk(std::string root)
{
    state_.root = std::move(root);
    state_.processId = getpid();
    state_.unnamedFiles = UnnamedFilesFromEnvironment();
    // The mask can only be read by setting it; it is put back at once, before anything is created.
    state_.creationMask = umask(0);
    umask(state_.creationMask);
    OpenRoot(state_);
}

// A drive whose root was not there when the run started is a drive with no disk in it, which DOS
// meets as a critical error; a root that turns up later is taken when it first does.
DosStatus PosixDisk::EnterRoot(Reached& reached)
{
    if (!state_.rootDescriptor.IsOpen()) OpenRoot(state_);
    if (!state_.rootDescriptor.IsOpen()) return CriticalStatus(CriticalDriveNotReady);
    reached.hostPath = &state_.root;
    reached.descriptor = state_.rootDescriptor.Get();
    reached.device = state_.rootDevice;
    reached.links = LinksOnTheWay::None;
    return DosOk;
}

DosStatus PosixDisk::Reach(const DirectoryNames& directory, Reached& reached)
{
    if (directory.empty()) return EnterRoot(reached);
    if (const KnownDirectory* known = state_.knownDirectories.Find(directory)) {
        reached = Reached{&known->hostPath, known->descriptor.Get(), known->device, known->links};
        return DosOk;
    }
    Reached parent;
    DosStatus status = Reach(DirectoryNames(directory.begin(), directory.end() - 1), parent);
    if (status != DosOk) return status;
    const DirectoryLookup found = state_.directories.Lookup(*parent.hostPath, parent.descriptor, directory.back());
    if (found.hostError != 0) {
        return StatusForDiskError(state_, found.hostError, HostActivity::Other, false, parent.descriptor);
    }
    if (!found.hostName) return DosErrorPathNotFound;
    // A real directory is opened as it stands; a symbolic link to one is followed, for reading,
    // and the directory remembers that it was reached through a link.
    const auto openDirectory = [&](int flags) {
        return RetryAfterSignal([&] {
            return openat(parent.descriptor, found.hostName->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
        });
    };
    LinksOnTheWay links = parent.links;
    Descriptor opened(openDirectory(O_NOFOLLOW));
    if (!opened.IsOpen() && (errno == ENOTDIR || errno == ELOOP)) {
        opened = Descriptor(openDirectory(0));
        if (opened.IsOpen()) links = LinksOnTheWay::Followed;
    }
    if (!opened.IsOpen()) {
        if (errno == ENOTDIR || errno == ELOOP) return DosErrorPathNotFound;
        return StatusForDiskError(state_, errno, HostActivity::Other, false, parent.descriptor);
    }
    struct stat info {};
    if (fstat(opened.Get(), &info) != 0) return StatusForHostError(errno, HostActivity::Other, false);
    std::string hostPath = *parent.hostPath == "/" ? "/" + *found.hostName : *parent.hostPath + "/" + *found.hostName;
    const KnownDirectory& known = state_.knownDirectories.Remember(directory, std::move(hostPath), std::move(opened),
                                                                   info.st_dev, links);
    reached = Reached{&known.hostPath, known.descriptor.Get(), known.device, known.links};
    return DosOk;
}

DosStatus PosixDisk::LookUp(const DirectoryNames& directory, const FcbName& name, Named& named)
{
    named.dosName = DosNameOf(name);
    return LookUpDosName(directory, named);
}

DosStatus PosixDisk::LookUpDosName(const DirectoryNames& directory, Named& named)
{
    DosStatus status = Reach(directory, named.directory);
    if (status != DosOk) return status;
    const DirectoryLookup lookup = state_.directories.Lookup(*named.directory.hostPath, named.directory.descriptor,
                                                             named.dosName);
    if (lookup.hostError != 0) {
        return StatusForDiskError(state_, lookup.hostError, HostActivity::Other, false, named.directory.descriptor);
    }
    named.hostName = lookup.hostName;
    named.entryInfo = lookup.entryInfo;
    named.listedAsRegularFile = lookup.listedKind == ListedKind::RegularFile;
    return DosOk;
}

DosStatus PosixDisk::EntryInfoOf(const Named& named, struct stat& info)
{
    return EntryInfoOf(named.directory, named.dosName, *named.hostName, named.entryInfo, info);
}

DosStatus PosixDisk::EntryInfoOf(const Reached& directory, std::string_view dosName, const std::string& hostName,
                                 const struct stat* known, struct stat& info)
{
    if (known != nullptr) {
        info = *known;
        return DosOk;
    }
    const DosStatus status = StatEntry(state_, directory.descriptor, hostName, info);
    if (status == DosOk) state_.directories.RememberEntry(*directory.hostPath, dosName, hostName, info);
    return status;
}

DosStatus PosixDisk::Probe()
{
    Reached root;
    const DosStatus status = EnterRoot(root);
    if (status != DosOk) return status;
    return RootRemoved(state_) ? CriticalStatus(CriticalDriveNotReady) : DosOk;
}

DosStatus PosixDisk::CheckDirectory(const DirectoryNames& directory)
{
    // A directory to be made current is looked at once more: one that was removed is walked to
    // afresh, as DOS would find its path now.
    Reached reached;
    DosStatus status = Reach(directory, reached);
    if (status == DosOk && RootRemoved(state_)) return CriticalStatus(CriticalDriveNotReady);
    if (status != DosOk || directory.empty() || !DirectoryRemoved(reached.descriptor)) return status;
    state_.knownDirectories.Forget(directory);
    status = Reach(directory, reached);
    if (status == DosOk && DirectoryRemoved(reached.descriptor)) return DosErrorPathNotFound;
    return status;
}

DosStatus PosixDisk::HostDirectoryOf(const DirectoryNames& directory, std::string& hostPath)
{
    Reached reached;
    const DosStatus status = Reach(directory, reached);
    if (status == DosOk) hostPath = *reached.hostPath;
    return status;
}

DosStatus PosixDisk::Find(const DirectoryNames& directory, const FcbName& name, DiskEntry& entry)
{
    Named named;
    named.dosName = DosNameOf(name);
    const std::string& dosName = named.dosName;
    struct stat info {};
    if (dosName == "." || dosName == "..") {
        Reached reached;
        const DosStatus status = Reach(
            dosName == "." ? directory : DirectoryNames(directory.begin(), directory.end() - 1), reached);
        if (status != DosOk) return status;
        if (fstat(reached.descriptor, &info) != 0) return StatusForHostError(errno, HostActivity::Other);
        entry = EntryOf(name, info, state_.lastStamp);
        return DosOk;
    }
    DosStatus status = LookUpDosName(directory, named);
    if (status != DosOk) return status;
    if (!named.hostName) return DosErrorFileNotFound;
    status = EntryInfoOf(named, info);
    if (status != DosOk) return status;
    entry = EntryOf(name, info, state_.lastStamp);
    return DosOk;
}

DosStatus PosixDisk::FindNext(const DirectoryNames& directory, const FcbName& pattern, SearchCursor& cursor,
                              DiskEntry& entry)
{
    Reached reached;
    DosStatus status = Reach(directory, reached);
    // A directory that went away while it was searched has no more names.
    if (status == DosErrorPathNotFound) return DosErrorFileNotFound;
    if (status != DosOk) return status;
    const ViewCheck check = cursor.step == searchDot && !cursor.lastName ? ViewCheck::SearchBegins : ViewCheck::Held;
    while (cursor.step == searchDot || cursor.step == searchDotDot) {
        const bool dot = cursor.step == searchDot;
        cursor.step = dot ? searchDotDot : searchNames;
        const FcbName name = FcbOf(dot ? "." : "..");
        if (directory.empty() || !MatchesPattern(pattern, name)) continue;
        struct stat info {};
        if ((dot ? fstat(reached.descriptor, &info) : fstatat(reached.descriptor, "..", &info, 0)) == 0) {
            entry = EntryOf(name, info, state_.lastStamp);
            return DosOk;
        }
    }
    if (cursor.step != searchNames) return DosErrorFileNotFound;

    int hostError = 0;
    const DirectoryListing* listing = state_.directories.Listing(*reached.hostPath, reached.descriptor, check,
                                                                 hostError);
    if (listing == nullptr) {
        if (hostError == ENOENT && RootRemoved(state_)) return CriticalStatus(CriticalDriveNotReady);
        return hostError == ENOENT ? DosErrorFileNotFound : StatusForHostError(hostError, HostActivity::Other);
    }
    // The search goes on after the name it found last, not at a counted position, so that names
    // the program creates or deletes meanwhile neither shift nor repeat its matches.
    auto next = cursor.lastName ? listing->UpperBound(DosNameOf(*cursor.lastName)) : listing->begin();
    for (; next != listing->end(); ++next) {
        if (!MatchesPattern(pattern, FcbOf(next->DosName()))) continue;
        struct stat info {};
        status = EntryInfoOf(reached, next->DosName(), next->HostName(),
                             state_.directories.EntryInfo(*reached.hostPath, next->DosName()), info);
        if (status == DosErrorFileNotFound) continue;
        if (status != DosOk) return status;
        const FcbName name = FcbOf(next->DosName());
        cursor.lastName = name;
        entry = EntryOf(name, info, state_.lastStamp);
        return DosOk;
    }
    return DosErrorFileNotFound;
}

DosStatus PosixDisk::OpenForWriting(const Named& named, WriteOpening opening, FileAccess access, OpenFile& file)
{
    DosStatus status = OpenDirectoryForWriting(state_, *named.directory.hostPath, named.directory.descriptor,
                                               named.directory.links, file.directory);
    if (status != DosOk) return status;
    file.device = named.directory.device;
    file.directoryPath = *named.directory.hostPath;
    file.dosName = named.dosName;
    file.hostName = named.hostName.value_or(named.dosName);
    file.canRead = access != FileAccess::Write;
    file.canWrite = true;

    struct stat existing {};
    bool exists = false;
    if (named.hostName) {
        status = CheckWritableEntry(file.directory, file.hostName, existing);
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
        status = OpenInPlace(file, existing, file.descriptor);
        if (status == DosOk) file.writeTarget = WriteTarget::ReplaceOnWrite;
        return status;
    }

    file.nameIsNew = !exists;
    const int refused = CreateTemporaryFile(state_, file, exists ? &existing : nullptr, file.descriptor);
    if (refused == 0) {
        file.writeTarget = WriteTarget::Replacement;
        return DosOk;
    }
    if (!exists || !MayWriteInPlace(refused, existing)) {
        return StatusForDiskError(state_, refused, HostActivity::Other, true, file.directory);
    }
    status = OpenInPlace(file, existing, file.descriptor);
    if (status != DosOk) return status;
    file.replacedMode = existing.st_mode & 07777;
    if (ftruncate(file.descriptor, 0) != 0) {
        status = StatusForHostError(errno, HostActivity::Writing);
        close(file.descriptor);
        file.descriptor = -1;
        return status;
    }
    file.writeTarget = WriteTarget::InPlace;
    return DosOk;
}

DosStatus PosixDisk::Open(const DirectoryNames& directory, const FcbName& name, FileAccess access,
                          std::unique_ptr<DiskFile>& file)
{
    Named named;
    DosStatus status = LookUp(directory, name, named);
    if (status != DosOk) return status;
    if (!named.hostName) return DosErrorFileNotFound;
    OpenFile open;
    if (access != FileAccess::Read) {
        // On a write-protected disk an open for writing is refused with the critical error.
        status = OpenForWriting(named, WriteOpening::Update, access, open);
        if (status != DosOk) {
            AbandonWrittenFile(state_, open);
            return status;
        }
        file = std::make_unique<PosixFile>(state_, std::move(open));
        return DosOk;
    }
    // Only a plain file is opened at all: a directory, FIFO, socket or device is refused before the
    // open, so that opening never blocks and never has the side effects a device open can have;
    // the descriptor is checked again after the open in case the entry was swapped in between.
    // What the listing shows as a regular file is not looked at before: the check after the open
    // refuses anything else all the same.
    if (named.entryInfo || !named.listedAsRegularFile) {
        struct stat entry {};
        status = EntryInfoOf(named, entry);
        if (status != DosOk) return status;
        if (!S_ISREG(entry.st_mode)) return DosErrorAccessDenied;
    }
    open.descriptor = RetryAfterSignal(
        [&] { return openat(named.directory.descriptor, named.hostName->c_str(), O_RDONLY | noSurprises); });
    if (open.descriptor < 0) {
        return StatusForDiskError(state_, errno, HostActivity::Reading, true, named.directory.descriptor);
    }
    struct stat opened {};
    if (fstat(open.descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(open.descriptor);
        return DosErrorAccessDenied;
    }
    // What the open saw is the freshest word on the entry.
    state_.directories.RememberEntry(*named.directory.hostPath, named.dosName, *named.hostName, opened);
    open.canRead = true;
    open.timeAtOpen = opened.st_mtim;
    open.infoAtOpen = opened;
    open.directoryPath = *named.directory.hostPath;
    open.hostName = *named.hostName;
    file = std::make_unique<PosixFile>(state_, std::move(open));
    return DosOk;
}

DosStatus PosixDisk::Create(const DirectoryNames& directory, const FcbName& name, std::unique_ptr<DiskFile>& file)
{
    Named named;
    DosStatus status = LookUp(directory, name, named);
    if (status != DosOk) return status;
    OpenFile open;
    // A new file takes its upper-case DOS name; an existing one keeps the host's name for it.
    status = OpenForWriting(named, WriteOpening::Create, FileAccess::ReadWrite, open);
    if (status != DosOk) {
        AbandonWrittenFile(state_, open);
        return status;
    }
    file = std::make_unique<PosixFile>(state_, std::move(open));
    return DosOk;
}

DosStatus PosixDisk::Delete(const DirectoryNames& directory, const FcbName& name)
{
    Named named;
    DosStatus status = LookUp(directory, name, named);
    if (status != DosOk) return status;
    if (!named.hostName) return DosErrorFileNotFound;
    int parent = -1;
    status = OpenDirectoryForWriting(state_, *named.directory.hostPath, named.directory.descriptor,
                                     named.directory.links, parent);
    if (status != DosOk) return status;
    // A symbolic link is refused rather than removed, like every other change through a link.
    struct stat entry {};
    status = CheckWritableEntry(parent, *named.hostName, entry);
    if (status != DosOk) return status;
    if (unlinkat(parent, named.hostName->c_str(), 0) != 0) {
        return StatusForDiskError(state_, errno, HostActivity::Other, true, parent);
    }
    state_.directories.Deleted(*named.directory.hostPath, named.dosName);
    return DosOk;
}

std::optional<DiskObjectId> PosixDisk::Identity(const DirectoryNames& directory, const FcbName* name)
{
    struct stat info {};
    if (name == nullptr) {
        Reached reached;
        if (Reach(directory, reached) != DosOk || fstat(reached.descriptor, &info) != 0) return std::nullopt;
    } else {
        Named named;
        if (LookUp(directory, *name, named) != DosOk || !named.hostName || EntryInfoOf(named, info) != DosOk) {
            return std::nullopt;
        }
    }
    return DiskObjectId{&hostObjects, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

DosStatus PosixDisk::Flush() { return FlushWrittenDisks(state_); }

}  // namespace reelpack::posix
