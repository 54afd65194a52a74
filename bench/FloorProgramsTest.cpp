// The floor programs are the benchmark's yardsticks: a floor that skipped part of its job would
// make ReelPack look slow, one that did more would hide a missed target. These tests run the built
// floors on real files and check both sides: the job is done (bytes, times, names, the files read
// and written), and with no more host calls than the benchmark says.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/TempTree.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using reelpack::testing::Bytes;
using reelpack::testing::TempTree;

struct Finished {
    int exitCode = -1;
    std::string out;
};

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program with the caller's environment, in which `extra` settings (NAME=VALUE) take the
// place of those of the same name, standard output into `out`.
Finished RunProgram(const std::vector<std::string>& arguments, const fs::path& out,
                    const std::vector<std::string>& extra = {})
{
    std::vector<char*> argv;
    for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view inherited(*entry);
        bool replaced = false;
        for (const std::string& replacement : extra) {
            replaced = replaced || inherited.substr(0, inherited.find('=') + 1) ==
                                       std::string_view(replacement).substr(0, replacement.find('=') + 1);
        }
        if (!replaced) envp.push_back(*entry);
    }
    for (const std::string& setting : extra) envp.push_back(const_cast<char*>(setting.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Finished finished;
    if (spawned != 0) return finished;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return finished;
    if (WIFEXITED(status)) finished.exitCode = WEXITSTATUS(status);
    finished.out = ReadText(out);
    return finished;
}

Bytes Pattern(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 31 + i / 251);
    return bytes;
}

std::string Lower(std::string name)
{
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

enum class HostNames { LowerCase, UpperCase };

std::string HostName(const std::string& dosName, HostNames hostNames)
{
    return hostNames == HostNames::LowerCase ? Lower(dosName) : dosName;
}

// An empty file, a small one and one larger than any single buffer of the floors.
const std::vector<std::size_t> mixedSizes = {0, 5, 3 * 1024 * 1024 + 7};

// A source directory of `count` files under DOS names CHART001.CHT and so on, their sizes taken
// from `sizes` in turn, written under host names in lower case or as they are; returns the DOS
// names.
std::vector<std::string> WriteSources(const TempTree& tree, int count, HostNames hostNames,
                                      const std::vector<std::size_t>& sizes = mixedSizes)
{
    std::vector<std::string> dosNames;
    for (int index = 1; index <= count; ++index) {
        const std::string dosName = "CHART" + std::string(index < 10 ? "00" : "0") + std::to_string(index) + ".CHT";
        const std::size_t size = sizes[static_cast<std::size_t>(index - 1) % sizes.size()];
        const fs::path written = tree.Write("src/" + HostName(dosName, hostNames),
                                            Pattern(size, static_cast<std::uint8_t>(index)));
        reelpack::testing::SetModificationTime(written, 1'600'000'000'123'456'789LL + index * 1'000'000'007LL);
        dosNames.push_back(dosName);
    }
    tree.Dir("dst");
    return dosNames;
}

std::vector<std::string> CopyFloorCommand(const TempTree& tree, const std::vector<std::string>& dosNames)
{
    std::vector<std::string> command = {REELPACK_COPY_FLOOR, tree.Path("src").string(), tree.Path("dst").string()};
    command.insert(command.end(), dosNames.begin(), dosNames.end());
    return command;
}

class CopyFloor : public ::testing::TestWithParam<HostNames> {};

TEST_P(CopyFloor, CopiesEveryFileUnderItsDosNameWithItsBytesAndModificationTime)
{
    TempTree tree;
    const std::vector<std::string> dosNames = WriteSources(tree, 6, GetParam());

    const Finished finished = RunProgram(CopyFloorCommand(tree, dosNames), tree.Path("out.txt"));

    ASSERT_EQ(finished.exitCode, 0);
    EXPECT_EQ(finished.out, "copied=6 bytes=" + std::to_string(2 * (5 + 3 * 1024 * 1024 + 7)) + "\n");
    for (const std::string& dosName : dosNames) {
        SCOPED_TRACE(dosName);
        const fs::path source = tree.Path("src/" + HostName(dosName, GetParam()));
        const fs::path target = tree.Path("dst/" + dosName);
        ASSERT_TRUE(fs::exists(target));
        EXPECT_EQ(reelpack::testing::ReadFileBytes(target), reelpack::testing::ReadFileBytes(source));
        EXPECT_EQ(reelpack::testing::ModificationTime(target), reelpack::testing::ModificationTime(source));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(tree.Path("dst")), fs::directory_iterator()), 6);
}

INSTANTIATE_TEST_SUITE_P(BothCases, CopyFloor, ::testing::Values(HostNames::LowerCase, HostNames::UpperCase),
                         [](const ::testing::TestParamInfo<HostNames>& parameter) {
                             return parameter.param == HostNames::LowerCase ? "LowerCaseHostNames"
                                                                            : "UpperCaseHostNames";
                         });

TEST(CopyFloorFailure, StopsWithAMessageAtANameTheSourceDoesNotHold)
{
    TempTree tree;
    std::vector<std::string> dosNames = WriteSources(tree, 2, HostNames::LowerCase);
    dosNames.insert(dosNames.begin() + 1, "MISSING.CHT");

    const Finished finished = RunProgram(CopyFloorCommand(tree, dosNames), tree.Path("out.txt"));

    EXPECT_EQ(finished.exitCode, 1);
    EXPECT_EQ(finished.out, "");
    EXPECT_TRUE(fs::exists(tree.Path("dst/CHART001.CHT")));
    EXPECT_FALSE(fs::exists(tree.Path("dst/MISSING.CHT")));
}

// The verify floor and the create floor over one directory each: what they read, what they
// print, and whether NEWSHOW.SHW is left with the create floor's 8 KiB (a larger one replaced).
struct ReadingCase {
    const char* floor;
    std::vector<std::pair<std::string, std::size_t>> files;
    std::string out;
    std::optional<std::uintmax_t> newShowSize;
};

TEST(ReadingFloors, ReadEveryFileOfTheirKindsWholeAndNothingElse)
{
    const std::size_t large = 3 * 1024 * 1024;
    const ReadingCase cases[] = {
        {REELPACK_VERIFY_FLOOR,
         {{"ONE.SHW", 8192},
          {"two.shw", 100},
          {"sales.cht", large},
          {"COSTS.CHT", 7},
          {"europe.sym", 50},
          {"Archived report.txt", 60},
          {"notes.shwx", 70}},
         "read=4 bytes=" + std::to_string(8192 + 100 + large + 7) + "\n",
         std::nullopt},
        {REELPACK_CREATE_FLOOR,
         {{"title.cht", 2000}, {"SALES.CHT", 3000}, {"logo.pic", 4000}, {"NEWSHOW.SHW", 20000}},
         "read=2 bytes=5000 wrote=8192\n",
         8192},
    };
    for (const ReadingCase& reading : cases) {
        SCOPED_TRACE(reading.floor);
        TempTree tree;
        std::uint8_t seed = 0;
        for (const auto& [name, size] : reading.files) tree.Write("arch/" + name, Pattern(size, ++seed));

        const Finished finished = RunProgram({reading.floor, tree.Path("arch").string()}, tree.Path("out.txt"));

        EXPECT_EQ(finished.exitCode, 0);
        EXPECT_EQ(finished.out, reading.out);
        const fs::path newShow = tree.Path("arch/NEWSHOW.SHW");
        if (reading.newShowSize) {
            EXPECT_EQ(fs::file_size(newShow), *reading.newShowSize);
        } else {
            EXPECT_FALSE(fs::exists(newShow));
        }
    }
}

// The calls one run makes, by name, as `strace -c -f` counts them; empty when strace is missing
// or may not trace here.
std::map<std::string, long> CountCalls(const TempTree& tree, const std::vector<std::string>& command)
{
    const fs::path counts = tree.Path("strace.txt");
    std::vector<std::string> traced = {"strace", "-f", "-c", "-o", counts.string(), "--"};
    traced.insert(traced.end(), command.begin(), command.end());
    // LeakSanitizer cannot work under a tracer, and its exit would fail the run.
    const Finished finished = RunProgram(traced, tree.Path("traced-out.txt"), {"ASAN_OPTIONS=detect_leaks=0"});
    std::map<std::string, long> calls;
    if (finished.exitCode != 0) return calls;
    std::istringstream lines(ReadText(counts));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) words.push_back(word);
        if (words.size() < 5 || words[0].find_first_not_of("0123456789.") != std::string::npos) continue;
        calls[words.back()] = std::stol(words[3]);
    }
    return calls;
}

TEST_P(CopyFloor, MakesSevenCallsAFileOrEightForSafetyAndNeverListsTheSource)
{
    for (const bool unnamed : {false, true}) {
        SCOPED_TRACE(unnamed ? "safe floor" : "plain floor");
        std::map<std::string, long> fewer;
        std::map<std::string, long> more;
        for (auto [count, calls] : {std::pair{2, &fewer}, std::pair{12, &more}}) {
            TempTree tree;
            std::vector<std::string> command = CopyFloorCommand(tree,
                                                                WriteSources(tree, count, GetParam(), {5, 40000}));
            if (unnamed) command.insert(command.begin() + 1, "--unnamed");
            *calls = CountCalls(tree, command);
            if (calls->empty()) GTEST_SKIP() << "strace is missing or may not trace here";
        }
        // What ten more files cost, free of what starting the program costs: a lower-case host
        // name is found at the second try, and a safe copy is linked under its name at the end.
        const long perFile = 7 + (GetParam() == HostNames::LowerCase ? 1 : 0) + (unnamed ? 1 : 0);
        EXPECT_EQ(more["total"] - fewer["total"], 10 * perFile);
        EXPECT_EQ(more["copy_file_range"] - fewer["copy_file_range"], 10);
        EXPECT_EQ(more["utimensat"] - fewer["utimensat"], 10);
        EXPECT_EQ(more["linkat"] - fewer["linkat"], unnamed ? 10 : 0);
        // The C library asks for a descriptor's status by one name or another.
        EXPECT_EQ(more["fstat"] + more["newfstatat"] + more["statx"] - fewer["fstat"] - fewer["newfstatat"] -
                      fewer["statx"],
                  10);
        EXPECT_EQ(more["syncfs"], 1);
        EXPECT_EQ(more["getdents64"], 0);
    }
}

TEST(CreateFloor, FlushesTheNewShowOnce)
{
    TempTree tree;
    tree.Write("arch/title.cht", Pattern(2000, 1));
    const std::map<std::string, long> calls = CountCalls(tree, {REELPACK_CREATE_FLOOR, tree.Path("arch").string()});
    if (calls.empty()) GTEST_SKIP() << "strace is missing or may not trace here";
    EXPECT_EQ(calls.count("fsync") ? calls.at("fsync") : 0, 1);
}

}  // namespace
