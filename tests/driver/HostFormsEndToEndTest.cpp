// The host forms through the real binary: host paths with blanks and lower-case names, the drive
// lines, LF line ends, and the exit status that tells a script how each mode ended.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "driver/Banner.h"
#include "driver/HostLines.h"
#include "driver/Program.h"
#include "support/PackageFixtures.h"
#include "support/RunBinary.h"
#include "support/ScratchFileSystem.h"
#include "support/TempTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// Taken from the program's own constants, so a new title needs no change here. What the tests pin
// down is the blank line on either side and the place after the drive lines.
std::string HostBanner() { return HostLines({"", std::string(BannerTitle), std::string(BannerNotice), ""}); }

// Byte n is n * 7 + seed, cut to eight bits: with seed 1 the bytes run 1, 8, 15, and byte 37 is
// 260 - 256 = 4. As 7 is odd, the pattern repeats only after 256 bytes, so bytes lost or shifted
// by less than that show up in a comparison.
Bytes PatternBytes(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t index = 0; index < size; ++index) bytes[index] = static_cast<std::uint8_t>(index * 7 + seed);
    return bytes;
}

// The slides are merely listed in the show; no file is written for them. A test makes a file
// "missing" by naming it here and not writing it, and an empty list gives a show without slides.
Bytes ShowOf(const std::vector<std::string>& slideNames)
{
    ShowSpec show;
    show.description = "Quarter";
    for (const std::string& name : slideNames) show.slides.push_back({PaddedName(name), 0, 0, "", 0});
    return ShowBytes(show);
}

// The title matters because create mode prints it in the COMMENT column of its --list table.
Bytes ChartTitled(const std::string& title)
{
    ChartSpec chart;
    chart.title = title;
    chart.chartType = 1;
    return ChartBytes(chart);
}

// The end of every copy of quarter.shw that finishes: it uses the show BUDGET.SHW.
std::string OtherShowAndClosingLines()
{
    // The output is compared as a whole, so the blanks count: five before the other show's name,
    // six before the name of the show copied.
    return HostLines({"", "Also use ReelPack to copy this show:", "", "     BUDGET.SHW", "", "",
                      "This slide show was copied:", "", "      QUARTER.SHW", ""});
}

// "my shows" holds the show quarter.shw (a lower-case host name) and its files, also in lower case;
// "usb stick" is the destination. The program runs from the tree's root, on relative paths.
class HostFormsEndToEnd : public ::testing::Test {
protected:
    // BUDGET.SHW is named in the show but deliberately not written. A copy then reports it as
    // another show to copy, and a check of quarter.shw finds it missing until a test writes
    // budget.shw.
    HostFormsEndToEnd()
    {
        tree.Write("my shows/quarter.shw", ShowOf({"SALES.CHT", "LOGO.PIC", "BUDGET.SHW"}));
        tree.Write("my shows/sales.cht", ChartTitled("Sales by region"));
        tree.Write("my shows/logo.pic", PatternBytes(3000, 1));
        tree.Dir("usb stick");
    }

    // Without a second argument the output comes back in the result's out. A path given there
    // receives the output instead, which the full-device test uses.
    BinaryResult Launch(const std::vector<std::string>& arguments, const fs::path& standardOutput = {})
    {
        BinaryInvocation invocation;
        invocation.arguments = arguments;
        invocation.workingDirectory = tree.Root();
        invocation.standardOutput = standardOutput;
        return RunReelPack(invocation);
    }

    // canonical makes the path absolute and resolves symbolic links, as the program's own drive
    // lines do; a temporary directory reached through a link would otherwise not match. It throws
    // if the path does not exist, so call it only for directories already in the tree.
    std::string DriveLine(char letter, const std::string& relative) const
    {
        return std::string(1, letter) + ": = " + fs::canonical(tree.Path(relative)).string();
    }

    // GoogleTest builds a new fixture for each test, so a file removed or made read-only in one
    // test does not affect another.
    TempTree tree;
};

TEST_F(HostFormsEndToEnd, CopiesAShowByItsHostPathsAndSucceeds)
{
    // The lower-case host names appear as upper-case DOS names, and BUDGET.SHW gets no Copying
    // line: it is named in the report but not copied. The show file comes after its slides.
    const BinaryResult result = Launch({"--copy", "--list", "my shows/quarter.shw", "usb stick"});
    EXPECT_EQ(result.out, HostLines({DriveLine('S', "my shows"), DriveLine('D', "usb stick")}) + HostBanner() +
                              HostLines({
                                  "",
                                  "Copying SALES.CHT to D:\\SALES.CHT",
                                  "Copying LOGO.PIC to D:\\LOGO.PIC",
                                  "Copying QUARTER.SHW to D:\\QUARTER.SHW",
                              }) +
                              OtherShowAndClosingLines());
    EXPECT_EQ(result.err, "");
    // Another show named in the report is the user's next run, not a failure of this one.
    EXPECT_EQ(result.exitCode, 0);
    // The copies are looked up under their upper-case names, which on a case-sensitive host also
    // proves how the program names new files.
    EXPECT_EQ(ReadFileBytes(tree.Path("usb stick/SALES.CHT")), ReadFileBytes(tree.Path("my shows/sales.cht")));
    EXPECT_EQ(ReadFileBytes(tree.Path("usb stick/LOGO.PIC")), ReadFileBytes(tree.Path("my shows/logo.pic")));
    EXPECT_EQ(ReadFileBytes(tree.Path("usb stick/QUARTER.SHW")), ReadFileBytes(tree.Path("my shows/quarter.shw")));
}

TEST_F(HostFormsEndToEnd, AMissingSlideIsReportedAndFailsTheCopy)
{
    // The paths are absolute this time, yet the drive lines expected are the same as for relative
    // ones. Without --list there are no Copying lines, so the report starts with the missing file.
    fs::remove(tree.Path("my shows/logo.pic"));
    const fs::path absoluteShow = tree.Path("my shows/quarter.shw");
    const BinaryResult result = Launch({"--copy", absoluteShow.string(), tree.Path("usb stick").string()});
    EXPECT_EQ(result.out, HostLines({DriveLine('S', "my shows"), DriveLine('D', "usb stick")}) + HostBanner() +
                              HostLines({
                                  "File not found.",
                                  "",
                                  "The following file was not found:",
                                  "",
                                  "     LOGO.PIC",
                                  "",
                              }) +
                              OtherShowAndClosingLines());
    EXPECT_EQ(result.exitCode, 1);
    // A missing slide does not stop the copy: the show file still arrives, and the exit status
    // alone tells a script that something is lacking.
    EXPECT_TRUE(Exists(tree.Path("usb stick/QUARTER.SHW")));
}

TEST_F(HostFormsEndToEnd, ACopyThatFailsOnTheWayEndsWithOne)
{
    // The scratch file system takes the place of the destination and must be there before the
    // program starts; where it cannot be mounted the test is skipped. The picture then grows from
    // 3000 to 40000 bytes, replacing the one the fixture wrote.
    REELPACK_MOUNT_OR_SKIP(scratch, tree.Path("usb stick"), 16);
    tree.Write("my shows/logo.pic", PatternBytes(40000, 2));
    const BinaryResult result = Launch({"--copy", "my shows/quarter.shw", "usb stick"});
    // Just these sentences are looked for, not the whole output. The line end in front of the
    // second one makes sure that it begins a line.
    EXPECT_NE(result.out.find("Slide Show not completely transferred.\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nNot all files were copied from this slide show :\n"), std::string::npos);
    EXPECT_EQ(result.exitCode, 1);
    // The show file is copied after its slides, so a copy that breaks off among them must leave no
    // show in the destination that would look usable.
    EXPECT_FALSE(Exists(tree.Path("usb stick/QUARTER.SHW")));
}

TEST_F(HostFormsEndToEnd, TheShowInTheDestinationItselfIsTheSameDirectory)
{
    // The current directory given as the destination: here the show's own.
    BinaryInvocation invocation;
    // Launch always starts in the tree's root, so this test fills in its own invocation to start
    // inside "my shows". There "." and the show's directory resolve to one path, which is why both
    // drive lines are equal.
    invocation.arguments = {"--copy", "quarter.shw", "."};
    invocation.workingDirectory = tree.Path("my shows");
    const BinaryResult result = RunReelPack(invocation);
    EXPECT_EQ(result.out, HostLines({DriveLine('S', "my shows"), DriveLine('D', "my shows")}) + HostBanner() +
                              HostLines({"The source and destination paths are the same."}));
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(HostFormsEndToEnd, VerifiesADirectoryAndTellsCompleteFromIncomplete)
{
    // This supplies the third slide of quarter.shw. The new show itself uses SALES.CHT, which is
    // there, so both shows in the directory are complete and the first run can succeed.
    tree.Write("my shows/budget.shw", ShowOf({"SALES.CHT"}));
    const std::vector<std::string> verify{"--verify", "my shows"};
    const std::string drive = HostLines({DriveLine('S', "my shows")});

    BinaryResult result = Launch(verify);
    EXPECT_EQ(result.out, drive + HostBanner() + HostLines({"", "This directory is complete."}));
    EXPECT_EQ(result.exitCode, 0);

    // The same command is run again with one picture gone, so the changed report and status can
    // come from nothing else.
    fs::remove(tree.Path("my shows/logo.pic"));
    result = Launch(verify);
    EXPECT_EQ(result.out,
              drive + HostBanner() +
                  HostLines({"File not found.", "", "The following file was not found:", "", "     LOGO.PIC", ""}));
    EXPECT_EQ(result.exitCode, 1);

    // A directory without shows also ends with 1, so a script cannot mistake an empty stick for a
    // complete one.
    result = Launch({"--verify", "usb stick"});
    EXPECT_EQ(result.out, HostLines({DriveLine('S', "usb stick")}) + HostBanner() +
                              HostLines({"", "There were no slideshows in this directory."}));
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(HostFormsEndToEnd, VerifiesOneShowFileAlone)
{
    // A broken show beside it is not looked at: only the show named is checked.
    tree.Write("my shows/broken.shw", ShowOf({"GONE.CHT"}));
    // Names are filled up to 15 columns before the result: SALES.CHT has 9 letters and 6 blanks,
    // BUDGET.SHW 10 and 5. Unlike copy mode, which leaves another show to a run of its own and
    // succeeds, a check counts a missing one as a missing file and ends with 1.
    const BinaryResult result = Launch({"--verify", "--list", "my shows/quarter.shw"});
    EXPECT_EQ(result.out, HostLines({DriveLine('S', "my shows")}) + HostBanner() +
                              HostLines({
                                  "",
                                  "In QUARTER.SHW:",
                                  "",
                                  "Verifying SALES.CHT      Okay.",
                                  "Verifying LOGO.PIC       Okay.",
                                  "Verifying BUDGET.SHW     File not found.",
                                  "",
                                  "",
                                  "The following file was not found:",
                                  "",
                                  "     BUDGET.SHW",
                                  "",
                              }));
    EXPECT_EQ(result.exitCode, 1);

    // With budget.shw in place the same show passes, although broken.shw still lies beside it with
    // its slide missing.
    tree.Write("my shows/budget.shw", ShowOf({"SALES.CHT"}));
    EXPECT_EQ(Launch({"--verify", "my shows/quarter.shw"}).exitCode, 0);
}

TEST_F(HostFormsEndToEnd, CreatesANewShowAndFailsWhereItCannot)
{
    // Of the three files in the directory just the chart is listed; the picture and the existing
    // show are left out. In the table the name is filled to eight columns before its extension, so
    // SALES is followed by three blanks.
    BinaryResult result = Launch({"--create", "--list", "my shows"});
    EXPECT_EQ(result.out, HostLines({DriveLine('S', "my shows")}) + HostBanner() +
                              HostLines({
                                  "",
                                  "Adding the following charts to S:\\NEWSHOW.SHW:",
                                  "",
                                  "  CHARTNAME      COMMENT",
                                  "--------------------------",
                                  "  SALES   .CHT   Sales by region",
                                  "",
                                  "S:\\NEWSHOW.SHW created.",
                              }));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(Exists(tree.Path("my shows/NEWSHOW.SHW")));

    // A read-only NEWSHOW.SHW in the way is kept, and the show is not created.
    MakeReadOnly(tree.Path("my shows/NEWSHOW.SHW"));
    // The file in the way is the one the first run created, so the two runs must stay in this
    // order. The banner is followed directly by the error, and the drive line still comes first.
    result = Launch({"--create", "my shows"});
    EXPECT_EQ(result.out, HostLines({DriveLine('S', "my shows")}) + HostBanner() +
                              HostLines({"Can't access file.", "", "Unable to create: S:\\NEWSHOW.SHW"}));
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(HostFormsEndToEnd, UsageAndPathErrorsAreOneLineOnStandardError)
{
    // "quarterly report" has 16 characters and a blank, too much for the eight of a DOS name, so
    // this existing file must be refused for its name and not as missing.
    tree.Write("my shows/quarterly report.shw", ShowOf({}));
    // Together with the fixture's quarter.shw this makes two files that differ only in case, which
    // needs a case-sensitive host. Rows that are after some other error name QUARTER.SHW exactly
    // as DOS would, so that the clash does not get in first.
    tree.Write("my shows/QUARTER.SHW", ShowOf({}));
    tree.Write("my shows/notes.txt", "plain");
    struct Case {
        std::vector<std::string> arguments;
        std::string part;  // a piece of the line that says what to do
    };
    // "my shows/QUARTER" does not exist, but does once .SHW is added, hence the suggestion in its
    // row. The row with "no stick" expects the mkdir command to type, quotes included, since the
    // name holds a blank.
    const std::vector<Case> cases{
        {{"--dry-run", "my shows/quarter.shw", "usb stick"}, "unknown option '--dry-run'"},
        {{"--copy", "--dry-run", "my shows/QUARTER.SHW", "usb stick"}, "unknown option '--dry-run'"},
        {{"--list", "my shows"}, "--copy, --verify or --create"},
        {{"--copy"}, "SHOW-FILE"},
        // The destination is never taken to be the current directory, which would take the files.
        {{"--copy", "my shows/QUARTER.SHW"}, "needs the destination directory"},
        {{"--copy", "--verify", "my shows"}, "cannot be combined"},
        {{"--verify", "--update", "my shows"}, "--update belongs to --copy"},
        {{"--copy", "my shows/QUARTER.SHW", "usb stick", "more"}, "too many paths"},
        {{"--copy", "my shows/nothing.shw", "usb stick"}, "no show file 'my shows/nothing.shw'"},
        {{"--copy", "my shows/QUARTER", "usb stick"}, "did you mean 'my shows/QUARTER.SHW'"},
        {{"--copy", "my shows", "usb stick"}, "is a directory"},
        {{"--copy", "my shows/QUARTER.SHW", "no stick"}, "mkdir 'no stick'"},
        {{"--copy", "my shows/QUARTER.SHW", "my shows/notes.txt"}, "is no directory"},
        {{"--copy", "my shows/quarterly report.shw", "usb stick"}, "no DOS 8.3 name"},
        // DOS would find QUARTER.SHW, another file, under the name of quarter.shw.
        {{"--copy", "my shows/quarter.shw", "usb stick"}, "differ only in case"},
        {{"--verify", "my shows/notes.txt"}, "neither a directory nor a show file"},
        {{"--verify", "no such directory"}, "no directory or show file"},
        {{"--create", "no such directory"}, "no directory 'no such directory'"},
        {{"--create", "my shows/notes.txt"}, "is no directory"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& argument : c.arguments) trace += "[" + argument + "]";
        SCOPED_TRACE(trace);
        // An ASSERT that fails inside the helper leaves the helper and not this test, so the
        // remaining rows still run.
        ExpectUsageError(Launch(c.arguments), c.part);
    }
    // None of them copied or created anything.
    EXPECT_TRUE(fs::is_empty(tree.Path("usb stick")));
    EXPECT_FALSE(Exists(tree.Path("my shows/NEWSHOW.SHW")));
}

TEST_F(HostFormsEndToEnd, APathBeginningWithTwoDashesFollowsTheEndOfTheOptions)
{
    tree.Write("odd/--ODD.SHW", ShowOf({"A.PIC"}));
    // The show's one slide has to exist: a missing one would end the run with 1 and hide whether
    // the path itself was accepted.
    tree.Write("odd/A.PIC", "picture");
    const BinaryResult result = Launch({"--verify", "--", "odd/--ODD.SHW"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("This directory is complete.\n"), std::string::npos) << result.out;
}

TEST_F(HostFormsEndToEnd, HelpAndVersionEndTheirLinesInLineFeeds)
{
    const BinaryResult help = Launch({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    // A carriage return anywhere would mean that DOS line ends had reached the host's output.
    EXPECT_EQ(help.out.find('\r'), std::string::npos);
    // back() on an empty string is undefined, so the test stops here if nothing was printed.
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ(help.out.back(), '\n');
    // The pieces cover the four host forms, the DOS form with its slash options, and a few words
    // further down the text. The wording between them is free to change.
    for (const char* part :
         {"reelpack --copy [--list] [--update] SHOW-FILE DESTINATION-DIRECTORY", "reelpack --info [--json] SHOW-FILE",
          "reelpack --verify [--list] [DIRECTORY-OR-SHOW-FILE]", "reelpack --create [--list] [DIRECTORY]",
          "reelpack [path]showname [destination-path] [/s] [/u]", "REELPACK_DRIVE_A", "Exit status", "man reelpack"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }

    const BinaryResult version = Launch({"--version"});
    // The comparison is exact, so neither a banner nor drive lines may come before the version.
    // The number is asked of the program, and a new release needs no change here.
    EXPECT_EQ(version.out, "reelpack " + std::string(ProgramVersion()) + "\n");
    EXPECT_EQ(version.exitCode, 0);
}

TEST_F(HostFormsEndToEnd, HostWordsOnAFullDeviceFailWithAMessage)
{
    // On Linux every write to /dev/full fails with ENOSPC, which gives a full disk without having
    // to fill one. Other hosts may lack the device.
    if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    // Two rows print a text and end; the third runs a mode. Its status alone would prove little,
    // because BUDGET.SHW is missing from this tree and a check may end with 1 for that, so the
    // text on standard error decides.
    const std::vector<std::vector<std::string>> cases{{"--help"}, {"--version"}, {"--verify", "my shows"}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        const BinaryResult result = Launch(arguments, "/dev/full");
        EXPECT_EQ(result.exitCode, 1);
        // The reason is taken from the host's own message for ENOSPC, because its wording differs
        // between systems.
        EXPECT_EQ(result.err, "reelpack: write error: " + std::generic_category().message(ENOSPC) + "\n");
    }
}

}  // namespace
}  // namespace reelpack::testing
