#include "dos/host/HostProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "dos/posix/TemporaryFiles.h"

namespace reelpack {

namespace {

constexpr std::array<int, 5> endingSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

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
    // The run ends the way the signal would have ended it, so the parent sees that signal.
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

}  // namespace

void PrepareHostProcess()
{
    OpenMissingStandardStreams();
    CatchEndingSignals();
}

}  // namespace reelpack
