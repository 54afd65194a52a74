// Writing: files created, replaced, updated, cut, deleted and timed through the engine, on every
// kind of image, each result read back by mcopy and mdir and checked by fsck.fat -n.

#include "dos/fat/FatImages.h"

namespace reelpack::testing::fatimages {
namespace {

// Changes volumes through the engine, then closes them and has mtools and fsck.fat judge the image
// file. A test fills the fresh image with mtools first, calls Mount, works through Volume and
// Root, and ends the mount with ExpectClean before reading files back. Whatever needs the volume,
// such as free space or a directory slot, must therefore be taken before that call. Files go
// through a PendingFile, which is begun, written and then committed or abandoned.
constexpr fat::DosTimestamp someTime{0x6DAF, 0x5221};  // 2021-01-01 13:45:30

// The fixture runs its tests over the image kinds of the parameter. SetUp makes the image but
// leaves it unmounted, so that a test can still put files on it with the tools.
class WriteTest : public ::testing::TestWithParam<ImageKind> {
protected:
    void SetUp() override
    {
        REELPACK_NEED_FAT_TOOLS();
        image = MakeImage(tree, GetParam());
    }
    void Mount()
    {
        // Lets an earlier mount go first; otherwise its lock would still be held when the same
        // file is opened again.
        mounted = {};
        mounted = MountFile(image.file);
        ASSERT_TRUE(mounted.volume);
    }
    fat::Volume& Volume() { return *mounted.volume; }
    fat::DirectoryRef Root() { return mounted.volume->Root(); }
    fat::DirectoryRef Enter(fat::DirectoryRef parent, std::string_view name)
    {
        fat::DirectoryRef directory;
        // An EXPECT, because a fatal assertion cannot stand in a function that returns a value; on
        // failure the caller gets a default directory reference.
        EXPECT_EQ(Volume().Enter(EntryNamed(Volume(), parent, name), directory), DosOk);
        return directory;
    }
    // The field's tools judge what we left: the image is closed first, as at the end of a run.
    void ExpectClean()
    {
        // Assigning an empty mount lets the volume go before its image, which writes the remaining
        // FAT copies and closes the file. Volume() and Root() must not be used after this until
        // Mount is called again.
        mounted = {};
        const ToolRun check = image.Check(tree);
        EXPECT_EQ(check.exitCode, 0) << check.output;
    }
    std::uint64_t FreeBytes()
    {
        const fat::FreeSpace space = Volume().GetFreeSpace();
        // The first factor is widened so that the product is worked out in 64 bits. The result
        // counts whole clusters, so it is also the size of the largest file that could fill them.
        return static_cast<std::uint64_t>(space.freeClusters) * space.sectorsPerCluster * space.bytesPerSector;
    }
    // FAT12 and FAT16 keep the root in an area of fixed size; FAT32 keeps it in a cluster chain
    // that can grow. Disk32 is the one FAT32 kind.
    bool IsFixedRoot() const { return GetParam() != ImageKind::Disk32; }
    // Takes every free cluster into a file left pending; gives the bytes it holds.
    std::uint64_t FillVolume(fat::PendingFile& filler)
    {
        EXPECT_EQ(Volume().BeginFile(Root(), StoredName("FILLER.DAT"), fat::StartFrom::Empty, filler), DosOk);
        const Bytes block(64 * 1024, 0x5A);
        std::uint64_t written = 0;
        DosStatus status = DosOk;
        while (status == DosOk) {
            std::size_t done = 0;
            status = filler.Write(static_cast<std::uint32_t>(written), block, done);
            // Added before the status is tested again, since the short write that ends the loop
            // may still have placed part of its block.
            written += done;
        }
        EXPECT_EQ(status, DosErrorShortTransfer);
        EXPECT_EQ(FreeBytes(), 0u);
        return written;
    }
    // Where a root directory entry stands in the image file.
    std::uint64_t RootSlotOffset(std::string_view name)
    {
        // The geometry's offsets count from the start of the volume, so the volume's own offset in
        // the file is added; slot 3 then lies 96 bytes into the root. For FAT32 this holds only
        // within the root's first cluster, as the chain is not followed.
        const fat::VolumeGeometry& geometry = Volume().Geometry();
        const std::uint64_t root = IsFixedRoot() ? geometry.rootDirectoryOffset
                                                 : geometry.ClusterOffset(geometry.rootCluster);
        return image.volumeOffset + root +
               std::uint64_t{EntryNamed(Volume(), Root(), name).location.slot} * fat::directoryEntrySize;
    }

    TempTree tree;
    TestImage image;
    // Declared last, so that it is destroyed first, while the image file and the tree still exist.
    MountedImage mounted;
};

TEST_P(WriteTest, CreatedReplacedAndDeletedFilesAreWhatTheToolsReadBack)
{
    image.MakeDirectory("SUB");
    // mcopy stores a long name together with a short alias such as REPLAC~1.TXT; the engine is
    // given the alias below.
    image.Put(tree, "Replaced Long Name.txt", Pattern(5000, 1));
    image.Put(tree, "Deleted Long Name.txt", Pattern(3000, 2));
    image.Put(tree, "KEPT.TXT", Pattern(2000, 3));
    image.SetAttributes("REPLAC~1.TXT", "+h");
    Mount();

    // Three bytes over 100 KB, so that the last 1024-byte piece of the copy is a partial one and
    // the file ends inside a cluster.
    const Bytes created = Pattern(100 * 1024 + 3, 4);
    const Bytes replacement = Pattern(700, 5);
    ASSERT_EQ(WriteFile(Volume(), Root(), "NEW.DAT", created, someTime), DosOk);
    ASSERT_EQ(WriteFile(Volume(), Enter(Root(), "SUB"), "INSUB.DAT", created), DosOk);
    ASSERT_EQ(WriteFile(Volume(), Root(), "REPLAC~1.TXT", replacement), DosOk);
    ASSERT_EQ(WriteFile(Volume(), Root(), "EMPTY.DAT", {}), DosOk);
    ASSERT_EQ(Volume().Delete(EntryNamed(Volume(), Root(), "DELETE~1.TXT")), DosOk);
    const fat::DirectoryEntry replaced = EntryNamed(Volume(), Root(), "REPLAC~1.TXT");
    // The hidden flag set by mattrib outlives the replacement, and the archive flag is set by the
    // write.
    EXPECT_EQ(replaced.attributes, DosAttributeHidden | DosAttributeArchive);
    EXPECT_EQ(EntryNamed(Volume(), Root(), "NEW.DAT").attributes, DosAttributeArchive);
    const std::uint64_t freeBytes = FreeBytes();

    ExpectClean();
    EXPECT_EQ(image.Get(tree, "NEW.DAT"), created);
    EXPECT_EQ(image.Get(tree, "SUB/INSUB.DAT"), created);
    EXPECT_EQ(image.Get(tree, "REPLAC~1.TXT"), replacement);
    EXPECT_EQ(image.Get(tree, "EMPTY.DAT"), Bytes{});
    EXPECT_EQ(image.Get(tree, "KEPT.TXT"), Pattern(2000, 3));
    EXPECT_FALSE(image.Has("DELETE~1.TXT"));
    const std::string listing = image.Listing();
    // A replaced or deleted file loses its long name with it.
    EXPECT_EQ(listing.find("Long Name"), std::string::npos) << listing;
    // These are the words of someTime: 0x5221 is year 41 after 1980, month 1, day 1, and 0x6DAF is
    // 13 hours, 45 minutes and 15 two-second units.
    EXPECT_NE(listing.find("2021-01-01  13:45"), std::string::npos) << listing;
    // mdir prints large numbers in groups of three digits, so only the last group is compared. A
    // group such as 064 gives 64 here, which is still found as the end of the printed one.
    EXPECT_NE(listing.find(std::to_string(freeBytes % 1000) + " bytes free"), std::string::npos) << listing;
}

TEST_P(WriteTest, AnUpdateStartsFromTheOldFileAndAZeroByteWriteSetsTheLength)
{
    const Bytes old = Pattern(10000, 6);
    image.Put(tree, "SHOW.SHW", old);
    image.Put(tree, "CUT.DAT", old);
    Mount();

    fat::PendingFile update;
    ASSERT_EQ(Volume().BeginFile(Root(), StoredName("SHOW.SHW"), fat::StartFrom::OldContent, update), DosOk);
    const Bytes head = Pattern(100, 7);
    std::size_t done = 0;
    ASSERT_EQ(update.Write(0, head, done), DosOk);
    Bytes seen(200);
    // Reads across the edge of the new data before the commit: bytes 50 to 99 come from the 100
    // just written, and 100 to 249 from the old file.
    ASSERT_EQ(update.Read(50, seen, done), DosOk);
    ASSERT_EQ(done, 200u);
    EXPECT_TRUE(std::equal(seen.begin(), seen.begin() + 50, head.begin() + 50));
    EXPECT_TRUE(std::equal(seen.begin() + 50, seen.end(), old.begin() + 100));
    ASSERT_EQ(update.Commit(someTime), DosOk);

    fat::PendingFile cut;
    ASSERT_EQ(Volume().BeginFile(Root(), StoredName("CUT.DAT"), fat::StartFrom::OldContent, cut), DosOk);
    ASSERT_EQ(cut.SetLength(1500), DosOk);
    // The old file had data between 1500 and 2999. After the cut those bytes must not come back
    // when the file grows over them again, and the file ends at 3100.
    ASSERT_EQ(cut.Write(3000, head, done), DosOk);  // the gap reads as zeros
    ASSERT_EQ(cut.Commit(someTime), DosOk);

    ExpectClean();
    Bytes expected = old;
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(image.Get(tree, "SHOW.SHW"), expected);
    Bytes cutExpected(old.begin(), old.begin() + 1500);
    cutExpected.resize(3000, 0);
    cutExpected.insert(cutExpected.end(), head.begin(), head.end());
    EXPECT_EQ(image.Get(tree, "CUT.DAT"), cutExpected);
}

TEST_P(WriteTest, AFullVolumeGivesTheShortWriteAtTheByteThatDoesNotFit)
{
    const Bytes old = Pattern(4000, 8);
    image.Put(tree, "OLD.DAT", old);
    Mount();
    // Measured before anything is begun, with the old file's clusters counted as used.
    const std::uint64_t room = FreeBytes();
    fat::PendingFile filler;
    EXPECT_EQ(FillVolume(filler), room);

    // A replacement that runs out of room beside the old file takes the old file's place and goes
    // on in its clusters, as DOS wrote in place: whatever fitted in the old file fits, and the
    // short write comes at the first byte past them.
    const std::uint32_t clusterBytes = Volume().Geometry().bytesPerCluster;
    // Rounded up to whole clusters, the most that the old file's chain can hold: with 512-byte
    // clusters, 4000 bytes take 8 of them, so the replacement is 4096 bytes.
    const Bytes newer = Pattern((old.size() + clusterBytes - 1) / clusterBytes * clusterBytes, 9);
    fat::PendingFile replacement;
    ASSERT_EQ(Volume().BeginFile(Root(), StoredName("OLD.DAT"), fat::StartFrom::Empty, replacement), DosOk);
    std::size_t done = 0;
    for (std::size_t at = 0; at < newer.size(); at += done) {
        ASSERT_EQ(replacement.Write(static_cast<std::uint32_t>(at),
                                    std::span(newer).subspan(at, std::min<std::size_t>(1024, newer.size() - at)), done),
                  DosOk);
    }
    // The old file's clusters are now full and the filler has all the others, so not even one byte
    // of this write fits.
    EXPECT_EQ(replacement.Write(static_cast<std::uint32_t>(newer.size()), Pattern(100, 10), done),
              DosErrorShortTransfer);
    EXPECT_EQ(done, 0u);
    // Both commits must succeed on a volume without a free cluster.
    ASSERT_EQ(replacement.Commit(someTime), DosOk);
    ASSERT_EQ(filler.Commit(someTime), DosOk);

    ExpectClean();
    EXPECT_EQ(image.Get(tree, "OLD.DAT"), newer);
    // The filler keeps its full size, so the replacement took none of its clusters.
    EXPECT_EQ(image.Get(tree, "FILLER.DAT").size(), room);
}

// An update (a file opened for reading and writing) starts from a copy of the old file; where the
// volume has no room for that copy, it is written in place, as DOS wrote it.
TEST_P(WriteTest, AnUpdateWithoutRoomForACopyIsWrittenInPlace)
{
    const Bytes old = Pattern(6000, 4);
    image.Put(tree, "SHOW.DAT", old);
    Mount();
    fat::PendingFile filler;
    const std::uint64_t room = FillVolume(filler);
    // Committed first, so that the update finds the volume full with finished files and has no
    // pending one to gain room from.
    ASSERT_EQ(filler.Commit(someTime), DosOk);

    fat::PendingFile update;
    // The lack of room for a copy must not show here: the begin succeeds, and the patch then goes
    // over bytes 100 to 149 of the old file's own clusters.
    ASSERT_EQ(Volume().BeginFile(Root(), StoredName("SHOW.DAT"), fat::StartFrom::OldContent, update), DosOk);
    const Bytes patch = Pattern(50, 5);
    std::size_t done = 0;
    ASSERT_EQ(update.Write(100, patch, done), DosOk);
    ASSERT_EQ(update.Commit(someTime), DosOk);

    Bytes expected = old;
    std::copy(patch.begin(), patch.end(), expected.begin() + 100);
    ExpectClean();
    EXPECT_EQ(image.Get(tree, "SHOW.DAT"), expected);
    EXPECT_EQ(image.Get(tree, "FILLER.DAT").size(), room);
}

// A file written, new or replacing, is made anew: its creation stamp is its write stamp, as
// mcopy -o writes it, not the replaced file's.
TEST_P(WriteTest, AWrittenFileTakesItsWriteStampAsItsCreationStamp)
{
    image.Put(tree, "OLD.DAT", Pattern(3000, 1));  // created now, by mcopy
    Mount();
    ASSERT_EQ(WriteFile(Volume(), Root(), "OLD.DAT", Pattern(100, 2), someTime), DosOk);
    ASSERT_EQ(WriteFile(Volume(), Root(), "NEW.DAT", Pattern(100, 3), someTime), DosOk);
    // The slots are looked up while the volume is mounted; the bytes are read from the file only
    // after it is closed and written out.
    const std::uint64_t replaced = RootSlotOffset("OLD.DAT");
    const std::uint64_t created = RootSlotOffset("NEW.DAT");
    ExpectClean();
    const Bytes bytes = ReadFileBytes(image.file);
    for (const std::uint64_t at : {replaced, created}) {
        const std::size_t slot = static_cast<std::size_t>(at);
        // A DosTimestamp has just a time and a date word, so the finer creation field has nothing
        // to take and must be zero, not left over from mcopy.
        EXPECT_EQ(u8At(bytes, slot + fat::offsetOfEntryCreationTenths), 0u);
        EXPECT_EQ(u16At(bytes, slot + fat::offsetOfEntryCreationTime), someTime.time);
        EXPECT_EQ(u16At(bytes, slot + fat::offsetOfEntryCreationDate), someTime.date);
        EXPECT_EQ(u16At(bytes, slot + fat::offsetOfEntryTime), someTime.time);
        EXPECT_EQ(u16At(bytes, slot + fat::offsetOfEntryDate), someTime.date);
    }
}

TEST_P(WriteTest, AbandonedFilesLeaveTheOldFileAndTheirClustersFree)
{
    const Bytes old = Pattern(3000, 10);
    image.Put(tree, "OLD.DAT", old);
    Mount();
    const std::uint64_t before = FreeBytes();
    {
        fat::PendingFile replacement;
        ASSERT_EQ(Volume().BeginFile(Root(), StoredName("OLD.DAT"), fat::StartFrom::Empty, replacement), DosOk);
        fat::PendingFile created;
        ASSERT_EQ(Volume().BeginFile(Root(), StoredName("NEVER.DAT"), fat::StartFrom::Empty, created), DosOk);
        std::size_t done = 0;
        // Far larger than the 3000-byte old file, so the replacement needs new clusters of its
        // own, which must all come back.
        ASSERT_EQ(replacement.Write(0, Pattern(50000, 11), done), DosOk);
        ASSERT_EQ(created.Write(0, Pattern(50000, 12), done), DosOk);
        // Clusters of a pending file already count as used, though no directory entry shows them
        // yet.
        EXPECT_LT(FreeBytes(), before);
        replacement.Abandon();
    }  // the created file is abandoned by its destructor
    EXPECT_EQ(FreeBytes(), before);
    EXPECT_FALSE(Lists(Volume(), Root(), "NEVER.DAT"));
    ExpectClean();
    EXPECT_EQ(image.Get(tree, "OLD.DAT"), old);
    EXPECT_FALSE(image.Has("NEVER.DAT"));
}

TEST_P(WriteTest, DirectoriesGrowByAClusterAndAFullRootRefusesTheCreate)
{
    image.MakeDirectory("SUB");
    Mount();
    const fat::DirectoryRef sub = Enter(Root(), "SUB");
    // An entry takes 32 bytes, so a 512-byte cluster holds 16. The loop then makes 35 files, which
    // with the two dot entries fill 37 slots and reach into a third cluster.
    const std::uint32_t slotsPerCluster = Volume().Geometry().bytesPerCluster / fat::directoryEntrySize;
    // Two clusters' worth and more in the subdirectory; the root filled to its last slot.
    for (std::uint32_t index = 0; index < 2 * slotsPerCluster + 3; ++index)
        ASSERT_EQ(WriteFile(Volume(), sub, "F" + std::to_string(index) + ".DAT", Pattern(10, 1)), DosOk) << index;
    std::vector<fat::DirectoryEntry> entries;
    ASSERT_EQ(Volume().List(Root(), entries), DosOk);
    // A fixed root is filled to its entry count, 224 on the floppy. The FAT32 root has no such
    // limit, so it is taken one slot past its first cluster to make it grow.
    const std::uint32_t rootSlots = IsFixedRoot() ? Volume().Geometry().rootEntryCount : slotsPerCluster + 1;
    for (std::uint32_t index = static_cast<std::uint32_t>(entries.size()); index < rootSlots; ++index)
        ASSERT_EQ(WriteFile(Volume(), Root(), "R" + std::to_string(index) + ".DAT", {}), DosOk) << index;
    fat::PendingFile refused;
    // Only the fixed root is full; the FAT32 root still has free slots in its second cluster.
    EXPECT_EQ(Volume().BeginFile(Root(), StoredName("ONEMORE.DAT"), fat::StartFrom::Empty, refused),
              IsFixedRoot() ? DosErrorAccessDenied : DosOk);
    // On FAT32 the file was really begun, so it is given up here while the volume is still
    // mounted.
    refused.Abandon();

    ExpectClean();
    EXPECT_EQ(image.Get(tree, "SUB/F" + std::to_string(2 * slotsPerCluster + 2) + ".DAT"), Pattern(10, 1));
    EXPECT_EQ(image.Get(tree, "R" + std::to_string(rootSlots - 1) + ".DAT"), Bytes{});
    const std::string listing = image.Listing("SUB");
    // mdir counts `.` and `..` among the files.
    EXPECT_NE(listing.find(std::to_string(2 * slotsPerCluster + 5) + " files"), std::string::npos) << listing;
}

TEST_P(WriteTest, ADirectoryThatCannotGrowRefusesTheCreate)
{
    image.MakeDirectory("SUB");
    Mount();
    const fat::DirectoryRef sub = Enter(Root(), "SUB");
    const std::uint32_t slotsPerCluster = Volume().Geometry().bytesPerCluster / fat::directoryEntrySize;
    // Starts at 2 because `.` and `..` hold the first two slots: 14 files fill a cluster of 16.
    // They are empty and so take no clusters themselves.
    for (std::uint32_t index = 2; index < slotsPerCluster; ++index)
        ASSERT_EQ(WriteFile(Volume(), sub, "F" + std::to_string(index) + ".DAT", {}), DosOk);
    fat::PendingFile filler;
    ASSERT_EQ(Volume().BeginFile(Root(), StoredName("FILLER.DAT"), fat::StartFrom::Empty, filler), DosOk);
    // Setting the length takes all the free clusters at once without writing their content,
    // leaving none for the directory to grow by.
    ASSERT_EQ(filler.SetLength(static_cast<std::uint32_t>(FreeBytes())), DosOk);
    ASSERT_EQ(filler.Commit(someTime), DosOk);

    fat::PendingFile refused;
    // A full directory is reported as access denied when the file is begun, not as a short write
    // later.
    EXPECT_EQ(Volume().BeginFile(sub, StoredName("ONEMORE.DAT"), fat::StartFrom::Empty, refused), DosErrorAccessDenied);
    ExpectClean();
    EXPECT_FALSE(image.Has("SUB/ONEMORE.DAT"));
}

TEST_P(WriteTest, SetTimeWritesTheWordsAndRefusalsLeaveEntriesAlone)
{
    image.MakeDirectory("SUB");
    image.Put(tree, "TIMED.TXT", BytesOf("timed"));
    image.Put(tree, "LOCKED.TXT", BytesOf("locked"));
    image.SetAttributes("LOCKED.TXT", "+r");
    Mount();
    const fat::DirectoryEntry timed = EntryNamed(Volume(), Root(), "TIMED.TXT");
    ASSERT_EQ(Volume().SetTime(timed, someTime), DosOk);
    const fat::DirectoryEntry locked = EntryNamed(Volume(), Root(), "LOCKED.TXT");
    fat::PendingFile file;
    // A read-only file and a directory are protected alike: neither can be replaced, and neither
    // can be deleted below.
    EXPECT_EQ(Volume().BeginFile(Root(), StoredName("LOCKED.TXT"), fat::StartFrom::Empty, file), DosErrorAccessDenied);
    EXPECT_EQ(Volume().BeginFile(Root(), StoredName("SUB"), fat::StartFrom::Empty, file), DosErrorAccessDenied);
    EXPECT_EQ(Volume().Delete(locked), DosErrorAccessDenied);
    EXPECT_EQ(Volume().Delete(EntryNamed(Volume(), Root(), "SUB")), DosErrorAccessDenied);
    // An entry listed before a change no longer stands where it was.
    ASSERT_EQ(Volume().Delete(timed), DosOk);
    EXPECT_EQ(Volume().SetTime(timed, someTime), DosErrorFileNotFound);
    EXPECT_EQ(Volume().Delete(timed), DosErrorFileNotFound);
    ASSERT_EQ(WriteFile(Volume(), Root(), "TIMED.TXT", BytesOf("again")), DosOk);
    // Looked up afresh, since the entry held from before the delete is stale even though a file of
    // that name exists again.
    ASSERT_EQ(Volume().SetTime(EntryNamed(Volume(), Root(), "TIMED.TXT"), someTime), DosOk);
    ASSERT_EQ(Volume().Flush(), DosOk);

    ExpectClean();
    EXPECT_EQ(image.Get(tree, "LOCKED.TXT"), BytesOf("locked"));
    EXPECT_EQ(image.Get(tree, "TIMED.TXT"), BytesOf("again"));
    // The size of 5 is that of the second content. WriteFile's default stamp would show 2001-01-01
    // 12:00, so the date proves that SetTime reached the disk.
    EXPECT_NE(image.Listing().find("TIMED    TXT         5 2021-01-01  13:45"), std::string::npos) << image.Listing();
}

// Runs the tests above for the four image kinds, with the kind's name in the test name in place of
// a number.
INSTANTIATE_TEST_SUITE_P(Images, WriteTest, ::testing::ValuesIn(AllImageKinds()), KindName);

}  // namespace
}  // namespace reelpack::testing::fatimages
