// Damaged images, made by hand from a good one: every damage is met as a DOS status where it
// stands, and a volume found damaged is never written.

#include <functional>

#include "dos/fat/FatImages.h"

namespace reelpack::testing::fatimages {
namespace {

// The FAT12 floppy's geometry and its FAT, edited in every copy as a damaging program would.
struct Floppy {
    Bytes bytes;
    // Read once from the good image. The damages change FAT entries and directory slots, not the
    // fields this was read from, so it holds for every damaged copy too.
    fat::VolumeGeometry geometry;

    std::uint32_t Entry(std::uint32_t cluster) const
    {
        const std::uint16_t pair = u16At(bytes, geometry.fatOffset + cluster + cluster / 2);
        return (cluster & 1u) != 0 ? static_cast<std::uint32_t>(pair >> 4) : pair & 0x0FFFu;
    }
    void SetEntry(std::uint32_t cluster, std::uint32_t value)
    {
        for (std::uint32_t copy = 0; copy < geometry.fatCount; ++copy) {
            const std::size_t offset = geometry.fatOffset + copy * geometry.fatBytes + cluster + cluster / 2;
            const std::uint16_t pair = u16At(bytes, offset);
            setU16At(bytes, offset,
                     (cluster & 1u) != 0 ? static_cast<std::uint16_t>((pair & 0x000Fu) | (value << 4))
                                         : static_cast<std::uint16_t>((pair & 0xF000u) | (value & 0x0FFFu)));
        }
    }
    std::vector<std::uint32_t> Chain(std::uint32_t head) const
    {
        std::vector<std::uint32_t> chain{head};
        while (Entry(chain.back()) < 0xFF8 && chain.size() < 100) chain.push_back(Entry(chain.back()));
        return chain;
    }
    // The first cluster of a root directory entry, by its name as the directory stores it.
    void SetFirstCluster(std::string_view name, std::uint32_t cluster)
    {
        const fat::EntryName stored = StoredName(name);
        for (std::uint32_t slot = 0; slot < geometry.rootEntryCount; ++slot) {
            const std::size_t at = geometry.rootDirectoryOffset + slot * fat::directoryEntrySize;
            if (std::equal(stored.begin(), stored.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
                setU16At(bytes, at + fat::offsetOfEntryClusterLow, static_cast<std::uint16_t>(cluster));
        }
    }
    std::uint32_t FreeCluster() const
    {
        std::uint32_t cluster = geometry.LastCluster();
        while (Entry(cluster) != 0) --cluster;
        return cluster;
    }
};

class DamageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REELPACK_NEED_FAT_TOOLS();
        const TestImage image = MakeImage(tree, ImageKind::Floppy12);
        image.Put(tree, "A.DAT", Pattern(1500, 1));  // three clusters of 512 bytes
        image.Put(tree, "B.DAT", Pattern(1500, 2));
        image.MakeDirectory("SUB");
        image.Put(tree, "SUB/C.DAT", Pattern(100, 3));
        good.bytes = ReadFileBytes(image.file);
        ASSERT_EQ(fat::ReadGeometry(good.bytes, good.bytes.size(), good.geometry), DosOk);
        fat::MemoryImage memory(good.bytes);
        std::unique_ptr<fat::Volume> volume;
        ASSERT_EQ(fat::Volume::Mount(memory, fat::firstFatPartition, volume), DosOk);
        // The head comes from the directory entry through a mounted volume, the rest from the raw
        // FAT, so that a test can aim at a particular link.
        a = good.Chain(EntryNamed(*volume, volume->Root(), "A.DAT").firstCluster);
        b = good.Chain(EntryNamed(*volume, volume->Root(), "B.DAT").firstCluster);
        sub = EntryNamed(*volume, volume->Root(), "SUB").firstCluster;
        // The damages index the links up to a[2] and b[1], and their expected byte counts assume
        // 512 + 512 + 476 bytes.
        ASSERT_EQ(a.size(), 3u);
        ASSERT_EQ(b.size(), 3u);
    }

    // The good image with one damage, mounted from memory.
    struct Damaged {
        Floppy floppy;
        // Held by pointer so that the image keeps its address when the struct is handed on, since
        // the volume was mounted on it. Declared before the volume, it is also destroyed after it.
        std::unique_ptr<fat::MemoryImage> memory;
        std::unique_ptr<fat::Volume> volume;
    };
    // Applies the damage to the bytes before the volume sees them. Mounting must still succeed,
    // because the tests want the damage met later, by a read, a listing or an Enter.
    Damaged MountDamaged(const std::function<void(Floppy&)>& apply) const
    {
        Damaged damaged{good, nullptr, nullptr};
        apply(damaged.floppy);
        damaged.memory = std::make_unique<fat::MemoryImage>(damaged.floppy.bytes);
        EXPECT_EQ(fat::Volume::Mount(*damaged.memory, fat::firstFatPartition, damaged.volume), DosOk);
        return damaged;
    }

    // Every write a damaged volume is asked for is refused, and the image stays as it was.
    static void ExpectNoWrites(fat::Volume& volume, const fat::MemoryImage& memory, const Bytes& damaged)
    {
        fat::PendingFile file;
        // The refusal carries the read fault of the damage, not a write fault, and comes when the
        // file is begun, before any data is handed over. Callers must have met the damage first.
        EXPECT_EQ(volume.BeginFile(volume.Root(), StoredName("NEW.DAT"), fat::StartFrom::Empty, file),
                  DosErrorReadFault);
        const fat::DirectoryEntry b = EntryNamed(volume, volume.Root(), "B.DAT");
        EXPECT_EQ(volume.Delete(b), DosErrorReadFault);
        EXPECT_EQ(volume.SetTime(b, {1, 2}), DosErrorReadFault);
        EXPECT_EQ(memory.WritesTaken(), 0u);
        EXPECT_EQ(memory.Bytes(), damaged);
    }

    // fsck.fat -n's judgement of an image's bytes.
    ToolRun Fsck(const Bytes& bytes)
    {
        const TestImage judged{tree.Path("judged.img"), ImageKind::Floppy12, 0, bytes.size()};
        WriteFileBytes(judged.file, bytes);
        return judged.Check(tree);
    }

    TempTree tree;
    Floppy good;
    std::vector<std::uint32_t> a;
    std::vector<std::uint32_t> b;
    std::uint32_t sub = 0;
};

TEST_F(DamageTest, ADamagedChainIsAReadFaultWhereItIsMet)
{
    struct Damage {
        const char* what;
        std::function<void(Floppy&)> apply;
        const char* file;
        // How many bytes must still arrive, and be right, before the fault.
        std::size_t readBeforeFault;
    };
    const auto& ca = a;
    const auto& cb = b;
    // Good clusters before the fault are still delivered: a bad link out of the second cluster
    // gives 2 * 512 = 1024 bytes. If the second cluster is itself marked bad, only 512 arrive. A
    // cluster that two links lead to is not read at all, whichever file reaches it: a loop back to
    // ca[1] stops after 512 bytes, one back to the start gives 0, and the crossing at ca[2] stops
    // both A.DAT and B.DAT at 1024.
    const Damage damages[] = {
        {"leaves the volume by a reserved value", [&](Floppy& f) { f.SetEntry(ca[1], 0xFF0); }, "A.DAT", 1024},
        {"names a cluster past the last", [&](Floppy& f) { f.SetEntry(ca[1], f.geometry.LastCluster() + 1); }, "A.DAT",
         1024},
        {"runs into a cluster marked bad", [&](Floppy& f) { f.SetEntry(ca[1], 0xFF7); }, "A.DAT", 512},
        {"loops back into itself", [&](Floppy& f) { f.SetEntry(ca[2], ca[1]); }, "A.DAT", 512},
        {"loops back to its start", [&](Floppy& f) { f.SetEntry(ca[2], ca[0]); }, "A.DAT", 0},
        {"crosses into another file", [&](Floppy& f) { f.SetEntry(cb[1], ca[2]); }, "B.DAT", 1024},
        {"is crossed by another file", [&](Floppy& f) { f.SetEntry(cb[1], ca[2]); }, "A.DAT", 1024},
        {"runs into a free cluster", [&](Floppy& f) { f.SetEntry(ca[1], f.FreeCluster()); }, "A.DAT", 1024},
        {"ends before the file's size", [&](Floppy& f) { f.SetEntry(ca[1], 0xFFF); }, "A.DAT", 1024},
        {"starts in a free cluster",
         [&](Floppy& f) {
             // The directory entry still names the first cluster, so the file keeps its size but
             // owns nothing in the FAT.
             for (auto c : ca) f.SetEntry(c, 0);
         },
         "A.DAT", 0},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const Damaged damaged = MountDamaged(damage.apply);
        ASSERT_TRUE(damaged.volume);
        fat::Volume* const volume = damaged.volume.get();
        fat::FileReader reader;
        // Opening succeeds even where the first cluster is already wrong; the fault belongs to the
        // read.
        ASSERT_EQ(volume->OpenForReading(EntryNamed(*volume, volume->Root(), damage.file), reader), DosOk);
        Bytes buffer(1500);
        std::size_t done = 0;
        EXPECT_EQ(reader.Read(0, buffer, done), DosErrorReadFault);
        EXPECT_EQ(done, damage.readBeforeFault);
        const Bytes expected = Pattern(1500, damage.file[0] == 'A' ? 1 : 2);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(done), expected.begin()));
        ExpectNoWrites(*volume, *damaged.memory, damaged.floppy.bytes);
    }
}

TEST_F(DamageTest, ADirectoryThatLoopsIsAReadFault)
{
    struct Damage {
        const char* what;
        std::function<void(Floppy&)> apply;
    };
    const std::uint32_t subCluster = sub;
    // SUB's slot for C.DAT turned into a subdirectory entry that leads back.
    const auto loopEntry = [subCluster](Floppy& f, std::uint32_t target) {
        // The first two slots of a subdirectory are . and .., so C.DAT sits in the third, 2 * 32 =
        // 64 bytes into the cluster.
        const std::size_t slot = f.geometry.ClusterOffset(subCluster) + 2 * fat::directoryEntrySize;
        setU8At(f.bytes, slot + fat::offsetOfEntryAttributes, DosAttributeDirectory);
        setU16At(f.bytes, slot + fat::offsetOfEntryClusterLow, static_cast<std::uint16_t>(target));
    };
    const Damage damages[] = {
        {"a chain onto itself", [&](Floppy& f) { f.SetEntry(subCluster, subCluster); }},
        {"an entry leading to its own directory", [&](Floppy& f) { loopEntry(f, subCluster); }},
        {"an entry leading to the root", [&](Floppy& f) { loopEntry(f, 0); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const Damaged damaged = MountDamaged(damage.apply);
        ASSERT_TRUE(damaged.volume);
        fat::Volume* const volume = damaged.volume.get();
        fat::DirectoryRef directory;
        ASSERT_EQ(volume->Enter(EntryNamed(*volume, volume->Root(), "SUB"), directory), DosOk);
        std::vector<fat::DirectoryEntry> entries;
        DosStatus status = volume->List(directory, entries);
        // A looping chain already fails in List. A looping entry lists normally, as the third
        // after . and .., and fails only when it is entered.
        if (status == DosOk) {
            ASSERT_EQ(entries.size(), 3u);
            fat::DirectoryRef inner;
            status = volume->Enter(entries[2], inner);
        }
        EXPECT_EQ(status, DosErrorReadFault);
        ExpectNoWrites(*volume, *damaged.memory, damaged.floppy.bytes);
    }
}

// Damage that no read has met yet is found by the look at the whole volume before its first write,
// as fsck.fat -n finds it: the volume then takes no write at all, and its files still read.
TEST_F(DamageTest, AVolumeFoundDamagedBeforeItsFirstWriteTakesNoWriteAtAll)
{
    const auto& ca = a;
    const auto& cb = b;
    const std::uint32_t subCluster = sub;
    const struct {
        const char* what;
        std::function<void(Floppy&)> apply;
    } damages[] = {
        // B.DAT's own clusters are then lost ones, which is no damage: only the sharing is.
        {"two entries share a chain", [&](Floppy& f) { f.SetFirstCluster("B.DAT", ca[0]); }},
        {"one chain runs into another", [&](Floppy& f) { f.SetEntry(cb[2], ca[1]); }},
        {"a file's chain is a directory's", [&](Floppy& f) { f.SetFirstCluster("B.DAT", subCluster); }},
        {"a first cluster is free",
         [&](Floppy& f) {
             for (const std::uint32_t cluster : cb) f.SetEntry(cluster, 0);
         }},
        {"a first cluster lies outside the volume",
         [&](Floppy& f) { f.SetFirstCluster("B.DAT", f.geometry.LastCluster() + 1); }},
        {"a chain loops", [&](Floppy& f) { f.SetEntry(cb[2], cb[1]); }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        Damaged damaged = MountDamaged(damage.apply);
        ASSERT_TRUE(damaged.volume);
        EXPECT_NE(Fsck(damaged.floppy.bytes).exitCode, 0) << "fsck.fat finds no damage";
        fat::Volume& volume = *damaged.volume;

        // A new file, a replacement and a deletion of the file no damage touches, all refused.
        EXPECT_EQ(WriteFile(volume, volume.Root(), "NEW.DAT", Pattern(700, 7)), DosErrorReadFault);
        EXPECT_EQ(WriteFile(volume, volume.Root(), "A.DAT", Pattern(700, 7)), DosErrorReadFault);
        fat::DirectoryRef inSub;
        ASSERT_EQ(volume.Enter(EntryNamed(volume, volume.Root(), "SUB"), inSub), DosOk);
        EXPECT_EQ(volume.Delete(EntryNamed(volume, inSub, "C.DAT")), DosErrorReadFault);
        EXPECT_EQ(volume.Flush(), DosOk);
        damaged.volume.reset();
        EXPECT_EQ(damaged.memory->WritesTaken(), 0u);
        EXPECT_EQ(damaged.memory->Bytes(), damaged.floppy.bytes);

        ASSERT_EQ(fat::Volume::Mount(*damaged.memory, fat::firstFatPartition, damaged.volume), DosOk);
        fat::DirectoryRef again;
        ASSERT_EQ(damaged.volume->Enter(EntryNamed(*damaged.volume, damaged.volume->Root(), "SUB"), again), DosOk);
        EXPECT_EQ(ReadWhole(*damaged.volume, EntryNamed(*damaged.volume, again, "C.DAT")), Pattern(100, 3));
    }
}

// FAT copies that differ are left as found: mounting, reading and flushing write nothing; a write
// whose FAT changes lie elsewhere puts each changed sector into both copies; one that would change
// a sector whose copies differ is refused, since either copy may be the intact one.
TEST_F(DamageTest, FatCopiesThatDifferAreLeftAsFound)
{
    const std::uint32_t sectorBytes = good.geometry.bytesPerSector;
    const auto copyOf = [&](const Bytes& bytes, std::uint32_t copy, std::uint32_t sector) {
        const std::size_t at = good.geometry.fatOffset + copy * good.geometry.fatBytes +
                               std::size_t{sector} * sectorBytes;
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + sectorBytes));
    };
    // The first copy marks a free cluster whose entry lies in the sector as bad; the second does not.
    const auto differIn = [&](std::uint32_t sector) {
        Floppy floppy = good;
        const std::uint32_t cluster = ((sector * sectorBytes + 100) * 2 / 3) & ~1u;
        EXPECT_EQ(floppy.Entry(cluster), 0u);
        floppy.SetEntry(cluster, 0xFF7);
        const std::size_t second = good.geometry.fatOffset + good.geometry.fatBytes;
        std::copy_n(good.bytes.begin() + static_cast<std::ptrdiff_t>(second), good.geometry.fatBytes,
                    floppy.bytes.begin() + static_cast<std::ptrdiff_t>(second));
        return floppy.bytes;
    };
    const std::uint32_t lastSector = static_cast<std::uint32_t>(good.geometry.fatBytes / sectorBytes) - 1;

    {
        SCOPED_TRACE("a run that only reads");
        const Bytes bytes = differIn(0);
        ASSERT_NE(Fsck(bytes).output.find("differ"), std::string::npos) << Fsck(bytes).output;
        fat::MemoryImage memory(bytes);
        {
            std::unique_ptr<fat::Volume> volume;
            ASSERT_EQ(fat::Volume::Mount(memory, fat::firstFatPartition, volume), DosOk);
            EXPECT_EQ(ReadWhole(*volume, EntryNamed(*volume, volume->Root(), "A.DAT")), Pattern(1500, 1));
            EXPECT_EQ(volume->Flush(), DosOk);
        }
        EXPECT_EQ(memory.WritesTaken(), 0u);
    }
    {
        SCOPED_TRACE("a write whose FAT changes lie where the copies agree");
        const Bytes bytes = differIn(lastSector);
        fat::MemoryImage memory(bytes);
        {
            std::unique_ptr<fat::Volume> volume;
            ASSERT_EQ(fat::Volume::Mount(memory, fat::firstFatPartition, volume), DosOk);
            ASSERT_EQ(WriteFile(*volume, volume->Root(), "NEW.DAT", Pattern(1300, 7)), DosOk);
            EXPECT_EQ(volume->Flush(), DosOk);
        }
        const Bytes after = memory.Bytes();
        EXPECT_EQ(copyOf(after, 0, 0), copyOf(after, 1, 0));
        EXPECT_NE(copyOf(after, 0, 0), copyOf(bytes, 0, 0));
        for (std::uint32_t copy = 0; copy < 2; ++copy)
            EXPECT_EQ(copyOf(after, copy, lastSector), copyOf(bytes, copy, lastSector));
        // fsck.fat finds what it found before, and the new file is there.
        const TestImage judged{tree.Path("after.img"), ImageKind::Floppy12, 0, after.size()};
        WriteFileBytes(judged.file, after);
        EXPECT_EQ(judged.Check(tree).exitCode, Fsck(bytes).exitCode);
        EXPECT_EQ(judged.Get(tree, "NEW.DAT"), Pattern(1300, 7));
        EXPECT_EQ(judged.Get(tree, "A.DAT"), Pattern(1500, 1));
    }
    {
        SCOPED_TRACE("a write that would change a sector whose copies differ");
        const Bytes bytes = differIn(0);
        fat::MemoryImage memory(bytes);
        {
            std::unique_ptr<fat::Volume> volume;
            ASSERT_EQ(fat::Volume::Mount(memory, fat::firstFatPartition, volume), DosOk);
            EXPECT_EQ(WriteFile(*volume, volume->Root(), "NEW.DAT", Pattern(1300, 7)), DosErrorReadFault);
            EXPECT_EQ(volume->Delete(EntryNamed(*volume, volume->Root(), "B.DAT")), DosErrorReadFault);
            EXPECT_EQ(volume->Flush(), DosOk);
        }
        // The new file's data may have reached clusters free on the disk; its FAT copies and its
        // root directory are as they were.
        const std::size_t systemArea = good.geometry.rootDirectoryOffset +
                                       std::size_t{good.geometry.rootEntryCount} * fat::directoryEntrySize;
        EXPECT_TRUE(
            std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(systemArea), memory.Bytes().begin()));
    }
}

// On FAT32 the root is a chain like any other: an entry that names the root's cluster claims it a
// second time, and freeing that entry's chain would free the root, the whole volume with it.
TEST(Fat32Damage, AnEntryThatNamesTheRootsClusterMakesTheVolumeTakeNoWrite)
{
    REELPACK_NEED_FAT_TOOLS();
    TempTree tree;
    const TestImage image = MakeImage(tree, ImageKind::Disk32);
    image.Put(tree, "A.DAT", Pattern(3000, 1));
    image.Put(tree, "B.DAT", Pattern(700, 2));
    Bytes bytes = ReadFileBytes(image.file);
    fat::VolumeGeometry geometry;
    ASSERT_EQ(fat::ReadGeometry(bytes, bytes.size(), geometry), DosOk);
    const fat::EntryName b = StoredName("B.DAT");
    const std::uint64_t root = geometry.ClusterOffset(geometry.rootCluster);
    bool named = false;
    for (std::uint32_t slot = 0; slot < geometry.bytesPerCluster / fat::directoryEntrySize; ++slot) {
        const std::size_t at = static_cast<std::size_t>(root) + slot * fat::directoryEntrySize;
        if (!std::equal(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) continue;
        setU16At(bytes, at + fat::offsetOfEntryClusterLow, static_cast<std::uint16_t>(geometry.rootCluster));
        setU16At(bytes, at + fat::offsetOfEntryClusterHigh, static_cast<std::uint16_t>(geometry.rootCluster >> 16));
        named = true;
    }
    ASSERT_TRUE(named);
    WriteFileBytes(image.file, bytes);
    EXPECT_NE(image.Check(tree).exitCode, 0) << "fsck.fat finds no damage";

    fat::MemoryImage memory(bytes);
    {
        std::unique_ptr<fat::Volume> volume;
        ASSERT_EQ(fat::Volume::Mount(memory, fat::firstFatPartition, volume), DosOk);
        EXPECT_EQ(WriteFile(*volume, volume->Root(), "B.DAT", Pattern(100, 3)), DosErrorReadFault);
        EXPECT_EQ(volume->Delete(EntryNamed(*volume, volume->Root(), "B.DAT")), DosErrorReadFault);
        EXPECT_EQ(WriteFile(*volume, volume->Root(), "NEW.DAT", Pattern(100, 3)), DosErrorReadFault);
        EXPECT_EQ(ReadWhole(*volume, EntryNamed(*volume, volume->Root(), "A.DAT")), Pattern(3000, 1));
        EXPECT_EQ(volume->Flush(), DosOk);
    }
    EXPECT_EQ(memory.WritesTaken(), 0u);
    EXPECT_EQ(memory.Bytes(), bytes);
}

// Files committed before damage is met are written as they were committed, though their writes
// were still gathered; from then on the volume takes no more.
TEST_F(DamageTest, WhatWasCommittedBeforeDamageIsMetStaysCommitted)
{
    // A chain that ends before its file's size: met only when the file is read.
    const Damaged damaged = MountDamaged([&](Floppy& f) { f.SetEntry(a[1], 0xFFF); });
    ASSERT_TRUE(damaged.volume);
    fat::Volume& volume = *damaged.volume;
    const Bytes committed = Pattern(1300, 9);
    // This succeeds because nothing has yet followed A.DAT's shortened chain.
    ASSERT_EQ(WriteFile(volume, volume.Root(), "NEW.DAT", committed), DosOk);
    fat::FileReader reader;
    ASSERT_EQ(volume.OpenForReading(EntryNamed(volume, volume.Root(), "A.DAT"), reader), DosOk);
    Bytes buffer(1500);
    std::size_t done = 0;
    EXPECT_EQ(reader.Read(0, buffer, done), DosErrorReadFault);
    // Counted after the fault, so that gathered writes put out on meeting it are not blamed on the
    // refused file.
    const std::size_t writesBefore = damaged.memory->WritesTaken();
    EXPECT_EQ(WriteFile(volume, volume.Root(), "LATER.DAT", committed), DosErrorReadFault);
    EXPECT_EQ(damaged.memory->WritesTaken(), writesBefore);

    // Mounting a copy of the image's bytes shows what really reached it, not what the first
    // volume, still alive, may hold in memory.
    fat::MemoryImage after(damaged.memory->Bytes());
    std::unique_ptr<fat::Volume> again;
    ASSERT_EQ(fat::Volume::Mount(after, fat::firstFatPartition, again), DosOk);
    EXPECT_EQ(ReadWhole(*again, EntryNamed(*again, again->Root(), "NEW.DAT")), committed);
    EXPECT_FALSE(Lists(*again, again->Root(), "LATER.DAT"));
}

// A write of the image that fails is reported: by the operation whose write it was, or, when the
// volume had gathered it with others, by the flush that must put everything on the disk.
TEST_F(DamageTest, AFailedWriteIsReportedByTheFlushAtTheLatest)
{
    // With 0, 1 or 2 writes landing, the four operations together always need more than the image
    // takes.
    for (std::size_t cut = 0; cut < 3; ++cut) {
        SCOPED_TRACE("writes that land: " + std::to_string(cut));
        fat::MemoryImage memory(good.bytes);
        std::unique_ptr<fat::Volume> volume;
        ASSERT_EQ(fat::Volume::Mount(memory, fat::firstFatPartition, volume), DosOk);
        memory.CutOffAfterWrites(cut);
        for (const char* name : {"ONE.DAT", "TWO.DAT", "THREE.DAT"})
            static_cast<void>(WriteFile(*volume, volume->Root(), name, Pattern(1300, 9)));
        // Results are dropped here and above because the failure may surface in any of these calls
        // or in none.
        static_cast<void>(volume->Delete(EntryNamed(*volume, volume->Root(), "B.DAT")));
        // The flush must report the failure even if an earlier operation has already done so.
        EXPECT_EQ(volume->Flush(), DosErrorWriteFault);
    }
}

}  // namespace
}  // namespace reelpack::testing::fatimages
