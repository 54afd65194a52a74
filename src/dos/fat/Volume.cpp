#include "dos/fat/Volume.h"

#include <array>

#include "dos/ByteImage.h"

namespace reelpack::fat {

Volume::Volume(ImageAccess& image, VolumePlace place, const VolumeGeometry& geometry)
    : image_(image), place_(place), geometry_(geometry)
{}

DosStatus Volume::Mount(ImageAccess& image, int partition, std::unique_ptr<Volume>& volume)
{
    VolumePlace place;
    if (const DosStatus status = LocateVolume(image, partition, place); status != DosOk) return status;
    std::array<std::uint8_t, bootSectorSize> boot{};
    if (place.size < boot.size() || image.ReadAt(place.offset, boot) != DosOk) return DosErrorDriveNotReady;
    VolumeGeometry geometry;
    if (ReadGeometry(boot, place.size, geometry) != DosOk) return DosErrorDriveNotReady;

    std::unique_ptr<Volume> mounted(new Volume(image, place, geometry));
    if (mounted->fat_.Load(image, place.offset, geometry) != DosOk) return DosErrorDriveNotReady;
    mounted->reserved_.assign(static_cast<std::size_t>(geometry.LastCluster()) + 1, false);
    if (mounted->fat_.FoundDamaged()) mounted->writeRefusal_ = DosErrorReadFault;

    if (geometry.type == FatType::Fat32 && geometry.fsInfoSector != 0) {
        std::vector<std::uint8_t> sector(geometry.bytesPerSector);
        const std::uint64_t offset = static_cast<std::uint64_t>(geometry.fsInfoSector) * geometry.bytesPerSector;
        if (mounted->ReadData(offset, sector) == DosOk) {
            mounted->fsInfoValid_ = u32At(sector, offsetOfFsInfoLeadSignature) == fsInfoLeadSignature &&
                                    u32At(sector, offsetOfFsInfoStructSignature) == fsInfoStructSignature &&
                                    u32At(sector, offsetOfFsInfoTrailSignature) == fsInfoTrailSignature;
            const std::uint32_t hint = u32At(sector, offsetOfFsInfoNextFree);
            if (mounted->fsInfoValid_ && geometry.IsDataCluster(hint)) mounted->nextFreeHint_ = hint;
        }
    }
    volume = std::move(mounted);
    return DosOk;
}

bool Volume::IsSoundHead(std::uint32_t cluster) const
{
    if (!geometry_.IsDataCluster(cluster) || fat_.PointersTo(cluster) != 0) return false;
    return IsAllocated(cluster);
}

bool Volume::IsAllocated(std::uint32_t cluster) const
{
    // A cluster whose own link is broken still holds its data: the break is met on the step after it.
    const EntryMeaning meaning = fat_.Meaning(fat_.Entry(cluster));
    return meaning != EntryMeaning::Free && meaning != EntryMeaning::Bad;
}

Volume::ChainStep Volume::Follow(std::uint32_t cluster, std::uint32_t& next) const
{
    const std::uint32_t value = fat_.Entry(cluster);
    switch (fat_.Meaning(value)) {
    case EntryMeaning::EndOfChain: return ChainStep::End;
    case EntryMeaning::Next: {
        // A cluster that another entry also points at is where this chain crosses another or
        // loops back on itself; a free or bad cluster is no part of any chain.
        if (fat_.PointersTo(value) != 1 || !IsAllocated(value)) return ChainStep::Damaged;
        next = value;
        return ChainStep::Next;
    }
    case EntryMeaning::Free:
    case EntryMeaning::Bad:
    case EntryMeaning::Invalid: break;
    }
    return ChainStep::Damaged;
}

DosStatus Volume::WholeChain(std::uint32_t head, std::vector<std::uint32_t>& chain)
{
    chain.clear();
    if (!IsSoundHead(head)) return Damaged();
    chain.push_back(head);
    for (;;) {
        std::uint32_t next = 0;
        switch (Follow(chain.back(), next)) {
        case ChainStep::End: return DosOk;
        case ChainStep::Damaged: return Damaged();
        case ChainStep::Next: break;
        }
        // No chain is longer than the volume has clusters; one that seems so loops.
        if (chain.size() >= geometry_.clusterCount) return Damaged();
        chain.push_back(next);
    }
}

DosStatus Volume::Damaged()
{
    if (writeRefusal_ == DosOk) {
        // What the batch holds was decided before the damage was met, and none of it rests on
        // what is damaged: it lands, as it would have had each step gone to the image at once.
        static_cast<void>(WriteBatchOut());
        if (writeRefusal_ == DosOk) writeRefusal_ = DosErrorReadFault;
    }
    return DosErrorReadFault;
}

std::optional<std::uint32_t> Volume::ReserveCluster()
{
    const std::uint32_t count = geometry_.clusterCount;
    std::uint32_t cluster = geometry_.IsDataCluster(nextFreeHint_) ? nextFreeHint_ : firstDataCluster;
    for (std::uint32_t tried = 0; tried < count; ++tried) {
        if (fat_.Entry(cluster) == 0 && !reserved_[cluster]) {
            reserved_[cluster] = true;
            ++reservedCount_;
            nextFreeHint_ = cluster == geometry_.LastCluster() ? firstDataCluster : cluster + 1;
            return cluster;
        }
        cluster = cluster == geometry_.LastCluster() ? firstDataCluster : cluster + 1;
    }
    return std::nullopt;
}

void Volume::ReleaseCluster(std::uint32_t cluster)
{
    if (!reserved_[cluster]) return;
    reserved_[cluster] = false;
    --reservedCount_;
}

DosStatus Volume::RefusalOfWrites() const
{
    if (image_.Writes() == ImageWrites::Refused) return DosErrorWriteProtected;
    return writeRefusal_;
}

DosStatus Volume::ReadData(std::uint64_t volumeOffset, std::span<std::uint8_t> buffer)
{
    // What is read may be what the batch holds.
    if (const DosStatus written = WriteBatchOut(); written != DosOk) return written;
    const DosStatus status = image_.ReadAt(place_.offset + volumeOffset, buffer);
    // What the host cannot read, the volume cannot be trusted to write around.
    if (status != DosOk && writeRefusal_ == DosOk) writeRefusal_ = status;
    return status;
}

DosStatus Volume::WriteData(std::uint64_t volumeOffset, std::span<const std::uint8_t> bytes)
{
    if (writeRefusal_ != DosOk) return writeRefusal_;
    const DosStatus status = image_.WriteAt(place_.offset + volumeOffset, bytes);
    if (status != DosOk) writeRefusal_ = status;
    return status;
}

DosStatus Volume::WriteClusterData(std::uint64_t volumeOffset, std::span<const std::uint8_t> bytes)
{
    if (writeRefusal_ != DosOk) return writeRefusal_;
    if (batch_.TakeData(volumeOffset, bytes)) return DosOk;
    if (const DosStatus status = WriteBatchOut(); status != DosOk) return status;
    if (batch_.TakeData(volumeOffset, bytes)) return DosOk;
    return WriteData(volumeOffset, bytes);
}

DosStatus Volume::WriteDirectoryBytes(std::uint64_t volumeOffset, std::span<const std::uint8_t> bytes)
{
    if (writeRefusal_ != DosOk) return writeRefusal_;
    if (batch_.TakeDirectoryBytes(volumeOffset, bytes)) return DosOk;
    return WriteBatchOut();
}

DosStatus Volume::WriteFat()
{
    if (writeRefusal_ != DosOk) return writeRefusal_;
    batch_.FatChanged();
    return DosOk;
}

DosStatus Volume::WriteBatchOut()
{
    if (batch_.IsEmpty()) return DosOk;
    if (writeRefusal_ != DosOk) {
        batch_.Clear();
        batchLost_ = true;
        return writeRefusal_;
    }
    const DosStatus status = batch_.WriteOut(image_, place_.offset, fat_);
    if (status != DosOk) {
        writeRefusal_ = status;
        batchLost_ = true;
    }
    return status;
}

DosStatus Volume::WriteDeferred()
{
    if (const DosStatus status = WriteBatchOut(); status != DosOk) return status;
    // A volume found damaged, or whose write failed, is left as it is: its count is what fsck.fat
    // mends, and writing it could spread what went wrong.
    if (writeRefusal_ != DosOk || !freeCountChanged_) return DosOk;
    freeCountChanged_ = false;
    return WriteFreeCount();
}

DosStatus Volume::WriteFreeCount()
{
    if (geometry_.type != FatType::Fat32 || !fsInfoValid_) return DosOk;
    std::array<std::uint8_t, 8> counts{};
    setU32At(counts, 0, fat_.FreeClusters());
    setU32At(counts, 4, nextFreeHint_);
    static_assert(offsetOfFsInfoNextFree == offsetOfFsInfoFreeCount + 4);
    return WriteData(static_cast<std::uint64_t>(geometry_.fsInfoSector) * geometry_.bytesPerSector +
                         offsetOfFsInfoFreeCount,
                     counts);
}

FreeSpace Volume::GetFreeSpace() const
{
    FreeSpace space;
    space.freeClusters = fat_.FreeClusters() - reservedCount_;
    space.totalClusters = geometry_.clusterCount;
    space.sectorsPerCluster = geometry_.sectorsPerCluster;
    space.bytesPerSector = geometry_.bytesPerSector;
    return space;
}

DosStatus Volume::Flush()
{
    if (const DosStatus status = WriteDeferred(); status != DosOk) return status;
    if (batchLost_) return DosErrorWriteFault;
    return image_.Flush();
}

Volume::~Volume()
{
    // A run that lets its volume go without a flush (one that ends early) still puts what it
    // gathered on the image; a failure here has no one left to tell.
    static_cast<void>(WriteDeferred());
}

bool Volume::SameObject(const DirectoryEntry& first, const DirectoryEntry& second) const
{
    if (first.IsDirectory() != second.IsDirectory()) return false;
    if (!first.IsDirectory()) return first.location == second.location;
    const auto directoryOf = [&](const DirectoryEntry& entry) {
        return entry.firstCluster == 0 ? Root().cluster : entry.firstCluster;
    };
    return directoryOf(first) == directoryOf(second);
}

}  // namespace reelpack::fat
