#include "verifymode/VerifyMode.h"

#include "copymode/CopyMode.h"
#include "run/Messages.h"

namespace reelpack {

namespace {

// Names are at most 13 characters, so every "Okay." and every message starts in one column.
constexpr std::int16_t nameColumnWidth = 15;

}  // namespace

void VerifyName(Run& run, PathString& name)
{
    CloseBlankGap(name);
    // IsHandled's exact comparison, answered by the list's index: a large directory checks every
    // name of every show here, and a scan of the whole list for each of them cost more than all
    // the rest of the check.
    if (run.lists.handledList.Contains(name.View())) return;
    AddNameOnce(run.lists.handledList, name.View());

    if (run.settings.switchS) {
        run.out.Write("Verifying ");
        run.out.Write(name);
        WriteBlanks(run.out, static_cast<std::int16_t>(nameColumnWidth - static_cast<std::int16_t>(name.Length())));
    }

    // A missing name has been listed by FindFile, whose message ends the line; with /S it stands
    // after the name.
    FindBuffer lookUp;
    if (FindFile(run, name, lookUp) && run.settings.switchS) {
        run.out.Write("Okay.");
        run.out.EndLine();
    }
}

}  // namespace reelpack
