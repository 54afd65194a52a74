#include "copymode/CopySteps.h"
#include "run/Messages.h"

namespace reelpack {

bool OpenShow(Run& run, const PathString& name, FileBlock& fileBlock, ShowAccess access)
{
    LoadShowImage(run.dos, run.files, fileBlock, name, access);
    if (fileBlock.status == DosOk) {
        run.copy.loadedShow = DosFileStamp(run.dos, fileBlock.transfer.handle);
        return true;
    }
    AddNameOnce(run.lists.missingList, name.View());
    ReportError(run.out, fileBlock.status);
    return false;
}

bool CopyShowFiles(Run& run)
{
    bool copied = true;
    if (run.settings.switchS) run.out.EndLine();

    // `slideCount` and `order` come from the file: the walk never leaves the 90 slots.
    const int walkLength = run.files.showImage.WalkLength();
    for (int position = 1; position <= walkLength && copied; ++position) copied = CopySlide(run, position);

    FileBlock& showFile = run.copy.showFileBlock;
    if (run.settings.switchU && copied) {
        // The refreshed descriptions reach the source show only when every slide was copied, so a
        // walk that stopped early leaves the source as it was. A failed write-back is not reported:
        // the show is then copied as the disk holds it. One refused because another program saved
        // the show meanwhile is: that save stays, and the show is not copied.
        SaveShowImage(run.dos, run.files, showFile);
        run.copy.showWrittenBack = showFile.status == DosOk;
        if (showFile.status == DosErrorReadFault) {
            ReportError(run.out, showFile.status);
            run.copy.fileNotCopied = true;
        }
    } else {
        const DosStatus closed = DosClose(run.dos, showFile.transfer.handle);
        if (closed != DosOk) ReportError(run.out, closed);
    }

    if (copied) copied = CopyShowFile(run);
    return copied;
}

bool CopySlide(Run& run, int position)
{
    const int slotNumber = run.files.showImage.SlotOfPosition(position);
    // A position whose order entry names no slot holds no slide.
    if (slotNumber == 0) return true;
    const ShowEntryRef slide = run.files.showImage.Slot(slotNumber);
    const PathString name(slide.Name().View());

    if (InspectSlideFile(run, run.copy.sharedFindBuffer, name) && !CopyLinkedFiles(run)) return false;
    if (run.settings.switchU) slide.SetDescription(ReadFileDescription(run, name));
    return CopyFileToTarget(run, name, TargetFor(run, name));
}

bool CopyLinkedFiles(Run& run)
{
    for (int entry = 1; entry <= ChartSummary::linkedFileCount; ++entry) {
        const LinkedName linked = run.files.chartSummary.LinkedFileName(entry);
        if (linked.Empty()) continue;
        const PathString name(linked.View());
        const TargetPath target = TargetFor(run, name);

        // A file the destination already holds is kept as it is, even when the source is newer. A
        // name that reaches outside the show's directory, or a target too long for a path, is not
        // probed at all: CopyFile refuses it.
        if (IsNameInDirectory(name) && PathString::Fits(target.View()) &&
            DosFindFirst(run.dos, PathString(target.View()), run.copy.sharedFindBuffer) == DosOk) {
            continue;
        }
        if (!CopyFileToTarget(run, name, target)) return false;
    }
    return true;
}

bool CopyShowFile(Run& run)
{
    const PathString& showName = run.settings.showName;
    return CopyFileToTarget(run, showName, TargetFor(run, showName), SourceOrigin::Typed);
}

}  // namespace reelpack
