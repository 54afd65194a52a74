#include "dos/host/HostProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <new>

#include "dos/posix/TemporaryFiles.h"

namespace reelpack {

namespace {

// Every signal whose default action ends the process, with or without a core dump. A run ended
// by any of them must not leave a temporary file beside the user's files.
constexpr std::array<int, 12> endingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,   SIGXFSZ, SIGQUIT,
                                               SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

void OpenMissingStandardStreams()
{
    for (int stream = 0; stream <= 2; ++stream) {
        if (fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free descriptor is the missing one, since those below it are open.
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != stream) close(opened);
    }
}

extern "C" void EndRunBySignal(int signalNumber)
{
    posix::RemoveTemporaryFilesNow();
    // The run ends the way the signal would have ended it (a core dump included, where the
    // signal makes one), so the parent sees that signal.
    signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

void CatchEndingSignals()
{
    struct sigaction action {};
    action.sa_handler = EndRunBySignal;
    sigemptyset(&action.sa_mask);
    // While one signal cleans up, the others wait: the cleanup runs once.
    for (const int signalNumber : endingSignals) sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : endingSignals) {
        struct sigaction previous {};
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

// How a run whose memory ran out ends. Set once at start: the handler that reads it must not
// allocate, so it cannot reach the run's own state.
struct OutOfMemoryEnding {
    std::array<char, 128> line{};
    std::size_t length = 0;
    int exitCode = 0;
};
OutOfMemoryEnding outOfMemoryEnding;

void WriteAll(int descriptor, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = write(descriptor, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void EndRunOutOfMemory()
{
    posix::RemoveTemporaryFilesNow();
    // What the run printed before stays ahead of the line; the stream's buffer is already there,
    // so flushing it allocates nothing.
    std::fflush(stdout);
    WriteAll(STDOUT_FILENO, outOfMemoryEnding.line.data(), outOfMemoryEnding.length);
    _exit(outOfMemoryEnding.exitCode);
}

}  // namespace

void PrepareHostProcess()
{
    OpenMissingStandardStreams();
    CatchEndingSignals();
}

void EndRunWhenMemoryRunsOut(std::string_view line, int exitCode)
{
    outOfMemoryEnding.length = std::min(line.size(), outOfMemoryEnding.line.size() - 1);
    std::copy_n(line.data(), outOfMemoryEnding.length, outOfMemoryEnding.line.data());
    outOfMemoryEnding.exitCode = exitCode;
    // Every allocation of the standard library goes through operator new, which calls this
    // handler, instead of throwing, whenever the heap refuses it.
    std::set_new_handler(EndRunOutOfMemory);
}

}  // namespace reelpack
