#pragma once

// What the host gives the program that is no disk: its standard streams and the ways a run is
// cut off.

namespace reelpack {

// Run once, first thing in the process:
// - a standard stream that is missing at start (a closed descriptor 0, 1 or 2; a missing
//   standard handle on Windows) is opened on the null device, so that no file the program opens
//   later can take its place and receive its messages;
// - what ends a run from outside (on POSIX the signals of interrupt, termination, hang-up, broken
//   pipe and file-size limit, a signal ignored at start staying ignored; on Windows Ctrl-C,
//   Ctrl-Break and closing the console) removes the run's temporary files first, and the run then
//   ends as it would have been ended;
// - on Windows, standard output writes its bytes as they are (binary mode).
void PrepareHostProcess();

}  // namespace reelpack
