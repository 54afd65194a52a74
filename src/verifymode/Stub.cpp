// Placeholder until verify mode lands.
#include "verifymode/VerifyMode.h"
namespace reelpack {
void RunVerifyMode(Run&) {}
}
