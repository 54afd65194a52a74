// Runs that write to an image, killed outright (SIGKILL) at many points: strace kills the program
// as it is about to make its Nth write of the image, so that the image holds exactly what a run
// cut off between two writes leaves. Every name must then hold its old file or the whole new one,
// and fsck.fat -n may find no more than what it mends without loss.

#include <algorithm>
#include <fstream>
#include <set>

#include "images/ImageRuns.h"

namespace reelpack::testing::images {
namespace {

bool HaveStrace() { return fatimages::RunTool({"sh", "-c", "command -v strace"}).exitCode == 0; }

// Every file in a directory of the image (the root when empty), as mcopy reads it back.
std::map<std::string, Bytes> FilesOn(const TempTree& tree, const TestImage& image, const std::string& directory)
{
    const fs::path back = tree.Path("read-back");
    fs::remove_all(back);
    fs::create_directories(back);
    // A directory left empty is no error of the run: mcopy then copies nothing.
    static_cast<void>(
        fatimages::RunTool({"mcopy", "-n", "-i", image.MtoolsImage(), "::" + directory + "/*", back.string()}));
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(back))
        files[entry.path().filename().string()] = ReadFileBytes(entry.path());
    fs::remove_all(back);
    return files;
}

// How many writes of the image strace saw.
std::size_t WritesIn(const fs::path& log)
{
    std::ifstream lines(log);
    std::size_t writes = 0;
    for (std::string line; std::getline(lines, line);) writes += line.find("pwrite64(") != std::string::npos ? 1u : 0u;
    return writes;
}

struct Scenario {
    const char* what;
    ImageKind kind;
    std::vector<std::string> arguments;  // A: is the image, C: the host directory "c"
    std::string directory;               // where on the image the names are
    FileSet before;                      // the files there before the run
    FileSet after;                       // what the names hold after a whole run
};

class KilledRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        REELPACK_NEED_FAT_TOOLS();
        if (!HaveStrace()) GTEST_SKIP() << "needs strace to kill a run at an exact write";
    }

    // The run under strace, killed as it is about to make write `killAt` of the image (0: never).
    fatimages::ToolRun Run(const Scenario& scenario, const TestImage& image, std::size_t killAt, const fs::path& log)
    {
        // A sanitized build's leak check cannot work under strace, and fails the run at its end.
        std::vector<std::string> command{"env",
                                         "-C",
                                         tree.Dir("c").string(),
                                         "REELPACK_DRIVE_A=" + image.file.string(),
                                         "REELPACK_DRIVE_C=" + tree.Dir("c").string(),
                                         "ASAN_OPTIONS=detect_leaks=0",
                                         "strace",
                                         "-f",
                                         "-qq",
                                         "-e",
                                         "trace=pwrite64",
                                         "-o",
                                         log.string()};
        if (killAt > 0) {
            command.push_back("-e");
            command.push_back("inject=pwrite64:signal=KILL:when=" + std::to_string(killAt));
        }
        command.push_back(REELPACK_BINARY);
        command.insert(command.end(), scenario.arguments.begin(), scenario.arguments.end());
        return fatimages::RunTool(command);
    }

    // What the name holds now, judged against what it held before and what a whole run leaves.
    static void ExpectOldOrWhole(const Scenario& scenario, const std::map<std::string, Bytes>& now)
    {
        std::set<std::string> names;
        for (const NamedFile& file : scenario.before) names.insert(file.name);
        for (const NamedFile& file : scenario.after) names.insert(file.name);
        const auto bytesIn = [](const FileSet& files, const std::string& name) -> const Bytes* {
            const auto found = std::find_if(files.begin(), files.end(),
                                            [&](const NamedFile& file) { return file.name == name; });
            return found == files.end() ? nullptr : &found->bytes;
        };
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const Bytes* old = bytesIn(scenario.before, name);
            const Bytes* whole = bytesIn(scenario.after, name);
            const auto held = now.find(name);
            if (held == now.end()) {
                EXPECT_EQ(old, nullptr) << "the name lost its old file";
                continue;
            }
            EXPECT_TRUE((old != nullptr && held->second == *old) || (whole != nullptr && held->second == *whole))
                << "the name holds " << held->second.size() << " bytes of neither file";
        }
        for (const auto& [name, bytes] : now) EXPECT_TRUE(names.count(name) == 1) << "a stray file " << name;
    }

    void KillAtManyPoints(const Scenario& scenario)
    {
        SCOPED_TRACE(scenario.what);
        TestImage image = fatimages::MakeImage(tree, scenario.kind);
        if (!scenario.directory.empty()) image.MakeDirectory(scenario.directory);
        PutFiles(tree, image, scenario.before, scenario.directory);
        const Bytes base = ReadFileBytes(image.file);
        const fs::path log = tree.Path("writes.log");

        // The whole run: how many writes it makes, and what it leaves.
        ASSERT_EQ(Run(scenario, image, 0, log).exitCode, 0);
        const std::size_t writes = WritesIn(log);
        ASSERT_GT(writes, 3u);
        ExpectClean(tree, image);
        const std::map<std::string, Bytes> whole = FilesOn(tree, image, scenario.directory);
        for (const NamedFile& file : scenario.after) {
            const auto found = whole.find(file.name);
            ASSERT_TRUE(found != whole.end() && found->second == file.bytes)
                << file.name << " is not whole after a whole run";
        }

        // Every write up to 40, then 80 more spread evenly over the rest.
        std::set<std::size_t> points;
        for (std::size_t point = 1; point <= std::min<std::size_t>(writes, 40); ++point) points.insert(point);
        for (std::size_t step = 0; step < 80 && writes > 40; ++step) points.insert(41 + step * (writes - 41) / 79);
        for (const std::size_t point : points) {
            SCOPED_TRACE("killed before write " + std::to_string(point) + " of " + std::to_string(writes));
            WriteFileBytes(image.file, base);
            const fatimages::ToolRun killed = Run(scenario, image, point, log);
            ASSERT_NE(killed.exitCode, 0) << "the run was not cut off";
            const fatimages::ToolRun check = image.Check(tree);
            EXPECT_EQ(fatimages::FindingsACutMayNotLeave(check.output), std::vector<std::string>{}) << check.output;
            ExpectOldOrWhole(scenario, FilesOn(tree, image, scenario.directory));
            if (::testing::Test::HasFailure()) return;
        }
    }

    TempTree tree;
};

TEST_F(KilledRuns, ACopyOntoAnImageLeavesEveryNameWithItsOldFileOrTheWholeNewOne)
{
    FileSet show = ShowWithCharts("QUARTER.SHW", 3, 2, 1, 6000);
    WriteFiles(show, tree.Path("c/SHOWS"));
    // The charts, the picture and the show are there already in an older version, and are replaced;
    // the linked files are new (a linked file already in the destination is not copied again).
    FileSet before;
    for (const NamedFile& file : OtherVersions(show, 100))
        if (!file.name.ends_with(".SYM")) before.push_back(file);
    KillAtManyPoints(
        {"a copy onto a floppy", ImageKind::Floppy12, {"C:\\SHOWS\\QUARTER", "A:\\OUT"}, "OUT", before, show});

    // On FAT32, whose free count is brought up to date when the volume is flushed.
    KillAtManyPoints({"a copy onto FAT32", ImageKind::Disk32, {"C:\\SHOWS\\QUARTER", "A:\\"}, "", before, show});
}

TEST_F(KilledRuns, AWriteBackAndANewShowOnAnImageAreEachOldOrWhole)
{
    const FileSet show = ShowWithCharts("QUARTER.SHW", 2, 1, 2, 3000);
    tree.Dir("c/OUT");
    // The write-back's result, from a run on a host directory.
    WriteFiles(show, tree.Path("c/HOST"));
    const BinaryResult reference = RunWithDrives({"C:\\HOST\\QUARTER", "C:\\OUT", "/U"}, {{'C', tree.Path("c")}},
                                                 tree.Path("c"));
    ASSERT_EQ(reference.exitCode, 0);
    FileSet refreshed = show;
    refreshed.back().bytes = ReadFileBytes(tree.Path("c/HOST/QUARTER.SHW"));
    ASSERT_NE(refreshed.back().bytes, show.back().bytes);
    fs::remove_all(tree.Path("c/OUT"));
    fs::remove_all(tree.Path("c/HOST"));
    tree.Dir("c/OUT");
    KillAtManyPoints({"the /U write-back of a show on the image",
                      ImageKind::Floppy12,
                      {"A:\\QUARTER", "C:\\OUT", "/U"},
                      "",
                      show,
                      refreshed});

    // NEWSHOW.SHW made again over an older one.
    const FileSet charts = Charts({"ALPHA.CHT", "BETA.CHT"});
    tree.Write("c/charts/ALPHA.CHT", charts[0].bytes);
    tree.Write("c/charts/BETA.CHT", charts[1].bytes);
    ASSERT_EQ(RunWithDrives({"CREATE", "C:\\CHARTS"}, {{'C', tree.Path("c")}}, tree.Path("c")).exitCode, 0);
    FileSet created = charts;
    created.push_back({"NEWSHOW.SHW", ReadFileBytes(tree.Path("c/charts/NEWSHOW.SHW"))});
    FileSet older = charts;
    older.push_back({"NEWSHOW.SHW", fatimages::Pattern(9000, 7)});
    KillAtManyPoints({"NEWSHOW.SHW made over an older one", ImageKind::Disk32, {"CREATE", "A:\\"}, "", older, created});
}

}  // namespace
}  // namespace reelpack::testing::images
