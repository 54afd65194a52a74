/*
 * Feeds hand-built chart and template files to ReadChartSummary and compares the resulting summary
 * byte by byte with an expected image. Each case goes through Check, which writes and opens the
 * file, lets CheckFileTag recognise the tag and choose the layout, and only then reads the
 * summary. The expected image starts as zeros and the case adds just the fields its records should
 * set, so a stray write fails as surely as a missing one. A stream that breaks off must leave a
 * summary of zeros, even if good records came first, and the file ends up closed either way.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "DosOnTempTree.h"
#include "prodfile/ChartSummary.h"

namespace reelpack::testing {
namespace {

// The expected summary is built at the format's literal offsets: title at 6, chartType at 48,
// chartSubtype at 50, linked file i at 28 + 66 i (words at 0 to 7, name at 8, bytes at 22 and 23,
// text at 24).
constexpr std::size_t summarySize = 11444;
// Valid indexes are 1 to 6: entry 1 starts at 94 and entry 6 at 424, ending at 489. Index 0 would
// give 28, whose name field at 36 lies inside the title, which is why the reader has to skip such
// records.
std::size_t Entry(std::size_t i) { return 28 + 66 * i; }

// Stores the low byte first, so 0x0203 at 50 puts 3 at 50 and 2 at 51. The at() calls throw if a
// case goes past the image.
void PutWord(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = static_cast<std::uint8_t>(value & 0xFFu);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Writes a length byte and then the characters, with no padding or terminator, and leaves whatever
// lies behind them. The length must fit in one byte.
void PutText(Bytes& bytes, std::size_t offset, std::string_view text)
{
    bytes.at(offset) = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) bytes.at(offset + 1 + i) = static_cast<std::uint8_t>(text[i]);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Works on its own copy, so a body or stream passed in can be used whole again by another case.
Bytes Cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// One stream and what reading it must give. Without an expect function the summary has to be zero
// throughout.
struct ReaderCase {
    std::string label;
    Bytes file;
    DosStatus status;
    std::function<void(Bytes&)> expect;  // writes the expected fields into a zero summary
};

class RecordReaderTest : public DosOnTempTree {
protected:
    void Check(const ReaderCase& c)
    {
        SCOPED_TRACE(c.label);
        FileBlock fileBlock;
        ASSERT_NO_FATAL_FAILURE(WriteAndOpen("CHART.CHT", c.file, fileBlock));
        // Every case has at least the four tag bytes, which this view relies on. It points into
        // c.file and so needs no copy.
        const std::string_view tag(reinterpret_cast<const char*>(c.file.data()), 4);
        bool olderLayout = false;
        // Only acceptance is asserted, not the status, because a file that ends right after its
        // tag is accepted with a short transfer.
        ASSERT_TRUE(CheckFileTag(dos, olderLayout, fileBlock, tag == "tplt" ? KindTemplate : KindChart));

        ChartSummary summary;
        summary.bytes.fill(0xFF);  // whatever an earlier file left
        ReadChartSummary(dos, olderLayout, fileBlock, summary);
        EXPECT_EQ(fileBlock.status, c.status);
        EXPECT_TRUE(IsClosed(fileBlock));

        Bytes expected(summarySize, 0);
        if (c.expect) c.expect(expected);
        const Bytes actual(summary.bytes.begin(), summary.bytes.end());
        for (std::size_t offset = 0; offset < summarySize; ++offset) {
            if (actual[offset] != expected[offset]) {
                // int{} makes the bytes print as numbers, where the stream would show them as
                // characters. The loop stops at the first difference, since one shifted field
                // could otherwise report thousands.
                ADD_FAILURE() << "first difference at summary offset " << offset << ": " << int{actual[offset]}
                              << " instead of " << int{expected[offset]};
                break;
            }
        }
    }
};

TEST_F(RecordReaderTest, RecordStreams)
{
    const std::string sixty(60, 'T');
    const std::string hundred(100, 'x');

    // A linked-file body with a distinct value in every field, so that a field read into the wrong
    // place shows.
    Bytes linkedBody = {3, 0, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44};
    // The name field takes 14 bytes, 10 to 23 of the body, so cutting the body at 24 ends it
    // exactly after the name. The bytes 0xAA and 0xBB follow at 24 and 25, then eight 0xCC bytes
    // which must not reach the summary, and the text at 34.
    const Bytes nameField = {10, 'L', 'I', 'N', 'K', 'E', 'D', '.', 'D', 'A', 'T', 0, 0, 0};
    linkedBody.insert(linkedBody.end(), nameField.begin(), nameField.end());
    linkedBody.push_back(0xAA);
    linkedBody.push_back(0xBB);
    linkedBody.insert(linkedBody.end(), 8, 0xCC);
    // The first byte is the text's length, 5. The hex escape ends there only because 'n' is not a
    // hex digit.
    for (std::uint8_t b : BytesOf("\x05notes")) linkedBody.push_back(b);
    auto expectLinked3 = [](Bytes& e, bool complete) {
        PutWord(e, Entry(3) + 0, 0x1111);
        PutWord(e, Entry(3) + 2, 0x2222);
        PutWord(e, Entry(3) + 4, 0x3333);
        PutWord(e, Entry(3) + 6, 0x4444);
        PutText(e, Entry(3) + 8, "LINKED.DAT");
        if (!complete) return;
        e[Entry(3) + 22] = 0xAA;
        e[Entry(3) + 23] = 0xBB;
        PutText(e, Entry(3) + 24, "notes");
    };

    Bytes longTitleBody = TitleRecord("Long body").body;
    // Lengthens the title record to 1000 bytes. The chart type record placed behind it is found
    // only if the reader passes over the part that its buffer cannot hold.
    longTitleBody.resize(1000, 0x02);

    ChartSpec chart;
    chart.title = "Linked";
    chart.chartType = 4;
    chart.chartSubtype = 2;
    // The position in the list gives the entry index, and the empty name leaves entry 2 zero, so
    // "C.PCX" has to land in entry 3.
    chart.linkedFiles = {"A.DAT", "", "C.PCX"};

    const std::vector<ReaderCase> cases = {
        {"tag and end only", RecordStreamBytes("Falc", {}), 0, nullptr},
        {"title", RecordStreamBytes("Falc", {TitleRecord("Sales 1994")}), 0,
         [](Bytes& e) { PutText(e, 6, "Sales 1994"); }},
        // Texts move as length and counted characters, so the tail of the longer first title stays
        // behind the new length.
        {"second title replaces the first",
         RecordStreamBytes("Falc", {TitleRecord("A long first title"), TitleRecord("Short")}), 0,
         [](Bytes& e) {
             // Both writes are needed: afterwards byte 6 is 5, bytes 7 to 11 hold "Short" and byte
             // 12 still holds the 'g' of "long".
             PutText(e, 6, "A long first title");
             PutText(e, 6, "Short");
         }},
        {"chart type and subtype", RecordStreamBytes("Falc", {ChartTypeRecord(4, 0x0203)}), 0,
         [](Bytes& e) {
             PutWord(e, 48, 4);
             PutWord(e, 50, 0x0203);
         }},
        {"type 30 of length 2 sets only chartType",
         RecordStreamBytes("Falc", {ChartTypeRecord(1, 7), RecordSpec{30, {9, 0}, std::nullopt}}), 0,
         [](Bytes& e) {
             // The second record has room for one word only, so chartType goes from 1 to 9 while
             // chartSubtype keeps the 7 of the first record.
             PutWord(e, 48, 9);
             PutWord(e, 50, 7);
         }},
        {"linked file 3 fills only entry 3",
         RecordStreamBytes("Falc", {RecordSpec{90, linkedBody, std::nullopt}}), 0,
         [&](Bytes& e) { expectLinked3(e, true); }},
        {"linked file record of length 2 sets nothing",
         RecordStreamBytes("Falc", {RecordSpec{90, {3, 0}, std::nullopt}}), 0, nullptr},
        {"linked file record ending after the name",
         RecordStreamBytes("Falc", {RecordSpec{90, Cut(linkedBody, 24), std::nullopt}}), 0,
         [&](Bytes& e) { expectLinked3(e, false); }},
        {"3000-byte unknown record is passed over",
         RecordStreamBytes("Falc", {RecordSpec{500, Bytes(3000, 2), std::nullopt}, TitleRecord("After")}), 0,
         [](Bytes& e) { PutText(e, 6, "After"); }},
        {"body longer than the body buffer",
         RecordStreamBytes("Falc", {RecordSpec{2, longTitleBody, std::nullopt}, ChartTypeRecord(4, 1)}), 0,
         [](Bytes& e) {
             PutText(e, 6, "Long body");
             PutWord(e, 48, 4);
             PutWord(e, 50, 1);
         }},
        {"empty unknown record and a negative type",
         RecordStreamBytes("Falc", {RecordSpec{77, {}, std::nullopt}, RecordSpec{-2, TitleRecord("No").body, std::nullopt},
                                    TitleRecord("Yes")}),
         0, [](Bytes& e) { PutText(e, 6, "Yes"); }},
        {"linked file index outside 1 to 6 is skipped",
         RecordStreamBytes("Falc", {LinkedFileRecord(0, "ZERO.DAT"), LinkedFileRecord(7, "SEVEN.DAT"),
                                    LinkedFileRecord(0xFFFF, "HUGE.DAT", "text"), TitleRecord("Kept")}),
         0, [](Bytes& e) { PutText(e, 6, "Kept"); }},
        {"over-long title is cut to 40", RecordStreamBytes("Falc", {TitleRecord(sixty), ChartTypeRecord(5, 6)}), 0,
         [&](Bytes& e) {
             // The length byte becomes 40 as well, not 60, and the last character lands at 46,
             // clear of chartType at 48.
             PutText(e, 6, sixty.substr(0, 40));
             PutWord(e, 48, 5);
             PutWord(e, 50, 6);
         }},
        {"over-long linked text is cut to 40", RecordStreamBytes("Falc", {LinkedFileRecord(6, "F.DAT", hundred)}), 0,
         [&](Bytes& e) {
             // The text's length byte is at 448 and its 40 characters end at 488, still inside
             // entry 6.
             PutText(e, Entry(6) + 8, "F.DAT");
             PutText(e, Entry(6) + 24, hundred.substr(0, 40));
         }},
        // The stale bytes of the earlier record must not show through the short one.
        {"a text running past its record takes zeros",
         RecordStreamBytes("Falc", {RecordSpec{500, Bytes(40, 'Z'), std::nullopt},
                                    RecordSpec{2, {10, 'A', 'B', 'C', 'D'}, std::nullopt}}),
         0, [](Bytes& e) { e[6] = 10; e[7] = 'A'; e[8] = 'B'; e[9] = 'C'; e[10] = 'D'; }},
        {"chart from the fixture writer", ChartBytes(chart), 0,
         [](Bytes& e) {
             PutText(e, 6, "Linked");
             PutWord(e, 48, 4);
             PutWord(e, 50, 2);
             PutText(e, Entry(1) + 8, "A.DAT");
             PutText(e, Entry(3) + 8, "C.PCX");
         }},
        {"template", RecordStreamBytes("tplt", {TitleRecord("Plan")}), 0, [](Bytes& e) { PutText(e, 6, "Plan"); }},
    };
    for (const ReaderCase& c : cases) Check(c);
}

TEST_F(RecordReaderTest, BrokenStreamsLeaveNothing)
{
    // Passing false leaves out the end record. The title here is complete, so "Seen" would show at
    // offset 6 if the reader kept what it had read before the failure.
    const Bytes titled = RecordStreamBytes("Falc", {TitleRecord("Seen")}, false);
    // A record is a type word, a length word and a body. titled.size() is where the second record
    // starts, so adding 4 + 50 keeps its header and half of its 100 body bytes. The bytes 1, 0,
    // 10, 0 announce ten bytes of which two follow, and 30, 0 is half a header.
    const std::vector<ReaderCase> cases = {
        {"last record cut off",
         Cut(RecordStreamBytes("Falc", {TitleRecord("Seen"), RecordSpec{500, Bytes(100, 1), std::nullopt}}),
             titled.size() + 4 + 50),
         DosErrorShortTransfer, nullptr},
        {"no end record", titled, DosErrorShortTransfer, nullptr},
        {"end record's body cut short", Concat({titled, {1, 0, 10, 0, 'x', 'y'}}), DosErrorShortTransfer, nullptr},
        {"header cut short", Concat({titled, {30, 0}}), DosErrorShortTransfer, nullptr},
        {"nothing after the tag", BytesOf("Falc"), DosErrorShortTransfer, nullptr},
        // The largest length sends the next record far past the end of the file: one pass, then 14.
        {"length past the end of the file",
         RecordStreamBytes("Falc", {TitleRecord("Seen"), RecordSpec{500, Bytes(800, 1), 65535}}), DosErrorShortTransfer,
         nullptr},
    };
    for (const ReaderCase& c : cases) Check(c);
}

TEST_F(RecordReaderTest, OlderLayout)
{
    ChartSpec chart;
    chart.title = "Old";
    chart.chartType = 4;
    chart.linkedFiles = {"A.DAT"};
    Bytes full = OlderLayoutChartBytes(chart, 5000);
    // Bytes the system never uses are copied as they are, whatever they hold.
    for (std::size_t offset = 490; offset < 4716; ++offset) full[offset] = static_cast<std::uint8_t>(offset % 251 + 1);
    full[4] = 'x';
    full[5] = 'y';
    // The older layout is copied as one block, its tag at 0 to 3 included. The summary's other
    // 6728 bytes must be zero.
    const Bytes image(full.begin(), full.begin() + 4716);

    const std::vector<ReaderCase> cases = {
        {"5000 bytes: the first 4716 are the summary", full, 0,
         [&](Bytes& e) { std::copy(image.begin(), image.end(), e.begin()); }},
        {"exactly 4716 bytes", image, 0, [&](Bytes& e) { std::copy(image.begin(), image.end(), e.begin()); }},
        {"shorter than 4716 bytes", Cut(full, 4000), DosErrorShortTransfer, nullptr},
    };
    for (const ReaderCase& c : cases) Check(c);
}

}  // namespace
}  // namespace reelpack::testing
