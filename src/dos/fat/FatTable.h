#pragma once

// The file allocation table of a mounted volume, held in memory as the first copy stands on the
// disk. Changes are made here and then written out (WriteChanges): each sector changed goes into
// every copy, first copy first, and no sector that was not changed is written. The first copy is
// the one every reader of the volume takes.
//
// Copies that differ when the volume is mounted (another system's run cut off, or one copy
// damaged) are left as they are: which copy is the intact one is not known, so a sector in which
// they differ is never written (MayChange says so before a change is made).
//
// The table also knows, for every cluster, how many other clusters point at it: a cluster that two
// point at is where two chains cross (or where a chain loops back), and a chain's first cluster must
// have none. Walks use this to stop at damage instead of following it.

#include <cstdint>
#include <vector>

#include "dos/fat/BootSector.h"
#include "dos/fat/ImageAccess.h"

namespace reelpack::fat {

// What a FAT entry says of the cluster it belongs to.
enum class EntryMeaning : std::uint8_t {
    Free,
    Next,  // the chain goes on at the cluster the entry names
    EndOfChain,
    Bad,      // marked unusable
    Invalid,  // a number outside the volume, or one of the reserved values
};

class FatTable {
public:
    // Reads the first copy and compares the others with it, sector by sector.
    [[nodiscard]] DosStatus Load(ImageAccess& image, std::uint64_t volumeOffset, const VolumeGeometry& geometry);

    std::uint32_t Entry(std::uint32_t cluster) const;
    EntryMeaning Meaning(std::uint32_t value) const;
    void SetEntry(std::uint32_t cluster, std::uint32_t value);
    std::uint32_t EndOfChainMark() const;

    // False when the entry of `cluster` lies in a sector whose copies differ.
    bool MayChange(std::uint32_t cluster) const;

    std::uint32_t PointersTo(std::uint32_t cluster) const { return pointersTo_[cluster]; }
    std::uint32_t FreeClusters() const { return freeClusters_; }
    // True when the table itself is damaged: an entry that names no cluster of the volume, a chain
    // that runs into a free or bad cluster, or a cluster that two entries point at.
    bool FoundDamaged() const { return damaged_; }

    // Writes every sector changed since the last call into every copy, the first copy first; one
    // write for each stretch of changed sectors in each copy.
    [[nodiscard]] DosStatus WriteChanges(ImageAccess& image);

private:
    void MarkChanged(std::uint64_t first, std::uint64_t end);
    std::size_t SectorOf(std::uint64_t byte) const { return static_cast<std::size_t>(byte / geometry_.bytesPerSector); }

    VolumeGeometry geometry_;
    std::uint64_t volumeOffset_ = 0;
    std::vector<std::uint8_t> bytes_;
    // Saturates at 255; only exact while the table is undamaged, which is when writes happen.
    std::vector<std::uint8_t> pointersTo_;
    std::uint32_t freeClusters_ = 0;
    bool damaged_ = false;
    // The sectors changed since the last write, and the sectors in which the copies differ.
    std::vector<bool> changedSectors_;
    bool anyChanged_ = false;
    std::vector<bool> differingSectors_;
};

}  // namespace reelpack::fat
