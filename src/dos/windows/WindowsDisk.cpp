#include "dos/windows/WindowsDisk.h"

#include <limits>
#include <utility>

#include "dos/windows/DosTime.h"
#include "dos/windows/HostErrors.h"
#include "dos/windows/HostPaths.h"
#include "dos/windows/HostText.h"
#include "dos/windows/WholeFiles.h"
#include "dos/windows/WindowsFile.h"

namespace reelpack::windows {

namespace {

// Every Windows directory disk shares one space of identities: two letters mapped onto one
// directory, or a file reached through a link, are one object.
constexpr char hostObjects = 0;

// The steps of a search of a host directory: "." and ".." come first, as they stand first in
// every DOS subdirectory (a root has neither), then the names in order.
constexpr std::uint8_t searchDot = 0;
constexpr std::uint8_t searchDotDot = 1;
constexpr std::uint8_t searchNames = 2;

// The attributes DOS shows: read-only, hidden and system are the entry's own.
constexpr DWORD shownAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

HostHandle OpenHost(const std::wstring& path, DWORD access, DWORD flags)
{
    return HostHandle(CreateFileW(path.c_str(), access, everySharing, nullptr, OPEN_EXISTING, flags, nullptr));
}

DiskEntry EntryOf(const FcbName& name, const HostEntry& host)
{
    DiskEntry entry;
    entry.name = name;
    if (host.IsDirectory()) {
        entry.attributes = static_cast<std::uint8_t>(
            DosAttributeDirectory | (host.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)));
    } else {
        entry.attributes = static_cast<std::uint8_t>(host.attributes & shownAttributes);
    }
    const PackedDateTime stamp = PackDateTime(host.lastWrite);
    entry.time = stamp.time;
    entry.date = stamp.date;
    if (!host.IsDirectory()) {
        // DOS sizes are 32 bits; a larger host file shows the largest DOS can hold.
        constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
        entry.size = static_cast<std::uint32_t>(host.size > largest ? largest : host.size);
    }
    return entry;
}

// A listed entry as DOS sees it: a link or junction is what it leads to, and one that leads
// nowhere is no entry at all (2).
DosStatus Resolve(const std::wstring& hostPath, HostEntry& entry)
{
    if (!entry.IsLink()) return DosOk;
    const DWORD hostError = FollowLink(hostPath, entry);
    if (hostError == ERROR_SUCCESS) return DosOk;
    if (hostError == ERROR_FILE_NOT_FOUND || hostError == ERROR_PATH_NOT_FOUND ||
        hostError == ERROR_CANT_RESOLVE_FILENAME) {
        return DosErrorFileNotFound;
    }
    return StatusForHostError(hostError, HostActivity::Other);
}

// An existing entry that is to be written, opened where it stands without following a link:
// only a regular file that is not read-only may be. Writing never goes through a link or
// junction, which could lead out of the mapped drives.
DosStatus OpenWritableEntry(const DiskState& disk, const std::wstring& hostPath, DWORD access, HostHandle& handle,
                            BY_HANDLE_FILE_INFORMATION& info)
{
    handle = OpenHost(hostPath, access, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle.IsOpen()) return StatusForHostError(GetLastError(), HostActivity::Other);
    if (!GetFileInformationByHandle(handle.Get(), &info))
        return StatusForHostError(GetLastError(), HostActivity::Other);
    constexpr DWORD refused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if ((info.dwFileAttributes & refused) != 0 || GetFileType(handle.Get()) != FILE_TYPE_DISK) {
        handle.Reset();
        return DosErrorAccessDenied;
    }
    const DosStatus confined = CheckConfined(disk, handle.Get());
    if (confined != DosOk) handle.Reset();
    return confined;
}

}  // namespace

std::optional<DiskObjectId> HostObjectIdentity(const std::wstring& hostPath)
{
    const HostHandle object = OpenHost(hostPath, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!object.IsOpen() || !GetFileInformationByHandle(object.Get(), &info)) return std::nullopt;
    return DiskObjectId{&hostObjects, info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

WindowsDisk::WindowsDisk(const std::string& root)
{
    state_.root = LongPathOf(root);
    state_.processId = GetCurrentProcessId();
    // A root that is a link or junction is followed once, now.
    const HostHandle rootHandle = OpenHost(state_.root, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    if (rootHandle.IsOpen()) state_.finalRoot = FinalPathOf(rootHandle.Get());
}

// The root, checked to be there: a drive whose root is gone is a drive with no disk in it, which
// DOS meets as a critical error.
DosStatus WindowsDisk::EnterRoot()
{
    const DWORD attributes = GetFileAttributesW(state_.root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return CriticalStatus(CriticalDriveNotReady);
    }
    if (!state_.finalRoot) {
        // A root that was not there at start is taken when it first is.
        const HostHandle rootHandle = OpenHost(state_.root, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
        if (rootHandle.IsOpen()) state_.finalRoot = FinalPathOf(rootHandle.Get());
    }
    return DosOk;
}

DosStatus WindowsDisk::Reach(const DirectoryNames& directory, std::wstring& hostPath)
{
    const DosStatus ready = EnterRoot();
    if (ready != DosOk) return ready;
    hostPath = state_.root;
    for (const std::string& dosName : directory) {
        std::optional<HostEntry> found;
        const DWORD hostError = FindHostEntry(hostPath, dosName, found);
        if (hostError != ERROR_SUCCESS) return StatusForHostError(hostError, HostActivity::Other, MissingEntry::Path);
        if (!found) return DosErrorPathNotFound;
        std::wstring next = JoinPath(hostPath, found->hostName);
        if (Resolve(next, *found) != DosOk || !found->IsDirectory()) return DosErrorPathNotFound;
        hostPath = std::move(next);
    }
    return DosOk;
}

DosStatus WindowsDisk::LookUp(const DirectoryNames& directory, const FcbName& name, Named& named)
{
    const DosStatus status = Reach(directory, named.directory);
    if (status != DosOk) return status;
    named.dosName = DosNameOf(name);
    const DWORD hostError = FindHostEntry(named.directory, named.dosName, named.entry);
    if (hostError != ERROR_SUCCESS) return StatusForHostError(hostError, HostActivity::Other, MissingEntry::Path);
    named.hostPath = JoinPath(named.directory, named.entry ? named.entry->hostName : HostNameOf(named.dosName));
    return DosOk;
}

DosStatus WindowsDisk::Probe() { return EnterRoot(); }

DosStatus WindowsDisk::CheckDirectory(const DirectoryNames& directory)
{
    std::wstring hostPath;
    return Reach(directory, hostPath);
}

DosStatus WindowsDisk::HostDirectoryOf(const DirectoryNames& directory, std::wstring& hostPath)
{
    return Reach(directory, hostPath);
}

DosStatus WindowsDisk::Find(const DirectoryNames& directory, const FcbName& name, DiskEntry& entry)
{
    const std::string dosName = DosNameOf(name);
    if (dosName == "." || dosName == "..") {
        std::wstring hostPath;
        const DosStatus status = Reach(
            dosName == "." ? directory : DirectoryNames(directory.begin(), directory.end() - 1), hostPath);
        if (status != DosOk) return status;
        HostEntry self;
        const DWORD hostError = FollowLink(hostPath, self);
        if (hostError != ERROR_SUCCESS) return StatusForHostError(hostError, HostActivity::Other);
        entry = EntryOf(name, self);
        return DosOk;
    }
    Named named;
    DosStatus status = LookUp(directory, name, named);
    if (status != DosOk) return status;
    if (!named.entry) return DosErrorFileNotFound;
    status = Resolve(named.hostPath, *named.entry);
    if (status != DosOk) return status;
    entry = EntryOf(name, *named.entry);
    return DosOk;
}

const std::vector<HostEntry>* WindowsDisk::SearchEntries(const std::wstring& directory, DosStatus& status)
{
    WIN32_FILE_ATTRIBUTE_DATA now{};
    const bool stamped = GetFileAttributesExW(directory.c_str(), GetFileExInfoStandard, &now) != 0;
    std::optional<SearchListing>& listing = state_.listing;
    if (stamped && listing && listing->directory == directory && listing->generation == state_.generation &&
        CompareFileTime(&listing->stamp, &now.ftLastWriteTime) == 0) {
        return &listing->entries;
    }
    SearchListing fresh;
    const DWORD hostError = ListHostEntries(directory, fresh.entries);
    if (hostError != ERROR_SUCCESS) {
        listing.reset();
        // A directory that went away while it was searched has no more names.
        status = hostError == ERROR_PATH_NOT_FOUND || hostError == ERROR_FILE_NOT_FOUND
                     ? DosErrorFileNotFound
                     : StatusForHostError(hostError, HostActivity::Other);
        return nullptr;
    }
    fresh.directory = directory;
    // Without a time of the directory the listing is good for this one answer only.
    fresh.generation = stamped ? state_.generation : std::numeric_limits<std::uint64_t>::max();
    fresh.stamp = now.ftLastWriteTime;
    listing = std::move(fresh);
    return &listing->entries;
}

DosStatus WindowsDisk::FindNext(const DirectoryNames& directory, const FcbName& pattern, SearchCursor& cursor,
                                DiskEntry& entry)
{
    std::wstring hostPath;
    DosStatus status = Reach(directory, hostPath);
    // A directory that went away while it was searched has no more names.
    if (status == DosErrorPathNotFound) return DosErrorFileNotFound;
    if (status != DosOk) return status;
    while (cursor.step == searchDot || cursor.step == searchDotDot) {
        const bool dot = cursor.step == searchDot;
        cursor.step = dot ? searchDotDot : searchNames;
        const FcbName name = FcbOf(dot ? "." : "..");
        if (directory.empty() || !MatchesPattern(pattern, name)) continue;
        if (Find(directory, name, entry) == DosOk) return DosOk;
    }
    if (cursor.step != searchNames) return DosErrorFileNotFound;

    const std::vector<HostEntry>* entries = SearchEntries(hostPath, status);
    if (entries == nullptr) return status;
    // The search goes on after the name it found last, not at a counted position, so that names
    // the program creates or deletes meanwhile neither shift nor repeat its matches.
    const std::string after = cursor.lastName ? DosNameOf(*cursor.lastName) : std::string();
    for (const HostEntry& listed : *entries) {
        if (cursor.lastName && listed.dosName <= after) continue;
        const FcbName name = FcbOf(listed.dosName);
        if (!MatchesPattern(pattern, name)) continue;
        HostEntry found = listed;
        status = Resolve(JoinPath(hostPath, listed.hostName), found);
        if (status == DosErrorFileNotFound) continue;
        if (status != DosOk) return status;
        cursor.lastName = name;
        entry = EntryOf(name, found);
        return DosOk;
    }
    return DosErrorFileNotFound;
}

DosStatus WindowsDisk::OpenForWriting(const Named& named, WriteOpening opening, OpenFile& file)
{
    file.directoryPath = named.directory;
    file.hostName = named.entry ? named.entry->hostName : HostNameOf(named.dosName);
    file.canWrite = true;

    HostHandle existing;
    BY_HANDLE_FILE_INFORMATION info{};
    bool exists = false;
    if (named.entry) {
        const DosStatus status = OpenWritableEntry(state_, named.hostPath, GENERIC_READ | GENERIC_WRITE, existing,
                                                   info);
        // An entry that went since the look-up is a name to create like any other.
        if (status == DosErrorFileNotFound && opening == WriteOpening::Create) {
            file.hostName = HostNameOf(named.dosName);
        } else if (status != DosOk) {
            return status;
        } else {
            exists = true;
        }
    }
    if (opening == WriteOpening::Update) {
        file.opened = VersionOf(info);
        file.handle = std::move(existing);
        file.writeTarget = WriteTarget::ReplaceOnWrite;
        return DosOk;
    }

    file.keptAttributes = exists ? info.dwFileAttributes : 0;
    const DWORD refused = CreateTemporaryFile(state_, file, exists ? existing.Get() : nullptr);
    if (refused == ERROR_SUCCESS) {
        file.writeTarget = WriteTarget::Replacement;
        return CheckConfined(state_, file.handle.Get());
    }
    if (!exists || !MayWriteInPlace(refused, info)) return StatusForHostError(refused, HostActivity::Other);
    file.handle = std::move(existing);
    file.writeTarget = WriteTarget::InPlace;
    const LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.handle.Get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(file.handle.Get())) {
        return StatusForHostError(GetLastError(), HostActivity::Writing);
    }
    return DosOk;
}

DosStatus WindowsDisk::StartWritingHandle(const Named& named, WriteOpening opening, std::unique_ptr<DiskFile>& file)
{
    OpenFile open;
    const DosStatus status = OpenForWriting(named, opening, open);
    if (status != DosOk) {
        AbandonWrittenFile(open);
        return status;
    }
    file = std::make_unique<WindowsFile>(state_, std::move(open));
    return DosOk;
}

DosStatus WindowsDisk::Open(const DirectoryNames& directory, const FcbName& name, FileAccess access,
                            std::unique_ptr<DiskFile>& file)
{
    Named named;
    DosStatus status = LookUp(directory, name, named);
    if (status != DosOk) return status;
    if (!named.entry) return DosErrorFileNotFound;
    // Read access serves a write-only handle too: its first write copies the whole file.
    if (access != FileAccess::Read) return StartWritingHandle(named, WriteOpening::Update, file);
    OpenFile open;
    // Links and junctions are followed for reading. Only a plain file is opened: a directory
    // cannot be opened this way, and anything that is no disk file is refused after the open.
    open.handle = OpenHost(named.hostPath, GENERIC_READ, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!open.handle.IsOpen()) return StatusForHostError(GetLastError(), HostActivity::Reading);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(open.handle.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(open.handle.Get()) != FILE_TYPE_DISK) {
        return DosErrorAccessDenied;
    }
    open.opened = VersionOf(info);
    file = std::make_unique<WindowsFile>(state_, std::move(open));
    return DosOk;
}

DosStatus WindowsDisk::Create(const DirectoryNames& directory, const FcbName& name, std::unique_ptr<DiskFile>& file)
{
    Named named;
    const DosStatus status = LookUp(directory, name, named);
    if (status != DosOk) return status;
    // A new file takes its upper-case DOS name; an existing one keeps the host's name for it.
    return StartWritingHandle(named, WriteOpening::Create, file);
}

DosStatus WindowsDisk::Delete(const DirectoryNames& directory, const FcbName& name)
{
    Named named;
    DosStatus status = LookUp(directory, name, named);
    if (status != DosOk) return status;
    if (!named.entry) return DosErrorFileNotFound;
    // A link is refused rather than removed, like every other change through a link. The file is
    // removed through its own handle, so that nothing that took its name meanwhile goes instead.
    HostHandle entry;
    BY_HANDLE_FILE_INFORMATION info{};
    status = OpenWritableEntry(state_, named.hostPath, DELETE | FILE_READ_ATTRIBUTES, entry, info);
    if (status != DosOk) return status;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ++state_.generation;
    if (!SetFileInformationByHandle(entry.Get(), FileDispositionInfo, &disposition, sizeof disposition)) {
        return StatusForHostError(GetLastError(), HostActivity::Other);
    }
    const DWORD closeError = entry.Close();
    return closeError == ERROR_SUCCESS ? DosOk : StatusForHostError(closeError, HostActivity::Other);
}

std::optional<DiskObjectId> WindowsDisk::Identity(const DirectoryNames& directory, const FcbName* name)
{
    std::wstring hostPath;
    if (name == nullptr) {
        if (Reach(directory, hostPath) != DosOk) return std::nullopt;
    } else {
        Named named;
        if (LookUp(directory, *name, named) != DosOk || !named.entry) return std::nullopt;
        hostPath = named.hostPath;
    }
    return HostObjectIdentity(hostPath);
}

DosStatus WindowsDisk::Flush() { return FlushWrittenFiles(state_); }

}  // namespace reelpack::windows
