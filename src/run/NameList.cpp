#include "run/NameList.h"

namespace reelpack {

bool NameList::Contains(std::string_view name) const
{
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].View() == name) return true;
    }
    return false;
}

void NameList::Append(std::string_view name)
{
    if (Full()) return;
    entries[count] = ShortName(name);  // a longer name is cut to the entry's 15 characters
    ++count;
}

void AddNameOnce(NameList& list, std::string_view name)
{
    // The comparison uses the name as it will be stored, so a long name that was cut is still
    // found the next time it arrives.
    const std::string_view stored = name.substr(0, ShortName::capacity);
    if (list.Contains(stored)) return;
    list.Append(stored);
}

}  // namespace reelpack
