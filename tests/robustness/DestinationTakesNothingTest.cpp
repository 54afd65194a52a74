// Destinations that take no new file: a write-protected disk and a disk out of inodes (room for
// data, none for another name). Each file gets its message and the copy ends "Not all files were
// copied"; a file that already stands there, where only names are short, is written in place.
// Needs root to mount the real file systems.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "SafetyTree.h"
#include "support/ScratchFileSystem.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

enum class Fault { WriteProtected, OutOfInodes };

// One run against a disk that takes no new name. What the run may change in the destination is
// copiedWhole, plus NEWSHOW.SHW when the last expected line ends in " created."; everything else
// there must stay as it was.
struct TakesNothingCase {
    std::string name;
    Fault fault;
    std::vector<std::string> arguments;
    // Only names are given; the test body picks the contents by name.
    std::vector<std::string> standing;  // files the destination holds before the run
    std::vector<std::string> expected;  // the lines after the banner
    std::vector<std::string> copiedWhole;
};

void PrintTo(const TakesNothingCase& c, std::ostream* os) { *os << c.name; }

// Builds the output of a copy in which every file fails with the same message. Two names give a
// blank line, four lines alternating between the copying line and the message, two blank lines,
// then the closing lines for an incomplete copy.
std::vector<std::string> EachRefused(const std::string& message, const std::vector<std::string>& names)
{
    std::vector<std::string> lines = {""};
    for (const std::string& name : names) {
        lines.push_back(CopyingLine(name));
        lines.push_back(message);
    }
    return Join(Join(lines, {"", ""}), CopyClosingLines(false));
}

std::vector<TakesNothingCase> Cases()
{
    const std::vector<std::string> copy = {"C:\\SHOWS\\Q1", "A:\\OUT", "/S"};
    const std::vector<std::string> create = {"CREATE", "A:\\OUT"};
    // The order matters: EachRefused prints the names as listed, and the output is compared line
    // by line.
    const std::vector<std::string> all = {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC", "Q1.SHW"};
    const std::string refused = "Can't access file.";
    return {
        {"CopyToAWriteProtectedDisk",
         Fault::WriteProtected,
         copy,
         {},
         EachRefused("Disk is write protected.", all),
         {}},
        {"CopyToADiskOutOfInodes", Fault::OutOfInodes, copy, {}, EachRefused(refused, all), {}},
        // ONE.PIC stands there already: it is written in place, the others find no name.
        {"CopyToADiskOutOfInodesOverAnOldFile",
         Fault::OutOfInodes,
         copy,
         {"ONE.PIC"},
         Join({"", CopyingLine("ONE.PIC"), CopyingLine("SYM.SYM"), refused, CopyingLine("MAP.CHT"), refused,
               CopyingLine("BIG.PIC"), refused, CopyingLine("Q1.SHW"), refused, "", ""},
              CopyClosingLines(false)),
         {"ONE.PIC"}},
        {"CreateOnAWriteProtectedDisk",
         Fault::WriteProtected,
         create,
         {"C1.CHT"},
         {"Disk is write protected.", "", "Unable to create: A:\\OUT\\NEWSHOW.SHW"},
         {}},
        {"CreateOnADiskOutOfInodes",
         Fault::OutOfInodes,
         create,
         {"C1.CHT"},
         {refused, "", "Unable to create: A:\\OUT\\NEWSHOW.SHW"},
         {}},
        {"CreateOnADiskOutOfInodesOverAnOldShow",
         Fault::OutOfInodes,
         create,
         {"C1.CHT", "NEWSHOW.SHW"},
         {"", "A:\\OUT\\NEWSHOW.SHW created."},
         {}},
    };
}

class DestinationTakesNothing : public ::testing::TestWithParam<TakesNothingCase>, protected SafetyDrives {
protected:
    // Only the path is formed here; the test mounts the disk on it. The base SafetyDrives is
    // constructed before this member, so tree is ready.
    fs::path out = tree.Path("a/OUT");
};

// Leaves the tmpfs no inode beyond those in use.
bool UseUpInodes(const fs::path& mountPoint)
{
    struct statvfs disk {};
    if (statvfs(mountPoint.c_str(), &disk) != 0) return false;
    // Total less free is the number in use: 1000 inodes with 990 free give nr_inodes=10, which
    // leaves none for a new file while existing files keep theirs.
    const std::string options = "nr_inodes=" + std::to_string(disk.f_files - disk.f_ffree);
    return mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT, options.c_str()) == 0;
}

TEST_P(DestinationTakesNothing, ReportsEveryFileAndCopiesNotAll)
{
    const TakesNothingCase& c = GetParam();
    // Mounted before anything is written to out, because files put there earlier would be hidden
    // beneath the mount.
    REELPACK_MOUNT_OR_SKIP(scratch, out, 1024);
    WriteSmallArchive(source);
    const Bytes oldShow = ShowWith({Slide("OLD.CHT", 1, "The old show")}, 0, "An older show");
    for (const std::string& name : c.standing) {
        // Of the names the cases use, only ONE.PIC reaches the last branch.
        WriteArchiveFile(out / name, name == "C1.CHT"        ? ChartWith("First chart", 1)
                                     : name == "NEWSHOW.SHW" ? oldShow
                                                             : PatternBytes(77, 4));
    }
    const TreeSnapshot sourceBefore = SnapshotTree(source);
    const TreeSnapshot outBefore = SnapshotTree(out);
    // The fault comes after the standing files and the snapshots: from here on the disk refuses
    // new files, so nothing more could be set up on it.
    ASSERT_TRUE(c.fault == Fault::WriteProtected ? scratch->RemountReadOnly() : UseUpInodes(out));

    const BinaryResult result = RunReelPack(InvocationOn(driveC, driveA, c.arguments));
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, Printed(c.expected));
    ExpectUnchanged(sourceBefore, SnapshotTree(source));
    EXPECT_EQ(TemporaryFilesUnder(out), std::vector<std::string>{});

    TreeSnapshot outAfter = SnapshotTree(out);
    TreeSnapshot expected = outBefore;
    // Files that were meant to change are checked on their own and dropped from both snapshots, so
    // the final comparison still catches a refused file that left something behind.
    for (const std::string& name : c.copiedWhole) {
        EXPECT_EQ(ReadFileBytes(out / name), ReadFileBytes(source / name)) << name;
        outAfter.erase(name);
        expected.erase(name);
    }
    // back() needs at least one expected line in every case. Create cases that are refused end in
    // "Unable to create" and skip this block.
    if (c.expected.back().ends_with(" created.")) {
        const Bytes now = ReadFileBytes(out / "NEWSHOW.SHW");
        EXPECT_EQ(now.size(), 8192u);
        EXPECT_NE(now, oldShow);
        outAfter.erase("NEWSHOW.SHW");
        expected.erase("NEWSHOW.SHW");
    }
    EXPECT_EQ(expected, outAfter) << DescribeDifferences(expected, outAfter);
    scratch->Unmount();
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Disks, DestinationTakesNothing, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TakesNothingCase>& param) { return param.param.name; });

}  // namespace
}  // namespace reelpack::testing
