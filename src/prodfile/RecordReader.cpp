#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "prodfile/ChartSummary.h"

namespace reelpack {

namespace {

// Record types the reader acts on; every other type is passed over by its length.
constexpr std::int16_t RecordEnd = 1;
constexpr std::int16_t RecordTitle = 2;
constexpr std::int16_t RecordChartType = 30;
constexpr std::int16_t RecordLinkedFile = 90;

constexpr std::size_t recordHeaderSize = 4;
constexpr std::size_t recordTypeOffset = 0;
constexpr std::size_t recordLengthOffset = 2;
constexpr std::uint32_t firstRecordPosition = 4;  // just past the tag
constexpr std::size_t bodyBufferSize = 704;

constexpr std::size_t textCapacity = 40;
constexpr std::size_t linkedNameFieldSize = 14;
constexpr std::size_t linkedUnreadSize = 8;

// One record's body as far as it was read, and the read offset into it. Every field read is
// checked against the record's declared length first, as the package's own reader does; a field
// that runs past what was actually read takes zero bytes there, so nothing is ever taken from
// outside the body buffer or from an earlier record.
class RecordBody {
public:
    std::array<std::uint8_t, bodyBufferSize> buffer{};
    std::uint16_t length = 0;  // as the record declares it
    std::size_t taken = 0;     // bytes of it actually in the buffer

    // False when the record has no more fields: the rest of it is abandoned.
    bool HasMore() const { return offset_ < length; }

    bool ReadBytes(std::span<std::uint8_t> destination)
    {
        if (!HasMore()) return false;
        for (std::size_t i = 0; i < destination.size(); ++i) destination[i] = ByteAt(offset_ + i);
        offset_ += destination.size();
        return true;
    }

    bool ReadWord(std::uint16_t& word)
    {
        std::array<std::uint8_t, 2> bytes{};
        if (!ReadBytes(bytes)) return false;
        word = u16At(bytes, 0);
        return true;
    }

    // A text into a field of `capacity` characters: the read offset moves by the whole text, but a
    // length byte above the field's capacity is cut to it so the field can never overflow.
    bool ReadText(std::span<std::uint8_t> field, std::size_t capacity)
    {
        if (!HasMore()) return false;
        const std::uint8_t textLength = ByteAt(offset_);
        const std::uint8_t kept = static_cast<std::uint8_t>(std::min<std::size_t>(textLength, capacity));
        field[0] = kept;
        for (std::size_t i = 0; i < kept; ++i) field[1 + i] = ByteAt(offset_ + 1 + i);
        offset_ += std::size_t{textLength} + 1;
        return true;
    }

    bool Skip(std::size_t count)
    {
        if (!HasMore()) return false;
        offset_ += count;
        return true;
    }

private:
    std::uint8_t ByteAt(std::size_t offset) const { return offset < taken ? buffer[offset] : std::uint8_t{0}; }
    std::size_t offset_ = 0;
};

std::span<std::uint8_t> SummaryField(ChartSummary& summary, std::size_t offset, std::size_t size)
{
    return std::span<std::uint8_t>(summary.bytes).subspan(offset, size);
}

void ReadTitle(RecordBody& body, ChartSummary& summary)
{
    body.ReadText(SummaryField(summary, ChartSummary::titleOffset, textCapacity + 1), textCapacity);
}

void ReadChartType(RecordBody& body, ChartSummary& summary)
{
    if (!body.ReadBytes(SummaryField(summary, ChartSummary::chartTypeOffset, 2))) return;
    body.ReadBytes(SummaryField(summary, ChartSummary::chartSubtypeOffset, 2));
}

void ReadLinkedFile(RecordBody& body, ChartSummary& summary)
{
    std::uint16_t index = 0;
    if (!body.ReadWord(index)) return;
    // The format gives no meaning to another index, and there is no entry to put it in.
    if (index < 1 || index > ChartSummary::linkedFileCount) return;
    const std::size_t entry = ChartSummary::LinkedFileOffset(index);
    auto field = [&](std::size_t offset, std::size_t size) { return SummaryField(summary, entry + offset, size); };
    if (!body.ReadBytes(field(ChartSummary::linkedWordAOffset, 2))) return;
    if (!body.ReadBytes(field(ChartSummary::linkedWordBOffset, 2))) return;
    if (!body.ReadBytes(field(ChartSummary::linkedWordCOffset, 2))) return;
    if (!body.ReadBytes(field(ChartSummary::linkedWordDOffset, 2))) return;
    if (!body.ReadBytes(field(ChartSummary::linkedNameOffset, linkedNameFieldSize))) return;
    if (!body.ReadBytes(field(ChartSummary::linkedByteAOffset, 1))) return;
    if (!body.ReadBytes(field(ChartSummary::linkedByteBOffset, 1))) return;
    if (!body.Skip(linkedUnreadSize)) return;
    body.ReadText(field(ChartSummary::linkedTextOffset, textCapacity + 1), textCapacity);
}

void ActOnRecord(std::int16_t type, RecordBody& body, ChartSummary& summary)
{
    switch (type) {
    case RecordTitle: ReadTitle(body, summary); break;
    case RecordChartType: ReadChartType(body, summary); break;
    case RecordLinkedFile: ReadLinkedFile(body, summary); break;
    default: break;
    }
}

class RecordStreamReader {
public:
    RecordStreamReader(DosServices& dos, FileBlock& fileBlock) : dos_(dos), fileBlock_(fileBlock) {}

    std::int16_t type = 0;
    RecordBody body;
    std::uint32_t nextPosition = 0;

    // Reads the header and the first part of the body of the record at `position`.
    bool ReadRecordAt(std::uint32_t position)
    {
        fileBlock_.status = DosSeek(dos_, fileBlock_.transfer.handle, position);
        if (fileBlock_.status != DosOk) return false;

        std::array<std::uint8_t, recordHeaderSize> header{};
        if (!Read(header.data(), static_cast<std::uint16_t>(header.size()))) return false;
        type = s16At(header, recordTypeOffset);
        body = RecordBody{};
        body.length = u16At(header, recordLengthOffset);

        std::uint32_t afterHeader = 0;
        fileBlock_.status = DosTell(dos_, fileBlock_.transfer.handle, afterHeader);
        if (fileBlock_.status != DosOk) return false;
        const std::uint64_t next = std::uint64_t{afterHeader} + body.length;
        // A record must move the stream forward, or a hostile file could keep the reader going
        // round for ever.
        if (next <= position || next > UINT32_MAX) {
            fileBlock_.status = DosErrorShortTransfer;
            return false;
        }
        nextPosition = static_cast<std::uint32_t>(next);

        const auto wanted = static_cast<std::uint16_t>(std::min<std::size_t>(body.length, bodyBufferSize));
        if (wanted > 0 && !Read(body.buffer.data(), wanted)) return false;
        body.taken = wanted;
        return true;
    }

private:
    bool Read(std::uint8_t* buffer, std::uint16_t count)
    {
        fileBlock_.transfer.buffer = buffer;
        fileBlock_.transfer.count = count;
        fileBlock_.status = DosRead(dos_, fileBlock_.transfer);
        return fileBlock_.status == DosOk;
    }

    DosServices& dos_;
    FileBlock& fileBlock_;
};

bool ReadOlderLayout(DosServices& dos, FileBlock& fileBlock, ChartSummary& summary)
{
    fileBlock.status = DosSeek(dos, fileBlock.transfer.handle, 0);
    if (fileBlock.status != DosOk) return false;
    fileBlock.transfer.buffer = summary.bytes.data();
    fileBlock.transfer.count = static_cast<std::uint16_t>(ChartSummary::olderLayoutSize);
    fileBlock.status = DosRead(dos, fileBlock.transfer);
    return fileBlock.status == DosOk;
}

bool ReadRecordStream(DosServices& dos, FileBlock& fileBlock, ChartSummary& summary)
{
    RecordStreamReader reader(dos, fileBlock);
    if (!reader.ReadRecordAt(firstRecordPosition)) return false;
    while (reader.type != RecordEnd) {
        ActOnRecord(reader.type, reader.body, summary);
        if (!reader.ReadRecordAt(reader.nextPosition)) return false;
    }
    return true;
}

}  // namespace

void ReadChartSummary(DosServices& dos, bool olderLayout, FileBlock& fileBlock, ChartSummary& summary)
{
    summary.bytes.fill(0);
    const bool complete = olderLayout ? ReadOlderLayout(dos, fileBlock, summary)
                                      : ReadRecordStream(dos, fileBlock, summary);
    // A summary that could not be read whole is never half used: callers see only zeros.
    if (!complete) summary.bytes.fill(0);
    // The buffers given to the reads were this operation's own.
    fileBlock.transfer.buffer = nullptr;
    fileBlock.transfer.count = 0;
    // The chart was only read, so its close can lose nothing.
    IgnoreStatus(DosClose(dos, fileBlock.transfer.handle));
}

}  // namespace reelpack
