// Copy mode through the real binary: every line of its progress and its final report, byte for
// byte, banner included.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CopyTree.h"

namespace reelpack::testing {
namespace {

// Compares the complete output of copy mode with expected lines for shows of different make-up,
// and checks the destination where the outcome matters. A successful run prints its progress, then
// a section for missing files, one for other shows, and a closing with the show's name; sections
// with nothing to list drop out, and the tests pin down the blank lines that remain. With /S each
// copy is announced, while without it just the messages and the report appear. A show that fails
// to load ends the run before any of this.
class CopyModeReport : public CopyTree {};

// Q1.SHW names a chart that is there, a picture that is not, and another show.
class ShowWithEveryKindOfSlide : public CopyTree {
protected:
    ShowWithEveryKindOfSlide()
    {
        WriteShow("Q1.SHW", ShowOf({PaddedName("CHART1.CHT"), PaddedName("LOGO.PIC"), PaddedName("Q2.SHW")}));
        WriteSource("CHART1.CHT", ChartOf("Sales", 1));
        // Q2.SHW really exists in the source, so its absence from the destination later shows that
        // other shows are named in the report but not copied. LOGO.PIC, by contrast, is never
        // written.
        WriteShow("Q2.SHW", ShowOf({}));
    }
};

TEST_F(ShowWithEveryKindOfSlide, ListsEachCopyWithTheSwitch)
{
    // Slides are handled in the show's order and the show itself comes last. Q2.SHW gets no
    // "Copying" line, and the missing LOGO.PIC does not keep the closing from saying that the show
    // was copied.
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), Expected({
                                                            "",
                                                            "Copying CHART1.CHT to A:\\OUT\\CHART1.CHT",
                                                            "Copying LOGO.PIC to A:\\OUT\\LOGO.PIC",
                                                            "File not found.",
                                                            "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                            "",
                                                            "The following file was not found:",
                                                            "",
                                                            "     LOGO.PIC",
                                                            "",
                                                            "",
                                                            "Also use ReelPack to copy this show:",
                                                            "",
                                                            "     Q2.SHW",
                                                            "",
                                                            "",
                                                            "This slide show was copied:",
                                                            "",
                                                            "      Q1.SHW",
                                                            "",
                                                        }));
    EXPECT_TRUE(Exists(Target("CHART1.CHT")));
    EXPECT_TRUE(Exists(Target("Q1.SHW")));
    EXPECT_FALSE(Exists(Target("Q2.SHW")));
    EXPECT_FALSE(Exists(Target("LOGO.PIC")));
}

TEST_F(ShowWithEveryKindOfSlide, PrintsOnlyMessagesAndReportWithoutTheSwitch)
{
    // Without /S the opening blank line goes together with the "Copying" lines, so the output
    // begins with the message for LOGO.PIC. That message does not name the file; the section below
    // does.
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT"}), Expected({
                                                      "File not found.",
                                                      "",
                                                      "The following file was not found:",
                                                      "",
                                                      "     LOGO.PIC",
                                                      "",
                                                      "",
                                                      "Also use ReelPack to copy this show:",
                                                      "",
                                                      "     Q2.SHW",
                                                      "",
                                                      "",
                                                      "This slide show was copied:",
                                                      "",
                                                      "      Q1.SHW",
                                                      "",
                                                  }));
    EXPECT_TRUE(Exists(Target("CHART1.CHT")));
    EXPECT_TRUE(Exists(Target("Q1.SHW")));
}

// One blank line ends the copying and another opens the closing. With neither a missing file nor
// another show between them, the two stand together.
TEST_F(CopyModeReport, NothingMissingGivesTwoEmptyLinesBeforeTheClosing)
{
    WriteShow("Q1.SHW", ShowOf({PaddedName("A.CHT")}));
    WriteSource("A.CHT", ChartOf("A", 1));
    std::vector<std::string> lines{"", "Copying A.CHT to A:\\OUT\\A.CHT", "Copying Q1.SHW to A:\\OUT\\Q1.SHW", ""};
    for (const std::string& line : ClosingLines("Q1.SHW")) lines.push_back(line);
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), Expected(lines));
    // The second run finds the files of the first at their targets and overwrites them without a
    // message. Its two leading blank lines are the ones that follow the copying, since the blank
    // line before the progress belongs to /S.
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT"}),
              Expected({"", "", "This slide show was copied:", "", "      Q1.SHW", ""}));
}

TEST_F(CopyModeReport, ShowWithoutSlidesCopiesOnlyItself)
{
    WriteShow("Q1.SHW", ShowOf({}));
    // The first blank line opens the progress under /S; the two after the single "Copying" line
    // end the copying and open the closing.
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}),
              Expected({"", "Copying Q1.SHW to A:\\OUT\\Q1.SHW", "", "", "This slide show was copied:", "",
                        "      Q1.SHW", ""}));
    EXPECT_EQ(ReadFileBytes(Target("Q1.SHW")), ReadFileBytes(Source("Q1.SHW")));
}

// When a section of missing files comes first, two blank lines stand before the "Also use"
// heading, as in the run with every kind of slide. Here there is one.
TEST_F(CopyModeReport, OnlyOtherShowsFollowTheStepFiveLineDirectly)
{
    // Q2.SHW is not written to the source, yet no "File not found." is expected: another show is
    // listed by its name without being looked up.
    WriteShow("Q1.SHW", ShowOf({PaddedName("Q2.SHW")}));
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT"}), Expected({
                                                      "",
                                                      "Also use ReelPack to copy this show:",
                                                      "",
                                                      "     Q2.SHW",
                                                      "",
                                                      "",
                                                      "This slide show was copied:",
                                                      "",
                                                      "      Q1.SHW",
                                                      "",
                                                  }));
}

TEST_F(CopyModeReport, TwoOtherShowsInTheOrderMet)
{
    // The show's own name in another case counts as another show too: names compare exactly.
    WriteShow("Q1.SHW", ShowOf({"ZED.SHW", PaddedName("ALPHA.SHW"), "ZED.SHW", "q1.shw"}));
    // ZED.SHW is named twice but listed once, at its first place. More than one name switches the
    // heading to the plural, and ALPHA.SHW, padded in the show, is printed without its padding.
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), Expected({
                                                            "",
                                                            "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                                                            "",
                                                            "Also use ReelPack to copy each of these shows:",
                                                            "",
                                                            "     ZED.SHW",
                                                            "     ALPHA.SHW",
                                                            "     q1.shw",
                                                            "",
                                                            "",
                                                            "This slide show was copied:",
                                                            "",
                                                            "      Q1.SHW",
                                                            "",
                                                        }));
}

TEST_F(CopyModeReport, ManyMissingFilesAreCountedInTheHeading)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 30; ++i) names.push_back(PaddedName("M" + std::to_string(i) + ".PIC"));
    WriteShow("Q1.SHW", ShowOf(names));
    std::vector<std::string> lines;
    // Each missing slide gives its own message when it is met, so 30 messages come before the
    // heading that counts them.
    for (int i = 1; i <= 30; ++i) lines.emplace_back("File not found.");
    lines.insert(lines.end(), {"", "The following 30 files were not found:", ""});
    for (int i = 1; i <= 30; ++i) lines.push_back("     M" + std::to_string(i) + ".PIC");
    // This blank line ends the list of missing files; ClosingLines supplies the one that opens the
    // closing.
    lines.emplace_back("");
    for (const std::string& line : ClosingLines("Q1.SHW")) lines.push_back(line);
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT"}), Expected(lines));
}

// A show that cannot be loaded: its message, then "Couldn't open" and its name, and nothing else.
TEST_F(CopyModeReport, ShowThatCannotBeLoaded)
{
    struct Case {
        const char* what;
        bool present;
        ShowSpec show;
        std::string message;
    };
    ShowSpec untagged = ShowOf({PaddedName("A.CHT")});
    // The tag differs from the one WriteShow normally gives, so the file has its full length but
    // is rejected for its kind.
    untagged.tag = "Show";
    ShowSpec short8191 = ShowOf({PaddedName("A.CHT")});
    // The file is cut to 8191 bytes, so loading runs out of data. The message is the same one a
    // full disk gives while copying.
    short8191.cutTo = 8191;
    const std::vector<Case> cases = {
        {"missing", false, ShowOf({}), "File not found."},
        {"without the tag", true, untagged, "Error code: " + std::string(13, ' ') + "9"},
        {"of 8191 bytes", true, short8191, "Slide Show not completely transferred."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The show of the previous case must not survive into the next one. In the first round
        // there is nothing to delete, which std::filesystem::remove reports by its result and not
        // by an exception.
        std::filesystem::remove(Source("Q1.SHW"));
        if (c.present) WriteShow("Q1.SHW", c.show);
        WriteSource("A.CHT", ChartOf("A", 1));
        // The two switches reach the load differently, since /U opens the show for writing as
        // well, yet the outcome must be the same. Even with /S no blank line comes first, because
        // the progress has not started.
        for (const char* switchWord : {"/S", "/U"}) {
            SCOPED_TRACE(switchWord);
            EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", switchWord}),
                      Expected({c.message, "", "Couldn't open Q1.SHW", ""}));
            // A.CHT is present and could have been copied, so an empty destination shows that a
            // failed load stops the run before its first slide.
            EXPECT_TRUE(std::filesystem::is_empty(tree.Path("a/out")));
        }
    }
}

// A show that is only read opens for reading only, so a read-only show is copied; only /U, which
// may write it back, needs it writable, and is refused as before.
TEST_F(CopyModeReport, ReadOnlyShowIsCopiedAndRefusedOnlyForAnUpdate)
{
    WriteShow("Q1.SHW", ShowOf({PaddedName("A.CHT")}));
    WriteSource("A.CHT", ChartOf("A", 1));
    // The show must be made read-only after it is written, or WriteShow itself would be refused.
    MakeReadOnly(Source("Q1.SHW"));
    // The refused run goes first, while the destination is still empty. In the other order the
    // files of the successful copy would be there and the emptiness check could not work.
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/U"}),
              Expected({"Can't access file.", "", "Couldn't open Q1.SHW", ""}));
    EXPECT_TRUE(std::filesystem::is_empty(tree.Path("a/out")));
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT"}),
              Expected({"", "", "This slide show was copied:", "", "      Q1.SHW", ""}));
    EXPECT_EQ(ReadFileBytes(Target("Q1.SHW")), ReadFileBytes(Source("Q1.SHW")));
    EXPECT_TRUE(std::filesystem::exists(Target("A.CHT")));
}

TEST_F(CopyModeReport, DestinationAtARootIsUsedAsItIs)
{
    WriteShow("Q1.SHW", ShowOf({PaddedName("A.CHT")}));
    WriteSource("A.CHT", ChartOf("A", 1));
    // "A:\\OUT" needs a separator before the file name but "A:\\" already ends in one, so the
    // targets read "A:\\A.CHT" with a single backslash.
    std::vector<std::string> lines{"", "Copying A.CHT to A:\\A.CHT", "Copying Q1.SHW to A:\\Q1.SHW", ""};
    for (const std::string& line : ClosingLines("Q1.SHW")) lines.push_back(line);
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\", "/S"}), Expected(lines));
    // The file lies directly under drive A's directory in the tree and not in its "out" directory,
    // so the path is spelled out here instead of using Target.
    EXPECT_TRUE(Exists(tree.Path("a/A.CHT")));
}

}  // namespace
}  // namespace reelpack::testing
