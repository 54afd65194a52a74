#include "dos/Dos.h"
#include "driver/CommandLine.h"

namespace reelpack {

namespace {

void ChangeDirectoryOrReport(Run& run, const PathString& path, bool& pathsValid)
{
    if (DosChangeDirectory(run.dos, path) == DosOk) return;
    run.out.Write("Could not change to ");
    run.out.Write(path);
    run.out.EndLine();
    pathsValid = false;
}

}  // namespace

void SetUpDirectories(Run& run, PathString sourceDirectory, PathString destination, bool& pathsValid)
{
    RunSettings& settings = run.settings;
    DosGetCurrentDirectory(run.dos, settings.originalDirectory);

    // Each directory is entered and read back, so that a typed drive or a relative path becomes
    // the full path DOS reports; the program then stands where it started.
    if (settings.showNameHasPath) {
        ChangeDirectoryOrReport(run, sourceDirectory, pathsValid);
        DosGetCurrentDirectory(run.dos, settings.sourceDirectory);
        ChangeDirectoryOrReport(run, settings.originalDirectory, pathsValid);
    } else {
        settings.sourceDirectory = settings.originalDirectory;
    }

    ChangeDirectoryOrReport(run, destination, pathsValid);
    DosGetCurrentDirectory(run.dos, settings.destination);
    ChangeDirectoryOrReport(run, settings.originalDirectory, pathsValid);
}

}  // namespace reelpack
