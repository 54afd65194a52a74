// The writes that change what a name holds: committing a file, deleting one, setting a time. Each
// orders its writes so that a run cut off between any two leaves every name with its old file or
// the whole new one (see Volume.h).

#include <array>

#include "dos/fat/Volume.h"

namespace reelpack::fat {

void Volume::ChainInFat(const std::vector<std::uint32_t>& chain)
{
    for (std::size_t index = 0; index < chain.size(); ++index) {
        const std::uint32_t cluster = chain[index];
        ReleaseCluster(cluster);
        fat_.SetEntry(cluster, index + 1 < chain.size() ? chain[index + 1] : fat_.EndOfChainMark());
    }
}

DosStatus Volume::FreeChain(const std::vector<std::uint32_t>& chain)
{
    if (chain.empty()) return DosOk;
    // The entry that no longer names the chain lands first, and the free goes to the image at
    // once: a cluster free in the FAT held here is free on the disk before new data can take it.
    if (const DosStatus status = WriteBatchOut(); status != DosOk) return status;
    for (const std::uint32_t cluster : chain) fat_.SetEntry(cluster, 0);
    if (const DosStatus status = WriteFat(); status != DosOk) return status;
    return WriteBatchOut();
}

DosStatus Volume::GrowWithEntry(DirectoryImage& directory, std::uint32_t cluster, std::span<const std::uint8_t> entry)
{
    const std::uint32_t lastCluster = directory.clusters.back();
    // The directory's chain changes: it is read again when it is next needed.
    wholeDirectories_.erase(directory.ref.cluster);
    // The new cluster is written whole first (the entry in its first slot, the rest the end mark),
    // while it is still free on the disk; the FAT write that follows links it to the directory and
    // the file's chain at once.
    std::vector<std::uint8_t> bytes(geometry_.bytesPerCluster, 0);
    std::copy(entry.begin(), entry.end(), bytes.begin());
    if (const DosStatus status = WriteClusterData(geometry_.ClusterOffset(cluster), bytes); status != DosOk)
        return status;
    ReleaseCluster(cluster);
    fat_.SetEntry(lastCluster, cluster);
    fat_.SetEntry(cluster, fat_.EndOfChainMark());
    return WriteFat();
}

DosStatus Volume::WriteEntryInFreeSlot(DirectoryImage& directory, std::uint32_t slot,
                                       std::span<const std::uint8_t> entry)
{
    // Taking the end mark's slot moves the end mark one slot on; a slot after it that is not
    // marked unused (stray bytes past the end) is marked so first, so that it never shows up.
    if (u8At(directory.Slot(slot), offsetOfEntryName) == entryNeverUsed && slot + 1 < directory.SlotCount() &&
        u8At(directory.Slot(slot + 1), offsetOfEntryName) != entryNeverUsed) {
        setU8At(directory.Slot(slot + 1), offsetOfEntryName, entryNeverUsed);
        if (const DosStatus status = WriteSlots(directory, slot + 1, 1); status != DosOk) return status;
    }
    std::copy(entry.begin(), entry.end(), directory.Slot(slot).begin());
    return WriteSlots(directory, slot, 1);
}

DosStatus Volume::CommitFile(PendingFile& file, DosTimestamp timestamp, DirectoryEntry& committed)
{
    return CommitClusters(file, CommitMoment::Final, timestamp, committed);
}

DosStatus Volume::CommitEarly(PendingFile& file)
{
    DirectoryEntry committed;
    return CommitClusters(file, CommitMoment::Early, {}, committed);
}

DosStatus Volume::CommitClusters(PendingFile& file, CommitMoment moment, DosTimestamp timestamp,
                                 DirectoryEntry& committed)
{
    if (const DosStatus status = ReadyToWrite(); status != DosOk) return status;
    // The directory as the volume keeps it, changed in place by the writes below.
    DirectoryImage* kept = nullptr;
    if (const DosStatus status = WholeDirectory(file.directory_, kept); status != DosOk) return status;
    DirectoryImage& directory = *kept;
    std::optional<std::uint32_t> slot;
    if (const DosStatus status = FindName(directory, file.name_, slot); status != DosOk) return status;

    const std::size_t usedClusters = static_cast<std::size_t>(
        (static_cast<std::uint64_t>(file.length_) + geometry_.bytesPerCluster - 1) / geometry_.bytesPerCluster);
    std::array<std::uint8_t, directoryEntrySize> entry{};
    std::vector<std::uint32_t> oldChain;
    if (slot) {
        const std::span<const std::uint8_t> old = directory.Slot(*slot);
        const std::uint8_t attributes = u8At(old, offsetOfEntryAttributes);
        if ((attributes & (DosAttributeDirectory | DosAttributeReadOnly)) != 0) return DosErrorAccessDenied;
        std::copy(old.begin(), old.end(), entry.begin());
        // The old chain is checked whole before anything is written: freeing a damaged chain could
        // free another file's clusters.
        const std::uint32_t oldHead = FirstClusterOfSlot(old, geometry_.type);
        if (oldHead != 0)
            if (const DosStatus status = WholeChain(oldHead, oldChain); status != DosOk) return status;
    } else {
        StoreName(entry, file.name_);
    }
    // Clusters the name holds already (a file committed early, or written in place) stay where
    // they are, the first of the old chain: only what lies past the new end is freed.
    std::vector<std::uint32_t> freed = oldChain;
    if (file.clustersInPlace_ > 0) {
        const std::size_t held = std::min(file.clustersInPlace_, file.clusters_.size());
        if (oldChain.size() < held ||
            !std::equal(file.clusters_.begin(), file.clusters_.begin() + static_cast<std::ptrdiff_t>(held),
                        oldChain.begin()))
            return Damaged();
        freed.erase(freed.begin(), freed.begin() + static_cast<std::ptrdiff_t>(std::min(usedClusters, held)));
    } else if (moment == CommitMoment::Early && oldChain.empty()) {
        // Nothing would be freed: the early commit gains no room.
        return DosErrorShortTransfer;
    }
    if (moment == CommitMoment::Final) {
        setU8At(entry, offsetOfEntryAttributes,
                static_cast<std::uint8_t>(u8At(entry, offsetOfEntryAttributes) | DosAttributeArchive));
        // A file written is made anew: its creation stamp is its write stamp.
        setU8At(entry, offsetOfEntryCreationTenths, 0);
        setU16At(entry, offsetOfEntryCreationTime, timestamp.time);
        setU16At(entry, offsetOfEntryCreationDate, timestamp.date);
        setU16At(entry, offsetOfEntryTime, timestamp.time);
        setU16At(entry, offsetOfEntryDate, timestamp.date);
        setU16At(entry, offsetOfEntryAccessDate, timestamp.date);
    }
    setU32At(entry, offsetOfEntrySize, file.length_);

    std::optional<std::uint32_t> freeSlot;
    if (!slot) {
        freeSlot = FreeSlot(directory);
        if (!freeSlot && !CanGrow(directory)) return DosErrorAccessDenied;
        if (!freeSlot && !file.growthCluster_) {
            file.growthCluster_ = ReserveCluster();
            if (!file.growthCluster_) return DosErrorAccessDenied;
        }
    }

    std::vector<std::uint32_t> chain;
    if (moment == CommitMoment::Final) {
        file.ReleaseClustersFrom(usedClusters);
        chain = std::move(file.clusters_);
        file.clusters_.clear();
    } else {
        chain.assign(file.clusters_.begin(), file.clusters_.begin() + static_cast<std::ptrdiff_t>(usedClusters));
    }
    // Every FAT entry the commit changes must lie where the copies agree.
    std::vector<std::uint32_t> changing = chain;
    changing.insert(changing.end(), freed.begin(), freed.end());
    if (!slot && !freeSlot) changing.insert(changing.end(), {directory.clusters.back(), *file.growthCluster_});
    if (!FatMayChange(changing)) return DosErrorReadFault;

    StoreFirstCluster(entry, chain.empty() ? 0 : chain.front(), geometry_.type);
    ChainInFat(chain);
    if (!chain.empty() && moment == CommitMoment::Final) {
        // The rest of the last cluster lies past the file's end: zeros there let the next file's
        // data join this one's in the batch.
        const std::uint64_t lastCluster = geometry_.ClusterOffset(chain.back());
        const std::uint64_t usedInLast = file.length_ - (chain.size() - 1) * std::uint64_t{geometry_.bytesPerCluster};
        batch_.FillWithZeros(lastCluster + usedInLast, lastCluster + geometry_.bytesPerCluster);
    }
    if (moment == CommitMoment::Early) {
        file.clustersInPlace_ = chain.size();
        file.tookOldPlace_ = true;
    }

    if (!slot && !freeSlot) {
        const std::uint32_t growth = *file.growthCluster_;
        file.growthCluster_.reset();
        committed = EntryOfBytes(entry, {directory.ref, directory.SlotCount()});
        if (const DosStatus status = GrowWithEntry(directory, growth, entry); status != DosOk) return status;
        FreeCountChanged();
        return DosOk;
    }
    if (const DosStatus status = WriteFat(); status != DosOk) return status;
    if (freeSlot) {
        committed = EntryOfBytes(entry, {directory.ref, *freeSlot});
        if (const DosStatus status = WriteEntryInFreeSlot(directory, *freeSlot, entry); status != DosOk) return status;
        FreeCountChanged();
        return DosOk;
    }
    committed = EntryOfBytes(entry, {directory.ref, *slot});
    std::copy(entry.begin(), entry.end(), directory.Slot(*slot).begin());
    if (const DosStatus status = WriteSlots(directory, *slot, 1); status != DosOk) return status;
    if (const DosStatus status = DeleteLongNames(directory, *slot, LongNameChecksum(entry)); status != DosOk)
        return status;
    if (const DosStatus status = FreeChain(freed); status != DosOk) return status;
    FreeCountChanged();
    return DosOk;
}

DosStatus Volume::Delete(const DirectoryEntry& entry)
{
    if (const DosStatus status = ReadyToWrite(); status != DosOk) return status;
    if (entry.IsDirectory() || entry.IsReadOnly()) return DosErrorAccessDenied;
    DirectoryImage directory;
    if (const DosStatus status = CheckStillThere(entry, directory); status != DosOk) return status;
    std::vector<std::uint32_t> chain;
    if (entry.firstCluster != 0)
        if (const DosStatus status = WholeChain(entry.firstCluster, chain); status != DosOk) return status;
    if (!FatMayChange(chain)) return DosErrorReadFault;

    // The long-name entries go after the 8.3 entry: a run cut off between the two leaves orphaned
    // long-name entries, never a long name that leads to nothing.
    const std::uint32_t slot = entry.location.slot;
    const std::uint8_t checksum = LongNameChecksum(directory.Slot(slot));
    setU8At(directory.Slot(slot), offsetOfEntryName, entryDeleted);
    if (const DosStatus status = WriteSlots(directory, slot, 1); status != DosOk) return status;
    if (const DosStatus status = DeleteLongNames(directory, slot, checksum); status != DosOk) return status;
    if (const DosStatus status = FreeChain(chain); status != DosOk) return status;
    FreeCountChanged();
    return DosOk;
}

DosStatus Volume::SetTime(const DirectoryEntry& entry, DosTimestamp timestamp)
{
    if (const DosStatus status = ReadyToWrite(); status != DosOk) return status;
    DirectoryImage directory;
    if (const DosStatus status = CheckStillThere(entry, directory); status != DosOk) return status;
    const std::span<std::uint8_t> bytes = directory.Slot(entry.location.slot);
    setU16At(bytes, offsetOfEntryTime, timestamp.time);
    setU16At(bytes, offsetOfEntryDate, timestamp.date);
    return WriteSlots(directory, entry.location.slot, 1);
}

}  // namespace reelpack::fat
