// Faults of image drives met by the real binary as DOS met them on its disks: a full volume, a full
// root directory, a write-protected image, a missing one, one another run holds, damaged ones.

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "dos/fat/BootSector.h"
#include "dos/fat/posix/ImageFile.h"
#include "images/ImageRuns.h"

namespace reelpack::testing::images {
namespace {

class ImageFaults : public ::testing::Test {
protected:
    void SetUp() override { REELPACK_NEED_FAT_TOOLS(); }

    BinaryResult Run(const std::vector<std::string>& arguments, const std::map<char, fs::path>& drives)
    {
        const BinaryResult result = RunWithDrives(arguments, drives, tree.Dir("c"));
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        return result;
    }

    TempTree tree;
};

bool Has(const std::string& out, const std::string& line)
{
    return out.find("\r\n" + line + "\r\n") != std::string::npos;
}

// Takes every free cluster of the image into one more file.
void FillImage(const TestImage& image)
{
    fatimages::MountedImage mounted = fatimages::MountFile(image.file);
    ASSERT_TRUE(mounted.volume);
    const fat::FreeSpace space = mounted.volume->GetFreeSpace();
    const std::size_t room = std::size_t{space.freeClusters} * space.sectorsPerCluster * space.bytesPerSector;
    ASSERT_EQ(fatimages::WriteFile(*mounted.volume, mounted.volume->Root(), "FILLER.DAT", fatimages::Pattern(room, 99)),
              DosOk);
    ASSERT_EQ(mounted.volume->GetFreeSpace().freeClusters, 0u);
}

TEST_F(ImageFaults, AFullVolumeStopsTheCopyWithTheShortWriteAndKeepsWhatWasCopiedWhole)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 3, 2, 1, 20000);
    WriteFiles(show, tree.Path("c/SHOWS"));
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Floppy12);
    // 2847 clusters of 512 bytes; the show needs far more than the 40 left.
    image.Put(tree, "BIG.DAT", fatimages::Pattern((2847 - 40) * 512, 9));

    const BinaryResult result = Run({"C:\\SHOWS\\QUARTER", "A:\\", "/S"}, {{'A', image.file}});
    EXPECT_TRUE(Has(result.out, "Slide Show not completely transferred.")) << result.out;
    EXPECT_TRUE(Has(result.out, "Not all files were copied from this slide show :")) << result.out;
    ExpectClean(tree, image);
    // Every file the run reported as copied is whole; the one that did not fit is gone.
    FileSet copied;
    for (const NamedFile& file : show) {
        if (!Has(result.out, "Copying " + file.name + " to A:\\" + file.name)) break;
        if (image.Has(file.name)) copied.push_back(file);
    }
    ASSERT_FALSE(copied.empty());
    ASSERT_LT(copied.size(), show.size());
    ExpectFilesOnImage(tree, image, copied);
    EXPECT_FALSE(image.Has(show.back().name));
}

// A replacement that DOS would have fitted (within the free room and the old file) fits: it takes
// the old file's place when it runs out of room beside it.
TEST_F(ImageFaults, ReplacementsOnAFullImageFitWhereDosFittedThem)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 2, 1, 11, 4000);
    WriteFiles(show, tree.Path("c/SHOWS"));
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Floppy12);
    FileSet older;
    for (const NamedFile& file : show) older.push_back({file.name, fatimages::Pattern(file.bytes.size(), 12)});
    PutFiles(tree, image, older);
    FillImage(image);

    const BinaryResult result = Run({"C:\\SHOWS\\QUARTER", "A:\\"}, {{'A', image.file}});
    EXPECT_TRUE(result.out.ends_with(Lines(ClosingLines("QUARTER.SHW", Completeness::Complete)))) << result.out;
    ExpectClean(tree, image);
    // Linked files the disk holds already are kept; everything else is the new version.
    for (std::size_t index = 0; index < show.size(); ++index) {
        SCOPED_TRACE(show[index].name);
        const bool linked = show[index].name.ends_with(".SYM");
        EXPECT_EQ(image.Get(tree, show[index].name), linked ? older[index].bytes : show[index].bytes);
    }
    const Bytes filler = image.Get(tree, "FILLER.DAT");
    EXPECT_EQ(filler, fatimages::Pattern(filler.size(), 99));
}

// The /U write-back onto a full image is written in place, as DOS wrote it, never skipped while the
// run says it copied the show.
TEST_F(ImageFaults, TheWriteBackOntoAFullImageIsWrittenInPlace)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 2, 1, 13);
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Floppy12);
    PutFiles(tree, image, show);
    FillImage(image);
    tree.Dir("c/OUT");

    const BinaryResult result = Run({"A:\\QUARTER", "C:\\OUT", "/U"}, {{'A', image.file}});
    EXPECT_TRUE(result.out.ends_with(Lines(ClosingLines("QUARTER.SHW", Completeness::Complete)))) << result.out;
    ExpectClean(tree, image);
    const Bytes refreshed = image.Get(tree, "QUARTER.SHW");
    EXPECT_NE(refreshed, show.back().bytes) << "the write-back was skipped";
    EXPECT_EQ(refreshed.size(), show.back().bytes.size());
    EXPECT_EQ(ReadFileBytes(tree.Path("c/OUT/QUARTER.SHW")), refreshed);
}

TEST_F(ImageFaults, AFullRootDirectoryRefusesEveryNewFile)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 1, 1, 2);
    WriteFiles(show, tree.Path("c/SHOWS"));
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Floppy12);
    {
        // The floppy's fixed root holds 224 entries.
        fatimages::MountedImage mounted = fatimages::MountFile(image.file);
        ASSERT_TRUE(mounted.volume);
        for (int index = 0; index < 224; ++index)
            ASSERT_EQ(fatimages::WriteFile(*mounted.volume, mounted.volume->Root(), "F" + std::to_string(index), {}),
                      DosOk);
    }
    const Bytes before = ReadFileBytes(image.file);

    const BinaryResult result = Run({"C:\\SHOWS\\QUARTER", "A:\\", "/S"}, {{'A', image.file}});
    EXPECT_EQ(result.out, Expected({"", "Copying L1X1.SYM to A:\\L1X1.SYM", "Can't access file.",
                                    "Copying CHART1.CHT to A:\\CHART1.CHT", "Can't access file.",
                                    "Copying LOGO.PIC to A:\\LOGO.PIC", "Can't access file.",
                                    "Copying QUARTER.SHW to A:\\QUARTER.SHW", "Can't access file.", ""},
                                   ClosingLines("QUARTER.SHW", Completeness::Incomplete)));
    EXPECT_EQ(ReadFileBytes(image.file), before);
}

TEST_F(ImageFaults, AnImageWithoutWritePermissionIsAWriteProtectedDiskThatStillReads)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 1, 1, 3);
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Floppy12);
    PutFiles(tree, image, show);
    ASSERT_EQ(::chmod(image.file.c_str(), 0444), 0);
    const Bytes before = ReadFileBytes(image.file);
    WriteFiles(show, tree.Path("c/SHOWS"));

    BinaryResult result = Run({"C:\\SHOWS\\QUARTER", "A:\\"}, {{'A', image.file}});
    // The first refusal of each file; the show file itself is not copied after a failure.
    EXPECT_EQ(result.out,
              Expected({"Disk is write protected.", "Disk is write protected.", "Disk is write protected.", ""},
                       ClosingLines("QUARTER.SHW", Completeness::Incomplete)));
    // A show that is only read loads from it; one that /U may write back does not.
    tree.Dir("c/OUT");
    result = Run({"A:\\QUARTER", "C:\\OUT"}, {{'A', image.file}});
    EXPECT_TRUE(result.out.ends_with(Lines(ClosingLines("QUARTER.SHW", Completeness::Complete)))) << result.out;
    ExpectFilesInDirectory(show, tree.Path("c/OUT"));
    result = Run({"A:\\QUARTER", "C:\\OUT", "/U"}, {{'A', image.file}});
    EXPECT_EQ(result.out, Expected({"Disk is write protected.", "", "Couldn't open QUARTER.SHW", ""}));
    EXPECT_EQ(ReadFileBytes(image.file), before);
}

TEST_F(ImageFaults, AMissingImageOrOneWithNoFatVolumeIsADriveNotReadyAsAMissingDirectoryIs)
{
    WriteFiles(ShowWithCharts("QUARTER.SHW", 1, 1, 4), tree.Path("c/SHOWS"));
    tree.Write("notfat.img", std::string(1474560, '\xF6'));
    const TestImage partitioned = fatimages::MakeImage(tree, ImageKind::Partitioned16);
    const std::vector<std::string> copy{"C:\\SHOWS\\QUARTER", "A:\\", "/S"};
    const std::string missingDirectory = Run(copy, {{'A', tree.Path("gone")}}).out;
    ASSERT_TRUE(Has(missingDirectory, "Could not change to A:\\")) << missingDirectory;

    EXPECT_EQ(Run(copy, {{'A', tree.Path("gone.img")}}).out, missingDirectory);
    EXPECT_EQ(Run(copy, {{'A', tree.Path("notfat.img")}}).out, missingDirectory);
    // The first partition is Linux's, the fourth holds nothing.
    for (const char* partition : {"1", "4", "5", "x"}) {
        SCOPED_TRACE(partition);
        const BinaryResult result = RunWithDrives(copy, {{'A', partitioned.file}}, tree.Dir("c"),
                                                  {{"REELPACK_PARTITION_A", partition}});
        EXPECT_EQ(result.out, missingDirectory);
    }
    const BinaryResult fatPartition = RunWithDrives(copy, {{'A', partitioned.file}}, tree.Dir("c"),
                                                    {{"REELPACK_PARTITION_A", "3"}});
    EXPECT_TRUE(fatPartition.out.ends_with(Lines(ClosingLines("QUARTER.SHW", Completeness::Complete))));
    ExpectClean(tree, partitioned);
}

TEST_F(ImageFaults, ASecondRunOnAnImageWaitsForTheFirst)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 1, 1, 5);
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Floppy12);
    PutFiles(tree, image, show);
    std::unique_ptr<fat::ImageAccess> held;
    ASSERT_EQ(fat::posix::OpenImageFile(image.file.string(), std::chrono::milliseconds(0), held), DosOk);

    constexpr auto holding = std::chrono::milliseconds(1500);
    std::thread release([&] {
        std::this_thread::sleep_for(holding);
        held.reset();
    });
    const auto start = std::chrono::steady_clock::now();
    const BinaryResult result = Run({"VERIFY", "A:\\"}, {{'A', image.file}});
    const auto took = std::chrono::steady_clock::now() - start;
    release.join();
    EXPECT_GE(took, holding);
    EXPECT_EQ(result.out, Expected({"", "This directory is complete."}));
}

// Another program saves the image anew (a new file renamed over the old) while the run waits for
// its lock: the run copies onto the image now at the path, not into the unlinked old file.
TEST_F(ImageFaults, ARunThatWaitedWhileTheImageWasSavedAnewCopiesOntoTheNewImage)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 1, 1, 17);
    WriteFiles(show, tree.Path("c/SHOWS"));
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Floppy12);
    const TestImage saved = fatimages::MakeImage(tree, ImageKind::Floppy12, "saved.img");
    saved.Put(tree, "KEPT.DAT", fatimages::Pattern(2000, 18));
    std::unique_ptr<fat::ImageAccess> held;
    ASSERT_EQ(fat::posix::OpenImageFile(image.file.string(), std::chrono::milliseconds(0), held), DosOk);

    std::thread saver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        fs::rename(saved.file, image.file);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.reset();
    });
    const BinaryResult result = Run({"C:\\SHOWS\\QUARTER", "A:\\"}, {{'A', image.file}});
    saver.join();
    EXPECT_TRUE(result.out.ends_with(Lines(ClosingLines("QUARTER.SHW", Completeness::Complete)))) << result.out;
    ExpectClean(tree, image);
    ExpectFilesOnImage(tree, image, show);
    EXPECT_EQ(image.Get(tree, "KEPT.DAT"), fatimages::Pattern(2000, 18));
}

// Damage made by hand in an image the tools made: every run meets it as a DOS status and goes on,
// and nothing is written to a volume once it is found damaged.
TEST_F(ImageFaults, DamagedImagesGiveStatusesNeverACrashAHangOrAWrite)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 2, 1, 6, 1000);
    const TestImage good = fatimages::MakeImage(tree, ImageKind::Disk16, "good.img");
    good.MakeDirectory("SUB");
    PutFiles(tree, good, show);
    const Bytes goodBytes = ReadFileBytes(good.file);
    fat::VolumeGeometry geometry;
    ASSERT_EQ(fat::ReadGeometry(goodBytes, goodBytes.size(), geometry), DosOk);
    const auto setFatEntry = [&](Bytes& bytes, std::uint32_t cluster, std::uint16_t value) {
        for (std::uint32_t copy = 0; copy < geometry.fatCount; ++copy)
            setU16At(bytes, geometry.fatOffset + copy * geometry.fatBytes + cluster * 2, value);
    };
    const auto setFirstCluster = [&](Bytes& bytes, std::string_view name, std::uint32_t cluster) {
        const fat::EntryName stored = fatimages::StoredName(name);
        for (std::uint32_t slot = 0; slot < geometry.rootEntryCount; ++slot) {
            const std::size_t at = geometry.rootDirectoryOffset + slot * fat::directoryEntrySize;
            if (std::equal(stored.begin(), stored.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
                setU16At(bytes, at + fat::offsetOfEntryClusterLow, static_cast<std::uint16_t>(cluster));
        }
    };
    std::uint32_t chart = 0;  // the first slide's chart: the copy reads it before it writes anything
    std::uint32_t sub = 0;
    std::uint32_t picture = 0;
    {
        fatimages::MountedImage mounted = fatimages::MountFile(good.file);
        chart = fatimages::EntryNamed(*mounted.volume, mounted.volume->Root(), "CHART1.CHT").firstCluster;
        sub = fatimages::EntryNamed(*mounted.volume, mounted.volume->Root(), "SUB").firstCluster;
        picture = fatimages::EntryNamed(*mounted.volume, mounted.volume->Root(), "LOGO.PIC").firstCluster;
    }

    const struct {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string verifyLine;  // a line that verifying the root prints
        std::string copyLine;    // one that copying the show into SUB prints
    } cases[] = {
        {"a boot sector that is no FAT volume", [](Bytes& bytes) { std::fill(bytes.begin(), bytes.begin() + 512, 0); },
         "Drive not ready.", "Could not change to A:\\"},
        {"an image cut short", [](Bytes& bytes) { bytes.resize(bytes.size() / 2); }, "Drive not ready.",
         "Could not change to A:\\"},
        {"a chart whose chain loops",
         [&](Bytes& bytes) { setFatEntry(bytes, chart, static_cast<std::uint16_t>(chart)); },
         // The tag check does not judge its read: a chart it cannot read is of the wrong kind (9).
         "Error code:              9", "Error code:             30"},
        {"a FAT entry outside the volume", [&](Bytes& bytes) { setFatEntry(bytes, chart, 0xFFF0); },
         "This directory is complete.", "Error code:             30"},
        {"a directory that loops back to itself",
         [&](Bytes& bytes) { setFatEntry(bytes, sub, static_cast<std::uint16_t>(sub)); }, "This directory is complete.",
         "Error code:             30"},
        // Damage that no read meets: the look at the whole volume before the first write finds it.
        {"two entries that share a chain", [&](Bytes& bytes) { setFirstCluster(bytes, "LOGO.PIC", chart); },
         "This directory is complete.", "Error code:             30"},
        {"a file whose chain is a directory's", [&](Bytes& bytes) { setFirstCluster(bytes, "LOGO.PIC", sub); },
         "This directory is complete.", "Error code:             30"},
        {"a file whose first cluster is free", [&](Bytes& bytes) { setFatEntry(bytes, picture, 0); },
         "This directory is complete.", "Error code:             30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = goodBytes;
        c.damage(bytes);
        const fs::path image = tree.Path("damaged.img");
        WriteFileBytes(image, bytes);
        const BinaryResult verify = Run({"VERIFY", "A:\\", "/S"}, {{'A', image}});
        EXPECT_TRUE(Has(verify.out, c.verifyLine)) << verify.out;
        const BinaryResult copy = Run({"A:\\QUARTER", "A:\\SUB", "/S"}, {{'A', image}});
        EXPECT_TRUE(Has(copy.out, c.copyLine)) << copy.out;
        EXPECT_TRUE(ReadFileBytes(image) == bytes) << "a damaged image was written";
    }
}

// On FAT32 an entry that names the root's cluster claims the root a second time: a copy that
// replaced that entry would free the root, and the whole volume with it.
TEST_F(ImageFaults, AnEntryThatNamesTheFat32RootIsDamageThatNoCopyWrites)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 1, 1, 14, 1000);
    WriteFiles(show, tree.Path("c/SHOWS"));
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Disk32);
    PutFiles(tree, image, OtherVersions(show, 15));
    Bytes bytes = ReadFileBytes(image.file);
    fat::VolumeGeometry geometry;
    ASSERT_EQ(fat::ReadGeometry(bytes, bytes.size(), geometry), DosOk);
    std::uint64_t slot = 0;
    {
        fatimages::MountedImage mounted = fatimages::MountFile(image.file);
        slot = geometry.ClusterOffset(geometry.rootCluster) +
               std::uint64_t{fatimages::EntryNamed(*mounted.volume, mounted.volume->Root(), "LOGO.PIC").location.slot} *
                   fat::directoryEntrySize;
    }
    setU16At(bytes, static_cast<std::size_t>(slot) + fat::offsetOfEntryClusterLow,
             static_cast<std::uint16_t>(geometry.rootCluster));
    setU16At(bytes, static_cast<std::size_t>(slot) + fat::offsetOfEntryClusterHigh,
             static_cast<std::uint16_t>(geometry.rootCluster >> 16));
    WriteFileBytes(image.file, bytes);
    EXPECT_NE(image.Check(tree).exitCode, 0);

    const BinaryResult copy = Run({"C:\\SHOWS\\QUARTER", "A:\\"}, {{'A', image.file}});
    EXPECT_TRUE(Has(copy.out, "Error code:             30")) << copy.out;
    EXPECT_TRUE(Has(copy.out, "Not all files were copied from this slide show :")) << copy.out;
    EXPECT_TRUE(ReadFileBytes(image.file) == bytes) << "a damaged image was written";
}

// FAT copies that differ are left as they are found: a run that only reads the image writes
// nothing, and a copy onto it puts each FAT sector it changes into both copies and no other.
TEST_F(ImageFaults, FatCopiesThatDifferAreLeftAsFound)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 1, 1, 16, 1000);
    WriteFiles(show, tree.Path("c/SHOWS"));
    const TestImage image = fatimages::MakeImage(tree, ImageKind::Disk16);
    image.MakeDirectory("SUB");
    PutFiles(tree, image, show);
    Bytes bytes = ReadFileBytes(image.file);
    fat::VolumeGeometry geometry;
    ASSERT_EQ(fat::ReadGeometry(bytes, bytes.size(), geometry), DosOk);
    // The second copy marks a free cluster of the FAT's last sector as bad; the first does not.
    const std::size_t lastSector = static_cast<std::size_t>(geometry.fatOffset + 2 * geometry.fatBytes) -
                                   geometry.bytesPerSector;
    setU16At(bytes, lastSector + 10, 0xFFF7);
    WriteFileBytes(image.file, bytes);
    const fatimages::ToolRun before = image.Check(tree);
    ASSERT_NE(before.output.find("differ"), std::string::npos) << before.output;

    tree.Dir("c/OUT");
    const BinaryResult verify = Run({"VERIFY", "A:\\", "/S"}, {{'A', image.file}});
    EXPECT_TRUE(Has(verify.out, "This directory is complete.")) << verify.out;
    const BinaryResult out = Run({"A:\\QUARTER", "C:\\OUT"}, {{'A', image.file}});
    EXPECT_TRUE(out.out.ends_with(Lines(ClosingLines("QUARTER.SHW", Completeness::Complete)))) << out.out;
    EXPECT_TRUE(ReadFileBytes(image.file) == bytes) << "a run that only read the image wrote it";

    const BinaryResult onto = Run({"C:\\SHOWS\\QUARTER", "A:\\SUB"}, {{'A', image.file}});
    EXPECT_TRUE(onto.out.ends_with(Lines(ClosingLines("QUARTER.SHW", Completeness::Complete)))) << onto.out;
    const Bytes after = ReadFileBytes(image.file);
    const auto copySector = [&](const Bytes& from, std::uint32_t copy, std::uint64_t sector) {
        const std::size_t at = static_cast<std::size_t>(geometry.fatOffset + copy * geometry.fatBytes +
                                                        sector * geometry.bytesPerSector);
        return Bytes(from.begin() + static_cast<std::ptrdiff_t>(at),
                     from.begin() + static_cast<std::ptrdiff_t>(at + geometry.bytesPerSector));
    };
    const std::uint64_t sectors = geometry.fatBytes / geometry.bytesPerSector;
    for (std::uint64_t sector = 0; sector + 1 < sectors; ++sector)
        EXPECT_EQ(copySector(after, 0, sector), copySector(after, 1, sector)) << "sector " << sector;
    for (std::uint32_t copy = 0; copy < 2; ++copy)
        EXPECT_EQ(copySector(after, copy, sectors - 1), copySector(bytes, copy, sectors - 1));
    EXPECT_NE(image.Check(tree).output.find("differ"), std::string::npos);
    ExpectFilesOnImage(tree, image, show, "SUB");
}

}  // namespace
}  // namespace reelpack::testing::images
