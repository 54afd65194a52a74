/*
 * Tests the driver's steps inside the test process: StartUp resets a run, CheckArguments judges
 * the settings, and RunProgram does the whole job. For the last, RunWith attaches a run to drives
 * on a temporary tree and returns the collected output. It also notes the current DOS directory
 * before and after, because the program must end where it started.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/Program.h"
#include "run/Messages.h"
#include "support/RunBinary.h"
#include "support/RunFixture.h"
#include "support/TempTree.h"

namespace reelpack {
namespace {

using testing::BannerLines;
using testing::Lines;
using testing::MakeAttachedRun;
using testing::TempTree;

TEST(StartUpTest, EmptiesTheListsAndResetsTheSettings)
{
    // The qualified name is needed: the test body is a member of a class derived from
    // ::testing::Test, whose own Run() would hide the type.
    reelpack::Run run;
    // Each list gets an entry and each setting a value that StartUp must undo, so a field it
    // forgot would fail below.
    AddNameOnce(run.lists.handledList, "A.CHT");
    AddNameOnce(run.lists.missingList, "B.CHT");
    AddNameOnce(run.lists.otherShowsList, "C.SHW");
    run.settings.pathsValid = false;
    run.settings.switchS = true;
    run.settings.switchU = true;
    run.settings.showName = PathString("OLD.SHW");
    run.dos.pendingCriticalError = 3;

    StartUp(run);

    EXPECT_EQ(run.lists.handledList.count, 0);
    EXPECT_EQ(run.lists.missingList.count, 0);
    EXPECT_EQ(run.lists.otherShowsList.count, 0);
    EXPECT_TRUE(run.settings.pathsValid);
    EXPECT_FALSE(run.settings.switchS);
    EXPECT_FALSE(run.settings.switchU);
    EXPECT_TRUE(run.settings.showName.Empty());
    EXPECT_EQ(run.dos.pendingCriticalError, 0);
}

TEST(CheckArgumentsTest, NeedsADriveInTheDestinationAndAShowName)
{
    struct Case {
        std::string showName;
        std::string destination;
        bool wordTooLong;
        bool valid;
    };
    // The show names already carry their extension, so ".SHW" is an empty name and "/S.SHW" a
    // switch taken for a name, while one letter is enough. A destination needs its drive: "A:"
    // passes, "\SHOWS" does not. In the last row only the long word is wrong, and it is refused
    // for that alone.
    const std::vector<Case> cases{
        {"Q1.SHW", "C:\\", false, true},          {"Q1.SHW", "A:", false, true},
        {"VERIFY.SHW", "C:\\SHOWS", false, true}, {"Q1.SHW", "SHOWS", false, false},
        {"Q1.SHW", "\\SHOWS", false, false},      {"Q1.SHW", "", false, false},
        {"/S.SHW", "C:\\", false, false},         {"/.SHW", "C:\\", false, false},
        {".SHW", "C:\\", false, false},           {"X.SHW", "C:\\", false, true},
        {"A.SHW.SHW", "C:\\", false, true},       {"Q1.SHW", "C:\\", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showName + " " + c.destination + (c.wordTooLong ? " (too long)" : ""));
        RunSettings settings;
        settings.showName = PathString(c.showName);
        settings.destination = PathString(c.destination);
        settings.wordTooLong = c.wordTooLong;
        EXPECT_EQ(CheckArguments(settings), c.valid);
        // The verdict is both returned and kept in the settings, and the two must agree.
        EXPECT_EQ(settings.argumentsValid, c.valid);
    }
}

// The program body in process, on drives mapped onto a temporary tree; only the outcomes that come
// before any mode runs.
class RunProgramTest : public ::testing::Test {
protected:
    RunProgramTest()
    {
        tree.Dir("c/SHOWS/SUB");
        tree.Dir("a/OUT");
    }

    std::string RunWith(const std::vector<std::string>& arguments, std::map<char, std::filesystem::path> drives,
                        const std::string& hostDirectory = "c")
    {
        auto run = MakeAttachedRun(drives, tree.Path(hostDirectory));
        PathString start;
        DosGetCurrentDirectory(run->dos, start);
        startDirectory = start.Str();
        // The check does not stop the helper, which goes on to record the final directory and
        // return the output. An ASSERT could not stand here, as it needs a function that returns
        // nothing.
        EXPECT_EQ(RunProgram(*run, arguments), 0);
        PathString current;
        DosGetCurrentDirectory(run->dos, current);
        finalDirectory = current.Str();
        return run->out.Collected();
    }

    // Returns a new map on each call, so a test can add letters to its own copy.
    std::map<char, std::filesystem::path> Drives() const { return {{'C', tree.Path("c")}, {'A', tree.Path("a")}}; }

    TempTree tree;
    std::string startDirectory;
    std::string finalDirectory;
};

TEST_F(RunProgramTest, EachRefusalFollowsTheBanner)
{
    // The usage text is taken from ShowUsage itself. This test is about which refusal appears and
    // when; the wording is checked on the real binary.
    const std::string usage = [] {
        Output out;
        ShowUsage(out);
        return out.Collected();
    }();
    const std::string samePaths = Lines({"The source and destination paths are the same."});
    const std::string invalidPath = Lines({"An invalid path was specified."});
    struct Case {
        std::vector<std::string> arguments;
        std::string afterBanner;
    };
    // The last row has two faults, a directory that does not exist and no show name. The line
    // about the directory comes first, but the run then ends in the usage text and not in the
    // invalid path message, so the check of the arguments takes precedence.
    const std::vector<Case> cases{
        {{}, usage},
        {{"/S"}, usage},
        {{"VERIFY", "SHOWS"}, usage},
        {{"CREATE", "\\SHOWS"}, usage},
        {{"C:\\"}, usage},
        {{"C:\\", "A:"}, usage},
        {{std::string(81, 'Q')}, usage},
        {{"Q1", "A:\\" + std::string(78, 'D')}, usage},
        {{"Q1", "/S"}, samePaths},
        {{"q1"}, samePaths},
        {{"C:\\SHOWS\\Q1", "C:\\SHOWS\\"}, samePaths},
        {{"SHOWS\\Q1", "C:\\SHOWS"}, samePaths},
        {{"C:\\NOPE\\Q1", "A:"}, Lines({"Could not change to C:\\NOPE"}) + invalidPath},
        {{"Q1", "A:\\NOPE"}, Lines({"Could not change to A:\\NOPE"}) + invalidPath},
        // Set-up lines can come before the usage text.
        {{"C:\\NOPE\\", "A:"}, Lines({"Could not change to C:\\NOPE"}) + usage},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& argument : c.arguments) trace += "[" + argument.substr(0, 20) + "]";
        SCOPED_TRACE(trace);
        EXPECT_EQ(RunWith(c.arguments, Drives()), BannerLines() + c.afterBanner);
        EXPECT_EQ(finalDirectory, "C:\\");
    }
}

TEST_F(RunProgramTest, OneDirectoryUnderTwoNamesIsTheSamePath)
{
    std::filesystem::create_directory_symlink(tree.Path("c/SHOWS"), tree.Path("c/LINK"));
    const std::string samePaths = BannerLines() + Lines({"The source and destination paths are the same."});
    auto drives = Drives();
    drives['D'] = tree.Path("c");
    drives['E'] = tree.Path("c/SHOWS");
    // The second name appears now on the show's side and now on the destination's, through a drive
    // letter or through a link.
    const std::vector<std::vector<std::string>> cases{
        {"D:\\Q1", "C:"},        {"Q1", "D:\\"}, {"E:\\Q1", "C:\\SHOWS"}, {"C:\\LINK\\Q1", "C:\\SHOWS"},
        {"C:\\SHOWS\\Q1", "E:"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        EXPECT_EQ(RunWith(arguments, drives), samePaths);
        EXPECT_EQ(finalDirectory, startDirectory);
    }
}

TEST_F(RunProgramTest, ACopyRunEndsWhereItStarted)
{
    // The show does not exist, so whatever copy mode reports, it copies nothing; the driver must
    // still bring the program back to its starting directory.
    const std::string output = RunWith({"C:\\SHOWS\\SUB\\Q1", "A:\\OUT"}, Drives(), "c/SHOWS");
    // Only the banner is compared. If the output were shorter, substr would return what there is
    // and the comparison would fail in the normal way.
    EXPECT_EQ(output.substr(0, BannerLines().size()), BannerLines());
    EXPECT_EQ(finalDirectory, "C:\\SHOWS");
}

}  // namespace
}  // namespace reelpack
