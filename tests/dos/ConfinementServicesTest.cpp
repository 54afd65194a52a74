// The services that write never leave the drive's root: through a link to a directory outside it
// they refuse with 5 and leave the outside as it was, while reading and searching still follow the
// link. A link that ends beneath the root is followed for writing too.

#include <filesystem>
#include <string>

#include "dos/DosTestSupport.h"
#include "support/HostDrives.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

class ConfinementServicesTest : public DosTest {
protected:
    void SetUp() override
    {
        tree.Write("outside/OLD.TXT", "outside");
        tree.Write("c/SUB/OLD.TXT", "inside");
        fs::create_symlink("../outside", tree.Path("c/OUT"));
        fs::create_symlink(tree.Path("outside"), tree.Path("c/ABS"));
        fs::create_symlink("SUB", tree.Path("c/IN"));
        AttachC();
    }
};

TEST_F(ConfinementServicesTest, ALinkLeadingOutsideRefusesEveryWriteWithFive)
{
    for (const std::string directory : {"C:\\OUT", "C:\\ABS"}) {
        SCOPED_TRACE(directory);
        std::uint16_t handle = 0;
        EXPECT_EQ(DosCreate(dos, PathString(directory + "\\NEW.TXT"), handle), DosErrorAccessDenied);
        EXPECT_EQ(DosCreate(dos, PathString(directory + "\\OLD.TXT"), handle), DosErrorAccessDenied);
        EXPECT_EQ(DosOpen(dos, PathString(directory + "\\OLD.TXT"), DosOpenReadWrite, handle), DosErrorAccessDenied);
        EXPECT_EQ(DosDelete(dos, PathString(directory + "\\OLD.TXT")), DosErrorAccessDenied);
        // Reading and searching follow the link as before.
        std::string contents;
        EXPECT_EQ(ReadFile(directory + "\\OLD.TXT", contents), DosOk);
        EXPECT_EQ(contents, "outside");
        EXPECT_EQ(FindAll(directory + "\\*.TXT"), std::vector<std::string>{"OLD.TXT"});
    }
    EXPECT_EQ(ReadFileBytes(tree.Path("outside/OLD.TXT")), BytesOf("outside"));
    EXPECT_FALSE(Exists(tree.Path("outside/NEW.TXT")));
    EXPECT_TRUE(FileBeingWritten(tree.Path("outside")).empty());
}

TEST_F(ConfinementServicesTest, ALinkEndingBeneathTheRootIsFollowed)
{
    EXPECT_EQ(WriteFile("C:\\IN\\NEW.TXT", "new"), DosOk);
    EXPECT_EQ(ReadFileBytes(tree.Path("c/SUB/NEW.TXT")), BytesOf("new"));
    EXPECT_EQ(DosDelete(dos, PathString("C:\\IN\\OLD.TXT")), DosOk);
    EXPECT_FALSE(Exists(tree.Path("c/SUB/OLD.TXT")));
}

// A root is resolved once, when the run starts: a drive root path swapped for a link later leads
// the run's writes nowhere new, also after another drive, missing at start, has come.
TEST(ConfinementRootsTest, ARootIsResolvedOnceWhenTheRunStarts)
{
    TempTree tree;
    const fs::path driveC = tree.Dir("c");
    const fs::path outside = tree.Dir("outside");
    DosServices dos;
    std::string error;
    ASSERT_TRUE(DosAttachHost(dos, HostConfigFor({{'C', driveC}, {'B', tree.Path("b")}}, driveC), error)) << error;
    DosInstallCriticalErrorHandler(dos);

    fs::rename(driveC, tree.Path("c.moved"));
    fs::create_symlink(outside, driveC);
    tree.Dir("b");
    std::uint16_t handle = 0;
    ASSERT_EQ(DosCreate(dos, PathString("B:\\FIRST.TXT"), handle), DosOk);
    EXPECT_EQ(DosClose(dos, handle), DosOk);

    const DosStatus created = DosCreate(dos, PathString("C:\\NEW.TXT"), handle);
    if (created == DosOk) {
        EXPECT_EQ(DosClose(dos, handle), DosOk);
    }
    EXPECT_TRUE(fs::is_empty(outside)) << "a write left the root the run started with";
}

}  // namespace
}  // namespace reelpack::testing
