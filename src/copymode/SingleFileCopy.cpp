#include "copymode/CopySteps.h"
#include "run/Messages.h"

namespace reelpack {

namespace {

void AnnounceTarget(Run& run, PathString source, TargetPath target)
{
    CloseBlankGap(source);
    CloseBlankGap(target);
    run.out.Write("Copying ");
    run.out.Write(source);
    run.out.Write(" to ");
    run.out.Write(target);
    run.out.EndLine();
}

void AskForBlock(TransferBlock& block, std::uint8_t* buffer, std::uint16_t count)
{
    block.count = count;
    block.buffer = buffer;
}

// Whether the source now open is another version than the one the run read of it: a chart whose
// links were read, or the show that was loaded (unless /U wrote it back since).
bool ChangedSinceRead(Run& run, const PathString& source, SourceOrigin origin)
{
    std::optional<FileStamp> read;
    if (origin == SourceOrigin::Typed) {
        if (!run.copy.showWrittenBack) read = run.copy.loadedShow;
    } else if (const auto known = run.chartReadings.find(std::string(source.View()));
               known != run.chartReadings.end() && known->second.outcome == ChartReading::Outcome::Read) {
        read = known->second.stamp;
    }
    if (!read) return false;
    const std::optional<FileStamp> now = DosFileStamp(run.dos, run.copy.copySource.handle);
    return now && *now != *read;
}

}  // namespace

TargetPath TargetFor(const Run& run, const PathString& name)
{
    TargetPath target(run.settings.destination.View());
    target.Append(name);
    return target;
}

bool CopyFile(Run& run, const PathString& source, const PathString& target)
{
    return CopyFileToTarget(run, source, TargetPath(target.View()));
}

bool CopyFileToTarget(Run& run, const PathString& source, const TargetPath& target, SourceOrigin origin)
{
    if (IsOtherShow(run, source)) return true;
    if (IsHandled(run, source)) return true;
    MarkHandled(run, source);
    if (run.settings.switchS) AnnounceTarget(run, source, target);
    const bool found = origin == SourceOrigin::Typed ? FindTypedFile(run, source, run.copy.sharedFindBuffer)
                                                     : FindFile(run, source, run.copy.sharedFindBuffer);
    if (!found) return true;

    CopyState& copy = run.copy;
    // A target longer than a DOS path cannot exist on the disk; refusing it as a path that does
    // not exist keeps it from being cut into the name of another file.
    const bool targetFits = PathString::Fits(target.View());
    const PathString targetPath(target.View());
    // The target can be the source itself under another name (a hard link, one file mapped
    // twice); creating it would empty the source before a byte is read, so it is refused as a file
    // that cannot be accessed and stays as it is.
    const DosStatus created = !targetFits ? DosErrorPathNotFound
                              : DosSameFile(run.dos, source, targetPath)
                                  ? DosErrorAccessDenied
                                  : DosCreate(run.dos, targetPath, copy.copyTarget.handle);
    if (created != DosOk) {
        ReportError(run.out, created);
        copy.fileNotCopied = true;
        return true;
    }
    // The target is created before the source is opened, a DOS habit kept: a source that cannot
    // be opened (a subdirectory) leaves an empty target behind.
    const DosStatus opened = DosOpen(run.dos, source, DosOpenRead, copy.copySource.handle);
    if (opened != DosOk) {
        ReportError(run.out, opened);
        // The empty target stays behind as DOS left it; the copy has failed whatever the close answers.
        IgnoreStatus(DosClose(run.dos, copy.copyTarget.handle));
        copy.fileNotCopied = true;
        return true;
    }
    // A private source gives a private copy; only invalid handles could refuse this.
    IgnoreStatus(DosLimitAccessToSource(run.dos, copy.copySource.handle, copy.copyTarget.handle));
    if (ChangedSinceRead(run, source, origin)) {
        // Another program changed the file since the run read it: the copy would not be the file
        // whose links were copied, or the show that was loaded. What stood under the target stays.
        ReportError(run.out, DosErrorReadFault);
        IgnoreStatus(DosClose(run.dos, copy.copySource.handle));
        DosAbandon(run.dos, copy.copyTarget.handle);
        copy.fileNotCopied = true;
        return true;
    }
    const DosStatus positioned = DosSeek(run.dos, copy.copySource.handle, 0);
    if (positioned != DosOk) {
        ReportError(run.out, positioned);
        CloseCopyPair(run, CloseFailures::Ignored);
        copy.fileNotCopied = true;
        return true;
    }
    if (!TransferData(run, targetPath)) return false;

    const DosStatus stamped = DosCopyFileTime(run.dos, copy.copySource.handle, copy.copyTarget.handle);
    if (stamped != DosOk) ReportError(run.out, stamped);
    CloseCopyPair(run, CloseFailures::Reported);
    return true;
}

void AnnounceCopy(Run& run, PathString source, PathString target)
{
    AnnounceTarget(run, source, TargetPath(target.View()));
}

bool TransferData(Run& run, const PathString& target)
{
    CopyState& copy = run.copy;
    std::uint8_t* const buffer = copy.copyBuffer.data();

    AskForBlock(copy.copySource, buffer, CopyState::copyBlockSize);
    DosStatus status = DosRead(run.dos, copy.copySource);
    bool writeFailed = false;
    while (status == DosOk) {
        AskForBlock(copy.copyTarget, buffer, CopyState::copyBlockSize);
        status = DosWrite(run.dos, copy.copyTarget);
        if (status != DosOk) {
            writeFailed = true;
            break;
        }
        AskForBlock(copy.copySource, buffer, CopyState::copyBlockSize);
        status = DosRead(run.dos, copy.copySource);
    }
    // A short read is the end of the file: what it brought is written as it is, possibly nothing.
    if (!writeFailed && status == DosErrorShortTransfer) {
        AskForBlock(copy.copyTarget, buffer, copy.copySource.done);
        status = DosWrite(run.dos, copy.copyTarget);
    }
    if (status == DosOk) return true;

    // A partial copy would pass for a whole one, so it is removed.
    ReportError(run.out, status);
    CloseCopyPair(run, CloseFailures::Ignored);
    IgnoreStatus(DosDelete(run.dos, target));
    copy.fileNotCopied = true;
    return false;
}

void CloseCopyPair(Run& run, CloseFailures failures)
{
    const DosStatus sourceClosed = DosClose(run.dos, run.copy.copySource.handle);
    const DosStatus targetClosed = DosClose(run.dos, run.copy.copyTarget.handle);
    if (failures == CloseFailures::Ignored) return;
    if (sourceClosed != DosOk) ReportError(run.out, sourceClosed);
    // The target's close is what puts the copy under its name; a source that will not close has
    // still been copied whole.
    if (targetClosed != DosOk) {
        ReportError(run.out, targetClosed);
        run.copy.fileNotCopied = true;
    }
}

}  // namespace reelpack
