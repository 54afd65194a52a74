#pragma once

// The fuzz input of the FAT image target: a disk image written sparsely, so that a FAT16 or FAT32
// volume of many megabytes is a few kilobytes of input and a mutation changes the sectors that
// matter. Layout: byte 0 the partition to mount (taken modulo 5), bytes 1 to 4 the image's size
// (little-endian, at most 64 MiB), then records of a sector number (u32) and its 512 bytes; every
// sector no record names is zero.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "dos/fat/ImageAccess.h"

namespace reelpack::fuzz {

inline constexpr std::size_t fatInputSectorSize = 512;
inline constexpr std::uint64_t largestFatInputImage = 64ull * 1024 * 1024;

class SparseImage final : public fat::ImageAccess {
public:
    explicit SparseImage(std::uint64_t size) : size_(size) {}

    [[nodiscard]] DosStatus ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
    [[nodiscard]] DosStatus WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    [[nodiscard]] DosStatus Flush() override { return DosOk; }
    std::uint64_t Size() const override { return size_; }
    fat::ImageWrites Writes() const override { return fat::ImageWrites::Allowed; }

    void SetSector(std::uint64_t index, std::span<const std::uint8_t> bytes);
    // The writes the image took since it was made.
    std::size_t WritesTaken() const { return writesTaken_; }

private:
    using Sector = std::vector<std::uint8_t>;
    std::uint64_t size_;
    std::size_t writesTaken_ = 0;
    std::map<std::uint64_t, Sector> sectors_;
};

struct FatInput {
    int partition = 0;
    std::uint64_t imageSize = 0;
};

// Reads the input into `image` (which must be made with the size `ReadFatInputHeader` gives);
// false when the input is too short to have a header.
bool ReadFatInputHeader(std::span<const std::uint8_t> input, FatInput& header);
void LoadFatInputSectors(std::span<const std::uint8_t> input, SparseImage& image);

// The input for a whole image: every sector that is not all zeros.
std::vector<std::uint8_t> EncodeFatInput(std::span<const std::uint8_t> image, int partition);

}  // namespace reelpack::fuzz
