/*
 * Serves reads and writes from a byte vector, checking each range first and counting the writes
 * that land.
 */
#include "dos/fat/MemoryImage.h"

#include <algorithm>

namespace reelpack::fat {

namespace {

bool Inside(std::uint64_t offset, std::size_t length, std::size_t size)
{
    // Compares with the room left after offset, because offset + length could wrap round and pass.
    return offset <= size && length <= size - offset;
}

}  // namespace

DosStatus MemoryImage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    if (!Inside(offset, buffer.size(), bytes_.size())) return DosErrorReadFault;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), buffer.size(), buffer.begin());
    return DosOk;
}

DosStatus MemoryImage::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    if (writes_ == ImageWrites::Refused) return DosErrorWriteProtected;
    if (writesLeft_ == 0 || !Inside(offset, bytes.size(), bytes_.size())) return DosErrorWriteFault;
    // Reached by accepted writes alone, so refused ones use up none of the allowance.
    --writesLeft_;
    ++writesTaken_;
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return DosOk;
}

}  // namespace reelpack::fat
