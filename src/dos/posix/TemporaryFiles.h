#pragma once

// The temporary files a run is writing, where a signal handler can reach them. A new or replaced
// file is written under a temporary name and renamed over its own name only when it is whole; a
// run ended by a signal removes these files on its way out, so that it leaves each name with its
// old file or the whole new one. A handler may touch only static storage, which is why this list,
// alone of the program's state, lives outside the run.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "dos/host/TemporaryNames.h"

namespace reelpack::posix {

// Keeps `name` in `directory` (a descriptor that stays open until Forget) for removal on a
// signal. Nothing when the list is full, which the handle table's size rules out.
std::optional<std::size_t> RememberTemporaryFile(int directory, std::string_view name);
void ForgetTemporaryFile(std::size_t slot);

// Removes every file still remembered. Safe inside a signal handler.
void RemoveTemporaryFilesNow() noexcept;

}  // namespace reelpack::posix
