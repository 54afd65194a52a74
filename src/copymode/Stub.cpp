// Placeholder until copy mode lands.
#include "copymode/CopyMode.h"
namespace reelpack {
void RunCopyMode(Run&) {}
}
