// Reading: listings in the directory's own order with the entries' own attributes and times,
// files read through their chains, subdirectories entered, on every kind of image.

#include <cstdio>

#include "dos/fat/FatImages.h"

namespace reelpack::testing::fatimages {
namespace {

class ReadTest : public ::testing::TestWithParam<ImageKind> {
protected:
    // The tools are checked first because the skip returns from SetUp; without them MakeImage
    // would throw.
    void SetUp() override
    {
        REELPACK_NEED_FAT_TOOLS();
        image = MakeImage(tree, GetParam());
    }
    TempTree tree;
    TestImage image;
};

std::vector<std::string> NamesOf(const std::vector<fat::DirectoryEntry>& entries)
{
    std::vector<std::string> names;
    for (const fat::DirectoryEntry& entry : entries) names.push_back(ShownName(entry.name));
    return names;
}

// mdir's way of showing an entry's date and time, for comparing the words we read with it.
std::string MdirTimestamp(const fat::DirectoryEntry& entry)
{
    char text[32];
    // The date word holds the years since 1980 from bit 9, the month from bit 5 and the day in the
    // lowest five bits; the time word holds hours from bit 11 and minutes from bit 5, so 0x6000
    // gives 12:00. Seconds are dropped, as mdir does not list them.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u  %2u:%02u", 1980u + (entry.date >> 9), (entry.date >> 5) & 15u,
                  entry.date & 31u, entry.time >> 11, (entry.time >> 5) & 63u);
    return text;
}

TEST_P(ReadTest, ListsTheDirectoryInItsOwnOrderWithItsOwnAttributesAndTimes)
{
    ASSERT_EQ(RunTool({"mlabel", "-i", image.MtoolsImage(), "::MYLABEL"}).exitCode, 0);
    image.Put(tree, "FIRST.TXT", BytesOf("first"));
    image.Put(tree, "ZEBRA.TXT", BytesOf("zebra"));
    image.Put(tree, "ALPHA.TXT", BytesOf("alpha"));
    image.Put(tree, "Long Name File.txt", BytesOf("long"));
    // This frees a single slot between the two other files, and SUB, made next, fills it. SUB is
    // thus the last created but second in the listing, so neither sorting nor creation order could
    // give the expected result.
    ASSERT_EQ(RunTool({"mdel", "-i", image.MtoolsImage(), "::ZEBRA.TXT"}).exitCode, 0);
    image.MakeDirectory("SUB");
    image.SetAttributes("FIRST.TXT", "+h");
    image.SetAttributes("ALPHA.TXT", "+r");
    image.SetAttributes("SUB", "+s");

    MountedImage mounted = MountFile(image.file);
    ASSERT_TRUE(mounted.volume);
    std::vector<fat::DirectoryEntry> entries;
    ASSERT_EQ(mounted.volume->List(mounted.volume->Root(), entries), DosOk);
    // No label, no deleted ZEBRA.TXT (whose slot SUB took), the long name by its alias, nothing
    // sorted.
    EXPECT_EQ(NamesOf(entries), (std::vector<std::string>{"FIRST.TXT", "SUB", "ALPHA.TXT", "LONGNA~1.TXT"}));
    ASSERT_EQ(entries.size(), 4u);
    // mcopy sets the archive attribute on files, and mattrib's + adds to it rather than replacing
    // it.
    EXPECT_EQ(entries[0].attributes, DosAttributeHidden | DosAttributeArchive);
    EXPECT_EQ(entries[1].attributes, DosAttributeDirectory | DosAttributeSystem);
    EXPECT_EQ(entries[2].attributes, DosAttributeReadOnly | DosAttributeArchive);
    EXPECT_EQ(entries[2].size, 5u);

    // The times come from the clock when the tools ran, so mdir's reading of the same entries
    // serves in place of fixed expected values.
    const std::string listing = image.Listing();
    for (const fat::DirectoryEntry& entry : entries) {
        SCOPED_TRACE(ShownName(entry.name));
        if (!entry.IsDirectory()) {
            EXPECT_NE(listing.find(MdirTimestamp(entry)), std::string::npos) << listing;
        }
    }
    EXPECT_LT(entries[0].location.slot, entries[1].location.slot);
}

TEST_P(ReadTest, ReadsFilesThroughTheirChainsAtAnyPosition)
{
    // 307217 bytes are 600 sectors and 17 bytes, so the last cluster is partly used. 700 bytes
    // cross a sector boundary, and the empty file needs no cluster.
    const Bytes big = Pattern(300 * 1024 + 17, 1);
    const Bytes small = Pattern(700, 2);
    image.Put(tree, "BIG.DAT", big);
    image.Put(tree, "SMALL.DAT", small);
    image.Put(tree, "EMPTY.DAT", {});

    MountedImage mounted = MountFile(image.file);
    ASSERT_TRUE(mounted.volume);
    fat::Volume& volume = *mounted.volume;
    EXPECT_EQ(ReadWhole(volume, EntryNamed(volume, volume.Root(), "BIG.DAT")), big);
    EXPECT_EQ(ReadWhole(volume, EntryNamed(volume, volume.Root(), "SMALL.DAT")), small);
    EXPECT_EQ(ReadWhole(volume, EntryNamed(volume, volume.Root(), "EMPTY.DAT")), Bytes{});

    fat::FileReader reader;
    ASSERT_EQ(volume.OpenForReading(EntryNamed(volume, volume.Root(), "BIG.DAT"), reader), DosOk);
    struct Piece {
        std::uint32_t position;
        std::size_t asked;
        std::size_t expected;
    };
    // One reader serves all pieces and the positions also go backwards, so it has to find its
    // place in the chain anew. Two bytes at 511 cross a sector boundary, 1024 asked at 307207 give
    // the last 10, and at the end of the file the read succeeds with 0.
    for (const Piece& piece : {Piece{200000, 5000, 5000}, Piece{511, 2, 2}, Piece{0, 1, 1},
                               Piece{static_cast<std::uint32_t>(big.size() - 10), 1024, 10},
                               Piece{static_cast<std::uint32_t>(big.size()), 1024, 0}}) {
        SCOPED_TRACE(piece.position);
        Bytes buffer(piece.asked);
        std::size_t done = 0;
        ASSERT_EQ(reader.Read(piece.position, buffer, done), DosOk);
        ASSERT_EQ(done, piece.expected);
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(done),
                               big.begin() + piece.position));
    }
}

TEST_P(ReadTest, EntersSubdirectoriesAndListsDotAndDotDotAsTheyStand)
{
    image.MakeDirectory("SUB");
    image.MakeDirectory("SUB/DEEP");
    image.Put(tree, "SUB/DEEP/INNER.TXT", BytesOf("inner"));
    image.Put(tree, "SUB/BESIDE.TXT", BytesOf("beside"));

    MountedImage mounted = MountFile(image.file);
    ASSERT_TRUE(mounted.volume);
    fat::Volume& volume = *mounted.volume;
    const fat::DirectoryEntry subEntry = EntryNamed(volume, volume.Root(), "SUB");
    fat::DirectoryRef sub;
    ASSERT_EQ(volume.Enter(subEntry, sub), DosOk);
    std::vector<fat::DirectoryEntry> entries;
    ASSERT_EQ(volume.List(sub, entries), DosOk);
    EXPECT_EQ(NamesOf(entries), (std::vector<std::string>{".", "..", "DEEP", "BESIDE.TXT"}));
    // SUB's entry in the root and the dot inside SUB are two entries of one directory, so neither
    // name nor location can decide.
    EXPECT_TRUE(volume.SameObject(subEntry, entries[0]));
    EXPECT_FALSE(volume.SameObject(subEntry, entries[2]));

    fat::DirectoryRef up;
    ASSERT_EQ(volume.Enter(entries[1], up), DosOk);
    // By FAT convention a .. entry that leads to the root stores cluster 0, on FAT32 too, where
    // the root has a cluster number of its own; Enter has to map that to Root().
    EXPECT_EQ(up, volume.Root());
    fat::DirectoryRef deep;
    ASSERT_EQ(volume.Enter(entries[2], deep), DosOk);
    EXPECT_EQ(ReadWhole(volume, EntryNamed(volume, deep, "INNER.TXT")), BytesOf("inner"));
    fat::DirectoryRef notADirectory;
    // A file cannot be entered, nor a directory opened for reading; both give access denied.
    EXPECT_EQ(volume.Enter(entries[3], notADirectory), DosErrorAccessDenied);
    fat::FileReader reader;
    EXPECT_EQ(volume.OpenForReading(entries[2], reader), DosErrorAccessDenied);
}

// Runs each test once per image kind; KindName puts the kind in the test's name, which has to be
// unique.
INSTANTIATE_TEST_SUITE_P(Images, ReadTest, ::testing::ValuesIn(AllImageKinds()), KindName);

}  // namespace
}  // namespace reelpack::testing::fatimages
