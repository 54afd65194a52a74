#pragma once

// Where the FAT volume lies in an image: the whole image (a floppy), or one primary partition of a
// hard disk image with an MBR.

#include <cstdint>

#include "dos/fat/ImageAccess.h"

namespace reelpack::fat {

// Offsets in the MBR and in each of its four primary partition entries.
inline constexpr std::size_t offsetOfPartitionTable = 446;
inline constexpr std::size_t partitionEntrySize = 16;
inline constexpr std::size_t partitionEntryCount = 4;
inline constexpr std::size_t offsetOfPartitionType = 4;      // u8
inline constexpr std::size_t offsetOfPartitionStart = 8;     // u32, LBA
inline constexpr std::size_t offsetOfPartitionSectors = 12;  // u32
inline constexpr std::uint64_t partitionSectorSize = 512;

// Which partition of a partitioned image: the first of a FAT type, or the one numbered 1 to 4 (as
// REELPACK_PARTITION_x names it).
inline constexpr int firstFatPartition = 0;

struct VolumePlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The image is partitioned when sector 0 ends in 55h AAh, is no valid FAT boot sector and holds a
// primary entry of a FAT type (01h, 04h, 06h, 0Bh, 0Ch, 0Eh); the partition's LBA start and size
// are used, its CHS fields ignored, extended partitions not followed. Otherwise the image is one
// volume. 21 when the partition asked for is not there, is of no FAT type or reaches past the image's
// end, and when a partition number is asked of an image that is one volume (a number given for a
// floppy is a mistake, and writing the wrong volume is worse than refusing).
[[nodiscard]] DosStatus LocateVolume(ImageAccess& image, int partition, VolumePlace& place);

}  // namespace reelpack::fat
