/*
 * Builds the sets of files that the end-to-end runs copy, moves them to and from disk images with
 * mtools, and runs the binary on them. A FileSet is made in memory, written to a host directory or
 * an image, and kept by the test as the reference for what must be read back afterwards. The names
 * and bytes depend only on the arguments, so a failing run can be repeated exactly. The transfers
 * to and from an image pass through the scratch directories "staging" and "read-back" in the
 * test's tree.
 */
#include "images/ImageRuns.h"

#include <algorithm>

namespace reelpack::testing::images {

namespace {

// Writes a path the way mtools does, where "::" is the image given with -i. "SUB" and "A.CHT" give
// "::SUB/A.CHT", and two empty parts give "::", the root.
std::string OnImage(std::string_view directory, std::string_view name)
{
    std::string path = "::";
    if (!directory.empty()) path += std::string(directory) + "/";
    return path + std::string(name);
}

}  // namespace

FileSet ShowWithCharts(std::string_view showName, int charts, int links, std::uint8_t seed, std::size_t largestLink)
{
    FileSet files;
    ShowSpec show;
    show.description = "Shown from an image";
    for (int chart = 1; chart <= charts; ++chart) {
        ChartSpec layout;
        layout.title = "Chart " + std::to_string(chart);
        layout.chartType = 4;
        for (int link = 1; link <= links; ++link) {
            const std::string name = "L" + std::to_string(chart) + "X" + std::to_string(link) + ".SYM";
            layout.linkedFiles.push_back(name);
            // Gives sizes from 1 to largestLink, which must not be 0 because it divides. Chart 1,
            // link 1 with 20000: 7919 + 104729 = 112648, the remainder is 12648, and the size is
            // 12649.
            const std::size_t size = 1 + (static_cast<std::size_t>(chart * 7919 + link * 104729) % largestLink);
            // The pattern's seed differs from file to file while a chart has fewer than 16 links;
            // link 17 of chart 1 would share its seed with link 1 of chart 2. Sums above 255 wrap
            // in the cast.
            files.push_back({name, fatimages::Pattern(size, static_cast<std::uint8_t>(seed + chart * 16 + link))});
        }
        const std::string name = "CHART" + std::to_string(chart) + ".CHT";
        // The chart can be built only now, when the loop has entered all its linked files in the
        // layout.
        files.push_back({name, ChartBytes(layout)});
        show.slides.push_back({PaddedName(name), 4, 0, layout.title, 0});
    }
    files.push_back({"LOGO.PIC", fatimages::Pattern(3000, seed)});
    show.slides.push_back({PaddedName("LOGO.PIC"), 0, 0, "The logo", 0});
    // Made last because it needs the finished list of slides.
    files.push_back({std::string(showName), ShowBytes(show)});
    return files;
}

FileSet OtherVersions(const FileSet& files, std::uint8_t seed)
{
    FileSet older;
    // Halving and adding 700 changes the length as well as the bytes, for example from 3000 to
    // 2200; only a file of 1400 bytes keeps its length. The position in the set is added to the
    // seed, so neighbouring files differ.
    for (const NamedFile& file : files)
        older.push_back({file.name, fatimages::Pattern(file.bytes.size() / 2 + 700,
                                                       static_cast<std::uint8_t>(seed + older.size()))});
    return older;
}

FileSet Charts(const std::vector<std::string>& names)
{
    FileSet files;
    for (const std::string& name : names) {
        ChartSpec layout;
        layout.title = "Title of " + name;
        layout.chartType = 1;
        files.push_back({name, ChartBytes(layout)});
    }
    return files;
}

void WriteFiles(const FileSet& files, const fs::path& directory)
{
    fs::create_directories(directory);
    for (const NamedFile& file : files) WriteFileBytes(directory / file.name, file.bytes);
}

void PutFiles(const TempTree& tree, const TestImage& image, const FileSet& files, std::string_view directory)
{
    const fs::path staging = tree.Path("staging");
    // Clears what an interrupted call may have left.
    fs::remove_all(staging);
    WriteFiles(files, staging);
    // With -o mcopy overwrites files of the same name without asking, so it does not wait for an
    // answer.
    std::vector<std::string> arguments{"mcopy", "-o", "-i", image.MtoolsImage()};
    for (const NamedFile& file : files) arguments.push_back((staging / file.name).string());
    arguments.push_back(OnImage(directory, ""));
    const fatimages::ToolRun run = fatimages::RunTool(arguments);
    // Cleans up before the check, because a failed ASSERT returns at once. It leaves only this
    // function, and the calling test goes on.
    fs::remove_all(staging);
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

void ExpectFilesOnImage(const TempTree& tree, const TestImage& image, const FileSet& files, std::string_view directory)
{
    const fs::path back = tree.Path("read-back");
    fs::remove_all(back);
    fs::create_directories(back);
    std::vector<std::string> arguments{"mcopy", "-n", "-i", image.MtoolsImage()};
    // The set must not be empty, or the host directory would be the only path mcopy gets.
    for (const NamedFile& file : files) arguments.push_back(OnImage(directory, file.name));
    arguments.push_back(back.string());
    const fatimages::ToolRun run = fatimages::RunTool(arguments);
    // Not an ASSERT, so that after a failed mcopy the comparison still names the first missing
    // file and the scratch directory is removed.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ExpectFilesInDirectory(files, back);
    fs::remove_all(back);
}

void ExpectFilesInDirectory(const FileSet& files, const fs::path& directory)
{
    for (const NamedFile& file : files) {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(Exists(directory / file.name));
        // Compares inside EXPECT_TRUE so that a mismatch does not print thousands of bytes. Files
        // in the directory that are not in the set go unnoticed.
        EXPECT_TRUE(ReadFileBytes(directory / file.name) == file.bytes) << "the bytes differ";
    }
}

void ExpectClean(const TempTree& tree, const TestImage& image)
{
    const fatimages::ToolRun check = image.Check(tree);
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

BinaryResult RunWithDrives(const std::vector<std::string>& arguments, const std::map<char, fs::path>& drives,
                           const fs::path& workingDirectory, const std::map<std::string, std::string>& environment)
{
    BinaryInvocation invocation;
    invocation.arguments = arguments;
    invocation.drives = drives;
    invocation.workingDirectory = workingDirectory;
    invocation.environment = environment;
    // Puts a limit on a run that hangs, and leaves ample time for one that waits for an image held
    // by another.
    invocation.timeoutSeconds = 60;
    return RunReelPack(invocation);
}

std::string Expected(const std::vector<std::string>& lines, const std::vector<std::string>& closing)
{
    return BannerLines() + Lines(lines) + Lines(closing);
}

std::vector<std::string> ClosingLines(const std::string& showName, Completeness completeness)
{
    return {"",
            completeness == Completeness::Complete ? "This slide show was copied:"
                                                   : "Not all files were copied from this slide show :",
            "", "      " + showName, ""};
}

}  // namespace reelpack::testing::images
