#pragma once

// What the host gives the program that is no disk: its standard streams and the ways a run is
// cut off.

#include <string_view>

namespace reelpack {

// Run once, first thing in the process:
// - a standard stream that is missing at start (a closed descriptor 0, 1 or 2; a missing
//   standard handle on Windows) is opened on the null device, so that no file the program opens
//   later can take its place and receive its messages;
// - what ends a run from outside (on POSIX every signal whose default is to end the process:
//   interrupt, termination, hang-up, quit, broken pipe, alarm, the two user signals, the timers
//   and the CPU and file-size limits, a signal ignored at start staying ignored; on Windows
//   Ctrl-C, Ctrl-Break and closing the console) removes the run's temporary files first, and the
//   run then ends as it would have been ended;
// - on Windows, standard output writes its bytes as they are (binary mode).
void PrepareHostProcess();

// Run once, right after PrepareHostProcess, with the form of the run known: memory that runs out
// ends the run at once with `line` (a whole line, its end included) on standard output, its
// temporary files removed, and `exitCode`; never with an abort. Nothing is allocated on that
// way out, and `line` is copied (only its first 127 bytes are kept).
void EndRunWhenMemoryRunsOut(std::string_view line, int exitCode);

}  // namespace reelpack
