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

    // Two entries share three bytes, so entry n starts at byte n + n / 2. Entry 4 is the low 12
    // bits of the pair at byte 6, and entry 5 the high 12 bits of the pair at byte 7. Only the
    // first FAT copy is read, which is enough while SetEntry keeps the copies alike.
    std::uint32_t Entry(std::uint32_t cluster) const
    {
        const std::uint16_t pair = u16At(bytes, geometry.fatOffset + cluster + cluster / 2);
        return (cluster & 1u) != 0 ? static_cast<std::uint32_t>(pair >> 4) : pair & 0x0FFFu;
    }
    // Writes the entry into each FAT copy, so that the damage is not merely a difference between
    // copies. The four bits of the pair that belong to the neighbouring entry are kept, otherwise
    // one damage would quietly become two. The value must fit in 12 bits.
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
    // Follows the links from head, which is itself the first element, until a value of 0xFF8 or
    // more marks the end. The limit of 100 clusters stops the walk if the links run in a circle.
    std::vector<std::uint32_t> Chain(std::uint32_t head) const
    {
        std::vector<std::uint32_t> chain{head};
        while (Entry(chain.back()) < 0xFF8 && chain.size() < 100) chain.push_back(Entry(chain.back()));
        return chain;
    }
    // Searches downwards from the last cluster and relies on one being free, as the few small
    // files put on the floppy leave it.
    std::uint32_t FreeCluster() const
    {
        std::uint32_t cluster = geometry.LastCluster();
        while (Entry(cluster) != 0) --cluster;
        return cluster;
    }
};

// SetUp makes one good image and notes which clusters its files occupy. Each damaged test then
// changes a copy at a chosen link, so the good image stays fit for the next damage in the same
// test.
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
