#pragma once

// Verify mode: checks that a directory holds every file that its shows need. Writes nothing.

#include "dos/BoundedText.h"
#include "run/Run.h"

namespace reelpack {

void RunVerifyMode(Run& run);
// The empty line and the summary that end verify mode, after one show or all of a directory's.
void ReportVerifySummary(Run& run);
void VerifyAllShows(Run& run);
void VerifyShow(Run& run, const PathString& showName);
void VerifyLinkedFiles(Run& run);
void VerifyName(Run& run, PathString& name);

}  // namespace reelpack
