/*
 * Builds the shows, charts and patterned files that the robustness tests run on, runs the program
 * in process with a fault armed, and compares snapshots of a tree. The builders fill a spec and
 * leave its encoding to ShowBytes or ChartBytes, and WriteArchiveFile puts bytes on disk under one
 * fixed time. ExpectUnchanged then compares snapshots taken before and after a run.
 */
#include "RobustTree.h"

#include <algorithm>

#include "driver/Program.h"
#include "support/RunFixture.h"

namespace reelpack::testing {

Bytes PatternBytes(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    // The product wraps at 256: with seed 1, byte 37 is 259 + 1 = 260, stored as 4. Two different
    // seeds differ at every position.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFFu);
    return bytes;
}

SlideSpec Slide(std::string_view name, std::uint8_t chartType, std::string_view description)
{
    SlideSpec slide;
    slide.name = PaddedName(name);
    slide.chartType = chartType;
    slide.description = std::string(description);
    return slide;
}

Bytes ShowWith(std::vector<SlideSpec> slides, std::size_t trailing, std::string_view description)
{
    ShowSpec show;
    show.description = std::string(description);
    show.slides = std::move(slides);
    show.trailing = PatternBytes(trailing, 0x5A);
    return ShowBytes(show);
}

Bytes ChartWith(std::string_view title, std::uint16_t chartType, std::vector<std::string> linkedFiles)
{
    ChartSpec chart;
    chart.title = std::string(title);
    chart.chartType = chartType;
    chart.linkedFiles = std::move(linkedFiles);
    return ChartBytes(chart);
}

void WriteArchiveFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path, bytes);
    // The time is set last, since writing the bytes would change it.
    SetModificationTime(path, ArchiveTime);
}

InProcessResult RunInProcess(const std::map<char, std::filesystem::path>& drives,
                             const std::filesystem::path& currentDirectory, const std::vector<std::string>& arguments,
                             const FaultPoint& fault)
{
    InProcessResult result;
    auto run = MakeAttachedRun(drives, currentDirectory);
    int seen = 0;
    run->dos.beforeService = [&](std::string_view service, std::string_view path) {
        if (result.faultStruck || service != fault.service || !path.starts_with(fault.pathPrefix)) return;
        if (++seen == fault.occurrence) {
            // Set before the action runs, so a matching service call made by the action itself
            // cannot strike again.
            result.faultStruck = true;
            fault.action();
        }
    };
    result.exitCode = RunProgram(*run, arguments);
    result.out = run->out.Collected();
    return result;
}

std::string Printed(const std::vector<std::string>& lines) { return BannerLines() + Lines(lines); }

void ExpectUnchanged(const TreeSnapshot& before, const TreeSnapshot& after, const std::string& show, bool showMayChange)
{
    TreeSnapshot expected = before;
    TreeSnapshot actual = after;
    if (showMayChange && before.contains(show) && after.contains(show)) {
        // The write-back rewrites the fixed part in place: the size and the bytes after it stay.
        const Bytes& was = before.at(show).contents;
        const Bytes& now = after.at(show).contents;
        constexpr std::size_t fixedPart = 8192;
        // std::equal below reads as many bytes from the new contents as the old ones hold, so the
        // sizes must match first.
        ASSERT_EQ(was.size(), now.size()) << show;
        ASSERT_GE(was.size(), fixedPart) << show;
        EXPECT_TRUE(std::equal(was.begin() + fixedPart, was.end(), now.begin() + fixedPart)) << show;
        // Taken out of both copies, the show's time no longer counts. A show missing from either
        // snapshot skips this block and fails the comparison below.
        expected.erase(show);
        actual.erase(show);
    }
    EXPECT_EQ(expected, actual) << DescribeDifferences(expected, actual);
}

}  // namespace reelpack::testing
