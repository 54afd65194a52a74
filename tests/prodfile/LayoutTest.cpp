// The offsets of the package's formats, pinned twice: the program's named constants against the
// numbers of the format description, and the fixture writer's bytes against the same numbers. A
// wrong constant shared by reader and writer cannot pass both.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "prodfile/ChartSummary.h"
#include "prodfile/ShowImage.h"
#include "support/PackageFixtures.h"

namespace reelpack::testing {
namespace {

// Reads a word with its low byte first: 0x23 then 0x01 gives 0x0123. An offset past the end throws
// through at() and fails the test.
std::uint16_t WordAt(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

// The range is not checked here, so offset + count must lie within the bytes; tests assert the
// size first where it could differ.
std::string CharsAt(const Bytes& bytes, std::size_t offset, std::size_t count)
{
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

TEST(FormatConstants, ChartSummaryOffsets)
{
    EXPECT_EQ(ChartSummary::size, 11444u);
    EXPECT_EQ(ChartSummary::olderLayoutSize, 4716u);
    EXPECT_EQ(ChartSummary::titleOffset, 6u);
    EXPECT_EQ(ChartSummary::chartTypeOffset, 48u);
    EXPECT_EQ(ChartSummary::chartSubtypeOffset, 50u);
    EXPECT_EQ(ChartSummary::linkedFilesOffset, 94u);
    // Entries count from 1 and take 66 bytes each: entry 1 starts at 28 + 66 = 94, which is
    // linkedFilesOffset, and entry 6 at 424, so the table ends at 490.
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(ChartSummary::LinkedFileOffset(i), 28u + 66u * static_cast<unsigned>(i));
    EXPECT_EQ(ChartSummary::LinkedFileOffset(6) + 66, 490u);
    EXPECT_EQ(ChartSummary::linkedWordAOffset, 0u);
    EXPECT_EQ(ChartSummary::linkedWordBOffset, 2u);
    EXPECT_EQ(ChartSummary::linkedWordCOffset, 4u);
    EXPECT_EQ(ChartSummary::linkedWordDOffset, 6u);
    // The name field is a length byte and 13 characters, 14 bytes in all, which is why the next
    // field starts at 22.
    EXPECT_EQ(ChartSummary::linkedNameOffset, 8u);
    EXPECT_EQ(ChartSummary::linkedByteAOffset, 22u);
    EXPECT_EQ(ChartSummary::linkedByteBOffset, 23u);
    EXPECT_EQ(ChartSummary::linkedTextOffset, 24u);
}

TEST(FormatConstants, LinkedNamesReadInPlaceAreTheNamesCopiedOut)
{
    ChartSummary summary;
    // Sets the length byte apart from the characters, so that the two can disagree. The characters
    // are not clipped to the field: the 19 of entry 3 run on into the fields behind it.
    const auto setName = [&summary](int entry, std::uint8_t length, std::string_view chars) {
        const std::size_t field = ChartSummary::LinkedFileOffset(entry) + ChartSummary::linkedNameOffset;
        summary.bytes[field] = length;
        for (std::size_t i = 0; i < chars.size(); ++i)
            summary.bytes[field + 1 + i] = static_cast<std::uint8_t>(chars[i]);
    };
    setName(1, 8, "LOGO.SYM");
    setName(2, 0, "GONE.SYM");               // an empty entry, whatever its bytes hold
    setName(3, 200, "ABCDEFGHIJKLMNOPQRS");  // a length past the field reads as the whole field
    setName(4, 3, "ABCDEFG");                // the bytes past the length are no part of the name
    setName(6, 13, "LONGEST12.XYZ");
    // Runs one past each end of the table, so entries 0 and 7, which do not exist, must also read
    // alike both ways. Entry 5 was never set.
    for (int entry = 0; entry <= 7; ++entry) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(summary.LinkedFileNameView(entry), summary.LinkedFileName(entry).View());
    }
    // The loop only compares the two readers with each other; this pins the clipped result itself,
    // 13 characters for a stated length of 200.
    EXPECT_EQ(summary.LinkedFileNameView(3), "ABCDEFGHIJKLM");

    // A field that the image cuts short reads as the bytes it holds.
    const std::array<std::uint8_t, 5> image{13, 'A', 'B', 'C', 'D'};
    // The length byte says 13, but four bytes follow it. At offset 4 the last byte is taken as a
    // length with nothing behind it, and offset 5 has not even a length byte.
    EXPECT_EQ(textViewAt<13>(image, 0), "ABCD");
    EXPECT_EQ(textViewAt<13>(image, 4), "");
    EXPECT_EQ(textViewAt<13>(image, 5), "");
}

TEST(FormatConstants, ShowOffsets)
{
    EXPECT_EQ(ShowImage::size, 8192u);
    EXPECT_EQ(ShowImage::blockCount, 16);
    EXPECT_EQ(ShowImage::slideCountOffset, 4u);
    EXPECT_EQ(ShowImage::headerWordOffset, 6u);
    EXPECT_EQ(ShowImage::descriptionOffset, 8u);
    EXPECT_EQ(ShowImage::orderOffset, 56u);
    EXPECT_EQ(ShowImage::slotsOffset, 236u);
    EXPECT_EQ(ShowImage::OrderOffset(1), 56u);
    // Order words are two bytes each, so word 90 at 234 ends at 236, exactly where the slots
    // begin.
    EXPECT_EQ(ShowImage::OrderOffset(90), 234u);
    EXPECT_EQ(ShowImage::SlotOffset(1), 236u);
    EXPECT_EQ(ShowImage::SlotOffset(2), 324u);
    EXPECT_EQ(ShowImage::SlotOffset(3), 412u);
    // Slot n starts at 148 + 88 * n, so slot 90 starts at 8068 and ends at 8156, inside the 8192
    // bytes of the image.
    EXPECT_EQ(ShowImage::SlotOffset(90) + 88, 8156u);
    EXPECT_EQ(ShowEntryRef::size, 88u);
    EXPECT_EQ(ShowEntryRef::nameOffset, 0u);
    EXPECT_EQ(ShowEntryRef::chartTypeOffset, 14u);
    EXPECT_EQ(ShowEntryRef::chartSubtypeOffset, 15u);
    EXPECT_EQ(ShowEntryRef::descriptionOffset, 16u);
    EXPECT_EQ(ShowEntryRef::dataBlockOffset, 58u);
    // 16 blocks of 512 bytes make up the image size of 8192.
    EXPECT_EQ(BlockSize, 512);
}

TEST(FixtureWriter, PaddedName)
{
    EXPECT_EQ(PaddedName("SALES.CHT"), "SALES   .CHT");
    EXPECT_EQ(PaddedName("ABCDEFGH.TPL"), "ABCDEFGH.TPL");
    // Only the part before the dot is padded, to eight characters; a short extension stays short.
    EXPECT_EQ(PaddedName("A.B"), "A       .B");
}

TEST(FixtureWriter, ShowLayout)
{
    ShowSpec layout;
    layout.description = "Quarter one";
    layout.slides = {{PaddedName("SALES.CHT"), 4, 2, "Sales by region", 0x0123}, {PaddedName("LOGO.PCX"), 0, 0, "", 0}};
    // Puts the slides in slots far apart, the second in the last one, so that a writer filling
    // slots in sequence would be caught.
    layout.slots = std::vector<int>{3, 90};
    layout.trailing = Bytes(10, 0x5A);
    const Bytes bytes = ShowBytes(layout);

    // The 8192 bytes of the image and 10 trailing ones. This must stop the test on failure, since
    // the indexing below is unchecked.
    ASSERT_EQ(bytes.size(), 8202u);
    EXPECT_EQ(CharsAt(bytes, 0, 4), "SHOW");
    EXPECT_EQ(WordAt(bytes, 4), 2);
    EXPECT_EQ(WordAt(bytes, 6), 16);
    EXPECT_EQ(bytes[8], 11);
    EXPECT_EQ(CharsAt(bytes, 9, 11), "Quarter one");
    EXPECT_EQ(bytes[49], 0);
    EXPECT_EQ(bytes[50], 255);
    EXPECT_EQ(bytes[51], 255);
    EXPECT_EQ(bytes[52], 1);
    EXPECT_EQ(WordAt(bytes, 56), 3);  // order word 1: the slot of the first slide
    EXPECT_EQ(WordAt(bytes, 58), 90);
    EXPECT_EQ(WordAt(bytes, 60), 0);

    // Offsets are written out as numbers rather than taken from ShowImage, to keep the check
    // independent. The base is 148, not 236, because slots count from 1: slot 3 is at 412.
    const std::size_t slot3 = 148 + 88 * 3;
    EXPECT_EQ(bytes[slot3], 12);
    EXPECT_EQ(CharsAt(bytes, slot3 + 1, 12), "SALES   .CHT");
    EXPECT_EQ(bytes[slot3 + 14], 4);
    EXPECT_EQ(bytes[slot3 + 15], 2);
    EXPECT_EQ(bytes[slot3 + 16], 15);
    EXPECT_EQ(CharsAt(bytes, slot3 + 17, 15), "Sales by region");
    EXPECT_EQ(WordAt(bytes, slot3 + 58), 0x0123);
    EXPECT_EQ(CharsAt(bytes, 148 + 88 * 90 + 1, 12), "LOGO    .PCX");
    EXPECT_EQ(bytes[148 + 88], 0);  // slot 1 stays free
    EXPECT_EQ(bytes[8192], 0x5A);
}

TEST(FixtureWriter, ShowOverridesAndCut)
{
    // Each override must reach the bytes as given, even where it contradicts the slides: one
    // slide, yet a count of -3, and an order word 91 beyond the last slot.
    ShowSpec layout;
    layout.tag = "show";
    layout.slides.resize(1);
    layout.slides[0].name = "A.CHT";
    layout.slideCount = -3;
    layout.order = std::vector<std::uint16_t>{7, 0, 91};
    layout.cutTo = 100;
    const Bytes bytes = ShowBytes(layout);
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(CharsAt(bytes, 0, 4), "show");
    // -3 as a 16-bit word is 65536 - 3 = 0xFFFD.
    EXPECT_EQ(WordAt(bytes, 4), 0xFFFD);
    EXPECT_EQ(WordAt(bytes, 56), 7);
    EXPECT_EQ(WordAt(bytes, 58), 0);
    EXPECT_EQ(WordAt(bytes, 60), 91);
}

TEST(FixtureWriter, RecordStream)
{
    // The last record states a length of 1000 but carries three bytes, so the stated length must
    // be written unchanged.
    const Bytes bytes = RecordStreamBytes(
        "Falc", {TitleRecord("Q1"), ChartTypeRecord(4, 9), RecordSpec{500, Bytes(3, 0xAB), 1000}});
    // After the tag, each record is a type word, a length word and its body. The title is type 2,
    // length 3: a length byte and two characters. 500 and 1000 appear as F4 01 and E8 03, and a
    // record of type 1 and length 0 closes the stream.
    const Bytes expected = {'F', 'a', 'l', 'c', 2,    0,    3,    0,    2,    'Q',  '1',  30, 0, 4, 0,
                            4,   0,   9,   0,   0xF4, 0x01, 0xE8, 0x03, 0xAB, 0xAB, 0xAB, 1,  0, 0, 0};
    EXPECT_EQ(bytes, expected);
    // With false the closing record is left out, and only the tag remains.
    EXPECT_EQ(RecordStreamBytes("tplt", {}, false), BytesOf("tplt"));
}

TEST(FixtureWriter, LinkedFileRecordBody)
{
    const RecordSpec record = LinkedFileRecord(3, "MAP.DAT", "note");
    EXPECT_EQ(record.type, 90);
    // The note comes last as a length byte and four characters, so the body grows with its text
    // from offset 34.
    ASSERT_EQ(record.body.size(), 34u + 5u);
    EXPECT_EQ(WordAt(record.body, 0), 3);
    EXPECT_EQ(record.body[10], 7);
    EXPECT_EQ(CharsAt(record.body, 11, 7), "MAP.DAT");
    EXPECT_EQ(record.body[34], 4);
    EXPECT_EQ(CharsAt(record.body, 35, 4), "note");
}

TEST(FixtureWriter, ChartBytesHoldsEveryRecord)
{
    ChartSpec layout;
    layout.title = "T";
    layout.chartType = 4;
    layout.chartSubtype = 1;
    // The empty first name gets no record, but it still takes its number: B.DAT is written as
    // linked file 2.
    layout.linkedFiles = {"", "B.DAT"};
    const Bytes bytes = ChartBytes(layout);
    Bytes expected = RecordStreamBytes("Falc", {TitleRecord("T"), ChartTypeRecord(4, 1), LinkedFileRecord(2, "B.DAT")});
    EXPECT_EQ(bytes, expected);
}

TEST(FixtureWriter, OlderLayout)
{
    ChartSpec layout;
    layout.title = "Old chart";
    layout.chartType = 4;
    layout.chartSubtype = 3;
    layout.linkedFiles = {"A.DAT", "", "C.DAT"};
    const Bytes bytes = OlderLayoutChartBytes(layout, 5000);
    ASSERT_EQ(bytes.size(), 5000u);
    EXPECT_EQ(CharsAt(bytes, 0, 4), "PCOK");
    EXPECT_EQ(bytes[6], 9);
    EXPECT_EQ(CharsAt(bytes, 7, 9), "Old chart");
    EXPECT_EQ(WordAt(bytes, 48), 4);
    EXPECT_EQ(WordAt(bytes, 50), 3);
    // Entry 1 starts at 94 and its name field 8 bytes further on, with the characters behind the
    // length byte. The empty second name leaves entry 2 in place with length 0, so C.DAT stays in
    // entry 3.
    EXPECT_EQ(bytes[28 + 66 + 8], 5);
    EXPECT_EQ(CharsAt(bytes, 28 + 66 + 9, 5), "A.DAT");
    EXPECT_EQ(bytes[28 + 132 + 8], 0);
    EXPECT_EQ(CharsAt(bytes, 28 + 198 + 9, 5), "C.DAT");
    // The first byte past the 4716 of the layout is filler; a size below that cuts the layout
    // short instead.
    EXPECT_EQ(bytes[4716], 0xEE);
    EXPECT_EQ(OlderLayoutChartBytes(layout, 100).size(), 100u);
}

}  // namespace
}  // namespace reelpack::testing
