#include "dos/host/HostProcess.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>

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

// How a run whose memory ran out ends. Set once at start: the handler that reads it must not
// allocate, so it cannot reach the run's own state.
struct OutOfMemoryEnding {
    std::array<char, 128> line{};
    std::size_t length = 0;
    unsigned exitCode = 0;
};
OutOfMemoryEnding outOfMemoryEnding;

void EndRunOutOfMemory()
{
    // What the run printed before stays ahead of the line; the stream's buffer is already there,
    // so flushing it allocates nothing.
    std::fflush(stdout);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const char* bytes = outOfMemoryEnding.line.data();
    std::size_t count = outOfMemoryEnding.length;
    DWORD written = 0;
    while (count > 0 && WriteFile(output, bytes, static_cast<DWORD>(count), &written, nullptr) && written > 0) {
        bytes += written;
        count -= written;
    }
    windows::RemoveTemporaryFilesAndEnd(outOfMemoryEnding.exitCode);
}

}  // namespace

void EndRunWhenMemoryRunsOut(std::string_view line, int exitCode)
{
    outOfMemoryEnding.length = std::min(line.size(), outOfMemoryEnding.line.size() - 1);
    std::copy_n(line.data(), outOfMemoryEnding.length, outOfMemoryEnding.line.data());
    outOfMemoryEnding.exitCode = static_cast<unsigned>(exitCode);
    // Every allocation of the standard library goes through operator new, which calls this
    // handler, instead of throwing, whenever the heap refuses it.
    std::set_new_handler(EndRunOutOfMemory);
}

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
