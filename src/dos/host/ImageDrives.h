#pragma once

// The drive letters of a run that map disk images: each image file opened once, whichever
// letters or partitions map it, and locked for the run (shared while every letter that maps it only
// reads it, exclusive once one may write it); each FAT volume in it mounted once, so that two
// letters on one volume share one engine. A letter whose image cannot be opened, or
// holds no FAT volume where it is asked for, is a drive that is not ready (21).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/Disk.h"
#include "dos/fat/FatDisk.h"

namespace reelpack {

using fat::ImageFileIdentity;

class ImageDrives {
public:
    // The disk of a letter whose root is the image file at `path`: the volume that `partition`
    // picks (0 the first FAT partition of a hard disk image or the whole of a floppy image, 1 to
    // 4 that partition; anything else names none), used as `use` says.
    std::unique_ptr<Disk> DiskFor(const std::string& path, int partition, DriveUse use);

private:
    struct OpenedFile {
        ImageFileIdentity identity;
        DosStatus status = DosOk;  // what opening it gave
        std::shared_ptr<fat::ImageAccess> image;
        DriveUse use = DriveUse::ReadAndWrite;  // as its lock stands
    };
    struct MountedVolume {
        const fat::ImageAccess* image = nullptr;
        std::uint64_t offset = 0;
        std::shared_ptr<fat::SharedVolume> volume;
    };
    // The file that `path` leads to, opened and locked when the run does not hold it yet; null
    // when it cannot be opened at all.
    OpenedFile* FileFor(const std::string& path, DriveUse use);

    std::deque<OpenedFile> files_;  // a deque, so that what FileFor gives stays where it is
    std::vector<MountedVolume> volumes_;
};

// What each host gives (host/posix/ImageFileOpening.cpp):

// True when a drive's root names a file rather than a directory: the letter then maps the FAT
// volume in that image file.
bool NamesImageFile(const std::string& root);

// Opens the image file for the run and locks it (shared for DriveUse::ReadOnly, the image then
// refusing writes), waiting for a run that holds it, unless `alreadyOpen` says that this run holds
// the file already: then `image` stays empty. Once the lock is held the path must still name the
// file locked, else the file now there is opened and locked. `identity` is set whenever the file
// could be opened at all, a lock waited for in vain included.
[[nodiscard]] DosStatus OpenImageFileOnce(const std::string& path, DriveUse use,
                                          const std::function<bool(const ImageFileIdentity&)>& alreadyOpen,
                                          std::optional<ImageFileIdentity>& identity,
                                          std::unique_ptr<fat::ImageAccess>& image);

// An image opened for a letter that only reads it, now mapped by one that writes it too: its lock
// made exclusive (waiting for other runs that read it, else 21).
[[nodiscard]] DosStatus WidenImageToWrites(fat::ImageAccess& image);

// True when the file holds a FAT volume (its first FAT partition, or the whole image): a look that
// writes nothing and takes no lock, for the host forms' checks of their paths.
bool HoldsFatVolume(const std::string& path);

}  // namespace reelpack
