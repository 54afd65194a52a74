#pragma once

// The one place where host errno values become DOS statuses. Host conditions that DOS meets as a
// critical error (a write-protected disk, a drive that is not ready, an I/O error) become DOS's own
// number for that critical error, 19 + its code, as the handler would have had it reported.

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

// The DOS status for a host error. `missingIsLastComponent` picks 2 or 3 for ENOENT.
DosStatus StatusForHostError(int hostError, HostActivity activity, bool missingIsLastComponent = true);

// True for the errors that mean the disk is full, which a write reports as a short transfer.
bool IsDiskFull(int hostError);

// DOS's number for a critical error of that code.
DosStatus CriticalStatus(std::uint8_t code);

}  // namespace reelpack::posix
