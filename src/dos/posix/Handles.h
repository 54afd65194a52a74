#pragma once

// DOS handles on the host: handle numbers from 5 up, each standing for one host descriptor.

#include <cstdint>
#include <optional>

#include "dos/posix/HostState.h"

namespace reelpack::posix {

// The open file behind a handle, or null for a handle that is not open.
OpenFile* FileOfHandle(HostState& host, std::uint16_t handle);

// The lowest free handle, as DOS hands them out; none when the table is full.
std::optional<std::uint16_t> FreeHandle(const HostState& host);

void ReleaseHandle(HostState& host, std::uint16_t handle);

}  // namespace reelpack::posix
