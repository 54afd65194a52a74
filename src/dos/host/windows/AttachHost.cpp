// Attaching a run to the Windows host: the drive table, and where DOS stands at start.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "dos/Dos.h"
#include "dos/DosState.h"
#include "dos/Paths.h"
#include "dos/host/AttachRules.h"
#include "dos/windows/HostHandle.h"
#include "dos/windows/HostPaths.h"
#include "dos/windows/HostText.h"
#include "dos/windows/WindowsDisk.h"

namespace reelpack {

using namespace windows;

namespace {

// Where a directory really lies, every link and junction resolved; nothing when it is not there.
std::optional<std::wstring> FinalDirectoryPath(const std::wstring& path)
{
    const HostHandle directory(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!directory.IsOpen()) return std::nullopt;
    return FinalPathOf(directory.Get());
}

std::vector<HostComponent> ComponentsOf(const std::wstring& relative)
{
    std::vector<HostComponent> components;
    for (const std::wstring& component : PathComponents<wchar_t>(relative, L'\\')) {
        components.push_back({Utf8FromWide(component), DosBytesOf(component)});
    }
    return components;
}

}  // namespace

bool DosAttachHost(DosServices& dos, const HostConfig& config, std::string& error)
{
    DosState& state = *dos.state;
    if (!CurrentDirectoryKnown(config, error)) return false;
    const std::wstring given = LongPathOf(config.hostCurrentDirectory);
    const std::wstring hostCurrent = FinalDirectoryPath(given).value_or(given);
    const std::string shownCurrent = ShownPath(hostCurrent);

    std::optional<RootHolding> startRoot;
    std::wstring below;
    std::array<WindowsDisk*, driveCount> hostDisks{};
    for (std::size_t drive = 0; drive < driveCount; ++drive) {
        state.drives[drive] = DriveState{};
        if (!config.driveRoots[drive]) continue;
        auto disk = std::make_unique<WindowsDisk>(*config.driveRoots[drive]);
        hostDisks[drive] = disk.get();
        // Roots and the current directory are compared where they really lie, so that a root
        // given through a link or junction still holds the directory it leads to.
        const std::optional<std::wstring> finalRoot = disk->FinalRoot();
        state.drives[drive].disk = std::move(disk);
        if (!finalRoot) continue;
        const std::optional<std::wstring> rest = PathBelow(*finalRoot, hostCurrent);
        if (rest && KeepDeepestRoot(startRoot, {drive, finalRoot->size()})) below = *rest;
    }
    if (!startRoot) {
        error = NoDriveHoldsError(shownCurrent);
        return false;
    }
    DirectoryLocation start;
    if (!DosFormOfCurrentDirectory(startRoot->drive, ComponentsOf(below), shownCurrent, start, error)) return false;

    // The DOS form must lead back to the same directory: a sibling that differs only in case and
    // wins DOS's case rule would otherwise put the program somewhere else.
    std::wstring reached;
    const std::optional<DiskObjectId> current = HostObjectIdentity(hostCurrent);
    if (hostDisks[start.drive]->HostDirectoryOf(start.names, reached) != DosOk || !current ||
        HostObjectIdentity(reached) != current) {
        error = OtherDirectoryError(shownCurrent, start);
        return false;
    }
    state.currentDrive = start.drive;
    state.drives[start.drive].currentDirectory = start.names;
    return true;
}

}  // namespace reelpack
