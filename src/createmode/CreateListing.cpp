/*
 * Prints the listing shown under switchS: the header once, then a line for each chart read, just
 * before its entry joins the show.
 */
#include "createmode/CreateSteps.h"
#include "run/Messages.h"

namespace reelpack {

namespace {

// The name column is 15 wide, so that each title starts under "COMMENT".
constexpr std::int16_t nameColumnWidth = 15;

}  // namespace

void PrintCreateHeader(Run& run, const CreateState& state)
{
    run.out.EndLine();
    run.out.Write("Adding the following charts to ");
    WriteNewShowPath(run, state);
    run.out.WriteChar(':');
    run.out.EndLine();
    run.out.EndLine();
    run.out.Write("  CHARTNAME      COMMENT");
    run.out.EndLine();
    run.out.Write("--------------------------");
    run.out.EndLine();
}

void PrintChartLine(Run& run, const ShowEntry& entry)
{
    const SlideName name = textAt<12>(entry.bytes, ShowEntryRef::nameOffset);
    run.out.Write("  ");
    run.out.Write(name);
    // A name has at most 12 characters, so at least 15 - 12 = 3 blanks follow, and titles start
    // after 2 + 15 = 17 columns.
    WriteBlanks(run.out, static_cast<std::int16_t>(nameColumnWidth - static_cast<std::int16_t>(name.Length())));
    run.out.Write(textAt<40>(entry.bytes, ShowEntryRef::descriptionOffset));
    run.out.EndLine();
}

}  // namespace reelpack
