#pragma once

// A temporary tree for copy-mode runs of the real binary: drive C is the folder "c" (also the
// host's current directory), the shows live in C:\SHOWS, and drive A is the folder "a" with the
// destination A:\OUT.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/PackageFixtures.h"
#include "support/RunBinary.h"
#include "support/TempTree.h"

namespace reelpack::testing {

// A slide that names this file and carries nothing else.
inline SlideSpec Slide(std::string name, std::string description = "")
{
    SlideSpec slide;
    slide.name = std::move(name);
    slide.description = std::move(description);
    return slide;
}

inline ShowSpec ShowOf(const std::vector<std::string>& slideNames, std::string description = "")
{
    ShowSpec show;
    show.description = std::move(description);
    for (const std::string& name : slideNames) show.slides.push_back(Slide(name));
    return show;
}

inline Bytes ChartOf(std::string title, std::uint16_t chartType, std::vector<std::string> linkedFiles = {})
{
    ChartSpec chart;
    chart.title = std::move(title);
    chart.chartType = chartType;
    chart.linkedFiles = std::move(linkedFiles);
    return ChartBytes(chart);
}

// Bytes that differ from one file to the next, so that a copy taken from the wrong file shows.
inline Bytes PatternBytes(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFFu);
    return bytes;
}

class CopyTree : public ::testing::Test {
protected:
    CopyTree()
    {
        tree.Dir("c/shows");
        tree.Dir("a/out");
        drives = {{'A', tree.Path("a")}, {'C', tree.Path("c")}};
    }

    std::filesystem::path Source(std::string_view name) const { return tree.Path("c/shows") / name; }
    std::filesystem::path Target(std::string_view name) const { return tree.Path("a/out") / name; }

    void WriteSource(std::string_view name, const Bytes& bytes) const { WriteFileBytes(Source(name), bytes); }
    void WriteShow(std::string_view name, const ShowSpec& show) const { WriteSource(name, ShowBytes(show)); }

    // Runs `reelpack <arguments>` from C:\ and returns its standard output. Unless the run may
    // write back the show (/U) the source directory must be left exactly as it was.
    std::string Copy(const std::vector<std::string>& arguments, bool sourceMayChange = false)
    {
        BinaryInvocation invocation;
        invocation.arguments = arguments;
        invocation.drives = drives;
        invocation.workingDirectory = tree.Path("c");

        const TreeSnapshot before = SnapshotTree(tree.Path("c"));
        const BinaryResult result = RunReelPack(invocation);
        const TreeSnapshot after = SnapshotTree(tree.Path("c"));

        if (!sourceMayChange) {
            EXPECT_EQ(before, after) << "copy mode changed the source:\n" << DescribeDifferences(before, after);
        }
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        return result.out;
    }

    // The whole standard output of a run: the banner, then these lines.
    static std::string Expected(const std::vector<std::string>& lines) { return BannerLines() + Lines(lines); }

    enum class Completeness { Complete, Incomplete };

    // The closing lines of a run whose copy was complete, or not.
    static std::vector<std::string> ClosingLines(const std::string& showName,
                                                 Completeness completeness = Completeness::Complete)
    {
        return {"",
                completeness == Completeness::Complete ? "This slide show was copied:"
                                                       : "Not all files were copied from this slide show :",
                "", "      " + showName, ""};
    }

    TempTree tree;
    std::map<char, std::filesystem::path> drives;
};

}  // namespace reelpack::testing
