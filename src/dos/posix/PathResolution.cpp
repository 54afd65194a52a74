/*
 * Turns a DOS path into a host directory, with or without a last name left over for the caller to
 * look up. Split cuts the text into a drive and components; ResolveComponents puts the drive's
 * current directory in front of a relative path, then either takes a directory remembered in the
 * host state or enters the drive's root and walks down name by name. A walk that succeeds below
 * the root is remembered for the next call. Failures come back as DOS statuses, and after one the
 * output location may be partly filled, so it holds good only with DosOk.
 */
#include "dos/posix/PathResolution.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "dos/posix/DosNames.h"
#include "dos/posix/HostErrors.h"

namespace reelpack::posix {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The components are views into the caller's path, so a SplitPath must not outlive that text. The
// other fields are to be used only while wellFormed holds, since Split stops at the first fault.
struct SplitPath {
    std::size_t drive = 0;
    bool absolute = false;
    std::vector<std::string_view> components;
    bool endsInSeparator = false;
    bool wellFormed = true;
};

SplitPath Split(const HostState& host, std::string_view path)
{
    SplitPath split;
    if (!DriveOfPath(host, path, split.drive)) {
        split.wellFormed = false;
        return split;
    }
    std::string_view rest = path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
    // "C:" alone ends here as a relative path with no components, which ResolveDirectory then
    // takes as the drive's current directory.
    if (rest.empty()) return split;
    split.absolute = IsSeparator(rest.front());
    if (split.absolute) rest.remove_prefix(1);
    // For "\SHOWS\Q1\" the leading separator is already gone, so the loop yields SHOWS and Q1 and
    // sets endsInSeparator; a lone separator yields no components and leaves the flag false.
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::string_view component = rest.substr(0, end);
        if (component.empty()) {
            // Two separators in a row name no directory.
            split.wellFormed = false;
            return split;
        }
        split.components.push_back(component);
        if (end == rest.size()) {
            rest = {};
        } else {
            rest.remove_prefix(end + 1);
            if (rest.empty()) split.endsInSeparator = true;
        }
    }
    return split;
}

std::size_t DosPathLength(const std::vector<std::string>& dosNames)
{
    std::size_t length = 3;  // "C:\"
    // SHOWS and Q1 give 3 + 5 + 1 + 2 = 11, the length of C:\SHOWS\Q1.
    for (std::size_t i = 0; i < dosNames.size(); ++i) length += dosNames[i].size() + (i > 0 ? 1u : 0u);
    return length;
}

// The root of a mapped drive, checked to be there: a drive whose root is gone is a drive with no
// disk in it, which DOS meets as a critical error.
DosStatus EnterDriveRoot(DosServices& dos, std::size_t drive, DirectoryLocation& location)
{
    const DriveState& state = dos.host->drives[drive];
    if (!state.root) return DosErrorPathNotFound;
    struct stat info {};
    if (stat(state.root->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return RaiseCriticalError(dos, CriticalDriveNotReady);
    }
    location.drive = drive;
    location.dosNames.clear();
    location.hostPath = *state.root;
    location.hostInfo = info;
    return DosOk;
}

// Walks the components down from the root in `location`; every one must be an existing directory.
DosStatus WalkDirectories(DosServices& dos, const std::vector<std::string_view>& components,
                          DirectoryLocation& location)
{
    // The directories passed on the way down, each with the stat taken of it, for "..".
    std::vector<std::pair<std::string, struct stat>> above;
    // Each step down adds one entry to above and one to dosNames, so with a start at the root both
    // have the same size, and above.back() exists whenever IsRoot() is false.
    for (const std::string_view component : components) {
        const std::optional<ParsedComponent> parsed = ParseComponent(component);
        if (!parsed || parsed->hasWildcards) return DosErrorPathNotFound;
        if (parsed->isDot) continue;
        if (parsed->isDotDot) {
            if (location.IsRoot()) return DosErrorPathNotFound;
            location.dosNames.pop_back();
            // Going up returns to the directory the walk came through, not to the host's own
            // parent, which can differ after a symbolic link.
            location.hostPath = std::move(above.back().first);
            location.hostInfo = above.back().second;
            above.pop_back();
            continue;
        }
        const std::string dosName = DosNameOf(parsed->fcb);
        const DirectoryLookup found = dos.host->directories.Lookup(location.hostPath, dosName, location.FreshInfo());
        if (found.hostError != 0) return StatusForHostError(dos, found.hostError, HostActivity::Other, false);
        if (!found.hostName) return DosErrorPathNotFound;
        std::string hostPath = HostEntryPath(location.hostPath, *found.hostName);
        // The look-up's own lstat of the entry serves unless the entry is a symbolic link.
        struct stat info {};
        if (found.entryInfo && !S_ISLNK(found.entryInfo->st_mode)) {
            info = *found.entryInfo;
        } else if (stat(hostPath.c_str(), &info) != 0) {
            return StatusForHostError(dos, errno, HostActivity::Other, false);
        }
        if (!S_ISDIR(info.st_mode)) return DosErrorPathNotFound;
        above.emplace_back(std::move(location.hostPath), location.hostInfo);
        location.hostPath = std::move(hostPath);
        location.hostInfo = info;
        location.dosNames.push_back(dosName);
        // The limit is checked after each step down, so a path that grows too long fails even when
        // a later ".." would shorten it.
        if (DosPathLength(location.dosNames) > maximumDirectoryPathLength) return DosErrorPathNotFound;
    }
    return DosOk;
}

// A path of plain names to a directory reached before, taken again without walking it.
bool ReachedBefore(DosServices& dos, std::size_t drive, const std::vector<std::string_view>& components,
                   DirectoryLocation& location)
{
    if (components.empty()) return false;
    std::vector<std::string> dosNames;
    dosNames.reserve(components.size());
    for (const std::string_view component : components) {
        const std::optional<ParsedComponent> parsed = ParseComponent(component);
        // Dots are not folded here: such a path goes through the walk, which checks that the names
        // before a ".." exist.
        if (!parsed || parsed->hasWildcards || parsed->isDot || parsed->isDotDot) return false;
        dosNames.push_back(DosNameOf(parsed->fcb));
    }
    struct stat info {};
    const KnownDirectory* known = dos.host->knownDirectories.Find(drive, dosNames, info);
    if (known == nullptr) return false;
    location.drive = drive;
    location.dosNames = std::move(dosNames);
    location.hostPath = known->hostPath;
    location.hostInfo = info;
    return true;
}

// The current directory (for a relative path) and then the first `count` components of the path.
DosStatus ResolveComponents(DosServices& dos, const SplitPath& split, std::size_t count, DirectoryLocation& location)
{
    std::vector<std::string_view> components;
    if (!split.absolute) {
        // With SHOWS current, "..\Q1" becomes SHOWS, .., Q1, so the walk climbs back to the root
        // and then enters Q1.
        for (const std::string& name : dos.host->drives[split.drive].currentDirectory) components.push_back(name);
    }
    components.insert(components.end(), split.components.begin(),
                      split.components.begin() + static_cast<std::ptrdiff_t>(count));
    if (ReachedBefore(dos, split.drive, components, location)) return DosOk;
    DosStatus status = EnterDriveRoot(dos, split.drive, location);
    if (status != DosOk) return status;
    status = WalkDirectories(dos, components, location);
    if (status == DosOk && !location.IsRoot()) {
        // Stored under the names the walk ended with, dots folded away, so that the plain spelling
        // of the same directory can find it later.
        dos.host->knownDirectories.Remember(location.drive, location.dosNames, location.hostPath, location.hostInfo);
    }
    return status;
}

}  // namespace

std::string_view DosView(const PathString& path)
{
    const std::string_view text = path.View();
    return text.substr(0, text.find('\0'));
}

bool DriveOfPath(const HostState& host, std::string_view path, std::size_t& drive)
{
    if (path.size() < 2 || path[1] != ':') {
        drive = host.currentDrive;
        return true;
    }
    // "d:X" gives drive 3; the range check keeps the index within 0 to 25, and drive is not
    // written when the answer is false.
    const char letter = UpperCaseAscii(path[0]);
    if (letter < 'A' || letter > 'Z') return false;
    drive = static_cast<std::size_t>(letter - 'A');
    return true;
}

DosStatus ResolveDirectory(DosServices& dos, std::string_view path, DirectoryLocation& location)
{
    const SplitPath split = Split(*dos.host, path);
    if (!split.wellFormed || !dos.host->drives[split.drive].root) return DosErrorPathNotFound;
    // Split reads an empty path as a relative one with no components, which would otherwise
    // resolve to the current directory.
    if (path.empty()) return DosErrorPathNotFound;
    return ResolveComponents(dos, split, split.components.size(), location);
}

DosStatus ResolveName(DosServices& dos, std::string_view path, NameLocation& location)
{
    const SplitPath split = Split(*dos.host, path);
    if (!split.wellFormed || !dos.host->drives[split.drive].root) return DosErrorPathNotFound;
    if (split.components.empty() || split.endsInSeparator) {
        // Nothing to name, but a drive that is not ready still says so first. An empty name is a
        // file that is not there, as DOS answers it (a show slot with no name arrives this way).
        DirectoryLocation root;
        const DosStatus status = EnterDriveRoot(dos, split.drive, root);
        if (status != DosOk) return status;
        return path.empty() ? DosErrorFileNotFound : DosErrorPathNotFound;
    }
    const DosStatus status = ResolveComponents(dos, split, split.components.size() - 1, location.directory);
    if (status != DosOk) return status;
    // Copied, because the component is a view into the caller's path; wildcards or a dot name in
    // it are not checked here.
    location.lastComponent = std::string(split.components.back());
    return DosOk;
}

DosStatus ProbeDrive(DosServices& dos, std::size_t drive)
{
    DirectoryLocation root;
    return EnterDriveRoot(dos, drive, root);
}

// A root is its own parent here. The two locations must be different objects, because
// EnterDriveRoot clears the names in parent before those in location are read. The walk starts at
// the root each time and does not consult the known directories.
DosStatus ParentOf(DosServices& dos, const DirectoryLocation& location, DirectoryLocation& parent)
{
    DosStatus status = EnterDriveRoot(dos, location.drive, parent);
    if (status != DosOk) return status;
    const std::vector<std::string_view> names(location.dosNames.begin(),
                                              location.dosNames.end() - (location.IsRoot() ? 0 : 1));
    return WalkDirectories(dos, names, parent);
}

std::string FullDosPath(const DirectoryLocation& location)
{
    std::string path;
    path += static_cast<char>('A' + location.drive);
    path += ":\\";
    for (std::size_t i = 0; i < location.dosNames.size(); ++i) {
        if (i > 0) path += '\\';
        path += location.dosNames[i];
    }
    return path;
}

std::string HostEntryPath(const std::string& directory, const std::string& hostName)
{
    // Joining "/" like other directories would put two slashes at the start of the path.
    return directory == "/" ? "/" + hostName : directory + "/" + hostName;
}

bool SameHostObject(const std::string& first, const std::string& second)
{
    struct stat firstInfo {};
    struct stat secondInfo {};
    // Inode numbers are unique only within one device, so both numbers must match. A path that
    // stat refuses makes the answer false, even when the two strings are equal.
    return stat(first.c_str(), &firstInfo) == 0 && stat(second.c_str(), &secondInfo) == 0 &&
           firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino;
}

}  // namespace reelpack::posix
