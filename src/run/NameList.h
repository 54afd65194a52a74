#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "dos/BoundedText.h"

namespace reelpack {

// A report list of at most 90 names, in the order they were added. Verify mode asks it about every
// name it checks, tens of thousands in a large directory, so an index beside the entries answers
// Contains without comparing the name with every entry; the entries, their order and their printed
// form are the list itself.
struct NameList {
    static constexpr std::size_t maxEntries = 90;
    // Setting the count to 0 empties the list, as start-up does.
    std::uint8_t count = 0;
    // Written only through Append, which keeps the index beside them.
    std::array<ShortName, maxEntries> entries{};

    bool Full() const { return count >= maxEntries; }
    bool Contains(std::string_view name) const;
    // Appends without looking for a duplicate; nothing happens when the list is full.
    void Append(std::string_view name);

private:
    // Open addressing over the entries' positions: a slot holds a position + 1, or 0 for none. With
    // at most 90 of 256 slots taken, a look-up meets one or two slots.
    static constexpr std::size_t indexSlots = 256;
    std::array<std::uint8_t, indexSlots> index_{};
    // The entries 0 to indexed_ - 1 are in the index. A count set below it (the list emptied)
    // makes the index stale until the next Append rebuilds it.
    std::uint8_t indexed_ = 0;

    void RebuildIndexIfStale();
    void IndexEntry(std::size_t position);
    bool ScanEntries(std::string_view name) const;
};

// Appends the name unless it is already in the list (exact comparison) or the list is full. A name
// longer than 15 characters is cut to 15.
void AddNameOnce(NameList& list, std::string_view name);

struct ReportLists {
    NameList handledList;
    NameList missingList;
    NameList otherShowsList;
};

}  // namespace reelpack
