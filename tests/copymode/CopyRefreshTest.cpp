// The /U switch: each slide's description refreshed from its file, the source show's fixed part
// written back when every copy succeeded, and the copy carrying the refreshed show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CopyTree.h"

namespace reelpack::testing {
namespace {

// Checks what /U does to a show whose slide descriptions are out of date. The constructor writes a
// show with seven slides, each standing for a different source of a description, and keeps the
// specification in a member; RefreshedShow derives from it the bytes that the source and the copy
// must both hold after a run with /U. The other tests run without the switch, where the stale
// descriptions must survive in the copy, and with a show that is already up to date.
class CopyRefresh : public CopyTree {
protected:
    CopyRefresh()
    {
        original.description = "Quarterly figures";
        // Every slide starts with a description that is not empty, so one that the refresh should
        // clear can be told from one that was never touched.
        original.slides = {
            Slide(PaddedName("SALES.CHT"), "stale title"),  Slide(PaddedName("OTHER.SHW"), "stale show"),
            Slide(PaddedName("LOGO.PIC"), "a picture"),     Slide(PaddedName("BASE.TPL"), "stale template"),
            Slide(PaddedName("GONE.CHT"), "was here once"), Slide(PaddedName("NOTES.TXT"), "notes"),
            Slide(PaddedName("OLD.CHT"), "older layout"),
        };
        // The slide data past the fixed part belongs to the package; the write-back leaves it.
        original.trailing = PatternBytes(1024, 42);
        WriteShow("Q1.SHW", original);

        WriteSource("SALES.CHT", ChartOf("Sales by region", 1));
        ShowSpec other = ShowOf({}, "The other show's own words");
        // This show is read for its own description, which replaces "stale show" in the slide,
        // although the show itself is not copied.
        WriteShow("OTHER.SHW", other);
        WriteSource("LOGO.PIC", PatternBytes(64, 1));
        ChartSpec templ;
        templ.tag = "tplt";
        templ.title = "Template title";
        templ.chartType = 2;
        WriteSource("BASE.TPL", ChartBytes(templ));
        WriteSource("NOTES.TXT", BytesOf("not a chart"));
        ChartSpec older;
        older.title = "From the older layout";
        older.chartType = 1;
        WriteSource("OLD.CHT", OlderLayoutChartBytes(older));
    }

    // The source show as the write-back must leave it.
    Bytes RefreshedShow() const
    {
        // Starting from the original keeps all other fields, the trailing bytes included, so a
        // write-back that disturbed them would fail the comparison.
        ShowSpec refreshed = original;
        // The entries follow the order of the slides. Three are empty: the picture has no title to
        // offer, GONE.CHT does not exist, and NOTES.TXT is not a chart.
        const std::vector<std::string> descriptions = {
            "Sales by region", "The other show's own words", "", "Template title", "", "", "From the older layout"};
        for (std::size_t i = 0; i < descriptions.size(); ++i) refreshed.slides[i].description = descriptions[i];
        return ShowBytes(refreshed);
    }

    ShowSpec original;
};

TEST_F(CopyRefresh, DescriptionsAreRefreshedWrittenBackAndCopied)
{
    const std::string wrongKind = "Error code: " + std::string(13, ' ') + "9";
    EXPECT_EQ(Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/S", "/U"}, true),
              Expected({
                  "",
                  "Copying SALES.CHT to A:\\OUT\\SALES.CHT",
                  "Copying LOGO.PIC to A:\\OUT\\LOGO.PIC",
                  "Copying BASE.TPL to A:\\OUT\\BASE.TPL",
                  "Copying GONE.CHT to A:\\OUT\\GONE.CHT",
                  "File not found.",
                  // The text file is read twice, once for linked files and once for its title.
                  wrongKind,
                  wrongKind,
                  "Copying NOTES.TXT to A:\\OUT\\NOTES.TXT",
                  "Copying OLD.CHT to A:\\OUT\\OLD.CHT",
                  "Copying Q1.SHW to A:\\OUT\\Q1.SHW",
                  "",
                  "The following file was not found:",
                  "",
                  "     GONE.CHT",
                  "",
                  "",
                  "Also use ReelPack to copy this show:",
                  "",
                  "     OTHER.SHW",
                  "",
                  "",
                  "This slide show was copied:",
                  "",
                  "      Q1.SHW",
                  "",
              }));
    // The missing GONE.CHT and the two errors for NOTES.TXT do not count as failed copies, so the
    // write-back still takes place.
    EXPECT_EQ(ReadFileBytes(Source("Q1.SHW")), RefreshedShow());
    EXPECT_EQ(ReadFileBytes(Target("Q1.SHW")), RefreshedShow());
}

TEST_F(CopyRefresh, WithoutTheSwitchNothingIsWrittenBack)
{
    Copy({"C:\\SHOWS\\Q1", "A:\\OUT"});
    // Without /U the copy keeps even the stale descriptions: they are not refreshed on the way to
    // the destination either.
    EXPECT_EQ(ReadFileBytes(Target("Q1.SHW")), ShowBytes(original));
}

TEST_F(CopyRefresh, TheShowIsRewrittenEvenWhenNothingChanged)
{
    ShowSpec plain = ShowOf({PaddedName("LOGO.PIC")}, "Plain");
    WriteShow("Q1.SHW", plain);
    // The bytes are the same before and after, so a changed time is the one sign of a rewrite. It
    // is set to a known old value for that purpose.
    SetModificationTime(Source("Q1.SHW"), 1'000'000'000'000'000'000);
    Copy({"C:\\SHOWS\\Q1", "A:\\OUT", "/U"}, true);
    EXPECT_EQ(ReadFileBytes(Source("Q1.SHW")), ShowBytes(plain));
    EXPECT_NE(ModificationTime(Source("Q1.SHW")), 1'000'000'000'000'000'000);
    // The copy has the new time, so the source show must be written back before it is copied.
    EXPECT_EQ(ModificationTime(Target("Q1.SHW")), ModificationTime(Source("Q1.SHW")));
}

}  // namespace
}  // namespace reelpack::testing
