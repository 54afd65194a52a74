#include "dos/archive/ArchiveFile.h"

#include <algorithm>
#include <utility>

namespace reelpack::archive {

namespace {

constexpr std::size_t skipWindow = 64 * 1024;

}  // namespace

ArchiveFile::ArchiveFile(std::shared_ptr<MountedArchive> mounted, const CatalogEntry& member, DiskObjectId id)
    : mounted_(std::move(mounted)), member_(member), id_(id)
{}

DosStatus ArchiveFile::ReachMember(std::uint64_t header)
{
    for (;; ++header) {
        archive_entry* entry = nullptr;
        // The archive file is held open since the mount, so its headers are those the catalog
        // read; a header that no longer reads, or a member of another size, is damage.
        if (stream_.NextHeader(entry) != DosOk) break;
        if (header < member_.member) continue;
        if (Lib().entry_size_is_set(entry) && Lib().entry_size(entry) != member_.size) break;
        return DosOk;
    }
    stream_ = ArchivePass{};
    return DosErrorReadFault;
}

DosStatus ArchiveFile::StartStream()
{
    streamAt_ = 0;
    if (mounted_->parked && mounted_->parked->member < member_.member) {
        stream_ = std::move(mounted_->parked->pass);
        const std::uint64_t next = mounted_->parked->member + 1;
        mounted_->parked.reset();
        // Damage in what the parked pass had not read yet is met again by a pass of its own.
        if (ReachMember(next) == DosOk) return DosOk;
    }
    if (ArchivePass::Start(mounted_->file.Get(), stream_) != DosOk) return DosErrorReadFault;
    return ReachMember(0);
}

DosStatus ArchiveFile::StreamBytes(std::uint8_t* bytes, std::size_t size)
{
    std::size_t moved = 0;
    while (moved < size) {
        std::size_t done = 0;
        const DosStatus status = stream_.ReadData(bytes + moved, size - moved, done);
        // Data that ends before the size its header gave is cut off.
        if (status != DosOk || done == 0) {
            // A retry, or the next read, starts again from the archive.
            stream_ = ArchivePass{};
            return DosErrorReadFault;
        }
        moved += done;
        streamAt_ += static_cast<std::uint32_t>(done);
    }
    return DosOk;
}

DosStatus ArchiveFile::StreamTo(std::uint32_t position)
{
    if (!stream_.IsOpen() || position < streamAt_) {
        if (const DosStatus status = StartStream(); status != DosOk) return status;
    }
    if (streamAt_ == position) return DosOk;
    skipped_.resize(skipWindow);
    while (streamAt_ < position) {
        const std::size_t piece = std::min<std::size_t>(skipped_.size(), position - streamAt_);
        if (const DosStatus status = StreamBytes(skipped_.data(), piece); status != DosOk) return status;
    }
    return DosOk;
}

DosStatus ArchiveFile::Read(std::span<std::uint8_t> bytes, std::size_t& done)
{
    done = 0;
    if (position_ >= member_.size || bytes.empty()) return DosOk;
    const std::size_t wanted = std::min<std::size_t>(bytes.size(), member_.size - position_);
    if (const DosStatus status = StreamTo(position_); status != DosOk) return status;
    if (const DosStatus status = StreamBytes(bytes.data(), wanted); status != DosOk) return status;
    done = wanted;
    position_ += static_cast<std::uint32_t>(wanted);
    return DosOk;
}

// The file was opened for reading only: the disk refuses any other open with 19.
DosStatus ArchiveFile::Write(std::span<const std::uint8_t> /*bytes*/, std::size_t& done)
{
    done = 0;
    return DosErrorAccessDenied;
}

DosStatus ArchiveFile::EndHere() { return DosErrorAccessDenied; }

DosStatus ArchiveFile::Seek(std::uint32_t position)
{
    position_ = position;
    return DosOk;
}

DosStatus ArchiveFile::Tell(std::uint32_t& position)
{
    position = position_;
    return DosOk;
}

DosStatus ArchiveFile::GetTime(FileTime& time)
{
    time = member_.time;
    return DosOk;
}

DosStatus ArchiveFile::SetTime(const FileTime& /*time*/) { return DosErrorWriteProtected; }

std::optional<FileStamp> ArchiveFile::Stamp() const { return FileStamp{id_, member_.size, member_.time}; }

DosStatus ArchiveFile::Close(CloseAction /*action*/)
{
    // A pass that met damage was dropped where it met it; one still open reads on soundly.
    if (stream_.IsOpen()) mounted_->parked = MountedArchive::ParkedPass{std::move(stream_), member_.member};
    return DosOk;
}

}  // namespace reelpack::archive
