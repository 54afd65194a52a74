#pragma once

// The boot sector of a FAT volume and what follows from it: where the FATs, the fixed root
// directory and the data clusters lie, and which of FAT12, FAT16 and FAT32 the volume is. The type
// is decided by the number of clusters alone, as every FAT driver decides it, never by the label
// text in the boot sector.

#include <cstddef>
#include <cstdint>
#include <span>

#include "dos/Dos.h"

namespace reelpack::fat {

// Offsets in the boot sector (the BIOS parameter block and FAT32's extension of it).
inline constexpr std::size_t offsetOfBytesPerSector = 11;     // u16
inline constexpr std::size_t offsetOfSectorsPerCluster = 13;  // u8
inline constexpr std::size_t offsetOfReservedSectors = 14;    // u16
inline constexpr std::size_t offsetOfFatCount = 16;           // u8
inline constexpr std::size_t offsetOfRootEntryCount = 17;     // u16
inline constexpr std::size_t offsetOfTotalSectors16 = 19;     // u16
inline constexpr std::size_t offsetOfFatSectors16 = 22;       // u16
inline constexpr std::size_t offsetOfTotalSectors32 = 32;     // u32
inline constexpr std::size_t offsetOfFatSectors32 = 36;       // u32, FAT32 only
inline constexpr std::size_t offsetOfRootCluster = 44;        // u32, FAT32 only
inline constexpr std::size_t offsetOfFsInfoSector = 48;       // u16, FAT32 only
inline constexpr std::size_t offsetOfBootSignature = 510;     // u16, 55h AAh
inline constexpr std::uint16_t bootSignature = 0xAA55;
inline constexpr std::size_t bootSectorSize = 512;

// Offsets in FAT32's FSInfo sector, which keeps the count of free clusters.
inline constexpr std::size_t offsetOfFsInfoLeadSignature = 0;      // u32
inline constexpr std::size_t offsetOfFsInfoStructSignature = 484;  // u32
inline constexpr std::size_t offsetOfFsInfoFreeCount = 488;        // u32
inline constexpr std::size_t offsetOfFsInfoNextFree = 492;         // u32
inline constexpr std::size_t offsetOfFsInfoTrailSignature = 508;   // u32
inline constexpr std::uint32_t fsInfoLeadSignature = 0x41615252;
inline constexpr std::uint32_t fsInfoStructSignature = 0x61417272;
inline constexpr std::uint32_t fsInfoTrailSignature = 0xAA550000;
inline constexpr std::uint32_t fsInfoUnknown = 0xFFFFFFFF;

enum class FatType : std::uint8_t { Fat12, Fat16, Fat32 };

// The first data cluster is number 2; entries 0 and 1 of a FAT are reserved.
inline constexpr std::uint32_t firstDataCluster = 2;
inline constexpr std::uint32_t directoryEntrySize = 32;

struct VolumeGeometry {
    FatType type = FatType::Fat12;
    std::uint32_t bytesPerSector = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t bytesPerCluster = 0;
    std::uint32_t fatCount = 0;
    std::uint32_t totalSectors = 0;
    std::uint32_t clusterCount = 0;    // data clusters, numbered 2 to clusterCount + 1
    std::uint32_t rootEntryCount = 0;  // FAT12 and FAT16: the fixed root's slots
    std::uint32_t rootCluster = 0;     // FAT32: the root directory's first cluster
    std::uint32_t fsInfoSector = 0;    // FAT32: 0 when the volume names none
    // Byte offsets from the volume's start.
    std::uint64_t fatOffset = 0;
    std::uint64_t fatBytes = 0;  // one copy
    std::uint64_t rootDirectoryOffset = 0;
    std::uint64_t dataOffset = 0;

    std::uint32_t LastCluster() const { return clusterCount + 1; }
    bool IsDataCluster(std::uint32_t cluster) const { return cluster >= firstDataCluster && cluster <= LastCluster(); }
    std::uint64_t ClusterOffset(std::uint32_t cluster) const
    {
        return dataOffset + static_cast<std::uint64_t>(cluster - firstDataCluster) * bytesPerCluster;
    }
    std::uint64_t VolumeBytes() const { return static_cast<std::uint64_t>(totalSectors) * bytesPerSector; }
};

// Reads the geometry of the volume whose boot sector is `bootSector` (its first 512 bytes) and which
// may take up at most `roomBytes` of the image. A boot sector whose sizes are inconsistent, or that
// reaches past that room, is no FAT volume: 21, the drive that is not ready.
[[nodiscard]] DosStatus ReadGeometry(std::span<const std::uint8_t> bootSector, std::uint64_t roomBytes,
                                     VolumeGeometry& geometry);

}  // namespace reelpack::fat
