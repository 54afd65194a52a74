// Trees that a user did not make: names that differ only in case or are no 8.3 names, symbolic
// links of every kind, a show or chart that is a directory or a FIFO, files and directories that
// the user may not read or search. Whatever the tree holds, each mode ends with exit code 0 and its
// own messages, never waits on a FIFO, leaves every source as it was and touches nothing outside
// the mapped drives.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RobustTree.h"
#include "support/HostCalls.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// Goes to RunChecked as the user and thereby as the group too. The tests that pass it skip
// themselves unless they run as root, since an ordinary process may not switch to another user.
constexpr int Nobody = 65534;

// Each test gets its own fixture object and so its own tree. A test first lays out files, links
// and permissions, then calls RunChecked, which takes its snapshots on entry: whatever the test
// changed before the call counts as the state to be kept. The tests then compare the printed text
// and look into the destination themselves, because RunChecked compares only the source and the
// outside directory.
class HostileTree : public ::testing::Test {
protected:
    // Runs the binary and checks what every hostile run must keep: it ends by itself with exit
    // code 0 and nothing on standard error, the source directory and everything outside the
    // drives are as they were. Returns what it printed after the banner.
    std::string RunChecked(const std::vector<std::string>& arguments, int user = -1)
    {
        const TreeSnapshot sourceBefore = SnapshotTree(source);
        const TreeSnapshot outsideBefore = SnapshotTree(outside);
        BinaryInvocation invocation;
        invocation.arguments = arguments;
        invocation.workingDirectory = driveC;
        invocation.drives = {{'C', driveC}, {'A', driveA}};
        // A run that opens a FIFO with nobody at the other end would wait for ever; the limit
        // turns that into a failed test instead of a hung one.
        invocation.timeoutSeconds = 10;
        invocation.runAsUser = user;
        invocation.runAsGroup = user;
        const BinaryResult result = RunReelPack(invocation);
        EXPECT_FALSE(result.timedOut) << "the run blocked";
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        // A CREATE run is held to the outside check alone. Reading front() needs at least one
        // argument, so an empty list must not be passed.
        if (arguments.front() != "CREATE") {
            ExpectUnchanged(sourceBefore, SnapshotTree(source));
        }
        ExpectUnchanged(outsideBefore, SnapshotTree(outside));
        const std::string banner = BannerLines();
        EXPECT_TRUE(result.out.starts_with(banner)) << result.out;
        // Without the banner the whole output comes back, so the caller's comparison shows what
        // was really printed. Cutting regardless could also throw, as substr does when the output
        // is shorter than the banner.
        return result.out.starts_with(banner) ? result.out.substr(banner.size()) : result.out;
    }

    // The link comes first here, the reverse of create_symlink. The target is stored as written
    // and need not exist; a relative one is resolved from the directory that holds the link.
    void Link(const fs::path& link, const fs::path& target) { fs::create_symlink(target, link); }
    // A failed ASSERT leaves only this helper: the test is marked as failed but carries on with
    // its next line.
    void Fifo(const fs::path& path) { ASSERT_TRUE(MakeFifo(path)); }

    // Lets a run as nobody reach the tree, write into the destination and open the sources for
    // reading and writing, as their owner could.
    void OpenTreeToEveryone()
    {
        const fs::perms readAndWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
        // Covers the entries directly inside these directories, not deeper ones. Call it after the
        // files are written and before any permission is taken away, or it gives that permission
        // back.
        for (const fs::path& directory : {tree.Root(), driveC, source, driveA, out, outside}) {
            fs::permissions(directory, fs::perms::all);
            for (const auto& entry : fs::directory_iterator(directory)) {
                if (entry.is_regular_file()) fs::permissions(entry.path(), readAndWrite);
            }
        }
    }

    // Must stay the first member: the paths below are initialised in order of declaration, and
    // each calls tree.Dir.
    TempTree tree;
    fs::path driveC = tree.Dir("c");
    fs::path source = tree.Dir("c/SHOWS");
    fs::path driveA = tree.Dir("a");
    fs::path out = tree.Dir("a/OUT");
    // Lies beside c and a and belongs to no mapped drive. From c/SHOWS or a/OUT, two levels down,
    // a link reaches it as ../../outside.
    fs::path outside = tree.Dir("outside");
};

// Files that were merely not found still end with the "was copied" heading, as the 8.3 test
// expects; a refused file brings the "Not all files" one.
std::vector<std::string> CopyEnd(bool complete, const std::string& show = "Q1.SHW")
{
    return {complete ? "This slide show was copied:" : "Not all files were copied from this slide show :", "",
            "      " + show, ""};
}

// Takes the first list by value, so it can grow and be returned without touching the caller's,
// which lets calls nest inside Lines.
std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST_F(HostileTree, NamesThatDifferOnlyInCaseResolveToTheUpperCaseFile)
{
    WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("ONE.PIC"), Slide("C1.CHT", 1)}));
    // Each twin differs from its partner, so a wrong choice shows: this show would ask for
    // LOWER.PIC, which does not exist, and the two pictures have 700 and 900 bytes.
    WriteArchiveFile(source / "q1.shw", ShowWith({Slide("LOWER.PIC")}));
    WriteArchiveFile(source / "ONE.PIC", PatternBytes(700, 1));
    WriteArchiveFile(source / "one.pic", PatternBytes(900, 2));
    WriteArchiveFile(source / "C1.CHT", ChartWith("Upper chart", 1));
    WriteArchiveFile(source / "c1.cht", ChartWith("Lower chart", 1));

    EXPECT_EQ(RunChecked({"C:\\SHOWS\\q1", "A:\\OUT", "/S"}),
              Lines(Join({"", "Copying ONE.PIC to A:\\OUT\\ONE.PIC", "Copying C1.CHT to A:\\OUT\\C1.CHT",
                          "Copying Q1.SHW to A:\\OUT\\Q1.SHW", "", ""},
                         CopyEnd(true))));
    EXPECT_EQ(ReadFileBytes(out / "ONE.PIC"), ReadFileBytes(source / "ONE.PIC"));
    EXPECT_EQ(ReadFileBytes(out / "Q1.SHW"), ReadFileBytes(source / "Q1.SHW"));
    EXPECT_EQ(fs::directory_iterator(out) == fs::directory_iterator(), false);
    // Exactly ONE.PIC, C1.CHT and Q1.SHW: the lower-case twins must not arrive as files of their
    // own.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);

    // Here the shows are found by a search instead of by a given name, and the pair must still
    // turn up once, as Q1.SHW.
    EXPECT_EQ(RunChecked({"VERIFY", "C:\\SHOWS", "/S"}),
              Lines({"", "In Q1.SHW:", "", "Verifying ONE.PIC        Okay.", "Verifying C1.CHT         Okay.", "", "",
                     "This directory is complete."}));
}

TEST_F(HostileTree, CaseTwinChartsGiveOneSlide)
{
    WriteArchiveFile(out / "C1.CHT", ChartWith("Upper chart", 1));
    WriteArchiveFile(out / "c1.cht", ChartWith("Lower chart", 1));
    EXPECT_EQ(
        RunChecked({"CREATE", "A:\\OUT", "/S"}),
        Lines({"", "Adding the following charts to A:\\OUT\\NEWSHOW.SHW:", "", "  CHARTNAME      COMMENT",
               "--------------------------", "  C1      .CHT   Upper chart", "", "A:\\OUT\\NEWSHOW.SHW created."}));
    // The twin left out of the list must also stay as it was; RunChecked does not compare the
    // destination, so it is checked here.
    EXPECT_EQ(ReadFileBytes(out / "c1.cht"), ChartWith("Lower chart", 1));
}

TEST_F(HostileTree, NamesThatAreNot83AreInvisibleToEveryMode)
{
    // The slide LONGNAME.PIC exists only under longer host names, which DOS never sees.
    WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("LONGNAME.PIC"), Slide("ONE.PIC")}));
    // Nine characters before the dot here and four after it in the next name: cutting either down
    // to 8.3 would give LONGNAME.PIC, the very slide that must be reported as missing.
    WriteArchiveFile(source / "LONGNAME1.PIC", PatternBytes(10, 1));
    WriteArchiveFile(source / "LONGNAME.PICT", PatternBytes(10, 2));
    WriteArchiveFile(source / "ONE.PIC", PatternBytes(10, 3));
    // Were this show seen, VERIFY below would list NOWHERE.PIC as a second missing file.
    WriteArchiveFile(source / "TOOLONGNAME.SHW", ShowWith({Slide("NOWHERE.PIC")}));

    EXPECT_EQ(RunChecked({"C:\\SHOWS\\Q1", "A:\\OUT"}),
              Lines(Join({"File not found.", "", "The following file was not found:", "", "     LONGNAME.PIC", "", ""},
                         CopyEnd(true))));
    EXPECT_FALSE(Exists(out / "LONGNAME.PIC"));
    EXPECT_EQ(RunChecked({"VERIFY", "C:\\SHOWS"}),
              Lines({"File not found.", "", "The following file was not found:", "", "     LONGNAME.PIC", ""}));

    WriteArchiveFile(out / "LONGCHART1.CHT", ChartWith("Not seen", 1));
    WriteArchiveFile(out / "OK.CHT", ChartWith("Seen", 1));
    EXPECT_EQ(RunChecked({"CREATE", "A:\\OUT", "/S"}),
              Lines({"", "Adding the following charts to A:\\OUT\\NEWSHOW.SHW:", "", "  CHARTNAME      COMMENT",
                     "--------------------------", "  OK      .CHT   Seen", "", "A:\\OUT\\NEWSHOW.SHW created."}));
}

TEST_F(HostileTree, SymbolicLinksAreReadThroughAndNeverWrittenThrough)
{
    WriteArchiveFile(outside / "REAL.PIC", PatternBytes(1500, 4));
    WriteArchiveFile(outside / "VICTIM.PIC", PatternBytes(300, 5));
    fs::create_directories(outside / "DIR");
    // One slide for each kind of link: to a file, to a directory, to nothing and to itself.
    // ONE.PIC is a plain source whose trouble lies at the destination.
    WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("ONE.PIC"), Slide("LINKED.PIC"), Slide("DIRLINK.PIC"),
                                                  Slide("DANGLE.PIC"), Slide("LOOP.PIC")}));
    WriteArchiveFile(source / "ONE.PIC", PatternBytes(100, 6));
    Link(source / "LINKED.PIC", "../../outside/REAL.PIC");
    Link(source / "DIRLINK.PIC", "../../outside/DIR");
    Link(source / "DANGLE.PIC", "../../outside/NOPE.PIC");
    Link(source / "LOOP.PIC", "LOOP.PIC");
    // A link waiting at the target: the copy must not write through it.
    Link(out / "ONE.PIC", "../../outside/VICTIM.PIC");

    // With /S the "Copying" line precedes the attempt, so each message belongs to the line above
    // it. ONE.PIC and DIRLINK.PIC are refused and bring the "Not all files" ending, but only the
    // dangling and the looping link count as not found.
    EXPECT_EQ(
        RunChecked({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}),
        Lines(Join({"", "Copying ONE.PIC to A:\\OUT\\ONE.PIC", "Can't access file.",
                    "Copying LINKED.PIC to A:\\OUT\\LINKED.PIC", "Copying DIRLINK.PIC to A:\\OUT\\DIRLINK.PIC",
                    "Can't access file.", "Copying DANGLE.PIC to A:\\OUT\\DANGLE.PIC", "File not found.",
                    "Copying LOOP.PIC to A:\\OUT\\LOOP.PIC", "File not found.", "Copying Q1.SHW to A:\\OUT\\Q1.SHW", "",
                    "The following 2 files were not found:", "", "     DANGLE.PIC", "     LOOP.PIC", "", ""},
                   CopyEnd(false))));
    // The refused target is still the link itself. That VICTIM.PIC behind it kept its bytes is
    // covered by the outside comparison in RunChecked.
    EXPECT_TRUE(fs::is_symlink(out / "ONE.PIC"));
    EXPECT_EQ(ReadFileBytes(out / "LINKED.PIC"), ReadFileBytes(outside / "REAL.PIC"));
    EXPECT_FALSE(fs::is_symlink(out / "LINKED.PIC"));

    // DIRLINK.PIC, refused when copied, draws no message here; only the links that lead nowhere
    // are reported.
    EXPECT_EQ(RunChecked({"VERIFY", "C:\\SHOWS"}),
              Lines({"File not found.", "File not found.", "", "The following 2 files were not found:", "",
                     "     DANGLE.PIC", "     LOOP.PIC", ""}));
}

TEST_F(HostileTree, ChartLinksInCreateModeAreReadAndTheNewShowIsNotWrittenThroughALink)
{
    WriteArchiveFile(outside / "REAL.CHT", ChartWith("Outside chart", 2));
    WriteArchiveFile(outside / "VICTIM.SHW", PatternBytes(50, 7));
    Link(out / "LINKED.CHT", "../../outside/REAL.CHT");
    Link(out / "LOOP.CHT", "LOOP.CHT");
    Link(out / "NEWSHOW.SHW", "../../outside/VICTIM.SHW");
    const TreeSnapshot outsideBefore = SnapshotTree(outside);
    // The link in the new show's place ends the run before any chart is listed.
    EXPECT_EQ(RunChecked({"CREATE", "A:\\OUT", "/S"}),
              Lines({"Can't access file.", "", "Unable to create: A:\\OUT\\NEWSHOW.SHW"}));
    EXPECT_TRUE(fs::is_symlink(out / "NEWSHOW.SHW"));

    // Removes the link, not the file it points to, so the same command can now succeed. LINKED.CHT
    // is then listed under its own name with the comment from the outside chart, while LOOP.CHT is
    // passed over without a message.
    fs::remove(out / "NEWSHOW.SHW");
    EXPECT_EQ(
        RunChecked({"CREATE", "A:\\OUT", "/S"}),
        Lines({"", "Adding the following charts to A:\\OUT\\NEWSHOW.SHW:", "", "  CHARTNAME      COMMENT",
               "--------------------------", "  LINKED  .CHT   Outside chart", "", "A:\\OUT\\NEWSHOW.SHW created."}));
}

// A destination file that is a hard link to its source is the source itself: creating it would
// empty the source before a byte of it is read.
TEST_F(HostileTree, ATargetThatIsTheSourceUnderAnotherNameIsRefusedAndKeepsItsBytes)
{
    WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("ONE.PIC"), Slide("TWO.PIC")}));
    WriteArchiveFile(source / "ONE.PIC", PatternBytes(1500, 1));
    // The one slide without a second name: its copy shows that the run goes on after a refusal.
    WriteArchiveFile(source / "TWO.PIC", PatternBytes(700, 2));
    fs::create_hard_link(source / "ONE.PIC", out / "ONE.PIC");
    fs::create_hard_link(source / "Q1.SHW", out / "Q1.SHW");

    EXPECT_EQ(RunChecked({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}),
              Lines(Join({"", "Copying ONE.PIC to A:\\OUT\\ONE.PIC", "Can't access file.",
                          "Copying TWO.PIC to A:\\OUT\\TWO.PIC", "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                          "Can't access file.", "", ""},
                         CopyEnd(false))));
    EXPECT_EQ(ReadFileBytes(source / "ONE.PIC"), PatternBytes(1500, 1));
    EXPECT_EQ(ReadFileBytes(out / "TWO.PIC"), PatternBytes(700, 2));
}

TEST_F(HostileTree, AShowThatIsALinkIsNotOpenedForWriting)
{
    WriteArchiveFile(outside / "Q1.SHW", ShowWith({Slide("ONE.PIC", 0, "Old")}));
    WriteArchiveFile(source / "ONE.PIC", PatternBytes(100, 6));
    Link(source / "Q1.SHW", "../../outside/Q1.SHW");
    // With /U the show's descriptions are refreshed and written back, which through this link
    // would change the file outside.
    EXPECT_EQ(RunChecked({"C:\\SHOWS\\Q1", "A:\\OUT", "/S", "/U"}),
              Lines({"Can't access file.", "", "Couldn't open Q1.SHW", ""}));
    // The refusal comes before the first copy, so even the readable ONE.PIC is not there.
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(HostileTree, DirectoriesAndFifosInPlaceOfPackageFilesAreRefusedWithoutBlocking)
{
    fs::create_directories(source / "Q1.SHW");
    Fifo(source / "Q2.SHW");
    WriteArchiveFile(source / "Q3.SHW",
                     ShowWith({Slide("MAP.CHT", 4), Slide("PIPE.CHT", 1), Slide("PIPE.PIC"), Slide("ONE.PIC")}));
    fs::create_directories(source / "MAP.CHT");
    Fifo(source / "PIPE.CHT");
    Fifo(source / "PIPE.PIC");
    WriteArchiveFile(source / "ONE.PIC", PatternBytes(100, 6));

    EXPECT_EQ(RunChecked({"C:\\SHOWS\\Q1", "A:\\OUT"}), Lines({"Can't access file.", "", "Couldn't open Q1.SHW", ""}));
    EXPECT_EQ(RunChecked({"C:\\SHOWS\\Q2", "A:\\OUT"}), Lines({"Can't access file.", "", "Couldn't open Q2.SHW", ""}));
    // A chart is opened once for the names of its linked files, before its "Copying" line, and
    // again for the copy, so MAP.CHT and PIPE.CHT each give two messages. PIPE.PIC is no chart and
    // gives one.
    EXPECT_EQ(RunChecked({"C:\\SHOWS\\Q3", "A:\\OUT", "/S"}),
              Lines(Join({"", "Error code:             16", "Copying MAP.CHT to A:\\OUT\\MAP.CHT", "Can't access file.",
                          "Can't access file.", "Copying PIPE.CHT to A:\\OUT\\PIPE.CHT", "Can't access file.",
                          "Copying PIPE.PIC to A:\\OUT\\PIPE.PIC", "Can't access file.",
                          "Copying ONE.PIC to A:\\OUT\\ONE.PIC", "Copying Q3.SHW to A:\\OUT\\Q3.SHW", "", ""},
                         CopyEnd(false, "Q3.SHW"))));
    EXPECT_EQ(ReadFileBytes(out / "ONE.PIC"), ReadFileBytes(source / "ONE.PIC"));

    // Q1.SHW and Q2.SHW exist but cannot be opened, and VERIFY lists such shows as not found. The
    // other two messages come from reading MAP.CHT and PIPE.CHT; PIPE.PIC gives none.
    EXPECT_EQ(RunChecked({"VERIFY", "C:\\SHOWS"}),
              Lines({"Can't access file.", "Can't access file.", "Error code:             16", "Can't access file.", "",
                     "The following 2 files were not found:", "", "     Q1.SHW", "     Q2.SHW", ""}));

    const fs::path made = tree.Dir("a/MADE");
    fs::create_directories(made / "DIR.CHT");
    Fifo(made / "PIPE.CHT");
    WriteArchiveFile(made / "C1.CHT", ChartWith("A chart", 1));
    // An unreadable chart is reported and left out, and the show is still made from the rest.
    EXPECT_EQ(RunChecked({"CREATE", "A:\\MADE", "/S"}),
              Lines({"", "Adding the following charts to A:\\MADE\\NEWSHOW.SHW:", "", "  CHARTNAME      COMMENT",
                     "--------------------------", "  C1      .CHT   A chart", "Error code:             16",
                     "Can't access file.", "", "A:\\MADE\\NEWSHOW.SHW created."}));
}

TEST_F(HostileTree, FilesTheUserMayNotReadAreReportedAndSkipped)
{
    if (!RunningAsRoot()) GTEST_SKIP() << "needs root to switch to another user";
    WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("ONE.PIC"), Slide("MAP.CHT", 4), Slide("TWO.PIC")}));
    WriteArchiveFile(source / "Q2.SHW", ShowWith({Slide("TWO.PIC")}));
    WriteArchiveFile(source / "ONE.PIC", PatternBytes(100, 1));
    WriteArchiveFile(source / "MAP.CHT", ChartWith("Offices", 4, {"SYM.SYM"}));
    WriteArchiveFile(source / "SYM.SYM", PatternBytes(100, 2));
    WriteArchiveFile(source / "TWO.PIC", PatternBytes(100, 3));
    OpenTreeToEveryone();
    // SYM.SYM stays readable, yet no line for it is expected below: only MAP.CHT names it, and
    // that cannot be read.
    for (const char* name : {"ONE.PIC", "MAP.CHT", "Q2.SHW"}) fs::permissions(source / name, fs::perms::none);

    // The source that cannot be opened leaves its empty target behind, as DOS does.
    EXPECT_EQ(RunChecked({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}, Nobody),
              Lines(Join({"", "Copying ONE.PIC to A:\\OUT\\ONE.PIC", "Can't access file.", "Can't access file.",
                          "Copying MAP.CHT to A:\\OUT\\MAP.CHT", "Can't access file.",
                          "Copying TWO.PIC to A:\\OUT\\TWO.PIC", "Copying Q1.SHW to A:\\OUT\\Q1.SHW", "", ""},
                         CopyEnd(false))));
    EXPECT_EQ(fs::file_size(out / "ONE.PIC"), 0u);
    EXPECT_EQ(ReadFileBytes(out / "TWO.PIC"), ReadFileBytes(source / "TWO.PIC"));
    EXPECT_EQ(RunChecked({"C:\\SHOWS\\Q2", "A:\\OUT", "/S"}, Nobody),
              Lines({"Can't access file.", "", "Couldn't open Q2.SHW", ""}));
    // "Okay" needs only that the file is there: ONE.PIC and MAP.CHT pass although neither can be
    // read. The message before MAP.CHT comes from the attempt to read its linked files.
    EXPECT_EQ(RunChecked({"VERIFY", "C:\\SHOWS", "/S"}, Nobody),
              Lines({"", "In Q1.SHW:", "", "Verifying ONE.PIC        Okay.", "Can't access file.",
                     "Verifying MAP.CHT        Okay.", "Verifying TWO.PIC        Okay.", "", "Can't access file.", "",
                     "The following file was not found:", "", "     Q2.SHW", ""}));
}

TEST_F(HostileTree, DirectoriesTheUserMayNotSearchOrListAreReported)
{
    if (!RunningAsRoot()) GTEST_SKIP() << "needs root to switch to another user";
    WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("ONE.PIC")}));
    WriteArchiveFile(source / "ONE.PIC", PatternBytes(100, 1));
    WriteArchiveFile(out / "C1.CHT", ChartWith("A chart", 1));
    OpenTreeToEveryone();

    // Listable but not searchable: no entry can be looked at, so the show cannot be opened and no
    // search finds one.
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(RunChecked({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}, Nobody),
              Lines({"Can't access file.", "", "Couldn't open Q1.SHW", ""}));
    EXPECT_EQ(RunChecked({"VERIFY", "C:\\SHOWS", "/S"}, Nobody),
              Lines({"", "There were no slideshows in this directory."}));
    // Searchable but not listable: a name can still be opened, but no wildcard search finds it.
    fs::permissions(source, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
    EXPECT_EQ(RunChecked({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}, Nobody),
              Lines(Join({"", "Copying ONE.PIC to A:\\OUT\\ONE.PIC", "Copying Q1.SHW to A:\\OUT\\Q1.SHW", "", ""},
                         CopyEnd(true))));
    // A refused listing reads just like a directory without shows, although the copy above has
    // opened Q1.SHW by name.
    EXPECT_EQ(RunChecked({"VERIFY", "C:\\SHOWS", "/S"}, Nobody),
              Lines({"", "There were no slideshows in this directory."}));
    fs::permissions(source, fs::perms::all);

    // A destination that cannot be listed: whether a file of the new show's name is there cannot
    // be told, so nothing is created.
    fs::permissions(out, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                             fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec);
    // Write and search permission would be enough to make the file, so it is the missing right to
    // list that stops the run.
    EXPECT_EQ(RunChecked({"CREATE", "A:\\OUT", "/S"}, Nobody),
              Lines({"Can't access file.", "", "Unable to create: A:\\OUT\\NEWSHOW.SHW"}));
    fs::permissions(out, fs::perms::all);
    EXPECT_FALSE(Exists(out / "NEWSHOW.SHW"));
}

}  // namespace
}  // namespace reelpack::testing
