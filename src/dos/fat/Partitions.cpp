/*
 * Finds the byte range of the FAT volume in an image from sector 0 alone. LocateVolume first
 * decides whether that sector is a partition table; if not, the range is the whole image, and
 * otherwise it goes through the table's entries for the one asked for and checks its range against
 * the image's size.
 */
#include "dos/fat/Partitions.h"

#include <array>

#include "dos/ByteImage.h"
#include "dos/fat/BootSector.h"

namespace reelpack::fat {

namespace {

bool IsFatPartitionType(std::uint8_t type)
{
    switch (type) {
    case 0x01:  // FAT12
    case 0x04:  // FAT16 below 32 MB
    case 0x06:  // FAT16
    case 0x0B:  // FAT32
    case 0x0C:  // FAT32, LBA
    case 0x0E:  // FAT16, LBA
        return true;
    default: return false;
    }
}

bool HasFatPartition(std::span<const std::uint8_t> sector)
{
    for (std::size_t index = 0; index < partitionEntryCount; ++index)
        if (IsFatPartitionType(
                u8At(sector, offsetOfPartitionTable + index * partitionEntrySize + offsetOfPartitionType)))
            return true;
    return false;
}

}  // namespace

DosStatus LocateVolume(ImageAccess& image, int partition, VolumePlace& place)
{
    std::array<std::uint8_t, bootSectorSize> sector{};
    if (image.Size() < sector.size() || image.ReadAt(0, sector) != DosOk) return DosErrorDriveNotReady;

    VolumeGeometry unused;
    // A FAT boot sector can carry the same signature, so ReadGeometry must also reject the sector
    // before it counts as a partition table.
    const bool partitioned = u16At(sector, offsetOfBootSignature) == bootSignature &&
                             ReadGeometry(sector, image.Size(), unused) != DosOk && HasFatPartition(sector);
    if (!partitioned) {
        if (partition != firstFatPartition) return DosErrorDriveNotReady;
        place = {0, image.Size()};
        return DosOk;
    }
    if (partition < 0 || partition > static_cast<int>(partitionEntryCount)) return DosErrorDriveNotReady;

    for (std::size_t index = 0; index < partitionEntryCount; ++index) {
        if (partition != firstFatPartition && index + 1 != static_cast<std::size_t>(partition)) continue;
        const std::size_t entry = offsetOfPartitionTable + index * partitionEntrySize;
        // A partition asked for by number is passed over here too; as no other index matches, the
        // loop then runs out into the refusal below.
        if (!IsFatPartitionType(u8At(sector, entry + offsetOfPartitionType))) continue;
        const std::uint64_t start = u32At(sector, entry + offsetOfPartitionStart) * partitionSectorSize;
        const std::uint64_t size = u32At(sector, entry + offsetOfPartitionSectors) * partitionSectorSize;
        // A start of 0 would be the partition table's own sector. The first entry that gets this
        // far decides: if its range is bad, later entries are not tried.
        if (start == 0 || size == 0 || start > image.Size() || size > image.Size() - start)
            return DosErrorDriveNotReady;
        place = {start, size};
        return DosOk;
    }
    return DosErrorDriveNotReady;
}

}  // namespace reelpack::fat
