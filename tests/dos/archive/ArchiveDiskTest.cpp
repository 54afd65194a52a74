// The archive disk's own rules, read straight through its Disk interface on archives the field's
// tools made: what each kind holds, the order and names DOS sees, writes refused, faults.

#include <sys/resource.h>

#include <algorithm>
#include <ctime>

#include "dos/archive/ArchiveTools.h"

namespace reelpack::testing::archives {
namespace {

using Names = std::vector<std::string>;

Bytes Pattern(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 13 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// 2021-06-15 10:20:30 in the host's time: even seconds, as every kind can hold them.
std::int64_t SomeTime()
{
    std::tm local{};
    local.tm_year = 121;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

class ArchiveDiskTest : public ::testing::Test {
protected:
    // Writes each file under "src" with the time given, and returns the archive's path.
    void WriteSource(const std::string& name, const Bytes& bytes, std::int64_t seconds = SomeTime())
    {
        const fs::path path = tree.Write("src/" + name, bytes);
        SetModificationTime(path, seconds * 1'000'000'000);
    }
    fs::path PackSource(ArchiveKind kind, const Names& members, const std::vector<std::string>& options = {})
    {
        const fs::path archive = tree.Path("packed." + KindName(kind));
        const std::optional<std::string> failure = Pack(kind, tree.Path("src"), members, archive, options);
        EXPECT_FALSE(failure) << *failure;
        return archive;
    }
    static std::unique_ptr<DiskFile> OpenFile(Disk& disk, const DirectoryNames& directory, const std::string& name)
    {
        std::unique_ptr<DiskFile> file;
        EXPECT_EQ(disk.Open(directory, FcbOf(name), FileAccess::Read, file), DosOk) << name;
        return file;
    }
    static Bytes ReadMember(Disk& disk, const DirectoryNames& directory, const std::string& name)
    {
        const std::unique_ptr<DiskFile> file = OpenFile(disk, directory, name);
        Bytes bytes;
        if (!file) return bytes;
        EXPECT_EQ(ReadWhole(*file, bytes), DosOk) << name;
        EXPECT_EQ(file->Close(CloseAction::Commit), DosOk);
        return bytes;
    }

    TempTree tree;
};

class EveryArchiveKind : public ArchiveDiskTest, public ::testing::WithParamInterface<ArchiveKind> {};

TEST_P(EveryArchiveKind, MembersReadAsTheirDirectoriesNamesSizesTimesAndBytesAndWritesAreRefused)
{
    REELPACK_NEED_ARCHIVE_TOOL(GetParam());
    const Bytes chart = Pattern(70000, 1);
    const Bytes show = Pattern(8192, 2);
    const Bytes readme = BytesOf("read me\r\n");
    WriteSource("SHOWS/TITLE.CHT", chart);
    WriteSource("SHOWS/Q1.SHW", show);
    WriteSource("README.TXT", readme, SomeTime() + 3600);
    const fs::path archive = PackSource(GetParam(), {"SHOWS/TITLE.CHT", "README.TXT", "SHOWS/Q1.SHW"});
    const Bytes before = ReadFileBytes(archive);

    MountedDisk mounted = Mount(archive);
    ASSERT_EQ(mounted.status, DosOk);
    Disk& disk = *mounted.disk;
    EXPECT_EQ(disk.Probe(), DosOk);
    const Names root = Listing(disk, {});
    const Names shows = Listing(disk, {"SHOWS"});
    EXPECT_EQ(Sorted(root), (Names{"README.TXT", "SHOWS"}));
    EXPECT_EQ(Sorted(shows), (Names{".", "..", "Q1.SHW", "TITLE.CHT"}));
    // Those that keep the order they were given are searched in it; an ISO and a cabinet sort
    // their names themselves.
    if (GetParam() == ArchiveKind::Zip || GetParam() == ArchiveKind::Tar || GetParam() == ArchiveKind::TarGzip) {
        EXPECT_EQ(root, (Names{"SHOWS", "README.TXT"}));
        EXPECT_EQ(shows, (Names{".", "..", "TITLE.CHT", "Q1.SHW"}));
    }
    EXPECT_EQ(disk.CheckDirectory({"SHOWS"}), DosOk);
    EXPECT_EQ(disk.CheckDirectory({"NONE"}), DosErrorPathNotFound);
    EXPECT_EQ(disk.CheckDirectory({"README.TXT"}), DosErrorPathNotFound);

    DiskEntry entry;
    ASSERT_EQ(disk.Find({"SHOWS"}, FcbOf("title.cht"), entry), DosOk);
    EXPECT_EQ(entry.size, chart.size());
    EXPECT_EQ(entry.attributes, DosAttributeArchive);
    ASSERT_EQ(disk.Find({}, FcbOf("SHOWS"), entry), DosOk);
    EXPECT_EQ(entry.attributes, DosAttributeDirectory);
    EXPECT_EQ(disk.Find({}, FcbOf("Q1.SHW"), entry), DosErrorFileNotFound);

    EXPECT_EQ(ReadMember(disk, {"SHOWS"}, "TITLE.CHT"), chart);
    EXPECT_EQ(ReadMember(disk, {"SHOWS"}, "Q1.SHW"), show);
    EXPECT_EQ(ReadMember(disk, {}, "README.TXT"), readme);
    const std::unique_ptr<DiskFile> file = OpenFile(disk, {}, "README.TXT");
    ASSERT_TRUE(file);
    FileTime time;
    ASSERT_EQ(file->GetTime(time), DosOk);
    EXPECT_EQ(time.seconds, SomeTime() + 3600);
    EXPECT_EQ(file->SetTime(time), DosErrorWriteProtected);
    std::size_t done = 0;
    const Bytes some(4);
    EXPECT_NE(file->Write(some, done), DosOk);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(file->Close(CloseAction::Commit), DosOk);

    std::unique_ptr<DiskFile> refused;
    EXPECT_EQ(disk.Open({}, FcbOf("README.TXT"), FileAccess::ReadWrite, refused), DosErrorWriteProtected);
    EXPECT_EQ(disk.Open({}, FcbOf("README.TXT"), FileAccess::Write, refused), DosErrorWriteProtected);
    EXPECT_EQ(disk.Create({}, FcbOf("NEW.TXT"), refused), DosErrorWriteProtected);
    EXPECT_EQ(disk.Create({}, FcbOf("README.TXT"), refused), DosErrorWriteProtected);
    EXPECT_EQ(disk.Create({}, FcbOf("SHOWS"), refused), DosErrorAccessDenied);
    EXPECT_EQ(disk.Create({"NONE"}, FcbOf("NEW.TXT"), refused), DosErrorPathNotFound);
    EXPECT_EQ(disk.Delete({"SHOWS"}, FcbOf("Q1.SHW")), DosErrorWriteProtected);
    EXPECT_EQ(disk.Delete({"SHOWS"}, FcbOf("NONE.SHW")), DosErrorFileNotFound);
    EXPECT_EQ(disk.Delete({}, FcbOf("SHOWS")), DosErrorAccessDenied);
    EXPECT_FALSE(refused);
    EXPECT_EQ(ReadFileBytes(archive), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryArchiveKind, ::testing::ValuesIn(EveryKind()),
                         [](const auto& kind) { return KindName(kind.param); });

}  // namespace
}  // namespace reelpack::testing::archives
