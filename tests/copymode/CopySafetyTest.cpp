// Names read from a show or a chart are looked up only in the show's own directory, and targets
// too long for a DOS path are refused whole: in neither case is any file outside the source and
// destination directories read or written, nor a file of another name made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CopyTree.h"

namespace reelpack::testing {
namespace {

class CopySafety : public CopyTree {
protected:
    // Checks that the run changed nothing in the whole tree but the files named here.
    std::string CopyChangingOnly(const std::vector<std::string>& arguments, const std::vector<std::string>& changed)
    {
        const TreeSnapshot before = SnapshotTree(tree.Root());
        const std::string out = Copy(arguments, true);
        TreeSnapshot after = SnapshotTree(tree.Root());
        TreeSnapshot expected = before;
        for (const std::string& name : changed) {
            if (after.count(name) != 0) {
                expected[name] = after[name];
            } else {
                ADD_FAILURE() << name << " was not written";
            }
        }
        EXPECT_EQ(expected, after) << DescribeDifferences(expected, after);
        return out;
    }
};

TEST_F(CopySafety, NamesReachingOutsideTheShowsDirectoryAreNotFound)
{
    // Files where a followed name would lead: beside the source directory (a read of them would
    // show as a copy in the destination, or as a refreshed description) and beside the destination
    // (a write would change them). A slide name holds 12 characters, a linked name 13.
    for (const char* name : {"SECRET.TX", "SECRET.TXT", "X.TXT"}) {
        tree.Write(std::string("c/") + name, std::string("source side ") + name);
        tree.Write(std::string("a/") + name, std::string("destination side ") + name);
    }
    tree.Write("c/EVIL.CHT", ChartOf("Outside title", 4, {"STOLEN.PIC"}));
    WriteSource("STOLEN.PIC", BytesOf("copied only if the outside chart was read"));
    ShowSpec show;
    show.slides = {Slide("..\\SECRET.TX"), Slide("..\\EVIL.CHT", "kept until refreshed"), Slide(PaddedName("MAP.CHT")),
                   Slide(".."), Slide("SUB/A.PIC")};
    WriteShow("Q1.SHW", show);
    WriteSource("MAP.CHT", ChartOf("Map", 4, {"C:\\X.TXT", "..\\SECRET.TXT"}));

    const std::vector<std::string> expected = {
        "",
        "Copying ..\\SECRET.TX to A:\\OUT\\..\\SECRET.TX",
        "Path not found.",
        "Copying ..\\EVIL.CHT to A:\\OUT\\..\\EVIL.CHT",
        "Path not found.",
        "Copying C:\\X.TXT to A:\\OUT\\C:\\X.TXT",
        "Path not found.",
        "Copying ..\\SECRET.TXT to A:\\OUT\\..\\SECRET.TXT",
        "Path not found.",
        "Copying MAP.CHT to A:\\OUT\\MAP.CHT",
        "Copying .. to A:\\OUT\\..",
        "Path not found.",
        "Copying SUB/A.PIC to A:\\OUT\\SUB/A.PIC",
        "Path not found.",
        "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
        "",
        "The following 6 files were not found:",
        "",
        "     ..\\SECRET.TX",
        "     ..\\EVIL.CHT",
        "     C:\\X.TXT",
        "     ..\\SECRET.TXT",
        "     ..",
        "     SUB/A.PIC",
        "",
        "",
        "This slide show was copied:",
        "",
        "      Q1.SHW",
        "",
    };
    EXPECT_EQ(CopyChangingOnly({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}, {"a/out/MAP.CHT", "a/out/Q1.SHW"}),
              Expected(expected));
    // Under /U the refused names are not opened for their descriptions either: the outside chart's
    // title would otherwise stand in the written-back show.
    EXPECT_EQ(
        CopyChangingOnly({"C:\\SHOWS\\Q1", "A:\\OUT", "/S", "/U"}, {"a/out/MAP.CHT", "a/out/Q1.SHW", "c/shows/Q1.SHW"}),
        Expected(expected));
    ShowSpec refreshed = show;
    refreshed.slides[1].description.clear();
    refreshed.slides[2].description = "Map";
    EXPECT_EQ(ReadFileBytes(Source("Q1.SHW")), ShowBytes(refreshed));
}

TEST_F(CopySafety, ATargetTooLongForAPathIsRefusedWhole)
{
    // A destination of 67 characters, the deepest DOS allows; a linked name of 13 characters and a
    // long show name typed on the command line make targets of more than 80.
    const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/H";
    std::string destination = "A:\\" + deep;
    for (char& c : destination) {
        if (c == '/') c = '\\';
    }
    ASSERT_EQ(destination.size(), 67u);
    tree.Dir("a/" + deep);
    WriteShow("LONGNAME.SHW", ShowOf({PaddedName("MAP.CHT")}));
    WriteSource("MAP.CHT", ChartOf("Map", 4, {"ABCDEFGHI.PIC"}));
    WriteSource("ABCDEFGH.PIC", BytesOf("linked"));

    EXPECT_EQ(CopyChangingOnly({"C:\\SHOWS\\LONGNAMEOFSHOW", destination, "/S"}, {"a/" + deep + "/MAP.CHT"}),
              Expected({
                  "",
                  "Copying ABCDEFGHI.PIC to " + destination + "\\ABCDEFGHI.PIC",
                  "Path not found.",
                  "Copying MAP.CHT to " + destination + "\\MAP.CHT",
                  "Copying LONGNAMEOFSHOW.SHW to " + destination + "\\LONGNAMEOFSHOW.SHW",
                  "Path not found.",
                  "",
                  "",
                  "Not all files were copied from this slide show :",
                  "",
                  "      LONGNAMEOFSHOW.SHW",
                  "",
              }));
}

TEST_F(CopySafety, AShowTypedWithASlashIsRefusedAndItsBackslashFormCopiesTheShowsOwnSlides)
{
    // Read through the '/', the show came from C:\SHOWS while its slides were looked up in C:\,
    // where another X.PIC stands: the copy would have taken the wrong file.
    WriteShow("Q1.SHW", ShowOf({"X.PIC"}));
    WriteSource("X.PIC", BytesOf("the show's own slide"));
    tree.Write("c/X.PIC", "slide beside the current directory");

    BinaryInvocation invocation;
    invocation.arguments = {"SHOWS/Q1", "A:\\OUT", "/S"};
    invocation.drives = drives;
    invocation.workingDirectory = tree.Path("c");
    const BinaryResult refused = RunReelPack(invocation);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("'SHOWS\\Q1'"), std::string::npos) << refused.err;
    EXPECT_TRUE(std::filesystem::is_empty(Target("")));

    std::vector<std::string> lines{"", "Copying X.PIC to A:\\OUT\\X.PIC", "Copying Q1.SHW to A:\\OUT\\Q1.SHW", ""};
    const std::vector<std::string> closing = ClosingLines("Q1.SHW");
    lines.insert(lines.end(), closing.begin(), closing.end());
    EXPECT_EQ(Copy({"SHOWS\\Q1", "A:\\OUT", "/S"}), Expected(lines));
    EXPECT_EQ(ReadFileBytes(Target("X.PIC")), ReadFileBytes(Source("X.PIC")));
}

}  // namespace
}  // namespace reelpack::testing
