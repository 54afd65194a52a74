#pragma once

// What the host gives the program that is no disk: its standard streams and its signals.

namespace reelpack {

// Run once, first thing in the process:
// - a standard stream (descriptor 0, 1 or 2) that is closed at start is opened on the null
//   device, so that no file the program opens later can take its place and receive its messages;
// - the signals that end a run (interrupt, termination, hang-up, broken pipe, file-size limit)
//   remove the run's temporary files first and then end it by that same signal. A signal that
//   was ignored when the program started stays ignored.
void PrepareHostProcess();

}  // namespace reelpack
