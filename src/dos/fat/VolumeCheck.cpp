// The look at the whole volume that comes before its first write, as fsck.fat -n looks: every
// cluster claimed by one chain at most (a file's, a directory's, FAT32's root), every chain that
// starts in a cluster in use and ends without a loop. A volume that fails takes no write at all:
// freeing either of two chains that share clusters frees the other's too, and a cluster that an
// entry names but the FAT calls free would be handed to a new file.

#include "dos/fat/Volume.h"

namespace reelpack::fat {

namespace {

bool IsEndMark(std::span<const std::uint8_t> slot) { return u8At(slot, offsetOfEntryName) == entryNeverUsed; }

// The entries whose chains the look follows: files and directories, not `.` and `..` (which name
// their directories' chains again), deleted entries, long-name entries or volume labels.
bool NamesAChain(std::span<const std::uint8_t> slot)
{
    const std::uint8_t first = u8At(slot, offsetOfEntryName);
    if (first == entryDeleted || first == '.' || IsLongNameEntry(slot)) return false;
    const std::uint8_t attributes = u8At(slot, offsetOfEntryAttributes);
    return (attributes & DosAttributeVolumeLabel) == 0 || (attributes & DosAttributeDirectory) != 0;
}

}  // namespace

bool Volume::ClaimChain(std::uint32_t head, std::vector<bool>& claimed) const
{
    if (!geometry_.IsDataCluster(head)) return false;
    std::uint32_t cluster = head;
    for (;;) {
        // Claimed before by this chain is a loop, by another a cross-link.
        if (claimed[cluster]) return false;
        claimed[cluster] = true;
        const std::uint32_t value = fat_.Entry(cluster);
        switch (fat_.Meaning(value)) {
        case EntryMeaning::EndOfChain: return true;
        case EntryMeaning::Next: cluster = value; break;
        case EntryMeaning::Free:
        case EntryMeaning::Bad:
        case EntryMeaning::Invalid: return false;
        }
    }
}

DosStatus Volume::CheckWholeVolume()
{
    std::vector<bool> claimed(static_cast<std::size_t>(geometry_.LastCluster()) + 1, false);
    std::vector<DirectoryRef> waiting{Root()};
    if (geometry_.type == FatType::Fat32 && !ClaimChain(geometry_.rootCluster, claimed)) return Damaged();
    while (!waiting.empty()) {
        const DirectoryRef ref = waiting.back();
        waiting.pop_back();
        DirectoryImage directory;
        if (const DosStatus status = ReadDirectory(ref, ReadExtent::Whole, directory); status != DosOk) return status;
        for (std::uint32_t slot = 0; slot < directory.SlotCount(); ++slot) {
            const std::span<const std::uint8_t> bytes = directory.Slot(slot);
            if (IsEndMark(bytes)) break;
            if (!NamesAChain(bytes)) continue;
            const std::uint32_t head = FirstClusterOfSlot(bytes, geometry_.type);
            const bool isDirectory = (u8At(bytes, offsetOfEntryAttributes) & DosAttributeDirectory) != 0;
            // An empty file has no chain; a directory always has one (cluster 0 would be the root).
            if (head == 0 && !isDirectory) continue;
            if (!ClaimChain(head, claimed)) return Damaged();
            if (isDirectory) waiting.push_back({head});
        }
    }
    return DosOk;
}

DosStatus Volume::ReadyToWrite()
{
    if (image_.Writes() == ImageWrites::Refused) return DosErrorWriteProtected;
    if (writeRefusal_ != DosOk) return writeRefusal_;
    if (wholeVolumeChecked_) return DosOk;
    wholeVolumeChecked_ = true;
    if (const DosStatus status = CheckWholeVolume(); status != DosOk) {
        if (writeRefusal_ == DosOk) writeRefusal_ = status;
        return writeRefusal_;
    }
    return DosOk;
}

bool Volume::FatMayChange(std::span<const std::uint32_t> clusters) const
{
    return std::all_of(clusters.begin(), clusters.end(),
                       [&](std::uint32_t cluster) { return fat_.MayChange(cluster); });
}

}  // namespace reelpack::fat
