#pragma once

// A FAT volume of a disk image as a DOS disk (Disk.h): its directories are reached by their 8.3
// entries, searches return the entries in the directory's own order (long-name entries passed
// over, volume labels never), and every attribute, time and size is the entry's own. Files are
// written whole through the engine's PendingFile (Volume.h): a new or replaced file is committed
// at its close, or abandoned with whatever stood under its name kept.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "dos/Disk.h"
#include "dos/fat/ImageAccess.h"
#include "dos/fat/Volume.h"

namespace reelpack::fat {

// One mounted volume as every drive letter and open file on it share it. Two letters that map
// one volume must work on one engine: each engine holds the FAT and the clusters being written in
// memory, and two would hand out the same free cluster.
struct SharedVolume {
    std::shared_ptr<ImageAccess> image;  // declared first, so that it outlives the volume
    std::unique_ptr<Volume> volume;

    // A directory's entries as last read, kept until the directory next changes: a search steps
    // through a directory one match at a time, and a copy looks each name up several times;
    // reading the directory anew for each would make a directory's work cost the square of its size.
    struct Listing {
        DosStatus status = DosOk;  // a fault met while reading; the entries are then those before it
        std::map<std::uint32_t, DirectoryEntry> bySlot;
        std::map<FcbName, std::uint32_t> byName;  // the slot of each name's first entry, as DOS compares names
        const DirectoryEntry* Find(const FcbName& name) const;
    };
    const Listing& ListingOf(DirectoryRef directory);
    // Every write to a directory goes through the disk or its files, which tell of it here: a file
    // committed takes its place in the listing, any other change has the directory read again. A
    // write changes no other directory: a directory's chain changes only when it grows itself.
    void Committed(const DirectoryEntry& entry);
    void Changed(DirectoryRef directory) { listings_.erase(directory.cluster); }

private:
    std::map<std::uint32_t, Listing> listings_;
};

class FatDisk final : public Disk {
public:
    explicit FatDisk(std::shared_ptr<SharedVolume> volume);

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
    DosStatus Reach(const DirectoryNames& directory, DirectoryRef& reached);
    // The entry of `name` in the directory, when there is one.
    DosStatus LookUp(const DirectoryNames& directory, const FcbName& name, DirectoryRef& reached,
                     std::optional<DirectoryEntry>& entry);

    std::shared_ptr<SharedVolume> shared_;
    Volume& volume_;
    // Every directory reached, by its names. Directories are never made, moved or removed while
    // the image is locked for the run, so a directory once reached stays where it is.
    std::map<DirectoryNames, DirectoryRef> reached_;
};

}  // namespace reelpack::fat
