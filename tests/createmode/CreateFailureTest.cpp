// End-to-end runs of "REELPACK CREATE" where the destination or the new show is in the way, and on
// real file systems that fill up or refuse writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "createmode/CreateTestSupport.h"
#include "support/ScratchFileSystem.h"

namespace reelpack::testing {
namespace {

std::string Expected(const std::vector<std::string>& lines) { return BannerLines() + Lines(lines); }

// A destination that cannot be entered: its message is the only line, and nothing is written.
TEST(CreateModeFailure, DestinationThatCannotBeEntered)
{
    struct Case {
        std::string destination;
        std::string message;
    };
    const std::vector<Case> cases{
        {"C:\\NOSUCH", "Path not found."}, {"C:\\SHOWS\\A.CHT", "Path not found."},  // a file, not a directory
        {"Q:\\", "Path not found."},                                                 // no such drive
        {"B:\\", "Drive not ready."},                                                // a drive whose root has gone
        {"B:", "Drive not ready."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.destination);
        CreateTree c;
        c.Chart("c/shows/A.CHT", "A chart");
        c.drives['B'] = c.tree.Path("gone");
        const TreeSnapshot before = SnapshotTree(c.tree.Root());
        const BinaryResult result = c.Run({"CREATE", testCase.destination, "/S"});
        EXPECT_EQ(result.out, Expected({testCase.message}));
        EXPECT_EQ(result.exitCode, 0);
        const TreeSnapshot after = SnapshotTree(c.tree.Root());
        EXPECT_EQ(before, after) << DescribeDifferences(before, after);
    }
}

// Something in the way of "NEWSHOW.SHW" that the creation cannot touch is left exactly as it was,
// and no chart is read (the wrong-tag chart would print "Error code: 9").
TEST(CreateModeFailure, ShowThatCannotBeCreatedIsLeftAlone)
{
    struct Case {
        std::string label;
        void (*makeObstacle)(const CreateTree&);
    };
    const std::vector<Case> cases{
        {"read-only file",
         [](const CreateTree& c) { MakeReadOnly(c.tree.Write("c/shows/NEWSHOW.SHW", Bytes(300, 0x5A))); }},
        {"directory", [](const CreateTree& c) { c.tree.Dir("c/shows/NEWSHOW.SHW/INSIDE"); }},
        {"symbolic link",
         [](const CreateTree& c) {
             const auto target = c.tree.Write("elsewhere/KEEP.SHW", Bytes(500, 0x11));
             std::filesystem::create_symlink(target, c.shows / "NEWSHOW.SHW");
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        CreateTree c;
        c.Chart("c/shows/GOOD.CHT", "Good");
        c.tree.Write("c/shows/BAD.CHT", BytesOf("XXXX"));
        testCase.makeObstacle(c);
        const TreeSnapshot before = SnapshotTree(c.tree.Root());
        const BinaryResult result = c.Run({"CREATE", "C:\\SHOWS", "/S"});
        EXPECT_EQ(result.out, Expected({"Can't access file.", "", "Unable to create: C:\\SHOWS\\NEWSHOW.SHW"}));
        const TreeSnapshot after = SnapshotTree(c.tree.Root());
        EXPECT_EQ(before, after) << DescribeDifferences(before, after);
    }
}

// A disk with room for less than the fixed part: the short write is reported, the half-written
// show is removed, and the rest of the disk is untouched.
TEST(CreateModeFailure, FullDiskLeavesNoHalfWrittenShow)
{
    TempTree tree;
    REELPACK_MOUNT_OR_SKIP(floppy, tree.Path("floppy"), 16);
    WriteFileBytes(floppy->MountPoint() / "FILLER.DAT", Bytes(12288, 0x42));
    ChartSpec chart;
    chart.title = "Never read";
    WriteFileBytes(floppy->MountPoint() / "PIE.CHT", ChartBytes(chart));
    const TreeSnapshot before = SnapshotTree(floppy->MountPoint());

    BinaryInvocation invocation;
    invocation.arguments = {"CREATE", "A:", "/S"};
    invocation.workingDirectory = tree.Dir("c");
    invocation.drives = {{'A', floppy->MountPoint()}, {'C', tree.Path("c")}};
    const BinaryResult result = RunReelPack(invocation);

    EXPECT_EQ(result.out,
              Expected({"Slide Show not completely transferred.", "", "Unable to create: A:\\NEWSHOW.SHW"}));
    EXPECT_FALSE(Exists(floppy->MountPoint() / "NEWSHOW.SHW"));
    const TreeSnapshot after = SnapshotTree(floppy->MountPoint());
    EXPECT_EQ(before, after) << DescribeDifferences(before, after);
}

TEST(CreateModeFailure, WriteProtectedDisk)
{
    TempTree tree;
    REELPACK_MOUNT_OR_SKIP(floppy, tree.Path("floppy"), 64);
    ChartSpec chart;
    chart.title = "Never read";
    WriteFileBytes(floppy->MountPoint() / "PIE.CHT", ChartBytes(chart));
    ASSERT_TRUE(floppy->RemountReadOnly());
    const TreeSnapshot before = SnapshotTree(floppy->MountPoint());

    BinaryInvocation invocation;
    invocation.arguments = {"CREATE", "A:\\"};
    invocation.workingDirectory = tree.Dir("c");
    invocation.drives = {{'A', floppy->MountPoint()}, {'C', tree.Path("c")}};
    const BinaryResult result = RunReelPack(invocation);

    EXPECT_EQ(result.out, Expected({"Disk is write protected.", "", "Unable to create: A:\\NEWSHOW.SHW"}));
    const TreeSnapshot after = SnapshotTree(floppy->MountPoint());
    EXPECT_EQ(before, after) << DescribeDifferences(before, after);
}

}  // namespace
}  // namespace reelpack::testing
