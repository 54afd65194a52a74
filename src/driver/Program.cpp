#include "driver/Program.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "copymode/CopyMode.h"
#include "createmode/CreateMode.h"
#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "driver/Banner.h"
#include "driver/CommandLine.h"
#include "driver/CommandLineTraps.h"
#include "driver/HostCommandLine.h"
#include "driver/HostForms.h"
#include "run/Messages.h"
#include "verifymode/VerifyMode.h"

#ifndef REELPACK_VERSION
#error "REELPACK_VERSION must be defined by the build"
#endif

namespace reelpack {

namespace {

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
    // The run ends here: there is nothing left that a failed return could change.
    IgnoreStatus(DosChangeDirectory(run.dos, settings.originalDirectory));
}

// One show of the current directory, with the summary that ends a whole directory's check.
void RunVerifyOneShow(Run& run)
{
    VerifyShow(run, run.settings.showName);
    ReportVerifySummary(run);
}

}  // namespace

void WriteBanner(Output& out)
{
    out.EndLine();
    out.Write(BannerTitle);
    out.EndLine();
    out.Write(BannerNotice);
    out.EndLine();
    out.EndLine();
}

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
                              settings.showName.At(0) != '/' && !(settings.showName == ".SHW") && !settings.wordTooLong;
    return settings.argumentsValid;
}

void DispatchMode(Run& run)
{
    if (!CheckArguments(run.settings)) {
        ShowUsage(run.out);
    } else if (run.settings.verifyMode) {
        if (run.settings.verifyScope == VerifyScope::oneShow) {
            RunVerifyOneShow(run);
        } else {
            RunVerifyMode(run);
        }
    } else if (run.settings.createMode) {
        RunCreateMode(run);
    } else {
        RunCopyModeChecked(run);
    }
}

int RunProgram(Run& run, const std::vector<std::string>& arguments)
{
    WriteBanner(run.out);
    StartUp(run);
    ParseCommandLine(run, CommandTailFrom(arguments));
    DispatchMode(run);
    return 0;
}

namespace {

// The drives a DOS form only reads, known before its command line is parsed, so that images on
// them are locked shared: every drive of VERIFY, and every drive but the destination's of a copy
// without /U when both its paths name their drives. Where that cannot be told from the words as
// typed, a drive stays one the run may write.
std::array<DriveUse, 26> DriveUsesOfDosForm(const std::vector<std::string>& arguments)
{
    std::array<DriveUse, 26> uses{};
    const auto letterOf = [](const std::string& word) -> std::optional<std::size_t> {
        if (word.size() < 2 || word[1] != ':' || word[0] < 'A' || word[0] > 'Z') return std::nullopt;
        return static_cast<std::size_t>(word[0] - 'A');
    };
    if (arguments.empty()) return uses;
    const std::string first = UpperCaseAscii(arguments[0]);
    if (first == "VERIFY") {
        uses.fill(DriveUse::ReadOnly);
        return uses;
    }
    if (first == "CREATE") return uses;
    // Switches are told by the last character of the third and fourth words.
    for (std::size_t word = 2; word < std::min<std::size_t>(arguments.size(), 4); ++word) {
        if (UpperCaseAscii(arguments[word]).ends_with('U')) return uses;
    }
    const std::optional<std::size_t> source = letterOf(first);
    const std::optional<std::size_t> destination = arguments.size() > 1 ? letterOf(UpperCaseAscii(arguments[1]))
                                                                        : std::nullopt;
    if (!source || !destination) return uses;
    uses.fill(DriveUse::ReadOnly);
    uses[*destination] = DriveUse::ReadAndWrite;
    return uses;
}

}  // namespace

std::string SetUpHint(const HostConfig& config)
{
    if (config.hostCurrentDirectory.empty()) return "change to a directory that exists";
    // Unless REELPACK_DRIVE_C names another directory, C: is the current directory itself, which
    // always has a DOS form; so the fix is to stand on a drive, or to let C: be where one stands.
    return "change to a directory on a mapped drive (with 8.3 names below its root), or unset REELPACK_DRIVE_C "
           "so that C: is the current directory; reelpack --help shows the forms that take host paths";
}

std::string_view ProgramVersion() { return REELPACK_VERSION; }

int ProgramMain(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    if (IsHostCommandLine(arguments)) return HostMain(arguments);
    // The short option that every host tool knows, typed alone, would be a show named -H.
    if (arguments.size() == 1 && arguments.front() == "-h") return HostMain({"--help"});

    constexpr int setUpError = 2;
    std::string error;
    if (!CheckDosCommandLine(arguments, error)) {
        std::fprintf(stderr, "reelpack: %s\n", error.c_str());
        HintAtHelpOnTerminal();
        return setUpError;
    }
    // The run holds the 8 KiB show image and the copy buffer, so it lives on the heap.
    auto run = std::make_unique<Run>(stdout);
    HostConfig config = HostConfig::FromEnvironment();
    config.driveUses = DriveUsesOfDosForm(arguments);
    if (!DosAttachHost(run->dos, config, error)) {
        std::fprintf(stderr, "reelpack: %s; %s\n", error.c_str(), SetUpHint(config).c_str());
        HintAtHelpOnTerminal();
        return setUpError;
    }
    const int exitCode = RunProgram(*run, arguments);
    if (!run->settings.argumentsValid) HintAtHelpOnTerminal();
    return exitCode;
}

}  // namespace reelpack
