#include "dos/posix/ListingReader.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

namespace reelpack::posix {

namespace {

// A host name longer than any DOS name is refused whatever it holds, so no more of it is looked
// at than that.
constexpr std::size_t longestLooked = sizeof(ListedEntry::name) + 1;

ListedKind KindOf(unsigned char hostType)
{
    switch (hostType) {
    case DT_UNKNOWN: return ListedKind::Unknown;
    case DT_REG: return ListedKind::RegularFile;
    case DT_DIR: return ListedKind::Directory;
    case DT_LNK: return ListedKind::SymbolicLink;
    default: return ListedKind::Other;
    }
}

// The next entry of the stream, or null at the end or on an error, which `readError` then holds.
// errno is cleared before each call, so that it tells the stream's own error and nothing else.
const dirent* NextEntry(DIR* stream, int& readError)
{
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) readError = errno;
    return entry;
}

}  // namespace

int ReadSortedListing(DIR* stream, std::size_t expectedEntries, std::vector<ListedEntry>& entries)
{
    entries.clear();
    entries.reserve(expectedEntries);
    int readError = 0;
    // "." and ".." are no valid 8.3 names and so never become entries.
    while (const dirent* hostEntry = NextEntry(stream, readError)) {
        const std::string_view hostName(hostEntry->d_name, strnlen(hostEntry->d_name, longestLooked));
        std::optional<ListedEntry> entry = ListedEntryOf(hostName);
        if (!entry) continue;
        entry->kind = KindOf(hostEntry->d_type);
        entries.push_back(*entry);
    }
    if (readError != 0) {
        entries.clear();
        return readError;
    }
    SortByDosName(entries);
    return 0;
}

}  // namespace reelpack::posix
