// Placeholder until the host part lands; replaced by the real services.
#include "dos/Dos.h"
namespace reelpack {
namespace posix { struct HostState {}; }
DosServices::DosServices() = default;
DosServices::~DosServices() = default;
HostConfig HostConfig::FromEnvironment() { return {}; }
// Fails with the reason in `error`, so a caller that tests the result has a text to show.
bool DosAttachHost(DosServices&, const HostConfig&, std::string& error) { error = "not built"; return false; }
void DosInstallCriticalErrorHandler(DosServices& dos) { dos.pendingCriticalError = 0; }
// Returns 0 whatever the handler above left behind, so a caller that polls for a critical error
// finds none.
DosStatus DosTakeCriticalError(DosServices&) { return 0; }
void DosGetCurrentDirectory(DosServices&, PathString& path) { path = PathString("C:\\"); }
DosStatus DosChangeDirectory(DosServices&, const PathString&) { return 3; }
DosStatus DosOpen(DosServices&, const PathString&, std::uint8_t, std::uint16_t&) { return 2; }
DosStatus DosCreate(DosServices&, const PathString&, std::uint16_t&) { return 5; }
DosStatus DosClose(DosServices&, std::uint16_t) { return 6; }
DosStatus DosDelete(DosServices&, const PathString&) { return 2; }
// The count is cleared along with the failing status, so a caller that goes by `done` sees that no
// bytes moved.
DosStatus DosRead(DosServices&, TransferBlock& b) { b.done = 0; return 6; }
DosStatus DosWrite(DosServices&, TransferBlock& b) { b.done = 0; return 6; }
DosStatus DosSeek(DosServices&, std::uint16_t, std::uint32_t) { return 6; }
DosStatus DosTell(DosServices&, std::uint16_t, std::uint32_t&) { return 6; }
DosStatus DosFind(DosServices&, bool, const PathString&, FindBuffer&) { return 2; }
// Passes the search on with the flag set and hands back its status, 2; neither function touches
// the buffer.
DosStatus DosFindFirst(DosServices& d, const PathString& p, FindBuffer& b) { return DosFind(d, true, p, b); }
DosStatus DosCopyFileTime(DosServices&, std::uint16_t, std::uint16_t) { return 6; }
// Widening `a` first makes the multiplication unsigned and 32 bits wide: 65535 * 65535 =
// 4294836225 still fits, where the promoted 16-bit operands would overflow a signed int.
std::uint32_t MulWords(std::uint16_t a, std::uint16_t b) { return std::uint32_t{a} * b; }
bool DosSameDirectory(DosServices&, const PathString&, const PathString&) { return false; }
}
