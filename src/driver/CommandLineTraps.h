#pragma once

// Two habits of a host user that the DOS command line would take for something else: a show typed
// with '/' as its directory separator, and a host path typed where a switch stands. Each is a
// set-up error that names the right spelling, since DOS's own reading of them copies or checks
// other files than the user meant.

#include <string>
#include <vector>

namespace reelpack {

// Looks at the arguments as typed (before the command line is upper-cased, and before the words
// are measured against the 80-character rule). False with the one line for standard error, without
// the program's name, when one of the two habits is met.
[[nodiscard]] bool CheckDosCommandLine(const std::vector<std::string>& arguments, std::string& error);

// On a terminal, the line after a DOS form's usage text or set-up error that points to --help.
void HintAtHelpOnTerminal();

}  // namespace reelpack
