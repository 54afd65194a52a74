#include "support/HostCalls.h"

#ifdef _WIN32
#include "support/windows/HostCalls.inc"
#else
#include "support/posix/HostCalls.inc"
#endif
