#include "copymode/CopyMode.h"
#include "run/Messages.h"

namespace reelpack {

namespace {

// Report names are printed closed up: a padded slide name reads as the file's own name.
void WriteListedNames(Output& out, const NameList& list)
{
    for (std::size_t i = 0; i < list.count; ++i) {
        ShortName name = list.entries[i];
        CloseBlankGap(name);
        WriteBlanks(out, 5);
        out.Write(name);
        out.EndLine();
    }
    out.EndLine();
}

}  // namespace

void RunCopyMode(Run& run)
{
    RunSettings& settings = run.settings;
    // The set-up has entered the source directory once already, so the status is not looked at.
    IgnoreStatus(DosChangeDirectory(run.dos, settings.sourceDirectory));
    const char last = settings.destination.Last();
    if (last != '\\' && last != ':') settings.destination.Append('\\');

    Output& out = run.out;
    // Only /U may write the show back, so only /U needs it open for writing.
    const ShowAccess access = settings.switchU ? ShowAccess::ForUpdate : ShowAccess::ReadOnly;
    if (!OpenShow(run, settings.showName, run.copy.showFileBlock, access)) {
        out.EndLine();
        out.Write("Couldn't open ");
        out.Write(settings.showName);
        out.EndLine();
        out.EndLine();
        return;
    }

    const bool walkedToTheEnd = CopyShowFiles(run);
    // What the closing line reports must be on the disk before it is printed, so that a stick
    // pulled out right after holds it.
    const DosStatus flushed = DosFlushDisks(run.dos);
    if (flushed != DosOk) {
        ReportError(out, flushed);
        run.copy.fileNotCopied = true;
    }
    const bool copied = walkedToTheEnd && !run.copy.fileNotCopied;
    out.EndLine();
    if (run.lists.missingList.count > 0 || run.lists.otherShowsList.count > 0) PrintReports(run);
    out.EndLine();
    run.outcome = copied ? ModeOutcome::copyComplete : ModeOutcome::copyIncomplete;
    out.Write(copied ? "This slide show was copied:" : "Not all files were copied from this slide show :");
    out.EndLine();
    out.EndLine();
    WriteBlanks(out, 6);
    out.Write(settings.showName);
    out.EndLine();
    out.EndLine();
}

void PrintReports(Run& run)
{
    if (run.lists.missingList.count > 0) ReportMissing(run);
    if (run.lists.otherShowsList.count > 0) ReportOtherShows(run);
}

void ReportMissing(Run& run)
{
    Output& out = run.out;
    const NameList& missing = run.lists.missingList;
    out.Write("The following ");
    if (missing.count == 1) {
        out.Write("file was");
    } else {
        out.WriteNumber(static_cast<std::int16_t>(missing.count), 1);
        out.Write(" files were");
    }
    out.Write(" not found:");
    out.EndLine();
    out.EndLine();
    WriteListedNames(out, missing);
}

void ReportOtherShows(Run& run)
{
    Output& out = run.out;
    const NameList& others = run.lists.otherShowsList;
    if (run.lists.missingList.count > 0) out.EndLine();
    out.Write(others.count == 1 ? "Also use ReelPack to copy this show:"
                                : "Also use ReelPack to copy each of these shows:");
    out.EndLine();
    out.EndLine();
    WriteListedNames(out, others);
}

}  // namespace reelpack
