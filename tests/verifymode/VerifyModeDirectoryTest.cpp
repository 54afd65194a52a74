// Verify mode always ends on the drive and directory where it started, whatever became of the
// destination; a destination on another drive stays that drive's current directory. The binary's
// end gives no sign of this, so these runs are in process.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "VerifyTree.h"
#include "support/RunFixture.h"
#include "verifymode/VerifyMode.h"

namespace reelpack::testing {
namespace {

std::string CurrentDirectory(Run& run)
{
    PathString path;
    DosGetCurrentDirectory(run.dos, path);
    return path.Str();
}

TEST(VerifyModeDirectory, ReturnsToTheStartingDirectoryOnEveryPath)
{
    struct Case {
        const char* destination;
        const char* output;
        const char* driveADirectoryAfter;
    };
    const Case cases[] = {
        {"A:\\SHOWS", "\r\nThis directory is complete.\r\n", "A:\\SHOWS"},
        {"A:\\NOSUCH", "Path not found.\r\n\r\nThere were no slideshows in this directory.\r\n", "A:\\"},
        {"B:", "Drive not ready.\r\n\r\nThere were no slideshows in this directory.\r\n", "A:\\"},
        {"C:\\OTHER", "\r\nThere were no slideshows in this directory.\r\n", "A:\\"},
        {"C:\\", "\r\nThere were no slideshows in this directory.\r\n", "A:\\"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.destination);
        TempTree tree;
        tree.Dir("c/START");
        tree.Dir("c/OTHER");
        ShowSpec show;
        show.slides = {Slide("LOGO.PIC")};
        tree.Write("a/SHOWS/A.SHW", ShowBytes(show));
        tree.Write("a/SHOWS/LOGO.PIC", "picture");

        auto run = MakeAttachedRun({{'A', tree.Path("a")}, {'B', tree.Path("gone")}, {'C', tree.Path("c")}},
                                   tree.Path("c/START"));
        run->settings.verifyMode = true;
        run->settings.destination = PathString(testCase.destination);
        RunVerifyMode(*run);

        EXPECT_EQ(run->out.Collected(), testCase.output);
        EXPECT_EQ(CurrentDirectory(*run), "C:\\START");
        ASSERT_EQ(DosChangeDirectory(run->dos, PathString("A:")), DosOk);
        EXPECT_EQ(CurrentDirectory(*run), testCase.driveADirectoryAfter);
    }
}

// A chart that many shows name is read once for the run, yet every slide that names it gets the
// same lines: its linked files checked, or its failure reported again.
TEST(VerifyModeReadings, EachChartIsReadOnceWhateverNamesIt)
{
    TempTree tree;
    ChartSpec map;
    map.title = "Map";
    map.chartType = 4;
    map.linkedFiles = {"SYM.SYM"};
    tree.Write("a/SHOWS/MAP.CHT", ChartBytes(map));
    tree.Write("a/SHOWS/SYM.SYM", "symbol");
    tree.Write("a/SHOWS/BAD.CHT", "no chart at all");
    for (const char* name : {"a/SHOWS/A.SHW", "a/SHOWS/B.SHW"}) {
        ShowSpec show;
        show.slides = {Slide("MAP.CHT"), Slide("BAD.CHT"), Slide("MAP.CHT")};
        tree.Write(name, ShowBytes(show));
    }
    auto run = MakeAttachedRun({{'A', tree.Path("a")}}, tree.Path("a"));
    std::map<std::string, int> opened;
    run->dos.beforeService = [&](std::string_view service, std::string_view path) {
        if (service == "DosOpen") ++opened[std::string(path)];
    };
    run->settings.verifyMode = true;
    run->settings.switchS = true;
    run->settings.destination = PathString("A:\\SHOWS");
    RunVerifyMode(*run);

    EXPECT_EQ(opened["MAP.CHT"], 1);
    EXPECT_EQ(opened["BAD.CHT"], 1);
    // Names already verified print nothing again, so each show's second MAP.CHT adds no line.
    const std::string wrongKind = "Error code:              9\r\n";
    EXPECT_EQ(run->out.Collected(),
              "\r\nIn A.SHW:\r\n\r\nVerifying SYM.SYM        Okay.\r\nVerifying MAP.CHT        Okay.\r\n" + wrongKind +
                  "Verifying BAD.CHT        Okay.\r\n\r\n\r\nIn B.SHW:\r\n\r\n" + wrongKind +
                  "\r\n\r\nThis directory is complete.\r\n");
}

}  // namespace
}  // namespace reelpack::testing
