// Which files a show needs and in which order they are copied, through the real binary: linked
// files before their chart, a file named twice copied once, padded names, slides that are not
// files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CopyTree.h"

namespace reelpack::testing {
namespace {

// Builds a show and its files in C:\SHOWS, runs the binary with /S and compares the whole standard
// output, so the sequence and number of "Copying" lines pin down the traversal. WriteShow and
// WriteSource must come before Copy, which also expects an unchanged source tree, exit code 0 and
// an empty error stream. CopiedWith turns the progress lines into the expected output by adding
// the surrounding blank and closing lines. Where the output alone cannot settle what happened, a
// test goes on to look at the destination through Target.
class CopyTraversal : public CopyTree {
protected:
    // The lines of a /S run to A:\OUT whose copy was complete, or not.
    static std::string CopiedWith(const std::vector<std::string>& progress, const std::string& showName = "Q1.SHW",
                                  Completeness completeness = Completeness::Complete)
    {
        std::vector<std::string> lines{""};
        lines.insert(lines.end(), progress.begin(), progress.end());
        for (const std::string& line : ClosingLines(showName, completeness)) lines.push_back(line);
        // The progress block ends with a blank line of its own, in addition to the one that opens
        // the closing lines. With one progress line the vector starts as blank, "Copying ...",
        // closing lines; the insert lands at index 2, so two blanks stand before "This slide show
        // was copied:".
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(progress.size() + 1), "");
        return Expected(lines);
    }
};

TEST_F(CopyTraversal, LinkedFilesOfATypeFourChartComeFirstAndExistingOnesAreKept)
{
    // The show names only the chart. LINKA.PIC and LINKB.DAT can therefore reach the destination
    // only through the chart's links.
    WriteShow("Q1.SHW", ShowOf({PaddedName("MAP.CHT")}));
    WriteSource("MAP.CHT", ChartOf("Map", 4, {"LINKA.PIC", "", "LINKB.DAT"}));
    WriteSource("LINKA.PIC", PatternBytes(300, 1));
    WriteSource("LINKB.DAT", PatternBytes(700, 2));
    // The destination already holds an older LINKA.PIC: it stays as it is.
    const Bytes olderLink = PatternBytes(10, 9);
    WriteFileBytes(Target("LINKA.PIC"), olderLink);
    // Has to follow the write, which would otherwise set a fresh time. The odd low digits make a
    // rewritten or rounded time easy to tell apart.
    SetModificationTime(Target("LINKA.PIC"), 1'000'000'000'123'456'789);

    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), CopiedWith({
                                                            "Copying LINKB.DAT to A:\\OUT\\LINKB.DAT",
                                                            "Copying MAP.CHT to A:\\OUT\\MAP.CHT",
                                                            "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                        }));
    EXPECT_EQ(ReadFileBytes(Target("LINKA.PIC")), olderLink);
    // Equal contents alone would not rule out a rewrite of the same bytes; the unchanged time
    // does.
    EXPECT_EQ(ModificationTime(Target("LINKA.PIC")), 1'000'000'000'123'456'789);
    EXPECT_EQ(ReadFileBytes(Target("LINKB.DAT")), ReadFileBytes(Source("LINKB.DAT")));

    // The second run swaps the roles: LINKA.PIC is now absent and LINKB.DAT is there from the
    // first run, so only LINKA.PIC is copied. MAP.CHT and Q1.SHW are copied again although the
    // destination holds them, which shows that the skip applies to linked files and not to slides
    // or the show.
    std::filesystem::remove(Target("LINKA.PIC"));
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), CopiedWith({
                                                            "Copying LINKA.PIC to A:\\OUT\\LINKA.PIC",
                                                            "Copying MAP.CHT to A:\\OUT\\MAP.CHT",
                                                            "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                        }));
    EXPECT_EQ(ReadFileBytes(Target("LINKA.PIC")), ReadFileBytes(Source("LINKA.PIC")));
}

TEST_F(CopyTraversal, OnlyTypeFourChartsAndTemplatesLinkFiles)
{
    // The older chart layout and templates link files too; a chart of another type does not.
    ChartSpec older;
    older.title = "Old";
    older.chartType = 4;
    older.linkedFiles = {"OLDLINK.PIC"};
    ChartSpec templ;
    templ.tag = "tplt";
    templ.chartType = 4;
    templ.linkedFiles = {"TPLLINK.PIC"};
    WriteShow("Q1.SHW", ShowOf({PaddedName("OLD.CHT"), PaddedName("BASE.TPL"), PaddedName("PLAIN.CHT")}));
    WriteSource("OLD.CHT", OlderLayoutChartBytes(older, 5000));
    // The template is put together from single records: a chart type of 4 followed by one linked
    // file. Its different tag must not keep the link from being followed.
    WriteSource("BASE.TPL", RecordStreamBytes(templ.tag, {ChartTypeRecord(4, 0), LinkedFileRecord(1, "TPLLINK.PIC")}));
    WriteSource("PLAIN.CHT", ChartOf("Plain", 3, {"NOTME.PIC"}));
    // NOTME.PIC exists in the source like the other two, so its absence from the output comes from
    // the type 3 of PLAIN.CHT and not from a missing file.
    for (const char* name : {"OLDLINK.PIC", "TPLLINK.PIC", "NOTME.PIC"}) WriteSource(name, BytesOf(name));

    // Links are copied just before the chart that names them, not gathered at the front:
    // OLDLINK.PIC, OLD.CHT, then TPLLINK.PIC, BASE.TPL.
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), CopiedWith({
                                                            "Copying OLDLINK.PIC to A:\\OUT\\OLDLINK.PIC",
                                                            "Copying OLD.CHT to A:\\OUT\\OLD.CHT",
                                                            "Copying TPLLINK.PIC to A:\\OUT\\TPLLINK.PIC",
                                                            "Copying BASE.TPL to A:\\OUT\\BASE.TPL",
                                                            "Copying PLAIN.CHT to A:\\OUT\\PLAIN.CHT",
                                                            "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                        }));
    EXPECT_FALSE(Exists(Target("NOTME.PIC")));
}

TEST_F(CopyTraversal, AFileNamedTwiceIsCopiedOnce)
{
    // A linked file skipped because the destination holds it is not handled: a later slide that
    // names it copies it over the destination's file. A missing file named twice is listed once.
    WriteShow("Q1.SHW", ShowOf({PaddedName("MAP.CHT"), PaddedName("SAME.PIC"), PaddedName("GONE.PIC"),
                                PaddedName("SAME.PIC"), PaddedName("LINK.PIC"), PaddedName("GONE.PIC")}));
    WriteSource("MAP.CHT", ChartOf("Map", 4, {"LINK.PIC"}));
    WriteSource("SAME.PIC", PatternBytes(100, 3));
    WriteSource("LINK.PIC", PatternBytes(100, 4));
    // This older file is what makes the link from MAP.CHT pass without a copy. Without it LINK.PIC
    // would be copied before MAP.CHT.
    WriteFileBytes(Target("LINK.PIC"), BytesOf("old"));

    // The list of missing files stands between the progress and the closing lines, where
    // CopiedWith has no place for it, so the output is spelled out. A missing file does not make
    // the copy incomplete: the closing text is still "This slide show was copied:".
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), Expected({
                                                            "",
                                                            "Copying MAP.CHT to A:\\OUT\\MAP.CHT",
                                                            "Copying SAME.PIC to A:\\OUT\\SAME.PIC",
                                                            "Copying GONE.PIC to A:\\OUT\\GONE.PIC",
                                                            "File not found.",
                                                            "Copying LINK.PIC to A:\\OUT\\LINK.PIC",
                                                            "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                            "",
                                                            "The following file was not found:",
                                                            "",
                                                            "     GONE.PIC",
                                                            "",
                                                            "",
                                                            "This slide show was copied:",
                                                            "",
                                                            "      Q1.SHW",
                                                            "",
                                                        }));
    // Shows that the slide replaced the "old" contents, since a progress line could be printed
    // without that.
    EXPECT_EQ(ReadFileBytes(Target("LINK.PIC")), ReadFileBytes(Source("LINK.PIC")));
}

TEST_F(CopyTraversal, PaddedNamesAreCopiedAndPrintedClosedUp)
{
    // Base names are filled with blanks to eight characters before the dot: LOGO takes four, A
    // takes seven. The files on disk have no blanks, so they are found only if the blanks are
    // dropped from the name before the dot.
    WriteShow("Q1.SHW", ShowOf({"LOGO    .PIC", "A       .CHT"}));
    WriteSource("LOGO.PIC", PatternBytes(50, 5));
    WriteSource("A.CHT", ChartOf("A", 1));
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), CopiedWith({
                                                            "Copying LOGO.PIC to A:\\OUT\\LOGO.PIC",
                                                            "Copying A.CHT to A:\\OUT\\A.CHT",
                                                            "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                        }));
    EXPECT_EQ(ReadFileBytes(Target("LOGO.PIC")), ReadFileBytes(Source("LOGO.PIC")));
}

TEST_F(CopyTraversal, ShowOrderIsFollowedAndInvalidPositionsArePassedOver)
{
    // Slots 3, 1 and 2 in that order, a position naming slot 0 and one naming slot 91; the count
    // claims more slides than the format holds.
    ShowSpec show = ShowOf({PaddedName("ONE.PIC"), PaddedName("TWO.PIC"), PaddedName("THREE.PIC")});
    // Entries are slot numbers counted from 1: 3 gives THREE.PIC, 0 is passed over, 1 gives
    // ONE.PIC, 91 is passed over and 2 gives TWO.PIC. An invalid entry must not end the walk, or
    // the slides after it would be lost.
    show.order = std::vector<std::uint16_t>{3, 0, 1, 91, 2};
    // The inflated count must add no lines and cause no error; the output stays at three slides
    // and the show.
    show.slideCount = 400;
    WriteShow("Q1.SHW", show);
    for (const char* name : {"ONE.PIC", "TWO.PIC", "THREE.PIC"}) WriteSource(name, BytesOf(name));
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), CopiedWith({
                                                            "Copying THREE.PIC to A:\\OUT\\THREE.PIC",
                                                            "Copying ONE.PIC to A:\\OUT\\ONE.PIC",
                                                            "Copying TWO.PIC to A:\\OUT\\TWO.PIC",
                                                            "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                        }));
}

TEST_F(CopyTraversal, ANegativeSlideCountCopiesOnlyTheShow)
{
    ShowSpec show = ShowOf({PaddedName("ONE.PIC")});
    // A count below zero has to act like zero. Taken as an unsigned number it would be huge and
    // the slide would be copied.
    show.slideCount = -3;
    WriteShow("Q1.SHW", show);
    // The slide's file is present, so its absence from the destination can only come from the
    // count. The run still closes as complete.
    WriteSource("ONE.PIC", BytesOf("one"));
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), CopiedWith({"Copying Q1.SHW to A:\\OUT\\Q1.SHW"}));
    EXPECT_FALSE(Exists(Target("ONE.PIC")));
}

TEST_F(CopyTraversal, ASlideThatIsADirectoryLeavesAnEmptyTargetAndCopyingGoesOn)
{
    // OLD.CHT is a subdirectory: the chart check refuses it (16), the copy creates the target and
    // then cannot open the source.
    WriteShow("Q1.SHW", ShowOf({PaddedName("OLD.CHT"), PaddedName("AFTER.PIC")}));
    // The directory bears the slide's name, so the name is found but cannot be read as a file.
    tree.Dir("c/shows/OLD.CHT");
    WriteSource("AFTER.PIC", PatternBytes(20, 6));
    // The number is right-aligned in 14 columns: twelve blanks before "16", thirteen before a
    // single digit. Unlike a missing file, a source that cannot be opened changes the closing text
    // to the incomplete one.
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), CopiedWith(
                                                            {
                                                                "Error code: " + std::string(12, ' ') + "16",
                                                                "Copying OLD.CHT to A:\\OUT\\OLD.CHT",
                                                                "Can't access file.",
                                                                "Copying AFTER.PIC to A:\\OUT\\AFTER.PIC",
                                                                "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                            },
                                                            "Q1.SHW", Completeness::Incomplete));
    // The assertion stops the test here if no regular file is there, because file_size throws for
    // a missing path.
    ASSERT_TRUE(std::filesystem::is_regular_file(Target("OLD.CHT")));
    EXPECT_EQ(std::filesystem::file_size(Target("OLD.CHT")), 0u);
    EXPECT_TRUE(Exists(Target("AFTER.PIC")));
}

TEST_F(CopyTraversal, UnreadableChartsAreReportedAndStillCopied)
{
    // A text file whose name ends in T fails the tag check (9); a chart whose records are cut off
    // fails the read (14). Neither links files, and both are copied.
    WriteShow("Q1.SHW", ShowOf({PaddedName("NOTES.TXT"), PaddedName("CUT.CHT")}));
    WriteSource("NOTES.TXT", BytesOf("plain words"));
    Bytes cut = ChartOf("Cut", 4, {"LINK.PIC"});
    // Taking six bytes off the end leaves the tag intact, so the chart passes the tag check and
    // fails only while its records are read.
    cut.resize(cut.size() - 6);
    WriteSource("CUT.CHT", cut);
    // Present in the source so that its absence from the destination shows the link of CUT.CHT was
    // not followed.
    WriteSource("LINK.PIC", BytesOf("link"));
    // Code 14 has a message text of its own, while 9 is printed as a number. Both messages come
    // before the "Copying" line of their file, and neither makes the copy incomplete, since the
    // files themselves arrive.
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), CopiedWith({
                                                            "Error code: " + std::string(13, ' ') + "9",
                                                            "Copying NOTES.TXT to A:\\OUT\\NOTES.TXT",
                                                            "Slide Show not completely transferred.",
                                                            "Copying CUT.CHT to A:\\OUT\\CUT.CHT",
                                                            "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                        }));
    // The copy does not depend on the chart being readable: the shortened bytes arrive exactly as
    // they are.
    EXPECT_EQ(ReadFileBytes(Target("CUT.CHT")), cut);
    EXPECT_FALSE(Exists(Target("LINK.PIC")));
}

}  // namespace
}  // namespace reelpack::testing
