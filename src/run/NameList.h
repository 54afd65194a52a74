#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "dos/BoundedText.h"

namespace reelpack {

// A report list of at most 90 names, in the order they were added.
struct NameList {
    static constexpr std::size_t maxEntries = 90;
    std::uint8_t count = 0;
    std::array<ShortName, maxEntries> entries{};

    bool Full() const { return count >= maxEntries; }
    bool Contains(std::string_view name) const;
    // Appends without looking for a duplicate; nothing happens when the list is full.
    void Append(std::string_view name);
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
