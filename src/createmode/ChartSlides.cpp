/*
 * Fills the new show with a slide for each readable chart the search finds, until the slots run
 * out. AddAllCharts drives the search, ReadChartEntry turns the found file into an entry, and
 * AppendChartEntry puts it in the show. The chart summary is shared by the run, so an entry takes
 * its fields before the next chart is read.
 */
#include "createmode/CreateSteps.h"
#include "createmode/SlideNameForm.h"
#include "prodfile/FileNameCheck.h"
#include "run/Messages.h"

namespace reelpack {

void AddAllCharts(Run& run, CreateState& state)
{
    const PathString pattern(ChartPattern);
    bool overLimit = false;
    for (bool first = true;; first = false) {
        // The end of the search, whatever status it came with, is the end of the charts.
        if (DosFind(run.dos, first, pattern, state.chartSearch) != DosOk) break;
        // Tested after a successful find, so exactly maxSlides charts fit without the message; it
        // takes one more match, readable or not, to set overLimit.
        if (run.files.showImage.SlideCount() >= ShowImage::maxSlides) {
            overLimit = true;
            break;
        }
        ShowEntry entry;
        if (!ReadChartEntry(run, state, entry)) continue;
        if (run.settings.switchS) PrintChartLine(run, entry);
        AppendChartEntry(run, state, entry);
    }
    if (overLimit) {
        run.out.EndLine();
        run.out.Write("Can't fit all of the chart files into the slide show.");
        run.out.EndLine();
    }
}

bool ReadChartEntry(Run& run, CreateState& state, ShowEntry& entry)
{
    const PathString foundName = state.chartSearch.FoundName();
    FileBlock& chart = state.chartBlock;
    PackageFiles& files = run.files;

    // Each step runs only if the one before it succeeded, so chart.status still holds the first
    // failure when it is reported below.
    bool readable = IsPlainFileName(run.dos, chart.status, foundName);
    if (readable) readable = OpenPackageFile(run.dos, foundName, chart, DosOpenRead);
    if (readable) readable = CheckFileTag(run.dos, files.olderLayout, chart, KindChart);
    if (readable) {
        ReadChartSummary(run.dos, files.olderLayout, chart, files.chartSummary);
        readable = chart.status == DosOk;
    }
    if (!readable) {
        // The open chart, if any, has been closed by the tag check or by the reader.
        ReportError(run.out, chart.status);
        return false;
    }

    const ShowEntryRef slot = entry.Ref();
    slot.SetDescription(files.chartSummary.Title());
    slot.SetName(SlideNameForm(foundName.View()));
    // The slot keeps one byte of the type: 0x0104 would be stored as 4.
    slot.SetChartType(static_cast<std::uint8_t>(files.chartSummary.ChartType() & 0xFFu));
    slot.SetChartSubtype(static_cast<std::uint8_t>(files.chartSummary.ChartSubtype() & 0xFFu));
    return true;
}

}  // namespace reelpack
