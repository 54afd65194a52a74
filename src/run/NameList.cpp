#include "run/NameList.h"

namespace reelpack {

namespace {

// FNV-1a: cheap over names of a few characters, and it spreads names that differ in one digit.
std::size_t SlotOf(std::string_view name, std::size_t slots)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash & (slots - 1);
}

}  // namespace

bool NameList::Contains(std::string_view name) const
{
    if (indexed_ != count) return ScanEntries(name);
    for (std::size_t slot = SlotOf(name, indexSlots);; slot = (slot + 1) & (indexSlots - 1)) {
        const std::uint8_t held = index_[slot];
        if (held == 0) return false;
        if (entries[held - 1u].View() == name) return true;
    }
}

void NameList::Append(std::string_view name)
{
    if (Full()) return;
    RebuildIndexIfStale();
    entries[count] = ShortName(name);  // a longer name is cut to the entry's 15 characters
    IndexEntry(count);
    ++count;
    indexed_ = count;
}

void NameList::RebuildIndexIfStale()
{
    if (indexed_ == count) return;
    index_.fill(0);
    for (std::size_t position = 0; position < count; ++position) IndexEntry(position);
    indexed_ = count;
}

void NameList::IndexEntry(std::size_t position)
{
    std::size_t slot = SlotOf(entries[position].View(), indexSlots);
    while (index_[slot] != 0) slot = (slot + 1) & (indexSlots - 1);
    index_[slot] = static_cast<std::uint8_t>(position + 1);
}

bool NameList::ScanEntries(std::string_view name) const
{
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].View() == name) return true;
    }
    return false;
}

void AddNameOnce(NameList& list, std::string_view name)
{
    // The comparison uses the name as it will be stored, so a long name that was cut is still
    // found the next time it arrives.
    const std::string_view stored = name.substr(0, ShortName::capacity);
    // A full list takes nothing more, so it need not be asked whether it holds the name.
    if (list.Full() || list.Contains(stored)) return;
    list.Append(stored);
}

}  // namespace reelpack
