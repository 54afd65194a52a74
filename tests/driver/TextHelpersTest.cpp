/*
 * Pins down the small text helpers that take a DOS command tail apart and tidy the file names in
 * it. Most of them edit their PathString argument in place, and NextWord and SplitDirectory also
 * return the part they cut off, so the tests check both the result and what is left behind. The
 * tables hold edge cases as rows, with a SCOPED_TRACE naming the row that fails. The length limits
 * tested here follow from a PathString holding 80 characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/CommandLine.h"

namespace reelpack {
namespace {

TEST(ContainsCharTest, FindsOnlyTheGivenCharacter)
{
    EXPECT_TRUE(ContainsChar(PathString("C:\\SHOWS"), ':'));
    EXPECT_TRUE(ContainsChar(PathString("C:\\SHOWS"), 'S'));
    EXPECT_FALSE(ContainsChar(PathString("C:\\SHOWS"), 's'));  // case counts
    EXPECT_FALSE(ContainsChar(PathString("SHOWS"), '\\'));
    EXPECT_FALSE(ContainsChar(PathString(), ':'));
}

TEST(DeleteFirstCharTest, RemovesOneCharacterAndLeavesEmptyAlone)
{
    PathString text("/SU");
    DeleteFirstChar(text);
    EXPECT_EQ(text.View(), "SU");
    PathString single("X");
    DeleteFirstChar(single);
    EXPECT_TRUE(single.Empty());
    PathString empty;
    DeleteFirstChar(empty);
    EXPECT_TRUE(empty.Empty());
}

// NextWord skips leading blanks, returns the characters up to the next blank and leaves that blank
// in the text. So "   Q1   A:" gives "Q1" and leaves "   A:", with its three blanks still in
// front. A text of blanks alone is used up and gives an empty word.
TEST(NextWordTest, SplitsOnBlanksOnly)
{
    struct Case {
        std::string text;
        std::string word;
        std::string rest;
    };
    const std::vector<Case> cases{
        {"Q1 A: /S", "Q1", " A: /S"},
        {"   Q1   A:", "Q1", "   A:"},
        {"Q1", "Q1", ""},
        {"", "", ""},
        {"     ", "", ""},
        {"Q1\tA: /S", "Q1\tA:", " /S"},  // a tab is an ordinary character
        {"\tQ1 X", "\tQ1", " X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        PathString text(c.text);
        const PathString word = NextWord(text);
        EXPECT_EQ(word.View(), c.word);
        EXPECT_EQ(text.View(), c.rest);
    }
}

TEST(NextWordTest, SuccessiveWordsOfAFullText)
{
    // An 80-character text: the word and the rest are taken out of the text's own storage.
    const std::string first(39, 'A');
    const std::string second(40, 'B');
    PathString text(first + " " + second);
    // 39 + 1 + 40 characters fill the text exactly. The test stops here if any were lost, since
    // the words below would then be compared against a shortened text.
    ASSERT_EQ(text.Length(), 80u);
    EXPECT_EQ(NextWord(text).View(), first);
    // The first call left the separating blank in front, so this one has to skip it before it
    // takes the 40 characters.
    EXPECT_EQ(NextWord(text).View(), second);
    EXPECT_TRUE(text.Empty());
    // Asking again once the text is used up is allowed and gives an empty word, which lets a
    // caller loop until it gets one.
    EXPECT_TRUE(NextWord(text).Empty());
}

TEST(AddShowExtensionTest, LooksOnlyAtTheFourthCharacterFromTheEnd)
{
    struct Case {
        std::string name;
        std::string result;
    };
    // The test is for a dot exactly four places from the end. "Q1.CHT" has it and stays as it is,
    // while in "X.ABCD" that place holds the 'A', so .SHW is added after the longer ending. Names
    // shorter than four characters have no such place and are extended too.
    const std::vector<Case> cases{
        {"Q1", "Q1.SHW"},     {"A.B", "A.B.SHW"},   {"NAME.SH", "NAME.SH.SHW"},
        {"Q1.CHT", "Q1.CHT"}, {"Q1.SHW", "Q1.SHW"}, {".SHW", ".SHW"},
        {"", ".SHW"},         {"ABC", "ABC.SHW"},   {"X.ABCD", "X.ABCD.SHW"},
        {".\\AB", ".\\AB"},  // a dot in that place is taken for an extension
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("name '" + c.name + "'");
        PathString name(c.name);
        EXPECT_TRUE(AddShowExtension(name));
        EXPECT_EQ(name.View(), c.result);
    }
}

TEST(AddShowExtensionTest, RefusesANameWithNoRoomInsteadOfCuttingIt)
{
    // The extension takes four characters, so 77 is the shortest length that fails: 77 + 4 = 81,
    // one more than fits. A refusal returns false and must leave the name untouched.
    const std::vector<std::size_t> lengths{77, 78, 80};
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string original(length, 'N');
        PathString name(original);
        EXPECT_FALSE(AddShowExtension(name));
        EXPECT_EQ(name.View(), original);
    }
    PathString fits(std::string(76, 'N'));
    EXPECT_TRUE(AddShowExtension(fits));
    EXPECT_EQ(fits.View(), std::string(76, 'N') + ".SHW");
    // A full-length name that already has its extension needs no room.
    const std::string withExtension = std::string(76, 'N') + ".CHT";
    // 76 + 4 = 80 characters, with the dot four places from the end. The check for an extension
    // therefore has to come before the check for room, or this name would be refused.
    PathString full(withExtension);
    EXPECT_TRUE(AddShowExtension(full));
    EXPECT_EQ(full.View(), withExtension);
}

TEST(UpperCaseTest, ChangesOnlyLowerCaseAsciiLetters)
{
    // The characters ` and { stand just outside a to z in ASCII, and @ and [ just outside A to Z,
    // so a range that is off by one shows up here. The four bytes above 0x7F must pass unchanged,
    // whatever letters a code page gives them.
    const std::string input = std::string("az AZ 09 `{ @[ q1.shw \\/: ") + "\xe4\xe9\x81\xff";
    const std::string expected = std::string("AZ AZ 09 `{ @[ Q1.SHW \\/: ") + "\xe4\xe9\x81\xff";
    PathString text(input);
    UpperCase(text);
    EXPECT_EQ(text.View(), expected);
    // The same rule holds for the overload that takes a std::string.
    std::string tail = input;
    UpperCase(tail);
    EXPECT_EQ(tail, expected);
}

TEST(SplitDirectoryTest, SplitsAfterTheLastSeparator)
{
    struct Case {
        std::string word;
        std::string directory;
        std::string name;
    };
    // The name stays in the argument and the directory is returned. A backslash at the split is
    // dropped, as in "C:\SHOWS", unless it marks a root: "C:\Q1" gives "C:\", because "C:" alone
    // would mean the drive's current directory. A colon always stays with the directory.
    const std::vector<Case> cases{
        {"C:\\SHOWS\\Q1", "C:\\SHOWS", "Q1"},
        {"C:\\Q1", "C:\\", "Q1"},
        {"C:Q1", "C:", "Q1"},
        {"..\\Q1", "..", "Q1"},
        {"\\Q1", "\\", "Q1"},
        {"C:\\SHOWS\\", "C:\\SHOWS", ""},
        {"C:\\", "C:\\", ""},
        {"C:", "C:", ""},
        {"\\", "\\", ""},
        {"A:\\X:Q1", "A:\\X:", "Q1"},
        {"C:\\A\\B\\Q1.CHT", "C:\\A\\B", "Q1.CHT"},
        {"C:\\A/Q1", "C:\\", "A/Q1"},  // only ':' and '\' split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("word '" + c.word + "'");
        PathString word(c.word);
        const PathString directory = SplitDirectory(word);
        EXPECT_EQ(directory.View(), c.directory);
        EXPECT_EQ(word.View(), c.name);
    }
}

TEST(RemoveTrailingBackslashTest, KeepsRootsAndRemovesOneBackslash)
{
    struct Case {
        std::string path;
        std::string result;
    };
    // A backslash that stands alone or follows a colon is a root and stays. Only one is removed
    // per call, so "C:\\" with two backslashes becomes the root "C:\" and stops there.
    const std::vector<Case> cases{
        {"C:\\SHOWS\\", "C:\\SHOWS"}, {"C:\\", "C:\\"},   {"\\", "\\"},   {"A:", "A:"},
        {"SHOWS\\", "SHOWS"},         {"C:\\\\", "C:\\"}, {"\\\\", "\\"}, {"", ""},
        {"C:\\SHOWS", "C:\\SHOWS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("path '" + c.path + "'");
        PathString path(c.path);
        RemoveTrailingBackslash(path);
        EXPECT_EQ(path.View(), c.result);
    }
}

TEST(CommandTailFromTest, JoinsArgumentsWithSingleBlanks)
{
    EXPECT_EQ(CommandTailFrom({}), "");
    EXPECT_EQ(CommandTailFrom({"Q1"}), "Q1");
    EXPECT_EQ(CommandTailFrom({"q1", "a:\\out", "/u"}), "q1 a:\\out /u");
    // An empty argument still counts as one, so the blank that joins it to the next is kept at the
    // front.
    EXPECT_EQ(CommandTailFrom({"", "A:"}), " A:");
}

}  // namespace
}  // namespace reelpack
