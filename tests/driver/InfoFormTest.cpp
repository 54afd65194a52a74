// reelpack --info through the real binary, on the bundled samples and on damaged copies of them:
// what a show holds, in text and in JSON, the exit status, and that nothing is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/HostLines.h"
#include "support/PackageFixtures.h"
#include "support/RunBinary.h"
#include "support/TempTree.h"

#ifndef REELPACK_SAMPLES_DIR
#error "REELPACK_SAMPLES_DIR must name the samples the build writes"
#endif

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// A copy of the samples as "archive", and the program started beside it.
class InfoForm : public ::testing::Test {
protected:
    // Members are built before the constructor's body runs, so tree exists here although it is
    // declared last. Each test may delete or damage files in its own copy without touching the
    // samples that other tests start from.
    InfoForm() { fs::copy(fs::path(REELPACK_SAMPLES_DIR) / "ARCHIVE", tree.Path("archive")); }

    // Two snapshots of the whole tree enclose the run, so each test that calls this also checks
    // that nothing was written. A difference is reported without ending the test, and the result
    // is still returned.
    BinaryResult Info(const std::vector<std::string>& arguments)
    {
        BinaryInvocation invocation;
        invocation.arguments = {"--info"};
        invocation.arguments.insert(invocation.arguments.end(), arguments.begin(), arguments.end());
        invocation.workingDirectory = tree.Root();
        const TreeSnapshot before = SnapshotTree(tree.Root());
        const BinaryResult result = RunReelPack(invocation);
        const TreeSnapshot after = SnapshotTree(tree.Root());
        EXPECT_EQ(before, after) << "--info changed the tree:\n" << DescribeDifferences(before, after);
        return result;
    }

    TempTree tree;
};

TEST_F(InfoForm, TellsEverySlideOfTheSampleShowWithWhatIsMissing)
{
    const BinaryResult result = Info({"archive/QUARTER.SHW"});
    // Detail lines appear under a chart that could be read. LOGO.PIC is no chart, TRENDS.CHT is
    // missing, and BUDGET.SHW, though a show itself, is not opened up into its own slides, so each
    // of these has a single line.
    EXPECT_EQ(result.out, HostLines({
                              "Show: archive/QUARTER.SHW",
                              "Description: Third quarter review",
                              "6 slides",
                              "",
                              " 1  TITLE.CHT     found    Third quarter review",
                              "    chart type 1, title: Third quarter review",
                              " 2  SALES.CHT     found    Sales by region",
                              "    chart type 2, title: Sales by region",
                              " 3  OFFICES.CHT   found    Our offices",
                              "    chart type 4, title: Our offices",
                              "    linked EUROPE.SYM    found",
                              "    linked ASIA.SYM      found",
                              " 4  LOGO.PIC      found    Company logo",
                              " 5  TRENDS.CHT    missing  Five-year trends",
                              " 6  BUDGET.SHW    found    Budget for next year",
                          }));
    EXPECT_EQ(result.err, "");
    // TRENDS.CHT is missing.
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(InfoForm, GivesOneJsonObjectAndSucceedsWhenEveryFileIsThere)
{
    // The option stands before the path here and after it in the second run below; both orders
    // must give the JSON form.
    const BinaryResult budget = Info({"--json", "archive/BUDGET.SHW"});
    // A chart without linked files still has its links key, as an empty array, while a picture has
    // no chart keys at all.
    EXPECT_EQ(budget.out, HostLines({
                              "{",
                              R"(  "show": "archive/BUDGET.SHW",)",
                              R"(  "description": "Budget for next year",)",
                              R"(  "slides": [)",
                              "    {",
                              R"(      "position": 1,)",
                              R"(      "file": "COSTS.CHT",)",
                              R"(      "description": "Costs by department",)",
                              R"(      "found": true,)",
                              R"(      "chart_type": 3,)",
                              R"(      "title": "Costs by department",)",
                              R"(      "links": [])",
                              "    },",
                              "    {",
                              R"(      "position": 2,)",
                              R"(      "file": "LOGO.PIC",)",
                              R"(      "description": "Company logo",)",
                              R"(      "found": true)",
                              "    }",
                              "  ]",
                              "}",
                          }));
    EXPECT_EQ(budget.err, "");
    EXPECT_EQ(budget.exitCode, 0);

    // With this file gone, its entry must stay in the links array with found turned to false. The
    // expected lines are searched for as one block, so their order and commas are checked as well.
    fs::remove(tree.Path("archive/ASIA.SYM"));
    const BinaryResult quarter = Info({"archive/QUARTER.SHW", "--json"});
    EXPECT_NE(quarter.out.find(HostLines({
                  R"(      "chart_type": 4,)",
                  R"(      "title": "Our offices",)",
                  R"(      "links": [)",
                  "        {",
                  R"(          "file": "EUROPE.SYM",)",
                  R"(          "found": true)",
                  "        },",
                  "        {",
                  R"(          "file": "ASIA.SYM",)",
                  R"(          "found": false)",
                  "        }",
                  "      ]",
              })),
              std::string::npos)
        << quarter.out;
    // A missing chart has neither chart keys nor an error: found is its last key and takes no
    // comma.
    EXPECT_NE(quarter.out.find(HostLines({
                  R"(      "file": "TRENDS.CHT",)",
                  R"(      "description": "Five-year trends",)",
                  R"(      "found": false)",
              })),
              std::string::npos)
        << quarter.out;
    EXPECT_EQ(quarter.exitCode, 1);
}

TEST_F(InfoForm, AFileThatCannotBeReadIsItsSlidesErrorAndAShowThatCannotBeLoadedIsAnError)
{
    // The file exists, so its slide still counts as found; the error takes the place of the
    // chart's details, and the listing goes on with the next slide.
    tree.Write("archive/TITLE.CHT", "no chart at all");
    BinaryResult result = Info({"archive/QUARTER.SHW"});
    EXPECT_NE(result.out.find(" 1  TITLE.CHT     found    Third quarter review\n"
                              "    error: no chart: the file does not begin with the tag of its kind\n"
                              " 2  SALES.CHT"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.exitCode, 1);
    result = Info({"--json", "archive/QUARTER.SHW"});
    EXPECT_NE(result.out.find(HostLines({
                  R"(      "found": true,)",
                  R"(      "error": "no chart: the file does not begin with the tag of its kind")",
                  "    },",
              })),
              std::string::npos)
        << result.out;

    // A show whose slide count and order come from a damaged file: the walk stays in its 90 slots.
    ShowSpec wild;
    wild.slides.push_back({PaddedName("LOGO.PIC"), 0, 0, "Logo", 0});
    wild.slideCount = 32767;
    // Read by position: 1 names the only slide, 0 names none, 500 lies outside the 90 slots, and 1
    // names the slide again. Positions 1 and 4 are therefore shown under their own numbers, and
    // the count is 2, not 32767.
    wild.order = std::vector<std::uint16_t>{1, 0, 500, 1};
    tree.Write("archive/WILD.SHW", ShowBytes(wild));
    result = Info({"archive/WILD.SHW"});
    // An empty description leaves no space after the colon. Order entries that name no slide are
    // skipped and do not count as errors, so the status is 0.
    EXPECT_EQ(result.out, HostLines({"Show: archive/WILD.SHW", "Description:", "2 slides", "",
                                     " 1  LOGO.PIC      found    Logo", " 4  LOGO.PIC      found    Logo"}));
    EXPECT_EQ(result.exitCode, 0);

    // The first 3000 bytes keep the tag, so this file is recognised as a show and fails as cut
    // short, while NOTES.SHW has no tag and fails as no show at all.
    Bytes cut = ReadFileBytes(tree.Path("archive/QUARTER.SHW"));
    cut.resize(3000);
    tree.Write("archive/CUT.SHW", cut);
    tree.Write("archive/NOTES.SHW", "Slides for the quarterly meeting.");
    struct Case {
        std::string show;
        std::string err;
    };
    const std::vector<Case> cases{
        {"archive/CUT.SHW",
         "reelpack: cannot read the show 'archive/CUT.SHW': Slide Show not completely transferred.\n"},
        {"archive/NOTES.SHW",
         "reelpack: cannot read the show 'archive/NOTES.SHW': no slide show: the file does not begin with the show's "
         "tag\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        // The -- ends the options and so leaves the text form. Both forms must keep standard
        // output empty, so that a reader of the JSON gets no partial object, and status 2 sets an
        // unreadable show apart from the 1 given for a missing or unreadable slide.
        for (const char* format : {"--json", "--"}) {
            result = Info({format, c.show});
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, c.err);
        }
    }
}

TEST_F(InfoForm, NamesAndTextsFromTheFilesCannotForgeLinesOrDriveTheTerminal)
{
    ShowSpec show;
    // CR and LF give one question mark each, hence the two after Quarter; printed raw, they would
    // put the forged sentence on a line of its own.
    show.description = "Quarter\r\nThis directory is complete.";
    show.slides.push_back({PaddedName("LOGO.PIC"), 0, 0, "\x1b[2Jcleared \"quoted\" \\", 0});
    tree.Write("archive/FORGED.SHW", ShowBytes(show));
    BinaryResult result = Info({"archive/FORGED.SHW"});
    EXPECT_EQ(result.out, HostLines({"Show: archive/FORGED.SHW", "Description: Quarter??This directory is complete.",
                                     "1 slide", "", R"( 1  LOGO.PIC      found    ?[2Jcleared "quoted" \)"}));
    result = Info({"--json", "archive/FORGED.SHW"});
    EXPECT_NE(result.out.find(R"(      "description": "?[2Jcleared \"quoted\" \\",)"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(R"(  "description": "Quarter??This directory is complete.",)"), std::string::npos)
        << result.out;
}

}  // namespace
}  // namespace reelpack::testing
