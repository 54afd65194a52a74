// The small rules of copy mode, run in-process where they show more directly than through the
// binary: which names are other shows, which stay inside the show's directory, the kind a name
// gives, and the 90-name limit of the handled list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "copymode/CopyMode.h"
#include "support/RunFixture.h"
#include "support/TempTree.h"

namespace reelpack::testing {
namespace {

// Calls the rules of copy mode directly on a run built in memory, with drive C mapped to a
// temporary tree, and checks return values, name lists and printed text. The constructor names the
// show MAIN.SHW, sets the destination and makes C:\SRC the current directory, which is where plain
// names are then looked up. The lists live in the run and grow from call to call within a test, so
// the order of calls matters, while each test starts with a fresh run.
class CopyRules : public ::testing::Test {
protected:
    CopyRules()
    {
        tree.Dir("c/src");
        tree.Dir("c/out");
        run = MakeAttachedRun({{'C', tree.Path("c")}}, tree.Path("c"));
        run->settings.showName = PathString("MAIN.SHW");
        // The tests append file names to this directory as it stands, so it carries its closing
        // backslash.
        run->settings.destination = PathString("C:\\OUT\\");
        // A nonfatal check, because GoogleTest's fatal assertions cannot be used in a constructor.
        EXPECT_EQ(DosChangeDirectory(run->dos, PathString("C:\\SRC")), DosOk);
    }

    // What the run printed since the last call.
    std::string TakeOutput()
    {
        const std::string& all = run->out.Collected();
        // The collected output keeps growing, so the text from the previous end onward is what is
        // new. A second call with nothing printed in between returns an empty string.
        std::string fresh = all.substr(taken);
        taken = all.size();
        return fresh;
    }

    TempTree tree;
    std::unique_ptr<reelpack::Run> run;
    std::size_t taken = 0;
};

TEST_F(CopyRules, IsOtherShow)
{
    struct Case {
        const char* name;
        bool otherShow;
    };
    // The last three letters decide, in any case and with no dot needed: "ENDSINSHW" and "SHW"
    // count, while "HW" is too short. The show's own name is excluded by an exact comparison, so
    // "main.shw" and the padded "MAIN    .SHW" count as others.
    const std::vector<Case> cases = {
        {"OTHER.SHW", true}, {"MAIN.SHW", false}, {"main.shw", true}, {"MAIN    .SHW", true},
        {"ENDSINSHW", true}, {"SHW", true},       {"X.sHw", true},    {"HW", false},
        {"X.SHX", false},    {"SHW.PIC", false},  {"", false},        {"OTHER.SHW", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsOtherShow(*run, PathString(c.name)), c.otherShow);
    }
    // Each other show is listed once, in the order met; the show itself never.
    const NameList& others = run->lists.otherShowsList;
    // IsOtherShow also records the names it accepts, so the loop above has filled this list.
    // OTHER.SHW was asked about twice and appears once.
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < others.count; ++i) listed.push_back(others.entries[i].Str());
    EXPECT_EQ(listed, (std::vector<std::string>{"OTHER.SHW", "main.shw", "MAIN    .SHW", "ENDSINSHW", "SHW", "X.sHw"}));
}

TEST_F(CopyRules, IsNameInDirectory)
{
    struct Case {
        const char* name;
        bool inDirectory;
    };
    // A backslash, slash or colon anywhere rules a name out. So do one or two dots, even with
    // spaces among them: ".  ." and " .." are refused like "..". Three dots and the empty name
    // pass.
    const std::vector<Case> cases = {
        {"A.CHT", true},           {"CHART1  .CHT", true}, {"...", true},      {"", true},
        {"..\\SECRET.TXT", false}, {"SUB\\A.CHT", false},  {"\\A.CHT", false}, {"SUB/A.CHT", false},
        {"C:X.TXT", false},        {"C:\\X.TXT", false},   {".", false},       {"..", false},
        {".   ", false},           {".  .", false},        {" ..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsNameInDirectory(PathString(c.name)), c.inDirectory);
    }
}

TEST_F(CopyRules, FindFileListsANameOutsideTheDirectoryAsPathNotFound)
{
    // The file exists exactly where "..\\X.TXT" leads from C:\SRC, so the refusal below comes from
    // the form of the name and not from a failed search.
    tree.Write("c/X.TXT", "outside");
    FindBuffer buffer;
    EXPECT_FALSE(FindFile(*run, PathString("..\\X.TXT"), buffer));
    EXPECT_EQ(TakeOutput(), "Path not found.\r\n");
    // Fatal, so that the first entry is not read from an empty list.
    ASSERT_EQ(run->lists.missingList.count, 1);
    EXPECT_EQ(run->lists.missingList.entries[0].Str(), "..\\X.TXT");
}

TEST_F(CopyRules, KindFromName)
{
    struct Case {
        const char* name;
        FileKind kind;
    };
    // The extension decides, in either case. A .TXT name counts as a chart, which is why copy mode
    // opens NOTES.TXT for a title under /U; "CHT." has the letters before the dot and counts as
    // nothing special.
    const std::vector<Case> cases = {
        {"SALES.CHT", KindChart},   {"sales.cht", KindChart},   {"NOTES.TXT", KindChart},
        {"BASE.TPL", KindTemplate}, {"base.tpl", KindTemplate}, {"Q1.SHW", KindShow},
        {"q1.shw", KindShow},       {"LOGO.PIC", KindOther},    {"", KindOther},
        {"CHT.", KindOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KindFromName(PathString(c.name)), c.kind);
    }
}

TEST_F(CopyRules, MarkHandledKeepsNinetyNamesAndTestsNoDuplicate)
{
    MarkHandled(*run, PathString("TWICE.PIC"));
    MarkHandled(*run, PathString("TWICE.PIC"));
    EXPECT_EQ(run->lists.handledList.count, 2);
    // The two equal names already fill two places, so counting from 3 to 90 adds 88 more and
    // reaches the limit exactly.
    for (int i = 3; i <= 90; ++i) MarkHandled(*run, PathString("N" + std::to_string(i) + ".PIC"));
    ASSERT_EQ(run->lists.handledList.count, 90);
    // The list is full, so this name is dropped without an error and the last entry stays N90.PIC.
    MarkHandled(*run, PathString("LATE.PIC"));
    EXPECT_EQ(run->lists.handledList.count, 90);
    EXPECT_EQ(run->lists.handledList.entries[89].Str(), "N90.PIC");
    EXPECT_TRUE(IsHandled(*run, PathString("N90.PIC")));
    EXPECT_FALSE(IsHandled(*run, PathString("LATE.PIC")));
    // Names compare exactly: the padded form of a handled name is another name.
    EXPECT_FALSE(IsHandled(*run, PathString("TWICE   .PIC")));
}

TEST_F(CopyRules, FromTheNinetyFirstNameOnNamesAreCopiedAgain)
{
    run->settings.switchS = true;
    auto copy = [this](int i) {
        const std::string name = "N" + std::to_string(i) + ".PIC";
        return CopyFile(*run, PathString(name), PathString("C:\\OUT\\" + name));
    };
    for (int i = 1; i <= 91; ++i) tree.Write("c/src/N" + std::to_string(i) + ".PIC", "file " + std::to_string(i));
    for (int i = 1; i <= 91; ++i) EXPECT_TRUE(copy(i));
    EXPECT_EQ(run->lists.handledList.count, 90);
    // Discards the 91 progress lines of the first round, so the checks below see just the repeated
    // copies.
    TakeOutput();

    // N1.PIC is in the handled list, so the second call prints nothing and still returns true: a
    // file already dealt with is a success.
    EXPECT_TRUE(copy(1));
    EXPECT_EQ(TakeOutput(), "");
    // N91.PIC did not fit in the list of 90. New content in the source makes its second copy
    // visible in the destination as well as in the output.
    tree.Write("c/src/N91.PIC", "changed");
    EXPECT_TRUE(copy(91));
    EXPECT_EQ(TakeOutput(), "Copying N91.PIC to C:\\OUT\\N91.PIC\r\n");
    EXPECT_EQ(ReadFileBytes(tree.Path("c/out/N91.PIC")), BytesOf("changed"));
}

TEST_F(CopyRules, AMissingFileIsAnnouncedReportedAndListedOnce)
{
    run->settings.switchS = true;
    for (int round = 0; round < 2; ++round) {
        // A missing file still returns true, so the caller goes on with the next slide. The second
        // round prints nothing, because the name is remembered from the first.
        EXPECT_TRUE(CopyFile(*run, PathString("GONE.PIC"), PathString("C:\\OUT\\GONE.PIC")));
    }
    EXPECT_EQ(TakeOutput(), "Copying GONE.PIC to C:\\OUT\\GONE.PIC\r\nFile not found.\r\n");
    EXPECT_EQ(run->lists.missingList.count, 1);
    EXPECT_FALSE(Exists(tree.Path("c/out/GONE.PIC")));
}

TEST_F(CopyRules, ReportMissingCountsInDigits)
{
    // The names go in with six spaces before the dot and are expected without them, so the report
    // itself removes the padding: "M1      .PIC" is printed as "M1.PIC".
    for (int i = 1; i <= 12; ++i) AddNameOnce(run->lists.missingList, "M" + std::to_string(i) + "      .PIC");
    ReportMissing(*run);
    // ReportMissing prints one blank line after its list but none before its heading; the blank
    // line seen there in a full run comes from its caller.
    std::string expected = "The following 12 files were not found:\r\n\r\n";
    for (int i = 1; i <= 12; ++i) expected += "     M" + std::to_string(i) + ".PIC\r\n";
    expected += "\r\n";
    EXPECT_EQ(TakeOutput(), expected);
}

}  // namespace
}  // namespace reelpack::testing
