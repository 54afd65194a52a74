// The host forms and host words of the Windows build through the real binary: the same runs as on
// POSIX, with every line ended in CR LF as Windows tools end theirs, and the DOS forms' own CR LF
// written as it stands (standard output is binary, so no CR is doubled).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/Banner.h"
#include "driver/Program.h"
#include "support/PackageFixtures.h"
#include "support/RunBinary.h"
#include "support/TempTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// True when every LF of `text` ends a CR LF, and no CR stands twice.
bool EndsEveryLineInCrLf(const std::string& text)
{
    // The i == 0 test keeps text[i - 1] inside the string. A doubled CR fails at its first CR,
    // whose next character is not an LF, and a CR at the very end fails for want of a next
    // character.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return false;
    }
    // Empty output is refused, so a run that printed nothing cannot pass as correctly ended lines.
    return !text.empty() && text.ends_with("\r\n");
}

// GoogleTest builds a new fixture for each test, so a test may delete or add files in its tree
// without touching the others.
class HostFormsOnWindows : public ::testing::Test {
protected:
    HostFormsOnWindows()
    {
        // The show quarter.shw (a lower-case host name) with a chart and a picture, as in the
        // POSIX host forms' tests.
        ShowSpec show;
        // The slides name their files in upper case while the files below are written in lower
        // case. The runs find them because Windows compares file names without regard to case.
        show.slides = {{PaddedName("SALES.CHT"), 0, 0, "", 0}, {PaddedName("LOGO.PIC"), 0, 0, "", 0}};
        ChartSpec chart;
        chart.title = "Sales by region";
        chart.chartType = 1;
        tree.Write("my shows/quarter.shw", ShowBytes(show));
        tree.Write("my shows/sales.cht", ChartBytes(chart));
        tree.Write("my shows/logo.pic", "picture");
        tree.Dir("usb stick");
    }

    // Runs a host form with no drive mapping. The working directory is the tree's root, so
    // relative paths such as "my shows" resolve there.
    BinaryResult Launch(const std::vector<std::string>& arguments)
    {
        BinaryInvocation invocation;
        invocation.arguments = arguments;
        invocation.workingDirectory = tree.Root();
        return RunReelPack(invocation);
    }

    // Builds the line that tells which host directory a drive letter stands for. fs::canonical
    // throws when the path does not exist, so the directory must be there before the call.
    std::string DriveLine(char letter, const std::string& relative) const
    {
        return std::string(1, letter) + ": = " + fs::canonical(tree.Path(relative)).string();
    }

    TempTree tree;
};

TEST_F(HostFormsOnWindows, ACopyByHostPathsEndsItsLinesInCrLfAndTellsItsEndByTheExitStatus)
{
    const fs::path sales = tree.Path("my shows/sales.cht");
    // Set before the run, so that the last check on the copy proves the source's time was carried
    // over; a copy that was merely written would bear the time of the run.
    SetModificationTime(sales, 1'500'000'000'123'456'700);
    BinaryResult result = Launch({"--copy", "--list", "my shows/quarter.shw", "usb stick"});
    // The whole output is compared, so one missing or doubled CR anywhere fails. The lines for the
    // source S and the target D come before the banner.
    EXPECT_EQ(result.out, Lines({DriveLine('S', "my shows"), DriveLine('D', "usb stick")}) + BannerLines() +
                              Lines({"", "Copying SALES.CHT to D:\\SALES.CHT", "Copying LOGO.PIC to D:\\LOGO.PIC",
                                     "Copying QUARTER.SHW to D:\\QUARTER.SHW", "", "",
                                     "This slide show was copied:", "", "      QUARTER.SHW", ""}));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(tree.Path("usb stick/SALES.CHT")), ReadFileBytes(sales));
    EXPECT_EQ(ModificationTime(tree.Path("usb stick/SALES.CHT")), 1'500'000'000'123'456'700);

    // With the picture gone the show can no longer be copied whole, which a host form reports as
    // exit status 1. The target still holds the files of the first run.
    fs::remove(tree.Path("my shows/logo.pic"));
    result = Launch({"--copy", "my shows/quarter.shw", "usb stick"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(EndsEveryLineInCrLf(result.out)) << result.out;
    // The line ends on both sides make sure the missing file stands on a line of its own, not
    // merely inside a longer message.
    EXPECT_NE(result.out.find("\r\n     LOGO.PIC\r\n"), std::string::npos) << result.out;
}

TEST_F(HostFormsOnWindows, VerifyAndCreateEndTheirLinesInCrLf)
{
    // Verifying comes first because --create adds NEWSHOW.SHW to the same directory. Only a source
    // is involved, so there is an S line and no D line.
    BinaryResult result = Launch({"--verify", "my shows"});
    EXPECT_EQ(result.out,
              Lines({DriveLine('S', "my shows")}) + BannerLines() + Lines({"", "This directory is complete."}));
    EXPECT_EQ(result.exitCode, 0);
    result = Launch({"--create", "my shows"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(EndsEveryLineInCrLf(result.out)) << result.out;
    EXPECT_TRUE(Exists(tree.Path("my shows/NEWSHOW.SHW")));
}

TEST_F(HostFormsOnWindows, UsageErrorsAreOneCrLfLineOnStandardError)
{
    // A show that does not exist, a directory that does not exist and an unknown option: all three
    // end with status 2 and nothing on standard output, not even the banner.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--copy", "my shows/nothing.shw", "usb stick"}, {"--verify", "no such directory"}, {"--bogus"}}) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        const BinaryResult result = Launch(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("reelpack: ")) << result.err;
        // The first CR LF must also be the last two bytes: in a message of 40 bytes it has to be
        // found at 38. A second line would be found earlier, and a message without CR LF gives
        // npos, which does not match either.
        EXPECT_EQ(result.err.find("\r\n"), result.err.size() - 2) << "one line: " << result.err;
    }
}

TEST_F(HostFormsOnWindows, HostWordsEndTheirLinesInCrLf)
{
    const BinaryResult version = Launch({"--version"});
    EXPECT_EQ(version.out, "reelpack " + std::string(ProgramVersion()) + "\r\n");
    EXPECT_EQ(version.exitCode, 0);
    const BinaryResult help = Launch({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(EndsEveryLineInCrLf(help.out)) << help.out;
    EXPECT_NE(help.out.find("REELPACK_DRIVE_A"), std::string::npos);
}

TEST_F(HostFormsOnWindows, TheDosFormsWriteTheirCrLfAsItStands)
{
    // Built by hand because a DOS form needs a drive letter mapped to a directory, which Launch
    // does not offer.
    BinaryInvocation invocation;
    invocation.arguments = {"VERIFY", "C:\\"};
    invocation.drives = {{'C', tree.Path("my shows")}};
    invocation.workingDirectory = tree.Path("my shows");
    const BinaryResult result = RunReelPack(invocation);
    // No drive line precedes the banner here, unlike in the host forms.
    EXPECT_EQ(result.out, BannerLines() + Lines({"", "This directory is complete."}));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
}

}  // namespace
}  // namespace reelpack::testing
