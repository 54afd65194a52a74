// Reading ahead and gathering writes: fewer host calls, and nothing a caller can see changes.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "dos/DosTestSupport.h"
#include "support/ScratchFileSystem.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + i / 256) & 0xFF);
    return bytes;
}

class HandleBuffersTest : public DosTest {
protected:
    std::uint16_t Open(const std::string& name, std::uint8_t mode)
    {
        std::uint16_t handle = 0;
        EXPECT_EQ(DosOpen(dos, PathString(name), mode, handle), DosOk);
        return handle;
    }

    DosStatus Read(std::uint16_t handle, std::size_t count, Bytes& into, std::uint16_t& done)
    {
        std::vector<std::uint8_t> buffer(count + 1, 0xEE);
        TransferBlock block{handle, static_cast<std::uint16_t>(count), buffer.data(), 0};
        const DosStatus status = DosRead(dos, block);
        done = block.done;
        into.insert(into.end(), buffer.begin(), buffer.begin() + block.done);
        EXPECT_EQ(buffer[count], 0xEE) << "a read wrote past the caller's count";
        return status;
    }

    DosStatus Write(std::uint16_t handle, const Bytes& source, std::size_t offset, std::size_t count,
                    std::uint16_t* done = nullptr)
    {
        TransferBlock block{handle, static_cast<std::uint16_t>(count),
                            const_cast<std::uint8_t*>(source.data() + offset), 0};
        const DosStatus status = DosWrite(dos, block);
        if (done != nullptr) *done = block.done;
        return status;
    }
};

// Every read, seek and tell of a reading handle answers as the host file holds it, whether the
// position lies inside what was read ahead or far outside it.
TEST_F(HandleBuffersTest, ReadsSeeksAndTellsAnswerAsTheFileHolds)
{
    const Bytes contents = Pattern(200'000);
    tree.Write("c/big.dat", contents);
    AttachC();
    const std::uint16_t handle = Open("BIG.DAT", DosOpenRead);

    struct Step {
        std::int64_t seekTo;  // -1: no seek before the read
        std::size_t count;
    };
    const Step steps[] = {
        {-1, 4},        {-1, 1024}, {4, 10},     {0, 1},          {65530, 20},  {-1, 60000}, {-1, 65535},
        {199990, 1024}, {-1, 1024}, {100, 4096}, {150000, 65535}, {200000, 10}, {7, 0},      {199999, 5},
    };
    std::uint32_t expected = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("seek " + std::to_string(step.seekTo) + ", read " + std::to_string(step.count));
        if (step.seekTo >= 0) {
            ASSERT_EQ(DosSeek(dos, handle, static_cast<std::uint32_t>(step.seekTo)), DosOk);
            expected = static_cast<std::uint32_t>(step.seekTo);
        }
        std::uint32_t position = 0;
        ASSERT_EQ(DosTell(dos, handle, position), DosOk);
        EXPECT_EQ(position, expected);
        Bytes got;
        std::uint16_t done = 0;
        const DosStatus status = Read(handle, step.count, got, done);
        const std::size_t available = contents.size() - std::min<std::size_t>(expected, contents.size());
        const std::size_t wanted = std::min(step.count, available);
        EXPECT_EQ(done, wanted);
        EXPECT_EQ(status, wanted == step.count ? DosOk : DosErrorShortTransfer);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), contents.begin() + static_cast<std::ptrdiff_t>(expected)));
        expected += static_cast<std::uint32_t>(done);
    }
    EXPECT_EQ(DosClose(dos, handle), DosOk);
}

// A file is read as it stood when it was opened: what another writer appends afterwards is not
// read, so neither a growing file nor one whose reads never end keeps a run reading for ever, and
// a file larger than DOS can hold is a read fault past DOS's largest size.
TEST_F(HandleBuffersTest, ReadsEndAtTheSizeTheFileHadWhenItWasOpened)
{
    tree.Write("c/grow.txt", "first");
    fs::create_symlink("/proc/self/pagemap", tree.Path("c/MAP.SYM"));
    AttachC();
    const std::uint16_t handle = Open("GROW.TXT", DosOpenRead);
    Bytes got;
    std::uint16_t done = 0;
    EXPECT_EQ(Read(handle, 100, got, done), DosErrorShortTransfer);
    EXPECT_EQ(done, 5);
    tree.Write("c/grow.txt", "first+second");
    got.clear();
    EXPECT_EQ(Read(handle, 100, got, done), DosErrorShortTransfer);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(DosClose(dos, handle), DosOk);
    const std::uint16_t again = Open("GROW.TXT", DosOpenRead);
    EXPECT_EQ(Read(again, 100, got, done), DosErrorShortTransfer);
    EXPECT_EQ(std::string(got.begin(), got.end()), "first+second") << "a new open sees the file as it is now";
    EXPECT_EQ(DosClose(dos, again), DosOk);

    // A file of /proc says it is empty and would give bytes for ever.
    const std::uint16_t endless = Open("MAP.SYM", DosOpenRead);
    got.clear();
    EXPECT_EQ(Read(endless, 1024, got, done), DosErrorShortTransfer);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(DosClose(dos, endless), DosOk);
}

TEST_F(HandleBuffersTest, AFileLargerThanDosCanHoldIsAReadFaultPastDossLargestSize)
{
    const fs::path huge = tree.Write("c/HUGE.DAT", "");
    std::error_code error;
    fs::resize_file(huge, 0x1'0000'0010ULL, error);
    if (error) GTEST_SKIP() << "the host cannot make a sparse file of 4 GiB: " << error.message();
    AttachC();
    const std::uint16_t handle = Open("HUGE.DAT", DosOpenRead);
    ASSERT_EQ(DosSeek(dos, handle, 0xFFFF'FFF0u), DosOk);
    Bytes got;
    std::uint16_t done = 0;
    EXPECT_EQ(Read(handle, 100, got, done), DosErrorShortTransfer);
    EXPECT_EQ(done, 15) << "the bytes DOS can reach are read";
    EXPECT_EQ(Read(handle, 100, got, done), DosErrorReadFault);
    EXPECT_EQ(DosClose(dos, handle), DosOk);
    fs::remove(huge);
}

// A copy's run of whole blocks is held back, but the write that ends the run puts everything on
// the disk before it returns; every other operation on the handle does so too.
TEST_F(HandleBuffersTest, HeldWritesAreOnTheDiskWhenTheRunEndsOrTheHandleIsUsedOtherwise)
{
    AttachC();
    const Bytes contents = Pattern(70'000);
    struct Case {
        const char* name;
        std::size_t size;
        const char* then;  // what follows the writes
    };
    const Case cases[] = {
        {"SHORT.DAT", 70'000, "nothing"},      // ends with a short write
        {"EXACT.DAT", 65'536, "empty write"},  // whole blocks, then DOS's write of nothing
        {"BLOCKS.DAT", 8'192, "tell"},        {"SEEK.DAT", 8'192, "seek"},
        {"READ.DAT", 8'192, "read"},          {"TIME.DAT", 8'192, "time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t handle = 0;
        ASSERT_EQ(DosCreate(dos, PathString(c.name), handle), DosOk);
        std::size_t written = 0;
        while (written + 1024 <= c.size) {
            ASSERT_EQ(Write(handle, contents, written, 1024), DosOk);
            written += 1024;
        }
        const std::string then = c.then;
        if (written < c.size) {
            ASSERT_EQ(Write(handle, contents, written, c.size - written), DosOk);
            written = c.size;
        } else if (then == "empty write") {
            ASSERT_EQ(Write(handle, contents, 0, 0), DosOk);
        } else if (then == "tell") {
            std::uint32_t position = 0;
            ASSERT_EQ(DosTell(dos, handle, position), DosOk);
            EXPECT_EQ(position, written);
        } else if (then == "seek") {
            ASSERT_EQ(DosSeek(dos, handle, 100), DosOk);
        } else if (then == "read") {
            Bytes got;
            std::uint16_t done = 0;
            EXPECT_EQ(Read(handle, 10, got, done), DosErrorShortTransfer);
            EXPECT_EQ(done, 0);  // the handle stands at the end of what it wrote
        } else if (then == "time") {
            ASSERT_EQ(DosCopyFileTime(dos, handle, handle), DosOk);
        }
        const Bytes onDisk = ReadFileBytes(FileBeingWritten(tree.Path("c")));
        EXPECT_EQ(onDisk.size(), written);
        EXPECT_TRUE(std::equal(onDisk.begin(), onDisk.end(), contents.begin()));
        EXPECT_EQ(DosClose(dos, handle), DosOk);
    }
}

// Held writes go out before the copy's time is set, so the time stays the source's.
TEST_F(HandleBuffersTest, ACopyKeepsItsSourcesTimeAfterHeldWrites)
{
    const Bytes contents = Pattern(40'000);
    tree.Write("c/source.dat", contents);
    SetModificationTime(tree.Path("c/source.dat"), 764848800123456789LL);
    AttachC();
    const std::uint16_t source = Open("SOURCE.DAT", DosOpenRead);
    std::uint16_t target = 0;
    ASSERT_EQ(DosCreate(dos, PathString("TARGET.DAT"), target), DosOk);
    for (std::size_t offset = 0; offset + 1024 <= contents.size(); offset += 1024) {
        ASSERT_EQ(Write(target, contents, offset, 1024), DosOk);
    }
    ASSERT_EQ(DosCopyFileTime(dos, source, target), DosOk);
    ASSERT_EQ(DosClose(dos, source), DosOk);
    ASSERT_EQ(DosClose(dos, target), DosOk);
    EXPECT_EQ(ModificationTime(tree.Path("c/TARGET.DAT")), 764848800123456789LL);
    EXPECT_EQ(fs::file_size(tree.Path("c/TARGET.DAT")), contents.size() / 1024 * 1024);
}

// A disk with a few MiB free: writes are held while the room lasts, and the one that fills the
// disk still comes back short, with the file holding exactly what the writes reported.
TEST_F(HandleBuffersTest, TheWriteThatFillsTheDiskIsShortEvenAfterHeldWrites)
{
    REELPACK_MOUNT_OR_SKIP(disk, tree.Path("disk"), 5 * 1024);
    tree.Dir("c");
    Attach({{'A', disk->MountPoint()}, {'C', tree.Path("c")}}, tree.Path("c"));
    std::uint16_t handle = 0;
    ASSERT_EQ(DosCreate(dos, PathString("A:\\FILL.DAT"), handle), DosOk);
    const Bytes block = Pattern(1024);
    std::size_t reported = 0;
    DosStatus status = DosOk;
    std::uint16_t done = 0;
    for (int i = 0; i < 8 * 1024 && status == DosOk; ++i) {
        status = Write(handle, block, 0, 1024, &done);
        reported += done;
    }
    EXPECT_EQ(status, DosErrorShortTransfer);
    EXPECT_LT(done, 1024);
    EXPECT_EQ(fs::file_size(FileBeingWritten(disk->MountPoint())), reported);
    // A file whose write fell short is not committed: its close leaves nothing under the name.
    EXPECT_EQ(DosClose(dos, handle), DosOk);
    EXPECT_TRUE(FileBeingWritten(disk->MountPoint()).empty());
    EXPECT_EQ(DosDelete(dos, PathString("A:\\FILL.DAT")), DosErrorFileNotFound);
}

}  // namespace
}  // namespace reelpack::testing
