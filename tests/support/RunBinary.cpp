#include "support/RunBinary.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>

#ifndef REELPACK_BINARY
#error "REELPACK_BINARY must name the built program"
#endif

namespace reelpack::testing {

namespace {

long long NowNanoseconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::size_t Occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Everything the child does between fork and exec; it may only make system calls.
[[noreturn]] void BecomeReelPack(const BinaryInvocation& invocation, std::vector<char*>& argv, std::vector<char*>& envp,
                                 const int (&outPipe)[2], const int (&errPipe)[2])
{
    const int nullInput = open("/dev/null", O_RDONLY);
    dup2(nullInput, 0);
    if (invocation.standardOutput.empty()) {
        dup2(outPipe[1], 1);
    } else {
        const int outputFile = open(invocation.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outputFile < 0) _exit(126);
        dup2(outputFile, 1);
        if (outputFile > 2) close(outputFile);
    }
    dup2(errPipe[1], 2);
    // The program starts with the standard descriptors only, so that the numbers its own
    // descriptors take are those a shell would give it.
    for (const int descriptor : {nullInput, outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) {
        if (descriptor > 2) close(descriptor);
    }
    if (invocation.fileSizeLimit) {
        const struct rlimit limit = {static_cast<rlim_t>(*invocation.fileSizeLimit),
                                     static_cast<rlim_t>(*invocation.fileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    }
    for (const int signalNumber : invocation.ignoredSignals) signal(signalNumber, SIG_IGN);
    if (invocation.runAsGroup >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(invocation.runAsGroup)) != 0)) {
        _exit(125);
    }
    if (invocation.runAsUser >= 0 && setuid(static_cast<uid_t>(invocation.runAsUser)) != 0) _exit(125);
    if (!invocation.workingDirectory.empty() && chdir(invocation.workingDirectory.c_str()) != 0) _exit(126);
    for (const int descriptor : invocation.closedDescriptors) close(descriptor);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

}  // namespace

RunningBinary StartReelPack(const BinaryInvocation& invocation)
{
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

    std::vector<std::string> environment;
    environment.push_back("PATH=/usr/bin:/bin");
    for (const auto& [letter, root] : invocation.drives) {
        environment.push_back(std::string("REELPACK_DRIVE_") + letter + "=" + root.string());
    }
    for (const auto& [name, value] : invocation.environment) environment.push_back(name + "=" + value);

    std::vector<std::string> argumentStrings{REELPACK_BINARY};
    argumentStrings.insert(argumentStrings.end(), invocation.arguments.begin(), invocation.arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argumentStrings) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    RunningBinary running;
    running.invocation = invocation;
    running.startedNanoseconds = NowNanoseconds();
    running.child = fork();
    if (running.child < 0) throw std::runtime_error("fork failed");
    if (running.child == 0) BecomeReelPack(invocation, argv, envp, outPipe, errPipe);
    close(outPipe[1]);
    close(errPipe[1]);
    running.outFd = outPipe[0];
    running.errFd = errPipe[0];
    return running;
}

BinaryResult FinishReelPack(RunningBinary& running)
{
    const BinaryInvocation& invocation = running.invocation;
    BinaryResult result;
    struct pollfd fds[2] = {{running.outFd, POLLIN, 0}, {running.errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    constexpr long long noTime = std::numeric_limits<long long>::max();
    const long long deadline = running.startedNanoseconds + invocation.timeoutSeconds * 1000000000LL;
    const std::optional<PlannedSignal>& plan = invocation.signal;
    long long signalAt = noTime;
    if (plan && plan->afterText.empty()) signalAt = running.startedNanoseconds + plan->delayMicroseconds * 1000LL;
    int status = 0;
    for (;;) {
        const long long now = NowNanoseconds();
        if (!result.timedOut && now >= deadline) {
            result.timedOut = true;
            kill(running.child, SIGKILL);
        }
        if (plan && !result.signalSent && now >= signalAt) {
            kill(running.child, plan->signalNumber);
            result.signalSent = true;
        }
        long long wake = result.timedOut ? noTime : deadline;
        if (plan && !result.signalSent) wake = std::min(wake, signalAt);
        if (open == 0) {
            // The output is closed (the program ended, or closed it): wait for the end itself.
            const pid_t ended = waitpid(running.child, &status, WNOHANG);
            if (ended == running.child) break;
            wake = std::min(wake, now + 1000000LL);
        }
        const long long left = wake == noTime ? 1000000000LL : std::max(0LL, wake - now);
        const struct timespec timeout = {static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
        const int ready = ppoll(fds, 2, &timeout, nullptr);
        if (ready <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
        if (plan && !plan->afterText.empty() && signalAt == noTime &&
            Occurrences(result.out, plan->afterText) >= static_cast<std::size_t>(plan->occurrence)) {
            signalAt = NowNanoseconds() + plan->delayMicroseconds * 1000LL;
        }
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.endingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    running.child = -1;
    return result;
}

BinaryResult RunReelPack(const BinaryInvocation& invocation)
{
    RunningBinary running = StartReelPack(invocation);
    return FinishReelPack(running);
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

}  // namespace reelpack::testing

#include "driver/Banner.h"

namespace reelpack::testing {

std::string BannerLines()
{
    return Lines({"", std::string(BannerTitle), std::string(BannerNotice), ""});
}

}  // namespace reelpack::testing
