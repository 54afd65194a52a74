// End-to-end runs of "REELPACK CREATE" on trees of charts made by the fixture writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "createmode/CreateTestSupport.h"

namespace reelpack::testing {
namespace {

// Fills a temporary tree with charts, runs the binary's CREATE command on it and checks both the
// printed lines and the NEWSHOW.SHW it leaves behind. The output is compared whole, through
// Expected, so a stray or missing message fails the test. The file is compared with
// EmptyNewShowBytes when no slides are expected; otherwise its slides or their count are checked.
// Without /S a successful run prints a blank line and the "created" line; /S puts a heading and
// one line per slide before them. Messages about unreadable charts appear in either form.
const std::string ShowsPath = "C:\\SHOWS\\NEWSHOW.SHW";

// The banner comes first in the output, so tests list only what follows it.
std::string Expected(const std::vector<std::string>& lines) { return BannerLines() + Lines(lines); }

TEST(CreateMode, EmptyDirectoryGetsAShowWithNoSlides)
{
    CreateTree c;
    // A file that is not a .CHT must not be opened, reported or counted.
    c.tree.Write("c/shows/NOTES.TXT", "not a chart");
    const BinaryResult result = c.Run({"CREATE", "C:\\SHOWS"});
    EXPECT_EQ(result.out, Expected({"", ShowsPath + " created."}));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(c.shows / "NEWSHOW.SHW"), EmptyNewShowBytes());
}

TEST(CreateMode, EmptyDirectoryWithListingPrintsTheHeadingAlone)
{
    CreateTree c;
    const BinaryResult result = c.Run({"CREATE", "C:\\SHOWS", "/S"});
    std::vector<std::string> lines = ListingHeader(ShowsPath);
    lines.insert(lines.end(), {"", ShowsPath + " created."});
    EXPECT_EQ(result.out, Expected(lines));
    // The same bytes as without /S: the listing affects only what is printed.
    EXPECT_EQ(ReadFileBytes(c.shows / "NEWSHOW.SHW"), EmptyNewShowBytes());
}

// Charts written in no particular order, one under a lower-case host name, with type codes above
// 255 (only the low byte is kept), a full 40-character title, an empty title and an eight-character
// base name. Slides come in the order of the search: sorted by DOS name.
TEST(CreateMode, ChartsBecomeSlidesInSearchOrder)
{
    CreateTree c;
    // Exactly fills the 40 characters, which would reveal a title cut one character short to make
    // room for an end mark.
    const std::string fullTitle(40, 'T');
    c.Chart("c/shows/ZETA.CHT", "Last of all", 4, 2);
    // Codes 0x0103 and 0x0207 lose their high byte and become 3 and 7 in the expected slide. The
    // lower-case host name must appear as ALPHA.
    c.Chart("c/shows/alpha.cht", "Sales by region", 0x0103, 0x0207);
    c.Chart("c/shows/EIGHTCHR.CHT", fullTitle, 9, 1);
    c.Chart("c/shows/MID.CHT", "", 2, 0);
    // Neither this show nor the template below may become a slide. MID.TPL shares its base name
    // with MID.CHT, so a search that ignored the extension would bring in a second MID.
    c.tree.Write("c/shows/OTHER.SHW", ShowBytes(ShowSpec{}));
    ChartSpec templateSpec;
    templateSpec.tag = "tplt";
    templateSpec.title = "a template";
    c.tree.Write("c/shows/MID.TPL", ChartBytes(templateSpec));

    const std::vector<ExpectedSlide> slides{
        {"ALPHA   .CHT", 3, 7, "Sales by region"},
        {"EIGHTCHR.CHT", 9, 1, fullTitle},
        {"MID     .CHT", 2, 0, ""},
        {"ZETA    .CHT", 4, 2, "Last of all"},
    };

    struct Case {
        std::string label;
        std::vector<std::string> arguments;
        bool listing;
    };
    const std::vector<Case> cases{
        {"quiet", {"CREATE", "C:\\SHOWS"}, false},
        {"listing", {"CREATE", "C:\\SHOWS", "/S"}, true},
    };
    // Both cases use the same tree, so the second run finds the show made by the first and has to
    // replace it. The slides must come out the same with and without the listing.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        const BinaryResult result = c.Run(testCase.arguments);
        std::vector<std::string> lines;
        if (testCase.listing) {
            lines = ListingHeader(ShowsPath);
            // The listing shows the padded name and the title only; the type codes are checked in
            // the file.
            for (const ExpectedSlide& slide : slides) lines.push_back(ListingLine(slide.paddedName, slide.description));
        }
        lines.insert(lines.end(), {"", ShowsPath + " created."});
        EXPECT_EQ(result.out, Expected(lines));
        ExpectNewShow(ReadFileBytes(c.shows / "NEWSHOW.SHW"), slides);
    }
}

TEST(CreateMode, OlderLayoutChartGetsASlide)
{
    CreateTree c;
    ChartSpec older;
    older.title = "From the old days";
    older.chartType = 5;
    older.chartSubtype = 3;
    // An older-layout chart shares the directory with a current one, so the layout has to be told
    // apart file by file within one run.
    c.tree.Write("c/shows/OLD.CHT", OlderLayoutChartBytes(older, 5000));
    c.Chart("c/shows/NEW.CHT", "Current", 1, 1);

    const BinaryResult result = c.Run({"CREATE", "C:\\SHOWS", "/S"});
    std::vector<std::string> lines = ListingHeader(ShowsPath);
    lines.insert(lines.end(), {ListingLine("NEW     .CHT", "Current"), ListingLine("OLD     .CHT", "From the old days"),
                               "", ShowsPath + " created."});
    EXPECT_EQ(result.out, Expected(lines));
    // Title, type 5 and subtype 3 must all be picked up from the older layout. NEW comes before
    // OLD because of the name order.
    ExpectNewShow(ReadFileBytes(c.shows / "NEWSHOW.SHW"),
                  {{"NEW     .CHT", 1, 1, "Current"}, {"OLD     .CHT", 5, 3, "From the old days"}});
}

// A chart that cannot be read has its message printed where the search meets it and gets no slide;
// the slides that follow close up behind it.
TEST(CreateMode, UnreadableChartsAreReportedAndLeftOut)
{
    CreateTree c;
    c.Chart("c/shows/A.CHT", "First");
    c.tree.Write("c/shows/B.CHT", BytesOf("XXXX and then some bytes"));  // wrong tag
    c.tree.Dir("c/shows/C.CHT");                                         // a directory
    ChartSpec older;
    older.title = "Older";
    older.chartType = 3;
    older.chartSubtype = 2;
    // D and E are built from one spec, so only the cut decides that D gets a slide and E a
    // message.
    c.tree.Write("c/shows/D.CHT", OlderLayoutChartBytes(older));
    c.tree.Write("c/shows/E.CHT", OlderLayoutChartBytes(older, 1000));                         // older layout cut short
    c.tree.Write("c/shows/F.CHT", RecordStreamBytes("Falc", {TitleRecord("no end")}, false));  // stream runs out
    // Two bytes cannot hold the four-character tag. That counts as a wrong tag (9), not as a chart
    // that ran out while being read.
    c.tree.Write("c/shows/G.CHT", BytesOf("Fa"));                                              // shorter than a tag
    c.Chart("c/shows/H.CHT", "", 6, 0);

    const BinaryResult result = c.Run({"CREATE", "C:\\SHOWS", "/S"});
    std::vector<std::string> lines = ListingHeader(ShowsPath);
    // Eight names give eight lines in name order, slide lines and messages mixed: A, D and H are
    // listed, while B, C, E, F and G each leave a message in their place.
    lines.insert(lines.end(), {
                                  ListingLine("A       .CHT", "First"),
                                  ErrorCodeLine(9),
                                  ErrorCodeLine(16),
                                  ListingLine("D       .CHT", "Older"),
                                  "Slide Show not completely transferred.",
                                  "Slide Show not completely transferred.",
                                  ErrorCodeLine(9),
                                  ListingLine("H       .CHT", ""),
                                  "",
                                  ShowsPath + " created.",
                              });
    EXPECT_EQ(result.out, Expected(lines));
    ExpectNewShow(ReadFileBytes(c.shows / "NEWSHOW.SHW"),
                  {{"A       .CHT", 1, 0, "First"}, {"D       .CHT", 3, 2, "Older"}, {"H       .CHT", 6, 0, ""}});
}

// Up to 90 charts all fit. One more is found by the search but never read: the 91st here has a
// wrong tag, whose "Error code: 9" would show if it were opened.
TEST(CreateMode, NinetyChartsFitAndTheNinetyFirstDoesNot)
{
    for (const int chartCount : {90, 91}) {
        SCOPED_TRACE(std::to_string(chartCount) + " charts");
        CreateTree c;
        std::vector<ExpectedSlide> slides;
        for (int i = 1; i <= 90; ++i) {
            // The leading zero makes name order match number order; without it C10 would sort
            // before C2 and the expected slides would be in the wrong sequence.
            const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
            c.Chart("c/shows/C" + number + ".CHT", "Chart " + number, static_cast<std::uint16_t>(i), 1);
            // Three characters of name and five blanks make up the eight before the dot. The
            // numbers up to 90 fit in one byte, so each type code is kept whole and marks its
            // slide.
            slides.push_back({"C" + number + "     .CHT", static_cast<std::uint8_t>(i), 1, "Chart " + number});
        }
        // C91 sorts last, so the 90 places are taken by the time the search meets it.
        if (chartCount == 91) c.tree.Write("c/shows/C91.CHT", BytesOf("XXXX not a chart at all"));

        const BinaryResult quiet = c.Run({"CREATE", "C:\\SHOWS"});
        std::vector<std::string> tail;
        // The warning does not stop the run: the show is still saved with its 90 slides and
        // announced as created.
        if (chartCount == 91) tail = {"", "Can't fit all of the chart files into the slide show."};
        tail.insert(tail.end(), {"", ShowsPath + " created."});
        EXPECT_EQ(quiet.out, Expected(tail));
        ExpectNewShow(ReadFileBytes(c.shows / "NEWSHOW.SHW"), slides);

        const BinaryResult listed = c.Run({"CREATE", "C:\\SHOWS", "/S"});
        std::vector<std::string> lines = ListingHeader(ShowsPath);
        for (const ExpectedSlide& slide : slides) lines.push_back(ListingLine(slide.paddedName, slide.description));
        // The same closing lines serve both runs. With the listing they follow the 90 slide lines,
        // with nothing printed for C91 itself.
        lines.insert(lines.end(), tail.begin(), tail.end());
        EXPECT_EQ(listed.out, Expected(lines));
    }
}

// Unreadable charts take no place among the 90.
TEST(CreateMode, UnreadableChartsDoNotCountTowardsTheLimit)
{
    CreateTree c;
    // The two unreadable entries sort before the B names and are met first. If they used up
    // places, two of the 90 charts would be left over and the warning about charts that do not fit
    // would appear.
    c.tree.Write("c/shows/A00.CHT", BytesOf("XXXX"));
    c.tree.Dir("c/shows/A01.CHT");
    for (int i = 1; i <= 90; ++i) c.Chart("c/shows/B" + std::to_string(i) + ".CHT", "b");
    const BinaryResult result = c.Run({"CREATE", "C:\\SHOWS"});
    EXPECT_EQ(result.out, Expected({ErrorCodeLine(9), ErrorCodeLine(16), "", ShowsPath + " created."}));
    // The word at offset 4 of the show holds its slide count.
    EXPECT_EQ(WordAt(ReadFileBytes(c.shows / "NEWSHOW.SHW"), 4), 90);
}

TEST(CreateMode, ExistingWritableShowIsReplaced)
{
    CreateTree c;
    // The repeated filler byte makes any remains of the old file easy to tell from what a new show
    // holds.
    c.tree.Write("c/shows/NEWSHOW.SHW", Bytes(10000, 0xAB));
    c.Chart("c/shows/ONLY.CHT", "The one", 2, 1);
    const BinaryResult result = c.Run({"CREATE", "C:\\SHOWS"});
    EXPECT_EQ(result.out, Expected({"", ShowsPath + " created."}));
    ExpectNewShow(ReadFileBytes(c.shows / "NEWSHOW.SHW"), {{"ONLY    .CHT", 2, 1, "The one"}});
}

// Every way of naming the destination ends in the same directory, named as DOS reports it.
TEST(CreateMode, DestinationFormsAreNamedAsDosReportsThem)
{
    struct Case {
        std::string label;
        // The paths are functions because the tree is made anew for each case, after this table is
        // built. The lambdas capture nothing, which is what lets them convert to plain function
        // pointers.
        std::filesystem::path (*workingDirectory)(const CreateTree&);
        std::vector<std::string> arguments;
        std::string showPath;
        std::filesystem::path (*showFile)(const CreateTree&);
    };
    const auto root = [](const CreateTree& c) { return c.driveC; };
    const auto shows = [](const CreateTree& c) { return c.shows; };
    const auto floppy = [](const CreateTree& c) { return c.tree.Path("a"); };
    // "C:SHOWS" has no backslash after the colon and so starts from the current directory of C,
    // here the root. "C:.." starts from C:\SHOWS\SUB, which its lambda creates when called, and
    // ends in C:\SHOWS.
    const std::vector<Case> cases{
        {"full path", root, {"CREATE", "C:\\SHOWS"}, ShowsPath, shows},
        {"lower case, trailing backslash", root, {"create", "c:\\shows\\"}, ShowsPath, shows},
        {"two trailing backslashes", root, {"CREATE", "C:\\SHOWS\\\\"}, ShowsPath, shows},
        {"no destination: the current directory", shows, {"CREATE"}, ShowsPath, shows},
        {"drive and relative directory", root, {"CREATE", "C:SHOWS"}, ShowsPath, shows},
        {"parent directory",
         [](const CreateTree& c) { return c.tree.Dir("c/shows/sub"); },
         {"CREATE", "C:.."},
         ShowsPath,
         shows},
        {"drive root with backslash", root, {"CREATE", "A:\\"}, "A:\\NEWSHOW.SHW", floppy},
        {"bare drive at its root", root, {"CREATE", "A:"}, "A:\\NEWSHOW.SHW", floppy},
        {"root of the current drive", shows, {"CREATE", "C:\\"}, "C:\\NEWSHOW.SHW", root},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        // With a fresh tree a show left by an earlier case cannot pass for the result of this one.
        CreateTree c;
        c.tree.Dir("a");
        c.drives['A'] = c.tree.Path("a");
        const BinaryResult result = c.RunIn(testCase.workingDirectory(c), testCase.arguments);
        EXPECT_EQ(result.out, Expected({"", testCase.showPath + " created."}));
        // Reading the file at its host path proves where it was written; the printed name could be
        // right while the file went elsewhere.
        EXPECT_EQ(ReadFileBytes(testCase.showFile(c) / "NEWSHOW.SHW"), EmptyNewShowBytes());
    }
}

TEST(CreateMode, ListingAtADriveRootNamesTheShowWithOneBackslash)
{
    CreateTree c;
    c.tree.Dir("a");
    c.drives['A'] = c.tree.Path("a");
    c.Chart("a/PIE.CHT", "Pie");
    const BinaryResult result = c.Run({"CREATE", "A:\\", "/S"});
    // A root already ends in a backslash, unlike C:\SHOWS, so joining the file name must not add
    // another. The heading and the "created" line both show the path and both have to get this
    // right.
    std::vector<std::string> lines = ListingHeader("A:\\NEWSHOW.SHW");
    lines.insert(lines.end(), {ListingLine("PIE     .CHT", "Pie"), "", "A:\\NEWSHOW.SHW created."});
    EXPECT_EQ(result.out, Expected(lines));
}

}  // namespace
}  // namespace reelpack::testing
