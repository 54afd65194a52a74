#pragma once

#include "run/Output.h"

namespace reelpack {

// The text of `reelpack --help`: both command lines, the drives, the exit status and the manual.
void WriteHelp(Output& out);

}  // namespace reelpack
