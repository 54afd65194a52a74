// Two runs copying a show of the same name into one destination at the same time, again and
// again: every file there is then one run's whole file, never bytes of both. The files are large,
// so that the two runs are inside the same file at once although one starts a little later.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SafetyTree.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// The same show in two versions: the same names and sizes, other bytes.
std::map<std::string, Bytes> WriteVersion(const fs::path& directory, std::uint8_t seed)
{
    std::map<std::string, Bytes> files;
    std::vector<SlideSpec> slides;
    for (int i = 1; i <= 6; ++i) {
        const std::string name = "P" + std::to_string(i) + ".PIC";
        files[name] = PatternBytes(3000000, static_cast<std::uint8_t>(seed + i));
        slides.push_back(Slide(name));
    }
    files["Q1.SHW"] = ShowWith(slides, 2048, seed == 1 ? "First version" : "Other version");
    for (const auto& [name, bytes] : files) WriteArchiveFile(directory / name, bytes);
    return files;
}

class ConcurrentRuns : public ::testing::Test, protected SafetyDrives {
protected:
    // The two runs then spend their time copying, not flushing.
    fs::path out = OutOnScratchDrive(128 * 1024);
};

TEST_F(ConcurrentRuns, LeaveEveryFileOneRunsWholeFile)
{
    const std::map<std::string, Bytes> first = WriteVersion(tree.Dir("c/ONE"), 1);
    const std::map<std::string, Bytes> second = WriteVersion(tree.Dir("c/TWO"), 101);

    constexpr int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round replaces what the round before left.
        RunningBinary one = StartReelPack(InvocationOn(driveC, driveA, {"C:\\ONE\\Q1", "A:\\OUT"}));
        RunningBinary two = StartReelPack(InvocationOn(driveC, driveA, {"C:\\TWO\\Q1", "A:\\OUT"}));
        for (RunningBinary* running : {&one, &two}) {
            const BinaryResult result = FinishReelPack(*running);
            EXPECT_FALSE(result.timedOut);
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_TRUE(result.out.ends_with(Lines(CopyClosingLines(true)))) << result.out;
        }
        EXPECT_EQ(TemporaryFilesUnder(out), std::vector<std::string>{});
        for (const auto& [name, bytes] : first) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(Exists(out / name));
            const Bytes now = ReadLargeFile(out / name);
            EXPECT_TRUE(now == bytes || now == second.at(name)) << "the bytes of neither run";
        }
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace reelpack::testing
