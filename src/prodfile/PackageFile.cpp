#include "prodfile/PackageFile.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace reelpack {

namespace {

constexpr std::size_t headerSize = 10;
constexpr std::size_t tagSize = 4;
constexpr std::string_view olderChartTag = "PCOK";

std::string_view TagOf(FileKind kind)
{
    switch (kind) {
    case KindChart: return "Falc";
    case KindShow: return "SHOW";
    case KindTemplate: return "tplt";
    case KindOther: break;
    }
    // No tag can match: a kind without a tag is never accepted.
    return {};
}

// Only bytes that actually arrived take part: a file shorter than its tag never matches.
bool HeaderBegins(const std::array<std::uint8_t, headerSize>& header, std::uint16_t arrived, std::string_view tag)
{
    if (tag.size() != tagSize || arrived < tagSize) return false;
    for (std::size_t i = 0; i < tagSize; ++i) {
        if (header[i] != static_cast<std::uint8_t>(tag[i])) return false;
    }
    return true;
}

// The transfer record must not keep pointing at a buffer that lives only inside one operation.
void ForgetBuffer(FileBlock& fileBlock)
{
    fileBlock.transfer.buffer = nullptr;
    fileBlock.transfer.count = 0;
}

bool TransferBlocks(DosServices& dos, FileBlock& fileBlock, std::uint8_t* buffer, std::uint16_t blockCount,
                    std::uint16_t firstBlock, DosStatus (*transfer)(DosServices&, TransferBlock&))
{
    fileBlock.status = DosSeek(dos, fileBlock.transfer.handle, MulWords(firstBlock, BlockSize));
    if (fileBlock.status != DosOk) return false;
    // The byte count is a 16-bit word as in DOS; callers move 2 or 16 blocks.
    fileBlock.transfer.count = static_cast<std::uint16_t>(blockCount * BlockSize);
    fileBlock.transfer.buffer = buffer;
    fileBlock.status = transfer(dos, fileBlock.transfer);
    return fileBlock.status == DosOk;
}

}  // namespace

bool OpenPackageFile(DosServices& dos, const PathString& name, FileBlock& fileBlock, std::uint8_t mode)
{
    std::uint16_t handle = 0;
    fileBlock.status = DosOpen(dos, name, mode, handle);
    if (fileBlock.status == DosOk) fileBlock.transfer.handle = handle;
    return fileBlock.status == DosOk;
}

bool CheckFileTag(DosServices& dos, bool& olderLayout, FileBlock& fileBlock, FileKind kind)
{
    std::array<std::uint8_t, headerSize> header{};
    fileBlock.transfer.count = static_cast<std::uint16_t>(header.size());
    fileBlock.transfer.buffer = header.data();
    fileBlock.status = DosSeek(dos, fileBlock.transfer.handle, 0);
    // The read's own outcome is not judged: a file of 4 to 9 bytes still shows its tag (status 14).
    fileBlock.status = DosRead(dos, fileBlock.transfer);
    const std::uint16_t arrived = fileBlock.transfer.done;
    ForgetBuffer(fileBlock);

    olderLayout = false;
    if (HeaderBegins(header, arrived, TagOf(kind))) return true;
    if (kind == KindChart && HeaderBegins(header, arrived, olderChartTag)) {
        olderLayout = true;
        return true;
    }
    // Nothing was written to the file, so its close can lose nothing.
    IgnoreStatus(DosClose(dos, fileBlock.transfer.handle));
    fileBlock.status = StatusWrongKind;
    return false;
}

bool ReadBlocks(DosServices& dos, FileBlock& fileBlock, std::uint8_t* buffer, std::uint16_t blockCount,
                std::uint16_t firstBlock)
{
    return TransferBlocks(dos, fileBlock, buffer, blockCount, firstBlock, DosRead);
}

bool WriteBlocks(DosServices& dos, FileBlock& fileBlock, std::uint8_t* buffer, std::uint16_t blockCount,
                 std::uint16_t firstBlock)
{
    return TransferBlocks(dos, fileBlock, buffer, blockCount, firstBlock, DosWrite);
}

}  // namespace reelpack
