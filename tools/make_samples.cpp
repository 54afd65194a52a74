// Writes the bundled sample shows: an archive directory as a user of the presentation package would
// have it, with two shows, their charts, a chart that links further files, a slide whose file is
// missing, a chart in the older layout and a few plain files.
//
// The files are made by the same fixture writer that the tests use, so the samples are built byte by
// byte from the package's own layouts and never copied from anywhere.
//
// Usage: reelpack_make_samples OUTPUT-DIRECTORY
// The directory ARCHIVE inside OUTPUT-DIRECTORY is removed and written anew.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/PackageFixtures.h"
#include "support/TempTree.h"

namespace {

namespace fs = std::filesystem;
using reelpack::testing::Bytes;

// Every sample file gets the same time stamp, so that two builds give the same tree and a copy's
// time can be compared with its source's at a glance: 28 March 1994, 10:00 UTC.
constexpr std::int64_t SampleTime = 764848800LL * 1000000000LL;

// A show keeps each slide's own data in two 512-byte blocks past its fixed part; the samples carry
// such blocks so that a copied show is as long as a real one.
constexpr std::uint16_t FirstDataBlock = 16;
constexpr std::size_t SlideDataSize = 2 * 512;

reelpack::testing::SlideSpec Slide(std::string_view name, std::uint8_t chartType, std::string_view description)
{
    reelpack::testing::SlideSpec slide;
    slide.name = reelpack::testing::PaddedName(name);
    slide.chartType = chartType;
    slide.description = std::string(description);
    return slide;
}

Bytes PatternBytes(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t index = 0; index < size; ++index) {
        bytes[index] = static_cast<std::uint8_t>((index * 7 + seed) & 0xFFu);
    }
    return bytes;
}

Bytes ShowWithData(std::string_view description, std::vector<reelpack::testing::SlideSpec> slides)
{
    reelpack::testing::ShowSpec show;
    show.description = std::string(description);
    for (std::size_t index = 0; index < slides.size(); ++index) {
        slides[index].dataBlock = static_cast<std::uint16_t>(FirstDataBlock + 2 * index);
    }
    show.trailing = PatternBytes(SlideDataSize * slides.size(), 0x5A);
    show.slides = std::move(slides);
    return reelpack::testing::ShowBytes(show);
}

Bytes Chart(std::string_view title, std::uint16_t chartType, std::vector<std::string> linkedFiles = {})
{
    reelpack::testing::ChartSpec chart;
    chart.title = std::string(title);
    chart.chartType = chartType;
    chart.linkedFiles = std::move(linkedFiles);
    return reelpack::testing::ChartBytes(chart);
}

Bytes OlderLayoutChart(std::string_view title, std::uint16_t chartType)
{
    reelpack::testing::ChartSpec chart;
    chart.title = std::string(title);
    chart.chartType = chartType;
    return reelpack::testing::OlderLayoutChartBytes(chart);
}

struct SampleFile {
    std::string name;
    Bytes bytes;
};

std::vector<SampleFile> ArchiveFiles()
{
    // QUARTER.SHW: a text chart, a bar chart, a map chart (type 4) that links two symbol files,
    // a bit-map, a chart that the archive lacks, and another show.
    Bytes quarter = ShowWithData("Third quarter review",
                                 {Slide("TITLE.CHT", 1, "Third quarter review"),
                                  Slide("SALES.CHT", 2, "Sales by region"), Slide("OFFICES.CHT", 4, "Our offices"),
                                  Slide("LOGO.PIC", 0, "Company logo"), Slide("TRENDS.CHT", 2, "Five-year trends"),
                                  Slide("BUDGET.SHW", 0, "Budget for next year")});
    // BUDGET.SHW shares the logo with QUARTER.SHW.
    Bytes budget = ShowWithData("Budget for next year",
                                {Slide("COSTS.CHT", 3, "Costs by department"), Slide("LOGO.PIC", 0, "Company logo")});

    std::string notes = "Slides for the quarterly meeting.\r\n"
                        "TRENDS.CHT is still being drawn.\r\n";

    return {
        {"QUARTER.SHW", quarter},
        {"BUDGET.SHW", budget},
        {"TITLE.CHT", Chart("Third quarter review", 1)},
        {"SALES.CHT", Chart("Sales by region", 2)},
        {"OFFICES.CHT", Chart("Our offices", 4, {"EUROPE.SYM", "ASIA.SYM"})},
        {"COSTS.CHT", Chart("Costs by department", 3)},
        {"OLDPLAN.CHT", OlderLayoutChart("Plan from last year", 1)},
        {"EUROPE.SYM", PatternBytes(700, 0x11)},
        {"ASIA.SYM", PatternBytes(650, 0x22)},
        {"LOGO.PIC", PatternBytes(3000, 0x33)},
        {"NOTES.TXT", reelpack::testing::BytesOf(notes)},
    };
}

int WriteSamples(const fs::path& output)
{
    const fs::path archive = output / "ARCHIVE";
    std::error_code error;
    fs::remove_all(archive, error);
    if (error) {
        std::fprintf(stderr, "reelpack_make_samples: cannot remove %s: %s\n", archive.string().c_str(),
                     error.message().c_str());
        return 1;
    }
    fs::create_directories(archive, error);
    if (error) {
        std::fprintf(stderr, "reelpack_make_samples: cannot create %s: %s\n", archive.string().c_str(),
                     error.message().c_str());
        return 1;
    }
    for (const SampleFile& file : ArchiveFiles()) {
        const fs::path path = archive / file.name;
        reelpack::testing::WriteFileBytes(path, file.bytes);
        reelpack::testing::SetModificationTime(path, SampleTime);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: reelpack_make_samples OUTPUT-DIRECTORY\n");
        return 2;
    }
    // The fixture writer reports a file it cannot write by throwing; a build step only needs the
    // message and a failing exit code.
    try {
        return WriteSamples(argv[1]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "reelpack_make_samples: %s\n", failure.what());
        return 1;
    }
}
