#include "dos/Paths.h"

#include <optional>

#include "dos/DosNames.h"

namespace reelpack {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A path taken apart without copying it: the components are read from `components` one at a time
// as they are walked, since every file and search service takes a path apart.
struct SplitPath {
    std::size_t drive = 0;
    bool absolute = false;
    std::string_view components;  // from the first component to the end, separators between
    std::size_t componentCount = 0;
    std::string_view lastComponent;
    bool endsInSeparator = false;
    bool wellFormed = true;
};

// The component at the front of `rest`, which then starts after its separator.
std::string_view TakeComponent(std::string_view& rest)
{
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(0, end);
    rest.remove_prefix(end == rest.size() ? end : end + 1);
    return component;
}

SplitPath Split(const DosState& state, std::string_view path)
{
    SplitPath split;
    if (!DriveOfPath(state, path, split.drive)) {
        split.wellFormed = false;
        return split;
    }
    std::string_view rest = path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
    if (rest.empty()) return split;
    split.absolute = IsSeparator(rest.front());
    if (split.absolute) rest.remove_prefix(1);
    split.components = rest;
    while (!rest.empty()) {
        const std::size_t before = rest.size();
        const std::string_view component = TakeComponent(rest);
        if (component.empty()) {
            // Two separators in a row name no directory.
            split.wellFormed = false;
            return split;
        }
        ++split.componentCount;
        split.lastComponent = component;
        const bool separated = before - rest.size() > component.size();
        if (separated && rest.empty()) split.endsInSeparator = true;
    }
    return split;
}

std::size_t DosPathLength(const DirectoryNames& names)
{
    std::size_t length = 3;  // "C:\"
    for (std::size_t i = 0; i < names.size(); ++i) length += names[i].size() + (i > 0 ? 1u : 0u);
    return length;
}

// The current directory (for a relative path) and then the first `count` components of the path,
// each a directory that is there. `..` is taken on the DOS path, after the directory it leaves was
// found to be there, as DOS walks it.
DosStatus ResolveComponents(DosServices& dos, const SplitPath& split, std::size_t count, DirectoryLocation& location,
                            DirectoryCheck check)
{
    Disk* disk = DiskOf(dos, split.drive);
    if (disk == nullptr) return DosErrorPathNotFound;
    location.drive = split.drive;
    location.names.clear();
    if (!split.absolute) location.names = dos.state->drives[split.drive].currentDirectory;
    bool checked = false;
    std::string_view rest = split.components;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<ParsedComponent> parsed = ParseComponent(TakeComponent(rest));
        if (!parsed || parsed->hasWildcards) {
            // A drive that is not ready says so before any name is judged.
            const DosStatus ready = disk->Probe();
            return ready != DosOk ? ready : DosErrorPathNotFound;
        }
        if (parsed->isDot) continue;
        if (parsed->isDotDot) {
            const DosStatus there = disk->CheckDirectory(location.names);
            if (there != DosOk) return there;
            if (location.IsRoot()) return DosErrorPathNotFound;
            location.names.pop_back();
            checked = true;
            continue;
        }
        location.names.push_back(DosNameOf(parsed->fcb));
        checked = false;
        if (DosPathLength(location.names) > maximumDirectoryPathLength) return DosErrorPathNotFound;
    }
    return checked || check == DirectoryCheck::ByTheDisk ? DosOk : disk->CheckDirectory(location.names);
}

}  // namespace

std::string_view DosView(const PathString& path)
{
    const std::string_view text = path.View();
    return text.substr(0, text.find('\0'));
}

bool DriveOfPath(const DosState& state, std::string_view path, std::size_t& drive)
{
    if (path.size() < 2 || path[1] != ':') {
        drive = state.currentDrive;
        return true;
    }
    const char letter = UpperCaseAscii(path[0]);
    if (letter < 'A' || letter > 'Z') return false;
    drive = static_cast<std::size_t>(letter - 'A');
    return true;
}

Disk* DiskOf(DosServices& dos, std::size_t drive)
{
    return drive < driveCount ? dos.state->drives[drive].disk.get() : nullptr;
}

DosStatus ResolveDirectory(DosServices& dos, std::string_view path, DirectoryLocation& location)
{
    const SplitPath split = Split(*dos.state, path);
    if (!split.wellFormed || DiskOf(dos, split.drive) == nullptr || path.empty()) return DosErrorPathNotFound;
    return ResolveComponents(dos, split, split.componentCount, location, DirectoryCheck::Now);
}

DosStatus ResolveName(DosServices& dos, std::string_view path, NameLocation& location, DirectoryCheck check)
{
    const SplitPath split = Split(*dos.state, path);
    Disk* disk = split.wellFormed ? DiskOf(dos, split.drive) : nullptr;
    if (disk == nullptr) return DosErrorPathNotFound;
    if (split.componentCount == 0 || split.endsInSeparator) {
        // Nothing to name, but a drive that is not ready still says so first. An empty name is a
        // file that is not there, as DOS answers it (a show slot with no name arrives this way).
        const DosStatus ready = disk->Probe();
        if (ready != DosOk) return ready;
        return path.empty() ? DosErrorFileNotFound : DosErrorPathNotFound;
    }
    location.drive = split.drive;
    location.lastComponent = split.lastComponent;
    if (!split.absolute && split.componentCount == 1) {
        location.directory = &dos.state->drives[split.drive].currentDirectory;
        return check == DirectoryCheck::ByTheDisk ? DosOk : disk->CheckDirectory(*location.directory);
    }
    DirectoryLocation directory;
    const DosStatus status = ResolveComponents(dos, split, split.componentCount - 1, directory, check);
    if (status != DosOk) return status;
    location.namedDirectory = std::move(directory.names);
    location.directory = &location.namedDirectory;
    return DosOk;
}

std::string FullDosPath(const DirectoryLocation& location)
{
    std::string path;
    path += static_cast<char>('A' + location.drive);
    path += ":\\";
    for (std::size_t i = 0; i < location.names.size(); ++i) {
        if (i > 0) path += '\\';
        path += location.names[i];
    }
    return path;
}

}  // namespace reelpack
