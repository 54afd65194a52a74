#pragma once

#include <filesystem>
#include <map>
#include <memory>

#include "run/Run.h"

namespace reelpack::testing {

// A run attached to drives mapped onto test directories, with the host's current directory at
// `hostCurrentDirectory`; fails the test when the set-up is refused.
std::unique_ptr<Run> MakeAttachedRun(const std::map<char, std::filesystem::path>& drives,
                                     const std::filesystem::path& hostCurrentDirectory);

}  // namespace reelpack::testing
