// Writes the fuzz targets' seed corpora with the fixture writer, so that no binary file is kept in
// the source tree and every seed is built from the package's own layouts.
//
// Usage: reelpack_fuzz_seeds OUTPUT-DIRECTORY
// Writes OUTPUT-DIRECTORY/record_reader, show_loader and mode_run, one file per seed.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TreeInput.h"
#include "support/PackageFixtures.h"
#include "support/TempTree.h"

namespace {

namespace fs = std::filesystem;
using namespace reelpack::testing;

SlideSpec Slide(std::string_view name, std::uint8_t chartType, std::string_view description,
                std::uint16_t dataBlock = 0)
{
    SlideSpec slide;
    slide.name = PaddedName(name);
    slide.chartType = chartType;
    slide.description = std::string(description);
    slide.dataBlock = dataBlock;
    return slide;
}

Bytes Chart(std::string_view tag, std::string_view title, std::uint16_t chartType, std::vector<std::string> linked = {})
{
    ChartSpec chart;
    chart.tag = std::string(tag);
    chart.title = std::string(title);
    chart.chartType = chartType;
    chart.linkedFiles = std::move(linked);
    return ChartBytes(chart);
}

// Takes no tag, unlike Chart: the spec keeps its default one, and the bytes come from the older
// layout's writer.
Bytes OlderChart(std::string_view title, std::uint16_t chartType, std::vector<std::string> linked = {})
{
    ChartSpec chart;
    chart.title = std::string(title);
    chart.chartType = chartType;
    chart.linkedFiles = std::move(linked);
    return OlderLayoutChartBytes(chart);
}

// The trailing argument is the number of 0x5A filler bytes handed to the writer; the ninety-slide
// seed passes 0 to have none.
Bytes Show(std::string_view description, std::vector<SlideSpec> slides, std::size_t trailing = 1024)
{
    ShowSpec show;
    show.description = std::string(description);
    show.slides = std::move(slides);
    show.trailing = Bytes(trailing, 0x5A);
    return ShowBytes(show);
}

// Mixes well-formed charts with streams that break the rules, so that mutation starts from both
// sides. The "tplt" seed leads the target to check for a template instead of a chart.
std::vector<Bytes> RecordReaderSeeds()
{
    // The title is 56 characters long, so a reader with a forty-character field has to cut it.
    RecordSpec longTitle = TitleRecord("A title that is much longer than forty characters in all");
    RecordSpec lyingLength = ChartTypeRecord(4, 1);
    // The record claims 60000 bytes and comes last in its stream, so a reader that believed the
    // length would run past the end of the file.
    lyingLength.declaredLength = 60000;
    return {
        Chart("Falc", "Sales by region", 2),
        Chart("Falc", "Our offices", 4, {"EUROPE.SYM", "", "ASIA.SYM", "AFRICA.SYM", "X.SYM", "Y.SYM"}),
        Chart("tplt", "A template", 1),
        OlderChart("Plan from last year", 4, {"OLD.SYM"}),
        OlderChart("Short older chart", 1, {}),
        RecordStreamBytes("Falc", {longTitle, ChartTypeRecord(4, 0), LinkedFileRecord(7, "BAD.SYM")}),
        RecordStreamBytes("Falc", {TitleRecord("No end"), lyingLength}, false),
        RecordStreamBytes("Falc", {LinkedFileRecord(0, "ZERO.SYM"), LinkedFileRecord(6, "SIX.SYM", "text")}),
    };
}

std::vector<Bytes> ShowLoaderSeeds()
{
    ShowSpec reordered;
    reordered.description = "Out of order";
    reordered.slides = {Slide("A.CHT", 1, "First"), Slide("B.CHT", 2, "Second"), Slide("C.PIC", 0, "Third")};
    reordered.slots = std::vector<int>{90, 1, 45};
    // The order names the three slots in use and also 0 and 91, which hold no slide. The target's
    // walk skips a position whose slot is 0 and reports a slot above the maximum, so 91 must not
    // come through.
    reordered.order = std::vector<std::uint16_t>{45, 0, 91, 90, 1};
    // Agrees with the five entries of the order, not with the three slides.
    reordered.slideCount = 5;
    ShowSpec negative;
    negative.slides = {Slide("A.CHT", 1, "First")};
    // One slide but a count below zero: the target demands that the walk length never be negative.
    negative.slideCount = -3;
    ShowSpec cut;
    cut.slides = {Slide("A.CHT", 1, "First")};
    // 5000 bytes end inside the 8192 that the whole-run target takes as a show's fixed part, so
    // this seed exercises a load that meets the end of the file early.
    cut.cutTo = 5000;
    std::vector<SlideSpec> full;
    for (int i = 1; i <= 90; ++i)
        full.push_back(Slide("S" + std::to_string(i) + ".CHT", 1, "Slide " + std::to_string(i)));
    return {
        Show("Third quarter review", {Slide("TITLE.CHT", 1, "Title"), Slide("OFFICES.CHT", 4, "Offices", 16)}),
        ShowBytes(reordered),
        ShowBytes(negative),
        ShowBytes(cut),
        Show("Ninety slides", full, 0),
    };
}

using reelpack::fuzz::TreeFile;

// Builds three source trees, each joined into one input. The first file of each list must be the
// show to copy, because the target passes that name to copy mode.
std::vector<Bytes> ModeRunSeeds()
{
    // MISSING.CHT has no file in the tree below, which gives the not-found report something to
    // list, and BUDGET.SHW is a second show. LOGO.PIC is wanted by both shows and by a chart, so a
    // run meets a name it has already handled.
    const Bytes quarter = Show("Third quarter review",
                               {Slide("TITLE.CHT", 1, "Title"), Slide("OFFICES.CHT", 4, "Offices"),
                                Slide("LOGO.PIC", 0, "Logo"), Slide("MISSING.CHT", 2, "Not there"),
                                Slide("BUDGET.SHW", 0, "Budget"), Slide("OLDPLAN.CHT", 1, "Old plan"),
                                Slide("FORM.TPL", 1, "A template")});
    const Bytes budget = Show("Budget", {Slide("COSTS.CHT", 3, "Costs"), Slide("LOGO.PIC", 0, "Logo")});
    // Ten files, while CutTree stops at twelve: a tree that grows past that loses its last files
    // without any message.
    const std::vector<TreeFile> archive = {
        {"QUARTER.SHW", quarter},
        {"BUDGET.SHW", budget},
        {"TITLE.CHT", Chart("Falc", "Third quarter review", 1)},
        {"OFFICES.CHT", Chart("Falc", "Our offices", 4, {"EUROPE.SYM", "ASIA.SYM", "LOGO.PIC"})},
        {"COSTS.CHT", Chart("Falc", "Costs", 3)},
        {"OLDPLAN.CHT", OlderChart("Plan from last year", 4, {"EUROPE.SYM"})},
        {"FORM.TPL", Chart("tplt", "A template", 1)},
        {"EUROPE.SYM", Bytes(700, 0x11)},
        {"ASIA.SYM", Bytes(1500, 0x22)},
        {"LOGO.PIC", Bytes(3000, 0x33)},
    };
    const std::vector<TreeFile> lowerCase = {
        {"q.shw", Show("Lower case", {Slide("a.cht", 1, "A"), Slide("B.CHT", 4, "B")})},
        {"a.cht", Chart("Falc", "A", 1)},
        {"B.CHT", Chart("Falc", "B", 4, {"..\\UP.SYM", "C:\\ROOT.SYM", "LONGNAME1.SYM"})},
        {"b.cht", Chart("Falc", "lower b", 1)},
        {"LONGNAME1.SYM", Bytes(10, 1)},
    };
    // The copied name is SELF, without an extension, beside a SELF.SHW that lists itself, so a
    // walk that followed shows without a check would not end. NEWSHOW.SHW already exists, which
    // makes create mode meet its own output name; C1.CHT is listed by no show.
    const std::vector<TreeFile> selfReference = {
        {"SELF", Show("Refers to itself", {Slide("SELF.SHW", 0, "Me"), Slide("SELF.SHW", 0, "Me again")})},
        {"SELF.SHW", Show("Refers to itself", {Slide("SELF.SHW", 0, "Me"), Slide("NEWSHOW.SHW", 0, "New")})},
        {"NEWSHOW.SHW", Show("Old new show", {})},
        {"C1.CHT", Chart("Falc", "One", 1)},
    };
    return {reelpack::fuzz::JoinTree(archive), reelpack::fuzz::JoinTree(lowerCase),
            reelpack::fuzz::JoinTree(selfReference)};
}

void WriteSeeds(const fs::path& directory, const std::vector<Bytes>& seeds)
{
    fs::create_directories(directory);
    // Files are numbered by position, so a seed inserted in the middle renames those after it.
    // Nothing is deleted here: a shorter list leaves the higher numbers of an earlier run in
    // place.
    for (std::size_t i = 0; i < seeds.size(); ++i) WriteFileBytes(directory / ("seed-" + std::to_string(i)), seeds[i]);
}

}  // namespace

int main(int argc, char** argv)
{
    // Wrong usage exits with 2, a failure while writing with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: reelpack_fuzz_seeds OUTPUT-DIRECTORY\n");
        return 2;
    }
    // The fixture writer reports a file it cannot write by throwing; this tool only needs the
    // message and a failing exit code.
    try {
        const fs::path output = argv[1];
        WriteSeeds(output / "record_reader", RecordReaderSeeds());
        WriteSeeds(output / "show_loader", ShowLoaderSeeds());
        WriteSeeds(output / "mode_run", ModeRunSeeds());
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "reelpack_fuzz_seeds: %s\n", failure.what());
        return 1;
    }
}
