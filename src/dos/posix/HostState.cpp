#include "dos/posix/HostState.h"

#include <unistd.h>

#include "dos/Dos.h"
#include "dos/posix/HandleBuffers.h"

namespace reelpack {

namespace posix {

HostState::~HostState()
{
    // DOS closes a program's files when it ends, writing out what it still held for them; a run
    // that ends with files open does the same.
    for (auto& file : handles) {
        if (!file || file->descriptor < 0) continue;
        WriteOutHeld(*file);
        close(file->descriptor);
    }
}

}  // namespace posix

DosServices::DosServices() : host(std::make_unique<posix::HostState>()) {}
DosServices::~DosServices() = default;

}  // namespace reelpack
