#pragma once

// The 32-byte directory entry of a FAT directory, and the long-name entries that may stand before
// it. Read and written at these offsets only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dos/ByteImage.h"
#include "dos/Dos.h"
#include "dos/fat/BootSector.h"

namespace reelpack::fat {

inline constexpr std::size_t offsetOfEntryName = 0;  // 11 bytes, base name and extension padded with blanks
inline constexpr std::size_t entryNameSize = 11;
inline constexpr std::size_t offsetOfEntryAttributes = 11;      // u8
inline constexpr std::size_t offsetOfEntryCaseFlags = 12;       // u8
inline constexpr std::size_t offsetOfEntryCreationTenths = 13;  // u8
inline constexpr std::size_t offsetOfEntryCreationTime = 14;    // u16
inline constexpr std::size_t offsetOfEntryCreationDate = 16;    // u16
inline constexpr std::size_t offsetOfEntryAccessDate = 18;      // u16
inline constexpr std::size_t offsetOfEntryClusterHigh = 20;     // u16, FAT32 only
inline constexpr std::size_t offsetOfEntryTime = 22;            // u16, DOS time of the last write
inline constexpr std::size_t offsetOfEntryDate = 24;            // u16, DOS date of the last write
inline constexpr std::size_t offsetOfEntryClusterLow = 26;      // u16
inline constexpr std::size_t offsetOfEntrySize = 28;            // u32

// The first name byte: 00h ends the directory (this slot and all after it are unused), E5h marks a
// deleted entry, and 05h stands for a name that really begins with E5h.
inline constexpr std::uint8_t entryNeverUsed = 0x00;
inline constexpr std::uint8_t entryDeleted = 0xE5;
inline constexpr std::uint8_t entryLeadE5 = 0x05;

// A long-name entry has these four attribute bits set; its checksum names the 8.3 entry it belongs to.
inline constexpr std::uint8_t longNameAttributes = 0x0F;
inline constexpr std::uint8_t attributeKindMask = 0x3F;
inline constexpr std::size_t offsetOfLongNameChecksum = 13;  // u8
// A long name has at most 255 characters, 13 to an entry.
inline constexpr std::uint32_t longestLongNameRun = 20;

// A FAT directory holds at most 65,536 entries.
inline constexpr std::uint32_t maxDirectorySlots = 65536;

using EntryName = std::array<std::uint8_t, entryNameSize>;

inline bool IsLongNameEntry(std::span<const std::uint8_t> slot)
{
    return (u8At(slot, offsetOfEntryAttributes) & attributeKindMask) == longNameAttributes;
}

// The checksum of an 8.3 name as long-name entries record it.
inline std::uint8_t LongNameChecksum(std::span<const std::uint8_t> slot)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < entryNameSize; ++i)
        sum = static_cast<std::uint8_t>(((sum & 1u) << 7) + (sum >> 1) + u8At(slot, offsetOfEntryName + i));
    return sum;
}

// The name as the directory means it: the stored bytes, with a leading 05h read as E5h.
inline EntryName NameOfSlot(std::span<const std::uint8_t> slot)
{
    EntryName name{};
    for (std::size_t i = 0; i < entryNameSize; ++i) name[i] = u8At(slot, offsetOfEntryName + i);
    if (name[0] == entryLeadE5) name[0] = entryDeleted;
    return name;
}

inline void StoreName(std::span<std::uint8_t> slot, const EntryName& name)
{
    for (std::size_t i = 0; i < entryNameSize; ++i) setU8At(slot, offsetOfEntryName + i, name[i]);
    if (name[0] == entryDeleted) setU8At(slot, offsetOfEntryName, entryLeadE5);
}

inline std::uint32_t FirstClusterOfSlot(std::span<const std::uint8_t> slot, FatType type)
{
    const std::uint32_t low = u16At(slot, offsetOfEntryClusterLow);
    // On FAT12 and FAT16 the high word belongs to other systems' extended attributes.
    return type == FatType::Fat32
               ? (low | (static_cast<std::uint32_t>(u16At(slot, offsetOfEntryClusterHigh)) << 16)) & 0x0FFFFFFFu
               : low;
}

inline void StoreFirstCluster(std::span<std::uint8_t> slot, std::uint32_t cluster, FatType type)
{
    setU16At(slot, offsetOfEntryClusterLow, static_cast<std::uint16_t>(cluster & 0xFFFFu));
    setU16At(slot, offsetOfEntryClusterHigh, type == FatType::Fat32 ? static_cast<std::uint16_t>(cluster >> 16) : 0);
}

}  // namespace reelpack::fat
