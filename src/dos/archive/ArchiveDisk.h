#pragma once

// An archive file as a read-only DOS disk (Disk.h): ZIP, LHA, 7z, CAB, RAR, tar (compressed or
// not) and ISO 9660 images, told apart by their content and read with libarchive. The member list
// is read once, at the mount (Catalog.h); a member's bytes are read only when it is opened, by a
// pass of its own over the archive. The disk as a whole is write-protected: every write is refused
// with 19, and the archive file is opened for reading only.

#include <memory>
#include <optional>
#include <string>

#include "dos/Disk.h"
#include "dos/archive/ArchivePass.h"
#include "dos/archive/Catalog.h"
#include "dos/posix/Descriptor.h"

namespace reelpack::archive {

// What the disk and the files opened on it share: the archive file, held open for the run, and
// its members.
struct MountedArchive {
    posix::Descriptor file;  // declared first, so that it outlives the pass below
    Catalog catalog;
    // The pass of the file closed last, standing in the member it read. A member further on is
    // reached from there rather than from the archive's start, so that a run that opens members in
    // the archive's order (a copy of a whole show, a verify) reads a compressed archive once, not
    // once for each member.
    struct ParkedPass {
        ArchivePass pass;
        std::uint64_t member = 0;
    };
    std::optional<ParkedPass> parked;
};

// Opens the archive file and reads its member list: 21 when it is missing or holds no archive
// libarchive reads.
[[nodiscard]] DosStatus MountArchive(const std::string& path, std::shared_ptr<MountedArchive>& mounted);

class ArchiveDisk final : public Disk {
public:
    explicit ArchiveDisk(std::shared_ptr<MountedArchive> mounted);

    DosStatus Probe() override;
    DosStatus CheckDirectory(const DirectoryNames& directory) override;
    DosStatus Find(const DirectoryNames& directory, const FcbName& name, DiskEntry& entry) override;
    DosStatus FindNext(const DirectoryNames& directory, const FcbName& pattern, SearchCursor& cursor,
                       DiskEntry& entry) override;
    DosStatus Open(const DirectoryNames& directory, const FcbName& name, FileAccess access,
                   std::unique_ptr<DiskFile>& file) override;
    DosStatus Create(const DirectoryNames& directory, const FcbName& name, std::unique_ptr<DiskFile>& file) override;
    DosStatus Delete(const DirectoryNames& directory, const FcbName& name) override;
    std::optional<DiskObjectId> Identity(const DirectoryNames& directory, const FcbName* name) override;
    DosStatus Flush() override;

private:
    // The catalog's index of the directory, or 3.
    DosStatus Reach(const DirectoryNames& directory, std::size_t& reached) const;
    // The entry of `name` in the directory: 3 when the directory is not there, 2 when the name is not.
    DosStatus LookUp(const DirectoryNames& directory, const FcbName& name, const CatalogEntry*& entry) const;

    std::shared_ptr<MountedArchive> mounted_;
};

}  // namespace reelpack::archive
