#pragma once

// The file allocation table of a mounted volume, held in memory as the first copy stands on the
// disk. Changes are made here and then written out in one step per copy (WriteChanges), first copy
// first, so that a run cut off between two writes leaves every copy either wholly old or wholly new
// and the first copy always consistent. The first copy is the one every reader of the volume
// takes; the others may follow later, as a whole.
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

enum class FatCopies : std::uint8_t { First, All };

class FatTable {
public:
    // Reads the first copy and compares the others with it. A copy that differs (a run cut off
    // between the two writes) is written whole from the first at the next WriteChanges, so the
    // copies become equal again.
    [[nodiscard]] DosStatus Load(ImageAccess& image, std::uint64_t volumeOffset, const VolumeGeometry& geometry);

    std::uint32_t Entry(std::uint32_t cluster) const;
    EntryMeaning Meaning(std::uint32_t value) const;
    void SetEntry(std::uint32_t cluster, std::uint32_t value);
    std::uint32_t EndOfChainMark() const;

    std::uint32_t PointersTo(std::uint32_t cluster) const { return pointersTo_[cluster]; }
    std::uint32_t FreeClusters() const { return freeClusters_; }
    // True when the table itself is damaged: an entry that names no cluster of the volume, a chain
    // that runs into a free or bad cluster, or a cluster that two entries point at.
    bool FoundDamaged() const { return damaged_; }

    // Writes every change since the last call to the first copy, one write, and with
    // FatCopies::All every change the other copies lack to each of them, one write each.
    [[nodiscard]] DosStatus WriteChanges(ImageAccess& image, FatCopies copies);

private:
    void MarkChanged(std::uint64_t first, std::uint64_t end);

    VolumeGeometry geometry_;
    std::uint64_t volumeOffset_ = 0;
    std::vector<std::uint8_t> bytes_;
    // Saturates at 255; only exact while the table is undamaged, which is when writes happen.
    std::vector<std::uint8_t> pointersTo_;
    std::uint32_t freeClusters_ = 0;
    bool damaged_ = false;
    // The bytes changed since the last write, [changedFirst_, changedEnd_).
    std::uint64_t changedFirst_ = 0;
    std::uint64_t changedEnd_ = 0;
    // For each copy after the first, the bytes in which it differs from the first: since the load,
    // or since changes were written to the first copy alone.
    struct Difference {
        std::uint64_t first = 0;
        std::uint64_t end = 0;
    };
    std::vector<Difference> copyDifferences_;
};

}  // namespace reelpack::fat
