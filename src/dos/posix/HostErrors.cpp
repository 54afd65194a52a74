#include "dos/posix/HostErrors.h"

#include <cerrno>
#include <optional>

namespace reelpack::posix {

namespace {

struct HostErrorMeaning {
    DosStatus status = DosErrorAccessDenied;
    std::optional<std::uint8_t> criticalCode;
};

std::uint8_t InputOutputCriticalCode(HostActivity activity)
{
    switch (activity) {
    case HostActivity::Reading: return CriticalReadFault;
    case HostActivity::Writing: return CriticalWriteFault;
    case HostActivity::Other: break;
    }
    return CriticalGeneralFailure;
}

HostErrorMeaning MeaningOf(int hostError, HostActivity activity, bool missingIsLastComponent)
{
    switch (hostError) {
    case ENOENT: return {missingIsLastComponent ? DosErrorFileNotFound : DosErrorPathNotFound, {}};
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ESTALE: return {DosErrorPathNotFound, {}};
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case ENXIO:
    case ENODEV:
    case EAGAIN:
    case ENOSPC:  // outside a write: no room for a new directory entry, DOS's "directory full"
    case EDQUOT: return {DosErrorAccessDenied, {}};
    case EEXIST: return {DosErrorFileExists, {}};
    case EMFILE:
    case ENFILE: return {DosErrorTooManyOpenFiles, {}};
    case EBADF: return {DosErrorInvalidHandle, {}};
    case ENOMEM: return {8, {}};  // DOS's "insufficient memory"
    case EROFS: return {DosErrorWriteProtected, CriticalWriteProtect};
    case ENOMEDIUM: return {DosErrorDriveNotReady, CriticalDriveNotReady};
    case EIO: {
        const std::uint8_t code = InputOutputCriticalCode(activity);
        return {static_cast<DosStatus>(DosErrorWriteProtected + code), code};
    }
    default: break;
    }
    // Anything else the host may answer is refused access rather than a guess at a worse fault.
    return {DosErrorAccessDenied, {}};
}

}  // namespace

DosStatus CriticalStatus(std::uint8_t code) { return static_cast<DosStatus>(DosErrorWriteProtected + code); }

DosStatus StatusForHostError(int hostError, HostActivity activity, bool missingIsLastComponent)
{
    return MeaningOf(hostError, activity, missingIsLastComponent).status;
}

bool IsDiskFull(int hostError) { return hostError == ENOSPC || hostError == EDQUOT || hostError == EFBIG; }

}  // namespace reelpack::posix
