#pragma once

// Create mode: writes "NEWSHOW.SHW" into a directory, one slide per chart found there.

#include "run/Run.h"

namespace reelpack {

void RunCreateMode(Run& run);

}  // namespace reelpack
