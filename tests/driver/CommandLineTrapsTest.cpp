// The habits of a host user that the DOS command line used to take for something else, through
// the real binary: each is a set-up error that names the right spelling and touches nothing.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/HostLines.h"
#include "support/PackageFixtures.h"
#include "support/RunBinary.h"
#include "support/TempTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

std::string TraceOf(const std::vector<std::string>& arguments)
{
    std::string trace;
    for (const std::string& argument : arguments) trace += "[" + argument + "]";
    return trace;
}

// What the program writes on standard error when that is a terminal (a pseudo-terminal here);
// standard output goes to the null device.
std::string StandardErrorOnTerminal(const std::vector<std::string>& arguments, const fs::path& workingDirectory)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pseudo-terminal";
    const std::string slaveName = ptsname(master);
    std::vector<std::string> words{REELPACK_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    char pathVariable[] = "PATH=/usr/bin:/bin";
    char* envp[] = {pathVariable, nullptr};

    const pid_t child = fork();
    if (child == 0) {
        setsid();
        const int slave = open(slaveName.c_str(), O_RDWR);
        const int nullDevice = open("/dev/null", O_RDWR);
        if (slave < 0 || nullDevice < 0 || chdir(workingDirectory.c_str()) != 0) _exit(126);
        dup2(nullDevice, 0);
        dup2(nullDevice, 1);
        dup2(slave, 2);
        close(master);
        execve(argv[0], argv.data(), envp);
        _exit(127);
    }
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the program has closed the terminal's last descriptor
        }
    }
    close(master);
    int status = 0;
    waitpid(child, &status, 0);
    // The terminal turns each line feed into CR LF.
    std::string lines;
    for (const char c : text) {
        if (c != '\r') lines += c;
    }
    return lines;
}

// C: is the folder "c" and the current directory. C:\BROKEN holds QUARTER.SHW and its chart; an
// unrelated TITLE.CHT stands in C:\ itself, where a show read through a '/' had its slides looked
// up. "box" beside C: is a host directory, as /tmp/box is.
class CommandLineTraps : public ::testing::Test {
protected:
    CommandLineTraps()
    {
        ShowSpec show;
        show.slides.push_back({PaddedName("TITLE.CHT"), 1, 0, "Title", 0});
        tree.Write("c/BROKEN/QUARTER.SHW", ShowBytes(show));
        ChartSpec chart;
        chart.title = "Title";
        chart.chartType = 1;
        tree.Write("c/BROKEN/TITLE.CHT", ChartBytes(chart));
        tree.Write("c/TITLE.CHT", "an unrelated chart");
        tree.Dir("c/OUT2");
        tree.Dir("box/menu");
    }

    BinaryResult Launch(const std::vector<std::string>& arguments)
    {
        BinaryInvocation invocation;
        invocation.arguments = arguments;
        invocation.workingDirectory = tree.Path("c");
        invocation.drives = {{'C', tree.Path("c")}};
        return RunReelPack(invocation);
    }

    std::string Host(std::string_view relative) const { return tree.Path(relative).string(); }

    TempTree tree;
};

TEST_F(CommandLineTraps, EachTrapIsASetUpErrorThatNamesTheRightSpellingAndTouchesNothing)
{
    // A host path longer than the 80 characters of a DOS word is still told as a host path.
    const std::string longDirectory = "box/" + std::string(80, 'd');
    tree.Dir(longDirectory);
    struct Case {
        std::vector<std::string> arguments;
        std::string part;  // a piece of the line that names the right spelling
    };
    const std::vector<Case> cases{
        {{"broken/QUARTER", "C:\\OUT2", "/s"}, "type 'broken\\QUARTER' for a show in a directory"},
        {{"Q1/S"}, "or 'Q1 /S' with the switch apart"},
        {{"SHOWS/Q1", "A:"}, "'SHOWS\\Q1'"},
        {{"C:\\BROKEN\\QUARTER", Host("box/menu")}, "use reelpack --copy SHOW-FILE '" + Host("box/menu") + "'"},
        {{"C:\\BROKEN\\QUARTER", Host("box/new")}, "use reelpack --copy SHOW-FILE '" + Host("box/new") + "'"},
        {{"C:\\BROKEN\\QUARTER", "C:\\OUT2", Host("box")}, "reelpack --copy SHOW-FILE DESTINATION-DIRECTORY"},
        {{"VERIFY", Host("box")}, "use reelpack --verify '" + Host("box") + "'"},
        {{"verify", "C:\\", "/S", Host("box/menu") + "/"}, "use reelpack --verify"},
        {{"CREATE", Host("box/new")}, "use reelpack --create '" + Host("box/new") + "'"},
        {{"Q1", Host(longDirectory)}, "is a host path where the DOS command line takes a switch"},
    };
    const TreeSnapshot before = SnapshotTree(tree.Root());
    for (const Case& c : cases) {
        SCOPED_TRACE(TraceOf(c.arguments));
        ExpectUsageError(Launch(c.arguments), c.part);
    }
    // No show was written back through a /u read from a path, and nothing was copied or created.
    const TreeSnapshot after = SnapshotTree(tree.Root());
    EXPECT_EQ(before, after) << DescribeDifferences(before, after);
}

TEST_F(CommandLineTraps, SwitchesAndDosPathsStayAsTheyWere)
{
    // Short words after a '/', and paths whose parent the host lacks, are switches as DOS read them.
    const std::vector<std::vector<std::string>> cases{
        {"C:\\BROKEN\\QUARTER", "C:\\OUT2", "/US"},
        {"C:\\BROKEN\\QUARTER", "C:\\OUT2", "/S/U"},
        {"C:\\BROKEN\\QUARTER", "C:\\OUT2", "/s"},
        {"C:\\BROKEN\\QUARTER", "C:\\OUT2", "/nowhere/at/all"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(TraceOf(arguments));
        fs::remove_all(tree.Path("c/OUT2"));
        tree.Dir("c/OUT2");
        const BinaryResult result = Launch(arguments);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out.starts_with(BannerLines())) << result.out;
        EXPECT_NE(result.out.find("\r\nThis slide show was copied:\r\n"), std::string::npos) << result.out;
        EXPECT_EQ(ReadFileBytes(tree.Path("c/OUT2/TITLE.CHT")), ReadFileBytes(tree.Path("c/BROKEN/TITLE.CHT")));
    }
}

TEST_F(CommandLineTraps, DashHAloneIsTheHelpAndOtherwiseStaysADosWord)
{
    const BinaryResult help = Launch({"--help"});
    const BinaryResult shortHelp = Launch({"-h"});
    EXPECT_EQ(shortHelp.exitCode, 0);
    EXPECT_EQ(shortHelp.err, "");
    EXPECT_EQ(shortHelp.out, help.out);

    // Beside another word, or in capitals, it is the show -H as the DOS command line reads it.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-H"}, {"-h", "C:\\"}}) {
        SCOPED_TRACE(TraceOf(arguments));
        const BinaryResult dos = Launch(arguments);
        EXPECT_EQ(dos.exitCode, 0);
        EXPECT_EQ(dos.out, BannerLines() + Lines({"The source and destination paths are the same."}));
    }
}

TEST_F(CommandLineTraps, OnATerminalTheUsageTextAndSetUpErrorsPointToTheHelp)
{
    const std::string hint = "reelpack: reelpack --help shows every form, and those that take host paths\n";
    // Nothing on a pipe: the usage text alone, as the DOS program printed it.
    EXPECT_EQ(Launch({}).err, "");

    EXPECT_EQ(StandardErrorOnTerminal({}, tree.Path("c")), hint);
    const std::string trap = StandardErrorOnTerminal({"Q1/S"}, tree.Path("c"));
    EXPECT_TRUE(trap.starts_with("reelpack: 'Q1/S' holds a '/'")) << trap;
    EXPECT_TRUE(trap.ends_with("\n" + hint)) << trap;
    // A run whose command line is valid says nothing more, nor do the host forms.
    EXPECT_EQ(StandardErrorOnTerminal({"VERIFY", "C:\\BROKEN"}, tree.Path("c")), "");
    const std::string hostForm = StandardErrorOnTerminal({"--copy"}, tree.Path("c"));
    EXPECT_EQ(hostForm.find(hint), std::string::npos) << hostForm;
}

}  // namespace
}  // namespace reelpack::testing
