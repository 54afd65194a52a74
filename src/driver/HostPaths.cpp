#include "driver/HostPaths.h"

#include <filesystem>
#include <system_error>

#include "dos/host/ImageDrives.h"
#include "driver/CommandLine.h"
#ifndef _WIN32
#include "dos/archive/ArchiveDrive.h"
#endif

namespace reelpack {

namespace fs = std::filesystem;

namespace {

enum class PathKind : std::uint8_t { missing, unreachable, directory, regularFile, other };

struct HostPath {
    PathKind kind = PathKind::missing;
    std::string reason;  // why the host could not tell, for an unreachable path
};

HostPath Examine(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
        // A path through a file ("show.shw/x") is as absent as a path that was never there.
        const bool absent = error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
        return {absent ? PathKind::missing : PathKind::unreachable, error.message()};
    }
    if (fs::is_directory(status)) return {PathKind::directory, {}};
    if (fs::is_regular_file(status)) return {PathKind::regularFile, {}};
    return {PathKind::other, {}};
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string Unreachable(const std::string& path, const HostPath& examined)
{
    return "cannot reach " + Quoted(path) + ": " + examined.reason +
           "; check the permissions of the directories on its way";
}

enum class DiskFileKind : std::uint8_t { none, image, archive };

// What a regular file holds that a drive letter can map, told by its content as the drive set-up
// tells it: a FAT volume first, then an archive.
DiskFileKind KindOfDiskFile(const std::string& path)
{
    if (HoldsFatVolume(path)) return DiskFileKind::image;
#ifndef _WIN32
    // Archive drives are read on POSIX hosts only, so far.
    if (LooksLikeArchive(path)) return DiskFileKind::archive;
#endif
    return DiskFileKind::none;
}

constexpr std::string_view insideMark = "::";

// FILE::PATH, split at the last "::": a DOS path holds no colon of its own, a host name may.
struct OperandInside {
    std::string file;
    std::string inside;
};

std::optional<OperandInside> SplitInside(const std::string& operand)
{
    const std::size_t mark = operand.rfind(insideMark);
    if (mark == std::string::npos) return std::nullopt;
    return OperandInside{operand.substr(0, mark), operand.substr(mark + insideMark.size())};
}

// The DOS form of a path typed inside an image or archive: either slash, without the separators
// at its ends, so that "::", "::/" and "::\\" all name the root.
std::string DosPathInside(const std::string& typed)
{
    std::string path = typed;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    const std::size_t first = path.find_first_not_of('\\');
    if (first == std::string::npos) return {};
    const std::size_t last = path.find_last_not_of('\\');
    return path.substr(first, last - first + 1);
}

// From a current directory deeper than the host's longest path, a path that climbs out of it
// ("../../..") can still have an absolute form short enough to use: it is taken when it leads to
// the very directory (or file) the path names.
bool ShortAbsoluteForm(const fs::path& path, std::string& root)
{
    std::error_code error;
    const fs::path candidate = fs::absolute(path, error).lexically_normal();
    if (error || !fs::equivalent(path, candidate, error) || error) return false;
    const fs::path resolved = fs::canonical(candidate, error);
    if (error) return false;
    root = resolved.string();
    return true;
}

// The resolved absolute form of a directory (or image file) that exists: the root of a drive. A
// relative path is taken against the real current directory or not at all: a root that names
// another directory would put the run's writes there.
bool ResolveRoot(const std::string& given, const fs::path& path, std::string& root, std::string& error)
{
    std::error_code resolveError;
    const fs::path resolved = fs::canonical(path, resolveError);
    if (!resolveError) {
        root = resolved.string();
        return true;
    }
    if (resolveError == std::errc::filename_too_long) {
        if (ShortAbsoluteForm(path, root)) return true;
        error = Quoted(given) + " lies deeper than the host's longest path, so the run could not reach it; move " +
                "it nearer the root, or give the directories from the root by a shorter way (a bind mount)";
        return false;
    }
    // A path that went away since it was examined keeps the name it was given, made absolute;
    // the run then meets a drive that is not ready.
    const fs::path absolute = fs::absolute(path, resolveError);
    if (resolveError) {
        error = Unreachable(given, {PathKind::unreachable, resolveError.message()});
        return false;
    }
    root = absolute.lexically_normal().string();
    return true;
}

// The FILE of FILE::PATH: an image or an archive on the host, whose whole disk the letter maps.
bool PlanDiskFile(const std::string& given, const OperandInside& split, std::string& root, std::string& error)
{
    const std::string& file = split.file;
    const HostPath examined = Examine(file);
    switch (examined.kind) {
    case PathKind::missing:
        error = "no file " + Quoted(file) + " for " + Quoted(given) +
                "; name an existing disk image or archive before '" + std::string(insideMark) + "'";
        return false;
    case PathKind::unreachable: error = Unreachable(file, examined); return false;
    case PathKind::directory:
        error = Quoted(file) + " is a directory, and '" + std::string(insideMark) +
                "' leads into a disk image or an archive only; name the path in it as " +
                Quoted(file + "/" + split.inside);
        return false;
    case PathKind::other:
    case PathKind::regularFile: break;
    }
    if (examined.kind != PathKind::regularFile || KindOfDiskFile(file) == DiskFileKind::none) {
        error = Quoted(file) + " is neither a FAT disk image nor an archive that can be read, so " + Quoted(given) +
                " leads nowhere; name an image or archive before '" + std::string(insideMark) + "'";
        return false;
    }
    return ResolveRoot(file, file, root, error);
}

bool PlanInside(const std::string& given, const OperandInside& split, std::string& root,
                std::optional<PathInside>& inside, std::string& error)
{
    if (!PlanDiskFile(given, split, root, error)) return false;
    inside = PathInside{given, split.file, DosPathInside(split.inside)};
    return true;
}

// FILE::DIRECTORY/NAME.SHW: S: maps FILE and stands in the directory, and the show is its last name.
bool PlanShowInside(const std::string& given, const OperandInside& split, HostPlan& plan, std::string& error)
{
    if (split.inside.empty() || split.inside.back() == '/' || split.inside.back() == '\\') {
        error = Quoted(given) + " names no show file; name one inside it, as " + Quoted(given + "NAME.SHW");
        return false;
    }
    std::optional<PathInside> inside;
    if (!PlanInside(given, split, plan.sourceRoot, inside, error)) return false;
    std::string& path = inside->dosPath;
    const std::size_t separator = path.rfind('\\');
    plan.showHostName = separator == std::string::npos ? path : path.substr(separator + 1);
    path.resize(separator == std::string::npos ? 0 : separator);
    plan.sourceInside = std::move(inside);
    return true;
}

bool HasShowExtension(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    UpperCase(extension);
    return extension == ".SHW";
}

// The show that was meant when a name was typed without its extension, as DOS users typed it.
std::optional<std::string> ShowMeant(const std::string& path)
{
    if (fs::path(path).has_extension()) return std::nullopt;
    for (const char* extension : {".SHW", ".shw"}) {
        const std::string candidate = path + extension;
        if (Examine(candidate).kind == PathKind::regularFile) return candidate;
    }
    return std::nullopt;
}

// DOS sees one name for entries that differ only in case, and the upper-case one wins: a show
// named in another case beside such a twin would be found as the twin, another file.
bool CheckNoCaseTwin(const std::string& directory, const std::string& hostName, std::string& error)
{
    std::string dosForm = hostName;
    UpperCase(dosForm);
    if (dosForm == hostName) return true;
    std::error_code listingError;
    for (fs::directory_iterator entry(directory, listingError), end; !listingError && entry != end;
         entry.increment(listingError)) {
        const std::string other = entry->path().filename().string();
        std::string otherForm = other;
        UpperCase(otherForm);
        if (other != hostName && otherForm == dosForm) {
            error = Quoted(hostName) + " and " + Quoted(other) +
                    " differ only in case, and DOS sees one name for both; rename one of them";
            return false;
        }
    }
    return true;
}

// A show file given by its host path: S: becomes the directory that holds it.
bool PlanShowFile(const std::string& path, HostPlan& plan, std::string& error)
{
    const HostPath examined = Examine(path);
    switch (examined.kind) {
    case PathKind::missing:
        if (const std::optional<OperandInside> split = SplitInside(path))
            return PlanShowInside(path, *split, plan, error);
        if (const std::optional<std::string> meant = ShowMeant(path)) {
            error = "no show file " + Quoted(path) + "; did you mean " + Quoted(*meant) + "?";
        } else {
            error = "no show file " + Quoted(path) + "; name an existing show file (.SHW)";
        }
        return false;
    case PathKind::unreachable: error = Unreachable(path, examined); return false;
    case PathKind::directory:
        error = Quoted(path) + " is a directory; name a show file in it, or check its shows with reelpack --verify " +
                Quoted(path);
        return false;
    case PathKind::other: error = Quoted(path) + " is no regular file; name a show file (.SHW)"; return false;
    case PathKind::regularFile: break;
    }
    // A show may be named without .SHW, so only a file named otherwise may be an image or archive
    // given where a show inside it was meant.
    if (!HasShowExtension(path) && KindOfDiskFile(path) != DiskFileKind::none) {
        error = Quoted(path) + " is a disk image or an archive; name the show file inside it, as " +
                Quoted(path + std::string(insideMark) + "NAME.SHW");
        return false;
    }
    // The show's own directory, not the one a symbolic link to it leads to: its slides are looked
    // up beside the name the user gave, as DOS would.
    const fs::path given(path);
    if (!ResolveRoot(path, given.has_parent_path() ? given.parent_path() : fs::path("."), plan.sourceRoot, error)) {
        return false;
    }
    plan.showHostName = given.filename().string();
    return CheckNoCaseTwin(plan.sourceRoot, plan.showHostName, error);
}

// What to tell the user about a path that should be a directory and is not.
struct DirectoryMessages {
    std::string missing;
    std::string wrongKind;
};

bool PlanDirectory(const std::string& path, const HostPath& examined, const DirectoryMessages& messages,
                   std::string& root, std::optional<PathInside>& inside, std::string& error)
{
    switch (examined.kind) {
    case PathKind::directory: return ResolveRoot(path, path, root, error);
    case PathKind::missing:
        if (const std::optional<OperandInside> split = SplitInside(path)) {
            return PlanInside(path, *split, root, inside, error);
        }
        error = messages.missing;
        return false;
    case PathKind::unreachable: error = Unreachable(path, examined); return false;
    case PathKind::regularFile:
        // Image and archive files may stand where a directory does: the drive is then the disk in it.
        if (KindOfDiskFile(path) != DiskFileKind::none) return ResolveRoot(path, path, root, error);
        error = messages.wrongKind;
        return false;
    case PathKind::other: error = messages.wrongKind; return false;
    }
    return false;
}

bool PlanDestination(const std::string& path, HostPlan& plan, std::string& error)
{
    std::string root;
    if (!PlanDirectory(path, Examine(path),
                       {"no destination directory " + Quoted(path) + "; create it first (mkdir " + Quoted(path) + ")",
                        "the destination " + Quoted(path) + " is no directory; name the directory to copy into"},
                       root, plan.destinationInside, error)) {
        return false;
    }
    plan.destinationRoot = root;
    return true;
}

bool PlanVerifyTarget(const std::string& path, HostPlan& plan, std::string& error)
{
    const HostPath examined = Examine(path);
    if (examined.kind == PathKind::regularFile && HasShowExtension(fs::path(path).filename().string())) {
        return PlanShowFile(path, plan, error);
    }
    if (const std::optional<OperandInside> split = SplitInside(path);
        examined.kind == PathKind::missing && split && HasShowExtension(split->inside)) {
        return PlanShowInside(path, *split, plan, error);
    }
    const std::string whatToName = "; name the directory to check, or one show file in it";
    return PlanDirectory(path, examined,
                         {"no directory or show file " + Quoted(path) + whatToName,
                          Quoted(path) + " is neither a directory nor a show file (.SHW)" + whatToName},
                         plan.sourceRoot, plan.sourceInside, error);
}

bool PlanCreateDirectory(const std::string& path, HostPlan& plan, std::string& error)
{
    const std::string whatToName = "; name the directory that holds the charts";
    return PlanDirectory(path, Examine(path),
                         {"no directory " + Quoted(path) + whatToName, Quoted(path) + " is no directory" + whatToName},
                         plan.sourceRoot, plan.sourceInside, error);
}

// A path left out is the current directory, as in the DOS forms.
std::string OperandOrCurrent(const HostCommand& command, std::size_t index)
{
    return index < command.operands.size() ? command.operands[index] : std::string(".");
}

}  // namespace

HostConfig HostPlan::Config() const
{
    HostConfig config;
    config.driveRoots[static_cast<std::size_t>(sourceDrive - 'A')] = sourceRoot;
    if (destinationRoot) config.driveRoots[static_cast<std::size_t>(destinationDrive - 'A')] = *destinationRoot;
    config.hostCurrentDirectory = sourceRoot;
    // An image that the run only reads is locked shared, so that other runs that only read it go
    // side by side: the source of a verify, of --info and of a copy that writes nothing back.
    const bool sourceOnlyRead = command.mode == HostMode::verify || command.mode == HostMode::info ||
                                (command.mode == HostMode::copy && command.update == ShowUpdate::keep);
    if (sourceOnlyRead) config.driveUses[static_cast<std::size_t>(sourceDrive - 'A')] = DriveUse::ReadOnly;
    return config;
}

bool PlanHostDrives(const HostCommand& command, HostPlan& plan, std::string& error)
{
    plan = HostPlan{};
    plan.command = command;
    switch (command.mode) {
    case HostMode::copy:
        return PlanShowFile(OperandOrCurrent(command, 0), plan, error) &&
               PlanDestination(OperandOrCurrent(command, 1), plan, error);
    case HostMode::verify: return PlanVerifyTarget(OperandOrCurrent(command, 0), plan, error);
    case HostMode::create: return PlanCreateDirectory(OperandOrCurrent(command, 0), plan, error);
    case HostMode::info: return PlanShowFile(OperandOrCurrent(command, 0), plan, error);
    case HostMode::help:
    case HostMode::version: break;
    }
    return true;
}

}  // namespace reelpack
