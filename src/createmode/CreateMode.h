#pragma once

// Create mode: writes "NEWSHOW.SHW" into a directory, one slide per chart found there.

#include "driver/Run.h"

namespace reelpack {

void RunCreateMode(Run& run);

}  // namespace reelpack
