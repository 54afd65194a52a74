// Verify mode run through the real binary on trees made by the fixture writer: every line it
// prints, byte for byte, and a tree left exactly as it was (VerifyTree checks that on each run).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "VerifyTree.h"

namespace reelpack::testing {
namespace {

// Each test writes shows, charts and plain files into drive A's folder, runs the binary through
// Verify and compares the returned text with what Expected builds from the banner and a list of
// lines. GoogleTest makes the fixture anew for each test, so no files pass from one test to the
// next, while several runs inside one test share a tree. Files, drives and working directory must
// be set before Verify, which hands them to the binary and takes its first snapshot on entry.
// Verify also expects exit code 0 and an empty error stream, so a run that finds files missing
// still counts as a normal end.
class VerifyModeEndToEnd : public VerifyTree {};

// A directory whose one show needs a chart that is there and one that is not.
class OneShowOneMissing : public VerifyTree {
protected:
    // The base constructor has already made the folder "a" by the time this runs. Y.CHT is named
    // by the show but never written, which makes it the missing file. X.CHT is of type 1, so it
    // brings in no linked files and the output stays at two checked names.
    OneShowOneMissing()
    {
        WriteShow("a/A.SHW", {"X.CHT", "Y.CHT"});
        WriteChart("a/X.CHT", 1);
    }
};

TEST_F(OneShowOneMissing, ListsEachFileWithTheSwitch)
{
    // The name is padded to 15 columns before the result, so "X.CHT" takes ten blanks after it.
    // One blank line closes the show and another opens the report, hence the two in a row.
    EXPECT_EQ(Verify({"A:\\", "/S"}), Expected({
                                          "",
                                          "In A.SHW:",
                                          "",
                                          "Verifying X.CHT          Okay.",
                                          "Verifying Y.CHT          File not found.",
                                          "",
                                          "",
                                          "The following file was not found:",
                                          "",
                                          "     Y.CHT",
                                          "",
                                      }));
}

TEST_F(OneShowOneMissing, PrintsOnlyTheFailureWithoutTheSwitch)
{
    // Without /S the failure message comes without the file's name, so the closing report is what
    // tells the user which file it was.
    EXPECT_EQ(Verify({"A:\\"}), Expected({
                                    "File not found.",
                                    "",
                                    "The following file was not found:",
                                    "",
                                    "     Y.CHT",
                                    "",
                                }));
}

TEST_F(VerifyModeEndToEnd, DirectoryWithoutShows)
{
    WriteChart("a/X.CHT", 1);
    tree.Write("a/NOTES.TXT", "not a show");
    for (const char* switchWord : {"", "/S"}) {
        SCOPED_TRACE(switchWord);
        std::vector<std::string> arguments{"A:\\"};
        // The empty word stands for a run without the switch. It is left out because an empty
        // string added here would still reach the binary as an argument of its own.
        if (*switchWord != '\0') arguments.emplace_back(switchWord);
        EXPECT_EQ(Verify(arguments), Expected({"", "There were no slideshows in this directory."}));
    }
}

// The closing message depends on whether any file was checked, not on whether shows were found:
// two shows that load but have no slides still give "There were no slideshows".
TEST_F(VerifyModeEndToEnd, ShowsWithoutSlidesCheckNothing)
{
    WriteShow("a/A.SHW", {});
    WriteShow("a/B.SHW", {});
    EXPECT_EQ(Verify({"A:\\"}), Expected({"", "There were no slideshows in this directory."}));
    // Each show prints a blank line, its heading and a blank line, then its files, then a closing
    // blank line. With no files between them, A.SHW's last two blanks and B.SHW's first make three
    // in a row.
    EXPECT_EQ(Verify({"A:\\", "/S"}), Expected({
                                          "",
                                          "In A.SHW:",
                                          "",
                                          "",
                                          "",
                                          "In B.SHW:",
                                          "",
                                          "",
                                          "",
                                          "There were no slideshows in this directory.",
                                      }));
}

TEST_F(VerifyModeEndToEnd, CompleteDirectory)
{
    WriteShow("a/A.SHW", {"X.CHT", "LOGO.PIC"});
    WriteChart("a/X.CHT", 1);
    tree.Write("a/LOGO.PIC", "picture");
    EXPECT_EQ(Verify({"A:\\"}), Expected({"", "This directory is complete."}));
    EXPECT_EQ(Verify({"A:\\", "/S"}), Expected({
                                          "",
                                          "In A.SHW:",
                                          "",
                                          "Verifying X.CHT          Okay.",
                                          "Verifying LOGO.PIC       Okay.",
                                          "",
                                          "",
                                          "This directory is complete.",
                                      }));
}

TEST_F(VerifyModeEndToEnd, FileNeededTwiceIsCheckedOnceUnderTheFirstShow)
{
    WriteShow("a/A.SHW", {"X.CHT", "COMMON.PIC", "GONE.PIC", "COMMON.PIC"});
    WriteShow("a/B.SHW", {"GONE.PIC", "COMMON.PIC", "X.CHT"});
    WriteChart("a/X.CHT", 1);
    tree.Write("a/COMMON.PIC", "picture");
    // A.SHW has four slides but gives three lines, since its second COMMON.PIC is already handled.
    // B.SHW names just files handled under A.SHW, so its heading stands alone. A missing file is
    // remembered in the same way: GONE.PIC is neither looked up again for B.SHW nor listed twice
    // in the report.
    EXPECT_EQ(Verify({"A:\\", "/S"}), Expected({
                                          "",
                                          "In A.SHW:",
                                          "",
                                          "Verifying X.CHT          Okay.",
                                          "Verifying COMMON.PIC     Okay.",
                                          "Verifying GONE.PIC       File not found.",
                                          "",
                                          "",
                                          "In B.SHW:",
                                          "",
                                          "",
                                          "",
                                          "The following file was not found:",
                                          "",
                                          "     GONE.PIC",
                                          "",
                                      }));
}

// The file a slide names, how it is written, and what verify mode prints for a show with that one
// slide when the slide links L1.SYM, L2.PIC (absent, stored padded) and L3.SYM.
struct LinkedFilesCase {
    const char* label;
    // This is both the name stored in the slide and the name under which the bytes are written to
    // drive A, so the slide's own file is present in each case.
    const char* slideName;
    Bytes bytes;
    std::vector<std::string> expected;
};

ChartSpec LinkingChart(const char* tag, std::uint16_t chartType)
{
    ChartSpec layout;
    layout.tag = tag;
    layout.title = "Sales by region";
    layout.chartType = chartType;
    // The empty second entry must be passed over without a line and without ending the list, since
    // L3.SYM after it is still expected. The padded L2.PIC must be printed closed up.
    layout.linkedFiles = {"L1.SYM", "", PaddedName("L2.PIC"), "L3.SYM"};
    return layout;
}

// The linked files appear in stored order, with the slide that links them after them. The show's
// second slide, L1.SYM, adds no line here because the chart's links have already covered it.
std::vector<std::string> LinkedFilesBeforeTheSlide(const std::string& slideLine)
{
    return {
        "",
        "In A.SHW:",
        "",
        "Verifying L1.SYM         Okay.",
        "Verifying L2.PIC         File not found.",
        "Verifying L3.SYM         Okay.",
        slideLine,
        "",
        "",
        "The following file was not found:",
        "",
        "     L2.PIC",
        "",
    };
}

TEST_F(VerifyModeEndToEnd, LinkedFilesOfATypeFourChartComeBeforeTheChart)
{
    // The first three cases show that links are followed for type 4 under different tags and in
    // both layouts. The fourth keeps the same links but has type 1, so L2.PIC is never looked for
    // and the directory counts as complete. In the last, the unreadable chart prints error 9, yet
    // its own line still says "Okay." because that line tells whether the file exists.
    const std::vector<LinkedFilesCase> cases{
        {"chart", "MAP.CHT", ChartBytes(LinkingChart("Falc", 4)),
         LinkedFilesBeforeTheSlide("Verifying MAP.CHT        Okay.")},
        {"template", "MAP.TPL", ChartBytes(LinkingChart("tplt", 4)),
         LinkedFilesBeforeTheSlide("Verifying MAP.TPL        Okay.")},
        {"older chart layout", "MAP.CHT", OlderLayoutChartBytes(LinkingChart("PCOK", 4)),
         LinkedFilesBeforeTheSlide("Verifying MAP.CHT        Okay.")},
        {"chart of another type links nothing",
         "MAP.CHT",
         ChartBytes(LinkingChart("Falc", 1)),
         {"", "In A.SHW:", "", "Verifying MAP.CHT        Okay.", "Verifying L1.SYM         Okay.", "", "",
          "This directory is complete."}},
        {"file without the chart tag is reported and still present",
         "MAP.CHT",
         BytesOf("plain text, no tag"),
         {"", "In A.SHW:", "", "Error code:              9", "Verifying MAP.CHT        Okay.",
          "Verifying L1.SYM         Okay.", "", "", "This directory is complete."}},
    };
    tree.Write("a/L1.SYM", "symbol");
    tree.Write("a/L3.SYM", "symbol");
    for (const LinkedFilesCase& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // L1.SYM as a second slide tells the two outcomes apart: its line comes before the chart
        // when the links are followed, and after it when they are not.
        WriteShow("a/A.SHW", {testCase.slideName, "L1.SYM"});
        tree.Write(std::string("a/") + testCase.slideName, testCase.bytes);
        EXPECT_EQ(Verify({"A:\\", "/S"}), Expected(testCase.expected));
        // The cases share one tree, so without this the first case's MAP.CHT would still lie there
        // while the template case runs.
        std::filesystem::remove(tree.Path(std::string("a/") + testCase.slideName));
    }
}

TEST_F(VerifyModeEndToEnd, ShowsThatCannotBeLoadedAreListedAsMissing)
{
    ShowSpec wrongTag;
    wrongTag.tag = "WOHS";
    tree.Write("a/BAD.SHW", ShowBytes(wrongTag));
    tree.Dir("a/DIR.SHW");
    WriteShow("a/GOOD.SHW", {"X.CHT"});
    // A read-only show is only read here, so it loads like any other.
    WriteShow("a/RO.SHW", {"X.CHT", "Y.CHT"});
    // The mark is set after the show is written, because a read-only file would normally refuse to
    // be opened for writing.
    MakeReadOnly(tree.Path("a/RO.SHW"));
    ShowSpec cut;
    cut.cutTo = 100;
    tree.Write("a/SHORT.SHW", ShowBytes(cut));
    WriteChart("a/X.CHT", 1);
    WriteChart("a/Y.CHT", 1);

    // Both runs end with this same report. With more than one name the heading takes the plural
    // form and gives the count, and the names stand in the order in which the shows failed.
    const std::vector<std::string> report{
        "", "The following 3 files were not found:", "", "     BAD.SHW", "     DIR.SHW", "     SHORT.SHW", "",
    };
    // The shows come in name order: BAD.SHW gives error 9, DIR.SHW "Can't access file." and
    // SHORT.SHW the last message. A show that fails to load gets no "In ..." heading, so its
    // message stands alone. X.CHT is missing under RO.SHW because GOOD.SHW has already had it
    // checked.
    std::vector<std::string> withSwitch{
        "Error code:              9",
        "Can't access file.",
        "",
        "In GOOD.SHW:",
        "",
        "Verifying X.CHT          Okay.",
        "",
        "",
        "In RO.SHW:",
        "",
        "Verifying Y.CHT          Okay.",
        "",
        "Slide Show not completely transferred.",
    };
    withSwitch.insert(withSwitch.end(), report.begin(), report.end());
    // The load failures are printed without the switch too, while headings and "Okay." lines drop
    // out.
    std::vector<std::string> withoutSwitch{
        "Error code:              9",
        "Can't access file.",
        "Slide Show not completely transferred.",
    };
    withoutSwitch.insert(withoutSwitch.end(), report.begin(), report.end());

    EXPECT_EQ(Verify({"A:\\", "/S"}), Expected(withSwitch));
    EXPECT_EQ(Verify({"A:\\"}), Expected(withoutSwitch));
}

// Nothing was checked, yet the directory is not "without shows": its shows are reported missing.
TEST_F(VerifyModeEndToEnd, DirectoryOfUnloadableShowsIsReportedNotCalledEmpty)
{
    ShowSpec wrongTag;
    // This is the tag the chart cases use, so a tag that is valid for a chart does not let a file
    // pass as a show.
    wrongTag.tag = "Falc";
    tree.Write("a/BAD.SHW", ShowBytes(wrongTag));
    EXPECT_EQ(Verify({"A:\\"}), Expected({
                                    "Error code:              9",
                                    "",
                                    "The following file was not found:",
                                    "",
                                    "     BAD.SHW",
                                    "",
                                }));
}

TEST_F(VerifyModeEndToEnd, DestinationThatCannotBeEntered)
{
    // Path only joins names and creates nothing, so this folder stays absent.
    drives['B'] = tree.Path("gone");  // a drive whose root does not exist is not ready
    WriteChart("a/X.CHT", 1);
    struct Case {
        const char* destination;
        const char* message;
    };
    // On a drive that is not ready, the drive message comes even when a directory is named as
    // well. On a ready drive, a missing parent gives the same message as a missing last directory.
    const Case cases[] = {
        {"A:\\NOSUCH", "Path not found."},
        {"A:\\NOSUCH\\DEEPER", "Path not found."},
        {"B:", "Drive not ready."},
        {"B:\\SHOWS", "Drive not ready."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.destination);
        EXPECT_EQ(Verify({testCase.destination, "/S"}),
                  Expected({testCase.message, "", "There were no slideshows in this directory."}));
    }
}

// The host's current directory is A:\SHOWS, so drive A stands there at start.
TEST_F(VerifyModeEndToEnd, RootAndBareDriveAreDifferentDirectories)
{
    WriteShow("a/ROOT.SHW", {});
    WriteShow("a/SHOWS/INNER.SHW", {});
    // This folder lies inside the one mapped to drive A, which is what gives that drive a current
    // directory other than its root.
    workingDirectory = tree.Path("a/SHOWS");
    // Neither show has slides, so the two outputs differ in the heading alone, and that heading
    // tells which directory was searched.
    const std::string root = Expected({"", "In ROOT.SHW:", "", "", "", "There were no slideshows in this directory."});
    const std::string inner = Expected(
        {"", "In INNER.SHW:", "", "", "", "There were no slideshows in this directory."});
    struct Case {
        std::vector<std::string> arguments;
        // A reference, so the strings root and inner must outlive the table; both are declared
        // before it in the same test.
        const std::string& expected;
    };
    // "A:\" means the root, while "A:" means the directory where the drive stands. With no
    // destination the current directory is searched. A trailing backslash and lower case, in path
    // or switch, make no difference.
    const Case cases[] = {
        {{"A:\\", "/S"}, root},       {{"A:", "/S"}, inner},          {{"/S"}, inner},
        {{"A:\\SHOWS", "/S"}, inner}, {{"A:\\SHOWS\\", "/S"}, inner}, {{"a:\\shows", "/s"}, inner},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.arguments.front());
        EXPECT_EQ(Verify(testCase.arguments), testCase.expected);
    }
}

TEST_F(VerifyModeEndToEnd, PaddedSlideNamesAreCheckedClosedUp)
{
    // SALES.CHT stored both padded and plain is one name once its blanks are closed up.
    WriteShow("a/A.SHW", {PaddedName("SALES.CHT"), PaddedName("LOGO.PIC"), "AB  CD.PIC", "SALES.CHT"});
    WriteChart("a/SALES.CHT", 1);
    // The slide spells this name "AB  CD.PIC", so finding the file proves that blanks inside a
    // name are dropped as well.
    tree.Write("a/ABCD.PIC", "picture");
    // Four slides give three lines, because the plain SALES.CHT matches the padded one already
    // handled. The report, too, prints LOGO.PIC closed up.
    EXPECT_EQ(Verify({"A:\\", "/S"}), Expected({
                                          "",
                                          "In A.SHW:",
                                          "",
                                          "Verifying SALES.CHT      Okay.",
                                          "Verifying LOGO.PIC       File not found.",
                                          "Verifying ABCD.PIC       Okay.",
                                          "",
                                          "",
                                          "The following file was not found:",
                                          "",
                                          "     LOGO.PIC",
                                          "",
                                      }));
}

// Past 90 names the handled list forgets: a name is checked (and listed) each time it comes, and a
// missing one is reported each time but not in the final report, whose count stops at 90.
TEST_F(VerifyModeEndToEnd, FullReportListsStillCheckEveryName)
{
    std::vector<std::string> missingNames;
    for (int i = 1; i <= 90; ++i) {
        char name[16];
        // Two digits keep the names from M01.PIC to M90.PIC at seven characters each, which the
        // fixed run of blanks in the expected lines relies on.
        std::snprintf(name, sizeof name, "M%02d.PIC", i);
        missingNames.emplace_back(name);
    }
    // A.SHW must come first: its 90 missing names fill both the handled list and the missing list
    // before B.SHW is looked at.
    WriteShow("a/A.SHW", missingNames);
    // Each name comes twice so that a forgotten one shows: with room in the list, the second
    // EXTRA.PIC and LOST.PIC would print nothing.
    WriteShow("a/B.SHW", {"EXTRA.PIC", "LOST.PIC", "EXTRA.PIC", "LOST.PIC"});
    tree.Write("a/EXTRA.PIC", "picture");

    std::vector<std::string> expected{"", "In A.SHW:", ""};
    // Seven characters and eight blanks fill the 15-column name field.
    for (const std::string& name : missingNames) expected.push_back("Verifying " + name + "        File not found.");
    // The first two blanks close A.SHW and open B.SHW. The count stays at 90 although LOST.PIC
    // makes 91 different missing names.
    const std::vector<std::string> showB{
        "",
        "",
        "In B.SHW:",
        "",
        "Verifying EXTRA.PIC      Okay.",
        "Verifying LOST.PIC       File not found.",
        "Verifying EXTRA.PIC      Okay.",
        "Verifying LOST.PIC       File not found.",
        "",
        "",
        "The following 90 files were not found:",
        "",
    };
    expected.insert(expected.end(), showB.begin(), showB.end());
    // LOST.PIC is left out here on purpose, since the missing list was full when it failed.
    for (const std::string& name : missingNames) expected.push_back("     " + name);
    expected.emplace_back("");
    EXPECT_EQ(Verify({"A:\\", "/S"}), Expected(expected));
}

}  // namespace
}  // namespace reelpack::testing
