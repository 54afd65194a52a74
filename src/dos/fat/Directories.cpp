// Reading a directory's slots, listing its entries, and writing single slots back.

#include <algorithm>

#include "dos/fat/Volume.h"

namespace reelpack::fat {

namespace {

bool IsEndMark(std::span<const std::uint8_t> slot) { return u8At(slot, offsetOfEntryName) == entryNeverUsed; }
bool IsDeleted(std::span<const std::uint8_t> slot) { return u8At(slot, offsetOfEntryName) == entryDeleted; }
bool IsVolumeLabel(std::span<const std::uint8_t> slot)
{
    // Long-name entries carry this attribute bit too, so the answer is yes for them as well as for
    // a real label.
    return (u8At(slot, offsetOfEntryAttributes) & DosAttributeVolumeLabel) != 0;
}
// An entry that names a file or a directory: what a listing shows and a look-up finds.
bool IsListedEntry(std::span<const std::uint8_t> slot)
{
    // The end mark is not tested here: a caller has to stop at it first, or stray bytes behind it
    // could pass for entries.
    return !IsDeleted(slot) && !IsLongNameEntry(slot) && !IsVolumeLabel(slot);
}
// One test covers both "." and "..", since no other 8.3 name begins with a dot.
bool IsDotEntry(const EntryName& name) { return name[0] == '.'; }

// A quick no for a look-up that passes a directory's every slot: the name's bytes 1 to 8 differ
// in more than the bit that tells a letter's case. (Byte 0 may hold 05h for E5h.)
bool DiffersBeyondCase(std::span<const std::uint8_t> slot, const EntryName& name)
{
    // 'A' (41h) and 'a' (61h) differ in 20h alone, which the mask drops, while 'A' and 'B' differ
    // in 03h, which stays. Other pairs 20h apart pass too, so a no is final but a yes still needs
    // the full comparison in FindName.
    constexpr std::uint32_t caseBits = 0x20202020u;
    const std::span<const std::uint8_t> wanted(name);
    return ((u32At(slot, offsetOfEntryName + 1) ^ u32At(wanted, 1)) & ~caseBits) != 0 ||
           ((u32At(slot, offsetOfEntryName + 5) ^ u32At(wanted, 5)) & ~caseBits) != 0;
}

// Bytes from 80h up come back unchanged, so accented letters have to match exactly.
std::uint8_t UpperAscii(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c; }

}  // namespace

// Hands out a copy, from the kept directories when it can. Changes a caller makes to its copy
// reach the image and the kept one only through WriteSlots.
DosStatus Volume::ReadDirectory(DirectoryRef ref, ReadExtent extent, DirectoryImage& directory)
{
    // FAT32's root can be asked for as cluster 0 or by its real number; both have to lead to one
    // key, or two kept copies could drift apart. The fixed root of FAT12 and FAT16 keeps key 0,
    // which no data cluster has.
    const std::uint32_t key = ref.cluster == 0 && geometry_.type == FatType::Fat32 ? geometry_.rootCluster
                                                                                   : ref.cluster;
    // A kept directory answers a read up to the end mark too, so the result may hold more slots
    // than were asked for.
    if (const auto known = wholeDirectories_.find(key); known != wholeDirectories_.end()) {
        directory = known->second;
        return DosOk;
    }
    const DosStatus status = ReadDirectoryFromImage(ref, extent, directory);
    // Only a directory read to its end can stand for a read of either extent later.
    if (status == DosOk && (extent == ReadExtent::Whole || directory.wholeChainRead))
        wholeDirectories_[key] = directory;
    return status;
}

// Unlike ReadDirectory, this points at the kept directory itself, so that CommitFile can change it
// in place. The pointer is good only until that entry is erased, as WriteSlots does after a failed
// write and GrowWithEntry before it links a new cluster.
DosStatus Volume::WholeDirectory(DirectoryRef ref, DirectoryImage*& directory)
{
    const std::uint32_t key = ref.cluster == 0 && geometry_.type == FatType::Fat32 ? geometry_.rootCluster
                                                                                   : ref.cluster;
    auto known = wholeDirectories_.find(key);
    if (known == wholeDirectories_.end()) {
        // Read into a local first, so that a failed read leaves no partial directory among the
        // kept ones.
        DirectoryImage read;
        if (const DosStatus status = ReadDirectoryFromImage(ref, ReadExtent::Whole, read); status != DosOk)
            return status;
        known = wholeDirectories_.emplace(key, std::move(read)).first;
    }
    directory = &known->second;
    return DosOk;
}

DosStatus Volume::ReadDirectoryFromImage(DirectoryRef ref, ReadExtent extent, DirectoryImage& directory)
{
    // On failure the image keeps the clusters read before it, which List still shows.
    directory = {};
    directory.ref = ref;
    // The fixed root is one run of sectors with no chain. Its empty `clusters` is what SlotOffset,
    // WriteSlots and CanGrow tell it by.
    if (ref.cluster == 0 && geometry_.type != FatType::Fat32) {
        directory.bytes.resize(static_cast<std::size_t>(geometry_.rootEntryCount) * directoryEntrySize);
        directory.wholeChainRead = true;
        return ReadData(geometry_.rootDirectoryOffset, directory.bytes);
    }
    const std::uint32_t head = ref.cluster == 0 ? geometry_.rootCluster : ref.cluster;
    // The real head replaces 0 here, so that WriteSlots finds the kept copy by `ref.cluster`.
    directory.ref.cluster = head;
    if (!IsSoundHead(head)) return Damaged();

    const std::uint32_t slotsPerCluster = geometry_.bytesPerCluster / directoryEntrySize;
    // With 4096-byte clusters there are 128 slots in each, so 65,536 slots make 512 clusters. The
    // limit also ends the walk on a chain that runs in a circle.
    const std::uint32_t mostClusters = std::max<std::uint32_t>(1, maxDirectorySlots / slotsPerCluster);
    std::uint32_t cluster = head;
    for (;;) {
        directory.clusters.push_back(cluster);
        const std::size_t start = directory.bytes.size();
        directory.bytes.resize(start + geometry_.bytesPerCluster);
        const std::span<std::uint8_t> piece = std::span<std::uint8_t>(directory.bytes).subspan(start);
        // The bytes and the cluster number are taken back together, since SlotOffset needs one
        // cluster number for every cluster's worth of slots.
        if (const DosStatus status = ReadData(geometry_.ClusterOffset(cluster), piece); status != DosOk) {
            directory.bytes.resize(start);
            directory.clusters.pop_back();
            return status;
        }
        bool endMarkHere = false;
        for (std::size_t offset = 0; offset < piece.size() && !endMarkHere; offset += directoryEntrySize)
            endMarkHere = IsEndMark(piece.subspan(offset, directoryEntrySize));

        std::uint32_t next = 0;
        // The link is followed before the end mark is considered: a directory whose mark lies in
        // its last cluster then counts as wholly read and can be kept, even when only the part up
        // to the mark was asked for.
        const ChainStep step = Follow(cluster, next);
        if (step == ChainStep::End) {
            directory.wholeChainRead = true;
            return DosOk;
        }
        if (step == ChainStep::Damaged) return Damaged();
        // A directory holds at most 65,536 entries; what lies beyond is never read, and such a
        // directory is not grown.
        if ((endMarkHere && extent == ReadExtent::UpToEndMark) || directory.clusters.size() >= mostClusters)
            return DosOk;
        cluster = next;
    }
}

DirectoryEntry Volume::EntryOfSlot(const DirectoryImage& directory, std::uint32_t slot) const
{
    return EntryOfBytes(directory.Slot(slot), {directory.ref, slot});
}

// The bytes come apart from the location, so that CommitFile can describe an entry before it
// stands in its slot. The volume's type goes into finding the first cluster because FAT32 stores
// the number in two halves.
DirectoryEntry Volume::EntryOfBytes(std::span<const std::uint8_t> bytes, EntryLocation location) const
{
    DirectoryEntry entry;
    entry.name = NameOfSlot(bytes);
    entry.attributes = u8At(bytes, offsetOfEntryAttributes);
    entry.time = u16At(bytes, offsetOfEntryTime);
    entry.date = u16At(bytes, offsetOfEntryDate);
    entry.size = u32At(bytes, offsetOfEntrySize);
    entry.firstCluster = FirstClusterOfSlot(bytes, geometry_.type);
    entry.location = location;
    return entry;
}

// Entries read before a failure are still listed, and the status tells the caller that the list
// may be short.
DosStatus Volume::List(DirectoryRef ref, std::vector<DirectoryEntry>& entries)
{
    entries.clear();
    DirectoryImage directory;
    const DosStatus status = ReadDirectory(ref, ReadExtent::UpToEndMark, directory);
    for (std::uint32_t slot = 0; slot < directory.SlotCount(); ++slot) {
        const std::span<const std::uint8_t> bytes = directory.Slot(slot);
        if (IsEndMark(bytes)) break;
        if (IsListedEntry(bytes)) entries.push_back(EntryOfSlot(directory, slot));
    }
    return status;
}

DosStatus Volume::Enter(const DirectoryEntry& entry, DirectoryRef& directory)
{
    if (!entry.IsDirectory()) return DosErrorAccessDenied;
    // A ".." entry names the root as cluster 0, on FAT32 too, so 0 is a valid target here while it
    // counts as damage for an ordinary subdirectory.
    if (IsDotEntry(entry.name)) {
        directory = entry.firstCluster == 0 ? Root() : DirectoryRef{entry.firstCluster};
        return DosOk;
    }
    // A subdirectory that is its own parent, or the root, makes the tree a loop.
    if (entry.firstCluster == 0 || entry.firstCluster == Root().cluster ||
        entry.firstCluster == entry.location.directory.cluster)
        return Damaged();
    directory = {entry.firstCluster};
    return DosOk;
}

// Slot 130 with 4096-byte clusters is byte 4160, which lies 64 bytes into the directory's second
// cluster, `clusters[1]`.
std::uint64_t Volume::SlotOffset(const DirectoryImage& directory, std::uint32_t slot) const
{
    const std::uint64_t byte = static_cast<std::uint64_t>(slot) * directoryEntrySize;
    if (directory.clusters.empty()) return geometry_.rootDirectoryOffset + byte;
    return geometry_.ClusterOffset(directory.clusters[byte / geometry_.bytesPerCluster]) +
           byte % geometry_.bytesPerCluster;
}

// `directory` may be a caller's copy or the kept directory itself; both uses leave the kept one
// equal to what was written.
DosStatus Volume::WriteSlots(const DirectoryImage& directory, std::uint32_t first, std::uint32_t count)
{
    const std::uint32_t slotsPerCluster = geometry_.bytesPerCluster / directoryEntrySize;
    const auto known = wholeDirectories_.find(directory.ref.cluster);
    // With 128 slots in a cluster, 5 slots from slot 126 go out as a run of 2, then a run of 3.
    // The fixed root goes out in one run.
    while (count > 0) {
        // One write per cluster: slots in two clusters may lie apart on the disk.
        const std::uint32_t run = directory.clusters.empty()
                                      ? count
                                      : std::min(count, slotsPerCluster - first % slotsPerCluster);
        const std::size_t at = static_cast<std::size_t>(first) * directoryEntrySize;
        const std::span<const std::uint8_t> bytes(directory.bytes.data() + at,
                                                  static_cast<std::size_t>(run) * directoryEntrySize);
        if (const DosStatus status = WriteDirectoryBytes(SlotOffset(directory, first), bytes); status != DosOk) {
            // What the disk holds after a failed write is not known: the directory is read again.
            if (known != wholeDirectories_.end()) wholeDirectories_.erase(known);
            // `directory` may be the very entry just erased, so nothing may read it from here on.
            return status;
        }
        // A caller's copy was written, so the kept directory takes the same bytes. When the two
        // are one object, there is nothing to copy.
        if (known != wholeDirectories_.end() && &known->second != &directory &&
            at + bytes.size() <= known->second.bytes.size())
            std::copy(bytes.begin(), bytes.end(), known->second.bytes.begin() + static_cast<std::ptrdiff_t>(at));
        first += run;
        count -= run;
    }
    return DosOk;
}

// A name that is not there is no error: the status is DosOk and `found` stays empty. Case is
// ignored for ASCII letters, and the first match wins.
DosStatus Volume::FindName(const DirectoryImage& directory, const EntryName& name, std::optional<std::uint32_t>& found)
{
    found.reset();
    for (std::uint32_t slot = 0; slot < directory.SlotCount(); ++slot) {
        const std::span<const std::uint8_t> bytes = directory.Slot(slot);
        if (IsEndMark(bytes)) break;
        if (!IsListedEntry(bytes) || DiffersBeyondCase(bytes, name)) continue;
        // The name is compared as NameOfSlot gives it, not as raw bytes, because of the 05h that
        // may stand first in the slot.
        const EntryName stored = NameOfSlot(bytes);
        if (std::equal(stored.begin(), stored.end(), name.begin(),
                       [](std::uint8_t a, std::uint8_t b) { return UpperAscii(a) == UpperAscii(b); })) {
            found = slot;
            return DosOk;
        }
    }
    return DosOk;
}

// An entry from an earlier listing may be out of date by the time it is deleted or given a new
// time. Its slot has to hold the same name and first cluster still; size and times may have
// changed.
DosStatus Volume::CheckStillThere(const DirectoryEntry& entry, DirectoryImage& directory)
{
    if (const DosStatus status = ReadDirectory(entry.location.directory, ReadExtent::UpToEndMark, directory);
        status != DosOk)
        return status;
    const std::uint32_t slot = entry.location.slot;
    if (slot >= directory.SlotCount()) return DosErrorFileNotFound;
    // An end mark in an earlier slot puts this one past the directory's end, whatever its bytes
    // say.
    for (std::uint32_t before = 0; before < slot; ++before)
        if (IsEndMark(directory.Slot(before))) return DosErrorFileNotFound;
    const std::span<const std::uint8_t> bytes = directory.Slot(slot);
    if (IsEndMark(bytes) || !IsListedEntry(bytes) || NameOfSlot(bytes) != entry.name ||
        FirstClusterOfSlot(bytes, geometry_.type) != entry.firstCluster)
        return DosErrorFileNotFound;
    return DosOk;
}

// The checksum is passed in because Delete has overwritten the first byte of the 8.3 name by now,
// and a checksum taken from the slot would no longer match.
DosStatus Volume::DeleteLongNames(DirectoryImage& directory, std::uint32_t slot, std::uint8_t checksum)
{
    // The long-name entries of an 8.3 entry stand right before it and carry its name's checksum.
    std::uint32_t first = slot;
    // Walks back from the 8.3 entry: for slot 7 with long-name entries in 5 and 6, `first` ends at
    // 5 and two slots are written. The run limit bounds how far a damaged directory can lead it.
    while (first > 0 && slot - first < longestLongNameRun) {
        const std::span<std::uint8_t> before = directory.Slot(first - 1);
        if (!IsLongNameEntry(before) || IsDeleted(before) || IsEndMark(before) ||
            u8At(before, offsetOfLongNameChecksum) != checksum)
            break;
        --first;
    }
    if (first == slot) return DosOk;
    for (std::uint32_t index = first; index < slot; ++index)
        setU8At(directory.Slot(index), offsetOfEntryName, entryDeleted);
    return WriteSlots(directory, first, slot - first);
}

// Deleted slots before the end mark are reused first. When the end mark's own slot is returned,
// WriteEntryInFreeSlot sees to the mark behind it.
std::optional<std::uint32_t> Volume::FreeSlot(const DirectoryImage& directory) const
{
    for (std::uint32_t slot = 0; slot < directory.SlotCount(); ++slot) {
        const std::span<const std::uint8_t> bytes = directory.Slot(slot);
        if (IsEndMark(bytes) || IsDeleted(bytes)) return slot;
    }
    return std::nullopt;
}

bool Volume::CanGrow(const DirectoryImage& directory) const
{
    // GrowWithEntry links the new cluster after the last one held here, so the whole chain must
    // have been read, or the clusters behind it would be cut off. The fixed root has no chain and
    // cannot grow.
    const std::uint32_t slotsPerCluster = geometry_.bytesPerCluster / directoryEntrySize;
    return !directory.clusters.empty() && directory.wholeChainRead &&
           directory.SlotCount() + slotsPerCluster <= maxDirectorySlots;
}

}  // namespace reelpack::fat
