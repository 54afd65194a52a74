#include "copymode/CopyMode.h"
#include "prodfile/FileNameCheck.h"
#include "run/Messages.h"

namespace reelpack {

namespace {

// Offsets in the first bytes of a show file, as ReadShowDescription takes them.
constexpr std::uint16_t showHeadSize = 50;
constexpr std::size_t showHeadDescriptionOffset = 8;

// The chart, template or show behind a slide's name, found in the show's directory and opened for
// reading with its tag checked. The search's own name is used from here on, since a stored name
// may be padded. Every failure but a missing file is reported.
bool OpenSlideFile(Run& run, FindBuffer& buffer, const PathString& name, FileKind kind, FileBlock& fileBlock)
{
    if (!IsNameInDirectory(name)) return false;
    if (DosFindFirst(run.dos, name, buffer) != DosOk) return false;
    const PathString found = buffer.FoundName();
    if (!IsPlainFileName(run.dos, fileBlock.status, found) ||
        !OpenPackageFile(run.dos, found, fileBlock, DosOpenRead) ||
        !CheckFileTag(run.dos, run.files.olderLayout, fileBlock, kind)) {
        ReportError(run.out, fileBlock.status);
        return false;
    }
    return true;
}

// The chart or template behind a slide's name, read once for the run.
const ChartReading& ReadSlideChart(Run& run, FindBuffer& buffer, const PathString& name, FileKind kind)
{
    const auto [known, added] = run.chartReadings.try_emplace(std::string(name.View()));
    ChartReading& reading = known->second;
    if (!added) return reading;
    if (!IsNameInDirectory(name) || DosFindFirst(run.dos, name, buffer) != DosOk) return reading;
    // The search's own name is used from here on, since a stored name may be padded.
    const PathString found = buffer.FoundName();
    FileBlock chartFile;
    if (IsPlainFileName(run.dos, chartFile.status, found) && OpenPackageFile(run.dos, found, chartFile, DosOpenRead) &&
        CheckFileTag(run.dos, run.files.olderLayout, chartFile, kind)) {
        reading.stamp = DosFileStamp(run.dos, chartFile.transfer.handle);
        ReadChartSummary(run.dos, run.files.olderLayout, chartFile, run.files.chartSummary);
    }
    if (chartFile.status != DosOk) {
        reading.outcome = ChartReading::Outcome::Failed;
        reading.failure = chartFile.status;
        return reading;
    }
    const ChartSummary& summary = run.files.chartSummary;
    reading.outcome = ChartReading::Outcome::Read;
    reading.chartType = summary.ChartType();
    reading.chartSubtype = summary.ChartSubtype();
    reading.title = summary.Title();
    for (int entry = 1; entry <= ChartSummary::linkedFileCount; ++entry) {
        reading.linkedFiles[static_cast<std::size_t>(entry - 1)] = summary.LinkedFileName(entry);
    }
    return reading;
}

// A reading as the one chart summary of the run holds it, for the steps that read it there.
void LoadSummary(ChartSummary& summary, const ChartReading& reading)
{
    // Only the fields a reading holds are ever read back from a loaded summary, and they all lie
    // before the end of the linked-file table; clearing the whole 11 KB image for every slide cost
    // more than the rest of the slide's check.
    constexpr std::size_t fieldsEnd = ChartSummary::LinkedFileOffset(ChartSummary::linkedFileCount + 1);
    std::fill_n(summary.bytes.begin(), fieldsEnd, std::uint8_t{0});
    setTextAt(summary.bytes, ChartSummary::titleOffset, reading.title);
    setU16At(summary.bytes, ChartSummary::chartTypeOffset, reading.chartType);
    setU16At(summary.bytes, ChartSummary::chartSubtypeOffset, reading.chartSubtype);
    for (int entry = 1; entry <= ChartSummary::linkedFileCount; ++entry) {
        setTextAt(summary.bytes, ChartSummary::LinkedFileOffset(entry) + ChartSummary::linkedNameOffset,
                  reading.linkedFiles[static_cast<std::size_t>(entry - 1)]);
    }
}

}  // namespace

FileKind KindFromName(const PathString& name)
{
    switch (name.Last()) {
    case 'L':
    case 'l': return KindTemplate;
    case 'T':
    case 't': return KindChart;
    case 'W':
    case 'w': return KindShow;
    default: return KindOther;
    }
}

bool InspectSlideFile(Run& run, FindBuffer& buffer, const PathString& name)
{
    const FileKind kind = KindFromName(name);
    if (kind == KindOther || kind == KindShow) return false;
    const ChartReading& reading = ReadSlideChart(run, buffer, name, kind);
    if (reading.outcome == ChartReading::Outcome::NotFound) return false;
    if (reading.outcome == ChartReading::Outcome::Failed) {
        ReportError(run.out, reading.failure);
        return false;
    }
    LoadSummary(run.files.chartSummary, reading);
    return reading.chartType == 4;
}

Text40 ReadFileDescription(Run& run, const PathString& name)
{
    const FileKind kind = KindFromName(name);
    if (kind == KindOther) return {};
    if (kind == KindShow) {
        if (!OpenSlideFile(run, run.copy.sharedFindBuffer, name, kind, run.copy.workFileBlock)) return {};
        return ReadShowDescription(run);
    }
    const ChartReading& reading = ReadSlideChart(run, run.copy.sharedFindBuffer, name, kind);
    if (reading.outcome == ChartReading::Outcome::NotFound) return {};
    if (reading.outcome == ChartReading::Outcome::Failed) {
        ReportError(run.out, reading.failure);
        return {};
    }
    LoadSummary(run.files.chartSummary, reading);
    return reading.title;
}

Text40 ReadShowDescription(Run& run)
{
    FileBlock& workFile = run.copy.workFileBlock;
    Text40 description;
    std::array<std::uint8_t, showHeadSize> head{};

    workFile.status = DosSeek(run.dos, workFile.transfer.handle, 0);
    if (workFile.status != DosOk) {
        ReportError(run.out, workFile.status);
    } else {
        workFile.transfer.count = showHeadSize;
        workFile.transfer.buffer = head.data();
        workFile.status = DosRead(run.dos, workFile.transfer);
        if (workFile.status != DosOk) {
            ReportError(run.out, workFile.status);
        } else {
            description = textAt<40>(head, showHeadDescriptionOffset);
        }
    }
    // The other show was only read, so its close can lose nothing.
    IgnoreStatus(DosClose(run.dos, workFile.transfer.handle));
    return description;
}

}  // namespace reelpack
