// Opening, creating, deleting, reading and writing files through DOS names.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "dos/DosState.h"
#include "dos/DosTestSupport.h"
#include "dos/posix/PosixDisk.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// Runs the file services from a DOS name down to the bytes on the host. The tests attach drive C:
// to the "c" folder of a temporary tree, call the services, and check both the status that comes
// back and what the host tree then holds. The tree and the DOS state belong to the fixture, so
// handles and files never carry over from one test to the next. Host files are mostly laid out
// before the drive is attached, and a file that was created is checked under its own name only
// after its handle is closed.
class FileServicesTest : public DosTest {};

TEST_F(FileServicesTest, NamesAreLookedUpAsDosLooksThemUp)
{
    // The fixtures need a host file system that tells case apart, since two pairs of names here
    // differ in nothing else.
    tree.Write("c/sales.cht", "sales");
    tree.Write("c/REPORT.CHT", "upper");
    tree.Write("c/report.cht", "lower");
    tree.Write("c/mIXED.cht", "second");
    // Written second but first in byte order: 'M' is 0x4D and 'm' is 0x6D, so "Mixed.cht" wins
    // over "mIXED.cht" whichever was made first.
    tree.Write("c/Mixed.cht", "first");
    tree.Write("c/salesfil.cht", "cut");
    tree.Write("c/longfilename.txt", "invisible");
    tree.Write("c/a.b.c", "invisible");
    tree.Write("c/sub/inner.txt", "inner");
    AttachC();

    struct Case {
        std::string name;
        DosStatus status;
        std::string contents;
    };
    // The statuses are DOS's own numbers: 0 success, 2 file not found, 3 path not found, 5 access
    // denied. A well-formed last name that matches nothing gives 2; a missing folder, a missing
    // drive, a wildcard or a malformed path gives 3. SALESFILEXYZ.CHTX keeps eight characters of
    // its base and three of its extension, which is SALESFIL.CHT. The name with a zero byte is
    // built with its length, 9 + 1 + 3 = 13, because a plain literal would end at the zero.
    const Case cases[] = {
        {"SALES.CHT", 0, "sales"},
        {"sales.cht", 0, "sales"},
        {"Sales.Cht", 0, "sales"},
        {"SALES   .CHT", 0, "sales"},  // the package's padded form
        {"SALES.CHT   ", 0, "sales"},
        {"SALES   ", 2, ""},
        {"SAL ES.CHT", 2, ""},  // a blank inside the base name stays part of it
        {" SALES.CHT", 2, ""},
        {"SALESFILEXYZ.CHTX", 0, "cut"},  // cut to SALESFIL.CHT before the look-up
        {"REPORT.CHT", 0, "upper"},       // the upper-case entry wins
        {"report.cht", 0, "upper"},
        {"MIXED.CHT", 0, "first"},  // else the first in byte order
        {"LONGFILE.TXT", 2, ""},    // a host name that is no 8.3 name is invisible
        {"LONGFILENAME.TXT", 2, ""},
        {"A.B", 2, ""},
        {"sub\\inner.txt", 0, "inner"},
        {"SUB/INNER.TXT", 0, "inner"},
        {"C:SUB\\INNER.TXT", 0, "inner"},
        {"c:\\sub\\inner.txt", 0, "inner"},
        {"SUB\\..\\SALES.CHT", 0, "sales"},
        {".\\SALES.CHT", 0, "sales"},
        {std::string("SALES.CHT\0XYZ", 13), 0, "sales"},  // DOS stops at the zero byte
        {"NOSUCH\\SALES.CHT", 3, ""},
        {"SALES.CHT\\X", 3, ""},
        {"..\\SALES.CHT", 3, ""},  // nothing above the root
        {"SUB\\\\INNER.TXT", 3, ""},
        {"SUB\\", 3, ""},
        {"Q:\\SALES.CHT", 3, ""},  // no drive Q
        {"1:SALES.CHT", 3, ""},
        {"S*.CHT", 3, ""},  // wildcards belong to searches
        {"SALES.?HT", 3, ""},
        {"SUB", 5, ""},  // a directory
        {".", 5, ""},
        {"NOSUCH.CHT", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case: ReadFile leaves the string alone when the open fails, so a refused
        // name must compare equal to the empty text in the table.
        std::string contents;
        EXPECT_EQ(ReadFile(c.name, contents), c.status);
        EXPECT_EQ(contents, c.contents);
        // A name that is refused, even one on a drive that does not exist, is an ordinary error
        // and must not leave a critical error pending.
        EXPECT_EQ(dos.pendingCriticalError, 0);
    }
}

TEST_F(FileServicesTest, DirectoriesAreRefusedInEveryMode)
{
    // The directory carries a name that would suit a file, so the refusal has to come from what
    // the entry is, not from how its name looks.
    tree.Dir("c/old.cht");
    AttachC();
    for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(mode);
        std::uint16_t handle = 0;
        EXPECT_EQ(DosOpen(dos, PathString("OLD.CHT"), mode, handle), DosErrorAccessDenied);
    }
    std::uint16_t handle = 0;
    EXPECT_EQ(DosCreate(dos, PathString("OLD.CHT"), handle), DosErrorAccessDenied);
    EXPECT_EQ(DosDelete(dos, PathString("OLD.CHT")), DosErrorAccessDenied);
    // The refused create and delete must have left the directory standing.
    EXPECT_TRUE(fs::is_directory(tree.Path("c/old.cht")));
}

TEST_F(FileServicesTest, CreateUsesAnExistingNameOfAnyCaseElseTheUpperCaseName)
{
    // Longer than the new contents on purpose: bytes left over from the old file would show after
    // "new" if the create did not replace it whole.
    tree.Write("c/notes.txt", "old contents that are longer");
    AttachC();
    ASSERT_EQ(WriteFile("NOTES.TXT", "new"), DosOk);
    ASSERT_EQ(WriteFile("fresh.txt", "made"), DosOk);
    EXPECT_EQ(ReadFileBytes(tree.Path("c/notes.txt")), BytesOf("new"));
    // An upper-case twin beside the old entry would mean that the create ignored the existing
    // name.
    EXPECT_FALSE(Exists(tree.Path("c/NOTES.TXT")));
    EXPECT_EQ(ReadFileBytes(tree.Path("c/FRESH.TXT")), BytesOf("made"));
    EXPECT_FALSE(Exists(tree.Path("c/fresh.txt")));

    std::uint16_t handle = 0;
    EXPECT_EQ(DosCreate(dos, PathString("NEW*.TXT"), handle), DosErrorPathNotFound);
    // A blank inside the base name is a path error for a create, while an open of such a name only
    // reports that the file is not found.
    EXPECT_EQ(DosCreate(dos, PathString("NO DOS.TXT"), handle), DosErrorPathNotFound);
    EXPECT_EQ(DosCreate(dos, PathString("NOSUCH\\X.TXT"), handle), DosErrorPathNotFound);
}

TEST_F(FileServicesTest, DeleteRemovesOneFileAndRefusesTheRest)
{
    tree.Write("c/gone.txt", "x");
    tree.Dir("c/sub");
    AttachC();
    EXPECT_EQ(DosDelete(dos, PathString("GONE.TXT")), DosOk);
    EXPECT_FALSE(Exists(tree.Path("c/gone.txt")));
    EXPECT_EQ(DosDelete(dos, PathString("GONE.TXT")), DosErrorFileNotFound);
    // A delete takes no wildcards. The path error tells this apart from a pattern that merely
    // matched nothing, which matters because no .txt file is left by now.
    EXPECT_EQ(DosDelete(dos, PathString("*.TXT")), DosErrorPathNotFound);
    EXPECT_EQ(DosDelete(dos, PathString("SUB")), DosErrorAccessDenied);
    EXPECT_EQ(DosDelete(dos, PathString("NOSUCH\\GONE.TXT")), DosErrorPathNotFound);
}

// The program enforces read-only files itself: as root the host would let it write them.
TEST_F(FileServicesTest, ReadOnlyFilesCannotBeChangedEvenByRoot)
{
    const fs::path file = tree.Write("c/locked.shw", "keep");
    MakeReadOnly(file);
    AttachC();
    // Taken after the file is made read-only, so any difference found later comes from the refused
    // calls.
    const TreeSnapshot before = SnapshotTree(tree.Root());
    std::uint16_t handle = 0;
    EXPECT_EQ(DosOpen(dos, PathString("LOCKED.SHW"), DosOpenReadWrite, handle), DosErrorAccessDenied);
    EXPECT_EQ(DosOpen(dos, PathString("LOCKED.SHW"), 1, handle), DosErrorAccessDenied);
    EXPECT_EQ(DosCreate(dos, PathString("LOCKED.SHW"), handle), DosErrorAccessDenied);
    EXPECT_EQ(DosDelete(dos, PathString("LOCKED.SHW")), DosErrorAccessDenied);
    EXPECT_EQ(SnapshotTree(tree.Root()), before) << DescribeDifferences(before, SnapshotTree(tree.Root()));
    std::string contents;
    EXPECT_EQ(ReadFile("LOCKED.SHW", contents), DosOk);
    EXPECT_EQ(contents, "keep");
}

TEST_F(FileServicesTest, HandlesBelowFiveAndUnopenedHandlesAreRefused)
{
    AttachC();
    std::uint8_t byte = 'x';
    // 0 to 4 are the handles DOS sets aside, 7 and 19 lie inside the table but were never opened,
    // 20 is the first number past its end, and 65535 is the largest a handle can hold.
    for (std::uint16_t handle : std::initializer_list<std::uint16_t>{0, 1, 2, 3, 4, 7, 19, 20, 65535}) {
        SCOPED_TRACE(handle);
        // The count starts at 99 so that the zero expected below proves the service cleared it,
        // even though it refused the handle.
        TransferBlock block{handle, 1, &byte, 99};
        EXPECT_EQ(DosRead(dos, block), DosErrorInvalidHandle);
        EXPECT_EQ(block.done, 0);
        block.done = 99;
        EXPECT_EQ(DosWrite(dos, block), DosErrorInvalidHandle);
        EXPECT_EQ(block.done, 0);
        EXPECT_EQ(DosClose(dos, handle), DosErrorInvalidHandle);
        EXPECT_EQ(DosSeek(dos, handle, 0), DosErrorInvalidHandle);
        // Unlike the transfer count, the position is left untouched on failure, so the odd
        // starting value must survive.
        std::uint32_t position = 1234;
        EXPECT_EQ(DosTell(dos, handle, position), DosErrorInvalidHandle);
        EXPECT_EQ(position, 1234u);
    }
    // The refused reads must not have stored anything in the caller's buffer.
    EXPECT_EQ(byte, 'x');
}

TEST_F(FileServicesTest, ReadsStopShortAtTheEndOfTheFile)
{
    // 1324 is 1024 + 300: one full block, then a short one.
    tree.Write("c/data.bin", std::string(1324, 'd'));
    AttachC();
    std::uint16_t handle = 0;
    ASSERT_EQ(DosOpen(dos, PathString("DATA.BIN"), DosOpenRead, handle), DosOk);
    EXPECT_GE(handle, 5);
    std::uint8_t buffer[1024];
    TransferBlock block{handle, 1024, buffer, 0};
    EXPECT_EQ(DosRead(dos, block), DosOk);
    EXPECT_EQ(block.done, 1024);
    // A short transfer is reported as an error status although 300 bytes did arrive, so a caller
    // must take the count before it acts on the status. ReadWhole does so by appending the chunk
    // before it tests for the end.
    EXPECT_EQ(DosRead(dos, block), DosErrorShortTransfer);
    EXPECT_EQ(block.done, 300);
    EXPECT_EQ(DosRead(dos, block), DosErrorShortTransfer);
    EXPECT_EQ(block.done, 0);
    // A handle opened for reading only does not write.
    block.count = 1;
    // The count is one, not zero, because a write of no bytes is a request to set the file's
    // length.
    EXPECT_EQ(DosWrite(dos, block), DosErrorAccessDenied);
    EXPECT_EQ(DosClose(dos, handle), DosOk);
    EXPECT_EQ(DosClose(dos, handle), DosErrorInvalidHandle);
}

TEST_F(FileServicesTest, SeekTellAndWritingInPlace)
{
    tree.Write("c/show.shw", "0123456789");
    AttachC();
    std::uint16_t handle = 0;
    ASSERT_EQ(DosOpen(dos, PathString("SHOW.SHW"), DosOpenReadWrite, handle), DosOk);
    // Writing "ab" at 4 gives "0123ab6789" and leaves the position at 6, which is where the write
    // of no bytes then cuts the file.
    ASSERT_EQ(DosSeek(dos, handle, 4), DosOk);
    std::uint8_t patch[] = {'a', 'b'};
    TransferBlock block{handle, 2, patch, 0};
    ASSERT_EQ(DosWrite(dos, block), DosOk);
    EXPECT_EQ(block.done, 2);
    std::uint32_t position = 0;
    ASSERT_EQ(DosTell(dos, handle, position), DosOk);
    EXPECT_EQ(position, 6u);
    // DOS's write of no bytes sets the length to the current position.
    block.count = 0;
    EXPECT_EQ(DosWrite(dos, block), DosOk);
    // ReadWhole starts from the current position, which is now the end of the file, so without
    // this seek it would return nothing.
    ASSERT_EQ(DosSeek(dos, handle, 0), DosOk);
    EXPECT_EQ(ReadWhole(handle), "0123ab");
    EXPECT_EQ(DosClose(dos, handle), DosOk);
    EXPECT_EQ(ReadFileBytes(tree.Path("c/show.shw")), BytesOf("0123ab"));

    std::uint16_t ignored = 0;
    EXPECT_EQ(DosOpen(dos, PathString("SHOW.SHW"), 3, ignored), 12);  // no such access code
}

TEST_F(FileServicesTest, HandlesRunOutAtDosTableSizeAndAreReusedLowestFirst)
{
    tree.Write("c/a.txt", "a");
    AttachC();
    std::vector<std::uint16_t> handles;
    // The table has 20 entries and the first five are taken, which leaves 15: handles 5 to 19.
    for (int i = 0; i < 15; ++i) {
        std::uint16_t handle = 0;
        ASSERT_EQ(DosOpen(dos, PathString("A.TXT"), DosOpenRead, handle), DosOk);
        handles.push_back(handle);
    }
    EXPECT_EQ(handles.front(), 5);
    EXPECT_EQ(handles.back(), 19);
    std::uint16_t handle = 0;
    EXPECT_EQ(DosOpen(dos, PathString("A.TXT"), DosOpenRead, handle), DosErrorTooManyOpenFiles);
    EXPECT_EQ(DosCreate(dos, PathString("B.TXT"), handle), DosErrorTooManyOpenFiles);
    EXPECT_FALSE(Exists(tree.Path("c/B.TXT")));  // no file made without a handle for it
    // A handle from the middle is freed, so getting 9 back shows that the lowest free number is
    // given out.
    ASSERT_EQ(DosClose(dos, 9), DosOk);
    ASSERT_EQ(DosOpen(dos, PathString("A.TXT"), DosOpenRead, handle), DosOk);
    EXPECT_EQ(handle, 9);
    // The list still names 9, which was closed and opened again, so every number in it is open
    // exactly once here.
    for (std::uint16_t open : handles) EXPECT_EQ(DosClose(dos, open), DosOk);
}

TEST_F(FileServicesTest, CopyFileTimeGivesTheTargetTheSourceTimeToTheNanosecond)
{
    const fs::path source = tree.Write("c/source.cht", "chart");
    // 1,234,567,890 seconds and 123,456,789 nanoseconds: a copy that rounded to whole seconds, or
    // to the two-second steps of a DOS file time, would not match.
    const std::int64_t stamp = 1'234'567'890'123'456'789LL;
    SetModificationTime(source, stamp);
    AttachC();
    std::uint16_t in = 0;
    std::uint16_t out = 0;
    ASSERT_EQ(DosOpen(dos, PathString("SOURCE.CHT"), DosOpenRead, in), DosOk);
    ASSERT_EQ(DosCreate(dos, PathString("TARGET.CHT"), out), DosOk);
    struct stat before {};
    // Until the handle is closed the new file exists only under its temporary name, so the access
    // time to compare with has to be read there.
    ASSERT_EQ(stat(FileBeingWritten(tree.Path("c")).c_str(), &before), 0);
    EXPECT_EQ(DosCopyFileTime(dos, in, out), DosOk);
    // DOS keeps a time that was set through later writes until the file is closed.
    std::uint8_t bytes[] = {'x'};
    TransferBlock block{out, 1, bytes, 0};
    // On the host this write would move the modification time to now, so the copied time has to
    // outlast it.
    EXPECT_EQ(DosWrite(dos, block), DosOk);
    EXPECT_EQ(DosClose(dos, out), DosOk);
    EXPECT_EQ(DosClose(dos, in), DosOk);
    EXPECT_EQ(ModificationTime(tree.Path("c/TARGET.CHT")), stamp);
    struct stat after {};
    ASSERT_EQ(stat(tree.Path("c/TARGET.CHT").c_str(), &after), 0);
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);  // access time left alone
    EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
    // Neither number is an open handle by now: 3 is below five, and the source was closed above.
    EXPECT_EQ(DosCopyFileTime(dos, 3, in), DosErrorInvalidHandle);
}

TEST_F(FileServicesTest, SymbolicLinksAreReadButNeverWrittenCreatedOrDeletedThrough)
{
    const fs::path outside = tree.Write("outside/secret.txt", "secret");
    tree.Dir("c");
    fs::create_symlink(outside, tree.Path("c/link.txt"));
    // The target is never made, so this link dangles. A create that followed it would make a file
    // outside the drive's folder.
    fs::create_symlink(tree.Path("outside/new.txt"), tree.Path("c/dangle.txt"));
    AttachC();
    // The snapshot covers the whole tree, not just drive C:, so a change made through a link to
    // the outside folder would show as well.
    const TreeSnapshot before = SnapshotTree(tree.Root());

    std::string contents;
    EXPECT_EQ(ReadFile("LINK.TXT", contents), DosOk);
    EXPECT_EQ(contents, "secret");
    std::uint16_t handle = 0;
    EXPECT_EQ(DosOpen(dos, PathString("LINK.TXT"), DosOpenReadWrite, handle), DosErrorAccessDenied);
    EXPECT_EQ(DosOpen(dos, PathString("LINK.TXT"), 1, handle), DosErrorAccessDenied);
    EXPECT_EQ(DosCreate(dos, PathString("LINK.TXT"), handle), DosErrorAccessDenied);
    EXPECT_EQ(DosCreate(dos, PathString("DANGLE.TXT"), handle), DosErrorAccessDenied);
    EXPECT_EQ(DosDelete(dos, PathString("LINK.TXT")), DosErrorAccessDenied);
    // Reading may follow a link, and here it leads to nothing, hence file not found rather than
    // the access error given for changes.
    EXPECT_EQ(DosOpen(dos, PathString("DANGLE.TXT"), DosOpenRead, handle), DosErrorFileNotFound);

    EXPECT_EQ(SnapshotTree(tree.Root()), before) << DescribeDifferences(before, SnapshotTree(tree.Root()));
    EXPECT_FALSE(Exists(tree.Path("outside/new.txt")));
}

TEST_F(FileServicesTest, FifosAreNoFilesAndNeverBlock)
{
    tree.Dir("c");
    // A plain host open of a FIFO waits until something opens the other end. Nothing does so here,
    // so one blocking open would hang the test.
    ASSERT_EQ(mkfifo(tree.Path("c/pipe").c_str(), 0666), 0);
    AttachC();
    const auto start = std::chrono::steady_clock::now();
    for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
        std::uint16_t handle = 0;
        EXPECT_EQ(DosOpen(dos, PathString("PIPE"), mode, handle), DosErrorAccessDenied);
    }
    std::uint16_t handle = 0;
    EXPECT_EQ(DosCreate(dos, PathString("PIPE"), handle), DosErrorAccessDenied);
    EXPECT_EQ(DosDelete(dos, PathString("PIPE")), DosErrorAccessDenied);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Handle 5 is still the first free one, so no refused open kept its entry in the table.
    EXPECT_EQ(FreeHandle(*dos.state), 5);
}

// An open for reading trusts the directory's listing that a name is a regular file; an entry
// swapped for something else behind a listing that still looks up to date (the directory's time
// put back) is refused all the same, and nothing blocks.
TEST_F(FileServicesTest, AnEntrySwappedBehindAnUpToDateListingIsStillRefused)
{
    // The host names are lower-case, so looking them up takes the directory's listing; an
    // upper-case name could be found by its own stat alone.
    tree.Write("c/pipe.txt", "a file at first");
    tree.Write("c/dir.txt", "a file at first");
    const std::string directory = tree.Path("c").string();
    // Long enough ago that the listing is trusted as soon as it is read.
    const timespec past[2] = {{0, UTIME_OMIT}, {time(nullptr) - 600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, directory.c_str(), past, 0), 0);
    AttachC();
    std::string contents;
    // These reads make the run learn both names as regular files. Both are also read whole, so
    // contents kept from here must not answer for the entries that replace them.
    ASSERT_EQ(ReadFile("PIPE.TXT", contents), DosOk);
    ASSERT_EQ(ReadFile("DIR.TXT", contents), DosOk);

    fs::remove(tree.Path("c/pipe.txt"));
    ASSERT_EQ(mkfifo(tree.Path("c/pipe.txt").c_str(), 0666), 0);
    fs::remove(tree.Path("c/dir.txt"));
    fs::create_directory(tree.Path("c/dir.txt"));
    // Removing and making entries moved the directory's time. The same stored value is set again,
    // not a newly computed one, so the time matches the earlier one exactly.
    ASSERT_EQ(utimensat(AT_FDCWD, directory.c_str(), past, 0), 0);

    const auto start = std::chrono::steady_clock::now();
    std::uint16_t handle = 0;
    EXPECT_EQ(DosOpen(dos, PathString("PIPE.TXT"), DosOpenRead, handle), DosErrorAccessDenied);
    EXPECT_EQ(DosOpen(dos, PathString("DIR.TXT"), DosOpenRead, handle), DosErrorAccessDenied);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Both opens were refused late, after the names had been found, and must still have given back
    // any handle they took.
    EXPECT_EQ(FreeHandle(*dos.state), 5);
}

}  // namespace
}  // namespace reelpack::testing
