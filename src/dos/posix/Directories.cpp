// The current drive and directory, and changing them.

#include "dos/Dos.h"
#include "dos/posix/HostErrors.h"
#include "dos/posix/HostState.h"
#include "dos/posix/PathResolution.h"

namespace reelpack {

using namespace posix;

void DosGetCurrentDirectory(DosServices& dos, PathString& path)
{
    DirectoryLocation current;
    current.drive = dos.host->currentDrive;
    current.dosNames = dos.host->drives[current.drive].currentDirectory;
    path = PathString(FullDosPath(current));
}

DosStatus DosChangeDirectory(DosServices& dos, const PathString& pathText)
{
    RunBeforeServiceHook(dos, "DosChangeDirectory", pathText.View());
    dos.pendingCriticalError = 0;
    HostState& host = *dos.host;
    const std::string_view path = DosView(pathText);
    if (path.size() >= 2 && path[1] == ':') {
        std::size_t drive = 0;
        // Selecting a letter that is no drive leaves the current drive as it was, as DOS does;
        // the change then fails as every path on such a letter does.
        if (!DriveOfPath(host, path, drive) || !host.drives[drive].root) {
            return TakeCriticalErrorOr(dos, DosErrorPathNotFound);
        }
        host.currentDrive = drive;
        if (path.size() == 2) return TakeCriticalErrorOr(dos, ProbeDrive(dos, drive));
    }
    DirectoryLocation location;
    const DosStatus status = ResolveDirectory(dos, path, location);
    if (status == DosOk) host.drives[location.drive].currentDirectory = location.dosNames;
    return TakeCriticalErrorOr(dos, status);
}

bool DosSameDirectory(DosServices& dos, const PathString& first, const PathString& second)
{
    // A question, not a service DOS has: it leaves the critical-error mark as it found it.
    const std::uint8_t pending = dos.pendingCriticalError;
    DirectoryLocation firstLocation;
    DirectoryLocation secondLocation;
    bool same = false;
    if (ResolveDirectory(dos, DosView(first), firstLocation) == DosOk &&
        ResolveDirectory(dos, DosView(second), secondLocation) == DosOk) {
        same = SameHostObject(firstLocation.hostPath, secondLocation.hostPath);
    }
    dos.pendingCriticalError = pending;
    return same;
}

}  // namespace reelpack
