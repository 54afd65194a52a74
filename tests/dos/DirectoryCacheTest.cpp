// The directory cache: few reads of a directory, and changes made by others still seen.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "dos/DosState.h"
#include "dos/DosTestSupport.h"
#include "dos/posix/PosixDisk.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

class DirectoryCacheTest : public DosTest {
protected:
    std::size_t Reads() const { return DirectoryReadsOf(dos); }

    // Host directories stamp their changes with a clock of coarse ticks; a directory changed a
    // moment ago is read again on every look-up until it has settled, so fixtures wait.
    static void LetTheDirectorySettle() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

    void MakeFiles(const std::string& directory, int count, const std::string& prefix)
    {
        const fs::path folder = tree.Dir(directory);
        for (int i = 0; i < count; ++i) {
            const fs::path path = folder / (prefix + std::to_string(i) + ".cht");
            const int descriptor = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(descriptor, 0);
            close(descriptor);
        }
    }
};

TEST_F(DirectoryCacheTest, ManyLookUpsInOneDirectoryReadItOnlyAFewTimes)
{
    for (int others : {100, 20000}) {
        SCOPED_TRACE(others);
        const std::string directory = "c" + std::to_string(others);
        MakeFiles(directory, 600, "s");
        MakeFiles(directory, others, "other");
        LetTheDirectorySettle();
        DosServices fresh;
        std::string error;
        ASSERT_TRUE(DosAttachHost(fresh, ConfigFor({{'C', tree.Path(directory)}}, tree.Path(directory)), error));
        FindBuffer buffer;
        for (int i = 0; i < 600; ++i) {
            ASSERT_EQ(DosFindFirst(fresh, PathString("S" + std::to_string(i) + ".CHT"), buffer), DosOk);
            std::uint16_t handle = 0;
            ASSERT_EQ(DosOpen(fresh, PathString("s" + std::to_string(i) + ".cht"), DosOpenRead, handle), DosOk);
            ASSERT_EQ(DosClose(fresh, handle), DosOk);
        }
        EXPECT_EQ(DosFindFirst(fresh, PathString("NOSUCH.CHT"), buffer), DosErrorFileNotFound);
        EXPECT_LE(DirectoryReadsOf(fresh), 3u);
    }
}

TEST_F(DirectoryCacheTest, UpperCaseNamesNeedNoDirectoryRead)
{
    for (const char* name : {"A.CHT", "B.CHT", "SUB/C.CHT"}) tree.Write(std::string("c/") + name, "x");
    AttachC();
    std::string contents;
    EXPECT_EQ(ReadFile("A.CHT", contents), DosOk);
    EXPECT_EQ(ReadFile("b.cht", contents), DosOk);
    EXPECT_EQ(ReadFile("SUB\\C.CHT", contents), DosOk);
    EXPECT_EQ(Reads(), 0u);
}

TEST_F(DirectoryCacheTest, LowerCaseNamesNeedNoDirectoryReadEither)
{
    for (const char* name : {"a.cht", "sub/c.cht", "123.456"}) tree.Write(std::string("c/") + name, "x");
    AttachC();
    std::string contents;
    EXPECT_EQ(ReadFile("A.CHT", contents), DosOk);
    EXPECT_EQ(ReadFile("SUB\\C.CHT", contents), DosOk);
    EXPECT_EQ(ReadFile("123.456", contents), DosOk);
    EXPECT_EQ(Reads(), 0u);
    tree.Write("c/Mixed.cht", "x");
    EXPECT_EQ(ReadFile("MIXED.CHT", contents), DosOk);
    EXPECT_EQ(Reads(), 1u) << "a mixed-case name is found by reading the directory";
}

// Of the host entries that spell one DOS name, the upper-case one wins, then the lower-case one,
// then the first in byte order; the same whether the name is looked up before or after its
// directory was read in full.
TEST_F(DirectoryCacheTest, TheUpperCaseTwinWinsThenTheLowerCaseOneThenTheFirstInByteOrder)
{
    struct Case {
        std::vector<std::string> spellings;
        std::string winner;
    };
    const std::vector<Case> cases = {
        {{"TWIN.CHT"}, "TWIN.CHT"},
        {{"twin.cht"}, "twin.cht"},
        {{"tWin.cht"}, "tWin.cht"},
        {{"TWIN.CHT", "twin.cht"}, "TWIN.CHT"},
        {{"TWIN.CHT", "Twin.cht"}, "TWIN.CHT"},
        {{"twin.cht", "Twin.cht"}, "twin.cht"},
        {{"twin.cht", "TWIN.cht"}, "twin.cht"},
        {{"Twin.cht", "tWin.cht"}, "Twin.cht"},
        {{"TWIN.CHT", "twin.cht", "Twin.cht", "twIN.CHT"}, "TWIN.CHT"},
        {{"twin.cht", "Twin.cht", "twIN.CHT"}, "twin.cht"},
        {{"twIN.CHT", "tWin.cht", "twiN.cht"}, "tWin.cht"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (const bool listedFirst : {false, true}) {
            const std::string directory = (listedFirst ? "L" : "N") + std::to_string(i);
            for (const std::string& spelling : cases[i].spellings)
                tree.Write("c/" + directory + "/" + spelling, spelling);
        }
    }
    LetTheDirectorySettle();
    AttachC();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (const bool listedFirst : {false, true}) {
            const std::string directory = (listedFirst ? "L" : "N") + std::to_string(i);
            SCOPED_TRACE(directory + ": " + cases[i].winner);
            if (listedFirst) {
                EXPECT_EQ(FindAll(directory + "\\*.CHT").size(), 1u);
            }
            std::string contents;
            ASSERT_EQ(ReadFile(directory + "\\TWIN.CHT", contents), DosOk);
            EXPECT_EQ(contents, cases[i].winner);
        }
    }
}

// The run answers a name from what it has seen of the directory, so every look-up between two
// searches agrees with the others; a search sees the directory as it is when it begins.
TEST_F(DirectoryCacheTest, ChangesMadeByOthersAreSeenByTheNextSearch)
{
    tree.Write("c/old.cht", "old");
    tree.Write("c/keep.cht", "keep");
    LetTheDirectorySettle();
    AttachC();
    EXPECT_EQ(FindAll("*.CHT"), (std::vector<std::string>{"KEEP.CHT", "OLD.CHT"}));

    // Another program changes the directory: a look-up still answers what the run saw, a search
    // sees the change, and the look-ups after it agree with it.
    tree.Write("c/new.cht", "new");
    fs::remove(tree.Path("c/old.cht"));
    FindBuffer buffer;
    EXPECT_EQ(DosFindFirst(dos, PathString("NEW.CHT"), buffer), DosErrorFileNotFound);
    EXPECT_EQ(FindAll("*.CHT"), (std::vector<std::string>{"KEEP.CHT", "NEW.CHT"}));
    std::string contents;
    EXPECT_EQ(ReadFile("NEW.CHT", contents), DosOk);
    EXPECT_EQ(ReadFile("OLD.CHT", contents), DosErrorFileNotFound);

    // A renamed entry, and a file whose contents grew (which leaves the directory's stamp alone).
    fs::rename(tree.Path("c/new.cht"), tree.Path("c/renamed.cht"));
    tree.Write("c/keep.cht", std::string(5000, 'k'));
    ASSERT_EQ(DosFindFirst(dos, PathString("KEEP.CHT"), buffer), DosOk);
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::sizeOffset), 4);
    EXPECT_EQ(FindAll("*.CHT"), (std::vector<std::string>{"KEEP.CHT", "RENAMED.CHT"}));
    ASSERT_EQ(DosFindFirst(dos, PathString("KEEP.CHT"), buffer), DosOk);
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::sizeOffset), 5000);
    EXPECT_EQ(DosFindFirst(dos, PathString("NEW.CHT"), buffer), DosErrorFileNotFound);
}

// Opening a file is the freshest word on it: what a search reports afterwards is what the open saw.
TEST_F(DirectoryCacheTest, OpeningAFileRefreshesWhatTheRunKnowsOfIt)
{
    tree.Write("c/chart.cht", "four");
    AttachC();
    FindBuffer buffer;
    ASSERT_EQ(DosFindFirst(dos, PathString("CHART.CHT"), buffer), DosOk);
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::sizeOffset), 4);
    tree.Write("c/chart.cht", "eight...");
    std::string contents;
    ASSERT_EQ(ReadFile("CHART.CHT", contents), DosOk);
    EXPECT_EQ(contents, "eight...");
    ASSERT_EQ(DosFindFirst(dos, PathString("CHART.CHT"), buffer), DosOk);
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::sizeOffset), 8);
}

// A file opened again is read as it is now: rewritten in place with as many bytes, or replaced, it
// is read afresh.
TEST_F(DirectoryCacheTest, AFileOpenedAgainIsReadAfreshOnceChanged)
{
    tree.Write("c/chart.cht", "first");
    AttachC();
    std::string contents;
    ASSERT_EQ(ReadFile("CHART.CHT", contents), DosOk);
    ASSERT_EQ(ReadFile("CHART.CHT", contents), DosOk);
    EXPECT_EQ(contents, "first");
    {
        std::ofstream rewrite(tree.Path("c/chart.cht"), std::ios::binary | std::ios::in | std::ios::out);
        rewrite << "other";
    }
    ASSERT_EQ(ReadFile("CHART.CHT", contents), DosOk);
    EXPECT_EQ(contents, "other");
    tree.Write("c/chart.new", "third");
    fs::rename(tree.Path("c/chart.new"), tree.Path("c/chart.cht"));
    ASSERT_EQ(ReadFile("CHART.CHT", contents), DosOk);
    EXPECT_EQ(contents, "third");
    // The program's own write is seen by its next read.
    ASSERT_EQ(WriteFile("CHART.CHT", "fourth"), DosOk);
    ASSERT_EQ(ReadFile("CHART.CHT", contents), DosOk);
    EXPECT_EQ(contents, "fourth");
}

// A run with few descriptors to spare holds none it does not need: every file it reads, one after
// another, and the file it writes, are opened.
TEST_F(DirectoryCacheTest, ARunWithFewDescriptorsToSpareStillOpensEveryFile)
{
    for (int i = 0; i < 12; ++i) tree.Write("c/f" + std::to_string(i) + ".cht", "chart");
    tree.Write("c/last.cht", "last");
    AttachC();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for three descriptors more than are open now: the limit stands right after the
        // third free number.
        int free = 0;
        int end = 0;
        while (free < 3) {
            if (fcntl(end, F_GETFD) == -1) ++free;
            ++end;
        }
        const rlimit limit{static_cast<rlim_t>(end), static_cast<rlim_t>(end)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
        std::string contents;
        for (int i = 0; i < 12; ++i) {
            if (ReadFile("F" + std::to_string(i) + ".CHT", contents) != DosOk) _exit(3);
        }
        if (ReadFile("LAST.CHT", contents) != DosOk || contents != "last") _exit(4);
        if (WriteFile("NEW.CHT", "new") != DosOk) _exit(5);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DirectoryCacheTest, TheProgramsOwnChangesKeepTheViewWithoutRereading)
{
    MakeFiles("c", 50, "s");
    LetTheDirectorySettle();
    AttachC();
    FindBuffer buffer;
    ASSERT_EQ(DosFindFirst(dos, PathString("*.CHT"), buffer), DosOk);
    const std::size_t afterFirstRead = Reads();
    EXPECT_EQ(afterFirstRead, 1u);
    for (int i = 0; i < 20; ++i) {
        const std::string name = "NEW" + std::to_string(i) + ".CHT";
        ASSERT_EQ(WriteFile(name, "x"), DosOk);
        ASSERT_EQ(DosFindFirst(dos, PathString(name), buffer), DosOk);
        ASSERT_EQ(DosDelete(dos, PathString("s" + std::to_string(i) + ".cht")), DosOk);
        ASSERT_EQ(DosFindFirst(dos, PathString("s" + std::to_string(i) + ".cht"), buffer), DosErrorFileNotFound);
    }
    EXPECT_EQ(FindAll("NEW*.CHT").size(), 20u);
    EXPECT_EQ(FindAll("S*.CHT").size(), 30u);
    EXPECT_EQ(Reads(), afterFirstRead);
}

TEST_F(DirectoryCacheTest, DeletingOneOfTwoCaseTwinsLeavesTheOtherVisible)
{
    tree.Write("c/TWIN.CHT", "upper");
    tree.Write("c/twin.cht", "lower");
    LetTheDirectorySettle();
    AttachC();
    EXPECT_EQ(FindAll("*.*"), (std::vector<std::string>{"TWIN.CHT"}));
    ASSERT_EQ(DosDelete(dos, PathString("TWIN.CHT")), DosOk);
    EXPECT_FALSE(Exists(tree.Path("c/TWIN.CHT")));
    std::string contents;
    EXPECT_EQ(ReadFile("TWIN.CHT", contents), DosOk);
    EXPECT_EQ(contents, "lower");
}

// Whether the host's listing of that directory tells the type of its entries at all.
bool ListingGivesTypes(const fs::path& directory)
{
    DIR* stream = opendir(directory.c_str());
    if (stream == nullptr) return false;
    bool known = true;
    while (const dirent* entry = readdir(stream)) {
        if (entry->d_type == DT_UNKNOWN) known = false;
    }
    closedir(stream);
    return known;
}

// The listing tells what each entry is, so that a file it shows as a regular file needs no lstat
// before it is opened; the answer is given only when it came from an up-to-date listing.
TEST_F(DirectoryCacheTest, ALookUpFromTheListingTellsWhatTheEntryIs)
{
    const fs::path directory = tree.Dir("c");
    // Mixed-case names, which only the listing finds.
    tree.Write("c/Chart.cht", "x");
    tree.Dir("c/Sub");
    fs::create_symlink("Chart.cht", directory / "Link.cht");
    fs::create_symlink("nowhere", directory / "Broken");
    ASSERT_EQ(mkfifo((directory / "Pipe").c_str(), 0644), 0);
    // Twins of different kinds: the upper-case one stands for the name, and so does its kind.
    tree.Dir("c/TWIN");
    tree.Write("c/twin", "x");
    tree.Write("c/Pair", "x");
    tree.Dir("c/pAIR");
    tree.Write("c/UPPER.CHT", "x");
    if (!ListingGivesTypes(directory)) GTEST_SKIP() << "the host's listing does not give the types of entries";
    LetTheDirectorySettle();

    posix::DirectoryCache cache;
    const posix::Descriptor held(open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(held.IsOpen());
    using posix::ListedKind;
    // An upper-case name that exists is answered by its own stat, before any listing is read.
    const posix::DirectoryLookup upper = cache.Lookup(directory.string(), held.Get(), "UPPER.CHT");
    EXPECT_EQ(upper.hostName, "UPPER.CHT");
    EXPECT_NE(upper.entryInfo, nullptr);
    EXPECT_FALSE(upper.listedKind.has_value());
    EXPECT_EQ(cache.DirectoryReads(), 0u);

    struct Case {
        const char* dosName;
        std::optional<std::string> hostName;
        std::optional<ListedKind> kind;
    };
    const Case cases[] = {
        {"CHART.CHT", "Chart.cht", ListedKind::RegularFile},
        {"SUB", "Sub", ListedKind::Directory},
        {"LINK.CHT", "Link.cht", ListedKind::SymbolicLink},
        {"BROKEN", "Broken", ListedKind::SymbolicLink},
        {"PIPE", "Pipe", ListedKind::Other},
        {"TWIN", "TWIN", ListedKind::Directory},
        {"PAIR", "Pair", ListedKind::RegularFile},
        {"UPPER.CHT", "UPPER.CHT", ListedKind::RegularFile},  // from the listing, now that it is read
        {"NOSUCH", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosName);
        const posix::DirectoryLookup found = cache.Lookup(directory.string(), held.Get(), c.dosName);
        EXPECT_EQ(found.hostError, 0);
        EXPECT_EQ(found.hostName, c.hostName);
        EXPECT_EQ(found.listedKind, c.kind);
    }
    EXPECT_EQ(cache.DirectoryReads(), 1u);

    // The program's own create is recorded as a regular file, without reading the directory.
    tree.Write("c/NEW.CHT", "x");
    cache.Created(directory.string(), "NEW.CHT", "NEW.CHT");
    const posix::DirectoryLookup created = cache.Lookup(directory.string(), held.Get(), "NEW.CHT");
    EXPECT_EQ(created.hostName, "NEW.CHT");
    EXPECT_EQ(created.listedKind, ListedKind::RegularFile);
    EXPECT_EQ(cache.DirectoryReads(), 1u);
}

}  // namespace
}  // namespace reelpack::testing
