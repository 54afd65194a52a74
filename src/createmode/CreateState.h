#pragma once

#include "dos/BoundedText.h"
#include "dos/Dos.h"
#include "prodfile/PackageFile.h"

namespace reelpack {

// Create mode's own state for its one run. The show image, the chart summary and the new show's
// description belong to the package layer (run.files); everything here belongs to this mode alone.
struct CreateState {
    PathString newShowName;
    // Holds the new show from its creation until it is saved. Its handle is 0 whenever no file is
    // open, which is how a failed creation tells whether there is something to close and delete.
    FileBlock newShowBlock;
    FileBlock chartBlock;
    // The "*.CHT" enumeration keeps its place here between find-first and find-next, so no other
    // search may use this buffer while it runs.
    FindBuffer chartSearch;
    // The destination as DOS reports it once entered, without a trailing backslash (A: at a root).
    PathString createDirPath;
    PathString startingDirectory;
};

}  // namespace reelpack
