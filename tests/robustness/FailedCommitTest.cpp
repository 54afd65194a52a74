// The close that puts a copy under its name can fail: here another program puts a directory of
// that name in the way while the copy is being written. The copy is then reported, its temporary
// file goes, copying goes on, and the closing line says that not all files were copied.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SafetyTree.h"
#include "driver/Program.h"
#include "support/FilesBeingWritten.h"
#include "support/RunFixture.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

class FailedCommit : public ::testing::Test, protected SafetyDrives {};

TEST_F(FailedCommit, IsReportedAndMakesTheCopyIncomplete)
{
    const fs::path out = tree.Dir("a/OUT");
    WriteSmallArchive(source);

    auto run = MakeAttachedRun({{'C', driveC}, {'A', driveA}}, driveC);
    bool struck = false;
    run->dos.beforeService = [&](std::string_view service, std::string_view) {
        // The first close while ONE.PIC is being written: the copy pair's closes are next.
        if (struck || service != "DosClose" || FileBeingWritten(out).empty()) return;
        struck = true;
        fs::create_directory(out / "ONE.PIC");
    };
    EXPECT_EQ(RunProgram(*run, {"C:\\SHOWS\\Q1", "A:\\OUT", "/S"}), 0);
    ASSERT_TRUE(struck);
    EXPECT_EQ(run->out.Collected(),
              Printed(Join({"", CopyingLine("ONE.PIC"), "Can't access file.", CopyingLine("SYM.SYM"),
                            CopyingLine("MAP.CHT"), CopyingLine("BIG.PIC"), CopyingLine("Q1.SHW"), "", ""},
                           CopyClosingLines(false))));
    EXPECT_TRUE(fs::is_directory(out / "ONE.PIC"));
    EXPECT_EQ(TemporaryFilesUnder(out), std::vector<std::string>{});
    for (const char* name : {"SYM.SYM", "MAP.CHT", "BIG.PIC", "Q1.SHW"}) {
        EXPECT_EQ(ReadFileBytes(out / name), ReadFileBytes(source / name)) << name;
    }
}

}  // namespace
}  // namespace reelpack::testing
