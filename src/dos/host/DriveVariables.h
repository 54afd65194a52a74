#pragma once

// The drive table as the environment gives it, on every host: REELPACK_DRIVE_A ... _Z each name
// the root of that letter, and C: is the host's current directory when REELPACK_DRIVE_C is not
// set. Each host reads its own environment and current directory (HostConfig.cpp beside each
// host's files).

#include <functional>
#include <optional>
#include <string>

#include "dos/Dos.h"

namespace reelpack {

// `variable` answers the value of an environment variable, nothing when it is not set.
HostConfig HostConfigFrom(std::string hostCurrentDirectory,
                          const std::function<std::optional<std::string>(const std::string& name)>& variable);

}  // namespace reelpack
