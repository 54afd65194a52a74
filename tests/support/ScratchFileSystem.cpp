#include "support/ScratchFileSystem.h"

// Mounting is the host's own: a tmpfs on POSIX; on Windows no such file system is made, and the
// tests that need one skip themselves.
#ifdef _WIN32
#include "support/windows/ScratchFileSystem.inc"
#else
#include "support/posix/ScratchFileSystem.inc"
#endif

namespace reelpack::testing {

ScratchFileSystem::~ScratchFileSystem() { Unmount(); }

}  // namespace reelpack::testing
