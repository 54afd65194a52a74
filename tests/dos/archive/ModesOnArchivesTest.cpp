// The three modes run by the real binary with a drive on an archive the field's tools made: what
// they print is what they print with the drive on a directory holding the same files (the search
// order aside), a copy off an archive keeps every member's bytes and time, and a run that would
// write onto one meets a write-protected disk that it leaves as it was.

#include <algorithm>
#include <sstream>

#include "dos/archive/ArchiveTools.h"
#include "images/ImageRuns.h"

namespace reelpack::testing::archives {
namespace {

using images::Completeness;
using images::FileSet;
using images::NamedFile;

// The lines of a run's output, sorted: searches of an archive go in its own order.
std::vector<std::string> SortedLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class ModesOnArchives : public ::testing::TestWithParam<ArchiveKind> {
protected:
    // The show under "a/SHOWS", each file with a time of its own, packed in the show's order.
    fs::path PackShow(const FileSet& show)
    {
        images::WriteFiles(show, tree.Path("a/SHOWS"));
        std::vector<std::string> members;
        std::int64_t seconds = 1'600'000'000;
        for (const NamedFile& file : show) {
            members.push_back("SHOWS/" + file.name);
            SetModificationTime(tree.Path("a/SHOWS") / file.name, (seconds += 3600) * 1'000'000'000);
        }
        const fs::path archive = tree.Path("show." + KindName(GetParam()));
        const std::optional<std::string> failure = Pack(GetParam(), tree.Path("a"), members, archive);
        EXPECT_FALSE(failure) << *failure;
        return archive;
    }
    BinaryResult Run(const std::vector<std::string>& arguments, const fs::path& driveA)
    {
        return images::RunWithDrives(arguments, {{'A', driveA}}, tree.Dir("c"));
    }

    TempTree tree;
};

TEST_P(ModesOnArchives, VerifyAndACopyOffAnArchiveSayWhatTheySayOffADirectoryAndACopyKeepsBytesAndTimes)
{
    REELPACK_NEED_ARCHIVE_TOOL(GetParam());
    const FileSet show = images::ShowWithCharts("QUARTER.SHW", 3, 2, 1);
    const fs::path archive = PackShow(show);
    const Bytes before = ReadFileBytes(archive);

    const BinaryResult verifyArchive = Run({"VERIFY", "A:\\SHOWS", "/S"}, archive);
    const BinaryResult verifyDirectory = Run({"VERIFY", "A:\\SHOWS", "/S"}, tree.Path("a"));
    EXPECT_EQ(SortedLines(verifyArchive.out), SortedLines(verifyDirectory.out)) << verifyArchive.out;
    EXPECT_NE(verifyArchive.out.find("This directory is complete."), std::string::npos) << verifyArchive.out;
    EXPECT_EQ(verifyArchive.exitCode, verifyDirectory.exitCode);
    EXPECT_EQ(verifyArchive.err, "");

    // Without /S a copy goes in the show's order, whatever the disk's.
    tree.Dir("c/OUT");
    const BinaryResult copyArchive = Run({"A:\\SHOWS\\QUARTER", "C:\\OUT"}, archive);
    EXPECT_EQ(copyArchive.exitCode, 0) << copyArchive.out << copyArchive.err;
    images::ExpectFilesInDirectory(show, tree.Path("c/OUT"));
    for (const NamedFile& file : show) {
        EXPECT_EQ(ModificationTime(tree.Path("c/OUT") / file.name) / 1'000'000'000,
                  ModificationTime(tree.Path("a/SHOWS") / file.name) / 1'000'000'000)
            << file.name;
    }
    fs::remove_all(tree.Path("c/OUT"));
    tree.Dir("c/OUT");
    const BinaryResult copyDirectory = Run({"A:\\SHOWS\\QUARTER", "C:\\OUT"}, tree.Path("a"));
    EXPECT_EQ(copyArchive.out, copyDirectory.out);
    EXPECT_TRUE(copyArchive.out.ends_with(Lines(images::ClosingLines("QUARTER.SHW", Completeness::Complete))))
        << copyArchive.out;
    EXPECT_EQ(ReadFileBytes(archive), before);
}

TEST_P(ModesOnArchives, RunsThatWriteOntoAnArchiveMeetAWriteProtectedDiskAndLeaveItAsItWas)
{
    REELPACK_NEED_ARCHIVE_TOOL(GetParam());
    const FileSet show = images::ShowWithCharts("QUARTER.SHW", 1, 1, 3);
    const fs::path archive = PackShow(show);
    const Bytes before = ReadFileBytes(archive);
    images::WriteFiles(show, tree.Path("c/SHOWS"));

    BinaryResult result = Run({"CREATE", "A:\\SHOWS"}, archive);
    EXPECT_NE(result.out.find("Disk is write protected."), std::string::npos) << result.out;
    result = Run({"C:\\SHOWS\\QUARTER", "A:\\SHOWS"}, archive);
    EXPECT_NE(result.out.find("Disk is write protected."), std::string::npos) << result.out;
    EXPECT_TRUE(result.out.ends_with(Lines(images::ClosingLines("QUARTER.SHW", Completeness::Incomplete))))
        << result.out;
    // A show that /U may write back is not loaded off a disk that cannot take it.
    tree.Dir("c/OUT");
    result = Run({"A:\\SHOWS\\QUARTER", "C:\\OUT", "/U"}, archive);
    EXPECT_NE(result.out.find("Disk is write protected."), std::string::npos) << result.out;
    EXPECT_EQ(ReadFileBytes(archive), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModesOnArchives, ::testing::ValuesIn(EveryKind()),
                         [](const auto& kind) { return KindName(kind.param); });

}  // namespace
}  // namespace reelpack::testing::archives
