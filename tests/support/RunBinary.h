#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace reelpack::testing {

struct BinaryResult {
    std::string out;  // standard output, as written
    std::string err;
    int exitCode = -1;        // -1 when it did not exit normally (killed, timed out)
    int endingSignal = 0;     // the signal that ended it, 0 when it exited
    bool signalSent = false;  // the planned signal (BinaryInvocation::signal) was sent
    bool timedOut = false;
};

// A signal sent to the run while it goes on: `delayMicroseconds` after the start, or after its
// standard output has shown `afterText` for the `occurrence`-th time when that is given. Lines
// reach the output as they are finished, so a text names a point of the run.
struct PlannedSignal {
    int signalNumber = 0;
    long delayMicroseconds = 0;
    std::string afterText;
    int occurrence = 1;
};

struct BinaryInvocation {
    std::vector<std::string> arguments;
    std::filesystem::path workingDirectory;
    // Drive letter ('A' to 'Z') to host directory: becomes REELPACK_DRIVE_<letter>.
    std::map<char, std::filesystem::path> drives;
    // Further environment variables; the environment is otherwise empty but for PATH.
    std::map<std::string, std::string> environment;
    int timeoutSeconds = 30;
    // Runs the program as this user and group (for example nobody, 65534) instead of the caller,
    // so that a test run as root can meet permission bits; -1 keeps the caller's. Exit code 125
    // means the switch was refused.
    int runAsUser = -1;
    int runAsGroup = -1;
    // When set, standard output goes to this file (a full device such as /dev/full, say) instead
    // of being collected.
    std::filesystem::path standardOutput;
    // Standard descriptors (0, 1, 2) the program starts with closed, as a script's `>&-` leaves
    // them; what it would have printed there is then not collected.
    std::vector<int> closedDescriptors;
    // The program's file-size limit (RLIMIT_FSIZE) in bytes; none keeps the caller's.
    std::optional<std::uint64_t> fileSizeLimit;
    // The program's address-space limit (RLIMIT_AS) in bytes, so that its memory runs out; none
    // keeps the caller's.
    std::optional<std::uint64_t> addressSpaceLimit;
    // The program's core-dump limit (RLIMIT_CORE) in bytes; none keeps the caller's. Zero keeps a
    // signal that dumps core from writing one.
    std::optional<std::uint64_t> coreSizeLimit;
    // When set (a descriptor of a directory, opened with O_CLOEXEC), the program starts in that
    // directory instead of workingDirectory, however deep it lies: a path could not name it.
    int workingDirectoryDescriptor = -1;
    // Signals the program starts with ignored, as a parent that ignores them leaves it.
    std::vector<int> ignoredSignals;
    std::optional<PlannedSignal> signal;
};

// A run of the binary that has been started and not yet collected.
struct RunningBinary {
    pid_t child = -1;
    int outFd = -1;
    int errFd = -1;
    long long startedNanoseconds = 0;
    BinaryInvocation invocation;
};

// Starts the built reelpack binary; FinishReelPack collects it. Between the two, other runs can
// be started, so that several go on at once.
RunningBinary StartReelPack(const BinaryInvocation& invocation);
BinaryResult FinishReelPack(RunningBinary& running);

// Runs the built reelpack binary and collects what it printed.
BinaryResult RunReelPack(const BinaryInvocation& invocation);

// Joins lines with CR LF, each line ended, as the program prints them.
std::string Lines(const std::vector<std::string>& lines);

// The four banner lines that start every run's output.
std::string BannerLines();

}  // namespace reelpack::testing
