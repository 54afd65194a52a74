// A current directory deeper than the host's longest path (PATH_MAX): paths given relative to it
// that lead to no place a path can name are a set-up error (one line on standard error, nothing on
// standard output, exit 2) and nothing is written anywhere; absolute paths, and relative ones that
// climb out to such a place, work as from anywhere else. Before, such paths were taken
// against the root or the show's directory: a copy landed beside the show, a create wrote
// /NEWSHOW.SHW.
//
// The runs happen in a child with a mount namespace of its own, in which the root is read-only
// and the test's tree is a fresh tmpfs: a run that took its paths against the root cannot write
// there, whatever it tries. The child reports what it saw; where no namespace can be made (not
// root, no CAP_SYS_ADMIN) the test skips.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "SafetyTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

constexpr int cannotIsolate = 77;

struct DeepCase {
    const char* name;
    // "<short>" stands for the shallow directory's absolute path, "<up>" for the way up to it
    std::vector<std::string> arguments;
    int exitCode;
};

// The shallow directory holds a show to copy from and an empty OUT; the deep one holds a show
// and a chart of its own.
const std::vector<DeepCase> deepCases = {
    {"create here", {"--create"}, 2},
    {"create dot", {"--create", "."}, 2},
    {"verify here", {"--verify"}, 2},
    {"copy from here", {"--copy", "Q1.SHW", "<short>/OUT"}, 2},
    {"copy to here", {"--copy", "<short>/Q1.SHW", "."}, 2},
    {"dos create", {"CREATE", "C:\\"}, 2},
    {"dos copy", {"Q1", "C:\\"}, 2},
    // The runs that copy come last: each starts from an empty OUT.
    {"absolute paths", {"--copy", "<short>/Q1.SHW", "<short>/OUT"}, 0},
    {"climbing out", {"--copy", "<up>/Q1.SHW", "<up>/OUT"}, 0},
    {"climbing out to a show", {"--copy", "<up>/Q1.SHW", "<short>/OUT"}, 0},
};

// Everything below `root`, as relative paths, for a report.
std::vector<std::string> EntriesBelow(const fs::path& root)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        found.push_back(entry.path().lexically_relative(root).string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

// In the child: isolates it, builds the tree, runs every case and writes what went wrong to
// `report`, one line each. Returns the child's exit code.
int RunDeepCases(const fs::path& treeRoot, int report)
{
    std::string failures;
    const auto fail = [&](const std::string& what) { failures += what + "\n"; };
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", treeRoot.c_str(), "tmpfs", 0, "size=16m") != 0 ||
        mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        return cannotIsolate;
    }
    const fs::path shallow = treeRoot / "short";
    fs::create_directories(shallow / "OUT");
    WriteSmallArchive(shallow);

    // The chain is made one step at a time, since no single path could name its end.
    if (chdir(treeRoot.c_str()) != 0) return 3;
    const std::string step(200, 'd');
    std::size_t depth = treeRoot.string().size();
    std::string up = "short";
    while (depth <= PATH_MAX) {
        if (mkdir(step.c_str(), 0755) != 0 || chdir(step.c_str()) != 0) return 4;
        depth += step.size() + 1;
        up = "../" + up;
    }
    WriteSmallArchive(".");
    WriteArchiveFile("./NEW.CHT", ChartWith("New", 1));
    const int deep = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (deep < 0) return 5;
    const std::vector<std::string> deepBefore = EntriesBelow(".");
    const std::vector<std::string> treeBefore = EntriesBelow(treeRoot);

    for (const DeepCase& deepCase : deepCases) {
        BinaryInvocation invocation;
        for (std::string argument : deepCase.arguments) {
            if (argument.starts_with("<short>")) argument = shallow.string() + argument.substr(7);
            if (argument.starts_with("<up>")) argument = up + argument.substr(4);
            invocation.arguments.push_back(argument);
        }
        if (deepCase.exitCode == 0) {
            fs::remove_all(shallow / "OUT");
            fs::create_directory(shallow / "OUT");
        }
        invocation.workingDirectoryDescriptor = deep;
        const BinaryResult result = RunReelPack(invocation);
        const std::string name = deepCase.name;
        if (result.exitCode != deepCase.exitCode) {
            fail(name + ": exit " + std::to_string(result.exitCode) + ", signal " +
                 std::to_string(result.endingSignal) + ", out: " + result.out + ", err: " + result.err);
        }
        if (deepCase.exitCode == 2) {
            if (!result.out.empty()) fail(name + ": printed " + result.out);
            if (result.err.empty() || result.err.find('\n') != result.err.size() - 1) {
                fail(name + ": not one line on standard error: " + result.err);
            }
            if (EntriesBelow(treeRoot) != treeBefore) fail(name + ": wrote " + Joined(EntriesBelow(treeRoot)));
        } else {
            if (EntriesBelow(".") != deepBefore) fail(name + ": wrote into the current directory");
            for (const char* copied : {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC", "Q1.SHW"}) {
                if (!Exists(shallow / "OUT" / copied)) fail(name + ": " + copied + " was not copied");
            }
        }
    }
    const ssize_t written = write(report, failures.data(), failures.size());
    return written == static_cast<ssize_t>(failures.size()) ? 0 : 6;
}

TEST(DeepCurrentDirectory, RelativePathsAreASetUpErrorAndAbsoluteOnesWork)
{
    TempTree tree;
    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // Whatever happens in the child ends there: nothing may return into the test program.
        int code = 0;
        try {
            code = RunDeepCases(tree.Root(), pipeEnds[1]);
        } catch (const std::exception& error) {
            const std::string what = std::string("the child failed: ") + error.what() + "\n";
            code = write(pipeEnds[1], what.data(), what.size()) >= 0 ? 7 : 8;
        }
        _exit(code);
    }
    close(pipeEnds[1]);
    std::string failures;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        failures.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == cannotIsolate) GTEST_SKIP() << "no mount namespace of its own (needs root)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the tree could not be built\n" << failures;
    EXPECT_EQ(failures, "");
}

}  // namespace
}  // namespace reelpack::testing
