#include "dos/windows/WholeFiles.h"

#include <aclapi.h>

#include <algorithm>
#include <array>

#include "dos/host/TemporaryNames.h"
#include "dos/windows/HostErrors.h"
#include "dos/windows/HostPaths.h"
#include "dos/windows/HostText.h"
#include "dos/windows/TemporaryFiles.h"

namespace reelpack::windows {

namespace {

// Names left by an earlier process of the same number are passed over, but not forever.
constexpr int namesTried = 64;
// What a replacement takes over from the file it replaces.
constexpr DWORD attributesKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Removes an open file through its own handle, so that nothing that took its name meanwhile goes.
void RemoveThroughHandle(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

void RemoveTemporary(OpenFile& file)
{
    if (file.handle.IsOpen()) {
        RemoveThroughHandle(file.handle.Get());
        file.handle.Reset();
    } else if (!file.temporaryPath.empty()) {
        DeleteFileW(file.temporaryPath.c_str());
    }
    if (file.temporarySlot) ForgetTemporaryFile(*file.temporarySlot);
    file.temporarySlot.reset();
    file.temporaryPath.clear();
}

// The whole of `source` into `target`, from the start; ERROR_SUCCESS or the host's error.
DWORD CopyWholeFile(HANDLE source, HANDLE target)
{
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) return GetLastError();
    std::array<std::uint8_t, 64 * 1024> buffer{};
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return GetLastError();
        if (got == 0) return ERROR_SUCCESS;
        DWORD put = 0;
        if (!WriteFile(target, buffer.data(), got, &put, nullptr)) return GetLastError();
        if (put != got) return ERROR_DISK_FULL;
    }
}

// A replacement keeps who may use the file it replaces: that file's access list, protected from
// its directory's or not as it was, is given to the new file before it takes the name. A volume
// that keeps no access lists has none to give. ERROR_SUCCESS or the host's error.
DWORD KeepAccessList(HANDLE replaced, HANDLE replacement)
{
    PACL accessList = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = GetSecurityInfo(replaced, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                       &accessList, nullptr, &descriptor);
    if (read == ERROR_NOT_SUPPORTED || read == ERROR_INVALID_FUNCTION) return ERROR_SUCCESS;
    if (read != ERROR_SUCCESS) return read;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    DWORD result = ERROR_SUCCESS;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        result = GetLastError();
    } else if ((control & SE_DACL_PRESENT) != 0) {
        const SECURITY_INFORMATION protection = (control & SE_DACL_PROTECTED) != 0
                                                    ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION;
        result = SetSecurityInfo(replacement, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | protection, nullptr, nullptr,
                                 accessList, nullptr);
        if (result == ERROR_NOT_SUPPORTED || result == ERROR_INVALID_FUNCTION) result = ERROR_SUCCESS;
    }
    LocalFree(descriptor);
    return result;
}

// Whether the name still holds the version of the file that was opened, not another program's
// save of it since. One that lands between this look and the move is not seen.
bool NameHoldsVersion(const std::wstring& name, const FileVersion& opened)
{
    const HostHandle now(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, everySharing, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return now.IsOpen() && GetFileInformationByHandle(now.Get(), &info) && SameVersion(VersionOf(info), opened);
}

void NoteFileWritten(DiskState& disk, const std::wstring& path)
{
    if (std::find(disk.writtenFiles.begin(), disk.writtenFiles.end(), path) == disk.writtenFiles.end()) {
        disk.writtenFiles.push_back(path);
    }
}

}  // namespace

DosStatus CheckConfined(const DiskState& disk, HANDLE handle)
{
    if (!disk.finalRoot) return DosErrorAccessDenied;
    const std::optional<std::wstring> finalPath = FinalPathOf(handle);
    return finalPath && LiesBeneath(*disk.finalRoot, *finalPath) ? DosOk : DosErrorAccessDenied;
}

DWORD CreateTemporaryFile(DiskState& disk, OpenFile& file, HANDLE replaced)
{
    for (int attempt = 0; attempt < namesTried; ++attempt) {
        const std::wstring path = JoinPath(
            file.directoryPath,
            WideFromUtf8(TemporaryNameFor(static_cast<long>(disk.processId), ++disk.temporarySequence)));
        // Remembered before it exists, so that no moment passes in which Ctrl-C would leave it.
        const std::optional<std::size_t> slot = RememberTemporaryFile(path);
        if (!slot) return ERROR_TOO_MANY_OPEN_FILES;
        const DWORD attributes = (file.keptAttributes & attributesKept) != 0 ? file.keptAttributes & attributesKept
                                                                             : FILE_ATTRIBUTE_NORMAL;
        // A new name only: nothing that stands under it already, a link included, is opened.
        // A replacement is given its access list through this handle; a new name keeps the one
        // its directory gives it.
        const DWORD access = replaced != nullptr ? writingAccess | WRITE_DAC : writingAccess;
        HostHandle created(CreateFileW(path.c_str(), access, everySharing, nullptr, CREATE_NEW,
                                       attributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!created.IsOpen()) {
            const DWORD hostError = GetLastError();
            ForgetTemporaryFile(*slot);
            if (hostError == ERROR_FILE_EXISTS || hostError == ERROR_ALREADY_EXISTS) continue;
            return hostError;
        }
        ++disk.generation;
        if (replaced != nullptr && KeepAccessList(replaced, created.Get()) != ERROR_SUCCESS) {
            RemoveThroughHandle(created.Get());
            ForgetTemporaryFile(*slot);
            return ERROR_ACCESS_DENIED;
        }
        file.handle = std::move(created);
        file.temporaryPath = path;
        file.temporarySlot = slot;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_EXISTS;
}

bool MayWriteInPlace(DWORD hostError, const BY_HANDLE_FILE_INFORMATION& existing)
{
    const bool refusedName = hostError == ERROR_ACCESS_DENIED || IsDiskFull(hostError);
    return refusedName && existing.nNumberOfLinks == 1;
}

DosStatus StartReplacement(DiskState& disk, OpenFile& file)
{
    BY_HANDLE_FILE_INFORMATION original{};
    if (!GetFileInformationByHandle(file.handle.Get(), &original)) {
        return StatusForHostError(GetLastError(), HostActivity::Writing);
    }
    // Another program wrote the file since it was opened: what is written now would go over its
    // bytes, not over the file that was read.
    if (file.opened && !SameVersion(*file.opened, VersionOf(original))) return CriticalStatus(CriticalReadFault);
    LARGE_INTEGER position{};
    const LARGE_INTEGER nowhere{};
    if (!SetFilePointerEx(file.handle.Get(), nowhere, &position, FILE_CURRENT)) {
        return StatusForHostError(GetLastError(), HostActivity::Writing);
    }
    HostHandle originalHandle = std::move(file.handle);
    file.keptAttributes = original.dwFileAttributes;
    const DWORD refused = CreateTemporaryFile(disk, file, originalHandle.Get());
    if (refused != ERROR_SUCCESS) {
        file.handle = std::move(originalHandle);
        if (MayWriteInPlace(refused, original)) {
            file.writeTarget = WriteTarget::InPlace;
            return DosOk;
        }
        return IsDiskFull(refused) ? DosErrorShortTransfer : StatusForHostError(refused, HostActivity::Writing);
    }
    DWORD hostError = CheckConfined(disk, file.handle.Get()) == DosOk ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    if (hostError == ERROR_SUCCESS) hostError = CopyWholeFile(originalHandle.Get(), file.handle.Get());
    if (hostError == ERROR_SUCCESS && !SetFilePointerEx(file.handle.Get(), position, nullptr, FILE_BEGIN)) {
        hostError = GetLastError();
    }
    if (hostError != ERROR_SUCCESS) {
        // Replacing needs room for both copies; where there is none the old file is kept whole.
        RemoveTemporary(file);
        file.handle = std::move(originalHandle);
        return IsDiskFull(hostError) ? DosErrorShortTransfer : StatusForHostError(hostError, HostActivity::Writing);
    }
    // The original is closed now: a file still open cannot be replaced.
    originalHandle.Reset();
    file.writeTarget = WriteTarget::Replacement;
    file.replacesOpenedFile = file.opened.has_value();
    return DosOk;
}

void FollowMovedDirectory(OpenFile& file)
{
    if (file.writeTarget != WriteTarget::Replacement || !file.handle.IsOpen()) return;
    const std::optional<std::wstring> now = FinalPathOf(file.handle.Get());
    const std::size_t separator = now ? now->rfind(L'\\') : std::wstring::npos;
    if (separator == std::wstring::npos) return;
    file.temporaryPath = *now;
    file.directoryPath = now->substr(0, separator);
}

DosStatus FinishWrittenFile(DiskState& disk, OpenFile& file, CloseAction action)
{
    DosStatus status = DosOk;
    const std::wstring name = JoinPath(file.directoryPath, file.hostName);
    if (file.writeTarget == WriteTarget::Replacement) {
        if (action == CloseAction::Abandon) {
            RemoveTemporary(file);
            return DosOk;
        }
        if (file.replacesOpenedFile && !NameHoldsVersion(name, *file.opened)) {
            RemoveTemporary(file);
            return CriticalStatus(CriticalReadFault);
        }
        // Moved while its handle is still open, so that a move that fails can remove the very file
        // it was given, wherever a path to it now leads.
        const DWORD moved = CommitTemporaryFile(*file.temporarySlot, file.temporaryPath, name);
        ++disk.generation;
        if (moved != ERROR_SUCCESS) {
            RemoveTemporary(file);
            return StatusForHostError(moved, HostActivity::Writing);
        }
        file.temporarySlot.reset();
        file.temporaryPath.clear();
        NoteFileWritten(disk, name);
    } else if (file.writeTarget == WriteTarget::InPlace) {
        NoteFileWritten(disk, name);
    }
    // The handle is gone after this whatever the host answers.
    const DWORD closeError = file.handle.Close();
    if (closeError != ERROR_SUCCESS) status = StatusForHostError(closeError, HostActivity::Writing);
    return status;
}

void AbandonWrittenFile(OpenFile& file)
{
    if (file.writeTarget == WriteTarget::Replacement) {
        RemoveTemporary(file);
    } else {
        file.handle.Reset();
    }
}

DosStatus FlushWrittenFiles(DiskState& disk)
{
    DosStatus status = DosOk;
    for (const std::wstring& path : disk.writtenFiles) {
        const HostHandle written(CreateFileW(path.c_str(), GENERIC_WRITE, everySharing, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!written.IsOpen()) {
            // A file the run deleted again has nothing left to flush.
            const DWORD hostError = GetLastError();
            if (hostError != ERROR_FILE_NOT_FOUND && hostError != ERROR_PATH_NOT_FOUND && status == DosOk) {
                status = StatusForHostError(hostError, HostActivity::Writing);
            }
            continue;
        }
        if (!FlushFileBuffers(written.Get()) && status == DosOk) {
            status = StatusForHostError(GetLastError(), HostActivity::Writing);
        }
    }
    disk.writtenFiles.clear();
    return status;
}

}  // namespace reelpack::windows
