#pragma once

// The one place where host errno values become DOS statuses. Host conditions that DOS meets as a
// critical error (a write-protected disk, a drive that is not ready, an I/O error) are raised the
// way DOS's handler records them: in the run's pending critical-error byte, for the operation to
// take afterwards.

#include <cstdint>

#include "dos/Dos.h"

namespace reelpack::posix {

// What was being done when the host failed: it decides which critical error an I/O error is and
// which of "file" or "path" not found a missing entry is.
enum class HostActivity : std::uint8_t {
    Reading,
    Writing,
    Other,
};

// The DOS status for a host error. A critical condition is recorded in
// `dos.pendingCriticalError` as DOS's handler would record it; the status returned is then DOS's
// own number for the same condition. `missingIsLastComponent` picks 2 or 3 for ENOENT.
DosStatus StatusForHostError(DosServices& dos, int hostError, HostActivity activity,
                             bool missingIsLastComponent = true);

// The same mapping without the handler: for the one service that answers DOS's error number
// straight away (copying a file's time).
DosStatus DirectStatusForHostError(int hostError, HostActivity activity);

// True for the errors that mean the disk is full, which a write reports as a short transfer.
bool IsDiskFull(int hostError);

// Records a critical error as DOS's handler does and returns DOS's number for it.
DosStatus RaiseCriticalError(DosServices& dos, std::uint8_t code);

}  // namespace reelpack::posix

namespace reelpack::posix {

// DOS's last step of a service: a critical error recorded during the call wins over the call's
// own answer, and the mark is cleared.
inline DosStatus TakeCriticalErrorOr(DosServices& dos, DosStatus status)
{
    const DosStatus critical = DosTakeCriticalError(dos);
    return critical != DosOk ? critical : status;
}

}  // namespace reelpack::posix
