// A run cut off at any moment: the image stops taking writes after N of them, for every N over a
// whole operation. Each name then holds its old file or the whole new one, and fsck.fat -n finds
// no more than lost clusters, differing FAT copies, a wrong free count or orphaned long-name
// entries, all of which it mends without loss.

#include <functional>
#include <limits>
#include <string>

#include "dos/fat/FatImages.h"

namespace reelpack::testing::fatimages {
namespace {

struct Scenario {
    const char* what;
    ImageKind kind;
    const char* name;  // the name whose content must be whole
    Bytes oldContent;  // empty: the name did not exist
    bool nameRemains;  // false: the operation deletes the name
    Bytes newContent;
    std::function<void(fat::Volume&)> run;
};

constexpr std::size_t allWrites = std::numeric_limits<std::size_t>::max();

// What the image holds after `run` on a volume mounted from `base`, when the image takes only its
// first `cut` writes; `writes` counts those it took, the volume's own when it is let go included.
Bytes RunCutOff(const Bytes& base, std::size_t cut, const std::function<void(fat::Volume&)>& run, std::size_t& writes)
{
    fat::MemoryImage memory(base);
    memory.CutOffAfterWrites(cut);
    {
        std::unique_ptr<fat::Volume> volume;
        EXPECT_EQ(fat::Volume::Mount(memory, fat::firstFatPartition, volume), DosOk);
        if (volume) run(*volume);
    }
    writes = memory.WritesTaken();
    return memory.Bytes();
}

class CutOffTest : public ::testing::Test {
protected:
    void SetUp() override { REELPACK_NEED_FAT_TOOLS(); }
    TempTree tree;
};

TEST_F(CutOffTest, EveryNameHoldsItsOldFileOrTheWholeNewOne)
{
    const Bytes old = Pattern(5000, 1);
    const Bytes replacement = Pattern(7000, 2);
    const std::vector<Scenario> scenarios = {
        {"a long-named file replaced", ImageKind::Floppy12, "OLDLON~1.DAT", old, true, replacement,
         [&](fat::Volume& volume) {
             static_cast<void>(WriteFile(volume, volume.Root(), "OLDLON~1.DAT", replacement));
         }},
        {"a file replaced on FAT32", ImageKind::Disk32, "OLDLON~1.DAT", old, true, replacement,
         [&](fat::Volume& volume) {
             static_cast<void>(WriteFile(volume, volume.Root(), "OLDLON~1.DAT", replacement));
         }},
        {"a file created in a full subdirectory, which grows",
         ImageKind::Floppy12,
         "SUB/NEW.DAT",
         {},
         true,
         replacement,
         [&](fat::Volume& volume) {
             fat::DirectoryRef sub;
             static_cast<void>(volume.Enter(EntryNamed(volume, volume.Root(), "SUB"), sub));
             static_cast<void>(WriteFile(volume, sub, "NEW.DAT", replacement));
         }},
        {"a long-named file deleted on FAT32",
         ImageKind::Disk32,
         "OLDLON~1.DAT",
         old,
         false,
         {},
         [&](fat::Volume& volume) {
             static_cast<void>(volume.Delete(EntryNamed(volume, volume.Root(), "OLDLON~1.DAT")));
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.what);
        TestImage image = MakeImage(tree, scenario.kind, "base.img");
        image.Put(tree, "Old Long Name.dat", old);
        image.Put(tree, "OTHER.DAT", Pattern(3000, 3));
        image.MakeDirectory("SUB");
        for (int index = 0; index < 14; ++index) image.Put(tree, "SUB/F" + std::to_string(index) + ".DAT", {});
        const Bytes base = ReadFileBytes(image.file);

        std::size_t writes = 0;
        static_cast<void>(RunCutOff(base, allWrites, scenario.run, writes));
        ASSERT_GT(writes, 2u);
        for (std::size_t cut = 0; cut <= writes; ++cut) {
            SCOPED_TRACE("cut off after " + std::to_string(cut) + " of " + std::to_string(writes) + " writes");
            std::size_t taken = 0;
            WriteFileBytes(image.file, RunCutOff(base, cut, scenario.run, taken));
            const ToolRun check = image.Check(tree);
            EXPECT_EQ(FindingsACutMayNotLeave(check.output), std::vector<std::string>{}) << check.output;
            EXPECT_EQ(image.Get(tree, "OTHER.DAT"), Pattern(3000, 3));
            if (!image.Has(scenario.name)) {
                EXPECT_TRUE(scenario.oldContent.empty() || !scenario.nameRemains) << "the name was lost";
                continue;
            }
            const Bytes now = image.Get(tree, scenario.name);
            EXPECT_TRUE(now == scenario.oldContent || (scenario.nameRemains && now == scenario.newContent))
                << "the name holds " << now.size() << " bytes of neither file";
        }
        // Not cut off, the whole operation is done and fsck.fat finds nothing at all.
        EXPECT_EQ(image.Check(tree).exitCode, 0);
        EXPECT_EQ(image.Has(scenario.name), scenario.nameRemains);
    }
}

// Several files written one after another land in few writes of the image, data, chains and
// entries of all of them gathered: a cut anywhere still leaves each name old or whole, the
// replaced file's old chain freed only once its new entry stands, and a subdirectory that grows
// on the way included.
TEST_F(CutOffTest, FilesWrittenOneAfterAnotherAreEachOldOrWhole)
{
    struct Named {
        std::string name;
        Bytes old;  // empty: the name is new
        Bytes written;
    };
    const std::vector<Named> files = {
        {"A.DAT", {}, Pattern(1300, 4)},       {"OLDLON~1.DAT", Pattern(5000, 1), Pattern(7000, 2)},
        {"B.DAT", {}, Pattern(700, 5)},        {"EMPTY.DAT", {}, {}},
        {"SUB/NEW.DAT", {}, Pattern(2100, 6)}, {"C.DAT", {}, Pattern(4096, 7)},
    };
    for (const ImageKind kind : {ImageKind::Floppy12, ImageKind::Disk32}) {
        SCOPED_TRACE(NameOf(kind));
        TestImage image = MakeImage(tree, kind, "batch.img");
        image.Put(tree, "Old Long Name.dat", Pattern(5000, 1));
        image.Put(tree, "OTHER.DAT", Pattern(3000, 3));
        image.MakeDirectory("SUB");
        // SUB's first cluster full on the floppy, so that NEW.DAT makes it grow.
        for (int index = 0; index < 14; ++index) image.Put(tree, "SUB/F" + std::to_string(index) + ".DAT", {});
        const Bytes base = ReadFileBytes(image.file);
        const auto run = [&](fat::Volume& volume) {
            fat::DirectoryRef sub;
            static_cast<void>(volume.Enter(EntryNamed(volume, volume.Root(), "SUB"), sub));
            for (const Named& file : files) {
                const bool inSub = file.name.starts_with("SUB/");
                static_cast<void>(WriteFile(volume, inSub ? sub : volume.Root(),
                                            inSub ? file.name.substr(4) : file.name, file.written));
            }
        };

        std::size_t writes = 0;
        static_cast<void>(RunCutOff(base, allWrites, run, writes));
        // Fewer than one write for each file's data, each FAT copy's share of its chain, and its entry.
        EXPECT_LT(writes, 4 * files.size());
        for (std::size_t cut = 0; cut <= writes; ++cut) {
            SCOPED_TRACE("cut off after " + std::to_string(cut) + " of " + std::to_string(writes) + " writes");
            std::size_t taken = 0;
            WriteFileBytes(image.file, RunCutOff(base, cut, run, taken));
            const ToolRun check = image.Check(tree);
            EXPECT_EQ(FindingsACutMayNotLeave(check.output), std::vector<std::string>{}) << check.output;
            EXPECT_EQ(image.Get(tree, "OTHER.DAT"), Pattern(3000, 3));
            for (const Named& file : files) {
                SCOPED_TRACE(file.name);
                if (!image.Has(file.name)) {
                    EXPECT_TRUE(file.old.empty()) << "the name lost its old file";
                    continue;
                }
                const Bytes now = image.Get(tree, file.name);
                EXPECT_TRUE((!file.old.empty() && now == file.old) || now == file.written)
                    << "the name holds " << now.size() << " bytes of neither file";
            }
        }
        EXPECT_EQ(image.Check(tree).exitCode, 0);
        for (const Named& file : files) EXPECT_EQ(image.Get(tree, file.name), file.written) << file.name;
    }
}

}  // namespace
}  // namespace reelpack::testing::fatimages
