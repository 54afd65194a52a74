/*
 * Finds a DOS handle's slot by subtracting firstFileHandle, so handle 5 is slot 0 and handle 19 is
 * slot 14.
 */
#include "dos/posix/Handles.h"

namespace reelpack::posix {

OpenFile* FileOfHandle(HostState& host, std::uint16_t handle)
{
    if (handle < firstFileHandle || handle >= handleTableSize) return nullptr;
    auto& slot = host.handles[handle - firstFileHandle];
    return slot ? &*slot : nullptr;
}

std::optional<std::uint16_t> FreeHandle(const HostState& host)
{
    for (std::size_t i = 0; i < host.handles.size(); ++i) {
        if (!host.handles[i]) return static_cast<std::uint16_t>(firstFileHandle + i);
    }
    return std::nullopt;
}

void ReleaseHandle(HostState& host, std::uint16_t handle)
{
    // The slot holds the descriptor as a plain number, so the reset leaves it open on the host.
    if (handle < firstFileHandle || handle >= handleTableSize) return;
    host.handles[handle - firstFileHandle].reset();
}

}  // namespace reelpack::posix
