// The POSIX host's part of image drives: telling an image file from a directory, and opening each
// image file once, by the identity the host gives the file.

#include <sys/stat.h>

#include "dos/fat/Volume.h"
#include "dos/fat/posix/ImageFile.h"
#include "dos/host/ImageDrives.h"

namespace reelpack {

bool NamesImageFile(const std::string& root)
{
    struct stat info {};
    return ::stat(root.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

DosStatus OpenImageFileOnce(const std::string& path, DriveUse use,
                            const std::function<bool(const ImageFileIdentity&)>& alreadyOpen,
                            std::optional<ImageFileIdentity>& identity, std::unique_ptr<fat::ImageAccess>& image)
{
    // The file is compared by the descriptor just opened, not by its path, so that a file put
    // under the path meanwhile is not taken for the one the run holds. Dropping this second
    // descriptor leaves the lock of the first in place: the locks belong to each descriptor alone.
    return fat::posix::OpenImageFile(path, use, fat::posix::defaultLockWait, alreadyOpen, identity, image);
}

DosStatus WidenImageToWrites(fat::ImageAccess& image)
{
    return fat::posix::WidenToWrites(image, fat::posix::defaultLockWait);
}

bool HoldsFatVolume(const std::string& path)
{
    fat::posix::UnlockedImageFile file;
    if (fat::posix::OpenUnlockedImageFile(path, DriveUse::ReadOnly, file) != DosOk) return false;
    const std::unique_ptr<fat::ImageAccess> image = fat::posix::LookWithoutLock(std::move(file));
    std::unique_ptr<fat::Volume> volume;
    return fat::Volume::Mount(*image, fat::firstFatPartition, volume) == DosOk;
}

}  // namespace reelpack
