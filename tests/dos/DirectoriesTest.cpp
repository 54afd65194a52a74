// Drives, current directories and changing them.

#include <cstdlib>
#include <filesystem>

#include "dos/DosTestSupport.h"
#include "support/HostCalls.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

class DirectoriesTest : public DosTest {};

TEST_F(DirectoriesTest, ChangeDirectoryFollowsDosRules)
{
    tree.Dir("a/sub/deeper");
    tree.Dir("c/shows/q1");
    tree.Write("c/shows/file.txt", "x");
    Attach({{'A', tree.Path("a")}, {'C', tree.Path("c")}}, tree.Path("c/shows"));
    EXPECT_EQ(CurrentDirectory(), "C:\\SHOWS");

    // Each step runs on from the one before it.
    struct Step {
        std::string path;
        DosStatus status;
        std::string current;
    };
    const Step steps[] = {
        {"A:", 0, "A:\\"},  // selects A at its own current directory
        {"A:SUB", 0, "A:\\SUB"},
        {"C:", 0, "C:\\SHOWS"},
        {"A:", 0, "A:\\SUB"},  // A kept its directory
        {"a:\\", 0, "A:\\"},
        {"A:\\SUB\\DEEPER", 0, "A:\\SUB\\DEEPER"},
        {"A:\\NOSUCH", 3, "A:\\SUB\\DEEPER"},  // fails; A stays selected, its directory kept
        {"C:\\NOSUCH", 3, "C:\\SHOWS"},        // the drive is selected even though the change fails
        {"Q1", 0, "C:\\SHOWS\\Q1"},
        {"..", 0, "C:\\SHOWS"},
        {"..\\..", 3, "C:\\SHOWS"},  // nothing above the root
        {"\\", 0, "C:\\"},
        {"..", 3, "C:\\"},
        {"c:\\shows\\q1", 0, "C:\\SHOWS\\Q1"},
        {"/SHOWS/./Q1/../Q1", 0, "C:\\SHOWS\\Q1"},
        {"\\SHOWS\\", 0, "C:\\SHOWS"},
        {"FILE.TXT", 3, "C:\\SHOWS"},  // a file is no directory
        {"Q*", 3, "C:\\SHOWS"},
        {"", 3, "C:\\SHOWS"},
        {"Q:", 3, "C:\\SHOWS"},  // no drive Q: the current drive stays
        {"Q:\\X", 3, "C:\\SHOWS"},
        {"SHOWS   ", 3, "C:\\SHOWS"},
        {"\\SHOWS   \\Q1", 0, "C:\\SHOWS\\Q1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path);
        EXPECT_EQ(DosChangeDirectory(dos, PathString(step.path)), step.status);
        EXPECT_EQ(CurrentDirectory(), step.current);
        EXPECT_EQ(dos.pendingCriticalError, 0);
    }
}

TEST_F(DirectoriesTest, AFullDirectoryPathIsAtMostSixtySevenCharacters)
{
    // C:\ and seven eight-letter names make 65 characters; a one-letter name more makes 67.
    const std::string seven = "c/dirname1/dirname2/dirname3/dirname4/dirname5/dirname6/dirname7";
    tree.Dir(seven + "/a");
    tree.Dir(seven + "/ab");
    tree.Write(seven + "/a/file.txt", "deep");
    AttachC();
    const std::string dosSeven = "C:\\DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\DIRNAME6\\DIRNAME7";
    ASSERT_EQ(DosChangeDirectory(dos, PathString(dosSeven + "\\A")), DosOk);
    EXPECT_EQ(CurrentDirectory().size(), 67u);
    std::string contents;
    EXPECT_EQ(ReadFile("FILE.TXT", contents), DosOk);
    EXPECT_EQ(DosChangeDirectory(dos, PathString(dosSeven + "\\AB")), DosErrorPathNotFound);
    EXPECT_EQ(DosChangeDirectory(dos, PathString("..\\AB")), DosErrorPathNotFound);
    EXPECT_EQ(CurrentDirectory(), dosSeven + "\\A");
}

TEST_F(DirectoriesTest, ADriveWhoseRootIsGoneIsNotReady)
{
    tree.Dir("c");
    tree.Dir("floppy/sub");
    tree.Write("floppy/file.txt", "x");
    Attach({{'A', tree.Path("floppy")}, {'C', tree.Path("c")}}, tree.Path("c"));
    fs::remove_all(tree.Path("floppy"));

    std::uint16_t handle = 0;
    FindBuffer buffer;
    EXPECT_EQ(DosOpen(dos, PathString("A:FILE.TXT"), DosOpenRead, handle), DosErrorDriveNotReady);
    EXPECT_EQ(DosCreate(dos, PathString("A:\\NEW.TXT"), handle), DosErrorDriveNotReady);
    EXPECT_EQ(DosDelete(dos, PathString("A:FILE.TXT")), DosErrorDriveNotReady);
    EXPECT_EQ(DosFindFirst(dos, PathString("A:*.*"), buffer), DosErrorDriveNotReady);
    EXPECT_EQ(DosChangeDirectory(dos, PathString("A:\\SUB")), DosErrorDriveNotReady);
    EXPECT_EQ(dos.pendingCriticalError, 0);
    EXPECT_FALSE(Exists(tree.Path("floppy")));
    // The bare drive is probed; like DOS, the drive stays selected.
    EXPECT_EQ(DosChangeDirectory(dos, PathString("A:")), DosErrorDriveNotReady);
    EXPECT_EQ(CurrentDirectory(), "A:\\");
    EXPECT_EQ(DosChangeDirectory(dos, PathString("C:")), DosOk);
    EXPECT_EQ(CurrentDirectory(), "C:\\");
}

// A directory the run has reached is held for the run: one that another program moves elsewhere
// is followed where it went, one that is removed is a path that is no longer there, and a drive
// whose root is removed is not ready.
TEST_F(DirectoriesTest, AHeldDirectoryIsFollowedWhereItGoes)
{
    tree.Write("c/shows/q1/file.txt", "first");
    tree.Write("floppy/shows/file.txt", "x");
    Attach({{'A', tree.Path("floppy")}, {'C', tree.Path("c")}}, tree.Path("c"));
    std::string contents;
    ASSERT_EQ(ReadFile("C:\\SHOWS\\Q1\\FILE.TXT", contents), DosOk);
    ASSERT_EQ(contents, "first");

    // Moved away, and another directory made under the same name: the run keeps the one it holds,
    // for reading and for writing.
    fs::rename(tree.Path("c/shows"), tree.Path("c/old"));
    tree.Write("c/shows/q1/file.txt", "second");
    EXPECT_EQ(ReadFile("C:\\SHOWS\\Q1\\FILE.TXT", contents), DosOk);
    EXPECT_EQ(contents, "first");
    EXPECT_EQ(WriteFile("C:\\SHOWS\\Q1\\NEW.TXT", "new"), DosOk);
    EXPECT_EQ(ReadFileBytes(tree.Path("c/old/q1/NEW.TXT")), BytesOf("new"));
    EXPECT_FALSE(Exists(tree.Path("c/shows/q1/NEW.TXT")));

    // Removed: its files are on a path that is not found, and changing to it walks the path
    // afresh, which now leads to the directory made in its place.
    fs::remove_all(tree.Path("c/old/q1"));
    EXPECT_EQ(ReadFile("C:\\SHOWS\\Q1\\FILE.TXT", contents), DosErrorPathNotFound);
    EXPECT_EQ(WriteFile("C:\\SHOWS\\Q1\\NEW.TXT", "new"), DosErrorPathNotFound);
    EXPECT_EQ(DosChangeDirectory(dos, PathString("C:\\OLD\\Q1")), DosErrorPathNotFound);

    // The whole drive taken away after a directory on it was reached: not ready, as DOS says it.
    ASSERT_EQ(ReadFile("A:\\SHOWS\\FILE.TXT", contents), DosOk);
    fs::remove_all(tree.Path("floppy"));
    EXPECT_EQ(ReadFile("A:\\SHOWS\\FILE.TXT", contents), DosErrorDriveNotReady);
    EXPECT_EQ(WriteFile("A:\\SHOWS\\NEW.TXT", "new"), DosErrorDriveNotReady);
    EXPECT_EQ(DosChangeDirectory(dos, PathString("A:")), DosErrorDriveNotReady);
    EXPECT_EQ(dos.pendingCriticalError, 0);
    EXPECT_FALSE(Exists(tree.Path("floppy")));
}

TEST_F(DirectoriesTest, SameDirectorySeesThroughDriveLettersAndLinks)
{
    tree.Dir("c/shows");
    tree.Dir("c/other");
    fs::create_directory_symlink(tree.Path("c/shows"), tree.Path("c/link"));
    Attach({{'A', tree.Path("c/shows")}, {'B', tree.Path("gone")}, {'C', tree.Path("c")}}, tree.Path("c"));
    struct Case {
        std::string first;
        std::string second;
        bool same;
    };
    const Case cases[] = {
        {"A:\\", "C:\\SHOWS", true},        {"C:\\LINK", "c:\\shows", true}, {"C:\\SHOWS", "C:\\OTHER", false},
        {"C:\\SHOWS", "C:\\NOSUCH", false}, {"B:\\", "B:\\", false},         {"Q:\\", "Q:\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " " + c.second);
        EXPECT_EQ(DosSameDirectory(dos, PathString(c.first), PathString(c.second)), c.same);
        EXPECT_EQ(dos.pendingCriticalError, 0);
    }
    EXPECT_EQ(CurrentDirectory(), "C:\\");
}

class AttachTest : public DosTest {};

TEST_F(AttachTest, TheDeepestRootHoldingTheHostDirectoryIsTheCurrentDrive)
{
    tree.Dir("c/shows/q1");
    tree.Dir("other");
    Attach({{'A', tree.Root()}, {'C', tree.Path("c")}, {'D', tree.Path("missing")}}, tree.Path("c/shows/q1"));
    EXPECT_EQ(CurrentDirectory(), "C:\\SHOWS\\Q1");
    ASSERT_EQ(DosChangeDirectory(dos, PathString("A:")), DosOk);
    EXPECT_EQ(CurrentDirectory(), "A:\\");  // every other drive starts at its root

    DosServices other;
    std::string error;
    ASSERT_TRUE(DosAttachHost(other, ConfigFor({{'A', tree.Root()}, {'C', tree.Path("c")}}, tree.Path("other")), error))
        << error;
    PathString path;
    DosGetCurrentDirectory(other, path);
    EXPECT_EQ(path.Str(), "A:\\OTHER");
}

TEST_F(AttachTest, RootsAreComparedAsTheHostResolvesThem)
{
    tree.Dir("real/shows");
    fs::create_directory_symlink(tree.Path("real"), tree.Path("alias"));
    Attach({{'C', tree.Path("alias/")}}, tree.Path("real/shows"));
    EXPECT_EQ(CurrentDirectory(), "C:\\SHOWS");
}

TEST_F(AttachTest, SetUpErrorsAreOneLine)
{
    tree.Dir("c/long directory");
    tree.Dir("c/shows");
    tree.Dir("c/SHOWS");
    tree.Dir("elsewhere");
    const std::string seven = "c/dirname1/dirname2/dirname3/dirname4/dirname5/dirname6/dirname7/dirname8";
    tree.Dir(seven);
    struct Case {
        const char* why;
        std::string current;
    };
    const Case cases[] = {
        {"on no drive", tree.Path("elsewhere").string()},
        {"no 8.3 name", tree.Path("c/long directory").string()},
        {"beyond 67 characters", tree.Path(seven).string()},
        {"another directory wins the case rule", tree.Path("c/shows").string()},
        {"unknown", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DosServices fresh;
        std::string error;
        EXPECT_FALSE(DosAttachHost(fresh, ConfigFor({{'C', tree.Path("c")}}, c.current), error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST_F(AttachTest, TheEnvironmentMapsDrivesAndCDefaultsToTheCurrentDirectory)
{
    const char* variables[] = {"REELPACK_DRIVE_A", "REELPACK_DRIVE_C", "REELPACK_DRIVE_Z"};
    for (const char* name : variables) RemoveFromEnvironment(name);
    PutEnvironment("REELPACK_DRIVE_A", tree.Dir("floppy").string());
    PutEnvironment("REELPACK_DRIVE_Z", "");
    HostConfig config = HostConfig::FromEnvironment();
    EXPECT_EQ(config.driveRoots[0], tree.Path("floppy").string());
    EXPECT_EQ(config.driveRoots[2], fs::current_path().string());
    EXPECT_EQ(config.hostCurrentDirectory, fs::current_path().string());
    EXPECT_FALSE(config.driveRoots[25]);
    EXPECT_FALSE(config.driveRoots[1]);

    PutEnvironment("REELPACK_DRIVE_C", tree.Dir("c").string());
    config = HostConfig::FromEnvironment();
    EXPECT_EQ(config.driveRoots[2], tree.Path("c").string());
    for (const char* name : variables) RemoveFromEnvironment(name);
}

TEST_F(AttachTest, BeforeAttachingNothingIsADrive)
{
    EXPECT_EQ(CurrentDirectory(), "C:\\");
    EXPECT_EQ(DosChangeDirectory(dos, PathString("C:\\")), DosErrorPathNotFound);
    std::uint16_t handle = 0;
    EXPECT_EQ(DosOpen(dos, PathString("X.TXT"), DosOpenRead, handle), DosErrorPathNotFound);
}

}  // namespace
}  // namespace reelpack::testing
