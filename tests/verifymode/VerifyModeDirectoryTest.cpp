// Verify mode always ends on the drive and directory where it started, whatever became of the
// destination; a destination on another drive stays that drive's current directory. The binary's
// end gives no sign of this, so these runs are in process.

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace reelpack::testing
