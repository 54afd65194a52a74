#pragma once

// The state of a directory search, kept in the caller's find buffer (bytes 1 to 21) as DOS keeps
// it there, so that any number of searches can run at once, each in its own buffer. The pattern
// and directory of a wildcard search stand in the DOS state under a small number, since the
// buffer has no room for them beside the position of the search.

#include <cstdint>
#include <optional>

#include "dos/Disk.h"
#include "dos/Dos.h"

namespace reelpack {

enum class SearchProgress : std::uint8_t {
    Finished = 0,
    Going = 1,
};

struct SearchState {
    std::uint16_t keyId = 0;
    SearchProgress progress = SearchProgress::Finished;
    SearchCursor cursor;
};

void StoreSearchState(FindBuffer& buffer, const SearchState& state);
// StoreSearchState of a search that is over before it began (SearchState{}), which every look-up
// of one name leaves behind: its fields and its check are all 0, so nothing needs computing.
void StoreFinishedSearch(FindBuffer& buffer);
// Nothing for a buffer that holds no search of this program (never searched, or overwritten).
std::optional<SearchState> LoadSearchState(const FindBuffer& buffer);

}  // namespace reelpack
