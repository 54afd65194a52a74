/*
 * Builds a file's content in clusters held from the volume and puts it under its name only at a
 * commit. BeginFile starts the file empty, from a copy of the old content, or, when space is
 * short, on the old file's own clusters. Write extends the cluster list as needed, and Transfer
 * moves the bytes for reads and writes alike. The pointer to the volume doubles as the mark of an
 * open file: it is null after Commit, Abandon or a move away, and reads, writes and commits are
 * then refused as an invalid handle.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "dos/fat/Volume.h"

namespace reelpack::fat {

namespace {

// Pieces in which an old file is copied and a gap is filled with zeros.
constexpr std::size_t copyPiece = 64 * 1024;
// The highest length a 32-bit size can hold.
constexpr std::uint64_t largestFile = 0xFFFFFFFFu;

// Bytes a directory entry's name may not begin with: they mean an unused slot, a blank name or
// the `.` and `..` entries, which only a directory's own making writes.
bool IsWritableName(const EntryName& name)
{
    if (name[0] == entryNeverUsed || name[0] == ' ' || name[0] == '.') return false;
    // Control bytes are refused anywhere in the name, not only at its start.
    return std::none_of(name.begin(), name.end(), [](std::uint8_t c) { return c < 0x20; });
}

// Rounds up, and 0 bytes need no cluster: with clusters of 2048 bytes, 2049 bytes need 2. The sum
// is made in 64 bits, so sizes near the 32-bit limit do not wrap.
std::size_t ClustersFor(std::uint64_t bytes, std::uint32_t clusterBytes)
{
    return static_cast<std::size_t>((bytes + clusterBytes - 1) / clusterBytes);
}

}  // namespace

// All work is done on a local file, so `file` keeps what it held when any step fails.
DosStatus Volume::BeginFile(DirectoryRef ref, const EntryName& name, StartFrom start, PendingFile& file)
{
    if (const DosStatus status = ReadyToWrite(); status != DosOk) return status;
    if (!IsWritableName(name)) return DosErrorAccessDenied;
    DirectoryImage* directory = nullptr;
    if (const DosStatus status = WholeDirectory(ref, directory); status != DosOk) return status;
    std::optional<std::uint32_t> slot;
    if (const DosStatus status = FindName(*directory, name, slot); status != DosOk) return status;

    PendingFile begun;
    begun.volume_ = this;
    begun.directory_ = directory->ref;
    begun.name_ = name;
    if (slot) {
        const DirectoryEntry existing = EntryOfSlot(*directory, *slot);
        if (existing.IsDirectory() || existing.IsReadOnly()) return DosErrorAccessDenied;
        const std::uint32_t clusterBytes = geometry_.bytesPerCluster;
        // With clusters of 4096 bytes, an old file of 10000 bytes needs 3; if only 2 are free, its
        // own chain is used, and writes then change the old content directly. An old file without
        // a first cluster takes the copying branch.
        if (start == StartFrom::OldContent && existing.firstCluster != 0 &&
            GetFreeSpace().freeClusters < ClustersFor(existing.size, clusterBytes)) {
            // No room for a copy beside the old file: it is written in place, as DOS wrote it.
            std::vector<std::uint32_t> chain;
            if (const DosStatus status = WholeChain(existing.firstCluster, chain); status != DosOk) return status;
            // Transfer indexes the cluster list without a check, so a chain too short for the
            // recorded size cannot be taken over.
            if (chain.size() < ClustersFor(existing.size, clusterBytes)) return Damaged();
            begun.clusters_ = std::move(chain);
            begun.clustersInPlace_ = begun.clusters_.size();
            begun.length_ = existing.size;
        } else if (start == StartFrom::OldContent) {
            // Keeps Write from committing early during the copy: that would put a half-made copy
            // in the place of the old file while it is still being read.
            begun.oldFile_ = PendingFile::OldFile::BeingCopied;
            FileReader reader;
            if (const DosStatus status = OpenForReading(existing, reader); status != DosOk) return status;
            std::vector<std::uint8_t> piece(std::min<std::size_t>(copyPiece, existing.size));
            for (std::uint32_t at = 0; at < existing.size;) {
                std::size_t read = 0;
                if (const DosStatus status = reader.Read(at, piece, read); status != DosOk) return status;
                std::size_t written = 0;
                if (const DosStatus status = begun.Write(at, std::span(piece).first(read), written); status != DosOk)
                    return status;
                at += static_cast<std::uint32_t>(read);
            }
            // The copy is complete, so a later write that runs out of room may let the old file
            // give way.
            begun.oldFile_ = PendingFile::OldFile::MayGiveWay;
        }
    } else if (!FreeSlot(*directory)) {
        // DOS grew the directory when it made the entry, before any data; the cluster is held now
        // so that the data cannot take it.
        if (!CanGrow(*directory)) return DosErrorAccessDenied;
        begun.growthCluster_ = ReserveCluster();
        if (!begun.growthCluster_) return DosErrorAccessDenied;
    }
    file = std::move(begun);
    return DosOk;
}

// The assignment calls Abandon first, so this relies on the volume pointer starting out null.
PendingFile::PendingFile(PendingFile&& other) noexcept { *this = std::move(other); }

// Whatever this object held is given back first, which is why assigning to itself must return
// before that. The source loses its volume pointer, so the two never release the same clusters.
PendingFile& PendingFile::operator=(PendingFile&& other) noexcept
{
    if (this == &other) return *this;
    Abandon();
    volume_ = std::exchange(other.volume_, nullptr);
    directory_ = other.directory_;
    name_ = other.name_;
    clusters_ = std::move(other.clusters_);
    other.clusters_.clear();
    length_ = std::exchange(other.length_, 0);
    growthCluster_ = std::exchange(other.growthCluster_, std::nullopt);
    clustersInPlace_ = std::exchange(other.clustersInPlace_, 0);
    oldFile_ = std::exchange(other.oldFile_, OldFile::MayGiveWay);
    tookOldPlace_ = std::exchange(other.tookOldPlace_, false);
    return *this;
}

void PendingFile::Abandon()
{
    if (volume_ == nullptr) return;
    ReleaseClustersFrom(0);
    if (growthCluster_) volume_->ReleaseCluster(*growthCluster_);
    growthCluster_.reset();
    length_ = 0;
    clustersInPlace_ = 0;
    oldFile_ = OldFile::MayGiveWay;
    tookOldPlace_ = false;
    // Cleared last, because the releases above go through it. A second call then returns at once.
    volume_ = nullptr;
}

void PendingFile::ReleaseClustersFrom(std::size_t count)
{
    for (std::size_t index = count; index < clusters_.size(); ++index) volume_->ReleaseCluster(clusters_[index]);
    // The test keeps resize from growing the list with zeros when `count` is beyond its end.
    if (count < clusters_.size()) clusters_.resize(count);
}

// Clusters obtained before the volume ran out stay in the list, and Write uses them for a partial
// transfer.
DosStatus PendingFile::EnsureClusters(std::size_t count)
{
    while (clusters_.size() < count) {
        const std::optional<std::uint32_t> cluster = volume_->ReserveCluster();
        if (!cluster) return DosErrorShortTransfer;
        clusters_.push_back(*cluster);
    }
    return DosOk;
}

// The caller makes sure that the clusters cover position + length. Only the span that matches the
// direction is used; the other is passed empty.
DosStatus PendingFile::Transfer(Direction direction, std::uint32_t position, std::span<std::uint8_t> readInto,
                                std::span<const std::uint8_t> writeFrom, std::size_t length)
{
    const VolumeGeometry& geometry = volume_->geometry_;
    std::uint64_t at = position;
    std::size_t moved = 0;
    while (moved < length) {
        const std::size_t index = static_cast<std::size_t>(at / geometry.bytesPerCluster);
        const std::uint32_t within = static_cast<std::uint32_t>(at % geometry.bytesPerCluster);
        // Clusters that follow each other on the disk are moved in one go.
        std::size_t run = 1;
        // With clusters 10, 11, 12 and 20 of 2048 bytes, 7000 bytes at position 1000 start with a
        // run of three: 6144 - 1000 = 5144 bytes in one call, then 1856 from cluster 20. The last
        // test stops the run once it covers what is left.
        while (index + run < clusters_.size() && clusters_[index + run] == clusters_[index] + run &&
               static_cast<std::uint64_t>(run) * geometry.bytesPerCluster - within < length - moved)
            ++run;
        const std::size_t piece = std::min<std::size_t>(
            length - moved, static_cast<std::size_t>(run) * geometry.bytesPerCluster - within);
        const std::uint64_t offset = geometry.ClusterOffset(clusters_[index]) + within;
        const DosStatus status = direction == Direction::ToDisk
                                     ? volume_->WriteClusterData(offset, writeFrom.subspan(moved, piece))
                                     : volume_->ReadData(offset, readInto.subspan(moved, piece));
        if (status != DosOk) return status;
        moved += piece;
        at += piece;
    }
    return DosOk;
}

// Called with `from` at the file's length, so each inner Write starts exactly at the end and does
// not come back here for a gap. From 100 to 5000 it writes 4096 and then 804 bytes.
DosStatus PendingFile::WriteZeros(std::uint32_t from, std::uint32_t to)
{
    const std::array<std::uint8_t, 4096> zeros{};
    while (from < to) {
        const std::size_t piece = std::min<std::size_t>(zeros.size(), to - from);
        std::size_t done = 0;
        if (const DosStatus status = Write(from, std::span(zeros).first(piece), done); status != DosOk) return status;
        from += static_cast<std::uint32_t>(piece);
    }
    return DosOk;
}

DosStatus PendingFile::Write(std::uint32_t position, std::span<const std::uint8_t> bytes, std::size_t& done)
{
    done = 0;
    if (volume_ == nullptr) return DosErrorInvalidHandle;
    if (const DosStatus refusal = volume_->RefusalOfWrites(); refusal != DosOk) return refusal;
    if (position > length_)
        if (const DosStatus status = WriteZeros(length_, position); status != DosOk) return status;

    const std::uint32_t clusterBytes = volume_->geometry_.bytesPerCluster;
    // Added in 64 bits and cut at the limit: 32 bytes at FFFFFFF0h end at FFFFFFFFh, so at most 15
    // are written and the call reports a short transfer.
    const std::uint64_t wanted = std::min<std::uint64_t>(static_cast<std::uint64_t>(position) + bytes.size(),
                                                         largestFile);
    const std::size_t needed = ClustersFor(wanted, clusterBytes);
    DosStatus room = EnsureClusters(needed);
    // A file written in place is left out, since the old file's clusters are already its own.
    if (room != DosOk && clustersInPlace_ == 0 && oldFile_ == OldFile::MayGiveWay) {
        // What DOS would have fitted in place fits: the part written so far takes the old file's
        // place, and the old file's clusters are free for the rest.
        const DosStatus early = volume_->CommitEarly(*this);
        if (early == DosOk) {
            room = EnsureClusters(needed);
        } else if (early != DosErrorShortTransfer) {
            // A short transfer from the early commit is not final: the write goes on with the
            // clusters it has. Other errors end it.
            return early;
        }
    }
    // Stops at the clusters actually held: if 10000 bytes at position 0 need 3 clusters of 4096
    // and only 2 are held, 8192 are written.
    const std::uint64_t end = std::min<std::uint64_t>(wanted,
                                                      static_cast<std::uint64_t>(clusters_.size()) * clusterBytes);
    // When the held clusters end before `position`, the plain difference would wrap around.
    const std::size_t length = end > position ? static_cast<std::size_t>(end - position) : 0;
    if (const DosStatus status = Transfer(Direction::ToDisk, position, {}, bytes, length); status != DosOk)
        return status;
    done = length;
    // A write inside the file must not shorten it.
    length_ = std::max(length_, static_cast<std::uint32_t>(end));
    if (room != DosOk || length < bytes.size()) return DosErrorShortTransfer;
    return DosOk;
}

DosStatus PendingFile::Read(std::uint32_t position, std::span<std::uint8_t> buffer, std::size_t& done)
{
    done = 0;
    if (volume_ == nullptr) return DosErrorInvalidHandle;
    // Reading at or past the end succeeds with 0 bytes done, and the subtraction below cannot
    // wrap.
    if (position >= length_ || buffer.empty()) return DosOk;
    const std::size_t length = std::min<std::size_t>(buffer.size(), length_ - position);
    if (const DosStatus status = Transfer(Direction::FromDisk, position, buffer.first(length), {}, length);
        status != DosOk)
        return status;
    done = length;
    return DosOk;
}

// Growing fills the gap with zeros, so whatever the new clusters held before does not show up in
// the file. Shrinking to 5000 bytes keeps 2 clusters of 4096 and releases the rest.
DosStatus PendingFile::SetLength(std::uint32_t length)
{
    if (volume_ == nullptr) return DosErrorInvalidHandle;
    if (length > length_) return WriteZeros(length_, length);
    length_ = length;
    ReleaseClustersFrom(ClustersFor(length, volume_->geometry_.bytesPerCluster));
    return DosOk;
}

// Holds clusters ahead of the writes without changing the length. If room runs out, those already
// obtained stay with the file.
DosStatus PendingFile::Reserve(std::uint32_t length)
{
    if (volume_ == nullptr) return DosErrorInvalidHandle;
    return EnsureClusters(ClustersFor(length, volume_->geometry_.bytesPerCluster));
}

DosStatus PendingFile::Commit(DosTimestamp timestamp)
{
    DirectoryEntry committed;
    return Commit(timestamp, committed);
}

DosStatus PendingFile::Commit(DosTimestamp timestamp, DirectoryEntry& committed)
{
    if (volume_ == nullptr) return DosErrorInvalidHandle;
    const DosStatus status = volume_->CommitFile(*this, timestamp, committed);
    // Runs whether the commit succeeded or not, so a failed commit cannot be tried again on this
    // object.
    Abandon();
    return status;
}

}  // namespace reelpack::fat
