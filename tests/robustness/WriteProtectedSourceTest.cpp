// Shows kept on a write-protected disk. A show is always opened for update, so one on a
// write-protected disk cannot be loaded, even only to be copied or verified: the user is told the
// disk is protected, and nothing on it changes.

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

// An update (/U) needs the show writable, so on a write-protected disk it cannot even begin.
TEST_F(WriteProtectedSource, AnUpdateReportsTheProtectedDiskAndCopiesNothing)
{
    const BinaryResult result = Run({"C:\\SHOWS\\Q1", "A:\\OUT", "/S", "/U"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Printed({"Disk is write protected.", "", "Couldn't open Q1.SHW", ""}));
    ExpectUnchanged(before, SnapshotTree(source));
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// A show that is only read opens for reading only: an archive on read-only media is copied whole.
TEST_F(WriteProtectedSource, APlainCopyTakesEverything)
{
    const BinaryResult result = Run({"C:\\SHOWS\\Q1", "A:\\OUT"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Printed({"", "", "This slide show was copied:", "", "      Q1.SHW", ""}));
    ExpectUnchanged(before, SnapshotTree(source));
    for (const char* name : {"Q1.SHW", "ONE.PIC", "MAP.CHT", "SYM.SYM"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFileBytes(out / name), ReadFileBytes(source / name));
    }
}

TEST_F(WriteProtectedSource, VerifyChecksTheShowsThere)
{
    const BinaryResult result = Run({"VERIFY", "C:\\SHOWS"});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Printed({"", "This directory is complete."}));
    ExpectUnchanged(before, SnapshotTree(source));
}

}  // namespace
}  // namespace reelpack::testing
