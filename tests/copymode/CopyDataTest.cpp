// What a copy holds: the source's bytes and modification time, whatever the size, over whatever
// the destination held before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CopyTree.h"

namespace reelpack::testing {
namespace {

// Runs copy mode over a source show and compares what lands in the destination with what was put
// in the source. Each test first writes the show and its slide files, and where needed an older
// file at the target, then calls Copy and reads the results back from disk. The first two tests
// look at content and times; the last two put an obstacle at a target, a read-only file or a
// symbolic link, and check both the report and that the obstacle is still there unchanged.
class CopyData : public CopyTree {};

TEST_F(CopyData, CopiesAreByteIdenticalAndCarryTheirSourcesTimes)
{
    struct Case {
        const char* name;
        std::size_t size;
    };
    // Empty, a short last block, exact blocks, and several blocks with a short end.
    const std::vector<Case> cases = {
        {"EMPTY.PIC", 0},    {"ONE.PIC", 1},      {"SHORT.PIC", 1500},
        {"EXACT.PIC", 2048}, {"BLOCK.PIC", 1024}, {"LONG.PIC", 5000},
    };
    std::vector<std::string> names;
    // The low digits are deliberately not round: the files get times ending in 001, 008, 015 and
    // so on, each more than a billion units after the last. A copy that rounds the time or gives
    // one file's time to another fails the comparison below.
    std::int64_t time = 1'234'567'890'000'000'001;
    for (const Case& c : cases) {
        names.push_back(PaddedName(c.name));
        WriteSource(c.name, PatternBytes(c.size, static_cast<std::uint8_t>(c.size)));
        // The time has to be set after the file is written, since writing would replace it with
        // the current time.
        SetModificationTime(Source(c.name), time);
        time += 1'000'000'007;
    }
    WriteShow("Q1.SHW", ShowOf(names));
    SetModificationTime(Source("Q1.SHW"), 987'654'321'123'456'789);
    // An existing target is overwritten without a word.
    WriteFileBytes(Target("SHORT.PIC"), PatternBytes(4000, 77));

    Copy({"C:\\SHOWS\\Q1", "A:\\OUT"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SHORT.PIC had 4000 bytes at the target and has 1500 in the source, so a copy that did
        // not cut the old file would leave 2500 stale bytes here.
        EXPECT_EQ(ReadFileBytes(Target(c.name)), ReadFileBytes(Source(c.name)));
        EXPECT_EQ(ModificationTime(Target(c.name)), ModificationTime(Source(c.name)));
    }
    EXPECT_EQ(ReadFileBytes(Target("Q1.SHW")), ReadFileBytes(Source("Q1.SHW")));
    EXPECT_EQ(ModificationTime(Target("Q1.SHW")), 987'654'321'123'456'789);
}

TEST_F(CopyData, TheShowsBytesAfterItsFixedPartAreCopiedToo)
{
    ShowSpec show = ShowOf({});
    show.trailing = PatternBytes(3000, 11);
    WriteShow("Q1.SHW", show);
    Copy({"C:\\SHOWS\\Q1", "A:\\OUT"});
    // The target is compared with bytes built from the specification rather than with the source
    // file, so the 3000 trailing bytes are checked independently of what the run did to the
    // source.
    EXPECT_EQ(ReadFileBytes(Target("Q1.SHW")), ShowBytes(show));
}

TEST_F(CopyData, AReadOnlyTargetIsSkippedAndLeftAlone)
{
    // KEEP.PIC comes before NEXT.PIC, so the arrival of NEXT.PIC shows that the run goes on after
    // the refusal.
    WriteShow("Q1.SHW", ShowOf({PaddedName("KEEP.PIC"), PaddedName("NEXT.PIC")}));
    WriteSource("KEEP.PIC", BytesOf("new"));
    WriteSource("NEXT.PIC", BytesOf("next"));
    WriteFileBytes(Target("KEEP.PIC"), BytesOf("old"));
    MakeReadOnly(Target("KEEP.PIC"));
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT"}), Expected({
                                                      "Can't access file.",
                                                      "",
                                                      "",
                                                      "Not all files were copied from this slide show :",
                                                      "",
                                                      "      Q1.SHW",
                                                      "",
                                                  }));
    EXPECT_EQ(ReadFileBytes(Target("KEEP.PIC")), BytesOf("old"));
    EXPECT_EQ(ReadFileBytes(Target("NEXT.PIC")), BytesOf("next"));
}

TEST_F(CopyData, ATargetThatIsASymbolicLinkIsNotFollowed)
{
    // The link points outside the destination; the file behind it must survive the run.
    tree.Write("elsewhere/PRECIOUS.DAT", "keep me");
    std::filesystem::create_symlink(tree.Path("elsewhere/PRECIOUS.DAT"), Target("LINKED.PIC"));
    WriteShow("Q1.SHW", ShowOf({PaddedName("LINKED.PIC")}));
    WriteSource("LINKED.PIC", BytesOf("intruder"));
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT"}), Expected({
                                                      "Can't access file.",
                                                      "",
                                                      "",
                                                      "Not all files were copied from this slide show :",
                                                      "",
                                                      "      Q1.SHW",
                                                      "",
                                                  }));
    EXPECT_EQ(ReadFileBytes(tree.Path("elsewhere/PRECIOUS.DAT")), BytesOf("keep me"));
    // is_symlink looks at the link itself, so this also fails if the run replaced the link with an
    // ordinary file.
    EXPECT_TRUE(std::filesystem::is_symlink(Target("LINKED.PIC")));
}

}  // namespace
}  // namespace reelpack::testing
