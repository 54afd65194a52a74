/*
 * Decides which names copy mode looks up and which it passes over, filling the run's report lists
 * on the way. CopyFileToTarget asks IsOtherShow, then IsHandled, and marks the name before either
 * finder runs, so a missing file is marked too. Both finders share one not-found rule: list the
 * name, report the status, return false.
 */
#include "copymode/CopySteps.h"
#include "run/Messages.h"

namespace reelpack {

namespace {

bool IsEither(char c, char upper, char lower) { return c == upper || c == lower; }

bool FoundOrListedMissing(Run& run, const PathString& name, DosStatus status)
{
    if (status == DosOk) return true;
    AddNameOnce(run.lists.missingList, name.View());
    ReportError(run.out, status);
    return false;
}

}  // namespace

bool IsNameInDirectory(const PathString& name)
{
    const std::string_view text = name.View();
    for (const char c : text) {
        if (c == '\\' || c == '/' || c == ':') return false;
    }
    // Blanks do not belong to a DOS name, so a padded ". " or ".  ." is still a directory
    // reference.
    std::string_view::size_type dots = 0;
    for (const char c : text) {
        if (c == '.') {
            ++dots;
        } else if (c != ' ') {
            return true;
        }
    }
    // Only dots and blanks get this far: ". ." counts two and is refused, "..." counts three and
    // passes.
    return dots != 1 && dots != 2;
}

bool FindFile(Run& run, const PathString& name, FindBuffer& buffer)
{
    // A refused name never reaches the search, yet ends up in the missing list like an absent
    // file, with its own status.
    return FoundOrListedMissing(
        run, name, IsNameInDirectory(name) ? DosFindFirst(run.dos, name, buffer) : StatusNameOutsideDirectory);
}

bool FindTypedFile(Run& run, const PathString& name, FindBuffer& buffer)
{
    return FoundOrListedMissing(run, name, DosFindFirst(run.dos, name, buffer));
}

bool IsHandled(const Run& run, const PathString& name) { return run.lists.handledList.Contains(name.View()); }

void MarkHandled(Run& run, const PathString& name)
{
    // No duplicate test: the callers have just asked IsHandled.
    run.lists.handledList.Append(name.View());
}

bool IsOtherShow(Run& run, const PathString& name)
{
    const std::size_t length = name.Length();
    if (length < 3) return false;
    const bool isShow = IsEither(name.At(length - 3), 'S', 's') && IsEither(name.At(length - 2), 'H', 'h') &&
                        IsEither(name.At(length - 1), 'W', 'w');
    // The run's own show must get through, because CopyShowFile sends it down this same path.
    if (!isShow || name == run.settings.showName) return false;
    AddNameOnce(run.lists.otherShowsList, name.View());
    return true;
}

}  // namespace reelpack
