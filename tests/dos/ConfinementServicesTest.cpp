// The services that write never leave the drive's root: through a link to a directory outside it
// they refuse with 5 and leave the outside as it was, while reading and searching still follow the
// link. A link that ends beneath the root is followed for writing too.

#include <filesystem>
#include <string>

#include "dos/DosTestSupport.h"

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

}  // namespace
}  // namespace reelpack::testing
