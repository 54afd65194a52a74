// Writes the trees the benchmark runs on, with the same fixture writer that the tests use, so every
// show and chart is built byte by byte from the package's own layouts.
//
// Usage: reelpack_bench_trees KIND DIRECTORY OTHER-FILES [lower|upper]
//   copy    DIRECTORY/src holds COPYSHOW.SHW: 90 chart slides, each chart (2 to 8 KB) linking six
//           files of its own (1 to 64 KB), every file's contents distinct; DIRECTORY/files.txt
//           lists the host names of the show's 631 files, one a line, for `cp -p`.
//   verify  DIRECTORY/arch holds 1,000 shows of ten slides each, drawn from the same 90 charts and
//           their 540 linked files; between them the shows name every one of the charts.
//   create  DIRECTORY/arch holds the 90 charts alone.
// Each directory also holds OTHER-FILES files that no show names, as an archive directory does.
// DIRECTORY is removed and written anew.
//
// The host names of the shows, charts and linked files are written in lower case (the default),
// as files copied onto a case-sensitive host usually are, so that every look-up of a DOS name has
// to go the case-insensitive way; or in upper case, where each DOS name is its host name. The
// other files are the same in both trees.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/PackageFixtures.h"
#include "support/TempTree.h"

namespace {

namespace fs = std::filesystem;
using reelpack::testing::Bytes;

constexpr int chartCount = 90;
constexpr int linksPerChart = 6;
constexpr int verifyShowCount = 1000;
constexpr int slidesPerVerifyShow = 10;
constexpr std::uint16_t firstDataBlock = 16;
constexpr std::size_t slideDataSize = 2 * 512;

// A small, fixed generator, so that every run of the benchmark writes the same bytes.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::size_t Between(std::size_t low, std::size_t high) { return low + Next() % (high - low + 1); }
    Bytes Fill(std::size_t size)
    {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; i += 8) {
            const std::uint64_t word = Next();
            for (std::size_t k = 0; k < 8 && i + k < size; ++k)
                bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
        return bytes;
    }

private:
    std::uint64_t state_;
};

std::string Numbered(const char* format, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

enum class NameCase { Lower, Upper };

// The host name under which a file of DOS name `dosName` is written.
std::string HostName(std::string dosName, NameCase nameCase)
{
    if (nameCase == NameCase::Upper) return dosName;
    for (char& c : dosName) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return dosName;
}

std::string ChartName(int chart) { return Numbered("CHT%03d.CHT", chart); }

std::string LinkedName(int chart, int link)
{
    static constexpr std::string_view extensions[linksPerChart] = {"SYM", "PIC", "TXT", "XLS", "DAT", "PCX"};
    return Numbered("C%03dL", chart) + std::to_string(link) + "." + std::string(extensions[link - 1]);
}

// A chart of type 4 that links its six files, filled up to `size` bytes with a record that the
// reader passes over, so that reading a chart costs what reading a real one does.
Bytes ChartOfSize(int chart, std::size_t size)
{
    std::vector<reelpack::testing::RecordSpec> records;
    records.push_back(reelpack::testing::TitleRecord(Numbered("Benchmark chart %d", chart)));
    records.push_back(reelpack::testing::ChartTypeRecord(4, 0));
    for (int link = 1; link <= linksPerChart; ++link) {
        records.push_back(
            reelpack::testing::LinkedFileRecord(static_cast<std::uint16_t>(link), LinkedName(chart, link)));
    }
    const std::size_t withoutFiller = reelpack::testing::RecordStreamBytes("Falc", records).size();
    constexpr std::size_t recordHeader = 4;
    if (size > withoutFiller + recordHeader) {
        SplitMix filler(static_cast<std::uint64_t>(chart) * 7919u);
        records.push_back({200, filler.Fill(size - withoutFiller - recordHeader), std::nullopt});
    }
    return reelpack::testing::RecordStreamBytes("Falc", records);
}

reelpack::testing::SlideSpec ChartSlide(int chart)
{
    reelpack::testing::SlideSpec slide;
    slide.name = reelpack::testing::PaddedName(ChartName(chart));
    slide.chartType = 4;
    slide.description = Numbered("Benchmark chart %d", chart);
    return slide;
}

void Write(const fs::path& path, const Bytes& bytes) { reelpack::testing::WriteFileBytes(path, bytes); }

enum class LinkedFiles { Written, Omitted };

// The 90 charts and, when asked for, their 540 linked files; returns the host names written.
std::vector<std::string> WriteCharts(const fs::path& directory, LinkedFiles linkedFiles, NameCase nameCase)
{
    SplitMix sizes(20240601u);
    SplitMix contents(19940328u);
    std::vector<std::string> written;
    for (int chart = 1; chart <= chartCount; ++chart) {
        const std::string chartHost = HostName(ChartName(chart), nameCase);
        Write(directory / chartHost, ChartOfSize(chart, sizes.Between(2 * 1024, 8 * 1024)));
        written.push_back(chartHost);
        for (int link = 1; link <= linksPerChart; ++link) {
            const std::size_t size = sizes.Between(1024, 64 * 1024);
            if (linkedFiles == LinkedFiles::Omitted) continue;
            const std::string linkHost = HostName(LinkedName(chart, link), nameCase);
            Write(directory / linkHost, contents.Fill(size));
            written.push_back(linkHost);
        }
    }
    return written;
}

// Files no show names: mostly 8.3 names in lower case, some in upper case, some long names that
// DOS cannot see at all. They are empty: no run reads them, and a file without a block of its own
// is removed quickly also from a disk mounted with online discard, where freeing 100,000 blocks
// takes the better part of a minute.
void WriteOtherFiles(const fs::path& directory, int count)
{
    for (int index = 1; index <= count; ++index) {
        std::string name;
        if (index % 10 == 0) {
            name = Numbered("Archived report %07d.txt", index);
        } else if (index % 10 == 5) {
            name = Numbered("O%07d.DAT", index);
        } else {
            name = Numbered("o%07d.dat", index);
        }
        std::ofstream(directory / name, std::ios::binary);
    }
}

// A show of the first `charts` charts, each slide with its data as a show keeps it.
Bytes ShowOfCharts(const std::string& description, int charts)
{
    reelpack::testing::ShowSpec show;
    show.description = description;
    for (int chart = 1; chart <= charts; ++chart) {
        reelpack::testing::SlideSpec slide = ChartSlide(chart);
        slide.dataBlock = static_cast<std::uint16_t>(firstDataBlock + 2 * (chart - 1));
        show.slides.push_back(slide);
    }
    show.trailing = SplitMix(1u).Fill(slideDataSize * static_cast<std::size_t>(charts));
    return reelpack::testing::ShowBytes(show);
}

void WriteCopyTree(const fs::path& root, int others, NameCase nameCase)
{
    const fs::path source = root / "src";
    fs::create_directories(source);
    std::vector<std::string> files = WriteCharts(source, LinkedFiles::Written, nameCase);

    const std::string showHost = HostName("COPYSHOW.SHW", nameCase);
    Write(source / showHost, ShowOfCharts("Benchmark: 90 charts, 540 linked files", chartCount));
    files.push_back(showHost);

    WriteOtherFiles(source, others);
    std::ofstream list(root / "files.txt");
    for (const std::string& name : files) list << name << '\n';
}

void WriteVerifyTree(const fs::path& root, int others, NameCase nameCase)
{
    const fs::path archive = root / "arch";
    fs::create_directories(archive);
    WriteCharts(archive, LinkedFiles::Written, nameCase);
    for (int number = 1; number <= verifyShowCount; ++number) {
        reelpack::testing::ShowSpec show;
        show.description = Numbered("Benchmark show %d", number);
        for (int slide = 0; slide < slidesPerVerifyShow; ++slide) {
            show.slides.push_back(ChartSlide((number * slidesPerVerifyShow + slide) % chartCount + 1));
        }
        Write(archive / HostName(Numbered("SHOW%04d.SHW", number), nameCase), reelpack::testing::ShowBytes(show));
    }
    WriteOtherFiles(archive, others);
}

void WriteCreateTree(const fs::path& root, int others, NameCase nameCase)
{
    const fs::path archive = root / "arch";
    fs::create_directories(archive);
    WriteCharts(archive, LinkedFiles::Omitted, nameCase);
    WriteOtherFiles(archive, others);
}

int Usage()
{
    std::fprintf(stderr, "usage: reelpack_bench_trees copy|verify|create DIRECTORY OTHER-FILES [lower|upper]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) return Usage();
    const std::string kind = argv[1];
    const fs::path root = argv[2];
    char* end = nullptr;
    const long others = std::strtol(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0' || others < 0 || others > 9'000'000) return Usage();
    if (kind != "copy" && kind != "verify" && kind != "create") return Usage();
    const std::string caseWord = argc == 5 ? argv[4] : "lower";
    if (caseWord != "lower" && caseWord != "upper") return Usage();
    const NameCase nameCase = caseWord == "upper" ? NameCase::Upper : NameCase::Lower;
    // The fixture writer reports a file it cannot write by throwing; this tool only needs the
    // message and a failing exit code.
    try {
        fs::remove_all(root);
        fs::create_directories(root);
        const int count = static_cast<int>(others);
        if (kind == "copy") WriteCopyTree(root, count, nameCase);
        if (kind == "verify") WriteVerifyTree(root, count, nameCase);
        if (kind == "create") WriteCreateTree(root, count, nameCase);
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "reelpack_bench_trees: %s\n", failure.what());
        return 1;
    }
}
