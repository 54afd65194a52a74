#include "dos/host/ImageDrives.h"

#include <algorithm>
#include <utility>

#include "dos/fat/Partitions.h"

namespace reelpack {

namespace {

// A drive with no disk in it: what DOS met when the floppy in the drive was none it could read.
class NotReadyDisk final : public Disk {
public:
    DosStatus Probe() override { return DosErrorDriveNotReady; }
    DosStatus CheckDirectory(const DirectoryNames&) override { return DosErrorDriveNotReady; }
    DosStatus Find(const DirectoryNames&, const FcbName&, DiskEntry&) override { return DosErrorDriveNotReady; }
    DosStatus FindNext(const DirectoryNames&, const FcbName&, SearchCursor&, DiskEntry&) override
    {
        return DosErrorDriveNotReady;
    }
    DosStatus Open(const DirectoryNames&, const FcbName&, FileAccess, std::unique_ptr<DiskFile>&) override
    {
        return DosErrorDriveNotReady;
    }
    DosStatus Create(const DirectoryNames&, const FcbName&, std::unique_ptr<DiskFile>&) override
    {
        return DosErrorDriveNotReady;
    }
    DosStatus Delete(const DirectoryNames&, const FcbName&) override { return DosErrorDriveNotReady; }
    std::optional<DiskObjectId> Identity(const DirectoryNames&, const FcbName*) override { return std::nullopt; }
    // Succeeds because no file can be opened or created here, so nothing is ever waiting to be
    // written.
    DosStatus Flush() override { return DosOk; }
};

}  // namespace

ImageDrives::OpenedFile* ImageDrives::FileFor(const std::string& path, DriveUse use)
{
    const auto known = [&](const ImageFileIdentity& identity) -> OpenedFile* {
        const auto found = std::find_if(files_.begin(), files_.end(),
                                        [&](const OpenedFile& file) { return file.identity == identity; });
        return found == files_.end() ? nullptr : &*found;
    };
    std::optional<ImageFileIdentity> identity;
    std::unique_ptr<fat::ImageAccess> image;
    const DosStatus status = OpenImageFileOnce(
        path, use, [&](const ImageFileIdentity& candidate) { return known(candidate) != nullptr; }, identity, image);
    if (!identity) return nullptr;
    if (OpenedFile* file = known(*identity)) return file;
    // A file that could not be locked is remembered too, so that a run holding it is waited for once.
    files_.push_back({*identity, status, std::move(image), use});
    return &files_.back();
}

std::unique_ptr<Disk> ImageDrives::DiskFor(const std::string& path, int partition, DriveUse use)
{
    OpenedFile* file = FileFor(path, use);
    if (file == nullptr || file->status != DosOk) return std::make_unique<NotReadyDisk>();
    if (use == DriveUse::ReadAndWrite && file->use == DriveUse::ReadOnly) {
        // What the letters before this one read was read under the shared lock, which no run that
        // writes the image can hold: the volumes mounted from it are still as the disk stands.
        if (WidenImageToWrites(*file->image) != DosOk) return std::make_unique<NotReadyDisk>();
        file->use = DriveUse::ReadAndWrite;
    }
    fat::VolumePlace place;
    if (fat::LocateVolume(*file->image, partition, place) != DosOk) return std::make_unique<NotReadyDisk>();
    const auto mounted = std::find_if(volumes_.begin(), volumes_.end(), [&](const MountedVolume& volume) {
        return volume.image == file->image.get() && volume.offset == place.offset;
    });
    if (mounted != volumes_.end()) return std::make_unique<fat::FatDisk>(mounted->volume);

    auto shared = std::make_shared<fat::SharedVolume>();
    shared->image = file->image;
    if (fat::Volume::Mount(*shared->image, partition, shared->volume) != DosOk) return std::make_unique<NotReadyDisk>();
    volumes_.push_back({file->image.get(), place.offset, shared});
    return std::make_unique<fat::FatDisk>(std::move(shared));
}

}  // namespace reelpack
