#include "dos/host/HostProcess.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "dos/windows/TemporaryFiles.h"

namespace reelpack {

namespace {

// How a run ended by Ctrl-C or Ctrl-Break is told to its parent, as Windows ends it by default.
constexpr unsigned interruptedExit = 0xC000013Au;  // STATUS_CONTROL_C_EXIT

struct StandardStream {
    DWORD handle;
    std::FILE* stream;
    const char* mode;
};

// A standard handle missing at start is opened on NUL, so that no file the program opens later can
// take its place and receive its messages.
void OpenMissingStandardHandles()
{
    const StandardStream streams[] = {
        {STD_INPUT_HANDLE, stdin, "rb"}, {STD_OUTPUT_HANDLE, stdout, "wb"}, {STD_ERROR_HANDLE, stderr, "w"}};
    for (const StandardStream& standard : streams) {
        const HANDLE handle = GetStdHandle(standard.handle);
        const int descriptor = _fileno(standard.stream);
        const bool missing = handle == nullptr || handle == INVALID_HANDLE_VALUE || descriptor < 0 ||
                             _get_osfhandle(descriptor) == -1 || _get_osfhandle(descriptor) == -2;
        if (!missing) continue;
        if (std::freopen("NUL", standard.mode, standard.stream) != nullptr) {
            SetStdHandle(standard.handle, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(standard.stream))));
        }
    }
}

BOOL WINAPI EndRunOnConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: windows::RemoveTemporaryFilesAndEnd(interruptedExit);
    default: return FALSE;
    }
}

}  // namespace

void PrepareHostProcess()
{
    OpenMissingStandardHandles();
    // Every line of the DOS forms ends in CR LF already: standard output writes bytes as they are.
    // Standard error keeps the host's text mode, so that its lines end in CR LF as Windows tools'
    // do.
    _setmode(_fileno(stdout), _O_BINARY);
    SetConsoleCtrlHandler(EndRunOnConsoleEvent, TRUE);
}

}  // namespace reelpack
