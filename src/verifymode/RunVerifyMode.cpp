#include "verifymode/VerifyMode.h"

#include "copymode/CopyMode.h"

namespace reelpack {

void RunVerifyMode(Run& run)
{
    VerifyAllShows(run);
    ReportVerifySummary(run);
}

void ReportVerifySummary(Run& run)
{
    run.out.EndLine();
    // The missing names come first: a directory whose every show failed to load has checked no
    // file, yet it is reported by its shows' names, not as a directory without shows.
    run.outcome = run.lists.missingList.count > 0    ? ModeOutcome::verifyMissing
                  : run.lists.handledList.count == 0 ? ModeOutcome::verifyNoShows
                                                     : ModeOutcome::verifyComplete;
    if (run.lists.missingList.count > 0) {
        ReportMissing(run);
    } else if (run.lists.handledList.count == 0) {
        run.out.Write("There were no slideshows in this directory.");
        run.out.EndLine();
    } else {
        run.out.Write("This directory is complete.");
        run.out.EndLine();
    }
}

}  // namespace reelpack
