/*
 * Checks, byte for byte, the text the message and output helpers produce. Each test writes into a
 * fresh Output and compares what Collected returns with a string built by hand, so blanks and CR
 * LF pairs count as much as words. The table-driven tests name the current case through
 * SCOPED_TRACE, since a failure inside their loops would otherwise not tell which row broke.
 * CloseBlankGap is the exception: it edits a PathString or ShortName in place and involves no
 * Output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/Messages.h"
#include "run/Output.h"

namespace reelpack {
namespace {

// Parentheses are needed: with braces, the count and the blank would become a two-character list.
std::string Blanks(std::size_t count) { return std::string(count, ' '); }

TEST(ReportErrorTest, OneLinePerCode)
{
    struct Case {
        DosStatus code;
        std::string line;
    };
    // Codes such as 18, 20 and 81 sit beside codes with their own text, so a range test in place
    // of exact matches would show up. A sign takes a place in the field: 65535 reads as 65535 -
    // 65536 = -1, two characters after 12 blanks.
    const std::vector<Case> cases{
        {2, "File not found."},
        {3, "Path not found."},
        {5, "Can't access file."},
        {14, "Slide Show not completely transferred."},
        {15, "Disk full."},
        {19, "Disk is write protected."},
        {21, "Drive not ready."},
        {80, "File already exists."},
        // Every other code, numbers right-aligned in 14 characters.
        {20, "Error code: " + Blanks(12) + "20"},
        {6, "Error code: " + Blanks(13) + "6"},
        {1, "Error code: " + Blanks(13) + "1"},
        {4, "Error code: " + Blanks(13) + "4"},
        {18, "Error code: " + Blanks(12) + "18"},
        {29, "Error code: " + Blanks(12) + "29"},
        {31, "Error code: " + Blanks(12) + "31"},
        {81, "Error code: " + Blanks(12) + "81"},
        {32767, "Error code: " + Blanks(9) + "32767"},
        // The code is read as a signed 16-bit value.
        {65535, "Error code: " + Blanks(12) + "-1"},
        {32768, "Error code: " + Blanks(8) + "-32768"},
        {65534, "Error code: " + Blanks(12) + "-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Output out;
        ReportError(out, c.code);
        EXPECT_EQ(out.Collected(), c.line + "\r\n");
    }
}

TEST(ShowUsageTest, ThirteenLinesOfFiftySevenCharacters)
{
    Output out;
    ShowUsage(out);
    const std::vector<std::string> texts{
        "",
        "",
        "Invalid parameter list.",
        "",
        "",
        "The accepted forms are:",
        "",
        "    REELPACK [path]showname [destination-path] [/s] [/u]",
        "",
        "    REELPACK VERIFY [destination-path] [/s]",
        "",
        "    REELPACK CREATE [destination-path] [/s]",
        "",
    };
    std::string expected;
    // The subtraction is unsigned, so no text may exceed 57 characters. The longest, the showname
    // form, has 56 and gets one blank.
    for (const std::string& text : texts) expected += text + Blanks(57 - text.size()) + "\r\n";
    EXPECT_EQ(out.Collected(), expected);
    EXPECT_EQ(out.Collected().size(), 13u * (57u + 2u));
}

TEST(WriteBlanksTest, WritesTheCountAndNothingBelowOne)
{
    struct Case {
        std::int16_t count;
        std::size_t blanks;
    };
    // 300 would not survive a count held in one byte, and -32768 has no positive counterpart in 16
    // bits.
    const std::vector<Case> cases{{0, 0}, {-1, 0}, {-32768, 0}, {1, 1}, {7, 7}, {300, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Output out;
        // The brackets prove that a count of zero or below writes nothing between them.
        out.Write("[");
        WriteBlanks(out, c.count);
        out.Write("]");
        EXPECT_EQ(out.Collected(), "[" + Blanks(c.blanks) + "]");
    }
}

TEST(OutputTest, NumbersAreRightAlignedAndAFieldTooNarrowGrows)
{
    Output out;
    // Without a width the field is 14 wide: 12 blanks and two digits.
    out.WriteNumber(42);
    out.WriteNumber(-7, 4);
    out.WriteNumber(12345, 2);
    out.WriteNumber(0, 0);
    out.EndLine();
    out.EndLine();
    EXPECT_EQ(out.Collected(), Blanks(12) + "42" + "  -7" + "12345" + "0" + "\r\n\r\n");
}

TEST(OutputTest, TextsAreWrittenAtTheirExactLength)
{
    Output out;
    PathString path("C:\\SHOWS");
    path.Truncate(4);  // the bytes past the length are kept but never written
    out.Write(path);
    out.Write("Could not change to ");
    out.WriteChar('\xe4');
    // The explicit length carries the text past its zero byte, where a plain literal would end.
    out.Write(std::string_view("A\0B", 3));
    EXPECT_EQ(out.Collected(), std::string("C:\\SCould not change to \xe4") + std::string("A\0B", 3));
}

TEST(CloseBlankGapTest, ClosesOnlyTheFirstRunOfBlanks)
{
    struct Case {
        std::string text;
        std::string result;
    };
    // A run at the start or end closes too, a single blank counts as a run, and a tab does not.
    const std::vector<Case> cases{
        {"Q1.SHW", "Q1.SHW"},
        {"NAME    .SHW", "NAME.SHW"},
        {"CHART1  .CHT", "CHART1.CHT"},
        {"A B C", "AB C"},
        {"A  B  C", "AB  C"},
        {"", ""},
        {"AB   ", "AB"},
        {"     ", ""},
        {" X", "X"},
        {"X ", "X"},
        {"A\tB", "A\tB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        PathString path(c.text);
        CloseBlankGap(path);
        EXPECT_EQ(path.View(), c.result);
        ShortName shortName(c.text);
        CloseBlankGap(shortName);
        EXPECT_EQ(shortName.View(), c.result);
    }
}

TEST(CloseBlankGapTest, AFullLengthTextClosesWithinItsCapacity)
{
    // 5 + 4 + 4 + 2 = 15 characters. The two blanks at the end are a second run, so they stay.
    ShortName name("SALES    .CHT  ");
    ASSERT_EQ(name.Length(), 15u);
    CloseBlankGap(name);
    EXPECT_EQ(name.View(), "SALES.CHT  ");
}

TEST(OutputTest, TheHostFormsShowControlBytesAsQuestionMarksAndTheDosFormsPassThem)
{
    const std::string text = "A\x1b[2J\r\nB\x7f\x85\xe9\t.";
    Output dos;
    dos.Write(text);
    dos.EndLine();
    EXPECT_EQ(dos.Collected(), text + "\r\n");

    Output host(nullptr, LineEnd::crLf, ControlBytes::shownAsQuestionMarks);
    host.Write(text);
    host.WriteChar('\n');
    host.EndLine();
    // Bytes from 80h up are a code page's characters, not controls; the line end stays the channel's.
    EXPECT_EQ(host.Collected(), "A?[2J??B?\x85\xe9?.?\r\n");
}

TEST(OutputTest, OnlyAnErrorMessageMarksTheOutput)
{
    Output out;
    out.Write("This directory is complete.");
    out.EndLine();
    ShowUsage(out);
    EXPECT_FALSE(out.ErrorLineWritten());
    // Code 9 has no text of its own in the table above, so the numbered form must set the mark as
    // well.
    ReportError(out, 9);
    EXPECT_TRUE(out.ErrorLineWritten());
}

}  // namespace
}  // namespace reelpack
