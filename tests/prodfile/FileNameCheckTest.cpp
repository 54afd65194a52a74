/*
 * Checks two ways of telling a file name from a directory: one asks DOS about the name, the other
 * looks at the text of the path alone. The first runs in a drive C: built on a temporary tree and
 * yields both an answer and a DOS status; the second needs no drive at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DosOnTempTree.h"
#include "prodfile/FileNameCheck.h"

namespace reelpack::testing {
namespace {

using FileNameCheckTest = DosOnTempTree;

TEST_F(FileNameCheckTest, PlainFileNames)
{
    tree.Write("SHOWS/SALES.CHT", ChartBytes({}));
    tree.Dir("SHOWS/OLD.CHT");
    tree.Dir("SHOWS/AAA.TPL");
    tree.Write("SHOWS/BBB.TPL", "x");
    // The bare names below resolve in SHOWS, where the files and directories were just made.
    ASSERT_EQ(DosChangeDirectory(dos, PathString("C:\\SHOWS")), DosOk);

    struct Case {
        std::string name;
        bool plain;
        DosStatus status;
    };
    // The answer and the status are separate results: MISSING.CHT is a plain name although the
    // status says no such file exists, while NODIR\X.CHT is refused because its path fails.
    const std::vector<Case> cases = {
        {"SALES.CHT", true, 0},
        {"sales.cht", true, 0},
        {"MISSING.CHT", true, DosErrorFileNotFound},
        {"OLD.CHT", false, StatusIsDirectory},
        {"..", false, StatusIsDirectory},
        {".", false, StatusIsDirectory},
        {"\\", false, StatusIsDirectory},
        {"", false, StatusIsDirectory},
        {"B:", false, StatusIsDirectory},
        {"SALES.CHT\\", false, StatusIsDirectory},
        {"SALES.CHT/", false, StatusIsDirectory},
        {"NODIR\\X.CHT", false, DosErrorPathNotFound},
        {"*.TPL", false, StatusIsDirectory},  // judged by its first match, the directory AAA.TPL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\"");
        // A value no case expects, so a call that leaves the status unset fails even where 0 is
        // due.
        DosStatus status = 12345;
        EXPECT_EQ(IsPlainFileName(dos, status, PathString(c.name)), c.plain);
        EXPECT_EQ(status, c.status);
    }
}

TEST(LooksLikeDirectory, Forms)
{
    struct Case {
        std::string path;
        bool directory;
    };
    // A colon counts only as the second and last character: A: is a directory, A:X and :A are not.
    const std::vector<Case> cases = {
        {"", true},    {"A:", true},   {"b:", true}, {"A:\\", true},       {"SHOWS\\", true}, {"SHOWS/", true},
        {"AB", false}, {"A:X", false}, {"A", false}, {"SALES.CHT", false}, {":A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("path \"" + c.path + "\"");
        EXPECT_EQ(LooksLikeDirectory(PathString(c.path)), c.directory);
    }
}

}  // namespace
}  // namespace reelpack::testing
