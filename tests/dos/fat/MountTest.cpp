// Mounting: which volume of an image is taken, what counts as a FAT volume, and how the image file
// is opened (write-protected, locked, missing).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "dos/fat/FatImages.h"
#include "dos/fat/posix/ImageFile.h"
#include "support/ScratchFileSystem.h"

namespace reelpack::testing::fatimages {
namespace {

using namespace std::chrono_literals;
using fat::FatType;

// Opens image files, mounts volumes from them and compares the DOS status, geometry and bytes with
// what the tools or hand-made damage put there. The fixture owns the temporary tree that images
// are made in, so tests share no files. An open ImageAccess holds its file's lock while it lives,
// and the lock tests work by resetting one access while another open waits. A volume reads through
// its access, so the access has to outlive it. An image that cannot be mounted and a lock not won
// in time give the same answer, DosErrorDriveNotReady.
class MountTest : public ::testing::Test {
protected:
    // The macro skips by returning from the function it stands in; from SetUp that keeps the test
    // body from running at all.
    void SetUp() override { REELPACK_NEED_FAT_TOOLS(); }
    TempTree tree;
};

TEST_F(MountTest, EachKindOfImageMountsAsTheTypeItsClusterCountGives)
{
    struct Case {
        ImageKind kind;
        FatType type;
    };
    // The partitioned image expects Fat16 because MountFile's default partition passes over the
    // Linux entry and takes the first FAT one, not the FAT12 volume behind it.
    for (const Case& c : {Case{ImageKind::Floppy12, FatType::Fat12}, Case{ImageKind::Disk16, FatType::Fat16},
                          Case{ImageKind::Disk32, FatType::Fat32}, Case{ImageKind::Partitioned16, FatType::Fat16}}) {
        SCOPED_TRACE(NameOf(c.kind));
        const TestImage image = MakeImage(tree, c.kind);
        // Put there by mcopy before the mount, so reading it back proves that the root and data
        // areas were located, not only that the type was worked out.
        image.Put(tree, "MARK.TXT", BytesOf("found me"));
        MountedImage mounted = MountFile(image.file);
        ASSERT_TRUE(mounted.volume);
        EXPECT_EQ(mounted.volume->Geometry().type, c.type);
        EXPECT_EQ(ReadWhole(*mounted.volume, EntryNamed(*mounted.volume, mounted.volume->Root(), "MARK.TXT")),
                  BytesOf("found me"));
    }
}

TEST_F(MountTest, APartitionNumberPicksItsPartitionAndOneOfNoFatTypeIsNoVolume)
{
    const TestImage image = MakeImage(tree, ImageKind::Partitioned16);
    image.Put(tree, "IN16.TXT", BytesOf("sixteen"));
    // Declared before the volume, so that it is destroyed after it.
    std::unique_ptr<fat::ImageAccess> file;
    ASSERT_EQ(fat::posix::OpenImageFile(image.file.string(), 0ms, file), DosOk);

    std::unique_ptr<fat::Volume> volume;
    // Partition numbers count from 1 in table order: 1 is Linux, 2 the FAT16 volume, 3 the FAT12
    // one, 4 an unused entry, and 5 lies past the four primary entries.
    ASSERT_EQ(fat::Volume::Mount(*file, 2, volume), DosOk);
    EXPECT_EQ(volume->Geometry().type, FatType::Fat16);
    EXPECT_TRUE(Lists(*volume, volume->Root(), "IN16.TXT"));
    ASSERT_EQ(fat::Volume::Mount(*file, 3, volume), DosOk);
    EXPECT_EQ(volume->Geometry().type, FatType::Fat12);
    // The file's absence shows that the mount moved to the other partition's directory and did not
    // keep the one read before.
    EXPECT_FALSE(Lists(*volume, volume->Root(), "IN16.TXT"));
    EXPECT_EQ(fat::Volume::Mount(*file, 1, volume), DosErrorDriveNotReady);  // Linux
    EXPECT_EQ(fat::Volume::Mount(*file, 4, volume), DosErrorDriveNotReady);  // empty
    EXPECT_EQ(fat::Volume::Mount(*file, 5, volume), DosErrorDriveNotReady);

    const TestImage floppy = MakeImage(tree, ImageKind::Floppy12, "floppy.img");
    std::unique_ptr<fat::ImageAccess> floppyFile;
    ASSERT_EQ(fat::posix::OpenImageFile(floppy.file.string(), 0ms, floppyFile), DosOk);
    // A floppy image has no partition table, so even number 1 names nothing in it, although the
    // same image is a good volume when mounted whole.
    EXPECT_EQ(fat::Volume::Mount(*floppyFile, 1, volume), DosErrorDriveNotReady);
}

// Hand-made changes to a good boot sector; each makes it no FAT volume.
TEST_F(MountTest, ABootSectorWithInconsistentSizesIsNoFatVolume)
{
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    const Bytes good = ReadFileBytes(image.file);
    struct Damage {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        int width;
    };
    // The values sit just past what fits. A 1.44 MB floppy has 2880 sectors, so 2881 is one too
    // many, and two FATs of 1500 sectors need 3000. One FAT sector of 512 bytes holds 341 whole
    // 12-bit entries, far fewer than the floppy's clusters need.
    const Damage damages[] = {
        {"bytes per sector 0", fat::offsetOfBytesPerSector, 0, 2},
        {"bytes per sector 500", fat::offsetOfBytesPerSector, 500, 2},
        {"sectors per cluster 3", fat::offsetOfSectorsPerCluster, 3, 1},
        {"no reserved sector", fat::offsetOfReservedSectors, 0, 2},
        {"no FAT", fat::offsetOfFatCount, 0, 1},
        {"no root entries", fat::offsetOfRootEntryCount, 0, 2},
        {"FATs fill the volume", fat::offsetOfFatSectors16, 1500, 2},
        {"FAT too small for the clusters", fat::offsetOfFatSectors16, 1, 2},
        {"volume beyond the image", fat::offsetOfTotalSectors16, 2881, 2},
        {"no size at all", fat::offsetOfTotalSectors16, 0, 2},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // A fresh copy for each case, so that a refusal comes from this one damage and not from an
        // earlier one.
        Bytes bytes = good;
        // Sectors per cluster and the FAT count are one byte wide; a 16-bit write there would
        // change the neighbouring field as well and blur what was tested.
        if (damage.width == 1)
            setU8At(bytes, damage.offset, static_cast<std::uint8_t>(damage.value));
        else
            setU16At(bytes, damage.offset, static_cast<std::uint16_t>(damage.value));
        fat::MemoryImage memory(bytes);
        std::unique_ptr<fat::Volume> volume;
        EXPECT_EQ(fat::Volume::Mount(memory, fat::firstFatPartition, volume), DosErrorDriveNotReady);
    }
    // The last sector is cut off while the boot sector still claims it: 2880 sectors promised,
    // 2879 there.
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 512));
    fat::MemoryImage cutShort(cut);
    std::unique_ptr<fat::Volume> volume;
    EXPECT_EQ(fat::Volume::Mount(cutShort, fat::firstFatPartition, volume), DosErrorDriveNotReady);
    // The control case: the unchanged bytes mount, so the refusals above are due to the damage and
    // not to the in-memory image.
    fat::MemoryImage whole(good);
    EXPECT_EQ(fat::Volume::Mount(whole, fat::firstFatPartition, volume), DosOk);
}

TEST_F(MountTest, AnImageWithoutWritePermissionIsAWriteProtectedDisk)
{
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    image.Put(tree, "KEEP.TXT", BytesOf("keep"));
    ::chmod(image.file.c_str(), 0444);
    // Taken after mcopy's write and before the mount, as the state that the image must still have
    // at the end.
    const Bytes before = ReadFileBytes(image.file);
    {
        // The inner block ends the mount before the bytes are compared, since letting a volume go
        // can itself write FAT copies.
        MountedImage mounted = MountFile(image.file);
        ASSERT_TRUE(mounted.volume);
        fat::Volume& volume = *mounted.volume;
        const fat::DirectoryEntry keep = EntryNamed(volume, volume.Root(), "KEEP.TXT");
        EXPECT_EQ(ReadWhole(volume, keep), BytesOf("keep"));
        fat::PendingFile file;
        // The refusal comes when the file is begun, before a byte is written, both for a new name
        // and for an update of an existing file.
        EXPECT_EQ(volume.BeginFile(volume.Root(), StoredName("NEW.TXT"), fat::StartFrom::Empty, file),
                  DosErrorWriteProtected);
        EXPECT_EQ(volume.BeginFile(volume.Root(), StoredName("KEEP.TXT"), fat::StartFrom::OldContent, file),
                  DosErrorWriteProtected);
        EXPECT_EQ(volume.Delete(keep), DosErrorWriteProtected);
        EXPECT_EQ(volume.SetTime(keep, {1, 2}), DosErrorWriteProtected);
        // With nothing changed there is nothing to write, so a flush succeeds even on a protected
        // disk.
        EXPECT_EQ(volume.Flush(), DosOk);
    }
    EXPECT_EQ(ReadFileBytes(image.file), before);
}

TEST_F(MountTest, AnImageOnAReadOnlyFileSystemIsAWriteProtectedDisk)
{
    REELPACK_MOUNT_OR_SKIP(scratch, tree.Path("ro"), 2048);
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    image.Put(tree, "KEEP.TXT", BytesOf("keep"));
    // The copy has to be made while the scratch file system still takes writes; only then is it
    // remounted read-only.
    fs::copy_file(image.file, scratch->MountPoint() / "disk.img");
    ASSERT_TRUE(scratch->RemountReadOnly());
    // Declared after the scratch mount, so the image is closed before the file system under it
    // goes.
    MountedImage mounted = MountFile(scratch->MountPoint() / "disk.img");
    ASSERT_TRUE(mounted.volume);
    EXPECT_EQ(ReadWhole(*mounted.volume, EntryNamed(*mounted.volume, mounted.volume->Root(), "KEEP.TXT")),
              BytesOf("keep"));
    EXPECT_EQ(WriteFile(*mounted.volume, mounted.volume->Root(), "NEW.TXT", BytesOf("new")), DosErrorWriteProtected);
}

TEST_F(MountTest, AMissingImageOrOneThatIsNoRegularFileIsADriveNotReady)
{
    std::unique_ptr<fat::ImageAccess> image;
    EXPECT_EQ(fat::posix::OpenImageFile(tree.Path("none.img").string(), 0ms, image), DosErrorDriveNotReady);
    EXPECT_EQ(fat::posix::OpenImageFile(tree.Dir("adirectory").string(), 0ms, image), DosErrorDriveNotReady);
    tree.Write("empty.img", "");
    // An empty regular file opens without complaint; it is the mount that fails, for want of a
    // boot sector.
    ASSERT_EQ(fat::posix::OpenImageFile(tree.Path("empty.img").string(), 0ms, image), DosOk);
    std::unique_ptr<fat::Volume> volume;
    EXPECT_EQ(fat::Volume::Mount(*image, fat::firstFatPartition, volume), DosErrorDriveNotReady);
}

TEST_F(MountTest, ASecondRunWaitsForTheLockAndGivesUpWithDriveNotReady)
{
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    std::unique_ptr<fat::ImageAccess> first;
    ASSERT_EQ(fat::posix::OpenImageFile(image.file.string(), 0ms, first), DosOk);

    std::unique_ptr<fat::ImageAccess> second;
    const auto start = std::chrono::steady_clock::now();
    // The first access still holds the lock, so this open must use up its whole wait; the check
    // below catches one that gives up early.
    EXPECT_EQ(fat::posix::OpenImageFile(image.file.string(), 400ms, second), DosErrorDriveNotReady);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);

    // Released while the second waits: the second gets the image.
    std::thread release([&] {
        std::this_thread::sleep_for(200ms);
        first.reset();
    });
    // An EXPECT, not an ASSERT: returning here would destroy a thread not yet joined, which ends
    // the whole program.
    EXPECT_EQ(fat::posix::OpenImageFile(image.file.string(), 5000ms, second), DosOk);
    release.join();
}

TEST_F(MountTest, TwoReadersShareAWriteProtectedImage)
{
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    ::chmod(image.file.c_str(), 0444);
    std::unique_ptr<fat::ImageAccess> first;
    std::unique_ptr<fat::ImageAccess> second;
    ASSERT_EQ(fat::posix::OpenImageFile(image.file.string(), 0ms, first), DosOk);
    // With no wait allowed, success means the lock is shared; on a writable image the same second
    // open fails, as the test before shows.
    EXPECT_EQ(fat::posix::OpenImageFile(image.file.string(), 0ms, second), DosOk);
}

// Runs that only read an image share its lock and take no writes through it; a run that writes it
// waits for them, and one letter that writes an image that another letter only reads widens the
// run's lock to exclusive.
TEST_F(MountTest, RunsThatOnlyReadAnImageShareItsLock)
{
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    const std::string path = image.file.string();
    // Opens through the longer overload, which takes the use of the drive. The predicate answers
    // false for whatever image it is given, and the identity is dropped after the call.
    const auto open = [&](DriveUse use, std::chrono::milliseconds wait, std::unique_ptr<fat::ImageAccess>& opened) {
        std::optional<fat::ImageFileIdentity> identity;
        return fat::posix::OpenImageFile(
            path, use, wait, [](const fat::ImageFileIdentity&) { return false; }, identity, opened);
    };
    std::unique_ptr<fat::ImageAccess> reader;
    std::unique_ptr<fat::ImageAccess> otherReader;
    std::unique_ptr<fat::ImageAccess> writer;
    ASSERT_EQ(open(DriveUse::ReadOnly, 0ms, reader), DosOk);
    EXPECT_EQ(open(DriveUse::ReadOnly, 0ms, otherReader), DosOk);
    EXPECT_EQ(reader->Writes(), fat::ImageWrites::Refused);
    const std::array<std::uint8_t, 1> byte{0};
    // The file's own permissions are not changed in this test; the write is refused because the
    // image was opened for reading only.
    EXPECT_EQ(reader->WriteAt(0, byte), DosErrorWriteProtected);
    EXPECT_EQ(open(DriveUse::ReadAndWrite, 200ms, writer), DosErrorDriveNotReady);

    // Widening waits for the other reader, and gives up as a lock does.
    EXPECT_EQ(fat::posix::WidenToWrites(*reader, 200ms), DosErrorDriveNotReady);
    // A widening that gave up must leave the access as it was, still refusing writes.
    EXPECT_EQ(reader->Writes(), fat::ImageWrites::Refused);
    otherReader.reset();
    // With the other reader gone, the lock can be widened at once, so no wait is needed.
    EXPECT_EQ(fat::posix::WidenToWrites(*reader, 0ms), DosOk);
    EXPECT_EQ(reader->Writes(), fat::ImageWrites::Allowed);
    // The same access now excludes even readers, which it let in before.
    EXPECT_EQ(open(DriveUse::ReadOnly, 200ms, otherReader), DosErrorDriveNotReady);
}

// An image saved anew while a run waits for its lock (written to a new file, renamed over the
// old): the run, once it holds the lock, opens and locks the file now at the path, so that its
// writes are not lost with the unlinked old file.
TEST_F(MountTest, ARunThatWaitedTakesTheImageNowAtThePath)
{
    const TestImage image = MakeImage(tree, ImageKind::Floppy12);
    const fs::path saved = tree.Path("saved.img");
    // The copy is made beforehand in the same tree, so that the thread needs only a rename to put
    // a different file at the path.
    fs::copy_file(image.file, saved);
    std::unique_ptr<fat::ImageAccess> holder;
    ASSERT_EQ(fat::posix::OpenImageFile(image.file.string(), 0ms, holder), DosOk);

    // The path changes at about 300 ms and the old file's lock is released at about 500 ms, so the
    // waiting open wins a lock on a file that is no longer at the path.
    std::thread saver([&] {
        std::this_thread::sleep_for(300ms);
        fs::rename(saved, image.file);
        // The other program still holds its lock on the old file a moment after the rename.
        std::this_thread::sleep_for(200ms);
        holder.reset();
    });
    std::unique_ptr<fat::ImageAccess> waited;
    EXPECT_EQ(fat::posix::OpenImageFile(image.file.string(), 5000ms, waited), DosOk);
    saver.join();
    ASSERT_TRUE(waited);
    const std::array<std::uint8_t, 4> mark{'M', 'A', 'R', 'K'};
    // A write to an unlinked file succeeds too, so DosOk proves nothing here; only reading through
    // the path again shows which file got the four bytes at offsets 3 to 6.
    ASSERT_EQ(waited->WriteAt(3, mark), DosOk);
    const Bytes now = ReadFileBytes(image.file);
    EXPECT_TRUE(std::equal(mark.begin(), mark.end(), now.begin() + 3)) << "the write went to the unlinked file";
}

}  // namespace
}  // namespace reelpack::testing::fatimages
