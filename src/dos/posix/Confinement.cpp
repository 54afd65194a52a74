#include "dos/posix/Confinement.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "dos/posix/HostErrors.h"
#include "dos/posix/HostPaths.h"

namespace reelpack::posix {

namespace {

constexpr int directoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

int OpenBeneath(int root, const std::string& relative, std::uint64_t resolve)
{
    open_how how{};
    how.flags = directoryFlags;
    how.resolve = resolve;
    return static_cast<int>(
        RetryAfterSignal([&] { return syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how); }));
}

// Without openat2 each component is opened on its own and a symbolic link anywhere is refused.
int OpenWithoutLinks(int root, const std::string& relative)
{
    Descriptor current(RetryAfterSignal([&] { return openat(root, ".", directoryFlags); }));
    std::size_t start = 0;
    while (current.IsOpen() && start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string component = relative.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            errno = EXDEV;
            return -1;
        }
        current = Descriptor(
            RetryAfterSignal([&] { return openat(current.Get(), component.c_str(), directoryFlags | O_NOFOLLOW); }));
    }
    return current.Release();
}

// The part of `path` below `root` as a path to open from the root's descriptor.
std::optional<std::string> RelativeBelow(const std::string& root, const std::string& path)
{
    const std::optional<std::string> below = PathBelow(root, path);
    if (below && below->empty()) return std::string(".");
    return below;
}

}  // namespace

void OpenRoot(DiskState& disk)
{
    disk.rootDescriptor = Descriptor(RetryAfterSignal([&] { return open(disk.root.c_str(), directoryFlags); }));
    disk.canonicalRoot = Canonical(disk.root).value_or(std::string());
    struct stat info {};
    if (disk.rootDescriptor.IsOpen() && fstat(disk.rootDescriptor.Get(), &info) == 0) disk.rootDevice = info.st_dev;
}

bool RootRemoved(const DiskState& disk)
{
    struct stat info {};
    return !disk.rootDescriptor.IsOpen() || fstat(disk.rootDescriptor.Get(), &info) != 0 || info.st_nlink == 0;
}

bool DirectoryRemoved(int directory)
{
    struct stat info {};
    return fstat(directory, &info) == 0 && info.st_nlink == 0;
}

DosStatus StatusForDiskError(const DiskState& disk, int hostError, HostActivity activity, bool missingIsLastComponent,
                             int directory)
{
    // The disk holds its directories, so a directory moved elsewhere is still reached; what is
    // missing under a root that was removed is a drive whose disk is gone, and what is missing in
    // a directory that was removed is on a path that no longer is.
    if (hostError == ENOENT && RootRemoved(disk)) return CriticalStatus(CriticalDriveNotReady);
    if (hostError == ENOENT && directory >= 0 && DirectoryRemoved(directory)) return DosErrorPathNotFound;
    return StatusForHostError(hostError, activity, missingIsLastComponent);
}

DosStatus OpenDirectoryForWriting(DiskState& disk, const std::string& hostPath, int heldDescriptor, LinksOnTheWay links,
                                  int& directory)
{
    // Reached from the root one real directory at a time, the held directory is beneath the root.
    if (links == LinksOnTheWay::None) {
        directory = heldDescriptor;
        return DosOk;
    }
    const auto held = disk.writableDirectories.find(hostPath);
    if (held != disk.writableDirectories.end()) {
        directory = held->second.Get();
        return DosOk;
    }
    // A root that was not there at start is taken when it first is.
    if (!disk.rootDescriptor.IsOpen()) OpenRoot(disk);
    if (!disk.rootDescriptor.IsOpen()) return CriticalStatus(CriticalDriveNotReady);

    const std::optional<std::string> relative = RelativeBelow(disk.root, hostPath);
    if (!relative) return DosErrorAccessDenied;
    int opened = OpenBeneath(disk.rootDescriptor.Get(), *relative, RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS);
    if (opened < 0 && errno == ENOSYS) opened = OpenWithoutLinks(disk.rootDescriptor.Get(), *relative);
    if (opened < 0 && errno == EXDEV && !disk.canonicalRoot.empty()) {
        // RESOLVE_BENEATH refuses every absolute link, even one that ends beneath the root. Such a
        // path is taken by where it really leads, and then opened with no link followed at all, so
        // that nothing swapped in meanwhile can lead elsewhere.
        const std::optional<std::string> canonical = Canonical(hostPath);
        const std::optional<std::string> below = canonical ? RelativeBelow(disk.canonicalRoot, *canonical)
                                                           : std::nullopt;
        if (below) opened = OpenBeneath(disk.rootDescriptor.Get(), *below, RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS);
        if (!below) errno = EXDEV;
    }
    if (opened < 0) {
        const int hostError = errno;
        // A way out of the root, or a link where no link may be followed, is refused access.
        if (hostError == EXDEV || hostError == ELOOP || hostError == ENOSYS) return DosErrorAccessDenied;
        return StatusForDiskError(disk, hostError, HostActivity::Other, false);
    }
    directory = opened;
    disk.writableDirectories[hostPath] = Descriptor(opened);
    return DosOk;
}

}  // namespace reelpack::posix
