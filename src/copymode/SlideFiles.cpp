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

}  // namespace

FileKind KindFromName(const PathString& name)
{
    switch (name.Last()) {
    case 'L':
    case 'l':
        return KindTemplate;
    case 'T':
    case 't':
        return KindChart;
    case 'W':
    case 'w':
        return KindShow;
    default:
        return KindOther;
    }
}

bool InspectSlideFile(Run& run, FindBuffer& buffer, const PathString& name)
{
    const FileKind kind = KindFromName(name);
    if (kind == KindOther || kind == KindShow) return false;
    FileBlock chartFile;
    if (!OpenSlideFile(run, buffer, name, kind, chartFile)) return false;
    ReadChartSummary(run.dos, run.files.olderLayout, chartFile, run.files.chartSummary);
    if (chartFile.status != DosOk) {
        ReportError(run.out, chartFile.status);
        return false;
    }
    return run.files.chartSummary.ChartType() == 4;
}

Text40 ReadFileDescription(Run& run, const PathString& name)
{
    const FileKind kind = KindFromName(name);
    if (kind == KindOther) return {};
    FileBlock& workFile = run.copy.workFileBlock;
    if (!OpenSlideFile(run, run.copy.sharedFindBuffer, name, kind, workFile)) return {};
    if (kind == KindShow) return ReadShowDescription(run);

    ReadChartSummary(run.dos, run.files.olderLayout, workFile, run.files.chartSummary);
    if (workFile.status != DosOk) {
        ReportError(run.out, workFile.status);
        return {};
    }
    return run.files.chartSummary.Title();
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
