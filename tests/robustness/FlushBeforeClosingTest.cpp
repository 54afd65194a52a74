// "Copied" and "created" are promises that the files are on the disk: the run puts everything it
// wrote there (one flush of each disk written) after its last write and before its closing lines.
// Whether the data really reached the medium cannot be seen from here; that the run asks for it
// at the right moment can.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "SafetyTree.h"
#include "driver/Program.h"
#include "support/RunFixture.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

struct ServiceCall {
    std::string service;
    std::string printedBefore;  // the output when the service was called
};

struct FlushCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string closing;
};

void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.name; }

class FlushBeforeClosing : public ::testing::TestWithParam<FlushCase>, protected SafetyDrives {
protected:
    // Any disk shows the order.
    fs::path out = OutOnScratchDrive(16 * 1024);
};

TEST_P(FlushBeforeClosing, FollowsTheLastWriteAndPrecedesTheClosingLines)
{
    const FlushCase& c = GetParam();
    WriteSmallArchive(source);
    WriteArchiveFile(out / "C1.CHT", ChartWith("First chart", 1));
    auto run = MakeAttachedRun({{'C', driveC}, {'A', driveA}}, driveC);
    std::vector<ServiceCall> calls;
    run->dos.beforeService = [&](std::string_view service, std::string_view) {
        calls.push_back({std::string(service), run->out.Collected()});
    };
    EXPECT_EQ(RunProgram(*run, c.arguments), 0);
    ASSERT_NE(run->out.Collected().find(c.closing), std::string::npos) << run->out.Collected();

    std::size_t flushes = 0;
    std::size_t lastFlush = 0;
    std::size_t lastWriting = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::string& service = calls[i].service;
        if (service == "DosFlushDisks") {
            ++flushes;
            lastFlush = i;
            EXPECT_EQ(calls[i].printedBefore.find(c.closing), std::string::npos) << "the closing line came first";
        }
        if (service == "DosWrite" || service == "DosClose" || service == "DosCreate" || service == "DosDelete") {
            lastWriting = i;
        }
    }
    EXPECT_EQ(flushes, 1u);
    EXPECT_GT(lastFlush, lastWriting) << "written after the flush: " << calls[lastWriting].service;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FlushBeforeClosing,
    ::testing::Values(FlushCase{"Copy", {"C:\\SHOWS\\Q1", "A:\\OUT"}, "This slide show was copied:"},
                      FlushCase{"CopyWithUpdate", {"C:\\SHOWS\\Q1", "A:\\OUT", "/U"}, "This slide show was copied:"},
                      FlushCase{"Create", {"CREATE", "A:\\OUT"}, "NEWSHOW.SHW created."}),
    [](const ::testing::TestParamInfo<FlushCase>& param) { return param.param.name; });

}  // namespace
}  // namespace reelpack::testing
