#pragma once

// The program body: banner, start-up, command line, set-up, check and dispatch.

#include <string>
#include <string_view>
#include <vector>

#include "run/Run.h"

namespace reelpack {

// Runs the DOS form of the program once on `arguments` (without the program name) and returns its
// exit code, which is always 0. The run must already be attached to the host.
int RunProgram(Run& run, const std::vector<std::string>& arguments);

// The whole program as `main` runs it: the host's command line when the first word begins with
// "--", otherwise attaching to the host from the environment (a set-up error is one line on
// standard error and exit code 2), then RunProgram.
int ProgramMain(int argc, char** argv);

// The empty line, the two banner lines and the empty line that begin every run of a mode.
void WriteBanner(Output& out);

// Installs the critical-error handler, empties the report lists and gives the settings their
// starting values.
void StartUp(Run& run);

// The check of the argument list after parsing; also stores the result in `argumentsValid`.
bool CheckArguments(RunSettings& settings);

// After the settings are filled: the usage text, a refusal of copy mode, or exactly one mode.
void DispatchMode(Run& run);

// What to do about a set-up error of the DOS forms, for the one line on standard error.
std::string SetUpHint(const HostConfig& config);

// The version that `reelpack --version` prints.
std::string_view ProgramVersion();

}  // namespace reelpack
