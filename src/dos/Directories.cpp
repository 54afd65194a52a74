// The current drive and directory, and changing them.

#include "dos/Dos.h"
#include "dos/DosState.h"
#include "dos/Paths.h"

namespace reelpack {

void DosGetCurrentDirectory(DosServices& dos, PathString& path)
{
    DirectoryLocation current;
    current.drive = dos.state->currentDrive;
    current.names = dos.state->drives[current.drive].currentDirectory;
    path = PathString(FullDosPath(current));
}

DosStatus DosChangeDirectory(DosServices& dos, const PathString& pathText)
{
    RunBeforeServiceHook(dos, "DosChangeDirectory", pathText.View());
    dos.pendingCriticalError = 0;
    DosState& state = *dos.state;
    const std::string_view path = DosView(pathText);
    if (path.size() >= 2 && path[1] == ':') {
        std::size_t drive = 0;
        // Selecting a letter that is no drive leaves the current drive as it was, as DOS does;
        // the change then fails as every path on such a letter does.
        if (!DriveOfPath(state, path, drive) || DiskOf(dos, drive) == nullptr) return DosErrorPathNotFound;
        state.currentDrive = drive;
        if (path.size() == 2) return DiskOf(dos, drive)->Probe();
    }
    DirectoryLocation location;
    const DosStatus status = ResolveDirectory(dos, path, location);
    if (status == DosOk) state.drives[location.drive].currentDirectory = location.names;
    return status;
}

bool DosSameDirectory(DosServices& dos, const PathString& first, const PathString& second)
{
    DirectoryLocation firstLocation;
    DirectoryLocation secondLocation;
    if (ResolveDirectory(dos, DosView(first), firstLocation) != DosOk ||
        ResolveDirectory(dos, DosView(second), secondLocation) != DosOk) {
        return false;
    }
    const std::optional<DiskObjectId> firstId =
        DiskOf(dos, firstLocation.drive)->Identity(firstLocation.names, nullptr);
    const std::optional<DiskObjectId> secondId =
        DiskOf(dos, secondLocation.drive)->Identity(secondLocation.names, nullptr);
    return firstId && secondId && *firstId == *secondId;
}

DosServices::DosServices() : state(std::make_unique<DosState>()) {}

DosServices::~DosServices()
{
    // DOS closes a program's files when it ends, writing out what it still held for them and
    // committing what was written; a run that ends with files open does the same.
    beforeService = nullptr;
    for (std::uint16_t handle = firstFileHandle; handle < handleTableSize; ++handle) {
        if (HandleOf(*state, handle) != nullptr) IgnoreStatus(DosClose(*this, handle));
    }
}

}  // namespace reelpack
