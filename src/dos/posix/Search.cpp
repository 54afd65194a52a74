// Directory searches: find first and find next, with DOS's wildcards and attribute mask 16h
// (files and directories alike).

#include <sys/stat.h>

#include <cerrno>
#include <limits>

#include "dos/Dos.h"
#include "dos/posix/DosNames.h"
#include "dos/posix/DosTime.h"
#include "dos/posix/HostErrors.h"
#include "dos/posix/HostState.h"
#include "dos/posix/ListedEntry.h"
#include "dos/posix/PathResolution.h"
#include "dos/posix/SearchState.h"

namespace reelpack {

using namespace posix;

namespace {

constexpr mode_t anyWritePermission = S_IWUSR | S_IWGRP | S_IWOTH;

// Writes one match into the buffer as DOS lays it out, the name as a length-prefixed text.
void ReportMatch(FindBuffer& buffer, const std::string& dosName, const struct stat& info)
{
    std::uint8_t attribute = 0;
    if (S_ISDIR(info.st_mode)) {
        attribute = DosAttributeDirectory;
    } else if ((info.st_mode & anyWritePermission) == 0) {
        attribute = DosAttributeReadOnly;
    }
    const PackedDateTime stamp = PackDateTime(info.st_mtim.tv_sec);
    std::uint32_t size = 0;
    if (!S_ISDIR(info.st_mode) && info.st_size > 0) {
        // DOS sizes are 32 bits; a larger host file shows the largest DOS can hold.
        const auto maximum = static_cast<off_t>(std::numeric_limits<std::uint32_t>::max());
        size = static_cast<std::uint32_t>(info.st_size > maximum ? maximum : info.st_size);
    }
    setU8At(buffer.bytes, FindBuffer::attributeOffset, attribute);
    setU16At(buffer.bytes, FindBuffer::timeOffset, stamp.time);
    setU16At(buffer.bytes, FindBuffer::dateOffset, stamp.date);
    setU16At(buffer.bytes, FindBuffer::sizeOffset, static_cast<std::uint16_t>(size & 0xFFFFu));
    setU16At(buffer.bytes, FindBuffer::sizeOffset + 2, static_cast<std::uint16_t>(size >> 16));
    setTextAt(buffer.bytes, FindBuffer::nameOffset, BoundedText<12>(dosName));
}

// An entry that has vanished, or a symbolic link that leads nowhere, is no match.
bool StatEntry(const std::string& hostPath, struct stat& info, int& hostError)
{
    if (stat(hostPath.c_str(), &info) == 0) return true;
    hostError = (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) ? 0 : errno;
    return false;
}

std::optional<std::uint16_t> KeyIdOf(HostState& host, const SearchKey& key)
{
    const auto found = host.searchKeyIds.find(key);
    if (found != host.searchKeyIds.end()) return found->second;
    if (host.searchKeys.size() > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    const auto id = static_cast<std::uint16_t>(host.searchKeys.size());
    host.searchKeys.push_back(key);
    host.searchKeyIds.emplace(key, id);
    return id;
}

// Finds the next match of a wildcard search and moves the state past it. `current` is the stat of
// the directory when find-first has just resolved it.
DosStatus Advance(DosServices& dos, const SearchKey& key, SearchState& state, FindBuffer& buffer,
                  const struct stat* current = nullptr)
{
    // "." and ".." come first, as they stand first in every DOS subdirectory; a root has neither.
    if (state.phase == SearchPhase::Dot || state.phase == SearchPhase::DotDot) {
        const bool dot = state.phase == SearchPhase::Dot;
        state.phase = dot ? SearchPhase::DotDot : SearchPhase::Names;
        if (!key.isRoot && MatchesPattern(key.pattern, FcbOf(dot ? "." : ".."))) {
            struct stat info {};
            const std::string hostPath = dot ? key.hostDirectory : HostEntryPath(key.hostDirectory, "..");
            if (stat(hostPath.c_str(), &info) == 0) {
                ReportMatch(buffer, dot ? "." : "..", info);
                return DosOk;
            }
        }
        return Advance(dos, key, state, buffer, current);
    }
    if (state.phase != SearchPhase::Names) return DosErrorNoMoreFiles;

    int hostError = 0;
    const DirectoryListing* listing = dos.host->directories.Listing(key.hostDirectory, hostError, current);
    if (listing == nullptr) {
        state.phase = SearchPhase::Finished;
        if (hostError == ENOENT) return DosErrorNoMoreFiles;
        return StatusForHostError(dos, hostError, HostActivity::Other);
    }
    // The search goes on after the name it found last, not at a counted position, so that names
    // the program creates or deletes meanwhile neither shift nor repeat its matches.
    auto next = state.lastName ? listing->UpperBound(DosNameOf(*state.lastName)) : listing->begin();
    // Every name of a large directory is tried, so the pattern is made ready once.
    const ListedPattern pattern(key.pattern);
    for (; next != listing->end(); ++next) {
        if (!pattern.Matches(*next)) continue;
        struct stat info {};
        if (!StatEntry(HostEntryPath(key.hostDirectory, next->HostName()), info, hostError)) {
            if (hostError != 0) return StatusForHostError(dos, hostError, HostActivity::Other);
            continue;
        }
        state.lastName = FcbOf(next->DosName());
        ReportMatch(buffer, std::string(next->DosName()), info);
        return DosOk;
    }
    state.phase = SearchPhase::Finished;
    return DosErrorNoMoreFiles;
}

// A pattern without wildcards names at most one entry, so such a search is over after it.
DosStatus FindExact(DosServices& dos, const NameLocation& location, const ParsedComponent& parsed, FindBuffer& buffer)
{
    const DirectoryLocation& directory = location.directory;
    std::string hostPath;
    std::string dosName;
    if (parsed.isDot || parsed.isDotDot) {
        if (directory.IsRoot()) return DosErrorNoMoreFiles;
        dosName = parsed.isDot ? "." : "..";
        if (parsed.isDot) {
            hostPath = directory.hostPath;
        } else {
            DirectoryLocation parent;
            const DosStatus status = ParentOf(dos, directory, parent);
            if (status != DosOk) return status;
            hostPath = parent.hostPath;
        }
    } else {
        dosName = DosNameOf(parsed.fcb);
        const DirectoryLookup found = dos.host->directories.Lookup(directory.hostPath, dosName, directory.FreshInfo());
        if (found.hostError != 0) return StatusForHostError(dos, found.hostError, HostActivity::Other);
        if (!found.hostName) return DosErrorNoMoreFiles;
        hostPath = HostEntryPath(directory.hostPath, *found.hostName);
    }
    struct stat info {};
    int hostError = 0;
    if (!StatEntry(hostPath, info, hostError)) {
        return hostError != 0 ? StatusForHostError(dos, hostError, HostActivity::Other) : DosErrorNoMoreFiles;
    }
    ReportMatch(buffer, dosName, info);
    StoreSearchState(buffer, SearchState{});
    return DosOk;
}

DosStatus FindFirst(DosServices& dos, const PathString& pattern, FindBuffer& buffer)
{
    // A buffer that a failed find-first leaves behind must not carry on an older search.
    StoreSearchState(buffer, SearchState{});
    NameLocation location;
    const DosStatus status = ResolveName(dos, DosView(pattern), location);
    if (status != DosOk) return status;
    const std::optional<ParsedComponent> parsed = ParseComponent(location.lastComponent);
    if (!parsed) return DosErrorNoMoreFiles;
    if (!parsed->hasWildcards) return FindExact(dos, location, *parsed, buffer);

    SearchKey key;
    key.drive = location.directory.drive;
    key.hostDirectory = location.directory.hostPath;
    key.isRoot = location.directory.IsRoot();
    key.pattern = parsed->fcb;
    const std::optional<std::uint16_t> id = KeyIdOf(*dos.host, key);
    if (!id) return DosErrorNoMoreFiles;
    SearchState state;
    state.keyId = *id;
    state.phase = SearchPhase::Dot;
    const DosStatus found = Advance(dos, key, state, buffer, location.directory.FreshInfo());
    StoreSearchState(buffer, state);
    return found;
}

DosStatus FindNext(DosServices& dos, FindBuffer& buffer)
{
    std::optional<SearchState> state = LoadSearchState(buffer);
    if (!state || state->phase == SearchPhase::Finished || state->keyId >= dos.host->searchKeys.size()) {
        return DosErrorNoMoreFiles;
    }
    const SearchKey key = dos.host->searchKeys[state->keyId];
    const DosStatus ready = ProbeDrive(dos, key.drive);
    if (ready != DosOk) return ready;
    const DosStatus found = Advance(dos, key, *state, buffer);
    StoreSearchState(buffer, *state);
    return found;
}

}  // namespace

DosStatus DosFind(DosServices& dos, bool first, const PathString& pattern, FindBuffer& buffer)
{
    RunBeforeServiceHook(dos, "DosFind", first ? pattern.View() : std::string_view());
    dos.pendingCriticalError = 0;
    const DosStatus status = TakeCriticalErrorOr(dos, first ? FindFirst(dos, pattern, buffer) : FindNext(dos, buffer));
    // The end of a search is reported as "file not found", as the callers expect.
    return status == DosErrorNoMoreFiles ? DosErrorFileNotFound : status;
}

DosStatus DosFindFirst(DosServices& dos, const PathString& pattern, FindBuffer& buffer)
{
    return DosFind(dos, true, pattern, buffer);
}

}  // namespace reelpack
