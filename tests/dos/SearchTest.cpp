// Directory searches: wildcards, order, the entries of a match, and searches side by side.

#include <ctime>
#include <filesystem>

#include "dos/DosTestSupport.h"
#include "dos/SearchState.h"

namespace reelpack::testing {
namespace {

namespace fs = std::filesystem;

// Tests put host files under c, attach it as a drive, then start searches with DosFindFirst and
// carry them on with DosFind, or let FindAll collect a whole run. A search keeps its state in the
// caller's FindBuffer, so several tests turn on what becomes of that buffer: used again, copied
// and altered, or alive beside others. Find-first already delivers a match, so a loop takes the
// name in the buffer before it asks for the next. One test leaves the file system out and compares
// stored state bytes alone.
class SearchTest : public DosTest {};

using Names = std::vector<std::string>;

TEST_F(SearchTest, WildcardsMatchInDosPaddedFormAndMatchesComeInByteOrder)
{
    // The names are out of order and in mixed case, so the sorted upper-case lists below cannot
    // come from the host's own listing by luck. LONGNAME.CHART does not fit 8.3 and appears in
    // none of them.
    for (const char* name :
         {"b.cht", "A.CHT", "c.shw", "ab.cht", "x", "d.ch", "ab-c", "ab.c", "LONGNAME.CHART", "sub/inner.txt"}) {
        tree.Write(std::string("c/") + name, "x");
    }
    tree.Dir("c/dir.shw");
    AttachC();
    struct Case {
        std::string pattern;
        Names matches;
    };
    // Names are compared as eight and three places filled with blanks: D.CH has the extension "CH
    // ", so the `?` of *.CH? meets a blank, while ?.CHT needs a blank second place and so refuses
    // AB.CHT. The order is that of the written names, not the padded ones: '-' (0x2D) comes before
    // '.' (0x2E), so AB-C precedes AB.C, though a padding blank would sort before both.
    const Case cases[] = {
        {"*.CHT", {"A.CHT", "AB.CHT", "B.CHT"}},
        {"*.cht", {"A.CHT", "AB.CHT", "B.CHT"}},
        {"?.CHT", {"A.CHT", "B.CHT"}},
        {"A*.*", {"A.CHT", "AB-C", "AB.C", "AB.CHT"}},
        {"*", {"AB-C", "SUB", "X"}},                      // `*` alone is `*.` : names without extension
        {"*.SHW", {"C.SHW", "DIR.SHW"}},                  // directories match too
        {"*.CH?", {"A.CHT", "AB.CHT", "B.CHT", "D.CH"}},  // `?` matches the padding
        {"*.CHTX", {"A.CHT", "AB.CHT", "B.CHT"}},         // cut to 8.3
        {"AB*XYZ.C", {"AB.C"}},                           // what follows `*` is ignored
        {"*.*", {"A.CHT", "AB-C", "AB.C", "AB.CHT", "B.CHT", "C.SHW", "D.CH", "DIR.SHW", "SUB", "X"}},
        {"????????.???", {"A.CHT", "AB-C", "AB.C", "AB.CHT", "B.CHT", "C.SHW", "D.CH", "DIR.SHW", "SUB", "X"}},
        {"B.CHT", {"B.CHT"}},
        {"B   .CHT", {"B.CHT"}},
        {"*.SYM", {}},
        {"SUB\\*.*", {".", "..", "INNER.TXT"}},  // a subdirectory has . and ..
        {"SUB\\*.TXT", {"INNER.TXT"}},
        {"SUB\\..", {".."}},
        {".", {}},  // a root has neither
        {"C:\\SUB\\I*", {}},
        {"C:\\SUB\\I*.*", {"INNER.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        DosStatus end = DosOk;
        EXPECT_EQ(FindAll(c.pattern, &end), c.matches);
        // The same status ends a search that ran out of matches and one that never had any, so
        // only the collected names tell the two apart.
        EXPECT_EQ(end, DosErrorFileNotFound);  // DOS's 18 is reported as 2
    }
}

TEST_F(SearchTest, AMatchCarriesAttributeTimeDateSizeAndName)
{
    const fs::path chart = tree.Write("c/sales.cht", std::string(70000, 'c'));
    const fs::path locked = tree.Write("c/locked.shw", "abc");
    MakeReadOnly(locked);
    tree.Dir("c/old.cht");
    std::tm local{};
    local.tm_year = 2021 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 5;
    local.tm_min = 6;
    local.tm_sec = 9;
    // A negative value lets mktime work out whether summer time applies, so the hour stays 5 in
    // the host's zone, whichever that is.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    SetModificationTime(chart, static_cast<std::int64_t>(when) * 1'000'000'000);
    AttachC();

    FindBuffer buffer;
    buffer.bytes[0] = 0xEE;
    ASSERT_EQ(DosFindFirst(dos, PathString("SALES.CHT"), buffer), DosOk);
    EXPECT_EQ(buffer.bytes[0], 0xEE);  // byte 0 is never touched
    EXPECT_EQ(buffer.Attribute(), 0);
    // Hours start at bit 11, minutes at bit 5, and seconds are kept in units of two, so 9 seconds
    // become 4 and the odd second is lost.
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::timeOffset), (5 << 11) | (6 << 5) | 4);
    // Years count from 1980, so 2021 is stored as 41, above the month at bit 5 and the day in the
    // low five bits.
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::dateOffset), (41 << 9) | (3 << 5) | 4);
    // The size is put together from two 16-bit halves, low half first. 70000 is 1 * 65536 + 4464,
    // so a search that filled in only the low half would show up here.
    EXPECT_EQ(u16At(buffer.bytes, FindBuffer::sizeOffset) | (u16At(buffer.bytes, FindBuffer::sizeOffset + 2) << 16),
              70000);
    // The name is stored with its length in front: SALES.CHT has 9 characters.
    EXPECT_EQ(buffer.bytes[FindBuffer::nameOffset], 9);
    EXPECT_EQ(FoundNameOf(buffer), "SALES.CHT");

    ASSERT_EQ(DosFindFirst(dos, PathString("LOCKED.SHW"), buffer), DosOk);
    EXPECT_EQ(buffer.Attribute(), DosAttributeReadOnly);
    ASSERT_EQ(DosFindFirst(dos, PathString("OLD.CHT"), buffer), DosOk);
    EXPECT_TRUE(buffer.IsDirectory());
    EXPECT_EQ(buffer.Attribute(), DosAttributeDirectory);
}

TEST_F(SearchTest, SearchEndsAndFailuresAreDosStatuses)
{
    tree.Write("c/a.cht", "x");
    AttachC();
    FindBuffer buffer;
    ASSERT_EQ(DosFindFirst(dos, PathString("A.CHT"), buffer), DosOk);
    // With false the search goes on from the buffer, so the path stays empty. Asking again after
    // the end must give the same answer.
    EXPECT_EQ(DosFind(dos, false, PathString(), buffer), DosErrorFileNotFound);
    EXPECT_EQ(DosFind(dos, false, PathString(), buffer), DosErrorFileNotFound);
    EXPECT_EQ(DosFindFirst(dos, PathString("NOSUCH.CHT"), buffer), DosErrorFileNotFound);
    // A missing directory, a file used as a directory and an unattached drive are path errors,
    // unlike a missing last name.
    EXPECT_EQ(DosFindFirst(dos, PathString("NOSUCH\\*.*"), buffer), DosErrorPathNotFound);
    EXPECT_EQ(DosFindFirst(dos, PathString("A.CHT\\*.*"), buffer), DosErrorPathNotFound);
    EXPECT_EQ(DosFindFirst(dos, PathString("Q:*.*"), buffer), DosErrorPathNotFound);

    // A buffer that holds no search, or whose search state was overwritten, ends at once.
    FindBuffer empty;
    EXPECT_EQ(DosFind(dos, false, PathString(), empty), DosErrorFileNotFound);
    ASSERT_EQ(DosFindFirst(dos, PathString("*.*"), buffer), DosOk);
    FindBuffer damaged = buffer;
    // One flipped bit in the stored state must end the search instead of resuming it from an
    // altered position. The copy keeps the original buffer out of it.
    damaged.bytes[FindBuffer::searchStateOffset + 7] ^= 0x40;
    EXPECT_EQ(DosFind(dos, false, PathString(), damaged), DosErrorFileNotFound);
    // A failed find-first leaves no older search behind in the buffer, nor does one that finds
    // a single name.
    EXPECT_EQ(DosFindFirst(dos, PathString("NOSUCH.*"), buffer), DosErrorFileNotFound);
    EXPECT_EQ(DosFind(dos, false, PathString(), buffer), DosErrorFileNotFound);
    // With a second match on disk, *.CHT stops at A.CHT with B.CHT still to come. If the next
    // find-first left that state behind, the last call would return B.CHT.
    tree.Write("c/b.cht", "x");
    ASSERT_EQ(DosFindFirst(dos, PathString("*.CHT"), buffer), DosOk);
    ASSERT_EQ(DosFindFirst(dos, PathString("A.CHT"), buffer), DosOk);
    EXPECT_EQ(FoundNameOf(buffer), "A.CHT");
    EXPECT_EQ(DosFind(dos, false, PathString(), buffer), DosErrorFileNotFound);
}

TEST(SearchStateTest, AFinishedSearchIsStoredAsItsFullStateWouldBe)
{
    FindBuffer quick;
    FindBuffer full;
    // Both buffers start with the same filler, so a byte that only one of the two stores writes
    // makes the comparison fail.
    quick.bytes.fill(0xCC);
    full.bytes.fill(0xCC);
    StoreFinishedSearch(quick);
    StoreSearchState(full, SearchState{});
    EXPECT_EQ(quick.bytes, full.bytes);
    const std::optional<SearchState> loaded = LoadSearchState(quick);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->progress, SearchProgress::Finished);
}

TEST_F(SearchTest, SearchesInDifferentBuffersRunSideBySide)
{
    for (const char* name : {"a.shw", "b.shw", "c.shw", "x.cht", "y.cht"}) tree.Write(std::string("c/") + name, "x");
    AttachC();
    FindBuffer shows;
    FindBuffer charts;
    FindBuffer lookup;
    Names seenShows;
    Names seenCharts;
    ASSERT_EQ(DosFindFirst(dos, PathString("*.SHW"), shows), DosOk);
    ASSERT_EQ(DosFindFirst(dos, PathString("*.CHT"), charts), DosOk);
    DosStatus showStatus = DosOk;
    DosStatus chartStatus = DosOk;
    while (showStatus == DosOk || chartStatus == DosOk) {
        if (showStatus == DosOk) {
            seenShows.push_back(FoundNameOf(shows));
            // A look-up of its own in between, as verify mode does for each show.
            EXPECT_EQ(DosFindFirst(dos, PathString("Y.CHT"), lookup), DosOk);
            showStatus = DosFind(dos, false, PathString(), shows);
        }
        // There are three shows and two charts, so this search ends a round earlier and must stay
        // ended while the other goes on.
        if (chartStatus == DosOk) {
            seenCharts.push_back(FoundNameOf(charts));
            chartStatus = DosFind(dos, false, PathString(), charts);
        }
    }
    EXPECT_EQ(seenShows, (Names{"A.SHW", "B.SHW", "C.SHW"}));
    EXPECT_EQ(seenCharts, (Names{"X.CHT", "Y.CHT"}));
}

TEST_F(SearchTest, ASearchSeesTheProgramsOwnCreatesAndDeletes)
{
    for (const char* name : {"a.txt", "c.txt", "d.txt"}) tree.Write(std::string("c/") + name, "x");
    AttachC();
    FindBuffer buffer;
    ASSERT_EQ(DosFindFirst(dos, PathString("*.TXT"), buffer), DosOk);
    EXPECT_EQ(FoundNameOf(buffer), "A.TXT");
    ASSERT_EQ(WriteFile("B.TXT", "new"), DosOk);
    ASSERT_EQ(WriteFile("0.TXT", "before"), DosOk);  // sorts before the search's position
    ASSERT_EQ(DosDelete(dos, PathString("C.TXT")), DosOk);
    Names rest;
    while (DosFind(dos, false, PathString(), buffer) == DosOk) rest.push_back(FoundNameOf(buffer));
    // B.TXT is new but sorts after A.TXT, so it is still found; 0.TXT sorts before it and is
    // passed over, and C.TXT is gone. A list of names fixed at find-first would give C.TXT and
    // D.TXT instead.
    EXPECT_EQ(rest, (Names{"B.TXT", "D.TXT"}));
}

TEST_F(SearchTest, LowerCaseAndCaseTwinHostNamesAppearOnceInUpperCase)
{
    tree.Write("c/Chart.cht", "x");
    tree.Write("c/CHART.CHT", "x");
    tree.Write("c/chart.cht", "x");
    tree.Write("c/mixed.Shw", "x");
    AttachC();
    EXPECT_EQ(FindAll("*.*"), (Names{"CHART.CHT", "MIXED.SHW"}));
}

}  // namespace
}  // namespace reelpack::testing
