// Another program saves a chart or the show while a copy runs. The copy is made of the very file
// the run read (the chart whose links it copied, the show it loaded), and the write-back of /U
// goes only onto the show as it was loaded; where the file changed in between, it is not copied,
// the run says so with the read fault, and whatever the other program saved stays as it saved it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "SafetyTree.h"
#include "driver/Program.h"
#include "support/RunFixture.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

class ChangedSources : public ::testing::Test, protected SafetyDrives {
protected:
    // Saves `bytes` as `name` in the show's directory the way editors save: a new file renamed over
    // the old one.
    void SaveAnew(const std::string& name, const Bytes& bytes)
    {
        WriteArchiveFile(source / "saving.tmp", bytes);
        fs::rename(source / "saving.tmp", source / name);
    }

    // Runs the copy with `save` done once, before the first service that names `when` (the show
    // stores its names padded: "BIG     .PIC").
    std::string RunSaving(const std::vector<std::string>& arguments, std::string_view when,
                          const std::function<void()>& save)
    {
        auto run = MakeAttachedRun({{'C', driveC}, {'A', driveA}}, driveC);
        bool saved = false;
        run->dos.beforeService = [&](std::string_view, std::string_view path) {
            if (saved || path.find(when) == std::string_view::npos) return;
            saved = true;
            save();
        };
        EXPECT_EQ(RunProgram(*run, arguments), 0);
        EXPECT_TRUE(saved);
        return run->out.Collected();
    }

    fs::path out = tree.Dir("a/OUT");
};

const std::string readFault = "Error code:             30";

TEST_F(ChangedSources, AChartSavedAfterItsLinksWereReadIsNotCopied)
{
    WriteSmallArchive(source);
    const Bytes saved = ChartWith("Saved meanwhile", 4, {"OTHER.SYM"});
    // The chart's links are read, then its linked file is copied: the save lands in between.
    const std::string printed = RunSaving({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}, "SYM.SYM",
                                          [&] { SaveAnew("MAP.CHT", saved); });
    EXPECT_EQ(printed, Printed(Join({"", CopyingLine("ONE.PIC"), CopyingLine("SYM.SYM"), CopyingLine("MAP.CHT"),
                                     readFault, CopyingLine("BIG.PIC"), CopyingLine("Q1.SHW"), "", ""},
                                    CopyClosingLines(false))));
    EXPECT_FALSE(Exists(out / "MAP.CHT")) << "a chart other than the one whose links were copied";
    EXPECT_EQ(ReadFileBytes(source / "MAP.CHT"), saved);
    EXPECT_EQ(ReadFileBytes(out / "BIG.PIC"), ReadFileBytes(source / "BIG.PIC")) << "copying goes on";
}

TEST_F(ChangedSources, AShowSavedAfterItWasLoadedIsNotCopied)
{
    WriteSmallArchive(source);
    const Bytes saved = ShowWith({Slide("ONE.PIC", 0, "Saved meanwhile")});
    WriteArchiveFile(out / "Q1.SHW", PatternBytes(50, 4));
    const std::string printed = RunSaving({"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}, "BIG",
                                          [&] { SaveAnew("Q1.SHW", saved); });
    EXPECT_EQ(printed, Printed(Join({"", CopyingLine("ONE.PIC"), CopyingLine("SYM.SYM"), CopyingLine("MAP.CHT"),
                                     CopyingLine("BIG.PIC"), CopyingLine("Q1.SHW"), readFault, "", ""},
                                    CopyClosingLines(false))));
    EXPECT_EQ(ReadFileBytes(out / "Q1.SHW"), PatternBytes(50, 4)) << "what stood under the target stays";
}

TEST_F(ChangedSources, AWriteBackNeverGoesOverAnotherProgramsSave)
{
    WriteSmallArchive(source);
    WriteArchiveFile(source / "Q1.SHW",
                     ShowWith({Slide("ONE.PIC", 0, "Stale"), Slide("MAP.CHT", 4, "Stale"), Slide("BIG.PIC")}));
    const Bytes saved = ShowWith({Slide("ONE.PIC", 0, "Saved meanwhile")});
    const std::string printed = RunSaving({"C:\\SHOWS\\Q1", "A:\\OUT", "/U"}, "BIG",
                                          [&] { SaveAnew("Q1.SHW", saved); });
    // The write-back is refused, and the show on the disk is not the one loaded, so it is not
    // copied either.
    EXPECT_EQ(printed, Printed(Join({readFault, readFault, "", ""}, CopyClosingLines(false))));
    EXPECT_EQ(ReadFileBytes(source / "Q1.SHW"), saved) << "the other program's save was overwritten";
    EXPECT_FALSE(Exists(out / "Q1.SHW"));
}

// Without a save in between, the same runs copy everything: the checks see no change where none is.
TEST_F(ChangedSources, FilesNobodyChangedAreCopiedAsBefore)
{
    WriteSmallArchive(source);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"C:\\SHOWS\\Q1", "A:\\OUT"},
                                                      std::vector<std::string>{"C:\\SHOWS\\Q1", "A:\\OUT", "/U"}}) {
        auto run = MakeAttachedRun({{'C', driveC}, {'A', driveA}}, driveC);
        EXPECT_EQ(RunProgram(*run, arguments), 0);
        EXPECT_TRUE(run->out.Collected().ends_with(Lines(CopyClosingLines(true)))) << run->out.Collected();
        EXPECT_EQ(ReadFileBytes(out / "Q1.SHW"), ReadFileBytes(source / "Q1.SHW"));
    }
}

}  // namespace
}  // namespace reelpack::testing
