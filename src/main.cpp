#include <string>
#include <vector>

#include "dos/host/HostProcess.h"
#include "driver/HostCommandLine.h"
#include "driver/HostForms.h"
#include "driver/Program.h"
#include "run/Messages.h"
#include "run/Output.h"

namespace {

// DOS's "insufficient memory", which the program has no text for.
constexpr reelpack::DosStatus insufficientMemory = 8;

// A run whose memory runs out ends with the error line the program prints for any status, in its
// form's line end: exit 0 in the DOS forms, as for every error they report, and 1 in the host
// forms.
void PrepareOutOfMemoryEnding(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const bool hostForm = reelpack::IsHostCommandLine(arguments);
    reelpack::Output line(nullptr, hostForm ? reelpack::LineEnd::host : reelpack::LineEnd::crLf);
    reelpack::ReportError(line, insufficientMemory);
    reelpack::EndRunWhenMemoryRunsOut(line.Collected(), hostForm ? reelpack::exitFailure : 0);
}

}  // namespace

int main(int argc, char** argv)
{
    reelpack::PrepareHostProcess();
    PrepareOutOfMemoryEnding(argc, argv);
    return reelpack::ProgramMain(argc, argv);
}
