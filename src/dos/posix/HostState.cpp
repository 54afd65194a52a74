#include "dos/posix/HostState.h"

#include <unistd.h>

#include "dos/Dos.h"

namespace reelpack {

namespace posix {

HostState::HostState() : processId(getpid()) {}

HostState::~HostState()
{
    // Whatever DosServices could not close is at least not left open.
    for (auto& file : handles) {
        if (file && file->descriptor >= 0) close(file->descriptor);
    }
}

}  // namespace posix

DosServices::DosServices() : host(std::make_unique<posix::HostState>()) {}

DosServices::~DosServices()
{
    // DOS closes a program's files when it ends, writing out what it still held for them and
    // committing what was written; a run that ends with files open does the same.
    beforeService = nullptr;
    for (std::uint16_t handle = posix::firstFileHandle; handle < posix::handleTableSize; ++handle) {
        if (host->handles[handle - posix::firstFileHandle]) static_cast<void>(DosClose(*this, handle));
    }
}

}  // namespace reelpack
