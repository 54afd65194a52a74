// Reading a real host directory into its sorted DOS view, on one thread and on two: the same
// entries as the plain rule gives, in byte order, and the host's own error when reading fails.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "dos/DosNames.h"
#include "dos/DosTestSupport.h"
#include "dos/posix/ListingReader.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;
using posix::ListedEntry;
using posix::ListedKind;

struct Expected {
    std::string dosName;
    std::string hostName;
    ListedKind kind;
    bool operator==(const Expected&) const = default;
    bool operator<(const Expected& other) const
    {
        return std::tie(dosName, hostName) < std::tie(other.dosName, other.hostName);
    }
};

// What the directory shows to DOS by the plain rule, asking each entry what it is.
std::vector<Expected> ReferenceOf(const fs::path& directory)
{
    std::vector<Expected> expected;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        const std::string hostName = entry.path().filename().string();
        const std::optional<std::string> dosName = VisibleDosName(hostName);
        if (!dosName) continue;
        struct stat info {};
        EXPECT_EQ(lstat(entry.path().c_str(), &info), 0);
        ListedKind kind = ListedKind::Other;
        if (S_ISREG(info.st_mode)) kind = ListedKind::RegularFile;
        if (S_ISDIR(info.st_mode)) kind = ListedKind::Directory;
        if (S_ISLNK(info.st_mode)) kind = ListedKind::SymbolicLink;
        expected.push_back({*dosName, hostName, kind});
    }
    std::sort(expected.begin(), expected.end());
    return expected;
}

int Read(const fs::path& directory, std::size_t expectedEntries, std::vector<ListedEntry>& entries)
{
    DIR* stream = opendir(directory.c_str());
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr) return errno;
    const int error = posix::ReadSortedListing(stream, expectedEntries, entries);
    closedir(stream);
    return error;
}

struct Way {
    const char* name;
    std::size_t expectedEntries;
};
// A guess of the directory's size far too small and one far too large: the room reserved must not
// change what is read.
const Way ways[] = {{"small guess", 16}, {"large guess", 65'536}};

class ListingReaderTest : public DosTest {};

TEST_F(ListingReaderTest, EveryVisibleEntryComesInByteOrder)
{
    const fs::path directory = tree.Dir("big");
    // Several batches' worth of names in every case, with twins, invisible names and other kinds.
    for (int i = 0; i < 9000; ++i) {
        std::string name = "f" + std::to_string(i * 7919 % 100000) + ".dat";
        if (i % 3 == 0) name = "F" + name.substr(1, name.size() - 4) + "DAT";
        if (i % 11 == 0) name = "A long name " + std::to_string(i) + ".txt";
        if (i % 13 == 0) name = "n" + std::to_string(i) + "\xe9.x";
        const int descriptor = open((directory / name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(descriptor, 0) << name;
        close(descriptor);
    }
    for (const char* twin : {"twin.cht", "TWIN.CHT", "Twin.cht", "pair.shw", "pAIR.shw"})
        tree.Write("big/" + std::string(twin), "x");
    tree.Dir("big/sub.dir");
    fs::create_symlink("twin.cht", directory / "link");
    ASSERT_EQ(mkfifo((directory / "pipe").c_str(), 0644), 0);
    const std::vector<Expected> reference = ReferenceOf(directory);
    ASSERT_GT(reference.size(), 8000u);

    // Whether the host tells the kinds in its listing; where it does not, they stay unknown.
    bool kindsKnown = true;
    DIR* plain = opendir(directory.c_str());
    ASSERT_NE(plain, nullptr);
    while (const dirent* entry = readdir(plain)) kindsKnown = kindsKnown && entry->d_type != DT_UNKNOWN;
    closedir(plain);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        std::vector<ListedEntry> entries;
        ASSERT_EQ(Read(directory, way.expectedEntries, entries), 0);
        for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
            ASSERT_LE(std::string(entries[i].DosName()), std::string(entries[i + 1].DosName())) << i;
        }
        std::vector<Expected> listed;
        for (const ListedEntry& entry : entries) {
            listed.push_back({std::string(entry.DosName()), entry.HostName(), entry.kind});
        }
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed.size(), reference.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            ASSERT_EQ(listed[i].dosName, reference[i].dosName) << i;
            ASSERT_EQ(listed[i].hostName, reference[i].hostName) << i;
            ASSERT_EQ(listed[i].kind, kindsKnown ? reference[i].kind : ListedKind::Unknown) << listed[i].hostName;
        }
    }
}

TEST_F(ListingReaderTest, AnEmptyDirectoryGivesNoEntries)
{
    const fs::path directory = tree.Dir("empty");
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        std::vector<ListedEntry> entries(3);
        EXPECT_EQ(Read(directory, way.expectedEntries, entries), 0);
        EXPECT_TRUE(entries.empty());
    }
}

// The stream's descriptor is made to stand for something that is no directory after the first
// names were read: the host's next read fails, and that error is what comes back, with no
// entries, on either way.
TEST_F(ListingReaderTest, AFailedReadGivesTheHostsErrorAndNoEntries)
{
    const fs::path directory = tree.Dir("failing");
    for (int i = 0; i < 3000; ++i) tree.Write("failing/f" + std::to_string(i) + ".dat", "");
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        DIR* stream = opendir(directory.c_str());
        ASSERT_NE(stream, nullptr);
        ASSERT_NE(readdir(stream), nullptr);
        const int notADirectory = open("/dev/null", O_RDONLY);
        ASSERT_GE(notADirectory, 0);
        ASSERT_GE(dup2(notADirectory, dirfd(stream)), 0);
        close(notADirectory);
        std::vector<ListedEntry> entries;
        EXPECT_EQ(posix::ReadSortedListing(stream, way.expectedEntries, entries), ENOTDIR);
        EXPECT_TRUE(entries.empty());
        closedir(stream);
    }
}

}  // namespace
}  // namespace reelpack::testing
