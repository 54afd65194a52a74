// Attaching a run to the host: the drive table, and where DOS stands at start.

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"
#include "dos/Paths.h"
#include "dos/host/ImageDrives.h"
#include "dos/posix/PosixDisk.h"

namespace reelpack {

using namespace posix;

namespace {

// A host path without ".", "..", doubled or trailing slashes, made absolute against `base`.
std::string CleanAbsolute(const std::string& path, const std::string& base)
{
    std::filesystem::path result(path);
    if (result.is_relative()) result = std::filesystem::path(base) / result;
    std::string text = result.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::optional<std::string> Canonical(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string text = resolved;
    std::free(resolved);
    return text;
}

// The part of `path` below `root`, or nothing when `root` does not hold it.
std::optional<std::string> PathBelow(const std::string& root, const std::string& path)
{
    if (root == "/") return path.substr(1);
    if (path == root) return std::string();
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        return path.substr(root.size() + 1);
    }
    return std::nullopt;
}

std::vector<std::string> HostComponents(const std::string& relative)
{
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        if (end > start) components.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

}  // namespace

bool DosAttachHost(DosServices& dos, const HostConfig& config, std::string& error)
{
    DosState& state = *dos.state;
    if (config.hostCurrentDirectory.empty()) {
        error = "the host's current directory is not known";
        return false;
    }
    const std::string given = CleanAbsolute(config.hostCurrentDirectory, "/");
    const std::string hostCurrent = Canonical(given).value_or(given);

    std::optional<std::size_t> startDrive;
    std::size_t startDepth = 0;
    std::string below;
    std::array<PosixDisk*, driveCount> hostDisks{};
    ImageDrives images;
    for (std::size_t drive = 0; drive < driveCount; ++drive) {
        state.drives[drive] = DriveState{};
        if (!config.driveRoots[drive]) continue;
        const std::string root = CleanAbsolute(*config.driveRoots[drive], given);
        if (NamesImageFile(root)) {
            state.drives[drive].disk = images.DiskFor(root, config.drivePartitions[drive]);
        } else {
            auto disk = std::make_unique<PosixDisk>(root);
            hostDisks[drive] = disk.get();
            state.drives[drive].disk = std::move(disk);
        }
        // Roots and the current directory are compared as the host resolves them, so that a root
        // given through a symbolic link still holds the directory it leads to.
        const std::optional<std::string> canonicalRoot = Canonical(root);
        if (!canonicalRoot) continue;
        const std::optional<std::string> rest = PathBelow(*canonicalRoot, hostCurrent);
        // The deepest root wins; of roots equally deep, the first letter.
        if (rest && (!startDrive || canonicalRoot->size() > startDepth)) {
            startDrive = drive;
            startDepth = canonicalRoot->size();
            below = *rest;
        }
    }
    if (!startDrive) {
        error = "the current directory " + hostCurrent + " lies on no drive";
        return false;
    }

    DirectoryNames dosNames;
    for (const std::string& component : HostComponents(below)) {
        const std::optional<std::string> dosName = VisibleDosName(component);
        if (!dosName) {
            error = "the current directory " + hostCurrent + " has no DOS form: " + component + " is no 8.3 name";
            return false;
        }
        dosNames.push_back(*dosName);
    }
    DirectoryLocation start;
    start.drive = *startDrive;
    start.names = dosNames;
    const std::string dosPath = FullDosPath(start);
    if (dosPath.size() > maximumDirectoryPathLength) {
        error = "the current directory " + hostCurrent + " has no DOS form: it is longer than DOS's 67 characters";
        return false;
    }

    // The DOS form must lead back to the same directory: a sibling that differs only in case and
    // wins DOS's case rule would otherwise put the program somewhere else.
    std::string reached;
    struct stat reachedInfo {};
    struct stat currentInfo {};
    // No directory lies in an image: a current directory that is an image (as the host forms give
    // one standing where a directory does) is its drive's root.
    if (hostDisks[*startDrive] == nullptr
            ? !dosNames.empty()
            : (hostDisks[*startDrive]->HostDirectoryOf(dosNames, reached) != DosOk ||
               stat(reached.c_str(), &reachedInfo) != 0 || stat(hostCurrent.c_str(), &currentInfo) != 0 ||
               reachedInfo.st_dev != currentInfo.st_dev || reachedInfo.st_ino != currentInfo.st_ino)) {
        error = "the current directory " + hostCurrent + " has no DOS form: " + dosPath +
                " names another directory";
        return false;
    }
    state.currentDrive = *startDrive;
    state.drives[*startDrive].currentDirectory = dosNames;
    tzset();
    return true;
}

}  // namespace reelpack
