// Opening, creating, closing and deleting files, and moving data through open handles.

#include <span>

#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"
#include "dos/Paths.h"

namespace reelpack {

namespace {

constexpr std::uint8_t dosOpenWrite = 1;
constexpr std::uint8_t dosAccessMask = 0x07;
constexpr DosStatus dosErrorInvalidAccessCode = 12;

// What a name is looked up for: a name that cannot be DOS's is a file that is not there when it is
// to be found, and a bad path when it is to be made.
enum class NameUse : std::uint8_t { Find, Create };

// A file name, resolved to its disk, directory and padded name.
struct NamedFile {
    Disk* disk = nullptr;
    DirectoryLocation directory;
    FcbName name{};
};

// `.` and `..` name directories, which no file operation accepts; a name with wildcards belongs to
// searches only.
DosStatus NameFile(DosServices& dos, const PathString& path, NameUse use, NamedFile& named)
{
    NameLocation location;
    // Every file operation reaches the directory on the disk itself.
    const DosStatus status = ResolveName(dos, DosView(path), location, DirectoryCheck::ByTheDisk);
    if (status != DosOk) return status;
    const std::optional<ParsedComponent> parsed = ParseComponent(location.lastComponent);
    Disk* disk = DiskOf(dos, location.drive);
    if (!parsed) {
        // A name DOS cannot hold is judged after its directory.
        const DosStatus there = disk->CheckDirectory(*location.directory);
        if (there != DosOk) return there;
        return use == NameUse::Create ? DosErrorPathNotFound : DosErrorFileNotFound;
    }
    if (parsed->hasWildcards || parsed->isDot || parsed->isDotDot) {
        const DosStatus there = disk->CheckDirectory(*location.directory);
        if (there != DosOk) return there;
        if (parsed->hasWildcards) return DosErrorPathNotFound;
        return parsed->isDotDot && location.InRoot() ? DosErrorPathNotFound : DosErrorAccessDenied;
    }
    named.disk = disk;
    named.directory.drive = location.drive;
    named.directory.names = *location.directory;
    named.name = parsed->fcb;
    return DosOk;
}

std::uint16_t KeepOpen(DosState& state, std::uint16_t handle, OpenHandle&& open)
{
    state.handles[handle - firstFileHandle] = std::move(open);
    return handle;
}

// The open handle a service on a handle works on; null when the handle is refused, with the
// status in `status`. Handles 0 to 4 are DOS's own devices and are refused without touching
// anything.
OpenHandle* HandleForService(DosServices& dos, std::uint16_t handle, DosStatus& status)
{
    OpenHandle* open = handle < firstFileHandle ? nullptr : HandleOf(*dos.state, handle);
    status = open == nullptr ? DosErrorInvalidHandle : DosOk;
    return open;
}

// The open handle a read or a write works on, refused (with `status`) when the handle is not open
// or was not opened for that direction. A refused transfer moves nothing.
enum class Direction : std::uint8_t { Reading, Writing };
OpenHandle* HandleForTransfer(DosServices& dos, TransferBlock& block, Direction direction, DosStatus& status)
{
    block.done = 0;
    OpenHandle* open = HandleForService(dos, block.handle, status);
    if (open == nullptr) return nullptr;
    dos.pendingCriticalError = 0;
    if (!(direction == Direction::Reading ? open->canRead : open->canWrite)) {
        status = DosErrorAccessDenied;
        return nullptr;
    }
    return open;
}

std::optional<DiskObjectId> IdentityOfFile(DosServices& dos, const PathString& path)
{
    NamedFile named;
    if (NameFile(dos, path, NameUse::Find, named) != DosOk) return std::nullopt;
    return named.disk->Identity(named.directory.names, &named.name);
}

}  // namespace

OpenHandle* HandleOf(DosState& state, std::uint16_t handle)
{
    if (handle < firstFileHandle || handle >= handleTableSize) return nullptr;
    auto& slot = state.handles[handle - firstFileHandle];
    return slot ? &*slot : nullptr;
}

std::optional<std::uint16_t> FreeHandle(const DosState& state)
{
    for (std::size_t i = 0; i < state.handles.size(); ++i) {
        if (!state.handles[i]) return static_cast<std::uint16_t>(firstFileHandle + i);
    }
    return std::nullopt;
}

std::size_t OpenHandleCount(const DosState& state)
{
    std::size_t count = 0;
    for (const auto& slot : state.handles) count += slot ? 1u : 0u;
    return count;
}

DosStatus DosOpen(DosServices& dos, const PathString& name, std::uint8_t mode, std::uint16_t& handle)
{
    RunBeforeServiceHook(dos, "DosOpen", name.View());
    dos.pendingCriticalError = 0;
    // The high bits of the mode are DOS's sharing and inheritance flags, which mean nothing to a
    // single program on this host.
    const std::uint8_t access = mode & dosAccessMask;
    if (access != DosOpenRead && access != dosOpenWrite && access != DosOpenReadWrite) return dosErrorInvalidAccessCode;
    NamedFile named;
    DosStatus status = NameFile(dos, name, NameUse::Find, named);
    if (status != DosOk) return status;
    const std::optional<std::uint16_t> free = FreeHandle(*dos.state);
    if (!free) {
        // A file that is not there is reported as such even when the table is full.
        DiskEntry entry;
        const DosStatus found = named.disk->Find(named.directory.names, named.name, entry);
        return found == DosOk ? DosErrorTooManyOpenFiles : found;
    }
    OpenHandle open;
    open.canRead = access != dosOpenWrite;
    open.canWrite = access != DosOpenRead;
    const FileAccess fileAccess = access == DosOpenRead    ? FileAccess::Read
                                  : access == dosOpenWrite ? FileAccess::Write
                                                           : FileAccess::ReadWrite;
    status = named.disk->Open(named.directory.names, named.name, fileAccess, open.file);
    if (status != DosOk) return status;
    handle = KeepOpen(*dos.state, *free, std::move(open));
    return DosOk;
}

DosStatus DosCreate(DosServices& dos, const PathString& name, std::uint16_t& handle)
{
    RunBeforeServiceHook(dos, "DosCreate", name.View());
    dos.pendingCriticalError = 0;
    NamedFile named;
    DosStatus status = NameFile(dos, name, NameUse::Create, named);
    if (status != DosOk) return status;
    // DOS takes a handle before it touches the disk, so a full table changes no file.
    const std::optional<std::uint16_t> free = FreeHandle(*dos.state);
    if (!free) return DosErrorTooManyOpenFiles;
    OpenHandle open;
    open.canRead = true;
    open.canWrite = true;
    status = named.disk->Create(named.directory.names, named.name, open.file);
    if (status != DosOk) return status;
    handle = KeepOpen(*dos.state, *free, std::move(open));
    return DosOk;
}

DosStatus DosDelete(DosServices& dos, const PathString& name)
{
    RunBeforeServiceHook(dos, "DosDelete", name.View());
    dos.pendingCriticalError = 0;
    NamedFile named;
    const DosStatus status = NameFile(dos, name, NameUse::Find, named);
    if (status != DosOk) return status;
    return named.disk->Delete(named.directory.names, named.name);
}

DosStatus DosClose(DosServices& dos, std::uint16_t handle)
{
    RunBeforeServiceHook(dos, "DosClose");
    dos.pendingCriticalError = 0;
    DosStatus status = DosOk;
    OpenHandle* open = HandleForService(dos, handle, status);
    if (open == nullptr) return status;
    // DOS stamps a file whose time was set with that time when it closes, whatever was written
    // after the time was set.
    if (open->keptTime && open->writtenSinceTimeKept) status = open->file->SetTime(*open->keptTime);
    // A file whose writes all went through is committed under its name; one whose write failed
    // is abandoned, and whatever stood under the name stays.
    const CloseAction action = open->writeFailed || status != DosOk ? CloseAction::Abandon : CloseAction::Commit;
    const DosStatus closed = open->file->Close(action);
    if (status == DosOk) status = closed;
    // The handle is free whatever the disk answered.
    dos.state->handles[handle - firstFileHandle].reset();
    return status;
}

DosStatus DosRead(DosServices& dos, TransferBlock& block)
{
    RunBeforeServiceHook(dos, "DosRead");
    DosStatus status = DosOk;
    OpenHandle* open = HandleForTransfer(dos, block, Direction::Reading, status);
    if (open == nullptr) return status;
    std::size_t done = 0;
    status = open->file->Read(std::span<std::uint8_t>(block.buffer, block.count), done);
    if (status != DosOk) return status;
    // A read that reaches the end of the file is a short transfer, not an error.
    block.done = static_cast<std::uint16_t>(done);
    return block.done == block.count ? DosOk : DosErrorShortTransfer;
}

DosStatus DosWrite(DosServices& dos, TransferBlock& block)
{
    RunBeforeServiceHook(dos, "DosWrite");
    DosStatus status = DosOk;
    OpenHandle* open = HandleForTransfer(dos, block, Direction::Writing, status);
    if (open == nullptr) return status;
    open->writtenSinceTimeKept = true;
    std::size_t done = 0;
    if (block.count == 0) {
        // DOS's write of nothing sets the file's length to the current position.
        status = open->file->EndHere();
    } else {
        status = open->file->Write(std::span<const std::uint8_t>(block.buffer, block.count), done);
    }
    if (status == DosOk) {
        // A write that finds the disk full is a short transfer.
        block.done = static_cast<std::uint16_t>(done);
        if (block.done != block.count) status = DosErrorShortTransfer;
    }
    if (status != DosOk) open->writeFailed = true;
    return status;
}

DosStatus DosSeek(DosServices& dos, std::uint16_t handle, std::uint32_t position)
{
    RunBeforeServiceHook(dos, "DosSeek");
    DosStatus status = DosOk;
    OpenHandle* open = HandleForService(dos, handle, status);
    if (open == nullptr) return status;
    dos.pendingCriticalError = 0;
    return open->file->Seek(position);
}

DosStatus DosTell(DosServices& dos, std::uint16_t handle, std::uint32_t& position)
{
    DosStatus status = DosOk;
    OpenHandle* open = HandleForService(dos, handle, status);
    if (open == nullptr) return status;
    dos.pendingCriticalError = 0;
    return open->file->Tell(position);
}

DosStatus DosCopyFileTime(DosServices& dos, std::uint16_t source, std::uint16_t target)
{
    RunBeforeServiceHook(dos, "DosCopyFileTime");
    // DOS answers this service's errors straight away, without the critical-error handler.
    OpenHandle* sourceHandle = HandleOf(*dos.state, source);
    OpenHandle* targetHandle = HandleOf(*dos.state, target);
    if (sourceHandle == nullptr || targetHandle == nullptr) return DosErrorInvalidHandle;
    FileTime time;
    DosStatus status = sourceHandle->file->GetTime(time);
    if (status != DosOk) return status;
    status = targetHandle->file->SetTime(time);
    if (status != DosOk) return status;
    targetHandle->keptTime = time;
    targetHandle->writtenSinceTimeKept = false;
    return DosOk;
}

std::optional<FileStamp> DosFileStamp(DosServices& dos, std::uint16_t handle)
{
    const OpenHandle* open = HandleOf(*dos.state, handle);
    if (open == nullptr) return std::nullopt;
    return open->file->Stamp();
}

void DosAbandon(DosServices& dos, std::uint16_t handle)
{
    RunBeforeServiceHook(dos, "DosAbandon");
    OpenHandle* open = HandleOf(*dos.state, handle);
    if (open == nullptr) return;
    IgnoreStatus(open->file->Close(CloseAction::Abandon));
    dos.state->handles[handle - firstFileHandle].reset();
}

DosStatus DosLimitAccessToSource(DosServices& dos, std::uint16_t source, std::uint16_t target)
{
    RunBeforeServiceHook(dos, "DosLimitAccessToSource");
    OpenHandle* sourceHandle = HandleOf(*dos.state, source);
    OpenHandle* targetHandle = HandleOf(*dos.state, target);
    if (sourceHandle == nullptr || targetHandle == nullptr) return DosErrorInvalidHandle;
    targetHandle->file->LimitAccessTo(sourceHandle->file->HostPermissions());
    return DosOk;
}

DosStatus DosFlushDisks(DosServices& dos)
{
    RunBeforeServiceHook(dos, "DosFlushDisks");
    dos.pendingCriticalError = 0;
    DosStatus status = DosOk;
    for (DriveState& drive : dos.state->drives) {
        if (!drive.disk) continue;
        const DosStatus flushed = drive.disk->Flush();
        if (status == DosOk) status = flushed;
    }
    return status;
}

bool DosSameFile(DosServices& dos, const PathString& first, const PathString& second)
{
    // A question, not a service DOS has: it leaves the critical-error mark as it found it. The
    // second name is looked up first: it is the one that is usually not there yet (a copy's
    // target), which answers the question without looking up the first.
    const std::optional<DiskObjectId> secondId = IdentityOfFile(dos, second);
    if (!secondId) return false;
    const std::optional<DiskObjectId> firstId = IdentityOfFile(dos, first);
    return firstId && *firstId == *secondId;
}

}  // namespace reelpack
