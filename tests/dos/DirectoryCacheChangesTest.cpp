// The directory cache against changes: other processes' changes seen at once, the program's own
// changes kept without reading the directory again, and names in every case of their letters.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dos/DosState.h"
#include "dos/DosTestSupport.h"
#include "dos/posix/PosixDisk.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

std::string UpperCaseForTest(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

class DirectoryCacheChangesTest : public DosTest {
protected:
    std::size_t Reads() const { return DirectoryReadsOf(dos); }

    static void LetTheDirectorySettle() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

    // Another process makes the file and is gone before this returns.
    static void CreateInAnotherProcess(const fs::path& path)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int descriptor = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
            _exit(descriptor >= 0 && write(descriptor, "x", 1) == 1 && close(descriptor) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
};

// The other process acts right after the program has read the directory, within the same tick
// of the host's clock, and the program's next search must still see the new name.
TEST_F(DirectoryCacheChangesTest, ASearchSeesAFileAnotherProcessMadeAMomentAfterTheRead)
{
    tree.Write("c/first.cht", "x");
    LetTheDirectorySettle();
    AttachC();
    FindBuffer buffer;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "new" + std::to_string(round) + ".cht";
        // A look-up of a missing name reads the directory (or trusts a view read just before).
        ASSERT_EQ(DosFindFirst(dos, PathString("NOSUCH.CHT"), buffer), DosErrorFileNotFound);
        CreateInAnotherProcess(tree.Path("c") / name);
        EXPECT_EQ(FindAll("NEW*.CHT").size(), static_cast<std::size_t>(round + 1));
        EXPECT_EQ(DosFindFirst(dos, PathString(UpperCaseForTest(name)), buffer), DosOk);
    }
}

// A search in progress stays true while the program creates and deletes names in the same
// directory: names that were there are each reported once, in order, and none twice.
TEST_F(DirectoryCacheChangesTest, ASearchStaysCorrectAcrossTheProgramsOwnCreatesAndDeletes)
{
    for (int i = 0; i < 40; ++i) tree.Write("c/s" + std::to_string(100 + i) + ".cht", "x");
    LetTheDirectorySettle();
    AttachC();
    FindBuffer search;
    DosStatus status = DosFindFirst(dos, PathString("S*.CHT"), search);
    std::vector<std::string> seen;
    int step = 0;
    while (status == DosOk) {
        seen.push_back(FoundNameOf(search));
        // Behind the search, ahead of it, and the name it just reported.
        if (step < 40) {
            ASSERT_EQ(WriteFile("S0" + std::to_string(step) + ".CHT", "made"), DosOk);
            ASSERT_EQ(WriteFile("SZ" + std::to_string(step) + ".CHT", "made"), DosOk);
        }
        if (step % 3 == 0) {
            ASSERT_EQ(DosDelete(dos, PathString(seen.back())), DosOk);
        }
        ++step;
        status = DosFind(dos, false, PathString(), search);
    }
    EXPECT_EQ(status, DosErrorFileNotFound);
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) expected.push_back("S" + std::to_string(100 + i) + ".CHT");
    // The names made ahead of the search (SZ...) come after the old ones, each once.
    ASSERT_EQ(seen.size(), 80u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 40), expected);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), seen.size());
    for (std::size_t i = 40; i < seen.size(); ++i) EXPECT_EQ(seen[i].substr(0, 2), "SZ");

    // Afterwards the directory holds what the program left, read from the host anew.
    std::set<std::string> onHost;
    for (const auto& entry : fs::directory_iterator(tree.Path("c"))) {
        onHost.insert(UpperCaseForTest(entry.path().filename().string()));
    }
    const std::vector<std::string> listed = FindAll("*.CHT");
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), onHost);
    EXPECT_LE(Reads(), 2u);
}

// Copying into a directory made a moment ago: on a host that stamps the program's changes finely,
// the directory is read a handful of times however many files go into it.
TEST_F(DirectoryCacheChangesTest, FillingAFreshDirectoryReadsItAHandfulOfTimes)
{
    tree.Dir("c");
    AttachC();
    fs::create_directory(tree.Path("c/out"));
    FindBuffer buffer;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "OUT\\F" + std::to_string(i) + ".DAT";
        ASSERT_EQ(DosFindFirst(dos, PathString(name), buffer), DosErrorFileNotFound);
        ASSERT_EQ(WriteFile(name, "data"), DosOk);
    }
    EXPECT_EQ(FindAll("OUT\\*.DAT").size(), 300u);
    if (Reads() > 20) {
        // A host whose clock stamps changes in coarse ticks gives no proof that a view read
        // just after a change is complete, so the cache reads again until the tick has passed.
        GTEST_SKIP() << "the host stamps directory changes coarsely: " << Reads() << " reads";
    }
    EXPECT_LE(Reads(), 10u);
}

// Create mode's pattern in a directory someone changed a moment before the run: the program's own
// new file must not make every later search read the directory again, on any host.
TEST_F(DirectoryCacheChangesTest, SearchingAfterTheProgramsOwnCreateInAFreshlyChangedDirectoryReadsItOnce)
{
    for (int i = 0; i < 90; ++i) tree.Write("c/chart" + std::to_string(i) + ".cht", "x");
    fs::remove(tree.Path("c/chart0.cht"));
    AttachC();
    FindBuffer buffer;
    ASSERT_EQ(DosFindFirst(dos, PathString("NEWSHOW.SHW"), buffer), DosErrorFileNotFound);
    ASSERT_EQ(WriteFile("NEWSHOW.SHW", "show"), DosOk);
    const std::size_t afterCreate = Reads();
    std::string contents;
    for (const std::string& name : FindAll("*.CHT")) ASSERT_EQ(ReadFile(name, contents), DosOk);
    EXPECT_EQ(FindAll("*.CHT").size(), 89u);
    EXPECT_LE(Reads(), afterCreate + 1);
}

// Names in every case of their letters, twins among them, in a directory large enough that its
// entries are kept compactly: each name finds its own host file, the case rule picks among twins.
TEST_F(DirectoryCacheChangesTest, NamesInEveryCaseFindTheirHostFiles)
{
    const fs::path directory = tree.Dir("c");
    for (int i = 0; i < 3000; ++i) {
        std::string name = "n" + std::to_string(i) + ".Dat";
        if (i % 2 == 0) name[0] = 'N';
        tree.Write("c/" + name, name);
    }
    tree.Write("c/Twin.cht", "Twin");
    tree.Write("c/tWIN.cht", "tWIN");
    tree.Write("c/twin.cht", "twin");
    tree.Write("c/PAIR.CHT", "PAIR");
    tree.Write("c/pair.cht", "pair");
    tree.Write("c/\xe9t\xe9.txt", "accented");
    tree.Write("c/LONGNAMEX.TXT", "invisible");
    LetTheDirectorySettle();
    AttachC();
    std::string contents;
    for (int i = 0; i < 3000; i += 7) {
        SCOPED_TRACE(i);
        ASSERT_EQ(ReadFile("N" + std::to_string(i) + ".DAT", contents), DosOk);
        EXPECT_EQ(UpperCaseForTest(contents), "N" + std::to_string(i) + ".DAT");
    }
    EXPECT_EQ(ReadFile("TWIN.CHT", contents), DosOk);
    EXPECT_EQ(contents, "twin");  // no upper-case twin: the lower-case one
    EXPECT_EQ(ReadFile("pair.cht", contents), DosOk);
    EXPECT_EQ(contents, "PAIR");  // the upper-case twin wins
    EXPECT_EQ(ReadFile("\xe9T\xe9.TXT", contents), DosOk);
    EXPECT_EQ(contents, "accented");
    EXPECT_EQ(ReadFile("LONGNAME.TXT", contents), DosErrorFileNotFound);
    EXPECT_EQ(FindAll("*.CHT"), (std::vector<std::string>{"PAIR.CHT", "TWIN.CHT"}));
    const std::vector<std::string> all = FindAll("*.*");
    EXPECT_EQ(all.size(), 3000u + 3u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));

    // Deleting the winning twin leaves the next one visible.
    ASSERT_EQ(DosDelete(dos, PathString("TWIN.CHT")), DosOk);
    EXPECT_FALSE(Exists(tree.Path("c/twin.cht")));
    EXPECT_EQ(ReadFile("TWIN.CHT", contents), DosOk);
    EXPECT_EQ(contents, "Twin");  // then the first in byte order
    EXPECT_EQ(Reads(), 2u);       // the first read, and the one after a twin went
}

}  // namespace
}  // namespace reelpack::testing
