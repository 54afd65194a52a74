#pragma once

// A member of an archive, open for reading. Its bytes are streamed from a pass of its own over the
// archive, started at the first read; a read behind where the stream stands (the member read
// again, or a seek backwards) starts a new pass, and a read ahead of it reads the bytes between
// and drops them. So a member of any size is read through a window of bounded size, never held
// whole.

#include <memory>
#include <vector>

#include "dos/Disk.h"
#include "dos/archive/ArchiveDisk.h"
#include "dos/archive/ArchivePass.h"

namespace reelpack::archive {

class ArchiveFile final : public DiskFile {
public:
    ArchiveFile(std::shared_ptr<MountedArchive> mounted, const CatalogEntry& member, DiskObjectId id);

    DosStatus Read(std::span<std::uint8_t> bytes, std::size_t& done) override;
    DosStatus Write(std::span<const std::uint8_t> bytes, std::size_t& done) override;
    DosStatus EndHere() override;
    DosStatus Seek(std::uint32_t position) override;
    DosStatus Tell(std::uint32_t& position) override;
    DosStatus GetTime(FileTime& time) override;
    DosStatus SetTime(const FileTime& time) override;
    std::optional<FileStamp> Stamp() const override;
    DosStatus Close(CloseAction action) override;

private:
    // A pass standing at the member's first byte: the parked one when it stands before the member.
    DosStatus StartStream();
    // Reads on from header number `header` to the member's own.
    DosStatus ReachMember(std::uint64_t header);
    // Moves the stream to the position, reading anew from the archive when it stands beyond it.
    DosStatus StreamTo(std::uint32_t position);
    // Exactly `size` bytes of the member from where the stream stands: fewer means damage.
    DosStatus StreamBytes(std::uint8_t* bytes, std::size_t size);

    std::shared_ptr<MountedArchive> mounted_;
    CatalogEntry member_;
    DiskObjectId id_;
    ArchivePass stream_;
    std::uint32_t streamAt_ = 0;  // the member's byte that the stream gives next
    std::uint32_t position_ = 0;
    std::vector<std::uint8_t> skipped_;  // where bytes read past are dropped
};

}  // namespace reelpack::archive
