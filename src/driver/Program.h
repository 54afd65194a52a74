#pragma once

// The program body: banner, start-up, command line, set-up, check and dispatch.

#include <string>
#include <vector>

#include "driver/Run.h"

namespace reelpack {

// Runs the program once on `arguments` (without the program name) and returns its exit code.
// The run must already be attached to the host.
int RunProgram(Run& run, const std::vector<std::string>& arguments);

// The whole program as `main` runs it: `--version`, attaching to the host from the environment
// (a set-up error is one line on standard error and exit code 2), then RunProgram.
int ProgramMain(int argc, char** argv);

}  // namespace reelpack
