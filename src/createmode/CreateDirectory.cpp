#include "createmode/CreateSteps.h"
#include "run/Messages.h"

namespace reelpack {

void PrepareCreate(Run& run, CreateState& state)
{
    state.newShowName = PathString(NewShowName);
    run.files.newShowDescription = Text40(NewShowDescription);
    DosGetCurrentDirectory(run.dos, state.startingDirectory);
}

bool EnterCreateDirectory(Run& run, CreateState& state)
{
    // The settings are only read once parsing is over, so the trimmed form is a copy. A backslash
    // after a colon names a root and one after a dot ends "..\" or ".\"; both stay.
    PathString destination = run.settings.destination;
    if (destination.Length() >= 2 && destination.Last() == '\\') {
        const char before = destination.At(destination.Length() - 2);
        if (before != '.' && before != ':') destination.Truncate(destination.Length() - 1);
    }

    const DosStatus status = DosChangeDirectory(run.dos, destination);
    if (status != DosOk) {
        ReportError(run.out, status);
        return false;
    }

    DosGetCurrentDirectory(run.dos, state.createDirPath);
    if (state.createDirPath.Last() == '\\') state.createDirPath.Truncate(state.createDirPath.Length() - 1);
    return true;
}

void WriteNewShowPath(Run& run, const CreateState& state)
{
    run.out.Write(state.createDirPath);
    run.out.WriteChar('\\');
    run.out.Write(state.newShowName);
}

}  // namespace reelpack
