#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DosOnTempTree.h"
#include "prodfile/ShowImage.h"
#include "support/ScratchFileSystem.h"

namespace reelpack::testing {
namespace {

// Reads the low byte first, so a byte of 0x34 followed by 0x12 gives 0x1234.
std::uint16_t WordAt(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

SlideSpec SlideNamed(std::string name)
{
    SlideSpec slide;
    slide.name = std::move(name);
    return slide;
}

// Slots count from 1: slot 1 starts at 236, right behind the last order word at 234, and slot 90
// at 8068. The ShowImage method of the same name gives access to a slot, while this function gives
// its offset.
std::size_t Slot(int n) { return 148 + 88 * static_cast<std::size_t>(n); }

// An entry whose every byte is 0x77 apart from its name, so that the test sees which bytes of an
// appended slot come from the entry and which the append sets itself.
ShowEntry MarkedEntry(std::string_view name)
{
    ShowEntry entry;
    entry.bytes.fill(0x77);
    entry.Ref().SetName(SlideName(name));
    return entry;
}

class ShowFileTest : public DosOnTempTree {
protected:
    // Shared by the calls of a test. It holds one show image at a time, so loading another show
    // replaces the one being worked on.
    PackageFiles files;
};

TEST_F(ShowFileTest, NewShowBytes)
{
    // Has to be set before the create, which takes the new show's description from here.
    files.newShowDescription = Text40("This is a newly created slideshow.");
    FileBlock fileBlock;
    CreateShowFile(dos, files, fileBlock, PathString("NEWSHOW.SHW"));
    ASSERT_EQ(fileBlock.status, DosOk);
    EXPECT_FALSE(IsClosed(fileBlock)) << "the new show stays open";

    // Everything not set below must be zero, so the comparison covers the unused bytes too. The
    // description is 34 characters long: its length goes at 8 and its text at 9 to 42.
    Bytes expected(8192, 0);
    const std::string tag = "SHOW";
    std::copy(tag.begin(), tag.end(), expected.begin());
    expected[6] = 16;
    const std::string description = "This is a newly created slideshow.";
    expected[8] = 34;
    std::copy(description.begin(), description.end(), expected.begin() + 9);
    expected[50] = 255;
    expected[51] = 255;
    expected[52] = 1;
    // The file is read while the show is still open, so the create must have put all 8192 bytes
    // there without waiting for a close.
    EXPECT_EQ(ReadFileBytes(tree.Path("NEWSHOW.SHW")), expected);
}

TEST_F(ShowFileTest, CreateEmptiesAnExistingFile)
{
    // Longer than a new show and filled with a non-zero byte, so that both a file that was not
    // shortened and a leftover byte would be noticed.
    tree.Write("NEWSHOW.SHW", Bytes(20000, 0x33));
    FileBlock fileBlock;
    CreateShowFile(dos, files, fileBlock, PathString("NEWSHOW.SHW"));
    ASSERT_EQ(fileBlock.status, DosOk);
    ASSERT_EQ(DosClose(dos, fileBlock.transfer.handle), DosOk);
    const Bytes bytes = ReadFileBytes(tree.Path("NEWSHOW.SHW"));
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(bytes[8], 0) << "an empty description";
    EXPECT_EQ(bytes[8191], 0);
}

TEST_F(ShowFileTest, AppendsFillSlotsInOrder)
{
    FileBlock fileBlock;
    CreateShowFile(dos, files, fileBlock, PathString("NEWSHOW.SHW"));
    ASSERT_EQ(fileBlock.status, DosOk);
    // The names are padded to 12 characters, so each fills bytes 0 to 12 of its slot together with
    // its length byte. The checks on the entry's other bytes therefore start at 13.
    for (const char* name : {"A       .CHT", "B       .CHT", "C       .CHT"}) {
        AppendShowEntry(files, fileBlock, MarkedEntry(name));
    }
    SaveShowImage(dos, files, fileBlock);
    ASSERT_EQ(fileBlock.status, DosOk);
    EXPECT_TRUE(IsClosed(fileBlock));

    const Bytes bytes = ReadFileBytes(tree.Path("NEWSHOW.SHW"));
    ASSERT_EQ(bytes.size(), 8192u);
    // The count is the word at 4, and the order word of position p is at 54 + 2 * p. Positions 1
    // to 3 name slots 1 to 3, and position 4 is still zero.
    EXPECT_EQ(WordAt(bytes, 4), 3);
    EXPECT_EQ(WordAt(bytes, 56), 1);
    EXPECT_EQ(WordAt(bytes, 58), 2);
    EXPECT_EQ(WordAt(bytes, 60), 3);
    EXPECT_EQ(WordAt(bytes, 62), 0);
    EXPECT_EQ(bytes[236], 12);
    EXPECT_EQ(bytes[237], 'A');
    EXPECT_EQ(bytes[325], 'B');
    EXPECT_EQ(bytes[413], 'C');
    EXPECT_EQ(bytes[500], 0) << "slot 4 stays free";

    // Within a slot: bytes 0 to 57 and 67 from the entry, 58 and 59 kept (0 in a new show),
    // 60 and 61 set to 255, the rest cleared.
    for (int slot = 1; slot <= 3; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const std::size_t base = Slot(slot);
        for (std::size_t offset = 13; offset < 58; ++offset) EXPECT_EQ(bytes[base + offset], 0x77) << offset;
        EXPECT_EQ(WordAt(bytes, base + 58), 0);
        EXPECT_EQ(bytes[base + 60], 255);
        EXPECT_EQ(bytes[base + 61], 255);
        for (std::size_t offset = 62; offset < 88; ++offset) {
            EXPECT_EQ(bytes[base + offset], offset == 67 ? 0x77 : 0) << offset;
        }
    }
}

TEST_F(ShowFileTest, NinetySlotsAndNoMore)
{
    FileBlock fileBlock;
    CreateShowFile(dos, files, fileBlock, PathString("NEWSHOW.SHW"));
    ASSERT_EQ(fileBlock.status, DosOk);
    for (int i = 1; i <= 90; ++i) AppendShowEntry(files, fileBlock, MarkedEntry("S" + std::to_string(i)));
    // A copy, not a reference, since the next append works on the same image and would otherwise
    // be compared with itself.
    const auto full = files.showImage.bytes;
    AppendShowEntry(files, fileBlock, MarkedEntry("EXTRA"));
    EXPECT_EQ(files.showImage.bytes, full) << "a 91st append changes nothing";
    SaveShowImage(dos, files, fileBlock);
    ASSERT_EQ(fileBlock.status, DosOk);

    const Bytes bytes = ReadFileBytes(tree.Path("NEWSHOW.SHW"));
    EXPECT_EQ(WordAt(bytes, 4), 90);
    // The order word of position 90 is at 234, the last one before slot 1.
    EXPECT_EQ(WordAt(bytes, 54 + 2 * 90), 90);
    EXPECT_EQ(bytes[Slot(90)], 3);
    EXPECT_EQ(bytes[Slot(90) + 1], 'S');
    EXPECT_EQ(bytes[8155], 0) << "slot 90 ends at 8155";
    EXPECT_EQ(bytes[8154], 0);
    EXPECT_EQ(bytes[Slot(90) + 67], 0x77);
    // These 36 bytes lie behind the last slot and belong to none, so a write past slot 90 would
    // show here.
    for (std::size_t offset = 8156; offset < 8192; ++offset) EXPECT_EQ(bytes[offset], 0) << offset;
}

// Shows from files may carry any count and any gaps: the append takes the first free slot, keeps
// that slot's data block, and never writes outside `order` or the image.
TEST_F(ShowFileTest, AppendToLoadedShows)
{
    struct Case {
        std::string label;
        std::int16_t slideCount;
        std::vector<int> usedSlots;
        int expectedSlot;
        std::int16_t expectedCount;
        bool orderWritten;
    };
    // The count goes up by one whatever it was, but the order word is written only where the new
    // count is a valid position. For 91 it would fall at 54 + 182 = 236, on the first bytes of
    // slot 1, for 0 it would fall at 54, before position 1, and 32767 wraps to -32768, far in
    // front of the image.
    const std::vector<Case> cases = {
        {"gap at slot 3", 3, {1, 2, 4}, 3, 4, true},
        {"count already 90", 90, {1, 2}, 3, 91, false},
        {"negative count", -1, {}, 1, 0, false},
        {"largest count", 32767, {}, 1, -32768, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ShowSpec layout;
        for (std::size_t i = 0; i < c.usedSlots.size(); ++i)
            layout.slides.push_back(SlideNamed("USED" + std::to_string(i)));
        layout.slots = c.usedSlots;
        // Set apart from the number of slides, so that the header can carry a count that does not
        // match the slots in use.
        layout.slideCount = c.slideCount;
        layout.slides.push_back(SlideNamed(""));  // a free slot whose data block must survive the append
        layout.slides.back().dataBlock = 0x1234;
        // Slides and slot numbers pair up by position, so the free slide added last needs its slot
        // number added last too.
        layout.slots->push_back(c.expectedSlot);
        ShowImage& image = files.showImage;
        const Bytes written = ShowBytes(layout);
        // Puts the bytes straight into the image without a load. That is enough because the append
        // works in memory, and the FileBlock it is given below was never opened.
        std::copy(written.begin(), written.end(), image.bytes.begin());
        const auto before = image.bytes;

        FileBlock fileBlock;
        AppendShowEntry(files, fileBlock, MarkedEntry("NEW.CHT"));
        EXPECT_EQ(image.SlideCount(), c.expectedCount);
        const std::size_t slot = Slot(c.expectedSlot);
        EXPECT_EQ(image.bytes[slot], 7);
        EXPECT_EQ(image.bytes[slot + 1], 'N');
        EXPECT_EQ(u16At(image.bytes, slot + 58), 0x1234);

        // Everything outside the slot, the count and the one order word stays as it was.
        for (std::size_t offset = 0; offset < before.size(); ++offset) {
            if (offset >= slot && offset < slot + 88) continue;
            if (offset == 4 || offset == 5) continue;
            // orderWritten has to be tested first: for a negative count the offsets after it mean
            // nothing. With a new count of 4 they are 62 and 63.
            if (c.orderWritten &&
                (offset == 54 + 2 * std::size_t(c.expectedCount) || offset == 55 + 2 * std::size_t(c.expectedCount)))
                continue;
            ASSERT_EQ(image.bytes[offset], before[offset]) << "changed at offset " << offset;
        }
        if (c.orderWritten) {
            EXPECT_EQ(image.Order(c.expectedCount), c.expectedSlot);
        }
    }
}

TEST_F(ShowFileTest, LoadFailures)
{
    struct Case {
        std::string label;
        Bytes contents;
        DosStatus status;
    };
    ShowSpec lowerTag;
    lowerTag.tag = "show";
    ShowSpec cut;
    // One byte less than the fixed part, the longest file that must still be refused as short.
    cut.cutTo = 8191;
    const std::vector<Case> cases = {
        {"8191 bytes", ShowBytes(cut), DosErrorShortTransfer},
        {"tag \"show\"", ShowBytes(lowerTag), StatusWrongKind},
        {"a chart", ChartBytes({}), StatusWrongKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tree.Write("Q1.SHW", c.contents);
        FileBlock fileBlock;
        LoadShowImage(dos, files, fileBlock, PathString("Q1.SHW"), ShowAccess::ReadOnly);
        EXPECT_EQ(fileBlock.status, c.status);
        // A failed load closes the file itself, even when it was opened and read before being
        // refused, so the caller has no handle to release.
        EXPECT_TRUE(IsClosed(fileBlock));
    }

    // A read-only show loads to be read, and is refused only when it is to be updated.
    MakeReadOnly(tree.Write("RO.SHW", ShowBytes({})));
    FileBlock missing;
    LoadShowImage(dos, files, missing, PathString("NONE.SHW"), ShowAccess::ReadOnly);
    EXPECT_EQ(missing.status, DosErrorFileNotFound);
    FileBlock forUpdate;
    LoadShowImage(dos, files, forUpdate, PathString("RO.SHW"), ShowAccess::ForUpdate);
    EXPECT_EQ(forUpdate.status, DosErrorAccessDenied);
    EXPECT_TRUE(IsClosed(forUpdate));
    FileBlock toRead;
    LoadShowImage(dos, files, toRead, PathString("RO.SHW"), ShowAccess::ReadOnly);
    EXPECT_EQ(toRead.status, DosOk);
    // The successful load is the only one here that leaves a file to close.
    EXPECT_EQ(DosClose(dos, toRead.transfer.handle), DosOk);
}

TEST_F(ShowFileTest, LoadAndSaveTouchOnlyTheFixedPart)
{
    ShowSpec layout;
    layout.description = "Quarter one";
    layout.slides = {{PaddedName("SALES.CHT"), 4, 1, "Old text", 17}};
    // Puts 1500 bytes behind the fixed 8192. A save that shortened the file or wrote beyond the
    // image would change them.
    for (int i = 0; i < 1500; ++i) layout.trailing.push_back(static_cast<std::uint8_t>(i % 253));
    const Bytes original = ShowBytes(layout);
    tree.Write("Q1.SHW", original);

    FileBlock fileBlock;
    LoadShowImage(dos, files, fileBlock, PathString("Q1.SHW"), ShowAccess::ForUpdate);
    ASSERT_EQ(fileBlock.status, DosOk);
    ShowImage& image = files.showImage;
    // The range is that of the image, so the trailing bytes are not part of this comparison. They
    // are checked in the file at the end.
    EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.end(), original.begin()));
    EXPECT_EQ(image.WalkLength(), 1);
    EXPECT_EQ(image.SlotOfPosition(1), 1);
    EXPECT_EQ(image.Slot(1).Description(), "Old text");
    EXPECT_EQ(image.Description(), "Quarter one");

    image.Slot(1).SetDescription(Text40("New text"));
    SaveShowImage(dos, files, fileBlock);
    ASSERT_EQ(fileBlock.status, DosOk);
    EXPECT_TRUE(IsClosed(fileBlock));

    Bytes expected = original;
    // The slot's description has its length at 16 and its text from 17 on. "Old text" and "New
    // text" are both 8 characters long, so no tail of the old text remains to be allowed for.
    expected[Slot(1) + 16] = 8;
    const std::string text = "New text";
    std::copy(text.begin(), text.end(), expected.begin() + static_cast<std::ptrdiff_t>(Slot(1) + 17));
    EXPECT_EQ(ReadFileBytes(tree.Path("Q1.SHW")), expected);
}

// The close is what puts a written show under its name, so a save whose close cannot do so has
// failed even though every byte was written. Here another program puts a directory where the show
// stood just before the close.
TEST_F(ShowFileTest, ASaveWhoseCloseFailsHasFailed)
{
    tree.Write("Q1.SHW", ShowBytes(ShowSpec{}));
    FileBlock fileBlock;
    LoadShowImage(dos, files, fileBlock, PathString("Q1.SHW"), ShowAccess::ForUpdate);
    ASSERT_EQ(fileBlock.status, DosOk);
    dos.beforeService = [&](std::string_view service, std::string_view) {
        if (service != "DosClose") return;
        std::filesystem::remove(tree.Path("Q1.SHW"));
        std::filesystem::create_directory(tree.Path("Q1.SHW"));
    };

    SaveShowImage(dos, files, fileBlock);
    dos.beforeService = nullptr;
    // A host directory sees that something else stands under the name now, which the save does
    // not go over.
    EXPECT_EQ(fileBlock.status, DosErrorReadFault);
    EXPECT_TRUE(IsClosed(fileBlock));
    EXPECT_TRUE(std::filesystem::is_directory(tree.Path("Q1.SHW")));
}

// A full disk is a real tmpfs that fills up: the first write of a new show comes out short, and
// the file stays open so that the caller can close and delete it.
TEST_F(ShowFileTest, CreateOnFullDisk)
{
    REELPACK_MOUNT_OR_SKIP(scratch, tree.Path("FLOPPY"), 16);
    // The filler leaves room for less than the 8192 bytes of a new show. It is written after the
    // mount, as otherwise it would land in the directory beneath and take no space from the small
    // disk.
    WriteFileBytes(scratch->MountPoint() / "FILLER.DAT", Bytes(12 * 1024, 1));
    FileBlock fileBlock;
    CreateShowFile(dos, files, fileBlock, PathString("FLOPPY\\NEWSHOW.SHW"));
    EXPECT_EQ(fileBlock.status, DosErrorShortTransfer);
    // The count tells how much was written before the space ran out, and must be below the full
    // 8192.
    EXPECT_LT(fileBlock.transfer.done, 8192);
    EXPECT_EQ(DosClose(dos, fileBlock.transfer.handle), DosOk) << "the file must still be open";
}

}  // namespace
}  // namespace reelpack::testing
