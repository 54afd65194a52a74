// Runs started with standard descriptors closed, as a script's `>&-` or a daemon leaves them. The
// program's messages must go nowhere rather than into the first file it opens: the sources keep
// every byte and time, and the destination holds the copies and nothing else.
//
// Today the first descriptors a run takes are those of its drives' roots and of the directories
// it writes in, none of which can be written, so these runs would stay clean even if the missing
// streams were not opened on the null device; they guard the outcome against any change of that
// order. That the streams themselves are opened is shown in tests/dos/HostProcessTest.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "SafetyTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// One drive (C) holds both the source and the destination, or A holds the destination.
enum class Drives { SourceAndDestinationApart, OneDrive };

// A run and the standard descriptors it starts without.
struct ClosedStreamCase {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<int> closed;
    Drives drives = Drives::SourceAndDestinationApart;
};

void PrintTo(const ClosedStreamCase& c, std::ostream* os) { *os << c.name; }

// With one drive, fewer descriptors are taken before the first file, which then comes nearer to
// the missing numbers; with every stream closed a file does take number 2.
std::vector<ClosedStreamCase> Cases()
{
    return {
        {"VerifyWithOutputClosed", {"VERIFY", "C:\\SHOWS", "/S"}, {1}},
        {"VerifyWithEveryStreamClosed", {"VERIFY", "C:\\SHOWS", "/S"}, {0, 1, 2}, Drives::OneDrive},
        {"CopyWithOutputClosed", {"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}, {1}},
        {"CopyWithEveryStreamClosed", {"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}, {0, 1, 2}},
        {"CopyOnOneDriveWithEveryStreamClosed", {"C:\\SHOWS\\Q1", "C:\\OUT", "/S"}, {0, 1, 2}, Drives::OneDrive},
        {"UpdateOnOneDriveWithEveryStreamClosed",
         {"C:\\SHOWS\\Q1", "C:\\OUT", "/S", "/U"},
         {0, 1, 2},
         Drives::OneDrive},
        {"UpdateOnOneDriveWithOutputAndErrorClosed",
         {"C:\\SHOWS\\Q1", "C:\\OUT", "/S", "/U"},
         {1, 2},
         Drives::OneDrive},
    };
}

class ClosedStreams : public ::testing::TestWithParam<ClosedStreamCase>, protected SafetyDrives {};

TEST_P(ClosedStreams, WriteNothingIntoAnyFile)
{
    const ClosedStreamCase& c = GetParam();
    const bool oneDrive = c.drives == Drives::OneDrive;
    const fs::path out = oneDrive ? tree.Dir("c/OUT") : tree.Dir("a/OUT");
    const std::vector<std::string> copies = WriteSmallArchive(source);
    const TreeSnapshot before = SnapshotTree(source);

    BinaryInvocation invocation = InvocationOn(driveC, driveA, c.arguments);
    if (oneDrive) invocation.drives.erase('A');
    invocation.closedDescriptors = c.closed;
    const BinaryResult result = RunReelPack(invocation);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);

    const bool update = c.arguments.back() == "/U";
    ExpectUnchanged(before, SnapshotTree(source), "Q1.SHW", update);
    const bool verifies = c.arguments.front() == "VERIFY";
    ExpectWholeCopies(source, out, verifies ? std::vector<std::string>{} : copies);
}

INSTANTIATE_TEST_SUITE_P(Runs, ClosedStreams, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ClosedStreamCase>& param) { return param.param.name; });

}  // namespace
}  // namespace reelpack::testing
