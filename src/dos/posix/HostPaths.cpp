/*
 * Resolves host paths and cuts a root off the front of a path by comparing text alone.
 */
#include "dos/posix/HostPaths.h"

#include <cstdlib>

namespace reelpack::posix {

std::optional<std::string> Canonical(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string text = resolved;
    std::free(resolved);
    return text;
}

std::optional<std::string> PathBelow(const std::string& root, const std::string& path)
{
    if (path == root) return std::string();
    if (root == "/") return path.substr(1);
    // The slash test keeps siblings out: below "/a/b", "/a/b/c" gives "c" but "/a/bc" gives
    // nothing.
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        return path.substr(root.size() + 1);
    }
    return std::nullopt;
}

}  // namespace reelpack::posix
