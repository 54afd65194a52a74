// Every signal whose default is to end a process, sent to the real binary in the middle of a large
// copy: the run ends by that very signal (those that dump core included), no temporary file stays
// beside the copies, and each name holds its old file or the whole new one. A signal the run was
// started with ignored stays ignored, and the copy completes.

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SafetyTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t bigSize = 24 * 1024 * 1024;

class EndingSignals : public ::testing::TestWithParam<int>, protected SafetyDrives {
protected:
    void SetUp() override
    {
        names = WriteSmallArchive(source, bigSize);
        // An older copy of the large slide, which the run replaces.
        WriteArchiveFile(out / "BIG.PIC", PatternBytes(5000, 9));
    }

    // The run, with the signal sent while it copies the large slide.
    BinaryResult RunSignalled(std::vector<int> ignored)
    {
        BinaryInvocation invocation = InvocationOn(driveC, driveA, {"C:\\SHOWS\\Q1", "A:\\OUT", "/S"});
        invocation.signal = PlannedSignal{GetParam(), 2000, "Copying BIG.PIC ", 1};
        invocation.ignoredSignals = std::move(ignored);
        // A signal that dumps core ends the run all the same, without writing one.
        invocation.coreSizeLimit = 0;
        invocation.timeoutSeconds = 60;
        const BinaryResult result = RunReelPack(invocation);
        EXPECT_FALSE(result.timedOut);
        EXPECT_TRUE(result.signalSent);
        return result;
    }

    fs::path out = tree.Dir("a/OUT");
    std::vector<std::string> names;
};

TEST_P(EndingSignals, EndTheRunByThatSignalWithoutTemporaryFiles)
{
    const Bytes older = ReadLargeFile(out / "BIG.PIC");
    const BinaryResult result = RunSignalled({});
    ASSERT_EQ(result.endingSignal, GetParam()) << "exit code " << result.exitCode << "\n" << result.out;
    // Cut off inside the copy of the large slide, where its new file is being written.
    EXPECT_NE(result.out.find(CopyingLine("BIG.PIC")), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("This slide show"), std::string::npos) << "the run was not cut off";
    EXPECT_EQ(TemporaryFilesUnder(tree.Root()), std::vector<std::string>{});
    const Bytes now = ReadLargeFile(out / "BIG.PIC");
    EXPECT_TRUE(now == older || now == ReadLargeFile(source / "BIG.PIC"))
        << "neither the old file nor the whole new one";
}

TEST_P(EndingSignals, StayIgnoredWhenTheRunStartsWithThemIgnored)
{
    const BinaryResult result = RunSignalled({GetParam()});
    EXPECT_EQ(result.endingSignal, 0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.ends_with(Lines(CopyClosingLines(true)))) << result.out;
    ExpectWholeCopies(source, out, names);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGQUIT, SIGALRM, SIGUSR1,
                                           SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(sigabbrev_np(param.param));
                         });

}  // namespace
}  // namespace reelpack::testing
