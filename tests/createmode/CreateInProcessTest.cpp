// Create mode run inside the test process, for what the binary's output cannot show: where the run
// stands afterwards, and a save that fails after the show was created.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "createmode/CreateMode.h"
#include "createmode/CreateSteps.h"
#include "createmode/CreateTestSupport.h"
#include "support/RunFixture.h"

namespace reelpack::testing {
namespace {

// The run starts in C:\WORK and creates on another drive; on every path that entered the
// destination it ends where it started.
TEST(CreateModeInProcess, ReturnsToTheStartingDirectory)
{
    struct Case {
        std::string label;
        bool showInTheWay;
        std::string output;
    };
    const std::vector<Case> cases{
        {"created", false, Lines({"", "A:\\OUT\\NEWSHOW.SHW created."})},
        {"unable to create", true, Lines({"Can't access file.", "", "Unable to create: A:\\OUT\\NEWSHOW.SHW"})},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        TempTree tree;
        tree.Dir("a/out");
        if (testCase.showInTheWay) MakeReadOnly(tree.Write("a/out/NEWSHOW.SHW", "old"));
        auto run = MakeAttachedRun({{'A', tree.Path("a")}, {'C', tree.Path("c")}}, tree.Dir("c/work"));
        run->settings.createMode = true;
        run->settings.destination = PathString("A:\\OUT");

        RunCreateMode(*run);

        EXPECT_EQ(run->out.Collected(), testCase.output);
        PathString current;
        DosGetCurrentDirectory(run->dos, current);
        EXPECT_EQ(current.Str(), "C:\\WORK");
        // The drive that was entered keeps the directory it was moved to, as on DOS.
        ASSERT_EQ(DosChangeDirectory(run->dos, PathString("A:")), DosOk);
        DosGetCurrentDirectory(run->dos, current);
        EXPECT_EQ(current.Str(), "A:\\OUT");
    }
}

// A save that fails once the slides are in: the failure is reported and the partly written show
// is removed rather than left behind as if it were complete. The file is closed behind the mode's
// back, the one way to make a write fail after a successful creation on a healthy disk.
TEST(CreateModeInProcess, FailedSaveRemovesTheShow)
{
    TempTree tree;
    ChartSpec chart;
    chart.title = "Pie";
    tree.Write("c/shows/PIE.CHT", ChartBytes(chart));
    auto run = MakeAttachedRun({{'C', tree.Path("c")}}, tree.Path("c"));
    run->settings.destination = PathString("C:\\SHOWS");

    CreateState state;
    PrepareCreate(*run, state);
    ASSERT_TRUE(EnterCreateDirectory(*run, state));
    ASSERT_TRUE(CreateNewShow(*run, state));
    AddAllCharts(*run, state);
    EXPECT_EQ(WordAt(Bytes(run->files.showImage.bytes.begin(), run->files.showImage.bytes.end()), 4), 1);
    // The close behind the mode's back commits the show so far under its name.
    ASSERT_EQ(DosClose(run->dos, state.newShowBlock.transfer.handle), DosOk);
    ASSERT_TRUE(Exists(tree.Path("c/shows/NEWSHOW.SHW")));

    EXPECT_FALSE(FinishNewShow(*run, state));
    EXPECT_EQ(run->out.Collected(), Lines({ErrorCodeLine(6)}));
    EXPECT_FALSE(Exists(tree.Path("c/shows/NEWSHOW.SHW")));
    EXPECT_TRUE(Exists(tree.Path("c/shows/PIE.CHT")));
}

// The close of the new show is what puts it under its name; when it cannot (another program has
// put a directory there meanwhile), the show is not announced as created.
TEST(CreateModeInProcess, AShowWhoseCloseFailsIsNotCreated)
{
    TempTree tree;
    tree.Dir("c/shows");
    auto run = MakeAttachedRun({{'C', tree.Path("c")}}, tree.Path("c"));
    run->settings.destination = PathString("C:\\SHOWS");
    run->dos.beforeService = [&](std::string_view service, std::string_view) {
        if (service == "DosClose") std::filesystem::create_directory(tree.Path("c/shows/NEWSHOW.SHW"));
    };

    RunCreateMode(*run);

    EXPECT_EQ(run->out.Collected(), Lines({"Can't access file.", "", "Unable to create: C:\\SHOWS\\NEWSHOW.SHW"}));
    EXPECT_EQ(run->outcome, ModeOutcome::notCreated);
    EXPECT_TRUE(std::filesystem::is_directory(tree.Path("c/shows/NEWSHOW.SHW")));
}

}  // namespace
}  // namespace reelpack::testing
