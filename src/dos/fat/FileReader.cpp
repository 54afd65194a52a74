/*
 * Reads a file's bytes by following its cluster chain through the FAT, as far as a read needs it.
 * OpenForReading ties a reader to the volume and the entry; Read turns a position into a place in
 * the chain and has WalkTo extend the list of clusters found so far, which later reads use again.
 * The volume has to outlive the reader, which keeps a pointer to it.
 */
#include <algorithm>

#include "dos/fat/Volume.h"

namespace reelpack::fat {

DosStatus Volume::OpenForReading(const DirectoryEntry& entry, FileReader& reader)
{
    if (entry.IsDirectory()) return DosErrorAccessDenied;
    reader = FileReader();
    reader.volume_ = this;
    reader.size_ = entry.size;
    // Not checked until a read needs it, so an empty file opens whatever its first cluster says.
    reader.head_ = entry.firstCluster;
    return DosOk;
}

DosStatus FileReader::WalkTo(std::size_t index)
{
    Volume& volume = *volume_;
    while (chain_.size() <= index) {
        if (chain_.empty()) {
            if (!volume.IsSoundHead(head_)) return volume.Damaged();
            chain_.push_back(head_);
            continue;
        }
        std::uint32_t next = 0;
        // A chain that ends before the file's size is as damaged as one that leaves the volume.
        if (chainEnded_ || volume.Follow(chain_.back(), next) != Volume::ChainStep::Next) {
            chainEnded_ = true;
            return volume.Damaged();
        }
        // No sound chain is longer than the volume has clusters, so a chain that loops ends here.
        if (chain_.size() >= volume.geometry_.clusterCount) return volume.Damaged();
        chain_.push_back(next);
    }
    return DosOk;
}

DosStatus FileReader::Read(std::uint32_t position, std::span<std::uint8_t> buffer, std::size_t& done)
{
    done = 0;
    if (volume_ == nullptr) return DosErrorInvalidHandle;
    if (position >= size_) return DosOk;
    const std::uint32_t clusterBytes = volume_->geometry_.bytesPerCluster;
    std::size_t remaining = std::min<std::size_t>(buffer.size(), size_ - position);
    std::uint64_t at = position;
    while (remaining > 0) {
        const std::size_t index = static_cast<std::size_t>(at / clusterBytes);
        const std::uint32_t within = static_cast<std::uint32_t>(at % clusterBytes);
        if (const DosStatus status = WalkTo(index); status != DosOk) return status;
        // Clusters that follow each other on the disk are read in one go.
        std::size_t run = 1;
        while (static_cast<std::uint64_t>(run) * clusterBytes - within < remaining && chain_.size() > index + run - 1) {
            // Failing to look ahead is no error yet: the run found so far is read and counted in
            // done, and the next round's WalkTo reports the damage.
            if (chain_.size() <= index + run && WalkTo(index + run) != DosOk) break;
            if (chain_[index + run] != chain_[index] + run) break;
            ++run;
        }
        const std::size_t length = std::min<std::size_t>(remaining,
                                                         static_cast<std::size_t>(run) * clusterBytes - within);
        const std::uint64_t offset = volume_->geometry_.ClusterOffset(chain_[index]) + within;
        if (const DosStatus status = volume_->ReadData(offset, buffer.subspan(done, length)); status != DosOk)
            return status;
        done += length;
        remaining -= length;
        at += length;
    }
    return DosOk;
}

}  // namespace reelpack::fat
