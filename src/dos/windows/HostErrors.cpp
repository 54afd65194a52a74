#include "dos/windows/HostErrors.h"

namespace reelpack::windows {

namespace {

// A device fault is DOS's read fault while reading, its write fault while writing, and its
// general failure otherwise; indexed by HostActivity.
constexpr std::uint8_t deviceFaultCodes[] = {CriticalReadFault, CriticalWriteFault, CriticalGeneralFailure};

std::uint8_t DeviceFaultCode(HostActivity activity) { return deviceFaultCodes[static_cast<std::size_t>(activity)]; }

}  // namespace

DosStatus CriticalStatus(std::uint8_t code) { return static_cast<DosStatus>(DosErrorWriteProtected + code); }

DosStatus StatusForHostError(DWORD hostError, HostActivity activity, MissingEntry missing)
{
    switch (hostError) {
    case ERROR_FILE_NOT_FOUND: return missing == MissingEntry::File ? DosErrorFileNotFound : DosErrorPathNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME: return DosErrorPathNotFound;
    // Another program holding the file, or a range of it, is refused access, as DOS's sharing
    // rules refused it.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_DELETE_PENDING:
    case ERROR_CURRENT_DIRECTORY:
    // Outside a write a full disk is no room for a new directory entry, DOS's "directory full".
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return DosErrorAccessDenied;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return DosErrorFileExists;
    case ERROR_TOO_MANY_OPEN_FILES: return DosErrorTooManyOpenFiles;
    case ERROR_INVALID_HANDLE: return DosErrorInvalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return 8;  // DOS's "insufficient memory"
    case ERROR_WRITE_PROTECT: return CriticalStatus(CriticalWriteProtect);
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_BAD_NET_NAME:
    case ERROR_UNRECOGNIZED_VOLUME: return CriticalStatus(CriticalDriveNotReady);
    case ERROR_WRITE_FAULT: return CriticalStatus(CriticalWriteFault);
    case ERROR_READ_FAULT: return CriticalStatus(CriticalReadFault);
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT: return CriticalStatus(DeviceFaultCode(activity));
    default: break;
    }
    // Anything else the host may answer is refused access rather than a guess at a worse fault.
    return DosErrorAccessDenied;
}

bool IsDiskFull(DWORD hostError) { return hostError == ERROR_DISK_FULL || hostError == ERROR_HANDLE_DISK_FULL; }

}  // namespace reelpack::windows
