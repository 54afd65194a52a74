// What the host forms print of names they did not write themselves: host paths read as UTF-8,
// names and texts from files as their bytes, never a control character; and what they tell of
// the entries that DOS cannot see, and the exit status after an error line.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/HostLines.h"
#include "driver/ShownHostPath.h"
#include "support/PackageFixtures.h"
#include "support/RunBinary.h"
#include "support/TempTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

TEST(ShownHostPathTest, KeepsValidUtf8AndShowsControlsAndBrokenBytesAsQuestionMarks)
{
    // A well-formed control character gives one question mark however many bytes it takes, while
    // broken input gives one for each byte: \xc2\x85 becomes a single mark, but the cut \xe2\x82
    // two and the surrogate \xed\xa0\x80 three. The last case has the shape of a sequence but lies
    // above U+10FFFF, so its four bytes give four marks.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/srv/archive", "/srv/archive"},
        {"/srv/K\xc3\xb6ln/\xe2\x82\xac/\xf0\x9f\x8e\x9e", "/srv/K\xc3\xb6ln/\xe2\x82\xac/\xf0\x9f\x8e\x9e"},
        {"a\nThis directory is complete.", "a?This directory is complete."},
        {"\x1b[2J\r\t\x7f", "?[2J???"},
        {"c1 \xc2\x85 \xc2\x9f \xc2\xa0", "c1 ? ? \xc2\xa0"},  // NEL and APC are C1 controls; NBSP is not
        {"latin1 \xe9t\xe9", "latin1 ?t?"},                    // a byte that begins no valid sequence
        {"cut \xe2\x82", "cut ??"},
        {"overlong \xc0\xaf", "overlong ??"},
        {"surrogate \xed\xa0\x80", "surrogate ???"},
        {"beyond \xf4\x90\x80\x80", "beyond ????"},
    };
    for (const auto& [path, shown] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(ShownHostPath(path), shown);
    }
}

class HostText : public ::testing::Test {
protected:
    // The program starts in the root of the test's own tree, so relative paths such as
    // shows/Q1.SHW resolve there.
    BinaryResult Launch(const std::vector<std::string>& arguments, const std::map<char, fs::path>& drives = {})
    {
        BinaryInvocation invocation;
        invocation.arguments = arguments;
        invocation.workingDirectory = tree.Root();
        invocation.drives = drives;
        return RunReelPack(invocation);
    }

    static Bytes ShowOf(const std::vector<std::string>& slideNames)
    {
        ShowSpec show;
        for (const std::string& name : slideNames) show.slides.push_back({name, 0, 0, "", 0});
        return ShowBytes(show);
    }

    TempTree tree;
};

TEST_F(HostText, ADirectoryNamedWithANewlineCannotForgeTheClosingLine)
{
    const std::string forged = "box\nThis directory is complete.";
    // GONE.PIC itself is not written, so the check finds it missing and ends with status 1. The
    // real closing line then stays out of the output, and a match for it below could come from the
    // directory name alone.
    tree.Write(forged + "/Q1.SHW", ShowOf({"GONE.PIC"}));
    const BinaryResult result = Launch({"--verify", forged});
    // The program prints the resolved path, so a temporary directory reached through a symbolic
    // link has to be resolved here too.
    const std::string root = fs::canonical(tree.Root()).string();
    // Takes the first line with its newline. Were there no newline, npos + 1 would wrap to 0 and
    // the empty string would fail the comparison.
    EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1), "S: = " + root + "/box?This directory is complete.\n");
    EXPECT_EQ(result.out.find("\nThis directory is complete."), std::string::npos) << result.out;
    EXPECT_EQ(result.exitCode, 1);

    // A usage error quotes the path on standard error in the same way.
    const BinaryResult missing = Launch({"--verify", "none\x1b]0;title\x07"});
    EXPECT_EQ(missing.err, "reelpack: no directory or show file 'none?]0;title?'; name the directory to check, or one "
                           "show file in it\n");
}

TEST_F(HostText, SlideNamesReachTheHostFormsWithoutControlsAndTheDosFormsAsTheyAre)
{
    // \xe9 alone is not valid UTF-8, and ShownHostPath would replace it; a name out of a show file
    // keeps it and loses just its ESC or CR. Each mark replaces one byte, so the next column stays
    // aligned: 9 characters and 6 spaces, then 7 and 8.
    tree.Write("shows/Q1.SHW", ShowOf({"A\x1b[2J.PIC", "B\r\xe9.PIC"}));
    const BinaryResult host = Launch({"--verify", "--list", "shows/Q1.SHW"});
    EXPECT_NE(
        host.out.find("\nVerifying A?[2J.PIC      File not found.\nVerifying B?\xe9.PIC        File not found.\n"),
        std::string::npos)
        << host.out;

    BinaryInvocation dos;
    dos.arguments = {"VERIFY", "C:\\", "/S"};
    dos.workingDirectory = tree.Path("shows");
    const BinaryResult dosForm = RunReelPack(dos);
    EXPECT_NE(dosForm.out.find("\r\nVerifying A\x1b[2J.PIC      File not found.\r\nVerifying B\r\xe9.PIC        File "
                               "not found.\r\n"),
              std::string::npos)
        << dosForm.out;
}

TEST_F(HostText, AChartThatCannotBeReadFailsEveryHostFormThoughTheDirectoryReadsComplete)
{
    tree.Write("shows/Q1.SHW", ShowOf({"MAP.CHT"}));
    // A chart of type 4 whose file is no chart: its linked files are never checked.
    tree.Write("shows/MAP.CHT", "damaged");
    tree.Dir("out");
    const BinaryResult verify = Launch({"--verify", "shows"});
    EXPECT_NE(verify.out.find("Error code:              9\n\nThis directory is complete.\n"), std::string::npos)
        << verify.out;
    EXPECT_EQ(verify.exitCode, 1);
    const BinaryResult copy = Launch({"--copy", "shows/Q1.SHW", "out"});
    EXPECT_EQ(copy.exitCode, 1);

    tree.Write("shows/MAP.CHT", BytesOf(""));
    ChartSpec chart;
    chart.title = "Map";
    chart.chartType = 4;
    WriteFileBytes(tree.Path("shows/MAP.CHT"), ChartBytes(chart));
    // The same command succeeds once the chart can be read, which ties the status 1 above to the
    // damage and not to the setup.
    EXPECT_EQ(Launch({"--verify", "shows"}).exitCode, 0);
}

TEST_F(HostText, ShowsAndChartsUnderNamesDosCannotSeeAreToldInByteOrder)
{
    tree.Write("shows/Q1.SHW", ShowOf({"LOGO.PIC"}));
    tree.Write("shows/LOGO.PIC", "logo");
    // Four of these six are told. The extension counts in capitals or small letters, and a name
    // fails 8.3 by its spaces or, like verylongname.cht, by twelve characters before the dot.
    // Q1.shw.bak ends in .bak, so it is passed over like the text file.
    for (const char* name : {"Budget Final Version.shw", "sales by region.CHT", "Another long.Shw", "notes file.txt",
                             "Q1.shw.bak", "verylongname.cht"}) {
        tree.Write(std::string("shows/") + name, "x");
    }
    tree.Dir("out");
    // Byte order puts capitals before small letters: A (0x41), B (0x42), s (0x73), v (0x76).
    const std::string told = HostLines({
        "reelpack: 'Another long.Shw' is no DOS 8.3 name: not looked at",
        "reelpack: 'Budget Final Version.shw' is no DOS 8.3 name: not looked at",
        "reelpack: 'sales by region.CHT' is no DOS 8.3 name: not looked at",
        "reelpack: 'verylongname.cht' is no DOS 8.3 name: not looked at",
    });
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
    };
    // The notices leave the status at 0. The cases share one tree, so each command runs on what
    // the earlier ones left.
    const std::vector<Case> cases{
        {{"--verify", "shows"}, 0},
        {{"--verify", "shows/Q1.SHW"}, 0},
        {{"--copy", "shows/Q1.SHW", "out"}, 0},
        {{"--create", "shows"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const BinaryResult result = Launch(c.arguments);
        EXPECT_EQ(result.err, told);
        EXPECT_EQ(result.exitCode, c.exitCode);
    }
    // The destination of a copy is not looked into.
    tree.Write("out/Long Name.shw", "x");
    EXPECT_EQ(Launch({"--copy", "shows/Q1.SHW", "out"}).err, told);
}

}  // namespace
}  // namespace reelpack::testing
