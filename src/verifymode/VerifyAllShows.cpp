#include "verifymode/VerifyMode.h"

#include "run/Messages.h"

namespace reelpack {

namespace {

// A final backslash is dropped unless it stands for a root (A:\) or follows a dot (..\), where
// DOS needs it to name the directory.
PathString DirectoryToEnter(const PathString& destination)
{
    PathString directory = destination;
    const std::size_t length = directory.Length();
    if (length >= 2 && directory.Last() == '\\') {
        const char before = directory.At(length - 2);
        if (before != '.' && before != ':') directory.Truncate(length - 1);
    }
    return directory;
}

}  // namespace

void VerifyAllShows(Run& run)
{
    PathString startingDirectory;
    DosGetCurrentDirectory(run.dos, startingDirectory);

    const DosStatus entered = DosChangeDirectory(run.dos, DirectoryToEnter(run.settings.destination));
    if (entered != DosOk) {
        ReportError(run.out, entered);
    } else {
        // The enumeration keeps its place in this buffer from one find-next to the next, so every
        // look-up made while a show is verified brings a buffer of its own.
        FindBuffer showSearch;
        const PathString pattern("*.SHW");
        bool first = true;
        // Any failing call ends the enumeration, and its status is not reported: the end of the
        // search arrives as a failure too.
        while (DosFind(run.dos, first, pattern, showSearch) == DosOk) {
            first = false;
            const PathString showName = showSearch.FoundName();
            VerifyShow(run, showName);
        }
    }

    // The starting drive is selected again along with its directory; a destination on another
    // drive stays that drive's current directory, as DOS keeps one per drive.
    const DosStatus returned = DosChangeDirectory(run.dos, startingDirectory);
    if (returned != DosOk) ReportError(run.out, returned);
}

}  // namespace reelpack
