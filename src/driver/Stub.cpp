// Placeholder until the program body lands.
#include "driver/Program.h"
namespace reelpack {
int RunProgram(Run&, const std::vector<std::string>&) { return 0; }
int ProgramMain(int, char**) { return 0; }
}
