// The Windows host's part of image drives, so far: none. An image file is no drive here yet, so
// the host forms take a regular file where a directory stands for what it is, no directory.

#include <string>

#include "dos/host/ImageDrives.h"

namespace reelpack {

bool HoldsFatVolume(const std::string& /*path*/) { return false; }

}  // namespace reelpack
