#include <algorithm>
#include <string>

#include "copymode/CopyMode.h"
#include "infomode/InfoMode.h"
#include "prodfile/FileNameCheck.h"
#include "run/Messages.h"

namespace reelpack {

namespace {

// A name from the show or a chart counts as found only in the show's own directory, as copy and
// verify mode look it up.
Presence PresenceOf(Run& run, const PathString& name, FindBuffer& found)
{
    if (!IsNameInDirectory(name)) return Presence::missing;
    return DosFindFirst(run.dos, name, found) == DosOk ? Presence::found : Presence::missing;
}

// The chart or template that was found under the slide's name, read as the other modes read it
// but with nothing reported: a failure is kept in the slide's entry instead.
void ReadChart(Run& run, const FindBuffer& found, FileKind kind, SlideInfo& slide)
{
    const PathString foundName = found.FoundName();
    FileBlock chartFile;
    ChartSummary& summary = run.files.chartSummary;
    if (IsPlainFileName(run.dos, chartFile.status, foundName) &&
        OpenPackageFile(run.dos, foundName, chartFile, DosOpenRead) &&
        CheckFileTag(run.dos, run.files.olderLayout, chartFile, kind)) {
        ReadChartSummary(run.dos, run.files.olderLayout, chartFile, summary);
    }
    if (chartFile.status != DosOk) {
        slide.error = chartFile.status;
        return;
    }
    ChartInfo chart;
    chart.chartType = summary.ChartType();
    chart.title = summary.Title();
    for (int entry = 1; entry <= ChartSummary::linkedFileCount; ++entry) {
        LinkedName linked = summary.LinkedFileName(entry);
        if (linked.Empty()) continue;
        FindBuffer linkSearch;
        const Presence presence = PresenceOf(run, PathString(linked.View()), linkSearch);
        CloseBlankGap(linked);
        chart.links.push_back({linked, presence});
    }
    slide.chart = std::move(chart);
}

}  // namespace

bool ShowInfo::Complete() const
{
    return std::all_of(slides.begin(), slides.end(), [](const SlideInfo& slide) {
        const bool linksFound = !slide.chart ||
                                std::all_of(slide.chart->links.begin(), slide.chart->links.end(),
                                            [](const LinkInfo& link) { return link.presence == Presence::found; });
        return slide.presence == Presence::found && slide.error == DosOk && linksFound;
    });
}

DosStatus ReadShowInfo(Run& run, const PathString& showName, ShowInfo& info)
{
    info = ShowInfo{};
    FileBlock showFile;
    LoadShowImage(run.dos, run.files, showFile, showName, ShowAccess::ReadOnly);
    if (showFile.status != DosOk) return showFile.status;
    // The whole fixed part is in memory now; the show was only read, so its close loses nothing.
    IgnoreStatus(DosClose(run.dos, showFile.transfer.handle));

    ShowImage& image = run.files.showImage;
    info.description = image.Description();
    // `slideCount` and `order` come from the file: the walk never leaves the 90 slots, and a
    // position whose order entry names no slot holds no slide.
    const int walkLength = image.WalkLength();
    for (int position = 1; position <= walkLength; ++position) {
        const int slotNumber = image.SlotOfPosition(position);
        if (slotNumber == 0) continue;
        const ShowEntryRef slot = image.Slot(slotNumber);

        SlideInfo slide;
        slide.position = position;
        slide.description = slot.Description();
        // The file is looked up under its name as stored, blanks before the dot included.
        const PathString storedName(slot.Name().View());
        FindBuffer found;
        slide.presence = PresenceOf(run, storedName, found);
        const FileKind kind = KindFromName(storedName);
        if (slide.presence == Presence::found && (kind == KindChart || kind == KindTemplate)) {
            ReadChart(run, found, kind, slide);
        }
        slide.file = slot.Name();
        CloseBlankGap(slide.file);
        info.slides.push_back(std::move(slide));
    }
    return DosOk;
}

std::string StatusText(DosStatus status, FileKind kind)
{
    if (status == StatusWrongKind) {
        return kind == KindShow ? "no slide show: the file does not begin with the show's tag"
                                : "no chart: the file does not begin with the tag of its kind";
    }
    if (status == StatusIsDirectory) return "a directory, not a file";
    Output message;
    ReportError(message, status);
    std::string text = message.Collected();
    // The DOS line end goes, and so do the blanks that right-align DOS's error number.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const std::size_t gap = text.find("  ");
    if (gap != std::string::npos) text.erase(gap, text.find_first_not_of(' ', gap) - gap - 1);
    return text;
}

}  // namespace reelpack
