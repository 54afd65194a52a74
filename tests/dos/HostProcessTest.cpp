// What the process does before the program runs: standard streams that were closed are opened on
// the null device, and the signals that end a run remove its temporary files first and end it by
// that same signal. Each case runs in a child process of its own.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/DosTestSupport.h"
#include "dos/host/HostProcess.h"
#include "dos/posix/TemporaryFiles.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a child and returns its wait status; the child's exit code is what `body`
// returns.
template <typename Body>
int InChild(Body body)
{
    const pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

class HostProcessTest : public ::testing::TestWithParam<std::vector<int>> {
protected:
    TempTree tree;
};

TEST_P(HostProcessTest, ClosedStandardStreamsAreOpenedOnTheNullDevice)
{
    const std::vector<int> closed = GetParam();
    const std::string file = tree.Path("FILE.DAT").string();
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    const int status = InChild([&] {
        for (const int descriptor : closed) close(descriptor);
        PrepareHostProcess();
        int failures = 0;
        for (const int descriptor : closed) {
            struct stat opened {};
            if (fstat(descriptor, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != null.st_rdev) {
                failures |= 1;
            }
        }
        // The first file opened afterwards cannot take a standard stream's number.
        const int descriptor = open(file.c_str(), O_RDWR | O_CREAT, 0644);
        if (descriptor <= 2) failures |= 2;
        return failures;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a stream is not the null device, 2: a file took a stream's number";
}

INSTANTIATE_TEST_SUITE_P(Closed, HostProcessTest,
                         ::testing::Values(std::vector<int>{1}, std::vector<int>{0, 2}, std::vector<int>{0, 1, 2}),
                         [](const ::testing::TestParamInfo<std::vector<int>>& param) {
                             std::string name = "Descriptors";
                             for (const int descriptor : param.param) name += std::to_string(descriptor);
                             return name;
                         });

class EndingSignalTest : public ::testing::TestWithParam<int> {
protected:
    TempTree tree;
};

TEST_P(EndingSignalTest, RemovesTheTemporaryFilesAndEndsTheRunByThatSignal)
{
    const int signalNumber = GetParam();
    const fs::path directory = tree.Dir("dir");
    const int status = InChild([&] {
        PrepareHostProcess();
        const int held = open(directory.c_str(), O_PATH | O_DIRECTORY);
        for (const char* name : {".reelpack-a.tmp", ".reelpack-b.tmp"}) {
            if (!posix::RememberTemporaryFile(held, name)) return 3;
            const int made = openat(held, name, O_RDWR | O_CREAT, 0644);
            if (made < 0) return 4;
        }
        kill(getpid(), signalNumber);
        return 0;  // reached only when the signal did not end the process
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_TRUE(fs::is_empty(directory)) << "a temporary file stayed behind";
}

TEST_P(EndingSignalTest, AnIgnoredSignalStaysIgnored)
{
    const int signalNumber = GetParam();
    const fs::path directory = tree.Dir("dir");
    const int status = InChild([&] {
        signal(signalNumber, SIG_IGN);
        PrepareHostProcess();
        const int held = open(directory.c_str(), O_PATH | O_DIRECTORY);
        if (!posix::RememberTemporaryFile(held, ".reelpack-a.tmp")) return 3;
        if (openat(held, ".reelpack-a.tmp", O_RDWR | O_CREAT, 0644) < 0) return 4;
        kill(getpid(), signalNumber);
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Exists(directory / ".reelpack-a.tmp")) << "the ignored signal ran the cleanup";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGQUIT, SIGALRM, SIGUSR1,
                                           SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "Signal" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace reelpack::testing
