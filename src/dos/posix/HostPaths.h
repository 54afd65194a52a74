#pragma once

// Host paths as the host resolves them.

#include <optional>
#include <string>

namespace reelpack::posix {

// The path with every link resolved, or nothing when it leads nowhere.
std::optional<std::string> Canonical(const std::string& path);

// The part of `path` below `root` (empty for the root itself), or nothing when `root` does not
// hold it. Both are absolute paths without "." or "..".
std::optional<std::string> PathBelow(const std::string& root, const std::string& path);

}  // namespace reelpack::posix
