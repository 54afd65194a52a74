#include "driver/HostForms.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "dos/DosNames.h"
#include "driver/CommandLine.h"
#include "driver/Help.h"
#include "driver/Program.h"
#include "driver/ShownHostPath.h"
#include "infomode/InfoMode.h"

namespace reelpack {

namespace {

void WriteDriveLine(Output& out, char letter, const std::string& root)
{
    out.WriteChar(letter);
    out.Write(": = ");
    out.Write(ShownHostPath(root));
    out.EndLine();
}

PathString RootOf(char letter)
{
    PathString root;
    root.Append(letter);
    root.Append(":\\");
    return root;
}

// The directory of a letter where the mode works: its root, or the directory inside the image or
// archive that the letter maps (whose length EnterPathInside has checked).
PathString DirectoryOf(char letter, const std::optional<PathInside>& inside)
{
    PathString directory = RootOf(letter);
    if (inside) directory.Append(inside->dosPath);
    return directory;
}

// A directory inside an image or archive can only be looked for once its drive is attached; one
// that is not there is a usage error, as a host directory that is not there is. The source drive
// is left standing in it, where the mode starts, as DOS would after a CD.
bool EnterPathInside(Run& run, char letter, const PathInside& inside, std::string& error)
{
    PathString directory = RootOf(letter);
    if (!directory.Append(inside.dosPath)) {
        error = "'" + inside.given + "' leads deeper than a DOS path reaches; name a directory nearer the root of '" +
                inside.file + "'";
        return false;
    }
    DosStatus status = DosChangeDirectory(run.dos, directory);
    if (status == DosOk) return true;
    if (const DosStatus critical = DosTakeCriticalError(run.dos); critical != DosOk) status = critical;
    if (status == DosErrorPathNotFound || status == DosErrorFileNotFound) {
        error = "no directory '" + inside.dosPath + "' in '" + inside.file +
                "'; name a directory that is there, its path from the root after '::'";
    } else {
        error = "cannot read '" + inside.file + "': " + StatusText(status, KindShow);
    }
    return false;
}

// The destination is entered only to see that it is there: the source drive is entered last, so
// that it is the current drive when the mode starts.
bool EnterPathsInside(Run& run, const HostPlan& plan, std::string& error)
{
    if (plan.destinationInside && !EnterPathInside(run, destinationDrive, *plan.destinationInside, error)) {
        return false;
    }
    if (plan.sourceInside) return EnterPathInside(run, sourceDrive, *plan.sourceInside, error);
    return true;
}

// The name by which DOS finds the show file: its host name upper-cased, once DOS has found the
// file by exactly that name. DOS cuts a longer name to 8.3 and takes '?' and '*' as wildcards, so
// a search that gives back another name means that DOS cannot see the file as it is named.
bool FindShowDosName(Run& run, const HostPlan& plan, PathString& dosName, std::string& error)
{
    constexpr std::size_t longestDosName = 12;
    const std::string& hostName = plan.showHostName;
    std::string upper = hostName;
    UpperCase(upper);
    FindBuffer found;
    PathString pattern = DirectoryOf(sourceDrive, plan.sourceInside);
    if (pattern.Last() != '\\') pattern.Append('\\');
    const bool searched = upper.size() <= longestDosName && pattern.Append(upper);
    const DosStatus status = searched ? DosFindFirst(run.dos, pattern, found) : DosErrorFileNotFound;
    if (status == DosOk && found.FoundName().View() == upper && !found.IsDirectory()) {
        dosName = PathString(upper);
        return true;
    }
    // On the host the file was seen before the run began; inside an image or archive this is
    // the first look for it.
    if (plan.sourceInside && status == DosOk && found.IsDirectory()) {
        error = "'" + plan.sourceInside->given + "' is a directory; name a show file in it, or check its shows with " +
                "reelpack --verify '" + plan.sourceInside->given + "'";
        return false;
    }
    if (plan.sourceInside && searched && status != DosOk) {
        error = "no show file '" + plan.sourceInside->given + "'; name an existing show file (.SHW) inside '" +
                plan.sourceInside->file + "'";
        return false;
    }
    error = "the show file name '" + hostName +
            "' is no DOS 8.3 name (at most 8 characters, a dot and at most 3, without blanks); rename the show "
            "to such a name";
    return false;
}

void ApplyHostSettings(Run& run, const HostPlan& plan, const PathString& showName)
{
    RunSettings& settings = run.settings;
    settings.switchS = plan.command.listing == Listing::eachFile;
    settings.switchU = plan.command.update == ShowUpdate::refresh;
    switch (plan.command.mode) {
    case HostMode::copy:
        // As if typed S:\NAME D:\ : the name is taken as it is, since the host named the file itself
        // (a show without the .SHW extension included).
        settings.showNameHasPath = true;
        settings.typedSourceDirectory = DirectoryOf(sourceDrive, plan.sourceInside);
        settings.showName = showName;
        settings.destination = DirectoryOf(destinationDrive, plan.destinationInside);
        SetUpDirectories(run, settings.typedSourceDirectory, settings.destination, settings.pathsValid);
        break;
    case HostMode::verify:
        settings.verifyMode = true;
        settings.destination = DirectoryOf(sourceDrive, plan.sourceInside);
        if (!showName.Empty()) {
            settings.verifyScope = VerifyScope::oneShow;
            settings.showName = showName;
        }
        break;
    case HostMode::create:
        settings.createMode = true;
        settings.destination = DirectoryOf(sourceDrive, plan.sourceInside);
        break;
    case HostMode::info:
    case HostMode::help:
    case HostMode::version: break;
    }
}

std::string WriteErrorLine(int hostError) { return "write error: " + std::generic_category().message(hostError); }

int ReportOnStandardError(int status, const std::string& error)
{
    // The line quotes the paths the user gave, and they may hold any byte.
    std::fprintf(stderr, "reelpack: %s\n", ShownHostPath(error).c_str());
    return status;
}

bool IsShowOrChartName(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    UpperCase(extension);
    return extension == ".SHW" || extension == ".CHT";
}

// DOS sees only 8.3 names, so a show or chart under a longer name is passed over by every search
// of the directory; the host forms say so rather than leave the user to wonder why it is not
// there. A drive that is an image holds DOS names only.
void TellNamesDosCannotSee(const std::string& directory)
{
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) return;
    std::vector<std::string> unseen;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        // As UTF-8 on every host: a Windows name the narrow code page lacks must not stop the listing.
        const std::u8string utf8 = entry->path().filename().u8string();
        std::string name(utf8.begin(), utf8.end());
        if (IsShowOrChartName(name) && !VisibleDosName(name)) unseen.push_back(std::move(name));
    }
    std::sort(unseen.begin(), unseen.end());
    for (const std::string& name : unseen) {
        std::fprintf(stderr, "reelpack: '%s' is no DOS 8.3 name: not looked at\n", ShownHostPath(name).c_str());
    }
}

// --info: no drive lines and no banner, so that the text and the JSON object are all there is.
// A show that cannot be read is a usage error, as a path that names no show is.
int RunInfoForm(Run& run, const HostPlan& plan, const PathString& showName, std::string& error)
{
    ShowInfo info;
    const DosStatus loaded = ReadShowInfo(run, showName, info);
    const std::string shownShow = ShownHostPath(plan.command.operands.front());
    if (loaded != DosOk) {
        error = "cannot read the show '" + shownShow + "': " + StatusText(loaded, KindShow);
        return exitUsage;
    }
    if (plan.command.format == InfoFormat::json) {
        WriteInfoJson(run.out, shownShow, info);
    } else {
        WriteInfoText(run.out, shownShow, info);
    }
    if (run.out.WriteError() != 0) {
        error = WriteErrorLine(run.out.WriteError());
        return exitFailure;
    }
    return info.Complete() ? exitSuccess : exitFailure;
}

// --help and --version: the only host words that run no mode.
int WriteHostWords(HostMode mode)
{
    Output out(stdout, LineEnd::host);
    if (mode == HostMode::help) {
        WriteHelp(out);
    } else {
        out.Write("reelpack ");
        out.Write(ProgramVersion());
        out.EndLine();
    }
    if (out.WriteError() != 0) return ReportOnStandardError(exitFailure, WriteErrorLine(out.WriteError()));
    return exitSuccess;
}

}  // namespace

int HostExitStatus(const Run& run)
{
    if (run.out.ErrorLineWritten()) return exitFailure;
    switch (run.outcome) {
    case ModeOutcome::copyComplete:
        // Other shows named in the report are the user's next runs, not a fault of this one.
        return run.lists.missingList.count == 0 ? exitSuccess : exitFailure;
    case ModeOutcome::verifyComplete:
    case ModeOutcome::created: return exitSuccess;
    default: return exitFailure;
    }
}

int RunHostForm(Run& run, const HostPlan& plan, std::string& error)
{
    if (!EnterPathsInside(run, plan, error)) return exitUsage;
    PathString showName;
    if (!plan.showHostName.empty() && !FindShowDosName(run, plan, showName, error)) return exitUsage;
    if (plan.command.mode == HostMode::info) return RunInfoForm(run, plan, showName, error);
    TellNamesDosCannotSee(plan.sourceRoot);

    WriteDriveLine(run.out, sourceDrive, plan.sourceRoot);
    if (plan.destinationRoot) WriteDriveLine(run.out, destinationDrive, *plan.destinationRoot);
    WriteBanner(run.out);
    StartUp(run);
    ApplyHostSettings(run, plan, showName);
    DispatchMode(run);

    if (run.out.WriteError() != 0) {
        error = WriteErrorLine(run.out.WriteError());
        return exitFailure;
    }
    return HostExitStatus(run);
}

int HostMain(const std::vector<std::string>& arguments)
{
    HostCommand command;
    std::string error;
    if (!ParseHostCommandLine(arguments, command, error)) return ReportOnStandardError(exitUsage, error);
    if (command.mode == HostMode::help || command.mode == HostMode::version) return WriteHostWords(command.mode);

    HostPlan plan;
    if (!PlanHostDrives(command, plan, error)) return ReportOnStandardError(exitUsage, error);
    // The run holds the 8 KiB show image and the copy buffer, so it lives on the heap.
    auto run = std::make_unique<Run>(stdout, LineEnd::host, ControlBytes::shownAsQuestionMarks);
    if (!DosAttachHost(run->dos, plan.Config(), error)) {
        return ReportOnStandardError(exitUsage, error + "; check that " + plan.sourceRoot + " is still there");
    }
    const int status = RunHostForm(*run, plan, error);
    if (!error.empty()) ReportOnStandardError(status, error);
    return status;
}

}  // namespace reelpack
