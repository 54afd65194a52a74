#include "createmode/CreateSteps.h"
#include "run/Messages.h"

namespace reelpack {

namespace {

// A show that could not be written completely is worse than none: its slide count may name slots
// that never reached the disk. It goes, so that no half-made "NEWSHOW.SHW" stays behind.
void RemoveNewShow(Run& run, const CreateState& state) { IgnoreStatus(DosDelete(run.dos, state.newShowName)); }

}  // namespace

bool CreateNewShow(Run& run, CreateState& state)
{
    state.newShowBlock.transfer.handle = 0;
    CreateShowFile(run.dos, run.files, state.newShowBlock, state.newShowName);
    if (state.newShowBlock.status == DosOk) return true;

    ReportError(run.out, state.newShowBlock.status);
    // Only a file that this run created is closed and removed; a file the creation could not
    // touch (read-only, on a write-protected disk) is left as it was.
    if (state.newShowBlock.transfer.handle != 0) {
        IgnoreStatus(DosClose(run.dos, state.newShowBlock.transfer.handle));
        state.newShowBlock.transfer.handle = 0;
        RemoveNewShow(run, state);
    }
    return false;
}

void AppendChartEntry(Run& run, CreateState& state, const ShowEntry& entry)
{
    AppendShowEntry(run.files, state.newShowBlock, entry);
}

bool FinishNewShow(Run& run, CreateState& state)
{
    SaveShowImage(run.dos, run.files, state.newShowBlock);
    state.newShowBlock.transfer.handle = 0;  // the save closes the file whatever it gave
    if (state.newShowBlock.status == DosOk) return true;

    ReportError(run.out, state.newShowBlock.status);
    RemoveNewShow(run, state);
    return false;
}

bool FlushNewShow(Run& run, const CreateState& state)
{
    // "Created" is a promise that the show is on the disk; one that cannot be put there is taken
    // back like one whose save failed.
    const DosStatus flushed = DosFlushDisks(run.dos);
    if (flushed == DosOk) return true;
    ReportError(run.out, flushed);
    RemoveNewShow(run, state);
    return false;
}

}  // namespace reelpack
