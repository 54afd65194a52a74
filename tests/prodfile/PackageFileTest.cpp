/*
 * Runs the open, tag check and block transfer calls on files written to a temporary directory and
 * checks what each call leaves in the FileBlock. That block carries the handle, the status and the
 * byte count from one call to the next, so a test opens through it, transfers through it and then
 * reads the outcome from it. A refused tag closes the file, while an accepted tag or a short read
 * leaves it open for the caller.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "DosOnTempTree.h"
#include "prodfile/PackageFile.h"

namespace reelpack::testing {
namespace {

using PackageFileTest = DosOnTempTree;

// The i / 256 term shifts the sequence by one every 256 bytes. Without it each 512-byte block
// would be the same, since 7 * 512 is a multiple of 256, and a read from the wrong block would
// pass. With it block 0 starts with 0, block 1 with 2 and block 3 with 6.
Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFFu);
    return bytes;
}

TEST_F(PackageFileTest, OpenMissingFileLeavesHandleAlone)
{
    FileBlock fileBlock;
    // A recognisable value set beforehand, so that a failed open which stores anything in the
    // handle shows up below.
    fileBlock.transfer.handle = 77;
    EXPECT_FALSE(OpenPackageFile(dos, PathString("NONE.CHT"), fileBlock, DosOpenRead));
    EXPECT_EQ(fileBlock.status, DosErrorFileNotFound);
    EXPECT_EQ(fileBlock.transfer.handle, 77);
}

TEST_F(PackageFileTest, TagCheck)
{
    struct Case {
        std::string contents;
        FileKind kind;
        bool accepted;
        bool olderLayout;
        DosStatus status;
    };
    const std::string tail = "......";  // makes the header read whole
    // Acceptance and status are separate results: a file of just the four tag bytes is accepted
    // although its status is DosErrorShortTransfer, so a caller has to go by the return value.
    // Tags are case-sensitive, and "PCOK" counts only as a chart, where it also selects the older
    // layout.
    const std::vector<Case> cases = {
        {"Falc" + tail, KindChart, true, false, 0},
        {"PCOK" + tail, KindChart, true, true, 0},
        {"tplt" + tail, KindTemplate, true, false, 0},
        {"SHOW" + tail, KindShow, true, false, 0},
        {"SHOW", KindShow, true, false, DosErrorShortTransfer},  // judged on the four bytes that came
        {"Falc", KindChart, true, false, DosErrorShortTransfer},
        {"PCOK" + tail, KindTemplate, false, false, StatusWrongKind},
        {"PCOK" + tail, KindShow, false, false, StatusWrongKind},
        {"show" + tail, KindShow, false, false, StatusWrongKind},
        {"Show" + tail, KindShow, false, false, StatusWrongKind},
        {"FALC" + tail, KindChart, false, false, StatusWrongKind},
        {"pcok" + tail, KindChart, false, false, StatusWrongKind},
        {"TPLT" + tail, KindTemplate, false, false, StatusWrongKind},
        {"Falc" + tail, KindShow, false, false, StatusWrongKind},
        {"SHOW" + tail, KindChart, false, false, StatusWrongKind},
        {"SH", KindShow, false, false, StatusWrongKind},
        {"Fal", KindChart, false, false, StatusWrongKind},
        {"PCO", KindChart, false, false, StatusWrongKind},
        {"", KindShow, false, false, StatusWrongKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("contents \"" + c.contents + "\" kind " + std::to_string(c.kind));
        FileBlock fileBlock;
        ASSERT_NO_FATAL_FAILURE(WriteAndOpen("FILE.DAT", BytesOf(c.contents), fileBlock));
        bool olderLayout = !c.olderLayout;  // the check must set it either way
        EXPECT_EQ(CheckFileTag(dos, olderLayout, fileBlock, c.kind), c.accepted);
        EXPECT_EQ(fileBlock.status, c.status);
        EXPECT_EQ(olderLayout, c.olderLayout);
        // Accepted files stay open for the reader; refused ones are closed by the check.
        EXPECT_EQ(IsClosed(fileBlock), !c.accepted);
    }
}

TEST_F(PackageFileTest, ShortReadReportsWhatArrived)
{
    const Bytes contents = Pattern(5000);
    FileBlock fileBlock;
    ASSERT_NO_FATAL_FAILURE(WriteAndOpen("SHORT.SHW", contents, fileBlock));
    std::vector<std::uint8_t> buffer(8192, 0xCC);
    // Asks for 16 blocks from block 0, which is 8192 bytes, where the file has only 5000.
    EXPECT_FALSE(ReadBlocks(dos, fileBlock, buffer.data(), 16, 0));
    EXPECT_EQ(fileBlock.status, DosErrorShortTransfer);
    EXPECT_EQ(fileBlock.transfer.done, 5000);
    EXPECT_TRUE(std::equal(contents.begin(), contents.end(), buffer.begin()));
    EXPECT_FALSE(IsClosed(fileBlock)) << "a short read leaves the file open";
}

TEST_F(PackageFileTest, BlocksAreAddressedBy512Bytes)
{
    const Bytes contents = Pattern(8192);
    FileBlock fileBlock;
    ASSERT_NO_FATAL_FAILURE(WriteAndOpen("BLOCKS.SHW", contents, fileBlock, DosOpenReadWrite));

    std::vector<std::uint8_t> buffer(1024, 0);
    // The count comes before the first block: 2 blocks from block 3 are the 1024 bytes at 3 * 512
    // = 1536.
    ASSERT_TRUE(ReadBlocks(dos, fileBlock, buffer.data(), 2, 3));
    EXPECT_EQ(fileBlock.status, DosOk);
    EXPECT_EQ(fileBlock.transfer.done, 1024);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), contents.begin() + 1536));

    std::vector<std::uint8_t> written(1024, 0x42);
    ASSERT_TRUE(WriteBlocks(dos, fileBlock, written.data(), 2, 5));
    EXPECT_EQ(fileBlock.transfer.done, 1024);
    ASSERT_EQ(DosClose(dos, fileBlock.transfer.handle), DosOk);

    Bytes expected = contents;
    // Two blocks from block 5 cover 2560 up to 3584. Comparing the whole file also shows that the
    // write neither touched its neighbours nor changed the length.
    std::fill(expected.begin() + 2560, expected.begin() + 3584, 0x42);
    EXPECT_EQ(ReadFileBytes(tree.Path("BLOCKS.SHW")), expected);
}

}  // namespace
}  // namespace reelpack::testing
