// The record reader on any chart or template a user might be handed: the input is the whole file.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "prodfile/ChartSummary.h"
#include "prodfile/PackageFile.h"

using namespace reelpack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A buffer of exactly the input's size, so that any read past its end is caught.
    const fuzz::Bytes input(data, data + size);
    const auto& root = fuzz::FreshScratch();
    fuzz::WriteHostFile(root / "CHART.CHT", input);

    auto run = fuzz::AttachRun({{'C', root}}, root);
    DosInstallCriticalErrorHandler(run->dos);
    const bool isTemplate = input.size() >= 4 &&
                            std::string_view(reinterpret_cast<const char*>(input.data()), 4) == "tplt";

    FileBlock fileBlock;
    if (!OpenPackageFile(run->dos, PathString("CHART.CHT"), fileBlock, DosOpenRead))
        fuzz::Violation("a plain file could not be opened");
    if (!CheckFileTag(run->dos, run->files.olderLayout, fileBlock, isTemplate ? KindTemplate : KindChart)) return 0;

    ChartSummary& summary = run->files.chartSummary;
    ReadChartSummary(run->dos, run->files.olderLayout, fileBlock, summary);
    if (DosClose(run->dos, fileBlock.transfer.handle) != DosErrorInvalidHandle)
        fuzz::Violation("the reader left the chart open");
    if (fileBlock.status != 0) {
        for (const std::uint8_t byte : summary.bytes)
            if (byte != 0) fuzz::Violation("a failed read left a summary that is not all zero");
        return 0;
    }

    // Read every field a mode reads, at the lengths the texts claim.
    std::size_t seen = summary.Title().View().size() + summary.ChartType() + summary.ChartSubtype();
    for (int i = 0; i <= ChartSummary::linkedFileCount + 1; ++i) seen += summary.LinkedFileName(i).View().size();
    if (seen == static_cast<std::size_t>(-1)) fuzz::Violation("unreachable");
    return 0;
}
