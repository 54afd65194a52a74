/*
 * Keeps the allocation table as raw bytes and decodes an entry each time it is asked for. Load
 * fills the buffer from the first copy, notes the sectors where another copy differs, and then
 * derives the free count, the pointer counts and the damage flag from the entries. SetEntry edits
 * the buffer, keeps the counts in step and marks the sectors it touched; the image sees none of it
 * until WriteChanges. Load has to succeed before anything else is called, because the other
 * methods rely on the geometry and the buffers it sets up.
 */
#include "dos/fat/FatTable.h"

#include <algorithm>

#include "dos/ByteImage.h"

namespace reelpack::fat {

namespace {

// FAT32's entries keep their top four bits for other uses; they are kept as they are when an entry
// is written.
constexpr std::uint32_t fat32EntryMask = 0x0FFFFFFF;
// A count that reaches this value stays there: one more would wrap the byte to 0, and one less
// would claim a number no longer known.
constexpr std::uint8_t saturated = 255;
// Copies are compared in pieces of this size, so that loading never holds two whole copies.
constexpr std::size_t comparePiece = 64 * 1024;

}  // namespace

// The geometry is stored first because SectorOf divides by its sector size. A failed read returns
// with the members partly replaced, so the table must not be used until a Load succeeds.
DosStatus FatTable::Load(ImageAccess& image, std::uint64_t volumeOffset, const VolumeGeometry& geometry)
{
    geometry_ = geometry;
    volumeOffset_ = volumeOffset;
    bytes_.assign(static_cast<std::size_t>(geometry.fatBytes), 0);
    if (const DosStatus status = image.ReadAt(volumeOffset + geometry.fatOffset, bytes_); status != DosOk)
        return status;

    // Rounds up, so a partial last sector gets its own flag: 1000 bytes in sectors of 512 make
    // (1000 + 511) / 512 = 2.
    const std::size_t sectors = SectorOf(bytes_.size() + geometry.bytesPerSector - 1);
    differingSectors_.assign(sectors, false);
    changedSectors_.assign(sectors, false);
    anyChanged_ = false;
    std::vector<std::uint8_t> piece(comparePiece);
    for (std::uint32_t copy = 1; copy < geometry.fatCount; ++copy) {
        for (std::size_t start = 0; start < bytes_.size(); start += comparePiece) {
            const std::size_t length = std::min(comparePiece, bytes_.size() - start);
            const std::span<std::uint8_t> window(piece.data(), length);
            const DosStatus status = image.ReadAt(volumeOffset + geometry.fatOffset + copy * geometry.fatBytes + start,
                                                  window);
            if (status != DosOk) return status;
            // One differing byte in any copy marks the whole sector: a difference at byte 1030
            // marks sector 2 when sectors have 512 bytes.
            for (std::size_t i = 0; i < length; ++i)
                if (window[i] != bytes_[start + i]) differingSectors_[SectorOf(start + i)] = true;
        }
    }

    // Indexed by cluster number itself, hence one more element than the last cluster's number.
    pointersTo_.assign(static_cast<std::size_t>(geometry.LastCluster()) + 1, 0);
    freeClusters_ = 0;
    damaged_ = false;
    for (std::uint32_t cluster = firstDataCluster; cluster <= geometry.LastCluster(); ++cluster) {
        const std::uint32_t value = Entry(cluster);
        switch (Meaning(value)) {
        case EntryMeaning::Free: ++freeClusters_; break;
        case EntryMeaning::Next:
            // Meaning returned Next, so the value is a data cluster of this volume and the index
            // is in range.
            if (pointersTo_[value] != saturated) ++pointersTo_[value];
            break;
        case EntryMeaning::Invalid: damaged_ = true; break;
        case EntryMeaning::EndOfChain:
        case EntryMeaning::Bad: break;
        }
    }
    // A second pass is needed because a crossing shows only once every pointer is counted: if the
    // entries of 5 and 9 both hold 7, the count of 7 is 2. It ends at the first damage found.
    for (std::uint32_t cluster = firstDataCluster; cluster <= geometry.LastCluster() && !damaged_; ++cluster) {
        if (pointersTo_[cluster] > 1) damaged_ = true;
        const std::uint32_t value = Entry(cluster);
        if (Meaning(value) == EntryMeaning::Next) {
            const EntryMeaning next = Meaning(Entry(value));
            if (next == EntryMeaning::Free || next == EntryMeaning::Bad) damaged_ = true;
        }
    }
    return DosOk;
}

bool FatTable::MayChange(std::uint32_t cluster) const
{
    // A FAT12 entry may straddle two sectors.
    const std::uint64_t first = geometry_.type == FatType::Fat12   ? cluster + cluster / 2
                                : geometry_.type == FatType::Fat16 ? std::uint64_t{cluster} * 2
                                                                   : std::uint64_t{cluster} * 4;
    // The entry's last byte. In FAT12 cluster 341 starts at 341 + 170 = 511 and ends at 512, so
    // with sectors of 512 bytes both sector 0 and sector 1 must agree between the copies.
    const std::uint64_t last = first + (geometry_.type == FatType::Fat32 ? 3 : 1);
    for (std::size_t sector = SectorOf(first); sector <= SectorOf(last) && sector < differingSectors_.size(); ++sector)
        if (differingSectors_[sector]) return false;
    return true;
}

std::uint32_t FatTable::Entry(std::uint32_t cluster) const
{
    switch (geometry_.type) {
    case FatType::Fat12: {
        const std::size_t offset = cluster + cluster / 2;
        // Two FAT12 entries share three bytes. Clusters 2 and 3 lie in bytes 3 to 5: cluster 2
        // reads at offset 3 and keeps the low 12 bits, cluster 3 reads at offset 4 and keeps the
        // high 12.
        const std::uint16_t pair = u16At(bytes_, offset);
        return (cluster & 1u) != 0 ? static_cast<std::uint32_t>(pair >> 4) : static_cast<std::uint32_t>(pair & 0x0FFFu);
    }
    case FatType::Fat16: return u16At(bytes_, static_cast<std::size_t>(cluster) * 2);
    case FatType::Fat32: return u32At(bytes_, static_cast<std::size_t>(cluster) * 4) & fat32EntryMask;
    }
    return 0;
}

EntryMeaning FatTable::Meaning(std::uint32_t value) const
{
    if (value == 0) return EntryMeaning::Free;
    if (geometry_.IsDataCluster(value)) return EntryMeaning::Next;
    const std::uint32_t bad = geometry_.type == FatType::Fat12   ? 0xFF7u
                              : geometry_.type == FatType::Fat16 ? 0xFFF7u
                                                                 : 0x0FFFFFF7u;
    if (value == bad) return EntryMeaning::Bad;
    // For FAT16, FFF7h is bad and FFF8h to FFFFh end a chain; FFF0h, where the volume has no such
    // cluster, falls through to Invalid.
    if (value > bad && value <= EndOfChainMark()) return EntryMeaning::EndOfChain;
    return EntryMeaning::Invalid;
}

std::uint32_t FatTable::EndOfChainMark() const
{
    switch (geometry_.type) {
    case FatType::Fat12: return 0xFFF;
    case FatType::Fat16: return 0xFFFF;
    case FatType::Fat32: return fat32EntryMask;
    }
    return fat32EntryMask;
}

// The counts are adjusted before the bytes change, while the old value can still be read. Turning
// an entry from 0 into 7 lowers the free count by one and raises the pointer count of 7 by one.
// The damage flag stays as Load set it.
void FatTable::SetEntry(std::uint32_t cluster, std::uint32_t value)
{
    const std::uint32_t old = Entry(cluster);
    // An unchanged entry leaves its sector unmarked, which spares a write to every copy.
    if (old == value) return;
    if (Meaning(old) == EntryMeaning::Next && pointersTo_[old] != 0 && pointersTo_[old] != saturated)
        --pointersTo_[old];
    if (Meaning(value) == EntryMeaning::Next && pointersTo_[value] != saturated) ++pointersTo_[value];
    if (old == 0) --freeClusters_;
    if (value == 0) ++freeClusters_;

    switch (geometry_.type) {
    case FatType::Fat12: {
        const std::size_t offset = cluster + cluster / 2;
        const std::uint16_t pair = u16At(bytes_, offset);
        // The other four bits belong to the neighbouring entry and must survive. With a pair of
        // ABCDh and a value of 123h, an odd cluster gives 123Dh and an even one A123h.
        const std::uint16_t updated = (cluster & 1u) != 0
                                          ? static_cast<std::uint16_t>((pair & 0x000Fu) | (value << 4))
                                          : static_cast<std::uint16_t>((pair & 0xF000u) | (value & 0x0FFFu));
        setU16At(bytes_, offset, updated);
        MarkChanged(offset, offset + 2);
        break;
    }
    case FatType::Fat16: {
        const std::size_t offset = static_cast<std::size_t>(cluster) * 2;
        setU16At(bytes_, offset, static_cast<std::uint16_t>(value));
        MarkChanged(offset, offset + 2);
        break;
    }
    case FatType::Fat32: {
        const std::size_t offset = static_cast<std::size_t>(cluster) * 4;
        setU32At(bytes_, offset, (u32At(bytes_, offset) & ~fat32EntryMask) | (value & fat32EntryMask));
        MarkChanged(offset, offset + 4);
        break;
    }
    }
}

// The range excludes `end`: 511 to 513 marks sectors 0 and 1 when sectors have 512 bytes.
void FatTable::MarkChanged(std::uint64_t first, std::uint64_t end)
{
    end = std::min<std::uint64_t>(end, bytes_.size());
    for (std::size_t sector = SectorOf(first); first < end && sector <= SectorOf(end - 1); ++sector)
        changedSectors_[sector] = true;
    anyChanged_ = true;
}

DosStatus FatTable::WriteChanges(ImageAccess& image)
{
    if (!anyChanged_) return DosOk;
    // All sectors are checked ahead of the first write, so a refusal leaves every copy on the
    // image as it was.
    const std::size_t sectors = changedSectors_.size();
    // The volume asks MayChange before it changes an entry; a sector whose copies differ that is
    // changed all the same is not written over the copy that may be the intact one.
    for (std::size_t sector = 0; sector < sectors; ++sector)
        if (changedSectors_[sector] && differingSectors_[sector]) return DosErrorReadFault;
    for (std::uint32_t copy = 0; copy < geometry_.fatCount; ++copy) {
        for (std::size_t first = 0; first < sectors;) {
            if (!changedSectors_[first]) {
                ++first;
                continue;
            }
            std::size_t end = first;
            while (end < sectors && changedSectors_[end]) ++end;
            const std::uint64_t from = std::uint64_t{geometry_.bytesPerSector} * first;
            // The last stretch is cut to the table's length, which need not fill its last sector.
            const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t{geometry_.bytesPerSector} * end,
                                                             bytes_.size());
            const std::span<const std::uint8_t> bytes(bytes_.data() + from, static_cast<std::size_t>(to - from));
            const DosStatus status = image.WriteAt(
                volumeOffset_ + geometry_.fatOffset + std::uint64_t{copy} * geometry_.fatBytes + from, bytes);
            // The change marks are still set here, so the next call writes every changed sector
            // again, starting from the first copy.
            if (status != DosOk) return status;
            first = end;
        }
    }
    changedSectors_.assign(sectors, false);
    anyChanged_ = false;
    return DosOk;
}

}  // namespace reelpack::fat
