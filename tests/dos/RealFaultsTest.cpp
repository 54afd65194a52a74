// Real faults on real file systems: a write-protected disk and a full one (needs root).

#include <filesystem>

#include "dos/DosState.h"
#include "dos/DosTestSupport.h"
#include "dos/posix/PosixDisk.h"
#include "support/ScratchFileSystem.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

class RealFaultsTest : public DosTest {
protected:
    std::size_t OpenHandles() const { return OpenHandleCount(*dos.state); }
};

TEST_F(RealFaultsTest, AWriteProtectedDiskGivesNineteenAndLeavesNoHandleOpen)
{
    REELPACK_MOUNT_OR_SKIP(floppy, tree.Path("floppy"), 64);
    tree.Write("floppy/keep.txt", "keep");
    tree.Dir("c");
    Attach({{'A', floppy->MountPoint()}, {'C', tree.Path("c")}}, tree.Path("c"));
    std::uint16_t reader = 0;
    ASSERT_EQ(DosOpen(dos, PathString("A:\\KEEP.TXT"), DosOpenRead, reader), DosOk);
    ASSERT_TRUE(floppy->RemountReadOnly());

    std::uint16_t handle = 0;
    EXPECT_EQ(DosCreate(dos, PathString("A:\\NEW.TXT"), handle), DosErrorWriteProtected);
    EXPECT_EQ(DosCreate(dos, PathString("A:\\KEEP.TXT"), handle), DosErrorWriteProtected);
    // An open for update meets the protection at once (WriteProtectedOpenTest).
    EXPECT_EQ(DosOpen(dos, PathString("A:\\KEEP.TXT"), DosOpenReadWrite, handle), DosErrorWriteProtected);
    EXPECT_EQ(DosDelete(dos, PathString("A:\\KEEP.TXT")), DosErrorWriteProtected);
    EXPECT_EQ(dos.pendingCriticalError, 0);
    EXPECT_EQ(OpenHandles(), 1u);  // only the reader
    // Setting a file's time answers DOS's number straight away, without the handler's mark.
    EXPECT_EQ(DosCopyFileTime(dos, reader, reader), DosErrorWriteProtected);
    EXPECT_EQ(dos.pendingCriticalError, 0);

    EXPECT_EQ(ReadWhole(reader), "keep");  // reading still works
    EXPECT_EQ(DosClose(dos, reader), DosOk);
    EXPECT_FALSE(Exists(floppy->MountPoint() / "NEW.TXT"));
    EXPECT_EQ(ReadFileBytes(floppy->MountPoint() / "keep.txt"), BytesOf("keep"));
}

// Linux refuses to remount a file system read-only while a file on it is open for writing, so
// the disk is write-protected under an open handle by a read-only bind mount over it instead.
TEST_F(RealFaultsTest, WritingThroughAnOpenHandleToAWriteProtectedDiskGivesNineteen)
{
    REELPACK_MOUNT_OR_SKIP(floppy, tree.Path("floppy"), 64);
    tree.Dir("c");
    Attach({{'A', floppy->MountPoint()}, {'C', tree.Path("c")}}, tree.Path("c"));
    std::uint16_t handle = 0;
    ASSERT_EQ(DosCreate(dos, PathString("A:\\OUT.TXT"), handle), DosOk);
    if (!floppy->RemountReadOnly()) {
        EXPECT_EQ(DosClose(dos, handle), DosOk);
        GTEST_SKIP() << "the host does not write-protect a file system with a file open for writing";
    }
    std::uint8_t bytes[16] = {};
    TransferBlock block{handle, sizeof bytes, bytes, 0};
    EXPECT_EQ(DosWrite(dos, block), DosErrorWriteProtected);
    EXPECT_EQ(block.done, 0);
    EXPECT_EQ(dos.pendingCriticalError, 0);
    IgnoreStatus(DosClose(dos, handle));
}

TEST_F(RealFaultsTest, AFullDiskGivesAShortWrite)
{
    REELPACK_MOUNT_OR_SKIP(floppy, tree.Path("floppy"), 16);
    tree.Dir("c");
    Attach({{'A', floppy->MountPoint()}, {'C', tree.Path("c")}}, tree.Path("c"));
    std::uint16_t handle = 0;
    ASSERT_EQ(DosCreate(dos, PathString("A:\\BIG.DAT"), handle), DosOk);
    std::uint8_t block1024[1024];
    std::fill(std::begin(block1024), std::end(block1024), std::uint8_t{'b'});
    DosStatus status = DosOk;
    std::size_t written = 0;
    TransferBlock block{handle, 1024, block1024, 0};
    for (int i = 0; i < 64 && status == DosOk; ++i) {
        status = DosWrite(dos, block);
        written += block.done;
    }
    EXPECT_EQ(status, DosErrorShortTransfer);
    EXPECT_LT(block.done, 1024);
    EXPECT_LT(written, 64u * 1024u);
    EXPECT_EQ(DosWrite(dos, block), DosErrorShortTransfer);
    EXPECT_EQ(block.done, 0);
    EXPECT_EQ(dos.pendingCriticalError, 0);
    EXPECT_EQ(fs::file_size(FileBeingWritten(floppy->MountPoint())), written);
    // The short write abandons the file: the close leaves nothing under the name.
    EXPECT_EQ(DosClose(dos, handle), DosOk);
    EXPECT_TRUE(FileBeingWritten(floppy->MountPoint()).empty());
    EXPECT_EQ(DosDelete(dos, PathString("A:\\BIG.DAT")), DosErrorFileNotFound);
}

// A file opened for writing is written through a copy of it where the disk has room for both;
// where it has not, it is written where it stands, as DOS wrote it, and the write fits.
TEST_F(RealFaultsTest, AnUpdateWithoutRoomForACopyIsWrittenInPlace)
{
    REELPACK_MOUNT_OR_SKIP(floppy, tree.Path("floppy"), 64);
    const Bytes old(40 * 1024, 'o');
    WriteFileBytes(floppy->MountPoint() / "SHOW.SHW", old);
    tree.Dir("c");
    Attach({{'A', floppy->MountPoint()}, {'C', tree.Path("c")}}, tree.Path("c"));
    std::uint16_t handle = 0;
    ASSERT_EQ(DosOpen(dos, PathString("A:\\SHOW.SHW"), DosOpenReadWrite, handle), DosOk);
    std::uint8_t fresh[16];
    std::fill(std::begin(fresh), std::end(fresh), std::uint8_t{'n'});
    TransferBlock block{handle, sizeof fresh, fresh, 0};
    EXPECT_EQ(DosWrite(dos, block), DosOk);
    EXPECT_EQ(block.done, sizeof fresh);
    EXPECT_EQ(DosClose(dos, handle), DosOk);
    Bytes expected = old;
    std::fill(expected.begin(), expected.begin() + sizeof fresh, std::uint8_t{'n'});
    EXPECT_EQ(ReadFileBytes(floppy->MountPoint() / "SHOW.SHW"), expected);
}

}  // namespace
}  // namespace reelpack::testing
