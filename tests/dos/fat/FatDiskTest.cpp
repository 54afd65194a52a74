// The FAT image as a DOS disk: the DOS services over drives mapped onto images made by mkfs.fat and
// filled by mtools, and what they write judged by mtools and fsck.fat.

#include <cstdlib>
#include <ctime>

#include "dos/DosTestSupport.h"
#include "dos/fat/EntryTimes.h"
#include "dos/fat/FatImages.h"
#include "dos/fat/posix/ImageFile.h"

namespace reelpack::testing::fatimages {
namespace {

// The time word packs hours, minutes and two-second units as 5, 6 and 5 bits: 0x6DAF is 13, 45 and
// 15, and 15 units are 30 seconds. The date word packs years since 1980, month and day as 7, 4 and
// 5 bits: 0x5221 is 41, 1 and 1.
constexpr fat::DosTimestamp someTime{0x6DAF, 0x5221};  // 2021-01-01 13:45:30

// Tests on this fixture run in phases that must not overlap: the tools prepare an image,
// AttachImages gives it to the DOS services, the test works through them, and Detach lets go
// before fsck.fat or mtools judge the file. Tools run on an attached image could see a state the
// run has not finished writing.
class FatDiskTest : public DosTest {
protected:
    // The macro stands in SetUp so that it acts before a test body asks the tools for an image.
    void SetUp() override { REELPACK_NEED_FAT_TOOLS(); }

    // Drives on images (and C: on a host directory, where the run stands), with the partitions given.
    void AttachImages(const std::map<char, fs::path>& drives, const std::map<char, int>& partitions = {})
    {
        // The map is copied because C: is added to it. As emplace leaves an existing key alone, a
        // test that maps C: itself would keep its own mapping.
        std::map<char, fs::path> all = drives;
        all.emplace('C', tree.Dir("c"));
        HostConfig config = ConfigFor(all, tree.Dir("c"));
        // Partitions are indexed by drive letter counted from A, so {'E', 3} sets element 4.
        // Letters not named here keep the default of the config.
        for (const auto& [letter, partition] : partitions)
            config.drivePartitions[static_cast<std::size_t>(letter - 'A')] = partition;
        std::string error;
        // An ASSERT in a helper leaves the helper and not the test, so after a failed attach the
        // test body still goes on, with the failure recorded.
        ASSERT_TRUE(DosAttachHost(dos, config, error)) << error;
    }
    // Lets go of every image, as the end of a run does, so that the tools see what it left.
    void Detach()
    {
        // Open handles would refer to drives that the next line resets, so a test must close its
        // files first. If one is still open, the function returns here and the drives stay
        // attached.
        ASSERT_EQ(OpenHandleCount(*dos.state), 0u);
        // Assigning a fresh DriveState drops what the old one held, the lock on the image
        // included: AnImageTheRunHoldsIsLockedAgainstASecondRun opens the image again right after
        // this.
        for (DriveState& drive : dos.state->drives) drive = DriveState{};
    }
    void ExpectClean(const TestImage& image)
    {
        // The check's output goes into the failure message, since an exit code alone would not
        // tell what fsck.fat found.
        const ToolRun check = image.Check(tree);
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }
    // Sets an entry's time and date words with the engine, so that a search must report exactly them.
    static void StampEntry(const TestImage& image, std::string_view name, fat::DosTimestamp stamp)
    {
        // The mount is local, so the image is let go on return. Tests call this after mtools has
        // made the entry and before AttachImages.
        MountedImage mounted = MountFile(image.file);
        ASSERT_TRUE(mounted.volume);
        ASSERT_EQ(mounted.volume->SetTime(EntryNamed(*mounted.volume, mounted.volume->Root(), name), stamp), DosOk);
    }
    // Creates or replaces the file and leaves it open, so that the caller can set its time or
    // write a second file before the close. When a write fails after the create, the handle is
    // still the caller's to close.
    DosStatus WriteBytes(const std::string& name, const Bytes& bytes, std::uint16_t& handle)
    {
        if (const DosStatus status = DosCreate(dos, PathString(name), handle); status != DosOk) return status;
        // TransferBlock serves reads as well as writes and so takes a pointer to mutable bytes,
        // which the const parameter cannot give.
        Bytes copy = bytes;
        // Blocks of 1024 bytes keep the length within the 16-bit count: 102403 bytes go out as 100
        // full blocks and one of 3. Empty input makes no write at all and leaves a file of length
        // 0.
        for (std::size_t at = 0; at < copy.size(); at += 1024) {
            TransferBlock block{handle, static_cast<std::uint16_t>(std::min<std::size_t>(1024, copy.size() - at)),
                                copy.data() + at, 0};
            if (const DosStatus status = DosWrite(dos, block); status != DosOk) return status;
        }
        return DosOk;
    }
    // Reports the first thing that went wrong: a create or write error wins over the result of the
    // close, which is still made so that no handle stays open for Detach to trip over.
    DosStatus WriteWhole(const std::string& name, const Bytes& bytes)
    {
        // Zero stands for "nothing to close": if the create fails and leaves it untouched,
        // DosClose is not called.
        std::uint16_t handle = 0;
        const DosStatus status = WriteBytes(name, bytes, handle);
        const DosStatus closed = handle != 0 ? DosClose(dos, handle) : DosOk;
        return status != DosOk ? status : closed;
    }
    // Takes the attribute from a search, so it works for directories and hidden files too. A
    // missing entry is recorded as a failure and the test goes on with the buffer's initial
    // contents.
    std::uint8_t AttributeOf(const std::string& name)
    {
        FindBuffer buffer;
        EXPECT_EQ(DosFindFirst(dos, PathString(name), buffer), DosOk) << name;
        return buffer.Attribute();
    }
};

using Names = std::vector<std::string>;

// A suite of its own for the tests that must hold on every kind of image; the tests on FatDiskTest
// itself choose the kind they need and run once.
class FatDiskOnEveryImage : public FatDiskTest, public ::testing::WithParamInterface<ImageKind> {};

TEST_P(FatDiskOnEveryImage, SearchesGiveTheDirectoryOwnOrderAndEveryEntryAsItStands)
{
    const TestImage image = MakeImage(tree, GetParam());
    // The names are put in unsorted order, so a search that sorted its results would fail below.
    // Each file holds its own name as contents.
    for (const char* name : {"ZETA.CHT", "ALPHA.CHT", "A Long Name.cht", "HIDDEN.CHT", "SYSTEM.CHT", "LOCKED.CHT"})
        image.Put(tree, name, BytesOf(name));
    image.MakeDirectory("SUB");
    // 70000 bytes are more than 16 bits can count, so both words of the size field matter when it
    // is read below.
    image.Put(tree, "SUB/INNER.TXT", Pattern(70000, 1));
    image.SetAttributes("HIDDEN.CHT", "+h");
    image.SetAttributes("SYSTEM.CHT", "+s");
    image.SetAttributes("LOCKED.CHT", "+r");
    // The label becomes an entry in the root directory, which a search has to pass over even when
    // its exact name is asked for.
    ASSERT_EQ(RunTool({"mlabel", "-i", image.MtoolsImage(), "::SHOWS"}).exitCode, 0);
    StampEntry(image, "ZETA.CHT", someTime);
    AttachImages({{'A', image.file}});

    // Hidden and system files match the 16h search; the label never does; a long name is seen by
    // its 8.3 alias; nothing is sorted.
    EXPECT_EQ(FindAll("A:\\*.*"),
              (Names{"ZETA.CHT", "ALPHA.CHT", "ALONGN~1.CHT", "HIDDEN.CHT", "SYSTEM.CHT", "LOCKED.CHT", "SUB"}));
    EXPECT_EQ(FindAll("A:\\*.CHT"),
              (Names{"ZETA.CHT", "ALPHA.CHT", "ALONGN~1.CHT", "HIDDEN.CHT", "SYSTEM.CHT", "LOCKED.CHT"}));
    EXPECT_EQ(FindAll("A:\\SHOWS"), Names{});
    // A subdirectory has real entries for itself and its parent, and they are reported first; the
    // root has none.
    EXPECT_EQ(FindAll("A:\\SUB\\*.*"), (Names{".", "..", "INNER.TXT"}));
    // Lower-case paths find upper-case entries, and the name comes back as the entry holds it.
    EXPECT_EQ(FindAll("A:\\sub\\inner.txt"), Names{"INNER.TXT"});

    // Files copied in by mtools carry the archive bit, so the attributes set above are expected in
    // addition to it. Directories carry the directory bit alone.
    const struct {
        const char* name;
        std::uint8_t attributes;
    } attributes[] = {
        {"A:\\ZETA.CHT", DosAttributeArchive},
        {"A:\\HIDDEN.CHT", DosAttributeArchive | DosAttributeHidden},
        {"A:\\SYSTEM.CHT", DosAttributeArchive | DosAttributeSystem},
        {"A:\\LOCKED.CHT", DosAttributeArchive | DosAttributeReadOnly},
        {"A:\\SUB", DosAttributeDirectory},
        {"A:\\SUB\\..", DosAttributeDirectory},
    };
    for (const auto& expected : attributes) EXPECT_EQ(AttributeOf(expected.name), expected.attributes) << expected.name;

    FindBuffer buffer;
    ASSERT_EQ(DosFindFirst(dos, PathString("A:\\ZETA.CHT"), buffer), DosOk);
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::timeOffset), someTime.time);
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::dateOffset), someTime.date);
    ASSERT_EQ(DosFindFirst(dos, PathString("A:\\SUB\\INNER.TXT"), buffer), DosOk);
    // The size is put together from its low and high words: 4464 + 1 * 65536 = 70000. Reading the
    // low word alone would give 4464.
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::sizeOffset) | (u16At(buffer.bytes, FindBuffer::sizeOffset + 2) << 16),
              70000);
    std::string contents;
    // Reading the file back whole follows its cluster chain well past the first cluster, with a
    // pattern that shows a misplaced block.
    ASSERT_EQ(ReadFile("A:\\SUB\\INNER.TXT", contents), DosOk);
    EXPECT_EQ(BytesOf(contents), Pattern(70000, 1));
}

TEST_P(FatDiskOnEveryImage, FilesWrittenAreWholeAndWhatTheToolsReadBack)
{
    const TestImage image = MakeImage(tree, GetParam());
    image.MakeDirectory("SUB");
    image.Put(tree, "Replaced Long Name.shw", Pattern(5000, 1));
    image.Put(tree, "GONE.CHT", Pattern(3000, 2));
    // Hidden is set so that the test can tell a replacement that keeps the old entry's attributes
    // from one that starts afresh.
    image.SetAttributes("REPLAC~1.SHW", "+h");
    const fs::path source = tree.Write("c/source.pic", Pattern(3000, 3));
    // An odd second with a few nanoseconds cannot be held by an entry, which counts in steps of
    // two seconds, so the copied time has to be reduced on its way to the image.
    SetModificationTime(source, (static_cast<std::int64_t>(1'700'000'001) * 1'000'000'000) + 5);
    AttachImages({{'A', image.file}});

    // The 3 bytes over a round size make the last write, and the last cluster, a partial one.
    const Bytes created = Pattern(100 * 1024 + 3, 4);
    ASSERT_EQ(WriteWhole("A:\\SUB\\NEW.DAT", created), DosOk);
    // The new contents are shorter than the 5000 bytes they replace, so a length or tail left from
    // the old file would show when mtools reads it back.
    ASSERT_EQ(WriteWhole("A:\\REPLAC~1.SHW", Pattern(700, 5)), DosOk);
    // This create and the later one of COPY.PIC decide the order expected below. A long-name entry
    // holds 13 characters, so the 22 of "Replaced Long Name.shw" took two slots between SUB and
    // the alias. The replacement freed them: EMPTY.DAT takes the first, COPY.PIC the second, and
    // REPLAC~1.SHW stays behind them.
    ASSERT_EQ(WriteWhole("A:\\EMPTY.DAT", {}), DosOk);
    ASSERT_EQ(DosDelete(dos, PathString("A:\\GONE.CHT")), DosOk);
    // A copy takes its source's time, as the entry can hold it.
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    ASSERT_EQ(DosOpen(dos, PathString("C:\\SOURCE.PIC"), DosOpenRead, from), DosOk);
    ASSERT_EQ(WriteBytes("A:\\COPY.PIC", Pattern(3000, 3), to), DosOk);
    // The time is set while the written file is still open, so the close that follows must not put
    // the current time over it.
    ASSERT_EQ(DosCopyFileTime(dos, from, to), DosOk);
    ASSERT_EQ(DosClose(dos, from), DosOk);
    ASSERT_EQ(DosClose(dos, to), DosOk);

    EXPECT_EQ(AttributeOf("A:\\REPLAC~1.SHW"), DosAttributeHidden | DosAttributeArchive);
    EXPECT_EQ(AttributeOf("A:\\SUB\\NEW.DAT"), DosAttributeArchive);
    FindBuffer buffer;
    ASSERT_EQ(DosFindFirst(dos, PathString("A:\\COPY.PIC"), buffer), DosOk);
    // The expected words come from StampOf, whose result follows the local zone, so the test does
    // not depend on the zone of the machine.
    const fat::DosTimestamp stamp = fat::StampOf({1'700'000'001, 5});
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::timeOffset), stamp.time);
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::dateOffset), stamp.date);
    // New entries take the first free slots: those of the long name that the replaced file lost.
    EXPECT_EQ(FindAll("A:\\*.*"), (Names{"SUB", "EMPTY.DAT", "COPY.PIC", "REPLAC~1.SHW"}));
    Detach();

    ExpectClean(image);
    EXPECT_EQ(image.Get(tree, "SUB/NEW.DAT"), created);
    EXPECT_EQ(image.Get(tree, "REPLAC~1.SHW"), Pattern(700, 5));
    EXPECT_EQ(image.Get(tree, "EMPTY.DAT"), Bytes{});
    EXPECT_EQ(image.Get(tree, "COPY.PIC"), Pattern(3000, 3));
    EXPECT_FALSE(image.Has("GONE.CHT"));
    // The replaced file lost its long name with it.
    const std::string listing = image.Listing();
    // The alias alone would pass the checks above. Long-name entries left behind would show in the
    // listing, which is why it is searched for a part of the old name.
    EXPECT_EQ(listing.find("Long Name"), std::string::npos) << listing;
}

INSTANTIATE_TEST_SUITE_P(Images, FatDiskOnEveryImage, ::testing::ValuesIn(AllImageKinds()), KindName);

TEST_F(FatDiskTest, EntriesAndTheDiskRefuseWhatDosRefuses)
{
    // Two images with the same contents are used, one of them read-only on the host, so that each
    // case can be tried on both and differ by the protection alone.
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    image.MakeDirectory("SUB");
    image.Put(tree, "LOCKED.SHW", BytesOf("locked"));
    image.Put(tree, "PLAIN.SHW", BytesOf("plain"));
    image.SetAttributes("LOCKED.SHW", "+r");
    const TestImage protectedImage = MakeImage(tree, ImageKind::Floppy12, "protected.img");
    protectedImage.MakeDirectory("SUB");
    protectedImage.Put(tree, "LOCKED.SHW", BytesOf("locked"));
    protectedImage.Put(tree, "PLAIN.SHW", BytesOf("plain"));
    protectedImage.SetAttributes("LOCKED.SHW", "+r");
    ::chmod(protectedImage.file.c_str(), 0444);
    // Kept to prove at the end that the refused operations changed no byte of the protected image,
    // not even a time.
    const Bytes protectedBefore = ReadFileBytes(protectedImage.file);
    AttachImages({{'A', image.file}, {'P', protectedImage.file}});

    enum class Operation { OpenRead, OpenWrite, Create, Delete };
    // The rows share one image and run in order. On the writable one, creating PLAIN.SHW empties
    // it and creating NEW.SHW leaves it in place, so a new row must allow for what the rows before
    // it did.
    const struct {
        Operation operation;
        const char* name;
        DosStatus onWritable;
        DosStatus onProtected;
    } cases[] = {
        {Operation::OpenRead, "PLAIN.SHW", DosOk, DosOk},
        {Operation::OpenRead, "LOCKED.SHW", DosOk, DosOk},
        {Operation::OpenRead, "SUB", DosErrorAccessDenied, DosErrorAccessDenied},
        {Operation::OpenRead, "NONE.SHW", DosErrorFileNotFound, DosErrorFileNotFound},
        {Operation::OpenRead, "NOSUCH\\X.SHW", DosErrorPathNotFound, DosErrorPathNotFound},
        {Operation::OpenWrite, "PLAIN.SHW", DosOk, DosErrorWriteProtected},
        // What an entry refuses is told before what the disk refuses.
        {Operation::OpenWrite, "LOCKED.SHW", DosErrorAccessDenied, DosErrorAccessDenied},
        {Operation::OpenWrite, "SUB", DosErrorAccessDenied, DosErrorAccessDenied},
        {Operation::Create, "NEW.SHW", DosOk, DosErrorWriteProtected},
        {Operation::Create, "PLAIN.SHW", DosOk, DosErrorWriteProtected},
        {Operation::Create, "LOCKED.SHW", DosErrorAccessDenied, DosErrorAccessDenied},
        {Operation::Create, "SUB", DosErrorAccessDenied, DosErrorAccessDenied},
        {Operation::Delete, "LOCKED.SHW", DosErrorAccessDenied, DosErrorAccessDenied},
        {Operation::Delete, "SUB", DosErrorAccessDenied, DosErrorAccessDenied},
        {Operation::Delete, "NONE.SHW", DosErrorFileNotFound, DosErrorFileNotFound},
    };
    // Runs one operation and leaves no handle open, whatever its result, so that the cases do not
    // disturb one another and Detach finds none.
    const auto attempt = [&](Operation operation, const std::string& path) {
        std::uint16_t handle = 0;
        DosStatus status = DosOk;
        switch (operation) {
        case Operation::OpenRead: status = DosOpen(dos, PathString(path), DosOpenRead, handle); break;
        case Operation::OpenWrite: status = DosOpen(dos, PathString(path), DosOpenReadWrite, handle); break;
        case Operation::Create: status = DosCreate(dos, PathString(path), handle); break;
        // A delete gives no handle, so it returns before the close below.
        case Operation::Delete: return DosDelete(dos, PathString(path));
        }
        if (status == DosOk) {
            EXPECT_EQ(DosClose(dos, handle), DosOk);
        }
        return status;
    };
    // The path is built from the drive and the row's name, which may itself hold a directory, as
    // in P:\NOSUCH\X.SHW.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attempt(c.operation, std::string("P:\\") + c.name), c.onProtected);
    }
    // Deleting PLAIN.SHW stands outside the table because the rows need the file; on A: it goes
    // after the loop has finished with it.
    EXPECT_EQ(attempt(Operation::Delete, "P:\\PLAIN.SHW"), DosErrorWriteProtected);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(attempt(c.operation, std::string("A:\\") + c.name), c.onWritable);
    }
    EXPECT_EQ(attempt(Operation::Delete, "A:\\PLAIN.SHW"), DosOk);
    Detach();
    EXPECT_EQ(ReadFileBytes(protectedImage.file), protectedBefore);
    ExpectClean(image);
    EXPECT_EQ(image.Get(tree, "LOCKED.SHW"), BytesOf("locked"));
    // NEW.SHW was created and closed without a write, so it exists with no contents.
    EXPECT_EQ(image.Get(tree, "NEW.SHW"), Bytes{});
    EXPECT_FALSE(image.Has("PLAIN.SHW"));
}

TEST_F(FatDiskTest, AWriteBackStartsFromTheWholeOldFileAndAnOpenWithoutWritesChangesNothing)
{
    const TestImage image = MakeImage(tree, ImageKind::Disk16);
    // 10000 bytes, of which the test rewrites the first 8192: the last 1808 must come through from
    // the old file.
    const Bytes old = Pattern(10000, 6);
    image.Put(tree, "QUARTER.SHW", old);
    image.Put(tree, "BUDGET.SHW", old);
    // Both files get an old time, so that a change of time, or its absence, can be seen
    // afterwards.
    StampEntry(image, "QUARTER.SHW", someTime);
    StampEntry(image, "BUDGET.SHW", someTime);
    AttachImages({{'A', image.file}});

    std::uint16_t handle = 0;
    ASSERT_EQ(DosOpen(dos, PathString("A:\\QUARTER.SHW"), DosOpenReadWrite, handle), DosOk);
    Bytes head(8192);
    TransferBlock read{handle, 8192, head.data(), 0};
    ASSERT_EQ(DosRead(dos, read), DosOk);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), old.begin()));
    const Bytes refreshed = Pattern(8192, 7);
    Bytes writing = refreshed;
    // The read left the position at 8192, and without going back the write would land there and
    // lengthen the file.
    ASSERT_EQ(DosSeek(dos, handle, 0), DosOk);
    TransferBlock write{handle, 8192, writing.data(), 0};
    ASSERT_EQ(DosWrite(dos, write), DosOk);
    // The handle reads the new file from here on.
    Bytes back(100);
    // The read straddles the end of the rewritten part: 8150 + 42 = 8192, so 42 bytes come from
    // the new data and the other 58 from the old.
    ASSERT_EQ(DosSeek(dos, handle, 8150), DosOk);
    TransferBlock again{handle, 100, back.data(), 0};
    ASSERT_EQ(DosRead(dos, again), DosOk);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 42, refreshed.begin() + 8150));
    EXPECT_TRUE(std::equal(back.begin() + 42, back.end(), old.begin() + 8192));
    // Taken before the close, the moment at which the write-back gets its time. The date word
    // alone is compared with it, since the time word could move on between this line and the
    // close.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(DosClose(dos, handle), DosOk);

    // Opened for writing but never written: the close must leave both contents and time alone.
    ASSERT_EQ(DosOpen(dos, PathString("A:\\BUDGET.SHW"), DosOpenReadWrite, handle), DosOk);
    ASSERT_EQ(DosClose(dos, handle), DosOk);

    FindBuffer buffer;
    ASSERT_EQ(DosFindFirst(dos, PathString("A:\\QUARTER.SHW"), buffer), DosOk);
    // The time of the write-back, not the old one.
    const fat::DosTimestamp now = fat::StampOf({before, 0});
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::dateOffset), now.date);
    ASSERT_EQ(DosFindFirst(dos, PathString("A:\\BUDGET.SHW"), buffer), DosOk);
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::timeOffset), someTime.time);
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::dateOffset), someTime.date);
    Detach();

    ExpectClean(image);
    // Built as the file should stand: 8192 new bytes followed by the old bytes from 8192 to 10000.
    Bytes expected = old;
    std::copy(refreshed.begin(), refreshed.end(), expected.begin());
    EXPECT_EQ(image.Get(tree, "QUARTER.SHW"), expected);
    EXPECT_EQ(image.Get(tree, "BUDGET.SHW"), old);
}

TEST_F(FatDiskTest, AFullVolumeGivesTheShortWriteAndAFullRootRefusesTheCreate)
{
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    // 1457664 bytes free in 2847 clusters of 512: a file leaves exactly 10 clusters.
    image.Put(tree, "BIG.DAT", Pattern((2847 - 10) * 512, 1));
    AttachImages({{'A', image.file}});

    std::uint16_t handle = 0;
    Bytes piece = Pattern(1024, 2);
    ASSERT_EQ(DosCreate(dos, PathString("A:\\NEW.DAT"), handle), DosOk);
    DosStatus status = DosOk;
    std::size_t written = 0;
    // The count is added before the status is tested, so bytes stored by the short write itself
    // would be included. Here five blocks of 1024 fill the 5120 free bytes, and the sixth falls
    // short with nothing more to store.
    while (status == DosOk) {
        TransferBlock block{handle, 1024, piece.data(), 0};
        status = DosWrite(dos, block);
        written += block.done;
    }
    EXPECT_EQ(status, DosErrorShortTransfer);
    EXPECT_EQ(written, 10u * 512);
    // A file whose write fell short is abandoned at its close, as on a host directory.
    ASSERT_EQ(DosClose(dos, handle), DosOk);
    // The abandoned file must give back its clusters as well as its entry: the 4000 bytes written
    // next need eight of the ten.
    EXPECT_EQ(FindAll("A:\\*.*"), Names{"BIG.DAT"});
    // The room is there again for the next file.
    EXPECT_EQ(WriteWhole("A:\\SMALL.DAT", Pattern(4000, 3)), DosOk);
    Detach();
    ExpectClean(image);

    // The fixed root of a FAT12 floppy holds 224 entries.
    const TestImage floppy = MakeImage(tree, ImageKind::Floppy12, "full-root.img");
    {
        // The inner scope ends the mount before the image is attached as B:.
        MountedImage mounted = MountFile(floppy.file);
        ASSERT_TRUE(mounted.volume);
        // The files are empty and have plain 8.3 names, so each takes one directory entry and no
        // cluster. The create refused below therefore fails for want of an entry, not of space.
        for (int index = 0; index < 224; ++index)
            ASSERT_EQ(
                fatimages::WriteFile(*mounted.volume, mounted.volume->Root(), "F" + std::to_string(index) + ".DAT", {}),
                DosOk);
    }
    AttachImages({{'B', floppy.file}});
    // A full root is told as access denied, unlike a full volume, which shows in the short write
    // above.
    EXPECT_EQ(DosCreate(dos, PathString("B:\\ONEMORE.DAT"), handle), DosErrorAccessDenied);
    EXPECT_EQ(WriteWhole("B:\\F7.DAT", Pattern(10, 4)), DosOk);  // a file replaced keeps its slot
    Detach();
    ExpectClean(floppy);
}

TEST_F(FatDiskTest, ASearchGoesOnAfterItsLastMatchWhateverIsCreatedOrDeletedMeanwhile)
{
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    for (const char* name : {"A.CHT", "B.CHT", "C.CHT", "D.CHT"}) image.Put(tree, name, BytesOf(name));
    AttachImages({{'A', image.file}});

    FindBuffer buffer;
    Names seen;
    ASSERT_EQ(DosFindFirst(dos, PathString("A:\\*.CHT"), buffer), DosOk);
    seen.push_back(FoundNameOf(buffer));
    // Going on takes no path: the call gets an empty one and works from the buffer that the first
    // search filled, so the same buffer has to be passed along.
    ASSERT_EQ(DosFind(dos, false, PathString(), buffer), DosOk);
    seen.push_back(FoundNameOf(buffer));
    // A slot before the search's place is freed and taken again; one after it is freed.
    ASSERT_EQ(DosDelete(dos, PathString("A:\\A.CHT")), DosOk);
    // NEW.CHT takes the slot that A.CHT left, as the last listing shows by naming it first. The
    // search has passed that slot and must not report it.
    ASSERT_EQ(WriteWhole("A:\\NEW.CHT", BytesOf("new")), DosOk);
    ASSERT_EQ(DosDelete(dos, PathString("A:\\C.CHT")), DosOk);
    // From B.CHT on, the search has to step over the freed slot of C.CHT, find D.CHT and then end.
    DosStatus status = DosFind(dos, false, PathString(), buffer);
    while (status == DosOk) {
        seen.push_back(FoundNameOf(buffer));
        status = DosFind(dos, false, PathString(), buffer);
    }
    // The end of the matches is told with the same status as a file that was never there.
    EXPECT_EQ(status, DosErrorFileNotFound);
    EXPECT_EQ(seen, (Names{"A.CHT", "B.CHT", "D.CHT"}));
    EXPECT_EQ(FindAll("A:\\*.CHT"), (Names{"NEW.CHT", "B.CHT", "D.CHT"}));
}

TEST_F(FatDiskTest, LettersOnOneVolumeShareItAndEachLetterFindsItsPartition)
{
    const TestImage image = MakeImage(tree, ImageKind::Partitioned16);
    image.Put(tree, "SHARED.DAT", BytesOf("shared"));
    fs::create_symlink(image.file, tree.Path("link.img"));
    // A file that exists but holds no FAT volume, as opposed to none.img, which is never made.
    // Both must give a drive that is not ready and leave the attach itself a success.
    tree.Write("notfat.img", std::string(100000, 'x'));
    // A: and B: are one volume through two paths and two ways of naming the partition; E: is the
    // image's FAT12 partition; the others name no volume.
    AttachImages({{'A', image.file},
                  {'B', tree.Path("link.img")},
                  {'E', image.file},
                  {'F', image.file},
                  {'G', tree.Path("none.img")},
                  {'H', tree.Path("notfat.img")}},
                 {{'B', 2}, {'E', 3}, {'F', -1}});

    // Sameness is judged by the volume and not by the letter or the host path. A: and E: share an
    // image file yet differ, as they stand on different partitions.
    EXPECT_TRUE(DosSameDirectory(dos, PathString("A:\\"), PathString("B:\\")));
    EXPECT_TRUE(DosSameFile(dos, PathString("A:\\SHARED.DAT"), PathString("B:\\SHARED.DAT")));
    EXPECT_FALSE(DosSameDirectory(dos, PathString("A:\\"), PathString("E:\\")));
    // SHARED.DAT went to the other partition, so this one is still empty.
    EXPECT_EQ(FindAll("E:\\*.*"), Names{});
    for (const char* notReady : {"F:", "G:", "H:"}) {
        SCOPED_TRACE(notReady);
        EXPECT_EQ(DosChangeDirectory(dos, PathString(notReady)), DosErrorDriveNotReady);
        FindBuffer buffer;
        EXPECT_EQ(DosFindFirst(dos, PathString(std::string(notReady) + "*.*"), buffer), DosErrorDriveNotReady);
    }

    // Two files written at once through the two letters: one engine hands out the clusters, so
    // they never take the same ones.
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    const Bytes one = Pattern(20000, 1);
    const Bytes two = Pattern(20000, 2);
    // ONE.DAT is still open when TWO.DAT is written. If each letter had its own view of the free
    // clusters, the second file could be given clusters of the first, and the comparisons at the
    // end would show it.
    ASSERT_EQ(WriteBytes("A:\\ONE.DAT", one, first), DosOk);
    ASSERT_EQ(WriteBytes("B:\\TWO.DAT", two, second), DosOk);
    ASSERT_EQ(DosClose(dos, first), DosOk);
    ASSERT_EQ(DosClose(dos, second), DosOk);
    // Listed through B:, the file made through A: must appear as well.
    EXPECT_EQ(FindAll("B:\\*.DAT"), (Names{"SHARED.DAT", "ONE.DAT", "TWO.DAT"}));
    EXPECT_EQ(WriteWhole("E:\\FLOPPY.DAT", BytesOf("floppy")), DosOk);
    Detach();

    ExpectClean(image);
    EXPECT_EQ(image.Get(tree, "ONE.DAT"), one);
    EXPECT_EQ(image.Get(tree, "TWO.DAT"), two);
}

TEST_F(FatDiskTest, TheRunStartsOnADirectoryDriveOrAtTheRootOfTheImageItStandsIn)
{
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    std::string error;
    // C: on the current directory; the image is one more drive, started at its root.
    ASSERT_TRUE(
        DosAttachHost(dos, ConfigFor({{'A', image.file}, {'C', tree.Dir("c/shows")}}, tree.Dir("c/shows")), error))
        << error;
    // C: is mapped onto the starting directory itself, so the run stands at the root of the drive
    // and not in a subdirectory.
    EXPECT_EQ(CurrentDirectory(), "C:\\");
    // The next attach uses the same image, which stays locked until the drives are let go.
    Detach();
    // The host forms stand in the image itself where a directory would stand: its root.
    ASSERT_TRUE(DosAttachHost(dos, ConfigFor({{'S', image.file}}, image.file), error)) << error;
    EXPECT_EQ(CurrentDirectory(), "S:\\");
    Detach();
    // No directory lies in an image: a current directory that no directory drive holds is a set-up error.
    EXPECT_FALSE(DosAttachHost(dos, ConfigFor({{'C', image.file}}, tree.Dir("c")), error));
    // The text of the message is checked too, so that a refusal for some other reason does not
    // pass.
    EXPECT_NE(error.find("lies on no drive"), std::string::npos) << error;
}

TEST_F(FatDiskTest, AnImageTheRunHoldsIsLockedAgainstASecondRun)
{
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    AttachImages({{'A', image.file}});
    std::unique_ptr<fat::ImageAccess> second;
    EXPECT_EQ(fat::posix::OpenImageFile(image.file.string(), std::chrono::milliseconds(100), second),
              DosErrorDriveNotReady);
    Detach();
    // With no time given to wait, this succeeds only if Detach has already released the lock.
    EXPECT_EQ(fat::posix::OpenImageFile(image.file.string(), std::chrono::milliseconds(0), second), DosOk);
}

TEST_F(FatDiskTest, DamageIsAReadFaultWhereItIsMetAndADamagedVolumeIsNeverWritten)
{
    const TestImage image = MakeImage(tree, ImageKind::Disk16);
    image.Put(tree, "FIRST.CHT", Pattern(5000, 1));
    image.Put(tree, "LOOPED.CHT", Pattern(5000, 2));
    image.Put(tree, "LAST.CHT", Pattern(5000, 3));
    // LOOPED.CHT's second cluster leads back to its first, in every FAT copy.
    {
        Bytes bytes = ReadFileBytes(image.file);
        fat::VolumeGeometry geometry;
        ASSERT_EQ(fat::ReadGeometry(bytes, bytes.size(), geometry), DosOk);
        MountedImage mounted = MountFile(image.file);
        // The engine is asked where the file begins, so the test need not parse the directory. The
        // mount is then dropped before the image file is rewritten beneath it.
        const std::uint32_t head = EntryNamed(*mounted.volume, mounted.volume->Root(), "LOOPED.CHT").firstCluster;
        mounted = {};
        // A FAT16 entry is two bytes, so the entry of cluster head + 1 lies (head + 1) * 2 bytes
        // into each copy. This relies on a file put on a fresh image having its clusters in a row.
        // All copies are changed alike so that they agree on the loop.
        for (std::uint32_t copy = 0; copy < geometry.fatCount; ++copy)
            setU16At(bytes, geometry.fatOffset + copy * geometry.fatBytes + (head + 1) * 2,
                     static_cast<std::uint16_t>(head));
        WriteFileBytes(image.file, bytes);
    }
    // Taken after the damage was made, as the state that the whole run must leave untouched.
    const Bytes damaged = ReadFileBytes(image.file);
    AttachImages({{'A', image.file}});

    // The directory itself is whole, so the search names the damaged file with the others, and
    // FIRST.CHT can still be read.
    EXPECT_EQ(FindAll("A:\\*.CHT"), (Names{"FIRST.CHT", "LOOPED.CHT", "LAST.CHT"}));
    std::string contents;
    ASSERT_EQ(ReadFile("A:\\FIRST.CHT", contents), DosOk);
    std::uint16_t handle = 0;
    ASSERT_EQ(DosOpen(dos, PathString("A:\\LOOPED.CHT"), DosOpenRead, handle), DosOk);
    Bytes buffer(5000);
    TransferBlock block{handle, 5000, buffer.data(), 0};
    EXPECT_EQ(DosRead(dos, block), DosErrorReadFault);
    // A handle whose read failed can still be closed, which Detach depends on.
    EXPECT_EQ(DosClose(dos, handle), DosOk);
    EXPECT_EQ(WriteWhole("A:\\NEW.CHT", BytesOf("new")), DosErrorReadFault);
    // The chain of LAST.CHT is whole; the delete is refused for the damage to another file,
    // because changing the FAT of a damaged volume could make things worse.
    EXPECT_EQ(DosDelete(dos, PathString("A:\\LAST.CHT")), DosErrorReadFault);
    Detach();
    EXPECT_EQ(ReadFileBytes(image.file), damaged);
}

TEST(EntryTimesTest, TimesAreTheHostsLocalTimeToTheEvenSecondWithin1980To2107)
{
    // The zone is set for the whole process, so the old value is copied before setenv can
    // invalidate the pointer. Later the pointer is used just to tell an unset variable from an
    // empty one.
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved == nullptr ? "" : saved;
    // A POSIX zone states what to add to local time to reach UTC, so EAST-2 is two hours ahead.
    // Adding 2 to the hour field turns 0x6DAF into 0x7DAF. The upper limit 0xBF7D, 0xFF9F is
    // 23:59:58 on 2107-12-31.
    const struct {
        const char* zone;
        std::int64_t seconds;
        fat::DosTimestamp stamp;
    } cases[] = {
        {"UTC0", 1609508731, {0x6DAF, 0x5221}},    // 2021-01-01 13:45:31 UTC, to the even second
        {"EAST-2", 1609508731, {0x7DAF, 0x5221}},  // 15:45:30 two hours east
        {"UTC0", 315532799, {0x0000, 0x0021}},     // before 1980: its first moment
        {"UTC0", 4354819200, {0xBF7D, 0xFF9F}},    // 2108: the last moment the words hold
        {"UTC0", -5, {0x0000, 0x0021}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        // The largest fraction of a second shows that time is cut and not rounded: 31.999999999
        // seconds become 30, not 32.
        const fat::DosTimestamp stamp = fat::StampOf({c.seconds, 999'999'999});
        EXPECT_EQ(stamp.time, c.stamp.time);
        EXPECT_EQ(stamp.date, c.stamp.date);
    }
    ::setenv("TZ", "EAST-2", 1);
    ::tzset();
    // The way back also goes through the local zone: 15:45:30 in EAST-2 is 13:45:30 UTC. The
    // result is one second less than the 1609508731 above, as the odd second was lost in the
    // words.
    EXPECT_EQ(fat::TimeOf({0x7DAF, 0x5221}).seconds, 1609508730);
    // A damaged date with month and day 0 reads as the first of January.
    EXPECT_EQ(fat::TimeOf({0, 0x0000}).seconds, fat::TimeOf({0, 0x0021}).seconds);
    // An unset variable must be unset again, since an empty TZ is a setting of its own. The last
    // tzset then makes the restored zone take effect for the tests that follow in this process.
    if (saved == nullptr) {
        ::unsetenv("TZ");
    } else {
        ::setenv("TZ", savedZone.c_str(), 1);
    }
    ::tzset();
}

}  // namespace
}  // namespace reelpack::testing::fatimages
