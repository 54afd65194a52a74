// Shows kept on a write-protected disk. DOS opens a show for reading and writing without asking
// the disk, so copying a show from a write-protected floppy, or verifying one, works as from any
// disk; only the /U write-back meets the protection, and it fails silently.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RobustTree.h"
#include "support/ScratchFileSystem.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

class WriteProtectedSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch = ScratchFileSystem::Mount(source, 64, &whyNot);
        if (!scratch) {
            GTEST_SKIP() << "needs a real tmpfs: " << whyNot;
        }
        WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("ONE.PIC"), Slide("MAP.CHT", 4, "Old text")}));
        WriteArchiveFile(source / "ONE.PIC", PatternBytes(1000, 1));
        WriteArchiveFile(source / "MAP.CHT", ChartWith("Offices", 4, {"SYM.SYM"}));
        WriteArchiveFile(source / "SYM.SYM", PatternBytes(1500, 2));
        ASSERT_TRUE(scratch->RemountReadOnly());
        before = SnapshotTree(source);
    }
    void TearDown() override
    {
        if (scratch) scratch->Unmount();
    }

    BinaryResult Run(const std::vector<std::string>& arguments)
    {
        BinaryInvocation invocation;
        invocation.arguments = arguments;
        invocation.workingDirectory = driveC;
        invocation.drives = {{'C', driveC}, {'A', tree.Dir("a")}};
        return RunReelPack(invocation);
    }

    TempTree tree;
    fs::path driveC = tree.Dir("c");
    fs::path source = tree.Path("c/SHOWS");
    fs::path out = tree.Dir("a/OUT");
    std::string whyNot;
    std::unique_ptr<ScratchFileSystem> scratch;
    TreeSnapshot before;
};

TEST_F(WriteProtectedSource, CopyWithRefreshCopiesEverythingAndLeavesTheShowAsItWas)
{
    const BinaryResult result = Run({"C:\\SHOWS\\Q1", "A:\\OUT", "/S", "/U"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Printed({"", "Copying ONE.PIC to A:\\OUT\\ONE.PIC", "Copying SYM.SYM to A:\\OUT\\SYM.SYM",
                                   "Copying MAP.CHT to A:\\OUT\\MAP.CHT", "Copying Q1.SHW to A:\\OUT\\Q1.SHW", "", "",
                                   "This slide show was copied:", "", "      Q1.SHW", ""}));
    ExpectUnchanged(before, SnapshotTree(source));
    // The write-back could not happen, so the copy is the show as the disk holds it.
    for (const char* name : {"ONE.PIC", "SYM.SYM", "MAP.CHT", "Q1.SHW"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFileBytes(out / name), ReadFileBytes(source / name));
    }
}

TEST_F(WriteProtectedSource, VerifyFindsTheDirectoryComplete)
{
    const BinaryResult result = Run({"VERIFY", "C:\\SHOWS"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Printed({"", "This directory is complete."}));
    ExpectUnchanged(before, SnapshotTree(source));
}

}  // namespace
}  // namespace reelpack::testing
