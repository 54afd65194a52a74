#pragma once

// The one place where Win32's GetLastError values become DOS statuses. Conditions that DOS meets
// as a critical error (a write-protected disk, a drive that is not ready, a device fault) become
// DOS's own number for that critical error, 19 + its code.

#include <windows.h>

#include <cstdint>

#include "dos/Dos.h"

namespace reelpack::windows {

// What was being done when the host failed: it decides which critical error a device fault is
// and which of "file" or "path" not found a missing entry is.
enum class HostActivity : std::uint8_t {
    Reading,
    Writing,
    Other,
};

enum class MissingEntry : std::uint8_t { File, Path };

DosStatus StatusForHostError(DWORD hostError, HostActivity activity, MissingEntry missing = MissingEntry::File);

// True for the errors that mean the disk is full, which a write reports as a short transfer.
bool IsDiskFull(DWORD hostError);

// DOS's number for a critical error of that code.
DosStatus CriticalStatus(std::uint8_t code);

}  // namespace reelpack::windows
