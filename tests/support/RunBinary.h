#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace reelpack::testing {

struct BinaryResult {
    std::string out;   // standard output, as written
    std::string err;
    int exitCode = -1;  // -1 when it did not exit normally (killed, timed out)
    bool timedOut = false;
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
};

// Runs the built reelpack binary and collects what it printed.
BinaryResult RunReelPack(const BinaryInvocation& invocation);

// Joins lines with CR LF, each line ended, as the program prints them.
std::string Lines(const std::vector<std::string>& lines);

// The four banner lines that start every run's output.
std::string BannerLines();

}  // namespace reelpack::testing
