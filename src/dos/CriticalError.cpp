#include "dos/Dos.h"

namespace reelpack {

void DosInstallCriticalErrorHandler(DosServices& dos)
{
    // The handler only records the error; on this host the services record it themselves, so
    // installing it is clearing the mark.
    dos.pendingCriticalError = 0;
}

DosStatus DosTakeCriticalError(DosServices& dos)
{
    if (dos.pendingCriticalError == 0) return DosOk;
    const auto status = static_cast<DosStatus>(dos.pendingCriticalError + 18u);
    dos.pendingCriticalError = 0;
    return status;
}

std::uint32_t MulWords(std::uint16_t a, std::uint16_t b) { return std::uint32_t{a} * std::uint32_t{b}; }

}  // namespace reelpack
