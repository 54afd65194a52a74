/*
 * Turns a flat fuzz input into a disk image held in memory, and a real image back into such an
 * input. The header is decoded first because the image must be constructed with the size it gives;
 * the records are then loaded into that image. Only sectors that were loaded or written are
 * stored, and reads fill the gaps with zeros. The encoder relies on the same rule when it leaves
 * out blank sectors.
 */
#include "FatImageInput.h"

#include <algorithm>

#include "dos/ByteImage.h"

namespace reelpack::fuzz {

namespace {

constexpr std::size_t headerSize = 5;
constexpr std::size_t recordSize = 4 + fatInputSectorSize;
constexpr int partitionChoices = 5;  // the first FAT partition, or 1 to 4

}  // namespace

DosStatus SparseImage::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    // Comparing with the space left avoids adding offset and length, which could wrap; the first
    // test keeps the subtraction from wrapping. An empty read at exactly size_ succeeds.
    if (offset > size_ || buffer.size() > size_ - offset) return DosErrorReadFault;
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::uint64_t at = offset + done;
        const std::uint64_t index = at / fatInputSectorSize;
        const std::size_t within = static_cast<std::size_t>(at % fatInputSectorSize);
        // Each pass stops at a sector boundary: 100 bytes at offset 1000 take 24 from sector 1
        // (from byte 488), then 76 from sector 2.
        const std::size_t piece = std::min(buffer.size() - done, fatInputSectorSize - within);
        const auto found = sectors_.find(index);
        if (found == sectors_.end())
            std::fill_n(buffer.begin() + static_cast<std::ptrdiff_t>(done), piece, 0);
        else
            std::copy_n(found->second.begin() + static_cast<std::ptrdiff_t>(within), piece,
                        buffer.begin() + static_cast<std::ptrdiff_t>(done));
        done += piece;
    }
    return DosOk;
}

DosStatus SparseImage::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    if (offset > size_ || bytes.size() > size_ - offset) return DosErrorWriteFault;
    // Counts accepted calls, even empty ones; refused writes and SetSector leave it alone.
    ++writesTaken_;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint64_t at = offset + done;
        const std::size_t within = static_cast<std::size_t>(at % fatInputSectorSize);
        const std::size_t piece = std::min(bytes.size() - done, fatInputSectorSize - within);
        Sector& sector = sectors_[at / fatInputSectorSize];
        // Gives a newly created sector its zeros, so a partial write leaves the rest blank; an
        // existing sector keeps its bytes.
        sector.resize(fatInputSectorSize);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), piece,
                    sector.begin() + static_cast<std::ptrdiff_t>(within));
        done += piece;
    }
    return DosOk;
}

void SparseImage::SetSector(std::uint64_t index, std::span<const std::uint8_t> bytes)
{
    // Rounds up so a partial last sector counts: size 1000 accepts indexes 0 and 1.
    if (index >= (size_ + fatInputSectorSize - 1) / fatInputSectorSize) return;
    Sector& sector = sectors_[index];
    // Clears what an earlier record for the same sector left, so the last one wins whole.
    sector.assign(fatInputSectorSize, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), fatInputSectorSize), sector.begin());
}

bool ReadFatInputHeader(std::span<const std::uint8_t> input, FatInput& header)
{
    if (input.size() < headerSize) return false;
    header.partition = input[0] % partitionChoices;
    header.imageSize = std::min<std::uint64_t>(u32At(input, 1), largestFatInputImage);
    return true;
}

void LoadFatInputSectors(std::span<const std::uint8_t> input, SparseImage& image)
{
    // A truncated last record still loads, padded with zeros; fewer than four leftover bytes are
    // ignored.
    for (std::size_t at = headerSize; at + 4 <= input.size(); at += recordSize) {
        const std::size_t length = std::min(fatInputSectorSize, input.size() - at - 4);
        image.SetSector(u32At(input, at), input.subspan(at + 4, length));
    }
}

std::vector<std::uint8_t> EncodeFatInput(std::span<const std::uint8_t> image, int partition)
{
    std::vector<std::uint8_t> input(headerSize, 0);
    // Only 0 to 4 reads back unchanged, since the decoder takes the remainder.
    input[0] = static_cast<std::uint8_t>(partition);
    setU32At(input, 1, static_cast<std::uint32_t>(std::min<std::uint64_t>(image.size(), largestFatInputImage)));
    for (std::size_t at = 0; at < image.size(); at += fatInputSectorSize) {
        const auto sector = image.subspan(at, std::min(fatInputSectorSize, image.size() - at));
        if (std::all_of(sector.begin(), sector.end(), [](std::uint8_t b) { return b == 0; })) continue;
        const std::size_t record = input.size();
        // Zero-fills the whole record, which pads a short last sector.
        input.resize(record + recordSize, 0);
        setU32At(input, record, static_cast<std::uint32_t>(at / fatInputSectorSize));
        std::copy(sector.begin(), sector.end(), input.begin() + static_cast<std::ptrdiff_t>(record + 4));
    }
    return input;
}

}  // namespace reelpack::fuzz
