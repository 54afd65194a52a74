#include "dos/fat/BootSector.h"

#include <bit>

#include "dos/ByteImage.h"

namespace reelpack::fat {

namespace {

// Fewer clusters than these make a FAT12, then a FAT16 volume; the limits every FAT driver uses.
constexpr std::uint32_t fat12ClusterLimit = 4085;
constexpr std::uint32_t fat16ClusterLimit = 65525;
// FAT32's entries have 28 bits, and the values from 0FFFFFF7h up mean bad or end of chain.
constexpr std::uint32_t fat32ClusterLimit = 0x0FFFFFF5;
// A cluster of more than 64 KiB is beyond what any FAT driver reads.
constexpr std::uint32_t largestCluster = 65536;

bool IsSectorSize(std::uint32_t bytes) { return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096; }

std::uint64_t BitsPerEntry(FatType type)
{
    switch (type) {
    case FatType::Fat12: return 12;
    case FatType::Fat16: return 16;
    case FatType::Fat32: return 32;
    }
    return 32;
}

}  // namespace

DosStatus ReadGeometry(std::span<const std::uint8_t> boot, std::uint64_t roomBytes, VolumeGeometry& out)
{
    VolumeGeometry g;
    g.bytesPerSector = u16At(boot, offsetOfBytesPerSector);
    g.sectorsPerCluster = u8At(boot, offsetOfSectorsPerCluster);
    const std::uint32_t reservedSectors = u16At(boot, offsetOfReservedSectors);
    g.fatCount = u8At(boot, offsetOfFatCount);
    g.rootEntryCount = u16At(boot, offsetOfRootEntryCount);
    const std::uint32_t total16 = u16At(boot, offsetOfTotalSectors16);
    g.totalSectors = total16 != 0 ? total16 : u32At(boot, offsetOfTotalSectors32);
    const std::uint32_t fat16Sectors = u16At(boot, offsetOfFatSectors16);
    const std::uint32_t fatSectors = fat16Sectors != 0 ? fat16Sectors : u32At(boot, offsetOfFatSectors32);

    if (boot.size() < bootSectorSize || !IsSectorSize(g.bytesPerSector)) return DosErrorDriveNotReady;
    if (g.sectorsPerCluster == 0 || !std::has_single_bit(g.sectorsPerCluster)) return DosErrorDriveNotReady;
    g.bytesPerCluster = g.bytesPerSector * g.sectorsPerCluster;
    if (g.bytesPerCluster > largestCluster) return DosErrorDriveNotReady;
    if (reservedSectors == 0 || g.fatCount == 0 || fatSectors == 0 || g.totalSectors == 0) return DosErrorDriveNotReady;

    const std::uint64_t sector = g.bytesPerSector;
    const std::uint64_t rootSectors = (static_cast<std::uint64_t>(g.rootEntryCount) * directoryEntrySize + sector - 1) /
                                      sector;
    const std::uint64_t dataStart = reservedSectors + static_cast<std::uint64_t>(g.fatCount) * fatSectors + rootSectors;
    if (dataStart >= g.totalSectors) return DosErrorDriveNotReady;
    if (static_cast<std::uint64_t>(g.totalSectors) * sector > roomBytes) return DosErrorDriveNotReady;

    const std::uint64_t clusters = (g.totalSectors - dataStart) / g.sectorsPerCluster;
    if (clusters == 0 || clusters >= fat32ClusterLimit) return DosErrorDriveNotReady;
    g.clusterCount = static_cast<std::uint32_t>(clusters);
    g.type = g.clusterCount < fat12ClusterLimit   ? FatType::Fat12
             : g.clusterCount < fat16ClusterLimit ? FatType::Fat16
                                                  : FatType::Fat32;

    // FAT32 has no fixed root and keeps its FAT size in the 32-bit field only; FAT12 and FAT16
    // have a fixed root. A boot sector that says otherwise contradicts its own cluster count.
    if (g.type == FatType::Fat32) {
        if (g.rootEntryCount != 0 || fat16Sectors != 0) return DosErrorDriveNotReady;
        g.rootCluster = u32At(boot, offsetOfRootCluster) & 0x0FFFFFFFu;
        if (!g.IsDataCluster(g.rootCluster)) return DosErrorDriveNotReady;
        const std::uint32_t fsInfo = u16At(boot, offsetOfFsInfoSector);
        g.fsInfoSector = (fsInfo != 0 && fsInfo < reservedSectors) ? fsInfo : 0;
    } else if (g.rootEntryCount == 0) {
        return DosErrorDriveNotReady;
    }

    g.fatOffset = reservedSectors * sector;
    g.fatBytes = fatSectors * sector;
    if (g.fatBytes * 8 < (static_cast<std::uint64_t>(g.clusterCount) + firstDataCluster) * BitsPerEntry(g.type))
        return DosErrorDriveNotReady;
    g.rootDirectoryOffset = g.fatOffset + g.fatCount * g.fatBytes;
    g.dataOffset = dataStart * sector;
    out = g;
    return DosOk;
}

}  // namespace reelpack::fat
