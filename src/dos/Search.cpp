// Directory searches: find first and find next, with DOS's wildcards and attribute mask 16h
// (files and directories alike).

#include <limits>

#include "dos/Dos.h"
#include "dos/DosNames.h"
#include "dos/DosState.h"
#include "dos/Paths.h"
#include "dos/SearchState.h"

namespace reelpack {

namespace {

// Writes one match into the buffer as DOS lays it out, the name as a length-prefixed text of at
// most 12 characters with zeros after it. The name goes in byte by byte where it stands: every
// look-up writes one, and a text built first and copied in after costs more than the rest of
// the match.
void ReportMatch(FindBuffer& buffer, const DiskEntry& entry)
{
    setU8At(buffer.bytes, FindBuffer::attributeOffset, entry.attributes);
    setU16At(buffer.bytes, FindBuffer::timeOffset, entry.time);
    setU16At(buffer.bytes, FindBuffer::dateOffset, entry.date);
    setU16At(buffer.bytes, FindBuffer::sizeOffset, static_cast<std::uint16_t>(entry.size & 0xFFFFu));
    setU16At(buffer.bytes, FindBuffer::sizeOffset + 2, static_cast<std::uint16_t>(entry.size >> 16));
    const DosNameParts name = DosNamePartsOf(entry.name);
    std::size_t at = FindBuffer::nameOffset + 1;
    const auto put = [&buffer, &at](char c) { setU8At(buffer.bytes, at++, static_cast<std::uint8_t>(c)); };
    for (const char c : name.base) put(c);
    if (!name.extension.empty()) {
        put('.');
        for (const char c : name.extension) put(c);
    }
    setU8At(buffer.bytes, FindBuffer::nameOffset, static_cast<std::uint8_t>(at - FindBuffer::nameOffset - 1));
    while (at < FindBuffer::size) put('\0');
}

std::optional<std::uint16_t> KeyIdOf(DosState& state, const SearchKey& key)
{
    const auto found = state.searchKeyIds.find(key);
    if (found != state.searchKeyIds.end()) return found->second;
    if (state.searchKeys.size() > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    const auto id = static_cast<std::uint16_t>(state.searchKeys.size());
    state.searchKeys.push_back(key);
    state.searchKeyIds.emplace(key, id);
    return id;
}

// The next match of a wildcard search; the end of the search is DOS's 18.
DosStatus Advance(Disk& disk, const SearchKey& key, SearchState& state, FindBuffer& buffer)
{
    DiskEntry entry;
    const DosStatus status = disk.FindNext(key.directory, key.pattern, state.cursor, entry);
    if (status != DosOk) {
        state.progress = SearchProgress::Finished;
        return status == DosErrorFileNotFound ? DosErrorNoMoreFiles : status;
    }
    ReportMatch(buffer, entry);
    return DosOk;
}

// A pattern without wildcards names at most one entry, so such a search is over after it: the
// buffer keeps the finished search that FindFirst stored in it before it began.
DosStatus FindExact(Disk& disk, const DirectoryNames& directory, const ParsedComponent& parsed, FindBuffer& buffer)
{
    // A root has neither "." nor "..".
    if ((parsed.isDot || parsed.isDotDot) && directory.empty()) return DosErrorNoMoreFiles;
    const FcbName name = parsed.isDot ? FcbOf(".") : parsed.isDotDot ? FcbOf("..") : parsed.fcb;
    DiskEntry entry;
    const DosStatus status = disk.Find(directory, name, entry);
    if (status == DosErrorFileNotFound) return DosErrorNoMoreFiles;
    if (status != DosOk) return status;
    ReportMatch(buffer, entry);
    return DosOk;
}

DosStatus FindFirst(DosServices& dos, const PathString& pattern, FindBuffer& buffer)
{
    // A buffer that a failed find-first leaves behind must not carry on an older search.
    StoreFinishedSearch(buffer);
    NameLocation location;
    DosStatus status = ResolveName(dos, DosView(pattern), location, DirectoryCheck::ByTheDisk);
    if (status != DosOk) return status;
    Disk& disk = *DiskOf(dos, location.drive);
    const std::optional<ParsedComponent> parsed = ParseComponent(location.lastComponent);
    // A search for one name reaches the directory itself; every other search looks at it first.
    if (parsed && !parsed->hasWildcards && !parsed->isDot && !parsed->isDotDot) {
        return FindExact(disk, *location.directory, *parsed, buffer);
    }
    status = disk.CheckDirectory(*location.directory);
    if (status != DosOk) return status;
    if (!parsed) return DosErrorNoMoreFiles;
    if (!parsed->hasWildcards) return FindExact(disk, *location.directory, *parsed, buffer);

    SearchKey key;
    key.drive = location.drive;
    key.directory = *location.directory;
    key.pattern = parsed->fcb;
    const std::optional<std::uint16_t> id = KeyIdOf(*dos.state, key);
    if (!id) return DosErrorNoMoreFiles;
    SearchState state;
    state.keyId = *id;
    state.progress = SearchProgress::Going;
    const DosStatus found = Advance(disk, key, state, buffer);
    StoreSearchState(buffer, state);
    return found;
}

DosStatus FindNext(DosServices& dos, FindBuffer& buffer)
{
    std::optional<SearchState> state = LoadSearchState(buffer);
    if (!state || state->progress == SearchProgress::Finished || state->keyId >= dos.state->searchKeys.size()) {
        return DosErrorNoMoreFiles;
    }
    const SearchKey key = dos.state->searchKeys[state->keyId];
    Disk* disk = DiskOf(dos, key.drive);
    if (disk == nullptr) return DosErrorNoMoreFiles;
    const DosStatus ready = disk->Probe();
    if (ready != DosOk) return ready;
    const DosStatus found = Advance(*disk, key, *state, buffer);
    StoreSearchState(buffer, *state);
    return found;
}

}  // namespace

DosStatus DosFind(DosServices& dos, bool first, const PathString& pattern, FindBuffer& buffer)
{
    RunBeforeServiceHook(dos, "DosFind", first ? pattern.View() : std::string_view());
    dos.pendingCriticalError = 0;
    const DosStatus status = first ? FindFirst(dos, pattern, buffer) : FindNext(dos, buffer);
    // The end of a search is reported as "file not found", as the callers expect.
    return status == DosErrorNoMoreFiles ? DosErrorFileNotFound : status;
}

DosStatus DosFindFirst(DosServices& dos, const PathString& pattern, FindBuffer& buffer)
{
    return DosFind(dos, true, pattern, buffer);
}

}  // namespace reelpack
