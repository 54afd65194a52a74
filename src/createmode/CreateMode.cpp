#include "createmode/CreateMode.h"

#include "createmode/CreateSteps.h"
#include "run/Messages.h"

namespace reelpack {

namespace {

void WriteClosingLine(Run& run, const CreateState& state, bool created)
{
    run.out.EndLine();
    if (created) {
        WriteNewShowPath(run, state);
        run.out.Write(" created.");
    } else {
        run.out.Write("Unable to create: ");
        WriteNewShowPath(run, state);
    }
    run.out.EndLine();
}

}  // namespace

void RunCreateMode(Run& run)
{
    CreateState state;
    PrepareCreate(run, state);
    // A destination that cannot be entered has had its message; nothing was changed, so there is
    // no directory to return from either.
    if (!EnterCreateDirectory(run, state)) return;

    bool created = CreateNewShow(run, state);
    if (created) {
        if (run.settings.switchS) PrintCreateHeader(run, state);
        AddAllCharts(run, state);
        // A show whose final save failed has been removed, so it is not announced as created.
        created = FinishNewShow(run, state);
    }
    if (created) created = FlushNewShow(run, state);
    run.outcome = created ? ModeOutcome::created : ModeOutcome::notCreated;
    WriteClosingLine(run, state, created);

    const DosStatus status = DosChangeDirectory(run.dos, state.startingDirectory);
    if (status != DosOk) ReportError(run.out, status);
}

}  // namespace reelpack
