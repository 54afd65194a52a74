// FILE::PATH in the host forms, through the real binary: a show, a directory to check or create in,
// and a destination inside a disk image (made by mkfs.fat, filled by mcopy) or a ZIP archive (made
// by zip). The letter maps the whole image or archive and the lines name the path inside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos/archive/ArchiveTools.h"
#include "driver/Banner.h"
#include "driver/HostLines.h"
#include "images/ImageRuns.h"
#include "support/RunBinary.h"
#include "support/TempTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;
using archives::ArchiveKind;
using images::FileSet;
using images::NamedFile;

std::string HostBanner() { return HostLines({"", std::string(BannerTitle), std::string(BannerNotice), ""}); }

// old.zip holds the show Q1.SHW and its files under SHOWS; floppy.img is a fresh floppy with an
// empty DECK directory. Every run starts in the tree's root and names them by relative paths.
class HostPathsIntoImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        REELPACK_NEED_FAT_TOOLS();
        REELPACK_NEED_ARCHIVE_TOOL(ArchiveKind::Zip);
        images::WriteFiles(show, tree.Path("packed/SHOWS"));
        std::vector<std::string> members;
        for (const NamedFile& file : show) members.push_back("SHOWS/" + file.name);
        const std::optional<std::string> failed = archives::Pack(ArchiveKind::Zip, tree.Path("packed"), members,
                                                                 tree.Path("old.zip"));
        ASSERT_FALSE(failed) << *failed;
        floppy = fatimages::MakeImage(tree, fatimages::ImageKind::Floppy12, "floppy.img");
        floppy.MakeDirectory("DECK");
    }

    BinaryResult Launch(const std::vector<std::string>& arguments) const
    {
        BinaryInvocation invocation;
        invocation.arguments = arguments;
        invocation.workingDirectory = tree.Root();
        invocation.timeoutSeconds = 60;
        return RunReelPack(invocation);
    }

    std::string DriveLine(char letter, const std::string& relative) const
    {
        return std::string(1, letter) + ": = " + fs::canonical(tree.Path(relative)).string();
    }

    // The lines of a copy with --list into `destination` (D:\ and a directory), in copy mode's order.
    std::vector<std::string> CopyingLines(const std::string& destination) const
    {
        std::vector<std::string> lines{""};
        for (const NamedFile& file : show) lines.push_back("Copying " + file.name + " to " + destination + file.name);
        return lines;
    }

    TempTree tree;
    const FileSet show = images::ShowWithCharts("Q1.SHW", 2, 1, 41);
    fatimages::TestImage floppy;
};

TEST_F(HostPathsIntoImages, CopiesAShowOutOfAnArchiveIntoADirectoryOfAnImage)
{
    const BinaryResult result = Launch({"--copy", "--list", "old.zip::SHOWS/Q1.SHW", "floppy.img::DECK"});
    EXPECT_EQ(result.out, HostLines({DriveLine('S', "old.zip"), DriveLine('D', "floppy.img")}) + HostBanner() +
                              HostLines(CopyingLines("D:\\DECK\\")) + HostLines({""}) +
                              HostLines(images::ClosingLines("Q1.SHW", images::Completeness::Complete)));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
    images::ExpectFilesOnImage(tree, floppy, show, "DECK");
    images::ExpectClean(tree, floppy);
    EXPECT_FALSE(floppy.Has("Q1.SHW")) << "nothing lands in the image's root";
}

// Either slash, any case, and the image on either side: the source image is only read.
TEST_F(HostPathsIntoImages, CopiesOffAndOntoImagesWhicheverWayThePathIsSpelt)
{
    fatimages::TestImage disk = fatimages::MakeImage(tree, fatimages::ImageKind::Disk16, "disk.img");
    disk.MakeDirectory("SHOWS");
    images::PutFiles(tree, disk, show, "SHOWS");
    images::WriteFiles(show, tree.Path("shows"));
    tree.Dir("out");
    struct Case {
        std::vector<std::string> arguments;
        std::string destinationLine;  // the D: line's host path
        std::string destination;      // as the Copying lines name it
    };
    const std::vector<Case> cases{
        {{"--copy", "--list", "disk.img::shows\\q1.shw", "out"}, "out", "D:\\"},
        {{"--copy", "--list", "shows/Q1.SHW", "floppy.img::/deck/"}, "floppy.img", "D:\\DECK\\"},
        {{"--copy", "--list", "old.zip::SHOWS/Q1.SHW", "disk.img::"}, "disk.img", "D:\\"},
        // One image on both letters: opened once, its lock made exclusive for the destination.
        {{"--copy", "--list", "floppy.img::DECK/Q1.SHW", "floppy.img::OTHER"}, "floppy.img", "D:\\OTHER\\"},
    };
    floppy.MakeDirectory("OTHER");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[2] + " to " + c.arguments[3]);
        const Bytes diskBefore = ReadFileBytes(disk.file);
        const BinaryResult result = Launch(c.arguments);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_NE(result.out.find(DriveLine('D', c.destinationLine) + "\n"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(HostLines(CopyingLines(c.destination))), std::string::npos) << result.out;
        if (c.destinationLine == "disk.img") continue;
        EXPECT_EQ(ReadFileBytes(disk.file), diskBefore) << "the source image was written";
    }
    images::ExpectFilesInDirectory(show, tree.Path("out"));
    images::ExpectFilesOnImage(tree, floppy, show, "DECK");
    images::ExpectFilesOnImage(tree, floppy, show, "OTHER");
    images::ExpectFilesOnImage(tree, disk, show);
    images::ExpectClean(tree, floppy);
    images::ExpectClean(tree, disk);
}

TEST_F(HostPathsIntoImages, VerifiesInfoAndCreatesInsideImagesAndArchives)
{
    const std::string archiveLine = HostLines({DriveLine('S', "old.zip")});
    BinaryResult result = Launch({"--verify", "old.zip"});
    EXPECT_EQ(result.out, archiveLine + HostBanner() + HostLines({"", "There were no slideshows in this directory."}));
    EXPECT_EQ(result.exitCode, 1);

    result = Launch({"--verify", "old.zip::SHOWS"});
    EXPECT_EQ(result.out, archiveLine + HostBanner() + HostLines({"", "This directory is complete."}));
    EXPECT_EQ(result.exitCode, 0);

    result = Launch({"--verify", "--list", "old.zip::shows/q1.shw"});
    EXPECT_NE(result.out.find("\nIn Q1.SHW:\n\nVerifying L1X1.SYM       Okay.\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.exitCode, 0) << result.out;

    result = Launch({"--info", "old.zip::SHOWS/Q1.SHW"});
    EXPECT_TRUE(result.out.starts_with("Show: old.zip::SHOWS/Q1.SHW\nDescription: Shown from an image\n"))
        << result.out;
    EXPECT_NE(result.out.find("LOGO.PIC"), std::string::npos) << result.out;
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;

    images::PutFiles(tree, floppy, images::Charts({"ONE.CHT", "TWO.CHT"}), "DECK");
    result = Launch({"--create", "floppy.img::DECK"});
    EXPECT_EQ(result.out, HostLines({DriveLine('S', "floppy.img")}) + HostBanner() +
                              HostLines({"", "S:\\DECK\\NEWSHOW.SHW created."}));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(floppy.Has("DECK/NEWSHOW.SHW"));
    EXPECT_FALSE(floppy.Has("NEWSHOW.SHW"));
    images::ExpectClean(tree, floppy);

    // An archive is a write-protected disk: create mode says so, and the file stays as it was.
    const Bytes archiveBefore = ReadFileBytes(tree.Path("old.zip"));
    result = Launch({"--create", "old.zip::SHOWS"});
    EXPECT_NE(result.out.find("Unable to create: S:\\SHOWS\\NEWSHOW.SHW"), std::string::npos) << result.out;
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(ReadFileBytes(tree.Path("old.zip")), archiveBefore);
}

TEST_F(HostPathsIntoImages, AHostPathThatExistsAsGivenIsTheHosts)
{
    // A directory whose very name holds '::', beside the archive that its first part names.
    images::WriteFiles(images::Charts({"ONLY.CHT"}), tree.Path("old.zip::SHOWS"));
    const BinaryResult result = Launch({"--verify", "old.zip::SHOWS"});
    EXPECT_EQ(result.out, HostLines({DriveLine('S', "old.zip::SHOWS")}) + HostBanner() +
                              HostLines({"", "There were no slideshows in this directory."}));
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(HostPathsIntoImages, PathsThatLeadNowhereAreUsageErrors)
{
    tree.Write("notes.txt", "no volume here");
    tree.Dir("out");
    struct Case {
        std::vector<std::string> arguments;
        std::string part;  // a piece of the line that says what is wrong
    };
    const std::vector<Case> cases{
        {{"--verify", "gone.zip::SHOWS"}, "no file 'gone.zip' for 'gone.zip::SHOWS'"},
        {{"--verify", "::SHOWS"}, "no file '' for '::SHOWS'"},
        {{"--verify", "notes.txt::SHOWS"}, "'notes.txt' is neither a FAT disk image nor an archive"},
        {{"--create", "packed::SHOWS"}, "name the path in it as 'packed/SHOWS'"},
        {{"--verify", "old.zip::ELSEWHERE"}, "no directory 'ELSEWHERE' in 'old.zip'"},
        {{"--copy", "old.zip::SHOWS/Q1.SHW", "floppy.img::NOWHERE"}, "no directory 'NOWHERE' in 'floppy.img'"},
        {{"--copy", "old.zip::OTHER/Q1.SHW", "out"}, "no directory 'OTHER' in 'old.zip'"},
        {{"--copy", "old.zip::SHOWS/Q2.SHW", "out"}, "no show file 'old.zip::SHOWS/Q2.SHW'"},
        {{"--info", "old.zip::SHOWS"}, "'old.zip::SHOWS' is a directory"},
        {{"--copy", "old.zip::SHOWS/", "out"}, "'old.zip::SHOWS/' names no show file"},
        {{"--copy", "old.zip", "out"}, "name the show file inside it, as 'old.zip::NAME.SHW'"},
        {{"--info", "floppy.img"}, "name the show file inside it"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& argument : c.arguments) trace += "[" + argument + "]";
        SCOPED_TRACE(trace);
        ExpectUsageError(Launch(c.arguments), c.part);
    }
    EXPECT_TRUE(fs::is_empty(tree.Path("out")));
    EXPECT_FALSE(floppy.Has("NOWHERE"));
    images::ExpectClean(tree, floppy);
}

}  // namespace
}  // namespace reelpack::testing
