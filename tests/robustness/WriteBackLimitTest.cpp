// A /U write-back cut short by a file-size limit below the show's size. The write-back starts
// from a copy of the whole show, which meets the limit: the run ends by SIGXFSZ, or, where that
// signal is ignored, the write is a short one. Either way the source show keeps every byte and its
// time, and no temporary file stays beside it.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SafetyTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

class WriteBackLimit : public ::testing::Test, protected SafetyDrives {
protected:
    void SetUp() override
    {
        WriteSmallArchive(source, 20000);
        // Stale descriptions, so that the refresh changes the fixed part; 40000 bytes after it.
        WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("ONE.PIC", 0, "Stale"), Slide("MAP.CHT", 4, "Stale"),
                                                      Slide("BIG.PIC", 0, "Stale")},
                                                     40000));
        before = SnapshotTree(source);
    }

    BinaryResult RunLimited(std::vector<int> ignored)
    {
        BinaryInvocation invocation = InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT", "/S", "/U"});
        // Every slide fits below the limit; the show (48192 bytes) does not.
        invocation.fileSizeLimit = 32 * 1024;
        invocation.ignoredSignals = std::move(ignored);
        const BinaryResult result = RunReelPack(invocation);
        EXPECT_FALSE(result.timedOut);
        return result;
    }

    fs::path out = tree.Dir("a/OUT");
    TreeSnapshot before;
};

const std::vector<std::string> slidesCopied = {"", CopyingLine("ONE.PIC"), CopyingLine("SYM.SYM"),
                                               CopyingLine("MAP.CHT"), CopyingLine("BIG.PIC")};

TEST_F(WriteBackLimit, EndsTheRunBySignalAndKeepsTheShow)
{
    const BinaryResult result = RunLimited({});
    EXPECT_EQ(result.endingSignal, SIGXFSZ);
    EXPECT_EQ(result.out, Printed(slidesCopied));
    ExpectUnchanged(before, SnapshotTree(source));
    ExpectWholeCopies(source, out, {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC"});
}

TEST_F(WriteBackLimit, WithTheSignalIgnoredIsAShortWriteAndKeepsTheShow)
{
    const BinaryResult result = RunLimited({SIGXFSZ});
    EXPECT_EQ(result.endingSignal, 0);
    EXPECT_EQ(result.exitCode, 0);
    // A failed write-back is not reported, a habit kept: the show is copied as the disk holds it,
    // and that copy meets the same limit.
    std::vector<std::string> expected = slidesCopied;
    expected.insert(expected.end(), {CopyingLine("Q1.SHW"), "Slide Show not completely transferred.", "", ""});
    const std::vector<std::string> closing = CopyClosingLines(false);
    expected.insert(expected.end(), closing.begin(), closing.end());
    EXPECT_EQ(result.out, Printed(expected));
    ExpectUnchanged(before, SnapshotTree(source));
    ExpectWholeCopies(source, out, {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC"});
}

}  // namespace
}  // namespace reelpack::testing
