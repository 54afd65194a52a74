#include "dos/posix/HostErrors.h"

#include <cerrno>

namespace reelpack::posix {

namespace {

std::uint8_t InputOutputCriticalCode(HostActivity activity)
{
    switch (activity) {
    case HostActivity::Reading: return CriticalReadFault;
    case HostActivity::Writing: return CriticalWriteFault;
    case HostActivity::Other: break;
    }
    return CriticalGeneralFailure;
}

DosStatus MeaningOf(int hostError, HostActivity activity, bool missingIsLastComponent)
{
    switch (hostError) {
    case ENOENT: return missingIsLastComponent ? DosErrorFileNotFound : DosErrorPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ESTALE: return DosErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
    case ENXIO:
    case ENODEV:
    case EAGAIN:
    case ENOSPC:  // outside a write: no room for a new directory entry, DOS's "directory full"
    case EDQUOT: return DosErrorAccessDenied;
    case EEXIST: return DosErrorFileExists;
    case EMFILE:
    case ENFILE: return DosErrorTooManyOpenFiles;
    case EBADF: return DosErrorInvalidHandle;
    case ENOMEM: return 8;  // DOS's "insufficient memory"
    case EROFS: return CriticalStatus(CriticalWriteProtect);
    case ENOMEDIUM: return CriticalStatus(CriticalDriveNotReady);
    case EIO: {
        return CriticalStatus(InputOutputCriticalCode(activity));
    }
    default: break;
    }
    // Anything else the host may answer is refused access rather than a guess at a worse fault.
    return DosErrorAccessDenied;
}

}  // namespace

DosStatus CriticalStatus(std::uint8_t code) { return static_cast<DosStatus>(DosErrorWriteProtected + code); }

DosStatus StatusForHostError(int hostError, HostActivity activity, bool missingIsLastComponent)
{
    return MeaningOf(hostError, activity, missingIsLastComponent);
}

bool IsDiskFull(int hostError) { return hostError == ENOSPC || hostError == EDQUOT || hostError == EFBIG; }

}  // namespace reelpack::posix
