// Placeholder until create mode lands.
#include "createmode/CreateMode.h"
namespace reelpack {
void RunCreateMode(Run&) {}
}
