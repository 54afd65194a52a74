// Attaching a run to the host: the drive table, and where DOS stands at start.

#include <sys/stat.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/Dos.h"
#include "dos/DosState.h"
#include "dos/Paths.h"
#include "dos/archive/ArchiveDrive.h"
#include "dos/host/AttachRules.h"
#include "dos/host/ImageDrives.h"
#include "dos/posix/HostPaths.h"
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

}  // namespace

bool DosAttachHost(DosServices& dos, const HostConfig& config, std::string& error)
{
    DosState& state = *dos.state;
    if (!CurrentDirectoryKnown(config, error)) return false;
    // Relative roots are taken against the current directory, so it must be one the host can
    // reach by its path: anything else would put them under another directory.
    if (config.hostCurrentDirectory.front() != '/') {
        error = "the host's current directory is not known";
        return false;
    }
    if (config.hostCurrentDirectory.size() >= PATH_MAX) {
        error = "the current directory " + config.hostCurrentDirectory + " lies deeper than the host's longest path (" +
                std::to_string(PATH_MAX) + " bytes)";
        return false;
    }
    const std::string given = CleanAbsolute(config.hostCurrentDirectory, "/");
    const std::string hostCurrent = Canonical(given).value_or(given);

    std::optional<RootHolding> startRoot;
    std::string below;
    std::array<PosixDisk*, driveCount> hostDisks{};
    ImageDrives images;
    for (std::size_t drive = 0; drive < driveCount; ++drive) {
        state.drives[drive] = DriveState{};
        if (!config.driveRoots[drive]) continue;
        const std::string root = CleanAbsolute(*config.driveRoots[drive], given);
        if (NamesImageFile(root) && !HoldsFatVolume(root) && LooksLikeArchive(root)) {
            DosStatus mounted = DosOk;
            state.drives[drive].disk = OpenArchiveDrive(root, mounted);
        } else if (NamesImageFile(root)) {
            state.drives[drive].disk = images.DiskFor(root, config.drivePartitions[drive], config.driveUses[drive]);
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
        if (rest && KeepDeepestRoot(startRoot, {drive, canonicalRoot->size()})) below = *rest;
    }
    if (!startRoot) {
        error = NoDriveHoldsError(hostCurrent);
        return false;
    }

    // On this host a name's bytes are the host name's own.
    std::vector<HostComponent> components;
    for (const std::string& component : PathComponents<char>(below, '/')) components.push_back({component, component});
    DirectoryLocation start;
    if (!DosFormOfCurrentDirectory(startRoot->drive, components, hostCurrent, start, error)) return false;

    // The DOS form must lead back to the same directory: a sibling that differs only in case and
    // wins DOS's case rule would otherwise put the program somewhere else.
    std::string reached;
    struct stat reachedInfo {};
    struct stat currentInfo {};
    // No directory lies in an image: a current directory that is an image (as the host forms give
    // one standing where a directory does) is its drive's root.
    if (hostDisks[start.drive] == nullptr
            ? !start.names.empty()
            : (hostDisks[start.drive]->HostDirectoryOf(start.names, reached) != DosOk ||
               stat(reached.c_str(), &reachedInfo) != 0 || stat(hostCurrent.c_str(), &currentInfo) != 0 ||
               reachedInfo.st_dev != currentInfo.st_dev || reachedInfo.st_ino != currentInfo.st_ino)) {
        error = OtherDirectoryError(hostCurrent, start);
        return false;
    }
    state.currentDrive = start.drive;
    state.drives[start.drive].currentDirectory = start.names;
    tzset();
    return true;
}

}  // namespace reelpack
