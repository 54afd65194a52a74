#include "verifymode/VerifyMode.h"

#include "copymode/CopyMode.h"

namespace reelpack {

void VerifyShow(Run& run, const PathString& showName)
{
    // The show stays open in this block until the walk over it ends.
    FileBlock showFile;
    if (!OpenShow(run, showName, showFile, ShowAccess::ReadOnly)) return;

    if (run.settings.switchS) {
        run.out.EndLine();
        run.out.Write("In ");
        run.out.Write(showName);
        run.out.Write(":");
        run.out.EndLine();
        run.out.EndLine();
    }

    ShowImage& image = run.files.showImage;
    // `slideCount` and `order` come from the file: the walk never leaves the 90 slots, and a
    // position whose order entry names no slot is passed over.
    const int walkLength = image.WalkLength();
    for (int position = 1; position <= walkLength; ++position) {
        const int slotNumber = image.SlotOfPosition(position);
        if (slotNumber == 0) continue;
        const ShowEntryRef slot = image.Slot(slotNumber);

        // The chart is inspected under its name as stored, blanks before the dot included.
        PathString name(slot.Name().View());
        FindBuffer chartSearch;
        if (InspectSlideFile(run, chartSearch, name)) VerifyLinkedFiles(run);
        VerifyName(run, name);
        // The closed-up name goes back into the image, which is never written to the file.
        slot.SetName(SlideName(name.View()));
    }

    if (run.settings.switchS) run.out.EndLine();

    // Nothing was written to the show, so a failing close loses nothing.
    IgnoreStatus(DosClose(run.dos, showFile.transfer.handle));
}

void VerifyLinkedFiles(Run& run)
{
    for (int entry = 1; entry <= ChartSummary::linkedFileCount; ++entry) {
        const std::string_view linked = run.files.chartSummary.LinkedFileNameView(entry);
        if (linked.empty()) continue;
        PathString name(linked);
        VerifyName(run, name);
    }
}

}  // namespace reelpack
