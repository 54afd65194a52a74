// The Windows directory disk on Windows terms: attributes, sharing, device and code page 437
// names, 100 ns file times, files written whole, and versions of a file told apart.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/Disk.h"
#include "dos/DosTestSupport.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// The tests prepare host directories, attach them as drives, and compare what the DOS calls report
// with what the host sees.
class WindowsDisk : public DosTest {
protected:
    std::uint8_t AttributeOf(const std::string& name)
    {
        FindBuffer buffer;
        EXPECT_EQ(DosFindFirst(dos, PathString(name), buffer), DosOk) << name;
        return buffer.Attribute();
    }

    static void AddAttributes(const fs::path& path, DWORD attributes)
    {
        // SetFileAttributesW replaces the whole set, so the bits already there are read and put
        // back with the new ones.
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), GetFileAttributesW(path.c_str()) | attributes));
    }

    static std::int64_t TimeOf(const fs::path& path) { return ModificationTime(path); }

    static std::vector<std::wstring> HostNames(const fs::path& directory)
    {
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().wstring());
        // A directory iterator promises no order, and the names are compared as a list. Unlike a
        // DOS search, it also shows names outside 8.3, such as a temporary file left behind.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(WindowsDisk, ReadOnlyHiddenAndSystemAreTheEntrysOwnAttributes)
{
    const fs::path readOnly = tree.Write("c/LOCKED.CHT", "kept");
    const fs::path hidden = tree.Write("c/HIDDEN.CHT", "hidden");
    const fs::path system = tree.Write("c/SYSTEM.CHT", "system");
    tree.Write("c/PLAIN.CHT", "plain");
    MakeReadOnly(readOnly);
    AddAttributes(hidden, FILE_ATTRIBUTE_HIDDEN);
    AddAttributes(system, FILE_ATTRIBUTE_SYSTEM);
    AttachC();

    // 07h keeps the read-only, hidden and system bits, 1, 2 and 4, and drops the archive bit, 20h,
    // which Windows sets on files it creates.
    EXPECT_EQ(AttributeOf("LOCKED.CHT") & 0x07, DosAttributeReadOnly);
    EXPECT_EQ(AttributeOf("HIDDEN.CHT") & 0x07, 0x02);
    EXPECT_EQ(AttributeOf("SYSTEM.CHT") & 0x07, 0x04);
    EXPECT_EQ(AttributeOf("PLAIN.CHT") & 0x07, 0);
    // The search with mask 16h sees hidden and system files too.
    EXPECT_EQ(FindAll("*.CHT"), (std::vector<std::string>{"HIDDEN.CHT", "LOCKED.CHT", "PLAIN.CHT", "SYSTEM.CHT"}));

    // A read-only file is read, but not opened for writing, replaced or deleted.
    std::string contents;
    EXPECT_EQ(ReadFile("LOCKED.CHT", contents), DosOk);
    EXPECT_EQ(contents, "kept");
    std::uint16_t handle = 0;
    EXPECT_EQ(DosOpen(dos, PathString("LOCKED.CHT"), DosOpenReadWrite, handle), DosErrorAccessDenied);
    EXPECT_EQ(DosCreate(dos, PathString("LOCKED.CHT"), handle), DosErrorAccessDenied);
    EXPECT_EQ(DosDelete(dos, PathString("LOCKED.CHT")), DosErrorAccessDenied);
    EXPECT_EQ(ReadFileBytes(readOnly), BytesOf("kept"));

    // A replaced hidden file stays hidden.
    EXPECT_EQ(WriteFile("HIDDEN.CHT", "new"), DosOk);
    EXPECT_EQ(ReadFileBytes(hidden), BytesOf("new"));
    EXPECT_NE(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(WindowsDisk, AFileAnotherProgramHoldsIsRefusedAccess)
{
    const fs::path held = tree.Write("c/HELD.CHT", "held");
    AttachC();
    // Opened without sharing, as a program that keeps a file to itself opens it.
    const HANDLE other = CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // ASSERT, because without this hold the refusals below would prove nothing. A share mode of 0
    // makes later opens of the file fail, for reading and deletion too, until the handle is
    // closed.
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    std::uint16_t handle = 0;
    EXPECT_EQ(DosOpen(dos, PathString("HELD.CHT"), DosOpenRead, handle), DosErrorAccessDenied);
    EXPECT_EQ(DosOpen(dos, PathString("HELD.CHT"), DosOpenReadWrite, handle), DosErrorAccessDenied);
    EXPECT_EQ(DosCreate(dos, PathString("HELD.CHT"), handle), DosErrorAccessDenied);
    EXPECT_EQ(DosDelete(dos, PathString("HELD.CHT")), DosErrorAccessDenied);
    // The handle has to go before the file is read back, or the test's own read would be refused
    // as well.
    CloseHandle(other);
    EXPECT_EQ(ReadFileBytes(held), BytesOf("held"));
    EXPECT_EQ(OpenHandleCount(*dos.state), 0u);
}

TEST_F(WindowsDisk, DeviceNamesAreOrdinaryFiles)
{
    AttachC();
    // Win32 can take such names, with or without an extension, for devices: a write to NUL.TXT
    // could succeed and store nothing. Each file therefore holds its own name, so the read shows
    // that the bytes landed in a file and in the right one.
    const std::vector<std::string> names = {"CON", "NUL.TXT", "AUX.CHT", "PRN", "COM1.PIC", "LPT9"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(WriteFile(name, "file " + name), DosOk);
        std::string contents;
        EXPECT_EQ(ReadFile(name, contents), DosOk);
        EXPECT_EQ(contents, "file " + name);
    }
    EXPECT_EQ(FindAll("*.*"), (std::vector<std::string>{"AUX.CHT", "COM1.PIC", "CON", "LPT9", "NUL.TXT", "PRN"}));
    for (const std::string& name : names) EXPECT_EQ(DosDelete(dos, PathString(name)), DosOk) << name;
    // Seen from the host, the directory must be empty, which also rules out leftover temporary
    // files.
    EXPECT_TRUE(fs::is_empty(tree.Path("c")));
}

TEST_F(WindowsDisk, NameBytesFrom80hOnAreCodePage437)
{
    // 90h is É and 82h is é in code page 437; the euro sign has no byte there, so its name is
    // none that DOS can see, like a name longer than 8.3. The host names are given in UTF-16.
    const fs::path directory = tree.Dir("c");
    WriteFileBytes(directory / L"CAF\u00C9.CHT", BytesOf("accented"));
    WriteFileBytes(directory / L"\u20AC.TXT", BytesOf("euro"));
    tree.Write("c/A long name.txt", "long");
    AttachC();
    EXPECT_EQ(FindAll("*.*"), (std::vector<std::string>{"CAF\x90.CHT"}));
    std::string contents;
    EXPECT_EQ(ReadFile("CAF\x90.CHT", contents), DosOk);
    EXPECT_EQ(contents, "accented");
    // The lower-case letters find the file as DOS names do; byte 90h is the same in both
    // spellings.
    EXPECT_EQ(ReadFile("caf\x90.cht", contents), DosOk);

    // The hex escape ends at V, which is no hex digit, so it stands for the one byte 82h. On the
    // host the file has to be found with U+00E9 in its place.
    EXPECT_EQ(WriteFile("NA\x82VE.SHW", "new"), DosOk);
    EXPECT_EQ(ReadFileBytes(directory / L"NA\u00E9VE.SHW"), BytesOf("new"));

    // The 8.3 alias that a volume may keep for a long name is no name of it.
    wchar_t alias[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(tree.Path("c/A long name.txt").c_str(), alias, MAX_PATH);
    const std::string shortName = fs::path(std::wstring(alias, length)).filename().string();
    // The call gives 0 on failure and the long name itself where the volume keeps no alias; then
    // there is nothing to check.
    if (length > 0 && shortName != "A long name.txt") {
        SCOPED_TRACE(shortName);
        EXPECT_EQ(ReadFile(shortName, contents), DosErrorFileNotFound);
    }
}

TEST_F(WindowsDisk, FileTimesAreKeptTo100Nanoseconds)
{
    const fs::path source = tree.Write("c/SOURCE.CHT", "timed");
    // The value ends in 700 ns, a whole number of 100 ns steps, which would be lost if the time
    // passed through DOS's two-second words.
    SetModificationTime(source, 1'234'567'890'123'456'700);
    AttachC();
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    ASSERT_EQ(DosOpen(dos, PathString("SOURCE.CHT"), DosOpenRead, from), DosOk);
    ASSERT_EQ(DosCreate(dos, PathString("TARGET.CHT"), to), DosOk);
    std::uint8_t bytes[5] = {'t', 'i', 'm', 'e', 'd'};
    TransferBlock block{to, 5, bytes, 0};
    ASSERT_EQ(DosWrite(dos, block), DosOk);
    EXPECT_EQ(DosCopyFileTime(dos, from, to), DosOk);
    // Written after the time was copied: DOS sets the kept time again at close.
    ASSERT_EQ(DosWrite(dos, block), DosOk);
    EXPECT_EQ(DosClose(dos, to), DosOk);
    EXPECT_EQ(DosClose(dos, from), DosOk);
    EXPECT_EQ(TimeOf(tree.Path("c/TARGET.CHT")), 1'234'567'890'123'456'700);
    // The second write goes on at byte 5, where the first ended, so the five bytes appear twice.
    EXPECT_EQ(ReadFileBytes(tree.Path("c/TARGET.CHT")), BytesOf("timedtimed"));
}

TEST_F(WindowsDisk, AFileIsWrittenUnderATemporaryNameAndCommittedWholeAtClose)
{
    const fs::path target = tree.Write("c/SHOW.SHW", "old show");
    AttachC();
    struct Case {
        const char* why;
        bool failWrite;
        std::string left;
    };
    // Both cases write the same bytes and differ in the failure flag, so the flag alone decides
    // which text the name holds after the close.
    const Case cases[] = {{"a clean close commits", false, "new show"}, {"a failed write abandons", true, "old show"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Puts the old text back, since the first case leaves the new one behind.
        WriteFileBytes(target, BytesOf("old show"));
        std::uint16_t handle = 0;
        ASSERT_EQ(DosCreate(dos, PathString("SHOW.SHW"), handle), DosOk);
        std::string text = "new show";
        TransferBlock block{handle, static_cast<std::uint16_t>(text.size()),
                            reinterpret_cast<std::uint8_t*>(text.data()), 0};
        ASSERT_EQ(DosWrite(dos, block), DosOk);
        // Until the close the name holds the old file, and the new one a name no search sees.
        EXPECT_EQ(ReadFileBytes(target), BytesOf("old show"));
        EXPECT_FALSE(FileBeingWritten(tree.Path("c")).empty());
        EXPECT_EQ(FindAll("*.*"), (std::vector<std::string>{"SHOW.SHW"}));
        // The failure is set by hand, after a write that did succeed. The table begins at the
        // first file handle, so the handle number is lowered by that much to find its slot.
        if (c.failWrite) dos.state->handles[handle - firstFileHandle]->writeFailed = true;
        // An abandoned file does not make the close fail: DosOk comes back while the old show
        // stays.
        EXPECT_EQ(DosClose(dos, handle), DosOk);
        EXPECT_EQ(ReadFileBytes(target), BytesOf(c.left));
        EXPECT_TRUE(FileBeingWritten(tree.Path("c")).empty());
    }
    EXPECT_EQ(DosFlushDisks(dos), DosOk);
    EXPECT_EQ(HostNames(tree.Path("c")), (std::vector<std::wstring>{L"SHOW.SHW"}));
}

TEST_F(WindowsDisk, AnUpdateStartsFromTheWholeFileAndKeepsItUntilTheClose)
{
    std::string original(10000, 'a');
    const fs::path show = tree.Write("c/Q1.SHW", original);
    AttachC();
    std::uint16_t handle = 0;
    ASSERT_EQ(DosOpen(dos, PathString("q1.shw"), DosOpenReadWrite, handle), DosOk);
    // The three bytes written at 100 leave the position at 103 and change nothing else: the other
    // 9997 bytes have to come along into the new file.
    ASSERT_EQ(DosSeek(dos, handle, 100), DosOk);
    std::uint8_t bytes[3] = {'x', 'y', 'z'};
    TransferBlock block{handle, 3, bytes, 0};
    ASSERT_EQ(DosWrite(dos, block), DosOk);
    std::uint32_t position = 0;
    EXPECT_EQ(DosTell(dos, handle, position), DosOk);
    EXPECT_EQ(position, 103u);
    EXPECT_EQ(ReadFileBytes(show), BytesOf(original));
    EXPECT_EQ(DosClose(dos, handle), DosOk);
    original.replace(100, 3, "xyz");
    EXPECT_EQ(ReadFileBytes(show), BytesOf(original));
    EXPECT_TRUE(FileBeingWritten(tree.Path("c")).empty());
}

// Another program's save, as editors save (a new file renamed over the old one).
void SaveAnew(const fs::path& path, std::string_view contents)
{
    const fs::path saving = path.parent_path() / "saving.tmp";
    WriteFileBytes(saving, BytesOf(contents));
    fs::rename(saving, path);
}

// Another program's save that writes the file where it stands.
void SaveInPlace(const fs::path& path, std::string_view contents)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// A handle tells which version of a file it opened, and reads the file as it stood then: another
// program's save, where the file stands or anew under its name, is another version, even with the
// same size and time, and what it appends is not read.
TEST_F(WindowsDisk, AHandleReadsTheVersionItOpenedAndTellsItFromOthers)
{
    const fs::path chart = tree.Write("c/MAP.CHT", "first");
    constexpr std::int64_t savedAt = 1'000'000'000'000'000'000;
    SetModificationTime(chart, savedAt);
    AttachC();
    std::uint16_t first = 0;
    std::uint16_t again = 0;
    ASSERT_EQ(DosOpen(dos, PathString("MAP.CHT"), DosOpenRead, first), DosOk);
    ASSERT_EQ(DosOpen(dos, PathString("MAP.CHT"), DosOpenReadWrite, again), DosOk);
    const std::optional<FileStamp> stamp = DosFileStamp(dos, first);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, 5u);
    EXPECT_EQ(stamp->time.seconds, savedAt / 1'000'000'000);
    EXPECT_EQ(DosFileStamp(dos, again), stamp) << "two opens of one version";

    std::ofstream(chart, std::ios::binary | std::ios::app) << "+second";
    EXPECT_EQ(ReadWhole(first), "first") << "what was appended after the open";
    EXPECT_EQ(DosClose(dos, first), DosOk);
    EXPECT_EQ(DosClose(dos, again), DosOk);
    ASSERT_EQ(DosOpen(dos, PathString("MAP.CHT"), DosOpenRead, first), DosOk);
    EXPECT_EQ(ReadWhole(first), "first+second") << "a new open reads the file as it is now";
    EXPECT_NE(DosFileStamp(dos, first), stamp);
    EXPECT_EQ(DosClose(dos, first), DosOk);

    // The file written back as it was is the version it was; another file with the same bytes
    // and time under the name is another.
    SaveInPlace(chart, "first");
    SetModificationTime(chart, savedAt);
    ASSERT_EQ(DosOpen(dos, PathString("MAP.CHT"), DosOpenRead, first), DosOk);
    EXPECT_EQ(DosFileStamp(dos, first), stamp) << "the file written back as it was";
    EXPECT_EQ(DosClose(dos, first), DosOk);
    SaveAnew(chart, "first");
    SetModificationTime(chart, savedAt);
    ASSERT_EQ(DosOpen(dos, PathString("MAP.CHT"), DosOpenRead, first), DosOk);
    EXPECT_NE(DosFileStamp(dos, first), stamp) << "another file under the name";
    EXPECT_EQ(DosClose(dos, first), DosOk);

    std::uint16_t created = 0;
    ASSERT_EQ(DosCreate(dos, PathString("NEW.CHT"), created), DosOk);
    EXPECT_FALSE(DosFileStamp(dos, created).has_value()) << "a file the handle makes";
    EXPECT_EQ(DosClose(dos, created), DosOk);
}

TEST_F(WindowsDisk, AFileLargerThanDosCanHoldIsAReadFaultPastDossLargestSize)
{
    const fs::path huge = tree.Write("c/HUGE.DAT", "");
    std::error_code error;
    fs::resize_file(huge, 0x1'0000'0010ULL, error);
    if (error) GTEST_SKIP() << "the host cannot make a file of 4 GiB: " << error.message();
    AttachC();
    std::uint16_t handle = 0;
    ASSERT_EQ(DosOpen(dos, PathString("HUGE.DAT"), DosOpenRead, handle), DosOk);
    ASSERT_EQ(DosSeek(dos, handle, 0xFFFF'FFF0u), DosOk);
    std::uint8_t bytes[100] = {};
    TransferBlock block{handle, sizeof bytes, bytes, 0};
    EXPECT_EQ(DosRead(dos, block), DosErrorShortTransfer);
    EXPECT_EQ(block.done, 15) << "the bytes DOS can reach are read";
    EXPECT_EQ(DosRead(dos, block), DosErrorReadFault);
    EXPECT_EQ(DosClose(dos, handle), DosOk);
    fs::remove(huge);
}

// A file opened for writing is written back only onto the version that was opened. Where another
// program saved it since, its first write or its commit is refused with a read fault, and the
// other program's save stays as it saved it. (A save anew over the file while the handle still
// holds it, before the first write, is refused by wine, as by Windows without POSIX renames.)
TEST_F(WindowsDisk, AnUpdateNeverGoesOverAnotherProgramsSave)
{
    const fs::path show = tree.Dir("c") / "Q1.SHW";
    AttachC();
    struct Case {
        const char* why;
        bool saveBeforeTheFirstWrite;
        void (*save)(const fs::path&, std::string_view);
        DosStatus write;
        DosStatus close;
    };
    const Case cases[] = {
        {"saved anew after the first write", false, SaveAnew, DosOk, DosErrorReadFault},
        {"saved in place before the first write", true, SaveInPlace, DosErrorReadFault, DosOk},
        {"saved in place after the first write", false, SaveInPlace, DosOk, DosErrorReadFault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteFileBytes(show, BytesOf(std::string(10000, 'a')));
        std::uint16_t handle = 0;
        ASSERT_EQ(DosOpen(dos, PathString("Q1.SHW"), DosOpenReadWrite, handle), DosOk);
        if (c.saveBeforeTheFirstWrite) c.save(show, "saved meanwhile");
        std::uint8_t bytes[3] = {'x', 'y', 'z'};
        TransferBlock block{handle, 3, bytes, 0};
        EXPECT_EQ(DosWrite(dos, block), c.write);
        if (!c.saveBeforeTheFirstWrite) c.save(show, "saved meanwhile");
        EXPECT_EQ(DosClose(dos, handle), c.close);
        EXPECT_EQ(ReadFileBytes(show), BytesOf("saved meanwhile"));
        EXPECT_TRUE(FileBeingWritten(tree.Path("c")).empty());
    }
}

// Who may use a file, as its access list says.
std::wstring AccessListOf(const fs::path& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return L"(unreadable)";
    }
    LPWSTR text = nullptr;
    std::wstring list = L"(unreadable)";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        list = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return list;
}

void SetAccessList(const fs::path& path, const wchar_t* list)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(list, SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL accessList = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &accessList, &defaulted));
    const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, accessList, nullptr);
    LocalFree(descriptor);
    ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
}

// A replaced file keeps who may use it, whether a copy replaces it or an update writes it back: its
// access list, kept apart from its directory's, is its replacement's.
TEST_F(WindowsDisk, AReplacedFileKeepsItsAccessList)
{
    const fs::path chart = tree.Dir("c") / "KEPT.CHT";
    AttachC();
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "an update" : "a copy");
        WriteFileBytes(chart, BytesOf("old"));
        SetAccessList(chart, L"D:P(A;;FA;;;WD)(A;;FR;;;BG)");
        const std::wstring before = AccessListOf(chart);
        ASSERT_EQ(before.rfind(L"D:P", 0), 0u) << "the host did not keep the staged list";
        std::uint16_t handle = 0;
        ASSERT_EQ(update ? DosOpen(dos, PathString("KEPT.CHT"), DosOpenReadWrite, handle)
                         : DosCreate(dos, PathString("KEPT.CHT"), handle),
                  DosOk);
        std::uint8_t bytes[3] = {'n', 'e', 'w'};
        TransferBlock block{handle, 3, bytes, 0};
        EXPECT_EQ(DosWrite(dos, block), DosOk);
        EXPECT_EQ(DosClose(dos, handle), DosOk);
        EXPECT_EQ(ReadFileBytes(chart), BytesOf("new"));
        EXPECT_EQ(AccessListOf(chart), before);
    }
}

TEST_F(WindowsDisk, DirectoriesAreNeitherOpenedNorReplacedNorDeleted)
{
    tree.Dir("c/SHOWS.SHW");
    AttachC();
    std::uint16_t handle = 0;
    // The name looks like a show, yet open, create and delete each refuse it, with access denied
    // and not with file not found.
    EXPECT_EQ(DosOpen(dos, PathString("SHOWS.SHW"), DosOpenRead, handle), DosErrorAccessDenied);
    EXPECT_EQ(DosCreate(dos, PathString("SHOWS.SHW"), handle), DosErrorAccessDenied);
    EXPECT_EQ(DosDelete(dos, PathString("SHOWS.SHW")), DosErrorAccessDenied);
    EXPECT_TRUE(fs::is_directory(tree.Path("c/SHOWS.SHW")));
    EXPECT_EQ(AttributeOf("SHOWS.SHW") & DosAttributeDirectory, DosAttributeDirectory);
}

TEST_F(WindowsDisk, ADriveWhoseRootIsGoneIsNotReady)
{
    const fs::path root = tree.Dir("floppy");
    // A: is attached while its directory exists, and the directory goes afterwards. The drive
    // letter stays known, so the calls report a drive that is not ready, not a missing file or
    // path.
    Attach({{'A', root}, {'C', tree.Dir("c")}}, tree.Path("c"));
    fs::remove(root);
    std::uint16_t handle = 0;
    EXPECT_EQ(DosOpen(dos, PathString("A:\\X.TXT"), DosOpenRead, handle), DosErrorDriveNotReady);
    EXPECT_EQ(DosCreate(dos, PathString("A:\\X.TXT"), handle), DosErrorDriveNotReady);
    EXPECT_EQ(DosChangeDirectory(dos, PathString("A:")), DosErrorDriveNotReady);
}

}  // namespace
}  // namespace reelpack::testing
