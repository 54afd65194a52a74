#pragma once

// The host forms: the same modes and messages on drives that the program maps itself, with lines
// ended as the host's tools end them and an exit status a script can test.

#include <string>
#include <vector>

#include "driver/HostPaths.h"
#include "run/Run.h"

namespace reelpack {

// Exit statuses of the host forms.
inline constexpr int exitSuccess = 0;  // copied with nothing missing, complete, created
inline constexpr int exitFailure = 1;  // any other end of a mode, or output that could not be written
inline constexpr int exitUsage = 2;    // a usage or set-up error, told in one line on standard error

// Runs a planned host form on a run attached to the plan's drives: the drive lines, the banner and
// the mode. Returns the exit status; on a usage error (a show file whose name DOS cannot see as
// it is) or a write error, `error` holds the line for standard error and nothing ran.
int RunHostForm(Run& run, const HostPlan& plan, std::string& error);

// The exit status that the mode's outcome and report lists give.
int HostExitStatus(const Run& run);

// The whole host command line, as `main` runs it: parse, --help or --version, check the paths,
// attach, run; every error is one line on standard error.
int HostMain(const std::vector<std::string>& arguments);

}  // namespace reelpack
