#pragma once

// What attaching a run to its host means on every host: the drive that holds the host's current
// directory is the one whose root lies deepest above it (of roots equally deep, the first
// letter), and DOS starts there in the DOS form of the rest of the path, each component a valid
// 8.3 name, the whole within DOS's 67 characters. Each host finds its roots and compares its
// paths in its own way (AttachHost.cpp beside each host's files).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/Dos.h"
#include "dos/Paths.h"

namespace reelpack {

// False with the set-up error when the host could not tell its current directory.
bool CurrentDirectoryKnown(const HostConfig& config, std::string& error);

// The components of a host path below a root, in order; doubled separators name none.
template <typename Char>
std::vector<std::basic_string<Char>> PathComponents(std::basic_string_view<Char> relative, Char separator)
{
    std::vector<std::basic_string<Char>> components;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find(separator, start);
        if (end == std::basic_string_view<Char>::npos) end = relative.size();
        if (end > start) components.emplace_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// A drive whose root holds the host's current directory.
struct RootHolding {
    std::size_t drive = 0;
    std::size_t rootLength = 0;  // how deep the root lies: the length of its resolved path
};

// Keeps in `deepest` the root that lies deepest, of roots equally deep the first one offered;
// true when that is now `candidate`.
bool KeepDeepestRoot(std::optional<RootHolding>& deepest, const RootHolding& candidate);

// One component of the host's current directory below the root: as the user sees it, and as
// the host's name bytes that DOS would see (nothing when DOS could see none).
struct HostComponent {
    std::string shown;
    std::optional<std::string> nameBytes;
};

// The DOS form of the current directory, on `drive`, or false with the set-up error that says
// why it has none. `hostCurrent` is the current directory as the user sees it.
bool DosFormOfCurrentDirectory(std::size_t drive, const std::vector<HostComponent>& components,
                               const std::string& hostCurrent, DirectoryLocation& start, std::string& error);

// The set-up errors for a current directory on no drive, and for one whose DOS form leads back to
// another directory (a sibling that differs only in case and wins DOS's case rule, say).
std::string NoDriveHoldsError(const std::string& hostCurrent);
std::string OtherDirectoryError(const std::string& hostCurrent, const DirectoryLocation& start);

}  // namespace reelpack
