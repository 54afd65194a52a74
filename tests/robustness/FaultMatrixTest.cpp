// Each mode against real faults of the disk it writes to or works in, at each stage of a run: the
// disk fills up, turns write-protected, or its drive is removed or moved elsewhere. Whatever happens the run ends with
// exit code 0 and the program's own lines, leaves no partial file where it deletes one, and every
// source file keeps its bytes and its time (under /U the show's fixed part alone may change, and
// only once every slide was copied).
//
// Filling is done with real tmpfs sizes; a write-protect or a removed drive at an exact point
// needs an in-process run with a hook between two DOS operations. A tmpfs refuses to turn
// read-only while a file on it is open for writing, so a disk cannot turn write-protected in the
// middle of a file or between the creation and the final save of a new show: those stages are
// covered by the full disk and the removed drive.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "RobustTree.h"
#include "support/ScratchFileSystem.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

enum class Mode { Copy, Verify, Create };
enum class Disk { Plain, Scratch, ScratchFilled };
// A drive's root removed is a drive whose disk is gone; one moved elsewhere is followed there.
enum class Fault { None, TurnReadOnly, DestinationRemoved, SourceRemoved, DestinationMoved };

struct FaultCase {
    std::string name;
    Mode mode;
    Disk disk;            // the destination (copy) or the directory worked on (create)
    std::size_t bigSize;  // BIG.PIC, the third slide of Q1.SHW
    std::vector<std::string> arguments;
    Fault fault = Fault::None;
    std::string service;  // the DOS service before which the fault strikes
    std::string pathPrefix;
    int occurrence = 1;
    std::vector<std::string> expected;     // the lines after the banner
    std::vector<std::string> copiedWhole;  // destination files equal to their sources
    std::vector<std::string> absent;       // files the destination must not hold
    bool showMayChange = false;
};

const std::string NotCompletely = "Slide Show not completely transferred.";
const std::string Protected = "Disk is write protected.";
const std::string NotReady = "Drive not ready.";

std::vector<std::string> CopyClosing(bool complete)
{
    return {"",
            "",
            complete ? "This slide show was copied:" : "Not all files were copied from this slide show :",
            "",
            "      Q1.SHW",
            ""};
}

std::vector<std::string> Join(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string Copying(const std::string& name) { return "Copying " + name + " to A:\\OUT\\" + name; }

std::vector<FaultCase> Cases()
{
    const std::vector<std::string> copyS = {"C:\\SHOWS\\Q1", "A:\\OUT", "/S"};
    const std::vector<std::string> copySU = {"C:\\SHOWS\\Q1", "A:\\OUT", "/S", "/U"};
    const std::vector<std::string> allSlides = {Copying("ONE.PIC"), Copying("SYM.SYM"), Copying("MAP.CHT"),
                                                Copying("BIG.PIC")};
    return {
        {"CopyToAFullDiskFailsTheFirstFileAndStops",
         Mode::Copy,
         Disk::ScratchFilled,
         100,
         copySU,
         Fault::None,
         "",
         "",
         1,
         Join({"", Copying("ONE.PIC"), NotCompletely}, CopyClosing(false)),
         {},
         {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC", "Q1.SHW"}},
        {"CopyFillsTheDiskInTheMiddleOfAFile",
         Mode::Copy,
         Disk::Scratch,
         40000,
         copySU,
         Fault::None,
         "",
         "",
         1,
         Join({"", Copying("ONE.PIC"), Copying("SYM.SYM"), Copying("MAP.CHT"), Copying("BIG.PIC"), NotCompletely},
              CopyClosing(false)),
         {"ONE.PIC", "SYM.SYM", "MAP.CHT"},
         {"BIG.PIC", "Q1.SHW"}},
        {"CopyFillsTheDiskAtTheShowFileAfterTheWriteBack",
         Mode::Copy,
         Disk::Scratch,
         100,
         copySU,
         Fault::None,
         "",
         "",
         1,
         Join(Join({""}, allSlides), Join({Copying("Q1.SHW"), NotCompletely}, CopyClosing(false))),
         {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC"},
         {"Q1.SHW"},
         true},
        {"CopyToADiskWriteProtectedBeforeTheFirstFileRefusesEachFile",
         Mode::Copy,
         Disk::Scratch,
         100,
         copyS,
         Fault::TurnReadOnly,
         "DosCreate",
         "A:",
         1,
         Join({"", Copying("ONE.PIC"), Protected, Copying("SYM.SYM"), Protected, Copying("MAP.CHT"), Protected,
               Copying("BIG.PIC"), Protected, Copying("Q1.SHW"), Protected},
              CopyClosing(false)),
         {},
         {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC", "Q1.SHW"}},
        {"CopyToADiskWriteProtectedAtTheShowFileKeepsTheSlides",
         Mode::Copy,
         Disk::Scratch,
         100,
         copySU,
         Fault::TurnReadOnly,
         "DosCreate",
         "A:\\OUT\\Q1.SHW",
         1,
         Join(Join({""}, allSlides), Join({Copying("Q1.SHW"), Protected}, CopyClosing(false))),
         {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC"},
         {"Q1.SHW"},
         true},
        {"CopyToADriveThatVanishesBeforeTheFirstFileRefusesEachFile",
         Mode::Copy,
         Disk::Plain,
         100,
         copySU,
         Fault::DestinationRemoved,
         "DosCreate",
         "A:",
         1,
         Join({"", Copying("ONE.PIC"), NotReady, Copying("SYM.SYM"), NotReady, Copying("MAP.CHT"), NotReady,
               Copying("BIG.PIC"), NotReady, Copying("Q1.SHW"), NotReady},
              CopyClosing(false)),
         {},
         {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC", "Q1.SHW"},
         true},
        // ONE.PIC, SYM.SYM (two blocks) and MAP.CHT take four writes; the sixth is BIG.PIC's second
        // block. The open handle writes on, but its file cannot be put under its name on a drive
        // that is gone; every later file is refused.
        {"CopyToADriveThatVanishesInTheMiddleOfAFile",
         Mode::Copy,
         Disk::Plain,
         40000,
         copyS,
         Fault::DestinationRemoved,
         "DosWrite",
         "",
         6,
         Join(Join({""}, allSlides), Join({NotReady, Copying("Q1.SHW"), NotReady}, CopyClosing(false))),
         {},
         {}},
        // The drive is moved elsewhere while the third file is about to be created: the run holds
        // its directories and finishes the copy where they went.
        {"CopyToADriveMovedAwayMidRunFollowsIt",
         Mode::Copy,
         Disk::Plain,
         40000,
         copyS,
         Fault::DestinationMoved,
         "DosCreate",
         "A:",
         3,
         Join(Join({""}, allSlides), Join({Copying("Q1.SHW")}, CopyClosing(true))),
         {"ONE.PIC", "SYM.SYM", "MAP.CHT", "BIG.PIC", "Q1.SHW"},
         {}},
        // The show is held open from loading, but its write-back needs a new file beside it, which a
        // drive that is gone cannot take.
        {"CopyFromADriveThatVanishesBeforeTheWriteBack",
         Mode::Copy,
         Disk::Plain,
         100,
         copySU,
         Fault::SourceRemoved,
         "DosWrite",
         "",
         6,
         Join(Join({""}, allSlides), Join({Copying("Q1.SHW"), NotReady}, CopyClosing(false))),
         {},
         {},
         true},
        // The drive goes while the second slide is looked at: what the run has already seen of the
        // directory still answers, anything it must ask the host about is not ready, and so is the
        // return to the starting directory.
        {"VerifyInADirectoryWhoseDriveVanishesMidRun",
         Mode::Verify,
         Disk::Plain,
         100,
         {"VERIFY", "C:\\SHOWS", "/S"},
         Fault::SourceRemoved,
         "DosFind",
         "MAP.CHT",
         1,
         {"", "In Q1.SHW:", "", "Verifying ONE.PIC        Okay.", NotReady, "Verifying MAP.CHT        Okay.",
          "Verifying BIG.PIC        " + NotReady, "", NotReady, "", "The following file was not found:", "",
          "     BIG.PIC", ""},
         {},
         {}},
        {"CreateOnAFullDiskRemovesThePartialShow",
         Mode::Create,
         Disk::ScratchFilled,
         0,
         {"CREATE", "A:\\OUT", "/S"},
         Fault::None,
         "",
         "",
         1,
         {NotCompletely, "", "Unable to create: A:\\OUT\\NEWSHOW.SHW"},
         {},
         {"NEWSHOW.SHW"}},
        {"CreateOnADiskWriteProtectedAtTheCreation",
         Mode::Create,
         Disk::Scratch,
         0,
         {"CREATE", "A:\\OUT", "/S"},
         Fault::TurnReadOnly,
         "DosCreate",
         "NEWSHOW.SHW",
         1,
         {Protected, "", "Unable to create: A:\\OUT\\NEWSHOW.SHW"},
         {},
         {"NEWSHOW.SHW"}},
        {"CreateOnADriveThatVanishesAtTheCreation",
         Mode::Create,
         Disk::Plain,
         0,
         {"CREATE", "A:\\OUT", "/S"},
         Fault::DestinationRemoved,
         "DosCreate",
         "NEWSHOW.SHW",
         1,
         {NotReady, "", "Unable to create: A:\\OUT\\NEWSHOW.SHW"},
         {},
         {"NEWSHOW.SHW"}},
        // The third search (after the first chart's search and its plain-file check) looks for the
        // second chart; the new show is open by then, but cannot be put under its name on a drive
        // that is gone.
        {"CreateOnADriveThatVanishesBeforeTheFinalSave",
         Mode::Create,
         Disk::Plain,
         0,
         {"CREATE", "A:\\OUT", "/S"},
         Fault::DestinationRemoved,
         "DosFind",
         "",
         3,
         {"", "Adding the following charts to A:\\OUT\\NEWSHOW.SHW:", "", "  CHARTNAME      COMMENT",
          "--------------------------", "  C1      .CHT   First chart", NotReady, "",
          "Unable to create: A:\\OUT\\NEWSHOW.SHW"},
         {},
         {}},
    };
}

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {
protected:
    TempTree tree;
    fs::path driveC = tree.Dir("c");
    fs::path driveA = tree.Dir("a");
    fs::path source = tree.Dir("c/SHOWS");
    fs::path out = tree.Path("a/OUT");
};

// Fills the file system holding `directory` to the last byte.
void FillUp(const fs::path& directory)
{
    std::FILE* filler = std::fopen((directory / "FILLER.DAT").string().c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const Bytes block(4096, 0xEE);
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
}

TEST_P(FaultMatrix, EndsNormallyWithItsOwnLinesAndKeepsTheSources)
{
    const FaultCase& c = GetParam();
    std::unique_ptr<ScratchFileSystem> scratch;
    if (c.disk == Disk::Plain) {
        fs::create_directories(out);
    } else {
        std::string whyNot;
        scratch = ScratchFileSystem::Mount(out, 16, &whyNot);
        if (!scratch) {
            GTEST_SKIP() << "needs a real tmpfs: " << whyNot;
        }
    }

    // The archive: Q1.SHW shows ONE.PIC, the map chart MAP.CHT that links SYM.SYM, and BIG.PIC;
    // Q2.SHW shows ONE.PIC and LOST.PIC, which is missing. Create mode works on two charts in A:\OUT.
    fs::path worked = source;
    if (c.mode == Mode::Create) {
        worked = out;
        WriteArchiveFile(out / "C1.CHT", ChartWith("First chart", 1));
        WriteArchiveFile(out / "C2.CHT", ChartWith("Second chart", 2));
    } else {
        WriteArchiveFile(source / "Q1.SHW", ShowWith({Slide("ONE.PIC"), Slide("MAP.CHT", 4), Slide("BIG.PIC")}));
        WriteArchiveFile(source / "Q2.SHW", ShowWith({Slide("ONE.PIC"), Slide("LOST.PIC")}));
        WriteArchiveFile(source / "ONE.PIC", PatternBytes(1000, 1));
        WriteArchiveFile(source / "MAP.CHT", ChartWith("Offices", 4, {"SYM.SYM"}));
        WriteArchiveFile(source / "SYM.SYM", PatternBytes(1500, 2));
        WriteArchiveFile(source / "BIG.PIC", PatternBytes(c.bigSize, 3));
    }
    if (c.disk == Disk::ScratchFilled) {
        ASSERT_NO_FATAL_FAILURE(FillUp(out));
    }
    const TreeSnapshot before = SnapshotTree(worked);

    fs::path moved;
    std::string printed;
    if (c.fault == Fault::None) {
        BinaryInvocation invocation;
        invocation.arguments = c.arguments;
        invocation.workingDirectory = driveC;
        invocation.drives = {{'C', driveC}, {'A', driveA}};
        const BinaryResult result = RunReelPack(invocation);
        ASSERT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        printed = result.out;
    } else {
        FaultPoint point{c.service, c.pathPrefix, c.occurrence, {}};
        point.action = [&] {
            switch (c.fault) {
            case Fault::TurnReadOnly: ASSERT_TRUE(scratch->RemountReadOnly()); break;
            case Fault::DestinationRemoved: fs::remove_all(driveA); break;
            case Fault::SourceRemoved: fs::remove_all(driveC); break;
            case Fault::DestinationMoved:
                moved = tree.Path("a.moved");
                fs::rename(driveA, moved);
                break;
            case Fault::None: break;
            }
        };
        const InProcessResult result = RunInProcess({{'C', driveC}, {'A', driveA}}, driveC, c.arguments, point);
        EXPECT_TRUE(result.faultStruck) << "the fault point was never reached";
        EXPECT_EQ(result.exitCode, 0);
        printed = result.out;
    }
    EXPECT_EQ(printed, Printed(c.expected));

    // A drive whose root was removed stays removed: nothing the run does makes it again. Where a
    // drive was moved, its files went with it.
    const bool sourceGone = c.fault == Fault::SourceRemoved;
    const bool destinationGone = c.fault == Fault::DestinationRemoved;
    if (sourceGone) {
        EXPECT_FALSE(Exists(driveC));
    }
    if (destinationGone) {
        EXPECT_FALSE(Exists(driveA));
    }
    const fs::path outAfter = c.fault == Fault::DestinationMoved ? moved / "OUT" : out;
    const fs::path workedAfter = c.mode == Mode::Create ? outAfter : worked;
    if (!sourceGone && !(destinationGone && c.mode == Mode::Create)) {
        TreeSnapshot after = SnapshotTree(workedAfter);
        // Create mode may write its new show, and nothing else, where the charts are.
        if (c.mode == Mode::Create) after.erase("NEWSHOW.SHW");
        ExpectUnchanged(before, after, "Q1.SHW", c.showMayChange);
    }
    for (const std::string& name : c.copiedWhole) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFileBytes(outAfter / name), ReadFileBytes(source / name));
        EXPECT_EQ(ModificationTime(outAfter / name), ArchiveTime);
    }
    for (const std::string& name : c.absent) EXPECT_FALSE(Exists(outAfter / name)) << name;
    if (c.mode == Mode::Create && c.expected.back().ends_with(" created.")) {
        EXPECT_EQ(fs::file_size(outAfter / "NEWSHOW.SHW"), 8192u) << "the new show is written whole";
    }
    if (scratch) scratch->Unmount();
}

INSTANTIATE_TEST_SUITE_P(RealFaults, FaultMatrix, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

}  // namespace
}  // namespace reelpack::testing
