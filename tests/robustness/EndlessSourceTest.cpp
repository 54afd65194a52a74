// A linked file whose reads never end: a symbolic link in the show's directory to
// /proc/self/pagemap, which says it is empty and yet answers every read. A read ends at the size
// the file had when it was opened, so the run copies what that size holds (nothing) and ends as
// usual, instead of copying for ever.
//
// Disabled until reads stop at the size a file had when it was opened.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "SafetyTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

TEST(EndlessSource, AReadEndsAtTheSizeTheFileHadWhenOpened)
{
    SafetyDrives drives;
    const fs::path endless = "/proc/self/pagemap";
    struct stat info {};
    if (stat(endless.c_str(), &info) != 0 || info.st_size != 0) GTEST_SKIP() << "no empty-sized " << endless;
    const fs::path out = drives.tree.Dir("a/OUT");
    WriteArchiveFile(drives.source / "Q1.SHW", ShowWith({Slide("ONE.PIC"), Slide("MAP.CHT", 4)}));
    WriteArchiveFile(drives.source / "ONE.PIC", PatternBytes(1000, 1));
    WriteArchiveFile(drives.source / "MAP.CHT", ChartWith("Offices", 4, {"MAP.SYM"}));
    fs::create_symlink(endless, drives.source / "MAP.SYM");

    BinaryInvocation invocation = InvocationOn(drives.driveC, drives.driveA, {"C:\\SHOWS\\Q1", "A:\\OUT", "/S"});
    // A run that reads for ever fills the disk meanwhile: it is stopped soon.
    invocation.timeoutSeconds = 10;
    const BinaryResult result = RunReelPack(invocation);
    ASSERT_FALSE(result.timedOut) << "the endless file was read for ever";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Printed(Join({"", CopyingLine("ONE.PIC"), CopyingLine("MAP.SYM"), CopyingLine("MAP.CHT"),
                                        CopyingLine("Q1.SHW"), "", ""},
                                       CopyClosingLines(true))));
    ASSERT_TRUE(Exists(out / "MAP.SYM"));
    EXPECT_EQ(fs::file_size(out / "MAP.SYM"), 0u) << "more was read than the file held when it was opened";
    EXPECT_EQ(TemporaryFilesUnder(drives.tree.Root()), std::vector<std::string>{});
}

}  // namespace
}  // namespace reelpack::testing
