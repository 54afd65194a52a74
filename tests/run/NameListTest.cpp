/*
 * Checks the list of file names that holds at most 90 entries in the order they were added.
 * AddNameOnce looks for the name before adding it, while Append adds without looking; both drop a
 * name once the list is full. Only the first `count` entries belong to the list, so the tests also
 * check that lookups ignore what lies behind them.
 */
#include <gtest/gtest.h>

#include <string>

#include "run/NameList.h"

namespace reelpack {
namespace {

std::string NumberedName(std::size_t i) { return "F" + std::to_string(i) + ".CHT"; }

TEST(AddNameOnceTest, KeepsOrderAndSkipsExactDuplicates)
{
    NameList list;
    AddNameOnce(list, "Q1.CHT");
    AddNameOnce(list, "Q2.CHT");
    AddNameOnce(list, "Q1.CHT");
    AddNameOnce(list, "q1.cht");  // case counts
    AddNameOnce(list, "Q1.CH");   // a prefix is another name
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.entries[0].View(), "Q1.CHT");
    EXPECT_EQ(list.entries[1].View(), "Q2.CHT");
    EXPECT_EQ(list.entries[2].View(), "q1.cht");
    EXPECT_EQ(list.entries[3].View(), "Q1.CH");
}

TEST(AddNameOnceTest, HoldsNinetyNamesAndDropsTheRest)
{
    NameList list;
    for (std::size_t i = 1; i <= 90; ++i) AddNameOnce(list, NumberedName(i));
    ASSERT_EQ(list.count, 90);
    EXPECT_EQ(list.entries[89].View(), NumberedName(90));

    // The copy shows that neither a new name (91) nor one already held (5) disturbs any entry of a
    // full list.
    const NameList before = list;
    AddNameOnce(list, NumberedName(91));
    AddNameOnce(list, NumberedName(5));
    EXPECT_EQ(list.count, 90);
    for (std::size_t i = 0; i < 90; ++i) EXPECT_EQ(list.entries[i], before.entries[i]) << i;
}

TEST(AddNameOnceTest, ANameLongerThanAnEntryIsCutAndStillFoundAgain)
{
    NameList list;
    // Seventeen characters are cut to fifteen, so the search has to compare the cut form;
    // otherwise the second call would add the same entry again.
    AddNameOnce(list, "ABCDEFGHIJKLMNOPQ");
    AddNameOnce(list, "ABCDEFGHIJKLMNOPQ");
    AddNameOnce(list, "ABCDEFGHIJKLMNO");
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.entries[0].View(), "ABCDEFGHIJKLMNO");
    AddNameOnce(list, "NEXT.SHW");
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.entries[1].View(), "NEXT.SHW");
}

TEST(NameListTest, ContainsFindsEveryEntryOfAFullListAndNothingElse)
{
    NameList list;
    for (std::size_t i = 1; i <= 90; ++i) list.Append(NumberedName(i));
    list.Append(NumberedName(7));  // full: dropped
    for (std::size_t i = 1; i <= 90; ++i) EXPECT_TRUE(list.Contains(NumberedName(i))) << i;
    // None of these was added, though many begin like a held name, as F100.CHT does like F10.CHT.
    for (std::size_t i = 91; i <= 2000; ++i) EXPECT_FALSE(list.Contains(NumberedName(i))) << i;
    EXPECT_FALSE(list.Contains("F1.CH"));
    EXPECT_FALSE(list.Contains(""));
}

TEST(NameListTest, AnEmptiedListForgetsItsOldNames)
{
    // Start-up empties a list by setting its count to 0; the entries' old bytes stay behind it.
    NameList list;
    for (std::size_t i = 1; i <= 10; ++i) list.Append(NumberedName(i));
    list.count = 0;
    EXPECT_FALSE(list.Contains(NumberedName(3)));
    list.Append("NEW.CHT");
    list.Append("NEW.CHT");  // Append looks for no duplicate
    ASSERT_EQ(list.count, 2);
    EXPECT_TRUE(list.Contains("NEW.CHT"));
    for (std::size_t i = 1; i <= 10; ++i) EXPECT_FALSE(list.Contains(NumberedName(i))) << i;
    // F3.CHT still lies in the old bytes but must count as new, which takes the count from 2 to 3.
    AddNameOnce(list, NumberedName(3));
    EXPECT_TRUE(list.Contains(NumberedName(3)));
    EXPECT_EQ(list.count, 3);
}

}  // namespace
}  // namespace reelpack
