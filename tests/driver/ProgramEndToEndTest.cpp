/*
 * Runs the real binary with the DOS forms of the command line, on drives C and A that stand for
 * two directories of a temporary tree. Most tests compare the whole standard output, banner first,
 * and expect exit code 0 even for a refusal. Set-up errors are the exception: they end with 2 and
 * write only to standard error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/RunBinary.h"
#include "support/TempTree.h"

namespace reelpack {
namespace {

using testing::BannerLines;
using testing::BinaryInvocation;
using testing::BinaryResult;
using testing::Lines;
using testing::RunReelPack;
using testing::TempTree;

// The usage text as the user sees it: every line padded with blanks to 57 characters.
std::string UsageLines()
{
    const std::string blankLine(57, ' ');
    // A text may have at most 57 characters, because the subtraction is unsigned and would wrap
    // around. "Invalid parameter list." has 23 and gets 34 blanks; the longest form has 56 and
    // gets one.
    auto padded = [](std::string text) { return text + std::string(57 - text.size(), ' '); };
    return Lines({
        blankLine,
        blankLine,
        padded("Invalid parameter list."),
        blankLine,
        blankLine,
        padded("The accepted forms are:"),
        blankLine,
        padded("    REELPACK [path]showname [destination-path] [/s] [/u]"),
        blankLine,
        padded("    REELPACK VERIFY [destination-path] [/s]"),
        blankLine,
        padded("    REELPACK CREATE [destination-path] [/s]"),
        blankLine,
    });
}

class ProgramEndToEndTest : public ::testing::Test {
protected:
    ProgramEndToEndTest()
    {
        tree.Dir("c/SHOWS");
        tree.Dir("a/OUT");
    }

    // Runs the binary from the root of drive C, with drive A beside it (plus `extraDrives`).
    BinaryResult Launch(const std::vector<std::string>& arguments,
                        std::map<char, std::filesystem::path> extraDrives = {})
    {
        BinaryInvocation invocation;
        invocation.arguments = arguments;
        invocation.workingDirectory = tree.Path("c");
        invocation.drives = {{'C', tree.Path("c")}, {'A', tree.Path("a")}};
        // The extra drives are entered last, so a letter given there replaces C or A if it is one
        // of them.
        for (const auto& [letter, root] : extraDrives) invocation.drives[letter] = root;
        return RunReelPack(invocation);
    }

    // Clean means that the run ended in the DOS manner: nothing on standard error and exit code 0.
    // The expected text may well be a refusal.
    static void ExpectCleanRun(const BinaryResult& result, const std::string& expectedOut)
    {
        EXPECT_EQ(result.out, expectedOut);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitCode, 0);
    }

    TempTree tree;
};

TEST_F(ProgramEndToEndTest, InvalidArgumentListsGetTheUsageText)
{
    // The rows lack a show name, or a drive in the destination, or hold a word that is too long.
    // Both long words come to 81 characters, the second as 3 for "A:\" plus 78.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"/S"},
        {"VERIFY", "SHOWS"},
        {"C:\\"},
        {"C:\\", "A:"},
        {"create", "\\SHOWS"},
        {std::string(81, 'Q'), "A:"},
        {"Q1", "A:\\" + std::string(78, 'O')},
    };
    for (const auto& arguments : cases) {
        std::string trace;
        // Twenty characters are enough to know the row and keep the long words out of the trace.
        for (const std::string& argument : arguments) trace += "[" + argument.substr(0, 20) + "]";
        SCOPED_TRACE(trace);
        ExpectCleanRun(Launch(arguments), BannerLines() + UsageLines());
    }
}

TEST_F(ProgramEndToEndTest, TheBannerIsFourLines)
{
    const BinaryResult result = Launch({});
    // The banner is spelled out here and not taken from BannerLines(), so a mistake in that helper
    // cannot hide one in the program.
    const std::string banner =
        "\r\n Corvantis ReelPack Utility\r\n Copyright (C) Corvantis. All rights reserved.\r\n\r\n";
    EXPECT_TRUE(result.out.starts_with(banner)) << result.out;
}

TEST_F(ProgramEndToEndTest, ShowInTheCurrentDirectoryCopiedThereIsRefused)
{
    const std::string samePaths = BannerLines() + Lines({"The source and destination paths are the same."});
    ExpectCleanRun(Launch({"Q1", "/S"}), samePaths);
    // Neither the case of the letters nor a backslash at the end makes a different directory.
    ExpectCleanRun(Launch({"C:\\SHOWS\\Q1", "c:\\shows\\", "/s"}), samePaths);
}

TEST_F(ProgramEndToEndTest, TwoNamesForOneDirectoryAreTheSamePath)
{
    const std::string samePaths = BannerLines() + Lines({"The source and destination paths are the same."});
    // D: and C: stand for the same host directory, so comparing the DOS paths as text would not be
    // enough.
    ExpectCleanRun(Launch({"D:\\Q1", "C:\\"}, {{'D', tree.Path("c")}}), samePaths);
    // "E:Q1" has no backslash and therefore means the current directory of E:, which is its root
    // and so C:\SHOWS.
    ExpectCleanRun(Launch({"E:Q1", "C:\\SHOWS"}, {{'E', tree.Path("c/SHOWS")}}), samePaths);

    std::filesystem::create_directory_symlink(tree.Path("c/SHOWS"), tree.Path("c/LINK"));
    ExpectCleanRun(Launch({"C:\\LINK\\Q1", "C:\\SHOWS"}), samePaths);
}

TEST_F(ProgramEndToEndTest, ADirectoryThatCannotBeEnteredIsAnInvalidPath)
{
    ExpectCleanRun(Launch({"C:\\NOPE\\Q1", "A:"}),
                   BannerLines() + Lines({"Could not change to C:\\NOPE", "An invalid path was specified."}));
    // The message shows the path without its closing backslash. Here the destination is at fault;
    // in the run before it was the show's directory.
    ExpectCleanRun(Launch({"Q1", "A:\\OUT\\NOPE\\", "/S"}),
                   BannerLines() + Lines({"Could not change to A:\\OUT\\NOPE", "An invalid path was specified."}));
    // Q: is not mapped, and the user sees the same message as for a directory that does not exist.
    ExpectCleanRun(Launch({"Q:\\Q1", "A:"}),
                   BannerLines() + Lines({"Could not change to Q:\\", "An invalid path was specified."}));
}

// A set-up error is one line on standard error that says what is wrong and how to fix it.
TEST_F(ProgramEndToEndTest, SetUpErrorsSayHowToFixThem)
{
    tree.Dir("elsewhere");
    tree.Dir("c/long directory name");
    // The first directory lies outside the only mapped drive. The second lies on it, but its name
    // cannot be written as a DOS name. Both leave the program without a current directory to start
    // from.
    for (const char* hostDirectory : {"elsewhere", "c/long directory name"}) {
        SCOPED_TRACE(hostDirectory);
        BinaryInvocation invocation;
        invocation.arguments = {"VERIFY"};
        invocation.workingDirectory = tree.Path(hostDirectory);
        invocation.drives = {{'C', tree.Path("c")}};
        const BinaryResult result = RunReelPack(invocation);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        ASSERT_TRUE(result.err.starts_with("reelpack: the current directory ")) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
        EXPECT_NE(result.err.find("; change to a directory on a mapped drive"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("unset REELPACK_DRIVE_C"), std::string::npos) << result.err;

        // The fix it names works: without REELPACK_DRIVE_C, C: is the current directory.
        invocation.drives.clear();
        // The same start directory works now, even the one with the long name: as the root of C:
        // its name is not part of any DOS path.
        const BinaryResult fixed = RunReelPack(invocation);
        EXPECT_EQ(fixed.exitCode, 0) << fixed.err;
        EXPECT_EQ(fixed.out, BannerLines() + Lines({"", "There were no slideshows in this directory."}));
    }
}

// The DOS forms keep their CR LF line ends and their exit code 0, also when nothing is complete.
TEST_F(ProgramEndToEndTest, TheDosFormsKeepTheirLineEndsAndExitCode)
{
    // The text is no show, so verify mode reports an error and lists the show file itself as not
    // found, though it is there.
    tree.Write("c/SHOWS/Q1.SHW", "no show at all");
    const BinaryResult result = Launch({"VERIFY", "C:\\SHOWS"});
    ExpectCleanRun(result, BannerLines() + Lines({"Error code:              9", "",
                                                  "The following file was not found:", "", "     Q1.SHW", ""}));
}

}  // namespace
}  // namespace reelpack
