// The archive disk's own rules, read straight through its Disk interface on archives the field's
// tools made: what each kind holds, the order and names DOS sees, writes refused, faults.

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>

#include "dos/archive/ArchiveDrive.h"
#include "dos/archive/ArchiveTools.h"

namespace reelpack::testing::archives {
namespace {

using Names = std::vector<std::string>;

// The i / 251 term keeps the data from repeating every 256 bytes: with seed 1, byte 0 is 7 and
// byte 256 is 8. A read that starts 256 bytes off therefore compares unequal.
Bytes Pattern(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 13 + seed * 7 + i / 251) & 0xFF);
    return bytes;
}

// Takes a copy, so the caller's listing keeps the order the disk gave and can still be checked for
// it.
Names Sorted(Names names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// 2021-06-15 10:20:30 in the host's time: even seconds, as every kind can hold them.
std::int64_t SomeTime()
{
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so 121 and 5 are June 2021.
    local.tm_year = 121;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 10;
    local.tm_min = 20;
    local.tm_sec = 30;
    // A negative value leaves it to mktime to find out whether summer time applies on that date.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

// WriteSource fills "src", PackSource turns it into one archive beside it, and ReadMember fetches
// a member back through the mounted disk for comparison with the source. GoogleTest builds a new
// fixture for each test, so no test sees another's tree.
class ArchiveDiskTest : public ::testing::Test {
protected:
    // Writes each file under "src" with the time given, and returns the archive's path.
    void WriteSource(const std::string& name, const Bytes& bytes, std::int64_t seconds = SomeTime())
    {
        const fs::path path = tree.Write("src/" + name, bytes);
        SetModificationTime(path, seconds * 1'000'000'000);
    }
    // The archive's name depends on the kind alone ("packed.Zip"), so two calls with one kind in
    // the same test name the same file.
    fs::path PackSource(ArchiveKind kind, const Names& members, const std::vector<std::string>& options = {})
    {
        const fs::path archive = tree.Path("packed." + KindName(kind));
        const std::optional<std::string> failure = Pack(kind, tree.Path("src"), members, archive, options);
        // An ASSERT cannot stand in a function that returns a value. The message, and with it the
        // dereference, is evaluated only when a failure is there.
        EXPECT_FALSE(failure) << *failure;
        return archive;
    }
    // A failed open is recorded here but does not stop the test, so callers check the pointer
    // before they use it.
    static std::unique_ptr<DiskFile> OpenFile(Disk& disk, const DirectoryNames& directory, const std::string& name)
    {
        std::unique_ptr<DiskFile> file;
        EXPECT_EQ(disk.Open(directory, FcbOf(name), FileAccess::Read, file), DosOk) << name;
        return file;
    }
    // Gives empty bytes when the open fails; OpenFile has recorded that failure already.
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
    // 70000 does not fit in 16 bits: a size cut to a word would come out as 4464 in the entry
    // checked below.
    const Bytes chart = Pattern(70000, 1);
    const Bytes show = Pattern(8192, 2);
    const Bytes readme = BytesOf("read me\r\n");
    WriteSource("SHOWS/TITLE.CHT", chart);
    WriteSource("SHOWS/Q1.SHW", show);
    // An hour later than the other two, so that the time read back below can only be this member's
    // own.
    WriteSource("README.TXT", readme, SomeTime() + 3600);
    // The order is deliberately not alphabetical, and README.TXT stands between the two members of
    // SHOWS, so a listing in archive order differs from a sorted one.
    const fs::path archive = PackSource(GetParam(), {"SHOWS/TITLE.CHT", "README.TXT", "SHOWS/Q1.SHW"});
    // Kept for the last check, that none of the refused writes touched the archive file.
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
        // SHOWS comes first because its first member, TITLE.CHT, was packed before README.TXT.
        EXPECT_EQ(root, (Names{"SHOWS", "README.TXT"}));
        EXPECT_EQ(shows, (Names{".", "..", "TITLE.CHT", "Q1.SHW"}));
    }
    EXPECT_EQ(disk.CheckDirectory({"SHOWS"}), DosOk);
    EXPECT_EQ(disk.CheckDirectory({"NONE"}), DosErrorPathNotFound);
    // A file's name in the place of a directory gets the same answer as a name that is not there.
    EXPECT_EQ(disk.CheckDirectory({"README.TXT"}), DosErrorPathNotFound);

    DiskEntry entry;
    // Asked for in lower case although it was packed in upper case.
    ASSERT_EQ(disk.Find({"SHOWS"}, FcbOf("title.cht"), entry), DosOk);
    EXPECT_EQ(entry.size, chart.size());
    EXPECT_EQ(entry.attributes, DosAttributeArchive);
    ASSERT_EQ(disk.Find({}, FcbOf("SHOWS"), entry), DosOk);
    EXPECT_EQ(entry.attributes, DosAttributeDirectory);
    // Q1.SHW exists only below SHOWS; a search of the root must not reach into subdirectories.
    EXPECT_EQ(disk.Find({}, FcbOf("Q1.SHW"), entry), DosErrorFileNotFound);

    EXPECT_EQ(ReadMember(disk, {"SHOWS"}, "TITLE.CHT"), chart);
    EXPECT_EQ(ReadMember(disk, {"SHOWS"}, "Q1.SHW"), show);
    EXPECT_EQ(ReadMember(disk, {}, "README.TXT"), readme);
    const std::unique_ptr<DiskFile> file = OpenFile(disk, {}, "README.TXT");
    ASSERT_TRUE(file);
    FileTime time;
    ASSERT_EQ(file->GetTime(time), DosOk);
    EXPECT_EQ(time.seconds, SomeTime() + 3600);
    // Even setting the time the member already has is refused.
    EXPECT_EQ(file->SetTime(time), DosErrorWriteProtected);
    std::size_t done = 0;
    const Bytes some(4);
    // Which error a write on a read handle gives is left open here; what counts is that it fails
    // and reports no bytes done.
    EXPECT_NE(file->Write(some, done), DosOk);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(file->Close(CloseAction::Commit), DosOk);

    std::unique_ptr<DiskFile> refused;
    EXPECT_EQ(disk.Open({}, FcbOf("README.TXT"), FileAccess::ReadWrite, refused), DosErrorWriteProtected);
    EXPECT_EQ(disk.Open({}, FcbOf("README.TXT"), FileAccess::Write, refused), DosErrorWriteProtected);
    EXPECT_EQ(disk.Create({}, FcbOf("NEW.TXT"), refused), DosErrorWriteProtected);
    EXPECT_EQ(disk.Create({}, FcbOf("README.TXT"), refused), DosErrorWriteProtected);
    // Being write-protected is not the first thing reported. A directory of that name gives access
    // denied, a missing directory path not found and a missing file file not found; only a request
    // that passes these checks gets the write-protect error.
    EXPECT_EQ(disk.Create({}, FcbOf("SHOWS"), refused), DosErrorAccessDenied);
    EXPECT_EQ(disk.Create({"NONE"}, FcbOf("NEW.TXT"), refused), DosErrorPathNotFound);
    EXPECT_EQ(disk.Delete({"SHOWS"}, FcbOf("Q1.SHW")), DosErrorWriteProtected);
    EXPECT_EQ(disk.Delete({"SHOWS"}, FcbOf("NONE.SHW")), DosErrorFileNotFound);
    EXPECT_EQ(disk.Delete({}, FcbOf("SHOWS")), DosErrorAccessDenied);
    // None of the failed opens and creates above may hand out a file.
    EXPECT_FALSE(refused);
    EXPECT_EQ(ReadFileBytes(archive), before);
}

// The two names differ only in case, so they are two files on the host and in the tar file but one
// on the DOS disk. The long names and the one with a plus sign do not fit DOS's rules and must be
// absent from the listing, not shortened.
TEST_F(ArchiveDiskTest, TheLaterOfTwoMembersOfOneDosNameCountsInThePlaceOfTheFirst)
{
    REELPACK_NEED_ARCHIVE_TOOL(ArchiveKind::Tar);
    WriteSource("A.TXT", BytesOf("first"));
    WriteSource("b.txt", BytesOf("bee"));
    WriteSource("DEEP/ER/C.TXT", BytesOf("sea"));
    WriteSource("longfilename.txt", BytesOf("long"));
    WriteSource("longdirectory/D.TXT", BytesOf("dee"));
    WriteSource("BAD+NAME.TXT", BytesOf("bad"));
    const fs::path archive = PackSource(ArchiveKind::Tar, {"A.TXT", "b.txt", "DEEP/ER/C.TXT", "longfilename.txt",
                                                           "longdirectory/D.TXT", "BAD+NAME.TXT"});
    WriteSource("a.txt", BytesOf("second"));
    std::string output;
    // The -r option appends to the tar file, so A.TXT stays the first member and a.txt becomes the
    // last.
    ASSERT_EQ(RunShell("cd '" + tree.Path("src").string() + "' && bsdtar -rf '" + archive.string() + "' a.txt", output),
              0)
        << output;

    MountedDisk mounted = Mount(archive);
    ASSERT_EQ(mounted.status, DosOk);
    // Directories that only paths imply are there, in the place of their first member.
    EXPECT_EQ(Listing(*mounted.disk, {}), (Names{"A.TXT", "B.TXT", "DEEP"}));
    EXPECT_EQ(Listing(*mounted.disk, {"DEEP", "ER"}), (Names{".", "..", "C.TXT"}));
    // The later member's bytes are read, while the listing above still shows the name in first
    // place.
    EXPECT_EQ(ReadMember(*mounted.disk, {}, "a.txt"), BytesOf("second"));
    EXPECT_EQ(ReadMember(*mounted.disk, {"deep", "er"}, "c.txt"), BytesOf("sea"));
}

TEST_F(ArchiveDiskTest, ANameWithoutAUnicodeMarkKeepsTheCodePageBytesItWasStoredWith)
{
    REELPACK_NEED_ARCHIVE_TOOL(ArchiveKind::Zip);
    // "CAFE.TXT" with an e acute in code page 437, as a DOS-era ZIP stores it: no UTF-8 flag.
    const std::string name = "CAF\x82.TXT";
    // The host file gets the raw byte 0x82 in its name. That byte has no lead byte before it, so
    // the name is not valid UTF-8.
    WriteSource(name, BytesOf("cafe"));
    const fs::path archive = PackSource(ArchiveKind::Zip, {name}, {});
    MountedDisk mounted = Mount(archive);
    ASSERT_EQ(mounted.status, DosOk);
    // The listing must return the one byte 0x82, not the two bytes that UTF-8 uses for the letter.
    EXPECT_EQ(Listing(*mounted.disk, {}), Names{name});
    EXPECT_EQ(ReadMember(*mounted.disk, {}, name), BytesOf("cafe"));
}

TEST_F(ArchiveDiskTest, MembersThatClimbOutOfTheArchiveOrStartAtTheRootAreNotOnTheDisk)
{
    REELPACK_NEED_ARCHIVE_TOOL(ArchiveKind::Tar);
    // Each file holds its own name as its contents.
    for (const char* name : {"SAFE.TXT", "UP.TXT", "ABS.TXT", "MID.TXT", "DOT.TXT"}) WriteSource(name, BytesOf(name));
    // bsdtar writes the paths as they are given only under -P; -s gives each its path.
    const fs::path archive = PackSource(ArchiveKind::Tar, {"SAFE.TXT", "UP.TXT", "ABS.TXT", "MID.TXT", "DOT.TXT"},
                                        {"-P", "-s", "|^UP.TXT$|../UP.TXT|", "-s", "|^ABS.TXT$|/tmp/ABS.TXT|", "-s",
                                         "|^MID.TXT$|IN/../../MID.TXT|", "-s", "|^DOT.TXT$|./IN/./DOT.TXT|"});
    std::string output;
    // Makes sure that the tool really stored the climbing and the absolute path; otherwise the
    // listing below would say nothing about how the disk treats them.
    ASSERT_EQ(RunShell("bsdtar -tf '" + archive.string() + "'", output), 0);
    ASSERT_NE(output.find("../UP.TXT"), std::string::npos) << output;
    ASSERT_NE(output.find("/tmp/ABS.TXT"), std::string::npos) << output;

    MountedDisk mounted = Mount(archive);
    ASSERT_EQ(mounted.status, DosOk);
    // IN/../../MID.TXT goes down one level and up two, which ends above the root, so it is left
    // out like ../UP.TXT. The absolute path is dropped as well, not moved under a TMP directory.
    // In ./IN/./DOT.TXT the single dots just fall away.
    EXPECT_EQ(Listing(*mounted.disk, {}), (Names{"SAFE.TXT", "IN"}));
    EXPECT_EQ(Listing(*mounted.disk, {"IN"}), (Names{".", "..", "DOT.TXT"}));
}

TEST_F(ArchiveDiskTest, ACdImageIsReadByItsPrimaryDirectoryWithoutVersionEnds)
{
    REELPACK_NEED_ARCHIVE_TOOL(ArchiveKind::Iso);
    WriteSource("A.TXT", BytesOf("a"));
    WriteSource("longfilename.txt", BytesOf("long"));
    WriteSource("Sub/mixed.dat", BytesOf("mixed"));
    // With Joliet and Rock Ridge names beside the primary ones, which DOS never read.
    const fs::path archive = PackSource(ArchiveKind::Iso, {}, {"-J", "-R"});

    MountedDisk mounted = Mount(archive);
    ASSERT_EQ(mounted.status, DosOk);
    // LONGFILE.TXT is the short name from the primary directory, and no name carries the ";1" that
    // ISO 9660 appends. Names taken from Joliet or Rock Ridge would be the long, mixed-case ones.
    EXPECT_EQ(Sorted(Listing(*mounted.disk, {})), (Names{"A.TXT", "LONGFILE.TXT", "SUB"}));
    EXPECT_EQ(ReadMember(*mounted.disk, {"SUB"}, "MIXED.DAT"), BytesOf("mixed"));
}

// In a solid archive the members share one compressed stream, so reaching a late member means
// unpacking those before it.
TEST_F(ArchiveDiskTest, ASolidArchiveIsReadMemberByMemberInAnyOrderAndAnyMemberAgain)
{
    REELPACK_NEED_ARCHIVE_TOOL(ArchiveKind::SevenZip);
    Names members;
    for (int i = 0; i < 12; ++i) {
        members.push_back("F" + std::to_string(i) + ".DAT");
        // Size and seed both differ from member to member, F0.DAT having 30000 bytes and F11.DAT
        // 41000, so bytes taken from a neighbour cannot pass.
        WriteSource(members.back(), Pattern(30000 + static_cast<std::size_t>(i) * 1000, static_cast<std::uint8_t>(i)));
    }
    const fs::path archive = PackSource(ArchiveKind::SevenZip, members, {"-ms=on"});
    MountedDisk mounted = Mount(archive);
    ASSERT_EQ(mounted.status, DosOk);
    // Last to first: each member lies before the one just read, so carrying on forward from there
    // would never find it.
    for (auto name = members.rbegin(); name != members.rend(); ++name)
        EXPECT_EQ(ReadMember(*mounted.disk, {}, *name), ReadFileBytes(tree.Path("src/" + *name))) << *name;

    // Seeks backwards and forwards within one member read what stands there.
    const Bytes whole = ReadFileBytes(tree.Path("src/F5.DAT"));
    // F5.DAT is 30000 + 5 * 1000 = 35000 bytes long.
    const std::unique_ptr<DiskFile> file = OpenFile(*mounted.disk, {}, "F5.DAT");
    ASSERT_TRUE(file);
    for (const std::uint32_t at : {20000u, 100u, 30000u, 0u, 34999u}) {
        std::array<std::uint8_t, 16> piece{};
        std::size_t done = 0;
        ASSERT_EQ(file->Seek(at), DosOk);
        ASSERT_EQ(file->Read(piece, done), DosOk);
        // The last offset, 34999, leaves a single byte, so that read must report 1 and not 16.
        const std::size_t expected = std::min<std::size_t>(piece.size(), whole.size() - at);
        ASSERT_EQ(done, expected) << at;
        EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(done), whole.begin() + at))
            << at;
    }
    EXPECT_EQ(file->Close(CloseAction::Commit), DosOk);
}

TEST_F(ArchiveDiskTest, AMemberThatInflatesToHundredsOfMegabytesIsReadWithBoundedMemory)
{
    REELPACK_NEED_ARCHIVE_TOOL(ArchiveKind::Zip);
    // 402653184 bytes, six times the growth in memory allowed at the end.
    constexpr std::uint64_t size = 384ull << 20;
    const fs::path big = tree.Write("src/BIG.DAT", "");
    fs::resize_file(big, size);  // zeros, without the disk space
    const fs::path archive = PackSource(ArchiveKind::Zip, {"BIG.DAT"});
    // The archive must be under one hundredth of the size, which shows that the zeros were really
    // compressed and have to be inflated while reading.
    ASSERT_LT(fs::file_size(archive), size / 100);

    // ru_maxrss is the highest memory use the process has reached so far, in kilobytes on Linux,
    // and it never falls. The difference between the two calls is how far this test raised that
    // peak.
    rusage before{};
    ASSERT_EQ(::getrusage(RUSAGE_SELF, &before), 0);
    MountedDisk mounted = Mount(archive);
    ASSERT_EQ(mounted.status, DosOk);
    const std::unique_ptr<DiskFile> file = OpenFile(*mounted.disk, {}, "BIG.DAT");
    ASSERT_TRUE(file);
    // Starts as 0xFF, so that a first read which reports bytes it never stored shows up as not
    // zero.
    std::vector<std::uint8_t> piece(32768, 0xFF);
    std::uint64_t total = 0;
    bool allZero = true;
    for (;;) {
        std::size_t done = 0;
        ASSERT_EQ(file->Read(piece, done), DosOk) << total;
        if (done == 0) break;
        allZero = allZero && std::all_of(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(done),
                                         [](std::uint8_t b) { return b == 0; });
        total += done;
        // Halfway, a seek back reads the start anew.
        if (total == size / 2) {
            ASSERT_EQ(file->Seek(0), DosOk);
        }
    }
    // Half the member before the seek and all of it afterwards. Had the seek been missed, the
    // total would be just the size.
    EXPECT_EQ(total, size + size / 2);
    EXPECT_TRUE(allZero);
    EXPECT_EQ(file->Close(CloseAction::Commit), DosOk);
    rusage after{};
    ASSERT_EQ(::getrusage(RUSAGE_SELF, &after), 0);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64L * 1024) << "kilobytes more at the peak";
}

// A gzipped tar file is one stream that can only be unpacked forwards, so the position one member
// leaves behind matters to the next.
TEST_F(ArchiveDiskTest, MembersOpenedInTheArchiveOrderReadRightWhetherReadWholeInPartOrBothAtOnce)
{
    REELPACK_NEED_ARCHIVE_TOOL(ArchiveKind::TarGzip);
    Names members;
    for (int i = 0; i < 6; ++i) {
        members.push_back("M" + std::to_string(i) + ".DAT");
        WriteSource(members.back(), Pattern(50000, static_cast<std::uint8_t>(40 + i)));
    }
    const fs::path archive = PackSource(ArchiveKind::TarGzip, members);
    MountedDisk mounted = Mount(archive);
    ASSERT_EQ(mounted.status, DosOk);
    // Each member closed after a part of it, and the next one opened: the next starts where the
    // last left the archive, and must not start inside the last one's bytes.
    for (std::size_t i = 0; i < members.size(); i += 2) {
        const std::unique_ptr<DiskFile> file = OpenFile(*mounted.disk, {}, members[i]);
        ASSERT_TRUE(file);
        std::array<std::uint8_t, 1000> piece{};
        std::size_t done = 0;
        ASSERT_EQ(file->Read(piece, done), DosOk);
        EXPECT_TRUE(std::equal(piece.begin(), piece.end(), ReadFileBytes(tree.Path("src/" + members[i])).begin()));
        EXPECT_EQ(file->Close(CloseAction::Commit), DosOk);
    }
    // Two open at once, one behind the other, then every member again in order.
    const std::unique_ptr<DiskFile> later = OpenFile(*mounted.disk, {}, "M4.DAT");
    // M1 stands before M4 in the archive. Reading it whole while M4 is open must not disturb M4,
    // which is then read from its own start.
    EXPECT_EQ(ReadMember(*mounted.disk, {}, "M1.DAT"), ReadFileBytes(tree.Path("src/M1.DAT")));
    Bytes bytes;
    ASSERT_TRUE(later);
    EXPECT_EQ(ReadWhole(*later, bytes), DosOk);
    EXPECT_EQ(bytes, ReadFileBytes(tree.Path("src/M4.DAT")));
    EXPECT_EQ(later->Close(CloseAction::Commit), DosOk);
    for (const std::string& name : members)
        EXPECT_EQ(ReadMember(*mounted.disk, {}, name), ReadFileBytes(tree.Path("src/" + name))) << name;
}

// Bytes no compressor can shrink, so that a cut or a damaged byte lands in a member's data.
Bytes Noise(std::size_t size)
{
    // A linear congruential generator with a fixed start gives the same bytes in every run. The
    // unsigned 32-bit product simply wraps, and the top byte is taken because the low bits of such
    // a generator repeat after short periods.
    Bytes bytes(size);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

struct FaultCase {
    std::string name;
    // The tool that packs "src/DATA.BIN", with its options, and what then befalls the archive's
    // bytes; none for a file that holds `bytes` as they are, or is missing when there are none.
    std::optional<ArchiveKind> packedBy;
    std::vector<std::string> options;
    std::function<void(Bytes&)> damage;
    // Looked at only when packedBy is unset. Unset means that no file is made at all, while a
    // value without bytes makes a file of length zero.
    std::optional<Bytes> bytes;
    // With any other status the test ends after checking the unready drive, and `read` is not
    // looked at.
    DosStatus mount = DosOk;
    DosStatus read = DosOk;  // reading DATA.BIN, when the mount succeeds
};

// In a ZIP file this also removes the central directory, which stands at the end; the mount is
// still expected to succeed and only the read to fail.
void CutInHalf(Bytes& bytes) { bytes.resize(bytes.size() / 2); }

std::vector<FaultCase> FaultCases()
{
    // The first 1024 bytes, two tar blocks of 512, stay zero and the other 18976 do not, so the
    // file is more than an empty tar file.
    Bytes wiped(20000, 0);
    std::fill(wiped.begin() + 1024, wiped.end(), std::uint8_t{0xF6});
    return {
        {"Missing", {}, {}, {}, {}, DosErrorDriveNotReady},
        {"NoArchive", {}, {}, {}, Noise(5000), DosErrorDriveNotReady},
        {"NoBytes", {}, {}, {}, Bytes{}, DosErrorDriveNotReady},
        // libarchive reads a block of zeros as the end of an empty tar file; a FAT image whose boot
        // sector was wiped starts with one, and must stay a drive not ready.
        {"StartsWithZeros", {}, {}, {}, wiped, DosErrorDriveNotReady},
        {"CutZip", ArchiveKind::Zip, {}, CutInHalf, {}, DosOk, DosErrorReadFault},
        {"CutTarGzip", ArchiveKind::TarGzip, {}, CutInHalf, {}, DosOk, DosErrorReadFault},
        {"DamagedZip",
         ArchiveKind::Zip,
         {},
         [](Bytes& bytes) {
             // XOR with a value other than zero changes each of the 64 bytes while the file keeps
             // its length, so the fault can only be noticed in the data itself.
             for (std::size_t i = 0; i < 64; ++i) bytes[bytes.size() / 2 + i] ^= 0x5A;
         },
         {},
         DosOk,
         DosErrorReadFault},
        {"PasswordZip", ArchiveKind::Zip, {"-P", "secret"}, {}, {}, DosOk, DosErrorReadFault},
        {"Password7z", ArchiveKind::SevenZip, {"-psecret"}, {}, {}, DosOk, DosErrorReadFault},
    };
}

class ArchiveFaults : public ArchiveDiskTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ArchiveFaults, AnArchiveNoneCanReadIsADriveNotReadyAndAMemberNotReadWholeAReadFault)
{
    const FaultCase& fault = GetParam();
    if (fault.packedBy) {
        REELPACK_NEED_ARCHIVE_TOOL(*fault.packedBy);
    }
    const Bytes data = Noise(200000);
    WriteSource("DATA.BIN", data);
    // For the case with neither a tool nor bytes nothing is ever written under this path, and the
    // mount meets a missing file.
    fs::path archive = tree.Path("archive");
    if (fault.packedBy) {
        archive = PackSource(*fault.packedBy, {"DATA.BIN"}, fault.options);
        if (fault.damage) {
            Bytes bytes = ReadFileBytes(archive);
            fault.damage(bytes);
            WriteFileBytes(archive, bytes);
        }
    } else if (fault.bytes) {
        WriteFileBytes(archive, *fault.bytes);
    }
    MountedDisk mounted = Mount(archive);
    ASSERT_EQ(mounted.status, fault.mount);
    // A failed mount still yields a disk, one that answers every request below as not ready.
    ASSERT_TRUE(mounted.disk);
    // The quick check of a file and the mount must agree on what is an archive.
    EXPECT_EQ(LooksLikeArchive(archive.string()), fault.mount == DosOk);
    if (fault.mount != DosOk) {
        EXPECT_EQ(mounted.disk->Probe(), DosErrorDriveNotReady);
        EXPECT_EQ(Listing(*mounted.disk, {}), Names{});
        std::unique_ptr<DiskFile> file;
        EXPECT_EQ(mounted.disk->Open({}, FcbOf("DATA.BIN"), FileAccess::Read, file), DosErrorDriveNotReady);
        return;
    }
    // The cut, damaged and password-protected archives get this far: their directory can be read
    // and the member opened, and the fault appears only when its data is read.
    const std::unique_ptr<DiskFile> file = OpenFile(*mounted.disk, {}, "DATA.BIN");
    ASSERT_TRUE(file);
    Bytes read;
    EXPECT_EQ(ReadWhole(*file, read), fault.read);
    // Bytes from before the fault may have arrived, but never the whole member.
    EXPECT_LT(read.size(), data.size());
    // Read again, the member meets the same fault: it is read anew, not taken from what came before.
    ASSERT_EQ(file->Seek(0), DosOk);
    EXPECT_EQ(ReadWhole(*file, read), fault.read);
    EXPECT_EQ(file->Close(CloseAction::Commit), DosOk);
}

// GoogleTest builds test names from these, so each case's name must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Faults, ArchiveFaults, ::testing::ValuesIn(FaultCases()),
                         [](const auto& fault) { return fault.param.name; });

TEST_F(ArchiveDiskTest, AnArchiveWithoutMembersIsAnEmptyDisk)
{
    // A ZIP file's end record alone, as a tool that removed every member leaves it.
    Bytes zip = BytesOf("PK\x05\x06");
    // The end record is 22 bytes long: the four of its signature and 18 zeros, which give no
    // members, no directory and no comment.
    zip.resize(22, 0);
    MountedDisk mounted = Mount(tree.Write("empty.zip", zip));
    ASSERT_EQ(mounted.status, DosOk);
    EXPECT_EQ(mounted.disk->Probe(), DosOk);
    EXPECT_EQ(Listing(*mounted.disk, {}), Names{});
    EXPECT_TRUE(LooksLikeArchive(tree.Path("empty.zip").string()));
}

// Runs the test once for each kind in EveryKind; a kind left out of that list is not tested.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryArchiveKind, ::testing::ValuesIn(EveryKind()),
                         [](const auto& kind) { return KindName(kind.param); });

}  // namespace
}  // namespace reelpack::testing::archives
