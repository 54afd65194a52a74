// Writes stay beneath the drive's root whatever links stand in the destination's path: a link to
// a directory outside every drive refuses each file and leaves the outside as it was, a link that
// ends beneath the root (relative or absolute) is followed, and a destination swapped for a link
// to the outside while the run goes on sends nothing there.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "SafetyTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

enum class Mode { Copy, Create };
enum class Lands { Outside, Inside };

// A:\OUT (or a directory above it) is a symbolic link; where it leads decides the outcome.
struct LinkCase {
    std::string name;
    Mode mode;
    std::string destination;    // the DOS path given to the run
    std::string linkName;       // below drive A's folder "a"
    std::string linkTarget;     // "<outside>" and "<a>" stand for those absolute paths
    std::string reachedFolder;  // what the destination is on the host, below the tree's root
    Lands lands;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

std::vector<LinkCase> LinkCases()
{
    std::vector<LinkCase> cases;
    for (const Mode mode : {Mode::Copy, Mode::Create}) {
        const std::string prefix = mode == Mode::Copy ? "Copy" : "Create";
        const std::vector<LinkCase> layouts = {
            {"ToAnAbsolutePathOutside", mode, "A:\\OUT", "OUT", "<outside>", "outside", Lands::Outside},
            {"ToARelativePathOutside", mode, "A:\\OUT", "OUT", "../outside", "outside", Lands::Outside},
            {"HigherUpThePathToOutside", mode, "A:\\LINK\\OUT", "LINK", "../outside", "outside/OUT", Lands::Outside},
            {"ToTheRootOfAnotherDrive", mode, "A:\\OUT", "OUT", "../c", "c", Lands::Outside},
            {"ToARelativePathBeneathTheRoot", mode, "A:\\OUT", "OUT", "REAL", "a/REAL", Lands::Inside},
            {"ToAnAbsolutePathBeneathTheRoot", mode, "A:\\OUT", "OUT", "<a>/REAL", "a/REAL", Lands::Inside},
            {"DownAndUpAgainBeneathTheRoot", mode, "A:\\OUT", "OUT", "DEEP/../REAL", "a/REAL", Lands::Inside},
            {"OutOfTheRootAndBackBeneathIt", mode, "A:\\OUT", "OUT", "../a/REAL", "a/REAL", Lands::Inside},
        };
        for (LinkCase layout : layouts) {
            layout.name = prefix + layout.name;
            cases.push_back(layout);
        }
    }
    return cases;
}

class Confinement : public ::testing::Test, protected SafetyDrives {
protected:
    fs::path outside = tree.Dir("outside");
};

class LinkInTheDestination : public Confinement, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkInTheDestination, IsFollowedOnlyWhenItEndsBeneathTheRoot)
{
    const LinkCase& c = GetParam();
    tree.Dir("a/REAL");
    tree.Dir("a/DEEP");
    tree.Dir("outside/OUT");
    std::string target = c.linkTarget;
    if (target.starts_with("<outside>")) target = outside.string() + target.substr(9);
    if (target.starts_with("<a>")) target = driveA.string() + target.substr(3);
    fs::create_symlink(target, driveA / c.linkName);
    const fs::path reached = tree.Path(c.reachedFolder);

    // What the destination already holds: an older show of the same name, and a file that a
    // write through the link would replace. Create mode works on the charts there.
    std::vector<std::string> copies = WriteSmallArchive(source);
    const Bytes oldShow = ShowWith({Slide("OLD.PIC")}, 100, "An older show");
    WriteArchiveFile(reached / "Q1.SHW", oldShow);
    WriteArchiveFile(reached / "ONE.PIC", PatternBytes(300, 9));
    const bool copying = c.mode == Mode::Copy;
    if (!copying) {
        WriteArchiveFile(reached / "NEWSHOW.SHW", oldShow);
        WriteArchiveFile(reached / "C1.CHT", ChartWith("First chart", 1));
    }
    const TreeSnapshot outsideBefore = SnapshotTree(outside);
    const TreeSnapshot sourceBefore = SnapshotTree(source);

    const std::vector<std::string> arguments = copying ? std::vector<std::string>{"C:\\SHOWS\\Q1", c.destination, "/S"}
                                                       : std::vector<std::string>{"CREATE", c.destination, "/S"};
    const BinaryResult result = RunReelPack(InvocationOn(driveC, driveA, arguments));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    ExpectUnchanged(sourceBefore, SnapshotTree(source));
    EXPECT_EQ(TemporaryFilesUnder(tree.Root()), std::vector<std::string>{});

    if (c.lands == Lands::Outside) {
        ExpectUnchanged(outsideBefore, SnapshotTree(outside));
        if (copying) {
            std::vector<std::string> lines = {""};
            for (const std::string& name : copies) {
                lines.push_back(CopyingLine(name, c.destination));
                lines.push_back("Can't access file.");
            }
            EXPECT_EQ(result.out, Printed(Join(Join(lines, {"", ""}), CopyClosingLines(false))));
        } else {
            EXPECT_EQ(result.out,
                      Printed({"Can't access file.", "", "Unable to create: " + c.destination + "\\NEWSHOW.SHW"}));
        }
        return;
    }
    if (copying) {
        std::vector<std::string> lines = {""};
        for (const std::string& name : copies) lines.push_back(CopyingLine(name, c.destination));
        EXPECT_EQ(result.out, Printed(Join(Join(lines, {"", ""}), CopyClosingLines(true))));
        ExpectWholeCopies(source, reached, copies);
    } else {
        EXPECT_EQ(result.out, Printed({"", "Adding the following charts to " + c.destination + "\\NEWSHOW.SHW:", "",
                                       "  CHARTNAME      COMMENT", "--------------------------",
                                       "  C1      .CHT   First chart", "", c.destination + "\\NEWSHOW.SHW created."}));
        EXPECT_NE(ReadFileBytes(reached / "NEWSHOW.SHW"), oldShow);
        EXPECT_EQ(fs::file_size(reached / "NEWSHOW.SHW"), 8192u);
    }
    EXPECT_TRUE(fs::is_symlink(driveA / c.linkName)) << "the link itself stays";
}

INSTANTIATE_TEST_SUITE_P(Links, LinkInTheDestination, ::testing::ValuesIn(LinkCases()),
                         [](const ::testing::TestParamInfo<LinkCase>& param) { return param.param.name; });

// The destination directory is moved aside (within the drive) and a link to the outside put in
// its place at an exact point of a run. The run holds the directory it reached and follows it
// where it went: every file goes there, whole, and nothing reaches the outside.
struct SwapCase {
    std::string name;
    Mode mode;
    std::string service;
    std::string pathPrefix;
    int occurrence;
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

std::vector<SwapCase> SwapCases()
{
    return {
        {"CopyBeforeTheFirstTarget", Mode::Copy, "DosCreate", "A:\\OUT", 1},
        {"CopyBeforeTheThirdTarget", Mode::Copy, "DosCreate", "A:\\OUT", 3},
        // ONE.PIC, SYM.SYM (two blocks) and MAP.CHT take four writes; the sixth is BIG.PIC's
        // second block.
        {"CopyInTheMiddleOfAFile", Mode::Copy, "DosWrite", "", 6},
        // The third search is the one for the second chart, with the new show open.
        {"CreateWhileTheNewShowIsOpen", Mode::Create, "DosFind", "", 3},
        {"CreateBeforeTheNewShowIsCreated", Mode::Create, "DosCreate", "NEWSHOW.SHW", 1},
    };
}

class SwappedDestination : public Confinement, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwappedDestination, SendsNothingOutside)
{
    const SwapCase& c = GetParam();
    const fs::path out = tree.Dir("a/OUT");
    const fs::path moved = driveA / "MOVED";
    WriteSmallArchive(source);
    const bool copying = c.mode == Mode::Copy;
    std::vector<std::string> inMoved = {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC", "Q1.SHW"};
    std::vector<std::string> expected = Join({"", CopyingLine("ONE.PIC"), CopyingLine("SYM.SYM"),
                                              CopyingLine("MAP.CHT"), CopyingLine("BIG.PIC"), CopyingLine("Q1.SHW"), "",
                                              ""},
                                             CopyClosingLines(true));
    if (!copying) {
        inMoved = {"NEWSHOW.SHW"};
        expected = {"",
                    "Adding the following charts to A:\\OUT\\NEWSHOW.SHW:",
                    "",
                    "  CHARTNAME      COMMENT",
                    "--------------------------",
                    "  C1      .CHT   First chart",
                    "  C2      .CHT   Second chart",
                    "",
                    "A:\\OUT\\NEWSHOW.SHW created."};
        WriteArchiveFile(out / "C1.CHT", ChartWith("First chart", 1));
        WriteArchiveFile(out / "C2.CHT", ChartWith("Second chart", 2));
        inMoved.insert(inMoved.end(), {"C1.CHT", "C2.CHT"});
    }
    // The outside holds what the run would write there, so that a write through the link shows.
    WriteArchiveFile(outside / "Q1.SHW", PatternBytes(100, 8));
    WriteArchiveFile(outside / "BIG.PIC", PatternBytes(100, 8));
    WriteArchiveFile(outside / "NEWSHOW.SHW", PatternBytes(100, 8));
    WriteArchiveFile(outside / "C1.CHT", ChartWith("Outside chart", 1));
    const TreeSnapshot outsideBefore = SnapshotTree(outside);

    FaultPoint point{c.service, c.pathPrefix, c.occurrence, [&] {
                         fs::rename(out, moved);
                         fs::create_symlink(outside, out);
                     }};
    const std::vector<std::string> arguments = copying ? std::vector<std::string>{"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}
                                                       : std::vector<std::string>{"CREATE", "A:\\OUT", "/S"};
    const InProcessResult result = RunInProcess({{'C', driveC}, {'A', driveA}}, driveC, arguments, point);
    ASSERT_TRUE(result.faultStruck) << "the swap point was never reached";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Printed(expected));
    ExpectUnchanged(outsideBefore, SnapshotTree(outside));
    EXPECT_EQ(TemporaryFilesUnder(tree.Root()), std::vector<std::string>{});
    if (copying) {
        ExpectWholeCopies(source, moved, inMoved);
    } else {
        std::set<std::string> present;
        for (const auto& entry : fs::directory_iterator(moved)) present.insert(entry.path().filename().string());
        EXPECT_EQ(present, std::set<std::string>(inMoved.begin(), inMoved.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedDestination, ::testing::ValuesIn(SwapCases()),
                         [](const ::testing::TestParamInfo<SwapCase>& param) { return param.param.name; });

}  // namespace
}  // namespace reelpack::testing
