// Verify mode on show and chart files that try to reach past their directory or past the show's
// 90 slots: names are looked up in the show's own directory only, and the walk stays inside the
// slots whatever the file claims.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VerifyTree.h"

namespace reelpack::testing {
namespace {

class VerifyModeSafety : public VerifyTree {};

// Every file that the names could reach exists outside A:\SHOWS (or under a subdirectory of it),
// so a look-up that left the directory would print "Okay." instead of "Path not found.".
TEST_F(VerifyModeSafety, NamesWithPathSyntaxAreMissingAndNothingOutsideIsRead)
{
    tree.Write("a/S.TXT", "outside");
    tree.Write("a/SECRET.TXT", "outside");
    ChartSpec outside;
    outside.title = "Outside";
    outside.chartType = 4;
    outside.linkedFiles = {"INNER.PIC"};
    tree.Write("a/OUT.CHT", ChartBytes(outside));
    tree.Write("a/SHOWS/SUB/S.TXT", "below");
    tree.Write("a/SHOWS/INNER.PIC", "picture");
    ChartSpec links;
    links.title = "Links";
    links.chartType = 4;
    links.linkedFiles = {"..\\SECRET.TXT", "\\SECRET.TXT"};
    tree.Write("a/SHOWS/LINKS.CHT", ChartBytes(links));
    WriteShow("a/SHOWS/A.SHW",
              {"..\\S.TXT", "\\S.TXT", "A:\\S.TXT", "SUB/S.TXT", ".", "..", "..\\OUT.CHT", "LINKS.CHT"});

    EXPECT_EQ(Verify({"A:\\SHOWS", "/S"}), Expected({
                                               "",
                                               "In A.SHW:",
                                               "",
                                               "Verifying ..\\S.TXT       Path not found.",
                                               "Verifying \\S.TXT         Path not found.",
                                               "Verifying A:\\S.TXT       Path not found.",
                                               "Verifying SUB/S.TXT      Path not found.",
                                               "Verifying .              Path not found.",
                                               "Verifying ..             Path not found.",
                                               "Verifying ..\\OUT.CHT     Path not found.",
                                               "Verifying ..\\SECRET.TXT  Path not found.",
                                               "Verifying \\SECRET.TXT    Path not found.",
                                               "Verifying LINKS.CHT      Okay.",
                                               "",
                                               "",
                                               "The following 9 files were not found:",
                                               "",
                                               "     ..\\S.TXT",
                                               "     \\S.TXT",
                                               "     A:\\S.TXT",
                                               "     SUB/S.TXT",
                                               "     .",
                                               "     ..",
                                               "     ..\\OUT.CHT",
                                               "     ..\\SECRET.TXT",
                                               "     \\SECRET.TXT",
                                               "",
                                           }));
}

// A slide name holds at most 12 characters, so the longest escape a slide can spell is cut there.
TEST_F(VerifyModeSafety, LongestEscapingSlideNameIsMissing)
{
    tree.Write("a/SECRET.TX", "outside");
    WriteShow("a/SHOWS/A.SHW", {"..\\SECRET.TXT"});
    EXPECT_EQ(Verify({"A:\\SHOWS"}), Expected({
                                         "Path not found.",
                                         "",
                                         "The following file was not found:",
                                         "",
                                         "     ..\\SECRET.TX",
                                         "",
                                     }));
}

// Slides ONE.PIC, B.PIC, A.PIC and Z.PIC sit in slots 1, 2, 3 and 90; `slideCount` and `order` are
// as the case gives them. Only order entries 2 and 3 are ever valid, so a walk that took an entry
// of 0 for slot 1, or one above 90 for slot 90 (or read past the image), would check ONE.PIC or
// Z.PIC.
TEST_F(VerifyModeSafety, WalkStaysInsideTheNinetySlots)
{
    tree.Write("a/A.PIC", "picture");
    tree.Write("a/B.PIC", "picture");
    struct Case {
        const char* label;
        std::int16_t slideCount;
        std::vector<std::uint16_t> order;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"count above 90, order naming no slot",
         300,
         {2, 0, 91, 3, 65535, 2},
         {"", "In A.SHW:", "", "Verifying B.PIC          Okay.", "Verifying A.PIC          Okay.", "", "",
          "This directory is complete."}},
        {"negative count",
         -1,
         {1, 2, 3, 90},
         {"", "In A.SHW:", "", "", "", "There were no slideshows in this directory."}},
        {"count of 90 with only some positions set",
         90,
         {3},
         {"", "In A.SHW:", "", "Verifying A.PIC          Okay.", "", "", "This directory is complete."}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        ShowSpec layout;
        layout.slides = {Slide("ONE.PIC"), Slide("B.PIC"), Slide("A.PIC"), Slide("Z.PIC")};
        layout.slots = std::vector<int>{1, 2, 3, 90};
        layout.slideCount = testCase.slideCount;
        layout.order = testCase.order;
        tree.Write("a/A.SHW", ShowBytes(layout));
        EXPECT_EQ(Verify({"A:\\", "/S"}), Expected(testCase.expected));
    }
}

}  // namespace
}  // namespace reelpack::testing
