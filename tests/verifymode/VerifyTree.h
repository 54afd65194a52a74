#pragma once

// A temporary tree for verify-mode runs of the real binary: drive A is the folder "a", the host's
// current directory (and so drive C) is the folder "c". Every run checks that verify mode left the
// whole tree as it found it, contents, permissions and times included.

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
inline SlideSpec Slide(std::string name)
{
    SlideSpec slide;
    slide.name = std::move(name);
    return slide;
}

class VerifyTree : public ::testing::Test {
protected:
    VerifyTree()
    {
        tree.Dir("a");
        tree.Dir("c");
        drives = {{'A', tree.Path("a")}};
        workingDirectory = tree.Path("c");
    }

    // Runs `reelpack VERIFY <arguments>` and returns its standard output.
    std::string Verify(const std::vector<std::string>& arguments)
    {
        BinaryInvocation invocation;
        invocation.arguments = {"VERIFY"};
        invocation.arguments.insert(invocation.arguments.end(), arguments.begin(), arguments.end());
        invocation.drives = drives;
        invocation.drives['C'] = tree.Path("c");
        invocation.workingDirectory = workingDirectory;

        const TreeSnapshot before = SnapshotTree(tree.Root());
        const BinaryResult result = RunReelPack(invocation);
        const TreeSnapshot after = SnapshotTree(tree.Root());

        EXPECT_EQ(before, after) << "verify mode changed the tree:\n" << DescribeDifferences(before, after);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        return result.out;
    }

    // The whole standard output of a run: the banner, then these lines.
    static std::string Expected(const std::vector<std::string>& lines) { return BannerLines() + Lines(lines); }

    // A show whose slides name these files, in this order, each in the slot of its position.
    void WriteShow(std::string_view path, const std::vector<std::string>& slideNames)
    {
        ShowSpec layout;
        for (const std::string& name : slideNames) layout.slides.push_back(Slide(name));
        tree.Write(path, ShowBytes(layout));
    }

    void WriteChart(std::string_view path, std::uint16_t chartType, const std::vector<std::string>& linkedFiles = {})
    {
        ChartSpec layout;
        layout.title = "Chart";
        layout.chartType = chartType;
        layout.linkedFiles = linkedFiles;
        tree.Write(path, ChartBytes(layout));
    }

    TempTree tree;
    std::map<char, std::filesystem::path> drives;
    std::filesystem::path workingDirectory;
};

}  // namespace reelpack::testing
