#pragma once

// The state of a directory search, kept in the caller's find buffer (bytes 1 to 21) as DOS keeps
// it there, so that any number of searches can run at once, each in its own buffer. The pattern
// and directory of a wildcard search stand in the host state under a small number, since the
// buffer has no room for them beside the position of the search.

#include <cstdint>
#include <optional>

#include "dos/Dos.h"
#include "dos/posix/DosNames.h"

namespace reelpack::posix {

enum class SearchPhase : std::uint8_t {
    Finished = 0,
    Dot = 1,       // "." comes next
    DotDot = 2,    // ".." comes next
    Names = 3,     // the directory's names after `lastName` (all of them when there is none)
};

struct SearchState {
    std::uint16_t keyId = 0;
    SearchPhase phase = SearchPhase::Finished;
    std::optional<FcbName> lastName;
};

void StoreSearchState(FindBuffer& buffer, const SearchState& state);
// Nothing for a buffer that holds no search of this program (never searched, or overwritten).
std::optional<SearchState> LoadSearchState(const FindBuffer& buffer);

}  // namespace reelpack::posix
