/*
 * Runs the command-line parser on whole tails against a temporary tree and checks the settings and
 * screen lines it leaves in the run. StartAt attaches drives C: and A: and picks the starting
 * directory; Parse builds on it and hands the run back after ParseCommandLine. In copy mode the
 * parser also changes directories to resolve the typed paths, so several tests look at where the
 * run stands afterwards. Most cases are table rows, and each row gets a fresh run, so one row's
 * directories cannot reach the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/CommandLine.h"
#include "support/RunFixture.h"
#include "support/TempTree.h"

namespace reelpack {
namespace {

using testing::MakeAttachedRun;
using testing::TempTree;

// Drive C: holds SHOWS\SUB, drive A: holds OUT; the program starts at the root of C:.
class CommandLineTest : public ::testing::Test {
protected:
    CommandLineTest()
    {
        tree.Dir("c/SHOWS/SUB");
        tree.Dir("a/OUT");
    }

    // The returned run works on directories inside tree, so it must not outlive the fixture.
    std::unique_ptr<reelpack::Run> StartAt(const std::string& hostDirectory)
    {
        return MakeAttachedRun({{'C', tree.Path("c")}, {'A', tree.Path("a")}}, tree.Path(hostDirectory));
    }

    std::unique_ptr<reelpack::Run> Parse(const std::string& tail, const std::string& hostDirectory = "c")
    {
        auto run = StartAt(hostDirectory);
        ParseCommandLine(*run, tail);
        return run;
    }

    TempTree tree;
};

struct Expected {
    std::string tail;
    std::string showName;
    std::string destination;
    std::string typedSourceDirectory;
    bool showNameHasPath;
    bool verifyMode;
    bool createMode;
    // Copy mode only (the set-up runs); empty in verify and create mode.
    std::string originalDirectory;
    std::string sourceDirectory;
};

TEST_F(CommandLineTest, FillsTheSettingsFromTheWords)
{
    // The first word splits into directory and show name: A:Q1 gives A: and Q1. Q1.CHT keeps its
    // extension, while Q1.SH gets .SHW added. In Q1 /S A:\OUT the switch gives up the second
    // place, A:\OUT counts as the third word, and the destination falls back to the start, C:\.
    // Copy mode resolves the destination, so A: reads A:\; verify and create mode keep it as
    // typed, in capitals and without a closing backslash, except after a root.
    const std::vector<Expected> cases{
        {"", ".SHW", "C:\\", "", false, false, false, "C:\\", "C:\\"},
        {"Q1 /S", "Q1.SHW", "C:\\", "", false, false, false, "C:\\", "C:\\"},
        {"Q1 /S A:\\OUT", "Q1.SHW", "C:\\", "", false, false, false, "C:\\", "C:\\"},
        {"q1 a:\\out /u", "Q1.SHW", "A:\\OUT", "", false, false, false, "C:\\", "C:\\"},
        {"  Q1    A:\\OUT\\   /S  ", "Q1.SHW", "A:\\OUT", "", false, false, false, "C:\\", "C:\\"},
        {"C:\\SHOWS\\Q1 A:", "Q1.SHW", "A:\\", "C:\\SHOWS", true, false, false, "C:\\", "C:\\SHOWS"},
        {"c:\\shows\\sub\\ a:\\out", ".SHW", "A:\\OUT", "C:\\SHOWS\\SUB", true, false, false, "C:\\", "C:\\SHOWS\\SUB"},
        {"SHOWS\\Q1 A:\\OUT", "Q1.SHW", "A:\\OUT", "SHOWS", true, false, false, "C:\\", "C:\\SHOWS"},
        {"A:Q1", "Q1.SHW", "C:\\", "A:", true, false, false, "C:\\", "A:\\"},
        {"Q1.CHT A:", "Q1.CHT", "A:\\", "", false, false, false, "C:\\", "C:\\"},
        {"Q1.SH A:", "Q1.SH.SHW", "A:\\", "", false, false, false, "C:\\", "C:\\"},
        {"C:\\ A:", ".SHW", "A:\\", "C:\\", true, false, false, "C:\\", "C:\\"},
        {"/S", "/S.SHW", "C:\\", "", false, false, false, "C:\\", "C:\\"},
        // VERIFY and CREATE count only as whole first words.
        {"VERIFY", "VERIFY.SHW", "C:\\", "", false, true, false, "", ""},
        {"verify a:", "VERIFY.SHW", "A:", "", false, true, false, "", ""},
        {"VERIFY SHOWS", "VERIFY.SHW", "SHOWS", "", false, true, false, "", ""},
        {"VERIFY \\SHOWS\\", "VERIFY.SHW", "\\SHOWS", "", false, true, false, "", ""},
        {"CREATE A:\\OUT\\ /S", "CREATE.SHW", "A:\\OUT", "", false, false, true, "", ""},
        {"CREATE C:\\", "CREATE.SHW", "C:\\", "", false, false, true, "", ""},
        {"VERIFY.SHW A:", "VERIFY.SHW", "A:\\", "", false, false, false, "C:\\", "C:\\"},
        {"C:\\VERIFY A:", "VERIFY.SHW", "A:\\", "C:\\", true, false, false, "C:\\", "C:\\"},
        {"VERIFYX A:", "VERIFYX.SHW", "A:\\", "", false, false, false, "C:\\", "C:\\"},
        {"CREATE.SHW A:", "CREATE.SHW", "A:\\", "", false, false, false, "C:\\", "C:\\"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE("tail '" + c.tail + "'");
        auto run = Parse(c.tail);
        const RunSettings& settings = run->settings;
        EXPECT_EQ(settings.showName.View(), c.showName);
        EXPECT_EQ(settings.destination.View(), c.destination);
        EXPECT_EQ(settings.typedSourceDirectory.View(), c.typedSourceDirectory);
        EXPECT_EQ(settings.showNameHasPath, c.showNameHasPath);
        EXPECT_EQ(settings.verifyMode, c.verifyMode);
        EXPECT_EQ(settings.createMode, c.createMode);
        EXPECT_EQ(settings.originalDirectory.View(), c.originalDirectory);
        EXPECT_EQ(settings.sourceDirectory.View(), c.sourceDirectory);
        EXPECT_TRUE(settings.pathsValid);
        EXPECT_FALSE(settings.wordTooLong);
        EXPECT_EQ(run->out.Collected(), "");
    }
}

TEST_F(CommandLineTest, SwitchesAreTheLastCharactersOfTheThirdAndFourthWords)
{
    struct Case {
        std::string tail;
        bool switchS;
        bool switchU;
    };
    // One word gives at most one switch, by its last letter: /SU and /S/U set U alone, and S needs
    // no slash. In Q1 /U X /S the /U moves from second to fourth place and pushes out /S, X in
    // third place sets nothing, and U is the result. In Q1 /S /U nothing is lost, for /U is the
    // third word.
    const std::vector<Case> cases{
        {"Q1 A:", false, false},
        {"Q1 A: /S", true, false},
        {"Q1 A: /s", true, false},
        {"Q1 A: S", true, false},
        {"Q1 A: XS", true, false},
        {"Q1 A: /US", true, false},
        {"Q1 A: /SU", false, true},
        {"Q1 A: /u", false, true},
        {"Q1 A: /S /U", true, true},
        {"Q1 A: /U /S", true, true},
        {"Q1 A: /X", false, false},
        {"Q1 A: /X /S", true, false},
        {"Q1 A: /X /X /S", false, false},  // a fifth word is not looked at
        {"Q1 A: /S/U", false, true},
        // A switch in the second place becomes the fourth word; a real fourth word is lost, a
        // third word stays.
        {"Q1 /S", true, false},
        {"Q1 /S /U", true, true},
        {"Q1 /U X /S", false, true},
        {"Q1 /X /S", true, false},
        {"Q1 /S A:\\OUT", true, false},
        {"VERIFY /S", true, false},
        {"CREATE A: /S", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tail '" + c.tail + "'");
        auto run = Parse(c.tail);
        EXPECT_EQ(run->settings.switchS, c.switchS);
        EXPECT_EQ(run->settings.switchU, c.switchU);
    }
}

TEST_F(CommandLineTest, AnOverlongWordIsNeverCutAndStopsTheSetUp)
{
    // A word holds 80 characters, so this is the shortest length that does not fit.
    const std::string longWord(81, 'D');
    const std::string fullWord(80, 'D');
    struct Case {
        std::string tail;
        bool tooLong;
    };
    const std::vector<Case> cases{
        {longWord, true},
        {"Q1 A:\\" + std::string(78, 'D'), true},  // 81 characters in the second place
        {"Q1 A: " + longWord, true},
        {"Q1 A: /S " + longWord, true},
        {"Q1 " + longWord + " /S", true},
        {"VERIFY " + longWord, true},
        {"CREATE A: " + longWord, true},
        {std::string(77, 'Q'), true},               // no room left for .SHW
        {"C:\\" + std::string(77, 'Q'), true},      // the name part has no room either
        {"Q1 A: /S /U " + longWord, false},         // a fifth word is never held
        {std::string(76, 'Q') + ".SHW A:", false},  // 80 characters with their extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tail of " + std::to_string(c.tail.size()) + " characters: " + c.tail.substr(0, 12));
        auto run = Parse(c.tail);
        EXPECT_EQ(run->settings.wordTooLong, c.tooLong);
        if (c.tooLong) {
            // Nothing was changed to, so nothing was resolved or reported.
            EXPECT_TRUE(run->settings.originalDirectory.Empty());
            EXPECT_EQ(run->out.Collected(), "");
        }
    }
}

TEST_F(CommandLineTest, FullLengthWordsAreHeldWhole)
{
    const std::string showWord = std::string(76, 'Q') + ".SHW";
    // Both long words have exactly 80 characters, 76 + 4 and 79 + 1. The switch is the third
    // word's last letter, so a word cut by one character would end in X and switchS would stay
    // off.
    auto run = Parse(showWord + " A: " + std::string(79, 'X') + "S");
    EXPECT_FALSE(run->settings.wordTooLong);
    EXPECT_EQ(run->settings.showName.View(), showWord);
    EXPECT_TRUE(run->settings.switchS);
}

TEST_F(CommandLineTest, SetUpResolvesRelativePathsAndReturnsToTheStart)
{
    // From C:\SHOWS\SUB the source .. is C:\SHOWS, and the destination ..\.. is C:\. Both count
    // from the start: taken from the source directory, ..\.. would climb above the root.
    auto run = Parse("..\\Q1 ..\\..", "c/SHOWS/SUB");
    const RunSettings& settings = run->settings;
    EXPECT_TRUE(settings.pathsValid);
    EXPECT_EQ(settings.typedSourceDirectory.View(), "..");
    EXPECT_EQ(settings.originalDirectory.View(), "C:\\SHOWS\\SUB");
    EXPECT_EQ(settings.sourceDirectory.View(), "C:\\SHOWS");
    EXPECT_EQ(settings.destination.View(), "C:\\");
    PathString current;
    DosGetCurrentDirectory(run->dos, current);
    EXPECT_EQ(current.View(), "C:\\SHOWS\\SUB");
}

TEST_F(CommandLineTest, SetUpLeavesEveryDriveWhereItWas)
{
    auto run = StartAt("c/SHOWS");
    // DOS remembers a directory for each drive. The first change selects A: and leaves it in OUT,
    // the second goes back to C:. A:Q1 has no backslash after the colon, so its directory is the
    // one A: remembers, A:\OUT and not A:\.
    ASSERT_EQ(DosChangeDirectory(run->dos, PathString("A:\\OUT")), DosOk);
    ASSERT_EQ(DosChangeDirectory(run->dos, PathString("C:\\SHOWS")), DosOk);
    ParseCommandLine(*run, "A:Q1 C:\\");
    EXPECT_EQ(run->settings.sourceDirectory.View(), "A:\\OUT");
    EXPECT_EQ(run->settings.destination.View(), "C:\\");
    PathString current;
    DosGetCurrentDirectory(run->dos, current);
    EXPECT_EQ(current.View(), "C:\\SHOWS");
}

TEST_F(CommandLineTest, EachFailedChangeIsReportedAndTheStepsGoOn)
{
    struct Case {
        std::string tail;
        std::string lines;
        std::string destination;
    };
    // The reports give a relative path as typed, not resolved, as SHOWS\Q1.SHW shows. A failed
    // source does not keep the destination from being tried: the first row still ends with A:\OUT,
    // and the third prints both lines in order.
    const std::vector<Case> cases{
        {"C:\\NOPE\\Q1 A:\\OUT", "Could not change to C:\\NOPE\r\n", "A:\\OUT"},
        // After a failed change the drive stays selected, so the destination read back is that
        // drive's current directory.
        {"Q1 A:\\NOPE\\", "Could not change to A:\\NOPE\r\n", "A:\\"},
        {"C:\\NOPE\\Q1 A:\\NONE", "Could not change to C:\\NOPE\r\nCould not change to A:\\NONE\r\n", "A:\\"},
        {"Q:\\Q1 A:", "Could not change to Q:\\\r\n", "A:\\"},  // a letter with no drive behind it
        {"SHOWS\\Q1.SHW\\Q1", "Could not change to SHOWS\\Q1.SHW\r\n", "C:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tail '" + c.tail + "'");
        auto run = Parse(c.tail);
        // One failure is enough, and a later change that succeeds does not set the flag back.
        EXPECT_FALSE(run->settings.pathsValid);
        EXPECT_EQ(run->out.Collected(), c.lines);
        EXPECT_EQ(run->settings.destination.View(), c.destination);
        // Even where a failed change left another drive selected, the run has to end up back at
        // its start.
        PathString current;
        DosGetCurrentDirectory(run->dos, current);
        EXPECT_EQ(current.View(), "C:\\");
    }
}

}  // namespace
}  // namespace reelpack
