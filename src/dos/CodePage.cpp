#include "dos/CodePage.h"

#include <algorithm>
#include <charconv>

namespace reelpack {

namespace {

const detail::CodePageTable* TableNumbered(unsigned number)
{
    for (const detail::CodePageTable& table : detail::CodePageTables()) {
        if (table.number == number) return &table;
    }
    return nullptr;
}

}  // namespace

// The generator refuses to write tables without the default page, so it is always there.
CodePage::CodePage() : table_(TableNumbered(defaultNumber)) {}

std::optional<CodePage> CodePage::Numbered(unsigned number)
{
    const detail::CodePageTable* table = TableNumbered(number);
    if (!table) return std::nullopt;
    return CodePage(*table);
}

std::optional<CodePage> CodePage::FromSetting(std::string_view setting)
{
    // No sign, blank or leading zero: "0850" or " 850" is a slip that should be told, not a page.
    if (setting.empty() || setting.front() == '0') return std::nullopt;
    unsigned number = 0;
    const char* end = setting.data() + setting.size();
    const auto [stop, error] = std::from_chars(setting.data(), end, number);
    if (error != std::errc() || stop != end) return std::nullopt;
    return Numbered(number);
}

std::vector<CodePage> CodePage::Available()
{
    std::vector<CodePage> pages;
    for (const detail::CodePageTable& table : detail::CodePageTables()) pages.push_back(CodePage(table));
    return pages;
}

std::optional<unsigned char> CodePage::ByteBeyondAscii(char32_t codePoint) const
{
    const auto begin = table_->byCodePoint.begin();
    const auto end = begin + table_->charactersCount;
    const auto found = std::lower_bound(begin, end, codePoint, [](const detail::CodePointByte& entry, char32_t wanted) {
        return entry.codePoint < wanted;
    });
    if (found == end || found->codePoint != codePoint) return std::nullopt;
    return found->byte;
}

}  // namespace reelpack
