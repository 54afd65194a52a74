// Copy mode against real faults of the destination disk: a tmpfs that fills up, and one remounted
// read-only. These need root and skip themselves elsewhere.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CopyTree.h"
#include "support/ScratchFileSystem.h"

namespace reelpack::testing {
namespace {

// Drives copy mode into two failures of the destination disk and checks how far the run gets. The
// constructor writes one show with four pictures to the source; each test then mounts a small file
// system over the destination directory before calling Copy, so that the writes hit the fault. The
// two outcomes differ: a full disk ends the run at the file that did not fit, while a
// write-protected disk refuses one file after another to the end of the list.
class CopyFault : public CopyTree {
protected:
    CopyFault()
    {
        WriteShow("Q1.SHW",
                  ShowOf({PaddedName("ONE.PIC"), PaddedName("TWO.PIC"), PaddedName("BIG.PIC"), PaddedName("FOUR.PIC")},
                         "Before"));
        WriteSource("ONE.PIC", PatternBytes(1000, 1));
        WriteSource("TWO.PIC", PatternBytes(1000, 2));
        // At 40000 bytes this is the file that fills the disk, after two small ones that fit.
        // FOUR.PIC follows it with just 100 bytes, so its absence from the target shows that the
        // run stopped rather than that the file was too large.
        WriteSource("BIG.PIC", PatternBytes(40000, 3));
        WriteSource("FOUR.PIC", PatternBytes(100, 4));
    }
};

TEST_F(CopyFault, AFullDiskStopsTheCopyAndRemovesThePartialFile)
{
    // The mount covers the destination directory, so it must come before Copy, and the Target
    // paths below then lead into the mounted file system.
    REELPACK_MOUNT_OR_SKIP(scratch, tree.Path("a/out"), 16);
    // With /U too: a copy that stopped leaves the source show as it was (Copy checks the source).
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S", "/U"}), Expected({
                                                                  "",
                                                                  "Copying ONE.PIC to A:\\OUT\\ONE.PIC",
                                                                  "Copying TWO.PIC to A:\\OUT\\TWO.PIC",
                                                                  "Copying BIG.PIC to A:\\OUT\\BIG.PIC",
                                                                  "Slide Show not completely transferred.",
                                                                  "",
                                                                  "",
                                                                  "Not all files were copied from this slide show :",
                                                                  "",
                                                                  "      Q1.SHW",
                                                                  "",
                                                              }));
    EXPECT_EQ(ReadFileBytes(Target("ONE.PIC")), ReadFileBytes(Source("ONE.PIC")));
    EXPECT_EQ(ReadFileBytes(Target("TWO.PIC")), ReadFileBytes(Source("TWO.PIC")));
    // BIG.PIC was announced and begun, so its absence means the partial file was deleted. The two
    // files below were never begun, as the missing "Copying" lines show.
    EXPECT_FALSE(Exists(Target("BIG.PIC")));
    EXPECT_FALSE(Exists(Target("FOUR.PIC")));
    EXPECT_FALSE(Exists(Target("Q1.SHW")));
}

TEST_F(CopyFault, AWriteProtectedDiskRefusesEachFileAndCopyingGoesOn)
{
    REELPACK_MOUNT_OR_SKIP(scratch, tree.Path("a/out"), 16);
    // A fatal check, because on a disk that stayed writable the copies would succeed and the
    // expectations below would say nothing about write protection.
    ASSERT_TRUE(scratch->RemountReadOnly());
    const std::string refused = "Disk is write protected.";
    // The show itself is tried last and refused like its four slides, which makes five pairs of
    // lines. None of the refusals puts a name in a list of missing files, since the sources were
    // found.
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), Expected({
                                                            "",
                                                            "Copying ONE.PIC to A:\\OUT\\ONE.PIC",
                                                            refused,
                                                            "Copying TWO.PIC to A:\\OUT\\TWO.PIC",
                                                            refused,
                                                            "Copying BIG.PIC to A:\\OUT\\BIG.PIC",
                                                            refused,
                                                            "Copying FOUR.PIC to A:\\OUT\\FOUR.PIC",
                                                            refused,
                                                            "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                            refused,
                                                            "",
                                                            "",
                                                            "Not all files were copied from this slide show :",
                                                            "",
                                                            "      Q1.SHW",
                                                            "",
                                                        }));
    // An empty directory also rules out zero-length files left by a create that succeeded before
    // its write was refused.
    EXPECT_TRUE(std::filesystem::is_empty(tree.Path("a/out")));
}

}  // namespace
}  // namespace reelpack::testing
