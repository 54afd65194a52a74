#include "support/RunBinary.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifndef REELPACK_BINARY
#error "REELPACK_BINARY must name the built program"
#endif

namespace reelpack::testing {

namespace {

long long NowMilliseconds()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

BinaryResult RunReelPack(const BinaryInvocation& invocation)
{
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");

    std::vector<std::string> environment;
    environment.push_back("PATH=/usr/bin:/bin");
    for (const auto& [letter, root] : invocation.drives) {
        environment.push_back(std::string("REELPACK_DRIVE_") + letter + "=" + root.string());
    }
    for (const auto& [name, value] : invocation.environment) environment.push_back(name + "=" + value);

    std::vector<std::string> argumentStrings{REELPACK_BINARY};
    argumentStrings.insert(argumentStrings.end(), invocation.arguments.begin(), invocation.arguments.end());

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        std::vector<char*> argv;
        for (auto& argument : argumentStrings) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        const int nullInput = open("/dev/null", O_RDONLY);
        dup2(nullInput, 0);
        if (invocation.standardOutput.empty()) {
            dup2(outPipe[1], 1);
        } else {
            const int outputFile = open(invocation.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (outputFile < 0) _exit(126);
            dup2(outputFile, 1);
        }
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        if (invocation.runAsGroup >= 0 &&
            (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(invocation.runAsGroup)) != 0)) {
            _exit(125);
        }
        if (invocation.runAsUser >= 0 && setuid(static_cast<uid_t>(invocation.runAsUser)) != 0) _exit(125);
        if (!invocation.workingDirectory.empty() && chdir(invocation.workingDirectory.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);

    BinaryResult result;
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    const long long deadline = NowMilliseconds() + invocation.timeoutSeconds * 1000LL;
    while (open > 0) {
        const long long left = deadline - NowMilliseconds();
        if (left <= 0) {
            result.timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        const int ready = poll(fds, 2, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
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
