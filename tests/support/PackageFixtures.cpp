#include "support/PackageFixtures.h"

#include <algorithm>
#include <cstddef>

// Every offset below is a literal on purpose: the writer describes the formats afresh instead of
// borrowing the reader's constants, so that a wrong constant in the program cannot also be wrong
// here and let a test pass.

namespace reelpack::testing {

namespace {

void PutByte(Bytes& bytes, std::size_t offset, std::uint8_t value)
{
    if (offset < bytes.size()) bytes[offset] = value;
}

void PutWord(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    PutByte(bytes, offset, static_cast<std::uint8_t>(value & 0xFFu));
    PutByte(bytes, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

// Characters without a length byte, as tags are stored.
void PutChars(Bytes& bytes, std::size_t offset, std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) PutByte(bytes, offset + i, static_cast<std::uint8_t>(text[i]));
}

// A text field of fixed capacity: a length byte, then the characters, cut to the capacity.
void PutField(Bytes& bytes, std::size_t offset, std::string_view text, std::size_t capacity)
{
    const std::string_view kept = text.substr(0, std::min(text.size(), capacity));
    PutByte(bytes, offset, static_cast<std::uint8_t>(kept.size()));
    PutChars(bytes, offset + 1, kept);
}

void AppendWord(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A text in a record body has no fixed field: its length byte says what follows. A text longer
// than 255 characters cannot be stored and is cut; anything up to 255 is written whole so that
// tests can make texts longer than the reader's fields.
void AppendText(Bytes& bytes, std::string_view text)
{
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    bytes.push_back(static_cast<std::uint8_t>(length));
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<std::uint8_t>(text[i]));
}

}  // namespace

std::string PaddedName(std::string_view name)
{
    const std::size_t dot = name.find('.');
    std::string base(name.substr(0, dot));
    if (base.size() < 8) base.append(8 - base.size(), ' ');
    if (dot == std::string_view::npos) return base;
    return base + std::string(name.substr(dot));
}

Bytes ShowBytes(const ShowSpec& layout)
{
    Bytes bytes(8192, 0);
    PutChars(bytes, 0, std::string_view(layout.tag).substr(0, 4));
    const auto slideCount = layout.slideCount.value_or(static_cast<std::int16_t>(layout.slides.size()));
    PutWord(bytes, 4, static_cast<std::uint16_t>(slideCount));
    PutWord(bytes, 6, 16);
    PutField(bytes, 8, layout.description, 40);
    PutByte(bytes, 49, 0);
    PutByte(bytes, 50, 255);
    PutByte(bytes, 51, 255);
    PutByte(bytes, 52, 1);

    std::vector<std::uint16_t> slotOfSlide;
    for (std::size_t k = 0; k < layout.slides.size(); ++k) {
        int slot = static_cast<int>(k + 1);
        if (layout.slots && k < layout.slots->size()) slot = (*layout.slots)[k];
        slotOfSlide.push_back(static_cast<std::uint16_t>(slot));
        if (slot < 1 || slot > 90) continue;  // a slide without a place in the file
        const std::size_t base = 148 + 88 * static_cast<std::size_t>(slot);
        const SlideSpec& slide = layout.slides[k];
        PutField(bytes, base + 0, slide.name, 12);
        PutByte(bytes, base + 14, slide.chartType);
        PutByte(bytes, base + 15, slide.chartSubtype);
        PutField(bytes, base + 16, slide.description, 40);
        PutWord(bytes, base + 58, slide.dataBlock);
    }

    // Without an explicit order the slides run as listed, each in the slot it was given.
    const std::vector<std::uint16_t>& order = layout.order ? *layout.order : slotOfSlide;
    for (std::size_t k = 1; k <= std::min<std::size_t>(order.size(), 90); ++k) PutWord(bytes, 54 + 2 * k, order[k - 1]);

    bytes.insert(bytes.end(), layout.trailing.begin(), layout.trailing.end());
    if (layout.cutTo && *layout.cutTo < bytes.size()) bytes.resize(*layout.cutTo);
    return bytes;
}

RecordSpec EndRecord() { return RecordSpec{1, {}, std::nullopt}; }

RecordSpec TitleRecord(std::string_view title)
{
    RecordSpec record{2, {}, std::nullopt};
    AppendText(record.body, title);
    return record;
}

RecordSpec ChartTypeRecord(std::uint16_t chartType, std::uint16_t chartSubtype)
{
    RecordSpec record{30, {}, std::nullopt};
    AppendWord(record.body, chartType);
    AppendWord(record.body, chartSubtype);
    return record;
}

RecordSpec LinkedFileRecord(std::uint16_t index, std::string_view name, std::string_view text)
{
    RecordSpec record{90, {}, std::nullopt};
    AppendWord(record.body, index);
    for (int word = 0; word < 4; ++word) AppendWord(record.body, 0);  // wordA to wordD
    Bytes nameField(14, 0);
    PutField(nameField, 0, name, 13);
    record.body.insert(record.body.end(), nameField.begin(), nameField.end());  // body 10 to 23
    record.body.push_back(0);                                                   // byteA at 24
    record.body.push_back(0);                                                   // byteB at 25
    record.body.insert(record.body.end(), 8, 0);                                // 26 to 33, never read
    AppendText(record.body, text);                                              // text at 34
    return record;
}

Bytes RecordStreamBytes(std::string_view tag, const std::vector<RecordSpec>& records, bool withEnd)
{
    Bytes bytes(tag.begin(), tag.end());
    auto append = [&bytes](const RecordSpec& record) {
        AppendWord(bytes, static_cast<std::uint16_t>(record.type));
        AppendWord(bytes, record.declaredLength.value_or(static_cast<std::uint16_t>(record.body.size())));
        bytes.insert(bytes.end(), record.body.begin(), record.body.end());
    };
    for (const RecordSpec& record : records) append(record);
    if (withEnd) append(EndRecord());
    return bytes;
}

Bytes ChartBytes(const ChartSpec& layout)
{
    std::vector<RecordSpec> records;
    records.push_back(TitleRecord(layout.title));
    if (layout.chartType) records.push_back(ChartTypeRecord(*layout.chartType, layout.chartSubtype));
    for (std::size_t i = 0; i < layout.linkedFiles.size(); ++i) {
        if (layout.linkedFiles[i].empty()) continue;
        records.push_back(LinkedFileRecord(static_cast<std::uint16_t>(i + 1), layout.linkedFiles[i]));
    }
    return RecordStreamBytes(layout.tag, records);
}

Bytes OlderLayoutChartBytes(const ChartSpec& layout, std::size_t totalSize)
{
    Bytes bytes(std::max<std::size_t>(totalSize, 4716), 0);
    PutChars(bytes, 0, "PCOK");
    PutField(bytes, 6, layout.title, 40);
    PutWord(bytes, 48, layout.chartType.value_or(0));
    PutWord(bytes, 50, layout.chartSubtype);
    for (std::size_t i = 0; i < std::min<std::size_t>(layout.linkedFiles.size(), 6); ++i)
        PutField(bytes, 28 + 66 * (i + 1) + 8, layout.linkedFiles[i], 13);
    // The older layout's own data goes on past the image; it is never zero here so that a reader
    // that takes more than the image shows it.
    for (std::size_t offset = 4716; offset < bytes.size(); ++offset) bytes[offset] = 0xEE;
    bytes.resize(totalSize);
    return bytes;
}

}  // namespace reelpack::testing
