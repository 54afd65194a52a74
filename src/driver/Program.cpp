#include "driver/Program.h"

#include <cstdio>
#include <memory>

#include "copymode/CopyMode.h"
#include "createmode/CreateMode.h"
#include "dos/Dos.h"
#include "driver/Banner.h"
#include "driver/CommandLine.h"
#include "driver/messages/Messages.h"
#include "verifymode/VerifyMode.h"

#ifndef REELPACK_VERSION
#error "REELPACK_VERSION must be defined by the build"
#endif

namespace reelpack {

namespace {

void WriteBanner(Output& out)
{
    out.EndLine();
    out.Write(BannerTitle);
    out.EndLine();
    out.Write(BannerNotice);
    out.EndLine();
    out.EndLine();
}

void RunCopyModeChecked(Run& run)
{
    const RunSettings& settings = run.settings;
    if (!settings.pathsValid) {
        run.out.Write("An invalid path was specified.");
        run.out.EndLine();
        return;
    }
    // Two different texts can still name one host directory (two letters mapped onto it, a
    // symbolic link); copying a directory onto itself would truncate the very files being copied.
    if (settings.sourceDirectory == settings.destination ||
        DosSameDirectory(run.dos, settings.sourceDirectory, settings.destination)) {
        run.out.Write("The source and destination paths are the same.");
        run.out.EndLine();
        return;
    }
    RunCopyMode(run);
    DosChangeDirectory(run.dos, settings.originalDirectory);
}

}  // namespace

void StartUp(Run& run)
{
    DosInstallCriticalErrorHandler(run.dos);
    run.lists.otherShowsList.count = 0;
    run.lists.handledList.count = 0;
    run.lists.missingList.count = 0;
    run.settings.pathsValid = true;
    run.settings.switchS = false;
    run.settings.switchU = false;
    run.settings.showName.Clear();
}

bool CheckArguments(RunSettings& settings)
{
    // In copy mode the set-up has already made the destination a full path, so the ':' test
    // decides only in verify and create mode, where a destination without a drive is refused.
    settings.argumentsValid = ContainsChar(settings.destination, ':') && !settings.destination.Empty() &&
                              settings.showName.At(0) != '/' && !(settings.showName == ".SHW") &&
                              !settings.wordTooLong;
    return settings.argumentsValid;
}

int RunProgram(Run& run, const std::vector<std::string>& arguments)
{
    WriteBanner(run.out);
    StartUp(run);
    ParseCommandLine(run, CommandTailFrom(arguments));
    if (!CheckArguments(run.settings)) {
        ShowUsage(run.out);
    } else if (run.settings.verifyMode) {
        RunVerifyMode(run);
    } else if (run.settings.createMode) {
        RunCreateMode(run);
    } else {
        RunCopyModeChecked(run);
    }
    return 0;
}

std::string_view ProgramVersion()
{
    return REELPACK_VERSION;
}

int ProgramMain(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

    if (arguments.size() == 1 && arguments.front() == "--version") {
        Output out(stdout);
        out.Write("reelpack ");
        out.Write(ProgramVersion());
        out.EndLine();
        return 0;
    }

    // The run holds the 8 KiB show image and the copy buffer, so it lives on the heap.
    auto run = std::make_unique<Run>(stdout);
    std::string error;
    if (!DosAttachHost(run->dos, HostConfig::FromEnvironment(), error)) {
        std::fprintf(stderr, "reelpack: %s\n", error.c_str());
        return 2;
    }
    return RunProgram(*run, arguments);
}

}  // namespace reelpack
