#pragma once

// A mounted FAT volume: the engine behind a drive letter that maps a disk image. It knows FAT12,
// FAT16 and FAT32, on a floppy image or in a partition of a hard disk image, and offers what a
// DOS "disk" needs and nothing of DOS's own rules (names, paths, wildcards, handles and the
// conversion of host times belong to the layer above):
//
//   Volume::Mount             the image's volume, or 21 when it holds none
//   List                      a directory's 8.3 entries in the directory's own order
//   Enter                     the directory an entry names
//   OpenForReading            a FileReader over a file's chain
//   BeginFile                 a PendingFile that creates or replaces a file, ending in Commit or
//                             Abandon (its destructor abandons)
//   Delete, SetTime           on one entry
//   GetFreeSpace, Flush
//   SameObject                whether two entries are one file or one directory
//
// Every operation returns a DosStatus; results come through out-parameters that are valid when it
// is 0. The statuses are DOS's: 2 an entry that is no longer where it was listed, 5 a refusal
// (a directory, a read-only file, a full root directory, a directory that cannot grow), 14 the short
// write of a full volume, 19 a write-protected image, 21 no FAT volume, 29 and 30 write and read
// faults.
//
// Damage is met, never followed: a chain that leaves the volume, runs into a free cluster, loops or
// crosses another is a read fault (30) at the cluster where it is met, and so is a directory that
// loops. A volume is written only by a run that changes a file on it: mounting, listing and
// reading never write. Before its first write the whole volume is looked at once, as fsck.fat -n
// looks (VolumeCheck.cpp), for clusters claimed twice, first clusters free or outside the volume,
// and loops. From the moment damage is found, and after any write that failed, the volume takes no
// more writes: every operation that would write gives 30 (29 after a failed write), so that a
// damaged volume is never made worse. A change to a FAT sector whose copies differ is refused
// with 30 too: which copy is intact is not known.
//
// Writes keep a file whole across a run cut off at any moment: a file's new clusters are written
// first (they are free on the disk until then), then chained in the FAT (each changed sector into
// every copy, the first copy first), then its directory entry is written (in its own slot when it
// replaces a file), and the old chain is freed last. A cut thus leaves at worst clusters
// allocated to no file, FAT copies that differ, a free count that is off, or long-name entries
// whose 8.3 entry has gone, all of which fsck.fat mends without loss. FAT32's count of free
// clusters is brought up to date when the volume is flushed or let go.
//
// The steps of many files are gathered into one batch (WriteBatch.h), which lands in the same
// order: all its data, then the first FAT copy, then its directory bytes. A file committed is
// thus on the image, whole, once its batch is written: before the volume next reads the image,
// before an old chain is freed, when a batch is full, when damage is met (what was gathered
// before rests on nothing damaged), and when the volume is flushed or let go.
// Until then the volume itself shows the file as committed; a run cut off before leaves the name
// as it was. A batch whose write fails makes the next flush fail too, since what it held was
// reported as done.
//
// Lifetime: the image outlives the volume, and the volume outlives every FileReader and
// PendingFile it made. One thread uses a volume at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dos/fat/BootSector.h"
#include "dos/fat/DirectoryEntries.h"
#include "dos/fat/FatTable.h"
#include "dos/fat/ImageAccess.h"
#include "dos/fat/Partitions.h"
#include "dos/fat/WriteBatch.h"

namespace reelpack::fat {

// A directory of the volume, by its first cluster; 0 is the fixed root of FAT12 and FAT16 (FAT32's
// root is a chain like any directory).
struct DirectoryRef {
    std::uint32_t cluster = 0;
    bool operator==(const DirectoryRef&) const = default;
};

// Where an entry stands: its directory and its slot, counted in 32-byte entries from the start.
struct EntryLocation {
    DirectoryRef directory;
    std::uint32_t slot = 0;
    bool operator==(const EntryLocation&) const = default;
};

// One 8.3 entry as it stands in its directory.
struct DirectoryEntry {
    EntryName name{};  // as stored, a leading 05h already read as E5h
    std::uint8_t attributes = 0;
    std::uint16_t time = 0;  // the DOS time and date words of the last write, as stored
    std::uint16_t date = 0;
    std::uint32_t size = 0;
    std::uint32_t firstCluster = 0;
    EntryLocation location;

    bool IsDirectory() const { return (attributes & DosAttributeDirectory) != 0; }
    bool IsReadOnly() const { return (attributes & DosAttributeReadOnly) != 0; }
};

struct DosTimestamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

struct FreeSpace {
    std::uint32_t freeClusters = 0;
    std::uint32_t totalClusters = 0;
    std::uint32_t sectorsPerCluster = 0;
    std::uint32_t bytesPerSector = 0;
};

// What a file being replaced starts from: nothing (a create), or a copy of the whole old file (a
// file opened for reading and writing, whose bytes past those written must stay as they were).
enum class StartFrom : std::uint8_t { Empty, OldContent };

class Volume;

// Reads one file through its chain. Walks the chain only as far as the reads reach and keeps what
// it walked, so that reading a file from start to end follows each link once.
class FileReader {
public:
    FileReader() = default;
    FileReader(FileReader&&) = default;
    FileReader& operator=(FileReader&&) = default;

    // Reads up to `buffer.size()` bytes at `position`; `done` is less only at the end of the file
    // (status 0). A fault met on the way gives its status, with `done` the bytes read before it.
    [[nodiscard]] DosStatus Read(std::uint32_t position, std::span<std::uint8_t> buffer, std::size_t& done);
    std::uint32_t Size() const { return size_; }
    bool IsOpen() const { return volume_ != nullptr; }

private:
    friend class Volume;
    [[nodiscard]] DosStatus WalkTo(std::size_t index);

    Volume* volume_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t head_ = 0;
    std::vector<std::uint32_t> chain_;
    bool chainEnded_ = false;
};

// A file being created or replaced. Its bytes go into clusters of its own, which stay free on the
// disk until Commit puts them under the name; Abandon (or the destructor) gives them back and
// leaves whatever stood under the name. Positions and lengths are those of the new file.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { Abandon(); }
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Writes at `position`; a gap after the end reads as zeros. A replacement that runs out of room
    // beside the old file takes the old file's place then and goes on in it (the name then holds
    // the part written so far whatever follows). When the volume is full all the same the write
    // stops at the byte that does not fit: 14, with `done` the bytes written before it.
    [[nodiscard]] DosStatus Write(std::uint32_t position, std::span<const std::uint8_t> bytes, std::size_t& done);
    // The new file's bytes, as a handle open for reading and writing sees them.
    [[nodiscard]] DosStatus Read(std::uint32_t position, std::span<std::uint8_t> buffer, std::size_t& done);
    // DOS's write of zero bytes: the file ends at `length` (cut, or grown with zeros; 14 when the
    // volume has no room to grow it that far).
    [[nodiscard]] DosStatus SetLength(std::uint32_t length);
    // Holds clusters enough for the file to reach `length`, so that writes up to there cannot fall
    // short; 14 when the volume has not that many (the clusters it had are held all the same).
    // Clusters held beyond the file's length when it commits go back to the volume.
    [[nodiscard]] DosStatus Reserve(std::uint32_t length);
    std::uint32_t Length() const { return length_; }
    bool IsOpen() const { return volume_ != nullptr; }
    // The file stands under its name already: it took the old file's place to go on writing
    // (see Write), so the name's entry has changed before the commit.
    bool TookOldPlace() const { return tookOldPlace_; }

    // Puts the file under its name with the given time and the archive bit. The name is looked up
    // again now: a file of that name is replaced in its own slot (keeping its other attributes),
    // else the entry takes the directory's first free slot, growing a subdirectory or FAT32's root
    // by a cluster when there is none. The pending file is finished whatever the outcome.
    [[nodiscard]] DosStatus Commit(DosTimestamp timestamp);
    // The same, giving the entry as it now stands.
    [[nodiscard]] DosStatus Commit(DosTimestamp timestamp, DirectoryEntry& committed);
    void Abandon();

private:
    friend class Volume;
    [[nodiscard]] DosStatus EnsureClusters(std::size_t count);
    void ReleaseClustersFrom(std::size_t count);
    [[nodiscard]] DosStatus WriteZeros(std::uint32_t from, std::uint32_t to);
    enum class Direction : std::uint8_t { FromDisk, ToDisk };
    [[nodiscard]] DosStatus Transfer(Direction direction, std::uint32_t position, std::span<std::uint8_t> readInto,
                                     std::span<const std::uint8_t> writeFrom, std::size_t length);

    Volume* volume_ = nullptr;
    DirectoryRef directory_;
    EntryName name_{};
    std::vector<std::uint32_t> clusters_;
    std::uint32_t length_ = 0;
    // A directory with no free slot grows when the file commits; the cluster for that is held
    // from the start, as DOS took it when it made the entry.
    std::optional<std::uint32_t> growthCluster_;
    // The first clusters that stand under the name already: a replacement that ran out of room
    // beside the old file took its place (committed early), or one that could not copy the old
    // file is written in place, as DOS wrote. Zero for a file written whole beside the old one.
    std::size_t clustersInPlace_ = 0;
    // While the old file is being copied it must stay where it is: its clusters are still read.
    enum class OldFile : std::uint8_t { MayGiveWay, BeingCopied };
    OldFile oldFile_ = OldFile::MayGiveWay;
    bool tookOldPlace_ = false;
};

class Volume {
public:
    // Mounts the FAT volume of the image: the whole image, or the partition `partition` picks
    // (firstFatPartition, or 1 to 4). 21 when there is no FAT volume there.
    [[nodiscard]] static DosStatus Mount(ImageAccess& image, int partition, std::unique_ptr<Volume>& volume);

    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;
    ~Volume();

    const VolumeGeometry& Geometry() const { return geometry_; }
    DirectoryRef Root() const { return {geometry_.type == FatType::Fat32 ? geometry_.rootCluster : 0u}; }

    // The directory's 8.3 entries in the directory's own order, up to its end mark: long-name
    // entries passed over, deleted entries and volume labels left out, `.` and `..` listed as they
    // stand. On a fault, `entries` holds those met before it.
    [[nodiscard]] DosStatus List(DirectoryRef directory, std::vector<DirectoryEntry>& entries);

    // The directory that a directory entry names; `..` with cluster 0 is the root. 5 for an entry
    // that is no directory; 30 for one that leads back to its own directory or to the root.
    [[nodiscard]] DosStatus Enter(const DirectoryEntry& entry, DirectoryRef& directory);

    // 5 for a directory.
    [[nodiscard]] DosStatus OpenForReading(const DirectoryEntry& entry, FileReader& reader);

    // Starts writing a file under `name` (11 bytes, blank-padded 8.3) in `directory`. A file of
    // that name is replaced when the write commits, from a copy of its content under
    // StartFrom::OldContent. 5 when the name is a directory or a read-only file, or no valid 8.3
    // name (a volume label of that name is no file and stays); 5 when the directory is full and cannot grow; 14 when
    // the volume has no room for the copy of the old content; 19 on a write-protected image.
    [[nodiscard]] DosStatus BeginFile(DirectoryRef directory, const EntryName& name, StartFrom start,
                                      PendingFile& file);

    // Deletes a file: its entry and long-name entries marked deleted, then its chain freed.
    // 5 for a directory or a read-only file; 2 when the entry no longer stands where it was listed.
    [[nodiscard]] DosStatus Delete(const DirectoryEntry& entry);

    // Writes the entry's DOS time and date words as given. 2 as for Delete.
    [[nodiscard]] DosStatus SetTime(const DirectoryEntry& entry, DosTimestamp timestamp);

    // Clusters that new data can still take (files being written hold theirs).
    FreeSpace GetFreeSpace() const;

    // Everything written is on the disk: the batch written, the other FAT copies and FAT32's free
    // count brought up to date, then the image's fsync. 29 when a batch could not be written.
    [[nodiscard]] DosStatus Flush();

    // One file (the same slot of the same directory) or one directory (the same first cluster, so
    // that `.` and a directory's entry in its parent are one).
    bool SameObject(const DirectoryEntry& first, const DirectoryEntry& second) const;

private:
    friend class FileReader;
    friend class PendingFile;

    // The slots of one directory as read from the disk, and where each of its clusters lies.
    struct DirectoryImage {
        DirectoryRef ref;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> clusters;  // empty for the fixed root
        bool wholeChainRead = false;          // the last cluster read is the chain's last
        std::uint32_t SlotCount() const { return static_cast<std::uint32_t>(bytes.size() / directoryEntrySize); }
        std::span<std::uint8_t> Slot(std::uint32_t slot)
        {
            return std::span<std::uint8_t>(bytes).subspan(static_cast<std::size_t>(slot) * directoryEntrySize,
                                                          directoryEntrySize);
        }
        std::span<const std::uint8_t> Slot(std::uint32_t slot) const
        {
            return std::span<const std::uint8_t>(bytes).subspan(static_cast<std::size_t>(slot) * directoryEntrySize,
                                                                directoryEntrySize);
        }
    };
    enum class ReadExtent : std::uint8_t {
        UpToEndMark,  // stop after the cluster that holds the end mark (enough to list)
        Whole,        // every cluster of the chain (to write)
    };
    enum class ChainStep : std::uint8_t { Next, End, Damaged };

    Volume(ImageAccess& image, VolumePlace place, const VolumeGeometry& geometry);

    // Chains.
    bool IsSoundHead(std::uint32_t cluster) const;
    bool IsAllocated(std::uint32_t cluster) const;
    ChainStep Follow(std::uint32_t cluster, std::uint32_t& next) const;
    [[nodiscard]] DosStatus WholeChain(std::uint32_t head, std::vector<std::uint32_t>& chain);
    [[nodiscard]] DosStatus Damaged();

    // The look before the first write (VolumeCheck.cpp).
    [[nodiscard]] DosStatus ReadyToWrite();
    [[nodiscard]] DosStatus CheckWholeVolume();
    bool ClaimChain(std::uint32_t head, std::vector<bool>& claimed) const;
    bool FatMayChange(std::span<const std::uint32_t> clusters) const;

    // Clusters for files being written.
    std::optional<std::uint32_t> ReserveCluster();
    void ReleaseCluster(std::uint32_t cluster);

    // Data.
    [[nodiscard]] DosStatus ReadData(std::uint64_t volumeOffset, std::span<std::uint8_t> buffer);
    [[nodiscard]] DosStatus WriteData(std::uint64_t volumeOffset, std::span<const std::uint8_t> bytes);
    // New clusters' bytes, into the batch.
    [[nodiscard]] DosStatus WriteClusterData(std::uint64_t volumeOffset, std::span<const std::uint8_t> bytes);
    // Directory bytes, into the batch.
    [[nodiscard]] DosStatus WriteDirectoryBytes(std::uint64_t volumeOffset, std::span<const std::uint8_t> bytes);
    // The FAT's changes to its first copy, with the batch.
    [[nodiscard]] DosStatus WriteFat();
    [[nodiscard]] DosStatus WriteBatchOut();
    [[nodiscard]] DosStatus WriteFreeCount();
    [[nodiscard]] DosStatus WriteDeferred();
    void FreeCountChanged() { freeCountChanged_ = true; }
    [[nodiscard]] DosStatus RefusalOfWrites() const;

    // Directories.
    [[nodiscard]] DosStatus ReadDirectory(DirectoryRef ref, ReadExtent extent, DirectoryImage& directory);
    [[nodiscard]] DosStatus ReadDirectoryFromImage(DirectoryRef ref, ReadExtent extent, DirectoryImage& directory);
    // The whole directory as the volume keeps it, read when it is not kept yet; valid until the
    // volume lets it go (a write to it that fails, or its growth). A change to its slots is made
    // there and then written with WriteSlots.
    [[nodiscard]] DosStatus WholeDirectory(DirectoryRef ref, DirectoryImage*& directory);
    std::uint64_t SlotOffset(const DirectoryImage& directory, std::uint32_t slot) const;
    [[nodiscard]] DosStatus WriteSlots(const DirectoryImage& directory, std::uint32_t first, std::uint32_t count);
    [[nodiscard]] DosStatus FindName(const DirectoryImage& directory, const EntryName& name,
                                     std::optional<std::uint32_t>& slot);
    [[nodiscard]] DosStatus CheckStillThere(const DirectoryEntry& entry, DirectoryImage& directory);
    [[nodiscard]] DosStatus DeleteLongNames(DirectoryImage& directory, std::uint32_t slot, std::uint8_t checksum);
    [[nodiscard]] DosStatus FreeChain(const std::vector<std::uint32_t>& chain);
    DirectoryEntry EntryOfSlot(const DirectoryImage& directory, std::uint32_t slot) const;
    DirectoryEntry EntryOfBytes(std::span<const std::uint8_t> slot, EntryLocation location) const;
    std::optional<std::uint32_t> FreeSlot(const DirectoryImage& directory) const;
    bool CanGrow(const DirectoryImage& directory) const;
    [[nodiscard]] DosStatus GrowWithEntry(DirectoryImage& directory, std::uint32_t cluster,
                                          std::span<const std::uint8_t> entry);
    [[nodiscard]] DosStatus WriteEntryInFreeSlot(DirectoryImage& directory, std::uint32_t slot,
                                                 std::span<const std::uint8_t> entry);
    [[nodiscard]] DosStatus CommitFile(PendingFile& file, DosTimestamp timestamp, DirectoryEntry& committed);
    // A replacement that runs out of room beside the old file takes its place at once, its entry
    // keeping the old times, and goes on there; 14 when that frees nothing.
    [[nodiscard]] DosStatus CommitEarly(PendingFile& file);
    enum class CommitMoment : std::uint8_t { Early, Final };
    [[nodiscard]] DosStatus CommitClusters(PendingFile& file, CommitMoment moment, DosTimestamp timestamp,
                                           DirectoryEntry& committed);
    void ChainInFat(const std::vector<std::uint32_t>& chain);

    ImageAccess& image_;
    VolumePlace place_;
    VolumeGeometry geometry_;
    FatTable fat_;
    // Clusters held by files being written: free in the FAT, but not to be handed out again.
    std::vector<bool> reserved_;
    std::uint32_t reservedCount_ = 0;
    std::uint32_t nextFreeHint_ = firstDataCluster;
    bool fsInfoValid_ = false;
    bool freeCountChanged_ = false;  // since FAT32's count was last written
    // Directories as last read whole, by first cluster, kept equal to the disk by the volume's own
    // writes: creating a file and committing it each look at its whole directory, and reading that
    // from the image each time would make filling a directory cost the square of its size. Nothing
    // else writes the image meanwhile: the host file is locked for the run.
    std::map<std::uint32_t, DirectoryImage> wholeDirectories_;
    WriteBatch batch_;
    // A batch could not be written: files reported committed are not on the image.
    bool batchLost_ = false;
    // 0 while the volume takes writes; else the status every write gets.
    DosStatus writeRefusal_ = DosOk;
    bool wholeVolumeChecked_ = false;
};

}  // namespace reelpack::fat
